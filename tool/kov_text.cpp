// The one rule by which kov shows stored bytes: a valid UTF-8 sequence is that
// character, every other byte its Windows-1252 character.
#include <cstdint>
#include <string>

#include "tool/kov.h"

namespace {

// The characters of codes 128 to 159 in Windows-1252; the five codes it leaves
// undefined stand for the C1 control of the same number, as the platform's
// fonts take them. Codes 160 to 255 are Latin-1, code for code.
const uint16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of the valid UTF-8 sequence at `p` (at most `left` bytes), 0
// when there is none: no overlong form, no surrogate, nothing past U+10FFFF.
size_t Utf8Length(const unsigned char* p, size_t left)
{
    unsigned char b = p[0];
    size_t length;
    uint32_t low = 0;
    if (b >= 0xC2 && b <= 0xDF) length = 2, low = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) length = 3, low = 0x800;
    else if (b >= 0xF0 && b <= 0xF4) length = 4, low = 0x10000;
    else return 0;
    if (left < length) return 0;
    uint32_t code = b & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void AppendUtf8(uint32_t code, std::string* out)
{
    if (code < 0x80) {
        out->push_back((char)code);
    } else if (code < 0x800) {
        out->push_back((char)(0xC0 | (code >> 6)));
        out->push_back((char)(0x80 | (code & 0x3F)));
    } else {
        out->push_back((char)(0xE0 | (code >> 12)));
        out->push_back((char)(0x80 | ((code >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (code & 0x3F)));
    }
}

}  // namespace

void KovDecodeText(const char* bytes, size_t length, std::string* out)
{
    const unsigned char* p = (const unsigned char*)bytes;
    for (size_t i = 0; i < length;) {
        if (p[i] < 0x80) {
            out->push_back((char)p[i++]);
            continue;
        }
        size_t sequence = Utf8Length(p + i, length - i);
        if (sequence) {
            out->append(bytes + i, sequence);
            i += sequence;
            continue;
        }
        AppendUtf8(p[i] < 0xA0 ? windows1252High[p[i] - 0x80] : p[i], out);
        i++;
    }
}
