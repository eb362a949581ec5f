// The DocumentLine and its header, column by column, with the exact formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/text.h"
#include "state/state.h"

namespace {

DocNode SampleNode()
{
    DocNode n;
    std::memset(&n, 0, sizeof n);
    n.docId = 7;
    std::snprintf(n.fileName, sizeof n.fileName, "LETTER  DOC ");
    n.size = 1234;
    n.month = 3;
    n.day = 5;
    n.year = 93;
    std::snprintf(n.to, sizeof n.to, "Bob");
    std::snprintf(n.from, sizeof n.from, "Alice");
    std::snprintf(n.subject, sizeof n.subject, "Greetings");
    return n;
}

std::string Line(const DocNode& n, WORD flags)
{
    char out[DOC_LINE_ROOM];
    int length = BuildDocumentLine(&n, flags, out);
    EXPECT_EQ(length, (int)std::strlen(out));
    return out;
}

TEST(DocumentLine, HeaderOfAllSevenColumns)
{
    char out[DOC_LINE_ROOM];
    EXPECT_EQ(BuildHeaderLine(SF_ALL_COLUMNS, out), 124);
    EXPECT_EQ(std::string(out),
              "      ID       Name       Size     Date          To           "
              "         From                        Subject                  ");
    EXPECT_EQ(lineWidth(SF_ALL_COLUMNS), 124);
    EXPECT_EQ(BuildHeaderLine(0, out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(lineWidth(SF_COL_SUBJECT), 41);
    // The other bits of the option word add nothing.
    EXPECT_EQ(lineWidth(0xFFFF), 124);
}

TEST(DocumentLine, EachColumnAlone)
{
    const struct {
        WORD bit;
        const char* text;
    } cases[] = {
        {SF_COL_ID, "       7"},
        {SF_COL_NAME, " LETTER  DOC "},
        {SF_COL_SIZE, "       1234"},
        {SF_COL_DATE, "  3/ 5/93"},
        {SF_COL_TO, " Bob                 "},
        {SF_COL_FROM, " Alice               "},
        {SF_COL_SUBJECT, " Greetings                               "},
    };
    DocNode n = SampleNode();
    for (const auto& c : cases) {
        EXPECT_EQ(Line(n, c.bit), c.text) << c.bit;
        EXPECT_EQ((int)std::strlen(c.text), lineWidth(c.bit));
    }
    EXPECT_EQ(Line(n, 0), "");
    EXPECT_EQ(Line(n, SF_COL_ID | SF_COL_SUBJECT), std::string("       7") + cases[6].text);
}

TEST(DocumentLine, WideValuesAreShownWhole)
{
    DocNode n = SampleNode();
    n.docId = 40000;
    n.size = 3000000000u;
    std::snprintf(n.to, sizeof n.to, "12345678901234567890");
    EXPECT_EQ(Line(n, SF_COL_ID), "   40000");
    EXPECT_EQ(Line(n, SF_COL_SIZE), " 3000000000");
    EXPECT_EQ(Line(n, SF_COL_TO | SF_COL_FROM), " 12345678901234567890 Alice               ");
    n.month = -32768;
    EXPECT_EQ(Line(n, SF_COL_DATE), " -32768/ 5/93");
}

// The numbers come out as printf's formats made them, at the ends of their
// ranges too.
TEST(DocumentLine, NumbersAsPrintfMadeThem)
{
    const struct {
        WORD id;
        DWORD size;
        int16_t month, day;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 9, 1, 1},
        {65535, 4294967295u, 12, 31},
        {9999, 99999999, -1, -9},
        {12345, 1234567890, 100, -32768},
        {10, 100000, 32767, 10},
    };
    DocNode n = SampleNode();
    for (const auto& c : cases) {
        n.docId = c.id;
        n.size = c.size;
        n.month = c.month;
        n.day = c.day;
        char old[DOC_LINE_ROOM];
        std::snprintf(old, sizeof old, "%8u %10lu %2i/%2i/93", (unsigned)c.id, (unsigned long)c.size, c.month,
                      c.day);
        EXPECT_EQ(Line(n, SF_COL_ID | SF_COL_SIZE | SF_COL_DATE), old) << c.id;
    }
}

// Years since 1900 show their last two digits, so every date past 1999 keeps
// the column 9 wide and the line as wide as the header.
TEST(DocumentLine, DateShowsTheYearsLastTwoDigits)
{
    const struct {
        int year;
        const char* text;
    } cases[] = {
        {0, "  3/ 5/00"},   {80, "  3/ 5/80"},  {99, "  3/ 5/99"},  {100, "  3/ 5/00"},
        {105, "  3/ 5/05"}, {126, "  3/ 5/26"}, {255, "  3/ 5/55"},
    };
    DocNode n = SampleNode();
    for (const auto& c : cases) {
        n.year = (int16_t)c.year;
        EXPECT_EQ(Line(n, SF_COL_DATE), c.text) << c.year;
        EXPECT_EQ((int)Line(n, SF_ALL_COLUMNS).size(), lineWidth(SF_ALL_COLUMNS)) << c.year;
    }
}

// Columns are padded by characters: a UTF-8 field takes as many columns as
// the same text in Windows-1252, and the whole line is as many characters
// wide as its header.
TEST(DocumentLine, Utf8FieldsLineUpWithSingleByteOnes)
{
    struct Case {
        const char* utf8;
        const char* ansi;
    };
    const Case cases[] = {
        {"M\xc3\xbcller", "M\xfcller"},
        {"\xe2\x80\x9c"
         "Caf\xc3\xa9\xe2\x80\x9d",
         "\x93"
         "Caf\xe9\x94"},
        {"\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c",
         "\xdc\xdc\xdc\xdc\xdc\xdc\xdc\xdc\xdc\xdc"},  // a To that fills its 20 bytes
    };
    for (const Case& c : cases) {
        DocNode u = SampleNode(), a = SampleNode();
        std::snprintf(u.to, sizeof u.to, "%s", c.utf8);
        std::snprintf(u.subject, sizeof u.subject, "%s", c.utf8);
        std::snprintf(a.to, sizeof a.to, "%s", c.ansi);
        std::snprintf(a.subject, sizeof a.subject, "%s", c.ansi);
        std::string lineU = Line(u, SF_ALL_COLUMNS), lineA = Line(a, SF_ALL_COLUMNS);
        EXPECT_EQ(TextToUtf8(lineU.data(), lineU.size()), TextToUtf8(lineA.data(), lineA.size())) << c.ansi;
        EXPECT_EQ((int)TextCharCount(lineU.data(), lineU.size()), lineWidth(SF_ALL_COLUMNS));
        // The single-byte line is what printf's byte-wide columns made.
        char old[DOC_LINE_ROOM];
        std::snprintf(old, sizeof old, " %-20.20s", a.to);
        EXPECT_EQ(Line(a, SF_COL_TO), old);
    }
}

// The columns one by one: the n-th present column of the option word, whose
// texts laid end to end are the header and the line.
TEST(DocumentLine, ColumnsOneByOneMakeTheHeaderAndTheLine)
{
    DocNode n = SampleNode();
    char out[DOC_LINE_ROOM];
    const WORD flagSets[] = {SF_ALL_COLUMNS, SF_COL_ID | SF_COL_DATE | SF_COL_SUBJECT, SF_COL_FROM, 0};
    for (WORD flags : flagSets) {
        std::string header, line;
        int count = ColumnCount(flags);
        for (int column = 0; column < count; column++) {
            int length = BuildColumnHeader(flags, column, out);
            EXPECT_EQ(length, (int)std::strlen(out));
            header += out;
            length = BuildColumnText(&n, flags, column, out);
            EXPECT_EQ(length, (int)std::strlen(out));
            line += out;
        }
        char whole[DOC_LINE_ROOM];
        BuildHeaderLine(flags, whole);
        EXPECT_EQ(header, whole) << flags;
        EXPECT_EQ(line, Line(n, flags)) << flags;
    }
    EXPECT_EQ(ColumnCount(SF_ALL_COLUMNS), 7);
    EXPECT_EQ(ColumnCount(0xFFFF), 7);
    EXPECT_EQ(ColumnCount(0), 0);

    WORD flags = SF_COL_ID | SF_COL_DATE | SF_COL_SUBJECT;
    BuildColumnText(&n, flags, 1, out);
    EXPECT_STREQ(out, "  3/ 5/93");
    BuildColumnHeader(flags, 2, out);
    EXPECT_STREQ(out, "                Subject                  ");
    // Past the last column and before the first there is nothing.
    for (int column : {3, 7, -1}) {
        EXPECT_EQ(BuildColumnText(&n, flags, column, out), 0) << column;
        EXPECT_STREQ(out, "");
        EXPECT_EQ(BuildColumnHeader(flags, column, out), 0) << column;
        EXPECT_STREQ(out, "");
    }
}

}  // namespace
