// The printed index, page by page: a page header naming the program, the
// folder, the date and time and the page, the column header, an empty row,
// then the documents' lines.
#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "print/print.h"
#include "state/state.h"
#include "store/store.h"

namespace {

// Rows above the first document: page header, column header, an empty row.
const int HEADER_ROWS = 3;

// Callers pass stack buffers, and `line` is refilled for each row, so `out` has to use the text
// before it returns.
void Print(PrintTextOut out, void* context, PrintFont font, int y, const char* text)
{
    out(font, PRINT_LEFT_MARGIN, y, text, (int)std::strlen(text), context);
}

}  // namespace

int LinesPerPage(int pageHeight, int lineHeight)
{
    // A height below 1 would divide by zero or give a negative count.
    if (lineHeight < 1) lineHeight = 1;
    // With a page of 3000 and lines of 50: 60 - 4 = 56 documents, in rows 3 to 58, leaving row 59
    // blank.
    int lines = pageHeight / lineHeight - 4;
    return lines < 1 ? 1 : lines;
}

HGLOBAL LayOutPrintPage(const PrintLayout* layout, HGLOBAL first, int pageNumber, const struct tm* now,
                        PrintTextOut out, void* context)
{
    int h = layout->lineHeight;
    char date[16];
    char time[16];
    // tm_mon counts from 0 and tm_year from 1900, so year 124 prints as 24; % 100 holds each field
    // to two digits.
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", (now->tm_mon + 1) % 100, now->tm_mday % 100,
                  now->tm_year % 100);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now->tm_hour % 100, now->tm_min % 100,
                  now->tm_sec % 100);
    char header[HOST_PATH_ROOM + 96];
    std::snprintf(header, sizeof header, "KOV %d.%d     FOLDER - %s   %s %s     Page %d", versionMajor,
                  versionMinor, layout->folderName, date, time, pageNumber);
    Print(out, context, PRINT_HEADER_FONT, 0, header);

    char line[DOC_LINE_ROOM];
    BuildHeaderLine(layout->columns, line);
    Print(out, context, PRINT_HEADER_FONT, h, line);

    DocWalk walk;
    const DocNode* node = FirstDoc(&walk, first);
    // A full page stops with the walk already on the first document not printed.
    for (int k = 0; k < layout->linesPerPage && node; k++) {
        BuildDocumentLine(node, layout->columns, line);
        Print(out, context, PRINT_BODY_FONT, (k + HEADER_ROWS) * h, line);
        node = NextDoc(&walk);
    }
    // Taken before EndDocWalk ends the walk that holds it.
    HGLOBAL next = walk.handle;
    EndDocWalk(&walk);
    return next;
}

int LayOutPrintIndex(const PrintLayout* layout, HGLOBAL first, const PrintPageSteps* steps)
{
    int pages = 0;
    HGLOBAL node = first;
    while (node) {
        int pageNumber = pages + 1;
        steps->beginPage(pageNumber, steps->context);
        struct tm now;
        steps->clock(&now);
        node = LayOutPrintPage(layout, node, pageNumber, &now, steps->textOut, steps->context);
        // Counted before endPage is asked, so a page that stops the run is still in the answer.
        pages++;
        if (!steps->endPage(pageNumber, steps->context)) break;
    }
    return pages;
}
