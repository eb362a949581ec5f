// Optical character recognition with Tesseract over Leptonica images: the
// scans and faxes a folder holds (TIFF with G3/G4 pages, PNG, JPEG) and the
// rendered pages of PDFs that carry no text. Each thread keeps one engine
// for its languages, since making one costs more than reading a page.
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <memory>
#include <mutex>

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

void QuietLeptonica()
{
    static std::once_flag once;
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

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
    if (engine.api->Init(nullptr, languages.c_str(), tesseract::OEM_DEFAULT) != 0) {
        engine.api.reset();
        engine.failed = true;
        *reason = "OCR language " + languages + " is not installed";
        return nullptr;
    }
    // Tesseract's remarks on a page ("Detected 12 diacritics") are not the
    // user's concern.
    engine.api->SetVariable("debug_file", "/dev/null");
    // A letter or a fax has columns, a letterhead and a footer: find the
    // blocks as the tesseract command does, rather than read one block.
    engine.api->SetPageSegMode(tesseract::PSM_AUTO);
    return engine.api.get();
}

int Recognise(tesseract::TessBaseAPI* api, int dpi, std::string* text, std::string* reason)
{
    contentOcrImages++;
    api->SetSourceResolution(dpi >= 70 && dpi <= 2400 ? dpi : kAssumedDpi);
    std::unique_ptr<char[]> utf8(api->GetUTF8Text());
    api->Clear();
    if (!utf8) {
        *reason = "OCR failed";
        return 0;
    }
    text->append(utf8.get());
    return 1;
}

int OcrPix(PIX* pix, const std::string& languages, std::string* text, std::string* reason)
{
    tesseract::TessBaseAPI* api = EngineFor(languages, reason);
    if (!api) return 0;
    api->SetImage(pix);
    return Recognise(api, pixGetXRes(pix), text, reason);
}

}  // namespace

int OcrGreyImage(const unsigned char* pixels, int width, int height, int bytesPerRow, int dpi,
                 const std::string& languages, std::string* text, std::string* reason)
{
    tesseract::TessBaseAPI* api = EngineFor(languages, reason);
    if (!api) return 0;
    api->SetImage(pixels, width, height, 1, bytesPerRow);
    return Recognise(api, dpi, text, reason);
}

void MakeImageText(const unsigned char* bytes, size_t size, ContentKind kind, const TextOptions& options,
                   DocumentText* out)
{
    QuietLeptonica();
    // A TIFF may hold many pages (a fax); the other kinds hold one image.
    PIXA* pages = nullptr;
    if (kind == KIND_TIFF) {
        pages = pixaReadMemMultipageTiff(bytes, size);
    } else {
        PIX* pix = pixReadMem(bytes, size);
        if (pix) {
            pages = pixaCreate(1);
            pixaAddPix(pages, pix, L_INSERT);
        }
    }
    if (!pages || pixaGetCount(pages) == 0) {
        if (pages) pixaDestroy(&pages);
        out->status = TEXT_FAILED;
        out->reason = "damaged";
        return;
    }
    int n = pixaGetCount(pages);
    out->ocr = 1;
    for (int i = 0; i < n; i++) {
        PIX* pix = pixaGetPix(pages, i, L_CLONE);
        std::string pageText;
        int ok = pix && OcrPix(pix, options.ocrLanguages, &pageText, &out->reason);
        if (pix) pixDestroy(&pix);
        if (!ok) {
            pixaDestroy(&pages);
            out->status = TEXT_FAILED;
            out->text.clear();
            return;
        }
        out->text += pageText;
        if (!out->text.empty() && out->text.back() != '\n') out->text.push_back('\n');
    }
    pixaDestroy(&pages);
    out->status = TEXT_MADE;
}
