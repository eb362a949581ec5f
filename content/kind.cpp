// The kind of a document, told by its first bytes (and, for zips, by the
// entries of its central directory that name the format), never by its name
// alone. It loads no reader: a search tells every document's kind cheaply.
#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "content/content.h"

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

// A zip that has no central directory to be found (cut short, damaged) is
// still known by the name of its first entry, which both formats put first:
// OOXML writers "[Content_Types].xml", ODF "mimetype", stored, its text
// right after.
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

// ---- A zip's central directory, read from its end ---------------------------
// Where a zip's bytes are: all in memory, or `size` of them at `pos` of an
// open stream (read a few times, each read bounded).
struct ZipBytes {
    const unsigned char* bytes;
    DosStream* file;
    int64_t pos;
    uint64_t size;
};

// No more of a central directory is read than this: a million entries.
const uint64_t kDirectoryLimit = 64ull << 20;

// Bytes [offset, offset + n) of the zip, in place or read into *room; NULL
// when they lie past its end or cannot be read.
const unsigned char* BytesAt(const ZipBytes& zip, uint64_t offset, size_t n, std::vector<unsigned char>* room)
{
    if (offset > zip.size || n > zip.size - offset) return nullptr;
    if (zip.bytes) return zip.bytes + offset;
    room->resize(n ? n : 1);
    if (DosSeek(zip.file, zip.pos + (int64_t)offset, SEEK_SET) != 0 ||
        DosRead(zip.file, room->data(), n) != n)
        return nullptr;
    return room->data();
}

uint64_t Le(const unsigned char* p, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

struct Directory {
    uint64_t offset, size;  // of the central directory
    int64_t shift;          // to add to the offsets it names
};

// The record of a zip64 end of central directory, named by its locator
// (right before the ordinary record).
void ReadZip64End(const ZipBytes& zip, const unsigned char* locator, Directory* dir)
{
    std::vector<unsigned char> room;
    const unsigned char* record = BytesAt(zip, Le(locator + 8, 8), 56, &room);
    if (!record || memcmp(record, "PK\6\6", 4) != 0) return;
    dir->size = Le(record + 40, 8);
    dir->offset = Le(record + 48, 8);
}

bool DirectoryStartsAt(const ZipBytes& zip, uint64_t offset)
{
    std::vector<unsigned char> room;
    const unsigned char* first = BytesAt(zip, offset, 4, &room);
    return first && memcmp(first, "PK\1\2", 4) == 0;
}

// The central directory named by the end record, which lies in the zip's
// last 64 KiB and 22 bytes (its comment after it).
bool FindDirectory(const ZipBytes& zip, Directory* dir)
{
    size_t tail = (size_t)std::min<uint64_t>(zip.size, 22 + 65535);
    std::vector<unsigned char> room;
    const unsigned char* t = tail >= 22 ? BytesAt(zip, zip.size - tail, tail, &room) : nullptr;
    if (!t) return false;
    for (size_t i = tail - 22 + 1; i-- > 0;) {
        const unsigned char* end = t + i;
        // The record's comment runs at most to the end of the file.
        if (memcmp(end, "PK\5\6", 4) != 0 || i + 22 + Le(end + 20, 2) > tail) continue;
        dir->size = Le(end + 12, 4);
        dir->offset = Le(end + 16, 4);
        dir->shift = 0;
        uint64_t at = zip.size - tail + i;
        if ((dir->size == 0xFFFFFFFF || dir->offset == 0xFFFFFFFF) && i >= 20 &&
            memcmp(end - 20, "PK\6\7", 4) == 0)
            ReadZip64End(zip, end - 20, dir);
        // A directory that is not where its record says (bytes put before
        // the zip, or its offset written wrong) is taken from right before
        // the record.
        if (!DirectoryStartsAt(zip, dir->offset) && dir->size <= at &&
            DirectoryStartsAt(zip, at - dir->size)) {
            dir->shift = (int64_t)(at - dir->size) - (int64_t)dir->offset;
            dir->offset = at - dir->size;
        }
        return true;
    }
    return false;
}

// Where the "mimetype" entry's bytes are, from its central entry.
struct MimetypeEntry {
    bool found = false;
    int method = 0;
    uint64_t packedSize = 0, local = 0;
};

// The first bytes of the mimetype entry: stored, or deflated (a few
// writers pack it although the format says not to).
std::string MimetypeText(const ZipBytes& zip, const MimetypeEntry& entry)
{
    std::vector<unsigned char> room;
    const unsigned char* local = BytesAt(zip, entry.local, 30, &room);
    if (!local || memcmp(local, "PK\3\4", 4) != 0) return std::string();
    uint64_t data = entry.local + 30 + Le(local + 26, 2) + Le(local + 28, 2);
    size_t n = (size_t)std::min<uint64_t>(entry.packedSize, 256);
    const unsigned char* packed = BytesAt(zip, data, n, &room);
    if (!packed) return std::string();
    if (entry.method == 0) return std::string((const char*)packed, n);
    if (entry.method != 8) return std::string();
    char out[128];
    z_stream s;
    memset(&s, 0, sizeof s);
    if (inflateInit2(&s, -15) != Z_OK) return std::string();
    s.next_in = (Bytef*)packed;
    s.avail_in = (uInt)n;
    s.next_out = (Bytef*)out;
    s.avail_out = sizeof out;
    inflate(&s, Z_SYNC_FLUSH);
    std::string text(out, sizeof out - s.avail_out);
    inflateEnd(&s);
    return text;
}

// The kind of a zip by the names of its central directory: OOXML when it
// holds "[Content_Types].xml" (part names are told apart without case), ODF
// when its "mimetype" says so, wherever they stand. -1 when no central
// directory is to be had.
int DirectoryKind(const ZipBytes& zip)
{
    Directory dir;
    if (!FindDirectory(zip, &dir)) return -1;
    size_t want = (size_t)std::min(dir.size, kDirectoryLimit);
    std::vector<unsigned char> room;
    const unsigned char* d = BytesAt(zip, dir.offset, want, &room);
    if (!d) return -1;
    MimetypeEntry mimetype;
    static const char types[] = "[Content_Types].xml";
    for (size_t p = 0; p + 46 <= want && memcmp(d + p, "PK\1\2", 4) == 0;) {
        size_t nameLength = Le(d + p + 28, 2);
        if (p + 46 + nameLength > want) break;
        const char* name = (const char*)d + p + 46;
        if (nameLength == sizeof types - 1 && strncasecmp(name, types, nameLength) == 0) return KIND_OOXML;
        if (nameLength == 8 && memcmp(name, "mimetype", 8) == 0 && !mimetype.found) {
            mimetype.found = true;
            mimetype.method = (int)Le(d + p + 10, 2);
            mimetype.packedSize = Le(d + p + 20, 4);
            mimetype.local = (uint64_t)((int64_t)Le(d + p + 42, 4) + dir.shift);
        }
        p += 46 + nameLength + Le(d + p + 30, 2) + Le(d + p + 32, 2);
    }
    if (mimetype.found && MimetypeText(zip, mimetype).compare(0, sizeof kOdfType - 1, kOdfType) == 0)
        return KIND_ODF;
    return KIND_OTHER;
}

// A zip's kind by its central directory, else by its first entry.
ContentKind ZipKind(const unsigned char* head, size_t headLength, const ZipBytes& zip)
{
    int kind = DirectoryKind(zip);
    return kind >= 0 ? (ContentKind)kind : FirstEntryKind(head, headLength);
}

ContentKind KindOf(const unsigned char* head, size_t headLength, const ZipBytes& zip)
{
    if (!head || headLength == 0 || zip.size == 0) return KIND_OTHER;
    if (IsPdf(head, headLength)) return KIND_PDF;
    if (StartsWith(head, headLength, "PK\x03\x04", 4)) return ZipKind(head, headLength, zip);
    if (StartsWith(head, headLength, "II*\0", 4) || StartsWith(head, headLength, "MM\0*", 4))
        return KIND_TIFF;
    if (StartsWith(head, headLength, "\x89PNG\r\n\x1a\n", 8)) return KIND_PNG;
    if (StartsWith(head, headLength, "\xff\xd8\xff", 3)) return KIND_JPEG;
    if (IsMail(head, headLength)) return KIND_MAIL;
    return KIND_OTHER;
}

}  // namespace

ContentKind ContentKindOf(const unsigned char* bytes, size_t size)
{
    return KindOf(bytes, size, ZipBytes{bytes, nullptr, 0, bytes ? size : 0});
}

ContentKind ContentKindOfStored(DosStream* file, int64_t pos, uint64_t size, const unsigned char* head,
                                size_t headLength)
{
    if (headLength >= size) return ContentKindOf(head, (size_t)size);
    return KindOf(head, headLength, ZipBytes{nullptr, file, pos, size});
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
    return kind == KIND_PDF || kind == KIND_OOXML || kind == KIND_ODF || kind == KIND_MAIL ||
           kind == KIND_TIFF || kind == KIND_PNG || kind == KIND_JPEG;
}
