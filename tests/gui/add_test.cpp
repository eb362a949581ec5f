// Adding documents from the main window: the Add command through the file
// chooser and the Add Document dialog, and files dropped on the window.
#include "resources/KOV.h"
#include "tests/support/programfixture.h"

#include <algorithm>
#include <filesystem>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "shell/shell.h"
#include "store/store.h"

namespace {

// Adds documents through the program's main window and checks the result on disk, in memory and in
// the profile. A test writes its host files, starts the program, queues handlers for the dialogs
// it expects, and only then sends the menu command or the drop. The handlers run while that
// request is carried out and fill local variables by reference, which are checked afterwards.
// Whether the Add dialog waits for the user depends on what the file holds, hence the two sample
// texts. Results are read from globals such as folderState and optionState.
const char* const mail = "\x03\nTo: Ann\r\nFrom: Bob\r\nSubject: Budget\r\n\r\nThe figures.\r\n";
// Unlike mail, this text has no leading line with the byte 3, and the tests expect the Add dialog
// to wait for it whatever the extension. It is 46 bytes long, so a folder holding one copy of it
// comes to 16644 + 46 + 1 = 16691 bytes.
const char* const memo = "To: Cy\r\nFrom: Di\r\nSubject: Lunch\r\n\r\nAt noon.\r\n";

// Gives the zero-based line of an exact, case-sensitive match, or -1 when the name is not listed;
// with the lines A.DOC and B.DOC, B.DOC gives 1.
int LineOf(const TestDialog& d, const std::string& name)
{
    std::vector<std::string> lines = d.lines(IDC_OPEN_LIST);
    auto it = std::find(lines.begin(), lines.end(), name);
    return it == lines.end() ? -1 : (int)(it - lines.begin());
}

// Only queues the handler; the chooser appears when the test later sends its command. The closure
// holds its own copy of the name, so the caller's pointer need not live that long.
void ChooseByOpen(const char* name)
{
    TestOnDialog("OpenBox", [name = std::string(name)](TestDialog& d) {
        d.type(IDC_OPEN_NAME, name.c_str());
        d.click(IDC_AFFIRM);
    });
}

void ChooseByDoubleClick(const char* name)
{
    TestOnDialog("OpenBox", [name = std::string(name)](TestDialog& d) {
        int line = LineOf(d, name);
        // A failed ASSERT leaves only this handler, not the test, so the double click is skipped
        // and line -1 is not used.
        ASSERT_GE(line, 0) << name << " is not listed";
        d.doubleClick(IDC_OPEN_LIST, line);
    });
}

// Copies the subject while the node is locked, since the pointer is good only until GlobalUnlock.
// Trailing blanks are cut: in "Lunch   " the last non-blank is at 4, so 5 characters stay. For an
// all-blank subject npos + 1 wraps to 0 and the result is empty.
std::string NodeSubject(int index)
{
    HGLOBAL handle = DocAt(index);
    if (!handle) return "<none>";
    const DocNode* node = (const DocNode*)GlobalLock(handle);
    std::string subject = node->subject;
    GlobalUnlock(handle);
    return subject.substr(0, subject.find_last_not_of(' ') + 1);
}

// Every option set but "Delete Add File" and "External Volume": documents
// are filed as copies and the added files stay.
const WORD keepAndCopy = 0xFFFF & ~(SF_DELETE_ADDED | SF_EXTERNAL_VOLUME);

class AddTest : public ProgramTest {
protected:
    // The settings must be written before Start for the program to begin with them. They are
    // stored as a decimal number, and the folder starts out with no documents.
    void StartWithFolder()
    {
        WriteFile("WIN.INI", "[KOV]\nSETTINGS=" + std::to_string(keepAndCopy) + "\n");
        WriteFolder("ARCHIVE.KOV", {});
        Start("ARCHIVE.KOV");
        ASSERT_TRUE(folderState.folderOpen);
    }
};

TEST_F(AddTest, AddAndDropWithNoFolderOpenOnlySaySo)
{
    WriteFile("MEMO.TXT", memo);
    Start();
    // No handler is queued for the chooser or the Add dialog, because both requests must be
    // refused before a dialog opens; the empty dialog log below confirms it.
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    ASSERT_TRUE(TestDrop(programState.mainWindow, {dir + "/MEMO.TXT"}));
    TestProcessEvents();
    // One entry comes from the command and one from the drop, so a missing or repeated message
    // fails the comparison.
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{"?No folder is open.|Error|32", "?No folder is open.|Error|32"}));
    EXPECT_EQ(TestDialogLog(), std::vector<std::string>{});
    EXPECT_EQ(ReadFile("MEMO.TXT"), memo);
}

TEST_F(AddTest, OpenInTheChooserShowsTheDialogAndFilesOnOk)
{
    WriteFile("MEMO.TXT", memo);
    StartWithFolder();
    ChooseByOpen("MEMO.TXT");
    std::string id, to;
    TestOnDialog("ADD", [&](TestDialog& d) {
        id = d.text(IDC_ADD_ID);
        to = d.text(IDC_ADD_TO);
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    EXPECT_EQ(id, "1");
    // Only the first two characters are compared, so whatever follows the name in the field does
    // not matter.
    EXPECT_EQ(to.substr(0, 2), "Cy");
    ASSERT_EQ(folderState.docCount, 1);
    EXPECT_EQ(NodeSubject(0), "Lunch");
    // A folder without documents takes 16644 bytes; filing a copy adds the text and one more byte.
    EXPECT_EQ(FileSize("ARCHIVE.KOV"), 16644 + (long)std::string(memo).size() + 1);
    // The next start lists the directory the file came from.
    EXPECT_EQ(ProfileKey("DefaultPath"), dir);
    EXPECT_EQ(chooserState.chooserDirectory, dir);
}

TEST_F(AddTest, AFullPathTypedInTheChooserStandsAlone)
{
    std::filesystem::create_directory(dir + "/elsewhere");
    WriteFile("elsewhere/MEMO.TXT", memo);
    StartWithFolder();
    const std::string full = dir + "/elsewhere/MEMO.TXT";
    ChooseByOpen(full.c_str());
    std::string shown;
    TestOnDialog("ADD", [&](TestDialog& d) {
        shown = d.text(IDC_ADD_NAME);
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    // The typed path must reach the dialog as it is, not joined to the directory the chooser was
    // showing.
    EXPECT_EQ(shown, full);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ASSERT_EQ(folderState.docCount, 1);
    EXPECT_EQ(NodeSubject(0), "Lunch");
    EXPECT_EQ(FileSize("ARCHIVE.KOV"), 16644 + (long)std::string(memo).size() + 1);
    EXPECT_EQ(ReadFile("elsewhere/MEMO.TXT"), memo);
}

TEST_F(AddTest, FirstAddWithoutSettingsFilesACopyAndKeepsTheOriginal)
{
    WriteFile("MEMO.TXT", memo);
    // StartWithFolder is not used here because it writes a SETTINGS key, and this test is about
    // the defaults that apply without one.
    WriteFolder("ARCHIVE.KOV", {});
    Start("ARCHIVE.KOV");
    ChooseByOpen("MEMO.TXT");
    // Starting at -1 makes the checks for 0 fail if the dialog never ran.
    int deleteMark = -1, externalMark = -1;
    TestOnDialog("ADD", [&](TestDialog& d) {
        deleteMark = d.checked(IDC_ADD_DELETE);
        externalMark = d.checked(IDC_ADD_EXTERNAL);
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    EXPECT_EQ(deleteMark, 0);
    EXPECT_EQ(externalMark, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ASSERT_EQ(folderState.docCount, 1);
    EXPECT_EQ(FileSize("ARCHIVE.KOV"), 16644 + (long)std::string(memo).size() + 1);
    EXPECT_EQ(ReadFile("MEMO.TXT"), memo);
    // Pressing OK with both boxes as they came must not create the key.
    EXPECT_EQ(ProfileKey("SETTINGS"), "<absent>");
}

// A letter of 1 April made into a PDF on 12 March: the dialog offers the
// day the PDF was made.
TEST_F(AddTest, TheDialogShowsTheDayAPdfWasMade)
{
    // The page text and the Info dictionary carry different dates, so the result shows which one
    // was used. There is no cross-reference table whose offsets would need updating after an edit,
    // but Length must match the stream: the line from BT to ET is 54 bytes.
    WriteFile("LETTER.PDF",
              "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
              "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
              "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
              "/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
              "4 0 obj<</Length 54>>stream\nBT /F1 12 Tf 72 700 Td (Invoice of 1 April 2024) Tj ET\n"
              "endstream endobj\n"
              "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
              "6 0 obj<</Title(Invoice 118)/CreationDate(D:20240312101500)>>endobj\n"
              "trailer<</Root 1 0 R/Info 6 0 R>>\n%%EOF\n");
    StartWithFolder();
    ChooseByOpen("LETTER.PDF");
    std::string date, subject;
    TestOnDialog("ADD", [&](TestDialog& d) {
        date = d.text(IDC_ADD_DATE);
        subject = d.text(IDC_ADD_SUBJECT);
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    // The creation date 20240312101500 splits into year 2024, month 03 and day 12, shown month
    // first and without leading zeros.
    EXPECT_EQ(date, "3/12/2024");
    EXPECT_EQ(subject.substr(0, 11), "Invoice 118");
    ASSERT_EQ(folderState.docCount, 1);
}

TEST_F(AddTest, DoubleClickOnAMailFileFilesItWithoutWaiting)
{
    // The extension is .DOC because the chooser lists *.DOC at first, and a double click needs a
    // listed line.
    WriteFile("NOTE.DOC", mail);
    StartWithFolder();
    ChooseByDoubleClick("NOTE.DOC");
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    // No handler was queued for the Add dialog, and a count of 0 shows that the chooser's own
    // handler was used.
    EXPECT_EQ(TestPendingDialogHandlers(), 0);
    ASSERT_EQ(folderState.docCount, 1);
    EXPECT_EQ(NodeSubject(0), "Budget");
}

TEST_F(AddTest, DoubleClickOnATextFileStillWaitsForTheUser)
{
    // This has the same extension as the mail file in the test before, so only the content can
    // account for the dialog waiting.
    WriteFile("README.DOC", memo);
    StartWithFolder();
    ChooseByDoubleClick("README.DOC");
    bool shown = false;
    TestOnDialog("ADD", [&shown](TestDialog& d) {
        shown = true;
        d.click(IDC_CANCELBTN);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    EXPECT_TRUE(shown);
    EXPECT_EQ(folderState.docCount, 0);
    // After Cancel the folder file still has the size of an empty one, so no text was written to
    // it.
    EXPECT_EQ(FileSize("ARCHIVE.KOV"), 16644);
}

TEST_F(AddTest, PatternTypedInTheChooserListsAndLendsItsExtension)
{
    WriteFile("MEMO.TXT", memo);
    WriteFile("NOTE.DOC", mail);
    StartWithFolder();
    std::vector<std::string> listed;
    std::string field;
    TestOnDialog("OpenBox", [&](TestDialog& d) {
        d.type(IDC_OPEN_NAME, "*.TXT");
        // OK on a pattern lists the matching files and leaves the chooser open, so the same
        // handler goes on to read the list and the field before its second OK.
        d.click(IDC_AFFIRM);
        listed = d.lines(IDC_OPEN_LIST);
        field = d.text(IDC_OPEN_NAME);
        // The name has no extension; the pattern *.TXT supplies it, which gives MEMO.TXT in the
        // Add dialog.
        d.type(IDC_OPEN_NAME, "MEMO");
        d.click(IDC_AFFIRM);
    });
    std::string name;
    TestOnDialog("ADD", [&name](TestDialog& d) {
        name = d.text(IDC_ADD_NAME);
        d.click(IDC_CANCELBTN);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    EXPECT_EQ(field, "*.TXT");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "MEMO.TXT"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "NOTE.DOC"), listed.end());
    EXPECT_EQ(name, dir + "/MEMO.TXT");
    // The pattern stays in force although the Add dialog was cancelled.
    EXPECT_EQ(optionState.addFileSpec, std::string("*.TXT"));
}

TEST_F(AddTest, CheckBoxesExcludeEachOtherAndCountOnlyOnOk)
{
    WriteFile("MEMO.TXT", memo);
    StartWithFolder();
    std::vector<int> marks;
    // Records both marks at the start and after each click, always Delete before External. It
    // appends to the shared vector, so that must be cleared between runs.
    auto clickBoth = [&marks](TestDialog& d) {
        marks.push_back(d.checked(IDC_ADD_DELETE));
        marks.push_back(d.checked(IDC_ADD_EXTERNAL));
        d.click(IDC_ADD_EXTERNAL);
        marks.push_back(d.checked(IDC_ADD_DELETE));
        marks.push_back(d.checked(IDC_ADD_EXTERNAL));
        d.click(IDC_ADD_DELETE);
        marks.push_back(d.checked(IDC_ADD_DELETE));
        marks.push_back(d.checked(IDC_ADD_EXTERNAL));
    };
    // Read in pairs: 0,0 at the start, 0,1 after the click on External, and 1,0 after the click on
    // Delete, which takes the External mark away again.
    const std::vector<int> expected = {0, 0, 0, 1, 1, 0};
    ChooseByOpen("MEMO.TXT");
    TestOnDialog("ADD", [&](TestDialog& d) {
        clickBoth(d);
        d.click(IDC_CANCELBTN);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    EXPECT_EQ(marks, expected);
    // Cancel must drop the marks. The second run expects the same opening pair 0,0, so a mark kept
    // from here would show up there too.
    EXPECT_EQ(optionState.SettingsFlags, keepAndCopy);
    EXPECT_EQ(folderState.docCount, 0);

    marks.clear();
    ChooseByOpen("MEMO.TXT");
    TestOnDialog("ADD", [&](TestDialog& d) {
        clickBoth(d);
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    EXPECT_EQ(marks, expected);
    // The last click left only Delete ticked, so OK adds just that flag, both in memory and in the
    // profile.
    EXPECT_EQ(optionState.SettingsFlags, keepAndCopy | SF_DELETE_ADDED);
    EXPECT_EQ(ProfileKey("SETTINGS"), std::to_string(keepAndCopy | SF_DELETE_ADDED));
    // Filed as a copy, and the added file deleted.
    EXPECT_EQ(folderState.docCount, 1);
    EXPECT_FALSE(Exists("MEMO.TXT"));
}

TEST_F(AddTest, DroppedFilesStopAtTheFirstCancelledDialog)
{
    WriteFile("ONE.TXT", memo);
    WriteFile("TWO.TXT", memo);
    WriteFile("THREE.TXT", memo);
    StartWithFolder();
    std::vector<std::string> names;
    // The two handlers are used in the order they are queued, one for each dialog: OK for the
    // first file, Cancel for the second.
    TestOnDialog("ADD", [&names](TestDialog& d) {
        names.push_back(d.text(IDC_ADD_NAME));
        d.click(IDC_AFFIRM);
    });
    TestOnDialog("ADD", [&names](TestDialog& d) {
        names.push_back(d.text(IDC_ADD_NAME));
        d.click(IDC_CANCELBTN);
    });
    ASSERT_TRUE(TestDrop(programState.mainWindow, {dir + "/ONE.TXT", dir + "/TWO.TXT", dir + "/THREE.TXT"}));
    TestProcessEvents();
    // THREE.TXT is absent because the cancelled dialog for TWO.TXT ends the whole drop, while
    // ONE.TXT stays filed.
    EXPECT_EQ(names, (std::vector<std::string>{dir + "/ONE.TXT", dir + "/TWO.TXT"}));
    EXPECT_EQ(TestDialogLog(), (std::vector<std::string>{"ADD", "ADD"}));
    ASSERT_EQ(folderState.docCount, 1);
    EXPECT_EQ(NodeSubject(0), "Lunch");
}

// A directory dropped among files, as a file manager drops it, is skipped
// with a message of its own; the files around it are filed.
TEST_F(AddTest, ADroppedDirectoryIsSkippedAndTheFilesAreFiled)
{
    WriteFile("ONE.MSG", mail);
    std::filesystem::create_directory(dir + "/sub2");
    WriteFile("TWO.MSG", std::string(mail) + "\r\nagain");
    StartWithFolder();
    // The directory stands between the files, so a count of 2 below proves that the drop went on
    // past it. Both files are mail, so no Add dialog has to be answered.
    ASSERT_TRUE(TestDrop(programState.mainWindow, {dir + "/ONE.MSG", dir + "/sub2", dir + "/TWO.MSG"}));
    TestProcessEvents();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"?Not a file - " + dir + "/sub2|Error|32"});
    EXPECT_EQ(folderState.docCount, 2);
}

TEST_F(AddTest, DroppedMailFileIsFiledAtOnce)
{
    WriteFile("NOTE.MSG", mail);
    StartWithFolder();
    // A drop has no chooser, and this content needs no answer in the Add dialog, so no handler is
    // queued at all.
    ASSERT_TRUE(TestDrop(programState.mainWindow, {dir + "/NOTE.MSG"}));
    TestProcessEvents();
    ASSERT_EQ(folderState.docCount, 1);
    EXPECT_EQ(NodeSubject(0), "Budget");
    EXPECT_EQ(TestPendingDialogHandlers(), 0);
}

// A host name that is not UTF-8 is still opened by its own bytes, dropped or
// chosen, and filed under its first 8 and last 3 characters.
TEST_F(AddTest, ANameThatIsNotUtf8IsFiledByItsOwnBytes)
{
    // The byte 0xE9 followed by a full stop is not valid UTF-8. A \x escape takes in every hex
    // digit after it, so the character that follows in these literals must not be one.
    const std::string ansi = "caf\xe9.txt";
    const char* text = "To: Ren\xe9\nSubject: Caf\xe9 au lait\n\nbody\n";
    WriteFile(ansi, text);
    WriteFile("caf\xe9.doc", std::string(text) + "more\n");  // the chooser lists *.DOC
    StartWithFolder();
    // The text lacks the leading line of a mail file, so each of the two adds needs its own OK in
    // the Add dialog.
    TestOnDialog("ADD", [](TestDialog& d) { d.click(IDC_AFFIRM); });
    ASSERT_TRUE(TestDrop(programState.mainWindow, {dir + "/" + ansi}));
    TestProcessEvents();
    ChooseByDoubleClick("caf\xe9.doc");
    TestOnDialog("ADD", [](TestDialog& d) { d.click(IDC_AFFIRM); });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    ASSERT_EQ(folderState.docCount, 2);
    for (int i = 0; i < 2; i++) {
        const DocNode* node = (const DocNode*)GlobalLock(DocAt(i));
        // The name fills 12 bytes: caf\xe9 is padded with four blanks to 8, then come the 3
        // characters of the extension and a last blank. The length is given, so no terminating
        // zero is relied on. The dropped file is document 0, the chosen one document 1.
        EXPECT_EQ(std::string(node->fileName, 12), i == 0 ? "caf\xe9    txt " : "caf\xe9    doc ");
        EXPECT_EQ(std::string(node->to).substr(0, 5), "Ren\xe9 ");
        GlobalUnlock(DocAt(i));
        EXPECT_EQ(NodeSubject(i), "Caf\xe9 au lait");
    }
}

}  // namespace
