// The Search dialog at the largest folder: a string that every one of 65,535
// documents holds fills the hit list, and selecting all hits and pressing
// View shows the first document; each against filling the same lines into a
// plain list box.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// search.h first: Qt's keyword macros (testing.h brings Qt) would rename its
// fields.
#include "search/search.h"
#include "bench/benchfolder.h"
#include "bench/benchutil.h"
#include "bench/benchwindow.h"
#include "platform/kernel/kernel.h"
#include "platform/testing.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "resources/resources.h"
#include "search/searchdlg.h"
#include "shell/shell.h"
#include "store/store.h"

#include <QApplication>
#include <QFontDatabase>
#include <QListWidget>

namespace {

int hits = 0;
double fillTime = 0;
double viewTime = 0;
double viewAsked = 0;

// One Search: the string typed, Search pressed, every hit selected, View;
// each timed until its list box holds its lines and has been painted, as
// the peer is.
void SearchAndViewAll()
{
    TestProcessEvents();
    TestOnDialog("SRCHBOX", [](TestDialog& d) {
        d.type(IDC_SRCH_TEXT, "Subject");
        double start = NowSeconds();
        d.click(IDC_SRCH_FIND);
        // Until the user sees the hits: every line in the box, painted.
        d.paint(IDC_SRCH_LIST);
        fillTime = NowSeconds() - start;
        hits = (int)SendDlgItemMessage(d.hwnd, IDC_SRCH_LIST, LB_GETCOUNT, 0, 0);
        viewAsked = NowSeconds();
        SendDlgItemMessage(d.hwnd, IDC_SRCH_LIST, LB_SETSEL, TRUE, -1);
        d.click(IDC_SRCH_VIEW);
    });
    TestOnDialog("VIEWBOX", [](TestDialog& d) {
        d.paint(IDC_VIEW_LIST);
        viewTime = NowSeconds() - viewAsked;
        d.click(IDC_AFFIRM);
    });
    SearchCommand();
}

// The peer: the same document lines into a plain list box of the fixed font.
double FillPlainList(const std::vector<std::string>& lines)
{
    QListWidget list;
    list.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.setUniformItemSizes(true);  // lines of one font, as the program's boxes
    list.resize(600, 300);
    list.show();
    TestProcessEvents();
    // The lines handed over at once: the fastest a plain box is filled.
    double start = NowSeconds();
    QStringList texts;
    for (const std::string& line : lines) texts.push_back(QString::fromLatin1(line.c_str()));
    list.addItems(texts);
    list.repaint();
    return NowSeconds() - start;
}

std::vector<std::string> DocumentLines()
{
    std::vector<std::string> lines;
    DocWalk walk;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk)) {
        char line[DOC_LINE_ROOM];
        BuildDocumentLine(node, optionState.SettingsFlags, line);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::string dir = ScratchDir();
    char settings[64];
    std::snprintf(settings, sizeof settings, "[KOV]\nSETTINGS=%u\n",
                  (unsigned)(SF_ALL_COLUMNS | SF_SEARCH_INDEX | SF_DBLCLK_VIEW));
    StartBenchProgram(settings);
    RegisterSearchDialogs();
    const std::string folder = dir + "/FULL.KOV";
    WriteFullFolder(folder);
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
    if (OpenFolderFile() != 0 || folderState.docCount != FULL_FOLDER_DOCS) return 2;

    double fill = 1e30, view = 1e30;
    for (int run = 0; run < 3; run++) {
        SearchAndViewAll();
        if (hits != FULL_FOLDER_DOCS) {
            std::fprintf(stderr, "the search found %d of %d\n", hits, FULL_FOLDER_DOCS);
            return 2;
        }
        if (fillTime < fill) fill = fillTime;
        if (viewTime < view) view = viewTime;
    }
    std::vector<std::string> lines = DocumentLines();
    double peer = BestOf(3, [&lines] { return FillPlainList(lines); });
    std::printf("%d hits\n", hits);
    CloseFolder();
    std::filesystem::remove_all(dir);
    int failed = Verdict("Search fills the hits of 65,535 documents", fill, peer, 2.0);
    failed |= Verdict("select every hit and View the first", view, peer, 2.0);
    return failed;
}
