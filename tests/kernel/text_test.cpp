// The one decoding of stored bytes, and counting and cutting by characters.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/text.h"

namespace {

struct DecodeCase {
    const char* bytes;
    const char* utf8;
};

TEST(TextToUtf8, DecodesValidUtf8AndEveryOtherByteAsWindows1252)
{
    const DecodeCase cases[] = {
        {"Smith", "Smith"},
        {"M\xc3\xbcller", "M\xc3\xbcller"},                    // UTF-8 stays
        {"M\xfcller", "M\xc3\xbcller"},                        // Windows-1252 u umlaut
        {"\x80 5", "\xe2\x82\xac 5"},                          // euro sign
        {"\x93quoted\x94", "\xe2\x80\x9cquoted\xe2\x80\x9d"},  // curly quotes
        {"\x81\x8d\x8f\x90\x9d", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        // Each sequence is judged alone: a string mixing both keeps its UTF-8.
        {"caf\xc3\xa9 caf\xe9", "caf\xc3\xa9 caf\xc3\xa9"},
        // A lead byte without its continuation, an overlong form, a surrogate.
        {"\xc3", "\xc3\x83"},
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // four-byte sequence
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(TextToUtf8(c.bytes), c.utf8) << c.bytes;
    std::string nul = TextToUtf8("a\0\xe9", 3);
    EXPECT_EQ(nul, std::string("a\0\xc3\xa9", 4));
}

TEST(TextToUtf8, EveryByteMapsBackToItselfThroughWindows1252)
{
    for (int b = 0; b < 256; b++) {
        uint32_t code = TextWindows1252Char((unsigned char)b);
        bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        EXPECT_EQ(TextWindows1252Byte(code), undefined ? -1 : b) << b;
    }
    EXPECT_EQ(TextWindows1252Byte(0x4E00), -1);
}

TEST(TextCut, CountsAndCutsByCharactersNeverInsideOne)
{
    const char* text = "a\xc3\x9c\xc3\x9c\xe9z";  // a, U-umlaut twice, Windows-1252 e-acute, z
    size_t length = std::char_traits<char>::length(text);
    EXPECT_EQ(TextCharCount(text, length), 5u);
    EXPECT_EQ(TextCharOffset(text, length, 2), 3u);
    EXPECT_EQ(TextCharOffset(text, length, 9), length);
    EXPECT_EQ(TextCutLength(text, length, 3, 100), 5u);
    EXPECT_EQ(TextCutLength(text, length, 100, 4), 3u);  // byte room ends inside the second
    EXPECT_EQ(TextCutLength(text, length, 100, 6), 6u);
    EXPECT_EQ(TextCutLength(text, length, 0, 100), 0u);
    // Runs of ASCII longer than a word, cut by either limit inside or at
    // their end, and before or after a character of two bytes.
    const struct {
        const char* text;
        size_t chars, bytes, cut;
    } cases[] = {
        {"abcdefghijklmnopqrstu", 12, 100, 12},
        {"abcdefghijklmnopqrstu", 100, 11, 11},
        {"abcdefghijklmnopqrstu", 100, 100, 21},
        {"abcdefghijklmnopqrstu", 21, 21, 21},
        {"abcdefghij\xc3\x9cklmnopq", 11, 100, 12},
        {"abcdefghij\xc3\x9cklmnopq", 100, 11, 10},
        {"abcdefghij\xc3\x9cklmnopq", 13, 100, 14},
        {"abcdefghij\xc3\x9cklmnopq", 100, 0, 0},
        {"\xc3\x9c"
         "abcdefghijklmnop",
         9, 100, 10},
        {"", 5, 5, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextCutLength(c.text, std::char_traits<char>::length(c.text), c.chars, c.bytes), c.cut)
            << c.text << " " << c.chars << " " << c.bytes;
    EXPECT_TRUE(TextIsUtf8("M\xc3\xbcller", 7));
    EXPECT_FALSE(TextIsUtf8("M\xfcller", 6));
}

}  // namespace
