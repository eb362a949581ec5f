// Reading stored documents back: their bytes and VolumeRef texts.
#include <filesystem>

#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

// Stores documents in a fresh folder and reads them back through their nodes. CopyOut takes a node
// from the loaded list, lets CopyDocumentBytes write to a target file and closes that file before
// the tests read it. ReadVolumeRef is tried on a document filed under a volume label, once with
// enough room and once without.
class CopyOutTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        NewFolder();
    }
    // Copies the document at `position` (from 0) into TARGET.
    CopyResult CopyOut(int position)
    {
        DosStream* target = DosStreamOpen(Path("TARGET").c_str(), "wb");
        DocNode node = Nodes().at((size_t)position);
        CopyResult result = CopyDocumentBytes(&node, target);
        DosStreamClose(target);
        return result;
    }
};

TEST_F(CopyOutTest, CopiesExactlyTheStoredBytes)
{
    std::string big(3 << 20, '\0');
    // The i / 4096 term shifts the pattern from block to block (byte 0 is 0, byte 4096 is 1), so a
    // block skipped or written twice shows up.
    for (size_t i = 0; i < big.size(); i++) big[i] = (char)(i * 7 + i / 4096);
    ASSERT_EQ(Add("A.TXT", "first"), 0);
    ASSERT_EQ(Add("BIG.DAT", big), 0);
    ASSERT_EQ(Add("EMPTY", ""), 0);
    const std::string expected[] = {"first", big, ""};
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(CopyOut(k), COPY_OK);
        // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes.
        EXPECT_TRUE(ReadFile(Path("TARGET")) == expected[k]) << k;
        // The copy must leave the shared folder stream at the end of the file, whichever document
        // it read.
        EXPECT_EQ(DosTell(folderState.folderStream), FileSize(folder));
    }
}

TEST_F(CopyOutTest, AFolderThatEndsEarlyGivesWhatItHas)
{
    ASSERT_EQ(Add("A.TXT", "0123456789"), 0);
    CloseFolder();
    // The document's bytes start at FOLDER_FRESH_SIZE, so four of its ten remain.
    std::filesystem::resize_file(folder, FOLDER_FRESH_SIZE + 4);
    Reopen();
    EXPECT_EQ(CopyOut(0), COPY_SHORT);
    EXPECT_EQ(ReadFile(Path("TARGET")), "0123");
}

TEST_F(CopyOutTest, VolumeRefIsReadIntoABoundedRoom)
{
    optionState.SettingsFlags |= SF_EXTERNAL_VOLUME;
    DosSetTestVolumeLabel("ARCHIVE1");
    // Maps drive A: to the test's directory, where R.TXT lies.
    WriteFile(Path("WIN.INI"), "[Drives]\nA=" + dir + "\n");
    WriteFile(Path("R.TXT"), "r");
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "A:\\");
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "R.TXT");
    ASSERT_EQ(AddDocument(), 0);
    DocNode node = Nodes().at(0);
    char text[VOLUME_REF_ROOM];
    ASSERT_EQ(ReadVolumeRef(&node, text, sizeof text), 1);
    EXPECT_STREQ(text, "ARCHIVE1:\\\\");
    // A text that does not fit gives 0 and an empty string, not a cut one.
    char small[6];
    EXPECT_EQ(ReadVolumeRef(&node, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

}  // namespace
