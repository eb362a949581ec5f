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
    for (int b = 0; b < 256; b++)
        t.kept[b] = IsKept(b);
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

// The characters among `n` bytes of UTF-8.
int CountChars(const char* p, int n)
{
    int count = 0;
    for (int i = 0; i < n; i++)
        count += ((unsigned char)p[i] & 0xC0) != 0x80;
    return count;
}

// The start of the character before byte `i` of the line.
int CharBefore(const char* line, int i)
{
    do
        i--;
    while (i > 0 && ((unsigned char)line[i] & 0xC0) == 0x80);
    return i;
}

// Ends the line at the last blank among its last 11 characters, dropping that
// blank and carrying what follows it, or else carries its last 10 characters;
// what is carried goes ahead of what was carried before. The blank an earlier
// break of the same line dropped goes back between the two, so that a line
// broken twice keeps its words apart ("cccc dddd", not "ccccdddd"). false
// when the line cannot be broken any further: no blank, and carrying 10 would
// leave nothing.
bool BreakBack(ViewCut* cut)
{
    int length = cut->length;
    int keep = -1;
    int from = 0;
    for (int i = length, looked = 0; i > 0 && looked < BREAK_LOOK; looked++) {
        i = CharBefore(cut->line, i);
        if (IsBlank(cut->line[i])) {
            keep = i;
            from = i + 1;
            break;
        }
    }
    if (keep < 0) {
        if (cut->chars <= BREAK_CARRY)
            return false;
        keep = length;
        for (int k = 0; k < BREAK_CARRY; k++)
            keep = CharBefore(cut->line, keep);
        from = keep;
    }
    int moved = length - from;
    int movedChars = CountChars(cut->line + from, moved);
    int between = (cut->carried > 0 && cut->droppedBlank) ? 1 : 0;
    std::memmove(cut->carry + moved + between, cut->carry, cut->carried);
    std::memcpy(cut->carry, cut->line + from, moved);
    if (between)
        cut->carry[moved] = cut->droppedBlank;
    cut->carried += moved + between;
    cut->carriedChars += movedChars + between;
    cut->droppedBlank = from > keep ? cut->line[keep] : 0;
    cut->chars -= movedChars + (from > keep ? 1 : 0);
    cut->length = keep;
    return true;
}

// A completed line, broken back while it is wider than P, goes to the list
// box; the characters carried off it begin the next line.
void AddLine(ViewCut* cut)
{
    while (cut->measure(cut->line, cut->length, cut->measureContext) > cut->pixels &&
           BreakBack(cut)) {
    }
    cut->emit(cut->line, cut->length, cut->emitContext);
    char* emptied = cut->line;
    cut->line = cut->carry;
    cut->length = cut->carried;
    cut->chars = cut->carriedChars;
    cut->carry = emptied;
    cut->carried = 0;
    cut->carriedChars = 0;
    cut->droppedBlank = 0;
}

// A line completed by a newline or by the end of the text: what is carried
// off it makes lines of its own, which the same newline completes.
void CompleteTextLine(ViewCut* cut)
{
    while (cut->length > 0)
        AddLine(cut);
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

// A character above ASCII: kept as UTF-8 when printable.
void CutCharacter(ViewCut* cut, uint32_t code)
{
    MakeRoom(cut);
    if (!TextIsPrintable(code))
        return;
    cut->length += (int)TextPutUtf8(code, cut->line + cut->length);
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
        CutCharacter(cut, code);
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

}  // namespace

bool BeginViewCut(ViewCut* cut, int width, int pixels, ViewMeasure measure,
                  void* measureContext, ViewEmit emit, void* emitContext)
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
    if (!cut->line || !cut->carry) {
        std::free(cut->line);
        std::free(cut->carry);
        cut->line = nullptr;
        cut->carry = nullptr;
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
            CutCharacter(cut, code);
            i += length;
            continue;
        }
        i++;
        if (b == '\n') {
            if (cut->length > 0)
                CompleteTextLine(cut);
            continue;
        }
        MakeRoom(cut);
        if (keptBytes.kept[b]) {
            cut->line[cut->length++] = (char)b;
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
        CutCharacter(cut, code);
        std::memmove(cut->pending, cut->pending + length, (size_t)cut->pendingCount - length);
        cut->pendingCount -= (int)length;
    }
    if (cut->line)
        CompleteTextLine(cut);
    std::free(cut->line);
    std::free(cut->carry);
    cut->line = nullptr;
    cut->carry = nullptr;
}
