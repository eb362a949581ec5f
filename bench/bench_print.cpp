// Printing the index against QPainter: the index of 10,000 documents printed
// into a PDF through the print operation (its progress dialog and abort
// procedure included) against the same lines written to a PDF with
// QPainter directly.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "bench/benchwindow.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/testing.h"
#include "platform/user/user.h"
#include "print/print.h"
#include "print/printdlg.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "store/store.h"

#include <QApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace {

const int kDocuments = 10000;

// Gives the seconds of one complete print. A failed print ends the whole process with status 2, so
// it can never enter the timings as a very fast run.
double PrintOnce(const std::string& pdf)
{
    // With the file of the last run gone, the existence check below can only be met by what this
    // run wrote.
    std::remove(pdf.c_str());
    double start = NowSeconds();
    int pages = PrintFolderIndexOn("Quorvane PDF", "PDF", pdf.c_str(), &printWindows);
    double t = NowSeconds() - start;
    // 10,000 documents on fewer than 100 pages would mean over 100 lines a page, so such a count
    // is taken as a print that broke off.
    if (pages < 100 || !std::filesystem::exists(pdf)) {
        std::fprintf(stderr, "printing failed (%d pages)\n", pages);
        std::exit(2);
    }
    return t;
}

// The same texts at the same places: each page's header, the column header
// and its lines, in the fixed face at the printer's line height.
double PainterOnce(const std::string& pdf, const std::vector<std::string>& lines)
{
    std::remove(pdf.c_str());
    double start = NowSeconds();
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter));
    QPainter painter(&writer);
    QFont body(QStringLiteral("DejaVu Sans Mono"));
    // At 300 dots per inch, 29 pixels are about 7 points (29 / 300 * 72).
    body.setPixelSize(29);
    QFont header = body;
    header.setBold(true);
    // Measured against the writer, so the heights come in its 300 dpi units and not in the
    // screen's.
    int h = QFontMetrics(body, &writer).height();
    int headerAscent = QFontMetrics(header, &writer).ascent();
    int bodyAscent = QFontMetrics(body, &writer).ascent();
    // Two header rows, an empty one and a spare one at the foot: the lines start at row 3 and end
    // at row perPage + 2.
    int perPage = writer.height() / h - 4;
    char columns[DOC_LINE_ROOM];
    BuildHeaderLine(SF_ALL_COLUMNS, columns);
    for (size_t first = 0, page = 1; first < lines.size(); first += perPage, page++) {
        // The writer starts with its first page open; a call before it would leave a blank sheet.
        if (first > 0) writer.newPage();
        char title[128];
        std::snprintf(title, sizeof title, "KOV 2.17     FOLDER - F.KOV   01/02/03 04:05:06     Page %zu",
                      page);
        painter.setFont(header);
        painter.drawText(150, headerAscent, QString::fromLatin1(title));
        painter.drawText(150, h + headerAscent, QString::fromLatin1(columns));
        painter.setFont(body);
        for (size_t k = 0; k < (size_t)perPage && first + k < lines.size(); k++)
            painter.drawText(150, (int)(k + 3) * h + bodyAscent,
                             QString::fromLatin1(lines[first + k].c_str()));
    }
    // Ending the painter completes the PDF, so it has to come before the clock is read.
    painter.end();
    return NowSeconds() - start;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which reads it; the 0 keeps a platform already set by the caller.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::string dir = ScratchDir();
    StartBenchProgram("[KOV]\nSETTINGS=65535\n");
    RegisterPrintDialogs();

    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s/F.KOV", dir.c_str());
    if (CreateFolderFile(programState.mainWindow) != CREATE_FOLDER_OK) return 2;
    std::vector<std::string> lines;
    for (int k = 1; k <= kDocuments; k++) {
        DocNode node = {};
        node.docId = (WORD)k;
        std::snprintf(node.to, sizeof node.to, "Recipient %d", k);
        std::snprintf(node.from, sizeof node.from, "Sender %d", k);
        std::snprintf(node.subject, sizeof node.subject, "The subject of document %d", k);
        // Padded to five places: document 7 becomes "DOC7", four spaces, "TXT", eleven characters
        // like document 10000.
        std::snprintf(node.fileName, sizeof node.fileName, "DOC%-5dTXT", k % 100000);
        node.size = 1000 + k;
        node.year = 93;
        node.month = 3;
        node.day = 5;
        if (AppendDocNode(&node) != NODE_OK) return 2;
        char line[DOC_LINE_ROOM];
        // Built from the node just appended, so both sides print the same documents in the same
        // order.
        BuildDocumentLine(&node, SF_ALL_COLUMNS, line);
        lines.push_back(line);
    }

    const std::string ours = dir + "/ours.pdf";
    const std::string peer = dir + "/peer.pdf";
    // One untimed run of each side first, so that neither pays for first-use loading in its
    // timings.
    PrintOnce(ours);
    PainterOnce(peer, lines);
    double t = BestOf(3, [&] { return PrintOnce(ours); });
    double p = BestOf(3, [&] { return PainterOnce(peer, lines); });
    CloseFolder();
    std::filesystem::remove_all(dir);
    return Verdict("print the index of 10,000 documents to PDF", t, p, 3.0);
}
