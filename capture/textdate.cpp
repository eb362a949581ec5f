// The date a document's own text gives: the first one written in a common
// form, numeric or with the month's name in one of the languages the OCR
// reads. A scan's file time is the day it was scanned; the letter says when
// it was written.
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <ctime>
#include <string>

#include "capture/capture.h"
#include "platform/kernel/text.h"

namespace {

struct MonthName {
    const char* name;  // folded to lower case
    int month;
};

// English, German, French, Spanish, Italian and Dutch, in full and in their
// usual short forms; a name two languages share stands once. OCR often
// drops the accents, so the names stand without them too.
const MonthName kMonthNames[] = {
    {"january", 1},    {"jan", 1},        {"february", 2},   {"feb", 2},       {"march", 3},
    {"mar", 3},        {"april", 4},      {"apr", 4},        {"may", 5},       {"june", 6},
    {"jun", 6},        {"july", 7},       {"jul", 7},        {"august", 8},    {"aug", 8},
    {"september", 9},  {"sept", 9},       {"sep", 9},        {"october", 10},  {"oct", 10},
    {"november", 11},  {"nov", 11},       {"december", 12},  {"dec", 12},      {"januar", 1},
    {"jänner", 1},     {"jän", 1},        {"februar", 2},    {"märz", 3},      {"maerz", 3},
    {"marz", 3},       {"mrz", 3},        {"mai", 5},        {"juni", 6},      {"juli", 7},
    {"oktober", 10},   {"okt", 10},       {"dezember", 12},  {"dez", 12},      {"janvier", 1},
    {"janv", 1},       {"février", 2},    {"fevrier", 2},    {"févr", 2},      {"fevr", 2},
    {"mars", 3},       {"avril", 4},      {"avr", 4},        {"juin", 6},      {"juillet", 7},
    {"juil", 7},       {"août", 8},       {"aout", 8},       {"septembre", 9}, {"octobre", 10},
    {"novembre", 11},  {"décembre", 12},  {"decembre", 12},  {"déc", 12},      {"enero", 1},
    {"febrero", 2},    {"marzo", 3},      {"abril", 4},      {"mayo", 5},      {"junio", 6},
    {"julio", 7},      {"agosto", 8},     {"septiembre", 9}, {"setiembre", 9}, {"octubre", 10},
    {"noviembre", 11}, {"diciembre", 12}, {"gennaio", 1},    {"febbraio", 2},  {"aprile", 4},
    {"maggio", 5},     {"giugno", 6},     {"luglio", 7},     {"settembre", 9}, {"ottobre", 10},
    {"dicembre", 12},  {"januari", 1},    {"februari", 2},   {"maart", 3},     {"mei", 5},
    {"augustus", 8},
};

// What a form line labels a birth date with: such a date is the person's,
// not the document's.
const char* const kBirthLabels[] = {"geboren", "geb.",       "geburtsdatum", "geburtstag",   "birth",
                                    "born",    "d.o.b",      "dob",          "naissance",    "né le",
                                    "née le",  "nacimiento", "nascita",      "geboortedatum"};

struct Text {
    const char* bytes;
    size_t length;
};

uint32_t CharAt(const Text& t, size_t at, size_t* length)
{
    if (at >= t.length) {
        *length = 0;
        return 0;
    }
    return TextCharAt(t.bytes + at, t.length - at, length);
}

bool IsDigit(const Text& t, size_t at)
{
    return at < t.length && t.bytes[at] >= '0' && t.bytes[at] <= '9';
}

bool IsLetterAt(const Text& t, size_t at)
{
    size_t length;
    return at < t.length && TextIsLetter(CharAt(t, at, &length));
}

// The character before `at` is a letter or a digit: `at` is inside a word.
bool FollowsWordChar(const Text& t, size_t at)
{
    if (at == 0) return false;
    size_t start = at - 1;
    while (start > 0 && ((unsigned char)t.bytes[start] & 0xC0) == 0x80) start--;
    return IsDigit(t, start) || IsLetterAt(t, start);
}

// `least` to `most` digits at *at, not followed by another digit; read on.
bool TakeNumber(const Text& t, size_t* at, int least, int most, int* value)
{
    int n = 0;
    *value = 0;
    while (n < most && IsDigit(t, *at + n)) *value = *value * 10 + (t.bytes[*at + n++] - '0');
    if (n < least || IsDigit(t, *at + n)) return false;
    *at += n;
    return true;
}

bool TakeChar(const Text& t, size_t* at, char c)
{
    if (*at >= t.length || t.bytes[*at] != c) return false;
    (*at)++;
    return true;
}

// Blanks, at least `least` of them; read on.
bool SkipBlanks(const Text& t, size_t* at, int least)
{
    int n = 0;
    while (*at < t.length && (t.bytes[*at] == ' ' || t.bytes[*at] == '\t')) (*at)++, n++;
    return n >= least;
}

// The bytes of the word at `at` when, folded, it is `word` (folded already)
// and ends there; 0 otherwise.
size_t FoldedWordLength(const Text& t, size_t at, const char* word)
{
    size_t p = at;
    Text w = {word, std::strlen(word)};
    for (size_t q = 0; q < w.length;) {
        size_t a, b;
        uint32_t c = CharAt(t, p, &a);
        uint32_t d = CharAt(w, q, &b);
        if (a == 0 || TextFoldCase(c) != d) return 0;
        p += a;
        q += b;
    }
    return IsLetterAt(t, p) ? 0 : p - at;
}

// A month's name at *at, with the "." of a short form; read on.
bool TakeMonthName(const Text& t, size_t* at, int* month)
{
    size_t best = 0;
    for (const MonthName& m : kMonthNames) {
        size_t length = FoldedWordLength(t, *at, m.name);
        if (length > best) {
            best = length;
            *month = m.month;
        }
    }
    if (!best) return false;
    *at += best;
    TakeChar(t, at, '.');
    return true;
}

// "1st", "2nd", "3rd", "12th", the French "1er" and "12." after a day.
void SkipDaySuffix(const Text& t, size_t* at)
{
    static const char* const suffixes[] = {"st", "nd", "rd", "th", "er"};
    if (TakeChar(t, at, '.')) return;
    for (const char* s : suffixes) {
        size_t length = FoldedWordLength(t, *at, s);
        if (length) {
            *at += length;
            return;
        }
    }
}

// Spanish writes "12 de marzo de 2024".
void SkipOf(const Text& t, size_t* at)
{
    size_t p = *at;
    size_t length = FoldedWordLength(t, p, "de");
    if (!length) return;
    p += length;
    if (SkipBlanks(t, &p, 1)) *at = p;
}

// Between a day, a month's name and a year: blanks, or a "-" as in 12-Mar-2024.
bool TakeGap(const Text& t, size_t* at)
{
    if (TakeChar(t, at, '-')) return true;
    if (!SkipBlanks(t, at, 1)) return false;
    SkipOf(t, at);
    return true;
}

struct Parts {
    int day, month, year;
};

// "2024-03-12", "2024/3/12".
bool ReadYearFirst(const Text& t, size_t at, Parts* d)
{
    if (!TakeNumber(t, &at, 4, 4, &d->year) || at >= t.length) return false;
    char sep = t.bytes[at++];
    if (sep != '-' && sep != '/') return false;
    return TakeNumber(t, &at, 1, 2, &d->month) && TakeChar(t, &at, sep) &&
           TakeNumber(t, &at, 1, 2, &d->day) && !(TakeChar(t, &at, sep) && IsDigit(t, at));
}

// "12.03.2024" and "12.3.24" day first; "12/03/2024" and "12-03-2024" the
// way round only one reading allows, else as the rules say.
bool ReadNumeric(const Text& t, size_t at, bool dayFirst, Parts* d)
{
    int a, b;
    if (!TakeNumber(t, &at, 1, 2, &a) || at >= t.length) return false;
    char sep = t.bytes[at++];
    if (sep != '.' && sep != '/' && sep != '-') return false;
    if (!TakeNumber(t, &at, 1, 2, &b) || !TakeChar(t, &at, sep)) return false;
    if (!TakeNumber(t, &at, 4, 4, &d->year) && !TakeNumber(t, &at, 2, 2, &d->year)) return false;
    if (TakeChar(t, &at, sep) && IsDigit(t, at)) return false;
    bool dayAhead = sep == '.' || a > 12 || (b <= 12 && dayFirst);
    d->day = dayAhead ? a : b;
    d->month = dayAhead ? b : a;
    return true;
}

// "12 March 2024", "12. März 2024", "1er mars 2024", "12-Mar-2024".
bool ReadDayMonthName(const Text& t, size_t at, Parts* d)
{
    if (!TakeNumber(t, &at, 1, 2, &d->day)) return false;
    SkipDaySuffix(t, &at);
    if (!TakeGap(t, &at) || !TakeMonthName(t, &at, &d->month)) return false;
    TakeChar(t, &at, ',');
    return TakeGap(t, &at) && TakeNumber(t, &at, 4, 4, &d->year);
}

// "March 12, 2024", "Mar. 12th 2024".
bool ReadMonthNameDay(const Text& t, size_t at, Parts* d)
{
    if (!TakeMonthName(t, &at, &d->month) || !SkipBlanks(t, &at, 1)) return false;
    if (!TakeNumber(t, &at, 1, 2, &d->day)) return false;
    SkipDaySuffix(t, &at);
    TakeChar(t, &at, ',');
    return SkipBlanks(t, &at, 1) && TakeNumber(t, &at, 4, 4, &d->year);
}

// A date that was, or is at most a year ahead (a due date), from 1900 on.
bool DateTaken(const Parts& d, const TextDateRules& rules, struct tm* date)
{
    int stored;
    if (d.year >= 100 && d.year < 1900) return false;
    if (CheckTypedDate(d.month, d.day, d.year, &stored) != DATE_SETTLED) return false;
    long value = (1900L + stored) * 10000 + d.month * 100 + d.day;
    const struct tm& today = rules.today;
    long bound = (1900L + today.tm_year + 1) * 10000 + (today.tm_mon + 1) * 100 + today.tm_mday;
    if (value > bound) return false;
    std::memset(date, 0, sizeof *date);
    date->tm_mday = d.day;
    date->tm_mon = d.month - 1;
    date->tm_year = stored;
    return true;
}

std::string Folded(const Text& t, size_t from, size_t to)
{
    std::string out;
    for (size_t at = from; at < to;) {
        size_t length;
        uint32_t c = CharAt(t, at, &length);
        TextAppendUtf8(TextFoldCase(c), &out);
        at += length;
    }
    return out;
}

// The line up to the date labels it a birth date.
bool IsBirthDate(const Text& t, size_t at)
{
    size_t lineStart = at;
    while (lineStart > 0 && t.bytes[lineStart - 1] != '\n') lineStart--;
    std::string line = Folded(t, lineStart, at);
    for (const char* label : kBirthLabels) {
        for (size_t found = line.find(label); found != std::string::npos;
             found = line.find(label, found + 1)) {
            Text l = {line.data(), line.size()};
            if (!FollowsWordChar(l, found)) return true;
        }
    }
    return false;
}

// A date written at `at`, in any of the forms.
bool DateAt(const Text& t, size_t at, const TextDateRules& rules, struct tm* date)
{
    if (FollowsWordChar(t, at)) return false;
    // Not the tail of a longer number such as 1.12.03.2024.
    char before = at >= 2 ? t.bytes[at - 1] : ' ';
    if ((before == '.' || before == '-' || before == '/') && IsDigit(t, at - 2)) return false;
    Parts d;
    bool found = false;
    if (IsDigit(t, at)) {
        found = (ReadYearFirst(t, at, &d) && DateTaken(d, rules, date)) ||
                (ReadNumeric(t, at, rules.dayFirst, &d) && DateTaken(d, rules, date)) ||
                (ReadDayMonthName(t, at, &d) && DateTaken(d, rules, date));
    } else if (IsLetterAt(t, at)) {
        found = ReadMonthNameDay(t, at, &d) && DateTaken(d, rules, date);
    }
    return found && !IsBirthDate(t, at);
}

// The order of day and month in the local date format (LC_TIME); month
// first, as the Add Document dialog writes dates, where none is known.
bool LocalDayFirst()
{
    locale_t local = newlocale(LC_TIME_MASK, "", (locale_t)0);
    if (!local) return false;
    const char* format = nl_langinfo_l(D_FMT, local);
    const char* day = std::strstr(format, "%d");
    if (!day) day = std::strstr(format, "%e");
    const char* month = std::strstr(format, "%m");
    bool first = day && month && day < month;
    freelocale(local);
    return first;
}

}  // namespace

TextDateRules LocalTextDateRules()
{
    TextDateRules rules = {};
    time_t now = time(nullptr);
    localtime_r(&now, &rules.today);
    rules.dayFirst = LocalDayFirst();
    return rules;
}

bool FindTextDate(const char* text, size_t length, const TextDateRules& rules, struct tm* date)
{
    Text t = {text, length};
    for (size_t at = 0; at < length; at++) {
        if (((unsigned char)text[at] & 0xC0) == 0x80) continue;
        if (DateAt(t, at, rules, date)) return true;
    }
    return false;
}
