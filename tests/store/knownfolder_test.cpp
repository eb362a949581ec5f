// The open folder is the file that was opened, wherever the working directory
// goes afterwards (the choosers change it), and nothing it has to say is shown
// while its lock is held.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/testing/consolewatch.h"
#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

class KnownFolderTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(getcwd(startDirectory, sizeof startDirectory));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        char here[HOST_PATH_ROOM];
        ASSERT_TRUE(getcwd(here, sizeof here));
        dir = here;
        folder = Path("FOLDER.KOV");
        // Where a chooser may have gone since: it has a folder of the same
        // name, which must never be taken for the open one.
        elsewhere = Path("elsewhere");
        ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(startDirectory), 0);
        StoreTest::TearDown();
    }

    // Makes or opens the folder under the name as typed, from the scratch
    // directory as the working one.
    void TakeFolder(const char* name, bool make)
    {
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name);
        if (make)
            ASSERT_EQ(CreateFolderFile(0), CREATE_FOLDER_OK) << name;
        else
            ASSERT_EQ(OpenFolderFile(), 0) << name;
    }

    // A sound folder with one document, made apart, at `path`.
    void MakeFolderAt(const std::string& path)
    {
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", path.c_str());
        ASSERT_EQ(CreateFolderFile(0), CREATE_FOLDER_OK);
        ASSERT_EQ(Add("FIRST.TXT", "first"), 0);
        CloseFolder();
    }

    char startDirectory[HOST_PATH_ROOM];
    std::string elsewhere;
};

TEST_F(KnownFolderTest, AddAndDeleteGoIntoTheFolderOpenedAfterTheWorkingDirectoryMoved)
{
    const struct {
        const char* name;  // as typed or given on the command line
        bool make;         // New Folder rather than Open
        bool twinElsewhere;
    } cases[] = {
        {"FOLDER.KOV", true, true},
        {"FOLDER.KOV", false, true},
        {"sub/../FOLDER.KOV", false, false},
        {"FOLDER.KOV", false, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(mkdir(Path("sub").c_str(), 0755) == 0 || errno == EEXIST, true);
        std::remove(folder.c_str());
        std::remove((elsewhere + "/FOLDER.KOV").c_str());
        if (!c.make) MakeFolderAt(folder);
        if (c.twinElsewhere) MakeFolderAt(elsewhere + "/FOLDER.KOV");
        std::string twin = ReadFile(elsewhere + "/FOLDER.KOV");
        ConsoleResetMessageBoxes();
        TakeFolder(c.name, c.make);
        EXPECT_EQ(std::string(folderState.folderPath), dir + "/" + c.name) << c.name;
        WORD before = folderState.docCount;

        ASSERT_EQ(chdir(elsewhere.c_str()), 0);
        EXPECT_EQ(Add("NEW.TXT", "filed after the move"), 0) << c.name;
        EXPECT_EQ(folderState.docCount, before + 1) << c.name;
        EXPECT_EQ(MarkDocumentDeleted(folderState.docCount), 1) << c.name;
        EXPECT_EQ(Boxes(), std::vector<std::string>{}) << c.name;
        EXPECT_NE(ReadFile(folder).find("filed after the move"), std::string::npos) << c.name;
        EXPECT_EQ(ReadFile(elsewhere + "/FOLDER.KOV"), twin) << c.name;
        CloseFolder();
    }
}

TEST_F(KnownFolderTest, AFolderReplacedAfterTheWorkingDirectoryMovedIsStillRefused)
{
    MakeFolderAt(folder);
    TakeFolder("FOLDER.KOV", false);
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);
    // Another program compacts it: a new file takes the name.
    std::string replacement = ReadFile(folder);
    WriteFile(Path("NEW.KOV"), replacement);
    ASSERT_EQ(rename(Path("NEW.KOV").c_str(), folder.c_str()), 0);
    ConsoleResetMessageBoxes();
    EXPECT_EQ(Add("LOST.TXT", "lost"), -1);
    EXPECT_EQ(MarkDocumentDeleted(1), -1);
    const std::string text = "?Folder FOLDER.KOV was replaced by another program - open it again";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{text, text}));
    EXPECT_EQ(ReadFile(folder), replacement);
}

TEST_F(KnownFolderTest, AFolderWhosePathCannotBeMadeIsNotOpened)
{
    std::string name(HOST_PATH_ROOM - 4, 'n');
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name.c_str());
    EXPECT_EQ(OpenFolderFile(), -1);
    EXPECT_EQ(folderState.folderOpen, 0);
    EXPECT_EQ(std::string(FolderOpenFailureReason()), std::string(std::strerror(ENAMETOOLONG)));
    EXPECT_NE(CreateFolderFile(0), CREATE_FOLDER_OK);
    EXPECT_EQ(folderState.folderOpen, 0);
}

// What each box saw of the folder's lock as it came up.
std::string watchedFolder;
std::vector<bool> lockFreeAtBox;

void NoteWhetherTheLockIsFree(const char*)
{
    int fd = open(watchedFolder.c_str(), O_RDONLY | O_CLOEXEC);
    bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    lockFreeAtBox.push_back(free);
}

TEST_F(KnownFolderTest, NoBoxComesUpWhileTheFolderIsLocked)
{
    const struct {
        const char* what;
        DosFaultKind fault;  // DOS_FAULT_KINDS: none
        long at;
        bool replace;
        bool add;  // else a delete
    } cases[] = {
        {"an add's data cannot be written", DOS_FAULT_WRITE, 1, false, true},
        {"an add's data cannot be synced", DOS_FAULT_SYNC, 1, false, true},
        {"an add's entry cannot be synced", DOS_FAULT_SYNC, 2, false, true},
        {"an add into a replaced folder", DOS_FAULT_KINDS, 0, true, true},
        {"a delete's mark cannot be written", DOS_FAULT_WRITE, 1, false, false},
        {"a delete in a replaced folder", DOS_FAULT_KINDS, 0, true, false},
    };
    for (const auto& c : cases) {
        std::remove(folder.c_str());
        MakeFolderAt(folder);
        TakeFolder(folder.c_str(), false);
        if (c.replace) {
            WriteFile(Path("NEW.KOV"), ReadFile(folder));
            ASSERT_EQ(rename(Path("NEW.KOV").c_str(), folder.c_str()), 0);
        }
        ConsoleResetMessageBoxes();
        watchedFolder = folder;
        lockFreeAtBox.clear();
        ConsoleWatchMessageBoxes(NoteWhetherTheLockIsFree);
        if (c.fault != DOS_FAULT_KINDS) DosFailAt(c.fault, c.at);
        int result = c.add ? Add("X.TXT", "x") : MarkDocumentDeleted(1);
        DosResetFaults();
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_FALSE(lockFreeAtBox.empty()) << c.what << ": nothing was said";
        EXPECT_EQ(lockFreeAtBox, std::vector<bool>(lockFreeAtBox.size(), true)) << c.what;
        CloseFolder();
    }
}

TEST_F(KnownFolderTest, TheDamageFoundByAReloadIsToldOnceTheLockIsGone)
{
    MakeFolderAt(folder);
    TakeFolder(folder.c_str(), false);
    // Another writer leaves the first slot with an ID above lastDocId.
    Patch(folder, 260, Le16(9));
    ConsoleResetMessageBoxes();
    watchedFolder = folder;
    lockFreeAtBox.clear();
    ConsoleWatchMessageBoxes(NoteWhetherTheLockIsFree);
    EXPECT_EQ(ReloadChangedFolder(), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("?Damaged folder"), std::string::npos) << Boxes()[0];
    EXPECT_EQ(lockFreeAtBox, std::vector<bool>{true});
}

}  // namespace
