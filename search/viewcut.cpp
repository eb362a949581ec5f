// The viewer's cutting of a text into the lines of its list box: at most W
// characters a line, and no line wider than the list box's P pixels when it
// can be broken back.
#include <cstdlib>
#include <cstring>

#include "platform/kernel/text.h"
#include "search/search.h"

namespace {

// The ASCII bytes a line keeps: letters, digits, punctuation, the blank and
// the TAB, vertical tab and form feed. Carriage returns, all other control
// bytes and 127 are dropped.
constexpr bool IsKept(int b)
{
    return (b >= 32 && b <= 126) || b == '\t' || b == 11 || b == 12;
}

struct KeptBytes {
    bool kept[256];
};

constexpr KeptBytes MakeKeptBytes()
{
    KeptBytes t{};
    for (int b = 0; b < 256; b++) t.kept[b] = IsKept(b);
    return t;
}

constexpr KeptBytes keptBytes = MakeKeptBytes();

// How far back a line is looked at for a blank to break at, and how many
// characters are carried when none is found.
const int BREAK_LOOK = 11;
const int BREAK_CARRY = 10;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == 11 || c == 12;
}

// The bytes of the character of the line that ends at byte `end` and is its
// character number `index`: from the sizes kept with stored bytes, else from
// UTF-8, whose continuation bytes tell.
int SizeBefore(const ViewCut* cut, int end, int index)
{
    if (cut->sizes) return cut->sizes[index];
    int start = end - 1;
    while (start > 0 && ((unsigned char)cut->line[start] & 0xC0) == 0x80) start--;
    return end - start;
}

// Ends the line at the last blank among its last 11 characters, dropping that
// blank and carrying what follows it, or else carries its last 10 characters;
// what is carried goes ahead of what was carried before. The blank an earlier
// break of the same line dropped goes back behind what is carried now, so
// that a line broken twice keeps its words apart ("cccc dddd", not
// "ccccdddd"), even when that blank stood last and nothing was carried off
// with it: the next character then follows it ("lease ends", not
// "leaseends"). false when the line cannot be broken any further: no blank,
// and carrying 10 would leave nothing.
bool BreakBack(ViewCut* cut)
{
    int keep = -1, keepChar = 0;
    int from = 0, fromChar = 0;
    int at = cut->length, atChar = cut->chars;
    for (int looked = 0; at > 0 && looked < BREAK_LOOK; looked++) {
        atChar--;
        at -= SizeBefore(cut, at, atChar);
        if (IsBlank(cut->line[at])) {
            keep = at;
            keepChar = atChar;
            from = at + 1;
            fromChar = atChar + 1;
            break;
        }
    }
    if (keep < 0) {
        if (cut->chars <= BREAK_CARRY) return false;
        at = cut->length;
        atChar = cut->chars;
        for (int k = 0; k < BREAK_CARRY; k++) {
            atChar--;
            at -= SizeBefore(cut, at, atChar);
        }
        keep = from = at;
        keepChar = fromChar = atChar;
    }
    int moved = cut->length - from;
    int movedChars = cut->chars - fromChar;
    int between = cut->droppedBlank ? 1 : 0;
    std::memmove(cut->carry + moved + between, cut->carry, cut->carried);
    std::memcpy(cut->carry, cut->line + from, moved);
    if (between) cut->carry[moved] = cut->droppedBlank;
    if (cut->sizes) {
        std::memmove(cut->carrySizes + movedChars + between, cut->carrySizes, cut->carriedChars);
        std::memcpy(cut->carrySizes, cut->sizes + fromChar, movedChars);
        if (between) cut->carrySizes[movedChars] = 1;
    }
    cut->carried += moved + between;
    cut->carriedChars += movedChars + between;
    cut->droppedBlank = from > keep ? cut->line[keep] : 0;
    cut->chars = keepChar;
    cut->length = keep;
    return true;
}

// A completed line, broken back while it is wider than P, goes to the list
// box; the characters carried off it begin the next line.
void AddLine(ViewCut* cut)
{
    while (cut->measure(cut->line, cut->length, cut->measureContext) > cut->pixels && BreakBack(cut)) {
    }
    // A break back at a line's only blank, its first character, leaves
    // nothing before it: empty lines are dropped.
    if (cut->length > 0) cut->emit(cut->line, cut->length, cut->emitContext);
    char* emptied = cut->line;
    cut->line = cut->carry;
    cut->length = cut->carried;
    cut->chars = cut->carriedChars;
    cut->carry = emptied;
    unsigned char* emptiedSizes = cut->sizes;
    cut->sizes = cut->carrySizes;
    cut->carrySizes = emptiedSizes;
    cut->carried = 0;
    cut->carriedChars = 0;
    cut->droppedBlank = 0;
}

// A line completed by a newline or by the end of the text: what is carried
// off it makes lines of its own, which the same newline completes.
void CompleteTextLine(ViewCut* cut)
{
    while (cut->length > 0) AddLine(cut);
}

// A character that arrives at a full line does not fit, even one that is
// then dropped: the line is broken back before it is handled.
void MakeRoom(ViewCut* cut)
{
    if (cut->chars == cut->width) {
        BreakBack(cut);
        AddLine(cut);
    }
}

// A character above ASCII, `length` stored bytes at `bytes`: kept when
// printable, as UTF-8 or in those bytes.
void CutCharacter(ViewCut* cut, uint32_t code, const char* bytes, size_t length)
{
    MakeRoom(cut);
    if (!TextIsPrintable(code)) return;
    if (cut->sizes) {
        std::memcpy(cut->line + cut->length, bytes, length);
        cut->length += (int)length;
        cut->sizes[cut->chars] = (unsigned char)length;
    } else {
        cut->length += (int)TextPutUtf8(code, cut->line + cut->length);
    }
    cut->chars++;
}

// The bytes held back at the end of the last piece, with the start of this
// one; answers how many bytes of this piece that used.
size_t CutPending(ViewCut* cut, const BYTE* bytes, size_t n)
{
    size_t used = 0;
    while (cut->pendingCount > 0) {
        char joined[8];
        size_t held = (size_t)cut->pendingCount;
        size_t extra = n - used < 4 - held ? n - used : 4 - held;
        std::memcpy(joined, cut->pending, held);
        std::memcpy(joined + held, bytes + used, extra);
        if (TextIncomplete(joined, held + extra)) {
            std::memcpy(cut->pending + held, bytes + used, extra);
            cut->pendingCount += (int)extra;
            return used + extra;
        }
        size_t length;
        uint32_t code = TextCharAt(joined, held + extra, &length);
        CutCharacter(cut, code, joined, length);
        if (length >= held) {
            used += length - held;
            cut->pendingCount = 0;
        } else {
            std::memmove(cut->pending, cut->pending + length, held - length);
            cut->pendingCount = (int)(held - length);
        }
    }
    return used;
}

void FreeRooms(ViewCut* cut)
{
    std::free(cut->line);
    std::free(cut->carry);
    std::free(cut->sizes);
    std::free(cut->carrySizes);
    cut->line = nullptr;
    cut->carry = nullptr;
    cut->sizes = nullptr;
    cut->carrySizes = nullptr;
}

}  // namespace

bool BeginViewCut(ViewCut* cut, int width, int pixels, ViewMeasure measure, void* measureContext,
                  ViewEmit emit, void* emitContext, bool storedBytes)
{
    cut->width = width < 1 ? 1 : width;
    cut->pixels = pixels;
    cut->measure = measure;
    cut->measureContext = measureContext;
    cut->emit = emit;
    cut->emitContext = emitContext;
    cut->length = 0;
    cut->chars = 0;
    cut->carried = 0;
    cut->carriedChars = 0;
    cut->droppedBlank = 0;
    cut->pendingCount = 0;
    // Four bytes a character at most, and the blank a break puts back.
    size_t room = 4 * (size_t)cut->width + 4;
    cut->line = (char*)std::malloc(room);
    cut->carry = (char*)std::malloc(room);
    cut->sizes = storedBytes ? (unsigned char*)std::malloc((size_t)cut->width + 1) : nullptr;
    cut->carrySizes = storedBytes ? (unsigned char*)std::malloc((size_t)cut->width + 1) : nullptr;
    if (!cut->line || !cut->carry || (storedBytes && (!cut->sizes || !cut->carrySizes))) {
        FreeRooms(cut);
        return false;
    }
    return true;
}

void CutViewBytes(ViewCut* cut, const BYTE* bytes, size_t n)
{
    size_t i = cut->pendingCount > 0 ? CutPending(cut, bytes, n) : 0;
    while (i < n) {
        BYTE b = bytes[i];
        if (b >= 0x80) {
            if (TextIncomplete((const char*)bytes + i, n - i)) {
                cut->pendingCount = (int)(n - i);
                std::memcpy(cut->pending, bytes + i, n - i);
                return;
            }
            size_t length;
            uint32_t code = TextCharAt((const char*)bytes + i, n - i, &length);
            CutCharacter(cut, code, (const char*)bytes + i, length);
            i += length;
            continue;
        }
        i++;
        if (b == '\n') {
            if (cut->length > 0) CompleteTextLine(cut);
            continue;
        }
        MakeRoom(cut);
        if (keptBytes.kept[b]) {
            cut->line[cut->length++] = (char)b;
            if (cut->sizes) cut->sizes[cut->chars] = 1;
            cut->chars++;
        }
    }
}

void EndViewCut(ViewCut* cut)
{
    // Bytes still held back complete nothing now: each is a character alone.
    while (cut->line && cut->pendingCount > 0) {
        size_t length;
        uint32_t code = TextCharAt(cut->pending, (size_t)cut->pendingCount, &length);
        CutCharacter(cut, code, cut->pending, length);
        std::memmove(cut->pending, cut->pending + length, (size_t)cut->pendingCount - length);
        cut->pendingCount -= (int)length;
    }
    if (cut->line) CompleteTextLine(cut);
    FreeRooms(cut);
}
