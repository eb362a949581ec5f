// The viewer's line cutting: empty lines and control bytes dropped, the
// break-back at a full line and at a line wider than the list box, and that
// it always ends without losing a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/text.h"
#include "search/search.h"

namespace {

// The measure callback that Cut hands to the cutter: context points at the pixel width of one
// character. It multiplies characters, not bytes, so a two-byte letter is as wide as an "a";
// "jumps" at 2 pixels each measures 10.
int Monospace(const char* text, int length, void* context)
{
    return (int)TextCharCount(text, (size_t)length) * *(int*)context;
}

// Copies each line by its given length, so the text needs no ending zero and the collected lines
// stay valid after the cutter reuses or frees its buffer.
void Collect(const char* text, int length, void* context)
{
    ((std::vector<std::string>*)context)->emplace_back(text, length);
}

// Cuts `bytes` for W characters and P pixels with characters `charWidth`
// pixels wide, feeding them `piece` bytes at a time (0: all at once).
std::vector<std::string> Cut(const std::string& bytes, int width, int pixels, int charWidth, size_t piece = 0,
                             bool storedBytes = false)
{
    std::vector<std::string> lines;
    ViewCut cut;
    // The cutter is given pointers to charWidth and lines, so both must outlive it; here they last
    // until after EndViewCut.
    EXPECT_TRUE(BeginViewCut(&cut, width, pixels, Monospace, &charWidth, Collect, &lines, storedBytes));
    const BYTE* p = (const BYTE*)bytes.data();
    // A piece of 0 makes the step the whole text. For empty bytes the step is 0 as well, but then
    // the loop below does not run at all, so it cannot hang.
    size_t step = piece ? piece : bytes.size();
    // The last piece is clipped to what is left: 10 bytes in pieces of 3 go in as 3, 3, 3 and 1.
    for (size_t at = 0; at < bytes.size(); at += step)
        CutViewBytes(&cut, p + at, std::min(step, bytes.size() - at));
    // A last line without a newline comes out no later than here, so the lines are complete only
    // after this call: "a\nb" still gives "b".
    EndViewCut(&cut);
    return lines;
}

// With charWidth 1 and pixels equal to width the two limits agree, so such a case tests the
// character count; a larger charWidth brings the pixel limit into play.
struct CutCase {
    const char* name;
    std::string bytes;
    int width, pixels, charWidth;
    std::vector<std::string> lines;
};

// googletest finds this by the argument's namespace and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

// Must stay above cutCases, which copies it while the globals are initialised in order. At W = 15
// its 40 letters give five pieces of 5, and the 15 left over just fill the last line.
const std::string ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";  // 40 letters

// Each row gives the bytes, W, P, the character width and the lines expected. For "aaaa bbbb cccc
// dddd" at 3 pixels a character and P = 30, the 19 characters measure 57; without "dddd" 42, still
// too wide; without "cccc" 27, which fits, and the carried "cccc dddd" is 27 too. Literals are
// split after some hex escapes because an escape swallows every hex digit that follows: "\x01b"
// would be one character.
const CutCase cutCases[] = {
    {"empty lines are dropped", "one\n\ntwo\n\n\nthree\n", 80, 80, 1, {"one", "two", "three"}},
    {"the last line without a newline", "a\nb", 80, 80, 1, {"a", "b"}},
    {"carriage returns never show, TABs do", "a\tb\r\n\tc\r\n", 80, 80, 1, {"a\tb", "\tc"}},
    {"control bytes dropped, VT and FF kept, 0x80 the euro sign",
     "a\x7f\x80\x01"
     "b\x0b\x0c"
     "c\n",
     80,
     80,
     1,
     {"a\xe2\x82\xac"
      "b\x0b\x0c"
      "c"}},
    // Printable characters of any script are kept whole, as UTF-8.
    {"UTF-8 text views as it is", "M\xc3\xbcller Caf\xc3\xa9\n", 80, 80, 1, {"M\xc3\xbcller Caf\xc3\xa9"}},
    {"Windows-1252 text views as the same characters",
     "M\xfcller Caf\xe9\r\n",
     80,
     80,
     1,
     {"M\xc3\xbcller Caf\xc3\xa9"}},
    {"other scripts, symbols and marks are kept",
     "\xe4\xb8\xad\xce\xa9 e\xcc\x81 \xe2\x82\xac\xf0\x9f\x98\x80",
     80,
     80,
     1,
     {"\xe4\xb8\xad\xce\xa9 e\xcc\x81 \xe2\x82\xac\xf0\x9f\x98\x80"}},
    {"C1 controls, format characters and undefined codes",
     "a\xc2\x85"
     "b\xe2\x80\x8b"
     "c\x81"
     "d",
     80,
     80,
     1,
     {"abc\xef\xbf\xbd"
      "d"}},
    {"W counts characters, not bytes",
     std::string("\xc3\x9c\xc3\x9c\xc3\x9c \xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c"),
     5,
     5,
     1,
     {"\xc3\x9c\xc3\x9c\xc3\x9c", "\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c"}},
    {"a run of UTF-8 letters is cut into W - 10 characters",
     std::string(30, 'x').replace(0, 0, "\xc3\xa9\xc3\xa9"),
     15,
     15,
     1,
     {"\xc3\xa9\xc3\xa9xxx", "xxxxx", "xxxxx", "xxxxx", "xxxxxxxxxxxx"}},
    {"a sequence cut short by the end is its bytes' characters",
     "ab\xe2\x82",
     80,
     80,
     1,
     {"ab\xc3\xa2\xe2\x80\x9a"}},
    {"CR-only line ends make one run cut by width",
     "first line\rsecond line\rthird\r",
     20,
     20,
     1,
     {"first linesecond", "linethird"}},
    {"exactly W characters ended by a newline stay one line",
     "abcde fghi\nnext",
     10,
     10,
     1,
     {"abcde fghi", "next"}},
    {"the same ended by CR LF is broken back", "abcde fghi\r\nnext", 10, 10, 1, {"abcde", "fghi", "next"}},
    {"a run without blanks is cut into W - 10 pieces",
     ALPHABET,
     15,
     15,
     1,
     {"abcde", "fghij", "klmno", "pqrst", "uvwxy", "zABCDEFGHIJKLMN"}},
    {"a line wider than P is broken at a blank; the carried word stands alone",
     "the quick brown fox jumps\nnext\n",
     40,
     40,
     2,
     {"the quick brown fox", "jumps", "next"}},
    {"broken back again while wider than P, newly carried first, words kept apart",
     "aaaa bbbb cccc dddd\n",
     30,
     30,
     3,
     {"aaaa bbbb", "cccc dddd"}},
    {"broken three times: every dropped blank comes back",
     "aa bb cc dd ee\n",
     20,
     15,
     3,
     {"aa bb", "cc dd", "ee"}},
    {"a forced carry of 10 puts no blank back",
     "abcdefghijklmnopqrst\n",
     20,
     30,
     3,
     {"abcdefghij", "klmnopqrst"}},
    {"a line that cannot be broken is added as it is", "abc\nd", 10, 40, 50, {"abc", "d"}},
    {"W below 11 adds full lines as they are", "abcdefghijkl", 5, 5, 1, {"abcde", "fghij", "kl"}},
    {"W below 1 is taken as 1", "ab", 0, 10, 1, {"a", "b"}},
    {"a blank in the last place is dropped", "abcd fgh", 5, 5, 1, {"abcd", "fgh"}},
    {"a blank 11 characters back is found", "a bcdefghijkX", 12, 12, 1, {"a", "bcdefghijkX"}},
    {"a blank 12 characters back is not", "a bcdefghijklmX", 13, 13, 1, {"a b", "cdefghijklmX"}},
    {"a dropped byte at a full line still breaks it", "abcde fghi\x01", 10, 10, 1, {"abcde", "fghi"}},
    {"nothing but dropped bytes", "\r\n\x01\n", 10, 10, 1, {}},
    {"a break at a line's first blank makes no empty line", " Aacd", 2, 10, 1, {"Aa", "cd"}},
};

class ViewLines : public ::testing::TestWithParam<CutCase> {};

TEST_P(ViewLines, CutForTheListBox)
{
    const CutCase& c = GetParam();
    // All at once first, as the reference for the two piecewise runs.
    EXPECT_EQ(Cut(c.bytes, c.width, c.pixels, c.charWidth), c.lines) << c.name;
    // Fed a byte at a time the cutting is the same.
    EXPECT_EQ(Cut(c.bytes, c.width, c.pixels, c.charWidth, 1), c.lines) << c.name;
    // With pieces of 3 a four-byte sequence must straddle a border, while a piece can still hold
    // several characters, which single bytes never do.
    EXPECT_EQ(Cut(c.bytes, c.width, c.pixels, c.charWidth, 3), c.lines) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewLines, ::testing::ValuesIn(cutCases));

// A proportional font as the list box's: a "W" is two units wide, every
// other character one, so a line of W characters may still be wider than
// the box and be broken back a second time.
int Proportional(const char* text, int length, void*)
{
    int units = 0;
    for (size_t at = 0; at < (size_t)length; at += TextCharLength(text + at, (size_t)length - at))
        units += text[at] == 'W' ? 2 : 1;
    return units;
}

std::vector<std::string> CutProportional(const std::string& bytes, int width, size_t piece = 0,
                                         bool storedBytes = false)
{
    std::vector<std::string> lines;
    ViewCut cut;
    EXPECT_TRUE(BeginViewCut(&cut, width, width, Proportional, nullptr, Collect, &lines, storedBytes));
    size_t step = piece ? piece : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += step)
        CutViewBytes(&cut, (const BYTE*)bytes.data() + at, std::min(step, bytes.size() - at));
    EndViewCut(&cut);
    return lines;
}

struct WrapCase {
    const char* name;
    std::string bytes;
    int width;
    std::vector<std::string> lines;
};

void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << c.name;
}

// Where a line is broken twice, first at W characters and then because it
// is wider than the box, no blank between two words is lost: the blank the
// first break dropped stays between the words it stood between.
const WrapCase wrapCases[] = {
    {"a blank at the last column, then a wider line",
     "WW photocopy/ lease ends in July.",
     20,
     {"WW photocopy/", "lease ends in July."}},
    {"a blank at the last column after a word longer than the line",
     "WWWWWWWWWWWWWWW tail words end.",
     16,
     {"WWWWW", "WWWWWWWWWW", "tail words end."}},
    {"a TAB at the last column stays a TAB",
     "WW photocopy/ lease\tends in July.",
     20,
     {"WW photocopy/", "lease\tends in July."}},
    {"a run of blanks at the wrap: one blank goes with the break, the rest stay",
     "WWWW    next",
     8,
     {"WWWW", "   next"}},
    {"non-ASCII words are carried whole",
     "WW Kopierer/ M\xc3\xbcller endet im Juli.",
     20,
     {"WW Kopierer/", "M\xc3\xbcller endet im", "Juli."}},
    {"one word longer than the line, blanks after it kept",
     "ab abcdefghijklmnopqrstuvwxyz cd",
     12,
     {"ab", "ab", "cd", "ef", "gh", "ij", "kl", "mn", "op", "qrstuvwxyz", "cd"}},
};

class ViewWraps : public ::testing::TestWithParam<WrapCase> {};

TEST_P(ViewWraps, KeepTheBlanksBetweenWords)
{
    const WrapCase& c = GetParam();
    for (size_t piece : {size_t(0), size_t(1), size_t(3)})
        EXPECT_EQ(CutProportional(c.bytes, c.width, piece), c.lines) << c.name << " in pieces of " << piece;
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewWraps, ::testing::ValuesIn(wrapCases));

// Kept in its stored Windows-1252 bytes, a word carried after a blank at the
// last column keeps the blank and its own bytes.
TEST(ViewWrapsStored, TheBlankPutBackKeepsTheBytesApart)
{
    std::vector<std::string> expected = {"WW Kopierer/", "M\xfcller endet im", "Juli."};
    EXPECT_EQ(CutProportional("WW Kopierer/ M\xfcller endet im Juli.", 20, 0, true), expected);
    EXPECT_EQ(CutProportional("WW Kopierer/ M\xfcller endet im Juli.", 20, 1, true), expected);
}

std::vector<std::string> Words(const std::vector<std::string>& lines)
{
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        std::string word;
        for (char c : line + " ") {
            if (c == ' ' || c == '\t') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
    }
    return words;
}

size_t Blanks(const std::vector<std::string>& lines)
{
    size_t n = 0;
    for (const std::string& line : lines)
        for (char c : line) n += c == ' ' || c == '\t';
    return n;
}

// Texts of short words, wide and narrow letters and runs of blanks: the
// viewer's lines hold the same words as a fixed font's (as kov view shows
// them), never two glued together, and a break drops one blank, no more.
TEST(ViewWrapsProgress, TheViewerShowsTheWordsOfTheFixedFont)
{
    unsigned seed = 7;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 200; round++) {
        std::string text;
        size_t textLines = 1;
        for (int w = 0; w < 60; w++) {
            unsigned letters = 1 + next(8);
            for (unsigned k = 0; k < letters; k++) text += next(3) == 0 ? 'W' : (char)('a' + next(26));
            // Runs of blanks every other round.
            unsigned blanks = 1 + (round % 2 && next(4) == 0 ? next(3) : 0);
            text += next(10) == 0 ? std::string("\n") : std::string(blanks, next(5) == 0 ? '\t' : ' ');
            textLines += text.back() == '\n';
        }
        text += "end";
        int width = 12 + (int)next(30);
        std::vector<std::string> viewer = CutProportional(text, width);
        std::vector<std::string> fixed = Cut(text, width, width, 1);
        std::vector<std::string> whole = Cut(text, 1 << 20, 1 << 20, 1);
        EXPECT_EQ(Words(viewer), Words(whole)) << text << " at " << width;
        EXPECT_EQ(Words(fixed), Words(whole)) << text << " at " << width;
        // Between words of single blanks, each line the width made, beyond
        // the text's own, dropped one blank. (A line that a run of blanks
        // begins may be broken at its first blank and leave no line.)
        if (round % 2) continue;
        size_t viewerBreaks = viewer.size() - std::min(viewer.size(), whole.size());
        EXPECT_EQ(Blanks(viewer), Blanks(whole) - viewerBreaks) << text << " at " << width;
    }
}

// Kept in their stored bytes, the lines are cut at the same characters: a
// Windows-1252 text gives its own bytes back, a UTF-8 text the same lines.
TEST(ViewLinesStored, CutAtTheSameCharacters)
{
    // The same characters as utf8 below, one byte each: 0x93 and 0x94 are the curly quotes, 0x80
    // the euro sign, and 0x81 is undefined and becomes U+FFFD. The twelve euro signs take 12 bytes
    // here and 36 in UTF-8, so a cut that counted bytes would fall in different places.
    const std::string ansi =
        "M\xfcller Caf\xe9 \x93"
        "abcdefghij\x94 \x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\r\nx\x81y\n";
    const std::string utf8 =
        "M\xc3\xbcller Caf\xc3\xa9 \xe2\x80\x9c"
        "abcdefghij\xe2\x80\x9d " +
        std::string("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac") +
        "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\r\nx\xef\xbf\xbdy\n";
    // The widths lie on both sides of 11, where cutting a run into W - 10 pieces begins: 5 is
    // below it, 11 gives pieces of 1 and 16 pieces of 6. At 80 the first line, 37 characters long,
    // is not cut at all.
    for (int width : {5, 11, 12, 16, 80}) {
        for (size_t piece : {size_t(0), size_t(1), size_t(3)}) {
            std::vector<std::string> decoded = Cut(ansi, width, width, 1, piece);
            EXPECT_EQ(Cut(utf8, width, width, 1, piece), decoded) << width;
            // UTF-8 is already the form the viewer shows, so asking for stored bytes must change
            // nothing.
            EXPECT_EQ(Cut(utf8, width, width, 1, piece, true), decoded) << width;
            std::vector<std::string> stored = Cut(ansi, width, width, 1, piece, true);
            // An assertion that ends the test, because the loop below indexes decoded by the
            // positions of stored.
            ASSERT_EQ(stored.size(), decoded.size()) << width;
            for (size_t k = 0; k < stored.size(); k++)
                EXPECT_EQ(TextToUtf8(stored[k].data(), stored[k].size()), decoded[k])
                    << width << " line " << k;
        }
    }
}

// However narrow the list box and however wide the characters, every
// character that is kept shows, in order, and no line is longer than W.
TEST(ViewLinesProgress, NoCharacterLostAtAnyWidth)
{
    std::string text;
    // Blanks win where both divisors match, as at 0 and 91. No word is longer than 6 letters, so
    // any run of 11 characters holds a blank or a newline.
    for (int i = 0; i < 2000; i++) text += (i % 7 == 0) ? ' ' : (i % 13 == 0) ? '\n' : (char)('a' + i % 26);
    std::string kept;
    for (char c : text)
        if (c != '\n') kept += c;
    // Each width serves as both W and P. At 100 pixels a character even one letter is wider than
    // every P here but 200, so the cutter has to give up breaking and add the line as it is.
    for (int width : {1, 5, 10, 11, 12, 40, 200}) {
        for (int charWidth : {1, 3, 100}) {
            std::vector<std::string> lines = Cut(text, width, width, charWidth);
            std::string joined;
            for (const std::string& l : lines) {
                // The text is plain ASCII, so bytes and characters count the same.
                EXPECT_LE((int)l.size(), width);
                joined += l;
            }
            // Blanks are left out on both sides, since the cutter drops the blank it breaks at;
            // the letters must all be there, in the same order.
            std::string keptLetters, joinedLetters;
            for (char c : kept)
                if (c != ' ') keptLetters += c;
            for (char c : joined)
                if (c != ' ') joinedLetters += c;
            EXPECT_EQ(joinedLetters, keptLetters) << width << " " << charWidth;
        }
    }
}

}  // namespace
