// The program's texts, which are bytes, in and out of Qt's strings, and
// AnsiPrev for stepping back through them.
#include <QString>

#include <cstring>

#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

bool ValidUtf8(const char* text, int count)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int i = 0;
    while (i < count) {
        unsigned char c = p[i];
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || (more == 1 && c < 0xC2) || i + more >= count) return false;
        for (int k = 1; k <= more; k++)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

} // namespace

QString TextFromBytes(const char* text, int count, bool* latin1)
{
    if (!text || count <= 0) {
        if (latin1) *latin1 = false;
        return QString();
    }
    bool utf8 = ValidUtf8(text, count);
    if (latin1) *latin1 = !utf8;
    return utf8 ? QString::fromUtf8(text, count) : QString::fromLatin1(text, count);
}

QString TextFromBytes(const char* text, bool* latin1)
{
    return TextFromBytes(text, text ? static_cast<int>(std::strlen(text)) : 0, latin1);
}

QByteArray BytesFromText(const QString& text, bool latin1)
{
    if (latin1) {
        bool fits = true;
        for (QChar c : text)
            if (c.unicode() > 0xFF) fits = false;
        if (fits) return text.toLatin1();
    }
    return text.toUtf8();
}

int CopyTextOut(const QByteArray& text, char* buffer, int room)
{
    if (!buffer || room <= 0) return 0;
    int count = text.size() < room - 1 ? static_cast<int>(text.size()) : room - 1;
    // Never cut a UTF-8 character in two: back off to its first byte.
    if (count < text.size() && count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80) {
        int start = count;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) start--;
        unsigned char lead = static_cast<unsigned char>(text[start]);
        if (lead >= 0xC0) count = start;
    }
    std::memcpy(buffer, text.constData(), count);
    buffer[count] = 0;
    return count;
}

LPSTR AnsiPrev(LPCSTR text, LPCSTR current)
{
    if (!text || !current || current <= text) return const_cast<LPSTR>(text);
    return const_cast<LPSTR>(current - 1);
}
