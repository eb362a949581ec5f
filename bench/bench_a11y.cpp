// Opening a folder of 65,535 documents with the desktop's accessibility on
// (the bridge to the accessibility bus running, as for a screen reader)
// against the same with it off, side by side: each run is a process of its
// own, started in turn A B A B, that opens the folder, paints the index view,
// answers a screen reader's first questions (the table, its row count, the
// selected row's cells) and ends. Runs itself under Xvfb and a session bus of
// its own when it has none.
#include <stdlib.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchfolder.h"
#include "bench/benchutil.h"
#include "platform/testing.h"
#include "platform/user/user.h"
#include "shell/shell.h"
#include "store/store.h"

namespace {

const int kPairs = 7;

QAccessibleInterface* FindTable(QAccessibleInterface* iface)
{
    if (!iface) return nullptr;
    if (iface->role() == QAccessible::Table) return iface;
    for (int i = 0; i < iface->childCount(); i++)
        if (QAccessibleInterface* found = FindTable(iface->child(i))) return found;
    return nullptr;
}

// What a screen reader asks first when the window comes up: the table, how
// many rows, and the texts of the selected row.
int AskAsAScreenReader()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->windowTitle().startsWith("Quorvane - ")) continue;
        QAccessibleInterface* table = FindTable(QAccessible::queryAccessibleInterface(top));
        if (!table || !table->tableInterface()) return -1;
        QAccessibleTableInterface* t = table->tableInterface();
        int length = 0;
        for (int c = 0; c < t->columnCount(); c++) length += t->cellAt(0, c)->text(QAccessible::Name).size();
        return length > 0 ? t->rowCount() : -1;
    }
    return -1;
}

// One run: start with the folder, paint, answer, let the bridge's messages
// go, end. Prints its own seconds.
int OpenOnce(int argc, char** argv, const char* folder, bool accessibility)
{
    double start = NowSeconds();
    QApplication app(argc, argv);
    TestResetAll();
    std::string line = folder;
    if (!StartQuorvane(1, 0, line.data(), SW_SHOWNORMAL)) return 2;
    TestWindowImage(programState.mainWindow);
    // The bridge reaches the accessibility bus while the loop runs; a run
    // with it on lasts until it has.
    double deadline = NowSeconds() + 10;
    while (accessibility && !QAccessible::isActive() && NowSeconds() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (int round = 0; round < 20; round++) QCoreApplication::processEvents();
    int rows = AskAsAScreenReader();
    for (int round = 0; round < 20; round++) QCoreApplication::processEvents();
    double t = NowSeconds() - start;
    bool active = QAccessible::isActive();
    ShutDownQuorvane();
    if (active != accessibility) {
        std::fprintf(stderr, "accessibility is %s, not %s\n", active ? "on" : "off",
                     accessibility ? "on" : "off");
        return 2;
    }
    if (rows != FULL_FOLDER_DOCS) {
        std::fprintf(stderr, "the table shows %d rows, not %d\n", rows, FULL_FOLDER_DOCS);
        return 2;
    }
    std::printf("%.6f\n", t);
    return 0;
}

// A whole run as its own process; answers its wall time and puts the time
// it measured itself into *inside, or answers a negative value.
double TimeRun(const std::string& self, const std::string& folder, bool accessibility, double* inside)
{
    std::string command = std::string(accessibility ? "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 " : "") + "'" +
                          self + "' --open '" + folder + "' " + (accessibility ? "on" : "off");
    double start = NowSeconds();
    FILE* child = popen(command.c_str(), "r");
    if (!child) return -1;
    char text[64] = "";
    bool read = std::fgets(text, sizeof text, child) != nullptr;
    int rc = pclose(child);
    double t = NowSeconds() - start;
    if (!read || rc != 0) return -1;
    *inside = std::atof(text);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    // The pieces alone, to time them with other tools:
    //   bench_a11y --write FOLDER         writes the folder of 65,535
    //   bench_a11y --open FOLDER on|off   one run (on wants
    //                                     QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        WriteFullFolder(argv[2]);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--open") == 0)
        return OpenOnce(1, argv, argv[2], std::strcmp(argv[3], "on") == 0);

    if (!getenv("QUORVANE_BENCH_UNDER_XVFB")) {
        setenv("QUORVANE_BENCH_UNDER_XVFB", "1", 1);
        execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "dbus-run-session", "--", argv[0],
               (char*)nullptr);
        std::perror("xvfb-run");
        return 2;
    }
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 2;
    self[n] = 0;
    std::string dir = ScratchDir();
    if (chdir(dir.c_str()) != 0) return 2;
    setenv("QUORVANE_WININI", (dir + "/WIN.INI").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    std::string folder = dir + "/FULL.KOV";
    WriteFullFolder(folder);

    // The accessibility bus, which a desktop session starts and the toolkit
    // waits for.
    if (std::system("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                    "org.a11y.Bus.GetAddress >/dev/null") != 0) {
        std::fprintf(stderr, "no accessibility bus\n");
        return 2;
    }
    double inside = 0;
    TimeRun(self, folder, true, &inside);  // the first start of the toolkit
    std::vector<double> on, off, ratios, onInside, offInside;
    for (int pair = 0; pair < kPairs; pair++) {
        double a = TimeRun(self, folder, true, &inside);
        onInside.push_back(inside);
        double b = TimeRun(self, folder, false, &inside);
        offInside.push_back(inside);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 2;
        }
        on.push_back(a);
        off.push_back(b);
        ratios.push_back(a / b);
    }
    std::printf("open 65,535 documents, whole process: accessibility on %.3f s, off %.3f s (medians of %d)\n",
                Median(on), Median(off), kPairs);
    std::printf("  inside the process: on %.3f s, off %.3f s; median ratio pair by pair %.3f\n",
                Median(onInside), Median(offInside), Median(ratios));
    int failed =
        Verdict("open 65,535 with accessibility on vs off, whole process (s)", Median(on), Median(off), 1.2);

    if (chdir("/") != 0) return 2;
    std::system(("rm -rf '" + dir + "'").c_str());
    return failed;
}
