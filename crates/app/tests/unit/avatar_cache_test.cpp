#include "app/dashboard/avatar_cache.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/dashboard/projection.hpp"
#include "app/dashboard/records.hpp"
#include "test_support/env_guard.hpp"
#include "test_support/files.hpp"
#include "test_support/windows_skip.hpp"
#include "testrun/platform/directories.hpp"
#include "testrun/platform/files.hpp"
#include "testrun/platform/output_file.hpp"

namespace {

using namespace app::dashboard;

// The per-user data directory for one test. On Linux it is pointed at a fresh temporary
// folder. On Windows it is the real roaming application-data folder, which no variable
// moves: the lookup there is what must be shown, so the test's files get names unique to
// it and are removed afterwards. (Its Corvane and avatars folders stay: removing them could
// pull them from under a test running beside this one.)
class AvatarLookup : public ::testing::Test {
protected:
  void SetUp() override {
#ifdef _WIN32
    const auto roaming = testrun::platform::user_data_dir();
    ASSERT_TRUE(roaming.has_value());
    root_ = *roaming;
    unique_ = "avatar-test-" + std::to_string(std::random_device{}()) + "-";
#else
    root_ = test_support::scratch_dir("avatar_lookup");
    made_.push_back(root_);
    env_.set("XDG_DATA_HOME", root_.string());
#endif
    avatars_ = root_ / "Corvane" / "avatars";
    std::filesystem::create_directories(avatars_);
  }
  void TearDown() override {
    std::error_code ignored;
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) std::filesystem::remove_all(*made, ignored);
  }

  // A key no other test uses (on Windows every run shares the folder).
  std::string key(const std::string& name) const { return unique_ + name; }

  // The avatars folder followed by the UTF-8 name, as the lookup renders the path.
  std::string in_avatars(const std::string& name) const {
    return testrun::platform::utf8_of(avatars_) + static_cast<char>(std::filesystem::path::preferred_separator) + name;
  }

  // Creates the file unless something is there already, and then removes it after the test.
  void touch(const std::filesystem::path& path) {
    const std::string text = testrun::platform::utf8_of(path);
    if (testrun::platform::path_exists(text)) return;
    auto file = testrun::platform::OutputFile::create(text);
    ASSERT_TRUE(file.has_value()) << text << ": " << file.error().describe();
    ASSERT_FALSE(file->write("png"));
    made_.push_back(path);
  }

  // Creates the folder and removes it, with what it holds, after the test.
  void make_folder(const std::filesystem::path& path) {
    ASSERT_TRUE(std::filesystem::create_directory(path)) << testrun::platform::utf8_of(path);
    made_.push_back(path);
  }

  std::filesystem::path root_;
  std::filesystem::path avatars_;
  std::string unique_;
  std::vector<std::filesystem::path> made_;
  test_support::EnvGuard env_;
};

TEST_F(AvatarLookup, PresentFileGivesItsPath) {
  touch(avatars_ / (key("morgan") + ".png"));
  EXPECT_EQ(cached_avatar_path(key("morgan")), in_avatars(key("morgan") + ".png"));
  touch(avatars_ / ".png");
  EXPECT_EQ(cached_avatar_path(""), in_avatars(".png"));
}

TEST_F(AvatarLookup, AnyKindOfEntryCountsAndLinksAreFollowed) {
  make_folder(avatars_ / (key("folder") + ".png"));
  EXPECT_EQ(cached_avatar_path(key("folder")), in_avatars(key("folder") + ".png"));

  SKIP_ON_WINDOWS(
      "Wine 8 makes no symbolic links (CreateSymbolicLinkW reports success and creates nothing); "
      "covered by this test on Linux");
  touch(root_ / "elsewhere");
  std::filesystem::create_symlink(root_ / "elsewhere", avatars_ / "linked.png");
  EXPECT_EQ(cached_avatar_path("linked"), in_avatars("linked.png"));
  std::filesystem::create_symlink(root_ / "nowhere", avatars_ / "dangling.png");
  EXPECT_EQ(cached_avatar_path("dangling"), std::nullopt);
}

TEST_F(AvatarLookup, MissingFileGivesNothing) {
  EXPECT_EQ(cached_avatar_path(key("nobody")), std::nullopt);
  touch(avatars_ / (key("upper") + ".PNG"));
#ifdef _WIN32
  // Windows file names ignore case: the file system finds the file under the name asked for.
  EXPECT_EQ(cached_avatar_path(key("upper")), in_avatars(key("upper") + ".png"));
#else
  EXPECT_EQ(cached_avatar_path(key("upper")), std::nullopt);
#endif
}

TEST_F(AvatarLookup, KeysThatCouldLeaveTheFolderGiveNothing) {
  make_folder(avatars_ / key("sub"));
  touch(avatars_ / key("sub") / "x.png");
  touch(root_ / "Corvane" / (key("outside") + ".png"));
  // A backslash is a folder separator on Windows, part of the name elsewhere.
  if (std::filesystem::path::preferred_separator == '\\') make_folder(avatars_ / key("a"));
  touch(avatars_ / (key("a") + "\\b.png"));
#ifdef _WIN32
  // Windows' own file system takes a colon for a stream of the file before it (Wine takes
  // it as part of the name): that file is made, and removed, too.
  touch(avatars_ / key("c"));
#endif
  touch(avatars_ / (key("c") + ":d.png"));
  touch(avatars_ / key("nul"));
  EXPECT_EQ(cached_avatar_path(key("sub") + "/x"), std::nullopt);
  EXPECT_EQ(cached_avatar_path("../" + key("outside")), std::nullopt);
  EXPECT_EQ(cached_avatar_path(key("a") + "\\b"), std::nullopt);
  EXPECT_EQ(cached_avatar_path(key("c") + ":d"), std::nullopt);
  // Without the guard the NUL would cut the path short and find the file of the key before it.
  EXPECT_EQ(cached_avatar_path(key("nul") + std::string("\0x", 2)), std::nullopt);
}

TEST_F(AvatarLookup, PathIsRenderedAsValidText) {
  SKIP_ON_WINDOWS(
      "Wine makes no file whose name is not valid Unicode (CreateFileW refuses an unpaired surrogate "
      "with \"File not found\"); covered by this test on Linux");
  touch(avatars_ / "caf\xff.png");
  EXPECT_EQ(cached_avatar_path("caf\xff"), in_avatars("caf\uFFFD.png"));
}

TEST_F(AvatarLookup, CardsCarryThePathOfTheirAvatar) {
  touch(avatars_ / (key("morgan") + ".png"));
  OrderSnapshot snapshot;
  snapshot.avatar_key = key("morgan");
  EXPECT_EQ(project_snapshot(snapshot, "", TimePoint{}).avatar_path, OptionalText(in_avatars(key("morgan") + ".png")));
  snapshot.avatar_key = key("nobody");
  EXPECT_TRUE(project_snapshot(snapshot, "", TimePoint{}).avatar_path.is_none());
  snapshot.avatar_key = std::nullopt;
  EXPECT_TRUE(project_snapshot(snapshot, "", TimePoint{}).avatar_path.is_none());
}

}  // namespace
