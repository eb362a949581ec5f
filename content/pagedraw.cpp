// Drawing one page of a document for the eye: a PDF's page by Poppler, a
// scan's page or a picture by Leptonica, scaled to the resolution asked,
// and the words of the page with their places. The budget of the text
// holds here too: a page whose image would pass its pixels is refused
// before anything is drawn, and a scan's OCR stops with its seconds.
#include <leptonica/allheaders.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <memory>

#include "content/contentint.h"

namespace {

// A scan that says no resolution (or a nonsense one) is taken for the
// usual 300 dpi of office scanners, as OCR takes it.
const int kAssumedDpi = 300;
const int kMostDpi = 2400;

std::string PageOf(int page, long pages)
{
    return "page " + Thousands(page) + " of " + Thousands(pages);
}

// The reason a page of width x height pixels is not drawn.
std::string TooManyPixels(long long width, long long height, int dpi, const TextWork& work)
{
    return "too large: the page would be " + Thousands(width) + " x " + Thousands(height) + " pixels at " +
           Thousands(dpi) + " dpi (more than " + Thousands(work.budget.maxMegapixels) + " megapixels)";
}

// The reason for a page the budget's pages leave out, "" for one within them.
std::string PastPages(int page, const TextWork& work)
{
    if (page <= work.budget.maxPages) return std::string();
    return "too large: pages past the first " + Thousands(work.budget.maxPages) + " are not drawn";
}

// Whether `page` and `dpi` can be asked of a document of `pages` pages.
int PageAsked(int page, long pages, int dpi, const TextWork& work, std::string* error)
{
    if (dpi < 1 || dpi > kMostDpi) {
        *error = "no resolution of " + std::to_string(dpi) + " dpi (1 to " + Thousands(kMostDpi) + ")";
        return 0;
    }
    if (page < 1 || page > pages) {
        *error = PageOf(page, pages);
        return 0;
    }
    *error = PastPages(page, work);
    return error->empty();
}

// ---- PDF ------------------------------------------------------------------
void BgrToRgb(const poppler::image& image, PageBitmap* out)
{
    out->width = image.width();
    out->height = image.height();
    out->stride = out->width * 3;
    out->rgb.resize((size_t)out->stride * out->height);
    const unsigned char* data = (const unsigned char*)image.const_data();
    for (int y = 0; y < out->height; y++) {
        const unsigned char* from = data + (size_t)y * image.bytes_per_row();
        unsigned char* to = out->rgb.data() + (size_t)y * out->stride;
        for (int x = 0; x < out->width; x++, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
}

// The size in pixels a page takes at `dpi`, turned as it is shown.
void PdfPageSize(const poppler::page& page, int dpi, long long* width, long long* height)
{
    poppler::rectf box = page.page_rect(poppler::crop_box);
    double w = std::fabs(box.width()) * dpi / 72.0, h = std::fabs(box.height()) * dpi / 72.0;
    poppler::page::orientation_enum turn = page.orientation();
    if (turn == poppler::page::landscape || turn == poppler::page::seascape) std::swap(w, h);
    // A nonsense box (NaN, past any size) counts as too large.
    *width = w >= 0 && w < 1e15 ? (long long)std::ceil(w) : (long long)1e15;
    *height = h >= 0 && h < 1e15 ? (long long)std::ceil(h) : (long long)1e15;
}

std::string UstringText(const poppler::ustring& value)
{
    return Utf16ToUtf8(value.data(), value.size());
}

// Poppler places a page's words in points from the top left of the page
// as shown; here they are in pixels at `dpi`.
void PdfWords(const poppler::page& page, int dpi, std::vector<PageWord>* words)
{
    double scale = dpi / 72.0;
    for (const poppler::text_box& box : page.text_list()) {
        poppler::rectf r = box.bbox();
        PageWord word;
        word.left = (int)std::floor(r.left() * scale);
        word.top = (int)std::floor(r.top() * scale);
        word.right = (int)std::ceil(r.right() * scale);
        word.bottom = (int)std::ceil(r.bottom() * scale);
        word.text = UstringText(box.text());
        if (!word.text.empty()) words->push_back(std::move(word));
    }
}

// The words OCR reads on `pix`, in its pixels; those of a reading the
// clock or a missing language stopped are none, and the page tells why.
void OcrWords(PIX* pix, const TextOptions& options, const TextWork& work, DrawnWords* words)
{
    words->read.width = (int)pixGetWidth(pix);
    words->read.height = (int)pixGetHeight(pix);
    if (!OcrWordBoxes(pix, options.ocrLanguages, work, &words->read.words, &words->problem)) return;
    if (TextTimeUp(work)) {
        words->read.words.clear();
        words->problem = "its words were not read within " + Thousands(work.budget.maxSeconds) + " seconds";
        return;
    }
    words->ocr = true;
}

// The words of a page that carries no text (a scan saved as PDF): the page
// drawn in grey at the resolution OCR reads, and read.
void PdfPageOcrWords(const poppler::page& page, const TextOptions& options, const TextWork& work,
                     DrawnWords* words)
{
    long long width = 0, height = 0;
    PdfPageSize(page, kAssumedDpi, &width, &height);
    if (!PixelsWithin(width, height, work)) {
        words->problem = "too large for its words to be read";
        return;
    }
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    poppler::image image = renderer.render_page(&page, kAssumedDpi, kAssumedDpi);
    PIX* pix = image.is_valid() ? pixCreate(image.width(), image.height(), 8) : nullptr;
    if (!pix) {
        words->problem = "the page cannot be drawn for its words";
        return;
    }
    pixSetResolution(pix, kAssumedDpi, kAssumedDpi);
    for (int y = 0; y < image.height(); y++) {
        const unsigned char* row =
            (const unsigned char*)image.const_data() + (size_t)y * image.bytes_per_row();
        l_uint32* line = pixGetData(pix) + (size_t)y * pixGetWpl(pix);
        for (int x = 0; x < image.width(); x++) SET_DATA_BYTE(line, x, row[x]);
    }
    OcrWords(pix, options, work, words);
    pixDestroy(&pix);
}

int DrawPdfPage(const unsigned char* bytes, size_t size, int page, int dpi, const TextOptions& options,
                const TextWork& work, PageBitmap* out, DrawnWords* words, std::string* error)
{
    std::unique_ptr<poppler::document> doc = OpenPdf(bytes, size, error);
    if (!doc || !PageAsked(page, doc->pages(), dpi, work, error)) return 0;
    std::unique_ptr<poppler::page> p(doc->create_page(page - 1));
    if (!p) {
        *error = "damaged";
        return 0;
    }
    long long width = 0, height = 0;
    PdfPageSize(*p, dpi, &width, &height);
    if (!PixelsWithin(width, height, work)) {
        *error = TooManyPixels(width, height, dpi, work);
        return 0;
    }
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_bgr24);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    poppler::image image = renderer.render_page(p.get(), dpi, dpi);
    if (!image.is_valid() || image.format() != poppler::image::format_bgr24) {
        *error = "the page cannot be drawn";
        return 0;
    }
    BgrToRgb(image, out);
    if (!words) return 1;
    PdfWords(*p, dpi, &words->read.words);
    words->read.width = out->width;
    words->read.height = out->height;
    if (words->read.words.empty()) PdfPageOcrWords(*p, options, work, words);
    return 1;
}

// ---- Scans and pictures ---------------------------------------------------
DecodedImage DecodeImagePage(const unsigned char* bytes, size_t size, PageFormat format, int page,
                             const TextWork& work)
{
    if (format == PAGES_TIFF) return DecodeTiffPage(bytes, size, page, work);
    if (format == PAGES_PNG) return DecodePng(bytes, size, work, true);
    if (format == PAGES_JPEG) return DecodeJpeg(bytes, size, work, true);
    return DecodeByLeptonica(bytes, size, work);
}

int ScanDpi(PIX* pix)
{
    int dpi = pixGetXRes(pix);
    return dpi >= 70 && dpi <= kMostDpi ? dpi : kAssumedDpi;
}

// The decoded page at the resolution asked, in 8-bit grey or 32-bit colour.
PIX* ScaledPage(PIX* pix, float scale)
{
    // A colour map (a GIF's, a BMP's, a palette PNG's Leptonica read) gives
    // the colours of its indices, even those of a 1-bit image.
    if (pixGetColormap(pix)) {
        PIX* plain = pixRemoveColormap(pix, REMOVE_CMAP_BASED_ON_SRC);
        PIX* scaled = plain ? ScaledPage(plain, scale) : nullptr;
        pixDestroy(&plain);
        return scaled;
    }
    if (pixGetDepth(pix) == 1) {
        if (scale < 1) return pixScaleToGray(pix, scale);
        PIX* grey = pixConvertTo8(pix, 0);
        PIX* scaled = grey && scale > 1 ? pixScale(grey, scale, scale) : nullptr;
        if (scaled) pixDestroy(&grey);
        return scaled ? scaled : grey;
    }
    PIX* plain = pixGetDepth(pix) == 8 || pixGetDepth(pix) == 32 ? pixClone(pix) : pixConvertTo32(pix);
    if (!plain || scale == 1) return plain;
    PIX* scaled = pixScale(plain, scale, scale);
    pixDestroy(&plain);
    return scaled;
}

void PixToRgb(PIX* pix, PageBitmap* out)
{
    out->width = (int)pixGetWidth(pix);
    out->height = (int)pixGetHeight(pix);
    out->stride = out->width * 3;
    out->rgb.resize((size_t)out->stride * out->height);
    bool colour = pixGetDepth(pix) == 32;
    for (int y = 0; y < out->height; y++) {
        const l_uint32* line = pixGetData(pix) + (size_t)y * pixGetWpl(pix);
        unsigned char* to = out->rgb.data() + (size_t)y * out->stride;
        for (int x = 0; x < out->width; x++, to += 3) {
            if (colour) {
                l_int32 r, g, b;
                extractRGBValues(line[x], &r, &g, &b);
                to[0] = (unsigned char)r, to[1] = (unsigned char)g, to[2] = (unsigned char)b;
            } else {
                to[0] = to[1] = to[2] = (unsigned char)GET_DATA_BYTE(line, x);
            }
        }
    }
}

int DrawDecodedPage(PIX* pix, int dpi, const TextOptions& options, const TextWork& work, PageBitmap* out,
                    DrawnWords* words, std::string* error)
{
    double scale = (double)dpi / ScanDpi(pix);
    long long width = std::llround(pixGetWidth(pix) * scale),
              height = std::llround(pixGetHeight(pix) * scale);
    if (!PixelsWithin(width, height, work)) {
        *error = TooManyPixels(width, height, dpi, work);
        return 0;
    }
    PIX* scaled = ScaledPage(pix, (float)scale);
    if (!scaled) {
        *error = "the page cannot be drawn";
        return 0;
    }
    PixToRgb(scaled, out);
    pixDestroy(&scaled);
    if (words) OcrWords(pix, options, work, words);
    return 1;
}

int DrawImagePage(const unsigned char* bytes, size_t size, PageFormat format, int page, int dpi,
                  const TextOptions& options, const TextWork& work, PageBitmap* out, DrawnWords* words,
                  std::string* error)
{
    long pages = format == PAGES_TIFF ? TiffPageCount(bytes, size) : 1;
    if (pages == 0) {
        *error = "damaged";
        return 0;
    }
    if (!PageAsked(page, pages, dpi, work, error)) return 0;
    DecodedImage image = DecodeImagePage(bytes, size, format, page, work);
    if (!image.pix) {
        bool large = image.width > 0 && image.height > 0 && !PixelsWithin(image.width, image.height, work);
        *error = large
                     ? "too large: an image of " + Thousands(image.width) + " x " + Thousands(image.height) +
                           " pixels (more than " + Thousands(work.budget.maxMegapixels) + " megapixels)"
                     : std::string("damaged");
        return 0;
    }
    int drawn = DrawDecodedPage(image.pix, dpi, options, work, out, words, error);
    pixDestroy(&image.pix);
    return drawn;
}

}  // namespace

int CountPages(const unsigned char* bytes, size_t size, PageFormat format, const TextOptions& options,
               std::string* error)
{
    StartTextWork(options);
    if (format == PAGES_PDF) {
        std::unique_ptr<poppler::document> doc = OpenPdf(bytes, size, error);
        return doc ? doc->pages() : -1;
    }
    if (format == PAGES_NONE) return 0;
    long pages = format == PAGES_TIFF ? TiffPageCount(bytes, size) : 1;
    if (pages == 0) *error = "damaged";
    return pages > 0 ? (int)std::min(pages, (long)INT32_MAX) : -1;
}

int DrawPage(const unsigned char* bytes, size_t size, PageFormat format, int page, int dpi,
             const TextOptions& options, PageBitmap* out, DrawnWords* words, std::string* error)
{
    TextWork work = StartTextWork(options);
    *out = PageBitmap();
    if (format == PAGES_PDF) return DrawPdfPage(bytes, size, page, dpi, options, work, out, words, error);
    if (format == PAGES_NONE) {
        *error = "no pages to show";
        return 0;
    }
    return DrawImagePage(bytes, size, format, page, dpi, options, work, out, words, error);
}
