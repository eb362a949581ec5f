// The DocumentLine: a document as one line of fixed-width columns, in the
// order and with the headers below, for the columns chosen in the option word.
#include <cstdio>

#include "state/state.h"

namespace {

struct Column {
    WORD bit;
    const char* header;
};

const Column columns[] = {
    {SF_COL_ID, "      ID"},
    {SF_COL_NAME, "       Name  "},
    {SF_COL_SIZE, "     Size  "},
    {SF_COL_DATE, "   Date  "},
    {SF_COL_TO, "        To           "},
    {SF_COL_FROM, "         From        "},
    {SF_COL_SUBJECT, "                Subject                  "},
};

// One column's text of the node; answers its length.
int ColumnText(const DocNode* node, WORD bit, char* out, size_t room)
{
    switch (bit) {
    case SF_COL_ID: return std::snprintf(out, room, "%8u", (unsigned)node->docId);
    case SF_COL_NAME: return std::snprintf(out, room, " %12.12s", node->fileName);
    // Sizes run to 4 GB - 1, so the number is shown unsigned.
    case SF_COL_SIZE: return std::snprintf(out, room, " %10lu", (unsigned long)node->size);
    case SF_COL_DATE:
        // Years since 1900: the last two digits keep the column 9 wide past 1999.
        return std::snprintf(out, room, " %2i/%2i/%02i", node->month, node->day, (node->year % 100 + 100) % 100);
    case SF_COL_TO: return std::snprintf(out, room, " %-20.20s", node->to);
    case SF_COL_FROM: return std::snprintf(out, room, " %-20.20s", node->from);
    case SF_COL_SUBJECT: return std::snprintf(out, room, " %-40.40s", node->subject);
    }
    return 0;
}

}  // namespace

int BuildHeaderLine(WORD flags, char* out)
{
    int length = 0;
    out[0] = 0;
    for (const Column& c : columns)
        if (flags & c.bit)
            length += std::snprintf(out + length, DOC_LINE_ROOM - (size_t)length, "%s", c.header);
    return length;
}

int lineWidth(WORD flags)
{
    char header[DOC_LINE_ROOM];
    return BuildHeaderLine(flags, header);
}

int BuildDocumentLine(const DocNode* node, WORD flags, char* out)
{
    int length = 0;
    out[0] = 0;
    for (const Column& c : columns)
        if (flags & c.bit) length += ColumnText(node, c.bit, out + length, DOC_LINE_ROOM - (size_t)length);
    return length;
}
