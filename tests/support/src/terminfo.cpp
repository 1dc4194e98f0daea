/*
 * Offers the same two functions in two builds: on Windows they look up results made beforehand,
 * elsewhere they run tic and infocmp through run_consumer(). Failures are recorded as
 * expectations, so the caller still gets a path or text and carries on.
 */
#include "test_support/terminfo.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "test_support/consumer.hpp"
#include "test_support/files.hpp"
#include "testrun/platform/files.hpp"

namespace test_support {

#ifdef _WIN32

namespace {

std::filesystem::path prebuilt(const std::string& name) {
  const auto path = std::filesystem::path(TERMINFO_PREBUILT_DIR) / name;
  EXPECT_TRUE(std::filesystem::exists(path)) << testrun::platform::utf8_of(path) << " was not built";
  return path;
}

}  // namespace

std::filesystem::path terminfo_database(const std::filesystem::path& source, bool extended) {
  // The name comes from the source's stem: "sample.ti" gives "sample", or "sample-x" when
  // extended, so both variants can lie side by side.
  return prebuilt(testrun::platform::utf8_of(source.stem()) + (extended ? "-x" : ""));
}

std::string infocmp_output(const std::string& name, const std::string& flag) {
  return read_file(prebuilt("infocmp") / (name + flag + ".txt"));
}

#else

std::filesystem::path terminfo_database(const std::filesystem::path& source, bool extended) {
  const auto db = scratch_dir("terminfo") / "db";
  // tic writes to the user's own database when the one it is given is not there.
  std::filesystem::create_directories(db);
  std::vector<std::string> args;
  if (extended) args.emplace_back("-x");
  args.insert(args.end(), {"-o", testrun::platform::utf8_of(db), testrun::platform::utf8_of(source)});
  const ConsumerRun tic = run_consumer("tic", args, "");
  // When tic is not installed the status is -1 and err says so.
  EXPECT_EQ(tic.status, 0) << tic.err;
  return db;
}

std::string infocmp_output(const std::string& name, const std::string& flag) {
  std::vector<std::string> args{"-1"};
  // An empty flag must be left out, or infocmp would receive an empty argument.
  if (!flag.empty()) args.push_back(flag);
  args.push_back(name);
  const ConsumerRun infocmp = run_consumer("infocmp", args, "");
  EXPECT_EQ(infocmp.status, 0) << infocmp.err;
  return infocmp.out;
}

#endif

}  // namespace test_support
