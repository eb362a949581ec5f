// The main window with a full folder: a paint of the index view scrolled to its
// end against one scrolled to its top (only the visible rows are formatted, and
// the walk from the head stays cheap), and the start-up to the first paint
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
    double top = BestOf(20, [] { return TimePaint(); });
    TestScroll(programState.mainWindow, SB_VERT, SB_BOTTOM);
    double end = BestOf(20, [] { return TimePaint(); });
    if (indexView.topIndex < FULL_FOLDER_DOCS - 100) {
        std::fprintf(stderr, "the view did not scroll to its end\n");
        return 2;
    }
    ShutDownQuorvane();
    failed |= Verdict("paint scrolled to the end of 65,535 vs to the top (s)", end, top, 2.0);

    double full = BestOf(5, [&] { return TimeStart(folder); });
    double empty = BestOf(5, [] { return TimeStart(""); });
    double load = BestOf(5, [&] { return TimeLoadIndex(folder); });
    failed |= Verdict("start-up with 65,535 vs LoadIndex + empty start-up (s)", full, load + empty, 1.5);

    if (chdir("/") != 0) return 2;
    std::system(("rm -rf " + dir).c_str());
    return failed;
}
