// To, From and Subject from a document's own properties, for the kinds
// that carry them: PDF, Office Open XML and OpenDocument; and the day a PDF
// was made.
#include <cctype>
#include <cerrno>
#include <cstring>

#include "content/readers.h"
#include "platform/dos/dos.h"

namespace {

void EmptyFields(ContentFields* fields, ContentKind kind)
{
    fields->kind = kind;
    fields->kindKnown = 0;
    fields->found = 0;
    fields->reason.clear();
    fields->failure = TEXT_FAILURE_NONE;
    fields->hostErrno = 0;
    fields->to[0] = fields->from[0] = fields->subject[0] = 0;
    fields->dated = 0;
    std::memset(&fields->made, 0, sizeof fields->made);
}

// Exactly `count` digits at *p, read on past them; *p stays where it was
// when they are not there.
bool Digits(const char** p, int count, int* value)
{
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (!std::isdigit((unsigned char)(*p)[i])) return false;
        n = n * 10 + ((*p)[i] - '0');
    }
    *p += count;
    *value = n;
    return true;
}

// A part after the year: two digits, after `separator` in the XMP form.
// false, reading nothing, when the date ends before it.
bool Part(const char** p, char separator, int* value)
{
    const char* at = *p;
    if (*at == separator) at++;
    if (!Digits(&at, 2, value)) return false;
    *p = at;
    return true;
}

struct WrittenDate {
    int year, month, day, hour, minute, second;
    bool zoned;
    int zone;  // minutes east of UTC
};

// [D:]YYYY MM DD [HH [mm [SS[.fraction]]]]: the parts after the day stand
// only after the one before them.
bool TakeDateTime(const char** p, WrittenDate* d)
{
    if ((*p)[0] == 'D' && (*p)[1] == ':') *p += 2;
    if (!Digits(p, 4, &d->year) || !Part(p, '-', &d->month) || !Part(p, '-', &d->day)) return false;
    d->hour = d->minute = d->second = 0;
    if (Part(p, 'T', &d->hour) && Part(p, ':', &d->minute) && Part(p, ':', &d->second) && **p == '.')
        for ((*p)++; std::isdigit((unsigned char)**p);) (*p)++;
    return d->month >= 1 && d->month <= 12 && d->hour <= 23 && d->minute <= 59 && d->second <= 59;
}

// Z, or the offset's sign, hours and (often) minutes: +01'00', +01'00,
// +0100, +01:00, +01. Nothing at all: the zone is not known.
bool TakeZone(const char** p, WrittenDate* d)
{
    d->zoned = false;
    d->zone = 0;
    char sign = **p;
    if (sign == 0) return true;
    if (sign != 'Z' && sign != '+' && sign != '-') return false;
    (*p)++;
    d->zoned = true;
    int hours = 0, minutes = 0;
    if (Digits(p, 2, &hours)) {
        if (**p == '\'' || **p == ':') (*p)++;
        if (Digits(p, 2, &minutes) && **p == '\'') (*p)++;
    }
    if (hours > 23 || minutes > 59 || (sign == 'Z' && hours + minutes > 0)) return false;
    d->zone = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

// The written time in local time; false for a day its month lacks.
bool PlaceDate(const WrittenDate& d, struct tm* local)
{
    struct tm wall;
    std::memset(&wall, 0, sizeof wall);
    wall.tm_year = d.year - 1900;
    wall.tm_mon = d.month - 1;
    wall.tm_mday = d.day;
    wall.tm_hour = d.hour;
    wall.tm_min = d.minute;
    wall.tm_sec = d.second;
    time_t instant = timegm(&wall);
    // timegm carries a day past its month's end into the next month.
    if (wall.tm_mday != d.day) return false;
    if (!d.zoned) {
        *local = wall;
        return true;
    }
    instant -= (time_t)d.zone * 60;
    return localtime_r(&instant, local) != nullptr;
}

// From 1993, the year PDF came out, to a year past today.
bool PdfCouldBeMadeOn(const struct tm& made)
{
    time_t now = time(nullptr);
    struct tm today;
    if (!localtime_r(&now, &today)) return false;
    long day = (1900L + made.tm_year) * 10000 + made.tm_mon * 100 + made.tm_mday;
    long bound = (1900L + today.tm_year + 1) * 10000 + today.tm_mon * 100 + today.tm_mday;
    return made.tm_year >= 93 && day <= bound;
}

}  // namespace

bool ParsePdfDate(const char* text, struct tm* local)
{
    const char* p = text;
    while (*p == ' ') p++;
    WrittenDate date;
    if (!TakeDateTime(&p, &date) || !TakeZone(&p, &date)) return false;
    while (*p == ' ') p++;
    struct tm placed;
    if (*p != 0 || !PlaceDate(date, &placed) || !PdfCouldBeMadeOn(placed)) return false;
    *local = placed;
    return true;
}

int ReadContentFields(const unsigned char* bytes, size_t size, ContentFields* fields)
{
    ContentKind kind = ContentKindOf(bytes, size);
    EmptyFields(fields, kind);
    if (kind != KIND_PDF && kind != KIND_OOXML && kind != KIND_ODF) return 0;
    fields->kindKnown = 1;
    std::string title, author, created;
    int read = 0;
    try {
        const ContentReaders* readers = LoadContentReaders(&fields->reason);
        if (!readers) {
            fields->failure = TEXT_FAILURE_READERS;
            return 0;
        }
        int* failure = &fields->failure;
        std::string* reason = &fields->reason;
        read = kind == KIND_PDF
                   ? readers->readPdfFields(bytes, size, &title, &author, &created, failure, reason)
                   : readers->readZipFields(bytes, size, kind, &title, &author, failure, reason);
    } catch (...) {
        fields->failure = TEXT_FAILURE_MEMORY;
        fields->reason = "out of memory";
    }
    if (!read) return 0;
    // None of these formats names a recipient, so To stays empty.
    CopyField(fields->subject, sizeof fields->subject, title);
    CopyField(fields->from, sizeof fields->from, author);
    fields->dated = ParsePdfDate(created.c_str(), &fields->made);
    fields->found = fields->subject[0] != 0 || fields->from[0] != 0;
    return fields->found;
}

namespace {

// The stream could not be read: the host's reason is noted.
int Unread(ContentFields* fields)
{
    fields->failure = TEXT_FAILURE_UNREAD;
    fields->hostErrno = errno ? errno : EIO;
    fields->reason = "unreadable";
    return -1;
}

}  // namespace

int ReadContentFieldsOfStream(DosStream* file, ContentFields* fields)
{
    EmptyFields(fields, KIND_OTHER);
    // Only a PDF or a zip can be a kind with properties: any other file is
    // passed over after its first bytes, however large it is.
    unsigned char head[1024];
    if (DosSeek(file, 0, SEEK_SET) != 0) return Unread(fields);
    size_t got = DosRead(file, head, sizeof head);
    if (DosError(file)) return Unread(fields);
    ContentKind guess = ContentKindOf(head, got);
    bool zip = got >= 4 && memcmp(head, "PK\x03\x04", 4) == 0;
    if (guess != KIND_PDF && !zip) {
        fields->kind = guess;
        return 0;
    }
    int64_t size = DosStreamSize(file);
    if (size < 0 || DosSeek(file, 0, SEEK_SET) != 0) return Unread(fields);
    std::string bytes;
    try {
        bytes.resize((size_t)size);
    } catch (...) {
        fields->kind = guess;
        fields->kindKnown = 1;
        fields->failure = TEXT_FAILURE_MEMORY;
        fields->reason = "out of memory";
        return 0;
    }
    if (size > 0) bytes.resize(DosRead(file, &bytes[0], (size_t)size));
    if (DosError(file)) return Unread(fields);
    return ReadContentFields((const unsigned char*)bytes.data(), bytes.size(), fields);
}

int ReadContentFieldsOfFile(const char* path, ContentFields* fields)
{
    EmptyFields(fields, KIND_OTHER);
    DosStream* s = DosStreamOpen(path, "rb");
    if (!s) return Unread(fields);
    int result = ReadContentFieldsOfStream(s, fields);
    DosStreamClose(s);
    return result;
}
