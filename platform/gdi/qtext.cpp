// The one decoding of stored and host bytes, as a QString.
#include "platform/gdi/qtext.h"

#include <cstring>

#include "platform/kernel/text.h"

QString TextFromBytes(const char* text, int count)
{
    if (!text || count <= 0) return QString();
    if (TextIsUtf8(text, static_cast<size_t>(count))) return QString::fromUtf8(text, count);
    return QString::fromStdString(TextToUtf8(text, static_cast<size_t>(count)));
}

QString TextFromBytes(const char* text)
{
    return TextFromBytes(text, text ? static_cast<int>(std::strlen(text)) : 0);
}
