// The index view: its rows in the fixed font, the grey italics of a deleted
// document, scrolling both ways within its limits, and selecting with the
// mouse.
#include "tests/support/programfixture.h"

#include <QImage>

#include "platform/user/user.h"
#include "shell/shell.h"
#include "resources/KOV.h"
#include "store/store.h"

namespace {

class IndexViewStartTest : public ProgramTest {};

const QRgb white = qRgb(255, 255, 255);
const QRgb black = qRgb(0, 0, 0);
const QRgb deletedGrey = qRgb(64, 64, 64);
const QRgb background = qRgb(128, 128, 128);

// A window 40 characters wide with 10 document rows under the header.
const int columns = 40;
const int rows = 10;

class IndexViewTest : public ProgramTest {
protected:
    void StartWith(const std::vector<FolderDocument>& docs)
    {
        WriteFolder("ARCHIVE.KOV", docs);
        Start("ARCHIVE.KOV");
        cell = MainWindowCell();
        // Twice: the first paint may show a bar, which takes its room from the client area.
        for (int time = 0; time < 2; time++) {
            TestResizeClient(programState.mainWindow, columns * cell.width, (rows + 1) * cell.height);
            TestProcessEvents();
        }
        ASSERT_EQ(indexView.visibleRows, rows);
        ASSERT_EQ(indexView.clientColumns, columns);
    }

    // Screen row r of the client area (0 is the header).
    QImage Row(int r)
    {
        return TestWindowImage(programState.mainWindow)
            .copy(0, r * cell.height, columns * cell.width, cell.height);
    }

    void Click(int row)
    {
        TestClick(programState.mainWindow, 5, row * cell.height + cell.height / 2);
    }

    Cell cell{};
};

int CountColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) count++;
    return count;
}

// Where the text has ink, whatever its colour.
std::vector<bool> Ink(const QImage& image)
{
    std::vector<bool> ink;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) ink.push_back(qGray(image.pixel(x, y)) < 250);
    return ink;
}

QImage Inverted(QImage image)
{
    image.invertPixels();
    return image;
}

// A row as the selection bar shows it: inverted, but for the cell cursor's
// line (its two lowest pixel rows) under the characters first to end - 1.
QImage Selected(const QImage& row, int first, int end, int charWidth)
{
    QImage bar = Inverted(row);
    for (int y = row.height() - 2; y < row.height(); y++)
        for (int x = first * charWidth; x < end * charWidth && x < row.width(); x++)
            bar.setPixel(x, y, row.pixel(x, y));
    return bar;
}

TEST_F(IndexViewTest, HeaderAndOneRowPerDocumentOnWhiteOverTheGreyBackground)
{
    StartWith(NumberedDocuments(3));
    EXPECT_EQ(indexView.lineWidth, 124);
    EXPECT_FALSE(TestScrollBarVisible(programState.mainWindow, SB_VERT));
    EXPECT_TRUE(TestScrollBarVisible(programState.mainWindow, SB_HORZ));
    for (int r = 0; r <= 3; r++) {
        QImage row = Row(r);
        EXPECT_GT(CountColour(row, black), 0) << "row " << r;
        // Text is drawn opaque: its leading blanks are white.
        EXPECT_EQ(row.pixel(1, cell.height / 2) & 0xFFFFFF, white & 0xFFFFFF) << "row " << r;
    }
    for (int r = 4; r <= rows; r++)
        EXPECT_EQ(CountColour(Row(r), background), columns * cell.width * cell.height);
}

TEST_F(IndexViewTest, DeletedDocumentIsDrawnInDarkGreyItalics)
{
    std::vector<FolderDocument> docs = NumberedDocuments(3);
    docs[0].fileName = docs[1].fileName;
    docs[0].to = docs[1].to;
    docs[0].from = docs[1].from;
    docs[0].subject = docs[1].subject;
    docs[1].flags = FLAG_DELETED;
    StartWith(docs);
    QImage live = Row(1);
    QImage deleted = Row(2);
    EXPECT_EQ(CountColour(deleted, black), 0);
    EXPECT_GT(CountColour(deleted, deletedGrey), 0);
    EXPECT_LT(CountColour(live, deletedGrey) * 20, CountColour(live, black));
    // Rows 1 and 2 differ only in their ID; elsewhere the slant tells them apart.
    QImage liveText = live.copy(8 * cell.width, 0, (columns - 8) * cell.width, cell.height);
    QImage deletedText = deleted.copy(8 * cell.width, 0, (columns - 8) * cell.width, cell.height);
    std::vector<bool> a = Ink(liveText), b = Ink(deletedText);
    int inked = 0, differing = 0;
    for (size_t i = 0; i < a.size(); i++) {
        inked += a[i];
        differing += a[i] != b[i];
    }
    EXPECT_GT(differing, inked / 10) << "the deleted row is not slanted";
}

struct ScrollStep {
    int code;
    int pos;
    int expected;
};

TEST_F(IndexViewTest, VerticalScrollingStaysWithinTheDocuments)
{
    StartWith(NumberedDocuments(25));
    EXPECT_TRUE(TestScrollBarVisible(programState.mainWindow, SB_VERT));
    QImage eighthRow = Row(8);
    const ScrollStep steps[] = {
        {SB_LINEUP, 0, 0},          {SB_LINEDOWN, 0, 1},      {SB_PAGEDOWN, 0, 11},
        {SB_PAGEDOWN, 0, 15},       {SB_LINEDOWN, 0, 15},     {SB_TOP, 0, 0},
        {SB_BOTTOM, 0, 15},         {SB_PAGEUP, 0, 5},        {SB_PAGEUP, 0, 0},
        {SB_THUMBPOSITION, 20, 15}, {SB_THUMBPOSITION, 7, 7}, {SB_THUMBTRACK, 3, 7},
    };
    for (const ScrollStep& step : steps) {
        ASSERT_TRUE(TestScroll(programState.mainWindow, SB_VERT, step.code, step.pos));
        TestProcessEvents();
        EXPECT_EQ(indexView.topIndex, step.expected) << "code " << step.code << " pos " << step.pos;
        EXPECT_EQ(GetScrollPos(programState.mainWindow, SB_VERT), step.expected);
    }
    // Document 8 now heads the rows, under the header that stays in place.
    EXPECT_EQ(Row(1), eighthRow);
}

// The bar hides when the window grows to show every row; a bigger folder
// opened then shows it again with the thumb at the top row.
TEST_F(IndexViewTest, TheThumbOfABarShownAgainStandsAtTheTopRow)
{
    StartWith(NumberedDocuments(25));
    ASSERT_TRUE(TestScroll(programState.mainWindow, SB_VERT, SB_THUMBPOSITION, 12));
    TestProcessEvents();
    ASSERT_EQ(TestScrollBarShownPos(programState.mainWindow, SB_VERT), 12);
    TestResizeClient(programState.mainWindow, columns * cell.width, 40 * cell.height);
    TestProcessEvents();
    ASSERT_FALSE(TestScrollBarVisible(programState.mainWindow, SB_VERT));

    WriteFolder("BIG.KOV", NumberedDocuments(200));
    TestOnDialog("OpenBox", [](TestDialog& d) {
        d.type(IDC_OPEN_NAME, "BIG.KOV");
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_OPENFOLDER));
    TestProcessEvents();
    ASSERT_EQ(folderState.docCount, 200);
    ASSERT_TRUE(TestScrollBarVisible(programState.mainWindow, SB_VERT));
    EXPECT_EQ(indexView.topIndex, 0);
    EXPECT_EQ(GetScrollPos(programState.mainWindow, SB_VERT), 0);
    EXPECT_EQ(TestScrollBarShownPos(programState.mainWindow, SB_VERT), 0);
    // And it stays where the program puts it.
    ASSERT_TRUE(TestScroll(programState.mainWindow, SB_VERT, SB_LINEDOWN));
    TestProcessEvents();
    EXPECT_EQ(TestScrollBarShownPos(programState.mainWindow, SB_VERT), 1);
}

TEST_F(IndexViewTest, VerticalBarShowsWhenTheRowsAreExactlyFull)
{
    StartWith(NumberedDocuments(rows));
    EXPECT_TRUE(TestScrollBarVisible(programState.mainWindow, SB_VERT));
    ASSERT_TRUE(TestScroll(programState.mainWindow, SB_VERT, SB_LINEDOWN));
    EXPECT_EQ(indexView.topIndex, 0);
}

TEST_F(IndexViewTest, HorizontalScrollingStopsAtTheLineEndAndMovesTheHeader)
{
    StartWith(NumberedDocuments(3));
    QImage header = Row(0);
    const ScrollStep steps[] = {
        {SB_LINELEFT, 0, 0},   {SB_LINERIGHT, 0, 1},  {SB_PAGERIGHT, 0, 41},      {SB_PAGERIGHT, 0, 81},
        {SB_PAGERIGHT, 0, 84}, {SB_LINERIGHT, 0, 84}, {SB_THUMBPOSITION, 10, 84}, {SB_LINELEFT, 0, 83},
        {SB_PAGELEFT, 0, 43},  {SB_PAGELEFT, 0, 3},   {SB_PAGELEFT, 0, 0},        {SB_LINERIGHT, 0, 1},
    };
    for (const ScrollStep& step : steps) {
        ASSERT_TRUE(TestScroll(programState.mainWindow, SB_HORZ, step.code, step.pos));
        TestProcessEvents();
        EXPECT_EQ(indexView.hOffset, step.expected) << "code " << step.code;
        EXPECT_EQ(GetScrollPos(programState.mainWindow, SB_HORZ), step.expected);
    }
    // One character cut from the left of the header.
    int width = (columns - 1) * cell.width;
    EXPECT_EQ(Row(0).copy(0, 0, width, cell.height), header.copy(cell.width, 0, width, cell.height));
    // A window wider than the line needs no bar and no offset.
    TestResizeClient(programState.mainWindow, 130 * cell.width, (rows + 1) * cell.height);
    TestProcessEvents();
    EXPECT_EQ(indexView.hOffset, 0);
    EXPECT_FALSE(TestScrollBarVisible(programState.mainWindow, SB_HORZ));
}

TEST_F(IndexViewTest, ClickSelectsAndMovesTheBarWithoutTouchingOtherRows)
{
    StartWith(NumberedDocuments(5));
    std::vector<QImage> before;
    for (int r = 0; r <= rows; r++) before.push_back(Row(r));

    Click(2);
    EXPECT_EQ(indexView.selectedIndex, 1);
    EXPECT_EQ(indexView.highlightRow, 2);
    // The cell cursor stands on the ID column, characters 0 to 7.
    EXPECT_EQ(Row(2), Selected(before[2], 0, 8, cell.width));
    EXPECT_EQ(Row(3), before[3]);

    Click(4);
    EXPECT_EQ(indexView.selectedIndex, 3);
    EXPECT_EQ(Row(2), before[2]);
    EXPECT_EQ(Row(4), Selected(before[4], 0, 8, cell.width));

    // The header row and the rows below the last document select nothing.
    for (int r : {0, 6, rows}) {
        Click(r);
        EXPECT_EQ(indexView.selectedIndex, 3) << "row " << r;
        EXPECT_EQ(indexView.highlightRow, 4) << "row " << r;
    }
    EXPECT_EQ(Row(0), before[0]);
    EXPECT_EQ(Row(6), before[6]);
}

TEST_F(IndexViewTest, BarLeavesWithItsDocumentAndComesBack)
{
    StartWith(NumberedDocuments(30));
    Click(1);
    ASSERT_EQ(indexView.selectedIndex, 0);
    ASSERT_TRUE(TestScroll(programState.mainWindow, SB_VERT, SB_PAGEDOWN));
    TestProcessEvents();
    EXPECT_EQ(indexView.highlightRow, 0);
    ASSERT_TRUE(TestScroll(programState.mainWindow, SB_VERT, SB_TOP));
    TestProcessEvents();
    EXPECT_EQ(indexView.highlightRow, 1);
}

TEST_F(IndexViewStartTest, WithNoFolderOpenAClickSelectsNothing)
{
    Start();
    Cell cell = MainWindowCell();
    QImage before = TestWindowImage(programState.mainWindow);
    TestClick(programState.mainWindow, 5, cell.height + cell.height / 2);
    EXPECT_EQ(indexView.selectedIndex, -1);
    EXPECT_EQ(indexView.highlightRow, 0);
    EXPECT_EQ(TestWindowImage(programState.mainWindow), before);
}

TEST_F(IndexViewTest, NoColumnsLeaveEmptyRowsAndABarWithoutWidth)
{
    WriteFile("WIN.INI", "[KOV]\nSETTINGS=0\n");
    StartWith(NumberedDocuments(3));
    EXPECT_EQ(indexView.lineWidth, 0);
    Click(1);
    EXPECT_EQ(indexView.selectedIndex, 0);
    EXPECT_EQ(CountColour(Row(1), background), columns * cell.width * cell.height);
}

// A UTF-8 row and a Windows-1252 row of the same text look the same, also
// scrolled: the columns and the cut-off count characters, not bytes.
TEST_F(IndexViewTest, Utf8AndWindows1252RowsLookTheSame)
{
    StartWith({{"J\xc3\xbcrgen M\xc3\xbcller", "Caf\xc3\xa9", "\xe2\x80\x9cK\xc3\xb6ln\xe2\x80\x9d",
                "ONE     TXT", "x\n", 0},
               {"J\xfcrgen M\xfcller", "Caf\xe9", "\x93K\xf6ln\x94", "ONE     TXT", "x\n", 0}});
    // Past the ID column, whose numbers differ.
    auto tail = [this](int row) {
        return Row(row).copy(8 * cell.width, 0, (columns - 8) * cell.width, cell.height);
    };
    for (int offset = 0; offset <= 84; offset++) {
        ASSERT_EQ(indexView.hOffset, offset);
        EXPECT_EQ(tail(1), tail(2)) << "scrolled by " << offset;
        ASSERT_TRUE(TestScroll(programState.mainWindow, SB_HORZ, SB_LINERIGHT, 0));
        TestProcessEvents();
    }
    EXPECT_NE(tail(1), tail(3)) << "the row below is empty";
}

}  // namespace

namespace {

// The wheel scrolls three lines a notch, as the bar's arrows do, and stops
// where they stop; with Shift, or sideways, it scrolls the columns.
TEST_F(IndexViewTest, TheWheelScrollsThreeLinesANotch)
{
    StartWith(NumberedDocuments(25));
    const struct {
        int delta;
        bool shift, sideways;
        int top, offset;
    } steps[] = {
        {-WHEEL_DELTA, false, false, 3, 0},     {-2 * WHEEL_DELTA, false, false, 9, 0},
        {WHEEL_DELTA, false, false, 6, 0},      {-WHEEL_DELTA / 2, false, false, 6, 0},
        {-WHEEL_DELTA / 2, false, false, 9, 0}, {-10 * WHEEL_DELTA, false, false, 15, 0},
        {-WHEEL_DELTA, true, false, 15, 3},     {WHEEL_DELTA, true, false, 15, 0},
        {WHEEL_DELTA, false, true, 15, 3},      {20 * WHEEL_DELTA, false, false, 0, 3},
    };
    for (const auto& s : steps) {
        TestWheel(programState.mainWindow, s.delta, s.shift, s.sideways);
        EXPECT_EQ(indexView.topIndex, s.top) << s.delta << " shift " << s.shift;
        EXPECT_EQ(indexView.hOffset, s.offset) << s.delta << " shift " << s.shift;
        EXPECT_EQ(GetScrollPos(programState.mainWindow, SB_VERT), s.top);
    }
}

// The keys move the selection and keep it in view; Enter does what the
// double click does.
TEST_F(IndexViewTest, KeysMoveTheSelectionAndEnterViewsIt)
{
    StartWith(NumberedDocuments(25));
    Click(1);
    ASSERT_EQ(indexView.selectedIndex, 0);
    const struct {
        int key;
        int selected, top;
    } steps[] = {
        {VK_UP, 0, 0},     {VK_DOWN, 1, 0},    {VK_NEXT, 11, 2}, {VK_END, 24, 15},
        {VK_DOWN, 24, 15}, {VK_PRIOR, 14, 14}, {VK_HOME, 0, 0},  {VK_DOWN, 1, 0},
    };
    for (const auto& s : steps) {
        TestKey(programState.mainWindow, s.key);
        TestProcessEvents();
        EXPECT_EQ(indexView.selectedIndex, s.selected) << s.key;
        EXPECT_EQ(indexView.topIndex, s.top) << s.key;
        EXPECT_EQ(indexView.highlightRow, s.selected - s.top + 1) << s.key;
    }
    std::string viewed;
    TestOnDialog("VIEWBOX", [&viewed](TestDialog& d) {
        viewed = d.caption();
        d.key(VK_ESCAPE);
    });
    TestKey(programState.mainWindow, VK_RETURN);
    TestProcessEvents();
    EXPECT_EQ(TestDialogLog(), std::vector<std::string>{"VIEWBOX"});
    EXPECT_EQ(TestProblems(), std::vector<std::string>{});
}

// Left and Right move the cell cursor along the columns of the selected
// row and scroll the columns just enough to show it, from its start when
// it is wider than the window; the cursor is a line under its cell.
TEST_F(IndexViewTest, LeftAndRightMoveTheCellCursorAndScrollItIntoView)
{
    StartWith(NumberedDocuments(3));
    QImage unselected = Row(2);
    Click(2);
    // The columns start at 0, 8, 21, 32, 41, 62 and 83; the line is 124 wide.
    const struct {
        int key;
        int column, offset;
    } steps[] = {
        {VK_LEFT, 0, 0},   {VK_RIGHT, 1, 0},  {VK_RIGHT, 2, 0},  {VK_RIGHT, 3, 1}, {VK_RIGHT, 4, 22},
        {VK_RIGHT, 5, 43}, {VK_RIGHT, 6, 83}, {VK_RIGHT, 6, 83}, {VK_LEFT, 5, 62}, {VK_LEFT, 4, 41},
        {VK_LEFT, 3, 32},  {VK_LEFT, 2, 21},  {VK_LEFT, 1, 8},   {VK_LEFT, 0, 0},  {VK_RIGHT, 1, 0},
    };
    for (const auto& s : steps) {
        TestKey(programState.mainWindow, s.key);
        TestProcessEvents();
        EXPECT_EQ(indexView.cursorColumn, s.column) << s.key;
        EXPECT_EQ(indexView.hOffset, s.offset) << s.key;
        EXPECT_EQ(GetScrollPos(programState.mainWindow, SB_HORZ), s.offset) << s.key;
        EXPECT_EQ(indexView.selectedIndex, 1) << s.key;
    }
    // The cursor under the Name column, characters 8 to 20.
    EXPECT_EQ(Row(2), Selected(unselected, 8, 21, cell.width));
    // A click on another row takes the bar and the cursor along.
    QImage other = Row(3);
    Click(3);
    EXPECT_EQ(Row(2), unselected);
    EXPECT_EQ(Row(3), Selected(other, 8, 21, cell.width));
    EXPECT_EQ(indexView.cursorColumn, 1);
}

}  // namespace
