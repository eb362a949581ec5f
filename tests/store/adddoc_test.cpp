// Filing documents: where the slot, the data and the ID go, what is stored,
// and what is refused before anything is written.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/console/console.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

// Tests adding documents to a folder file, both by the bytes that end up on disk and by the nodes
// kept in memory. A test files a source through Add, or sets chooserState and folderState itself
// and calls AddDocument, then compares the raw file at fixed offsets, the message boxes and the
// node list. Reopen loads the folder again from disk, which tells what was really stored from what
// only memory knew. Faults injected into writes, seeks, syncs and allocations show what a failed
// add leaves behind; they must be reset before the next step relies on normal input and output.
const size_t kBlockBytes = 4 + FOLDER_SLOTS_PER_BLOCK * INDEX_ENTRY_SIZE;

// Builds the expected bytes of a fixed-width text field: the text, a NUL, then spaces.
// Field("Bob", 20) is 3 letters, the NUL and 16 spaces. The text must be shorter than the width,
// because the NUL needs a byte and the unsigned subtraction would otherwise wrap.
std::string Field(const char* text, size_t width)
{
    std::string f = text;
    f += '\0';
    return f + std::string(width - f.size(), ' ');
}

// Starts each test with a newly made, empty folder that is open, so the first document filed gets
// ID 1 and the first slot.
class AddDocumentTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        NewFolder();
    }
};

TEST_F(AddDocumentTest, FirstDocumentOfAFreshFolder)
{
    ASSERT_EQ(Add("LETTER.DOC", "hello", "Bob", "Alice", "Greetings"), 0);
    std::string b = ReadFile(folder);
    // The 5 bytes of the document and the one 0x1A byte that ends its data.
    ASSERT_EQ(b.size(), (size_t)FOLDER_FRESH_SIZE + 5 + 1);
    EXPECT_EQ(U16(b, POS_LAST_DOC_ID), 1u);
    // The first slot follows the 4-byte link at 256 that leads to the next index block. Offsets
    // below are relative to the slot: ID at 0, data position at 2, the three texts at 6, 26 and
    // 46, date at 86, stored name at 89, size at 101 and flags at 105.
    const size_t slot = 260;
    EXPECT_EQ(U16(b, slot), 1u);
    EXPECT_EQ(U32(b, slot + 2), (unsigned long)FOLDER_FRESH_SIZE);
    EXPECT_EQ(b.substr(slot + 6, 20), Field("Bob", 20));
    EXPECT_EQ(b.substr(slot + 26, 20), Field("Alice", 20));
    EXPECT_EQ(b.substr(slot + 46, 40), Field("Greetings", 40));
    // One byte each for year, month and day: 0x5D is 93, then 3 and 5.
    EXPECT_EQ(b.substr(slot + 86, 3), "\x5D\x03\x05");
    EXPECT_EQ(b.substr(slot + 89, 12), "LETTER  DOC ");
    // The size counts the document alone, without the 0x1A byte after it.
    EXPECT_EQ(U32(b, slot + 101), 5u);
    EXPECT_EQ(U16(b, slot + 105), 0u);
    // The rest of the slot past the used bytes has to be written as zeros.
    EXPECT_EQ(b.substr(slot + INDEX_ENTRY_USED, 21), std::string(21, '\0'));
    EXPECT_EQ(b.substr(FOLDER_FRESH_SIZE), "hello\x1A");

    // The list in memory must agree with the disk at once, without the folder being opened again.
    ASSERT_EQ(folderState.docCount, 1);
    DocNode n = Nodes().at(0);
    EXPECT_EQ(n.docId, 1);
    EXPECT_EQ(n.entryPos, slot);
    EXPECT_EQ(n.dataPos, (DWORD)FOLDER_FRESH_SIZE);
    EXPECT_STREQ(n.to, "Bob");
    EXPECT_STREQ(n.fileName, "LETTER  DOC ");
    EXPECT_EQ(n.size, 5u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AddDocumentTest, DateIsStoredShortenedWhileTheNewNodeKeepsItWhole)
{
    WriteFile(Path("A.TXT"), "a");
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir.c_str());
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "A.TXT");
    pendingAdd.year = 1993;
    pendingAdd.month = 12;
    pendingAdd.day = 31;
    ASSERT_EQ(AddDocument(), 0);
    EXPECT_EQ(Nodes().at(0).year, 1993);
    // The entry has one byte for the year, so 1993 = 7 * 256 + 201 is stored as 201. The node made
    // by the add still has 1993 until the folder is loaded again.
    EXPECT_EQ((unsigned char)ReadFile(folder).at(260 + 86), 201);
    Reopen();
    EXPECT_EQ(Nodes().at(0).year, 201);
}

TEST_F(AddDocumentTest, EmptyFileGrowsTheFolderByItsTrailer)
{
    ASSERT_EQ(Add("EMPTY.TXT", ""), 0);
    EXPECT_EQ(FileSize(folder), FOLDER_FRESH_SIZE + 1);
    EXPECT_EQ(Nodes().at(0).size, 0u);
}

TEST_F(AddDocumentTest, The129thDocumentAppendsAndLinksABlockBeforeItsData)
{
    // Fills all 128 slots of the first block, so that the next add has to make a second one.
    AddMany(128);
    long before = FileSize(folder);
    ASSERT_EQ(Add("LAST.TXT", "last"), 0);
    std::string b = ReadFile(folder);
    // The first block's link now holds the old end of the file, where the new block begins. The
    // new block's own link is 0, which ends the chain.
    EXPECT_EQ(U32(b, 256), (unsigned long)before);
    EXPECT_EQ(U32(b, (size_t)before), 0u);
    EXPECT_EQ(U16(b, (size_t)before + 4), 129u);
    // The data position is at offset 2 of the slot, which itself starts 4 bytes into the block.
    // The document's bytes come right after the whole block, not after its first entry.
    EXPECT_EQ(U32(b, (size_t)before + 6), (unsigned long)before + kBlockBytes);
    // The 127 slots not yet used must be zero, so that they read as free.
    EXPECT_EQ(b.substr((size_t)before + 4 + INDEX_ENTRY_SIZE, kBlockBytes - 4 - INDEX_ENTRY_SIZE),
              std::string(kBlockBytes - 4 - INDEX_ENTRY_SIZE, '\0'));
    EXPECT_EQ(b.substr((size_t)before + kBlockBytes), "last\x1A");
    EXPECT_EQ(folderState.docCount, 129);
}

TEST_F(AddDocumentTest, OneHundredThirtyDocumentsLoadInOrderAcrossTwoBlocks)
{
    AddMany(130);
    Reopen();
    std::vector<DocNode> nodes = Nodes();
    ASSERT_EQ(nodes.size(), 130u);
    for (int k = 0; k < 130; k++) {
        EXPECT_EQ(nodes[k].docId, k + 1);
        char name[13];
        // The stored form is 12 characters in all, so both sides are compared over exactly 12 and
        // do not depend on a terminator.
        BuildStoredFileName(("D" + std::to_string(k + 1) + ".TXT").c_str(), name);
        EXPECT_EQ(std::string(nodes[k].fileName, 12), std::string(name, 12));
    }
    EXPECT_EQ(nodes[127].entryPos, 260u + 127 * INDEX_ENTRY_SIZE);
    // The second block lies behind the data of the first 128 documents, so slot positions jump
    // here; inside a block they go up by one entry size.
    EXPECT_GT(nodes[128].entryPos, (DWORD)FOLDER_FRESH_SIZE);
    EXPECT_EQ(nodes[129].entryPos, nodes[128].entryPos + INDEX_ENTRY_SIZE);
}

TEST_F(AddDocumentTest, SourcePathsOfTheChooserAndOfADrop)
{
    std::filesystem::create_directory(Path("mail"));
    WriteFile(Path("mail/NOTE.TXT"), "note");
    // With an empty directory the name has to be a full path. The three forms lead to the same
    // file, and only its last part goes into the stored name.
    const struct {
        std::string directory;
        std::string name;
    } cases[] = {
        {"", Path("mail/NOTE.TXT")},  // dropped: the full path
        {Path("mail"), "NOTE.TXT"},
        {Path("mail") + "/", "NOTE.TXT"},  // no second "/"
    };
    for (const auto& c : cases) {
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s",
                      c.directory.c_str());
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", c.name.c_str());
        EXPECT_EQ(AddDocument(), 0) << c.directory << " " << c.name;
        EXPECT_STREQ(Nodes().back().fileName, "NOTE    TXT ");
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AddDocumentTest, DeleteAddedRemovesTheSourceOnlyOnceItIsFiled)
{
    optionState.SettingsFlags |= SF_DELETE_ADDED;
    ASSERT_EQ(Add("GONE.TXT", "bytes"), 0);
    // FileSize gives -1 for a file that is not there.
    EXPECT_EQ(FileSize(Path("GONE.TXT")), -1);

    // The first write of the add fails, so nothing is filed and the source must stay, although the
    // option to delete it is on.
    DosFailAt(DOS_FAULT_WRITE, 1, true);
    EXPECT_EQ(Add("KEPT.TXT", "bytes"), -1);
    DosResetFaults();
    EXPECT_EQ(ReadFile(Path("KEPT.TXT")), "bytes");
}

// A document filed from a file held open is that file, whatever its name
// leads to by then: another file renamed over it, a link, nothing. Its name
// gives the stored name, and Delete Added File leaves the name alone.
TEST_F(AddDocumentTest, AnOpenDocumentIsFiledFromWhatIsOpen)
{
    optionState.SettingsFlags |= SF_DELETE_ADDED;
    WriteFile(Path("ELSEWHERE.TXT"), "another file");
    // Each change happens after the file is opened and before it is filed. The bytes filed must
    // then be the ones behind the open stream, not those the name now leads to.
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"replaced",
         [&](const std::string& p) {
             WriteFile(p + ".new", "the next version");
             std::filesystem::rename(p + ".new", p);
         }},
        {"a link",
         [&](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_symlink(Path("ELSEWHERE.TXT"), p);
         }},
        {"removed", [&](const std::string& p) { std::filesystem::remove(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleResetMessageBoxes();
        std::string path = Path("SCAN.TXT");
        WriteFile(path, std::string("checked bytes of ") + c.what);
        DosStream* source = DosStreamOpen(path.c_str(), "rb");
        ASSERT_NE(source, nullptr);
        char first[8];
        ASSERT_EQ(DosRead(source, first, sizeof first), sizeof first);  // read from the start all the same
        c.change(path);
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir.c_str());
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "SCAN.TXT");
        // Filing does not take over the stream: the caller can still seek and read it afterwards,
        // and closes it.
        ASSERT_EQ(AddOpenDocument(source), 0);
        DocNode n = Nodes().back();
        EXPECT_STREQ(n.fileName, "SCAN    TXT ");
        // Cuts the document out of the folder by the new node's position and size, which leaves
        // out the 0x1A byte.
        EXPECT_EQ(ReadFile(folder).substr(n.dataPos, n.size), std::string("checked bytes of ") + c.what);
        EXPECT_TRUE(Boxes().empty());
        // Still open, and the name is as the change left it.
        EXPECT_EQ(DosSeek(source, 0, SEEK_SET), 0);
        EXPECT_EQ(DosRead(source, first, sizeof first), sizeof first);
        EXPECT_EQ(DosStreamClose(source), 0);
        // Only the case that removed the name itself may find it gone; in the other two a missing
        // name would mean the add had deleted it.
        if (std::string(c.what) != "removed") {
            EXPECT_TRUE(std::filesystem::exists(path));
        }
        std::filesystem::remove(path);
    }
    // The next add opens its name again.
    ASSERT_EQ(Add("NEXT.TXT", "by name"), 0);
    // The option to delete is still set, and this document was filed by its name, so here the
    // source does go.
    EXPECT_EQ(FileSize(Path("NEXT.TXT")), -1);
}

// Sets up filing by reference: the folder stores where a document lies on a labelled volume
// instead of its bytes. Drive A is mapped to the directory vol. The option to delete added files
// is on as well, so a test can show that an original which is only referred to stays in place.
class ExternalVolumeTest : public AddDocumentTest {
protected:
    void SetUp() override
    {
        AddDocumentTest::SetUp();
        optionState.SettingsFlags |= SF_EXTERNAL_VOLUME | SF_DELETE_ADDED;
        DosSetTestVolumeLabel("ARCHIVE1");
        std::filesystem::create_directories(Path("vol/LETTERS"));
        WriteFile(Path("WIN.INI"), "[Drives]\nA=" + Path("vol") + "\n");
        WriteFile(Path("vol/LETTERS/REPORT.TXT"), std::string(1000, 'r'));
    }
    std::string StoredRef() const
    {
        std::string b = ReadFile(folder);
        // 262 is the data position in the first slot (260 + 2). The text runs to the end of the
        // file, so this fits only a folder holding a single document.
        return b.substr(U32(b, 262));
    }
};

TEST_F(ExternalVolumeTest, DriveDirectoryGivesTheOriginalReference)
{
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "A:\\LETTERS");
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "REPORT.TXT");
    ASSERT_EQ(AddDocument(), 0) << ::testing::PrintToString(Boxes());
    // Label, colon and directory with a closing backslash, then a NUL and the 0x1A byte that ends
    // any document's data. The file name is not part of it, as the entry has that already.
    std::string ref = std::string("ARCHIVE1:\\LETTERS\\") + '\0' + '\x1A';
    EXPECT_EQ(StoredRef(), ref);
    EXPECT_EQ(FileSize(folder), (long)(FOLDER_FRESH_SIZE + ref.size()));
    std::string b = ReadFile(folder);
    // The entry gives the size of the original, 1000 bytes, not the length of the reference stored
    // in its place.
    EXPECT_EQ(U32(b, 260 + 101), 1000u);
    EXPECT_EQ(U16(b, 260 + 105), (unsigned)FLAG_EXTERNAL);
    EXPECT_EQ(Nodes().at(0).flags, FLAG_EXTERNAL);
    // Never copied, never deleted.
    EXPECT_EQ(FileSize(Path("vol/LETTERS/REPORT.TXT")), 1000);
}

TEST_F(ExternalVolumeTest, HostDirectoryIsRecordedOnItsVolumeAndADropByLabelAlone)
{
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s",
                  Path("vol/LETTERS").c_str());
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "REPORT.TXT");
    ASSERT_EQ(AddDocument(), 0);
    std::string ref = StoredRef();
    // Only the start and the end of the reference are compared; what lies between depends on where
    // the temporary directory is on its volume.
    EXPECT_EQ(ref.rfind("ARCHIVE1:\\", 0), 0u) << ref;
    std::string tail = std::string("\\vol\\LETTERS\\") + '\0' + '\x1A';
    EXPECT_EQ(ref.substr(ref.size() - tail.size()), tail) << ref;

    // StoredRef looks at the first slot, so the second case needs a new folder.
    CloseFolder();
    std::filesystem::remove(folder);
    NewFolder();
    chooserState.chosenDirectory[0] = 0;
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                  Path("vol/LETTERS/REPORT.TXT").c_str());
    ASSERT_EQ(AddDocument(), 0);
    EXPECT_EQ(StoredRef(), std::string("ARCHIVE1") + '\0' + '\x1A');
}

TEST_F(ExternalVolumeTest, NoVolumeLabelFilesNothing)
{
    DosSetTestVolumeLabel("");
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "A:\\LETTERS");
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "REPORT.TXT");
    std::string before = ReadFile(folder);
    EXPECT_EQ(AddDocument(), -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to get the Volume Label"});
    EXPECT_EQ(ConsoleMessageBoxes()[0].style, MB_OKCANCEL);
    EXPECT_EQ(ReadFile(folder), before);
    EXPECT_EQ(folderState.docCount, 0);
}

TEST_F(AddDocumentTest, SourcesThatAreNoDocumentAreRefusedWithNothingWritten)
{
    std::filesystem::create_directory(Path("adir"));
    // A plain open of a FIFO for reading waits for a writer, and /dev/zero has no end, so both
    // must be refused before any attempt to copy them.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    // The name alone is 10 short of the room for a path; with the directory in front it no longer
    // fits. The message still has to show the path whole.
    std::string longName(HOST_PATH_ROOM - 10, 'n');
    const struct {
        std::string directory;
        std::string name;
        std::string text;
    } cases[] = {
        {dir, "MISSING.TXT",
         "Crash ?Open failed for - " + Path("MISSING.TXT") + " -  1.\nNo such file or directory"},
        {dir, "adir", "Crash ?Open failed for - " + Path("adir") + " -  1.\nIs a directory"},
        {dir, "fifo", "Crash ?Open failed for - " + Path("fifo") + " -  1.\nInvalid argument"},
        {"", "/dev/zero", "Crash ?Open failed for - /dev/zero -  1.\nInvalid argument"},
        {dir, longName, "Crash ?Open failed for - " + dir + "/" + longName + " -  1.\nFile name too long"},
        {dir, "FOLDER.KOV", "?A folder cannot be filed into itself."},
    };
    std::string before = ReadFile(folder);
    for (const auto& c : cases) {
        ConsoleResetMessageBoxes();
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s",
                      c.directory.c_str());
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", c.name.c_str());
        EXPECT_EQ(AddDocument(), -1) << c.name;
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.text});
        EXPECT_EQ(ReadFile(folder), before) << c.name;
    }
}

TEST_F(AddDocumentTest, The65536thDocumentIsRefused)
{
    CloseFolder();
    // The folder holds no entry at all here. The add is refused because of the last ID given out,
    // since 65535 is the highest a 16-bit ID can be.
    Patch(folder, POS_LAST_DOC_ID, Le16(0xFFFF));
    Reopen();
    std::string before = ReadFile(folder);
    EXPECT_EQ(Add("ONE.TXT", "x"), -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "?AddDocument; the folder holds 65535 documents, the most it can hold."});
    EXPECT_EQ(ReadFile(folder), before);
}

TEST_F(AddDocumentTest, AFolderNeverGrowsPast4GB)
{
    CloseFolder();
    const long long limit = 0xFFFFFFFFLL;
    // One document whose bytes (a hole) and trailer end 11 bytes short of 4 GB.
    const unsigned long size = (unsigned long)(limit - 11 - FOLDER_FRESH_SIZE - 1);
    // Makes the file long without writing 4 GB; the patches after it supply the trailer, the last
    // ID and a slot, so that the folder loads as sound.
    std::filesystem::resize_file(folder, (uintmax_t)(limit - 11));
    Patch(folder, (long)(limit - 12), "\x1a");
    Patch(folder, POS_LAST_DOC_ID, Le16(1));
    Patch(folder, 260, Le16(1) + Le32(FOLDER_FRESH_SIZE));
    Patch(folder, 260 + 101, Le32(size));
    Reopen();
    ASSERT_EQ(folderState.damaged, 0);
    // 11 bytes and the trailer make 12, one more than the 11 left. The add below with 10 bytes
    // needs exactly 11.
    EXPECT_EQ(Add("BIG.TXT", std::string(11, 'b')), -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"?AddDocument; " + folder +
                                                " would grow past 4 GB, the most a folder can hold."});
    EXPECT_EQ(FileSize(folder), limit - 11);
    // The last byte a 32-bit position reaches can still be filled.
    EXPECT_EQ(Add("FITS.TXT", std::string(10, 'f')), 0);
    EXPECT_EQ(FileSize(folder), limit);
    EXPECT_EQ(Nodes().at(1).dataPos, (DWORD)(limit - 11));
}

// Fails the n-th write of the add for n = 1, 2, ... until the add succeeds:
// after every failure the earlier documents load as before and the next add
// gets the next ID.
TEST_F(AddDocumentTest, AWriteThatFailsPartWayLeavesEveryEarlierDocumentLoadable)
{
    // A full first block makes the next add take its longest way: write a block, link it, then
    // write the data.
    AddMany(128);
    int failures = 0;
    // The steps that failed, each once, in the order the add takes them.
    std::vector<int> steps;
    for (long n = 1; n < 100; n++) {
        ConsoleResetMessageBoxes();
        DosFailAt(DOS_FAULT_WRITE, n);
        int result = Add("NEXT.TXT", "next");
        DosResetFaults();
        // The first n beyond the last write of the add lets it succeed, which ends the loop.
        if (result == 0) break;
        failures++;
        const int step = lastStoreError.step;
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Crash ?Disk Error -  " + std::to_string(step) + "."})
            << n;
        EXPECT_EQ(lastStoreError.hostErrno, EIO) << n;
        if (steps.empty() || steps.back() != step) steps.push_back(step);
        // The folder is loaded from disk after each failure, so that the checks see what the
        // failed add left there and the next try starts from it.
        Reopen();
        EXPECT_EQ(folderState.damaged, 0) << n;
        ASSERT_EQ(folderState.docCount, 128) << n;
        EXPECT_EQ(U16(ReadFile(folder), POS_LAST_DOC_ID), 128u) << n;
    }
    // Three steps are expected below but more than three failures, so at least one step takes
    // several writes.
    EXPECT_GT(failures, 3);
    EXPECT_EQ(steps, (std::vector<int>{STEP_ADD_BLOCK_WRITE, STEP_ADD_BLOCK_LINK, STEP_ADD_DATA_WRITE}));
    Reopen();
    ASSERT_EQ(folderState.docCount, 129);
    EXPECT_EQ(Nodes().back().docId, 129);
    EXPECT_STREQ(Nodes().back().fileName, "NEXT    TXT ");
}

TEST_F(AddDocumentTest, AFileSizeLimitFailsTheAddAndTheFolderStaysSound)
{
    ASSERT_EQ(Add("FIRST.TXT", "first"), 0);
    long before = FileSize(folder);
    struct rlimit old, low;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    low = old;
    // Leaves room for 100 more bytes in the folder, so the 1000-byte document fails part way. The
    // limit counts for every file the process writes, but the source is far smaller than the
    // folder and stays under it.
    low.rlim_cur = (rlim_t)before + 100;
    // The default action of SIGXFSZ ends the process; when it is ignored, the write fails with
    // EFBIG instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    WriteFile(Path("BIG.TXT"), std::string(1000, 'b'));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    int result = Add("BIG.TXT", std::string(1000, 'b'));
    // The old limit comes back before any check, so that later writes of the test program are not
    // affected.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Crash ?Disk Error -  6."});
    EXPECT_EQ(lastStoreError.hostErrno, EFBIG);
    Reopen();
    EXPECT_EQ(folderState.docCount, 1);
    ASSERT_EQ(Add("SECOND.TXT", "second"), 0);
    Reopen();
    EXPECT_EQ(Nodes().back().docId, 2);
}

// The node is made after the document is on disk. When that fails the add returns -1, yet the
// document is filed: the count in memory stays at 1 while the last ID on disk goes to 2 and then
// 3. A caller must not take -1 to mean that nothing was stored.
TEST_F(AddDocumentTest, ANodeThatCannotBeMadeLeavesTheDocumentFiled)
{
    ASSERT_EQ(Add("FIRST.TXT", "first"), 0);
    const struct {
        void (*fail)(int);
        const char* text;
        UINT style;
    } cases[] = {
        {KernelFailAllocAt, "AddDocument; Memory Allocation Failed.", MB_ICONQUESTION},
        {KernelFailLockAt, "Crash Failed to lock -  1.", MB_ICONQUESTION},
    };
    int filed = 1;
    for (const auto& c : cases) {
        ConsoleResetMessageBoxes();
        c.fail(1);
        EXPECT_EQ(Add("MORE.TXT", "more"), -1);
        KernelResetFaults();
        filed++;
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.text});
        EXPECT_EQ(ConsoleMessageBoxes()[0].style, c.style);
        EXPECT_EQ(folderState.docCount, 1);
        EXPECT_EQ(U16(ReadFile(folder), POS_LAST_DOC_ID), (unsigned)filed);
    }
    // Loading from disk brings back the two documents that had no node.
    Reopen();
    EXPECT_EQ(folderState.docCount, 3);
}

// Another program filing into the same folder while it is open here: the add
// reads the chain and lastDocId afresh, not from what the stream held.
TEST_F(AddDocumentTest, AnAddReadsTheFolderAfresh)
{
    ASSERT_EQ(Add("FIRST.TXT", "first"), 0);
    Reopen();
    long end = FileSize(folder);
    // A whole entry as another program would write it, 107 bytes: ID, data position, three empty
    // texts, date, name, size 1 and flags. It goes into the second slot, with its data at the old
    // end of the file.
    std::string other = Le16(2) + Le32((unsigned long)end) + Field("", 20) + Field("", 20) + Field("", 40) +
                        "\x5D\x03\x05" + "OTHER   TXT " + Le32(1) + Le16(0);
    Patch(folder, end, std::string("o\x1A"));
    Patch(folder, 260 + INDEX_ENTRY_SIZE, other);
    Patch(folder, POS_LAST_DOC_ID, Le16(2));
    ASSERT_EQ(Add("THIRD.TXT", "third"), 0);
    std::string b = ReadFile(folder);
    EXPECT_EQ(U16(b, POS_LAST_DOC_ID), 3u);
    // The new document takes the third slot; with an old view of the chain it would have
    // overwritten the second.
    EXPECT_EQ(U16(b, 260 + 2 * INDEX_ENTRY_SIZE), 3u);
    Reopen();
    ASSERT_EQ(folderState.docCount, 3);
    EXPECT_STREQ(Nodes()[1].fileName, "OTHER   TXT ");
}

TEST_F(AddDocumentTest, NoFolderOpenFilesNothing)
{
    CloseFolder();
    EXPECT_EQ(Add("A.TXT", "a"), -1);
    EXPECT_EQ(folderState.docCount, 0);
}

// The failure ends the program, so the loop runs in a child process; the parent only checks that
// it exits with 1 and the message it prints.
TEST_F(AddDocumentTest, SeekFailureInAddindexblockEndsTheProgram)
{
    AddMany(128);
    // The 129th document needs a new block. Each seek of the add fails in
    // turn: the ones before addindexblock's fail the add and leave the file
    // as it was, so the next try, on the folder opened again, reaches one
    // seek further, until the seek to
    // the end for the new block fails and ends the program. An add that gets
    // through without that happening ends the child with 0, and the test
    // fails.
    EXPECT_EXIT(
        {
            for (long n = 1; n < 1000; n++) {
                DosFailAt(DOS_FAULT_SEEK, n);
                int result = Add("NEXT.TXT", "next");
                DosResetFaults();
                if (result == 0) break;
                Reopen();  // a failed read of the chain marks the folder damaged
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "\\?addindexblock; seek failed\\.");
}

}  // namespace

namespace {

// Bytes left at the end by adds that were killed or failed (a document's
// bytes, an index block not yet linked) are reclaimed by the next add, which
// starts where they begin; nothing an entry points at is touched.
TEST_F(AddDocumentTest, BytesOfKilledAddsAreReclaimedByTheNextAdd)
{
    ASSERT_EQ(Add("FIRST.TXT", "first"), 0);
    const std::string sound = ReadFile(folder);
    // The first tail stands for a document's bytes, the second for an empty block that no link
    // leads to.
    const std::vector<std::string> tails = {std::string(100000, 'k'), std::string(kBlockBytes, '\0')};
    for (const std::string& tail : tails) {
        CloseFolder();
        // Each round starts from the same sound folder, so the new document gets ID 2 both times.
        WriteFile(folder, sound + tail);
        Reopen();
        EXPECT_EQ(folderState.damaged, 0);
        ASSERT_EQ(Add("NEXT.TXT", "next"), 0);
        EXPECT_EQ(Nodes().back().dataPos, (DWORD)sound.size());
        // 4 bytes and the trailer. The file ends up shorter than it was, so the old tail must be
        // cut off and not just overwritten at its start.
        EXPECT_EQ(FileSize(folder), (long)sound.size() + 5);
        EXPECT_EQ(ReadFile(folder).substr(FOLDER_FRESH_SIZE, 6), "first\x1a");
        EXPECT_EQ(ReadFile(folder).substr(sound.size()), "next\x1a");
        Reopen();
        ASSERT_EQ(folderState.docCount, 2);
        EXPECT_EQ(Nodes().back().docId, 2);
    }
}

// A batch across the end of a block: its documents are filed together, in
// order, their IDs told once they are; when an entry's sync fails, none of
// them is filed, the slots written are freed again, and lastDocId is put
// back, so that the folder is sound and the next add takes the same ID.
TEST_F(AddDocumentTest, ABatchIsFiledWholeOrNotAtAll)
{
    for (bool fails : {false, true}) {
        CloseFolder();
        std::remove(folder.c_str());
        NewFolder();
        // Leaves two free slots in the first block: of the four documents, 127 and 128 go there,
        // and 129 and 130 need a new block.
        AddMany(126);
        ConsoleResetMessageBoxes();
        ASSERT_EQ(BeginAddBatch(), 0);
        for (int k = 1; k <= 4; k++)
            ASSERT_EQ(Add("B" + std::to_string(k) + ".TXT", "batch " + std::to_string(k)), 0);
        EXPECT_EQ(folderState.docCount, 126) << "nothing is filed before the batch ends";
        // The bytes with lastDocId, the entries of the first block, then
        // those of the new one.
        if (fails) DosFailAt(DOS_FAULT_SYNC, 3);
        std::vector<WORD> ids = EndAddBatch();
        DosResetFaults();
        // A failed batch still gives one value for each document, all 0, which is no valid ID.
        EXPECT_EQ(ids, fails ? std::vector<WORD>(4, 0) : (std::vector<WORD>{127, 128, 129, 130})) << fails;
        EXPECT_EQ(folderState.docCount, fails ? 126 : 130) << fails;
        Reopen();
        EXPECT_EQ(folderState.damaged, 0) << fails;
        std::vector<DocNode> n = Nodes();
        ASSERT_EQ(n.size(), fails ? 126u : 130u) << fails;
        std::vector<std::string> damages;
        // CheckFolder takes a plain function pointer, and only a lambda without captures converts
        // to one. A static variable can be used without a capture, so it leads the lambda to this
        // round's list.
        static std::vector<std::string>* seen;
        seen = &damages;
        EXPECT_EQ(CheckFolder(folderState.folderStream, "F", [](const char* t) { seen->push_back(t); }), 0)
            << damages.front();
        EXPECT_EQ(U16(ReadFile(folder), POS_LAST_DOC_ID), fails ? 126u : 130u) << fails;
        ASSERT_EQ(Add("NEXT.TXT", "next"), 0);
        // 127 after a failed batch, as if it had never been begun; 131 after one that was filed.
        EXPECT_EQ(Nodes().back().docId, fails ? 127 : 131) << fails;
        CloseFolder();
    }
}

}  // namespace
