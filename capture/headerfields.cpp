// To, From and Subject from the mail-style header lines of mail and text
// files ("To:", "From:", "Subject:", and in text files "Subj:"). Lines end at
// a carriage return, at a line feed that follows no carriage return (CR LF,
// LF and CR each end one line) or after 127 characters. The first line that
// starts with a key gives its field; its value is decoded from RFC 2047
// encoded words and cut at a character boundary.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "capture/capture.h"
#include "platform/kernel/text.h"
#include "store/store.h"

namespace {

const BYTE LF = 0x0A;
const BYTE CR = 0x0D;

// One bit per byte of the 64 at p that equals `byte`, the first byte lowest.
uint64_t ByteBits(const BYTE* p, BYTE byte)
{
    uint64_t bits = 0;
#if defined(__SSE2__)
    __m128i wanted = _mm_set1_epi8((char)byte);
    for (int k = 0; k < 4; k++) {
        __m128i v = _mm_loadu_si128((const __m128i*)(p + 16 * k));
        bits |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)) << (16 * k);
    }
#else
    for (int i = 0; i < 64; i++) bits |= (uint64_t)(p[i] == byte) << i;
#endif
    return bits;
}

// The marks of one block from its line feeds and carriage returns; `carry`
// tells whether the byte before the block was a carriage return, and is left
// telling the same of the block's last byte.
void MarkBlock(HeaderFile* file, size_t b, uint64_t feeds, uint64_t returns, uint64_t* carry)
{
    uint64_t afterReturn = (returns << 1) | *carry;
    *carry = returns >> 63;
    file->dropped[b] = feeds & afterReturn;
    file->lineEnds[b] = returns | (feeds & ~afterReturn);
}

// Fills the read-ahead and marks its line ends and dropped line feeds, so
// that lines are found from the marks rather than byte by byte; false at the
// end of the file or on a read error, which ends a search the same way.
bool RefillHeaderFile(HeaderFile* file)
{
    file->pos = 0;
    file->len = DosRead(file->stream, file->data, sizeof file->data);
    size_t whole = file->len / 64;
    uint64_t carry = file->afterReturn ? 1 : 0;
    for (size_t b = 0; b < whole; b++)
        MarkBlock(file, b, ByteBits(file->data + 64 * b, LF), ByteBits(file->data + 64 * b, CR), &carry);
    if (file->len % 64) {
        uint64_t feeds = 0, returns = 0;
        for (size_t i = 64 * whole; i < file->len; i++) {
            feeds |= (uint64_t)(file->data[i] == LF) << (i % 64);
            returns |= (uint64_t)(file->data[i] == CR) << (i % 64);
        }
        MarkBlock(file, whole, feeds, returns, &carry);
    }
    if (file->len > 0) file->afterReturn = file->data[file->len - 1] == CR;
    return file->len > 0;
}

const uint64_t ONES = 0x0101010101010101ull;
const uint64_t HIGH_BITS = 0x8080808080808080ull;

// The number of set bits in each byte of x, in that byte.
uint64_t BitsPerByte(uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    return (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
}

size_t CountBits(uint64_t x)
{
    return (size_t)((BitsPerByte(x) * ONES) >> 56);
}

// Where the n-th set bit of x stands (n from 1, x holding at least n): the
// byte that holds it from the running counts of the bytes, then within it.
int NthBit(uint64_t x, size_t n)
{
    uint64_t running = BitsPerByte(x) * ONES;
    uint64_t reached = ((running | HIGH_BITS) - ONES * n) & HIGH_BITS;
    int byte = __builtin_ctzll(reached) >> 3;
    size_t before = byte ? (size_t)((running >> (8 * (byte - 1))) & 0xFF) : 0;
    uint64_t bits = (x >> (8 * byte)) & 0xFF;
    for (n -= before; --n;) bits &= bits - 1;
    return 8 * byte + __builtin_ctzll(bits);
}

// The characters among the `span` bytes at p (line feeds left out) to out.
void CopyCharacters(const BYTE* p, size_t span, uint64_t feeds, char* out)
{
    if (!feeds) {
        std::memcpy(out, p, span);
        return;
    }
    for (size_t i = 0; i < span; i++)
        if (!(feeds >> i & 1)) *out++ = (char)p[i];
}

// The value after the key's colon: the spaces right after it skipped, its
// encoded words decoded, then cut to the field's `width` bytes, never inside
// a UTF-8 character, and padded with blanks to exactly `width` bytes.
void TakeHeaderValue(const char* line, char* field, int width)
{
    const char* p = std::strchr(line, ':');
    p = p ? p + 1 : line + std::strlen(line);
    while (*p == ' ') p++;
    std::string value;
    DecodeEncodedWords(p, &value);
    size_t n = TextCutLength(value.data(), value.size(), (size_t)width, (size_t)width);
    std::memcpy(field, value.data(), n);
    std::memset(field + n, ' ', (size_t)width - n);
    field[width] = 0;
}

struct HeaderKey {
    const char* key;
    char* field;
    int width;
    int lineLimit;  // lines searched, 0 for the whole file
    bool found;
};

bool Pending(const HeaderKey& h, long lines)
{
    return !h.found && (h.lineLimit == 0 || lines < h.lineLimit);
}

// Gives the line just read to the keys it matches; false when no key is
// left pending.
bool OfferLine(const char* line, HeaderKey* keys, int count, long lines)
{
    bool pending = false;
    for (int k = 0; k < count; k++) {
        HeaderKey& h = keys[k];
        if (!Pending(h, lines)) continue;
        if (LineStartsWith(line, h.key)) {
            TakeHeaderValue(line, h.field, h.width);
            h.found = true;
        } else {
            pending = true;
        }
    }
    return pending;
}

// The 64-byte block of the read-ahead that holds the next byte, the next
// byte's place in it, how many bytes follow it up to the block's end or the
// data's end, and the mask of those bytes.
uint64_t SpanOfBlock(const HeaderFile* file, size_t* block, int* offset, size_t* span)
{
    *block = file->pos / 64;
    *offset = (int)(file->pos % 64);
    *span = 64 - (size_t)*offset;
    if (*span > file->len - file->pos) *span = file->len - file->pos;
    return *span == 64 ? ~0ull : (1ull << *span) - 1;
}

// The rest of the file for keys searched through the whole file, from a
// line start on. Only a character that is the first letter of a pending key
// and stands first in its line is looked at: its line is then read and
// offered. Where a line starts follows from the marks: the characters since
// the last carriage return, counted modulo the 127 of a full line.
void ScanForKeys(HeaderFile* file, HeaderKey* keys, int count)
{
    // Lines are no longer counted: only the keys without a limit are pending.
    const long PAST_EVERY_LIMIT = LONG_MAX;
    const size_t FULL_LINE = HEADER_LINE_ROOM - 1;
    size_t column = 0;
    for (;;) {
        if (file->pos == file->len && !RefillHeaderFile(file)) return;
        size_t block, span;
        int offset;
        uint64_t inSpan = SpanOfBlock(file, &block, &offset, &span);
        uint64_t returns = (file->lineEnds[block] >> offset) & inSpan;
        uint64_t characters = ~(file->dropped[block] >> offset) & ~returns & inSpan;
        uint64_t letters = 0;
        for (int k = 0; k < count; k++)
            if (Pending(keys[k], PAST_EVERY_LIMIT))
                letters |= ByteBits(file->data + 64 * block, (BYTE)keys[k].key[0]);
        letters = (letters >> offset) & characters;

        bool lineRead = false;
        while (letters && !lineRead) {
            int i = __builtin_ctzll(letters);
            uint64_t below = (1ull << i) - 1;
            uint64_t returnsBelow = returns & below;
            uint64_t sinceReturn = below;
            size_t at = column;
            if (returnsBelow) {
                sinceReturn &= ~((2ull << (63 - __builtin_clzll(returnsBelow))) - 1);
                at = 0;
            }
            at += CountBits(characters & sinceReturn);
            if (at % FULL_LINE == 0) {
                file->pos += i;
                char line[HEADER_LINE_ROOM];
                if (!ReadHeaderLine(file, line, sizeof line)) return;
                if (!OfferLine(line, keys, count, PAST_EVERY_LIMIT)) return;
                column = 0;
                lineRead = true;
            }
            letters &= letters - 1;
        }
        if (lineRead) continue;
        if (returns) {
            int last = 63 - __builtin_clzll(returns);
            column = CountBits(characters & ~((2ull << last) - 1));
        } else {
            column = (column + CountBits(characters)) % FULL_LINE;
        }
        file->pos += span;
    }
}

// Reads lines once and gives each key its first matching line, as searching
// the keys one after another from the same start would: the To and From of a
// text file without header lines cost one pass over it, not two. While a key
// with a line limit is pending the lines are read one by one and counted;
// then the rest of the file is scanned for the keys without a limit.
void SearchHeaderKeys(HeaderFile* file, HeaderKey* keys, int count)
{
    char line[HEADER_LINE_ROOM];
    long lines = 0;
    for (;;) {
        bool limited = false, unlimited = false;
        for (int k = 0; k < count; k++) {
            if (Pending(keys[k], lines)) {
                limited = limited || keys[k].lineLimit != 0;
                unlimited = unlimited || keys[k].lineLimit == 0;
            }
        }
        if (!limited) {
            if (unlimited) ScanForKeys(file, keys, count);
            return;
        }
        if (!ReadHeaderLine(file, line, sizeof line)) return;
        OfferLine(line, keys, count, lines);
        lines++;
    }
}

HeaderFile headerFile;

}  // namespace

void BindHeaderFile(HeaderFile* file, DosStream* stream)
{
    file->stream = stream;
    file->pos = 0;
    file->len = 0;
    file->afterReturn = false;
}

void RewindHeaderFile(HeaderFile* file)
{
    DosSeek(file->stream, 0, SEEK_SET);
    DosClearError(file->stream);
    file->pos = 0;
    file->len = 0;
    file->afterReturn = false;
}

bool LineStartsWith(const char* line, const char* key)
{
    for (; *key; line++, key++)
        if (*line != *key) return false;
    return true;
}

// The marks of up to 64 bytes are taken at each step: the characters up to
// the first carriage return among them, or as many as the line still takes.
int ReadHeaderLine(HeaderFile* file, char* buffer, int size)
{
    if (size < 2) return 0;
    const size_t room = size - 1;
    size_t n = 0;
    while (n < room) {
        if (file->pos == file->len && !RefillHeaderFile(file)) return 0;
        size_t block, span;
        int offset;
        uint64_t inSpan = SpanOfBlock(file, &block, &offset, &span);
        uint64_t feeds = (file->dropped[block] >> offset) & inSpan;
        uint64_t returns = (file->lineEnds[block] >> offset) & inSpan;
        uint64_t beforeReturn = returns ? (returns & (0 - returns)) - 1 : inSpan;
        uint64_t characters = ~feeds & beforeReturn;
        size_t held = CountBits(characters);
        const BYTE* p = file->data + file->pos;
        if (n + held >= room) {
            // The line is full; the byte after its last character, even a
            // carriage return, belongs to the next line.
            size_t used = (size_t)NthBit(characters, room - n) + 1;
            CopyCharacters(p, used, feeds & ((used == 64 ? 0 : 1ull << used) - 1), buffer + n);
            file->pos += used;
            n = room;
            break;
        }
        if (returns) {
            size_t used = (size_t)__builtin_ctzll(returns);
            CopyCharacters(p, used, feeds & beforeReturn, buffer + n);
            file->pos += used + 1;
            n += held;
            break;
        }
        CopyCharacters(p, span, feeds, buffer + n);
        file->pos += span;
        n += held;
    }
    buffer[n] = 0;
    return 1;
}

void ReadTextFields(DosStream* file)
{
    char subj[41];
    BindHeaderFile(&headerFile, file);
    HeaderKey keys[] = {
        {"To:", pendingAdd.to, 20, 0, false},
        {"From:", pendingAdd.from, 20, 0, false},
        {"Subject:", pendingAdd.subject, 40, HEADER_LINE_LIMIT, false},
        {"Subj:", subj, 40, HEADER_LINE_LIMIT, false},
    };
    SearchHeaderKeys(&headerFile, keys, 4);
    if (!keys[2].found && keys[3].found) std::memcpy(pendingAdd.subject, subj, sizeof subj);
}

// The "To:" search starts after the two marker bytes, the others at offset 0,
// where the marker bytes are part of the first line.
void ReadMailFields(DosStream* file)
{
    BindHeaderFile(&headerFile, file);
    HeaderKey to[] = {{"To:", pendingAdd.to, 20, 0, false}};
    SearchHeaderKeys(&headerFile, to, 1);
    RewindHeaderFile(&headerFile);
    HeaderKey others[] = {
        {"From:", pendingAdd.from, 20, 0, false},
        {"Subject:", pendingAdd.subject, 40, 0, false},
    };
    SearchHeaderKeys(&headerFile, others, 2);
}
