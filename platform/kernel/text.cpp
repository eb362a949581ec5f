// The one decoding of stored and host bytes: UTF-8 where the bytes are valid
// UTF-8, Windows-1252 byte by byte elsewhere.
#include "platform/kernel/text.h"

#include <unicode/uchar.h>

#include <cstring>

namespace {

// Codes 0x80 to 0x9F in Windows-1252; 0xA0 to 0xFF are Latin-1 code for code.
const uint16_t windows1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The length of the valid UTF-8 sequence at `p` that begins with a byte of
// 0x80 or more, 0 when there is none: no overlong form, no surrogate, nothing
// past U+10FFFF.
size_t SequenceLength(const unsigned char* p, size_t left, uint32_t* codeOut)
{
    unsigned char b = p[0];
    size_t length;
    uint32_t low;
    // 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 could only begin overlong forms,
    // and 0xF5 up would pass U+10FFFF, so none of them begins one here.
    if (b >= 0xC2 && b <= 0xDF)
        length = 2, low = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        length = 3, low = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        length = 4, low = 0x10000;
    else
        return 0;
    // Checked before the loop reads further, so a sequence cut off by the end of the text is
    // refused without touching bytes past it.
    if (left < length) return 0;
    // Drops the length marker of the first byte: two bytes keep five bits (0x1F), three keep four
    // (0x0F), four keep three (0x07).
    uint32_t code = b & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Catches what the byte patterns alone let through: E0 80 80 decodes to 0, below 0x800; ED A0
    // 80 to the surrogate U+D800; F4 90 80 80 to 0x110000.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    *codeOut = code;
    return length;
}

// The length of the run of ASCII bytes at the start of p, eight at a time.
size_t AsciiRun(const unsigned char* p, size_t length)
{
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, since p + i need not be aligned for a
        // 64-bit load.
        std::memcpy(&word, p + i, 8);
        // The mask is the top bit of each byte, so byte order does not matter. The loop below then
        // finds the exact end within these eight bytes, or walks the last few.
        if (word & 0x8080808080808080ull) break;
    }
    while (i < length && p[i] < 0x80) i++;
    return i;
}

}  // namespace

uint32_t TextWindows1252Char(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : byte;
}

int TextWindows1252Byte(uint32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return (int)code;
    // The undefined codes stand in the table as U+FFFD, so without this line the search would
    // answer 0x81 for it.
    if (code == TEXT_REPLACEMENT) return -1;
    for (int i = 0; i < 32; i++)
        if (windows1252High[i] == code) return 0x80 + i;
    return -1;
}

uint32_t TextCharAt(const char* text, size_t left, size_t* length)
{
    const unsigned char* p = (const unsigned char*)text;
    if (p[0] < 0x80) {
        *length = 1;
        return p[0];
    }
    uint32_t code = 0;
    size_t sequence = SequenceLength(p, left, &code);
    if (sequence) {
        *length = sequence;
        return code;
    }
    *length = 1;
    // Only the first byte is used up when a sequence fails, and the next call looks at the
    // following one afresh: E2 82 41 reads as U+00E2, U+201A and "A".
    return TextWindows1252Char(p[0]);
}

size_t TextCharLength(const char* text, size_t left)
{
    const unsigned char* p = (const unsigned char*)text;
    if (p[0] < 0x80) return 1;
    uint32_t code;
    size_t sequence = SequenceLength(p, left, &code);
    // Must step exactly as TextCharAt does, or counts and offsets would disagree with the
    // characters read.
    return sequence ? sequence : 1;
}

// Writes no terminating zero; `out` needs room for four bytes unless the code is known to be
// shorter.
size_t TextPutUtf8(uint32_t code, char* out)
{
    if (code < 0x80) {
        out[0] = (char)code;
        return 1;
    }
    if (code < 0x800) {
        out[0] = (char)(0xC0 | (code >> 6));
        out[1] = (char)(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        // U+20AC comes out as E2 82 AC: its top 4 bits, then two groups of 6.
        out[0] = (char)(0xE0 | (code >> 12));
        out[1] = (char)(0x80 | ((code >> 6) & 0x3F));
        out[2] = (char)(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | (code >> 18));
    out[1] = (char)(0x80 | ((code >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((code >> 6) & 0x3F));
    out[3] = (char)(0x80 | (code & 0x3F));
    return 4;
}

void TextAppendUtf8(uint32_t code, std::string* out)
{
    char bytes[4];
    out->append(bytes, TextPutUtf8(code, bytes));
}

// `text` must not point into *out, because an append may move that string's storage.
void TextToUtf8(const char* text, size_t length, std::string* out)
{
    const unsigned char* p = (const unsigned char*)text;
    size_t i = 0;
    while (i < length) {
        // Runs of ASCII and of valid sequences are copied as they stand.
        size_t start = i;
        while (i < length) {
            if (p[i] < 0x80) {
                i += AsciiRun(p + i, length - i);
                continue;
            }
            uint32_t code;
            size_t sequence = SequenceLength(p + i, length - i, &code);
            if (!sequence) break;
            i += sequence;
        }
        out->append(text + start, i - start);
        // The inner loop stopped at a byte that begins no valid sequence. Taking just that one
        // keeps the outer loop moving: 41 80 42 appends "A", then E2 82 AC, then "B".
        if (i < length) TextAppendUtf8(TextWindows1252Char(p[i++]), out);
    }
}

std::string TextToUtf8(const char* text, size_t length)
{
    std::string out;
    // Exact for valid UTF-8; a converted byte takes two or three bytes, and the string then grows
    // by itself.
    out.reserve(length);
    TextToUtf8(text, length, &out);
    return out;
}

std::string TextToUtf8(const char* text)
{
    return text ? TextToUtf8(text, std::strlen(text)) : std::string();
}

bool TextIsUtf8(const char* text, size_t length)
{
    const unsigned char* p = (const unsigned char*)text;
    for (size_t i = 0; i < length;) {
        if (p[i] < 0x80) {
            i += AsciiRun(p + i, length - i);
            continue;
        }
        uint32_t code;
        size_t sequence = SequenceLength(p + i, length - i, &code);
        if (!sequence) return false;
        i += sequence;
    }
    // Also reached for an empty text.
    return true;
}

size_t TextCharCount(const char* text, size_t length)
{
    const unsigned char* p = (const unsigned char*)text;
    size_t count = 0;
    for (size_t i = 0; i < length;) {
        if (p[i] < 0x80) {
            size_t run = AsciiRun(p + i, length - i);
            count += run;
            i += run;
            continue;
        }
        i += TextCharLength(text + i, length - i);
        count++;
    }
    return count;
}

size_t TextCharOffset(const char* text, size_t length, size_t chars)
{
    size_t i = 0;
    for (; i < length && chars > 0; chars--) i += TextCharLength(text + i, length - i);
    return i;
}

size_t TextCutLength(const char* text, size_t length, size_t chars, size_t bytes)
{
    const unsigned char* p = (const unsigned char*)text;
    size_t i = 0;
    while (i < length && chars > 0) {
        if (p[i] < 0x80) {
            // A run of ASCII: one byte a character, within both limits.
            size_t most = length - i < chars ? length - i : chars;
            // Cannot wrap below zero: both branches leave i at or below `bytes`.
            if (most > bytes - i) most = bytes - i;
            size_t run = AsciiRun(p + i, most);
            // Happens only when the byte limit is used up, since p[i] is ASCII here; without the
            // break the loop would never end.
            if (run == 0) break;
            i += run;
            chars -= run;
            continue;
        }
        size_t next = i + TextCharLength(text + i, length - i);
        // A character that does not fit whole is left out: "a" and U+20AC with a limit of 3 bytes
        // give 1, as the second would end at 4.
        if (next > bytes) break;
        i = next;
        chars--;
    }
    return i;
}

bool TextIncomplete(const char* text, size_t left)
{
    const unsigned char* p = (const unsigned char*)text;
    unsigned char b = p[0];
    size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || left >= length) return false;
    for (size_t i = 1; i < left; i++)
        if ((p[i] & 0xC0) != 0x80) return false;
    // For these four first bytes the second already decides: E0 80 and F0 80 can only become
    // overlong, ED A0 a surrogate, F4 90 a code past U+10FFFF. Waiting for more bytes would not
    // help, so the answer must match what SequenceLength refuses.
    if (left >= 2) {
        unsigned char second = p[1];
        if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F) || (b == 0xF0 && second < 0x90) ||
            (b == 0xF4 && second > 0x8F))
            return false;
    }
    return true;
}

namespace {

bool PrintableByCategory(uint32_t code)
{
    const uint32_t kept = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK | U_GC_ZS_MASK;
    return (U_GET_GC_MASK((UChar32)code) & kept) != 0;
}

// The answers for the characters below U+0800, asked of ICU once.
struct SmallPrintable {
    // One bit for each code, 64 to a word: U+00E9 (233) is bit 41 of word 3.
    uint64_t bits[0x800 / 64] = {};
    SmallPrintable()
    {
        for (uint32_t code = 0; code < 0x800; code++)
            if (code < 0x80 ? code >= 0x20 && code < 0x7F : PrintableByCategory(code))
                bits[code / 64] |= 1ull << (code % 64);
    }
};

}  // namespace

bool TextIsPrintable(uint32_t code)
{
    // Built on the first call and only read afterwards.
    static const SmallPrintable small;
    if (code < 0x800) return (small.bits[code / 64] >> (code % 64)) & 1;
    return PrintableByCategory(code);
}

uint32_t TextFoldCase(uint32_t code)
{
    if (code < 0x80) return code >= 'A' && code <= 'Z' ? code + 32 : code;
    // One code in, one out, so U+00DF stays itself instead of becoming "ss".
    return (uint32_t)u_foldCase((UChar32)code, U_FOLD_CASE_DEFAULT);
}

bool TextIsLetter(uint32_t code)
{
    // Setting bit 32 turns capitals into small letters, while the neighbours "@" and "[" land on
    // 0x60 and 0x7B, just outside the range.
    if (code < 0x80) return (code | 32) >= 'a' && (code | 32) <= 'z';
    return u_isUAlphabetic((UChar32)code) != 0;
}
