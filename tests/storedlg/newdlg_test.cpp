// New Folder: the name with its default extension, the fresh folder file, the
// key it writes, and the failures that leave no folder open.
#include <sys/stat.h>

#include <cstring>

#include "platform/user/user.h"
#include "resources/KOV.h"
#include "shell/shell.h"
#include "store/storedlg.h"
#include "tests/support/dialogfixture.h"

namespace {

using NewFolderDialogTest = DialogTest;

// Inside the unnamed namespace this hides the function of the same name from files.h. An absent
// file gives -1, which keeps it apart from an empty one, 0.
long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

std::string WindowTitle(HWND window)
{
    char title[256];
    GetWindowText(window, title, sizeof title);
    return title;
}

// Only queues the handler, so a call to Run must follow. The lambda keeps the pointer and not a
// copy, so `name` has to live until that dialog has ended.
void TypeName(const char* name)
{
    TestOnDialog("NEWBOX", [name](TestDialog& d) {
        EXPECT_EQ("New Folder", d.caption());
        EXPECT_EQ(IDC_NEW_NAME, d.focus());
        SaveShot(d, "newbox");
        d.type(IDC_NEW_NAME, name);
        d.click(IDC_AFFIRM);
    });
}

TEST_F(NewFolderDialogTest, CreatesOpensAndRemembersTheFolder)
{
    struct Case {
        const char* typed;
        // The extension is added only to a name that has none.
        const char* created;
    } cases[] = {{"LETTERS", "LETTERS.KOV"}, {"LETTERS.OLD", "LETTERS.OLD"}};
    // The second pass starts with LETTERS.KOV still open, so it also covers making a folder while
    // another is open.
    for (const Case& c : cases) {
        TypeName(c.typed);
        EXPECT_EQ(0, Run("NEWBOX", NEW));
        // Run gives 0 even on success; the outcome of this dialog is read from
        // programState.dialogResult.
        EXPECT_EQ(1, programState.dialogResult) << c.typed;
        EXPECT_EQ(FOLDER_FRESH_SIZE, FileSize(Path(c.created))) << c.typed;
        EXPECT_EQ(1, folderState.folderOpen);
        EXPECT_STREQ(c.created, folderState.currentFileName);
        EXPECT_STREQ(c.created, folderState.folderName);
        EXPECT_EQ(0, folderState.docCount);
        EXPECT_EQ(Path(c.created), Profile("DefaultFolder"));  // absolute
        EXPECT_EQ(std::string("Quorvane - ") + c.created, WindowTitle(programState.mainWindow));
    }
    // lastDocId of the fresh folder is 0.
    std::string bytes = ReadFile(Path("LETTERS.KOV"));
    EXPECT_EQ(0, bytes[13]);
    EXPECT_EQ(0, bytes[14]);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(NewFolderDialogTest, AnExistingNameIsRefusedAndKeepsTheOpenFolder)
{
    MakeFolder("OTHER.KOV", 1);
    // Text that is no folder at all, so that truncating or rewriting the file would show in the
    // comparison below.
    WriteFile(Path("LETTERS.KOV"), "someone else's file");
    TypeName("LETTERS");
    Run("NEWBOX", NEW);
    EXPECT_EQ(0, programState.dialogResult);
    EXPECT_EQ(
        std::vector<std::string>{"?Open Failed, File already exits - LETTERS.KOV\nFile exists|Error|32"},
        Boxes());
    // Boxes() leaves out the owner, so the log itself is read. The assertion stops the test before
    // an empty log is indexed.
    ASSERT_EQ(1u, TestMessageBoxLog().size());
    EXPECT_EQ(programState.mainWindow, TestMessageBoxLog()[0].owner);
    EXPECT_EQ((UINT)MB_ICONQUESTION, TestMessageBoxLog()[0].style);
    EXPECT_EQ("someone else's file", ReadFile(Path("LETTERS.KOV")));
    EXPECT_EQ(1, folderState.folderOpen);
    EXPECT_EQ(1, folderState.docCount);
    // "(absent)" is the default that Profile passes, so the key was not written at all.
    EXPECT_EQ("(absent)", Profile("DefaultFolder"));
}

TEST_F(NewFolderDialogTest, AnEmptyNameIsRefusedAndKeepsTheOpenFolder)
{
    MakeFolder("OTHER.KOV", 1);
    TestOnDialog("NEWBOX", [](TestDialog& d) {
        // The refusal leaves the dialog open, which is why the same handler goes on to press
        // Cancel.
        d.click(IDC_AFFIRM);
        d.click(IDC_CANCELBTN);
    });
    Run("NEWBOX", NEW);
    EXPECT_EQ(std::vector<std::string>{"No filename Specified.|Error|32"}, Boxes());
    EXPECT_EQ(0, programState.dialogResult);
    EXPECT_EQ(1, folderState.folderOpen);
    EXPECT_EQ(1, folderState.docCount);
    // The default extension put on an empty name would have made a file called ".KOV".
    EXPECT_EQ(-1, FileSize(Path(".KOV")));
}

TEST_F(NewFolderDialogTest, CancelChangesNothing)
{
    MakeFolder("OTHER.KOV", 2);
    // Starts at 1, so the 0 checked below must have been set by the cancelled dialog and cannot be
    // left over.
    programState.dialogResult = 1;
    TestOnDialog("NEWBOX", [](TestDialog& d) {
        d.type(IDC_NEW_NAME, "LETTERS");
        d.key(VK_ESCAPE);
    });
    Run("NEWBOX", NEW);
    EXPECT_EQ(0, programState.dialogResult);
    EXPECT_EQ(1, folderState.folderOpen);
    EXPECT_EQ(2, folderState.docCount);
    EXPECT_EQ(-1, FileSize(Path("LETTERS.KOV")));
    EXPECT_EQ("(absent)", Profile("DefaultFolder"));
}

}  // namespace
