// Adding documents from the main window: the Add command through the file
// chooser and the Add Document dialog, and files dropped on the window.
#include "tests/support/programfixture.h"

#include <algorithm>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "shell/shell.h"
#include "store/store.h"

namespace {

const char* const mail = "\x03\nTo: Ann\r\nFrom: Bob\r\nSubject: Budget\r\n\r\nThe figures.\r\n";
const char* const memo = "To: Cy\r\nFrom: Di\r\nSubject: Lunch\r\n\r\nAt noon.\r\n";

int LineOf(const TestDialog& d, const std::string& name)
{
    std::vector<std::string> lines = d.lines(504);
    auto it = std::find(lines.begin(), lines.end(), name);
    return it == lines.end() ? -1 : (int)(it - lines.begin());
}

void ChooseByOpen(const char* name)
{
    TestOnDialog("OpenBox", [name = std::string(name)](TestDialog& d) {
        d.type(502, name.c_str());
        d.click(9991);
    });
}

void ChooseByDoubleClick(const char* name)
{
    TestOnDialog("OpenBox", [name = std::string(name)](TestDialog& d) {
        int line = LineOf(d, name);
        ASSERT_GE(line, 0) << name << " is not listed";
        d.doubleClick(504, line);
    });
}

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
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 3000));
    ASSERT_TRUE(TestDrop(program.mainWindow, {dir + "/MEMO.TXT"}));
    TestProcessEvents();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"?No folder is open.|Error|32", "?No folder is open.|Error|32"}));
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
        id = d.text(3001);
        to = d.text(3005);
        d.click(9991);
    });
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 3000));
    EXPECT_EQ(id, "1");
    EXPECT_EQ(to.substr(0, 2), "Cy");
    ASSERT_EQ(folderState.docCount, 1);
    EXPECT_EQ(NodeSubject(0), "Lunch");
    EXPECT_EQ(FileSize("ARCHIVE.KOV"), 16644 + (long)std::string(memo).size() + 1);
    // The next start lists the directory the file came from.
    EXPECT_EQ(ProfileKey("DefaultPath"), dir);
    EXPECT_EQ(chooser.chooserDirectory, dir);
}

TEST_F(AddTest, DoubleClickOnAMailFileFilesItWithoutWaiting)
{
    WriteFile("NOTE.DOC", mail);
    StartWithFolder();
    ChooseByDoubleClick("NOTE.DOC");
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 3000));
    EXPECT_EQ(TestPendingDialogHandlers(), 0);
    ASSERT_EQ(folderState.docCount, 1);
    EXPECT_EQ(NodeSubject(0), "Budget");
}

TEST_F(AddTest, DoubleClickOnATextFileStillWaitsForTheUser)
{
    WriteFile("README.DOC", memo);
    StartWithFolder();
    ChooseByDoubleClick("README.DOC");
    bool shown = false;
    TestOnDialog("ADD", [&shown](TestDialog& d) {
        shown = true;
        d.click(9992);
    });
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 3000));
    EXPECT_TRUE(shown);
    EXPECT_EQ(folderState.docCount, 0);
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
        d.type(502, "*.TXT");
        d.click(9991);
        listed = d.lines(504);
        field = d.text(502);
        d.type(502, "MEMO");
        d.click(9991);
    });
    std::string name;
    TestOnDialog("ADD", [&name](TestDialog& d) {
        name = d.text(3002);
        d.click(9992);
    });
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 3000));
    EXPECT_EQ(field, "*.TXT");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "MEMO.TXT"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "NOTE.DOC"), listed.end());
    EXPECT_EQ(name, dir + "/MEMO.TXT");
    EXPECT_EQ(options.addFileSpec, std::string("*.TXT"));
}

TEST_F(AddTest, CheckBoxesExcludeEachOtherAndCountOnlyOnOk)
{
    WriteFile("MEMO.TXT", memo);
    StartWithFolder();
    std::vector<int> marks;
    auto clickBoth = [&marks](TestDialog& d) {
        marks.push_back(d.checked(3008));
        marks.push_back(d.checked(3009));
        d.click(3009);
        marks.push_back(d.checked(3008));
        marks.push_back(d.checked(3009));
        d.click(3008);
        marks.push_back(d.checked(3008));
        marks.push_back(d.checked(3009));
    };
    const std::vector<int> expected = {0, 0, 0, 1, 1, 0};
    ChooseByOpen("MEMO.TXT");
    TestOnDialog("ADD", [&](TestDialog& d) {
        clickBoth(d);
        d.click(9992);
    });
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 3000));
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(options.SettingsFlags, keepAndCopy);
    EXPECT_EQ(folderState.docCount, 0);

    marks.clear();
    ChooseByOpen("MEMO.TXT");
    TestOnDialog("ADD", [&](TestDialog& d) {
        clickBoth(d);
        d.click(9991);
    });
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 3000));
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(options.SettingsFlags, keepAndCopy | SF_DELETE_ADDED);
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
    TestOnDialog("ADD", [&names](TestDialog& d) {
        names.push_back(d.text(3002));
        d.click(9991);
    });
    TestOnDialog("ADD", [&names](TestDialog& d) {
        names.push_back(d.text(3002));
        d.click(9992);
    });
    ASSERT_TRUE(TestDrop(program.mainWindow, {dir + "/ONE.TXT", dir + "/TWO.TXT", dir + "/THREE.TXT"}));
    TestProcessEvents();
    EXPECT_EQ(names, (std::vector<std::string>{dir + "/ONE.TXT", dir + "/TWO.TXT"}));
    EXPECT_EQ(TestDialogLog(), (std::vector<std::string>{"ADD", "ADD"}));
    ASSERT_EQ(folderState.docCount, 1);
    EXPECT_EQ(NodeSubject(0), "Lunch");
}

TEST_F(AddTest, DroppedMailFileIsFiledAtOnce)
{
    WriteFile("NOTE.MSG", mail);
    StartWithFolder();
    ASSERT_TRUE(TestDrop(program.mainWindow, {dir + "/NOTE.MSG"}));
    TestProcessEvents();
    ASSERT_EQ(folderState.docCount, 1);
    EXPECT_EQ(NodeSubject(0), "Budget");
    EXPECT_EQ(TestPendingDialogHandlers(), 0);
}

}  // namespace
