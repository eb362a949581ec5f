// The main window with a full folder: paints of the index view scrolled to its
// end against paints scrolled to its top (only the visible rows are formatted,
// and the first of them is found by its position), and the start-up to the first paint
// against loading the index alone plus a start-up with no folder.
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <string>

#include "bench/benchfolder.h"
#include "bench/benchutil.h"
#include "platform/testing.h"
#include "platform/user/user.h"
#include "shell/shell.h"
#include "store/store.h"

namespace {

double TimePaint()
{
    InvalidateRect(programState.mainWindow, nullptr, FALSE);
    double start = NowSeconds();
    TestWindowImage(programState.mainWindow);
    return NowSeconds() - start;
}

// Ten paints of the view scrolled to its top or its end.
double TimePaintsAt(int where)
{
    TestScroll(programState.mainWindow, SB_VERT, where);
    if (where == SB_BOTTOM && indexView.topIndex < FULL_FOLDER_DOCS - 100) {
        std::fprintf(stderr, "the view did not scroll to its end\n");
        std::exit(2);
    }
    TimePaint();  // the paint the scroll asked for
    double t = 0;
    for (int i = 0; i < 10; i++) t += TimePaint();
    return t;
}

// Start-up to the first paint, with the folder on the command line or none.
double TimeStart(const std::string& folder)
{
    TestResetAll();
    std::string line = folder;
    double start = NowSeconds();
    if (!StartQuorvane(1, 0, line.data(), SW_SHOWNORMAL)) std::exit(2);
    TestWindowImage(programState.mainWindow);
    double t = NowSeconds() - start;
    ShutDownQuorvane();
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::string dir = ScratchDir();
    if (chdir(dir.c_str()) != 0) return 2;
    setenv("QUORVANE_WININI", (dir + "/WIN.INI").c_str(), 1);
    std::string folder = dir + "/FULL.KOV";
    WriteFullFolder(folder);
    int failed = 0;

    TimeStart("");  // the toolkit's first start is not the program's
    TestResetAll();
    std::string line = folder;
    if (!StartQuorvane(1, 0, line.data(), SW_SHOWNORMAL)) return 2;
    TestResizeClient(programState.mainWindow, 1000, 60 * 16);
    double end, top;
    MedianSideBySide(
        5, [] { return TimePaintsAt(SB_BOTTOM); }, [] { return TimePaintsAt(SB_TOP); }, &end, &top);
    if (indexView.topIndex != 0) {
        std::fprintf(stderr, "the view did not scroll back to its top\n");
        return 2;
    }
    ShutDownQuorvane();
    failed |= Verdict("10 paints scrolled to the end of 65,535 vs to the top (s)", end, top, 1.1);

    double full = BestOf(5, [&] { return TimeStart(folder); });
    double empty = BestOf(5, [] { return TimeStart(""); });
    double load = BestOf(5, [&] { return TimeLoadIndex(folder); });
    failed |= Verdict("start-up with 65,535 vs LoadIndex + empty start-up (s)", full, load + empty, 1.5);

    if (chdir("/") != 0) return 2;
    std::system(("rm -rf " + dir).c_str());
    return failed;
}
