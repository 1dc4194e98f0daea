#pragma once
// What a build farm that shards a suite over many processes asks of one of them (Bazel's
// test protocol), read from the environment. Without these variables nothing changes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "testrun/platform/expected.hpp"

namespace testrun::model {

// This process's share of a sharded suite.
struct Shard {
  std::uint64_t index = 0;  // below total
  std::uint64_t total = 1;  // at least 1
  friend bool operator==(const Shard&, const Shard&) = default;
};

struct BuildFarm {
  std::optional<Shard> shard;                                // TEST_SHARD_INDEX, TEST_TOTAL_SHARDS
  std::optional<std::filesystem::path> shard_status_file;    // TEST_SHARD_STATUS_FILE: touched
  std::optional<std::filesystem::path> xml_output_file;      // XML_OUTPUT_FILE: the run's JUnit document
  std::optional<std::string> test_filter;                    // TESTBRIDGE_TEST_ONLY: a filter before the others
  std::optional<std::filesystem::path> premature_exit_file;  // TEST_PREMATURE_EXIT_FILE: there while running
};

// The variables as they are set; an empty value counts as unset. A shard pair that is
// incomplete, not made of unsigned numbers, or with an index not below the total is an
// error whose text names the variables and their values.
[[nodiscard]] platform::Expected<BuildFarm, std::string> build_farm_from_environment();

}  // namespace testrun::model
