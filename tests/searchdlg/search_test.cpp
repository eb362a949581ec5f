// The Search command as a user meets it: the string, the options, the list of
// hits and what becomes of the documents picked there.
#include "resources/KOV.h"
#include <QApplication>
#include <QPushButton>
#include "tests/support/programfixture.h"
#include "tests/support/dialogs.h"

#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "platform/user/user.h"
#include "search/searchdlg.h"
#include "shell/shell.h"

namespace {

// The ID and To columns, both searches, no launching, the double click extracts.
const WORD BASE = SF_COL_ID | SF_COL_TO | SF_SEARCH_INDEX | SF_SEARCH_TEXT;

// Builds a line as the list is expected to show it: the ID right-aligned in 8 places, a blank,
// then the To text padded on the right to 20. Line(3, "To 3") is 7 blanks, "3", a blank, "To 3"
// and 16 more blanks. The padding counts bytes, so a To text with multi-byte characters needs its
// expected line written out by hand.
std::string Line(int id, const std::string& to)
{
    char line[64];
    std::snprintf(line, sizeof line, "%8d %-20s", id, to.c_str());
    return line;
}

// Leaves the dialog open, so a handler can call it again for a second search, or read the caption
// and the list right after it. An empty text is typed as well and replaces what stood in the
// field.
void Find(TestDialog& d, const char* text)
{
    d.type(IDC_SRCH_TEXT, text);
    d.click(IDC_SRCH_FIND);
}

class SearchTest : public ProgramTest {
protected:
    // Both files are written before Start, since the program takes its settings and its folder
    // from them as it starts. A test that needs other options passes its own settings instead of
    // changing them afterwards.
    void StartOn(const std::vector<FolderDocument>& docs, WORD settings = BASE)
    {
        WriteWinIni(settings);
        WriteFolder("LETTERS.KOV", docs);
        Start("LETTERS.KOV");
    }
    // Every dialog handler has to be registered before this call: the dialogs run inside the menu
    // command, and the tests read what the handlers gathered once it returns. A failing ASSERT in
    // here leaves only this helper, so the expectations after the call still run.
    void Search()
    {
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SEARCH));
    }
};

TEST_F(SearchTest, ExtractTakesThePickedDocumentsInListOrderAndACancelStopsNoneOfTheOthers)
{
    StartOn(NumberedDocuments(5));
    // Counted after the start, so that the blocks the running program holds for itself are in both
    // counts and only what the command leaves behind would differ.
    int blocks = KernelLiveBlocks();
    TestOnDialog("SRCHBOX", [](TestDialog& d) {
        Find(d, "");
        d.select(IDC_SRCH_LIST, 4);
        d.select(IDC_SRCH_LIST, 0);
        d.select(IDC_SRCH_LIST, 2);
        d.click(IDC_AFFIRM);
    });
    std::vector<std::string> ids;
    // One handler for each expected extraction, used in the order registered: document 1 is
    // extracted, 3 is cancelled, 5 is extracted. The answer is captured by value because the loop
    // variable is gone by the time the handler runs; ids outlives Search, so a reference will do.
    for (int answer : {IDC_AFFIRM, IDC_CANCELBTN, IDC_AFFIRM})
        TestOnDialog("EXTRACT", [&ids, answer](TestDialog& d) {
            ids.push_back(d.text(IDC_EX_ID));
            d.click(answer);
        });
    Search();
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "3", "5"}));
    EXPECT_EQ(ReadFile("DOC1.TXT"), "Document 1\n");
    // The cancelled document leaves no file, while DOC5.TXT, which comes after it, is still
    // written.
    EXPECT_FALSE(Exists("DOC3.TXT"));
    EXPECT_EQ(ReadFile("DOC5.TXT"), "Document 5\n");
    EXPECT_EQ(TestDialogLog(), (std::vector<std::string>{"SRCHBOX", "EXTRACT", "EXTRACT", "EXTRACT"}));
    EXPECT_EQ(KernelLiveBlocks(), blocks) << "the list of picked documents is freed";
    EXPECT_EQ(programState.CurrentDocument, 0u);
    EXPECT_EQ(TakeChosenDocs(), 0u);
}

TEST_F(SearchTest, DoubleClickOnALineExtractsLikeTheExtractButton)
{
    StartOn(NumberedDocuments(3));
    TestOnDialog("SRCHBOX", [](TestDialog& d) {
        Find(d, "Subject 2");
        d.doubleClick(IDC_SRCH_LIST, 0);
    });
    std::vector<std::string> ids;
    TestOnDialog("EXTRACT", [&ids](TestDialog& d) {
        // The ID is read before the click, while the dialog is still there; Cancel then ends the
        // extraction.
        ids.push_back(d.text(IDC_EX_ID));
        d.click(IDC_CANCELBTN);
    });
    Search();
    EXPECT_EQ(ids, std::vector<std::string>{"2"});
}

// The viewer's Ok brings Search back with nothing of the last search in it,
// its options read anew; its Cancel and its close box end the command.
// The hits and the viewer's heading are document lines: their columns line
// up only in the fixed font, and the hits scroll sideways.
TEST_F(SearchTest, HitsAndTheViewersHeadingAreInTheFixedFont)
{
    StartOn(NumberedDocuments(2), BASE & ~SF_SEARCH_TEXT);
    // Each flag starts at the value that fails its expectation, so a handler that never runs
    // cannot pass the test. The label serves as the counter-check: it must not be in the fixed
    // font.
    bool hitsFixed = false, hitsSideways = false, headingFixed = false, labelFixed = true;
    TestOnDialog("SRCHBOX", [&](TestDialog& d) {
        Find(d, "To 2");
        hitsFixed = d.fixedPitch(IDC_SRCH_LIST);
        hitsSideways = d.scrollsSideways(IDC_SRCH_LIST);
        labelFixed = d.fixedPitch(IDC_SRCH_LABEL);
        d.select(IDC_SRCH_LIST, 0);
        d.click(IDC_SRCH_VIEW);
    });
    TestOnDialog("VIEWBOX", [&](TestDialog& d) {
        headingFixed = d.fixedPitch(IDC_VIEW_LINE);
        d.click(IDC_CANCELBTN);
    });
    Search();
    EXPECT_TRUE(hitsFixed);
    EXPECT_TRUE(hitsSideways);
    EXPECT_TRUE(headingFixed);
    EXPECT_FALSE(labelFixed);
}

// The viewer cuts a document's lines to the width its list box has beside
// the scroll bar that a long text brings, so no line end hides under it.
TEST_F(SearchTest, TheViewersLinesEndBesideItsScrollBar)
{
    std::vector<FolderDocument> docs = NumberedDocuments(1);
    // The numbered text is replaced by 200 lines of 69 characters in wide letters, enough both to
    // bring the scroll bar and to be wider than the box.
    docs[0].bytes.clear();
    for (int line = 0; line < 200; line++)
        docs[0].bytes += "WWWW MMMM WWWW MMMM WWWW MMMM WWWW MMMM WWWW MMMM WWWW MMMM WWWW MMMM\r\n";
    StartOn(docs, BASE & ~SF_SEARCH_TEXT);
    bool fit = false;
    int lines = 0;
    TestOnDialog("SRCHBOX", [](TestDialog& d) {
        Find(d, "To 1");
        d.select(IDC_SRCH_LIST, 0);
        d.click(IDC_SRCH_VIEW);
    });
    TestOnDialog("VIEWBOX", [&](TestDialog& d) {
        // Pending events are handled first, so that the lines are measured only after them.
        TestProcessEvents();
        lines = (int)d.lines(IDC_VIEW_LIST).size();
        fit = d.linesFit(IDC_VIEW_LIST);
        d.click(IDC_CANCELBTN);
    });
    Search();
    // More lines shown than the 200 stored proves that some were broken; without this, the fit
    // alone could hold for lines that never needed cutting.
    EXPECT_GT(lines, 200);
    EXPECT_TRUE(fit);
}

TEST_F(SearchTest, TheViewersOkOpensSearchAfreshAndItsCancelEnds)
{
    struct Case {
        const char* how;
        std::vector<std::string> dialogs;
    };
    // Started once for all three cases, so the settings and the dialog log carry over from one
    // case to the next. That is why each case compares only the log entries added since its own
    // start.
    StartOn(NumberedDocuments(3), BASE & ~SF_SEARCH_TEXT);
    for (const Case& c :
         {Case{"ok", {"SRCHBOX", "VIEWBOX", "SRCHBOX"}}, Case{"cancel", {"SRCHBOX", "VIEWBOX"}},
          Case{"close box", {"SRCHBOX", "VIEWBOX"}}}) {
        size_t before = TestDialogLog().size();
        TestOnDialog("SRCHBOX", [](TestDialog& d) {
            Find(d, "To 3");
            // Clicked after Find and before View: the hits stay in the list, and the changed
            // option is what the reopened dialog is later checked for.
            d.click(IDC_SRCH_MATCHCASE);
            d.select(IDC_SRCH_LIST, 0);
            d.click(IDC_SRCH_VIEW);
        });
        std::string shown;
        TestOnDialog("VIEWBOX", [&](TestDialog& d) {
            // Caption and heading are taken before the button is pressed, because each of the
            // three answers ends the viewer.
            shown = d.caption() + "|" + d.text(IDC_VIEW_LINE);
            if (std::string(c.how) == "ok")
                d.click(IDC_AFFIRM);
            else if (std::string(c.how) == "cancel")
                d.click(IDC_CANCELBTN);
            else
                d.close();
        });
        std::string again;
        // Only Ok brings a second Search dialog, so only that case gets a second handler; it
        // cancels, which ends the command.
        if (c.dialogs.size() == 3)
            TestOnDialog("SRCHBOX", [&again](TestDialog& d) {
                again = d.caption() + "|" + d.text(IDC_SRCH_TEXT) + "|" +
                        std::to_string(d.lines(IDC_SRCH_LIST).size()) + "|" +
                        std::to_string(d.checked(IDC_SRCH_MATCHCASE));
                d.click(IDC_CANCELBTN);
            });
        Search();
        EXPECT_EQ(shown, "View Document - 1 of 1|" + Line(3, "To 3")) << c.how;
        if (c.dialogs.size() == 3) {
            // In order: a caption without a count, an empty string field, no lines in the list,
            // and Match Upper/Lower Case marked. The text and hits are gone, but the option
            // clicked before View has been kept.
            EXPECT_EQ(again, "Search||0|1");
        }
        EXPECT_EQ(std::vector<std::string>(TestDialogLog().begin() + before, TestDialogLog().end()),
                  c.dialogs)
            << c.how;
        EXPECT_EQ(TakeChosenDocs(), 0u) << c.how << ": no list is left waiting";
    }
}

TEST_F(SearchTest, AnEmptyStringFindsEveryDocumentThatIsNotDeleted)
{
    std::vector<FolderDocument> docs = NumberedDocuments(4);
    // Bit 0x0001 marks document 2 as deleted. It is skipped by the search and not counted, so the
    // caption says 3 and the list runs 1, 3, 4.
    docs[1].flags = 0x0001;
    StartOn(docs, BASE & ~SF_SEARCH_TEXT);
    std::string caption;
    std::vector<std::string> lines;
    TestOnDialog("SRCHBOX", [&](TestDialog& d) {
        Find(d, "");
        caption = d.caption();
        lines = d.lines(IDC_SRCH_LIST);
        d.click(IDC_CANCELBTN);
    });
    Search();
    EXPECT_EQ(caption, "Search - Found 3");
    EXPECT_EQ(lines, (std::vector<std::string>{Line(1, "To 1"), Line(3, "To 3"), Line(4, "To 4")}));
}

// Where the string is looked for: the index texts, the stored text, or
// neither (only the no-match line then).
TEST_F(SearchTest, TheSearchBoxesChooseWhereTheStringIsLookedFor)
{
    struct Case {
        std::vector<int> clicks;  // from both boxes marked
        const char* text;
        std::vector<std::string> lines;
    };
    // The numbered documents hold "Document 2" only in their text and "To 2" in their index, so
    // each string tells which place was searched. With both boxes cleared even the empty string,
    // which otherwise finds every document, finds nothing.
    const Case cases[] = {
        {{}, "Document 2", {Line(2, "To 2")}},
        {{IDC_SRCH_DOCTEXT}, "Document 2", {".... No Match ...."}},
        {{IDC_SRCH_INDEX}, "Document 2", {Line(2, "To 2")}},
        {{IDC_SRCH_INDEX}, "To 2", {".... No Match ...."}},
        {{IDC_SRCH_INDEX, IDC_SRCH_DOCTEXT}, "", {".... No Match ...."}},
    };
    StartOn(NumberedDocuments(3));
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        std::vector<int> focus;
        TestOnDialog("SRCHBOX", [&](TestDialog& d) {
            TestProcessEvents();  // the dialog becomes the active window
            for (int id : c.clicks) {
                d.click(id);
                // The focus is noted after every click on a box, not only after Find, since each
                // must hand it back to the string field.
                focus.push_back(d.focus());
            }
            Find(d, c.text);
            focus.push_back(d.focus());
            lines = d.lines(IDC_SRCH_LIST);
            // The same boxes are clicked again to mark them as before. The options outlive Cancel,
            // so without this the next case would not start from both boxes marked.
            for (int id : c.clicks) d.click(id);
            d.click(IDC_CANCELBTN);
        });
        Search();
        EXPECT_EQ(lines, c.lines) << c.text;
        // One entry for each click and one for Find: the last case, with two clicks, expects the
        // string field three times.
        EXPECT_EQ(focus, std::vector<int>(c.clicks.size() + 1, IDC_SRCH_TEXT))
            << "the field is ready for a new string";
    }
}

TEST_F(SearchTest, MatchUpperLowerCaseDecidesAndIsKeptAfterCancel)
{
    std::vector<FolderDocument> docs = NumberedDocuments(3);
    // Without regard to case "Smith" is in all three, "Blacksmith" included, since part of a word
    // is enough. With the case matched only document 2 is left: "SMITH" and "Blacksmith" differ in
    // their letters' case.
    docs[0].to = "SMITH";
    docs[1].to = "Smith";
    docs[2].to = "Blacksmith";
    StartOn(docs, BASE & ~SF_SEARCH_TEXT);
    std::vector<std::string> found;
    // Neither 0 nor 1, so a handler that never ran is not taken for a cleared box.
    int mark = -1;
    TestOnDialog("SRCHBOX", [&](TestDialog& d) {
        Find(d, "Smith");
        found.push_back(d.caption());
        d.click(IDC_SRCH_MATCHCASE);
        mark = d.checked(IDC_SRCH_MATCHCASE);
        // The box alone does not touch the hits already listed; a new Find is made to apply it.
        Find(d, "Smith");
        found.push_back(d.caption());
        found.push_back(d.lines(IDC_SRCH_LIST).at(0));
        // Leaves by Escape, so the expectations below show that the option is kept even when the
        // dialog is not ended with View or Extract.
        d.key(VK_ESCAPE);
    });
    Search();
    EXPECT_EQ(found, (std::vector<std::string>{"Search - Found 3", "Search - Found 1", Line(2, "Smith")}));
    EXPECT_EQ(mark, 1);
    EXPECT_EQ(optionState.SettingsFlags, (BASE & ~SF_SEARCH_TEXT) | SF_MATCH_CASE);
    char value[16];
    // The option must have reached WIN.INI as well as memory. The value is stored as a decimal
    // number; a WORD has at most 5 digits, so 16 bytes are ample.
    GetProfileString("KOV", "SETTINGS", "", value, sizeof value);
    EXPECT_EQ(std::string(value), std::to_string(optionState.SettingsFlags));
}

TEST_F(SearchTest, TheBoxesShowTheirOptionsAndDeleteIfNotModifiedNeverMarks)
{
    StartOn(NumberedDocuments(1), BASE | SF_LAUNCH);
    std::vector<int> marks;
    TestOnDialog("SRCHBOX", [&](TestDialog& d) {
        for (int id :
             {IDC_SRCH_INDEX, IDC_SRCH_DOCTEXT, IDC_SRCH_MATCHCASE, IDC_SRCH_LAUNCH, IDC_SRCH_NOTMODIFIED})
            marks.push_back(d.checked(id));
        d.click(IDC_SRCH_LAUNCH);
        d.click(IDC_SRCH_NOTMODIFIED);
        for (int id : {IDC_SRCH_LAUNCH, IDC_SRCH_NOTMODIFIED}) marks.push_back(d.checked(id));
        d.click(IDC_CANCELBTN);
    });
    Search();
    // The first five are the boxes as opened: index, text and launch marked, match case and the
    // last one not. The final two are read after the clicks: launch has gone from 1 to 0, while
    // the other stays 0 although it was clicked.
    EXPECT_EQ(marks, (std::vector<int>{1, 1, 0, 1, 0, 0, 0}));
    // Exactly BASE: the launch bit is cleared, and the click on the box that never marks has set
    // no bit of its own.
    EXPECT_EQ(optionState.SettingsFlags, BASE);
}

// View or Extract with no document picked (no line, or only the no-match
// line) keeps the dialog up and says how to pick; the keys go to the list,
// and neither the extraction nor the viewer comes up.
TEST_F(SearchTest, ViewOrExtractWithNothingPickedStaysAndSaysHowToPick)
{
    StartOn(NumberedDocuments(2));
    struct Case {
        const char* find;
        int line;  // the line picked, -1 for none
        int button;
    };
    const Case cases[] = {
        {"", -1, IDC_AFFIRM},
        {"", -1, IDC_SRCH_VIEW},
        {"no such words", 0, IDC_AFFIRM},
        {"no such words", 0, IDC_SRCH_VIEW},
    };
    for (const Case& c : cases) {
        size_t dialogs = TestDialogLog().size();
        size_t boxes = TestMessageBoxLog().size();
        std::string caption;
        int focus = 0;
        TestOnDialog("SRCHBOX", [&](TestDialog& d) {
            TestActivate(d.hwnd);
            Find(d, c.find);
            if (c.line >= 0) d.select(IDC_SRCH_LIST, c.line);
            d.click(c.button);
            // Read after the button was clicked, and expected not to be empty, which shows that
            // the dialog is still there to answer.
            caption = d.caption();
            focus = d.focus();
            d.click(IDC_CANCELBTN);
        });
        Search();
        SCOPED_TRACE(std::string(c.find) + " " + std::to_string(c.button));
        EXPECT_FALSE(caption.empty()) << "the dialog stays up";
        EXPECT_EQ(focus, IDC_SRCH_LIST);
        // An ASSERT, because the next line looks at the last box: with none added, that would be
        // the box of an earlier case, or no element at all.
        ASSERT_EQ(TestMessageBoxLog().size(), boxes + 1);
        EXPECT_EQ(TestMessageBoxLog().back().text,
                  "No document picked. Pick one in the list (Space or a click), then View or Extract.");
        ASSERT_EQ(TestDialogLog().size(), dialogs + 1) << "no extraction, no viewer";
        EXPECT_EQ(TestDialogLog().back(), "SRCHBOX");
        EXPECT_EQ(TakeChosenDocs(), 0u);
        EXPECT_TRUE(TestProblems().empty());
    }
}

TEST_F(SearchTest, ASecondFindEmptiesTheListAndCountsItsLinesAfresh)
{
    StartOn(NumberedDocuments(3));
    std::vector<std::string> lines;
    TestOnDialog("SRCHBOX", [&lines](TestDialog& d) {
        Find(d, "");
        Find(d, "Document 3");
        lines = d.lines(IDC_SRCH_LIST);
        d.select(IDC_SRCH_LIST, 0);
        d.click(IDC_AFFIRM);
    });
    std::string id;
    TestOnDialog("EXTRACT", [&id](TestDialog& d) {
        id = d.text(IDC_EX_ID);
        d.click(IDC_CANCELBTN);
    });
    Search();
    EXPECT_EQ(lines, std::vector<std::string>{Line(3, "To 3")});
    EXPECT_EQ(id, "3") << "line 0 is the hit of the second Find";
}

// A block that cannot be had while picking keeps the dialog open, so the user
// can try again; nothing is left allocated.
TEST_F(SearchTest, APickThatCannotBeAllocatedKeepsTheDialogOpen)
{
    struct Case {
        int button;
        int failAt;
        const char* box;
    };
    // failAt counts allocations from the click on: 1 fails the first, 2 lets the first succeed and
    // fails the second. The second is a global block for Extract and a local one for View, hence
    // the different messages.
    const Case cases[] = {
        {IDC_AFFIRM, 1, "Crash Seach: ?Local Alloc Failed -  2.|Error|32"},
        {IDC_AFFIRM, 2, "Crash Search: ?Global Alloc Failed -  3.|Error|32"},
        {IDC_SRCH_VIEW, 1, "Crash Seach: ?Local Alloc Failed -  2.|Error|32"},
        {IDC_SRCH_VIEW, 2, "Crash Search: ?Local Alloc Failed -  3.|Error|32"},
    };
    StartOn(NumberedDocuments(2));
    for (const Case& c : cases) {
        size_t boxes = Boxes().size();
        size_t dialogs = TestDialogLog().size();
        int blocks = KernelLiveBlocks();
        std::string after;
        TestOnDialog("SRCHBOX", [&](TestDialog& d) {
            Find(d, "");
            d.select(IDC_SRCH_LIST, 1);
            // Set only after Find and the pick, so that their allocations are not counted, and
            // switched off straight after the click, so that reading the caption and cancelling
            // run normally.
            KernelFailAllocAt(c.failAt);
            d.click(c.button);
            KernelFailAllocAt(0);
            after = d.caption();
            d.click(IDC_CANCELBTN);
        });
        Search();
        std::vector<std::string> shown = Boxes();
        EXPECT_EQ(std::vector<std::string>(shown.begin() + boxes, shown.end()),
                  std::vector<std::string>{c.box})
            << c.button << " " << c.failAt;
        EXPECT_EQ(after, "Search - Found 2") << "still open";
        // One dialog more, the Search box itself: neither an extraction nor a viewer has followed
        // the failed pick.
        EXPECT_EQ(TestDialogLog().size(), dialogs + 1);
        // Matters most where the second allocation fails: the first block was already obtained and
        // has to be given back.
        EXPECT_EQ(KernelLiveBlocks(), blocks);
    }
}

TEST_F(SearchTest, AHitThatCannotBeAllocatedStillCountsButGetsNoLine)
{
    StartOn(NumberedDocuments(3));
    std::string caption;
    std::vector<std::string> lines;
    TestOnDialog("SRCHBOX", [&](TestDialog& d) {
        // Typed separately instead of through Find, so that the failure can be set between the
        // typing and the click and strikes the first allocation of the search itself.
        d.type(IDC_SRCH_TEXT, "");
        KernelFailAllocAt(1);
        d.click(IDC_SRCH_FIND);
        KernelFailAllocAt(0);
        caption = d.caption();
        lines = d.lines(IDC_SRCH_LIST);
        d.click(IDC_CANCELBTN);
    });
    Search();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Crash Search:?Local Alloc Failed -  1.|Error|32"});
    // All three hits are counted, but document 1, whose allocation failed, has no line. The search
    // goes on after the message and lists documents 2 and 3.
    EXPECT_EQ(caption, "Search - Found 3");
    EXPECT_EQ(lines, (std::vector<std::string>{Line(2, "To 2"), Line(3, "To 3")}));
}

// Lines of the list beyond 32,767 still name their documents.
TEST_F(SearchTest, PickingReachesLinesPastThirtyTwoThousand)
{
    StartOn(NumberedDocuments(33000), BASE & ~SF_SEARCH_TEXT);
    TestOnDialog("SRCHBOX", [](TestDialog& d) {
        Find(d, "");
        d.select(IDC_SRCH_LIST, 32999);
        d.select(IDC_SRCH_LIST, 32768);
        d.select(IDC_SRCH_LIST, 1);
        d.click(IDC_AFFIRM);
    });
    std::vector<std::string> ids;
    for (int k = 0; k < 3; k++)
        TestOnDialog("EXTRACT", [&ids](TestDialog& d) {
            ids.push_back(d.text(IDC_EX_ID));
            d.click(IDC_CANCELBTN);
        });
    Search();
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "32769", "33000"}));
}

// Mail whose body is base64: found by the words of its text, never by the
// bytes stored.
std::vector<FolderDocument> Mails(int count)
{
    std::vector<FolderDocument> docs;
    for (int k = 1; k <= count; k++) {
        // The word the tests look for does not occur in these bytes as stored, neither in the
        // headers nor in the body, so a hit on it can only come from decoding the body.
        std::string bytes =
            "From: a@example.org\r\nTo: b@example.org\r\nSubject: Lease\r\n"
            "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n"
            "RGVhciBBbm5hLCB0aGUgd2FyZWhvdXNlIGlzIGxldC4K\r\n";
        docs.push_back({"To " + std::to_string(k), "", "", "MAIL" + std::to_string(k) + "   EML", bytes, 0});
    }
    return docs;
}

TEST_F(SearchTest, DocumentTextOfMailIsItsDecodedBody)
{
    // The index search is left out, so every hit has to come from the document text.
    StartOn(Mails(2), SF_COL_ID | SF_COL_TO | SF_SEARCH_TEXT);
    std::vector<std::string> found, bytes;
    TestOnDialog("SRCHBOX", [&](TestDialog& d) {
        Find(d, "warehouse");
        found = d.lines(IDC_SRCH_LIST);
        // These are the first 12 characters of the body as stored. Finding nothing shows that the
        // encoded form is not searched beside the decoded one.
        Find(d, "RGVhciBBbm5h");
        bytes = d.lines(IDC_SRCH_LIST);
        d.click(IDC_CANCELBTN);
    });
    Search();
    EXPECT_EQ(found, (std::vector<std::string>{Line(1, "To 1"), Line(2, "To 2")}));
    EXPECT_EQ(bytes, std::vector<std::string>{".... No Match ...."});
}

// Cancel while Find reads the text of many documents stops the search and
// leaves the dialog open with what was found so far.
TEST_F(SearchTest, CancelStopsAFindThatReadsText)
{
    const int count = 3000;
    StartOn(Mails(count), SF_COL_ID | SF_COL_TO | SF_SEARCH_TEXT);
    size_t lines = 0;
    bool openAfterFind = false;
    TestOnDialog("SRCHBOX", [&](TestDialog& d) {
        d.type(IDC_SRCH_TEXT, "warehouse");
        // Waiting when Find begins to read: the press of Cancel.
        PostMessage(d.hwnd, WM_COMMAND, IDC_CANCELBTN, 0);
        d.click(IDC_SRCH_FIND);
        // The waiting Cancel must have been spent on the search alone; a second one, below, is
        // needed to close the dialog.
        openAfterFind = IsWindow(d.hwnd);
        lines = d.lines(IDC_SRCH_LIST).size();
        d.click(IDC_CANCELBTN);
    });
    Search();
    EXPECT_TRUE(openAfterFind);
    EXPECT_GE(lines, 1u);
    // All 3000 mails contain the word, so a shorter list proves that the search was cut off. The
    // exact number depends on when the waiting message is noticed, hence only the two bounds.
    EXPECT_LT(lines, (size_t)count) << lines;
}

TEST_F(SearchTest, WithNoFolderOpenNothingIsFound)
{
    WriteWinIni(BASE);
    Start("");
    std::vector<std::string> lines;
    TestOnDialog("SRCHBOX", [&lines](TestDialog& d) {
        Find(d, "");
        lines = d.lines(IDC_SRCH_LIST);
        d.click(IDC_CANCELBTN);
    });
    Search();
    // A search without a folder ends like one without hits, with the no-match line and no error.
    EXPECT_EQ(lines, std::vector<std::string>{".... No Match ...."});
    EXPECT_EQ(TestDialogLog(), std::vector<std::string>{"SRCHBOX"});
}

TEST_F(SearchTest, Shot)
{
    // Adds the name and subject columns and the launch option, so that the picture shows more of
    // the dialog than the other tests use.
    StartOn(NumberedDocuments(4), BASE | SF_COL_NAME | SF_COL_SUBJECT | SF_LAUNCH);
    TestOnDialog("SRCHBOX", [](TestDialog& d) {
        Find(d, "Document");
        d.select(IDC_SRCH_LIST, 1);
        d.select(IDC_SRCH_LIST, 2);
        SaveShot(d, "SRCHBOX");
        d.click(IDC_SRCH_VIEW);
    });
    TestOnDialog("VIEWBOX", [](TestDialog& d) {
        // Two documents were picked, so Next has one to go to, and the viewer's picture shows the
        // second of them.
        d.click(IDC_VIEW_NEXT);
        SaveShot(d, "VIEWBOX");
        d.click(IDC_CANCELBTN);
    });
    Search();
    EXPECT_EQ(TestDialogLog(), (std::vector<std::string>{"SRCHBOX", "VIEWBOX"}));
}

// Typed in UTF-8, a string finds UTF-8 and Windows-1252 documents alike, in
// their index fields and their text, without regard to case.
TEST_F(SearchTest, AStringTypedInUtf8FindsBothEncodings)
{
    // The first two match in the To field, the next two in the text with a capital letter, each
    // once as UTF-8 and once as Windows-1252. The fifth must not match: "ue" is not taken for the
    // umlaut, which makes 4 hits.
    std::vector<FolderDocument> docs = {
        {"J\xc3\xbcrgen M\xc3\xbcller", "", "", "ONE     TXT", "nothing\n", 0},
        {"J\xfcrgen M\xfcller", "", "", "TWO     TXT", "nothing\n", 0},
        {"Ann", "", "", "THREE   TXT", "Herr M\xc3\x9cLLER schreibt\r\n", 0},
        {"Bob", "", "", "FOUR    TXT", "Herr M\xdcLLER schreibt\n", 0},
        {"Cy", "", "", "FIVE    TXT", "Herr Mueller\n", 0},
    };
    StartOn(docs);
    std::string caption;
    std::vector<std::string> lines;
    TestOnDialog("SRCHBOX", [&](TestDialog& d) {
        Find(d, "m\xc3\xbcller");
        caption = d.caption();
        lines = d.lines(IDC_SRCH_LIST);
        d.click(IDC_CANCELBTN);
    });
    Search();
    EXPECT_EQ(caption, "Search - Found 4");
    // The lines hold the stored bytes; the To column is padded by characters.
    EXPECT_EQ(lines, (std::vector<std::string>{"       1 J\xc3\xbcrgen M\xc3\xbcller" + std::string(7, ' '),
                                               "       2 J\xfcrgen M\xfcller" + std::string(7, ' '),
                                               Line(3, "Ann"), Line(4, "Bob")}));
}

// Each button of the dialog has its access key, Alt and the underlined
// letter; the buttons' texts are otherwise as they were.
TEST_F(SearchTest, TheButtonsHaveAccessKeys)
{
    StartOn(NumberedDocuments(1));
    std::vector<std::string> keys;
    TestOnDialog("SRCHBOX", [&keys](TestDialog& d) {
        // Goes past the test driver to the Qt widgets, since the shortcut is a property of the
        // button. The modal dialog exists only while it is being answered, so this has to be done
        // inside the handler.
        for (QPushButton* button : QApplication::activeModalWidget()->findChildren<QPushButton*>())
            keys.push_back(button->text().toStdString() + " " + button->shortcut().toString().toStdString());
        d.click(IDC_CANCELBTN);
    });
    Search();
    // Sorted so that the test does not depend on the order in which the dialog created its
    // buttons.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"&Cancel Alt+C", "&Extract Alt+E", "&Find Alt+F", "&View Alt+V"}));
}

}  // namespace

namespace {

// The hits picked without the mouse: Tab reaches the list, Space picks or
// drops the line it is on and stays there, Shift with a move picks the lines
// passed over.
TEST_F(SearchTest, HitsArePickedWithSpaceAndShiftArrows)
{
    StartOn(NumberedDocuments(5));
    int focus = 0;
    std::vector<std::vector<int>> picked;
    TestOnDialog("SRCHBOX", [&](TestDialog& d) {
        TestActivate(d.hwnd);
        Find(d, "");
        d.paint(IDC_SRCH_LIST);
        d.key(VK_TAB);
        focus = d.focus();
        // The first pair is spelled out because it gives the list its element type; the others are
        // then built from plain braces.
        for (auto [key, shift] : {std::pair{VK_SPACE, false},
                                  {VK_DOWN, false},
                                  {VK_DOWN, true},
                                  {VK_DOWN, true},
                                  {VK_SPACE, false}}) {
            d.key(key, shift);
            picked.push_back(d.selection(IDC_SRCH_LIST));
        }
        d.click(IDC_AFFIRM);
    });
    std::vector<std::string> ids;
    for (int k = 0; k < 3; k++)
        TestOnDialog("EXTRACT", [&ids](TestDialog& d) {
            ids.push_back(d.text(IDC_EX_ID));
            d.click(IDC_CANCELBTN);
        });
    Search();
    EXPECT_EQ(focus, IDC_SRCH_LIST);
    EXPECT_EQ(picked, (std::vector<std::vector<int>>{{0}, {0}, {0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2}}));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"}));
}

}  // namespace
