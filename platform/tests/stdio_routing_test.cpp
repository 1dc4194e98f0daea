// Per-thread routing of the C library's stdout and stderr.
#include "testrun/platform/stdio_routing.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "testrun/platform/internal/child_process.hpp"

namespace {

thread_local bool t_keep = false;
std::string g_kept;

bool keep_marked_threads(int descriptor, std::string_view bytes) {
  if (!t_keep) return false;
  g_kept += std::to_string(descriptor) + ":" + std::string(bytes) + "|";
  return true;
}

// Standard output of the copy is a pipe, so "before" waits in the C library's buffer when
// the routing comes: it must still come out first. Then each write goes by its thread.
TEST(CStreamRouting, EachThreadsWritesGoWhereItsDispatchSays) {
  const std::string out = testrun::platform::run_in_copy(
      [] {
        std::printf("before\n");
        if (!testrun::platform::route_c_streams(keep_marked_threads)) std::printf("not routed\n");
        std::printf("let through\n");
        std::thread([] {
          t_keep = true;
          std::printf("kept %d\n", 1);
          std::fputs("kept too\n", stderr);
        }).join();
        std::printf("%s\n", g_kept.c_str());
      },
      false);
  EXPECT_EQ(out, "before\nlet through\n1:kept 1\n|2:kept too\n|\n");
}

}  // namespace
