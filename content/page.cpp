// The pages of a stored document for the eye: which documents have pages
// to draw, how many, and one of them drawn through the readers' library.
#include <cmath>
#include <cstring>

#include "content/readers.h"

namespace {

unsigned long LittleU32(const unsigned char* p)
{
    return (unsigned long)p[0] | ((unsigned long)p[1] << 8) | ((unsigned long)p[2] << 16) |
           ((unsigned long)p[3] << 24);
}

bool IsGif(const unsigned char* bytes, size_t size)
{
    return size >= 6 && (memcmp(bytes, "GIF87a", 6) == 0 || memcmp(bytes, "GIF89a", 6) == 0);
}

// "BM" begins many a text too: a bitmap also has its pixels inside the
// file and a header of one of the sizes its versions have.
bool IsBmp(const unsigned char* bytes, size_t size)
{
    if (size < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    unsigned long pixels = LittleU32(bytes + 10), header = LittleU32(bytes + 14);
    bool known = header == 12 || header == 40 || header == 52 || header == 56 || header == 64 ||
                 header == 108 || header == 124;
    return known && pixels >= 14 + header && pixels < size;
}

// "NAME: reason", or the reason alone for a document without a name.
void NameReason(const char* fileName, std::string* error)
{
    if (fileName && *fileName) *error = std::string(fileName) + ": " + *error;
}

int ReadStored(DosStream* folder, DWORD dataPos, DWORD size, std::vector<unsigned char>* bytes,
               std::string* error)
{
    try {
        bytes->resize(size);
    } catch (...) {
        *error = "out of memory";
        return 0;
    }
    if (size == 0) return 1;
    if (DosSeek(folder, dataPos, SEEK_SET) == 0 && DosRead(folder, bytes->data(), size) == size) return 1;
    *error = "its bytes cannot be read from the folder";
    return 0;
}

}  // namespace

PageFormat PageFormatOf(const unsigned char* bytes, size_t size)
{
    switch (ContentKindOf(bytes, size)) {
    case KIND_PDF: return PAGES_PDF;
    case KIND_TIFF: return PAGES_TIFF;
    case KIND_PNG: return PAGES_PNG;
    case KIND_JPEG: return PAGES_JPEG;
    default: return IsGif(bytes, size) || IsBmp(bytes, size) ? PAGES_PICTURE : PAGES_NONE;
    }
}

int CountPagesOfBytes(const unsigned char* bytes, size_t size, std::string* error, const TextOptions& given)
{
    PageFormat format = PageFormatOf(bytes, size);
    if (format == PAGES_NONE) return 0;
    // The libraries throw only when memory runs out.
    try {
        TextOptions options = given;
        if (options.logPath.empty()) options.logPath = TextLogPath(options);
        const ContentReaders* readers = LoadContentReaders(error);
        return readers ? readers->countPages(bytes, size, format, options, error) : -1;
    } catch (...) {
        *error = "out of memory";
        return -1;
    }
}

namespace {

// The words in the frame the readers placed them in, scaled to the bitmap.
void ScaleWords(const DrawnWords& drawn, const PageBitmap& bitmap, std::vector<PageWord>* words)
{
    const OcrPageWords& read = drawn.read;
    if (read.width <= 0 || read.height <= 0) return;
    double sx = (double)bitmap.width / read.width, sy = (double)bitmap.height / read.height;
    for (const PageWord& w : read.words)
        words->push_back(PageWord{(int)(w.left * sx), (int)(w.top * sy), (int)std::ceil(w.right * sx),
                                  (int)std::ceil(w.bottom * sy), w.text});
}

// Draws the page through the readers, and its words: those kept from an
// earlier reading, else the readers' (kept when read by OCR).
int DrawWithWords(const ContentReaders* readers, const unsigned char* bytes, size_t size, PageFormat format,
                  int page, int dpi, PageBitmap* out, std::vector<PageWord>* words, std::string* error,
                  const TextOptions& options)
{
    DrawnWords drawn;
    bool kept = words && LoadPageWords(bytes, size, page, options, &drawn.read);
    if (!readers->drawPage(bytes, size, format, page, dpi, options, out, words && !kept ? &drawn : nullptr,
                           error))
        return 0;
    if (!words) return 1;
    if (drawn.ocr && !kept) {
        drawn.read.page = page;
        KeepPageWords(bytes, size, options, drawn.read);
    }
    ScaleWords(drawn, *out, words);
    if (!drawn.problem.empty()) *error = drawn.problem;
    return 1;
}

}  // namespace

int RenderPageOfBytes(const unsigned char* bytes, size_t size, int page, int dpi, PageBitmap* out,
                      std::vector<PageWord>* words, std::string* error, const TextOptions& given)
{
    try {
        *out = PageBitmap();
        if (words) words->clear();
        PageFormat format = PageFormatOf(bytes, size);
        if (format == PAGES_NONE) {
            *error = "no pages to show";
            return 0;
        }
        TextOptions options = given;
        if (options.logPath.empty()) options.logPath = TextLogPath(options);
        const ContentReaders* readers = LoadContentReaders(error);
        if (readers && DrawWithWords(readers, bytes, size, format, page, dpi, out, words, error, options))
            return 1;
    } catch (...) {
        *error = "out of memory";
    }
    *out = PageBitmap();
    if (words) words->clear();
    return 0;
}

int CountDocumentPages(DosStream* folder, DWORD dataPos, DWORD size, const char* fileName, std::string* error,
                       const TextOptions& options)
{
    std::vector<unsigned char> bytes;
    int pages = ReadStored(folder, dataPos, size, &bytes, error)
                    ? CountPagesOfBytes(bytes.data(), bytes.size(), error, options)
                    : -1;
    if (pages < 0) NameReason(fileName, error);
    return pages;
}

int RenderDocumentPage(DosStream* folder, DWORD dataPos, DWORD size, const char* fileName, int page, int dpi,
                       PageBitmap* out, std::vector<PageWord>* words, std::string* error,
                       const TextOptions& options)
{
    std::vector<unsigned char> bytes;
    int drawn = ReadStored(folder, dataPos, size, &bytes, error) &&
                RenderPageOfBytes(bytes.data(), bytes.size(), page, dpi, out, words, error, options);
    if (!drawn) NameReason(fileName, error);
    return drawn;
}
