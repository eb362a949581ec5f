// The DocumentLine: a document as one line of fixed-width columns, in the
// order and with the headers below, for the columns chosen in the option word.
#include <cstdio>
#include <cstring>

#include "platform/kernel/text.h"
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

// A blank and a stored field of `room` bytes shown `width` characters wide:
// at most that many of its characters, padded with blanks on the right (or,
// `right` set, on the left). Characters are counted by the text layer's
// rule, so a UTF-8 field lines up with a single-byte one, and a single-byte
// field comes out byte for byte as printf's "%-20.20s" made it.
int FieldText(const char* field, size_t room, size_t width, bool right, char* out, size_t space)
{
    // Plain ASCII as far as the column is wide, the common case, is a byte
    // a character and is seen in one pass.
    size_t limit = room < width ? room : width;
    size_t bytes = 0;
    while (bytes < limit && field[bytes] != 0 && static_cast<unsigned char>(field[bytes]) < 0x80) bytes++;
    size_t pad;
    if (bytes == limit || field[bytes] == 0) {
        pad = width - bytes;
    } else {
        size_t length = strnlen(field, room);
        bytes = TextCutLength(field, length, width, length);
        pad = width - TextCharCount(field, bytes);
    }
    if (1 + bytes + pad + 1 > space) return 0;
    char* p = out;
    *p++ = ' ';
    if (right) p = static_cast<char*>(std::memset(p, ' ', pad)) + pad;
    p = static_cast<char*>(std::memcpy(p, field, bytes)) + bytes;
    if (!right) p = static_cast<char*>(std::memset(p, ' ', pad)) + pad;
    *p = 0;
    return static_cast<int>(p - out);
}

// `lead` (0 for none), then `value` right-aligned in `width` characters with
// blanks before it, as printf's "%*ld" made it, at `out`; answers the length,
// 0 when that and its end do not fit in `space`. A line is built for every
// document listed, so the numbers are not left to printf.
int NumberText(char lead, long value, int width, char* out, size_t space)
{
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    size_t length = value < 0 ? 2 : 1;
    for (unsigned long rest = magnitude; rest >= 10; rest /= 10) length++;
    size_t pad = length < static_cast<size_t>(width) ? static_cast<size_t>(width) - length : 0;
    size_t leadLength = lead ? 1 : 0;
    if (leadLength + pad + length + 1 > space) return 0;
    char* p = out;
    if (lead) *p++ = lead;
    // From the last digit back to the first blank.
    char* end = p + pad + length;
    *end = 0;
    char* at = end;
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--at = '-';
    while (at > p) *--at = ' ';
    return static_cast<int>(end - out);
}

// " mm/dd/yy": month and day as "%2i", the year's last two digits as "%02i".
int DateText(const DocNode* node, char* out, size_t space)
{
    int length = NumberText(' ', node->month, 2, out, space);
    if (!length) return 0;
    int day = NumberText('/', node->day, 2, out + length, space - static_cast<size_t>(length));
    if (!day) return 0;
    length += day;
    // Years since 1900: the last two digits keep the column 9 wide past 1999.
    int year = (node->year % 100 + 100) % 100;
    if (static_cast<size_t>(length) + 4 > space) return 0;
    char* p = out + length;
    *p++ = '/';
    *p++ = static_cast<char>('0' + year / 10);
    *p++ = static_cast<char>('0' + year % 10);
    *p = 0;
    return length + 3;
}

// One column's text of the node; answers its length.
int ColumnText(const DocNode* node, WORD bit, char* out, size_t room)
{
    switch (bit) {
    case SF_COL_ID: return NumberText(0, node->docId, 8, out, room);
    case SF_COL_NAME: return FieldText(node->fileName, sizeof node->fileName, 12, true, out, room);
    // Sizes run to 4 GB - 1, so the number is shown unsigned.
    case SF_COL_SIZE: return NumberText(' ', static_cast<long>(node->size), 10, out, room);
    case SF_COL_DATE: return DateText(node, out, room);
    case SF_COL_TO: return FieldText(node->to, sizeof node->to, 20, false, out, room);
    case SF_COL_FROM: return FieldText(node->from, sizeof node->from, 20, false, out, room);
    case SF_COL_SUBJECT: return FieldText(node->subject, sizeof node->subject, 40, false, out, room);
    }
    return 0;
}

// The present column `column` of `flags`, counted from 0; null past the last.
const Column* PresentColumn(WORD flags, int column)
{
    if (column < 0) return nullptr;
    for (const Column& c : columns)
        if ((flags & c.bit) && column-- == 0) return &c;
    return nullptr;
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

int ColumnCount(WORD flags)
{
    int count = 0;
    for (const Column& c : columns)
        if (flags & c.bit) count++;
    return count;
}

int BuildColumnHeader(WORD flags, int column, char* out)
{
    out[0] = 0;
    const Column* c = PresentColumn(flags, column);
    return c ? std::snprintf(out, DOC_LINE_ROOM, "%s", c->header) : 0;
}

int BuildColumnText(const DocNode* node, WORD flags, int column, char* out)
{
    out[0] = 0;
    const Column* c = PresentColumn(flags, column);
    return c ? ColumnText(node, c->bit, out, DOC_LINE_ROOM) : 0;
}

void CopyFieldValue(const char* field, char* out, int room)
{
    if (room <= 0) return;
    int length = (int)strnlen(field, (size_t)room - 1);
    while (length > 0 && field[length - 1] == ' ') length--;
    std::memcpy(out, field, (size_t)length);
    out[length] = 0;
}
