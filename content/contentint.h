// What the files of content/ share among themselves and no other folder
// calls: the readers of each kind, the UTF-8 helpers and the counters.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "content/content.h"

// ---- UTF-8 ----------------------------------------------------------------
// Appends code point `c` as UTF-8 (a surrogate or a value past U+10FFFF
// appends U+FFFD).
void AppendUtf8(std::string* out, unsigned long c);
// UTF-16 code units (surrogate pairs joined, a lone surrogate U+FFFD) to UTF-8.
std::string Utf16ToUtf8(const unsigned short* units, size_t count);
// Whether the bytes are well-formed UTF-8; and the bytes made so, each
// byte that begins no well-formed character turned into U+FFFD.
bool IsWellFormedUtf8(const char* bytes, size_t n);
std::string WellFormedUtf8(const char* bytes, size_t n);
// Copies `value` into a room of `room` bytes, cut at a character boundary,
// line breaks and tabs turned into blanks and the ends trimmed.
void CopyField(char* room, size_t roomSize, const std::string& value);

// ---- Numbers in the cache's own files ---------------------------------------
// The cache's entries, its maps of keys and a folder's pack keep their
// numbers little-endian, whatever the host: appended to `out`, read at `p`.
void PutU64(std::string* out, unsigned long long v);
void PutU32(std::string* out, unsigned long v);
unsigned long long GetU64(const unsigned char* p);
unsigned long GetU32(const unsigned char* p);

// The kind of bytes by their content: ContentKindOf, handed to the readers
// so that the parts a document holds are told by the one routine the rest
// of the program uses.
typedef ContentKind (*ContentKindRoutine)(const unsigned char* bytes, size_t size);

// ---- The budget of one document -------------------------------------------
// What one reader may still spend on the document it reads; each reader
// makes one at its start, which also sends the libraries' messages of this
// thread to the log of the options (LogDocumentMessages).
struct TextWork {
    TextBudget budget;
    std::chrono::steady_clock::time_point deadline;
    size_t textCap;  // bytes of text
};

TextWork StartTextWork(const TextOptions& options);
// 1 once the document's seconds are spent.
int TextTimeUp(const TextWork& work);
// 1 when an image of width x height is within the pixels of one page.
int PixelsWithin(long long width, long long height, const TextWork& work);
// Appends what of `piece` fits under the text cap; answers 0 when some of it
// did not fit.
int AppendWithin(std::string* text, const char* piece, size_t length, const TextWork& work);
int AppendWithin(std::string* text, const std::string& piece, const TextWork& work);
// Notes in the words the user reads: "text cut at 2,000 pages", "text cut
// after 300 seconds", "text cut at 64 MiB".
std::string PagesNote(const TextWork& work);
std::string SecondsNote(const TextWork& work);
std::string SizeNote(const TextWork& work);
std::string PixelsNote(long long width, long long height, const TextWork& work);
// Ends a document that has no text: TEXT_FAILED at `failure` (a
// TextFailure) for `reason`, whatever text was made so far dropped.
void FailText(DocumentText* out, int failure, const std::string& reason);
// Ends a document cut short by a bound: the text so far with `note`, or,
// when there is none, a "too large" failure that says why.
void CutText(DocumentText* out, const std::string& note);
// The reason CutText gives a document cut at `note` before any text.
std::string TooLargeReason(const std::string& note);
// A number with thousands marked: 2,000.
std::string Thousands(long long n);

// ---- The libraries' own messages ------------------------------------------
// Installs the handlers of every library once, and sends the messages of
// this thread's document to the log of `options` until the next call.
void LogDocumentMessages(const TextOptions& options);
// Installs the handlers alone (the readers of fields, which have no log,
// drop the libraries' messages).
void QuietLibraries();
// One library message (its source named: "poppler", "leptonica", "tiff").
void LogLibraryMessage(const char* source, const char* message);
// Where Tesseract writes its own remarks (made ready to be written).
std::string OcrLogPath();

// ---- The readers ----------------------------------------------------------
// Each answers 1 when it read the document (fields may still be empty), 0
// when it could not, with the TextFailure of the step and the reason. A
// PDF's `created` is the text of its creation date as it stands (Info
// CreationDate, else XMP xmp:CreateDate), "" for none.
int ReadPdfFields(const unsigned char* bytes, size_t size, std::string* title, std::string* author,
                  std::string* created, int* failure, std::string* reason);
int ReadZipFields(const unsigned char* bytes, size_t size, ContentKind kind, std::string* title,
                  std::string* author, int* failure, std::string* reason);

// The text of a document of `kind` within what is left of `work`: the one
// choice of reader by kind. `kindOf` tells the kinds of the parts a
// document holds (a mail's attachments).
void MakeTextWithin(const unsigned char* bytes, size_t size, ContentKind kind, ContentKindRoutine kindOf,
                    const TextOptions& options, const TextWork& work, DocumentText* out);

void MakePdfText(const unsigned char* bytes, size_t size, const TextOptions& options, const TextWork& work,
                 DocumentText* out);
void MakeZipText(const unsigned char* bytes, size_t size, ContentKind kind, const TextWork& work,
                 DocumentText* out);
void MakeMailText(const unsigned char* bytes, size_t size, ContentKindRoutine kindOf, const TextOptions& options,
                  const TextWork& work, DocumentText* out);
void MakeImageText(const unsigned char* bytes, size_t size, ContentKind kind, const TextOptions& options,
                   const TextWork& work, DocumentText* out);

// Appends the words of the UTF-8 `html` as a mail reader shows them, ending
// on a line of its own. Answers 1 when all of them fitted, 0 when the text
// reached its cap and -1 when the work's seconds ran out; the words past
// that point are not read.
int AppendHtmlText(const std::string& html, const TextWork& work, std::string* text);

// OCR of one 8-bit grey image at `dpi`; answers 1 and appends its text, or
// 0 with the reason. Each thread keeps its own engine. The recognition
// stops when the work's seconds are spent (TextTimeUp tells afterwards).
// With `words`, the words read and their boxes go there too, for page
// `page` (none when the seconds ran out).
int OcrGreyImage(const unsigned char* pixels, int width, int height, int bytesPerRow, int dpi,
                 const std::string& languages, const TextWork& work, std::string* text, std::string* reason,
                 int page = 0, std::vector<OcrPageWords>* words = nullptr);

// A PNG or a JPEG decoded to 8-bit grey (Leptonica's PIX), with the size
// its header gives; pix is NULL when it is damaged or past the budget's
// pixels (PixelsWithin tells which).
struct Pix;
struct DecodedImage {
    struct Pix* pix;
    long long width, height;
};
// With `colour`, the image keeps its colours (32-bit RGB).
DecodedImage DecodePng(const unsigned char* bytes, size_t size, const TextWork& work, bool colour = false);
DecodedImage DecodeJpeg(const unsigned char* bytes, size_t size, const TextWork& work, bool colour = false);
// Any image Leptonica reads (a BigTIFF's first page, a GIF, a BMP), its
// size read from its header before it is decoded.
DecodedImage DecodeByLeptonica(const unsigned char* bytes, size_t size, const TextWork& work);
// The pages of a TIFF, its directories walked until one leads back to an
// earlier one or out of the file: 0 when it is damaged before its first
// page. A BigTIFF answers 1.
long TiffPageCount(const unsigned char* bytes, size_t size);
// Page `page` (from 1) of a TIFF; pix is NULL when there is no such page,
// it is damaged or past the budget's pixels (PixelsWithin tells which).
DecodedImage DecodeTiffPage(const unsigned char* bytes, size_t size, long page, const TextWork& work);
// The words Tesseract reads on `pix` and their boxes in its pixels;
// answers 1, or 0 with the reason. It stops, answering 1 with the words
// read, once the work's seconds are spent.
int OcrWordBoxes(struct Pix* pix, const std::string& languages, const TextWork& work,
                 std::vector<PageWord>* words, std::string* reason);

// ---- Pages drawn ----------------------------------------------------------
// What a document's bytes are to the page drawer.
enum PageFormat {
    PAGES_NONE = 0,  // no document of pages
    PAGES_PDF,
    PAGES_TIFF,  // one page or many
    PAGES_PNG,   // and the other kinds, one picture each
    PAGES_JPEG,
    PAGES_PICTURE,  // GIF, BMP: decoded by Leptonica
};
PageFormat PageFormatOf(const unsigned char* bytes, size_t size);
// The words of a drawn page as the readers give them: placed in a frame of
// width x height pixels (the bitmap's for a PDF's text, the scan's own
// image for words read by OCR), which the caller scales to the bitmap.
struct DrawnWords {
    OcrPageWords read{0, 0, 0, {}};
    bool ocr = false;     // read by OCR, and whole: worth keeping
    std::string problem;  // why the page has none to give, "" when it has
};
// The readers' side of CountPagesOfBytes and RenderPageOfBytes.
int CountPages(const unsigned char* bytes, size_t size, PageFormat format, const TextOptions& options,
               std::string* error);
int DrawPage(const unsigned char* bytes, size_t size, PageFormat format, int page, int dpi,
             const TextOptions& options, PageBitmap* out, DrawnWords* words, std::string* error);
// The words OCR read on page `page` of a document, kept beside the text
// cache by the hash of its bytes (with the readers' version and the OCR
// languages) so that the page is read once: 1 and *words when they are
// kept, 0 when not.
int LoadPageWords(const unsigned char* bytes, size_t size, int page, const TextOptions& options,
                  OcrPageWords* words);
void KeepPageWords(const unsigned char* bytes, size_t size, const TextOptions& options,
                   const OcrPageWords& words);
// Keeps the words of the pages a text's readers read by OCR, beside the
// cache that keeps the text, and leaves the text without them.
void KeepOcrWords(const unsigned char* bytes, size_t size, const TextOptions& options, DocumentText* text);
// A PDF opened by Poppler (which reads `bytes` in place: they outlive it),
// NULL with the reason ("damaged", "encrypted").
namespace poppler {
class document;
}
std::unique_ptr<poppler::document> OpenPdf(const unsigned char* bytes, size_t size, std::string* reason);

// ---- The version of the readers' text -------------------------------------
// Raised whenever a reader would make other text of the same bytes.
#define CONTENT_TEXT_VERSION 3
// What the text made of a document depends on: CONTENT_TEXT_VERSION and the
// versions of the libraries the readers were built with. The cache serves
// text only to the version that made it, so an upgrade makes text afresh.
const char* ContentReaderVersion();

extern std::atomic<unsigned long> contentPdfLoads;
extern std::atomic<unsigned long> contentZipOpens;
extern std::atomic<unsigned long> contentOcrImages;

// The text cache's directory, opened (and made when `make`) when it is ours
// alone; -1 when there is none to use, the reason said once. DosCloseOwn it.
int OpenCacheDirectory(const TextOptions& options, bool make);

// What a text made under these options depends on: the readers' version,
// the OCR languages and the budget.
unsigned long long TextOptionsMark(const TextOptions& options);
// Whether a failure belongs to the document's bytes, so that making its
// text again would fail the same way (and the failure is kept).
bool LastingFailure(const DocumentText& text);
// Counts `bytes` more written to the cache's directory `dir` by a file of a
// folder (its pack, index or map) and trims the cache when it is past its
// bound.
void CountCacheGrowth(int dir, long long bytes, const TextOptions& options);
// The files kept for a folder file: "keys-", "pack-" or "grams-" and the
// hash of the file's identity.
std::string FolderCacheName(const char* prefix, const std::string& identity);
