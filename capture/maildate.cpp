// The document date of a mail: its Date: header (RFC 5322 date-time, with
// the obsolete zone names and two- and three-digit years), read among the
// header lines at the start of a mail or text file and placed in local
// time, as the file's own time is.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "capture/capture.h"

namespace {

// Blanks, tabs and (possibly nested) comments between the tokens.
void SkipSpace(const char** p)
{
    for (;;) {
        while (**p == ' ' || **p == '\t') (*p)++;
        if (**p != '(') return;
        int depth = 0;
        do {
            if (**p == '(') depth++;
            if (**p == ')') depth--;
            if (**p == '\\' && (*p)[1]) (*p)++;
            (*p)++;
        } while (**p && depth > 0);
    }
}

// Between `least` and `most` digits; false for fewer, or for more.
bool Number(const char** p, int least, int most, int* value, int* digits = nullptr)
{
    int n = 0;
    *value = 0;
    while (n < most && std::isdigit((unsigned char)**p)) {
        *value = *value * 10 + (**p - '0');
        (*p)++;
        n++;
    }
    if (digits) *digits = n;
    return n >= least && !std::isdigit((unsigned char)**p);
}

// The index of the three-letter name at *p among `names` (any case),
// -1 for none; read on past it.
int Name(const char** p, const char* const* names, int count)
{
    for (int k = 0; k < count; k++) {
        if (strncasecmp(*p, names[k], 3) == 0 && !std::isalpha((unsigned char)(*p)[3])) {
            *p += 3;
            return k;
        }
    }
    return -1;
}

const char* const DAYS[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A year of two digits is 20yy below 50 and 19yy from 50, one of three
// digits counts from 1900: the reading RFC 5322 gives the obsolete forms.
int FullYear(int year, int digits)
{
    if (digits == 2) return year < 50 ? 2000 + year : 1900 + year;
    if (digits == 3) return 1900 + year;
    return year;
}

// The zone as minutes east of UTC: "+hhmm" or "-hhmm", or a name of the
// obsolete forms. A military letter, an unknown name or no zone at all
// tells nothing of the offset and is read as UTC, as RFC 5322 bids.
bool Zone(const char** p, int* minutes)
{
    static const struct {
        const char* name;
        int hours;
    } names[] = {{"UT", 0},   {"GMT", 0},  {"EST", -5}, {"EDT", -4}, {"CST", -6},
                 {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    *minutes = 0;
    if (**p == '+' || **p == '-') {
        int sign = **p == '-' ? -1 : 1;
        (*p)++;
        int zone;
        if (!Number(p, 4, 4, &zone) || zone % 100 > 59) return false;
        *minutes = sign * (zone / 100 * 60 + zone % 100);
        return true;
    }
    for (const auto& n : names) {
        size_t length = std::strlen(n.name);
        if (strncasecmp(*p, n.name, length) == 0 && !std::isalpha((unsigned char)(*p)[length])) {
            *minutes = n.hours * 60;
            return true;
        }
    }
    return true;
}

// Days since 1970-01-01 of a date of the Gregorian calendar.
int64_t DaysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct MailDate {
    int year, month, day, hour, minute, second, zone;
};

// [day-of-week ","] day month year
bool TakeDate(const char** p, MailDate* date)
{
    SkipSpace(p);
    if (std::isalpha((unsigned char)**p)) {
        if (Name(p, DAYS, 7) < 0) return false;
        SkipSpace(p);
        if (**p != ',') return false;
        (*p)++;
        SkipSpace(p);
    }
    if (!Number(p, 1, 2, &date->day)) return false;
    SkipSpace(p);
    date->month = Name(p, MONTHS, 12) + 1;
    if (date->month == 0) return false;
    SkipSpace(p);
    int digits;
    if (!Number(p, 2, 4, &date->year, &digits)) return false;
    date->year = FullYear(date->year, digits);
    return date->day <= DaysInMonth(date->month, date->year);
}

// hour ":" minute [":" second] zone
bool TakeTime(const char** p, MailDate* date)
{
    SkipSpace(p);
    if (!Number(p, 2, 2, &date->hour) || **p != ':') return false;
    (*p)++;
    if (!Number(p, 2, 2, &date->minute)) return false;
    date->second = 0;
    if (**p == ':') {
        (*p)++;
        if (!Number(p, 2, 2, &date->second)) return false;
    }
    SkipSpace(p);
    return date->hour <= 23 && date->minute <= 59 && date->second <= 60 && Zone(p, &date->zone);
}

}  // namespace

bool ParseMailDate(const char* text, struct tm* local)
{
    MailDate date;
    const char* p = text;
    if (!TakeDate(&p, &date) || !TakeTime(&p, &date)) return false;
    int64_t seconds = DaysFromCivil(date.year, date.month, date.day) * 86400 + date.hour * 3600 +
                      date.minute * 60 + date.second - (int64_t)date.zone * 60;
    time_t instant = (time_t)seconds;
    if (!localtime_r(&instant, local)) return false;
    return local->tm_year >= 0 && local->tm_year <= 255;
}

// The header lines run from the start (after a mail file's marker) to the
// first empty line; the first Date: line among them (in any case) gives
// the date.
bool ReadDateHeader(DosStream* file, long start, struct tm* local)
{
    static HeaderFile header;
    if (DosSeek(file, start, SEEK_SET) != 0) return false;
    DosClearError(file);
    BindHeaderFile(&header, file);
    char line[HEADER_LINE_ROOM];
    for (int lines = 0; lines < HEADER_LINE_LIMIT && ReadHeaderLine(&header, line, sizeof line); lines++) {
        if (!line[0]) return false;
        // Field names are read without regard to case.
        if (strncasecmp(line, "Date:", 5) == 0) return ParseMailDate(line + 5, local);
    }
    return false;
}
