/*
 * Turns environment variables into a BuildFarm, treating a variable set to an empty text as if it
 * were unset. Paths and the filter are stored unchecked, while the two shard variables are
 * validated as a pair. A bad pair comes back as a message in the Expected, so the caller decides
 * how to report it.
 */
#include "testrun/model/build_farm.hpp"

#include <limits>

#include "testrun/model/numbers.hpp"
#include "testrun/platform/environment.hpp"

namespace testrun::model {
namespace {

// A variable's value when it is set to something.
std::optional<std::string> non_empty(const char* name) {
  std::optional<std::string> value = platform::env_var(name);
  if (value && value->empty()) value.reset();
  return value;
}

std::optional<std::filesystem::path> path_from(const char* name) {
  if (auto value = non_empty(name)) return std::filesystem::path(*value);
  return std::nullopt;
}

platform::Unexpected<std::string> refused(std::string message) {
  return platform::Unexpected<std::string>(std::move(message));
}

}  // namespace

platform::Expected<BuildFarm, std::string> build_farm_from_environment() {
  BuildFarm farm;
  farm.shard_status_file = path_from("TEST_SHARD_STATUS_FILE");
  farm.xml_output_file = path_from("XML_OUTPUT_FILE");
  farm.test_filter = non_empty("TESTBRIDGE_TEST_ONLY");
  farm.premature_exit_file = path_from("TEST_PREMATURE_EXIT_FILE");

  const std::optional<std::string> total = non_empty("TEST_TOTAL_SHARDS");
  const std::optional<std::string> index = non_empty("TEST_SHARD_INDEX");
  // With neither variable the run is unsharded and farm.shard is left as constructed; one without
  // the other is refused below.
  if (!total && !index) return farm;
  if (!total) return refused("TEST_SHARD_INDEX is `" + *index + "`, but TEST_TOTAL_SHARDS is not set");
  if (!index) return refused("TEST_TOTAL_SHARDS is `" + *total + "`, but TEST_SHARD_INDEX is not set");
  const auto total_number = parse_unsigned(*total);
  if (!total_number || *total_number == 0) {
    return refused("TEST_TOTAL_SHARDS is `" + *total + "`, should be a positive integer.");
  }
  const auto index_number = parse_unsigned(*index);
  if (!index_number) return refused("TEST_SHARD_INDEX is `" + *index + "`, should be a number.");
  // Indices count from zero: with a total of 4, indices 0 to 3 pass and 4 is refused.
  if (*index_number >= *total_number) {
    return refused("TEST_SHARD_INDEX is `" + *index + "`, should be below TEST_TOTAL_SHARDS (`" + *total + "`).");
  }
  farm.shard = Shard{*index_number, *total_number};
  return farm;
}

}  // namespace testrun::model
