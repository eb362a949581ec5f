// The viewer's page view as the user meets it, by the keyboard: the Page
// button, the pages turned and zoomed, the search's words inverted on the
// page, a document without pages, and a viewer made larger.
#include <cstdlib>
#include <functional>

// First: its members are named as Qt's keywords are.
#include "search/search.h"

#include "resources/KOV.h"
#include "tests/support/dialogs.h"
#include "tests/support/programfixture.h"

#include "platform/user/user.h"
#include "search/searchdlg.h"
#include "shell/shell.h"

namespace {

// A PDF of `pages` letter pages, each with a red square below three lines of
// black text that name the page.
std::string LetterPdf(int pages)
{
    std::vector<std::string> objects = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", ""};
    std::string kids;
    for (int page = 1; page <= pages; page++) {
        std::string content = "1 0 0 rg 72 560 120 80 re f 0 g BT /F1 20 Tf 72 720 Td (Dear Mrs Smith,) Tj "
                              "0 -28 Td (this is page " +
                              std::to_string(page) + " of the letter.) Tj 0 -28 Td (Your account is closed.) Tj ET";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 1 0 R "
                          ">> >> /Contents " +
                          std::to_string(objects.size()) + " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); i++) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + std::to_string(objects.size()) +
           " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

bool Red(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

bool Black(QRgb p)
{
    return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60;
}

// The widest run of red pixels on any row of the image, 0 for none.
int RedWidth(const QImage& image)
{
    int widest = 0;
    for (int y = 0; y < image.height(); y++) {
        int run = 0;
        for (int x = 0; x < image.width(); x++) {
            run = Red(image.pixel(x, y)) ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    }
    return widest;
}

int BlackPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) count += Black(image.pixel(x, y));
    return count;
}

QImage PageImage(const TestDialog& d)
{
    return TestWindowImage(GetDlgItem(d.hwnd, IDC_VIEW_PAGE));
}

class PageViewTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        setenv("XDG_CACHE_HOME", Path("cache").c_str(), 1);
        std::vector<FolderDocument> docs = {
            {"Bank", "Ann", "Letter", "LETTER  PDF", LetterPdf(3), 0},
            {"Carl", "Bob", "Memo", "MEMO    TXT", "To: Carl\r\n\r\nPlain words.\r\n", 0},
            {"Dora", "Ann", "Reply", "REPLY   PDF", LetterPdf(2), 0},
        };
        WriteWinIni(SF_COL_ID | SF_COL_TO | SF_SEARCH_INDEX | SF_SEARCH_TEXT);
        WriteFolder("LETTERS.KOV", docs);
        Start("LETTERS.KOV");
    }
    void TearDown() override
    {
        unsetenv("XDG_CACHE_HOME");
        ProgramTest::TearDown();
    }
    // Waits until the Page button may be pressed and presses it by its key.
    static void ToPage(TestDialog& d)
    {
        ASSERT_TRUE(TestWaitFor([&] { return d.enabled(IDC_VIEW_PAGEMODE); }));
        d.click(IDC_VIEW_PAGEMODE);
    }
    static bool PageDrawn(const TestDialog& d)
    {
        return TestWaitFor([&] { return RedWidth(PageImage(d)) > 0; });
    }
    // The page as it stands once the worker has drawn all it was asked for
    // (the page ahead too) and the window has shown it: a busy machine may
    // show a page before its last drawing comes in.
    static QImage SettledPage(const TestDialog& d)
    {
        WaitForPageWorker();
        TestProcessEvents();
        return PageImage(d);
    }
    void View(std::function<void(TestDialog&)> handler)
    {
        TestOnDialog("VIEWBOX", [handler](TestDialog& d) {
            handler(d);
            d.click(IDC_AFFIRM);
        });
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_VIEW));
    }
};

}  // namespace

TEST_F(PageViewTest, ThePageButtonShowsThePageWhichTheKeysTurnAndZoom)
{
    std::vector<std::string> numbers;
    int fitWidth = 0, zoomedWidth = 0, smallerWidth = 0, scrolled = 0;
    bool listHidden = false, listBack = false, pageFocused = false, shownAtOnce = false;
    View([&](TestDialog& d) {
        EXPECT_FALSE(d.lines(IDC_VIEW_LIST).empty()) << "the text view comes first";
        ToPage(d);
        HWND page = GetDlgItem(d.hwnd, IDC_VIEW_PAGE);
        listHidden = !IsWindowVisible(GetDlgItem(d.hwnd, IDC_VIEW_LIST)) && IsWindowVisible(page);
        pageFocused = GetFocus() == page;
        ASSERT_TRUE(PageDrawn(d));
        numbers.push_back(d.text(IDC_VIEW_PAGENUM));
        // The next page was drawn ahead: Page Down shows it at once.
        WaitForPageWorker();
        TestProcessEvents();
        d.key(VK_NEXT);
        shownAtOnce = RedWidth(PageImage(d)) > 0;
        d.key(VK_PRIOR);
        for (int key : {VK_NEXT, VK_NEXT, VK_NEXT, VK_PRIOR, VK_HOME, VK_END, VK_HOME}) {
            d.key(key);
            numbers.push_back(d.text(IDC_VIEW_PAGENUM));
        }
        fitWidth = RedWidth(PageImage(d));
        d.key(VK_OEM_PLUS);
        ASSERT_TRUE(TestWaitFor([&] { return RedWidth(PageImage(d)) > fitWidth; }));
        zoomedWidth = RedWidth(PageImage(d));
        d.key(VK_DOWN);
        d.key(VK_DOWN);
        scrolled = GetScrollPos(page, SB_VERT);
        // The scroll bar moves the page too.
        EXPECT_TRUE(TestScroll(page, SB_VERT, SB_THUMBPOSITION, 30));
        EXPECT_EQ(GetScrollPos(page, SB_VERT), 30);
        EXPECT_TRUE(TestScroll(page, SB_VERT, SB_LINEDOWN));
        EXPECT_EQ(GetScrollPos(page, SB_VERT), 70);
        d.key(VK_OEM_MINUS);
        d.key(VK_OEM_MINUS);
        ASSERT_TRUE(TestWaitFor([&] { return RedWidth(PageImage(d)) < fitWidth; }));
        smallerWidth = RedWidth(PageImage(d));
        d.click(IDC_VIEW_PAGEMODE);
        listBack = IsWindowVisible(GetDlgItem(d.hwnd, IDC_VIEW_LIST)) && !IsWindowVisible(page) &&
                   d.focus() == IDC_VIEW_LIST;
    });
    EXPECT_TRUE(listHidden);
    EXPECT_TRUE(pageFocused);
    EXPECT_TRUE(shownAtOnce);
    EXPECT_EQ(numbers, (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3", "Page 3 of 3",
                                                 "Page 2 of 3", "Page 1 of 3", "Page 3 of 3", "Page 1 of 3"}));
    // The red square is 120 of the page's 612 points across.
    EXPECT_GT(fitWidth, 60);
    EXPECT_NEAR(zoomedWidth, fitWidth * 125 / 100, 4);
    EXPECT_NEAR(smallerWidth, fitWidth * 75 / 100, 4);
    EXPECT_EQ(scrolled, 80);
    EXPECT_TRUE(listBack);
}

TEST_F(PageViewTest, TheWordsTheSearchFoundAreInvertedOnThePage)
{
    int unmarked = 0;
    QImage plain;
    View([&](TestDialog& d) {
        ToPage(d);
        ASSERT_TRUE(PageDrawn(d));
        plain = SettledPage(d);
        unmarked = BlackPixels(plain);
    });
    TestOnDialog("SRCHBOX", [](TestDialog& d) {
        d.type(IDC_SRCH_TEXT, "ACCOUNT");
        d.click(IDC_SRCH_FIND);
        d.select(IDC_SRCH_LIST, 0);
        d.click(IDC_SRCH_VIEW);
    });
    int marked = 0;
    QImage shown;
    TestOnDialog("VIEWBOX", [&](TestDialog& d) {
        ToPage(d);
        ASSERT_TRUE(PageDrawn(d));
        // The words come after the page.
        ASSERT_TRUE(TestWaitFor([&] { return BlackPixels(SettledPage(d)) > unmarked + 400; }, 30000));
        shown = PageImage(d);
        marked = BlackPixels(shown);
        d.click(IDC_CANCELBTN);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SEARCH));
    EXPECT_GT(marked, unmarked + 400);
    // The inverted box is one word of one line: the rows that came black.
    ASSERT_EQ(shown.size(), plain.size());
    int top = shown.height(), bottom = -1;
    for (int y = 0; y < shown.height(); y++) {
        int more = 0;
        for (int x = 0; x < shown.width(); x++) more += Black(shown.pixel(x, y)) && !Black(plain.pixel(x, y));
        if (more > 30) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(bottom, top);
    EXPECT_LT(bottom - top, 30);
}

TEST_F(PageViewTest, TheWordsAWordSearchFoundAreInvertedOnThePageToo)
{
    int unmarked = 0, marked = 0;
    View([&](TestDialog& d) {
        ToPage(d);
        ASSERT_TRUE(PageDrawn(d));
        unmarked = BlackPixels(SettledPage(d));
    });
    // As Find Words hands its words to the viewer: "accounts" finds the
    // word "account" by its stem.
    WordMarks marks;
    ASSERT_TRUE(WordQueryTerms("accounts", false, &marks));
    MarkViewedWords(marks);
    View([&](TestDialog& d) {
        ToPage(d);
        ASSERT_TRUE(PageDrawn(d));
        TestWaitFor([&] { return BlackPixels(SettledPage(d)) > unmarked + 400; }, 30000);
        marked = BlackPixels(PageImage(d));
    });
    EndViewedWords();
    EXPECT_GT(marked, unmarked + 400);
}

TEST_F(PageViewTest, ADocumentWithoutPagesGreysTheToggleAndShowsItsTextAndTheNextShowsItsFirstPage)
{
    bool greyed = false, textShown = false, pageAgain = false;
    std::vector<std::string> lines;
    std::string number;
    TestOnDialog("SRCHBOX", [](TestDialog& d) {
        d.type(IDC_SRCH_TEXT, "");
        d.click(IDC_SRCH_FIND);
        for (int line : {0, 1, 2}) d.select(IDC_SRCH_LIST, line);
        d.click(IDC_SRCH_VIEW);
    });
    TestOnDialog("VIEWBOX", [&](TestDialog& d) {
        ToPage(d);
        ASSERT_TRUE(PageDrawn(d));
        d.key(VK_NEXT);
        d.click(IDC_VIEW_NEXT);
        // The count comes behind the window's back; the button stays greyed.
        WaitForPageWorker();
        TestProcessEvents();
        greyed = !d.enabled(IDC_VIEW_PAGEMODE);
        textShown = IsWindowVisible(GetDlgItem(d.hwnd, IDC_VIEW_LIST)) &&
                    !IsWindowVisible(GetDlgItem(d.hwnd, IDC_VIEW_PAGE));
        lines = d.lines(IDC_VIEW_LIST);
        // The next document has pages again: its first.
        d.click(IDC_VIEW_NEXT);
        ToPage(d);
        pageAgain = PageDrawn(d);
        number = d.text(IDC_VIEW_PAGENUM);
        d.click(IDC_CANCELBTN);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SEARCH));
    EXPECT_TRUE(greyed);
    EXPECT_TRUE(textShown);
    EXPECT_EQ(lines, (std::vector<std::string>{"To: Carl", "Plain words."}));
    EXPECT_TRUE(pageAgain);
    EXPECT_EQ(number, "Page 1 of 2");
}

TEST_F(PageViewTest, ALargerViewerShowsMoreLinesAndAWiderPage)
{
    int rows = 0, rowsLarger = 0, width = 0, widthLarger = 0;
    bool buttonsInside = false;
    View([&](TestDialog& d) {
        rows = d.rowsShown(IDC_VIEW_LIST);
        ToPage(d);
        ASSERT_TRUE(PageDrawn(d));
        width = RedWidth(PageImage(d));
        std::pair<int, int> size = d.size();
        d.resize(size.first + 200, size.second + 200);
        ASSERT_TRUE(TestWaitFor([&] { return RedWidth(PageImage(d)) > width + 20; }));
        widthLarger = RedWidth(PageImage(d));
        d.click(IDC_VIEW_PAGEMODE);
        rowsLarger = d.rowsShown(IDC_VIEW_LIST);
        // The buttons' texts are whole where they moved to (the heading's
        // line, in the fixed font, stands a little taller than its box at
        // any size).
        buttonsInside = true;
        for (const std::string& cut : d.cutTexts())
            if (cut.compare(0, 5, "4042 ") != 0) {
                buttonsInside = false;
                ADD_FAILURE() << cut;
            }
    });
    EXPECT_GT(rowsLarger, rows + 5);
    // 200 more pixels across, 120 of 612 points of them the square's.
    EXPECT_NEAR(widthLarger - width, 200 * 120 / 612, 6);
    EXPECT_TRUE(buttonsInside);
}

TEST_F(PageViewTest, TheNextDocumentShowsItsFirstPageInThePageView)
{
    std::vector<std::string> numbers;
    bool pageShown = false;
    TestOnDialog("SRCHBOX", [](TestDialog& d) {
        d.type(IDC_SRCH_TEXT, "");
        d.click(IDC_SRCH_FIND);
        for (int line : {0, 2}) d.select(IDC_SRCH_LIST, line);
        d.click(IDC_SRCH_VIEW);
    });
    TestOnDialog("VIEWBOX", [&](TestDialog& d) {
        ToPage(d);
        ASSERT_TRUE(PageDrawn(d));
        d.key(VK_END);
        numbers.push_back(d.text(IDC_VIEW_PAGENUM));
        d.click(IDC_VIEW_NEXT);
        ASSERT_TRUE(TestWaitFor([&] { return d.enabled(IDC_VIEW_PAGEMODE); }));
        pageShown = IsWindowVisible(GetDlgItem(d.hwnd, IDC_VIEW_PAGE)) && PageDrawn(d);
        numbers.push_back(d.text(IDC_VIEW_PAGENUM));
        d.click(IDC_VIEW_PREV);
        ASSERT_TRUE(TestWaitFor([&] { return d.text(IDC_VIEW_PAGENUM) == "Page 1 of 3"; }));
        numbers.push_back(d.text(IDC_VIEW_PAGENUM));
        d.click(IDC_CANCELBTN);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SEARCH));
    EXPECT_TRUE(pageShown);
    EXPECT_EQ(numbers, (std::vector<std::string>{"Page 3 of 3", "Page 1 of 2", "Page 1 of 3"}));
}
