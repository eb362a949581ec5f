// The viewer's cutting of a text into the lines of its list box: at most W
// characters a line, and no line wider than the list box's P pixels when it
// can be broken back.
#include <cstdlib>
#include <cstring>

#include "search/search.h"

namespace {

// The bytes a line keeps: letters, digits, punctuation, the blank and the
// TAB, vertical tab and form feed. Carriage returns and all other control
// bytes, 127 and 128 to 255 are dropped.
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
    int stop = length > BREAK_LOOK ? length - BREAK_LOOK : 0;
    int keep = -1;
    int from = 0;
    for (int i = length - 1; i >= stop; i--) {
        if (IsBlank(cut->line[i])) {
            keep = i;
            from = i + 1;
            break;
        }
    }
    if (keep < 0) {
        if (length <= BREAK_CARRY)
            return false;
        keep = length - BREAK_CARRY;
        from = keep;
    }
    int moved = length - from;
    int between = (cut->carried > 0 && cut->droppedBlank) ? 1 : 0;
    std::memmove(cut->carry + moved + between, cut->carry, cut->carried);
    std::memcpy(cut->carry, cut->line + from, moved);
    if (between)
        cut->carry[moved] = cut->droppedBlank;
    cut->carried += moved + between;
    cut->droppedBlank = from > keep ? cut->line[keep] : 0;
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
    cut->carry = emptied;
    cut->carried = 0;
    cut->droppedBlank = 0;
}

// A line completed by a newline or by the end of the text: what is carried
// off it makes lines of its own, which the same newline completes.
void CompleteTextLine(ViewCut* cut)
{
    while (cut->length > 0)
        AddLine(cut);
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
    cut->carried = 0;
    cut->droppedBlank = 0;
    cut->line = (char*)std::malloc(cut->width);
    cut->carry = (char*)std::malloc(cut->width);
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
    for (size_t i = 0; i < n; i++) {
        BYTE b = bytes[i];
        if (b == '\n') {
            if (cut->length > 0)
                CompleteTextLine(cut);
            continue;
        }
        // A byte that arrives at a full line does not fit, even one that is
        // then dropped: the line is broken back before it is handled.
        if (cut->length == cut->width) {
            BreakBack(cut);
            AddLine(cut);
        }
        if (keptBytes.kept[b])
            cut->line[cut->length++] = (char)b;
    }
}

void EndViewCut(ViewCut* cut)
{
    if (cut->line)
        CompleteTextLine(cut);
    std::free(cut->line);
    std::free(cut->carry);
    cut->line = nullptr;
    cut->carry = nullptr;
}
