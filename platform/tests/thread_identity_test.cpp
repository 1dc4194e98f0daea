// The names threads are given, as the calling thread reads them back.
#include "testrun/platform/thread_identity.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testrun/platform/thread.hpp"

namespace {

// Names of every length class, each replacing the one before on the same thread: a name is
// read back whole however long it is and whatever it replaced.
TEST(ThreadIdentity, ANameIsReadBackWholeWhateverItsLengthAndItsPredecessor) {
  std::optional<std::string> unnamed_sees;
  std::vector<std::string> seen;
  const std::vector<std::string> names = {"short", std::string(256, 'a'),  std::string(300, 'b') + "\xC3\xA9",
                                          "",      std::string(1000, 'c'), "again_short"};
  std::thread([&] {
    if (auto name = testrun::platform::current_thread_name()) unnamed_sees = std::string(*name);
    for (const std::string& name : names) {
      testrun::platform::set_current_thread_name(name);
      seen.emplace_back(testrun::platform::current_thread_name().value_or("<none>"));
    }
  }).join();
  EXPECT_EQ(unnamed_sees, std::nullopt);
  EXPECT_EQ(seen, names);
}

TEST(ThreadIdentity, ASpawnedThreadCarriesItsNameFromItsFirstInstruction) {
  const std::string long_name(400, 'x');
  for (const std::string& name : {std::string("worker"), long_name}) {
    std::optional<std::string> seen;
    auto thread = testrun::platform::spawn_thread(name, 1 << 20, [&] {
      if (auto current = testrun::platform::current_thread_name()) seen = std::string(*current);
    });
    ASSERT_TRUE(thread.has_value());
    thread->join();
    EXPECT_EQ(seen, name);
  }
}

}  // namespace
