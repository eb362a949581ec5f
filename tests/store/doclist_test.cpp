// Loading the index into the DocList, walking and freeing it, and folders
// damaged in each way the loader guards against.
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/console/console.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/folderbytes.h"
#include "tests/support/storefixture.h"

namespace {

// Compares the list of kernel memory nodes that stands for an open folder with the bytes of the
// folder file. Each test starts with a new folder, and many then close it, patch or rebuild the
// file and open it again, so that the nodes come from the changed bytes. What the loader made of
// them is read from folderState, from the nodes and from the message boxes. Injected kernel faults
// and collected boxes outlive a single step, so faults are reset before later locks have to
// succeed, and boxes are cleared before a repeated case counts them.
class DocListTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        NewFolder();
    }
};

TEST_F(DocListTest, FreshFolderLoadsEmpty)
{
    Reopen();
    EXPECT_EQ(folderState.docCount, 0);
    EXPECT_EQ(folderState.docHead, 0u);
    EXPECT_EQ(folderState.docTail, 0u);
    EXPECT_EQ(folderState.slotsPerBlock, FOLDER_SLOTS_PER_BLOCK);
    // Position 0 is already past the end of an empty list, so the answer is the null handle.
    EXPECT_EQ(DocAt(0), 0u);
}

TEST_F(DocListTest, NodesHoldTheStoredFormOfEachField)
{
    ASSERT_EQ(Add("LETTER.DOC", "hello", "", "Alice", ""), 0);
    ASSERT_EQ(Add("B.TXT", "b", "Bob"), 0);
    ASSERT_EQ(MarkDocumentDeleted(2), 1);
    Reopen();
    std::vector<DocNode> n = Nodes();
    ASSERT_EQ(n.size(), 2u);
    // An empty To or Subject comes back as blanks over the full field, 20 and 40 wide, while a
    // filled field such as "Alice" ends at its text.
    EXPECT_EQ(std::string(n[0].to), std::string(20, ' '));
    EXPECT_EQ(std::string(n[0].subject), std::string(40, ' '));
    EXPECT_STREQ(n[0].from, "Alice");
    EXPECT_STREQ(n[1].to, "Bob");
    EXPECT_EQ(n[0].year, 93);
    EXPECT_EQ(n[0].month, 3);
    EXPECT_EQ(n[0].day, 5);
    // The first index block starts at 256 and opens with a 4-byte link to the next block, so its
    // first slot lies at 260.
    EXPECT_EQ(n[0].entryPos, 260u);
    // Neighbours are linked by handle in both directions, so with two nodes each one's link must
    // equal the head or tail handle.
    EXPECT_EQ(n[1].prev, folderState.docHead);
    EXPECT_EQ(n[0].next, folderState.docTail);
    // A deleted document stays in the list and keeps its position; only its flag tells.
    EXPECT_EQ(n[1].flags, FLAG_DELETED);
}

TEST_F(DocListTest, LoadingStopsAtTheFirstFreeSlot)
{
    AddMany(3);
    CloseFolder();
    // This zeroes the ID word of the second slot, which marks it free. The third slot still holds
    // its entry, yet it is not loaded, and the gap does not count as damage.
    Patch(folder, 260 + INDEX_ENTRY_SIZE, Le16(0));
    Reopen();
    EXPECT_EQ(folderState.docCount, 1);
    EXPECT_EQ(folderState.damaged, 0);
}

TEST_F(DocListTest, DocAtWalksByPosition)
{
    AddMany(3);
    const struct {
        int index;
        // Here 0 stands for "no node". Positions count from 0 and IDs from 1, so position 2 is
        // document 3, while 3 and -1 fall just outside the list.
        int docId;
    } cases[] = {{0, 1}, {2, 3}, {3, 0}, {-1, 0}};
    for (const auto& c : cases) {
        HGLOBAL h = DocAt(c.index);
        if (c.docId == 0) {
            EXPECT_EQ(h, 0u) << c.index;
            continue;
        }
        ASSERT_NE(h, 0u) << c.index;
        DocNode* node = (DocNode*)GlobalLock(h);
        EXPECT_EQ(node->docId, c.docId);
        GlobalUnlock(h);
    }
}

// The node at a position is found at once: what lies on the way is never
// locked, and positions stay true through a reload and an add after it.
TEST_F(DocListTest, DocAtFindsEachPositionWithoutLockingTheWayThere)
{
    AddMany(4);
    // Reloading and then adding gives a list of four nodes read from the file and one appended,
    // and both kinds must be found by position.
    Reopen();
    ASSERT_EQ(Add("LAST.TXT", "last"), 0);
    for (int index = 0; index < 5; index++) {
        // The second lock from here on fails, so a lookup can afford one lock. Stepping along the
        // links to position 4 would need more and give the null handle.
        KernelFailLockAt(2);
        // Starting from 1 shows that a successful DocAt clears the flag itself.
        WORD lockFailed = 1;
        HGLOBAL h = DocAt(index, &lockFailed);
        // The fault has to go before the test's own GlobalLock, which could otherwise be the
        // second lock and fail.
        KernelResetFaults();
        ASSERT_NE(h, 0u) << index;
        EXPECT_EQ(lockFailed, 0);
        DocNode* node = (DocNode*)GlobalLock(h);
        EXPECT_EQ(node->docId, index + 1);
        GlobalUnlock(h);
    }
    EXPECT_EQ(DocAt(5), 0u);
    FreeDocList();
    // Freeing must also drop whatever positions are found by, or a stale handle would come back
    // here.
    EXPECT_EQ(DocAt(0), 0u);
    EXPECT_EQ(KernelLiveBlocks(), 0);
}

TEST_F(DocListTest, AWalkVisitsEveryNodeInOrderAndLeavesNoneLocked)
{
    AddMany(3);
    std::vector<int> ids;
    DocWalk walk;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk))
        ids.push_back(node->docId);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(walk.lockFailed, 0);
    EXPECT_EQ(walk.handle, 0u);
    // Every node is unlocked again: freeing the list leaves no block behind.
    FreeDocList();
    EXPECT_EQ(KernelLiveBlocks(), 0);
}

TEST_F(DocListTest, ANodeThatCannotBeLockedEndsTheWalkAndSaysSo)
{
    AddMany(3);
    // The first node locks and the second does not, so one node is visited. A null node also ends
    // a complete walk, and only lockFailed tells the two apart.
    KernelFailLockAt(2);
    int visited = 0;
    DocWalk walk;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk)) visited++;
    EXPECT_EQ(visited, 1);
    EXPECT_EQ(walk.lockFailed, 1);
    KernelFailLockAt(1);
    WORD lockFailed = 0;
    EXPECT_EQ(DocAt(2, &lockFailed), 0u);
    EXPECT_EQ(lockFailed, 1);
    KernelResetFaults();
    EXPECT_NE(DocAt(2, &lockFailed), 0u);
    // The flag was left at 1 by the failed call, so the next successful one has to set it back.
    EXPECT_EQ(lockFailed, 0);
}

TEST_F(DocListTest, FreeDocListReleasesEveryNode)
{
    AddMany(5);
    // Each document takes one kernel block and the list needs no others, so live blocks can be
    // counted as nodes.
    EXPECT_EQ(KernelLiveBlocks(), 5);
    FreeDocList();
    EXPECT_EQ(KernelLiveBlocks(), 0);
    EXPECT_EQ(folderState.docCount, 0);
    EXPECT_EQ(folderState.docHead, 0u);
    // Freeing an already empty list, and closing the folder after that, must both be harmless.
    FreeDocList();
    CloseFolder();
    // With no folder open the answer is 0, distinct from 1 for a mark made and -1 for a refusal.
    EXPECT_EQ(MarkDocumentDeleted(1), 0);
}

TEST_F(DocListTest, OutOfMemoryKeepsTheNodesLoadedSoFar)
{
    AddMany(3);
    CloseFolder();
    std::string before = ReadFile(folder);
    const struct {
        void (*fail)(int);
        int n;
        // The failing call belongs to document n, so n - 1 documents remain: a third allocation
        // that fails leaves 2, a first lock that fails leaves 0.
        int loaded;
        const char* text;
    } cases[] = {
        {KernelFailAllocAt, 3, 2, "?Global Allocate Failed"},
        {KernelFailLockAt, 1, 0, "Crash Failed to lock -  2."},
        {KernelFailLockAt, 2, 1, "Crash Failed to lock -  2."},
        {KernelFailLockAt, 3, 2, "Crash Failed to lock -  2."},
    };
    for (const auto& c : cases) {
        ConsoleResetMessageBoxes();
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
        c.fail(c.n);
        // Running out of memory does not fail the open: the folder stays open with a shorter list,
        // and the box is what tells the user.
        ASSERT_EQ(OpenFolderFile(), 0);
        KernelResetFaults();
        EXPECT_EQ(folderState.folderOpen, 1);
        EXPECT_EQ(folderState.docCount, c.loaded) << c.text << c.n;
        EXPECT_EQ((int)Nodes().size(), c.loaded);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.text});
        EXPECT_EQ(ConsoleMessageBoxes()[0].style, MB_ICONQUESTION);
        CloseFolder();
        // This includes the block of a node that was allocated but could not be locked, which
        // never joined the list.
        EXPECT_EQ(KernelLiveBlocks(), 0);
    }
    EXPECT_EQ(ReadFile(folder), before);
}

TEST_F(DocListTest, AFolderThatCannotBeOpenedOpensNothing)
{
    std::filesystem::create_directory(Path("adir"));
    const struct {
        std::string name;
        const char* reason;
    } cases[] = {
        {Path("MISSING.KOV"), "No such file or directory"},
        {Path("adir"), "Is a directory"},
    };
    for (const auto& c : cases) {
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", c.name.c_str());
        // The folder made by SetUp must be closed so that folderOpen speaks for the failed open
        // alone. Closing has to leave the name just set in place.
        CloseFolder();
        EXPECT_EQ(OpenFolderFile(), -1) << c.name;
        EXPECT_EQ(folderState.folderOpen, 0);
        EXPECT_STREQ(FolderOpenFailureReason(), c.reason);
    }
}

// A file that does not begin with a folder header is no folder: it is not
// opened, and nothing is written to it.
TEST_F(DocListTest, AFileWithoutAFolderHeaderIsNotOpened)
{
    CloseFolder();
    std::string noise(20000, '\0');
    unsigned seed = 12345;
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    for (char& c : noise) c = (char)((seed = seed * 1103515245u + 12345u) >> 16);
    noise[0] = 7;  // whatever the noise, not version 1
    std::string sound = ReadFile(folder);
    const std::string cases[] = {
        noise,
        "To: Ann\r\nSubject: a letter, not a folder\r\n",
        sound.substr(0, 12),  // a folder cut inside its header
        std::string(),
    };
    for (const std::string& bytes : cases) {
        WriteFile(Path("NOT.KOV"), bytes);
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                      Path("NOT.KOV").c_str());
        ConsoleResetMessageBoxes();
        EXPECT_EQ(OpenFolderFile(), -1) << bytes.size();
        EXPECT_EQ(folderState.folderOpen, 0);
        EXPECT_EQ(folderState.docCount, 0);
        EXPECT_STREQ(FolderOpenFailureReason(), "The file is not a folder.");
        // The store raises no box for this; the reason waits for the caller to fetch it, unlike
        // damage, which is told in a box during loading.
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(Path("NOT.KOV")), bytes);
    }
}

// A folder that can be read but not written opens read-only: it lists, and
// adds and marks are refused with a message, changing nothing.
TEST_F(DocListTest, AReadOnlyFolderOpensReadOnly)
{
    AddMany(3);
    CloseFolder();
    const std::string before = ReadFile(folder);
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
    // A file the user may read but not write (root may write any file, so
    // the seam stands for the permission).
    DosFailAt(DOS_FAULT_OPEN_WRITE, 1, true);
    ASSERT_EQ(OpenFolderFile(), 0);
    // With the fault lifted, the refusals below must come from the remembered read-only state.
    DosResetFaults();
    EXPECT_EQ(folderState.readOnly, 1);
    EXPECT_EQ(folderState.docCount, 3);
    ConsoleResetMessageBoxes();
    EXPECT_EQ(Add("MORE.TXT", "more"), -1);
    EXPECT_EQ(MarkDocumentDeleted(2), -1);
    const std::string refusal = "?Folder is read-only - " + folder;
    EXPECT_EQ(Boxes(), (std::vector<std::string>{refusal, refusal}));
    EXPECT_EQ(folderState.docCount, 3);
    // The mark must not show in memory either, or the list would disagree with the file.
    EXPECT_EQ(Nodes()[1].flags, 0);
    EXPECT_EQ(ReadFile(folder), before);
    CloseFolder();
    EXPECT_EQ(folderState.readOnly, 0);
}

struct DamageCase {
    const char* what;
    // It changes the closed file in place; blockTwo is the offset of the second index block in the
    // sound file.
    std::function<void(const std::string& folder, long blockTwo)> damage;
    int loaded;
    const char* text;
};

// Each damaged folder loads the documents before the damage, says what is
// wrong with it, and refuses to file anything more.
TEST_F(DocListTest, DamagedFoldersLoadWhatTheyCanAndRefuseAdds)
{
    // One more than the 128 slots of a block, so the chain has a second block holding a single
    // document.
    AddMany(129);
    CloseFolder();
    const std::string sound = ReadFile(folder);
    const long blockTwo = (long)U32(sound, 256);
    // How much loads depends on where the damage is met. A bad link in block one leaves its 128
    // documents, a bad link in block two is followed only after its one document is read, giving
    // 129, and a bad header gives 0. The flipped byte turns the first block's offset from 256 into
    // 0x17E, or 382.
    const DamageCase cases[] = {
        {"chain leaves the file", [](const std::string& f, long) { Patch(f, 256, Le32(FileSize(f) + 10)); },
         128, "an index block lies beyond the end of the file."},
        {"chain loops", [](const std::string& f, long two) { Patch(f, two, Le32(256)); }, 129,
         "its index chain comes back to a block it has passed."},
        {"chain loops on itself", [](const std::string& f, long two) { Patch(f, two, Le32(two)); }, 129,
         "its index chain comes back to a block it has passed."},
        {"no slots", [](const std::string& f, long) { Patch(f, 6, Le16(0)); }, 0,
         "its header gives 0 slots per index block."},
        {"blocks too large for the file", [](const std::string& f, long) { Patch(f, 6, Le16(0xFFFF)); }, 0,
         "an index block lies beyond the end of the file."},
        {"chain into the header", [](const std::string& f, long) { Patch(f, 256, Le32(8)); }, 128,
         "an index block overlaps the folder header."},
        {"first block moved by one flipped byte", [](const std::string& f, long) { Patch(f, 2, "\x7e"); }, 0,
         "its first index block is not at 256, where version 1 puts it."},
    };
    for (const DamageCase& c : cases) {
        WriteFile(folder, sound);
        c.damage(folder, blockTwo);
        const std::string damaged = ReadFile(folder);
        ConsoleResetMessageBoxes();
        Reopen();
        EXPECT_EQ(folderState.damaged, 1) << c.what;
        EXPECT_EQ(folderState.docCount, c.loaded) << c.what;
        EXPECT_EQ(Boxes(), std::vector<std::string>{"?Damaged folder " + folder + ": " + c.text}) << c.what;
        ConsoleResetMessageBoxes();
        EXPECT_EQ(Add("MORE.TXT", "more"), -1) << c.what;
        EXPECT_EQ(Boxes(),
                  std::vector<std::string>{"?Damaged folder " + folder + ": nothing can be added to it."});
        EXPECT_EQ(ReadFile(folder), damaged) << c.what;
        CloseFolder();
    }
}

TEST_F(DocListTest, DamageFoundByAnAddIsReportedAndNothingWritten)
{
    AddMany(129);
    Reopen();
    // The file changes while the folder is open with a sound list. Block two still has 127 free
    // slots, but the add must be refused all the same.
    Patch(folder, (long)U32(ReadFile(folder), 256), Le32(256));
    const std::string damaged = ReadFile(folder);
    EXPECT_EQ(Add("MORE.TXT", "more"), -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"?Damaged folder " + folder +
                                                ": its index chain comes back to a block it has passed."});
    EXPECT_EQ(folderState.damaged, 1);
    EXPECT_EQ(ReadFile(folder), damaged);
    EXPECT_EQ(folderState.docCount, 129);
}

TEST_F(DocListTest, SlotsPerBlockOtherThan128AreFollowed)
{
    // A folder written with 2 slots per block: two full blocks and a third
    // with one document.
    CloseFolder();
    const size_t block = 4 + 2 * INDEX_ENTRY_SIZE;
    // Version, first block offset and slots per block take 8 bytes, and 248 zeros fill the header
    // up to 256.
    std::string b = Le16(1) + Le32(256) + Le16(2) + std::string(248, '\0');
    for (int k = 0; k < 3; k++) {
        size_t pos = 256 + k * block;
        // Each block links to the one right behind it, and 0 ends the chain at the third.
        std::string blockBytes = Le32(k < 2 ? pos + block : 0);
        for (int s = 0; s < 2; s++) {
            int id = k * 2 + s + 1;
            std::string slot(INDEX_ENTRY_SIZE, '\0');
            // ID 6 would be the second slot of the third block; it stays zero and so is free.
            if (id <= 5) slot.replace(0, 2, Le16(id));
            blockBytes += slot;
        }
        b += blockBytes;
    }
    // The header's last ID must cover the highest ID in the slots, since an ID above it counts as
    // damage.
    b.replace(POS_LAST_DOC_ID, 2, Le16(5));
    WriteFile(folder, b);
    Reopen();
    EXPECT_EQ(folderState.slotsPerBlock, 2);
    ASSERT_EQ(folderState.docCount, 5);
    EXPECT_EQ(Nodes()[4].entryPos, 256 + 2 * block + 4);
    EXPECT_EQ(folderState.damaged, 0);
}

TEST_F(DocListTest, NodesReadManyBlocksAtOnceAreWholeInWhateverOrderTheyAreTaken)
{
    // 600 documents in five blocks one right after another, as a folder
    // written in one go holds them; some deleted, some on an External Volume.
    CloseFolder();
    std::vector<FolderDocument> docs = NumberedDocuments(600);
    for (size_t k = 0; k < docs.size(); k += 7) docs[k].flags = FLAG_DELETED;
    // Some documents get both flags, such as k = 14, so this adds to the flags where the line
    // above sets them.
    for (size_t k = 3; k < docs.size(); k += 11) docs[k].flags |= FLAG_EXTERNAL;
    WriteFile(folder, FolderFileBytes(docs));
    Reopen();
    ASSERT_EQ(folderState.docCount, 600);
    EXPECT_EQ(folderState.damaged, 0);
    std::vector<int> order;
    // Every third position is taken from the end backwards (599, 596, down to 2), then the rest
    // forwards, so a node cannot rely on its neighbour having been taken first.
    for (int k = 599; k >= 0; k -= 3) order.push_back(k);
    for (int k = 0; k < 600; k++)
        if (k % 3 != 2) order.push_back(k);
    for (int k : order) {
        HGLOBAL handle = DocAt(k);
        const DocNode* node = (const DocNode*)GlobalLock(handle);
        ASSERT_NE(node, nullptr) << k;
        const FolderDocument& d = docs[k];
        EXPECT_EQ(node->docId, k + 1);
        // For k = 130 this is block 1, slot 2: 256 + 16388 + 4 + 256 = 16904.
        EXPECT_EQ(node->entryPos, 256u + k / 128 * (4 + 128 * 128) + 4 + k % 128 * 128) << k;
        EXPECT_EQ(std::string(node->to), d.to) << k;
        EXPECT_EQ(std::string(node->from), d.from) << k;
        EXPECT_EQ(std::string(node->subject), d.subject) << k;
        EXPECT_EQ(std::string(node->fileName), d.fileName) << k;
        EXPECT_EQ(node->year, 93);
        EXPECT_EQ(node->flags, d.flags) << k;
        // The bytes of an External Volume document are not in the folder, so its stored size is 0.
        EXPECT_EQ(node->size, (d.flags & FLAG_EXTERNAL) ? 0u : d.bytes.size()) << k;
        EXPECT_EQ(node->prev, k > 0 ? DocAt(k - 1) : 0u) << k;
        EXPECT_EQ(node->next, k < 599 ? DocAt(k + 1) : 0u) << k;
        GlobalUnlock(handle);
    }
    // An add links its node behind the last one read.
    ASSERT_EQ(Add("MORE.TXT", "more"), 0);
    std::vector<DocNode> n = Nodes();
    ASSERT_EQ(n.size(), 601u);
    EXPECT_EQ(n[600].docId, 601);
    EXPECT_EQ(n[599].next, folderState.docTail);
}

TEST_F(DocListTest, AChainThatComesBackInsideOneReadIsDamage)
{
    // Blocks one after another, the third leading back to the second.
    CloseFolder();
    // 400 documents fill three blocks of 128 and put 16 in a fourth.
    std::string bytes = FolderFileBytes(NumberedDocuments(400));
    const long block = 4 + 128 * 128;
    WriteFile(folder, bytes);
    Patch(folder, 256 + 2 * block, Le32(256 + block));
    Reopen();
    EXPECT_EQ(folderState.damaged, 1);
    // The three blocks read before the bad link give 3 * 128 = 384; the 16 documents in the fourth
    // are no longer reached.
    EXPECT_EQ(folderState.docCount, 384);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"?Damaged folder " + folder +
                                                ": its index chain comes back to a block it has passed."});
}

}  // namespace
