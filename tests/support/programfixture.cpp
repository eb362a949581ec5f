/*
 * Runs the whole program inside the test process, in a scratch directory with a WIN.INI of its
 * own. A test writes its folders and settings first, calls Start, drives the main window with
 * clicks and menu commands, and ends with Exit or leaves the shutdown to TearDown. The `running`
 * flag links these steps, so that the program is shut down once for each start.
 */
#include "tests/support/programfixture.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "shell/shell.h"
#include "state/state.h"
#include "tests/support/files.h"

namespace {

// The y of the middle of a row of the index view: the header is row 0.
int RowY(int index)
{
    int height = MainWindowCell().height;
    // With rows 16 high and topIndex 2, index 3 gives (3 - 2 + 1) * 16 + 8 = 40, inside the second
    // row below the header. An index just above topIndex would land on the header, so the row must
    // be scrolled into view.
    return (index - indexView.topIndex + 1) * height + height / 2;
}

}  // namespace

void ProgramTest::SetUp()
{
    TestResetAll();
    ResetState();
    dir = MakeTempDir("quorvane-program");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(chdir(dir.c_str()), 0);
    winIni = Path("WIN.INI");
    // Set before Start, so the program finds this file from its first profile read.
    setenv("QUORVANE_WININI", winIni.c_str(), 1);
}

void ProgramTest::TearDown()
{
    if (running) ShutDownQuorvane();
    running = false;
    EXPECT_EQ(TestProblems(), std::vector<std::string>{});
    TestResetAll();
    RemoveTree(dir);
}

void ProgramTest::Start(const std::string& cmdLine)
{
    // StartQuorvane takes a writable character pointer, hence the copy.
    std::string line = cmdLine;
    running = StartQuorvane(1, 0, line.data(), SW_SHOWNORMAL) != FALSE;
    ASSERT_TRUE(running);
    TestProcessEvents();
}

void ProgramTest::Exit()
{
    // If this assertion fails, `running` stays true and TearDown still shuts the program down.
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_EXIT));
    RunMessageLoop();
    ShutDownQuorvane();
    running = false;
}

void ProgramTest::WriteFolder(const std::string& name, const std::vector<FolderDocument>& docs)
{
    WriteFile(name, FolderFileBytes(docs));
}

void ProgramTest::WriteWinIni(WORD settings, const std::string& more)
{
    // `more` follows directly, so it can add keys to [KOV] or begin another section.
    WriteFile("WIN.INI", "[KOV]\nSETTINGS=" + std::to_string(settings) + "\n" + more);
}

// The global function is named with `::`, as the plain name would find this member and call it
// without end. The three wrappers below do the same.
void ProgramTest::WriteFile(const std::string& name, const std::string& bytes)
{
    ::WriteFile(Path(name), bytes);
}

std::string ProgramTest::ReadFile(const std::string& name) const
{
    return ::ReadFile(Path(name));
}

long ProgramTest::FileSize(const std::string& name) const
{
    return ::FileSize(Path(name));
}

bool ProgramTest::Exists(const std::string& name) const
{
    return ::Exists(Path(name));
}

std::string ProgramTest::ProfileKey(const char* key) const
{
    char value[HOST_PATH_ROOM];
    GetProfileString("KOV", key, "<absent>", value, sizeof value);
    return value;
}

std::string ProgramTest::WindowTitle() const
{
    char title[HOST_PATH_ROOM];
    GetWindowText(programState.mainWindow, title, sizeof title);
    return title;
}

std::vector<std::string> ProgramTest::Boxes() const
{
    std::vector<std::string> boxes;
    for (const TestMessageBoxEntry& e : TestMessageBoxLog())
        boxes.push_back(e.text + "|" + e.caption + "|" + std::to_string(e.style));
    return boxes;
}

void ProgramTest::ClickRow(int index)
{
    TestClick(programState.mainWindow, 5, RowY(index));
    // Pending events are handled here, so the test can check the effect of the click straight
    // away.
    TestProcessEvents();
}

void ProgramTest::DoubleClickRow(int index)
{
    TestDoubleClick(programState.mainWindow, 5, RowY(index));
    TestProcessEvents();
}

Cell MainWindowCell()
{
    HDC dc = GetDC(programState.mainWindow);
    // The metrics are those of the font selected at the time, so the fixed font goes in first; the
    // previous one is put back before the DC is released.
    HGDIOBJ previous = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, previous);
    ReleaseDC(programState.mainWindow, dc);
    return Cell{tm.tmMaxCharWidth + tm.tmOverhang, tm.tmHeight};
}
