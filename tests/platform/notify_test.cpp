// Timers and file change notifications: the messages they post to a window,
// and that they end with their window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/fixture.h"
#include "tests/support/files.h"

namespace {

const UINT FILE_CHANGED = WM_USER + 77;

class NotifyTest : public testing::Test {
protected:
    void SetUp() override
    {
        StartPlatformTest();
        window = MakeTestWindow();
        ASSERT_NE(window, 0u);
        dir = MakeTempDir("notify");
        ASSERT_FALSE(dir.empty());
        file = dir + "/WATCHED.KOV";
        WriteFile(file, "first");
        // Held open as the program holds its folder: a file renamed over it
        // leaves the first one alive.
        held = std::fopen(file.c_str(), "rb");
        ASSERT_TRUE(held);
        messages.clear();
    }
    void TearDown() override
    {
        if (held) std::fclose(held);
        RemoveTree(dir);
    }

    size_t Notices(HANDLE watch)
    {
        size_t n = 0;
        for (const Logged& entry : Received(window, FILE_CHANGED))
            if (entry.lParam == (LPARAM)watch) n++;
        return n;
    }
    // Changes the file and waits for the watch to tell.
    bool Told(HANDLE watch, const std::function<void()>& change)
    {
        size_t before = Notices(watch);
        change();
        return TestWaitFor([&] { return Notices(watch) > before; });
    }
    void Append(const std::string& path, const std::string& bytes)
    {
        FILE* f = std::fopen(path.c_str(), "ab");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // A new file put in place of the watched one in one step, as a
    // compaction does.
    void RenameOver(const std::string& bytes)
    {
        WriteFile(dir + "/NEW.KOV", bytes);
        ASSERT_EQ(std::rename((dir + "/NEW.KOV").c_str(), file.c_str()), 0);
    }

    HWND window = 0;
    std::string dir;
    std::string file;
    FILE* held = nullptr;
};

TEST_F(NotifyTest, ATimerPostsItsIdUntilItIsKilled)
{
    ASSERT_EQ(SetTimer(window, 7, 10), 7u);
    ASSERT_TRUE(TestWaitFor([&] { return Received(window, WM_TIMER).size() >= 2; }));
    for (const Logged& entry : Received(window, WM_TIMER)) EXPECT_EQ(entry.wParam, 7u);
    EXPECT_TRUE(KillTimer(window, 7));
    EXPECT_FALSE(KillTimer(window, 7));
    EXPECT_FALSE(KillTimer(window, 8));
    EXPECT_EQ(SetTimer(0, 7, 10), 0u);
}

TEST_F(NotifyTest, TimersAndWatchesEndWithTheirWindow)
{
    ASSERT_EQ(SetTimer(window, 3, 1000), 3u);
    HANDLE watch = ChangeNotifyRegister(window, FILE_CHANGED, file.c_str());
    ASSERT_NE(watch, 0u);
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(KillTimer(window, 3));
    EXPECT_FALSE(ChangeNotifyDeregister(watch));
    EXPECT_EQ(ChangeNotifyRegister(window, FILE_CHANGED, file.c_str()), 0u);
}

// Every way another program changes the folder under its name is told, and
// the watch keeps following the name: a write into the file renamed over
// the first one is told as well.
TEST_F(NotifyTest, EveryChangeUnderTheNameIsTold)
{
    HANDLE watch = ChangeNotifyRegister(window, FILE_CHANGED, file.c_str());
    ASSERT_NE(watch, 0u);
    struct Change {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Change> changes = {
        {"a write in place", [&] { Append(file, " more"); }},
        {"a file renamed over it", [&] { RenameOver("second"); }},
        {"a write into that file", [&] { Append(file, " again"); }},
        {"its removal", [&] { std::remove(file.c_str()); }},
        {"a file made anew under the name", [&] { WriteFile(file, "third"); }},
        {"a write into the new one", [&] { Append(file, " last"); }},
    };
    for (const Change& c : changes) EXPECT_TRUE(Told(watch, c.change)) << c.what;
    for (const Logged& entry : Received(window, FILE_CHANGED)) EXPECT_EQ(entry.wParam, 0u);
}

// A name given relative to the working directory is watched as the file it
// named then, wherever the working directory goes.
TEST_F(NotifyTest, ARelativeNameIsTheFileItNamedWhenWatched)
{
    char before[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    HANDLE watch = ChangeNotifyRegister(window, FILE_CHANGED, "WATCHED.KOV");
    ASSERT_EQ(chdir(before), 0);
    ASSERT_NE(watch, 0u);
    EXPECT_TRUE(Told(watch, [&] { Append(file, " more"); }));
}

TEST_F(NotifyTest, AnEndedWatchTellsNothing)
{
    HANDLE ended = ChangeNotifyRegister(window, FILE_CHANGED, file.c_str());
    ASSERT_NE(ended, 0u);
    EXPECT_TRUE(ChangeNotifyDeregister(ended));
    EXPECT_FALSE(ChangeNotifyDeregister(ended));
    HANDLE other = ChangeNotifyRegister(window, FILE_CHANGED, file.c_str());
    ASSERT_NE(other, 0u);
    ASSERT_NE(other, ended);
    EXPECT_TRUE(Told(other, [&] { Append(file, " more"); }));
    EXPECT_EQ(Notices(ended), 0u);
}

TEST_F(NotifyTest, ANameWithoutADirectoryCannotBeWatched)
{
    EXPECT_EQ(ChangeNotifyRegister(window, FILE_CHANGED, (dir + "/none/WATCHED.KOV").c_str()), 0u);
    EXPECT_EQ(ChangeNotifyRegister(window, FILE_CHANGED, ""), 0u);
    EXPECT_EQ(ChangeNotifyRegister(window, FILE_CHANGED, nullptr), 0u);
}

}  // namespace
