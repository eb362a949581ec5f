// The folder commands of the main window: New Folder, Open Folder, Close
// Folder and Delete, through their dialogs.
#include "resources/KOV.h"
#include "tests/support/programfixture.h"

#include "platform/testing/faults.h"
#include "platform/user/user.h"
#include "shell/shell.h"
#include "store/store.h"

namespace {

// Makes, opens, closes and deletes from folders by answering the dialogs behind the main window's
// commands. A test writes folder files with a known number of documents, starts the program,
// queues a handler and then sends the command, which returns after the dialog is done. The outcome
// is read from the shared program state, the window title, the profile keys and the bytes on disk.
// Commands that fail are checked for their message and also for what they must leave unchanged.
class FolderCommandTest : public ProgramTest {};

// Queues an answer for whichever dialog comes next, without naming it, so a test that cares which
// one appeared has to check the dialog log. The text is copied into the closure because the
// handler runs after this function has returned.
void TypeAndOk(int field, const char* text)
{
    TestOnDialog([field, text = std::string(text)](TestDialog& d) {
        d.type(field, text.c_str());
        d.click(IDC_AFFIRM);
    });
}

TEST_F(FolderCommandTest, NewFolderMakesAnEmptyFolderAndRemembersIt)
{
    Start();
    TypeAndOk(IDC_NEW_NAME, "LETTERS");
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_NEWFOLDER));
    EXPECT_EQ(TestDialogLog(), std::vector<std::string>{"NEWBOX"});
    // The typed name had no extension and gained .KOV. A folder with no documents already takes
    // 16644 bytes.
    EXPECT_EQ(FileSize("LETTERS.KOV"), 16644);
    EXPECT_TRUE(folderState.folderOpen);
    EXPECT_EQ(folderState.docCount, 0);
    EXPECT_EQ(WindowTitle(), "Quorvane - LETTERS.KOV");
    // The profile keeps the full path, while the title shows only the file name.
    EXPECT_EQ(ProfileKey("DefaultFolder"), dir + "/LETTERS.KOV");
    EXPECT_EQ(programState.dialogResult, 1);
}

// A New Folder that cannot be made (a name taken, a name too long for the
// file system) says so and keeps the folder that was open, as it was.
TEST_F(FolderCommandTest, NewFolderThatCannotBeMadeKeepsTheOpenFolder)
{
    WriteFolder("OLD.KOV", NumberedDocuments(4));
    // This file takes the name LETTERS.KOV before the command tries to create it; its content is
    // compared at the end to show that it was not overwritten.
    WriteFile("LETTERS.KOV", "mine");
    Start("OLD.KOV");
    ASSERT_TRUE(folderState.folderOpen);
    // Three cell heights down is the fourth row, yet the document selected is index 2, the third,
    // so one row lies above the list. A selection other than the first makes an unwanted reset
    // visible.
    TestClick(programState.mainWindow, 5, MainWindowCell().height * 3 + 2);
    ASSERT_EQ(indexView.selectedIndex, 2);
    // With .KOV added the name has 304 characters, beyond the 255 that common file systems allow.
    const std::string longName(300, 'n');
    const struct {
        std::string typed, box;
    } cases[] = {
        {"LETTERS", "?Open Failed, File already exits - LETTERS.KOV\nFile exists|Error|32"},
        {longName, "?Open Failed for file - " + longName + ".KOV\nFile name too long|Error|32"},
    };
    for (const auto& c : cases) {
        TypeAndOk(IDC_NEW_NAME, c.typed.c_str());
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_NEWFOLDER));
        // Calling back() on an empty vector is undefined, so the test must stop here if no box
        // appeared.
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back(), c.box) << c.typed;
        EXPECT_EQ(programState.dialogResult, 0);
        EXPECT_TRUE(folderState.folderOpen) << c.typed;
        EXPECT_EQ(folderState.docCount, 4);
        EXPECT_STREQ(folderState.currentFileName, "OLD.KOV");
        EXPECT_EQ(WindowTitle(), "Quorvane - OLD.KOV");
        EXPECT_EQ(indexView.selectedIndex, 2);
    }
    EXPECT_EQ(ReadFile("LETTERS.KOV"), "mine");
    EXPECT_EQ(ProfileKey("DefaultFolder"), dir + "/OLD.KOV");
    // The folder still works: a Delete marks its document.
    TestOnDialog("DELBOX", [](TestDialog& d) {
        d.type(IDC_DEL_NUMBER, "4");
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_DELETE));
    EXPECT_EQ(programState.dialogResult, 1);
}

TEST_F(FolderCommandTest, OpenFolderTakesTheDefaultExtensionAndGivesTheAddPatternBack)
{
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(5));
    Start();
    TypeAndOk(IDC_OPEN_NAME, "ARCHIVE");
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_OPENFOLDER));
    ASSERT_TRUE(folderState.folderOpen);
    EXPECT_EQ(folderState.docCount, 5);
    EXPECT_EQ(WindowTitle(), "Quorvane - ARCHIVE.KOV");
    EXPECT_EQ(ProfileKey("DefaultFolder"), dir + "/ARCHIVE.KOV");
    EXPECT_EQ(ProfileKey("DefaultPath"), dir);
    EXPECT_EQ(indexView.selectedIndex, 0);
    EXPECT_EQ(indexView.topIndex, 0);
    // Open Folder and Add use the same chooser dialog, so the pattern and default extension for
    // Add must be in place again once a folder has been opened.
    EXPECT_EQ(optionState.addFileSpec, std::string("*.DOC"));
    EXPECT_EQ(optionState.addDefaultExtension, std::string(".DOC"));

    std::string proposed;
    TestOnDialog("OpenBox", [&proposed](TestDialog& d) {
        // The pattern is read from the name field as the chooser opens, before anything is typed,
        // and Cancel then leaves the folder as it was.
        proposed = d.text(IDC_OPEN_NAME);
        d.click(IDC_CANCELBTN);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    EXPECT_EQ(proposed, "*.DOC");
}

TEST_F(FolderCommandTest, OpenFolderThatCannotBeOpenedLeavesNoFolderAndKeepsTheKeys)
{
    WriteFolder("OLD.KOV", NumberedDocuments(3));
    WriteFile("WIN.INI", "[KOV]\nDefaultFolder=OLD.KOV\n");
    // Start gets no name here; the folder comes from the DefaultFolder key written above.
    Start();
    ASSERT_TRUE(folderState.folderOpen);
    TypeAndOk(IDC_OPEN_NAME, "GONE.KOV");
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_OPENFOLDER));
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"?Open failed for file GONE.KOV\nNo such file or directory|Error|32"});
    // Unlike a failed New Folder, a failed Open Folder leaves no folder open, not even the earlier
    // one.
    EXPECT_FALSE(folderState.folderOpen);
    EXPECT_EQ(folderState.docCount, 0);
    EXPECT_EQ(WindowTitle(), "Quorvane");
    // The key still holds the bare name from WIN.INI; a successful open would have replaced it
    // with a full path.
    EXPECT_EQ(ProfileKey("DefaultFolder"), "OLD.KOV");
    EXPECT_EQ(ProfileKey("DefaultPath"), "<absent>");
}

TEST_F(FolderCommandTest, CloseFolderTwiceResetsTheWindowEachTime)
{
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(60));
    Start("ARCHIVE.KOV");
    // Sixty documents do not fit in a client area 200 high, so the vertical scroll bar shows and
    // its removal on closing can be seen.
    TestResizeClient(programState.mainWindow, 300, 200);
    TestProcessEvents();
    EXPECT_TRUE(TestScrollBarVisible(programState.mainWindow, SB_VERT));
    // The second pass sends the command with no folder open and must end in the same state as the
    // first.
    for (int time = 0; time < 2; time++) {
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_CLOSEFOLDER));
        TestProcessEvents();
        EXPECT_FALSE(folderState.folderOpen);
        EXPECT_EQ(folderState.docCount, 0);
        EXPECT_EQ(WindowTitle(), "Quorvane");
        EXPECT_FALSE(TestScrollBarVisible(programState.mainWindow, SB_VERT));
        EXPECT_FALSE(TestScrollBarVisible(programState.mainWindow, SB_HORZ));
        EXPECT_EQ(indexView.selectedIndex, -1);
    }
}

// One typed number with the dialog result it must give and the document it must mark. The result
// is 1 when a document was marked and IDC_CANCELBTN when none was found.
struct DeleteCase {
    const char* typed;
    int result;
    int deletedId;  // 0: none
};

// googletest finds this function by argument-dependent lookup, so it must stay in the namespace of
// DeleteCase; without it a failing case would be printed as raw bytes.
void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << '"' << c.typed << '"';
}

// ProgramTest already is a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DeleteByNumber : public ProgramTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteByNumber, MarksOnlyTheDocumentAtThatNumber)
{
    const DeleteCase& c = GetParam();
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(5));
    // The bytes are taken before the program starts, so the comparison covers whatever it writes
    // to the file, not just the deletion.
    std::string before = ReadFile("ARCHIVE.KOV");
    Start("ARCHIVE.KOV");
    TypeAndOk(IDC_DEL_NUMBER, c.typed);
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_DELETE));
    EXPECT_EQ(programState.dialogResult, c.result);
    std::string after = ReadFile("ARCHIVE.KOV");
    std::string expected = before;
    // Records of 128 bytes start at offset 260, and the delete mark is byte 105 of a record. For
    // document 3 that is 260 + 2 * 128 + 105 = 621. With deletedId 0 the expected bytes stay equal
    // to those before.
    if (c.deletedId) expected[256 + 4 + (c.deletedId - 1) * 128 + 105] = 1;
    EXPECT_EQ(after, expected);
}

// The folder has 5 documents. "2x" counts as 2 because the digits before the letter are enough,
// "x" has none, "0" and "-1" lie below the first number, and "6" is one past the last.
INSTANTIATE_TEST_SUITE_P(Typed, DeleteByNumber,
                         ::testing::Values(DeleteCase{"3", 1, 3}, DeleteCase{"2x", 1, 2},
                                           DeleteCase{"0", IDC_CANCELBTN, 0},
                                           DeleteCase{"-1", IDC_CANCELBTN, 0},
                                           DeleteCase{"x", IDC_CANCELBTN, 0},
                                           DeleteCase{"6", IDC_CANCELBTN, 0}));

TEST_F(FolderCommandTest, DeleteWithNoFolderOpenFindsNothing)
{
    Start();
    TypeAndOk(IDC_DEL_NUMBER, "1");
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_DELETE));
    // With no folder open even the number 1 finds nothing, and the result is the same as for a
    // number out of range.
    EXPECT_EQ(programState.dialogResult, IDC_CANCELBTN);
}

}  // namespace

namespace {

// A file that is not a folder (noise, a letter) is not opened: the folder
// stays closed, the title and DefaultFolder say nothing of it, and Add finds
// no folder. A folder damaged further on still opens, with its message.
TEST_F(FolderCommandTest, AFileThatIsNotAFolderIsAnOpenFailure)
{
    // At 20000 bytes the file is longer than an empty folder of 16644, so it cannot be refused
    // merely for being short.
    std::string noise(20000, '\0');
    unsigned seed = 99;
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps without undefined behaviour, and the shift drops the low bits, which vary
    // least in a generator of this kind.
    for (char& c : noise) c = (char)((seed = seed * 1103515245u + 12345u) >> 16);
    noise[0] = 0x42;
    WriteFile("NOISE.KOV", noise);
    Start();
    TypeAndOk(IDC_OPEN_NAME, "NOISE.KOV");
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_OPENFOLDER));
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "?Open failed for file NOISE.KOV\nThe file is not a folder.|Error|32"});
    EXPECT_FALSE(folderState.folderOpen);
    EXPECT_EQ(WindowTitle(), "Quorvane");
    EXPECT_EQ(ProfileKey("DefaultFolder"), "<absent>");
    // The refused file must keep its bytes: trying to open it may not write to it.
    EXPECT_EQ(ReadFile("NOISE.KOV"), noise);
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    EXPECT_EQ(Boxes().back(), "?No folder is open.|Error|32");
}

// A folder that may be read but not written opens read-only: the title says
// so, and Add, Delete and a drop refuse with one message and change nothing.
TEST_F(FolderCommandTest, AReadOnlyFolderOpensReadOnlyAndRefusesChanges)
{
    WriteFolder("RO.KOV", NumberedDocuments(3));
    WriteFile("MEMO.TXT", "To: Ann\r\n\r\nhello\r\n");
    const std::string before = ReadFile("RO.KOV");
    // Opening for writing is made to fail through the fault hook, and this is set before Start so
    // that the folder's first open meets it.
    DosFailAt(DOS_FAULT_OPEN_WRITE, 1, true);
    Start("RO.KOV");
    ASSERT_TRUE(folderState.folderOpen);
    EXPECT_EQ(folderState.docCount, 3);
    EXPECT_EQ(WindowTitle(), "Quorvane - RO.KOV (read-only)");
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_DELETE));
    ASSERT_TRUE(TestDrop(programState.mainWindow, {dir + "/MEMO.TXT"}));
    TestProcessEvents();
    // The fault is lifted once the last command has run, before the files are read back.
    DosResetFaults();
    const std::string refusal = "?Folder is read-only - RO.KOV|Error|32";
    // The same message must come three times, once each for Add, Delete and the drop, and the
    // empty dialog log shows that each refusal comes before a dialog opens.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{refusal, refusal, refusal}));
    EXPECT_EQ(TestDialogLog(), std::vector<std::string>{});
    EXPECT_EQ(folderState.docCount, 3);
    EXPECT_EQ(ReadFile("RO.KOV"), before);
    EXPECT_EQ(ReadFile("MEMO.TXT"), "To: Ann\r\n\r\nhello\r\n");
}

}  // namespace

namespace {

// A message box over a dialog takes Enter, Escape and Space itself: the key
// closes the box, and the dialog beneath stays up and sees nothing of it.
TEST_F(FolderCommandTest, AMessageBoxOverADialogTakesItsOwnKeys)
{
    Start();
    for (int key : {VK_RETURN, VK_ESCAPE, VK_SPACE}) {
        SCOPED_TRACE(key);
        // The list of boxes grows over the passes of the loop, so each pass counts from where the
        // last one ended.
        size_t before = Boxes().size();
        bool dialogStillUp = false;
        TestOnDialog("NEWBOX", [&](TestDialog& d) {
            // The key must be arranged before the click, because the click raises the box and
            // returns only after the box has closed.
            TestPressOnMessageBoxes({key});
            d.click(IDC_AFFIRM);  // no name: "No filename Specified."
            // If Escape got through to the dialog it would be closed by now, and this check would
            // fail.
            dialogStillUp = d.enabled(IDC_AFFIRM) && d.caption() == "New Folder";
            d.click(IDC_CANCELBTN);
        });
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_NEWFOLDER));
        EXPECT_TRUE(dialogStillUp);
        // Exactly one more box is allowed: an Enter that reached the dialog would press OK again
        // with the name still empty and raise a second one.
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back(), "No filename Specified.|Error|32");
        EXPECT_EQ(TestProblems(), std::vector<std::string>{});
        EXPECT_EQ(programState.dialogResult, 0);
    }
}

}  // namespace
