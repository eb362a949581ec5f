// UTF-8 helpers of the readers: the code units Poppler hands back, and the
// cutting of a value to the room of an index field.
#include "content/contentint.h"

void AppendUtf8(std::string* out, unsigned long c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out->push_back((char)c);
    } else if (c < 0x800) {
        out->push_back((char)(0xC0 | (c >> 6)));
        out->push_back((char)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back((char)(0xE0 | (c >> 12)));
        out->push_back((char)(0x80 | ((c >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (c & 0x3F)));
    } else {
        out->push_back((char)(0xF0 | (c >> 18)));
        out->push_back((char)(0x80 | ((c >> 12) & 0x3F)));
        out->push_back((char)(0x80 | ((c >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (c & 0x3F)));
    }
}

std::string Utf16ToUtf8(const unsigned short* units, size_t count)
{
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; i++) {
        unsigned long c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            i++;
        }
        AppendUtf8(&out, c);
    }
    return out;
}

void CopyField(char* room, size_t roomSize, const std::string& value)
{
    std::string v;
    for (char ch : value) v.push_back(ch == '\n' || ch == '\r' || ch == '\t' ? ' ' : ch);
    size_t b = v.find_first_not_of(' ');
    size_t e = v.find_last_not_of(' ');
    v = b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
    size_t n = v.size() < roomSize - 1 ? v.size() : roomSize - 1;
    // Never end inside a character: step back over continuation bytes to
    // the lead byte, and drop that character if it does not fit whole.
    if (n < v.size()) {
        while (n > 0 && ((unsigned char)v[n] & 0xC0) == 0x80) n--;
    }
    v.copy(room, n);
    room[n] = 0;
}

namespace {

// The length of the well-formed character at s[i], 0 when none begins there.
size_t CharacterLength(const unsigned char* s, size_t i, size_t n)
{
    unsigned char c = s[i];
    if (c < 0x80) return 1;
    size_t more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    if (more == 0 || n - i - 1 < more) return 0;
    for (size_t k = 1; k <= more; k++)
        if ((s[i + k] & 0xC0) != 0x80) return 0;
    unsigned char d = s[i + 1];
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) ||
        (c == 0xF4 && d > 0x8F))
        return 0;
    return more + 1;
}

}  // namespace

bool IsWellFormedUtf8(const char* bytes, size_t n)
{
    const unsigned char* s = (const unsigned char*)bytes;
    for (size_t i = 0; i < n;) {
        size_t length = CharacterLength(s, i, n);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string WellFormedUtf8(const char* bytes, size_t n)
{
    const unsigned char* s = (const unsigned char*)bytes;
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        size_t length = CharacterLength(s, i, n);
        if (length == 0) {
            AppendUtf8(&out, 0xFFFD);
            i++;
        } else {
            out.append(bytes + i, length);
            i += length;
        }
    }
    return out;
}
