// Document capture: the readers that fill the To, From and Subject fields of
// the document being added (pendingAdd) from the file's own bytes, the
// reading of the chosen file that the Add Document dialog does when it opens,
// and the splitting of the date the user typed. This header is what other
// folders may call.
#pragma once

#include <string>

#include <cstddef>
#include <ctime>

#include "platform/dos/dos.h"
#include "platform/win.h"

// ---- Word 1 and Word 2 documents ------------------------------------------
// The first word of a Word document, read little-endian.
#define WORD1_MAGIC 0xA59B
#define WORD2_MAGIC 0xA5DB
// Where each keeps the 32-bit position of its block of associated strings.
#define WORD1_BLOCK_POS_OFFSET 268
#define WORD2_BLOCK_POS_OFFSET 280

// Each positions the file itself and sets To, From and Subject from the
// document's strings; a string the file does not hold gives an empty field.
void ReadWord1Fields(DosStream* file);
void ReadWord2Fields(DosStream* file);

// ---- Mail and text files --------------------------------------------------
// The first word of a mail file (bytes 0x03 0x0A).
#define MAIL_MAGIC 0x0A03
// The header line room: 127 characters and a terminator.
#define HEADER_LINE_ROOM 128
#define HEADER_LINE_LIMIT 101

// A file read for header lines: the stream, a read-ahead of its bytes and a
// mark for each line end and each dropped line feed in it, so that a large file
// without header lines is passed over in big reads and big steps rather than
// one call per byte. Bind it to a stream positioned where reading is to begin.
#define HEADER_CHUNK (1024 * 1024)
struct HeaderFile {
    DosStream* stream;
    size_t pos;                             // the next byte of data
    size_t len;                             // the bytes data holds
    alignas(4096) BYTE data[HEADER_CHUNK];  // page-aligned: reads copy fastest there
    // Bit i of word b stands for data[64 b + i]: a line feed that follows a
    // carriage return (the second byte of a CR LF, dropped) ...
    uint64_t dropped[HEADER_CHUNK / 64];
    // ... and a line end: a carriage return, or a line feed after any other byte.
    uint64_t lineEnds[HEADER_CHUNK / 64];
    bool afterReturn;  // the byte before data[0] was a carriage return
};
void BindHeaderFile(HeaderFile* file, DosStream* stream);
// Back to offset 0, forgetting the read-ahead and any end-of-file state.
void RewindHeaderFile(HeaderFile* file);

// true when every character of `key` equals the character at the same
// position of `line` (an empty key matches every line).
bool LineStartsWith(const char* line, const char* key);
// One line into `buffer` (at most size - 1 characters, terminated): a
// carriage return ends the line, and so does a line feed that does not
// follow one (CR LF is one line end, LF and CR alone one each); neither is
// kept, and a line that reaches size - 1 characters ends there. 1 when
// a line was read, 0 when the file ended (or could not be read) first; the
// partial line is then not a line. A size below 2 reads nothing and answers 0.
int ReadHeaderLine(HeaderFile* file, char* buffer, int size);

// Read from the stream's current position: the caller rewinds to 0 for the
// text reader and leaves the position after the two marker bytes for the mail
// reader. A header that is not found leaves its field as it was.
void ReadTextFields(DosStream* file);
void ReadMailFields(DosStream* file);
// A header value with its RFC 2047 encoded words ("=?UTF-8?B?...?=",
// "=?ISO-8859-1?Q?...?=") decoded to UTF-8, the blanks between two of them
// dropped; a word whose charset or encoding is unknown or broken stays as
// it stands, and so does every other byte.
void DecodeEncodedWords(const char* value, std::string* out);

// The instant of an RFC 5322 date-time ("Tue, 1 Jul 2003 10:52:37 +0200";
// the obsolete zone names, two- and three-digit years and comments too) in
// local time: true with *local set, false for a text that is no such date
// or one whose year the folder cannot keep (1900 to 2155).
bool ParseMailDate(const char* text, struct tm* local);
// The date of the Date: header among the header lines of the file, read
// from `start` (after a mail file's two marker bytes, else 0) up to the
// first empty line, within the first 101 lines: the first Date: line (the
// name in any case) decides. true with *local set; false when there is none, or it holds no
// date. The stream is left anywhere.
bool ReadDateHeader(DosStream* file, long start, struct tm* local);

// ---- What a document's text says about itself -----------------------------
// How a date in a document's text is read: one after a year from `today`
// is not taken (a due date may lie ahead, a date decades ahead is no date of
// the document), and a date that reads either way round (03/04/2024) is read
// day first when `dayFirst`, else month first.
struct TextDateRules {
    struct tm today;
    bool dayFirst;
};
// Today, and the order of day and month in the local date format (LC_TIME).
TextDateRules LocalTextDateRules();
// The first date the text gives in a common written form: "2024-03-12",
// "12.03.2024" (and "12.03.24"), "12/03/2024" and "12-03-2024", "12 March
// 2024", "12. März 2024", "1er mars 2024", "March 12, 2024", the months named
// in English, German, French, Spanish, Italian or Dutch, in full or short.
// A date that never was, one before 1900 or past the rules' bound, and one a
// form line labels a birth date are passed over. true with *date (tm_mday,
// tm_mon from 0, tm_year since 1900, the rest 0).
bool FindTextDate(const char* text, size_t length, const TextDateRules& rules, struct tm* date);
// The title of a letter's text: the rest of its first subject line
// ("Re:", "Subject:", "Betreff:", "Objet :" ...; the next line when the key
// stands alone), else its first line that reads as a title: 3 to 80
// characters, mostly letters, and no date, address, contact, greeting or
// label line. true with it in `title` (blanks run together, at most room - 1
// bytes, never half a UTF-8 character); false with `title` empty.
bool FindTextTitle(const char* text, size_t length, char* title, size_t room);

// Which fields of pendingAdd the text of the document being added may fill.
enum AddTextFields {
    ADD_TEXT_NONE = 0,
    ADD_TEXT_DATE = 1,     // the date, when the file's time is all the readers found
    ADD_TEXT_SUBJECT = 2,  // the Subject of a scan that names none
    ADD_TEXT_ALL = 3,
    // The date of a scan only: a PDF that names the day it was made was
    // made by its scanner on the day of the scan, and the letter on it
    // names the day it was written.
    ADD_TEXT_SCAN_DATE = 4,
};
// The date and Subject a scan (TIFF, PNG, JPEG, a PDF of scanned pages) or
// a PDF gives in its own text, into pendingAdd as `fields` allows: the
// first date it gives, and for a scan without a Subject its title. The text
// is made through the cache, its first pages only, so that the document is
// read by OCR once (the cache keeps what the add made). `file` is read from
// its start and left anywhere; a file of another kind is read no further
// than its first bytes.
void FillFromDocumentText(DosStream* file, int fields);
// True when `path` is of a kind FillFromDocumentText reads.
bool HasTextFields(const char* path);

// ---- The file being added -------------------------------------------------
enum AddFileResult {
    ADD_FILE_READ = 0,  // fields, size and date filled
    ADD_FILE_UNOPENED,  // not a regular file, or it cannot be opened: nothing filled
    ADD_FILE_NO_DATE    // opened, but its date cannot be read: fields left empty
};
// What the Add Document dialog does with the chosen file when it opens:
// empties To, From, Subject and the date of pendingAdd, then opens `path`
// (regular files only), chooses the reader by the extension and the first
// word (PDF, Office Open XML and OpenDocument files by their content, from
// their properties), fills the fields, *size and the date: a mail or text
// file's Date: header (ReadDateHeader) or a PDF's creation date
// (ContentFields.made), else the file's modification time (local time;
// year since 1900), and closes the file. After the text
// reader, or when the date cannot be read, pendingAdd.autoAccept is cleared:
// such a file is never filed without the user's look. A PDF, Office or
// OpenDocument file whose properties cannot be read leaves the fields empty
// and says why in `unread`, when given ("damaged"; else empty).
// The date only a file's time gave, and a scan's empty Subject, are then
// taken from the document's text as `fromText` allows (FillFromDocumentText).
AddFileResult ReadAddFileFields(const char* path, DWORD* size, std::string* unread = nullptr,
                                int fromText = ADD_TEXT_ALL);
// The same over a file the caller holds open (read from its start, left
// open), which `path` names for the choice of reader only: the fields, size
// and date are that file's, whatever the name leads to by then. Never
// ADD_FILE_UNOPENED.
AddFileResult ReadOpenAddFileFields(DosStream* file, const char* path, DWORD* size,
                                    std::string* unread = nullptr, int fromText = ADD_TEXT_ALL);
// The date of a struct tm into pendingAdd's day, month and year.
void SetPendingDate(const struct tm* date);
// The extension test of the reader choice: true when the text after the
// first "." of the file name (the part of `path` after its last "/") is
// "DOC" in any case.
bool HasWordExtension(const char* path);

// Splits the typed date (month/day/year) into pendingAdd's month, day and
// year: "/" at its start are skipped, the month runs to the next "/", the
// "/" after it are skipped, the day runs to the next "/", the year is all the
// text after that one "/". Each part is read as a decimal number; a part
// that is missing or has no digits gives 0.
void SplitDateField(const char* text);
// A typed year as the folder keeps it, years since 1900: 1900 to 2155 as
// they are, a two-digit year yy as 19yy from 80 and as 20yy below; any other
// year answers -1, since one byte cannot hold it.
int StoredYear(int year);
// The days of `month` (1 to 12) in the full `year`, by the Gregorian
// calendar; 0 for any other month.
int DaysInMonth(int month, int year);
// A date written year-month-day ("2024-12-13": four digits, then one or two
// and one or two), blanks around it allowed: true with its parts.
bool SplitIsoDate(const char* text, int* year, int* month, int* day);
// What a typed date comes to.
enum DateCheck {
    DATE_SETTLED = 0,       // a date that exists, its year one the folder can keep
    DATE_BAD_YEAR = -1,     // no year, or one the folder's byte cannot hold
    DATE_NO_SUCH_DAY = -2,  // a month not 1 to 12, or a day its month lacks
};
// A typed month, day and year (full, or two digits as StoredYear reads them):
// DATE_SETTLED with the year as the folder keeps it in *storedYear, else
// why not (*storedYear then unchanged).
int CheckTypedDate(int month, int day, int year, int* storedYear);
// The date of a confirmed Add Document dialog into pendingAdd: a field of
// blanks gives 0/0/0, a date not known; a year-month-day date is taken as
// SplitIsoDate reads it; any other text is split as SplitDateField splits
// it. Answers a DateCheck: pendingAdd's date is changed only when settled.
int SettleDateField(const char* text);
