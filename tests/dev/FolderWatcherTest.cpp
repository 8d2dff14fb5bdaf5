// The folder watcher of hearth dev --watch: additions, removals and rewrites show once, in
// sorted relative paths; the excluded folder (the dev build) never does.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "dev/FolderWatcher.h"

namespace hearth::dev {
namespace {

namespace fs = std::filesystem;

TEST(FolderWatcherTest, ReportsEachEditOnceAndNeverTheExcludedFolder) {
    test::TempDir dir;
    dir.Write("game/lua/main.lua", "v1");
    dir.Write("game/data/a.txt", "a");
    dir.Write("game/build/dev/x.ab", "built");
    FolderWatcher watcher(dir.Path() / "game", dir.Path() / "game/build");
    EXPECT_TRUE(watcher.Poll().empty());

    dir.Write("game/lua/main.lua", "v2 longer");
    dir.Write("game/content/UI/new.png", "png");
    fs::remove(dir.Path() / "game/data/a.txt");
    dir.Write("game/build/dev/y.ab", "built too");
    EXPECT_EQ(watcher.Poll(), (std::vector<std::string>{"content/UI/new.png", "data/a.txt", "lua/main.lua"}));
    EXPECT_TRUE(watcher.Poll().empty()) << "an edit shows once";

    // Same size, written again: the time tells.
    const fs::path main = dir.Path() / "game/lua/main.lua";
    fs::last_write_time(main, fs::last_write_time(main) + std::chrono::seconds(2));
    EXPECT_EQ(watcher.Poll(), (std::vector<std::string>{"lua/main.lua"}));
}

}  // namespace
}  // namespace hearth::dev
