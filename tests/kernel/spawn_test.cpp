// Starting host programs: what they write, how they end, where and with
// what environment they run, the time limit, and programs that cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/spawn.h"
#include "tests/support/files.h"

namespace {

// Each test fills a SpawnOptions, runs it through Spawn or SpawnStart, and compares the outcome
// with what a small script or program is known to do. Shell covers the common case: it hands a
// script to sh -c with a 20 second limit, so a hang shows up as timedOut instead of blocking the
// run. Tests that need a directory, given descriptors or a cut capture build their own options.
// Those that write files work in a temporary directory, which they remove as their last step.
SpawnResult Shell(const std::string& script)
{
    SpawnOptions options;
    options.args = {"sh", "-c", script};
    options.timeoutMs = 20000;
    return Spawn(options);
}

TEST(Spawn, OutputErrorsAndHowItEnded)
{
    struct Case {
        const char* script;
        // The exit code, or 128 plus the signal's number for a program ended by a signal: SIGTERM
        // is 15, so the kill case expects 143.
        int status;
        // A std::string and not a char pointer, because the printf case writes a NUL: the three
        // bytes a, 0, b have to be compared by length.
        std::string output;
        std::string errors;
    } cases[] = {
        {"echo out; echo err >&2", 0, "out\n", "err\n"},
        {"printf 'a\\0b'; exit 3", 3, std::string("a\0b", 3), ""},
        {"kill -TERM $$", 128 + SIGTERM, "", ""},
        {"cat", 0, "", ""},  // standard input is empty
    };
    for (const Case& c : cases) {
        SpawnResult r = Shell(c.script);
        EXPECT_EQ(r.error, 0) << c.script;
        EXPECT_EQ(r.status, c.status) << c.script;
        EXPECT_FALSE(r.timedOut) << c.script;
        EXPECT_EQ(r.output, c.output) << c.script;
        EXPECT_EQ(r.errors, c.errors) << c.script;
    }
}

TEST(Spawn, MuchOutputOnBothStreamsIsReadWholeOrCutAtTheLimit)
{
    // More than a pipe holds, on both streams at once: neither may block the other.
    SpawnResult whole = Shell("head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2");
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.output.size(), 300000u);
    EXPECT_EQ(whole.errors.size(), 200000u);

    SpawnOptions options;
    options.args = {"sh", "-c", "head -c 100000 /dev/zero"};
    // Of the 100000 bytes written, 10 are kept. If reading stopped there, the writer would block
    // on a full pipe or die of SIGPIPE, and the status below would not be 0.
    options.captureMax = 10;
    SpawnResult cut = Spawn(options);
    EXPECT_EQ(cut.status, 0) << "the rest is read and dropped, so the program ends";
    EXPECT_EQ(cut.output.size(), 10u);
}

TEST(Spawn, DirectoryEnvironmentAndGivenStreams)
{
    std::string dir = MakeTempDir("spawn");
    ASSERT_FALSE(dir.empty());
    setenv("SPAWN_TEST_KEPT", "kept", 1);
    setenv("SPAWN_TEST_GONE", "gone", 1);
    WriteFile(dir + "/in", "typed\n");
    int in = open((dir + "/in").c_str(), O_RDONLY | O_CLOEXEC);
    int out = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    SpawnOptions options;
    options.args = {"sh", "-c", "pwd; echo $SPAWN_TEST_KEPT ${SPAWN_TEST_GONE-unset} $SPAWN_TEST_NEW; cat"};
    options.directory = dir;
    // An entry without an equals sign takes the variable out, one with it sets the variable, and
    // variables not named are inherited.
    options.environment = {"SPAWN_TEST_GONE", "SPAWN_TEST_NEW=new"};
    options.input = in;
    options.output = out;
    SpawnResult r = Spawn(options);
    close(in);
    close(out);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output, "") << "given a descriptor, nothing is captured";
    char real[4096];
    // The temporary directory may be reached through a symbolic link, so the path pwd prints is
    // compared in its resolved form.
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    EXPECT_EQ(ReadFile(dir + "/out"), std::string(real) + "\nkept unset new\ntyped\n");
    unsetenv("SPAWN_TEST_KEPT");
    unsetenv("SPAWN_TEST_GONE");
    RemoveTree(dir);
}

TEST(Spawn, ProgramsThatCannotStartAreToldByTheirReason)
{
    std::string dir = MakeTempDir("spawn");
    ASSERT_FALSE(dir.empty());
    WriteFile(dir + "/plain", "not a program");
    struct Case {
        std::vector<std::string> args;
        std::string directory;
        int error;
    } cases[] = {
        {{"no-such-program-anywhere"}, "", ENOENT},
        {{dir + "/missing"}, "", ENOENT},
        {{dir + "/plain"}, "", EACCES},
        {{"true"}, dir + "/no-such-dir", ENOENT},
        {{}, "", ENOENT},
    };
    for (const Case& c : cases) {
        SpawnOptions options;
        options.args = c.args;
        options.directory = c.directory;
        SpawnResult r = Spawn(options);
        EXPECT_EQ(r.error, c.error) << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(r.status, -1);
    }
    RemoveTree(dir);
}

TEST(Spawn, AProgramPastItsTimeIsStopped)
{
    SpawnOptions options;
    // With exec, sleep takes over the shell's process. A separate sleep could outlive a stopped
    // shell and hold the output pipe open for its 30 seconds.
    options.args = {"sh", "-c", "echo started; exec sleep 30"};
    options.timeoutMs = 200;
    auto begun = std::chrono::steady_clock::now();
    SpawnResult r = Spawn(options);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.output, "started\n");
    // One that closes its output and lives on is stopped all the same.
    options.args = {"sh", "-c", "exec >&- 2>&-; exec sleep 30"};
    r = Spawn(options);
    EXPECT_TRUE(r.timedOut);
}

TEST(Spawn, AStartedProgramIsWaitedForLater)
{
    SpawnOptions options;
    options.args = {"sleep", "30"};
    int error = -1;
    pid_t pid = SpawnStart(options, &error);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(SpawnWait(pid, 50), -1) << "still running";
    kill(pid, SIGTERM);
    // The signal may not have taken effect yet, so this relies on a limit of 0 waiting for the
    // end. The wait of 50 ms before it gave up and left the program running.
    EXPECT_EQ(SpawnWait(pid, 0), 128 + SIGTERM);
    options.args = {"no-such-program-anywhere"};
    EXPECT_EQ(SpawnStart(options, &error), -1);
    EXPECT_EQ(error, ENOENT);
}

}  // namespace
