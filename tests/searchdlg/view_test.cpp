// The viewer as the user meets it: from the View command, from Search and
// from the double click; stepping through a list, the texts it shows in
// place of a document's, and the lines it cuts.
#include <filesystem>

#include "resources/KOV.h"
#include "tests/support/programfixture.h"
#include "tests/support/dialogs.h"

#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "platform/user/user.h"
#include "search/searchdlg.h"
#include "shell/shell.h"

namespace {

const WORD BASE = SF_COL_ID | SF_COL_TO | SF_SEARCH_INDEX;

std::string Line(int id, const std::string& to)
{
    char line[64];
    std::snprintf(line, sizeof line, "%8d %-20s", id, to.c_str());
    return line;
}

// What the viewer showed: its caption, its document line and its text lines.
struct Shown {
    std::string caption;
    std::string line;
    std::vector<std::string> lines;
    bool operator==(const Shown& o) const
    {
        return caption == o.caption && line == o.line && lines == o.lines;
    }
};

std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    out << s.caption << " | " << s.line << " |";
    for (const std::string& l : s.lines) out << " [" << l << "]";
    return out;
}

Shown ShownIn(const TestDialog& d)
{
    return Shown{d.caption(), d.text(IDC_VIEW_LINE), d.lines(IDC_VIEW_LIST)};
}

class ViewTest : public ProgramTest {
protected:
    void StartOn(const std::vector<FolderDocument>& docs, WORD settings = BASE)
    {
        WriteWinIni(settings);
        WriteFolder("LETTERS.KOV", docs);
        Start("LETTERS.KOV");
    }
    // The View command on the document at `index` (none clicked for -1),
    // answering what the viewer showed.
    Shown ViewAt(int index)
    {
        if (index >= 0) ClickRow(index);
        Shown shown;
        TestOnDialog("VIEWBOX", [&shown](TestDialog& d) {
            shown = ShownIn(d);
            d.click(IDC_AFFIRM);
        });
        EXPECT_TRUE(TestMenuCommand(programState.mainWindow, IDM_VIEW));
        return shown;
    }
};

TEST_F(ViewTest, StepsThroughThePickedDocumentsWithinTheList)
{
    StartOn(NumberedDocuments(4));
    TestOnDialog("SRCHBOX", [](TestDialog& d) {
        d.type(IDC_SRCH_TEXT, "");
        d.click(IDC_SRCH_FIND);
        for (int line : {0, 1, 3}) d.select(IDC_SRCH_LIST, line);
        d.click(IDC_SRCH_VIEW);
    });
    std::vector<Shown> shown;
    TestOnDialog("VIEWBOX", [&shown](TestDialog& d) {
        shown.push_back(ShownIn(d));
        for (int button : {IDC_VIEW_PREV, IDC_VIEW_NEXT, IDC_VIEW_NEXT, IDC_VIEW_NEXT, IDC_VIEW_PREV}) {
            d.click(button);
            shown.push_back(ShownIn(d));
        }
        d.click(IDC_CANCELBTN);
    });
    int blocks = KernelLiveBlocks();
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SEARCH));
    auto at = [](int position, int id) {
        return Shown{"View Document - " + std::to_string(position) + " of 3",
                     Line(id, "To " + std::to_string(id)),
                     {"Document " + std::to_string(id)}};
    };
    EXPECT_EQ(shown, (std::vector<Shown>{at(1, 1), at(1, 1), at(2, 2), at(3, 4), at(3, 4), at(2, 2)}));
    EXPECT_EQ(KernelLiveBlocks(), blocks) << "the viewer frees its list";
    EXPECT_EQ(TakeChosenDocs(), 0u) << "the viewer took its list";
}

TEST_F(ViewTest, TheViewerShowsItsOwnTextsWhereADocumentHasNone)
{
    // A Word document keeps its text length at byte 52 and its text from byte 384.
    std::string word(400, '\0');
    word.replace(384, 16, "Word main text\r\n");
    std::string wordEmpty = word;
    word[52] = 14;
    std::vector<FolderDocument> docs = {
        {"Deleted", "", "", "GONE    TXT", "Gone text\n", 0x0001},
        {"External", "", "", "FAR     TXT", "ARCHIVE1:\\LETTERS\\", 0x0002},
        {"Empty", "", "", "EMPTY   TXT", "", 0},
        {"Word", "", "", "LETTER  doc", word, 0},
        {"Word, no text", "", "", "MEMO    DOC", wordEmpty, 0},
        {"Lines", "", "", "NOTES   TXT", "first\r\n\r\n\tsecond\n\n\nthird", 0},
    };
    const std::vector<std::string> expected[] = {
        {".... Text not available, document deleted ...."},
        {".... Document is on an External Volume ....", "ARCHIVE1:\\LETTERS\\"},
        {".... Document Deleted ...."},
        {"Word main text"},
        {".... Document Deleted ...."},
        {"first", "\tsecond", "third"},
    };
    StartOn(docs);
    for (int k = 0; k < (int)docs.size(); k++) {
        Shown shown = ViewAt(k);
        EXPECT_EQ(shown.lines, expected[k]) << docs[k].to;
        EXPECT_EQ(shown.line, Line(k + 1, docs[k].to)) << docs[k].to;
        EXPECT_EQ(shown.caption, "View Document - 1 of 1");
    }
}

// Lines that do not fit are broken back at a blank, which is dropped, or cut
// where there is none; no other character is lost.
TEST_F(ViewTest, LongLinesAreCutToTheListBoxWithoutLosingACharacter)
{
    std::string letters;
    for (int k = 0; k < 300; k++) letters += (char)('a' + k % 26);
    std::string words;
    for (int k = 0; k < 40; k++) words += "word" + std::to_string(k) + " ";
    StartOn({{"Long", "", "", "LONG    TXT", letters + "\n" + words + "\n", 0}});
    Shown shown = ViewAt(0);
    ASSERT_GT(shown.lines.size(), 4u);
    std::string joined;
    size_t k = 0;
    for (; k < shown.lines.size() && joined.size() < letters.size(); k++) joined += shown.lines[k];
    EXPECT_EQ(joined, letters);
    std::string rest;
    for (; k < shown.lines.size(); k++) {
        if (k + 1 < shown.lines.size()) {
            EXPECT_NE(shown.lines[k].back(), ' ') << shown.lines[k];
        }
        for (char c : shown.lines[k])
            if (c != ' ') rest += c;
    }
    std::string expected;
    for (char c : words)
        if (c != ' ') expected += c;
    EXPECT_EQ(rest, expected);
    for (const std::string& line : shown.lines) EXPECT_LT(line.size(), letters.size() / 4) << line;
}

TEST_F(ViewTest, TheViewCommandActsOnTheSelectionOrTheFirstDocument)
{
    StartOn(NumberedDocuments(3));
    EXPECT_EQ(ViewAt(-1).line, Line(1, "To 1")) << "nothing selected yet";
    EXPECT_EQ(ViewAt(2).line, Line(3, "To 3"));
}

// No folder, an empty folder, a selection past the end of the list: no
// dialog and nothing allocated.
TEST_F(ViewTest, WithNoDocumentThereNothingHappens)
{
    WriteWinIni(BASE);
    WriteFolder("EMPTY.KOV", {});
    Start("");
    int blocks = KernelLiveBlocks();
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_VIEW));
    DoubleClickRow(0);
    EXPECT_TRUE(TestDialogLog().empty());

    TestOnDialog("OpenBox", [](TestDialog& d) {
        d.type(IDC_OPEN_NAME, "EMPTY.KOV");
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_OPENFOLDER));
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_VIEW));
    indexView.selectedIndex = 5;
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_VIEW));
    EXPECT_EQ(TestDialogLog(), std::vector<std::string>{"OpenBox"});
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(KernelLiveBlocks(), blocks);
}

TEST_F(ViewTest, AListThatCannotBeAllocatedShowsTheFailureAndNothingElse)
{
    StartOn(NumberedDocuments(2));
    KernelFailAllocAt(1);
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_VIEW));
    KernelFailAllocAt(0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Crash View -  1.|Error|32"});
    EXPECT_TRUE(TestDialogLog().empty());
}

// The allocation sweep of the viewer: each allocation of the View command
// fails in turn until it gets through; every failure shows its message and
// no viewer, and no block is left behind.
TEST_F(ViewTest, EveryAllocationOfViewFailingInTurn)
{
    StartOn(NumberedDocuments(3));
    const int blocks = KernelLiveBlocks();
    int n = 1, viewed = 0;
    for (; n < 50 && !viewed; n++) {
        TestOnDialog("VIEWBOX", [&viewed](TestDialog& d) {
            viewed = 1;
            d.click(IDC_CANCELBTN);
        });
        size_t shown = Boxes().size();
        KernelFailAllocAt(n);
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_VIEW));
        KernelFailAllocAt(0);
        if (!viewed) {
            ASSERT_EQ(Boxes().size(), shown + 1) << n;
            EXPECT_EQ(Boxes().back(), "Crash View -  1.|Error|32") << n;
        }
        EXPECT_EQ(KernelLiveBlocks(), blocks) << n;
    }
    EXPECT_TRUE(viewed);
}

TEST_F(ViewTest, TheDoubleClickViewsWhileViewIsChosen)
{
    StartOn(NumberedDocuments(3), BASE | SF_DBLCLK_VIEW);
    Shown shown;
    TestOnDialog("VIEWBOX", [&shown](TestDialog& d) {
        shown = ShownIn(d);
        d.click(IDC_CANCELBTN);
    });
    DoubleClickRow(1);
    EXPECT_EQ(shown, (Shown{"View Document - 1 of 1", Line(2, "To 2"), {"Document 2"}}));
    EXPECT_FALSE(Exists("DOC2.TXT"));
}

TEST_F(ViewTest, TheDoubleClickExtractsAtOnceWhileExtractIsChosen)
{
    std::vector<FolderDocument> docs = NumberedDocuments(3);
    docs[2].flags = 0x0001;
    StartOn(docs, BASE | SF_DBLCLK_EXTRACT);
    DoubleClickRow(1);
    EXPECT_EQ(ReadFile("DOC2.TXT"), "Document 2\n");
    const std::string told =
        "Document extracted to " + (std::filesystem::current_path() / "DOC2.TXT").string() + "|Extract Document|0";
    EXPECT_EQ(Boxes(), std::vector<std::string>{told});
    DoubleClickRow(2);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{told, "Document deleted, text not available|Error|48"}));
    EXPECT_FALSE(Exists("DOC3.TXT"));
    for (const std::string& name : TestDialogLog()) EXPECT_NE(name, "VIEWBOX");
}

// The viewer shows a UTF-8 and a Windows-1252 text, with LF or CR LF line
// ends, as the same characters.
TEST_F(ViewTest, BothEncodingsViewAsTheSameCharacters)
{
    std::vector<FolderDocument> docs = {
        {"UTF-8 LF", "", "", "ONE     TXT", "M\xc3\xbcller Caf\xc3\xa9\n\xe2\x82\xac 5\n", 0},
        {"UTF-8 CR LF", "", "", "TWO     TXT", "M\xc3\xbcller Caf\xc3\xa9\r\n\xe2\x82\xac 5\r\n", 0},
        {"ANSI LF", "", "", "THREE   TXT", "M\xfcller Caf\xe9\n\x80 5\n", 0},
        {"ANSI CR LF", "", "", "FOUR    TXT", "M\xfcller Caf\xe9\r\n\x80 5\r\n", 0},
    };
    StartOn(docs);
    for (int k = 0; k < (int)docs.size(); k++)
        EXPECT_EQ(ViewAt(k).lines, (std::vector<std::string>{"M\xc3\xbcller Caf\xc3\xa9", "\xe2\x82\xac 5"}))
            << docs[k].to;
}

}  // namespace

// The viewer opens on its text: Enter is Ok, so Search comes back; Escape
// is Cancel, and the Search command ends.
TEST_F(ViewTest, OpensOnItsTextWhereEnterIsOkAndEscapeCancel)
{
    StartOn(NumberedDocuments(2));
    for (int key : {VK_RETURN, VK_ESCAPE}) {
        size_t before = TestDialogLog().size();
        TestOnDialog("SRCHBOX", [](TestDialog& d) {
            d.type(IDC_SRCH_TEXT, "");
            d.click(IDC_SRCH_FIND);
            d.select(IDC_SRCH_LIST, 1);
            d.click(IDC_SRCH_VIEW);
        });
        int focus = 0;
        TestOnDialog("VIEWBOX", [&focus, key](TestDialog& d) {
            TestActivate(d.hwnd);
            focus = d.focus();
            d.key(key);
        });
        if (key == VK_RETURN) TestOnDialog("SRCHBOX", [](TestDialog& d) { d.click(IDC_CANCELBTN); });
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SEARCH));
        EXPECT_EQ(focus, IDC_VIEW_LIST) << key;
        std::vector<std::string> opened(TestDialogLog().begin() + (long)before, TestDialogLog().end());
        std::vector<std::string> expected = {"SRCHBOX", "VIEWBOX"};
        if (key == VK_RETURN) expected.push_back("SRCHBOX");
        EXPECT_EQ(opened, expected);
        EXPECT_TRUE(TestProblems().empty());
    }
}

// Every line of a long text is reached from the keyboard: Tab comes round to
// the text, Down and Page Down walk it to its last line.
TEST_F(ViewTest, TabReachesTheTextAndTheKeysReachItsLastLine)
{
    std::string text;
    for (int k = 1; k <= 80; k++) text += "Line " + std::to_string(k) + "\n";
    StartOn({{"Long", "", "", "LONG    TXT", text, 0}});
    std::vector<int> order;
    std::vector<int> afterDown, atEnd;
    TestOnDialog("VIEWBOX", [&](TestDialog& d) {
        TestActivate(d.hwnd);
        d.paint(IDC_VIEW_LIST);
        for (int k = 0; k < 5; k++) {
            d.key(VK_TAB);
            order.push_back(d.focus());
        }
        d.key(VK_DOWN);
        afterDown = d.selection(IDC_VIEW_LIST);
        for (int k = 0; k < 40 && (atEnd.empty() || atEnd.back() < 79); k++) {
            d.key(VK_NEXT);
            atEnd = d.selection(IDC_VIEW_LIST);
        }
        d.click(IDC_CANCELBTN);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_VIEW));
    EXPECT_EQ(order, (std::vector<int>{IDC_VIEW_PREV, IDC_VIEW_NEXT, IDC_AFFIRM, IDC_CANCELBTN, IDC_VIEW_LIST}));
    EXPECT_EQ(afterDown, std::vector<int>{1});
    EXPECT_EQ(atEnd, std::vector<int>{79});
}
