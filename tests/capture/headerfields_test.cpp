// The header readers of mail and text files: how lines are cut, which lines
// match a key, how a value becomes a field, and the search limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/faults.h"
#include "capture/capture.h"
#include "capture_fixture.h"

namespace {

// Cuts the value to the width or fills it with spaces, the form in which the tests expect a found
// field. Pad("X", 40) is X and 39 spaces. The width counts bytes, so a two-byte UTF-8 character
// takes two places.
std::string Pad(const std::string& value, size_t width)
{
    std::string s = value.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// ---- Lines ----------------------------------------------------------------

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // the lines read before the end
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

// A LF belongs to the line end before it only when it comes directly after a CR. So in
// a\r\nb\n\rc\r\r\n the CR after b's LF makes an empty line, and so does the second CR after c,
// together with its LF. A line that stops at 127 characters has not used up its line end, which
// the next read then returns as an empty line.
const LineCase lineCases[] = {
    {"CR ends a line and is not kept", "To: a\rFrom: b\r", {"To: a", "From: b"}},
    {"CR LF pairs read line by line", "one\r\ntwo\r\n", {"one", "two"}},
    {"LF alone ends a line, as CR alone does", "a\nb\rc\n\n\rd", {"a", "b", "c", "", ""}},
    {"a LF right after a CR is part of that line end", "a\r\nb\n\rc\r\r\n", {"a", "b", "", "c", ""}},
    {"a last line without CR is no line", "x\ry", {"x"}},
    {"an empty line", "\r\r", {"", ""}},
    {"127 characters make a line; the rest is the next",
     std::string(130, 'q') + "\r",
     {std::string(127, 'q'), "qqq"}},
    {"LF-only text reads line by line",
     std::string(100, 'a') + "\n" + std::string(100, 'b') + "\n",
     {std::string(100, 'a'), std::string(100, 'b')}},
    {"a LF right after 127 characters is an empty line of its own",
     std::string(127, 'z') + "\nw\n",
     {std::string(127, 'z'), "", "w"}},
    {"a CR right after 127 characters is an empty line of its own",
     std::string(127, 'z') + "\rw\r",
     {std::string(127, 'z'), "", "w"}},
};

class HeaderLines : public ScratchFiles, public ::testing::WithParamInterface<LineCase> {};

TEST_P(HeaderLines, CutAsTheReadersSeeThem)
{
    const LineCase& c = GetParam();
    DosStream* s = Open(Write("t.txt", c.bytes));
    auto file = std::make_unique<HeaderFile>();
    BindHeaderFile(file.get(), s);
    char line[HEADER_LINE_ROOM];
    std::vector<std::string> got;
    while (ReadHeaderLine(file.get(), line, sizeof line)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.name;
    DosStreamClose(s);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderLines, ::testing::ValuesIn(lineCases));

// Lines that span the reader's read-ahead are cut the same as any other.
TEST_F(ScratchFiles, LinesAcrossReadAheadBoundaries)
{
    std::string bytes;
    std::vector<std::string> expected;
    // Grows the file to at least three chunks, so the read-ahead is refilled in the middle of the
    // text. A text has at most 89 dots after its number and stays below the 127-character cut,
    // which leaves the chunk boundaries as the only difficulty.
    for (int i = 0; bytes.size() < 3 * HEADER_CHUNK; i++) {
        std::string text = "line " + std::to_string(i) + std::string(i % 90, '.');
        bytes += text + (i % 3 ? "\r\n" : "\n\r");
        expected.push_back(text);
        if (i % 3 == 0) expected.push_back("");  // LF then CR: two line ends
    }
    DosStream* s = Open(Write("big.txt", bytes));
    auto file = std::make_unique<HeaderFile>();
    BindHeaderFile(file.get(), s);
    char line[HEADER_LINE_ROOM];
    size_t n = 0;
    while (ReadHeaderLine(file.get(), line, sizeof line)) {
        // Stops the test before expected[n] is read past its end, should the reader return too
        // many lines; the comparison after the loop catches too few.
        ASSERT_LT(n, expected.size());
        ASSERT_EQ(line, expected[n]) << n;
        n++;
    }
    EXPECT_EQ(n, expected.size());
    DosStreamClose(s);
}

// The comparison ends with the key, so the empty key matches anything. Toronto: fails at its third
// character, where the key has a colon, and a line that ends before the key does is no match.
TEST(LineStartsWith, ComparesExactlyFromTheFirstCharacter)
{
    EXPECT_TRUE(LineStartsWith("To: x", "To:"));
    EXPECT_TRUE(LineStartsWith("anything", ""));
    EXPECT_TRUE(LineStartsWith("To:", "To:"));
    EXPECT_FALSE(LineStartsWith("TO: x", "To:"));
    EXPECT_FALSE(LineStartsWith(" To: x", "To:"));
    EXPECT_FALSE(LineStartsWith("To", "To:"));
    EXPECT_FALSE(LineStartsWith("Toronto: x", "To:"));
}

// ---- The readers ----------------------------------------------------------

struct FieldCase {
    const char* name;
    std::string bytes;
    const char* to;  // expected fields; nullptr: left as it was (empty)
    const char* from;
    const char* subject;
};

void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

// Ends the last line as well, because the readers ignore a header line that the file breaks off
// in.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Counts lines from 1 and fills the places not asked for with text that matches no key. The
// default otherNumber 0 is never reached, so other is then left out; if both numbers agree, line
// wins.
std::string WithLineAt(int number, const std::string& line, int total, const std::string& other = "",
                       int otherNumber = 0)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= total; i++)
        lines.push_back(i == number ? line : i == otherNumber ? other : "text " + std::to_string(i));
    return Lines(lines);
}

const std::string Subject60(60, 's');

const FieldCase textCases[] = {
    {"values padded to their width", Lines({"To: Jane Smith", "From: Joe", "Subject: Lunch"}),
     "Jane Smith          ", "Joe                 ", "Lunch"},
    {"a bare key is a found empty value", Lines({"To:", "From:    "}), "                    ",
     "                    ", nullptr},
    {"a long value is cut", Lines({"Subject: " + Subject60}), nullptr, nullptr,
     "ssssssssssssssssssssssssssssssssssssssss"},
    {"keys at the very start, in their case", Lines({" To: a", "TO: b", "to: c", "Toronto: d", "To:x"}),
     "x                   ", nullptr, nullptr},
    {"only the spaces after the first colon are skipped", Lines({"Subject:Re:  lunch"}), nullptr, nullptr,
     "Re:  lunch"},
    {"a tab stays in the value", Lines({"From:\tJoe"}), nullptr, "\tJoe                ", nullptr},
    {"the first matching line wins", Lines({"To: first", "To: second"}), "first               ", nullptr,
     nullptr},
    {"a last header line without CR is ignored", "From: a\r\nTo: b", nullptr, "a                   ",
     nullptr},
    {"Subject beyond line 101 loses to Subj", WithLineAt(150, "Subject: X", 160, "Subj: Y", 20), nullptr,
     nullptr, "Y"},
    {"Subject on line 101 is found", WithLineAt(101, "Subject: X", 120, "Subj: Y", 20), nullptr, nullptr,
     "X"},
    {"Subj on line 102 is not", WithLineAt(102, "Subj: Y", 120), nullptr, nullptr, nullptr},
    {"Subject wins over an earlier Subj", Lines({"Subj: early", "Subject: late"}), nullptr, nullptr, "late"},
    {"To and From are searched through the whole file", WithLineAt(500, "From: deep", 600, "To: deeper", 550),
     "deeper              ", "deep                ", nullptr},
    {"LF-only text reads its header lines", "To: top\nFrom: me\nSubject: LF\n" + std::string(300, 'y'),
     "top                 ", "me                  ", "LF"},
    {"LF-only text: keys after a 127-character line",
     std::string(127, 'x') + "\nFrom: run\nTo: no\n" + std::string(300, 'y'), "no                  ",
     "run                 ", nullptr},
    {"CR-only text reads its header lines", "To: a\rFrom: b\rSubj: c\r", "a                   ",
     "b                   ", "c"},
    // Values are the file's own bytes, cut at a character boundary when UTF-8.
    {"Windows-1252 bytes stay as they are", Lines({"To: M\xfcller", "Subject: Caf\xe9 \x93q\x94"}),
     "M\xfcller              ", nullptr, "Caf\xe9 \x93q\x94"},
    {"a UTF-8 value is cut before a character that does not fit",
     Lines({"To: 123456789012345678\xc3\x9c", "From: 1234567890123456789\xc3\x9c"}),
     "123456789012345678\xc3\x9c", "1234567890123456789 ", nullptr},
    {"encoded words are decoded to UTF-8",
     Lines({"To: =?UTF-8?B?TcO8bGxlcg==?=", "From: =?ISO-8859-1?Q?Andr=E9_Caf=E9?=",
            "Subject: =?windows-1252?Q?=93Hi=94?= =?UTF-8?Q?K=C3=B6ln?= now"}),
     "M\xc3\xbcller             ", "Andr\xc3\xa9 Caf\xc3\xa9         ",
     "\xe2\x80\x9cHi\xe2\x80\x9dK\xc3\xb6ln now"},
    {"a decoded value is cut like any other", Lines({"To: =?UTF-8?B?w5zDnMOcw5zDnMOcw5zDnMOcw5zDnA==?="}),
     "\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c", nullptr, nullptr},
    {"broken or unknown encoded words stay as written",
     Lines({"To: =?UTF-8?X?abc?=", "From: =?NO-SUCH-SET?Q?a?=", "Subject: =?UTF-8?Q?a=Z?= x"}),
     "=?UTF-8?X?abc?=     ", "=?NO-SUCH-SET?Q?a?= ", "=?UTF-8?Q?a=Z?= x"},
    {"an empty file", "", nullptr, nullptr, nullptr},
    {"binary bytes without header lines", std::string("\x00\x01\xff\r\x7f\r", 6), nullptr, nullptr, nullptr},
};

const FieldCase mailCases[] = {
    {"To right after the marker", "\x03\nTo: Ann\r\nFrom: Bob\r\nSubject: Hi\r\n", "Ann                 ",
     "Bob                 ", "Hi"},
    {"the marker's line feed ends a line: From right after it is found", "\x03\nFrom: Bob\r\n", nullptr,
     "Bob                 ", nullptr},
    {"a LF-only mail", "\x03\nTo: Ann\nFrom: Bob\nSubject: Hi\n", "Ann                 ",
     "Bob                 ", "Hi"},
    {"Subject beyond line 101 is found; Subj is not a key",
     "\x03\n" + WithLineAt(150, "Subject: X", 160, "Subj: Y", 20), nullptr, nullptr, "X"},
};

// A null expected means that no line matched and the field is still as EmptyFields left it. A
// found key without a value gives a full width of spaces instead, so the two outcomes stay
// distinct. Padding here lets the tables write just Lunch for a 40-byte subject.
void ExpectField(const char* field, const char* expected, size_t width, const char* what, const char* name)
{
    if (!expected)
        EXPECT_STREQ(field, "") << what << ": " << name;
    else
        EXPECT_EQ(std::string(field), Pad(expected, width)) << what << ": " << name;
}

// Two fixtures with the same bases, because a table is instantiated for a suite name: with one
// shared class each reader would run on both tables.
class TextFields : public ScratchFiles, public ::testing::WithParamInterface<FieldCase> {};
class MailFields : public ScratchFiles, public ::testing::WithParamInterface<FieldCase> {};

void ExpectFields(const FieldCase& c)
{
    ExpectField(pendingAdd.to, c.to, 20, "To", c.name);
    ExpectField(pendingAdd.from, c.from, 20, "From", c.name);
    ExpectField(pendingAdd.subject, c.subject, 40, "Subject", c.name);
}

TEST_P(TextFields, FromHeaderLines)
{
    const FieldCase& c = GetParam();
    DosStream* s = Open(Write("t.txt", c.bytes));
    // pendingAdd outlives the case, so it is emptied first; otherwise a key that is not found
    // would show the field of an earlier case.
    EmptyFields();
    ReadTextFields(s);
    ExpectFields(c);
    DosStreamClose(s);
}

TEST_P(MailFields, FromHeaderLines)
{
    const FieldCase& c = GetParam();
    DosStream* s = Open(Write("m.txt", c.bytes));
    BYTE marker[2];
    ASSERT_EQ(DosRead(s, marker, 2), 2u);
    EmptyFields();
    ReadMailFields(s);
    ExpectFields(c);
    DosStreamClose(s);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFields, ::testing::ValuesIn(textCases));
INSTANTIATE_TEST_SUITE_P(Cases, MailFields, ::testing::ValuesIn(mailCases));

// The same text as a mail file finds the late Subject the text reader misses.
TEST_F(ScratchFiles, SubjectLimitAppliesToTextFilesOnly)
{
    std::string body = WithLineAt(150, "Subject: X", 160);
    EmptyFields();
    DosStream* text = Open(Write("t.txt", "ab" + body));
    ReadTextFields(text);
    EXPECT_STREQ(pendingAdd.subject, "");
    DosStreamClose(text);

    EmptyFields();
    DosStream* mail = Open(Write("m.txt", "\x03\n" + body));
    BYTE marker[2];
    ASSERT_EQ(DosRead(mail, marker, 2), 2u);
    ReadMailFields(mail);
    EXPECT_EQ(std::string(pendingAdd.subject), Pad("X", 40));
    DosStreamClose(mail);
}

// A read error in the middle of the file ends the search like its end.
TEST_F(ScratchFiles, ReadErrorEndsTheSearch)
{
    // From: stands at the very start and To: more than two chunks further on, so the first chunk
    // cannot contain it.
    std::string bytes =
        Lines({"From: early"}) + std::string(2 * HEADER_CHUNK, 'x') + "\r" + Lines({"To: late"});
    DosStream* s = Open(Write("t.txt", bytes));
    EmptyFields();
    // Armed only after the file is written and opened, so that the fault meets the reads of
    // ReadTextFields; TearDown clears it.
    DosFailAt(DOS_FAULT_READ, 2, true);
    ReadTextFields(s);
    // What was found before the error is kept: From has its value, while To stays empty as for a
    // key that is nowhere in the file.
    EXPECT_STREQ(pendingAdd.to, "");
    EXPECT_EQ(std::string(pendingAdd.from), Pad("early", 20));
    DosStreamClose(s);
}

}  // namespace
