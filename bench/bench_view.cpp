// The viewer against its own line cutting: a 16 MiB text document shown in
// the viewer (cut into lines that fit and filled into its list box) against
// cutting the same bytes into the same lines alone.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

// search.h first: Qt's keyword macros (testing.h brings Qt) would rename its
// fields.
#include "search/search.h"
#include "bench/benchutil.h"
#include "bench/benchwindow.h"
#include "platform/gdi/gdi.h"
#include "platform/testing.h"
#include "platform/user/user.h"
#include "resources/resources.h"
#include "search/searchdlg.h"
#include "shell/shell.h"
#include "platform/kernel/kernel.h"

#include <QApplication>

namespace {

const long long kBytes = 16LL << 20;

// Lines of words of 2 to 9 letters, 20 to 100 characters long.
void WriteText(const std::string& path)
{
    std::mt19937 rng(7);
    std::string text;
    text.reserve(kBytes);
    while ((long long)text.size() < kBytes) {
        int line = 20 + (int)(rng() % 80);
        for (int n = 0; n < line;) {
            int word = 2 + (int)(rng() % 8);
            for (int k = 0; k < word; k++) text += (char)('a' + rng() % 26);
            text += ' ';
            n += word + 1;
        }
        text += "\r\n";
    }
    text.resize(kBytes);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

int lines;
int width;
int pixels;

double ViewOnce()
{
    // The viewer closed last time is deleted at the next turn of the event
    // loop; that belongs to closing it, not to showing the next one.
    TestProcessEvents();
    double start = NowSeconds();
    double shown = 0;
    TestOnDialog("VIEWBOX", [&](TestDialog& d) {
        shown = NowSeconds() - start;
        lines = (int)d.lines(4046).size();
        d.click(9991);
    });
    ViewCommand();
    return shown;
}

void DropLine(const char*, int, void* context)
{
    ++*(int*)context;
}

int MeasureLine(const char* text, int length, void* dc)
{
    return LOWORD(GetTextExtent(*(HDC*)dc, text, length));
}

double CutOnce(HGLOBAL document)
{
    HDC dc = GetDC(0);
    int cut = 0;
    double start = NowSeconds();
    const DocNode* node = (const DocNode*)GlobalLock(document);
    ViewDocumentLines(node, width, pixels, MeasureLine, &dc, DropLine, &cut);
    GlobalUnlock(document);
    double t = NowSeconds() - start;
    ReleaseDC(0, dc);
    if (cut != lines) {
        std::fprintf(stderr, "the cut made %d lines, the viewer %d\n", cut, lines);
        std::exit(2);
    }
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::string dir = ScratchDir();
    StartBenchProgram("[KOV]\nSETTINGS=0\n");
    RegisterSearchDialogs();

    WriteText(dir + "/BIG.TXT");
    if (!FileIntoNewFolder(dir.c_str(), "BIG.TXT")) return 2;
    FILE* small = std::fopen((dir + "/SMALL.TXT").c_str(), "wb");
    std::fputs("one line\n", small);
    std::fclose(small);
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "SMALL.TXT");
    if (AddDocument() != 0) return 2;

    // The viewer's list box measures its width when it opens, before its
    // scroll bar shows; the cut alone is given the same measures, taken on a
    // document of one line.
    indexView.selectedIndex = 1;
    TestOnDialog("VIEWBOX", [](TestDialog& d) {
        RECT client;
        GetClientRect(GetDlgItem(d.hwnd, 4046), &client);
        HDC dc = GetDC(d.hwnd);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        ReleaseDC(d.hwnd, dc);
        pixels = client.right - GetSystemMetrics(SM_CXVSCROLL);
        width = pixels / tm.tmAveCharWidth;
        d.click(9991);
    });
    ViewCommand();
    indexView.selectedIndex = 0;
    double ours = BestOf(3, [] { return ViewOnce(); });
    double peer = BestOf(3, [] { return CutOnce(folderState.docHead); });
    std::printf("%d lines of at most %d characters, %d pixels\n", lines, width, pixels);
    CloseFolder();
    std::filesystem::remove_all(dir);
    return Verdict("show a 16 MiB text in the viewer", ours, peer, 4.0);
}
