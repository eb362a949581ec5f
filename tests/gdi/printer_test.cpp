// Printer DCs over a PDF file: the job steps, the pages that come out, and
// jobs that are abandoned or cannot start.
#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_backend.h"
#include "tests/support/files.h"

namespace {

// The tests drive a printer DC through the escape sequence of a job (abort procedure, STARTDOC,
// text, NEWFRAME for each page, ENDDOC) and judge it by the return values and by what is left in a
// temporary directory made for each test. CountingAbortProc takes its answers from one global and
// counts its calls in another, so a test scripts the answers before its first NEWFRAME. Finished
// PDFs are read back through command line tools, whose printed text Output collects.
std::string Output(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    // The exit status is dropped, so a tool that fails or is not installed shows up as empty or
    // short output, which the callers' searches then miss.
    pclose(pipe);
    return output;
}

// The abort procedure's answers, one per call; TRUE once they run out.
std::vector<BOOL> abortAnswers;
int abortCalls;

BOOL CountingAbortProc(HDC, int)
{
    // With the answers {TRUE, FALSE}, calls 0 and 1 get TRUE and FALSE, and call 2 is past the end
    // and gets TRUE. An empty list therefore lets every page through.
    int call = abortCalls++;
    return call < static_cast<int>(abortAnswers.size()) ? abortAnswers[call] : TRUE;
}

LPCSTR AsEscapeData(ABORTPROCFN proc)
{
    // Escape takes its input as a character pointer, and for SETABORTPROC that pointer is itself
    // the procedure's address, not the address of a variable holding it.
    return reinterpret_cast<LPCSTR>(proc);
}

class GdiPrinter : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("platform");
        ASSERT_FALSE(dir.empty());
        pdf = dir + "/index.pdf";
        // These globals outlive the fixture object. Without the reset, a FALSE left by one test
        // would stop the next test's job.
        abortAnswers.clear();
        abortCalls = 0;
    }
    void TearDown() override
    {
        RemoveTree(dir);
    }
    HDC OpenPdf()
    {
        return CreateDC("pdf", "Quorvane PDF", pdf.c_str(), nullptr);
    }
    // An ASSERT that fails in here returns only from this helper. The test is marked as failed,
    // but its body goes on with a DC that may have no job.
    void StartJob(HDC dc)
    {
        ASSERT_GT(Escape(dc, SETABORTPROC, 0, AsEscapeData(CountingAbortProc), nullptr), 0);
        const char name[] = " KOV - TEST.KOV";
        // The length leaves out the terminating zero: the array has 16 bytes and 15 are passed.
        ASSERT_GT(Escape(dc, STARTDOC, sizeof name - 1, name, nullptr), 0);
    }
    std::string dir, pdf;
};

}  // namespace

TEST_F(GdiPrinter, TwoPagesReachThePdfWithTheirText)
{
    HDC dc = OpenPdf();
    ASSERT_NE(dc, 0u);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    int h = tm.tmHeight + tm.tmExternalLeading;
    EXPECT_GT(h, 0);
    // Four rows are held back from the page. If 60 rows fit, lines is 56 and the last text below
    // goes to row 58 of rows 0 to 59, so it still lies wholly on the page.
    int lines = GetDeviceCaps(dc, VERTRES) / h - 4;
    EXPECT_GT(lines, 40);
    StartJob(dc);
    ASSERT_TRUE(TextOut(dc, 150, 0, "KOV 2.17     FOLDER - TEST.KOV", 30));
    ASSERT_TRUE(TextOut(dc, 150, (lines + 2) * h, "last line of page one", 21));
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_TRUE(TextOut(dc, 150, 3 * h, "first line of page two", 22));
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_EQ(abortCalls, 2) << "the abort procedure runs while each page is spooled";
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    EXPECT_TRUE(DeleteDC(dc));

    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"index.pdf"}) << "no temporary file is left";
    struct stat made;
    ASSERT_EQ(stat(pdf.c_str(), &made), 0);
    // The mask can only be read by setting another, so it is put back at once. With a mask of 022
    // the PDF is expected to have mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask) << "the PDF is made like any file of the user's";
    std::string info = Output("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("\nPages:"), std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(info.find("\nPages:") + 7)), 2) << info;
    EXPECT_NE(info.find("KOV - TEST.KOV"), std::string::npos) << "the job's name is the title\n" << info;
    std::string text = Output("pdftotext -layout '" + pdf + "' -");
    // pdftotext ends each page with a form feed, so the first one separates page one from the
    // rest. Searching the halves apart proves that each line came out on its own page.
    size_t pageBreak = text.find('\f');
    ASSERT_NE(pageBreak, std::string::npos) << text;
    std::string first = text.substr(0, pageBreak), second = text.substr(pageBreak + 1);
    EXPECT_NE(first.find("KOV 2.17"), std::string::npos) << text;
    EXPECT_NE(first.find("FOLDER - TEST.KOV"), std::string::npos) << text;
    EXPECT_NE(first.find("last line of page one"), std::string::npos) << text;
    EXPECT_NE(second.find("first line of page two"), std::string::npos) << text;
}

// The print header and body fonts: the stock fixed font's description with
// the printer's height; a full index line of 124 characters fits the page
// beside the 150-unit margin.
TEST_F(GdiPrinter, FontsFromTheFixedFontFitAFullLineOnThePage)
{
    HDC dc = OpenPdf();
    ASSERT_NE(dc, 0u);
    TEXTMETRIC printerTm;
    GetTextMetrics(dc, &printerTm);
    LOGFONT lf;
    ASSERT_EQ(GetObject(GetStockObject(ANSI_FIXED_FONT), sizeof lf, &lf), 50);
    // Only height and weight change; the pitch stays fixed, so the width of 124 W's below stands
    // for any line of that length.
    lf.lfHeight = printerTm.tmHeight;
    lf.lfWeight = FW_BOLD;
    HFONT header = CreateFontIndirect(&lf);
    ASSERT_NE(header, 0u);
    HGDIOBJ kept = SelectObject(dc, header);
    EXPECT_NE(kept, 0u);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmHeight, printerTm.tmHeight);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    std::string line(124, 'W');
    EXPECT_LE(150 + LOWORD(GetTextExtent(dc, line.data(), 124)), GetDeviceCaps(dc, HORZRES));
    // The former font goes back into the DC first, so that the new one is no longer selected
    // anywhere when it is deleted.
    SelectObject(dc, kept);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(header));
    EXPECT_TRUE(DirEntries(dir).empty()) << "a DC that printed nothing leaves nothing";
}

TEST_F(GdiPrinter, AbandonedJobLeavesNoFileAndEndsQuietly)
{
    HDC dc = OpenPdf();
    ASSERT_NE(dc, 0u);
    // Page one is accepted and page two stopped. The directory must still end up empty, so a page
    // already spooled may not reach the target path.
    abortAnswers = {TRUE, FALSE};
    StartJob(dc);
    TextOut(dc, 150, 0, "page one", 8);
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    TextOut(dc, 150, 0, "page two", 8);
    EXPECT_LE(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0) << "the abort procedure stopped the job";
    EXPECT_LE(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0) << "no page after the job was abandoned";
    EXPECT_FALSE(TextOut(dc, 150, 0, "page three", 10));
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0) << "ENDDOC ends an abandoned job quietly";
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DirEntries(dir).empty());
}

TEST_F(GdiPrinter, AbandonedJobLeavesAnEarlierFileAlone)
{
    {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the job starts.
        std::ofstream(pdf) << "earlier";
    }
    HDC dc = OpenPdf();
    ASSERT_NE(dc, 0u);
    abortAnswers = {FALSE};
    StartJob(dc);
    TextOut(dc, 150, 0, "page one", 8);
    EXPECT_LE(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    // ENDDOC succeeds for an abandoned job too, so its result does not tell whether a PDF was
    // written; the file's content has to be compared.
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
    std::stringstream content;
    content << std::ifstream(pdf).rdbuf();
    EXPECT_EQ(content.str(), "earlier");
    EXPECT_EQ(DirEntries(dir).size(), 1u);
}

TEST_F(GdiPrinter, AJobWithNoPageWritesNothing)
{
    HDC dc = OpenPdf();
    ASSERT_NE(dc, 0u);
    StartJob(dc);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    // Neither STARTDOC nor ENDDOC asks the abort procedure here; with no NEWFRAME it is not
    // called.
    EXPECT_EQ(abortCalls, 0);
    DeleteDC(dc);
    EXPECT_TRUE(DirEntries(dir).empty());
}

TEST_F(GdiPrinter, DeletingTheDCMidJobAbandonsIt)
{
    HDC dc = OpenPdf();
    ASSERT_NE(dc, 0u);
    StartJob(dc);
    TextOut(dc, 150, 0, "half a page", 11);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DirEntries(dir).empty());
    // The handle is dead after the first delete, and a second one is refused.
    EXPECT_FALSE(DeleteDC(dc));
}

TEST_F(GdiPrinter, EscapesOutOfOrderFail)
{
    HDC dc = OpenPdf();
    ASSERT_NE(dc, 0u);
    EXPECT_LE(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0) << "no job yet";
    EXPECT_LE(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0) << "no job yet";
    EXPECT_FALSE(TextOut(dc, 0, 0, "x", 1)) << "nothing is drawn outside a job";
    StartJob(dc);
    // The refused STARTDOC must leave the running job usable: the ENDDOC below still succeeds.
    EXPECT_LE(Escape(dc, STARTDOC, 4, "next", nullptr), 0) << "one job at a time";
    EXPECT_EQ(Escape(dc, 99, 0, nullptr, nullptr), 0) << "an escape it does not know";
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
    QImage image(10, 10, QImage::Format_RGB32);
    HDC screen = GdiCreateImageDC(&image);
    EXPECT_EQ(Escape(screen, STARTDOC, 4, "name", nullptr), 0) << "a window DC prints nothing";
    GdiDeleteImageDC(screen);
}

TEST_F(GdiPrinter, OneDCRunsOneJobAfterAnother)
{
    HDC dc = OpenPdf();
    ASSERT_NE(dc, 0u);
    // Both jobs write to the same path, so one file remains, and it must hold the second job's
    // text.
    for (const char* text : {"first job", "second job"}) {
        StartJob(dc);
        TextOut(dc, 150, 0, text, static_cast<int>(strlen(text)));
        EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
        EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    }
    DeleteDC(dc);
    EXPECT_NE(Output("pdftotext '" + pdf + "' -").find("second job"), std::string::npos);
    EXPECT_EQ(DirEntries(dir).size(), 1u);
}

TEST_F(GdiPrinter, PrintersThatCannotBeOpenedGiveNoDC)
{
    EXPECT_EQ(CreateDC("HPPCL", "No Such Queue Here", "LPT1:", nullptr), 0u) << "no CUPS queue of that name";
    // A target in a missing directory is refused when the DC is made, before any job could start.
    EXPECT_EQ(CreateDC("PDF", "Quorvane PDF", (dir + "/missing/out.pdf").c_str(), nullptr), 0u);
    EXPECT_EQ(CreateDC("PDF", "Quorvane PDF", "", nullptr), 0u);
    EXPECT_EQ(CreateDC("PDF", "Quorvane PDF", nullptr, nullptr), 0u);
    EXPECT_EQ(CreateDC(nullptr, "Quorvane PDF", pdf.c_str(), nullptr), 0u);
    EXPECT_TRUE(DirEntries(dir).empty());
}

// Without Qt's print support a queue is one `lpstat -p` knows, and a finished
// job is a PDF handed to `lp -d queue -t title`; the temporary PDF goes with
// the DC. Stand-ins for the two programs record what they were given.
TEST_F(GdiPrinter, WithoutQtPrintSupportAJobIsHandedToTheSpooler)
{
    GdiSetQueueBackend(nullptr);
    std::string bin = dir + "/bin", spool = dir + "/spool";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(spool.c_str(), 0700), 0);
    WriteScript(bin + "/lpstat", "[ \"$1\" = -p ] && [ \"$2\" = office ]");
    // The arguments are recorded one to a line before the refusal check. The empty loop leaves the
    // last argument, the PDF's path, in "last", and the copy keeps the PDF readable after the DC
    // has removed its own.
    WriteScript(bin + "/lp", "printf '%s\\n' \"$@\" > '" + spool +
                                 "/args'\n"
                                 "for last; do :; done\n"
                                 "[ -f '" +
                                 dir +
                                 "/refuse' ] && exit 1\n"
                                 "cp \"$last\" '" +
                                 spool + "/job.pdf'");
    ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());
    // Temporary PDFs now land in the test's directory, where one left behind can be seen.
    ScopedEnv tmp("TMPDIR", dir.c_str());

    EXPECT_EQ(CreateDC("HPPCL", "No Such Queue Here", "LPT1:", nullptr), 0u);
    HDC dc = CreateDC("HPPCL", "office", "LPT1:", nullptr);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    StartJob(dc);
    ASSERT_TRUE(TextOut(dc, 150, 0, "spooled page", 12));
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    std::string args = ReadFile(spool + "/args");
    std::string head = "-d\noffice\n-t\n KOV - TEST.KOV\n--\n" + dir + "/quorvane-print-";
    EXPECT_EQ(args.compare(0, head.size(), head), 0) << args;
    EXPECT_EQ(ReadFile(spool + "/job.pdf").compare(0, 5, "%PDF-"), 0);
    EXPECT_NE(Output("pdftotext '" + spool + "/job.pdf' -").find("spooled page"), std::string::npos);
    EXPECT_TRUE(DeleteDC(dc));
    // The record ends with "--", a newline, the path and a newline. Skipping three characters and
    // dropping the last one leaves the bare path.
    std::string handed = args.substr(args.rfind("--\n") + 3);
    handed.pop_back();
    EXPECT_FALSE(Exists(handed)) << "the temporary PDF goes with the DC";

    // A spooler that refuses the job fails ENDDOC and leaves nothing behind.
    WriteFile(dir + "/refuse", "");
    dc = CreateDC("HPPCL", "office", "LPT1:", nullptr);
    ASSERT_NE(dc, 0u);
    StartJob(dc);
    ASSERT_TRUE(TextOut(dc, 150, 0, "refused", 7));
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_LE(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    EXPECT_TRUE(DeleteDC(dc));
    // The directory also holds the scripts and the spool by now, so names are checked instead of
    // expecting it to be empty.
    for (const std::string& name : DirEntries(dir))
        EXPECT_EQ(name.find("quorvane-print-"), std::string::npos) << name;
}
