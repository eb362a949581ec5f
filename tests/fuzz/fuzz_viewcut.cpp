// Fuzz target: the viewer's line cutting. The first byte gives the width W,
// the second where the text is split into pieces; the rest is the text.
// Whole or in pieces, the lines are the same; no line is wider than W
// characters; and no kept character is lost: the lines hold, blanks aside,
// what the same text cut at a width no line reaches holds; no line is empty;
// and the same when lines are broken back again for a proportional font.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/search.h"

namespace {

int NoPixels(const char*, int, void*)
{
    return 0;
}

// A proportional font: a "W" two units wide, every other character one, so
// that a full line may be broken back again, as in the viewer's list box.
int WideW(const char* text, int length, void*)
{
    int units = 0;
    for (int i = 0; i < length; i++)
        if (((unsigned char)text[i] & 0xC0) != 0x80) units += text[i] == 'W' ? 2 : 1;
    return units;
}

void Keep(const char* text, int length, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(text, (size_t)length));
}

std::vector<std::string> Cut(const uint8_t* text, size_t length, int width, size_t piece, bool wide = false)
{
    std::vector<std::string> lines;
    ViewCut cut;
    if (!BeginViewCut(&cut, width, wide ? width : 1 << 30, wide ? WideW : NoPixels, nullptr, Keep, &lines)) abort();
    for (size_t at = 0; at < length; at += piece)
        CutViewBytes(&cut, text + at, length - at < piece ? length - at : piece);
    EndViewCut(&cut);
    return lines;
}

size_t Characters(const std::string& line)
{
    size_t n = 0;
    for (unsigned char c : line) n += (c & 0xC0) != 0x80;
    return n;
}

std::string WithoutBlanks(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        for (char c : line)
            if (c != ' ' && c != '\t' && c != '\v' && c != '\f') all += c;
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    int width = 1 + data[0] % 120;
    size_t piece = 1 + data[1] % 64;
    const uint8_t* text = data + 2;
    size_t length = size - 2;
    std::vector<std::string> whole = Cut(text, length, width, length ? length : 1);
    if (Cut(text, length, width, piece) != whole) abort();
    for (const std::string& line : whole)
        if (line.empty() || Characters(line) > (size_t)width) abort();
    if (WithoutBlanks(whole) != WithoutBlanks(Cut(text, length, 1 << 20, length ? length : 1))) abort();
    // Broken back again for pixels, the same holds.
    std::vector<std::string> wide = Cut(text, length, width, piece, true);
    for (const std::string& line : wide)
        if (line.empty() || Characters(line) > (size_t)width) abort();
    if (WithoutBlanks(wide) != WithoutBlanks(whole)) abort();
    return 0;
}
