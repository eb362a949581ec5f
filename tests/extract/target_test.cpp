// Creating the target and copying a document into it, from the folder or
// from an External Volume, and what each failure leaves behind.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "extract/extract.h"
#include "platform/console/console.h"
#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

// The locator's answers, set by each test.
std::string locatedShown;
// The host path that Locate hands back. Left empty, it plays a drive that leads nowhere.
std::string locatedPath;
bool locateCancels;
// Counted before the cancel check, so a cancelled question counts as a call too. Zero proves that
// the copy gave up before asking.
int locateCalls;

// Stands in for the locator that CopyIntoTarget calls for an External Volume document. Returning 0
// means cancelled and leaves both buffers untouched. Otherwise shown gets the name for messages,
// "A:\LETTERS\" plus "R.TXT", while path gets the host file to open; the two are set
// independently, so a test can pair a good name with a bad path.
int Locate(const char* name, char* shown, char* path, int room)
{
    locateCalls++;
    if (locateCancels) return 0;
    std::snprintf(shown, (size_t)room, "%s%s", locatedShown.c_str(), name);
    std::snprintf(path, (size_t)room, "%s", locatedPath.c_str());
    return 1;
}

class TargetTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        NewFolder();
        // The locator's answers are globals that outlive a fixture, so each test has to start from
        // these defaults.
        locatedShown = "A:\\LETTERS\\";
        locatedPath.clear();
        locateCancels = false;
        locateCalls = 0;
    }
    void TearDown() override
    {
        // Create leaves the stream open when no copy follows it. It is closed and cleared here so
        // that the next test does not inherit it.
        if (extractTarget.stream) DosStreamClose(extractTarget.stream);
        extractTarget.stream = nullptr;
        StoreTest::TearDown();
    }
    bool Create(const std::string& name)
    {
        std::snprintf(extractTarget.name, sizeof extractTarget.name, "%s", name.c_str());
        return CreateExtractTarget() == 1;
    }
    // Creates OUT and copies the document at `position` (from 0) into it.
    ExtractCopyResult CopyOut(int position)
    {
        // CopyOut returns a value, so a fatal ASSERT cannot be used here; a failed create is
        // recorded and the copy still runs.
        EXPECT_TRUE(Create(Path("OUT")));
        DocNode node = Nodes().at((size_t)position);
        char name[REBUILT_NAME_ROOM];
        RebuildFileName(node.fileName, name, sizeof name);
        return CopyIntoTarget(&node, name, Locate);
    }
    bool FolderAtItsEnd()
    {
        // Copying out seeks within the folder stream. The position has to be back at the end of
        // the file afterwards, whether the copy worked or failed.
        return DosTell(folderState.folderStream) == FileSize(folder);
    }
    // Files R.TXT from the directory vol/LETTERS of a volume labelled
    // ARCHIVE1 on drive A, as lying on that External Volume.
    void AddExternal(const std::string& contents)
    {
        std::filesystem::create_directories(Path("vol/LETTERS"));
        WriteFile(Path("vol/LETTERS/R.TXT"), contents);
        WriteFile(Path("WIN.INI"), "[Drives]\nA=" + Path("vol") + "\n");
        DosSetTestVolumeLabel("ARCHIVE1");
        // The flag is set only around AddDocument, so that this one document is filed as external
        // and later ones are not.
        optionState.SettingsFlags |= SF_EXTERNAL_VOLUME;
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "A:\\LETTERS");
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "R.TXT");
        ASSERT_EQ(AddDocument(), 0);
        optionState.SettingsFlags &= (WORD)~SF_EXTERNAL_VOLUME;
    }
};

TEST_F(TargetTest, CopiesExactlyTheStoredBytes)
{
    std::string big(3 << 20, '\0');
    // The i * 13 part alone repeats every 256 bytes; i / 1000 shifts it, so a block copied from
    // the wrong offset shows. Byte 0 is 0, but byte 1024 is 13312 + 1, which is 1 as a char.
    for (size_t i = 0; i < big.size(); i++) big[i] = (char)(i * 13 + i / 1000);
    ASSERT_EQ(Add("BIG.DAT", big), 0);
    ASSERT_EQ(Add("EMPTY", ""), 0);
    const std::string expected[] = {big, ""};
    for (int k = 0; k < 2; k++) {
        ASSERT_EQ(CopyOut(k), EXTRACT_COPIED) << k;
        EXPECT_EQ(extractTarget.stream, nullptr);
        // Compared as a bool, since EXPECT_EQ would print megabytes on a mismatch.
        EXPECT_TRUE(ReadFile(Path("OUT")) == expected[k]) << k;
        EXPECT_TRUE(FolderAtItsEnd());
        // The next round creates OUT again, and a name that exists is refused.
        std::remove(Path("OUT").c_str());
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TargetTest, ADamagedFolderGivesWhatItHoldsAndSaysSo)
{
    ASSERT_EQ(Add("A.TXT", "0123456789"), 0);
    CloseFolder();
    // Cuts the only document after 4 of its 10 bytes, so "0123" is what remains. The folder is
    // closed first and reopened to load the shortened file.
    std::filesystem::resize_file(folder, FOLDER_FRESH_SIZE + 4);
    Reopen();
    EXPECT_EQ(CopyOut(0), EXTRACT_FAILED);
    EXPECT_EQ(ReadFile(Path("OUT")), "0123");
    // The load said first that the folder is damaged.
    ASSERT_EQ(ConsoleMessageBoxes().size(), 2u);
    EXPECT_EQ(ConsoleMessageBoxes()[1].text, "?Document is damaged - " + Path("OUT"));
    EXPECT_EQ(ConsoleMessageBoxes()[1].style, MB_ICONQUESTION);
    EXPECT_TRUE(FolderAtItsEnd());
}

TEST_F(TargetTest, ADiskErrorLeavesNoHalfCopy)
{
    ASSERT_EQ(Add("A.TXT", std::string(5000, 'a')), 0);
    for (DosFaultKind kind : {DOS_FAULT_READ, DOS_FAULT_WRITE}) {
        ConsoleResetMessageBoxes();
        ASSERT_TRUE(Create(Path("OUT")));
        DocNode node = Nodes().at(0);
        // Armed only after the target exists and the node is read, so that the fault strikes the
        // copy itself.
        DosFailAt(kind, 1);
        EXPECT_EQ(CopyIntoTarget(&node, "A.TXT", Locate), EXTRACT_FAILED) << kind;
        DosResetFaults();
        EXPECT_FALSE(std::filesystem::exists(Path("OUT"))) << kind;
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Crash ?Disk Error -  13."}) << kind;
        EXPECT_EQ(lastStoreError.step, STEP_EXTRACT_COPY) << kind;
        EXPECT_EQ(lastStoreError.hostErrno, EIO) << kind;
        // The error names the target in both rounds, even when it was reading the folder that
        // failed.
        EXPECT_EQ(std::string(lastStoreError.file), Path("OUT")) << kind;
        EXPECT_TRUE(FolderAtItsEnd()) << kind;
    }
}

TEST_F(TargetTest, AnExistingFileIsNeverOverwritten)
{
    std::filesystem::create_directory(Path("sub"));
    WriteFile(Path("TAKEN"), "mine");
    WriteFile(Path("WIN.INI"), "[Drives]\nB=" + Path("sub") + "\n");
    // A directory in the way counts as an existing file. A missing parent, a drive without an
    // entry and an empty name all report that nothing was found.
    struct Case {
        std::string name;
        std::string message;
    } cases[] = {
        {Path("TAKEN"), "?Open Failed, File already exits - " + Path("TAKEN") + "\nFile exists"},
        {Path("sub"), "?Open Failed, File already exits - " + Path("sub") + "\nFile exists"},
        {Path("missing/X.TXT"),
         "?Open Failed for file - " + Path("missing/X.TXT") + "\nNo such file or directory"},
        {"Q:\\X.TXT", "?Open Failed for file - Q:\\X.TXT\nNo such file or directory"},
        {"", "?Open Failed for file - \nNo such file or directory"},
    };
    for (const Case& c : cases) {
        ConsoleResetMessageBoxes();
        EXPECT_FALSE(Create(c.name)) << c.name;
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(extractTarget.stream, nullptr);
    }
    EXPECT_EQ(ReadFile(Path("TAKEN")), "mine");
    EXPECT_EQ(ConsoleMessageBoxes().back().style, MB_ICONQUESTION);

    // A name on a drive letter is created where the drive table says.
    ASSERT_TRUE(Create("b:\\NEW.TXT"));
    EXPECT_EQ(std::string(extractTarget.path), Path("sub") + "/NEW.TXT");
    EXPECT_TRUE(std::filesystem::exists(Path("sub/NEW.TXT")));
}

TEST_F(TargetTest, TooManyOpenFilesIsToldApart)
{
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free descriptor. With 0 to 6 open it gives 7, and a soft limit of 7
    // then allows only 0 to 6, so the next open fails.
    int next = dup(0);
    ASSERT_GE(next, 0);
    close(next);
    struct rlimit low = saved;
    low.rlim_cur = (rlim_t)next;
    std::snprintf(extractTarget.name, sizeof extractTarget.name, "%s", Path("OUT").c_str());
    // Nothing but the create runs while no descriptor is left.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    bool created = CreateExtractTarget() == 1;
    // Restored before any check, because reporting or looking at files may itself need a
    // descriptor. Only the soft limit was lowered, so it can be raised again without privileges.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(created);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"?Open Failed, Too Many open files\nToo many open files"});
    EXPECT_FALSE(std::filesystem::exists(Path("OUT")));
}

TEST_F(TargetTest, AnExternalVolumeDocumentComesFromTheFileLocated)
{
    std::string contents(2 << 20, 'x');
    // Three bytes past a round 2 MB, so a lost tail would show.
    contents += "end";
    AddExternal(contents);
    locatedPath = Path("vol/LETTERS/R.TXT");
    EXPECT_EQ(CopyOut(0), EXTRACT_COPIED);
    EXPECT_EQ(locateCalls, 1);
    // The reference holds the volume's label in place of the drive letter.
    EXPECT_EQ(std::string(extractVolumeRef), "ARCHIVE1:\\LETTERS\\");
    EXPECT_TRUE(ReadFile(Path("OUT")) == contents);
    EXPECT_TRUE(FolderAtItsEnd());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TargetTest, AnExternalFileThatCannotBeReadLeavesNoTarget)
{
    AddExternal("r");
    struct Case {
        bool cancels;
        std::string path;
        ExtractCopyResult result;
        std::vector<std::string> boxes;
    } cases[] = {
        {true, "", EXTRACT_CANCELLED, {}},
        {false,
         Path("vol/LETTERS/GONE.TXT"),
         EXTRACT_FAILED,
         {"Failed to open EXTERNAL file - A:\\LETTERS\\R.TXT"}},
        {false, Path("vol/LETTERS"), EXTRACT_FAILED, {"Failed to open EXTERNAL file - A:\\LETTERS\\R.TXT"}},
        // An unknown drive gives no path at all.
        {false, "", EXTRACT_FAILED, {"Failed to open EXTERNAL file - A:\\LETTERS\\R.TXT"}},
    };
    // Each round creates OUT anew, so it also depends on the round before having removed its
    // target.
    for (const Case& c : cases) {
        ConsoleResetMessageBoxes();
        locateCancels = c.cancels;
        locatedPath = c.path;
        EXPECT_EQ(CopyOut(0), c.result) << c.path;
        EXPECT_FALSE(std::filesystem::exists(Path("OUT"))) << c.path;
        EXPECT_EQ(Boxes(), c.boxes) << c.path;
        // Cancelling shows no box, so there is no first one to look at.
        if (!c.boxes.empty()) {
            EXPECT_EQ(ConsoleMessageBoxes()[0].style, MB_ICONSTOP);
        }
        EXPECT_TRUE(FolderAtItsEnd());
    }
}

TEST_F(TargetTest, AVolumeRefCutShortByDamageIsNeverFollowed)
{
    AddExternal("r");
    CloseFolder();
    // The NUL and the trailer of the VolumeRef text are gone.
    std::filesystem::resize_file(folder, FileSize(folder) - 2);
    Reopen();
    EXPECT_EQ(CopyOut(0), EXTRACT_FAILED);
    EXPECT_EQ(locateCalls, 0);
    EXPECT_FALSE(std::filesystem::exists(Path("OUT")));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"?Document is damaged - " + Path("OUT")});
}

// A VolumeRef whose directory climbs out of its volume ("..") would copy any
// readable file of the host: it is refused as damage and nothing is located.
TEST_F(TargetTest, AVolumeRefThatLeadsOutOfItsVolumeIsRefused)
{
    AddExternal("r");
    CloseFolder();
    // The 18 characters replace "ARCHIVE1:\LETTERS\", which is just as long. The last 2 of the 20
    // bytes, the NUL and the trailer, stay intact, so only the directory is wrong.
    Patch(folder, (long)(FileSize(folder) - 20), std::string("ARCHIVE1:\\..\\..\\x\\", 18));
    Reopen();
    locatedPath = "/etc/hostname";
    EXPECT_EQ(CopyOut(0), EXTRACT_FAILED);
    EXPECT_EQ(locateCalls, 0);
    EXPECT_FALSE(std::filesystem::exists(Path("OUT")));
    // The message counts documents from 1, while CopyOut counts from 0. It is the only box: the
    // failed copy adds none about OUT.
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"?Damaged folder " + folder +
                                       ": document 1: its VolumeRef directory leads out of its volume."});
}

}  // namespace
