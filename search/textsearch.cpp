// Whether a document's stored text holds the search string. The text is
// searched as the lines it makes up: a newline ends a line, the printable
// bytes 32 to 126 are its characters and every other byte is passed over, so
// a string is found inside one line only, and across the cut of a line longer
// than 255 characters only where it begins with the character the two pieces
// share.
#include <cstdio>
#include <cstring>

#include "search/search.h"

namespace {

const int CHUNK = 256 * 1024;
// Piece k of a long line holds its characters 254k to 254k + 254.
const int PIECE_STEP = SEARCH_LINE_LIMIT - 1;

BYTE rawChunk[CHUNK];
// The kept characters of the chunk in hand, newlines included, after what was
// carried from the chunk before.
char keptText[CHUNK + SEARCH_LINE_LIMIT];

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
        if (b == '\n' || (b >= 32 && b <= 126))
            c = (char)b;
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

// The column (modulo the piece step) of keptText[at], given the column of
// keptText[0].
long ColumnOf(const char* text, size_t at, long firstColumn)
{
    const void* newline = memrchr(text, '\n', at);
    if (newline)
        return (long)((at - ((const char*)newline - text) - 1) % PIECE_STEP);
    return (long)((firstColumn + at) % PIECE_STEP);
}

bool HoldsOnlyLineCharacters(const char* text)
{
    for (; *text; text++)
        if ((BYTE)*text < 32 || (BYTE)*text > 126)
            return false;
    return true;
}

}  // namespace

void FoldSearchText(char* text)
{
    for (; *text; text++)
        if (*text >= 'A' && *text <= 'Z')
            *text = (char)(*text + 32);
}

bool StoredTextContains(DosStream* folder, DWORD dataPos, DWORD size,
                        const char* text, bool matchCase)
{
    size_t length = std::strlen(text);
    // A line holds only printable characters, and never more than 255.
    if (length > (size_t)SEARCH_LINE_LIMIT || !HoldsOnlyLineCharacters(text))
        return false;
    if (size == 0 || DosSeek(folder, dataPos, SEEK_SET) != 0)
        return false;

    const char* table = matchCase ? lineBytes.exact : lineBytes.folded;
    size_t carried = 0;
    long firstColumn = 0;
    DWORD remaining = size;
    while (remaining > 0) {
        size_t want = remaining < (DWORD)CHUNK ? remaining : CHUNK;
        size_t got = DosRead(folder, rawChunk, want);
        if (got == 0)
            break;
        remaining -= (DWORD)got;

        size_t kept = carried;
        for (size_t i = 0; i < got; i++) {
            char c = table[rawChunk[i]];
            keptText[kept] = c;
            kept += c != 0;
        }
        // An empty string is in every line, and a line is tested as soon as
        // a newline or a character arrives.
        if (length == 0) {
            if (kept > 0)
                return true;
            continue;
        }

        const char* at = keptText;
        const char* end = keptText + kept;
        while ((size_t)(end - at) >= length) {
            const char* found = (const char*)memmem(at, end - at, text, length);
            if (!found)
                break;
            if (FitsInPiece(ColumnOf(keptText, found - keptText, firstColumn), length))
                return true;
            at = found + 1;
        }

        // Keep what a match running on into the next chunk would begin with.
        size_t keep = length - 1 < kept ? length - 1 : kept;
        size_t from = kept - keep;
        firstColumn = ColumnOf(keptText, from, firstColumn);
        std::memmove(keptText, keptText + from, keep);
        carried = keep;
        if (got < want)
            break;
    }
    return false;
}
