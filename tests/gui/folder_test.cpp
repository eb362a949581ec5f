// The folder commands of the main window: New Folder, Open Folder, Close
// Folder and Delete, through their dialogs.
#include "tests/support/programfixture.h"

#include "platform/user/user.h"
#include "shell/shell.h"
#include "store/store.h"

namespace {

class FolderCommandTest : public ProgramTest {};

void TypeAndOk(int field, const char* text)
{
    TestOnDialog([field, text = std::string(text)](TestDialog& d) {
        d.type(field, text.c_str());
        d.click(9991);
    });
}

TEST_F(FolderCommandTest, NewFolderMakesAnEmptyFolderAndRemembersIt)
{
    Start();
    TypeAndOk(802, "LETTERS");
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 800));
    EXPECT_EQ(TestDialogLog(), std::vector<std::string>{"NEWBOX"});
    EXPECT_EQ(FileSize("LETTERS.KOV"), 16644);
    EXPECT_TRUE(folderState.folderOpen);
    EXPECT_EQ(folderState.docCount, 0);
    EXPECT_EQ(WindowTitle(), "Quorvane - LETTERS.KOV");
    EXPECT_EQ(ProfileKey("DefaultFolder"), "LETTERS.KOV");
    EXPECT_EQ(program.dialogResult, 1);
}

TEST_F(FolderCommandTest, NewFolderOverAnExistingFileSaysSoAndLeavesNoFolderOpen)
{
    WriteFolder("OLD.KOV", NumberedDocuments(4));
    WriteFile("LETTERS.KOV", "mine");
    Start("OLD.KOV");
    ASSERT_TRUE(folderState.folderOpen);
    TypeAndOk(802, "LETTERS");
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 800));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"?Open Failed, File already exits - LETTERS.KOV|Error|32"});
    EXPECT_EQ(ReadFile("LETTERS.KOV"), "mine");
    EXPECT_FALSE(folderState.folderOpen);
    EXPECT_EQ(program.dialogResult, 0);
    EXPECT_EQ(WindowTitle(), "Quorvane");
    // The closed folder's rows and bars are gone from the window.
    EXPECT_FALSE(TestScrollBarVisible(program.mainWindow, SB_HORZ));
    EXPECT_EQ(indexView.selectedIndex, -1);
    EXPECT_EQ(ProfileKey("DefaultFolder"), "OLD.KOV");
}

TEST_F(FolderCommandTest, OpenFolderTakesTheDefaultExtensionAndGivesTheAddPatternBack)
{
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(5));
    Start();
    TypeAndOk(502, "ARCHIVE");
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 500));
    ASSERT_TRUE(folderState.folderOpen);
    EXPECT_EQ(folderState.docCount, 5);
    EXPECT_EQ(WindowTitle(), "Quorvane - ARCHIVE.KOV");
    EXPECT_EQ(ProfileKey("DefaultFolder"), dir + "/ARCHIVE.KOV");
    EXPECT_EQ(ProfileKey("DefaultPath"), dir);
    EXPECT_EQ(indexView.selectedIndex, 0);
    EXPECT_EQ(indexView.topIndex, 0);
    EXPECT_EQ(options.addFileSpec, std::string("*.DOC"));
    EXPECT_EQ(options.addDefaultExtension, std::string(".DOC"));

    std::string proposed;
    TestOnDialog("OpenBox", [&proposed](TestDialog& d) {
        proposed = d.text(502);
        d.click(9992);
    });
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 3000));
    EXPECT_EQ(proposed, "*.DOC");
}

TEST_F(FolderCommandTest, OpenFolderThatCannotBeOpenedLeavesNoFolderAndKeepsTheKeys)
{
    WriteFolder("OLD.KOV", NumberedDocuments(3));
    WriteFile("WIN.INI", "[KOV]\nDefaultFolder=OLD.KOV\n");
    Start();
    ASSERT_TRUE(folderState.folderOpen);
    TypeAndOk(502, "GONE.KOV");
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 500));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"?Open failed for file GONE.KOV|Error|32"});
    EXPECT_FALSE(folderState.folderOpen);
    EXPECT_EQ(folderState.docCount, 0);
    EXPECT_EQ(WindowTitle(), "Quorvane");
    EXPECT_EQ(ProfileKey("DefaultFolder"), "OLD.KOV");
    EXPECT_EQ(ProfileKey("DefaultPath"), "<absent>");
}

TEST_F(FolderCommandTest, CloseFolderTwiceResetsTheWindowEachTime)
{
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(60));
    Start("ARCHIVE.KOV");
    TestResizeClient(program.mainWindow, 300, 200);
    TestProcessEvents();
    EXPECT_TRUE(TestScrollBarVisible(program.mainWindow, SB_VERT));
    for (int time = 0; time < 2; time++) {
        ASSERT_TRUE(TestMenuCommand(program.mainWindow, 1000));
        TestProcessEvents();
        EXPECT_FALSE(folderState.folderOpen);
        EXPECT_EQ(folderState.docCount, 0);
        EXPECT_EQ(WindowTitle(), "Quorvane");
        EXPECT_FALSE(TestScrollBarVisible(program.mainWindow, SB_VERT));
        EXPECT_FALSE(TestScrollBarVisible(program.mainWindow, SB_HORZ));
        EXPECT_EQ(indexView.selectedIndex, -1);
    }
}

struct DeleteCase {
    const char* typed;
    int result;
    int deletedId;   // 0: none
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class DeleteByNumber : public ProgramTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteByNumber, MarksOnlyTheDocumentAtThatNumber)
{
    const DeleteCase& c = GetParam();
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(5));
    std::string before = ReadFile("ARCHIVE.KOV");
    Start("ARCHIVE.KOV");
    TypeAndOk(6001, c.typed);
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 6000));
    EXPECT_EQ(program.dialogResult, c.result);
    std::string after = ReadFile("ARCHIVE.KOV");
    std::string expected = before;
    if (c.deletedId) expected[256 + 4 + (c.deletedId - 1) * 128 + 105] = 1;
    EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Typed, DeleteByNumber,
                         ::testing::Values(DeleteCase{"3", 1, 3}, DeleteCase{"2x", 1, 2},
                                           DeleteCase{"0", 9992, 0}, DeleteCase{"-1", 9992, 0},
                                           DeleteCase{"x", 9992, 0}, DeleteCase{"6", 9992, 0}));

TEST_F(FolderCommandTest, DeleteWithNoFolderOpenFindsNothing)
{
    Start();
    TypeAndOk(6001, "1");
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 6000));
    EXPECT_EQ(program.dialogResult, 9992);
}

}  // namespace
