// RFC 2047 encoded words in header values ("=?UTF-8?B?...?=",
// "=?ISO-8859-1?Q?...?="), as mail programs write text that is not ASCII:
// decoded to UTF-8 through iconv, the C library's own charset converter.
#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "capture/capture.h"

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Padding '=' gives -1 here as well, so DecodeB has to test for it before calling.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Bytes go onto `out` as they are decoded, so after false it may hold part of the word; DecodeWord
// passes a scratch string and drops it then.
bool DecodeQ(const char* text, size_t length, std::string* out)
{
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '_') {
            out->push_back(' ');
        } else if (text[i] == '=') {
            // Both hex digits must lie within `length`, since the text runs on into the closing
            // "?=": "=41" passes and gives 'A', while "=4" at the end refuses the word.
            if (i + 2 >= length) return false;
            int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return false;
            out->push_back((char)(high * 16 + low));
            i += 2;
        } else {
            out->push_back(text[i]);
        }
    }
    return true;
}

bool DecodeB(const char* text, size_t length, std::string* out)
{
    unsigned bits = 0;
    int held = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '=') break;
        int value = Base64Value(text[i]);
        if (value < 0) return false;
        // `held` counts the low bits of `bits` not yet written. For "QUI=" the values are 16, 20
        // and 8: after the second, 12 bits are held and 65 ('A') goes out, leaving 4; after the
        // third, 10 are held and 66 ('B') goes out. The last 2 bits are dropped at the '='.
        bits = (bits << 6) | (unsigned)value;
        held += 6;
        if (held >= 8) {
            held -= 8;
            out->push_back((char)((bits >> held) & 0xFF));
        }
    }
    return true;
}

// The bytes of a charset as UTF-8; false when iconv knows no such charset or
// the bytes are not of it.
bool ToUtf8(const char* charset, const std::string& bytes, std::string* out)
{
    if (strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "US-ASCII") == 0) {
        out->append(bytes);
        return true;
    }
    iconv_t converter = iconv_open("UTF-8", charset);
    if (converter == (iconv_t)-1) return false;
    // Four UTF-8 bytes of room for each input byte; should iconv still run out, it fails and the
    // word is refused.
    std::string result(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* to = &result[0];
    size_t outLeft = result.size();
    size_t done = iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    if (done == (size_t)-1) return false;
    // iconv lowers outLeft by what it writes, so this cuts off the unused zero bytes.
    result.resize(result.size() - outLeft);
    out->append(result);
    return true;
}

// The encoded word at text[0] ("=?charset?E?text?=", charset without an
// RFC 2231 language), decoded onto `out`; its length, 0 when it is none.
size_t DecodeWord(const char* text, std::string* out)
{
    if (text[0] != '=' || text[1] != '?') return 0;
    const char* charset = text + 2;
    const char* q1 = std::strchr(charset, '?');
    // q1[1] is tested first so that q1[2] is never read past the terminator.
    if (!q1 || q1 == charset || !q1[1] || q1[2] != '?') return 0;
    char encoding = q1[1];
    const char* body = q1 + 3;
    // The search starts after the third '?', so in "=?UTF-8?Q?=41?=" that '?' and the '=' of "=41"
    // are not taken for the end.
    const char* end = std::strstr(body, "?=");
    if (!end) return 0;
    std::string name(charset, (size_t)(q1 - charset));
    size_t star = name.find('*');
    if (star != std::string::npos) name.resize(star);
    for (const char* p = body; p < end; p++)
        if (*p == ' ' || *p == '\t') return 0;
    std::string bytes;
    bool decoded = (encoding == 'B' || encoding == 'b')   ? DecodeB(body, (size_t)(end - body), &bytes)
                   : (encoding == 'Q' || encoding == 'q') ? DecodeQ(body, (size_t)(end - body), &bytes)
                                                          : false;
    // `out` is touched only once both steps succeed.
    if (!decoded || !ToUtf8(name.c_str(), bytes, out)) return 0;
    return (size_t)(end + 2 - text);
}

}  // namespace

void DecodeEncodedWords(const char* value, std::string* out)
{
    out->clear();
    const char* p = value;
    bool lastWasWord = false;
    while (*p) {
        // Blanks between two encoded words belong to neither.
        size_t blanks = std::strspn(p, " \t");
        // If no word decodes here, the blanks are copied below like other text.
        if (lastWasWord && blanks && p[blanks] == '=') {
            std::string word;
            size_t used = DecodeWord(p + blanks, &word);
            if (used) {
                out->append(word);
                p += blanks + used;
                continue;
            }
        }
        std::string word;
        size_t used = DecodeWord(p, &word);
        if (used) {
            out->append(word);
            p += used;
            lastWasWord = true;
            continue;
        }
        // A refused word loses only its first byte to this copy, and the search resumes at the
        // next one.
        out->push_back(*p++);
        lastWasWord = false;
    }
}
