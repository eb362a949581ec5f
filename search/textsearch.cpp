// Whether a document's stored text holds the search string. The text is
// searched as the lines it makes up: a newline ends a line, the printable
// characters of any script (read by the text layer's rule, kept as UTF-8 and
// folded unless the case must match) are its characters and everything else
// is passed over, so a string is found inside one line only, and across the
// cut of a line longer than 255 characters only where it begins with the
// character the two pieces share. ASCII goes sixteen bytes at a time.
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define SEARCH_AVX2 1
#endif

#include "platform/kernel/text.h"
#include "search/search.h"

namespace {

const int CHUNK = 256 * 1024;
// Piece k of a long line holds its characters 254k to 254k + 254.
const int PIECE_STEP = SEARCH_LINE_LIMIT - 1;

// The bytes of a character the last chunk ended inside, then the chunk.
const int HELD_ROOM = 4;
// Each chunk is read to a page-aligned place (the kernel copies fastest
// there), with the bytes held back from the chunk before just ahead of it.
alignas(4096) BYTE rawRoom[4096 + CHUNK];
BYTE* const readPlace = rawRoom + 4096;
// The kept characters of the chunk in hand, newlines included, after what was
// carried from the chunk before. A byte becomes at most three of UTF-8 (a
// Windows-1252 byte, or a two-byte character folded to a three-byte one).
alignas(64) char keptText[3 * (HELD_ROOM + CHUNK) + 4 * SEARCH_LINE_LIMIT];

// For each byte: what it becomes in a line, or 0 when it is passed over.
struct LineBytes {
    char folded[256];
    char exact[256];
};

constexpr LineBytes MakeLineBytes()
{
    LineBytes t{};
    for (int b = 0; b < 256; b++) {
        char c = 0;
        if (b == '\n' || (b >= 32 && b <= 126)) c = (char)b;
        t.exact[b] = c;
        t.folded[b] = (b >= 'A' && b <= 'Z') ? (char)(b + 32) : c;
    }
    return t;
}

constexpr LineBytes lineBytes = MakeLineBytes();

// Where a found run may stand: wholly inside one 255-character piece of its
// line. `column` is its place in the line, taken modulo the piece step.
bool FitsInPiece(long column, size_t length)
{
    return (size_t)(column % PIECE_STEP) + length <= (size_t)SEARCH_LINE_LIMIT;
}

// The characters among `n` bytes of UTF-8.
size_t CountChars(const char* p, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; i++) count += ((BYTE)p[i] & 0xC0) != 0x80;
    return count;
}

// The column (modulo the piece step, in characters) of keptText[at], given
// the column of keptText[0].
long ColumnOf(const char* text, size_t at, long firstColumn)
{
    const void* newline = memrchr(text, '\n', at);
    if (newline) {
        size_t start = (size_t)((const char*)newline - text) + 1;
        return (long)(CountChars(text + start, at - start) % PIECE_STEP);
    }
    return (long)(((size_t)firstColumn + CountChars(text, at)) % PIECE_STEP);
}

// Eight bytes at a time: a word of printable characters (the common case in
// a text) is copied whole, its capitals folded with bit arithmetic; a word
// holding a newline, a control byte or a byte above 126 goes byte by byte
// through the table.
const uint64_t ONES = 0x0101010101010101ULL;
const uint64_t HIGHS = 0x8080808080808080ULL;

const uint64_t LOWS = ~HIGHS;

// The high bit of every byte of x that is not zero (exact, byte by byte).
uint64_t NonZeroBytes(uint64_t x)
{
    return (((x & LOWS) + LOWS) | x) & HIGHS;
}

// A word whose bytes are all kept as they are: printable characters and
// newlines.
bool PlainWord(uint64_t x)
{
    if (x & HIGHS) return false;
    uint64_t newlines = ~NonZeroBytes(x ^ (ONES * '\n')) & HIGHS;
    uint64_t y = x | (newlines >> 2);  // a newline counts as printable here
    bool below32 = (((y & LOWS) + ONES * 0x60) & HIGHS) != HIGHS;
    bool has127 = NonZeroBytes(x ^ (ONES * 127)) != HIGHS;
    return !below32 && !has127;
}

uint64_t FoldWord(uint64_t x)
{
    uint64_t fromA = x + ONES * (0x80 - 'A');
    uint64_t pastZ = x + ONES * (0x80 - 'Z' - 1);
    return x | ((fromA & ~pastZ & HIGHS) >> 2);
}

// What a character below U+0800 (two bytes of UTF-8, or a Windows-1252
// byte) becomes in a line: its UTF-8, folded or not, or nothing. Looked up
// once from ICU, so that the Latin, Greek, Cyrillic, Hebrew and Arabic texts
// cost no call per character.
struct SmallChar {
    uint8_t length;
    char bytes[3];
};
struct SmallChars {
    SmallChar byCode[0x800];
    SmallChar byAnsiByte[0x80];  // the Windows-1252 character of 0x80 + i
};

SmallChar Becomes(uint32_t code, bool fold)
{
    SmallChar c{};
    if (!TextIsPrintable(code)) return c;
    char utf8[4];
    size_t length = TextPutUtf8(fold ? TextFoldCase(code) : code, utf8);
    if (length > 3) return c;
    c.length = (uint8_t)length;
    std::memcpy(c.bytes, utf8, length);
    return c;
}

const SmallChars* SmallCharsOf(bool fold)
{
    static SmallChars tables[2];
    static bool made[2];
    SmallChars* t = &tables[fold];
    if (!made[fold]) {
        for (uint32_t code = 0x80; code < 0x800; code++) t->byCode[code] = Becomes(code, fold);
        for (int b = 0; b < 0x80; b++)
            t->byAnsiByte[b] = Becomes(TextWindows1252Char((unsigned char)(0x80 + b)), fold);
        made[fold] = true;
    }
    return t;
}

// The bytes from raw[*at] up to at least raw[end] one by one: ASCII through
// the table, every other character decoded, kept as UTF-8 when printable and
// folded unless the case must match. false when the bytes end inside a
// character that the next chunk may complete (`last` clear): *at is left on
// its first byte.
bool KeepSlowly(const BYTE* raw, size_t n, size_t* at, size_t end, const char* table, bool matchCase,
                bool last, size_t* kept)
{
    const SmallChars* small = SmallCharsOf(!matchCase);
    size_t i = *at;
    size_t k = *kept;
    bool whole = true;
    while (i < end) {
        BYTE b = raw[i];
        if (b < 0x80) {
            char c = table[b];
            keptText[k] = c;
            k += c != 0;
            i++;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (raw[i + 1] & 0xC0) == 0x80) {
            const SmallChar& c = small->byCode[((b & 0x1F) << 6) | (raw[i + 1] & 0x3F)];
            std::memcpy(keptText + k, c.bytes, 3);
            k += c.length;
            i += 2;
            continue;
        }
        if (!last && TextIncomplete((const char*)raw + i, n - i)) {
            whole = false;
            break;
        }
        size_t length;
        uint32_t code = TextCharAt((const char*)raw + i, n - i, &length);
        if (length == 1) {
            const SmallChar& c = small->byAnsiByte[b - 0x80];
            std::memcpy(keptText + k, c.bytes, 3);
            k += c.length;
        } else if (TextIsPrintable(code)) {
            k += TextPutUtf8(matchCase ? code : TextFoldCase(code), keptText + k);
        }
        i += length;
    }
    *at = i;
    *kept = k;
    return whole;
}

#if defined(SEARCH_AVX2)
// Processors with AVX2 take plain ASCII 32 bytes at a time. Asked once the
// processor's features are known, not from a static initialiser that may run
// before they are.
bool HaveAvx2()
{
    static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return have;
}

// Copies the 32-byte blocks from raw[i] on while they hold only printable
// characters and newlines, folded unless the case must match; answers where
// it stopped.
__attribute__((target("avx2"))) size_t KeepPlainAvx2(const BYTE* raw, size_t n, size_t i, bool matchCase,
                                                     size_t* kept)
{
    const __m256i below = _mm256_set1_epi8(31), above = _mm256_set1_epi8(127);
    const __m256i newline = _mm256_set1_epi8('\n');
    const __m256i beforeA = _mm256_set1_epi8('A' - 1), afterZ = _mm256_set1_epi8('Z' + 1);
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    size_t k = *kept;
    for (; i + 32 <= n; i += 32) {
        __m256i v = _mm256_loadu_si256((const __m256i*)(raw + i));
        __m256i printable = _mm256_and_si256(_mm256_cmpgt_epi8(v, below), _mm256_cmpgt_epi8(above, v));
        __m256i plain = _mm256_or_si256(printable, _mm256_cmpeq_epi8(v, newline));
        if ((unsigned)_mm256_movemask_epi8(plain) != 0xFFFFFFFFu) break;
        if (!matchCase) {
            __m256i capital = _mm256_and_si256(_mm256_cmpgt_epi8(v, beforeA), _mm256_cmpgt_epi8(afterZ, v));
            v = _mm256_or_si256(v, _mm256_and_si256(capital, caseBit));
        }
        _mm256_storeu_si256((__m256i*)(keptText + k), v);
        k += 32;
    }
    *kept = k;
    return i;
}

// FindRun's test of first and last characters, 32 places at a time; answers
// the place found, or in *at where the test stopped.
__attribute__((target("avx2"))) const char* FindRunAvx2(const char** at, const char* end, const char* text,
                                                        size_t length)
{
    const __m256i first = _mm256_set1_epi8(text[0]);
    const __m256i last = _mm256_set1_epi8(text[length - 1]);
    const char* p = *at;
    for (; p + length - 1 + 32 <= end; p += 32) {
        __m256i a = _mm256_loadu_si256((const __m256i*)p);
        __m256i b = _mm256_loadu_si256((const __m256i*)(p + length - 1));
        unsigned mask = (unsigned)_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last)));
        while (mask) {
            int bit = __builtin_ctz(mask);
            if (std::memcmp(p + bit + 1, text + 1, length - 2) == 0) return p + bit;
            mask &= mask - 1;
        }
    }
    *at = p;
    return nullptr;
}
#endif

// The kept characters of raw[0, n) onto keptText from `kept` on; answers
// the end of what it kept, and in *used how many bytes it took (the bytes
// of a character cut by the chunk's end wait for the next one).
size_t KeepLineBytes(const BYTE* raw, size_t n, const char* table, bool matchCase, bool last, size_t kept,
                     size_t* used)
{
    size_t i = 0;
    *used = n;
#if defined(SEARCH_AVX2)
    const bool avx2 = HaveAvx2();
#endif
#if defined(__SSE2__)
    // Sixteen at a time where the processor allows.
    const __m128i below = _mm_set1_epi8(31), above = _mm_set1_epi8(127);
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i beforeA = _mm_set1_epi8('A' - 1), afterZ = _mm_set1_epi8('Z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; i + 16 <= n; i += 16) {
#if defined(SEARCH_AVX2)
        if (avx2) {
            i = KeepPlainAvx2(raw, n, i, matchCase, &kept);
            if (i + 16 > n) break;
        }
#endif
        __m128i v = _mm_loadu_si128((const __m128i*)(raw + i));
        // Bytes of 128 and above are negative here and fail the first test.
        __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
        __m128i plain = _mm_or_si128(printable, _mm_cmpeq_epi8(v, newline));
        if (_mm_movemask_epi8(plain) != 0xFFFF) {
            size_t at = i;
            if (!KeepSlowly(raw, n, &at, i + 16, table, matchCase, last, &kept)) {
                *used = at;
                return kept;
            }
            i = at - 16;
            continue;
        }
        if (!matchCase) {
            __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(v, beforeA), _mm_cmplt_epi8(v, afterZ));
            v = _mm_or_si128(v, _mm_and_si128(capital, caseBit));
        }
        _mm_storeu_si128((__m128i*)(keptText + kept), v);
        kept += 16;
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, raw + i, 8);
        if (PlainWord(x)) {
            if (!matchCase) x = FoldWord(x);
            std::memcpy(keptText + kept, &x, 8);
            kept += 8;
            continue;
        }
        size_t at = i;
        if (!KeepSlowly(raw, n, &at, i + 8, table, matchCase, last, &kept)) {
            *used = at;
            return kept;
        }
        i = at - 8;
    }
    size_t at = i;
    if (!KeepSlowly(raw, n, &at, n, table, matchCase, last, &kept)) *used = at;
    return kept;
}

// The first place in [at, end) where the text stands. Sixteen places at a
// time are tested for the text's first and last characters together, and
// only where both agree are the characters between compared.
const char* FindRun(const char* at, const char* end, const char* text, size_t length)
{
#if defined(__SSE2__)
    if (length >= 2) {
#if defined(SEARCH_AVX2)
        if (HaveAvx2()) {
            if (const char* found = FindRunAvx2(&at, end, text, length)) return found;
        }
#endif
        const __m128i first = _mm_set1_epi8(text[0]);
        const __m128i last = _mm_set1_epi8(text[length - 1]);
        const char* p = at;
        for (; p + length - 1 + 16 <= end; p += 16) {
            __m128i a = _mm_loadu_si128((const __m128i*)p);
            __m128i b = _mm_loadu_si128((const __m128i*)(p + length - 1));
            unsigned mask =
                (unsigned)_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last)));
            while (mask) {
                int bit = __builtin_ctz(mask);
                if (std::memcmp(p + bit + 1, text + 1, length - 2) == 0) return p + bit;
                mask &= mask - 1;
            }
        }
        at = p;
    }
#endif
    if ((size_t)(end - at) < length) return nullptr;
    return (const char*)memmem(at, (size_t)(end - at), text, length);
}

// Whether every character of the string can stand in a line; answers its
// characters in *count.
bool HoldsOnlyLineCharacters(const char* text, size_t length, size_t* count)
{
    *count = 0;
    for (size_t i = 0; i < length; ++*count) {
        size_t n;
        if (!TextIsPrintable(TextCharAt(text + i, length - i, &n))) return false;
        i += n;
    }
    return true;
}

}  // namespace

void SearchForm(const char* text, size_t length, bool fold, std::string* out)
{
    out->clear();
    out->reserve(length);
    for (size_t i = 0; i < length;) {
        if ((BYTE)text[i] < 0x80) {
            // A run of ASCII at once: every field of every document is put
            // in this form when the index texts are searched.
            size_t end = i + 1;
            while (end < length && (BYTE)text[end] < 0x80) end++;
            size_t at = out->size();
            out->append(text + i, end - i);
            if (fold)
                for (size_t k = at; k < out->size(); k++)
                    if ((*out)[k] >= 'A' && (*out)[k] <= 'Z') (*out)[k] = (char)((*out)[k] + 32);
            i = end;
            continue;
        }
        size_t n;
        uint32_t code = TextCharAt(text + i, length - i, &n);
        TextAppendUtf8(fold ? TextFoldCase(code) : code, out);
        i += n;
    }
}

namespace {

// Where the bytes of a text come from, chunk by chunk: the folder stream or
// a text in memory. Each answers how many bytes it put into `into`.
typedef size_t (*FillChunk)(void* source, BYTE* into, size_t want);

size_t FillFromStream(void* source, BYTE* into, size_t want)
{
    return DosRead((DosStream*)source, into, want);
}

struct MemoryText {
    const BYTE* at;
    size_t left;
};

size_t FillFromMemory(void* source, BYTE* into, size_t want)
{
    MemoryText* m = (MemoryText*)source;
    size_t n = want < m->left ? want : m->left;
    std::memcpy(into, m->at, n);
    m->at += n;
    m->left -= n;
    return n;
}

// Whether the `size` bytes that `fill` gives hold `text` inside one line.
bool LinesContain(FillChunk fill, void* source, DWORD size, const char* text, bool matchCase)
{
    size_t length = std::strlen(text);
    size_t characters;
    // A line holds only printable characters, and never more than 255.
    if (!HoldsOnlyLineCharacters(text, length, &characters) || characters > (size_t)SEARCH_LINE_LIMIT)
        return false;

    const char* table = matchCase ? lineBytes.exact : lineBytes.folded;
    size_t carried = 0;
    size_t held = 0;
    long firstColumn = 0;
    DWORD remaining = size;
    while (remaining > 0) {
        size_t want = remaining < (DWORD)CHUNK ? remaining : CHUNK;
        size_t got = fill(source, readPlace, want);
        remaining -= (DWORD)got;
        bool last = got < want || remaining == 0;
        if (got == 0 && held == 0) break;

        size_t used;
        const BYTE* chunk = readPlace - held;
        size_t kept = KeepLineBytes(chunk, held + got, table, matchCase, last, carried, &used);
        held = held + got - used;
        std::memmove(readPlace - held, chunk + used, held);
        // An empty string is in every line, and a line is tested as soon as
        // a newline or a character arrives.
        if (length == 0) {
            if (kept > 0) return true;
            continue;
        }

        const char* at = keptText;
        const char* end = keptText + kept;
        while ((size_t)(end - at) >= length) {
            const char* found = FindRun(at, end, text, length);
            if (!found) break;
            if (FitsInPiece(ColumnOf(keptText, found - keptText, firstColumn), characters)) return true;
            at = found + 1;
        }

        // Keep what a match running on into the next chunk would begin with.
        size_t keep = length - 1 < kept ? length - 1 : kept;
        size_t from = kept - keep;
        firstColumn = ColumnOf(keptText, from, firstColumn);
        std::memmove(keptText, keptText + from, keep);
        carried = keep;
        if (last) break;
    }
    return false;
}

}  // namespace

void SearchLineForm(const char* bytes, size_t size, std::string* out)
{
    out->clear();
    size_t held = 0;
    for (size_t done = 0; done < size;) {
        size_t want = size - done < (size_t)CHUNK ? size - done : (size_t)CHUNK;
        std::memcpy(readPlace, bytes + done, want);
        done += want;
        const BYTE* chunk = readPlace - held;
        size_t used;
        size_t kept = KeepLineBytes(chunk, held + want, lineBytes.folded, false, done == size, 0, &used);
        out->append(keptText, kept);
        held = held + want - used;
        std::memmove(readPlace - held, chunk + used, held);
    }
}

bool StoredTextContains(DosStream* folder, DWORD dataPos, DWORD size, const char* text, bool matchCase)
{
    if (size == 0 || DosSeek(folder, dataPos, SEEK_SET) != 0) return false;
    return LinesContain(FillFromStream, folder, size, text, matchCase);
}

bool TextContains(const char* bytes, size_t size, const char* text, bool matchCase)
{
    if (size == 0 || size > 0xFFFFFFFFu) return false;
    MemoryText source = {(const BYTE*)bytes, size};
    return LinesContain(FillFromMemory, &source, (DWORD)size, text, matchCase);
}
