/*
 * Starts the program inside the test process on a scratch directory and clicks its index view by
 * row. SetUp resets the platform's test state, enters a new directory and names a WIN.INI in it,
 * so a test writes its settings and folder files after that and before Start. Start records its
 * success in running, which tells TearDown whether there is a program to shut down. Row clicks
 * read the program's window and scroll position, so they need a started program.
 */
#include "tests/searchdlg/programfixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "shell/shell.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The y of the middle of a row of the index view: the header is row 0.
int RowY(int index)
{
    HDC dc = GetDC(program.mainWindow);
    HGDIOBJ previous = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, previous);
    ReleaseDC(program.mainWindow, dc);
    // With topIndex 0 and a height of 16, index 2 gives 3 * 16 + 8 = 56. A row scrolled off the
    // top would land on the header or above it, so the row must be in view.
    return (index - indexView.topIndex + 1) * tm.tmHeight + tm.tmHeight / 2;
}

}  // namespace

void ProgramTest::SetUp()
{
    TestResetAll();
    char pattern[] = "/tmp/quorvane-f2-XXXXXX";
    // mkdtemp writes the final name over the X's, so pattern must be a writable array and is
    // copied to dir only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    setenv("QUORVANE_WININI", Path("WIN.INI").c_str(), 1);
}

void ProgramTest::TearDown()
{
    // Shut down before the problems are read, so that those reported while closing count too.
    if (running) ShutDownQuorvane();
    running = false;
    EXPECT_EQ(TestProblems(), std::vector<std::string>{});
    TestResetAll();
    std::filesystem::remove_all(dir);
}

void ProgramTest::WriteFolder(const std::string& name, const std::vector<FiledDocument>& docs)
{
    WriteBytes(Path(name), FolderFileBytes(docs));
}

void ProgramTest::WriteWinIni(WORD settings, const std::string& more)
{
    // Replaces the whole file. Keys in more that come before any section header of its own belong
    // to [KOV].
    WriteBytes(Path("WIN.INI"), "[KOV]\nSETTINGS=" + std::to_string(settings) + "\n" + more);
}

void ProgramTest::Start(const std::string& folder)
{
    // StartQuorvane takes a writable command line, hence the copy.
    std::string line = folder;
    running = StartQuorvane(1, 0, line.data(), SW_SHOWNORMAL) != FALSE;
    ASSERT_TRUE(running);
    TestProcessEvents();
}

bool ProgramTest::Exists(const std::string& name) const
{
    return std::filesystem::exists(Path(name));
}

std::string ProgramTest::ReadFile(const std::string& name) const
{
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> ProgramTest::Boxes() const
{
    std::vector<std::string> boxes;
    for (const TestMessageBoxEntry& e : TestMessageBoxLog()) boxes.push_back(e.text + "|" + std::to_string(e.style));
    return boxes;
}

void ProgramTest::ClickRow(int index)
{
    TestClick(program.mainWindow, 5, RowY(index));
    TestProcessEvents();
}

void ProgramTest::DoubleClickRow(int index)
{
    TestDoubleClick(program.mainWindow, 5, RowY(index));
    TestProcessEvents();
}

void SaveShot(const TestDialog& d, const char* name)
{
    const char* shots = std::getenv("QUORVANE_SHOTS");
    if (!shots || !*shots) return;
    d.savePng((std::string(shots) + "/" + name + ".png").c_str());
}

CommandOutput RunCommand(const std::string& command)
{
    CommandOutput out{"", -1};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, got);
    int status = pclose(pipe);
    // A command ended by a signal gives -1, as one that could not be started does; otherwise this
    // is its exit code.
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}
