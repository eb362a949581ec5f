// Search and view: the Find walk over the open folder's DocList and stored
// texts, and the viewer's text source and line cutting. This header is what
// other folders may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/content.h"
#include "platform/win.h"
#include "store/store.h"

// ---- The Find walk --------------------------------------------------------
// The longest search string the Search For field gives.
#define SEARCH_TEXT_ROOM 120
// A stored text is searched in lines of at most this many characters.
#define SEARCH_LINE_LIMIT 255

// One document found. Each hit is its own movable block of the local heap;
// on this port handles are 32-bit, so the record is wider than the original
// 8 bytes, with the fields and their order unchanged.
struct SearchHit {
    HLOCAL next;
    HLOCAL prev;
    HGLOBAL document;
    int16_t line;  // the hit's line in the list of hits, -1 until it has one
};

// The hits of the last Find, in DocList order; it lives while the Search
// dialog is open.
struct HitList {
    HLOCAL head;
    HLOCAL tail;
    // Set by FindDocuments when a stored text could not be read whole (the
    // folder ended or failed first): hits may be missing.
    WORD readShort;
};
extern HitList hitList;

// Frees every hit; safe on an empty list.
void FreeHitList();

// Find: frees the HitList, then walks the DocList of the open folder from its
// head and appends a hit for every document that holds `text` (the options
// are SF_SEARCH_INDEX, SF_SEARCH_TEXT and SF_MATCH_CASE of `options`). A
// deleted document is never found; a document on an External Volume only by
// its index texts. Answers the number of documents found, which counts a
// document whose hit could not be allocated (that failure is shown and the
// walk goes on).
// The text of a PDF, an Office or OpenDocument file, a mail or a scan is
// searched in place of its bytes (made on every core, through the cache); a
// document whose text cannot be made is searched by its bytes. While texts
// are made, `progress` (when given) is called on the calling thread about
// ten times a second with the documents and bytes done of those whose text
// is made; when it answers true the search stops, and the hits are those
// found so far.
// Once the search is done and the folder's lock given back, `unmade` (when
// set) is told of each document whose text could not be made, in the
// DocList's order, with why (DocumentTextReason's words).
struct FindProgress {
    bool (*report)(size_t done, size_t total, uint64_t bytesDone, uint64_t bytes, void* context);
    void* context;
    void (*unmade)(HGLOBAL document, const std::string& why, void* context) = nullptr;
};
int FindDocuments(const char* text, WORD options, const FindProgress* progress = nullptr);

// A text as a search compares it: its bytes read by the text layer's rule
// (UTF-8 where valid, else Windows-1252) and written as UTF-8, and, when
// `fold` is set, every character replaced by its Unicode simple case folding.
// The typed string and the index texts are compared in this form, so that a
// string typed in UTF-8 finds its Windows-1252 bytes as well as its own.
void SearchForm(const char* text, size_t length, bool fold, std::string* out);

// Whether the `size` stored bytes at `dataPos` of the folder stream hold
// `text` (in SearchForm, folded when `matchCase` is false) inside one of their
// lines: a newline ends a line, the printable characters of any script (read
// by the text layer's rule) make it up, all others are passed over, and a line
// reaching 255 characters is tested and continues from its last character.
// Reading stops at the first matching line and at the end of what the folder
// holds.
bool StoredTextContains(DosStream* folder, DWORD dataPos, DWORD size, const char* text, bool matchCase);
// The same rules over `size` bytes in memory: a document's text made of a
// PDF, an Office file, a mail or a scan, or stored bytes read already.
bool TextContains(const char* bytes, size_t size, const char* text, bool matchCase);

// The characters of `size` bytes as TextContains compares them when the
// case need not match, lines ended by '\n': the form the index of a
// folder's texts is made of. Not to be called from two threads at once,
// nor beside TextContains or StoredTextContains on another thread.
void SearchLineForm(const char* bytes, size_t size, std::string* out);

// ---- The viewer -----------------------------------------------------------
// The pixel width of `length` characters of `text` in the list box's font.
typedef int (*ViewMeasure)(const char* text, int length, void* context);
// One line for the list box.
typedef void (*ViewEmit)(const char* text, int length, void* context);

// The viewer's own texts.
#define VIEW_DELETED_TEXT ".... Text not available, document deleted ...."
#define VIEW_EXTERNAL_TEXT ".... Document is on an External Volume ...."
#define VIEW_EMPTY_TEXT ".... Document Deleted ...."
// A Word document keeps the length of its main text at byte 52 and the text
// from byte 384.
#define WORD_TEXT_LENGTH_POS 52
#define WORD_TEXT_POS 384

// The cutting of a text into the viewer's lines, fed in pieces of any size:
// at most `width` (W) characters a line, broken back at a blank among its
// last 11 characters (else 10 characters carried) when the next character
// does not fit, and broken back again while wider than `pixels` (P). Empty
// lines are dropped, carriage returns and other control characters too; TABs
// stay. Characters are read by the text layer's rule (UTF-8 where valid, else
// Windows-1252) and every printable one of any script is kept, as UTF-8, one
// position of W; with `storedBytes` each is kept in its stored bytes instead.
// A line that cannot be broken back any further is added as it is.
struct ViewCut {
    int width;
    int pixels;
    ViewMeasure measure;
    void* measureContext;
    ViewEmit emit;
    void* emitContext;
    char* line;   // room for `width` characters, as UTF-8
    int length;   // its bytes
    int chars;    // its characters
    char* carry;  // characters carried to the next line
    int carried;
    int carriedChars;
    char droppedBlank;  // the blank the last break of this line dropped, 0 for none
    char pending[4];    // the start of a UTF-8 sequence the next piece may complete
    int pendingCount;
    // With stored bytes kept: the bytes of each character of the line and of
    // the carried ones (a Windows-1252 byte among UTF-8 cannot be told by
    // itself); none otherwise.
    unsigned char* sizes;
    unsigned char* carrySizes;
};
// A width below 1 is taken as 1. EndViewCut completes the last line and frees
// the rooms; every begun cut must be ended.
bool BeginViewCut(ViewCut* cut, int width, int pixels, ViewMeasure measure, void* measureContext,
                  ViewEmit emit, void* emitContext, bool storedBytes = false);
void CutViewBytes(ViewCut* cut, const BYTE* bytes, size_t n);
void EndViewCut(ViewCut* cut);

// The lines the viewer shows for `node`, each UTF-8 (with `storedBytes` the
// text's lines in their stored bytes), read through the folder stream: the
// deleted text, the External Volume text and the volume reference, or the
// document's text (of a DOC document its main text) cut into lines, or the
// empty-document text. false when the rooms for the cutting cannot be had.
// A document whose kind has a text of its own (a PDF, an Office or
// OpenDocument file, a mail, a scan) shows that text, unless `storedBytes`
// asks for the stored bytes' lines; a DOC document with a Word 1 or 2 first
// word always shows its main text. A document whose text could not be made
// shows its stored bytes, and why it has no text goes into `unmade`, when
// given (DocumentTextReason's words; else it is left empty).
bool ViewDocumentLines(const DocNode* node, int width, int pixels, ViewMeasure measure, void* measureContext,
                       ViewEmit emit, void* emitContext, bool storedBytes = false, std::string* unmade = nullptr);

// ---- The viewer's pages ---------------------------------------------------
// A page of a document as the viewer draws it: a 24-bit device-independent
// bitmap, rows top down, each DIB_ROW_BYTES(width, 24) bytes of blue, green
// and red, and the page's words at their places in its pixels (none until
// they were read). A page is known by the document's place in the folder,
// its number (from 1) and the resolution it was drawn at.
struct ViewPage {
    DWORD dataPos = 0, size = 0;
    int page = 0, dpi = 0;
    int width = 0, height = 0;
    std::vector<BYTE> dib;
    std::vector<PageWord> words;
    bool wordsRead = false;
};
// The bitmap of a drawn page (RGB rows of any stride) as such a page; false
// for a bitmap whose rows are not all there.
bool MakeViewPage(const PageBitmap& bitmap, ViewPage* page);

// The pages drawn lately, the most recently used first, kept within both
// bounds: at most `mostPages` pages and `mostBytes` bytes of bitmaps. The
// page added last is always kept, however large.
struct PageCache {
    std::vector<ViewPage> pages;
    size_t bytes = 0;
    size_t mostPages = 8;
    size_t mostBytes = (size_t)64 << 20;
};
// The page drawn at `dpi`, or with `dpi` 0 the one of that page drawn at the
// resolution nearest `near`; null when none is kept. A page found becomes
// the most recently used; the answer holds until the cache is next changed.
const ViewPage* FindCachedPage(PageCache* cache, DWORD dataPos, DWORD size, int page, int dpi, int near = 0);
// Keeps `page` (replacing one of the same place, number and resolution) and
// lets the least recently used go while a bound is passed.
void KeepPage(PageCache* cache, ViewPage&& page);
void ClearPageCache(PageCache* cache);

// Which of a page's words show what the search found: every word that a
// place of `text` (as a search compares it, folded unless `matchCase`) in
// the page's words, joined by single blanks, overlaps. One flag a word; all
// false for an empty text.
std::vector<bool> MarkedPageWords(const std::vector<PageWord>& words, const char* text, bool matchCase);

// ---- Drawing pages behind the window's back ---------------------------------
// What the viewer asks of the page worker: the document of `size` bytes at
// `dataPos` of the folder file `folderPath` (read through a descriptor of
// the worker's own, under the folder's shared lock), drawn at `dpi`, page
// `page` (from 1); with `count` its pages counted first, with `words` its
// words read afterwards (OCR for a scan), which can take long.
struct PageJob {
    unsigned ticket = 0;  // the asker's number for the job, given back with each result
    std::string folderPath;
    DWORD dataPos = 0, size = 0;
    std::string fileName;
    int page = 1, dpi = 96;
    bool count = false;
    bool words = false;
    // A page drawn after it (without words) while nothing newer waits, for
    // the user's next turn; 0 for none.
    int next = 0;
    TextOptions options;  // read on the window's thread
};
// One result of a job: its pages when counted (else -2), then its page
// drawn (drawn false with the reason in `error`), and once more with its
// words when asked for.
struct PageResult {
    unsigned ticket = 0;
    int pages = -2;
    bool drawn = false;
    ViewPage page;
    std::string error;
};
// Hands the job to the worker (started on first use), in place of any that
// waits: one asked for since is what the user wants now. The job under way
// is finished, but not its reading of words. `ready` is called on the
// worker's thread after each result (it may post a message); the result
// waits for TakeDrawnPages.
void DrawPageLater(const PageJob& job, void (*ready)(void* context), void* context);
// The results finished since the last call, oldest first.
std::vector<PageResult> TakeDrawnPages();
// The worker reads a document's bytes once for all its pages and keeps
// them until it draws another; this lets them go (the viewer closed).
void ForgetPageDocument();
// Waits until the worker has nothing left to do (tests).
void WaitForPageWorker();
// Gives up what waits, lets the job under way end and joins the worker; set
// to run at the program's end once a worker has been started.
void StopPageWorker();

// ---- The text of today's documents ----------------------------------------
// The bytes that tell a document's kind: mail by its header lines, which may
// run long, the other kinds by their first bytes.
#define DOCUMENT_KIND_HEAD 65536
// The text of the `size` stored bytes at `dataPos` when their kind has one
// (through the text cache), given their first `headLength` bytes (all of
// them, or at least DOCUMENT_KIND_HEAD): 1 with the text in *text; 0 when the
// document is to be read by its bytes (a kind without text of its own, read
// no further, or a text that could not be made, or bytes the folder does not
// hold). Why a text could not be made goes into `unmade`, when given.
int StoredDocumentText(DosStream* folder, DWORD dataPos, DWORD size, const BYTE* head, size_t headLength,
                       std::string* text, std::string* unmade = nullptr);
// Makes the text of the document just filed at `dataPos` (`size` bytes) of
// the folder file `folderPath` into the text cache, on a worker thread of
// its own, when its kind's text is costly (PDF, zipped XML, scans): the
// window goes on at once, and a later search or view finds the text made.
// The worker reads the folder through a descriptor of its own and reports
// nothing back; a document whose text cannot be made is simply not cached.
void FillTextCacheLater(const char* folderPath, DWORD dataPos, DWORD size);
// Waits until the worker has made every text handed to it (tests).
void WaitForTextCache();
// Stops the worker: the texts not yet begun are given up (a later search
// or view makes them), the one under way is finished, and the worker is
// joined; later documents are not handed to it. Set to run at the
// program's end (AtProgramEnd) once a worker has been started.
void StopTextCache();

// ---- The word index -------------------------------------------------------
// Every document's words (its text and its fields) in an index of its own
// beside the text cache, in words/ of $XDG_CACHE_HOME/quorvane/, one index a
// folder, known by the folder's absolute path: a compaction or a repair,
// which put a new file in the old one's place, keep it. It is never stored
// in the folder. Words are folded by case and accents and stemmed by the
// language of [KOV] Languages (a Snowball name as english or french, or the
// first of OcrLanguages: eng, fra, deu ...; english by default).

// One document a query found.
struct WordHit {
    size_t folder;  // which of the folders asked about
    WORD docId;
    double weight;  // BM25, comparable across the folders of one query
    std::string fileName, to, from, subject;  // UTF-8
    std::string date;                         // YYYY-MM-DD, empty for none
    // The text around the words found, each of them between the marks.
    std::string snippet;
};

// Brings the word index of the open folder up to date with its documents:
// those added, deleted or changed since (by this program or another
// writer) are indexed again or dropped; a missing or damaged index is made
// anew. Reads the folder under its shared lock. Answers 1 when the index is
// up to date, 0 when it could not be (the reason in *error).
int UpdateWordIndex(std::string* error);

// 1 when the word index of the open folder holds its documents as they
// are, 0 when UpdateWordIndex has work to do (or cannot be done).
int WordIndexIsCurrent();

// 1 when the word index of the folder file open in `folder` (known by its
// absolute `folderPath`) is up to date with it as it stands, told without
// reading it: the index was last brought up to date with this very file,
// of this length and these times, changed last well before; 0 when
// UpdateWordIndex is to look.
int WordIndexUpToDate(const char* folderPath, DosStream* folder);

// What a query of the word index asks for.
struct WordQuery {
    std::string text;  // the user's query
    size_t limit;      // the most hits to answer
    std::string markBegin, markEnd;  // around each word found in a snippet
    size_t snippetLength;            // bytes of text around them
    // The last word may be the beginning of one, as it is while it is
    // being typed: it finds every word it begins.
    bool partial = false;
};

// Runs `query` over the word indexes of `folderPaths` (each brought up to
// date by UpdateWordIndex before), the hits in order of rank across all of
// them. Answers the hits' count; -1 when an index cannot be opened or is
// damaged, -2 when the query cannot be read, -3 when another program
// changed an index during the query (the reason in *error).
int FindWords(const std::vector<std::string>& folderPaths, const WordQuery& query,
              std::vector<WordHit>* hits, std::string* error);

// The directory of the word index of the folder at `folderPath` (absolute).
std::string WordIndexDirectory(const char* folderPath);
// Removes that index (one found damaged by a query); the next
// UpdateWordIndex makes it anew.
void DropWordIndex(const char* folderPath);

// Each of `words` folded by case and accents, and that folded word stemmed,
// as the index takes a word of a document's text.
void WordForms(const std::vector<std::string>& words, std::vector<std::string>* folded,
               std::vector<std::string>* stems);

// The words a query found, to be marked where a text shows them.
struct WordMarks {
    std::vector<std::string> words;  // as they are, folded
    std::vector<std::string> stems;  // folded and stemmed
    std::string beginning;           // of the word being typed, folded
};
// Bytes of a line.
struct MarkedSpan {
    size_t begin;
    size_t length;
};
// The words `query` asks for, as the index compares them: those it asks
// for as they are, folded by case and accents, the folded stems of the
// others, and with `typed` (a query being typed, as WordQuery's partial)
// the beginning its last word may be; an ID, a date or a word left out
// names none. false (and no marks) when the query cannot be read.
bool WordQueryTerms(const std::string& query, bool typed, WordMarks* marks);
// No word to mark.
bool NoMarks(const WordMarks& marks);
// The words of the UTF-8 `line` that `marks` names, in order: each run of
// word characters (split as the index splits a text) whose folded form or
// folded stem the query asks for, or whose folded form begins as the word
// being typed.
std::vector<MarkedSpan> MarkedWords(const char* line, size_t length, const WordMarks& marks);
