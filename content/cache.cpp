// The cache of costly text. An entry is named by the XXH3-128 hash of the
// document's bytes and holds that hash, the document's size, the OCR
// languages where OCR read some of it, the text and an XXH3-64 checksum of
// the text; it is written under a temporary name and renamed, and checked
// whole before use, so a damaged, foreign or half-written entry is made
// again, never shown. The cache is bounded: after each write the oldest
// entries (by modification time, which a use renews) go until it fits.
// Nothing here is ever the only copy of anything.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "content/contentint.h"

namespace {

const char kMagic[8] = {'Q', 'V', 'T', 'E', 'X', 'T', '1', '\n'};
const size_t kHeader = 56;
// A temporary file this old was left by a writer that died.
const time_t kStaleTemporary = 600;

struct Key {
    unsigned char hash[16];
    char name[33];
};

Key KeyOf(const unsigned char* bytes, size_t size)
{
    Key key;
    XXH128_hash_t h = XXH3_128bits(bytes, size);
    XXH128_canonical_t canon;
    XXH128_canonicalFromHash(&canon, h);
    memcpy(key.hash, canon.digest, 16);
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        key.name[2 * i] = hex[key.hash[i] >> 4];
        key.name[2 * i + 1] = hex[key.hash[i] & 15];
    }
    key.name[32] = 0;
    return key;
}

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

bool IsEntryName(const char* name)
{
    if (strlen(name) != 32) return false;
    for (const char* p = name; *p; p++)
        if (!isxdigit((unsigned char)*p) || isupper((unsigned char)*p)) return false;
    return true;
}

bool IsTemporaryName(const char* name)
{
    return strncmp(name, ".tmp-", 5) == 0;
}

int MakeDirectories(const std::string& dir)
{
    std::string path;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        path = dir.substr(0, pos);
        if (path.empty()) continue;
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    }
    return 0;
}

// Reads a whole entry of at most `limit` bytes; a larger file is no entry
// this cache wrote.
int ReadWholeFile(const std::string& path, long long limit, std::string* out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) {
        close(fd);
        return 0;
    }
    out->resize((size_t)st.st_size);
    size_t got = 0;
    while (got < out->size()) {
        ssize_t n = read(fd, &(*out)[got], out->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (size_t)n;
    }
    close(fd);
    out->resize(got);
    return 1;
}

// Answers 1 and the text when the entry at `path` is whole and belongs to
// these bytes (and, for text read by OCR, to these languages).
int ReadEntry(const std::string& path, const Key& key, size_t docSize, const TextOptions& options,
              DocumentText* out)
{
    std::string entry;
    long long limit = options.cacheMiB > 0 ? (long long)options.cacheMiB << 20 : 0;
    if (!ReadWholeFile(path, limit, &entry) || entry.size() < kHeader) return 0;
    const unsigned char* p = (const unsigned char*)entry.data();
    if (memcmp(p, kMagic, 8) != 0 || memcmp(p + 8, key.hash, 16) != 0) return 0;
    if (GetU64(p + 24) != docSize) return 0;
    unsigned long long textLength = GetU64(p + 32);
    unsigned long long checksum = GetU64(p + 40);
    unsigned long langLength = GetU32(p + 48);
    unsigned long kind = GetU32(p + 52);
    if (langLength > 256 || kHeader + langLength > entry.size() ||
        textLength != entry.size() - kHeader - langLength)
        return 0;
    std::string languages(entry, kHeader, langLength);
    if (langLength > 0 && languages != options.ocrLanguages) return 0;
    const char* text = entry.data() + kHeader + langLength;
    if (XXH3_64bits(text, (size_t)textLength) != checksum) return 0;
    out->status = TEXT_MADE;
    out->kind = (ContentKind)kind;
    out->text.assign(text, (size_t)textLength);
    out->reason.clear();
    out->fromCache = 1;
    out->ocr = langLength > 0;
    return 1;
}

std::string EntryBytes(const Key& key, size_t docSize, const DocumentText& text, const TextOptions& options)
{
    std::string languages = text.ocr ? options.ocrLanguages : std::string();
    std::string entry(kMagic, 8);
    entry.append((const char*)key.hash, 16);
    PutU64(&entry, docSize);
    PutU64(&entry, text.text.size());
    PutU64(&entry, XXH3_64bits(text.text.data(), text.text.size()));
    PutU32(&entry, languages.size());
    PutU32(&entry, (unsigned long)text.kind);
    entry += languages;
    entry += text.text;
    return entry;
}

// Marks an entry used now. The clock is read to the nanosecond, as the
// file system's own stamps come in ticks that many writes can share, and
// the trim must tell the oldest.
void MarkUsed(const std::string& path)
{
    struct timespec now[2];
    clock_gettime(CLOCK_REALTIME, &now[0]);
    now[1] = now[0];
    utimensat(AT_FDCWD, path.c_str(), now, 0);
}

int WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += (size_t)n;
    }
    return 0;
}

// What this process knows of each cache directory's size, so a write need
// not list the directory unless the bound may be passed.
std::mutex cacheMutex;
std::map<std::string, long long> knownSize;
std::atomic<unsigned long> temporaryCounter{0};

struct Listed {
    std::string name;
    long long bytes;
    struct timespec mtime;
};

// Lists the entries (and stale temporaries, which it removes); answers -1
// when the directory cannot be read.
long long ListEntries(const std::string& dir, std::vector<Listed>* entries)
{
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    long long total = 0;
    time_t now = time(nullptr);
    while (struct dirent* e = readdir(d)) {
        bool entry = IsEntryName(e->d_name);
        bool temporary = IsTemporaryName(e->d_name);
        if (!entry && !temporary) continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (temporary) {
            if (now - st.st_mtime > kStaleTemporary) unlinkat(dirfd(d), e->d_name, 0);
            continue;
        }
        entries->push_back(Listed{e->d_name, (long long)st.st_size, st.st_mtim});
        total += st.st_size;
    }
    closedir(d);
    return total;
}

long long TrimDirectory(const std::string& dir, long long bound)
{
    std::vector<Listed> entries;
    long long total = ListEntries(dir, &entries);
    if (total < 0) return -1;
    std::sort(entries.begin(), entries.end(), [](const Listed& a, const Listed& b) {
        if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec < b.mtime.tv_sec;
        if (a.mtime.tv_nsec != b.mtime.tv_nsec) return a.mtime.tv_nsec < b.mtime.tv_nsec;
        return a.name < b.name;
    });
    for (const Listed& e : entries) {
        if (total <= bound) break;
        if (unlink((dir + "/" + e.name).c_str()) == 0 || errno == ENOENT) total -= e.bytes;
    }
    return total;
}

long long Bound(const TextOptions& options)
{
    return options.cacheMiB > 0 ? (long long)options.cacheMiB << 20 : 0;
}

void WriteEntry(const std::string& dir, const Key& key, const std::string& bytes, const TextOptions& options)
{
    long long bound = Bound(options);
    if ((long long)bytes.size() > bound) return;
    if (MakeDirectories(dir) != 0) return;
    std::string temporary =
        dir + "/.tmp-" + key.name + "-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter++);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    int failed = WriteAll(fd, bytes);
    if (close(fd) != 0) failed = -1;
    std::string path = dir + "/" + key.name;
    if (failed) {
        unlink(temporary.c_str());
        return;
    }
    MarkUsed(temporary);
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(cacheMutex);
    auto known = knownSize.find(dir);
    if (known == knownSize.end()) {
        std::vector<Listed> entries;
        known = knownSize.emplace(dir, ListEntries(dir, &entries)).first;
    } else {
        known->second += (long long)bytes.size();
    }
    if (known->second < 0 || known->second > bound) known->second = TrimDirectory(dir, bound);
}

}  // namespace

std::string TextCacheDirectory(const TextOptions& options)
{
    if (!options.cacheDir.empty()) return options.cacheDir;
    const char* xdg = getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quorvane/text";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.cache/quorvane/text";
}

long long TrimTextCache(const TextOptions& options)
{
    std::string dir = TextCacheDirectory(options);
    std::lock_guard<std::mutex> lock(cacheMutex);
    long long total = TrimDirectory(dir, Bound(options));
    knownSize[dir] = total;
    return total;
}

namespace {

DocumentText TextThroughCache(const unsigned char* bytes, size_t size, const TextOptions& options)
{
    ContentKind kind = ContentKindOf(bytes, size);
    if (!ContentKindCached(kind) || options.cacheMiB <= 0)
        return MakeDocumentText(bytes, size, kind, options);
    Key key = KeyOf(bytes, size);
    std::string dir = TextCacheDirectory(options);
    std::string path = dir + "/" + key.name;
    DocumentText out;
    if (ReadEntry(path, key, size, options, &out)) {
        // A use makes the entry young again, so the bound trims what is
        // not read any more.
        MarkUsed(path);
        return out;
    }
    out = MakeDocumentText(bytes, size, kind, options);
    if (out.status == TEXT_MADE) WriteEntry(dir, key, EntryBytes(key, size, out, options), options);
    return out;
}

}  // namespace

DocumentText CachedDocumentText(const unsigned char* bytes, size_t size, const TextOptions& options)
{
    try {
        return TextThroughCache(bytes, size, options);
    } catch (...) {
        DocumentText out;
        out.status = TEXT_FAILED;
        out.kind = ContentKindOf(bytes, size);
        out.reason = "out of memory";
        out.fromCache = 0;
        out.ocr = 0;
        return out;
    }
}
