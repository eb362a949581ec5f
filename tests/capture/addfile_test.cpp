// The reading of the file being added: the choice of reader by extension and
// first word, what happens to autoAccept, the size and the date, and the
// files that cannot be read. And the splitting of a typed date.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>

#include "capture/capture.h"
#include "capture_fixture.h"
#include "tests/support/files.h"

namespace {

const std::string WORD_STRINGS_TO = "WordTo";

// The magic also selects where the block position goes, since the two Word layouts keep it at
// different offsets. Of the seven strings, ReaderChoice expects the third back as `to` and the
// seventh as `from`.
std::string Word(unsigned magic)
{
    return WordDocument(magic, magic == WORD2_MAGIC ? WORD2_BLOCK_POS_OFFSET : WORD1_BLOCK_POS_OFFSET, 600,
                        {"", "", WORD_STRINGS_TO, "WordSubject", "", "", "WordFrom"});
}

enum Reader { WORD_READER, MAIL_READER, TEXT_READER };

struct ChoiceCase {
    const char* name;  // may hold a directory
    std::string bytes;
    Reader reader;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case in place of
// a raw byte dump. The labels are indexed by the Reader value, so they must stay in the enum's
// order.
void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    static const char* const readers[] = {"Word", "mail", "text"};
    *os << c.name << " read as " << readers[c.reader];
}

// The two leading bytes 03 0A set mail apart from text; the field lines after them have the same
// form.
const std::string MAIL = "\x03\nTo: MailTo\r\nFrom: MailFrom\r\n";
const std::string TEXT = "To: TextTo\r\n";

// Initialized at run time from the strings above, so those must stay defined earlier in the file.
// The Word files meant for the text reader carry an extra "To: TextTo" line: whichever reader ran
// shows in the `to` it leaves. "ONE" holds a single byte, less than a first word.
const ChoiceCase choiceCases[] = {
    {"MEMO.DOC", Word(WORD1_MAGIC), WORD_READER},
    {"memo.doc", Word(WORD2_MAGIC), WORD_READER},
    {"Memo.Doc", Word(WORD1_MAGIC), WORD_READER},
    {"MY.DIR/MEMO.DOC", Word(WORD1_MAGIC), WORD_READER},
    {"LETTER.TXT", Word(WORD1_MAGIC) + "\rTo: TextTo\r", TEXT_READER},
    {"A.B.DOC", Word(WORD2_MAGIC) + "\rTo: TextTo\r", TEXT_READER},
    {"MEMO.DOC", TEXT, TEXT_READER},
    {"MEMO.DOC", MAIL, MAIL_READER},
    {"mail.msg", MAIL, MAIL_READER},
    {"README", TEXT, TEXT_READER},
    {"ONE", "T", TEXT_READER},
};

// ScratchFiles is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ReaderChoice : public ScratchFiles, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ReaderChoice, ByExtensionAndFirstWord)
{
    const ChoiceCase& c = GetParam();
    std::string name = c.name;
    if (name.find('/') != std::string::npos)
        mkdir((dir + "/" + name.substr(0, name.find('/'))).c_str(), 0700);
    std::string path = Write(name, c.bytes);
    // Set beforehand because only the text reader is expected to clear it.
    pendingAdd.autoAccept = 1;
    DWORD size = 0;
    EXPECT_EQ(ReadAddFileFields(path.c_str(), &size), ADD_FILE_READ);
    EXPECT_EQ(size, c.bytes.size());
    std::string to = pendingAdd.to;
    switch (c.reader) {
    case WORD_READER:
        EXPECT_EQ(to, WORD_STRINGS_TO) << name;
        EXPECT_STREQ(pendingAdd.from, "WordFrom");
        EXPECT_EQ(pendingAdd.autoAccept, 1);
        break;
    case MAIL_READER:
        // Mail and text values come back padded with blanks to 20 characters, filling `to` up to
        // its NUL; Word values come back unpadded.
        EXPECT_EQ(to, "MailTo              ") << name;
        EXPECT_EQ(pendingAdd.autoAccept, 1);
        break;
    case TEXT_READER:
        if (c.bytes.find("TextTo") != std::string::npos)
            EXPECT_EQ(to, "TextTo              ") << name;
        else
            EXPECT_EQ(to, "") << name;
        EXPECT_EQ(pendingAdd.autoAccept, 0) << name;
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderChoice, ::testing::ValuesIn(choiceCases));

TEST_F(ScratchFiles, ShortWordFileGivesEmptyFields)
{
    // Begins with the little-endian word 0xA59B, then nothing but filler. autoAccept staying 1
    // shows that the file did not fall through to the text reader.
    std::string doc(100, 'x');
    doc[0] = (char)0x9B;
    doc[1] = (char)0xA5;
    std::string path = Write("SHORT.DOC", doc);
    pendingAdd.autoAccept = 1;
    DWORD size = 0;
    EXPECT_EQ(ReadAddFileFields(path.c_str(), &size), ADD_FILE_READ);
    EXPECT_STREQ(pendingAdd.to, "");
    EXPECT_STREQ(pendingAdd.from, "");
    EXPECT_STREQ(pendingAdd.subject, "");
    EXPECT_EQ(pendingAdd.autoAccept, 1);
}

TEST_F(ScratchFiles, DateFromModificationTimeInLocalTime)
{
    std::string path = Write("dated.txt", "To: x\r\n");
    ASSERT_TRUE(DateFile(path, 1993, 6, 15));
    DWORD size = 0;
    ASSERT_EQ(ReadAddFileFields(path.c_str(), &size), ADD_FILE_READ);
    EXPECT_EQ(pendingAdd.month, 6);
    EXPECT_EQ(pendingAdd.day, 15);
    EXPECT_EQ(pendingAdd.year, 93);
    EXPECT_EQ(size, 7u);
}

// A file held open is read for what it holds and when it was written,
// whatever its name leads to by then; it stays open.
TEST_F(ScratchFiles, AnOpenFileGivesItsOwnFieldsAndDate)
{
    std::string path = Write("scan.txt", "To: Anna\r\n");
    struct utimbuf then = {741528000, 741528000};  // 1993-07-01, noon UTC
    ASSERT_EQ(utime(path.c_str(), &then), 0);
    DosStream* file = DosStreamOpen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char skipped[4];
    ASSERT_EQ(DosRead(file, skipped, sizeof skipped), sizeof skipped);
    std::string other = Write("other.txt", "To: Mallory, a longer line\r\n");
    ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
    DWORD size = 0;
    ASSERT_EQ(ReadOpenAddFileFields(file, path.c_str(), &size), ADD_FILE_READ);
    EXPECT_STREQ(pendingAdd.to, "Anna                ");
    EXPECT_EQ(pendingAdd.year, 93);
    EXPECT_EQ(pendingAdd.month, 7);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(DosSeek(file, 0, SEEK_SET), 0);
    EXPECT_EQ(DosStreamClose(file), 0);
}

// Anything but a regular file counts as a file that cannot be opened:
// nothing is filled and the earlier values are gone.
TEST_F(ScratchFiles, OnlyRegularFilesAreRead)
{
    std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Stale values are planted on every pass, so each kind of path must clear them itself. Opening
    // a pipe that has no writer would normally block, so a reader that opened before checking the
    // type could hang here.
    for (const std::string& path : {dir, fifo, dir + "/missing"}) {
        std::snprintf(pendingAdd.to, sizeof pendingAdd.to, "old");
        pendingAdd.day = 3;
        DWORD size = 99;
        EXPECT_EQ(ReadAddFileFields(path.c_str(), &size), ADD_FILE_UNOPENED) << path;
        EXPECT_STREQ(pendingAdd.to, "");
        EXPECT_EQ(pendingAdd.day, 0);
        EXPECT_EQ(size, 0u);
    }
}

TEST(WordExtension, AfterTheFirstDotOfTheFileName)
{
    // Directory dots don't count, and the extension runs from the first dot to the end: "A.B.DOC"
    // has "B.DOC", which is no match.
    EXPECT_TRUE(HasWordExtension("/a/b/LETTER.DOC"));
    EXPECT_TRUE(HasWordExtension("x.dOc"));
    EXPECT_FALSE(HasWordExtension("/my.doc/README"));
    EXPECT_FALSE(HasWordExtension("A.B.DOC"));
    EXPECT_FALSE(HasWordExtension("LETTER.DOT"));
    EXPECT_FALSE(HasWordExtension("LETTER.DOCX"));
    EXPECT_FALSE(HasWordExtension("DOC"));
}

// ---- The typed date -------------------------------------------------------

struct DateCase {
    const char* text;
    int month, day, year;
};

void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

// Extra slashes before the month or day are skipped, but not before the year: "12/31//93" leaves
// "/93", which reads as 0. Missing or non-numeric parts give 0, and anything after the year is
// ignored.
const DateCase dateCases[] = {
    {"6/15/93", 6, 15, 93},   {"12/31/1993", 12, 31, 1993}, {"7/4", 7, 4, 0},        {"", 0, 0, 0},
    {"12/31//93", 12, 31, 0}, {"//3//4/5", 3, 4, 5},        {" 1/ +2/-3", 1, 2, -3}, {"x/y/z", 0, 0, 0},
    {"5", 5, 0, 0},           {"1/2/3/4", 1, 2, 3},
};

class TypedDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(TypedDate, SplitsIntoMonthDayYear)
{
    const DateCase& c = GetParam();
    // 77 appears in no expected result, so a part left unwritten shows up.
    pendingAdd.month = pendingAdd.day = pendingAdd.year = 77;
    SplitDateField(c.text);
    EXPECT_EQ(pendingAdd.month, c.month) << c.text;
    EXPECT_EQ(pendingAdd.day, c.day) << c.text;
    EXPECT_EQ(pendingAdd.year, c.year) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedDate, ::testing::ValuesIn(dateCases));

// The year of a confirmed dialog as the folder keeps it: one byte of years
// since 1900; what it cannot hold is refused rather than cut.
TEST(TypedDate, YearIsStoredSince1900OrRefused)
{
    const struct {
        const char* text;
        int year;  // stored, -1 refused
    } cases[] = {
        {"12/31/1993", 93},  {"12/31/93", 93},  {"1/1/1900", 0},  {"1/1/2155", 255},
        {"1/1/80", 80},      {"1/1/79", 179},   {"1/1/0", 100},   {"1/1/00", 100},
        {"12/22/2026", 126}, {"1/1/26", 126},   {"1/1/2156", -1}, {"1/1/1899", -1},
        {"1/1/100", -1},     {"1/1/999", -1},   {"1/1/-5", -1},   {"7/4", -1},
        {"7/4/x", -1},       {"12/31//93", -1}, {"", 0},          {"   ", 0},
    };
    for (const auto& c : cases) {
        pendingAdd.year = 77;
        int result = SettleDateField(c.text);
        if (c.year < 0) {
            EXPECT_EQ(result, DATE_BAD_YEAR) << c.text;
            EXPECT_EQ(pendingAdd.year, 77) << c.text << ": a refused date changes nothing";
        } else {
            EXPECT_EQ(result, 0) << c.text;
            EXPECT_EQ(pendingAdd.year, c.year) << c.text;
        }
    }
}

// A date that never was is refused and changes nothing; a year-month-day
// date is taken too. Leap years are those of the Gregorian calendar.
TEST(TypedDate, ADayItsMonthLacksIsRefused)
{
    const struct {
        const char* text;
        int result, month, day, year;  // the year as stored
    } cases[] = {
        {"13/12/2024", DATE_NO_SUCH_DAY, 0, 0, 0},
        {"0/12/2024", DATE_NO_SUCH_DAY, 0, 0, 0},
        {"2/30/2024", DATE_NO_SUCH_DAY, 0, 0, 0},
        {"2/29/2023", DATE_NO_SUCH_DAY, 0, 0, 0},
        {"2/29/1900", DATE_NO_SUCH_DAY, 0, 0, 0},
        {"4/31/99", DATE_NO_SUCH_DAY, 0, 0, 0},
        {"1/0/2024", DATE_NO_SUCH_DAY, 0, 0, 0},
        {"1/x/2155", DATE_NO_SUCH_DAY, 0, 0, 0},
        {"2/29/2024", DATE_SETTLED, 2, 29, 124},
        {"2/29/2000", DATE_SETTLED, 2, 29, 100},
        {"2/29/00", DATE_SETTLED, 2, 29, 100},
        {"12/31/2155", DATE_SETTLED, 12, 31, 255},
        {"2024-12-13", DATE_SETTLED, 12, 13, 124},
        {" 1993-6-5 ", DATE_SETTLED, 6, 5, 93},
        {"2024-02-30", DATE_NO_SUCH_DAY, 0, 0, 0},
        {"2024-13-01", DATE_NO_SUCH_DAY, 0, 0, 0},
        {"2156-01-01", DATE_BAD_YEAR, 0, 0, 0},
        {"1899-12-31", DATE_BAD_YEAR, 0, 0, 0},
    };
    for (const auto& c : cases) {
        pendingAdd.month = pendingAdd.day = pendingAdd.year = 77;
        EXPECT_EQ(SettleDateField(c.text), c.result) << c.text;
        bool settled = c.result == DATE_SETTLED;
        EXPECT_EQ(pendingAdd.month, settled ? c.month : 77) << c.text;
        EXPECT_EQ(pendingAdd.day, settled ? c.day : 77) << c.text;
        EXPECT_EQ(pendingAdd.year, settled ? c.year : 77) << c.text;
    }
}

// ---- The Date: header of a mail -------------------------------------------

// The time zone of the local time for the length of a test.
class LocalZone : public ScratchFiles {
protected:
    void Use(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    void TearDown() override
    {
        if (saved.empty())
            unsetenv("TZ");
        else
            setenv("TZ", saved.c_str(), 1);
        tzset();
        ScratchFiles::TearDown();
    }
    std::string saved = getenv("TZ") ? getenv("TZ") : "";
};

// Any zone of RFC 5322, placed in the local time (here ten hours east of
// UTC), with the obsolete forms; anything that is no date-time gives none.
TEST_F(LocalZone, AMailDateIsPlacedInLocalTime)
{
    Use("TEN-10");
    const struct {
        const char* text;
        int year, month, day;  // year since 1900; 0 for no date
    } cases[] = {
        {"Tue, 1 Jul 2003 10:52:37 +0200", 103, 7, 1},
        {"Tue, 1 Jul 2003 23:52:37 +0200", 103, 7, 2},  // 21:52 UTC, 07:52 here
        {"Mon, 30 Dec 2024 23:30:00 -0800", 124, 12, 31},  // 07:30 UTC on the 31st, 17:30 here
        {"31 Dec 2024 13:59 +0000", 124, 12, 31},
        {"31 Dec 2024 14:00 +0000", 125, 1, 1},
        {"  Wed,  13 Mar 2024 08:00:00 GMT (Greenwich)", 124, 3, 13},
        {"fri, 1 mar 96 20:00:00 EST", 96, 3, 2},        // two digits, 01:00 UTC
        {"1 Mar 04 00:00:00 UT", 104, 3, 1},              // two digits below 50: 20yy
        {"1 Mar 104 00:00:00 Z", 104, 3, 1},              // three digits count from 1900
        {"29 Feb 2024 12:00:00 +0000", 124, 2, 29},
        {"1 Jul 2003 10:52:37", 103, 7, 1},               // no zone: UTC
        {"30 Feb 2024 12:00:00 +0000", 0, 0, 0},
        {"1 Jul 2003 24:00:00 +0000", 0, 0, 0},
        {"1 Jul 2003 10:60:00 +0000", 0, 0, 0},
        {"1 Jul 2003 10:52:37 +0260", 0, 0, 0},
        {"1 Jux 2003 10:52:37 +0000", 0, 0, 0},
        {"Tue 1 Jul 2003 10:52:37 +0000", 0, 0, 0},      // a day name without its comma
        {"1 Jul 2003", 0, 0, 0},
        {"2003-07-01 10:52:37", 0, 0, 0},
        {"1 Jan 1899 12:00:00 +0000", 0, 0, 0},          // before the folder's years
        {"1 Jan 2156 12:00:00 +0000", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        struct tm local = {};
        bool dated = ParseMailDate(c.text, &local);
        EXPECT_EQ(dated, c.month != 0) << c.text;
        if (!dated || c.month == 0) continue;
        EXPECT_EQ(local.tm_year, c.year) << c.text;
        EXPECT_EQ(local.tm_mon + 1, c.month) << c.text;
        EXPECT_EQ(local.tm_mday, c.day) << c.text;
    }
}

// The Date: header among a mail's or a text file's header lines gives the
// document date in place of the file's time; one past the header lines,
// or one that holds no date, leaves the file's time.
TEST_F(LocalZone, TheDateHeaderGivesTheDocumentDate)
{
    Use("UTC0");
    const struct {
        const char* name;
        std::string bytes;
        int month, day, year;  // 0: the file's time
    } cases[] = {
        {"mail.msg", "\x03\nTo: Ann\r\nDate: Fri, 13 Dec 2024 09:00:00 +0100\r\nFrom: Bob\r\n\r\nbody\r\n", 12, 13,
         124},
        {"mail.msg", "\x03\nDate: 2 Jan 1995 10:00 -0500\r\n", 1, 2, 95},
        {"mail.eml", "From: Bob\nDate: Sat, 1 Mar 1997 23:00:00 -0200\nSubject: Hi\n\nText\n", 3, 2, 97},
        {"letter.txt", "To: Ann\r\n\r\nDate: 1 Mar 1997 12:00:00 +0000\r\n", 0, 0, 0},
        {"letter.txt", "Date: yesterday\r\nDate: 1 Mar 1997 12:00:00 +0000\r\n", 0, 0, 0},
        {"mail.eml", "DATE: 1 Mar 1997 12:00:00 +0000\r\n", 3, 1, 97},  // a field name in any case
        {"letter.txt", "Dated: 1 Mar 1997 12:00:00 +0000\r\n", 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::string path = Write(c.name, c.bytes);
        struct utimbuf times = {86400 * 365, 86400 * 365};  // 1 January 1971
        ASSERT_EQ(utime(path.c_str(), &times), 0);
        DWORD size = 0;
        ASSERT_EQ(ReadAddFileFields(path.c_str(), &size), ADD_FILE_READ) << c.bytes;
        EXPECT_EQ(pendingAdd.month, c.month ? c.month : 1) << c.bytes;
        EXPECT_EQ(pendingAdd.day, c.day ? c.day : 1) << c.bytes;
        EXPECT_EQ(pendingAdd.year, c.year ? c.year : 71) << c.bytes;
        EXPECT_EQ(size, c.bytes.size());
    }
    // The fields are read as before.
    Write("mail.msg", cases[0].bytes);
    DWORD size = 0;
    ReadAddFileFields((dir + "/mail.msg").c_str(), &size);
    EXPECT_STREQ(pendingAdd.to, "Ann                 ");
    EXPECT_STREQ(pendingAdd.from, "Bob                 ");
}

}  // namespace
