// The date the user typed in the Add Document dialog, as month/day/year (or
// as year-month-day), and the year as the folder keeps it: years since 1900
// in one byte.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "capture/capture.h"
#include "store/store.h"

namespace {

// A part read as a decimal number in the usual way: leading blanks and a
// sign allowed, reading stops at the first non-digit, no digits give 0.
// The value is kept to the 16 bits the date fields hold.
int16_t DatePart(const char* text)
{
    long value = std::strtol(text, nullptr, 10);
    return (int16_t)(uint16_t)(unsigned long)value;
}

struct TypedDate {
    int16_t month, day, year;
};

// Splits as SplitDateField does; answers the text of the year part, or
// nullptr when the field has none.
const char* SplitParts(const char* text, TypedDate* date)
{
    const char* p = text;
    while (*p == '/') p++;
    date->month = DatePart(p);
    p = std::strchr(p, '/');
    if (!p) {
        date->day = 0;
        date->year = 0;
        return nullptr;
    }
    while (*p == '/') p++;
    date->day = DatePart(p);
    p = std::strchr(p, '/');
    date->year = p ? DatePart(p + 1) : 0;
    return p ? p + 1 : nullptr;
}

bool HasNumber(const char* text)
{
    while (*text == ' ') text++;
    if (*text == '+' || *text == '-') text++;
    return std::isdigit((unsigned char)*text) != 0;
}

bool IsBlank(const char* text)
{
    while (*text == ' ') text++;
    return *text == 0;
}

// Exactly `least` to `most` digits at *p, read on.
bool TakeDigits(const char** p, int least, int most, int* value)
{
    int n = 0;
    *value = 0;
    while (n < most && std::isdigit((unsigned char)**p)) {
        *value = *value * 10 + (**p - '0');
        (*p)++;
        n++;
    }
    return n >= least && !std::isdigit((unsigned char)**p);
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

void SplitDateField(const char* text)
{
    TypedDate date;
    SplitParts(text, &date);
    pendingAdd.month = date.month;
    pendingAdd.day = date.day;
    pendingAdd.year = date.year;
}

int StoredYear(int year)
{
    if (year >= 1900 && year <= 1900 + 255) return year - 1900;
    if (year >= 80 && year <= 99) return year;
    if (year >= 0 && year < 80) return year + 100;
    return -1;
}

int DaysInMonth(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool SplitIsoDate(const char* text, int* year, int* month, int* day)
{
    const char* p = text;
    while (*p == ' ') p++;
    if (!TakeDigits(&p, 4, 4, year) || *p++ != '-') return false;
    if (!TakeDigits(&p, 1, 2, month) || *p++ != '-') return false;
    if (!TakeDigits(&p, 1, 2, day)) return false;
    return IsBlank(p);
}

int CheckTypedDate(int month, int day, int year, int* storedYear)
{
    int stored = StoredYear(year);
    if (stored < 0) return DATE_BAD_YEAR;
    if (day < 1 || day > DaysInMonth(month, 1900 + stored)) return DATE_NO_SUCH_DAY;
    *storedYear = stored;
    return DATE_SETTLED;
}

int SettleDateField(const char* text)
{
    if (IsBlank(text)) {
        pendingAdd.month = pendingAdd.day = pendingAdd.year = 0;
        return DATE_SETTLED;
    }
    int month, day, year;
    if (!SplitIsoDate(text, &year, &month, &day)) {
        TypedDate typed;
        const char* yearText = SplitParts(text, &typed);
        if (!yearText || !HasNumber(yearText)) return DATE_BAD_YEAR;
        month = typed.month;
        day = typed.day;
        year = typed.year;
    }
    int stored;
    int checked = CheckTypedDate(month, day, year, &stored);
    if (checked != DATE_SETTLED) return checked;
    pendingAdd.month = (int16_t)month;
    pendingAdd.day = (int16_t)day;
    pendingAdd.year = (int16_t)stored;
    return DATE_SETTLED;
}
