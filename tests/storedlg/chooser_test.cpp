// The two file choosers over "OpenBox": listing, typed patterns and the
// extension they bring, navigation by list lines, accepting by Open and by a
// double click, and Open Folder giving back the Add chooser's pattern.
#include <QAbstractItemView>
#include <QApplication>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "resources/KOV.h"
#include "shell/shell.h"
#include "store/storedlg.h"
#include "tests/support/dialogfixture.h"

namespace {

class ChooserTest : public DialogTest {
protected:
    // REPORT exists twice, as REPORT.DOC here and as DATA/REPORT.TXT, so a typed REPORT tells by
    // its result which directory and extension the chooser applied. ARCHIVE.KOV, NOTES.DOC and
    // MEMO.TXT differ in extension to show what a pattern lets through.
    void SetUp() override
    {
        DialogTest::SetUp();
        WriteFile(Path("ARCHIVE.KOV"), "");
        WriteFile(Path("NOTES.DOC"), "notes");
        WriteFile(Path("MEMO.TXT"), "memo");
        mkdir(Path("DATA").c_str(), 0700);
        WriteFile(Path("DATA/A.TXT"), "a");
        WriteFile(Path("DATA/B.TXT"), "b");
        WriteFile(Path("DATA/C.DOC"), "c");
        WriteFile(Path("DATA/REPORT.TXT"), "report");
        WriteFile(Path("REPORT.DOC"), "report");
        mkdir(Path("LETTERS").c_str(), 0700);
        WriteFile(Path("LETTERS/BUDGET.DOC"), "budget");
        char cwd[HOST_PATH_ROOM];
        // getcwd gives the directory with symbolic links resolved, which can be spelled otherwise
        // than dir; directories shown by the chooser are compared with this form.
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        here = cwd;
    }
    std::string here;  // the scratch directory as the listing names it
};

// Compares whole lines, so a directory must be asked for in its brackets, as [LETTERS].
bool Lists(const TestDialog& d, const char* line)
{
    std::vector<std::string> lines = d.lines(IDC_OPEN_LIST);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A missing line is noted as a failure, and the answer is then the number of lines, one past the
// last index. The test runs on, since ASSERT cannot be used in a function that returns a value.
int LineOf(const TestDialog& d, const char* line)
{
    std::vector<std::string> lines = d.lines(IDC_OPEN_LIST);
    auto at = std::find(lines.begin(), lines.end(), line);
    EXPECT_NE(at, lines.end()) << line;
    return (int)(at - lines.begin());
}

struct Chooser {
    const char* caption;
    DLGPROC proc;
};
// Both procedures run on the same OpenBox template, so tests loop over this table to hold them to
// shared rules.
const Chooser choosers[] = {{"Open Folder", OPEN}, {"Add Document to Folder", ADDOPEN}};

TEST_F(ChooserTest, OpenFolderAcceptsANameAndGivesBackTheAddPattern)
{
    // Registers the script that acts on the dialog once Run opens it, so this has to come before
    // Run. The script must end with something that closes the dialog, here the click on Open.
    TestOnDialog("OpenBox", [this](TestDialog& d) {
        SaveShot(d, "openbox-folder");
        EXPECT_EQ("Open Folder", d.caption());
        EXPECT_EQ("Open Folder", d.text(IDC_OPEN_LABEL));
        EXPECT_EQ("*.KOV", d.text(IDC_OPEN_NAME));
        EXPECT_EQ(IDC_OPEN_NAME, d.focus());
        EXPECT_EQ(here, d.text(IDC_OPEN_DIR));
        EXPECT_TRUE(Lists(d, "ARCHIVE.KOV"));
        EXPECT_FALSE(Lists(d, "NOTES.DOC"));
        EXPECT_TRUE(Lists(d, "[LETTERS]"));
        // No extension is typed: the chooser completes ARCHIVE to ARCHIVE.KOV from its pattern
        // *.KOV.
        d.type(IDC_OPEN_NAME, "ARCHIVE");
        d.click(IDC_AFFIRM);
    });
    EXPECT_EQ(0, Run("OpenBox", OPEN));
    EXPECT_EQ(1, programState.dialogResult);
    EXPECT_STREQ("ARCHIVE.KOV", folderState.currentFileName);
    EXPECT_EQ(here, chooserState.chosenDirectory);
    EXPECT_EQ(here, chooserState.chooserDirectory);
    // Open Folder works on the same two settings as the Add chooser, so on closing it has to put
    // back *.DOC and .DOC, which the Add chooser starts from below.
    EXPECT_STREQ("*.DOC", optionState.addFileSpec);
    EXPECT_STREQ(".DOC", optionState.addDefaultExtension);

    TestOnDialog("OpenBox", [](TestDialog& d) {
        SaveShot(d, "openbox-add");
        EXPECT_EQ("Open File &Name", d.text(IDC_OPEN_LABEL));
        EXPECT_EQ("*.DOC", d.text(IDC_OPEN_NAME));
        EXPECT_TRUE(Lists(d, "NOTES.DOC"));
        EXPECT_FALSE(Lists(d, "ARCHIVE.KOV"));
        d.type(IDC_OPEN_NAME, "NOTES");
        d.click(IDC_AFFIRM);
    });
    Run("OpenBox", ADDOPEN);
    EXPECT_EQ(1, programState.dialogResult);
    EXPECT_STREQ("NOTES.DOC", folderState.currentFileName);
    EXPECT_EQ(0, pendingAdd.autoAccept);
}

// Both choosers show their whole caption, a dozen names whole beside the
// scroll bar, and a directory too long for its line by both of its ends,
// the whole of it as the tooltip.
TEST_F(ChooserTest, TextsFitAndALongDirectoryLosesItsMiddle)
{
    std::string deep = here + "/docs";
    // Each part adds 31 characters, so six of them and the two /docs make 6 * 31 + 10 = 196 beyond
    // here, too long for the line.
    for (int i = 0; i < 6; i++) deep += "/a-rather-long-directory-name-" + std::to_string(i);
    deep += "/docs";
    ASSERT_EQ(0, system(("mkdir -p '" + deep + "'").c_str()));
    for (int i = 0; i < 30; i++) WriteFile(deep + "/QUARTERLY-REPORT-" + std::to_string(i) + ".KOV", "");
    std::snprintf(chooserState.chooserDirectory, sizeof chooserState.chooserDirectory, "%s", deep.c_str());
    for (const Chooser& c : choosers) {
        SCOPED_TRACE(c.caption);
        TestOnDialog("OpenBox", [&](TestDialog& d) {
            SaveShot(d, "openbox-long-path");
            EXPECT_EQ(c.caption, d.caption());
            // The Add chooser starts on *.DOC and would list none of these files, so both are
            // brought to the same pattern first.
            d.type(IDC_OPEN_NAME, "*.KOV");
            d.click(IDC_AFFIRM);
            EXPECT_EQ(deep, d.text(IDC_OPEN_DIR));
            // text gives the whole directory and shownText what is drawn. The drawn one must
            // differ, start with the first four characters, hold an ellipsis and end in /docs.
            std::string shown = d.shownText(IDC_OPEN_DIR);
            EXPECT_NE(deep, shown);
            EXPECT_EQ(0u, shown.find(here.substr(0, 4))) << shown;
            EXPECT_NE(std::string::npos, shown.find("\u2026")) << shown;
            EXPECT_EQ("/docs", shown.substr(shown.size() - 5)) << shown;
            EXPECT_EQ(deep, d.toolTip(IDC_OPEN_DIR));
            EXPECT_TRUE(Lists(d, "QUARTERLY-REPORT-29.KOV"));
            EXPECT_TRUE(d.linesFit(IDC_OPEN_LIST));
            EXPECT_GT(d.rowsShown(IDC_OPEN_LIST), 6);
            std::vector<std::string> cut = d.cutTexts();
            // The message is evaluated only when the check fails, so front is not called on an
            // empty vector.
            EXPECT_TRUE(cut.empty()) << cut.front();
            d.click(IDC_CANCELBTN);
        });
        Run("OpenBox", c.proc);
    }
    // A directory that fits is shown as it is, with no tooltip.
    std::snprintf(chooserState.chooserDirectory, sizeof chooserState.chooserDirectory, "%s", Path("DATA").c_str());
    TestOnDialog("OpenBox", [&](TestDialog& d) {
        // Whether DATA fits depends on where the scratch directory lies. /tmp/abc123/DATA has 16
        // characters and is checked; at 20 or more the two checks are left out.
        if (Path("DATA").size() < 20) {
            EXPECT_EQ(Path("DATA"), d.shownText(IDC_OPEN_DIR));
            EXPECT_EQ("", d.toolTip(IDC_OPEN_DIR));
        }
        d.click(IDC_CANCELBTN);
    });
    Run("OpenBox", OPEN);
}

TEST_F(ChooserTest, OpenFolderCancelledGivesBackTheAddPatternToo)
{
    // Set to 1 beforehand, so that the 0 seen afterwards must come from the cancelled dialog.
    programState.dialogResult = 1;
    TestOnDialog("OpenBox", [](TestDialog& d) {
        d.type(IDC_OPEN_NAME, "DATA/*.TXT");
        d.click(IDC_AFFIRM);
        // The typed pattern has already replaced the shared extension while the dialog is open, so
        // Cancel has something to undo.
        EXPECT_STREQ(".TXT", optionState.addDefaultExtension);
        d.click(IDC_CANCELBTN);
    });
    Run("OpenBox", OPEN);
    EXPECT_EQ(0, programState.dialogResult);
    EXPECT_STREQ("*.DOC", optionState.addFileSpec);
    EXPECT_STREQ(".DOC", optionState.addDefaultExtension);
}

TEST_F(ChooserTest, ATypedPatternIsListedAndItsExtensionAdopted)
{
    for (const Chooser& c : choosers) {
        SCOPED_TRACE(c.caption);
        ASSERT_EQ(0, chdir(dir.c_str()));
        // The first pass ends with chooserDirectory on DATA, so the start is set up again for the
        // second.
        std::snprintf(chooserState.chooserDirectory, sizeof chooserState.chooserDirectory, "%s", here.c_str());
        std::snprintf(optionState.addFileSpec, sizeof optionState.addFileSpec, "*.DOC");
        std::snprintf(optionState.addDefaultExtension, sizeof optionState.addDefaultExtension, ".DOC");
        TestOnDialog("OpenBox", [this](TestDialog& d) {
            d.type(IDC_OPEN_NAME, "DATA/*.TXT");
            d.click(IDC_AFFIRM);
            EXPECT_EQ(here + "/DATA", d.text(IDC_OPEN_DIR));
            EXPECT_TRUE(Lists(d, "A.TXT"));
            EXPECT_TRUE(Lists(d, "B.TXT"));
            EXPECT_FALSE(Lists(d, "C.DOC"));
            // Once listed, the directory part moves to the directory line and the name field keeps
            // the pattern alone.
            EXPECT_EQ("*.TXT", d.text(IDC_OPEN_NAME));
            // Completed with the adopted .TXT, this must give DATA/REPORT.TXT and not REPORT.DOC.
            d.type(IDC_OPEN_NAME, "REPORT");
            d.click(IDC_AFFIRM);
        });
        Run("OpenBox", c.proc);
        EXPECT_EQ(1, programState.dialogResult);
        EXPECT_STREQ("REPORT.TXT", folderState.currentFileName);
        EXPECT_EQ(here + "/DATA", chooserState.chosenDirectory);
        EXPECT_EQ(here + "/DATA", chooserState.chooserDirectory);
    }
    // Only the Add file chooser keeps what was typed in it.
    EXPECT_STREQ("*.TXT", optionState.addFileSpec);
    // The Add chooser comes second in the table, so these values are the ones its pass left.
    EXPECT_STREQ(".TXT", optionState.addDefaultExtension);
}

TEST_F(ChooserTest, ListLinesNavigateIntoDirectoriesAndDrives)
{
    // Drive a: is given by this ini entry, which makes DATA reachable through the list line [-a-].
    TestUseWinIni(("[Drives]\nA=" + Path("DATA") + "\n").c_str());
    TestOnDialog("OpenBox", [this](TestDialog& d) {
        // Selecting a directory or drive line fills the name field with that place put before the
        // current pattern; the click on Open then lists it.
        d.select(IDC_OPEN_LIST, LineOf(d, "[LETTERS]"));
        EXPECT_EQ("LETTERS/*.DOC", d.text(IDC_OPEN_NAME));
        d.click(IDC_AFFIRM);
        EXPECT_EQ(here + "/LETTERS", d.text(IDC_OPEN_DIR));
        EXPECT_TRUE(Lists(d, "BUDGET.DOC"));
        d.select(IDC_OPEN_LIST, LineOf(d, "[-a-]"));
        EXPECT_EQ("a:*.DOC", d.text(IDC_OPEN_NAME));
        d.click(IDC_AFFIRM);
        EXPECT_TRUE(Lists(d, "C.DOC"));
        EXPECT_FALSE(Lists(d, "A.TXT"));
        d.select(IDC_OPEN_LIST, LineOf(d, "C.DOC"));
        EXPECT_EQ("C.DOC", d.text(IDC_OPEN_NAME));
        d.click(IDC_AFFIRM);
    });
    Run("OpenBox", ADDOPEN);
    EXPECT_EQ(1, programState.dialogResult);
    EXPECT_STREQ("C.DOC", folderState.currentFileName);
    // The drive's directory is kept as the ini entry spells it, hence Path and not here.
    EXPECT_EQ(Path("DATA"), chooserState.chosenDirectory);
}

// The list of files is named by the directory it lists, under the heading
// the directory stands beside, and renamed when it lists another.
TEST_F(ChooserTest, TheListIsNamedByItsDirectory)
{
    std::vector<std::string> names;
    auto listName = [] {
        auto* list = QApplication::activeModalWidget()->findChild<QAbstractItemView*>();
        // A missing list gives a marker text, so that the comparison fails with a readable value
        // instead of a null pointer being followed.
        return list ? list->accessibleName().toStdString() : std::string("<no list>");
    };
    TestOnDialog("OpenBox", [&](TestDialog& d) {
        names.push_back(listName());
        d.select(IDC_OPEN_LIST, LineOf(d, "[LETTERS]"));
        d.click(IDC_AFFIRM);
        names.push_back(listName());
        d.click(IDC_CANCELBTN);
    });
    Run("OpenBox", OPEN);
    EXPECT_EQ(names, (std::vector<std::string>{"Files in " + here, "Files in " + here + "/LETTERS"}));
}

TEST_F(ChooserTest, ADoubleClickAcceptsWithAutoAcceptAndOpenWithout)
{
    // No click on Open here: the double click has to close the dialog by itself.
    TestOnDialog("OpenBox", [](TestDialog& d) { d.doubleClick(IDC_OPEN_LIST, LineOf(d, "NOTES.DOC")); });
    Run("OpenBox", ADDOPEN);
    EXPECT_EQ(1, programState.dialogResult);
    EXPECT_EQ(1, pendingAdd.autoAccept);
    EXPECT_STREQ("NOTES.DOC", folderState.currentFileName);

    TestOnDialog("OpenBox", [](TestDialog& d) {
        d.select(IDC_OPEN_LIST, LineOf(d, "NOTES.DOC"));
        d.click(IDC_AFFIRM);
    });
    Run("OpenBox", ADDOPEN);
    EXPECT_EQ(1, programState.dialogResult);
    // The run before left autoAccept at 1, so this shows that accepting by Open sets it back.
    EXPECT_EQ(0, pendingAdd.autoAccept);

    // A double click on a directory goes into it and leaves the chooser open.
    TestOnDialog("OpenBox", [this](TestDialog& d) {
        d.doubleClick(IDC_OPEN_LIST, LineOf(d, "[LETTERS]"));
        EXPECT_EQ(here + "/LETTERS", d.text(IDC_OPEN_DIR));
        d.doubleClick(IDC_OPEN_LIST, LineOf(d, "BUDGET.DOC"));
    });
    Run("OpenBox", ADDOPEN);
    EXPECT_EQ(1, pendingAdd.autoAccept);
    EXPECT_STREQ("BUDGET.DOC", folderState.currentFileName);
    EXPECT_EQ(here + "/LETTERS", chooserState.chosenDirectory);
}

TEST_F(ChooserTest, BadNamesAreRefusedAndTheChooserStays)
{
    for (const Chooser& c : choosers) {
        SCOPED_TRACE(c.caption);
        // Boxes keeps growing over both passes, so the count is taken here and just the boxes
        // after it are compared.
        size_t before = Boxes().size();
        programState.dialogResult = 1;
        // Only Open Folder reports the empty name as not done at once.
        int resultAfterEmpty = c.proc == OPEN ? 0 : 1;
        TestOnDialog("OpenBox", [resultAfterEmpty](TestDialog& d) {
            TypeOver(d, IDC_OPEN_NAME, "");
            d.click(IDC_AFFIRM);
            EXPECT_EQ("", d.text(IDC_OPEN_NAME));
            EXPECT_EQ(resultAfterEmpty, programState.dialogResult);
            d.type(IDC_OPEN_NAME, "averyverylongname*.TXT");
            d.click(IDC_AFFIRM);
            // The refused text stays in the field to be corrected, and the unchanged settings
            // below show that its .TXT was not adopted.
            EXPECT_EQ("averyverylongname*.TXT", d.text(IDC_OPEN_NAME));
            d.click(IDC_CANCELBTN);
        });
        Run("OpenBox", c.proc);
        EXPECT_EQ(0, programState.dialogResult);
        std::vector<std::string> all = Boxes();
        std::vector<std::string> shown(all.begin() + (long)before, all.end());
        EXPECT_EQ((std::vector<std::string>{"No filename Specified.|Error|32",
                                            "?Pattern too long - averyverylongname*.TXT|Error|32"}),
                  shown);
        EXPECT_STREQ("*.DOC", optionState.addFileSpec);
        EXPECT_STREQ(".DOC", optionState.addDefaultExtension);
    }
}

TEST_F(ChooserTest, ADirectoryThatCannotBeListedChangesNothing)
{
    TestOnDialog("OpenBox", [this](TestDialog& d) {
        // Taken before the bad pattern, so that a list emptied or refilled by the failed try shows
        // as a difference.
        std::vector<std::string> lines = d.lines(IDC_OPEN_LIST);
        d.type(IDC_OPEN_NAME, "nosuch/*.TXT");
        d.click(IDC_AFFIRM);
        EXPECT_EQ("nosuch/*.TXT", d.text(IDC_OPEN_NAME));
        EXPECT_EQ(lines, d.lines(IDC_OPEN_LIST));
        EXPECT_EQ(here, d.text(IDC_OPEN_DIR));
        // NOTES must still become NOTES.DOC, which proves that the .TXT of the refused pattern was
        // not taken over.
        d.type(IDC_OPEN_NAME, "NOTES");
        d.click(IDC_AFFIRM);
    });
    Run("OpenBox", ADDOPEN);
    EXPECT_EQ(std::vector<std::string>{"?Directory not found - nosuch/|Error|32"}, Boxes());
    EXPECT_STREQ("NOTES.DOC", folderState.currentFileName);
    EXPECT_EQ(here, chooserState.chosenDirectory);
    EXPECT_STREQ("*.DOC", optionState.addFileSpec);
    EXPECT_STREQ(".DOC", optionState.addDefaultExtension);
}

TEST_F(ChooserTest, AChooserDirectoryThatIsGoneListsTheCurrentOne)
{
    for (const Chooser& c : choosers) {
        SCOPED_TRACE(c.caption);
        // Points the chooser at a directory that does not exist; it has to fall back to the
        // current one without showing a box.
        std::snprintf(chooserState.chooserDirectory, sizeof chooserState.chooserDirectory, "%s", Path("gone").c_str());
        TestOnDialog("OpenBox", [this](TestDialog& d) {
            EXPECT_EQ(here, d.text(IDC_OPEN_DIR));
            EXPECT_TRUE(Lists(d, "[LETTERS]"));
            d.type(IDC_OPEN_NAME, "REPORT");
            d.click(IDC_AFFIRM);
        });
        Run("OpenBox", c.proc);
        EXPECT_EQ(here, chooserState.chosenDirectory);
    }
    EXPECT_TRUE(Boxes().empty());
}

// The Add file chooser takes only a file that is there: a name that names
// nothing, or a directory, is refused and the chooser waits for another.
TEST_F(ChooserTest, TheAddChooserRefusesANameThatIsNoFile)
{
    const struct {
        const char* typed;
        std::string box;
    } cases[] = {
        {"NOSUCH.TXT", "?File not found - " + here + "/NOSUCH.TXT|Error|32"},
        {"LETTERS/.", "?Not a file - " + here + "/LETTERS/.|Error|32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        size_t before = Boxes().size();
        // Starts false, so a script that does not get as far as the refusal fails the test.
        bool waited = false;
        TestOnDialog("OpenBox", [&](TestDialog& d) {
            d.type(IDC_OPEN_NAME, c.typed);
            d.click(IDC_AFFIRM);
            waited = d.enabled(IDC_AFFIRM) && d.focus() == IDC_OPEN_NAME;
            // Typed with its own extension, MEMO.TXT is taken as it stands, though the chooser's
            // default extension is .DOC.
            d.type(IDC_OPEN_NAME, "MEMO.TXT");
            d.click(IDC_AFFIRM);
        });
        Run("OpenBox", ADDOPEN);
        EXPECT_TRUE(waited);
        // One refusal gives one box, and the accepted name adds none. The ASSERT also keeps back
        // from being called on an empty vector.
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back(), c.box);
        EXPECT_EQ(1, programState.dialogResult);
        EXPECT_STREQ("MEMO.TXT", folderState.currentFileName);
    }
}

}  // namespace
