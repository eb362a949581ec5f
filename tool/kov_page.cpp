// kov page FOLDER ID -o FILE.png: a page of a PDF, a scan or a picture
// drawn as the viewer draws it, into a PNG file, for scripts and for the
// eye. A page that cannot be drawn leaves no file behind.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/content.h"
#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

const int DEFAULT_DPI = 96;
const int LARGEST_DPI = 2400;

enum { OPT_PAGE = 256, OPT_DPI };

const KovOption pageOptions[] = {
    {"page", OPT_PAGE, "N", "the page to draw, from 1 (default 1)"},
    {"dpi", OPT_DPI, "D", "the resolution in dots per inch, 1 to 2400 (default 96)"},
    {"output", 'o', "FILE",
     "the PNG file to write (replaced when it exists); \"-\" writes\n"
     "to standard output"},
};

struct PageRequest {
    long page = 1;
    long dpi = DEFAULT_DPI;
    const char* output = nullptr;
};

// A whole number from 1 to `most`, or 0.
long WholeNumber(const char* text, long most)
{
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    return end != text && *end == 0 && n >= 1 && n <= most ? n : 0;
}

// Takes the options into `r`; -1 when they are sound, else the status.
int ParsePageOptions(int argc, char** argv, PageRequest* r)
{
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        switch (c) {
        case OPT_PAGE:
            r->page = WholeNumber(optarg, 1000000);
            if (!r->page) return KovUsageError(argv[0], "--page takes a page number from 1");
            break;
        case OPT_DPI:
            r->dpi = WholeNumber(optarg, LARGEST_DPI);
            if (!r->dpi) return KovUsageError(argv[0], "--dpi takes a resolution from 1 to %d", LARGEST_DPI);
            break;
        case 'o': r->output = optarg; break;
        case 'h': return KovCommandHelp(argv[0]);
        default: return KovOptionError(argv, c);
        }
    }
    if (argc - optind != 2) return KovUsageError(argv[0], "page takes FOLDER and ID");
    if (!r->output || !r->output[0])
        return KovUsageError(argv[0], "page writes into the file -o FILE.png names");
    return -1;
}

// Where the document lies in the folder, and what it is called.
struct PagedDocument {
    WORD id;
    WORD flags;
    DWORD dataPos, size;
    char name[HOST_NAME_ROOM];  // as extraction names its file
};

int FindPagedDocument(WORD id, PagedDocument* doc)
{
    int position = 0;
    HGLOBAL handle = KovFindDocument(id, &position);
    const DocNode* node = handle ? (const DocNode*)GlobalLock(handle) : nullptr;
    if (!node) return 0;
    doc->id = id;
    doc->flags = node->flags;
    doc->dataPos = node->dataPos;
    doc->size = node->size;
    HostFileName(node->fileName, doc->name, sizeof doc->name);
    GlobalUnlock(handle);
    return 1;
}

// "kov: FOLDER: document N" and the rest on standard error.
void TellDocument(const char* folder, const PagedDocument& doc, const std::string& rest)
{
    std::fprintf(stderr, "kov: %s: document %u%s\n", TextToUtf8(folder).c_str(), doc.id, rest.c_str());
}

// Draws the page asked into `bitmap`; 0 after telling why it cannot be.
int DrawAsked(const char* folder, const PagedDocument& doc, const PageRequest& r, PageBitmap* bitmap)
{
    if (doc.flags & FLAG_DELETED) {
        TellDocument(folder, doc, " is deleted: its pages are not available");
        return 0;
    }
    if (doc.flags & FLAG_EXTERNAL) {
        TellDocument(folder, doc, " is on an External Volume: the folder holds no page of it");
        return 0;
    }
    std::string name = doc.name, error;
    TextOptions options = ProfileTextOptions();
    DosStream* s = folderState.folderStream;
    int pages = CountDocumentPages(s, doc.dataPos, doc.size, name.c_str(), &error, options);
    if (pages == 0) {
        std::fprintf(stderr, "kov: %s: no pages to show: it is no PDF, scan or picture\n", name.c_str());
        return 0;
    }
    if (pages > 0 && r.page > pages) {
        TellDocument(folder, doc, " has " + std::to_string(pages) + (pages == 1 ? " page" : " pages"));
        return 0;
    }
    if (pages < 0 || !RenderDocumentPage(s, doc.dataPos, doc.size, name.c_str(), (int)r.page, (int)r.dpi,
                                         bitmap, nullptr, &error, options)) {
        // The reason names the document, as kov tells a failure of a file.
        std::fprintf(stderr, "kov: %s\n", error.c_str());
        return 0;
    }
    return 1;
}

// The bitmap as PNG bytes; 0 when libpng could not make them.
int EncodePng(const PageBitmap& bitmap, std::vector<unsigned char>* png)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)bitmap.width;
    image.height = (png_uint_32)bitmap.height;
    image.format = PNG_FORMAT_RGB;
    // Speed before size: a page of text compresses well either way.
    image.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, bitmap.rgb.data(), bitmap.stride, nullptr)) return 0;
    png->resize(size);
    if (!png_image_write_to_memory(&image, png->data(), &size, 0, bitmap.rgb.data(), bitmap.stride, nullptr))
        return 0;
    png->resize(size);
    return 1;
}

// Writes the PNG under a temporary name beside `target` and moves it over
// it: `target` is the whole new file or stays as it was.
int WritePng(const char* target, const std::vector<unsigned char>& png)
{
    // Standard output is flushed, and a failed write told, as kov ends.
    if (std::strcmp(target, "-") == 0) return std::fwrite(png.data(), 1, png.size(), stdout) == png.size();
    char temporary[HOST_PATH_ROOM + 16];
    DosStream* out = KovTemporaryBeside(target, temporary, sizeof temporary);
    if (!out) return 0;
    bool written = DosWrite(out, png.data(), png.size()) == png.size() && DosSync(out) == 0;
    written = DosStreamClose(out) == 0 && written;
    if (written && DosReplaceFile(temporary, target) == 0) return 1;
    int reason = errno ? errno : EIO;
    DosRemoveFile(temporary);
    KovHostError(target, reason);
    return 0;
}

}  // namespace

const KovCommand kovPageCommand = {
    "page",
    KovPage,
    "FOLDER ID [--page=N] [--dpi=D] -o FILE.png",
    "draw a page of a PDF, scan or picture into a PNG file",
    "  A PDF's page as Poppler draws it; a scan's page (TIFF, fax G3/G4) or a\n"
    "  picture (PNG, JPEG, GIF, BMP) scaled from its own resolution (300 dpi when\n"
    "  its file gives none). A page too large for TextMaxMegapixels= of [KOV] at\n"
    "  that resolution, or past TextMaxPages=, is refused.\n",
    pageOptions,
    std::size(pageOptions),
    "  No file is written when the page cannot be drawn.\n",
    21};

int KovPage(int argc, char** argv)
{
    PageRequest r;
    int parsed = ParsePageOptions(argc, argv, &r);
    if (parsed >= 0) return parsed;
    const char* folder = argv[optind];
    WORD id = KovParseId(argv[optind + 1]);
    if (id == 0) return KovUsageError(argv[0], "'%s' is no document ID (1 to 65535)", argv[optind + 1]);
    if (!KovOpenFolder(folder, false)) return KOV_FAILED;
    PagedDocument doc;
    PageBitmap bitmap;
    if (!FindPagedDocument(id, &doc) || !DrawAsked(folder, doc, r, &bitmap)) return KOV_FAILED;
    std::vector<unsigned char> png;
    if (!EncodePng(bitmap, &png)) {
        TellDocument(folder, doc, ": the page cannot be written as PNG");
        return KOV_FAILED;
    }
    return WritePng(r.output, png) ? KOV_OK : KOV_FAILED;
}
