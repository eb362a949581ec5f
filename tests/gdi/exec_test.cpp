// WinExec starts a real program, detached and without a shell; the module
// file name; and the test driver's logging in their place.
#include <gtest/gtest.h>

#include <cstring>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/testing.h"
#include "tests/support/files.h"

namespace {

bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 500; i++) {
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && info.st_size >= 0) return true;
        usleep(10000);
    }
    return false;
}

class GdiExec : public testing::Test {
protected:
    void SetUp() override
    {
        TestLogHelpAndPrograms(false);
        dir = MakeTempDir("platform");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        TestLogHelpAndPrograms(false);
        RemoveTree(dir);
    }
    std::string dir;
};

}  // namespace

// The rest of the command line is one argument, handed over verbatim: no
// shell splits it at blanks or acts on its metacharacters.
TEST_F(GdiExec, TheRestOfTheLineIsOneArgumentWithNoShell)
{
    std::string name = "My Letter; $(touch pwned) & `id` | \"q\" 'x' *.txt";
    std::string path = dir + "/" + name;
    UINT result = WinExec(("touch " + path).c_str(), 1);
    EXPECT_GT(result, 31u);
    ASSERT_TRUE(WaitForFile(path));
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{name});
}

TEST_F(GdiExec, TheChildIsDetachedAndNothingIsLeftToReap)
{
    std::string script = dir + "/report";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\ncat /proc/$$/stat > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n";
    }
    chmod(script.c_str(), 0755);
    std::string report = dir + "/stat of child";
    ASSERT_GT(WinExec((script + "   " + report).c_str(), 1), 31u);
    ASSERT_TRUE(WaitForFile(report));
    std::stringstream content;
    content << std::ifstream(report).rdbuf();
    std::string stat = content.str();
    // After "pid (comm)": state, ppid, pgrp, session.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    char state;
    long ppid, pgrp, session;
    fields >> state >> ppid >> pgrp >> session;
    EXPECT_NE(ppid, static_cast<long>(getpid())) << "not our child";
    EXPECT_NE(session, static_cast<long>(getsid(0))) << "a session of its own";
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "no child of ours, not even a zombie";
}

TEST_F(GdiExec, ProgramsThatCannotRunAreReported)
{
    const char* cases[] = {"", "   ", "no-such-program-quorvane x", "/no/such/dir/prog arg"};
    for (const char* line : cases) EXPECT_LE(WinExec(line, 1), 31u) << '"' << line << '"';
    std::string notExecutable = dir + "/plain";
    std::ofstream(notExecutable) << "text";
    EXPECT_LE(WinExec(notExecutable.c_str(), 1), 31u);
    EXPECT_LE(WinExec(nullptr, 1), 31u);
}

TEST_F(GdiExec, UnderTheTestDriverCommandLinesAreOnlyLogged)
{
    TestLogHelpAndPrograms(true);
    std::string path = dir + "/made";
    std::string line = "touch " + path;
    EXPECT_GT(WinExec(line.c_str(), 1), 31u);
    EXPECT_GT(WinExec("xdg-open  /tmp/A File.doc", 1), 31u);
    EXPECT_EQ(TestWinExecLog(), (std::vector<std::string>{line, "xdg-open  /tmp/A File.doc"}));
    // A child started for the logged line would have been started before
    // this one, running the same program: once this one's file is there, the
    // logged one's would be too.
    TestLogHelpAndPrograms(false);
    std::string marker = dir + "/marker";
    ASSERT_GT(WinExec(("touch " + marker).c_str(), 1), 31u);
    ASSERT_TRUE(WaitForFile(marker));
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"marker"})
        << "nothing was started for the logged line";
}

// A watched start tells a program that ended at once by its exit status,
// one that still runs by -1, and one that cannot start by WinExec's answer;
// the program stays detached all the same.
TEST_F(GdiExec, AWatchedStartTellsTheExitStatusOfAProgramThatEndsAtOnce)
{
    auto script = [this](const char* name, const char* body) {
        std::string path = dir + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    };
    std::string marker = dir + "/ran";
    const struct {
        std::string line;
        bool started;
        int status;
    } cases[] = {
        {script("no-method", "exit 3") + " /tmp/a.pdf", true, 3},
        {script("fine", "touch \"$1\"") + " " + marker, true, 0},
        {script("killed", "kill -9 $$"), true, 137},
        {script("slow", "echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0.pid\" && exec sleep 30"), true, -1},
        {"no-such-program-quorvane x", false, -1},
    };
    for (const auto& c : cases) {
        int status = 99;
        UINT started = WinExecWatched(c.line.c_str(), 1, 2000 * (c.status >= 0) + 200 * (c.status < 0), &status);
        EXPECT_EQ(started > 31, c.started) << c.line;
        EXPECT_EQ(status, c.status) << c.line;
    }
    EXPECT_TRUE(WaitForFile(marker));
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "no child of ours";
    // The slow one still runs, detached, until it is ended here.
    ASSERT_TRUE(WaitForFile(dir + "/slow.pid"));
    std::stringstream pid;
    pid << std::ifstream(dir + "/slow.pid").rdbuf();
    pid_t slow = static_cast<pid_t>(std::stol(pid.str()));
    EXPECT_EQ(kill(slow, 0), 0) << "still running";
    kill(slow, SIGKILL);
}

TEST_F(GdiExec, UnderTheTestDriverAWatchedStartIsOnlyLogged)
{
    TestLogHelpAndPrograms(true);
    int status = 99;
    EXPECT_GT(WinExecWatched("false x", 1, 1000, &status), 31u);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(TestWinExecLog(), std::vector<std::string>{"false x"});
}

TEST(GdiModule, FileNameIsTheExecutableCutToTheRoom)
{
    char expected[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", expected), nullptr);
    char buffer[HOST_PATH_ROOM];
    int length = GetModuleFileName(0, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(length, static_cast<int>(strlen(expected)));
    char small[6];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(GetModuleFileName(0, small, 5), 4);
    EXPECT_EQ(std::string(small), std::string(expected, 4));
    EXPECT_EQ(small[5], 'x');
    EXPECT_EQ(GetModuleFileName(0, small, 0), 0);
}
