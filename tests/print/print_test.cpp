// The printer value's splitting and the layout of the printed index: lines
// per page, the texts of each page and where they stand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "print/print.h"
#include "state/state.h"
#include "store/store.h"

namespace {

// ---- The printer value ----------------------------------------------------

struct DeviceCase {
    const char* value;
    // What SplitDeviceValue should answer: true only when all three pieces were found.
    bool complete;
    const char* device;
    const char* driver;
    const char* port;
};

// googletest finds this by its name and the argument's type, and names a failing case by its value
// instead of dumping the struct's bytes.
void PrintTo(const DeviceCase& c, std::ostream* os)
{
    *os << '"' << c.value << '"';
}

// Leading commas are skipped, and a fourth piece is ignored. The device keeps its blanks, while
// driver and port lose leading ones and end at the next, so " queue one" gives "queue". A missing
// piece comes back as an empty string.
const DeviceCase deviceCases[] = {
    {"HP LaserJet III,HPPCL,LPT1:", true, "HP LaserJet III", "HPPCL", "LPT1:"},
    {"PDF,PDF,/tmp/index.pdf", true, "PDF", "PDF", "/tmp/index.pdf"},
    {",, Office Printer ,  CUPS , queue one", true, " Office Printer ", "CUPS", "queue"},
    {"Name,drv,port,extra", true, "Name", "drv", "port"},
    {"Name,drv", false, "Name", "drv", ""},
    {"Name", false, "Name", "", ""},
    {"", false, "", "", ""},
    {",,,", false, "", "", ""},
};

class DeviceValue : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceValue, SplitsIntoDeviceDriverAndPort)
{
    const DeviceCase& c = GetParam();
    // SplitDeviceValue is not told any sizes, so each buffer needs the full DEVICE_VALUE_ROOM.
    char device[DEVICE_VALUE_ROOM], driver[DEVICE_VALUE_ROOM], port[DEVICE_VALUE_ROOM];
    EXPECT_EQ(SplitDeviceValue(c.value, device, driver, port), c.complete);
    EXPECT_STREQ(device, c.device);
    EXPECT_STREQ(driver, c.driver);
    EXPECT_STREQ(port, c.port);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceValue, ::testing::ValuesIn(deviceCases));

TEST(DeviceValueRoom, PiecesStayInTheirRoom)
{
    // Device and driver are 200 characters long, so that each is cut. The port must still be "p":
    // the cut-off rest is dropped and does not run into the next piece.
    std::string value = std::string(200, 'd') + "," + std::string(200, 'r') + ",p";
    char device[DEVICE_VALUE_ROOM], driver[DEVICE_VALUE_ROOM], port[DEVICE_VALUE_ROOM];
    EXPECT_TRUE(SplitDeviceValue(value.c_str(), device, driver, port));
    EXPECT_EQ(std::strlen(device), (size_t)DEVICE_VALUE_ROOM - 1);
    EXPECT_EQ(std::strlen(driver), (size_t)DEVICE_VALUE_ROOM - 1);
    EXPECT_STREQ(port, "p");
}

// ---- Lines per page -------------------------------------------------------

TEST(LinesPerPage, PageHeightOverLineHeightLessFour)
{
    // 660 / 10 is 66 lines, less 4 gives 62. The 9 units left over in 669 do not make another
    // line.
    EXPECT_EQ(LinesPerPage(660, 10), 62);
    EXPECT_EQ(LinesPerPage(669, 10), 62);
    EXPECT_EQ(LinesPerPage(6600, 100), 62);
    // A page too small for even one document line still moves the index on.
    EXPECT_EQ(LinesPerPage(40, 10), 1);
    // A line height of 0 counts as 1, which avoids the division by zero: 100 - 4 = 96.
    EXPECT_EQ(LinesPerPage(100, 0), 96);
}

// ---- Pages ----------------------------------------------------------------

struct PrintedText {
    // Filled in from the last BeginPage, because the text step is not told its page.
    int page;
    PrintFont font;
    int x, y;
    std::string text;
};

// Stands in for the printer: the steps get it as their context and write down each call, and the
// tests read the result.
struct Printout {
    int page = 0;
    std::vector<PrintedText> texts;
    std::vector<int> begun, ended;
    int stopAfter = 0;  // endPage answers false after this page
    // What the clock will answer at its next reading.
    struct tm now = {};
};

void BeginPage(int page, void* context)
{
    Printout* p = (Printout*)context;
    p->page = page;
    p->begun.push_back(page);
}

// Copies exactly `length` characters and does not rely on a terminator. The copy is needed because
// the record outlives the call.
void TextOut(PrintFont font, int x, int y, const char* text, int length, void* context)
{
    Printout* p = (Printout*)context;
    p->texts.push_back({p->page, font, x, y, std::string(text, length)});
}

// Notes the page even when it answers false. With stopAfter 2, page 1 gives true and page 2 false;
// with 0 no page stops the printout.
bool EndPage(int page, void* context)
{
    Printout* p = (Printout*)context;
    p->ended.push_back(page);
    return p->stopAfter == 0 || page < p->stopAfter;
}

// A clock that passes midnight between pages: 31 Dec 1999 23:59:58, then a
// second later each time it is read.
Printout* clockOwner;
// The clock step has no context argument, so it reaches the Printout through clockOwner, which
// SetUp must set first.
void TickingClock(struct tm* now)
{
    *now = clockOwner->now;
    // Moves on after the reading has been handed out, so three readings give :58, :59 and then
    // midnight.
    clockOwner->now.tm_sec++;
    if (clockOwner->now.tm_sec == 60) {
        // Clearing everything leaves January, as months count from 0, and 00:00:00. Years count
        // from 1900, so 100 is 2000, and the day has to be set because it counts from 1.
        clockOwner->now = {};
        clockOwner->now.tm_year = 100;
        clockOwner->now.tm_mday = 1;
    }
}

// Lays out the pages from the global document list with recording steps in place of a printer. The
// list is emptied before and after each test, since documents left in it would add pages to the
// next.
class PrintPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeDocList();
        printout.now.tm_year = 99;
        printout.now.tm_mon = 11;
        printout.now.tm_mday = 31;
        printout.now.tm_hour = 23;
        printout.now.tm_min = 59;
        printout.now.tm_sec = 58;
        clockOwner = &printout;
    }
    void TearDown() override
    {
        FreeDocList();
    }
    void AddDocuments(int count, WORD flags = 0)
    {
        for (int i = 0; i < count; i++) {
            DocNode node = {};
            // Numbers follow on from the list's count, so a second call would continue where the
            // first ended.
            node.docId = (WORD)(folderState.docCount + 1);
            std::snprintf(node.to, sizeof node.to, "to%d", node.docId);
            std::snprintf(node.subject, sizeof node.subject, "subject %d", node.docId);
            // Fills the 8.3 name to fixed widths without a dot: document 7 becomes "DOC7", four
            // blanks, "TXT" and one blank.
            std::snprintf(node.fileName, sizeof node.fileName, "DOC%-5dTXT ", node.docId);
            // The flags go to every second document; on an empty list those are 2, 4 and so on.
            node.flags = i % 2 ? flags : 0;
            ASSERT_EQ(AppendDocNode(&node), NODE_OK);
        }
    }
    int Print(int lineHeight, int lines, WORD columns, const char* folder = "LETTERS.KOV")
    {
        PrintLayout layout = {lineHeight, lines, columns, folder};
        PrintPageSteps steps = {BeginPage, TextOut, EndPage, TickingClock, &printout};
        // The answer is the number of pages, counting one whose end failed.
        return LayOutPrintIndex(&layout, folderState.docHead, &steps);
    }
    std::vector<PrintedText> BodyOf(int page)
    {
        std::vector<PrintedText> body;
        // The two heading lines use the header font, so what remains is one text for each
        // document.
        for (const PrintedText& t : printout.texts)
            if (t.page == page && t.font == PRINT_BODY_FONT) body.push_back(t);
        return body;
    }
    Printout printout;
};

TEST_F(PrintPages, EmptyFolderGivesNoPage)
{
    EXPECT_EQ(Print(10, 50, SF_ALL_COLUMNS), 0);
    EXPECT_TRUE(printout.begun.empty());
    EXPECT_TRUE(printout.texts.empty());
}

TEST_F(PrintPages, HundredTwentyDocumentsOnThreePages)
{
    AddDocuments(120);
    EXPECT_EQ(Print(10, 50, SF_ALL_COLUMNS), 3);
    EXPECT_EQ(printout.begun, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(printout.ended, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(BodyOf(1).size(), 50u);
    EXPECT_EQ(BodyOf(2).size(), 50u);
    EXPECT_EQ(BodyOf(3).size(), 20u);
    // Page 2 begins with document 51.
    HGLOBAL h = DocAt(50);
    char line[DOC_LINE_ROOM];
    // The expected text comes from the program's own line builder, so this checks which document
    // opens the page and not how it is formatted. DocAt counts from 0.
    BuildDocumentLine((const DocNode*)GlobalLock(h), SF_ALL_COLUMNS, line);
    GlobalUnlock(h);
    EXPECT_EQ(BodyOf(2)[0].text, line);
}

TEST_F(PrintPages, TextsAndTheirPositions)
{
    // Document 2 carries the flag, and its line is the one compared in full at the end.
    AddDocuments(70, FLAG_DELETED);
    int n = LinesPerPage(660, 10);
    ASSERT_EQ(Print(10, n, SF_COL_TO | SF_COL_SUBJECT), 2);
    std::vector<PrintedText> page1;
    for (const PrintedText& t : printout.texts)
        if (t.page == 1) page1.push_back(t);
    // Two heading lines and 62 documents; the other 8 of the 70 go to page 2.
    ASSERT_EQ(page1.size(), 2u + 62u);
    EXPECT_EQ(page1[0].text, "KOV 2.17     FOLDER - LETTERS.KOV   12/31/99 23:59:58     Page 1");
    EXPECT_EQ(page1[0].font, PRINT_HEADER_FONT);
    EXPECT_EQ(page1[0].y, 0);
    char header[DOC_LINE_ROOM];
    BuildHeaderLine(SF_COL_TO | SF_COL_SUBJECT, header);
    EXPECT_EQ(page1[1].text, header);
    EXPECT_EQ(page1[1].font, PRINT_HEADER_FONT);
    EXPECT_EQ(page1[1].y, 10);
    for (int k = 0; k < 62; k++) {
        EXPECT_EQ(page1[2 + k].x, PRINT_LEFT_MARGIN);
        // Headings stand at 0 and 10, and 20 stays blank. Document lines run from 30 to (61 + 3) *
        // 10 = 640.
        EXPECT_EQ(page1[2 + k].y, (k + 3) * 10);
    }
    EXPECT_EQ(page1.back().y, 640);
    // Deleted documents are printed like the others, just those two columns.
    EXPECT_EQ(page1[3].text, std::string(" ") + std::string("to2").append(17, ' ') + " " +
                                 std::string("subject 2").append(31, ' '));
}

TEST_F(PrintPages, DateAndTimeAreReadForEveryPage)
{
    AddDocuments(5);
    // Five documents at two lines a page make three pages, and the clock is read once for each.
    ASSERT_EQ(Print(10, 2, SF_COL_ID, "F"), 3);
    std::vector<std::string> headers;
    // Only the title line stands at y 0.
    for (const PrintedText& t : printout.texts)
        if (t.y == 0) headers.push_back(t.text);
    EXPECT_EQ(headers, (std::vector<std::string>{"KOV 2.17     FOLDER - F   12/31/99 23:59:58     Page 1",
                                                 "KOV 2.17     FOLDER - F   12/31/99 23:59:59     Page 2",
                                                 "KOV 2.17     FOLDER - F   01/01/00 00:00:00     Page 3"}));
}

TEST_F(PrintPages, FailedPageEndStopsThePrintout)
{
    AddDocuments(10);
    printout.stopAfter = 2;
    // Ten documents at three a page would need four pages. Page 2 fails at its end, so page 3 is
    // never begun.
    EXPECT_EQ(Print(10, 3, SF_COL_ID), 2);
    EXPECT_EQ(printout.begun, (std::vector<int>{1, 2}));
}

}  // namespace
