// PDF documents through Poppler's C++ interface: the Info dictionary and
// XMP metadata for the fields, each page's text, and OCR of the pages that
// carry none (scans and faxes saved as PDF).
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <pugixml.hpp>

#include "content/contentint.h"

std::atomic<unsigned long> contentPdfLoads{0};

namespace {

const int kOcrDpi = 300;
// About a letter page at 600 dpi.
const double kOcrPixels = 36e6;

// Poppler makes its shared colour profiles the first time it draws or reads
// a page, without a lock: two workers reading their first pages at once
// would both make them and free one twice. So once, before any worker gets
// a document, one tiny page is read here, and the profiles exist from then
// on.
void ReadOneTinyPage()
{
    static const char tiny[] =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n";
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(tiny, (int)sizeof tiny - 1));
    if (!doc || doc->pages() < 1) return;
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    if (page) page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
}

void PreparePoppler()
{
    static std::once_flag once;
    std::call_once(once, ReadOneTinyPage);
}

// PDFDocEncoding differs from Latin-1 in 0x18-0x1F and 0x80-0xA0. Poppler
// hands a string without a byte order mark back byte by byte, so those
// bytes arrive as control characters, which a text string never means; they
// are read here as PDFDocEncoding. (0xA0 stays a no-break space: in a
// UTF-16 string it is one, and the two cannot be told apart here.)
const unsigned short kPdfDoc18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
const unsigned short kPdfDoc80[32] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                      0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                      0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                      0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD};

std::string InfoString(const poppler::ustring& value)
{
    std::vector<unsigned short> units(value.begin(), value.end());
    for (unsigned short& u : units) {
        if (u >= 0x18 && u <= 0x1F)
            u = kPdfDoc18[u - 0x18];
        else if (u >= 0x80 && u <= 0x9F)
            u = kPdfDoc80[u - 0x80];
        else if (u == 0x7F)
            u = 0xFFFD;
    }
    return Utf16ToUtf8(units.data(), units.size());
}

std::string UstringToUtf8(const poppler::ustring& value)
{
    return Utf16ToUtf8(value.data(), value.size());
}

bool Blank(const std::string& s)
{
    return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// The text of the first rdf:li (the x-default one where a language
// alternative names it) under the XMP property `name`, else the
// property's own text, as an element or as an attribute.
std::string XmpValue(const pugi::xml_document& xmp, const char* name)
{
    pugi::xml_node prop =
        xmp.find_node([name](const pugi::xml_node& n) { return strcmp(n.name(), name) == 0; });
    if (!prop) {
        // A simple property may stand as an attribute of its description.
        pugi::xml_node described =
            xmp.find_node([name](const pugi::xml_node& n) { return (bool)n.attribute(name); });
        return described.attribute(name).as_string();
    }
    pugi::xml_node first, chosen;
    for (pugi::xml_node list = prop.first_child(); list; list = list.next_sibling()) {
        for (pugi::xml_node li = list.child("rdf:li"); li; li = li.next_sibling("rdf:li")) {
            if (!first) first = li;
            if (!chosen && strcmp(li.attribute("xml:lang").as_string(), "x-default") == 0) chosen = li;
        }
    }
    if (!chosen) chosen = first;
    if (chosen) return chosen.child_value();
    return prop.child_value();
}

std::unique_ptr<poppler::document> LoadPdf(const unsigned char* bytes, size_t size, int* failure,
                                           std::string* reason)
{
    QuietLibraries();
    PreparePoppler();
    if (size > (size_t)INT_MAX) {
        *failure = TEXT_FAILURE_TOO_LARGE;
        *reason = "too large";
        return nullptr;
    }
    contentPdfLoads++;
    // Poppler reads the bytes in place; they outlive the document here.
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data((const char*)bytes, (int)size));
    if (!doc) {
        *failure = TEXT_FAILURE_DAMAGED;
        *reason = "damaged";
        return nullptr;
    }
    if (doc->is_locked()) {
        *failure = TEXT_FAILURE_ENCRYPTED;
        *reason = "encrypted";
        return nullptr;
    }
    return doc;
}

bool HasText(const std::string& s)
{
    return !Blank(s);
}

// The resolution a page is rendered at for OCR: 300 dpi, less for a page
// so large (a plan, a poster) that its image would pass kOcrPixels or the
// pixels of the budget.
int OcrDpi(const poppler::page& page, const TextWork& work)
{
    poppler::rectf box = page.page_rect();
    double inches = (box.width() / 72.0) * (box.height() / 72.0);
    if (!(inches > 0)) return kOcrDpi;
    double most = std::min(kOcrPixels, (double)work.budget.maxMegapixels * 1e6);
    double dpi = std::sqrt(most / inches);
    if (dpi >= kOcrDpi) return kOcrDpi;
    // A page too large even at 72 dpi is read coarser still.
    return dpi >= 72 ? (int)dpi : std::max(1, (int)dpi);
}

// Whether a rendered page shows anything at all: an empty page is not
// worth a second of OCR.
bool HasInk(const poppler::image& image)
{
    const unsigned char* data = (const unsigned char*)image.const_data();
    for (int y = 0; y < image.height(); y++) {
        const unsigned char* row = data + (size_t)y * image.bytes_per_row();
        for (int x = 0; x < image.width(); x++)
            if (row[x] < 160) return true;
    }
    return false;
}

// Renders page `page` (page `number` of its document) in grey and reads it
// by OCR, its words into `words`.
int OcrPage(const poppler::page& page, int number, const TextOptions& options, const TextWork& work,
            std::string* text, std::string* reason, std::vector<OcrPageWords>* words)
{
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    int dpi = OcrDpi(page, work);
    poppler::image image = renderer.render_page(&page, dpi, dpi);
    if (!image.is_valid() || !PixelsWithin(image.width(), image.height(), work)) {
        *reason = "page cannot be rendered";
        return 0;
    }
    if (!HasInk(image)) return 1;
    return OcrGreyImage((const unsigned char*)image.const_data(), image.width(), image.height(),
                        image.bytes_per_row(), dpi, options.ocrLanguages, work, text, reason, number, words);
}

}  // namespace

int ReadPdfFields(const unsigned char* bytes, size_t size, std::string* title, std::string* author,
                  std::string* created, int* failure, std::string* reason)
{
    std::unique_ptr<poppler::document> doc = LoadPdf(bytes, size, failure, reason);
    if (!doc) return 0;
    *title = InfoString(doc->get_title());
    *author = InfoString(doc->get_author());
    // The date as written: Poppler's own reading takes any digits for one,
    // and a date without a zone for UTC.
    *created = InfoString(doc->info_key("CreationDate"));
    if (Blank(*title) || Blank(*author) || Blank(*created)) {
        std::string packet = UstringToUtf8(doc->metadata());
        pugi::xml_document xmp;
        if (!packet.empty() && xmp.load_buffer(packet.data(), packet.size())) {
            if (Blank(*title)) *title = XmpValue(xmp, "dc:title");
            if (Blank(*author)) *author = XmpValue(xmp, "dc:creator");
            if (Blank(*created)) *created = XmpValue(xmp, "xmp:CreateDate");
        }
    }
    return 1;
}

namespace {

// The text of page `i`, read by OCR when it carries none; answers 0 when
// the page needed OCR and got none.
int PageText(const poppler::document& doc, int i, const TextOptions& options, const TextWork& work,
             DocumentText* out, std::string* text, std::string* ocrReason)
{
    std::unique_ptr<poppler::page> page(doc.create_page(i));
    if (!page) return 1;
    *text = UstringToUtf8(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
    // Poppler ends a page with a form feed; pages here end with a line.
    text->erase(std::remove(text->begin(), text->end(), '\f'), text->end());
    if (HasText(*text)) return 1;
    text->clear();
    out->ocr = 1;
    return OcrPage(*page, i + 1, options, work, text, ocrReason, &out->ocrWords);
}

// The note of the bound the document passes before page `i`, "" when none.
std::string BoundBefore(int i, const TextWork& work)
{
    if (i >= work.budget.maxPages) return PagesNote(work);
    if (TextTimeUp(work)) return SecondsNote(work);
    return std::string();
}

}  // namespace

void MakePdfText(const unsigned char* bytes, size_t size, const TextOptions& options, const TextWork& work,
                 DocumentText* out)
{
    int failure = TEXT_FAILURE_NONE;
    std::string reason;
    std::unique_ptr<poppler::document> doc = LoadPdf(bytes, size, &failure, &reason);
    if (!doc) {
        FailText(out, failure, reason);
        return;
    }
    int pages = doc->pages();
    int ocrFailed = 0;
    std::string ocrReason, note;
    for (int i = 0; i < pages && note.empty(); i++) {
        note = BoundBefore(i, work);
        if (!note.empty()) break;
        std::string text;
        if (!PageText(*doc, i, options, work, out, &text, &ocrReason)) ocrFailed++;
        // An OCR stopped by the clock gave nothing of its page.
        if (TextTimeUp(work)) note = SecondsNote(work);
        if (!text.empty() && text.back() != '\n') text.push_back('\n');
        if (!AppendWithin(&out->text, text, work)) note = SizeNote(work);
    }
    if (!note.empty()) {
        CutText(out, note);
        return;
    }
    // A document whose every page needed OCR and got none has no text to
    // give; one with some text gives what it has.
    if (ocrFailed > 0 && !HasText(out->text)) {
        FailText(out, TEXT_FAILURE_OCR, ocrReason);
        return;
    }
    out->status = TEXT_MADE;
}

std::unique_ptr<poppler::document> OpenPdf(const unsigned char* bytes, size_t size, std::string* reason)
{
    int failure = TEXT_FAILURE_NONE;
    return LoadPdf(bytes, size, &failure, reason);
}
