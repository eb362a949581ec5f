// The program's texts, which are bytes, in and out of Qt's strings by the one
// decoding of the text layer, and AnsiPrev for stepping back through them.
#include <QString>

#include <cstring>

#include "platform/gdi/qtext.h"
#include "platform/kernel/text.h"
#include "platform/user/user.h"
#include "platform/user/userstate.h"

// The bytes of the original whose characters show as the first `units`
// UTF-16 units of its text; -1 when no character ends there.
int OriginalBytesOf(const std::string& original, qsizetype units)
{
    size_t at = 0;
    qsizetype shown = 0;
    while (shown < units && at < original.size()) {
        size_t n = TextCharLength(original.data() + at, original.size() - at);
        shown += TextFromBytes(original.data() + at, static_cast<int>(n)).size();
        at += n;
    }
    return shown == units ? static_cast<int>(at) : -1;
}

QByteArray BytesFromText(const QString& shown, const std::string& original)
{
    QString text = TextFromBytes(original.c_str(), static_cast<int>(original.size()));
    if (shown == text) return QByteArray::fromStdString(original);
    // A start of the original, as a limit leaves it, keeps its bytes too.
    if (text.startsWith(shown)) {
        int bytes = OriginalBytesOf(original, shown.size());
        if (bytes >= 0) return QByteArray(original.data(), bytes);
    }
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
