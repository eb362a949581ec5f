// The readers of the kinds that need large libraries (Poppler for PDF,
// libzip and pugixml for the zipped XML formats, GMime for mail, Tesseract
// and Leptonica for scans) are built into a library of their own, loaded on
// their first use: a run that only reads the cache, the index or plain text
// never loads them, and starts as fast as a small tool. The rest of content/
// reaches them through this table only; the library is built with this
// program and refused when its table is another's.
#pragma once

#include <string>

#include "content/contentint.h"

#define CONTENT_READERS_LIBRARY "libquorvane-readers.so"
#define CONTENT_READERS_ENTRY "QuorvaneContentReaders"
// Raised whenever the table below changes.
#define CONTENT_READERS_VERSION 6

struct ContentReaders {
    int version;
    size_t size;  // sizeof (ContentReaders) where the library was built
    int (*readPdfFields)(const unsigned char* bytes, size_t size, std::string* title, std::string* author,
                         std::string* created, int* failure, std::string* reason);
    int (*readZipFields)(const unsigned char* bytes, size_t size, ContentKind kind, std::string* title,
                         std::string* author, int* failure, std::string* reason);
    // The text of a document of any kind that has one.
    void (*makeText)(const unsigned char* bytes, size_t size, ContentKind kind, ContentKindRoutine kindOf,
                     const TextOptions& options, DocumentText* out);
    ContentCounts (*counts)();
    // The pages of a document and one of them drawn (CountPagesOfBytes,
    // RenderPageOfBytes).
    int (*countPages)(const unsigned char* bytes, size_t size, PageFormat format, const TextOptions& options,
                      std::string* error);
    int (*drawPage)(const unsigned char* bytes, size_t size, PageFormat format, int page, int dpi,
                    const TextOptions& options, PageBitmap* out, DrawnWords* words, std::string* error);
};

// The library's one export.
typedef const ContentReaders* (*ContentReadersEntry)();

// Loads the readers once (later calls answer at once, from any thread).
// Answers NULL when they cannot be had, with the reason in *reason.
const ContentReaders* LoadContentReaders(std::string* reason);
// The readers when they were loaded before, NULL otherwise; loads nothing.
const ContentReaders* LoadedContentReaders();
