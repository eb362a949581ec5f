/*
 * Carries a GUI test from a clean state to a clean state. SetUp resets the test platform and moves
 * the process into a new directory, Start launches the program there, and TearDown ends it, checks
 * for reported problems and deletes the directory. The running flag links Start, Exit and
 * TearDown, so a program that Exit has ended is not shut down twice. The file helpers work under
 * dir and so need SetUp first; the others turn window, profile and message box state into plain
 * values to compare.
 */
#include "tests/gui/guifixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "shell/shell.h"

void GuiTest::SetUp()
{
    TestResetAll();
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/quorvane-gui-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    winIni = dir + "/WIN.INI";
    setenv("QUORVANE_WININI", winIni.c_str(), 1);
}

void GuiTest::TearDown()
{
    if (running) ShutDownQuorvane();
    running = false;
    EXPECT_EQ(TestProblems(), std::vector<std::string>{});
    TestResetAll();
    std::filesystem::remove_all(dir);
}

void GuiTest::Start(const char* cmdLine)
{
    std::string line = cmdLine;
    running = StartQuorvane(1, 0, line.data(), SW_SHOWNORMAL) != FALSE;
    ASSERT_TRUE(running);
    TestProcessEvents();
}

void GuiTest::Exit()
{
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 700));
    RunMessageLoop();
    ShutDownQuorvane();
    running = false;
}

void GuiTest::WriteFolder(const std::string& name, const std::vector<TestDocument>& docs)
{
    WriteTextFile(name, FolderFileBytes(docs));
}

void GuiTest::WriteTextFile(const std::string& name, const std::string& text)
{
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << text;
}

std::string GuiTest::ReadWholeFile(const std::string& name) const
{
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

long GuiTest::FileSize(const std::string& name) const
{
    std::error_code error;
    auto size = std::filesystem::file_size(dir + "/" + name, error);
    // -1 tells a missing file from an empty one, which gives 0.
    return error ? -1 : (long)size;
}

bool GuiTest::Exists(const std::string& name) const { return std::filesystem::exists(dir + "/" + name); }

std::string GuiTest::ProfileKey(const char* key) const
{
    char value[HOST_PATH_ROOM];
    GetProfileString("KOV", key, "<absent>", value, sizeof value);
    return value;
}

std::string GuiTest::WindowTitle() const
{
    char title[HOST_PATH_ROOM];
    GetWindowText(program.mainWindow, title, sizeof title);
    return title;
}

std::vector<std::string> GuiTest::Boxes() const
{
    std::vector<std::string> boxes;
    for (const TestMessageBoxEntry& e : TestMessageBoxLog())
        boxes.push_back(e.text + "|" + e.caption + "|" + std::to_string(e.style));
    return boxes;
}

Cell MainWindowCell()
{
    HDC dc = GetDC(program.mainWindow);
    HGDIOBJ previous = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The old font goes back before the release, as a device context should be returned with its
    // original objects selected.
    SelectObject(dc, previous);
    ReleaseDC(program.mainWindow, dc);
    return Cell{tm.tmMaxCharWidth + tm.tmOverhang, tm.tmHeight};
}
