// The viewer's page view, from View (the Page button pressed as soon as it
// is offered) until the page is on the screen: the first page of a one-page
// letter PDF within 100 ms, a 300 dpi scan (its text made when it was filed)
// within 150 ms, and the viewer's memory with every page of a 20-page
// document turned to within 64 MiB. bench_page times the drawing alone
// against pdftoppm.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

// search.h first: Qt's keyword macros (testing.h brings Qt) would rename its
// fields.
#include "search/search.h"
#include "bench/benchutil.h"
#include "bench/benchwindow.h"
#include "platform/kernel/kernel.h"
#include "platform/testing.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "resources/resources.h"
#include "search/searchdlg.h"
#include "shell/shell.h"
#include "tests/content/fixtures.h"

#include <QApplication>
#include <leptonica/allheaders.h>

namespace {

// Some ink on the page window: the page, not the grey around it.
bool PageDrawn(HWND dialog)
{
    QImage shown = TestWindowImage(GetDlgItem(dialog, IDC_VIEW_PAGE));
    int dark = 0;
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2) dark += qGray(shown.pixel(x, y)) < 100;
    return dark > 20;
}

// The viewer of the selected document, the Page button pressed once it is
// offered; `inView` runs with the page on show.
double ShowFirstPage(void (*inView)(TestDialog&))
{
    TestProcessEvents();
    double start = NowSeconds();
    double shown = -1;
    TestOnDialog("VIEWBOX", [&](TestDialog& d) {
        if (!TestWaitFor([&] { return d.enabled(IDC_VIEW_PAGEMODE); }, 10000)) return d.click(IDC_AFFIRM);
        d.click(IDC_VIEW_PAGEMODE);
        if (TestWaitFor([&] { return PageDrawn(d.hwnd); }, 10000)) shown = NowSeconds() - start;
        if (inView) inView(d);
        d.click(IDC_AFFIRM);
    });
    ViewCommand();
    return shown;
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return resident * sysconf(_SC_PAGESIZE);
}

long mostResident = 0;

void TurnEveryPage(TestDialog& d)
{
    for (int page = 2; page <= 20; page++) {
        d.key(VK_NEXT);
        TestWaitFor([&] { return PageDrawn(d.hwnd); }, 10000);
        WaitForPageWorker();
        TestProcessEvents();
        mostResident = std::max(mostResident, ResidentBytes());
    }
}

std::string LetterPdf(int pages)
{
    PdfSpec spec;
    for (int page = 1; page <= pages; page++)
        spec.pageLines.push_back("Anna Smith\n12 Garden Road\nDear Mr Brown,\nthank you for your letter of "
                                 "12 March 2024. Page " +
                                 std::to_string(page) +
                                 ".\nThe invoice is paid; the account is closed.\nYours sincerely,\nAnna Smith");
    return MakePdf(spec);
}

void Write(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::string dir = ScratchDir();
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    StartBenchProgram("[KOV]\nSETTINGS=0\n");
    RegisterSearchDialogs();
    Write(dir + "/LETTER.PDF", LetterPdf(1));
    Write(dir + "/REPORT.PDF", LetterPdf(20));
    Write(dir + "/SCAN.PNG", EncodeImage(RenderPdfPage(LetterPdf(1)), IFF_PNG, 300));
    if (!FileIntoNewFolder(dir.c_str(), "LETTER.PDF")) return 2;
    for (const char* name : {"REPORT.PDF", "SCAN.PNG"}) {
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name);
        if (AddDocument() != 0) return 2;
    }
    // The scan's text is made as it is filed, behind the window's back.
    WaitForTextCache();

    indexView.selectedIndex = 0;
    double shown = BestOf(5, [] { return ShowFirstPage(nullptr); });

    indexView.selectedIndex = 1;
    long before = ResidentBytes();
    mostResident = before;
    double twenty = ShowFirstPage(TurnEveryPage);
    long grown = mostResident - before;
    std::printf("the 20-page document's first page shown in %.1f ms; the viewer grew by %.1f MiB\n",
                twenty * 1000, grown / 1048576.0);
    // After the memory's figure: a 300 dpi page takes more than that one.
    indexView.selectedIndex = 2;
    double scan = BestOf(5, [] { return ShowFirstPage(nullptr); });

    CloseFolder();
    std::filesystem::remove_all(dir);
    int rc = 0;
    if (shown < 0 || twenty < 0 || scan < 0) {
        std::printf("FAIL: a page was never shown\n");
        rc = 1;
    }
    rc |= Verdict("the letter's first page shown from View (against 100 ms)", shown, 0.100, 1.0);
    rc |= Verdict("a 300 dpi scan's page shown from View (against 150 ms)", scan, 0.150, 1.0);
    rc |= Verdict("the viewer's growth with a 20-page document (against 64 MiB)", (double)grown, 64.0 * 1048576,
                  1.0);
    return rc;
}
