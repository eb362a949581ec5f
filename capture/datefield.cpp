// The date the user typed in the Add Document dialog, as month/day/year, and
// the year as the folder keeps it: years since 1900 in one byte.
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

// Splits as SplitDateField does; answers the text of the year part, or
// nullptr when the field has none.
const char* SplitParts(const char* text)
{
    const char* p = text;
    while (*p == '/') p++;
    pendingAdd.month = DatePart(p);
    p = std::strchr(p, '/');
    if (!p) {
        pendingAdd.day = 0;
        pendingAdd.year = 0;
        return nullptr;
    }
    while (*p == '/') p++;
    pendingAdd.day = DatePart(p);
    p = std::strchr(p, '/');
    pendingAdd.year = p ? DatePart(p + 1) : 0;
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

}  // namespace

void SplitDateField(const char* text)
{
    SplitParts(text);
}

int StoredYear(int year)
{
    if (year >= 1900 && year <= 1900 + 255) return year - 1900;
    if (year >= 80 && year <= 99) return year;
    if (year >= 0 && year < 80) return year + 100;
    return -1;
}

int SettleDateField(const char* text)
{
    const char* yearText = SplitParts(text);
    if (IsBlank(text)) return 0;
    if (!yearText || !HasNumber(yearText)) return -1;
    int stored = StoredYear(pendingAdd.year);
    if (stored < 0) return -1;
    pendingAdd.year = (int16_t)stored;
    return 0;
}
