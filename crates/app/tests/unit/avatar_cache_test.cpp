#include "app/dashboard/avatar_cache.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboard/projection.hpp"
#include "app/dashboard/records.hpp"
#include "test_support/env_guard.hpp"
#include "test_support/files.hpp"

namespace {

using namespace app::dashboard;

// Points the per-user data directory at a fresh temporary folder for one test.
class AvatarLookup : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = test_support::scratch_dir("avatar_lookup");
    avatars_ = root_ / "Corvane" / "avatars";
    std::filesystem::create_directories(avatars_);
    env_.set("XDG_DATA_HOME", root_.string());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  static void touch(const std::filesystem::path& path) { std::ofstream(path) << "png"; }

  std::filesystem::path root_;
  std::filesystem::path avatars_;
  test_support::EnvGuard env_;
};

TEST_F(AvatarLookup, PresentFileGivesItsPath) {
  touch(avatars_ / "morgan.png");
  EXPECT_EQ(cached_avatar_path("morgan"), (avatars_ / "morgan.png").string());
  touch(avatars_ / ".png");
  EXPECT_EQ(cached_avatar_path(""), (avatars_ / ".png").string());
}

TEST_F(AvatarLookup, AnyKindOfEntryCountsAndLinksAreFollowed) {
  std::filesystem::create_directory(avatars_ / "folder.png");
  EXPECT_EQ(cached_avatar_path("folder"), (avatars_ / "folder.png").string());

  touch(root_ / "elsewhere");
  std::filesystem::create_symlink(root_ / "elsewhere", avatars_ / "linked.png");
  EXPECT_EQ(cached_avatar_path("linked"), (avatars_ / "linked.png").string());
  std::filesystem::create_symlink(root_ / "nowhere", avatars_ / "dangling.png");
  EXPECT_EQ(cached_avatar_path("dangling"), std::nullopt);
}

TEST_F(AvatarLookup, MissingFileGivesNothing) {
  EXPECT_EQ(cached_avatar_path("nobody"), std::nullopt);
  touch(avatars_ / "upper.PNG");
  EXPECT_EQ(cached_avatar_path("upper"), std::nullopt);
}

TEST_F(AvatarLookup, KeysThatCouldLeaveTheFolderGiveNothing) {
  std::filesystem::create_directories(avatars_ / "sub");
  touch(avatars_ / "sub" / "x.png");
  touch(root_ / "Corvane" / "outside.png");
  touch(avatars_ / "a\\b.png");
  touch(avatars_ / "c:d.png");
  touch(avatars_ / "nul");
  EXPECT_EQ(cached_avatar_path("sub/x"), std::nullopt);
  EXPECT_EQ(cached_avatar_path("../outside"), std::nullopt);
  EXPECT_EQ(cached_avatar_path("a\\b"), std::nullopt);
  EXPECT_EQ(cached_avatar_path("c:d"), std::nullopt);
  // Without the guard the NUL would cut the path short and find "nul" instead.
  EXPECT_EQ(cached_avatar_path(std::string("nul\0x", 5)), std::nullopt);
}

TEST_F(AvatarLookup, PathIsRenderedAsValidText) {
  touch(avatars_ / "caf\xff.png");
  EXPECT_EQ(cached_avatar_path("caf\xff"), (avatars_ / "caf").string() + "\uFFFD.png");
}

TEST_F(AvatarLookup, CardsCarryThePathOfTheirAvatar) {
  touch(avatars_ / "morgan.png");
  OrderSnapshot snapshot;
  snapshot.avatar_key = "morgan";
  EXPECT_EQ(project_snapshot(snapshot, "", TimePoint{}).avatar_path,
            OptionalText((avatars_ / "morgan.png").string()));
  snapshot.avatar_key = "nobody";
  EXPECT_TRUE(project_snapshot(snapshot, "", TimePoint{}).avatar_path.is_none());
  snapshot.avatar_key = std::nullopt;
  EXPECT_TRUE(project_snapshot(snapshot, "", TimePoint{}).avatar_path.is_none());
}

}  // namespace
