// Creating a folder: the exclusive create with its three failure texts, the
// header and the first block.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/console/console.h"
#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

class NewFolderTest : public StoreTest {};

TEST_F(NewFolderTest, FreshFolderHasTheHeaderAndAnEmptyFirstBlock)
{
    // tm_year counts from 1900 and tm_mon from 0, so this clock reads 5 March 1993.
    struct tm clock;
    std::memset(&clock, 0, sizeof clock);
    clock.tm_year = 93;
    clock.tm_mon = 2;
    clock.tm_mday = 5;
    DosSetTestClock(&clock);
    NewFolder();
    EXPECT_EQ(folderState.folderOpen, 1);
    EXPECT_EQ(folderState.docCount, 0);
    EXPECT_EQ(folderState.docHead, 0u);
    EXPECT_STREQ(folderState.folderName, folder.c_str());
    CloseFolder();
    std::string b = ReadFile(folder);
    ASSERT_EQ(b.size(), (size_t)FOLDER_FRESH_SIZE);
    // The header takes 2 + 4 + 2 + 3 = 11 bytes, and its last three are the clock's 93, 2 and 5
    // unchanged. A zero among them, such as tm_mon for January, would end this literal early,
    // since it is joined as a C string.
    std::string header = Le16(1) + Le32(256) + Le16(128) + "\x5D\x02\x05";
    EXPECT_EQ(b.substr(0, 11), header);
    EXPECT_EQ(b.substr(11), std::string(FOLDER_FRESH_SIZE - 11, '\0'));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(NewFolderTest, FailuresShowTheirTextAndLeaveNoFolderOpen)
{
    // The file is there before the create, which must refuse it; the read at the end proves that
    // its bytes were not truncated on the way to the refusal.
    WriteFile(folder, "precious");
    const struct {
        std::string name;
        CreateFolderResult result;
        std::string text;
    } cases[] = {
        {folder, CREATE_FOLDER_EXISTS, "?Open Failed, File already exits - " + folder + "\nFile exists"},
        {Path("missing/NEW.KOV"), CREATE_FOLDER_FAILED,
         "?Open Failed for file - " + Path("missing/NEW.KOV") + "\nNo such file or directory"},
    };
    for (const auto& c : cases) {
        ConsoleResetMessageBoxes();
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", c.name.c_str());
        EXPECT_EQ(CreateFolderFile(0), c.result);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.text});
        EXPECT_EQ(ConsoleMessageBoxes()[0].style, MB_ICONQUESTION);
        EXPECT_EQ(folderState.folderOpen, 0);
    }
    EXPECT_EQ(ReadFile(folder), "precious");
}

TEST_F(NewFolderTest, TooManyOpenFilesHasItsOwnText)
{
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
    struct rlimit old, low;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // Copying the old limits keeps the hard limit, so the soft one can be raised again afterwards
    // without privilege.
    low = old;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    // dup fails once the 64 descriptors are used up, so the create that follows finds none left
    // and the host answers EMFILE.
    for (int fd; (fd = dup(2)) >= 0;) held.push_back(fd);
    CreateFolderResult result = CreateFolderFile(0);
    // Free the descriptors and restore the limit before the checks: both are process-wide, and a
    // check or a later test may need to open files.
    for (int fd : held) close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(result, CREATE_FOLDER_TOO_MANY);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"?Open Failed, Too Many open files\nToo many open files"});
    EXPECT_EQ(FileSize(folder), -1);
}

TEST_F(NewFolderTest, AWriteThatFailsRemovesTheHalfMadeFolder)
{
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
    // The first write succeeds and the second fails, so there is a partly written file to clear
    // away.
    DosFailAt(DOS_FAULT_WRITE, 2);
    EXPECT_EQ(CreateFolderFile(0), CREATE_FOLDER_FAILED);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Crash ?Disk Error -  12."});
    EXPECT_EQ(lastStoreError.hostErrno, EIO);
    EXPECT_EQ(folderState.folderOpen, 0);
    EXPECT_EQ(FileSize(folder), -1);
}

// A new folder cut short (a file size limit that kills the process, as
// `ulimit -f 16` does) never takes its name: it is written under a temporary
// name and moved to its own only when whole.
TEST_F(NewFolderTest, ANewFolderCutShortLeavesItsNameFree)
{
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
    // The size limit and the signal hit the child alone. The parent keeps its own limit and
    // folderState, which is why it can create the same name below without setting it again.
    pid_t child = fork();
    if (child == 0) {
        struct rlimit low = {16 * 1024, 16 * 1024};
        setrlimit(RLIMIT_FSIZE, &low);
        CreateFolderFile(0);
        // Reached only if the limit did not strike; WIFSIGNALED then fails. _exit ends the child
        // without running the test program's exit handlers a second time.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_FALSE(Exists(folder));
    // The name can be used at once.
    EXPECT_EQ(CreateFolderFile(0), CREATE_FOLDER_OK);
    EXPECT_EQ(FileSize(folder), FOLDER_FRESH_SIZE);
}

// The finished folder never replaces a file that took the name meanwhile,
// and leaves no temporary file behind.
TEST_F(NewFolderTest, AFolderNeverReplacesAFileAndLeavesNoTemporary)
{
    NewFolder();
    CloseFolder();
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"FOLDER.KOV"});
    char temporary[HOST_PATH_ROOM + 16];
    int fd = -1;
    ASSERT_EQ(DosCreateTemporaryBeside(folder.c_str(), temporary, sizeof temporary, &fd), DOS_CREATE_OK);
    close(fd);
    // The finished folder holds the name, so the move must refuse. The temporary then stays on
    // disk, and removing it is up to the caller.
    EXPECT_EQ(DosMoveIntoPlace(temporary, folder.c_str()), DOS_CREATE_EXISTS);
    EXPECT_EQ(FileSize(folder), FOLDER_FRESH_SIZE);
    EXPECT_TRUE(Exists(temporary));
}

TEST(AddFolderExtension, OnlyAFileNameWithoutADotGetsIt)
{
    std::snprintf(optionState.folderExtension, sizeof optionState.folderExtension, ".KOV");
    const char* cases[][2] = {
        {"LETTERS", "LETTERS.KOV"},
        {"LETTERS.OLD", "LETTERS.OLD"},
        // A dot in a directory above is no extension of the folder's name.
        {"OLD.DIR/REPORT", "OLD.DIR/REPORT.KOV"},
        {"/home/me/.local/tmp.x1/LETTERS", "/home/me/.local/tmp.x1/LETTERS.KOV"},
        {"/tmp/work.d/LETTERS.OLD", "/tmp/work.d/LETTERS.OLD"},
        {"/tmp/work/ARCHIVE", "/tmp/work/ARCHIVE.KOV"},
    };
    for (auto& c : cases) {
        // The extension is added in place, so the name needs a writable buffer with room to grow:
        // LETTERS takes 8 bytes with its terminator, LETTERS.KOV 12.
        char name[HOST_PATH_ROOM];
        std::snprintf(name, sizeof name, "%s", c[0]);
        AddFolderExtension(name, sizeof name);
        EXPECT_STREQ(name, c[1]);
    }
}

}  // namespace
