// Delete Document: the number typed as a list position, its bad forms, the one
// flags word it rewrites, and the results the command sees.
#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "resources/KOV.h"
#include "store/storedlg.h"
#include "tests/support/dialogfixture.h"

namespace {

// Every test here starts with F.KOV open and holding five documents, and with the file's bytes
// kept in `before`. A test queues a handler, runs the dialog, then compares both the file on disk
// and the flags of the nodes in memory, since a deletion touches both.
class DeleteDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        MakeFolder("F.KOV", 5);
        // The stream is flushed before the snapshot, so bytes still buffered from making the
        // folder cannot later look like a write by the dialog.
        DosFlush(folderState.folderStream);
        before = ReadFile(Path("F.KOV"));
    }
    // Queues the handler first and only then runs the dialog, which answers through it. The result
    // is what the dialog ended with: 1 after a deletion, IDC_CANCELBTN when nothing was deleted.
    int Delete(const char* typed)
    {
        TestOnDialog("DELBOX", [typed](TestDialog& d) {
            EXPECT_EQ(IDC_DEL_NUMBER, d.focus());
            SaveShot(d, "delbox");
            TypeOver(d, IDC_DEL_NUMBER, typed);
            d.click(IDC_AFFIRM);
        });
        int result = Run("DELBOX", DELETE);
        // Delete is also called after CloseFolder, so the flush depends on there being a stream.
        if (folderState.folderStream) DosFlush(folderState.folderStream);
        return result;
    }
    // Positions count from 1 as the user types them, DocAt from 0: position 3 reads DocAt(2). The
    // flags are copied out before the node is unlocked.
    WORD Flags(int position)
    {
        DocNode* node = (DocNode*)GlobalLock(DocAt(position - 1));
        WORD flags = node->flags;
        GlobalUnlock(DocAt(position - 1));
        return flags;
    }
    DWORD EntryPos(int position)
    {
        DocNode* node = (DocNode*)GlobalLock(DocAt(position - 1));
        DWORD pos = node->entryPos;
        GlobalUnlock(DocAt(position - 1));
        return pos;
    }
    std::string before;  // the folder file before the dialog
};

TEST_F(DeleteDialogTest, MarksTheDocumentAtThePositionTyped)
{
    struct Case {
        const char* typed;
        // Blanks and a plus sign before the number are accepted and what follows it is ignored: "
        // +4" is 4 and "2x" is 2.
        int position;
    } cases[] = {{"3", 3}, {"2x", 2}, {" +4", 4}, {"1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Earlier passes leave their marks in the file, so the snapshot is taken anew each time.
        before = ReadFile(Path("F.KOV"));
        EXPECT_EQ(1, Delete(c.typed));
        EXPECT_EQ(FLAG_DELETED, Flags(c.position));
        std::string expected = before;
        // One byte is changed in the expected copy and the whole file compared, so a write to a
        // wrong entry shows too.
        expected[EntryPos(c.position) + ENTRY_FLAGS_OFFSET] = FLAG_DELETED;
        EXPECT_EQ(expected, ReadFile(Path("F.KOV")));
    }
    EXPECT_EQ(0, Flags(5));
    // The first slot of a fresh folder is at 260: its flags word at 365.
    EXPECT_EQ(FLAG_DELETED, ReadFile(Path("F.KOV"))[365]);
    EXPECT_TRUE(Boxes().empty());
}

// The highest ID a folder can hold shows whole in the field.
TEST_F(DeleteDialogTest, TheFieldShowsFiveDigitsWhole)
{
    TestOnDialog("DELBOX", [](TestDialog& d) {
        TypeOver(d, IDC_DEL_NUMBER, "12345");
        EXPECT_EQ("12345", d.shownText(IDC_DEL_NUMBER));
        std::vector<std::string> cut = d.cutTexts();
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(cut.empty()) << cut.front();
        TypeOver(d, IDC_DEL_NUMBER, "65535");
        cut = d.cutTexts();
        EXPECT_TRUE(cut.empty()) << cut.front();
        d.click(IDC_CANCELBTN);
    });
    Run("DELBOX", DELETE);
    EXPECT_EQ(before, ReadFile(Path("F.KOV")));
}

TEST_F(DeleteDialogTest, ANumberWithNoDocumentEndsAsCancel)
{
    // With five documents, "6" is the first position past the end; the last string is too large
    // for 32 bits.
    for (const char* typed : {"0", "-1", "x", "", "6", "99999999999"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(IDC_CANCELBTN, Delete(typed));
        EXPECT_EQ(before, ReadFile(Path("F.KOV")));
    }
    for (int position = 1; position <= 5; position++) EXPECT_EQ(0, Flags(position));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DeleteDialogTest, NothingIsDeletedWithNoFolderOpen)
{
    CloseFolder();
    EXPECT_EQ(IDC_CANCELBTN, Delete("1"));
    // `before` dates from SetUp, so this also shows that closing the folder changed no byte.
    EXPECT_EQ(before, ReadFile(Path("F.KOV")));
}

TEST_F(DeleteDialogTest, CancelAndEnterDeleteNothing)
{
    TestOnDialog("DELBOX", [](TestDialog& d) {
        d.type(IDC_DEL_NUMBER, "1");
        d.key(VK_RETURN);  // Cancel is the default button
    });
    EXPECT_EQ(IDC_CANCELBTN, Run("DELBOX", DELETE));
    TestOnDialog("DELBOX", [](TestDialog& d) {
        d.type(IDC_DEL_NUMBER, "1");
        d.key(VK_ESCAPE);
    });
    EXPECT_EQ(IDC_CANCELBTN, Run("DELBOX", DELETE));
    EXPECT_EQ(0, Flags(1));
    DosFlush(folderState.folderStream);
    EXPECT_EQ(before, ReadFile(Path("F.KOV")));
}

TEST_F(DeleteDialogTest, AFailedMarkIsShownAndStillEndsWithOne)
{
    // Set after SetUp has made the folder, so that the failing seek falls within the deletion.
    DosFailAt(DOS_FAULT_SEEK, 1);
    EXPECT_EQ(1, Delete("2"));
    EXPECT_EQ(std::vector<std::string>{"Crash ?Delete;Seek Failed. -  1.|Error|32"}, Boxes());
    // The node in memory carries the mark although the file keeps its old bytes.
    EXPECT_EQ(FLAG_DELETED, Flags(2));
    EXPECT_EQ(before, ReadFile(Path("F.KOV")));
}

}  // namespace
