// Fuzz target: the date and title of a document's text, over any bytes as
// OCR or a PDF's text layer might give them. A date found is one that
// exists, within the folder's years and the bound; a title ends within its
// room, in well-formed UTF-8.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "capture/capture.h"
#include "tests/fuzz/fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    TextDateRules rules = {};
    rules.today.tm_year = 125;
    rules.today.tm_mon = 5;
    rules.today.tm_mday = 30;
    rules.dayFirst = data[0] & 1;
    const char* text = (const char*)data + 1;
    struct tm date;
    if (FindTextDate(text, size - 1, rules, &date)) {
        int stored;
        int year = date.tm_year + 1900;
        if (year > 2026 || CheckTypedDate(date.tm_mon + 1, date.tm_mday, year, &stored) != DATE_SETTLED)
            abort();
    }
    char title[40];
    std::memset(title, 0x55, sizeof title);
    bool found = FindTextTitle(text, size - 1, title, sizeof title);
    const char* end = (const char*)std::memchr(title, 0, sizeof title);
    if (!end || found != (end != title) || !FuzzIsUtf8(std::string(title, (size_t)(end - title)))) abort();
    return 0;
}
