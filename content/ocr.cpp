// Optical character recognition with Tesseract over Leptonica images: the
// scans and faxes a folder holds (TIFF with G3/G4 pages, PNG, JPEG) and the
// rendered pages of PDFs that carry no text. Each thread keeps one engine
// for its languages, since making one costs more than reading a page.
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <cstring>
#include <memory>
#include <set>

#include "content/contentint.h"

std::atomic<unsigned long> contentOcrImages{0};

namespace {

// A scan that says no resolution (or a nonsense one) is taken for the usual
// 300 dpi of office scanners.
const int kAssumedDpi = 300;

struct Engine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    std::string languages;
    bool failed = false;
    ~Engine()
    {
        if (api) api->End();
    }
};

thread_local Engine engine;

tesseract::TessBaseAPI* EngineFor(const std::string& languages, std::string* reason)
{
    if (engine.api && engine.languages == languages) return engine.api.get();
    if (!engine.api && engine.failed && engine.languages == languages) {
        *reason = "OCR language " + languages + " is not installed";
        return nullptr;
    }
    engine.api.reset(new tesseract::TessBaseAPI());
    engine.languages = languages;
    engine.failed = false;
    // Tesseract's remarks on a page ("Detected 12 diacritics") and on its
    // data go to a log of their own, never to standard error.
    engine.api->SetVariable("debug_file", OcrLogPath().c_str());
    if (engine.api->Init(nullptr, languages.c_str(), tesseract::OEM_DEFAULT) != 0) {
        engine.api.reset();
        engine.failed = true;
        *reason = "OCR language " + languages + " is not installed";
        return nullptr;
    }
    // A letter or a fax has columns, a letterhead and a footer: find the
    // blocks as the tesseract command does, rather than read one block.
    engine.api->SetPageSegMode(tesseract::PSM_AUTO);
    return engine.api.get();
}

bool Cancel(void* work, int)
{
    return TextTimeUp(*(const TextWork*)work);
}

// Recognises the image set in `api`, stopping once the work's seconds are
// spent; answers Tesseract's result (0 done).
int RunRecognition(tesseract::TessBaseAPI* api, int dpi, const TextWork& work)
{
    contentOcrImages++;
    api->SetSourceResolution(dpi >= 70 && dpi <= 2400 ? dpi : kAssumedDpi);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = Cancel;
    monitor.cancel_this = (void*)&work;
    return api->Recognize(&monitor);
}

// The words of the page recognised in `api` and their boxes.
void ReadWordBoxes(tesseract::TessBaseAPI* api, std::vector<PageWord>* words)
{
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    for (bool more = it != nullptr; more; more = it->Next(tesseract::RIL_WORD)) {
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        PageWord word;
        if (!text || !it->BoundingBox(tesseract::RIL_WORD, &word.left, &word.top, &word.right, &word.bottom))
            continue;
        word.text = text.get();
        if (word.text.find_first_not_of(" \t\r\n") != std::string::npos) words->push_back(std::move(word));
    }
}

// Where a page's words go: page `page` of `width` x `height` pixels, into
// `words` (nullptr: nowhere).
struct WordsOut {
    int page, width, height;
    std::vector<OcrPageWords>* words;
};

// Reads the image set in `api`; once the work's seconds are spent it stops
// and answers 1 with nothing appended, for the caller to cut the text.
int Recognise(tesseract::TessBaseAPI* api, int dpi, const TextWork& work, std::string* text,
              std::string* reason, const WordsOut& to)
{
    int failed = RunRecognition(api, dpi, work);
    if (TextTimeUp(work)) {
        api->Clear();
        return 1;
    }
    std::unique_ptr<char[]> utf8(failed ? nullptr : api->GetUTF8Text());
    if (utf8 && to.words) {
        to.words->push_back(OcrPageWords{to.page, to.width, to.height, {}});
        ReadWordBoxes(api, &to.words->back().words);
    }
    api->Clear();
    if (!utf8) {
        *reason = "OCR failed";
        return 0;
    }
    text->append(utf8.get());
    return 1;
}

int OcrPix(PIX* pix, const std::string& languages, const TextWork& work, std::string* text,
           std::string* reason, int page, std::vector<OcrPageWords>* words)
{
    tesseract::TessBaseAPI* api = EngineFor(languages, reason);
    if (!api) return 0;
    api->SetImage(pix);
    WordsOut to{page, (int)pixGetWidth(pix), (int)pixGetHeight(pix), words};
    return Recognise(api, pixGetXRes(pix), work, text, reason, to);
}

// Adds a page's text, ended by a line; answers 0 when the text cap cut it.
int AddPage(DocumentText* out, const std::string& page, const TextWork& work)
{
    int whole = AppendWithin(&out->text, page, work);
    if (whole && !out->text.empty() && out->text.back() != '\n') whole = AppendWithin(&out->text, "\n", 1, work);
    return whole;
}

// Reads decoded page `number` by OCR into `out`; answers 0 when the
// document must stop here (its reason or note set).
int ReadPage(PIX* pix, int number, const TextOptions& options, const TextWork& work, DocumentText* out)
{
    std::string page;
    std::string reason;
    if (!OcrPix(pix, options.ocrLanguages, work, &page, &reason, number, &out->ocrWords)) {
        FailText(out, TEXT_FAILURE_OCR, reason);
        return 0;
    }
    if (!AddPage(out, page, work)) {
        CutText(out, SizeNote(work));
        return 0;
    }
    if (TextTimeUp(work)) {
        CutText(out, SecondsNote(work));
        return 0;
    }
    return 1;
}

// ---- TIFF pages, one at a time --------------------------------------------
// The directories of a TIFF are walked here rather than by Leptonica, which
// decodes every page before the first is read and follows a chain of
// directories that leads back into itself for ever: each page's size is
// known before it is decoded, and a directory seen before ends the walk.
struct TiffReader {
    const unsigned char* bytes;
    size_t size;
    bool little;  // "II": least significant byte first
};

unsigned long TiffNumber(const TiffReader& t, size_t at, int width)
{
    if (at + (size_t)width > t.size) return 0;
    unsigned long v = 0;
    for (int i = 0; i < width; i++) {
        int shift = t.little ? 8 * i : 8 * (width - 1 - i);
        v |= (unsigned long)t.bytes[at + i] << shift;
    }
    return v;
}

struct TiffDirectory {
    unsigned long offset;
    long long width, height;
    unsigned long next;
};

// Reads the directory at `offset`; answers 0 when it lies outside the file.
int ReadTiffDirectory(const TiffReader& t, unsigned long offset, TiffDirectory* dir)
{
    unsigned long count = TiffNumber(t, offset, 2);
    if (offset < 8 || offset + 2 + count * 12 + 4 > t.size) return 0;
    dir->offset = offset;
    dir->width = dir->height = 0;
    for (unsigned long i = 0; i < count; i++) {
        size_t entry = offset + 2 + i * 12;
        unsigned long tag = TiffNumber(t, entry, 2), type = TiffNumber(t, entry + 2, 2);
        // A SHORT value sits in the first two bytes of the field, a LONG fills it.
        long long value = type == 3 ? TiffNumber(t, entry + 8, 2) : type == 4 ? TiffNumber(t, entry + 8, 4) : 0;
        if (tag == 256) dir->width = value;
        if (tag == 257) dir->height = value;
    }
    dir->next = TiffNumber(t, offset + 2 + count * 12, 4);
    return 1;
}

// Answers the offset of the first directory, 0 when this is no classic
// TIFF (a BigTIFF, or damaged).
unsigned long FirstTiffDirectory(TiffReader* t)
{
    if (t->size < 8) return 0;
    if (memcmp(t->bytes, "II", 2) == 0)
        t->little = true;
    else if (memcmp(t->bytes, "MM", 2) == 0)
        t->little = false;
    else
        return 0;
    return TiffNumber(*t, 2, 2) == 42 ? TiffNumber(*t, 4, 4) : 0;
}

// Reads the page of directory `dir` into `out`; answers 0 when the
// document must stop there.
int ReadTiffPage(const TiffReader& t, const TiffDirectory& dir, int page, const TextOptions& options,
                 const TextWork& work, DocumentText* out)
{
    if (!PixelsWithin(dir.width, dir.height, work)) {
        CutText(out, PixelsNote(dir.width, dir.height, work));
        return 0;
    }
    size_t offset = dir.offset;
    PIX* pix = pixReadMemFromMultipageTiff(t.bytes, t.size, &offset);
    if (!pix) {
        // The pages before a damaged one are the document's text, if they
        // hold any.
        bool any = out->text.find_first_not_of(" \t\r\n") != std::string::npos;
        if (!any) {
            FailText(out, TEXT_FAILURE_DAMAGED, "damaged");
            return 0;
        }
        out->status = TEXT_MADE;
        out->note = "text cut at page " + Thousands(page + 1) + ", which is damaged";
        return 0;
    }
    int go = ReadPage(pix, page + 1, options, work, out);
    pixDestroy(&pix);
    return go;
}

// An image of one page: a PNG, a JPEG or a BigTIFF.
void MakeOneImageText(const unsigned char* bytes, size_t size, ContentKind kind, const TextOptions& options,
                      const TextWork& work, DocumentText* out)
{
    DecodedImage image = kind == KIND_PNG    ? DecodePng(bytes, size, work)
                         : kind == KIND_JPEG ? DecodeJpeg(bytes, size, work)
                                             : DecodeByLeptonica(bytes, size, work);
    if (!image.pix) {
        if (image.width > 0 && image.height > 0 && !PixelsWithin(image.width, image.height, work)) {
            CutText(out, PixelsNote(image.width, image.height, work));
            return;
        }
        FailText(out, TEXT_FAILURE_DAMAGED, "damaged");
        return;
    }
    int whole = ReadPage(image.pix, 1, options, work, out);
    pixDestroy(&image.pix);
    if (whole) out->status = TEXT_MADE;
}

void MakeTiffText(const unsigned char* bytes, size_t size, const TextOptions& options, const TextWork& work,
                  DocumentText* out)
{
    TiffReader t{bytes, size, true};
    unsigned long offset = FirstTiffDirectory(&t);
    // A BigTIFF is read for its first page, as one image.
    if (offset == 0) {
        MakeOneImageText(bytes, size, KIND_TIFF, options, work, out);
        return;
    }
    std::set<unsigned long> seen;
    TiffDirectory dir;
    int page = 0;
    for (; offset != 0 && !seen.count(offset) && ReadTiffDirectory(t, offset, &dir); page++) {
        if (page >= work.budget.maxPages) {
            CutText(out, PagesNote(work));
            return;
        }
        if (!ReadTiffPage(t, dir, page, options, work, out)) return;
        seen.insert(offset);
        offset = dir.next;
    }
    if (page == 0) {
        FailText(out, TEXT_FAILURE_DAMAGED, "damaged");
        return;
    }
    out->status = TEXT_MADE;
}

}  // namespace

int OcrGreyImage(const unsigned char* pixels, int width, int height, int bytesPerRow, int dpi,
                 const std::string& languages, const TextWork& work, std::string* text, std::string* reason,
                 int page, std::vector<OcrPageWords>* words)
{
    tesseract::TessBaseAPI* api = EngineFor(languages, reason);
    if (!api) return 0;
    api->SetImage(pixels, width, height, 1, bytesPerRow);
    return Recognise(api, dpi, work, text, reason, WordsOut{page, width, height, words});
}

void MakeImageText(const unsigned char* bytes, size_t size, ContentKind kind, const TextOptions& options,
                   const TextWork& work, DocumentText* out)
{
    out->ocr = 1;
    // A TIFF may hold many pages (a fax); the other kinds hold one image.
    if (kind == KIND_TIFF)
        MakeTiffText(bytes, size, options, work, out);
    else
        MakeOneImageText(bytes, size, kind, options, work, out);
}

namespace {

// Walks the directories from `offset` up to the one of page `stop` (from
// 1; 0 walks them all); answers the number walked, the last in *dir.
long WalkTiffDirectories(const TiffReader& t, unsigned long offset, long stop, TiffDirectory* dir)
{
    std::set<unsigned long> seen;
    long walked = 0;
    while (offset != 0 && !seen.count(offset) && ReadTiffDirectory(t, offset, dir)) {
        if (++walked == stop) break;
        seen.insert(offset);
        offset = dir->next;
    }
    return walked;
}

}  // namespace

long TiffPageCount(const unsigned char* bytes, size_t size)
{
    TiffReader t{bytes, size, true};
    unsigned long offset = FirstTiffDirectory(&t);
    if (offset == 0) {
        l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
        return pixReadHeaderMem(bytes, size, &format, &width, &height, &bps, &spp, &colormap) == 0 ? 1 : 0;
    }
    TiffDirectory dir;
    return WalkTiffDirectories(t, offset, 0, &dir);
}

DecodedImage DecodeTiffPage(const unsigned char* bytes, size_t size, long page, const TextWork& work)
{
    TiffReader t{bytes, size, true};
    unsigned long offset = FirstTiffDirectory(&t);
    if (offset == 0) return page == 1 ? DecodeByLeptonica(bytes, size, work) : DecodedImage{nullptr, 0, 0};
    TiffDirectory dir;
    if (page < 1 || WalkTiffDirectories(t, offset, page, &dir) != page) return DecodedImage{nullptr, 0, 0};
    if (!PixelsWithin(dir.width, dir.height, work)) return DecodedImage{nullptr, dir.width, dir.height};
    size_t at = dir.offset;
    return DecodedImage{pixReadMemFromMultipageTiff(bytes, size, &at), dir.width, dir.height};
}

int OcrWordBoxes(PIX* pix, const std::string& languages, const TextWork& work, std::vector<PageWord>* words,
                 std::string* reason)
{
    tesseract::TessBaseAPI* api = EngineFor(languages, reason);
    if (!api) return 0;
    api->SetImage(pix);
    if (RunRecognition(api, pixGetXRes(pix), work) != 0 && !TextTimeUp(work)) {
        api->Clear();
        *reason = "OCR failed";
        return 0;
    }
    ReadWordBoxes(api, words);
    api->Clear();
    return 1;
}
