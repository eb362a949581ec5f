// What the files of content/ share among themselves and no other folder
// calls: the readers of each kind, the UTF-8 helpers and the counters.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "content/content.h"

// ---- UTF-8 ----------------------------------------------------------------
// Appends code point `c` as UTF-8 (a surrogate or a value past U+10FFFF
// appends U+FFFD).
void AppendUtf8(std::string* out, unsigned long c);
// UTF-16 code units (surrogate pairs joined, a lone surrogate U+FFFD) to UTF-8.
std::string Utf16ToUtf8(const unsigned short* units, size_t count);
// Copies `value` into a room of `room` bytes, cut at a character boundary,
// line breaks and tabs turned into blanks and the ends trimmed.
void CopyField(char* room, size_t roomSize, const std::string& value);

// ---- The readers ----------------------------------------------------------
// Each answers 1 when it read the document (fields may still be empty), 0
// when it could not, with the reason.
int ReadPdfFields(const unsigned char* bytes, size_t size, std::string* title, std::string* author,
                  std::string* reason);
int ReadZipFields(const unsigned char* bytes, size_t size, ContentKind kind, std::string* title,
                  std::string* author, std::string* reason);

void MakePdfText(const unsigned char* bytes, size_t size, const TextOptions& options, DocumentText* out);
void MakeZipText(const unsigned char* bytes, size_t size, ContentKind kind, DocumentText* out);
void MakeMailText(const unsigned char* bytes, size_t size, DocumentText* out);
void MakeImageText(const unsigned char* bytes, size_t size, ContentKind kind, const TextOptions& options,
                   DocumentText* out);

// OCR of one 8-bit grey image at `dpi`; answers 1 and appends its text, or
// 0 with the reason. Each thread keeps its own engine.
int OcrGreyImage(const unsigned char* pixels, int width, int height, int bytesPerRow, int dpi,
                 const std::string& languages, std::string* text, std::string* reason);

// Answers 1 when the zip held in memory has entry `name` (and, with
// firstBytes, reads its first `want` bytes); *opened tells whether libzip
// could open the zip at all.
int ZipHasEntry(const unsigned char* bytes, size_t size, const char* name, std::string* firstBytes,
                size_t want, int* opened);

// ---- The version of the readers' text -------------------------------------
// Raised whenever a reader would make other text of the same bytes.
#define CONTENT_TEXT_VERSION 1
// What the text made of a document depends on: CONTENT_TEXT_VERSION and the
// versions of the libraries the readers were built with. The cache serves
// text only to the version that made it, so an upgrade makes text afresh.
const char* ContentReaderVersion();

extern std::atomic<unsigned long> contentPdfLoads;
extern std::atomic<unsigned long> contentZipOpens;
extern std::atomic<unsigned long> contentOcrImages;
