// The cache of costly text. An entry is named by the XXH3-128 hash of the
// document's bytes and holds that hash, the document's size, the version of
// the readers that made it, the OCR languages where OCR read some of it, the
// note of a text cut by its budget (or the reason a document has no text:
// too large, damaged, encrypted), the text and an XXH3-64 checksum of note
// and text; a cut or failed text carries a mark of the budget it was made
// under, and another budget makes it afresh. It is written under a temporary
// name and renamed, and checked whole before use, so a damaged, foreign,
// outdated or half-written entry is made again, never shown. The cache is
// bounded: after each write the oldest entries (by modification time, which
// a use renews) go until it fits, and no one entry may take more than a
// quarter of it; a use renews an entry's time only when it is more than an
// hour old, so a search of many documents writes nothing to the entries it
// used within the hour, and the bound still goes by the hour of last use.
// It is ours alone: a directory another user owns or may
// write in is not used, and an entry is read only from a regular file of
// our own. Nothing here is ever the only copy of anything.
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include "content/contentint.h"
#include "platform/kernel/kernel.h"

#define CACHE_STRING(x) CACHE_STRING_OF(x)
#define CACHE_STRING_OF(x) #x

const char* ContentReaderVersion()
{
    return "text " CACHE_STRING(CONTENT_TEXT_VERSION) "; " QUORVANE_READER_LIBRARIES;
}

namespace {

const char kMagic[8] = {'Q', 'V', 'T', 'E', 'X', 'T', '2', '\n'};
const size_t kHeader = 76;
const unsigned long kEntryMade = 0, kEntryFailed = 1;
// A temporary file this old was left by a writer that died.
const time_t kStaleTemporary = 600;
// An entry used within this many seconds is not stamped again.
const int64_t kRenewAfter = 3600;

struct Key {
    unsigned char hash[16];
    char name[33];
};

Key KeyOfHash(const unsigned char* hash)
{
    Key key;
    memcpy(key.hash, hash, 16);
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        key.name[2 * i] = hex[key.hash[i] >> 4];
        key.name[2 * i + 1] = hex[key.hash[i] & 15];
    }
    key.name[32] = 0;
    return key;
}

Key KeyOf(const unsigned char* bytes, size_t size)
{
    XXH128_canonical_t canon;
    XXH128_canonicalFromHash(&canon, XXH3_128bits(bytes, size));
    return KeyOfHash(canon.digest);
}

bool IsEntryName(const char* name)
{
    if (strlen(name) != 32) return false;
    for (const char* p = name; *p; p++)
        if (!isxdigit((unsigned char)*p) || isupper((unsigned char)*p)) return false;
    return true;
}

// The files a folder file has beside the entries: its map of keys, its
// pack of texts and the index of the pack.
bool IsFolderFileName(const char* name)
{
    for (const char* prefix : {"keys-", "pack-", "grams-"}) {
        size_t n = strlen(prefix);
        if (strncmp(name, prefix, n) == 0) return IsEntryName(name + n);
    }
    return false;
}

bool IsTemporaryName(const char* name)
{
    return strncmp(name, ".tmp-", 5) == 0;
}

long long Bound(const TextOptions& options)
{
    return options.cacheMiB > 0 ? (long long)options.cacheMiB << 20 : 0;
}

// One document may take at most a quarter of the bound, so that one large
// text cannot push out everything else.
long long EntryLimit(const TextOptions& options)
{
    return Bound(options) / 4;
}

// Reads the whole entry `name`: only a regular file of our own, never
// through a link and never waiting on a FIFO planted at its name; a file
// larger than any entry this cache writes is none of its entries.
int ReadWholeEntry(int dir, const char* name, long long limit, std::string* out, int* fd, int64_t* modified)
{
    int64_t size = 0;
    *fd = DosOpenOwnFile(dir, name, limit, &size, modified);
    if (*fd < 0) return 0;
    out->resize((size_t)size);
    if (DosReadOwnFile(*fd, &(*out)[0], out->size()) == 0) return 1;
    DosCloseOwn(*fd);
    *fd = -1;
    return 0;
}

// A mark of the bounds a cut text was made under; 0 is never one.
unsigned long long BudgetMark(const TextBudget& b)
{
    long long bounds[4] = {b.maxPages, b.maxMegapixels, b.maxSeconds, b.maxTextMiB};
    return XXH3_64bits(bounds, sizeof bounds) | 1;
}

}  // namespace

bool LastingFailure(const DocumentText& text)
{
    return text.failure == TEXT_FAILURE_DAMAGED || text.failure == TEXT_FAILURE_ENCRYPTED ||
           text.failure == TEXT_FAILURE_TOO_LARGE;
}

// An entry keeps a lasting failure's words alone; they name its step again.
int LastingFailureOf(const std::string& reason)
{
    if (reason == "encrypted") return TEXT_FAILURE_ENCRYPTED;
    if (reason.compare(0, 9, "too large") == 0) return TEXT_FAILURE_TOO_LARGE;
    return TEXT_FAILURE_DAMAGED;
}

unsigned long long TextOptionsMark(const TextOptions& options)
{
    std::string made = std::string(ContentReaderVersion()) + '\0' + options.ocrLanguages + '\0' +
                       std::to_string(BudgetMark(options.budget));
    return XXH3_64bits(made.data(), made.size());
}

std::string FolderCacheName(const char* prefix, const std::string& identity)
{
    XXH128_hash_t h = XXH3_128bits(identity.data(), identity.size());
    char name[64];
    snprintf(name, sizeof name, "%s%016llx%016llx", prefix, (unsigned long long)h.high64,
             (unsigned long long)h.low64);
    return name;
}

namespace {

// Answers 1 and the text when the entry is whole, was made by these readers
// and belongs to these bytes (and, for text read by OCR, to these languages;
// for text cut by its budget, to this budget).
int ParseEntry(const std::string& entry, const Key& key, size_t docSize, const TextOptions& options,
               DocumentText* out)
{
    if (entry.size() < kHeader) return 0;
    const unsigned char* p = (const unsigned char*)entry.data();
    if (memcmp(p, kMagic, 8) != 0 || memcmp(p + 8, key.hash, 16) != 0) return 0;
    if (GetU64(p + 24) != docSize) return 0;
    unsigned long long textLength = GetU64(p + 32);
    unsigned long long checksum = GetU64(p + 40);
    unsigned long langLength = GetU32(p + 48);
    unsigned long kind = GetU32(p + 52);
    unsigned long versionLength = GetU32(p + 56);
    unsigned long noteLength = GetU32(p + 60), status = GetU32(p + 64);
    unsigned long long budget = GetU64(p + 68);
    size_t before = kHeader + versionLength + langLength;
    if (langLength > 256 || versionLength > 256 || noteLength > 4096 || status > kEntryFailed ||
        before + noteLength > entry.size() || textLength != entry.size() - before - noteLength)
        return 0;
    if (entry.compare(kHeader, versionLength, ContentReaderVersion()) != 0 ||
        versionLength != strlen(ContentReaderVersion()))
        return 0;
    std::string languages(entry, kHeader + versionLength, langLength);
    if (langLength > 0 && languages != options.ocrLanguages) return 0;
    if (budget != 0 && budget != BudgetMark(options.budget)) return 0;
    const char* note = entry.data() + before;
    if (XXH3_64bits(note, (size_t)(noteLength + textLength)) != checksum) return 0;
    out->status = status == kEntryFailed ? TEXT_FAILED : TEXT_MADE;
    out->kind = (ContentKind)kind;
    out->text.assign(note + noteLength, (size_t)textLength);
    (status == kEntryFailed ? out->reason : out->note).assign(note, noteLength);
    if (status == kEntryFailed) out->failure = LastingFailureOf(out->reason);
    out->fromCache = 1;
    out->ocr = langLength > 0;
    return 1;
}

int ReadEntry(int dir, const Key& key, size_t docSize, const TextOptions& options, DocumentText* out)
{
    std::string entry;
    int fd = -1;
    int64_t modified = 0;
    if (!ReadWholeEntry(dir, key.name, EntryLimit(options), &entry, &fd, &modified)) return 0;
    int found = ParseEntry(entry, key, docSize, options, out);
    // A use makes the entry young again, so the bound trims what is not
    // read any more; within the hour it is young enough. The stamp goes on
    // the file that was read, not on whatever its name may lead to by now.
    int64_t now = (int64_t)time(nullptr) * 1000000000;
    if (found && now - modified > kRenewAfter * 1000000000) DosTouchOwnFile(fd);
    DosCloseOwn(fd);
    return found;
}

std::string EntryBytes(const Key& key, size_t docSize, const DocumentText& text, const TextOptions& options)
{
    std::string languages = text.ocr ? options.ocrLanguages : std::string();
    std::string version = ContentReaderVersion();
    bool failed = text.status == TEXT_FAILED;
    const std::string& note = failed ? text.reason : text.note;
    bool cut = failed || !text.note.empty();
    std::string entry(kMagic, 8);
    entry.append((const char*)key.hash, 16);
    PutU64(&entry, docSize);
    PutU64(&entry, text.text.size());
    PutU64(&entry, 0);  // the checksum, set below
    PutU32(&entry, languages.size());
    PutU32(&entry, (unsigned long)text.kind);
    PutU32(&entry, version.size());
    PutU32(&entry, note.size());
    PutU32(&entry, failed ? kEntryFailed : kEntryMade);
    PutU64(&entry, cut ? BudgetMark(options.budget) : 0);
    entry += version;
    entry += languages;
    size_t noteAt = entry.size();
    entry += note;
    entry += text.text;
    std::string checksum;
    PutU64(&checksum, XXH3_64bits(entry.data() + noteAt, note.size() + text.text.size()));
    entry.replace(40, 8, checksum);
    return entry;
}

// What this process knows of each cache directory's size, so a write need
// not list the directory unless the bound may be passed; and the
// directories it has said it will not use.
std::mutex cacheMutex;
std::map<std::string, long long> knownSize;
std::set<std::string> refusedTold;
std::atomic<unsigned long> temporaryCounter{0};

// Why the directory is not used; `err` is the host's reason of a failure.
std::string RefusalReason(DosOwnResult result, int err)
{
    switch (result) {
    case DOS_OWN_NOT_OURS: return "it belongs to another user";
    case DOS_OWN_OPEN: return "others may write in it";
    case DOS_OWN_NOT_DIRECTORY: return "it is no directory of its own (a link or a file)";
    default: return strerror(err);
    }
}

// Says once for each directory why the cache does without it.
void TellRefusal(const std::string& dir, const std::string& reason)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (!refusedTold.insert(dir).second) return;
    if (dir.empty())
        fprintf(stderr, "The text cache is not used: %s.\n", reason.c_str());
    else
        fprintf(stderr, "The text cache %s is not used: %s.\n", dir.c_str(), reason.c_str());
}

}  // namespace

// The cache's directory, opened (and made, for a write) when it is ours
// alone; -1 when there is none to use, the reason said once.
int OpenCacheDirectory(const TextOptions& options, bool make)
{
    std::string dir = TextCacheDirectory(options);
    if (dir.empty()) {
        TellRefusal(dir, "no home directory is known");
        return -1;
    }
    int fd = -1;
    DosOwnResult result = DosOpenOwnDirectory(dir.c_str(), make, &fd);
    if (result == DOS_OWN_OK) return fd;
    if (result != DOS_OWN_MISSING) TellRefusal(dir, RefusalReason(result, errno));
    return -1;
}

namespace {

// Lists the entries (and removes stale temporaries); answers -1 when the
// directory cannot be read.
long long ListEntries(int dir, std::vector<DosOwnListed>* entries)
{
    std::vector<DosOwnListed> files;
    if (DosListOwnDirectory(dir, &files) != 0) return -1;
    long long total = 0;
    int64_t now = (int64_t)time(nullptr) * 1000000000;
    for (DosOwnListed& f : files) {
        if (IsTemporaryName(f.name.c_str())) {
            if (now - f.modified > (int64_t)kStaleTemporary * 1000000000) DosRemoveOwnFile(dir, f.name.c_str());
        } else if (IsEntryName(f.name.c_str()) || IsFolderFileName(f.name.c_str())) {
            total += f.size;
            entries->push_back(std::move(f));
        }
    }
    return total;
}

long long TrimDirectory(int dir, long long bound)
{
    std::vector<DosOwnListed> entries;
    long long total = ListEntries(dir, &entries);
    if (total < 0) return -1;
    std::sort(entries.begin(), entries.end(), [](const DosOwnListed& a, const DosOwnListed& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
    });
    for (const DosOwnListed& e : entries) {
        if (total <= bound) break;
        if (DosRemoveOwnFile(dir, e.name.c_str()) == 0 || errno == ENOENT) total -= e.size;
    }
    return total;
}

// Adds what was written to what is known of the directory's size (which is
// listed the first time) and trims it when it is past the bound.
void CountGrowth(int dir, long long bytes, const TextOptions& options)
{
    std::string path = TextCacheDirectory(options);
    long long bound = Bound(options);
    std::lock_guard<std::mutex> lock(cacheMutex);
    auto known = knownSize.find(path);
    if (known == knownSize.end()) {
        std::vector<DosOwnListed> entries;
        known = knownSize.emplace(path, ListEntries(dir, &entries)).first;
    } else {
        known->second += bytes;
    }
    if (known->second < 0 || known->second > bound) known->second = TrimDirectory(dir, bound);
}

void WriteEntry(const Key& key, const std::string& bytes, const TextOptions& options)
{
    if ((long long)bytes.size() > EntryLimit(options)) return;
    int dir = OpenCacheDirectory(options, true);
    if (dir < 0) return;
    std::string temporary =
        std::string(".tmp-") + key.name + "-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter++);
    if (DosPlaceOwnFile(dir, temporary.c_str(), key.name, bytes.data(), bytes.size()) == 0)
        CountGrowth(dir, (long long)bytes.size(), options);
    DosCloseOwn(dir);
}

}  // namespace

void CountCacheGrowth(int dir, long long bytes, const TextOptions& options)
{
    if (dir >= 0) CountGrowth(dir, bytes, options);
}

std::string TextCacheDirectory(const TextOptions& options)
{
    if (!options.cacheDir.empty()) return options.cacheDir;
    const char* xdg = getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quorvane/text";
    // Never a place others may write in, such as the temporary directory:
    // without a home there is no cache.
    std::string home = UserHomeDirectory();
    return home.empty() ? home : home + "/.cache/quorvane/text";
}

long long TrimTextCache(const TextOptions& options)
{
    int dir = OpenCacheDirectory(options, false);
    if (dir < 0) return -1;
    std::lock_guard<std::mutex> lock(cacheMutex);
    long long total = TrimDirectory(dir, Bound(options));
    knownSize[TextCacheDirectory(options)] = total;
    DosCloseOwn(dir);
    return total;
}

namespace {

DocumentText TextThroughCache(const unsigned char* bytes, size_t size, const TextOptions& options)
{
    ContentKind kind = ContentKindOf(bytes, size);
    if (!ContentKindCached(kind) || options.cacheMiB <= 0)
        return MakeDocumentText(bytes, size, kind, options);
    Key key = KeyOf(bytes, size);
    DocumentText out;
    int dir = OpenCacheDirectory(options, false);
    int found = dir >= 0 && ReadEntry(dir, key, size, options, &out);
    DosCloseOwn(dir);
    out.cacheKey.assign((const char*)key.hash, 16);
    if (found) return out;
    out = MakeDocumentText(bytes, size, kind, options);
    out.cacheKey.assign((const char*)key.hash, 16);
    KeepOcrWords(bytes, size, options, &out);
    // A text cut by its budget is kept like a whole one, and so is a
    // failure that would come again, so the next search need not pay again.
    if (out.status == TEXT_MADE || (out.status == TEXT_FAILED && LastingFailure(out)))
        WriteEntry(key, EntryBytes(key, size, out, options), options);
    return out;
}

}  // namespace

DocumentText CachedTextOfKey(const TextKeyMap& map, const TextPlace& place, const TextOptions& options,
                             int* found)
{
    const std::string* known = TextKeyAt(map, place);
    DocumentText out;
    out.status = TEXT_BYTES;
    out.kind = KIND_OTHER;
    out.fromCache = 0;
    out.ocr = 0;
    *found = 0;
    if (!known || known->size() != 16 || map.dir < 0 || options.cacheMiB <= 0) return out;
    Key k = KeyOfHash((const unsigned char*)known->data());
    try {
        *found = ReadEntry(map.dir, k, (size_t)place.size, options, &out);
    } catch (...) {
        *found = 0;
    }
    return out;
}

DocumentText CachedDocumentText(const unsigned char* bytes, size_t size, const TextOptions& options)
{
    try {
        return TextThroughCache(bytes, size, options);
    } catch (...) {
        return FailedDocumentText(ContentKindOf(bytes, size), TEXT_FAILURE_MEMORY, 0, "out of memory");
    }
}

DocumentText FailedDocumentText(ContentKind kind, int failure, int hostErrno, const char* reason)
{
    DocumentText out;
    out.status = TEXT_FAILED;
    out.kind = kind;
    out.reason = reason;
    out.fromCache = 0;
    out.failure = failure;
    out.hostErrno = hostErrno;
    out.ocr = 0;
    return out;
}

// ---- Numbers in the cache's own files -------------------------------------

void PutU64(std::string* out, unsigned long long v)
{
    for (int i = 0; i < 8; i++) out->push_back((char)(v >> (8 * i)));
}

void PutU32(std::string* out, unsigned long v)
{
    for (int i = 0; i < 4; i++) out->push_back((char)(v >> (8 * i)));
}

unsigned long long GetU64(const unsigned char* p)
{
    unsigned long long v = 0;
    for (int i = 7; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

unsigned long GetU32(const unsigned char* p)
{
    unsigned long v = 0;
    for (int i = 3; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}
