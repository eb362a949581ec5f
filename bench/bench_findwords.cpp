// Find Words at the largest folder, 65,535 documents of some 200 words: each
// key typed into its field until the hit list holds the hits of the words
// so far and is painted, against the 50 ms a key may take; and the index
// brought up to date as the window opens, first made and then warm.
//   bench_findwords [FOLDER]   (a folder of such documents filed before)
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// search.h first: Qt's keyword macros (testing.h brings Qt) would rename its
// fields.
#include "search/search.h"
#include "bench/benchutil.h"
#include "bench/benchwindow.h"
#include "bench/benchwords.h"
#include "platform/testing.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "resources/resources.h"
#include "search/searchdlg.h"
#include "shell/shell.h"
#include "store/store.h"

#include <QApplication>

namespace {

const int DOCS = 65535;
// Two common words and a rare one, typed key by key.
const char* const TYPED = "wc wf wbd";
const int ROUNDS = 5;

int KeyOf(char c)
{
    if (c == ' ') return VK_SPACE;
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Each key's time in each round, and the hits the list held after it.
std::vector<std::vector<double>> keyTimes;
std::vector<int> hitsAfter;

// One round: the field emptied, then each key; timed from the key to the
// list filled and painted. The query runs as its timer would run it.
void TypeRound(TestDialog& d)
{
    d.type(IDC_FIND_TEXT, "");
    SendMessage(d.hwnd, WM_TIMER, IDT_FINDQUERY, 0);
    for (size_t i = 0; TYPED[i]; i++) {
        double start = NowSeconds();
        d.key(KeyOf(TYPED[i]));
        SendMessage(d.hwnd, WM_TIMER, IDT_FINDQUERY, 0);
        d.paint(IDC_FIND_LIST);
        keyTimes[i].push_back(NowSeconds() - start);
        hitsAfter[i] = (int)SendDlgItemMessage(d.hwnd, IDC_FIND_LIST, LB_GETCOUNT, 0, 0);
    }
}

double TypeInTheWindow()
{
    keyTimes.assign(std::string(TYPED).size(), {});
    hitsAfter.assign(keyTimes.size(), 0);
    TestOnDialog("FINDBOX", [](TestDialog& d) {
        TestWaitFor([&] { return d.text(IDC_FIND_COUNT) != "Indexing..."; }, 600000);
        for (int round = 0; round < ROUNDS; round++) TypeRound(d);
        d.key(VK_ESCAPE);
    });
    double opened = NowSeconds();
    RunFindWords();
    return NowSeconds() - opened;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::string dir = ScratchDir();
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    StartBenchProgram("[KOV]\nSETTINGS=57215\n");
    RegisterSearchDialogs();
    // A folder of such documents filed before may be named, to be measured
    // again without filing it anew.
    const std::string folder = argc > 1 ? std::string(argv[1]) : dir + "/F.KOV";
    if (argc < 2 && FileWordDocuments(KOV_PATH, dir + "/src", folder, DOCS) < 0) return 2;
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
    if (OpenFolderFile() != 0 || folderState.docCount != DOCS) return 2;
    std::string error;
    double start = NowSeconds();
    if (UpdateWordIndex(&error) != 1) {
        std::fprintf(stderr, "bench_findwords: %s\n", error.c_str());
        return 2;
    }
    double made = NowSeconds() - start;
    double warm = BestOf(3, [&] {
        double at = NowSeconds();
        UpdateWordIndex(&error);
        return NowSeconds() - at;
    });
    double window = TypeInTheWindow();
    std::printf("%d documents: the index made in %.1f s, brought up to date warm in %.1f ms; the window open "
                "%.2f s for %d rounds of typing\n",
                DOCS, made, warm * 1e3, window, ROUNDS);
    double worst = 0;
    for (size_t i = 0; i < keyTimes.size(); i++) {
        double median = Median(keyTimes[i]);
        std::printf("  \"%.*s\": %d hits, %.1f ms\n", (int)i + 1, TYPED, hitsAfter[i], median * 1e3);
        if (median > worst) worst = median;
    }
    CloseFolder();
    std::filesystem::remove_all(dir);
    return Verdict("Find Words: a key to its hits listed at 65,535 documents (slowest key) vs 50 ms", worst, 0.050,
                   1.0);
}
