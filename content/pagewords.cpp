// The words OCR read on a page and their places, kept beside the text
// cache so that a page is read once however often it is shown: one small
// file a page, named by the hash of the document's bytes and the page,
// made for the readers' version and the OCR languages, bounded with the
// cache and safe to delete. Like the text, never stored in a folder file.
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <sstream>

#include "content/contentint.h"

namespace {

const char kMagic[] = "Quorvane page words 1";
// A page holds some thousands of words; a file past this is none of ours.
const int64_t kEntryLimit = 16 << 20;
const long kMostWords = 200000;

std::atomic<unsigned long> temporaryCounter{0};

std::string PageWordsDirectory(const TextOptions& options)
{
    std::string text = TextCacheDirectory(options);
    size_t slash = text.rfind('/');
    if (text.empty() || slash == std::string::npos || slash == 0) return std::string();
    return text.substr(0, slash) + "/pagewords";
}

std::string EntryName(const unsigned char* bytes, size_t size, int page)
{
    XXH128_canonical_t canon;
    XXH128_canonicalFromHash(&canon, XXH3_128bits(bytes, size));
    std::string name;
    char hex[3];
    for (unsigned char b : canon.digest) {
        snprintf(hex, sizeof hex, "%02x", b);
        name += hex;
    }
    return name + "-p" + std::to_string(page);
}

// What the words were read with: another version of the readers or other
// languages read the page anew.
std::string Made(const TextOptions& options)
{
    return std::string("made\t") + ContentReaderVersion() + "\t" + options.ocrLanguages;
}

// A word's text on one line of the entry: tabs and line breaks as blanks.
std::string OneLine(const std::string& text)
{
    std::string out = text;
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return out;
}

std::string EntryBytes(const OcrPageWords& words, const TextOptions& options)
{
    std::ostringstream out;
    out << kMagic << "\n"
        << Made(options) << "\nframe\t" << words.width << "\t" << words.height << "\t" << words.words.size()
        << "\n";
    for (const PageWord& w : words.words)
        out << w.left << "\t" << w.top << "\t" << w.right << "\t" << w.bottom << "\t" << OneLine(w.text)
            << "\n";
    return out.str();
}

// A number of the entry from 0 to `most`, or -1.
long Number(std::istream& in, long most)
{
    std::string field;
    if (!std::getline(in, field, '\t')) return -1;
    char* end = nullptr;
    long n = std::strtol(field.c_str(), &end, 10);
    return end != field.c_str() && *end == 0 && n >= 0 && n <= most ? n : -1;
}

int ParseWord(const std::string& line, const OcrPageWords& frame, PageWord* w)
{
    std::istringstream in(line);
    long left = Number(in, frame.width), top = Number(in, frame.height);
    long right = Number(in, frame.width), bottom = Number(in, frame.height);
    std::string text;
    if (left < 0 || top < 0 || right < left || bottom < top || !std::getline(in, text)) return 0;
    if (!IsWellFormedUtf8(text.data(), text.size())) return 0;
    *w = PageWord{(int)left, (int)top, (int)right, (int)bottom, std::move(text)};
    return 1;
}

// The entry's words; 0 when it is damaged or made otherwise.
int ParseEntry(const std::string& bytes, int page, const TextOptions& options, OcrPageWords* words)
{
    std::istringstream in(bytes);
    std::string magic, made, frame;
    if (!std::getline(in, magic) || magic != kMagic || !std::getline(in, made) || made != Made(options) ||
        !std::getline(in, frame, '\t') || frame != "frame")
        return 0;
    long width = Number(in, 1000000), height = Number(in, 1000000);
    std::string countText;
    if (width <= 0 || height <= 0 || !std::getline(in, countText)) return 0;
    long count = std::strtol(countText.c_str(), nullptr, 10);
    if (count < 0 || count > kMostWords) return 0;
    OcrPageWords read{page, (int)width, (int)height, {}};
    std::string line;
    for (long i = 0; i < count; i++) {
        PageWord w;
        if (!std::getline(in, line) || !ParseWord(line, read, &w)) return 0;
        read.words.push_back(std::move(w));
    }
    *words = std::move(read);
    return 1;
}

// The words' bound: an eighth of the text cache's.
long long Bound(const TextOptions& options)
{
    return ((long long)options.cacheMiB << 20) / 8;
}

// Removes the oldest entries (and stale temporaries) past the bound;
// answers the bytes of those kept.
long long Trim(int dir, long long bound)
{
    std::vector<DosOwnListed> files;
    if (DosListOwnDirectory(dir, &files) != 0) return bound;
    std::sort(files.begin(), files.end(),
              [](const DosOwnListed& a, const DosOwnListed& b) { return a.modified > b.modified; });
    long long total = 0, kept = 0;
    int64_t stale = ((int64_t)time(nullptr) - 3600) * 1000000000;
    for (const DosOwnListed& f : files) {
        bool temporary = f.name.compare(0, 5, ".tmp-") == 0;
        total += temporary ? 0 : f.size;
        if (temporary ? f.modified < stale : total > bound)
            DosRemoveOwnFile(dir, f.name.c_str());
        else if (!temporary)
            kept += f.size;
    }
    return kept;
}

std::mutex sizesMutex;
// The bytes of each directory's entries as this process knows them.
std::map<std::string, long long> knownSize;

// Counts an entry of `bytes` written into the directory at `path`, which
// is listed and trimmed the first time and whenever it passes its bound.
void CountWritten(int dir, const std::string& path, long long bytes, long long bound)
{
    std::lock_guard<std::mutex> lock(sizesMutex);
    auto known = knownSize.find(path);
    if (known != knownSize.end() && known->second + bytes <= bound) {
        known->second += bytes;
        return;
    }
    knownSize[path] = Trim(dir, bound);
}

}  // namespace

int LoadPageWords(const unsigned char* bytes, size_t size, int page, const TextOptions& options,
                  OcrPageWords* words)
{
    std::string path = PageWordsDirectory(options);
    int dir = -1;
    if (path.empty() || Bound(options) <= 0 || DosOpenOwnDirectory(path.c_str(), false, &dir) != DOS_OWN_OK)
        return 0;
    int64_t length = 0;
    int fd = DosOpenOwnFile(dir, EntryName(bytes, size, page).c_str(), kEntryLimit, &length);
    std::string entry((size_t)std::max<int64_t>(length, 0), '\0');
    int read = fd >= 0 && DosReadOwnFile(fd, &entry[0], entry.size()) == 0 &&
               ParseEntry(entry, page, options, words);
    // A page shown is kept longer than one that was not.
    if (read) DosTouchOwnFile(fd);
    if (fd >= 0) DosCloseOwn(fd);
    DosCloseOwn(dir);
    return read;
}

void KeepPageWords(const unsigned char* bytes, size_t size, const TextOptions& options,
                   const OcrPageWords& words)
{
    std::string path = PageWordsDirectory(options);
    int dir = -1;
    if (path.empty() || Bound(options) <= 0 || DosOpenOwnDirectory(path.c_str(), true, &dir) != DOS_OWN_OK)
        return;
    std::string name = EntryName(bytes, size, words.page), entry = EntryBytes(words, options);
    std::string temporary =
        ".tmp-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter++);
    if ((int64_t)entry.size() <= kEntryLimit &&
        DosPlaceOwnFile(dir, temporary.c_str(), name.c_str(), entry.data(), entry.size()) == 0)
        CountWritten(dir, path, (long long)entry.size(), Bound(options));
    DosCloseOwn(dir);
}

void KeepOcrWords(const unsigned char* bytes, size_t size, const TextOptions& options, DocumentText* text)
{
    for (const OcrPageWords& page : text->ocrWords) KeepPageWords(bytes, size, options, page);
    text->ocrWords.clear();
}
