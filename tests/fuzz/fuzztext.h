// What the fuzz targets of the document readers check of every answer: a
// status the header names, a failure with a reason and no text, made text
// in well-formed UTF-8, and fields that end within their rooms. A broken
// property aborts, as a crash would.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "content/content.h"
#include "tests/fuzz/fuzzfiles.h"

// Well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing past U+10FFFF.
inline bool FuzzIsUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        size_t n = c < 0x80                 ? 0
                   : c >= 0xC2 && c <= 0xDF ? 1
                   : c >= 0xE0 && c <= 0xEF ? 2
                   : c >= 0xF0 && c <= 0xF4 ? 3
                                            : 4;  // no byte that begins a character
        if (n == 4 || s.size() - i - 1 < n) return false;
        unsigned long cp = n == 0 ? c : c & (0x3F >> n);
        for (size_t k = 1; k <= n; k++) {
            unsigned char t = (unsigned char)s[i + k];
            if ((t & 0xC0) != 0x80) return false;
            cp = cp << 6 | (t & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

inline void FuzzCheckText(const DocumentText& t, ContentKind kind)
{
    if (t.kind != kind) abort();
    if (t.status == TEXT_FAILED) {
        if (t.reason.empty() || !t.text.empty()) abort();
    } else if (t.status == TEXT_MADE) {
        if (!FuzzIsUtf8(t.text) || !FuzzIsUtf8(t.note)) abort();
    } else if (t.status != TEXT_BYTES) {
        abort();
    }
}

inline void FuzzCheckFields(const uint8_t* data, size_t size)
{
    ContentFields fields;
    std::memset(fields.to, 0x55, sizeof fields.to);
    std::memset(fields.from, 0x55, sizeof fields.from);
    std::memset(fields.subject, 0x55, sizeof fields.subject);
    int found = ReadContentFields(data, size, &fields);
    if (found < -1 || found > 1) abort();
    if (!std::memchr(fields.to, 0, sizeof fields.to) || !std::memchr(fields.from, 0, sizeof fields.from) ||
        !std::memchr(fields.subject, 0, sizeof fields.subject))
        abort();
    if (!FuzzIsUtf8(fields.to) || !FuzzIsUtf8(fields.from) || !FuzzIsUtf8(fields.subject)) abort();
}

// The text of `size` bytes read as `kind` (OCR in English), checked. The
// budget lies well within the fuzzer's bounds on one input, so an input that
// passes them is one the budget let through; the libraries' messages go to
// the run's scratch directory.
inline void FuzzMakeText(const uint8_t* data, size_t size, ContentKind kind)
{
    static const TextOptions options = [] {
        TextOptions o;
        o.budget.maxPages = 20;
        o.budget.maxMegapixels = 16;
        o.budget.maxSeconds = 5;
        o.budget.maxTextMiB = 8;
        o.logPath = FuzzScratchDirectory() + "/readers.log";
        return o;
    }();
    FuzzCheckText(MakeDocumentText(data, size, kind, options), kind);
}
