// The date the user typed in the Add Document dialog, as month/day/year.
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

}  // namespace

void SplitDateField(const char* text)
{
    const char* p = text;
    while (*p == '/')
        p++;
    pendingAdd.month = DatePart(p);
    p = std::strchr(p, '/');
    if (!p) {
        pendingAdd.day = 0;
        pendingAdd.year = 0;
        return;
    }
    while (*p == '/')
        p++;
    pendingAdd.day = DatePart(p);
    p = std::strchr(p, '/');
    pendingAdd.year = p ? DatePart(p + 1) : 0;
}
