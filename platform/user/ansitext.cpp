// The program's texts, which are bytes, in and out of Qt's strings by the one
// decoding of the text layer, and AnsiPrev for stepping back through them.
#include <QString>

#include <cstring>

#include "platform/gdi/qtext.h"
#include "platform/user/user.h"
#include "platform/user/userstate.h"

QByteArray BytesFromText(const QString& shown, const std::string& original)
{
    if (shown == TextFromBytes(original.c_str(), static_cast<int>(original.size())))
        return QByteArray::fromStdString(original);
    return shown.toUtf8();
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
