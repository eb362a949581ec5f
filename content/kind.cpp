// The kind of a document, told by its first bytes (and, for zips, by the
// entries that name the format), never by its name alone.
#include <cctype>
#include <cstring>

#include "content/readers.h"

namespace {

bool StartsWith(const unsigned char* bytes, size_t size, const char* magic, size_t n)
{
    return size >= n && memcmp(bytes, magic, n) == 0;
}

bool IsPdf(const unsigned char* bytes, size_t size)
{
    // Poppler, like other readers, accepts a few bytes of junk ahead of the
    // header (mail gateways and old drivers prepend some).
    size_t limit = size < 1024 ? size : 1024;
    for (size_t i = 0; i + 5 <= limit; i++) {
        if (memcmp(bytes + i, "%PDF-", 5) == 0) return true;
    }
    return false;
}

// A header field's name: printable characters other than blank and colon,
// then a colon.
size_t FieldNameLength(const unsigned char* line, size_t n)
{
    size_t i = 0;
    while (i < n && line[i] > 32 && line[i] < 127 && line[i] != ':') i++;
    return i > 0 && i < n && line[i] == ':' ? i : 0;
}

bool NameIs(const unsigned char* name, size_t n, const char* want)
{
    return strlen(want) == n && strncasecmp((const char*)name, want, n) == 0;
}

// An Internet message: the file opens with header fields (an mbox "From "
// line may come first), continued lines begin with a blank, and the block
// names a field only mail carries (MIME-Version, Content-Type, Received,
// Message-ID, Return-Path) or a From together with To, Subject or Date.
bool IsMail(const unsigned char* bytes, size_t size)
{
    size_t limit = size < 65536 ? size : 65536;
    size_t pos = 0;
    if (StartsWith(bytes, size, "From ", 5)) {
        while (pos < limit && bytes[pos] != '\n') pos++;
        pos++;
    }
    int fields = 0, mailOnly = 0, from = 0, other = 0;
    while (pos < limit) {
        size_t end = pos;
        while (end < limit && bytes[end] != '\n') end++;
        if (end >= limit && limit < size) break;
        size_t len = end - pos;
        if (len > 0 && bytes[pos + len - 1] == '\r') len--;
        if (len == 0) break;  // the blank line that ends the header
        const unsigned char* line = bytes + pos;
        if (line[0] == ' ' || line[0] == '\t') {
            if (fields == 0) return false;
        } else {
            size_t n = FieldNameLength(line, len);
            if (n == 0) return false;
            fields++;
            if (NameIs(line, n, "MIME-Version") || NameIs(line, n, "Content-Type") ||
                NameIs(line, n, "Received") || NameIs(line, n, "Message-ID") ||
                NameIs(line, n, "Return-Path"))
                mailOnly = 1;
            else if (NameIs(line, n, "From"))
                from = 1;
            else if (NameIs(line, n, "To") || NameIs(line, n, "Subject") || NameIs(line, n, "Date"))
                other = 1;
        }
        pos = end + 1;
    }
    return fields > 0 && (mailOnly || (from && other));
}

const char kOdfType[] = "application/vnd.oasis.opendocument.";

// A zip that libzip cannot open (cut short, damaged) is still known by the
// name of its first entry, which both formats put first: OOXML writers
// "[Content_Types].xml", ODF "mimetype", stored, its text right after.
ContentKind FirstEntryKind(const unsigned char* bytes, size_t size)
{
    if (size < 30) return KIND_OTHER;
    size_t nameLength = bytes[26] | (bytes[27] << 8);
    size_t extraLength = bytes[28] | (bytes[29] << 8);
    if (30 + nameLength > size) return KIND_OTHER;
    std::string name((const char*)bytes + 30, nameLength);
    if (name == "[Content_Types].xml") return KIND_OOXML;
    size_t data = 30 + nameLength + extraLength;
    size_t n = sizeof kOdfType - 1;
    if (name == "mimetype" && bytes[8] == 0 && data + n <= size && memcmp(bytes + data, kOdfType, n) == 0)
        return KIND_ODF;
    return KIND_OTHER;
}

ContentKind ZipKind(const unsigned char* bytes, size_t size)
{
    std::string mimetype;
    int opened = 0;
    // Without the readers the zip's own first entry still tells most files.
    const ContentReaders* readers = LoadContentReaders(nullptr);
    if (!readers) return FirstEntryKind(bytes, size);
    if (readers->zipHasEntry(bytes, size, "[Content_Types].xml", nullptr, 0, &opened)) return KIND_OOXML;
    if (!opened) return FirstEntryKind(bytes, size);
    if (readers->zipHasEntry(bytes, size, "mimetype", &mimetype, 128, &opened) &&
        mimetype.compare(0, sizeof kOdfType - 1, kOdfType) == 0)
        return KIND_ODF;
    return KIND_OTHER;
}

}  // namespace

ContentKind ContentKindOf(const unsigned char* bytes, size_t size)
{
    if (!bytes || size == 0) return KIND_OTHER;
    if (IsPdf(bytes, size)) return KIND_PDF;
    if (StartsWith(bytes, size, "PK\x03\x04", 4)) return ZipKind(bytes, size);
    if (StartsWith(bytes, size, "II*\0", 4) || StartsWith(bytes, size, "MM\0*", 4)) return KIND_TIFF;
    if (StartsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8)) return KIND_PNG;
    if (StartsWith(bytes, size, "\xff\xd8\xff", 3)) return KIND_JPEG;
    if (IsMail(bytes, size)) return KIND_MAIL;
    return KIND_OTHER;
}

const char* ContentKindName(ContentKind kind)
{
    switch (kind) {
    case KIND_PDF: return "pdf";
    case KIND_OOXML: return "office open xml";
    case KIND_ODF: return "opendocument";
    case KIND_MAIL: return "mail";
    case KIND_TIFF: return "tiff";
    case KIND_PNG: return "png";
    case KIND_JPEG: return "jpeg";
    default: return "other";
    }
}

int ContentKindCached(ContentKind kind)
{
    return kind == KIND_PDF || kind == KIND_OOXML || kind == KIND_ODF || kind == KIND_TIFF ||
           kind == KIND_PNG || kind == KIND_JPEG;
}
