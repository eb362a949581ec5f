// Finding the document that holds a file's bytes: the same size and every
// byte, never a deleted or External Volume document, and with a stored name
// asked for, only a document of that name.
#include <cstring>
#include <string>

#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

class FiledCopyTest : public StoreTest {
protected:
    // The ID FindFiledCopy answers for a file holding `bytes`, named `name`
    // (with `byName`, only a document of that stored name counts).
    WORD CopyOf(const std::string& bytes, const char* name = "PROBE.TXT", bool byName = false)
    {
        WriteFile(Path(name), bytes);
        DosStream* file = DosStreamOpen(Path(name).c_str(), "rb");
        EXPECT_NE(file, nullptr);
        if (!file) return 0xFFFF;
        char stored[12];
        BuildStoredFileName(name, stored);
        WORD id = FindFiledCopy(file, byName ? stored : nullptr);
        EXPECT_EQ(DosTell(file), 0) << "left at its start";
        DosStreamClose(file);
        return id;
    }
};

TEST_F(FiledCopyTest, TheSameBytesAndNothingElse)
{
    NewFolder();
    const std::string big(200000, 'b');  // past one compare buffer
    ASSERT_EQ(Add("A.TXT", "alpha beta\n"), 0);
    ASSERT_EQ(Add("B.TXT", big), 0);
    ASSERT_EQ(Add("C.TXT", "alpha beta\n"), 0);  // a second copy: the first is told
    std::string lastDiffers = big;
    lastDiffers.back() = 'c';
    std::string firstDiffers = big;
    firstDiffers[0] = 'a';
    struct Case {
        const char* what;
        std::string bytes;
        WORD id;
    } cases[] = {
        {"equal", "alpha beta\n", 1},
        {"equal, large", big, 2},
        {"same size, last byte differs", lastDiffers, 0},
        {"same size, first byte differs", firstDiffers, 0},
        {"a prefix", "alpha beta", 0},
        {"longer", "alpha beta\n\n", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CopyOf(c.bytes), c.id) << c.what;
}

TEST_F(FiledCopyTest, DeletedAndExternalDocumentsHoldNoCopy)
{
    NewFolder();
    ASSERT_EQ(Add("GONE.TXT", "deleted one\n"), 0);
    ASSERT_EQ(MarkDocumentDeleted(1), 1);
    EXPECT_EQ(CopyOf("deleted one\n"), 0);
    // An External Volume document records where the file lies, not its bytes:
    // a file of its size is never taken for it.
    DosSetTestVolumeLabel("ARCHIVE1");
    optionState.SettingsFlags |= SF_EXTERNAL_VOLUME;
    ASSERT_EQ(Add("AWAY.TXT", "lies elsewhere\n"), 0);
    optionState.SettingsFlags &= (WORD)~SF_EXTERNAL_VOLUME;
    ASSERT_EQ(Nodes().at(1).flags, FLAG_EXTERNAL);
    EXPECT_EQ(CopyOf("lies elsewhere\n"), 0);
    ASSERT_EQ(Add("HERE.TXT", "deleted one\n"), 0);
    EXPECT_EQ(CopyOf("deleted one\n"), 3);
    Reopen();
    EXPECT_EQ(CopyOf("deleted one\n"), 3) << "as loaded from the file";
}

TEST_F(FiledCopyTest, ByNameOnlyADocumentOfThatStoredName)
{
    NewFolder();
    ASSERT_EQ(Add("FIRST.TXT", "same bytes\n"), 0);
    ASSERT_EQ(Add("SECOND.TXT", "same bytes\n"), 0);
    EXPECT_EQ(CopyOf("same bytes\n", "SECOND.TXT", true), 2);
    EXPECT_EQ(CopyOf("same bytes\n", "THIRD.TXT", true), 0);
    EXPECT_EQ(CopyOf("same bytes\n", "THIRD.TXT", false), 1);
}

TEST_F(FiledCopyTest, NoFolderOpenNoCopy)
{
    EXPECT_EQ(CopyOf("anything\n"), 0);
}

}  // namespace
