// The text of today's documents: which kind a file is by its content, the
// To/From/Subject its properties name, the text of its pages, paragraphs,
// mail bodies or scanned images, and a cache of the text that is costly to
// make. Every other folder may call what this header lists; it calls only
// the platform. No routine throws; each answers by its return value.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

// ---- The kind of a document, told by its bytes ----------------------------
enum ContentKind {
    KIND_OTHER = 0,  // plain text, Word 1/2 and everything unknown
    KIND_PDF,        // begins %PDF- (within its first 1,024 bytes)
    KIND_OOXML,      // a zip holding [Content_Types].xml: .docx, .xlsx, .pptx
    KIND_ODF,        // a zip whose mimetype is application/vnd.oasis.opendocument.*
    KIND_MAIL,       // an Internet message: header lines up to a blank line
    KIND_TIFF,
    KIND_PNG,
    KIND_JPEG,
};

// A zip is told by the names in its central directory, read from its end:
// an OOXML file holds "[Content_Types].xml", an ODF file a "mimetype" that
// says so, wherever they stand among its entries.
ContentKind ContentKindOf(const unsigned char* bytes, size_t size);
// The same for a document of `size` bytes at `pos` of `file`, of which
// `head` holds the first `headLength` (all of them, or enough to tell the
// kinds by their first bytes): a zip's central directory is read from the
// stream, a bounded few reads, and the stream is left anywhere.
ContentKind ContentKindOfStored(DosStream* file, int64_t pos, uint64_t size, const unsigned char* head,
                                size_t headLength);
// A short lower-case name for messages and listings ("pdf", "docx/xlsx/pptx" ...).
const char* ContentKindName(ContentKind kind);
// Answers 1 for the kinds whose text is costly (PDF, zipped XML, mail,
// whose attachments are read too, images), which the cache keeps.
int ContentKindCached(ContentKind kind);

// ---- Why a document could not be read ---------------------------------------
// The step at which a document's fields or text could not be had, so that a
// caller tells a failure by what failed rather than by the words of its
// reason; the words stay the ones the user reads ("damaged", "encrypted").
enum TextFailure {
    TEXT_FAILURE_NONE = 0,
    TEXT_FAILURE_UNREAD,     // its bytes could not be read (the host's errno says why)
    TEXT_FAILURE_MEMORY,     // memory ran out
    TEXT_FAILURE_READERS,    // the readers' library could not be loaded
    TEXT_FAILURE_DAMAGED,    // its reader found the document damaged
    TEXT_FAILURE_ENCRYPTED,  // the document is encrypted
    TEXT_FAILURE_TOO_LARGE,  // past a bound of the budget before any text
    TEXT_FAILURE_OCR,        // its words could not be read by OCR (a language, a page, the engine)
};

// A failure's reason as the user reads it: `reason`, then ": " and the
// system's words for `hostErrno` when the host gave one.
std::string ContentFailureReason(const std::string& reason, int hostErrno);

// ---- Fields from document properties --------------------------------------
// Rooms of the fields as the Add dialog reads them back: 19 bytes of UTF-8
// for To and From, 39 for Subject, each with its terminating zero.
#define CONTENT_TO_ROOM 20
#define CONTENT_FROM_ROOM 20
#define CONTENT_SUBJECT_ROOM 40

struct ContentFields {
    ContentKind kind;
    // 1 when the kind has a property reader here (PDF, OOXML, ODF): the
    // header readers are then not tried, even when this reader failed.
    int kindKnown;
    // 1 when at least one field was found.
    int found;
    // Why the reader found nothing although the kind is known ("encrypted",
    // "damaged"), empty otherwise; the TextFailure of that step, and the
    // host's errno for a file that could not be read (0 for none).
    std::string reason;
    int failure;
    int hostErrno;
    char to[CONTENT_TO_ROOM];
    char from[CONTENT_FROM_ROOM];
    char subject[CONTENT_SUBJECT_ROOM];
    // 1 when the document names the day it was made (a PDF's creation
    // date, as ParsePdfDate takes it), with that time in `made`.
    int dated;
    struct tm made;
};

// Fill `fields` from the document's properties: PDF Info Title/Author (else
// XMP dc:title/dc:creator), OOXML docProps/core.xml dc:title (else
// dc:subject) and dc:creator, ODF meta.xml dc:title (else dc:subject) and
// meta:initial-creator (else dc:creator). Values are UTF-8, cut at a
// character boundary to fit their rooms. Answers 1 when a field was found,
// 0 when none was (see kindKnown), -1 when the file cannot be read
// (failure TEXT_FAILURE_UNREAD with its errno).
int ReadContentFields(const unsigned char* bytes, size_t size, ContentFields* fields);
int ReadContentFieldsOfFile(const char* path, ContentFields* fields);
// The same through an open stream, read from offset 0 (its position is left
// anywhere). A file that is neither a PDF nor a zip is not read past its
// first 1,024 bytes.
int ReadContentFieldsOfStream(DosStream* file, ContentFields* fields);
// The local time of a PDF date, "D:20240312101500+01'00'" (the parts after
// the day, the zone's minutes and its quotes may be left out; "Z" is UTC),
// or of an XMP one, "2024-03-12T10:15:00+01:00": a time with a zone is
// placed in local time, one without is taken as written. false for a text
// that is no such date, one without a day, and one a PDF cannot have been
// made on: before 1993, when the format came out (a broken writer's 1970 or
// 1980), or more than a year past today. true with *local set (tm_year
// since 1900, tm_mon from 0).
bool ParsePdfDate(const char* text, struct tm* local);

// ---- The text of a document -----------------------------------------------
enum TextStatus {
    TEXT_FAILED = -1,  // the kind has text but it could not be made: see reason
    TEXT_BYTES = 0,    // the kind has no text of its own: use the stored bytes
    TEXT_MADE = 1,     // `text` holds the document's text
};

// A word of a drawn page and where it stands, in pixels of the bitmap drawn
// at the resolution asked (right and bottom past the word's last pixel);
// the text is UTF-8.
struct PageWord {
    int left, top, right, bottom;
    std::string text;
};
// The words OCR read on one page of a document and their places, in the
// pixels of the image it read, width x height.
struct OcrPageWords {
    int page;  // from 1
    int width, height;
    std::vector<PageWord> words;
};

struct DocumentText {
    int status;  // a TextStatus
    ContentKind kind;
    std::string text;    // UTF-8, paragraphs and lines ended by '\n'
    std::string reason;  // for TEXT_FAILED: "encrypted", "damaged", "too large", ...
    // For TEXT_MADE past a bound of the budget: what was left out ("text
    // cut at 2,000 pages"); empty when the text is whole.
    std::string note;
    int fromCache;  // 1 when it came out of the cache
    int ocr;        // 1 when some of it was read by OCR
    // The 16 bytes that name its entry in the cache (the hash of the
    // document's bytes) when its kind is one the cache keeps; else empty.
    std::string cacheKey;
    int failure = TEXT_FAILURE_NONE;  // for TEXT_FAILED: the TextFailure of its step
    int hostErrno = 0;                // for TEXT_FAILED: errno as the host's failing call left it
    // The words of the pages read by OCR, and their places: the cache
    // keeps them for the pages shown later (CachedDocumentText answers
    // none).
    std::vector<OcrPageWords> ocrWords = {};
};

#define CONTENT_DEFAULT_OCR "eng"
#define CONTENT_DEFAULT_CACHE_MIB 512
#define CONTENT_DEFAULT_MAX_PAGES 2000
#define CONTENT_DEFAULT_MAX_MEGAPIXELS 100
#define CONTENT_DEFAULT_MAX_SECONDS 300
#define CONTENT_DEFAULT_MAX_TEXT_MIB 64
#define CONTENT_DEFAULT_MAX_TOTAL_TEXT_MIB 256

// What making one document's text may take. Past a bound the document gets
// the text made so far with a note saying where it was cut, or, when there
// is none yet, fails "too large"; either result is cached like any other.
struct TextBudget {
    long maxPages = CONTENT_DEFAULT_MAX_PAGES;            // of a PDF or a TIFF
    long maxMegapixels = CONTENT_DEFAULT_MAX_MEGAPIXELS;  // of one image or rendered page
    long maxSeconds = CONTENT_DEFAULT_MAX_SECONDS;        // of work on one document
    long maxTextMiB = CONTENT_DEFAULT_MAX_TEXT_MIB;       // of text made of one document
    // Of text the workers of MakeManyDocumentTexts make at once: it runs no
    // more workers than this holds documents of maxTextMiB.
    long maxTotalTextMiB = CONTENT_DEFAULT_MAX_TOTAL_TEXT_MIB;
};

struct TextOptions {
    // Tesseract's languages, "eng" or "eng+deu" (the OcrLanguages key).
    std::string ocrLanguages = CONTENT_DEFAULT_OCR;
    // The bound of the cache in MiB (the TextCacheMiB key); 0 keeps nothing.
    long cacheMiB = CONTENT_DEFAULT_CACHE_MIB;
    // The cache's directory; empty: $XDG_CACHE_HOME/quorvane/text, else
    // ~/.cache/quorvane/text (the home from the password database when HOME
    // is unset). It is used only while it is ours alone: a directory another
    // user owns, or whose group or others may write in it, caches nothing,
    // and why is said once on standard error.
    std::string cacheDir;
    TextBudget budget;
    // The log of the libraries' own messages; empty: TextLogPath's place.
    std::string logPath;
};

// The options as WIN.INI's [KOV] section sets them: OcrLanguages= (default
// eng; a value that is no list of language names joined by "+" is not
// taken), TextCacheMiB= (default 512; 0 keeps nothing), and the budget's
// TextMaxPages=, TextMaxMegapixels=, TextMaxSeconds=, TextMaxMiB= and
// TextMaxTotalMiB= (each a whole number from 1; another value is not
// taken). The cache lies in its default place.
TextOptions ProfileTextOptions();

// Makes the text of a document of the given kind: PDF pages (pages without
// text are rendered at 300 dpi and read by OCR), the paragraphs of OOXML and
// ODF files (a spreadsheet's sheets by name, a line for each row of cells
// joined by tabs; slides with their tables and notes), the decoded text
// parts of a mail with its main headers and the text of the files attached
// to it, and OCR of TIFF (fax G3/G4 too), PNG and JPEG images. Every other
// kind answers TEXT_BYTES.
DocumentText MakeDocumentText(const unsigned char* bytes, size_t size, ContentKind kind,
                              const TextOptions& options);

// The text of a document whose text could not be made: TEXT_FAILED at
// `failure` (a TextFailure) for `reason` ("unreadable", "out of memory"),
// with the host's errno where the host refused (else 0).
DocumentText FailedDocumentText(ContentKind kind, int failure, int hostErrno, const char* reason);
// Why a text failed (TEXT_FAILED), as ContentFailureReason words it.
std::string DocumentTextReason(const DocumentText& text);

// The same, through the cache for the costly kinds: a document whose bytes
// were read before gets its text back without opening it again.
DocumentText CachedDocumentText(const unsigned char* bytes, size_t size, const TextOptions& options);

// ---- The cache keys of a folder's documents -------------------------------
// A document's bytes never change once filed and are never moved, so where
// it lies in its folder file names its cache key for good: a search need
// not read and hash a document whose text is cached. The map of a folder
// file lies beside the cache, named by the file's identity (its device,
// inode and birth, so a compacted or replaced folder has a map of its own);
// a document is known by its ID, offset, size and a hash of its first
// bytes, which the search reads anyway to tell its kind. A map that is
// damaged, foreign or of another file is not used and is made again.
struct TextPlace {
    unsigned long long id, offset, size, head;
};
struct TextKeyMap {
    std::string identity;  // of the folder file; empty: nothing is kept
    std::map<std::array<unsigned long long, 4>, std::string> keys;
    bool changed = false;  // keys were noted since it was loaded
    int dir = -1;          // the cache's directory, held open while it is used
};
// The hash of a document's first bytes, for TextPlace's head.
unsigned long long TextPlaceHead(const unsigned char* bytes, size_t size);
TextKeyMap LoadTextKeyMap(const std::string& identity, const TextOptions& options);
// The key noted for the document at `place`, or nullptr.
const std::string* TextKeyAt(const TextKeyMap& map, const TextPlace& place);
void NoteTextKey(TextKeyMap* map, const TextPlace& place, const std::string& key);
// The text of the document at `place` out of the cache by the key the map
// holds, without its bytes: *found is 1 when the entry for that key and
// size is whole and made for these options; 0 when the bytes are needed
// after all (no key, no entry, an outdated or damaged one). Safe to call
// from several threads at once while no key is noted.
DocumentText CachedTextOfKey(const TextKeyMap& map, const TextPlace& place, const TextOptions& options,
                             int* found);
// Writes the map (whole, under a temporary name) when keys were noted, and
// closes its directory: the map is done with. 0 when written or nothing
// was to be, -1 when it could not be.
int SaveTextKeyMap(TextKeyMap* map, const TextOptions& options);

// ---- A folder's texts packed, with an index of their trigrams ------------
// Beside the map of keys, a folder file's cached texts lie in one pack,
// appended as documents come, with an index of the three-byte runs of each
// text in the form a search compares (folded, printable characters, lines
// ended by a newline), so that a search for a string reads only the texts
// that hold all of its runs, and a warm search reads one or two files.
// Both are named by the folder file's identity, checked whole (the index)
// or text by text (the pack), made again when damaged, outdated or of
// other options, and counted in the cache's bound. A record also tells
// the documents whose text could not be made and those whose kind has none
// of its own, so that while the folder file is as it was when its records
// were last checked against it (its size and times), a search need not read
// the documents at all.
enum TextPackKind {
    PACKED_TEXT = 0,    // its text lies in the pack
    PACKED_FAILED = 1,  // no text could be made (the pack keeps why): its bytes are searched
    PACKED_BYTES = 2,   // its kind has no text of its own: its bytes are searched
};
// The form of a text the index is made of, in `form`: its characters as a
// search compares them when the case need not match, lines ended by '\n'.
typedef void (*TextFormRoutine)(const char* text, size_t size, std::string* form);
struct TextPackRecord {
    unsigned long long id, offset, size, head;  // the document's TextPlace
    unsigned long long at;                      // of its text in the pack (or in `pending`)
    unsigned long long check;                   // XXH3-64 of its text
    unsigned long length;                       // of its text
    int kind;                                   // a TextPackKind
    bool verified;  // checked against the folder file as it is at the pack's stamp
    bool seen;      // met by this search
    bool pending;   // its text waits in `pending`
};
struct TextPackGram {
    unsigned long gram, count, bytes, check;
    unsigned long long offset;  // of its documents in the index's lists
};
struct TextPack {
    std::string identity;  // of the folder file; empty: nothing is kept
    TextFormRoutine form = nullptr;
    unsigned long long mark = 0;  // of the options the texts were made under
    std::string generation;       // names the pack file the records lie in; empty: none yet
    DosFileStamp stamp{};         // the folder file as its records were last checked
    bool stampKnown = false;
    // [0, indexed) sorted by ID, offset and size and in the lists of runs;
    // the rest, the tail, searched whole: sorted as loaded, then as noted.
    std::vector<TextPackRecord> records;
    size_t indexed = 0;
    size_t sortedEnd = 0;             // the tail is sorted up to here: what was loaded
    size_t lastFound = 0;             // the record FindPackedText found last
    std::vector<TextPackGram> grams;  // sorted by gram
    long long listsAt = 0;            // where the lists begin in the index file
    long long packSize = 0;           // bytes of the pack file as loaded
    int dir = -1, indexFd = -1, packFd = -1;
    std::string pending;  // texts noted and not yet appended
    long long limit = 0;  // bytes the pack and its index may take
    TextOptions options;
    bool changed = false;
    bool damaged = false;  // a text or a list was not whole: made again at the save
};
TextPack LoadTextPack(const std::string& identity, const TextOptions& options, TextFormRoutine form);
// Whether the folder file is as it was when the records were last checked
// against it (its `stamp`, read under the folder's lock); when not, no
// record is trusted until a search checks it again by its document's head.
bool TextPackTrusts(TextPack* pack, const DosFileStamp* folder);
// The record of the document at `place`, or -1: with `byHead` one whose
// head agrees, which is then trusted; without, a trusted one.
long FindPackedText(TextPack* pack, const TextPlace& place, bool byHead);
// Notes what a search learnt of the document at `place`: its text made
// (or a failure that would come again), or that its kind has none.
void NotePackedText(TextPack* pack, const TextPlace& place, const DocumentText& text);
void NotePackedBytes(TextPack* pack, const TextPlace& place);
// Marks in `candidate` (one char per record) the records that may hold the
// string whose form is `form`; false when the index cannot narrow the
// search (a string shorter than three bytes) and every record may.
bool PackedCandidates(TextPack* pack, const std::string& form, std::vector<char>* candidate);
// The texts of the records `wanted` into `texts`, one for each; a text
// not whole in the pack is left empty and its `got` 0.
void PackedTexts(TextPack* pack, const std::vector<size_t>& wanted, std::vector<std::string>* texts,
                 std::vector<char>* got);
// Appends what was noted, indexes it when enough has come or makes both
// files again when they were damaged, writes the index when it changed,
// and closes the files. 0, or -1 when something could not be written.
int SaveTextPack(TextPack* pack, const TextOptions& options);

// The cache's directory for these options (created on the first write, mode
// 0700); empty when no home directory is known, and then nothing is cached.
std::string TextCacheDirectory(const TextOptions& options);
// The log the readers write the libraries' own messages to (a damaged
// file's complaints), beside the cache directory: never standard error.
std::string TextLogPath(const TextOptions& options);
// Trims the cache to its bound, oldest entries first; answers the bytes its
// entries take afterwards, -1 when the directory cannot be read.
long long TrimTextCache(const TextOptions& options);

// ---- Many documents on every core -----------------------------------------
// Makes the text of `count` documents on a pool of threads sized by the
// host's cores and the budget's total (through the cache). `readBytes(i, bytes)` fills the bytes of
// document i and answers 1, or 0 when they cannot be read, errno left as
// the host's failing call set it (the document is then answered
// TEXT_FAILED "unreadable", TEXT_FAILURE_UNREAD with that errno); it is called from the workers, so
// it must be safe to call at once from several threads. `receive(i, text)`
// is called for each document, one call at a time, in no set order. A
// nonzero `*cancel`, which another thread may set at any time, stops
// handing out documents. Answers the number of documents received.
size_t MakeManyDocumentTexts(size_t count,
                             const std::function<int(size_t, std::vector<unsigned char>*)>& readBytes,
                             const std::function<void(size_t, const DocumentText&)>& receive,
                             const TextOptions& options, const std::atomic<int>* cancel = nullptr);

// The same pool for texts got another way: `textOf(i)` answers document i's
// text, called from the workers as readBytes is above.
size_t MakeManyTexts(size_t count, const std::function<DocumentText(size_t)>& textOf,
                     const std::function<void(size_t, const DocumentText&)>& receive, const TextOptions& options,
                     const std::atomic<int>* cancel = nullptr);

// ---- The pages of a document, drawn ---------------------------------------
// A page drawn at a resolution: 24-bit RGB, rows from the top, each row
// `stride` bytes (at least width * 3).
struct PageBitmap {
    int width = 0, height = 0, stride = 0;
    std::vector<unsigned char> rgb;
};

// The number of pages a document has to draw: a PDF's pages, a TIFF's
// pages, 1 for a PNG, JPEG, GIF or BMP image; 0 when it is no document of
// pages, and -1 when it is one but damaged or past the budget's pages,
// with the reason in *error. The document is the `size` bytes at `dataPos`
// of the folder's stream (whose position is left anywhere); `fileName`, its
// stored name, begins the reason ("LETTER.PDF: damaged"). The options (read on the window's
// thread, as ProfileTextOptions gives them) bound the work as they bound
// the making of its text.
int CountDocumentPages(DosStream* folder, DWORD dataPos, DWORD size, const char* fileName, std::string* error,
                       const TextOptions& options);
// Draws page `page` (from 1) at `dpi` into *out: a PDF by Poppler, an image
// by Leptonica, a scan at its own resolution scaled to `dpi` (300 dpi when
// its file gives none). With `words`, the page's words and their places
// too: a PDF's from its text, a scan's (and those of a PDF page without
// text) from OCR, kept beside the text cache once read, so that the next
// time needs no OCR. Answers 1 when drawn; 0 with a reason in *error ("page
// 3 of 2", "damaged", "too large: ...") and *out and *words left empty. A
// page past the budget's pixels is refused, never half drawn. Words that
// cannot be read (no OCR language, the budget's seconds spent) leave the
// page drawn all the same, without words, and *error saying why. Nothing
// here throws; it may be called from any thread, while no other reads
// the folder's stream. Each call reads the whole document and opens it
// anew: a view that turns pages reads the bytes once (DosRead) and calls
// RenderPageOfBytes.
int RenderDocumentPage(DosStream* folder, DWORD dataPos, DWORD size, const char* fileName, int page, int dpi,
                       PageBitmap* out, std::vector<PageWord>* words, std::string* error,
                       const TextOptions& options);
// The same for a document whose bytes are at hand; the reason names no file.
int CountPagesOfBytes(const unsigned char* bytes, size_t size, std::string* error,
                      const TextOptions& options);
int RenderPageOfBytes(const unsigned char* bytes, size_t size, int page, int dpi, PageBitmap* out,
                      std::vector<PageWord>* words, std::string* error, const TextOptions& options);

// ---- Counts, for tests and benchmarks -------------------------------------
struct ContentCounts {
    unsigned long pdfLoads;   // Poppler documents opened
    unsigned long zipOpens;   // zipped XML documents opened for their text
    unsigned long ocrImages;  // images and pages read by OCR
};
ContentCounts ContentCountsNow();
