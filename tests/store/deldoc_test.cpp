// Marking a document deleted rewrites its flags word and nothing else.
#include "platform/console/console.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

// Marks documents of a five-document folder as deleted and compares the file's bytes, the nodes in
// memory and the message boxes afterwards. MarkDocumentDeleted takes a position counted from 1 and
// gives 1 when done, 0 when no document is there and -1 on a failure. SetUp reopens the folder, so
// the tests start from nodes loaded from the file. Faults are armed just before a call and reset
// right after it.
class DeleteDocumentTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        NewFolder();
        AddMany(5);
        Reopen();
    }
};

TEST_F(DeleteDocumentTest, RewritesOnlyTheFlagsWordOfThatSlot)
{
    std::string before = ReadFile(folder);
    ASSERT_EQ(MarkDocumentDeleted(3), 1);
    std::string after = ReadFile(folder);
    // For the third slot this is 260 + 2 * 128 + 105 = 621.
    const size_t flagsPos = 260 + 2 * INDEX_ENTRY_SIZE + ENTRY_FLAGS_OFFSET;
    ASSERT_EQ(after.size(), before.size());
    // Copies the two new flag bytes into the old image; if the images are then equal, no other
    // byte has changed.
    before.replace(flagsPos, 2, after.substr(flagsPos, 2));
    EXPECT_TRUE(after == before);
    EXPECT_EQ(U16(after, flagsPos), (unsigned)FLAG_DELETED);
    EXPECT_EQ(Nodes()[2].flags, FLAG_DELETED);
    EXPECT_EQ(Nodes()[1].flags, 0);
    // Deleting it again leaves the file as it was.
    ASSERT_EQ(MarkDocumentDeleted(3), 1);
    EXPECT_EQ(ReadFile(folder), after);
}

TEST_F(DeleteDocumentTest, TheFirstDocumentsFlagsLieAt365)
{
    ASSERT_EQ(MarkDocumentDeleted(1), 1);
    // The plain number pins the file format, 260 + 105, even if the constants should change.
    EXPECT_EQ(U16(ReadFile(folder), 365), (unsigned)FLAG_DELETED);
}

TEST_F(DeleteDocumentTest, PositionsWithoutADocumentChangeNothing)
{
    std::string before = ReadFile(folder);
    // Takes in both edges, 0 and 6, around the valid positions 1 to 5.
    for (int position : {0, -1, 6, 32767}) EXPECT_EQ(MarkDocumentDeleted(position), 0) << position;
    EXPECT_EQ(ReadFile(folder), before);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DeleteDocumentTest, AnExternalVolumeDocumentKeepsItsOwnBit)
{
    optionState.SettingsFlags |= SF_EXTERNAL_VOLUME;
    DosSetTestVolumeLabel("ARCHIVE1");
    ASSERT_EQ(Add("EXT.TXT", "ext"), 0);
    ASSERT_EQ(MarkDocumentDeleted(6), 1);
    // Both bits are set, deleted and external volume, so the mark is added to the flags and does
    // not replace them.
    EXPECT_EQ(U16(ReadFile(folder), 260 + 5 * INDEX_ENTRY_SIZE + ENTRY_FLAGS_OFFSET), 3u);
}

TEST_F(DeleteDocumentTest, FailuresAreShownAndTheFileKeepsItsMark)
{
    // When the seek or the write fails, the node in memory is already marked while the file is
    // not. The second case therefore starts with a marked node, and the write is still tried.
    const struct {
        DosFaultKind kind;
        const char* text;
        WORD nodeFlags;
    } streamCases[] = {
        {DOS_FAULT_SEEK, "Crash ?Delete;Seek Failed. -  1.", FLAG_DELETED},
        {DOS_FAULT_WRITE, "Crash ?Delete;Write Failed 32. -  1.", FLAG_DELETED},
    };
    std::string before = ReadFile(folder);
    for (const auto& c : streamCases) {
        ConsoleResetMessageBoxes();
        DosFailAt(c.kind, 1);
        EXPECT_EQ(MarkDocumentDeleted(2), -1);
        DosResetFaults();
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.text});
        EXPECT_EQ(Nodes()[1].flags, c.nodeFlags);
        EXPECT_EQ(ReadFile(folder), before);
    }
    ConsoleResetMessageBoxes();
    KernelFailLockAt(1);
    // Uses document 4 because the node of document 2 is marked by now. A failed lock stops the
    // call before the node is touched, so its flags stay 0.
    EXPECT_EQ(MarkDocumentDeleted(4), -1);
    KernelResetFaults();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Crash ?GlobalLock Failed; Delete. -  1."});
    EXPECT_EQ(Nodes()[3].flags, 0);
}

}  // namespace
