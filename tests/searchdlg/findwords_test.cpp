// Find Words as the user meets it, by keys alone: the hits follow each key,
// best first, with their count; Enter views the chosen hit with the words
// found inverted; the window follows a folder another writer changes.
#include <cstdlib>
#include <memory>

#include "resources/KOV.h"
#include "tests/support/files.h"
#include "tests/support/kovrun.h"
#include "tests/support/programfixture.h"

#include "platform/user/user.h"
#include "search/searchdlg.h"
#include "state/state.h"
#include "store/store.h"

#include <QImage>

namespace {

class FindWordsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        cache.reset(new ScopedEnv("XDG_CACHE_HOME", Path("cache").c_str()));
        WriteWinIni(SF_COL_ID | SF_COL_TO);
        WriteFolder("LETTERS.KOV",
                    {{"Ann", "Bob", "Toner order", "TONER   TXT",
                      "Toner cartridges: we need toner cartridges, and more toner cartridges.\n", 0},
                     {"Cy", "", "Boiler", "BOILER  TXT", "La chaudi\xc3\xa8re est r\xc3\xa9par\xc3\xa9" "e.\n", 0},
                     {"Di", "", "Ink", "INK     TXT", "The cartridges of ink.\n", 0},
                     {"Gone", "", "Toner too", "GONE    TXT", "toner\n", 0x0001}});
        Start("LETTERS.KOV");
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        cache.reset();
    }
    std::unique_ptr<ScopedEnv> cache;
};

// The IDs the hit list begins its lines with.
std::vector<int> HitIds(const TestDialog& d)
{
    std::vector<int> ids;
    for (const std::string& line : d.lines(IDC_FIND_LIST)) ids.push_back(std::atoi(line.c_str()));
    return ids;
}

// The hits once the list shows these documents, in this order.
std::vector<std::string> HitsOnceShown(TestDialog& d, const std::vector<int>& ids)
{
    EXPECT_TRUE(TestWaitFor([&] { return HitIds(d) == ids; })) << d.text(IDC_FIND_COUNT);
    return d.lines(IDC_FIND_LIST);
}

bool Indexed(TestDialog& d)
{
    return TestWaitFor([&] { return d.text(IDC_FIND_COUNT) != "Indexing..."; });
}

int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            if (qGray(image.pixel(x, y)) < 100) dark++;
    return dark;
}

TEST_F(FindWordsTest, TheHitsFollowEachKeyBestFirstWithTheirCount)
{
    std::vector<std::vector<std::string>> seen;
    std::vector<std::string> counts;
    TestOnDialog("FINDBOX", [&](TestDialog& d) {
        TestProcessEvents();  // the dialog becomes the active window
        EXPECT_EQ(d.caption(), "Find Words");
        EXPECT_EQ(d.focus(), IDC_FIND_TEXT);
        ASSERT_TRUE(Indexed(d));
        // A word being typed finds the words it begins.
        d.type(IDC_FIND_TEXT, "cartr");
        seen.push_back(HitsOnceShown(d, {1, 3}));
        counts.push_back(d.text(IDC_FIND_COUNT));
        // Words in any order; the document with them three times first.
        d.type(IDC_FIND_TEXT, "cartridges toner");
        seen.push_back(HitsOnceShown(d, {1}));
        counts.push_back(d.text(IDC_FIND_COUNT));
        // Accents folded; a deleted document is never found.
        d.type(IDC_FIND_TEXT, "chaudiere");
        seen.push_back(HitsOnceShown(d, {2}));
        d.type(IDC_FIND_TEXT, "nowhere");
        seen.push_back(HitsOnceShown(d, {}));
        counts.push_back(d.text(IDC_FIND_COUNT));
        d.key(VK_ESCAPE);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_FINDWORDS));
    ASSERT_EQ(seen.size(), 4u);
    ASSERT_EQ(seen[0].size(), 2u);
    EXPECT_EQ(seen[0][0].substr(0, 5), "    1");
    EXPECT_NE(seen[0][0].find("Toner order"), std::string::npos) << seen[0][0];
    EXPECT_NE(seen[0][0].find("Toner cartridges"), std::string::npos) << "the snippet: " << seen[0][0];
    EXPECT_EQ(counts, (std::vector<std::string>{"2 documents", "1 document", "No document"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FindWordsTest, EnterViewsTheChosenHitWithItsWordsInverted)
{
    std::vector<std::string> viewed;
    int marked = 0, plain = 0;
    TestOnDialog("FINDBOX", [&](TestDialog& d) {
        ASSERT_TRUE(Indexed(d));
        d.type(IDC_FIND_TEXT, "cartridges");
        HitsOnceShown(d, {1, 3});
        TestOnDialog("VIEWBOX", [&](TestDialog& v) {
            viewed.push_back(v.caption());
            viewed.push_back(v.text(IDC_VIEW_LINE));
            marked = DarkPixels(v.image(IDC_VIEW_LIST));
            v.key(VK_ESCAPE);
        });
        // The second hit, by the arrow keys, then Enter.
        d.key(VK_TAB);
        EXPECT_EQ(d.focus(), IDC_FIND_LIST);
        d.key(VK_DOWN);
        d.key(VK_RETURN);
        EXPECT_EQ(d.focus(), IDC_FIND_LIST) << "back on the hits after the viewer";
        d.key(VK_ESCAPE);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_FINDWORDS));
    // The same document in the viewer of the View command marks nothing.
    ClickRow(2);
    TestOnDialog("VIEWBOX", [&](TestDialog& v) {
        plain = DarkPixels(v.image(IDC_VIEW_LIST));
        v.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_VIEW));
    ASSERT_EQ(viewed.size(), 2u);
    EXPECT_EQ(viewed[0], "View Document - 1 of 1");
    EXPECT_EQ(viewed[1].substr(0, 8), "       3") << viewed[1];
    EXPECT_GT(marked, plain + 100) << "the word cartridges is inverted";
}

TEST_F(FindWordsTest, HalfAQueryKeepsTheHitsOfTheLastWholeOne)
{
    std::vector<std::string> before, after;
    std::string said;
    TestOnDialog("FINDBOX", [&](TestDialog& d) {
        ASSERT_TRUE(Indexed(d));
        d.type(IDC_FIND_TEXT, "toner");
        before = HitsOnceShown(d, {1});
        d.type(IDC_FIND_TEXT, "toner AND");
        EXPECT_TRUE(TestWaitFor([&] { return d.text(IDC_FIND_COUNT) == "The words cannot be read yet"; }));
        after = d.lines(IDC_FIND_LIST);
        d.key(VK_ESCAPE);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_FINDWORDS));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FindWordsTest, TheWindowFollowsAFolderAnotherWriterChanges)
{
    WriteFile("new.txt", "Subject: Fresh toner\r\n\r\nToner for the new printer.\r\n");
    std::vector<std::string> first, then;
    TestOnDialog("FINDBOX", [&](TestDialog& d) {
        ASSERT_TRUE(Indexed(d));
        d.type(IDC_FIND_TEXT, "printer");
        first = HitsOnceShown(d, {});
        KovResult added = RunKov(dir, {"add", "LETTERS.KOV", "new.txt"});
        EXPECT_EQ(added.status, 0) << added.err;
        then = HitsOnceShown(d, {5});
        d.key(VK_ESCAPE);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_FINDWORDS));
    ASSERT_EQ(then.size(), 1u);
    EXPECT_NE(then[0].find("printer"), std::string::npos) << then[0];
    // The main window shows the new document too.
    EXPECT_EQ(folderState.docCount, 5);
}

// A text that opens with its header lines: its hit's line shows the word
// found near its start, where the list shows it, not past the list's right
// edge (the list shows about 85 characters of a line).
TEST_F(FindWordsTest, AHitsLineShowsTheWordFoundWithinTheList)
{
    WriteFile("heating.txt",
              "To: Fac\r\nFrom: Ann\r\nSubject: Heat\r\n\r\n"
              "The old furnace in the cellar needs its yearly service before winter.\r\n");
    KovResult added = RunKov(dir, {"add", "LETTERS.KOV", "heating.txt"});
    ASSERT_EQ(added.status, 0) << added.err;
    std::vector<std::string> hits;
    TestOnDialog("FINDBOX", [&](TestDialog& d) {
        ASSERT_TRUE(Indexed(d));
        d.type(IDC_FIND_TEXT, "yearly");
        hits = HitsOnceShown(d, {5});
        d.key(VK_ESCAPE);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_FINDWORDS));
    ASSERT_EQ(hits.size(), 1u);
    size_t at = hits[0].find("yearly");
    EXPECT_LT(at, 70u) << hits[0];
    EXPECT_NE(hits[0].find("needs its yearly service"), std::string::npos) << "the words around it: " << hits[0];
}

TEST_F(FindWordsTest, WithNoFolderOpenItSaysSoAndViewsNothing)
{
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_CLOSEFOLDER));
    std::string said;
    TestOnDialog("FINDBOX", [&](TestDialog& d) {
        TestProcessEvents();
        said = d.text(IDC_FIND_COUNT);
        d.type(IDC_FIND_TEXT, "toner");
        d.key(VK_RETURN);
        d.key(VK_ESCAPE);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_FINDWORDS));
    EXPECT_EQ(said, "No folder is open");
    EXPECT_EQ(TestDialogLog(), (std::vector<std::string>{"FINDBOX"})) << "no viewer came up";
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FindWordsTest, CtrlFOpensIt)
{
    bool opened = false;
    TestOnDialog("FINDBOX", [&](TestDialog& d) {
        opened = true;
        d.key(VK_ESCAPE);
    });
    // The key alone, as the menu item shows it.
    TestKey(programState.mainWindow, 'F', false, true);
    EXPECT_TRUE(opened);
}

}  // namespace
