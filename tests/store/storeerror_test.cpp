// What a failed step of an add leaves as the store's last error: the step,
// the host's errno, the spot its box shows and the reason kov tells after
// the folder's name, one case per step the fault seams can reach; and a
// failure teller that takes the box's place.
#include <cerrno>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

class StoreErrorTest : public StoreTest {};

// One row per failing step. The fields up to fullBlock set the scene, those after it are what the
// failure has to leave behind.
struct AddFailure {
    const char* what;
    DosFaultKind fault;
    // Which operation of that kind fails, counted from the moment the fault is armed: 3 lets two
    // through.
    long n;
    bool orphanedTail;  // bytes a killed add left at the end
    bool external;      // the document stays on its External Volume
    bool fullBlock;     // the add needs a new index block
    int step;
    int hostErrno;
    const char* box;
    const char* told;  // kov: FOLDER: told
};

TEST_F(StoreErrorTest, EachFailingStepOfAnAddIsNotedWithItsErrnoAndSpot)
{
    const char* io = "Input/output error";
    // The counts mirror the add's own sequence. In a plain add the first write is the copy, the
    // third lastDocId and the fourth the entry; with a full block the first two are the new block
    // and the link to it. A seek, write or sync put into the add shifts the counts after it. The
    // spot numbers in the boxes do not follow time: lastDocId is written under 10 and synced under
    // 9.
    const AddFailure cases[] = {
        {"the lock", DOS_FAULT_LOCK, 1, false, false, false, STEP_ADD_LOCK, ENOLCK, "Crash ?Disk Error -  1.",
         "No locks available"},
        {"the seek to the end", DOS_FAULT_SEEK, 1, false, false, false, STEP_ADD_LOCK, EIO,
         "Crash ?Disk Error -  1.", io},
        {"the cut of a killed add's bytes", DOS_FAULT_WRITE, 1, true, false, false, STEP_ADD_DROP_TAIL, EIO,
         "Crash ?Disk Error -  2.", io},
        {"a new index block", DOS_FAULT_WRITE, 1, false, false, true, STEP_ADD_BLOCK_WRITE, EIO,
         "Crash ?Disk Error -  3.", io},
        {"the link to it", DOS_FAULT_WRITE, 2, false, false, true, STEP_ADD_BLOCK_LINK, EIO,
         "Crash ?Disk Error -  4.", io},
        {"the seek before the copy", DOS_FAULT_SEEK, 5, false, false, false, STEP_ADD_DATA_SEEK, EIO,
         "Crash ?Disk Error -  5.", io},
        {"the copy", DOS_FAULT_WRITE, 1, false, false, false, STEP_ADD_DATA_WRITE, EIO,
         "Crash ?Disk Error -  6.", io},
        {"the seek before the VolumeRef", DOS_FAULT_SEEK, 5, false, true, false, STEP_ADD_REF_SEEK, EIO,
         "Crash ?Disk Error -  7.", io},
        {"the VolumeRef", DOS_FAULT_WRITE, 1, false, true, false, STEP_ADD_REF_WRITE, EIO,
         "Crash ?Disk Error -  8.", io},
        {"the write of lastDocId", DOS_FAULT_WRITE, 3, false, false, false, STEP_ADD_ID_WRITE, EIO,
         "Crash ?Disk Error -  10.", io},
        {"the sync of the bytes and lastDocId", DOS_FAULT_SYNC, 1, false, false, false, STEP_ADD_DATA_SYNC, EIO,
         "Crash ?Disk Error -  9.", io},
        {"the write of the entry", DOS_FAULT_WRITE, 4, false, false, false, STEP_ADD_ENTRY_WRITE, EIO,
         "Crash ?Disk Error -  11.", io},
        {"the sync of the entry", DOS_FAULT_SYNC, 2, false, false, false, STEP_ADD_ENTRY_WRITE, EIO,
         "Crash ?Disk Error -  11.", io},
    };
    for (const AddFailure& c : cases) {
        NewFolder();
        ASSERT_EQ(Add("FIRST.TXT", "first"), 0) << c.what;
        // FIRST.TXT takes one slot and these take the rest, so the block is full and the next add
        // must write another.
        if (c.fullBlock) AddMany(FOLDER_SLOTS_PER_BLOCK - 1);
        const int before = folderState.docCount;
        if (c.orphanedTail) {
            CloseFolder();
            // Appended while the folder is closed, these 300 bytes lie past what the index knows,
            // as if an add had died after its copy. The next add has to cut them off first.
            WriteFile(folder, ReadFile(folder) + std::string(300, 'k'));
            Reopen();
        }
        WriteFile(Path("NEXT.TXT"), "next");
        ConsoleResetMessageBoxes();
        ClearStoreError();
        if (c.external) {
            DosSetTestVolumeLabel("ARCHIVE1");
            // Set after FIRST.TXT is stored and cleared after the failing add, so the setting
            // touches nothing but the add under test.
            optionState.SettingsFlags |= SF_EXTERNAL_VOLUME;
        }
        // Armed last and disarmed right after the add, so that the count starts with the add and
        // the reopening below meets no fault.
        DosFailAt(c.fault, c.n);
        int result = Add("NEXT.TXT", "next");
        DosResetFaults();
        optionState.SettingsFlags &= (WORD)~SF_EXTERNAL_VOLUME;
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_EQ(lastStoreError.step, c.step) << c.what;
        EXPECT_EQ(lastStoreError.hostErrno, c.hostErrno) << c.what;
        // The noted text is the bare message; the box puts Crash before it and the spot behind it.
        EXPECT_STREQ(lastStoreError.text, "?Disk Error") << c.what;
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box}) << c.what;
        // kov names the folder: the step wrote no file of its own.
        EXPECT_STREQ(lastStoreError.file, "") << c.what;
        EXPECT_STREQ(StoreErrorReason(&lastStoreError), c.told) << c.what;
        // Reading the folder again shows what reached the disk: the failed add must not count
        // there, not even when it was the sync of its entry that failed.
        Reopen();
        EXPECT_EQ(folderState.docCount, before) << c.what;
        CloseFolder();
        // A create refuses a name that is taken, so the folder goes before the next row makes its
        // own.
        std::remove(folder.c_str());
    }
}

// A read of the folder that the disk fails while an add looks it over is a
// disk error of that add, not damage: the folder is not marked damaged, and
// the next add, with the disk answering again, files its document.
TEST_F(StoreErrorTest, AReadTheDiskFailsBeforeAnAddLeavesTheFolderSound)
{
    int failedAdds = 0;
    // Fails the first read of the add in one round, the second in the next, and so on to the
    // twelfth. Where the add makes fewer than n reads the fault does not strike and the add
    // succeeds, which is why the result decides what is checked.
    for (long n = 1; n <= 12; n++) {
        NewFolder();
        ASSERT_EQ(Add("FIRST.TXT", "first"), 0) << n;
        Reopen();
        const int before = folderState.docCount;
        WriteFile(Path("NEXT.TXT"), "next");
        ConsoleResetMessageBoxes();
        ClearStoreError();
        DosFailAt(DOS_FAULT_READ, n);
        int result = Add("NEXT.TXT", "next");
        DosResetFaults();
        if (result != 0) {
            failedAdds++;
            EXPECT_EQ(folderState.damaged, 0) << n;
            for (const std::string& box : Boxes()) EXPECT_EQ(box.find("?Damaged"), std::string::npos) << n << box;
            // Tried again on the folder still open, without a reopen. The count must rise by
            // exactly one, so the failed try left no entry behind.
            EXPECT_EQ(Add("NEXT.TXT", "next"), 0) << n;
            EXPECT_EQ(folderState.docCount, before + 1) << n;
        }
        CloseFolder();
        std::remove(folder.c_str());
    }
    // Without this the test would pass even if no read fault ever struck.
    EXPECT_GT(failedAdds, 0);
}

TEST_F(StoreErrorTest, AnOpenThatFailsIsNotedWithTheFileAndTheHostsReason)
{
    NewFolder();
    ClearStoreError();
    // AddDocument joins chosenDirectory and currentFileName to find its source, as the path in the
    // box shows.
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir.c_str());
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "MISSING.TXT");
    EXPECT_EQ(AddDocument(), -1);
    EXPECT_EQ(lastStoreError.step, STEP_SOURCE_OPEN);
    EXPECT_EQ(lastStoreError.hostErrno, ENOENT);
    EXPECT_EQ(std::string(lastStoreError.file), Path("MISSING.TXT"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Crash ?Open failed for - " + Path("MISSING.TXT") +
                                                " -  1.\nNo such file or directory"});

    CloseFolder();
    ClearStoreError();
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                  Path("NONE.KOV").c_str());
    EXPECT_NE(OpenFolderFile(), 0);
    EXPECT_EQ(lastStoreError.step, STEP_FOLDER_OPEN);
    EXPECT_EQ(lastStoreError.hostErrno, ENOENT);
    EXPECT_EQ(std::string(lastStoreError.file), Path("NONE.KOV"));

    WriteFile(Path("NOISE.KOV"), std::string(600, 'n'));
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                  Path("NOISE.KOV").c_str());
    EXPECT_NE(OpenFolderFile(), 0);
    // The file can be opened but is no folder, so there is no host error to note. Nothing clears
    // the error before this open, so hostErrno has to be overwritten: the open above left ENOENT
    // in it.
    EXPECT_EQ(lastStoreError.hostErrno, 0);
    EXPECT_EQ(lastStoreError.step, STEP_FOLDER_OPEN);
    EXPECT_EQ(std::string(lastStoreError.text), "?Open failed for file " + Path("NOISE.KOV"));
}

struct OtherFailure {
    const char* what;
    int (*run)(const std::string& dir);  // answers what the failing routine answered
    int answer;
    int step;
    int hostErrno;
    const char* box;
    bool namesFolder;  // the file noted is the folder's (else the open folder, "")
    const char* told;
};

int NewFolderWrite(const std::string& dir)
{
    // The test has just made this folder and the create is exclusive, so the old file has to go
    // first. The fault is armed after that, and so the count starts with the create's own writes.
    CloseFolder();
    std::remove((dir + "/FOLDER.KOV").c_str());
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s/FOLDER.KOV", dir.c_str());
    DosFailAt(DOS_FAULT_WRITE, 2);
    return CreateFolderFile(0);
}
int DeleteSeek(const std::string&)
{
    DosFailAt(DOS_FAULT_SEEK, 1);
    return MarkDocumentDeleted(1);
}
int DeleteWrite(const std::string&)
{
    DosFailAt(DOS_FAULT_WRITE, 1);
    return MarkDocumentDeleted(1);
}
int NodeLock(const std::string& dir)
{
    WriteFile(dir + "/NEXT.TXT", "next");
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir.c_str());
    // This seam fails a lock inside the program, not one on a file, so there is no errno to note
    // and kov tells the message itself.
    KernelFailLockAt(1);
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "NEXT.TXT");
    return AddDocument();
}

// The steps of a new folder and of a delete, and the program's own failures,
// each with the spot of its box and what kov tells.
TEST_F(StoreErrorTest, EachOtherFailingStepIsNotedWithItsStepAndReason)
{
    const OtherFailure cases[] = {
        {"a new folder's header", NewFolderWrite, CREATE_FOLDER_FAILED, STEP_NEW_FOLDER_WRITE, EIO,
         "Crash ?Disk Error -  12.", true, "Input/output error"},
        {"the seek to a deleted slot", DeleteSeek, -1, STEP_DELETE_SEEK, EIO,
         "Crash ?Delete;Seek Failed. -  1.", false, "Input/output error"},
        {"its flags word", DeleteWrite, -1, STEP_DELETE_WRITE, EIO, "Crash ?Delete;Write Failed 32. -  1.",
         false, "Input/output error"},
        {"a node's lock", NodeLock, -1, STEP_INTERNAL, 0, "Crash Failed to lock -  1.", false,
         "Failed to lock"},
    };
    for (const OtherFailure& c : cases) {
        NewFolder();
        ASSERT_EQ(Add("FIRST.TXT", "first"), 0) << c.what;
        ConsoleResetMessageBoxes();
        ClearStoreError();
        int answer = c.run(dir);
        DosResetFaults();
        // NodeLock arms the kernel seam and the other routines the disk seam, so both are cleared.
        KernelResetFaults();
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(lastStoreError.step, c.step) << c.what;
        EXPECT_EQ(lastStoreError.hostErrno, c.hostErrno) << c.what;
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box}) << c.what;
        EXPECT_EQ(std::string(lastStoreError.file), c.namesFolder ? folder : "") << c.what;
        EXPECT_STREQ(StoreErrorReason(&lastStoreError), c.told) << c.what;
        CloseFolder();
        std::remove(folder.c_str());
    }
}

struct CompactFailure {
    const char* what;
    DosFaultKind fault;  // DOS_FAULT_KINDS for none
    bool elsewhere;      // named in a directory that is not there
    int step;
    int hostErrno;
};

// A compaction that fails leaves the folder as it was and no file beside it.
TEST_F(StoreErrorTest, EachFailingStepOfACompactionIsNotedWithItsErrno)
{
    const CompactFailure cases[] = {
        {"the file beside", DOS_FAULT_KINDS, true, STEP_COMPACT_TEMPORARY, ENOENT},
        {"the lock", DOS_FAULT_LOCK, false, STEP_COMPACT_LOCK, ENOLCK},
        {"the new folder's writes", DOS_FAULT_WRITE, false, STEP_COMPACT_WRITE, EIO},
    };
    NewFolder();
    ASSERT_EQ(Add("FIRST.TXT", "first"), 0);
    CloseFolder();
    // The 300 spare bytes give the compaction something to drop, so a folder altered by a failed
    // try would differ from before.
    WriteFile(folder, ReadFile(folder) + std::string(300, 'k'));
    const std::string before = ReadFile(folder);
    for (const CompactFailure& c : cases) {
        Reopen();
        ClearStoreError();
        // A name in a directory that is not there makes the file beside it impossible to create,
        // so this row needs no armed fault.
        std::string name = c.elsewhere ? Path("gone/FOLDER.KOV") : folder;
        if (c.fault != DOS_FAULT_KINDS) DosFailAt(c.fault, 1);
        RewriteResult result;
        EXPECT_EQ(CompactFolderFile(name.c_str(), false, &result), -1) << c.what;
        DosResetFaults();
        EXPECT_EQ(lastStoreError.step, c.step) << c.what;
        EXPECT_EQ(lastStoreError.hostErrno, c.hostErrno) << c.what;
        EXPECT_EQ(std::string(lastStoreError.file), name) << c.what;
        EXPECT_TRUE(ReadFile(folder) == before) << c.what;
        EXPECT_EQ(DirEntries(dir), (std::vector<std::string>{"FIRST.TXT", "FOLDER.KOV"})) << c.what;
        CloseFolder();
    }
    Reopen();
    RewriteResult result;
    // With no fault armed the same folder compacts, and it shrinks by exactly the 300 spare bytes;
    // the failures above were therefore the faults' doing.
    EXPECT_EQ(CompactFolderFile(folder.c_str(), false, &result), 0);
    EXPECT_EQ(FileSize(folder), (long)before.size() - 300);
}

std::vector<StoreError> told;
void Keep(const StoreError* error)
{
    // Copies the error, so what was told stays as it was even if the store notes another one
    // later.
    told.push_back(*error);
}

// A failure told to a teller shows no box; the teller gets what was noted.
TEST_F(StoreErrorTest, ATellerTakesTheBoxsPlace)
{
    NewFolder();
    ASSERT_EQ(Add("FIRST.TXT", "first"), 0);
    told.clear();
    SetFailureTeller(Keep);
    DosFailAt(DOS_FAULT_SYNC, 1);
    int result = Add("NEXT.TXT", "next");
    DosResetFaults();
    // The teller is process-wide and would swallow the boxes of later tests, so it goes before a
    // failed ASSERT can end this one early.
    SetFailureTeller(nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].step, STEP_ADD_DATA_SYNC);
    EXPECT_EQ(told[0].hostErrno, EIO);
    EXPECT_STREQ(told[0].text, "?Disk Error");
    EXPECT_STREQ(told[0].file, "");
}

}  // namespace
