// Printing the folder index as the user meets it: the Print command writing
// a PDF through the printer named in WIN.INI, its progress dialog and its
// Cancel, the failures, and `kov print` over the same operation.
#include "resources/KOV.h"
#include "tests/support/programfixture.h"
#include "tests/support/dialogs.h"

#include <QTimer>

#include <ctime>
#include <functional>
#include <regex>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "print/print.h"
#include "print/printdlg.h"
#include "tests/support/kovrun.h"
#include "shell/shell.h"

namespace {

// Every column: the page is as wide as the index gets, and pdftotext keeps
// the blanks of the fixed font.
const WORD BASE = SF_ALL_COLUMNS | SF_SEARCH_INDEX;

// The lines a page of this PDF printer holds by the page layout's own rule:
// the page height in device units over the line height of the printer's
// default font (tmHeight + tmExternalLeading), rounded down, less 4 for the
// two header lines and the margins.
int LinesOnAPdfPage(const std::string& probe)
{
    HDC dc = CreateDC("PDF", "Quorvane PDF", probe.c_str(), nullptr);
    // 0 makes the caller's check for more than 20 lines fail before any page is counted.
    if (!dc) return 0;
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    int pageHeight = GetDeviceCaps(dc, VERTRES);
    int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    // No document was started on this device context, so the probe file is never written; the
    // three-page test checks that.
    DeleteDC(dc);
    // The division rounds down before the 4 is taken off: a height of 3000 and lines of 50 would
    // give 60 - 4 = 56.
    return lineHeight > 0 ? pageHeight / lineHeight - 4 : 0;
}

// Naming the same page as first and last limits the output to it, and "-" sends the text to
// standard output. The path stands in single quotes for the shell, so it must not contain one.
std::string PdfText(const std::string& pdf, int page)
{
    std::string p = std::to_string(page);
    return RunCommand("pdftotext -layout -f " + p + " -l " + p + " '" + pdf + "' -").text;
}

// -1 stands for no page count found, as when there is no such file, and so differs from a PDF of 0
// pages.
int PdfPages(const std::string& pdf)
{
    std::smatch m;
    std::string info = RunCommand("pdfinfo '" + pdf + "'").text;
    return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

// The numbers of the documents whose lines a page shows.
std::vector<int> DocumentsOnPage(const std::string& text)
{
    std::vector<int> ids;
    std::istringstream lines(text);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_search(line, m, std::regex(R"(^\s*(\d+)\s+DOC(\d+)\s+TXT\s)")) && m[1] == m[2])
            ids.push_back(std::stoi(m[1]));
    return ids;
}

// Both ends are included: 1 and 3 give 1, 2, 3.
std::vector<int> Range(int first, int last)
{
    std::vector<int> ids;
    for (int k = first; k <= last; k++) ids.push_back(k);
    return ids;
}

// Runs `watch` whenever the program lets events through while the command
// runs: while a page is spooled.
void WhilePrinting(const std::function<void()>& watch)
{
    QTimer timer;
    // An interval of 0 fires on every pass of the event loop, so `watch` runs many times for a
    // page and may also run when no dialog is open.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, watch);
    timer.start();
    EXPECT_TRUE(TestMenuCommand(programState.mainWindow, IDM_PRINT));
    timer.stop();
}

class PrintTest : public ProgramTest {
protected:
    // WIN.INI and the folder are written before Start, which opens that folder.
    void StartOn(const std::vector<FolderDocument>& docs, const std::string& device)
    {
        WriteWinIni(BASE, "[windows]\ndevice=" + device + "\n");
        WriteFolder("INDEX.KOV", docs);
        Start("INDEX.KOV");
    }
    std::string PdfDevice() const
    {
        // The entry has the three fields of a WIN.INI device: printer, driver and port. For this
        // printer the port is the path of the PDF to write.
        return "Quorvane PDF,PDF," + Path("index.pdf");
    }
    // Holds after a finished, a failed and a cancelled job alike: the main window takes input
    // again, and the dialog and both procedures are cleared.
    void ExpectNothingLeftOpen()
    {
        EXPECT_TRUE(IsWindowEnabled(programState.mainWindow));
        EXPECT_EQ(printState.dialog, 0u);
        EXPECT_EQ(printState.dialogProc, nullptr);
        EXPECT_EQ(printState.abortProc, nullptr);
    }
};

TEST_F(PrintTest, ThreePagesCarryTheirHeadersPageNumbersAndEveryDocument)
{
    int n = LinesOnAPdfPage(Path("probe.pdf"));
    ASSERT_GT(n, 20);
    // Two full pages and 20 lines more. With n = 56 that is 132 documents: 1 to 56, 57 to 112 and
    // 113 to 132. The check that n is over 20 makes sure the rest fits on the third page.
    std::vector<FolderDocument> docs = NumberedDocuments(2 * n + 20);
    // Index 6 is document 7, marked deleted; it must be printed all the same.
    docs[6].flags = 0x0001;
    StartOn(docs, PdfDevice());
    struct tm now = {};
    // Years count from 1900 and months from 0, so 93 and 2 print as 03/05/93.
    now.tm_year = 93;
    now.tm_mon = 2;
    now.tm_mday = 5;
    now.tm_hour = 14;
    now.tm_min = 7;
    now.tm_sec = 9;
    TestSetClock(&now);

    std::vector<std::string> progress;
    WhilePrinting([&] {
        if (!printState.dialog) return;
        TestDialog d = TestDialogOf(printState.dialog);
        // The last field is the main window's enabled state, expected to be 0 for as long as the
        // dialog is up.
        std::string seen = d.caption() + "|" + d.text(IDC_PRINT_PRINTER) + "|" + d.text(IDC_PRINT_PAGE) +
                           "|" + std::to_string(IsWindowEnabled(programState.mainWindow));
        // Only changes are kept, so the many runs within one page leave one entry.
        if (progress.empty() || progress.back() != seen) progress.push_back(seen);
        if (d.text(IDC_PRINT_PAGE) == "Page 2") SaveShot(d, "PRINT");
    });

    std::string shown = "Print - INDEX.KOV|Quorvane PDF, PDF, " + Path("index.pdf") + "|Page ";
    EXPECT_EQ(progress, (std::vector<std::string>{shown + "1|0", shown + "2|0", shown + "3|0"}));
    EXPECT_TRUE(Boxes().empty());
    ExpectNothingLeftOpen();
    ASSERT_EQ(PdfPages(Path("index.pdf")), 3);
    const std::vector<int> expected[] = {Range(1, n), Range(n + 1, 2 * n), Range(2 * n + 1, 2 * n + 20)};
    for (int page = 1; page <= 3; page++) {
        std::string text = PdfText(Path("index.pdf"), page);
        EXPECT_NE(text.find("KOV 2.17     FOLDER - INDEX.KOV   03/05/93 14:07:09"), std::string::npos)
            << text;
        EXPECT_TRUE(std::regex_search(text, std::regex("14:07:09 +Page " + std::to_string(page) + "\n")))
            << text;
        EXPECT_TRUE(
            std::regex_search(text, std::regex(R"(\n\s*ID\s+Name\s+Size\s+Date\s+To\s+From\s+Subject\s*\n)")))
            << "the column header";
        EXPECT_EQ(DocumentsOnPage(text), expected[page - 1])
            << "page " << page << ", the deleted 7 among them";
    }
    EXPECT_FALSE(Exists("probe.pdf"));
}

TEST_F(PrintTest, AnEmptyFolderGivesAJobWithNoPage)
{
    StartOn({}, PdfDevice());
    int watched = 0;
    // Counts just the runs that find the dialog open, since the timer may fire without one.
    WhilePrinting([&watched] { watched += printState.dialog != 0; });
    EXPECT_EQ(watched, 0) << "no page was spooled";
    EXPECT_FALSE(Exists("index.pdf"));
    EXPECT_TRUE(Boxes().empty());
    ExpectNothingLeftOpen();
}

TEST_F(PrintTest, APrinterThatCannotBeHadGivesCantPrint)
{
    StartOn(NumberedDocuments(3), "");
    // In turn: no device, a printer that does not exist, an entry without driver and port, and a
    // PDF whose directory is missing. WIN.INI is rewritten while the program runs, so the device
    // has to be read anew for each print.
    for (const char* device :
         {"", "Nowhere Printer,HPPCL,LPT1:", "JustAName", "Quorvane PDF,PDF,/no/such/dir/x.pdf"}) {
        WriteWinIni(BASE, std::string("[windows]\ndevice=") + device + "\n");
        // The list of boxes grows over the whole test, so each round compares only those added
        // since.
        size_t before = Boxes().size();
        EXPECT_TRUE(TestMenuCommand(programState.mainWindow, IDM_PRINT));
        std::vector<std::string> boxes = Boxes();
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + before, boxes.end()),
                  std::vector<std::string>{"?Can't Print.|Error|32"})
            << device;
        ExpectNothingLeftOpen();
    }
}

TEST_F(PrintTest, CancelDuringAPageStopsTheJobAndGivesTheMainWindowBack)
{
    int n = LinesOnAPdfPage(Path("probe.pdf"));
    // One line more than two pages hold, so two pages are still to come when the first is
    // cancelled.
    StartOn(NumberedDocuments(2 * n + 1), PdfDevice());
    std::vector<std::string> pages;
    // Starts at -1, which is neither answer, so a watch that never ran cannot pass.
    int enabledAtOnce = -1;
    WhilePrinting([&] {
        if (!printState.dialog) return;
        TestDialog d = TestDialogOf(printState.dialog);
        pages.push_back(d.text(IDC_PRINT_PAGE));
        d.click(IDC_CANCELBTN);
        // Read right after the click, while the print command is still running: the main window
        // must be enabled by the cancel itself, not by the end of the job.
        enabledAtOnce = IsWindowEnabled(programState.mainWindow);
    });
    EXPECT_EQ(pages, std::vector<std::string>{"Page 1"}) << "no further page is started";
    EXPECT_EQ(enabledAtOnce, 1);
    EXPECT_FALSE(Exists("index.pdf")) << "a cancelled job leaves nothing";
    EXPECT_TRUE(Boxes().empty());
    ExpectNothingLeftOpen();
}

TEST_F(PrintTest, KovPrintsTheSamePagesWithoutWindows)
{
    // This printer cannot be had, so the runs with --pdf show that they do without WIN.INI's
    // device, and the run without it has to fail.
    WriteWinIni(BASE, "[windows]\ndevice=Nowhere Printer,HPPCL,LPT1:\n");
    WriteFolder("INDEX.KOV", NumberedDocuments(3));
    WriteFolder("EMPTY.KOV", {});
    std::string kov = std::string(KovBinary()) + " print ";

    CommandOutput pdf = RunCommand(kov + "INDEX.KOV --pdf '" + Path("index.pdf") + "'");
    EXPECT_EQ(pdf.status, 0) << pdf.text;
    EXPECT_EQ(PdfPages(Path("index.pdf")), 1);
    std::string text = PdfText(Path("index.pdf"), 1);
    EXPECT_NE(text.find("KOV 2.17     FOLDER - INDEX.KOV"), std::string::npos) << text;
    EXPECT_EQ(DocumentsOnPage(text), Range(1, 3));

    CommandOutput empty = RunCommand(kov + "EMPTY.KOV --pdf '" + Path("empty.pdf") + "'");
    EXPECT_EQ(empty.status, 0) << empty.text;
    // As in the windowed program, an empty folder is a success that leaves no file.
    EXPECT_FALSE(Exists("empty.pdf"));

    CommandOutput printer = RunCommand(kov + "INDEX.KOV");
    EXPECT_EQ(printer.status, 1);
    EXPECT_NE(printer.text.find("?Can't Print."), std::string::npos) << printer.text;

    CommandOutput usage = RunCommand(kov + "INDEX.KOV --pdf");
    // --pdf without a path is a usage error, status 2; a job that fails gives 1.
    EXPECT_EQ(usage.status, 2) << usage.text;
    CommandOutput missing = RunCommand(kov + "NOSUCH.KOV --pdf '" + Path("x.pdf") + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.text.find("kov: NOSUCH.KOV: No such file or directory"), std::string::npos)
        << missing.text;
    // The folder could not be opened, so no PDF may have been started.
    EXPECT_FALSE(Exists("x.pdf"));
}

}  // namespace
