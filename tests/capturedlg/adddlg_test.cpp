// The Add Document dialog: what it shows for the chosen file, when it files
// by itself, its two options excluding each other and committed only on OK,
// and the date and fields it hands to AddDocument.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "capture/capturedlg.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "shell/shell.h"
#include "tests/support/dialogfixture.h"
#include "tests/support/files.h"
#include "tests/support/scans.h"

namespace {

// Most tests here put a file on disk with Choose, which also fills the globals the dialog reads,
// then hand TestOnDialog a script and call RunAdd. The script works the open dialog and must end
// it; the checks after RunAdd read what was left in pendingAdd, options and program.dialogResult.
// The order matters: the script goes in before the run, and overrides of the chosen name or
// directory come after Choose. The globals outlive a run, so a test sets again what it relies on.
#define MAIL_FILE "\x03\nTo: Ann\r\nFrom: Bob\r\nSubject: Hi\r\n"
// There is no From line, so that field comes up empty for a test to type in, and "Subj:" is read
// as the subject all the same.
#define TEXT_FILE "Subj: Lunch\r\nTo: Jane Smith\r\n\r\ntext\r\n"

class AddDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        optionState.SettingsFlags = 0;
    }
    // Writes the file, dated 15 June 1993 at noon, as the Add file chooser
    // leaves it chosen.
    void Choose(const char* name, const std::string& contents, WORD autoAccept)
    {
        WriteFile(Path(name), contents);
        ASSERT_TRUE(DateFile(Path(name), 1993, 6, 15));
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir.c_str());
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name);
        pendingAdd.autoAccept = autoAccept;
    }
    int RunAdd()
    {
        return Run("ADD", ADDDETAIL);
    }
};

// For values read from a file, which may end in blanks; typed values are compared exactly as they
// are.
std::string Trimmed(const char* text)
{
    std::string s = text;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A sample that cannot be opened gives an empty string, not an error, so the caller has to check
// the size.
std::string WordSample()
{
    std::ifstream in(CAPTURE_SAMPLES "/NEWSSLID.DOC", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(AddDialogTest, AWordOrMailFileWithAutoAcceptIsFiledUnseen)
{
    struct Case {
        const char* name;
        std::string contents;
        const char *to, *from, *subject;
    } cases[] = {
        {"BUDGET.DOC", WordSample(), "NEWS intro slides", "Chris Rusbridge", ""},
        {"mail.msg", MAIL_FILE, "Ann", "Bob", "Hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.contents.size(), 2u);
        Choose(c.name, c.contents, 1);
        programState.dialogResult = 0;
        EXPECT_EQ(1, RunAdd());
        EXPECT_EQ(1, programState.dialogResult);
        EXPECT_EQ(c.to, Trimmed(pendingAdd.to));
        EXPECT_EQ(c.from, Trimmed(pendingAdd.from));
        EXPECT_EQ(c.subject, Trimmed(pendingAdd.subject));
        EXPECT_LE(std::strlen(pendingAdd.to), 19u);
        EXPECT_EQ(6, pendingAdd.month);
        EXPECT_EQ(15, pendingAdd.day);
        EXPECT_EQ(93, pendingAdd.year);
    }
}

TEST_F(AddDialogTest, ATextFileWaitsForTheUserEvenWithAutoAccept)
{
    Choose("note.txt", TEXT_FILE, 1);
    TestOnDialog("ADD", [this](TestDialog& d) {
        SaveShot(d, "add");
        EXPECT_EQ("Add Document to Folder", d.caption());
        EXPECT_EQ("1", d.text(IDC_ADD_ID));
        EXPECT_EQ(Path("note.txt"), d.text(IDC_ADD_NAME));
        EXPECT_EQ(std::to_string(std::strlen(TEXT_FILE)), d.text(IDC_ADD_SIZE));
        EXPECT_EQ("6/15/1993", d.text(IDC_ADD_DATE));  // the full year
        // The fields show their values without the blanks the reader padded
        // them with.
        EXPECT_EQ("Jane Smith", d.text(IDC_ADD_TO));
        EXPECT_EQ("", d.text(IDC_ADD_FROM));
        EXPECT_EQ("Lunch", d.text(IDC_ADD_SUBJECT));
        d.type(IDC_ADD_FROM, "Me");
        d.click(IDC_AFFIRM);
    });
    EXPECT_EQ(1, RunAdd());
    EXPECT_EQ(0, pendingAdd.autoAccept);
    EXPECT_STREQ("Me", pendingAdd.from);
    // The fields left as shown keep the reader's padded value, as far as
    // their room goes: 19 and 39 characters.
    EXPECT_STREQ("Jane Smith         ", pendingAdd.to);
    EXPECT_EQ(std::string("Lunch") + std::string(34, ' '), pendingAdd.subject);
}

// A value typed in place of the shown one is taken as typed, blanks and all.
TEST_F(AddDialogTest, ATypedValueIsTakenAsTyped)
{
    Choose("note.txt", TEXT_FILE, 1);
    TestOnDialog("ADD", [](TestDialog& d) {
        d.type(IDC_ADD_TO, "Jane");
        d.type(IDC_ADD_SUBJECT, "Lunch ");
        d.click(IDC_AFFIRM);
    });
    EXPECT_EQ(1, RunAdd());
    EXPECT_STREQ("Jane", pendingAdd.to);
    EXPECT_STREQ("Lunch ", pendingAdd.subject);
}

TEST_F(AddDialogTest, ShowsTheIdTheDocumentWillGet)
{
    Choose("note.txt", TEXT_FILE, 0);
    // Cancels in the script, so nothing is filed and looking at the id does not use it up.
    auto expectId = [this](const char* id) {
        TestOnDialog("ADD", [id](TestDialog& d) {
            EXPECT_EQ(id, d.text(IDC_ADD_ID));
            d.click(IDC_CANCELBTN);
        });
        EXPECT_EQ(0, RunAdd());
    };
    expectId("1");  // no folder open
    MakeFolder("F.KOV", 2);
    Choose("note.txt", TEXT_FILE, 0);
    expectId("3");
    // The folder is closed before its bytes are changed on disk, and opened again below so that
    // the changed id is the one read.
    CloseFolder();
    std::string bytes = ReadFile(Path("F.KOV"));
    // Both bytes of the last id become 0xFF, which is 65535 in either byte order; the next id,
    // 65536, is 0 in 16 bits.
    bytes[POS_LAST_DOC_ID] = (char)0xFF;
    bytes[POS_LAST_DOC_ID + 1] = (char)0xFF;
    WriteFile(Path("F.KOV"), bytes);
    // The folder is opened by the same currentFileName that Choose fills, so the document can be
    // chosen only after OpenFolderFile.
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "F.KOV");
    ASSERT_EQ(0, OpenFolderFile());
    Choose("note.txt", TEXT_FILE, 0);
    expectId("0");  // after 65535, in 16 bits
}

TEST_F(AddDialogTest, TheFullNameHasOneSlashAndADroppedPathStandsAlone)
{
    struct Case {
        std::string directory, name, shown;
    } cases[] = {
        {dir, "note.txt", dir + "/note.txt"},
        {dir + "/", "note.txt", dir + "/note.txt"},
        {"", Path("note.txt"), Path("note.txt")},
    };
    for (const Case& c : cases) {
        Choose("note.txt", TEXT_FILE, 0);
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", c.directory.c_str());
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", c.name.c_str());
        TestOnDialog("ADD", [&c](TestDialog& d) {
            EXPECT_EQ(c.shown, d.text(IDC_ADD_NAME));
            EXPECT_EQ("6/15/1993", d.text(IDC_ADD_DATE));  // the full year
            d.click(IDC_CANCELBTN);
        });
        RunAdd();
    }
}

// The widest date shows whole in its field; a path too long for its line
// loses its middle and shows whole as its tooltip.
TEST_F(AddDialogTest, TheDateAndTheNameShowWhole)
{
    std::string deep = dir;
    for (int i = 0; i < 5; i++) deep += "/a-rather-long-directory-name-" + std::to_string(i);
    ASSERT_EQ(0, system(("mkdir -p '" + deep + "'").c_str()));
    Choose("note.txt", TEXT_FILE, 0);
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", deep.c_str());
    WriteFile(deep + "/note.txt", TEXT_FILE);
    TestOnDialog("ADD", [&deep](TestDialog& d) {
        EXPECT_EQ(deep + "/note.txt", d.text(IDC_ADD_NAME));
        EXPECT_EQ(deep + "/note.txt", d.toolTip(IDC_ADD_NAME));
        std::string shown = d.shownText(IDC_ADD_NAME);
        EXPECT_NE(std::string::npos, shown.find("\u2026")) << shown;
        EXPECT_EQ("/note.txt", shown.substr(shown.size() - 9)) << shown;
        d.type(IDC_ADD_DATE, "12/28/2026");
        std::vector<std::string> cut = d.cutTexts();
        EXPECT_TRUE(cut.empty()) << cut.front();
        d.click(IDC_CANCELBTN);
    });
    RunAdd();
}

TEST_F(AddDialogTest, AFileThatCannotBeOpenedShowsOnlyItsName)
{
    Choose("note.txt", TEXT_FILE, 0);
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "missing.txt");
    TestOnDialog("ADD", [this](TestDialog& d) {
        EXPECT_EQ(Path("missing.txt"), d.text(IDC_ADD_NAME));
        EXPECT_EQ("", d.text(IDC_ADD_SIZE));
        EXPECT_EQ("", d.text(IDC_ADD_DATE));
        EXPECT_EQ("", d.text(IDC_ADD_TO));
        d.click(IDC_CANCELBTN);
    });
    EXPECT_EQ(0, RunAdd());
    EXPECT_EQ(0, programState.dialogResult);

    // With autoAccept it confirms at once, with empty values.
    pendingAdd.autoAccept = 1;
    std::snprintf(pendingAdd.to, sizeof pendingAdd.to, "stale");
    EXPECT_EQ(1, RunAdd());
    EXPECT_STREQ("", pendingAdd.to);
    EXPECT_EQ(0, pendingAdd.month);
    EXPECT_EQ(0, pendingAdd.day);
    EXPECT_EQ(0, pendingAdd.year);
}

TEST_F(AddDialogTest, TheOptionsExcludeEachOtherAndCommitOnlyOnOk)
{
    Choose("note.txt", TEXT_FILE, 0);
    optionState.SettingsFlags = 0xFFFF;
    TestOnDialog("ADD", [](TestDialog& d) {
        EXPECT_EQ(1, d.checked(IDC_ADD_DELETE));
        EXPECT_EQ(1, d.checked(IDC_ADD_EXTERNAL));
        struct Step {
            int click, deleteMark, externalMark;
        } steps[] = {{IDC_ADD_EXTERNAL, 1, 0},
                     {IDC_ADD_EXTERNAL, 0, 1},
                     {IDC_ADD_DELETE, 1, 0},
                     {IDC_ADD_DELETE, 0, 0},
                     {IDC_ADD_EXTERNAL, 0, 1}};
        for (const Step& s : steps) {
            d.click(s.click);
            EXPECT_EQ(s.deleteMark, d.checked(IDC_ADD_DELETE)) << s.click;
            EXPECT_EQ(s.externalMark, d.checked(IDC_ADD_EXTERNAL)) << s.click;
        }
        d.click(IDC_CANCELBTN);
    });
    EXPECT_EQ(0, RunAdd());
    EXPECT_EQ(0xFFFF, optionState.SettingsFlags);
    EXPECT_EQ("(absent)", Profile("SETTINGS"));

    TestOnDialog("ADD", [](TestDialog& d) { d.click(IDC_AFFIRM); });
    EXPECT_EQ(1, RunAdd());
    EXPECT_EQ("(absent)", Profile("SETTINGS"));  // nothing changed, nothing written

    TestOnDialog("ADD", [](TestDialog& d) {
        d.click(IDC_ADD_EXTERNAL);
        d.click(IDC_AFFIRM);
    });
    EXPECT_EQ(1, RunAdd());
    EXPECT_EQ(0xFFFF & ~SF_EXTERNAL_VOLUME, optionState.SettingsFlags);
    EXPECT_EQ(std::to_string(0xFFFF & ~SF_EXTERNAL_VOLUME), Profile("SETTINGS"));
}

// n capital U-umlauts in UTF-8, two bytes each.
std::string CapitalUmlauts(int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += "\xc3\x9c";
    return s;
}

TEST_F(AddDialogTest, TheTypedDateAndFieldsAreSplitAndCut)
{
    struct Case {
        const char* date;
        int month, day, year;
    } cases[] = {
        {"12/31/1993", 12, 31, 93}, {"12/22/2026", 12, 22, 126}, {"", 0, 0, 0},
        {"6/1/85", 6, 1, 85},       {"//3/4/5", 3, 4, 105},      {" 1/9x/2155", 1, 9, 255},
        {"2024-12-13", 12, 13, 124}, {"2/29/2024", 2, 29, 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        Choose("note.txt", TEXT_FILE, 0);
        TestOnDialog("ADD", [&c](TestDialog& d) {
            TypeOver(d, IDC_ADD_DATE, c.date);
            d.click(IDC_AFFIRM);
        });
        EXPECT_EQ(1, RunAdd());
        EXPECT_EQ(c.month, pendingAdd.month);
        EXPECT_EQ(c.day, pendingAdd.day);
        EXPECT_EQ(c.year, pendingAdd.year);
    }

    // A year one byte of years since 1900 cannot hold is refused, and so is
    // a date that never was; the dialog waits for a better one.
    const struct {
        const char* date;
        std::string message;
    } refusals[] = {
        {"12/31/2156", "?Year must be 1900 - 2155, or two digits"},
        {"1/1/1899", "?Year must be 1900 - 2155, or two digits"},
        {"7/4", "?Year must be 1900 - 2155, or two digits"},
        {"12/31//93", "?Year must be 1900 - 2155, or two digits"},
        {"1/1/300", "?Year must be 1900 - 2155, or two digits"},
        {"13/12/2024", "?No such date - 13/12/2024 (month/day/year)"},
        {"2/30/2024", "?No such date - 2/30/2024 (month/day/year)"},
        {"2/29/2023", "?No such date - 2/29/2023 (month/day/year)"},
        {" 1/x/2155", "?No such date -  1/x/2155 (month/day/year)"},
        {"2024-02-30", "?No such date - 2024-02-30 (month/day/year)"},
    };
    for (const auto& r : refusals) {
        const char* refused = r.date;
        SCOPED_TRACE(refused);
        Choose("note.txt", TEXT_FILE, 0);
        size_t boxesBefore = TestMessageBoxLog().size();
        bool stillUp = false;
        TestOnDialog("ADD", [&](TestDialog& d) {
            TypeOver(d, IDC_ADD_DATE, refused);
            d.click(IDC_AFFIRM);
            stillUp = d.caption() == "Add Document to Folder" && d.enabled(IDC_AFFIRM);
            TypeOver(d, IDC_ADD_DATE, "1/2/1994");
            d.click(IDC_AFFIRM);
        });
        EXPECT_EQ(1, RunAdd());
        EXPECT_TRUE(stillUp);
        ASSERT_EQ(TestMessageBoxLog().size(), boxesBefore + 1);
        EXPECT_EQ(TestMessageBoxLog().back().text, r.message);
        EXPECT_EQ(94, pendingAdd.year);
    }

    const std::string subject25(25, 's'), subject45(45, 'S'), to25(25, 't');
    struct Fields {
        std::string to, subject, keptTo, keptSubject;
    } fields[] = {
        {"Ann", subject25, "Ann", subject25},
        {to25, subject45, to25.substr(0, 19), subject45.substr(0, 39)},
        // UTF-8 is cut to the field's room at a character boundary, never inside one.
        {"M\xc3\xbcller",
         "Gr\xc3\xbc\xc3\x9f"
         "e",
         "M\xc3\xbcller",
         "Gr\xc3\xbc\xc3\x9f"
         "e"},
        {"1234567890123456789\xc3\x9c", "x" + std::string(19, ' ') + CapitalUmlauts(10),
         "1234567890123456789", "x" + std::string(19, ' ') + CapitalUmlauts(9)},
        {"Hausverwaltung M\xc3\xbcll", "Rent", "Hausverwaltung M\xc3\xbcl", "Rent"},
    };
    for (const Fields& f : fields) {
        SCOPED_TRACE(f.to);
        Choose("note.txt", TEXT_FILE, 0);
        std::string shownTo, shownSubject;
        TestOnDialog("ADD", [&](TestDialog& d) {
            d.type(IDC_ADD_TO, f.to.c_str());
            d.type(IDC_ADD_SUBJECT, f.subject.c_str());
            shownTo = d.text(IDC_ADD_TO);
            shownSubject = d.text(IDC_ADD_SUBJECT);
            d.click(IDC_AFFIRM);
        });
        EXPECT_EQ(1, RunAdd());
        EXPECT_EQ(f.keptTo, pendingAdd.to);
        EXPECT_EQ(f.keptSubject, pendingAdd.subject);
        // What the fields show is what is kept: a letter beyond the room is
        // refused as it is typed.
        EXPECT_EQ(f.keptTo, shownTo);
        EXPECT_EQ(f.keptSubject, shownSubject);
    }
}

// A mail's Date: header dates the document, not the day it was saved.
TEST_F(AddDialogTest, AMailShowsTheDateOfItsDateHeader)
{
    Choose("mail.eml", "From: Bob\r\nDate: Fri, 13 Dec 2024 12:00:00 +0000\r\nSubject: Rent\r\n\r\nHi\r\n", 0);
    std::string shown;
    TestOnDialog("ADD", [&](TestDialog& d) {
        shown = d.text(IDC_ADD_DATE);
        d.click(IDC_AFFIRM);
    });
    EXPECT_EQ(1, RunAdd());
    EXPECT_EQ("12/13/2024", shown);
    EXPECT_EQ(124, pendingAdd.year);
}

// A scan is dated by the first date its page gives and named by its subject
// line, both shown for the user to accept or change; a dropped scan waits
// for the user like any file read as text. A page without a date shows the
// file's.
TEST_F(AddDialogTest, AScanShowsTheDateAndSubjectItsTextGives)
{
    ScopedEnv cache("XDG_CACHE_HOME", Path("cache").c_str());
    struct Case {
        const char* page;
        const char* date;
        const char* subject;
    } cases[] = {
        {"Green Gardens Ltd\nOxford, 12 March 2024\n\nRe: Quarterly invoice for the garden works\n\nDear Mr "
         "Smith,",
         "3/12/2024", "Quarterly invoice for the garden works"},
        {"Notes from the garden meeting\nBring tools and gloves", "6/15/1993",
         "Notes from the garden meeting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        std::string why = MakeScan(Path("scan.png"), c.page);
        if (!why.empty()) GTEST_SKIP() << why;
        Choose("scan.png", ReadFile(Path("scan.png")), 1);
        std::string date, subject;
        TestOnDialog("ADD", [&](TestDialog& d) {
            SaveShot(d, "add-scan");
            date = d.text(IDC_ADD_DATE);
            subject = d.text(IDC_ADD_SUBJECT);
            d.type(IDC_ADD_DATE, "3/13/2024");
            d.click(IDC_AFFIRM);
        });
        EXPECT_EQ(1, RunAdd());
        EXPECT_EQ(c.date, date);
        EXPECT_EQ(c.subject, subject);
        EXPECT_EQ(13, pendingAdd.day);  // the user's date is filed
        EXPECT_STREQ(c.subject, pendingAdd.subject);
    }
}

// A field filled from the file shows no more than the folder keeps of it:
// the mail reader's To and From are 20 characters wide, the folder keeps 19.
TEST_F(AddDialogTest, AFilledFieldShowsWhatTheFolderKeeps)
{
    Choose("mail.msg", "\x03\nTo: Hausverwaltung M\xc3\xbcller\r\nFrom: Bob\r\n", 0);
    std::string shownTo, shownFrom;
    TestOnDialog("ADD", [&](TestDialog& d) {
        shownTo = d.text(IDC_ADD_TO);
        shownFrom = d.text(IDC_ADD_FROM);
        d.click(IDC_AFFIRM);
    });
    EXPECT_EQ(1, RunAdd());
    EXPECT_EQ("Hausverwaltung M\xc3\xbcl", shownTo);
    EXPECT_EQ(shownTo, pendingAdd.to);
    // Shown without its padding, kept with it as far as the room goes.
    EXPECT_EQ("Bob", shownFrom);
    EXPECT_EQ("Bob" + std::string(16, ' '), pendingAdd.from);
}

// Tab goes through the controls in the order they stand on the screen:
// External Volume stands above Delete Add File.
TEST_F(AddDialogTest, TabFollowsTheScreen)
{
    Choose("note.txt", TEXT_FILE, 1);
    std::vector<std::string> visited;
    TestOnDialog("ADD", [&visited](TestDialog& d) {
        d.type(IDC_ADD_SUBJECT, "Tab from here");
        QWidget* at = nullptr;
        for (QLineEdit* field : QApplication::activeModalWidget()->findChildren<QLineEdit*>())
            if (field->text() == "Tab from here") at = field;
        ASSERT_NE(at, nullptr);
        while (visited.size() < 4) {
            at = at->nextInFocusChain();
            if (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible()) continue;
            auto* button = qobject_cast<QAbstractButton*>(at);
            visited.push_back(button ? button->text().toStdString() : "?");
        }
        d.click(IDC_CANCELBTN);
    });
    RunAdd();
    EXPECT_EQ(visited, (std::vector<std::string>{"External Volume", "Delete Add File", "OK", "Cancel"}));
}

TEST_F(AddDialogTest, CancelAndEscapeEndWithZero)
{
    Choose("note.txt", TEXT_FILE, 0);
    programState.dialogResult = 1;
    TestOnDialog("ADD", [](TestDialog& d) { d.key(VK_ESCAPE); });
    EXPECT_EQ(0, RunAdd());
    EXPECT_EQ(0, programState.dialogResult);
}

TEST_F(AddDialogTest, ShowsTheHelpCursorWhileHelpModeIsOn)
{
    Choose("note.txt", TEXT_FILE, 0);
    helpState.helpCursor = LoadCursor(0, IDC_WAIT);
    // If the cursor were 0, the comparison in the script could hold without any cursor having been
    // set.
    ASSERT_NE(0u, helpState.helpCursor);
    TestOnDialog("ADD", [](TestDialog& d) {
        // Starts from a different cursor, so the help cursor can only come from the WM_SETCURSOR
        // message sent below.
        SetCursor(LoadCursor(0, IDC_ARROW));
        helpState.helpMode = 1;
        SendMessage(d.hwnd, WM_SETCURSOR, (WPARAM)d.hwnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(helpState.helpCursor, TestCurrentCursor());
        // Help mode goes off before the click, so that Cancel is pressed in the dialog's ordinary
        // state.
        helpState.helpMode = 0;
        d.click(IDC_CANCELBTN);
    });
    RunAdd();
    helpState.helpCursor = 0;
}

}  // namespace

// The bytes of a document filed already are told at OK with that document's
// ID: No leaves the dialog open on Cancel, Yes files them. The same size
// with other bytes files at once; a mail file that files by itself asks too.
TEST_F(AddDialogTest, TheBytesOfAFiledDocumentAskBeforeTheyAreFiledAgain)
{
    MakeFolder("F.KOV", 2);  // D1.TXT "document 1", D2.TXT "document 2"
    const std::string copyBox = "?Already filed as ID 2 - file it again?|Error|36";
    Choose("copy.txt", "document 2", 0);
    TestAnswerMessageBoxes({IDNO, IDYES});
    TestOnDialog("ADD", [](TestDialog& d) {
        d.click(IDC_AFFIRM);
        EXPECT_EQ(IDC_CANCELBTN, d.focus()) << "No keeps the dialog, on Cancel";
        d.click(IDC_AFFIRM);
    });
    EXPECT_EQ(1, RunAdd());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{copyBox, copyBox}));

    Choose("near.txt", "document 3", 0);  // same size as both, other bytes
    TestOnDialog("ADD", [](TestDialog& d) { d.click(IDC_AFFIRM); });
    EXPECT_EQ(1, RunAdd());
    EXPECT_EQ(Boxes().size(), 2u) << "no box for other bytes";

    std::string fileMail = MAIL_FILE;
    WriteFile(Path("FILED.MSG"), fileMail);
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "FILED.MSG");
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
    ASSERT_EQ(AddDocument(), 0);  // ID 3
    Choose("again.msg", fileMail, 1);
    TestAnswerMessageBoxes({IDNO});
    TestOnDialog("ADD", [](TestDialog& d) { d.click(IDC_CANCELBTN); });
    EXPECT_EQ(0, RunAdd());
    EXPECT_EQ(Boxes().back(), "?Already filed as ID 3 - file it again?|Error|36");
}
