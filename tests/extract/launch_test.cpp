// The command line that starts an extracted file's application.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "tests/support/storefixture.h"

namespace {

class LaunchTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // No xdg-open to answer for extensions WIN.INI does not list.
        const char* path = getenv("PATH");
        savedPath = path ? path : "";
        std::filesystem::create_directory(Path("bin"));
        setenv("PATH", Path("bin").c_str(), 1);
        WriteFile(Path("WIN.INI"),
                  "[Extensions]\n"
                  "txt=notepad.exe ^.txt\n"
                  "DOC=  winword.exe /n ^.doc\n"
                  "tar.gz=unpack ^.tar.gz\n"
                  "pdf=\n");
    }
    void TearDown() override
    {
        setenv("PATH", savedPath.c_str(), 1);
        StoreTest::TearDown();
    }
    std::string savedPath;
};

std::string Command(const char* target, const char* argument)
{
    char line[HOST_PATH_ROOM + 100];
    if (!BuildLaunchCommand(target, argument, line, sizeof line)) return "(none)";
    return line;
}

TEST_F(LaunchTest, TheExtensionOfTheFileNamePicksTheProgram)
{
    struct Case {
        const char* target;
        const char* command;
    } cases[] = {
        {"D:\\OUT.V2\\NOTES.TXT", "notepad.exe D:\\OUT.V2\\NOTES.TXT"},
        {"out.v2/notes.txt", "notepad.exe out.v2/notes.txt"},
        {"/home/me/LETTER.DOC", "winword.exe /home/me/LETTER.DOC"},
        {"NOTES.TXT OLD", "notepad.exe NOTES.TXT OLD"},
        {"backup.tar.gz", "unpack backup.tar.gz"},
        // Nothing to launch: no ".", nothing after it, an empty or missing entry.
        {"D:\\OUT.V2\\NOTES", "(none)"},
        {"out.v2/NOTES", "(none)"},
        {"README.", "(none)"},
        {"REPORT.PDF", "(none)"},
        {"IMAGE.BMP", "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Command(c.target, c.target), c.command) << c.target;
}

TEST_F(LaunchTest, TheFileReachesTheProgramAsItsOnlyArgument)
{
    // The host path that was created, not the name on a drive letter.
    EXPECT_EQ(Command("A:\\NOTES.TXT", "/media/me/ARCHIVE1/NOTES.TXT"),
              "notepad.exe /media/me/ARCHIVE1/NOTES.TXT");
    // A relative name is never taken for an option, nor loses its blanks.
    EXPECT_EQ(Command("-rf.txt", "-rf.txt"), "notepad.exe ./-rf.txt");
    EXPECT_EQ(Command(" x.txt", " x.txt"), "notepad.exe ./ x.txt");
    // Where the line does not fit, nothing is launched rather than a cut name.
    std::string deep(60, 'd');
    deep += "/N.TXT";
    char line[64];
    EXPECT_EQ(BuildLaunchCommand("N.TXT", deep.c_str(), line, sizeof line), 0);
}

TEST_F(LaunchTest, LaunchingRunsTheLineThroughWinExec)
{
    KernelSetExecLogging(true);
    KernelExecLog().clear();
    LaunchApplication("NOTES.TXT", "/tmp/out/NOTES.TXT");
    LaunchApplication("README.", "/tmp/out/README.");
    KernelSetExecLogging(false);
    ASSERT_EQ(KernelExecLog().size(), 1u);
    EXPECT_EQ(KernelExecLog()[0], "notepad.exe /tmp/out/NOTES.TXT");
    KernelExecLog().clear();
}

// A launch that fails says so with its command and why: the status of a
// program that ends at once with a nonzero status (xdg-open with no
// application for the file ends with 3), or a program that is not there.
TEST_F(LaunchTest, ALaunchThatFailsSaysSoWithTheCommandAndItsStatus)
{
    auto script = [this](const char* name, const char* body) {
        std::string path = Path("bin/") + name;
        WriteFile(path, std::string("#!/bin/sh\n") + body + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    };
    script("no-method", "exit 3");
    script("opener", "exit 0");
    script("crash", "kill -SEGV $$");
    WriteFile(Path("WIN.INI"),
              "[Extensions]\n"
              "abc=no-method ^.abc\n"
              "ok=opener ^.ok\n"
              "seg=crash ^.seg\n"
              "gone=no-such-viewer ^.gone\n");
    const struct {
        const char* target;
        int result;
        std::string message;  // programState.messageText after a failure
    } cases[] = {
        {"/tmp/out/A.ABC", -1, "?Launch Failed - no-method /tmp/out/A.ABC: exit status 3"},
        {"/tmp/out/A.SEG", -1, "?Launch Failed - crash /tmp/out/A.SEG: ended by signal 11"},
        {"/tmp/out/A.GONE", -1, "?Launch Failed - no-such-viewer /tmp/out/A.GONE: program not found"},
        {"/tmp/out/A.OK", 1, ""},
        {"/tmp/out/A.XYZ", 0, ""},
    };
    for (const auto& c : cases) {
        programState.messageText[0] = 0;
        EXPECT_EQ(LaunchApplication(c.target, c.target), c.result) << c.target;
        EXPECT_EQ(std::string(programState.messageText), c.message) << c.target;
    }
}

}  // namespace
