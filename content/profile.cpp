// The document text's keys of [KOV] in WIN.INI: OcrLanguages (Tesseract's
// language names joined by "+", as eng+deu) and TextCacheMiB (the bound of
// the cache).
#include <cctype>
#include <cstdlib>

#include "content/content.h"
#include "platform/kernel/kernel.h"

namespace {

// The largest bound taken: 1 TiB of text is more than any folder makes.
const long kLargestCacheMiB = 1L << 20;

// Language names are letters, digits and "_" (chi_sim), joined by "+"; any
// other value (a path, a blank) would send Tesseract looking elsewhere for
// its data, so it is not taken.
bool SoundLanguages(const char* text)
{
    if (!*text) return false;
    bool afterPlus = true;
    for (const char* p = text; *p; p++) {
        if (*p == '+') {
            if (afterPlus) return false;
            afterPlus = true;
        } else if (isalnum((unsigned char)*p) || *p == '_') {
            afterPlus = false;
        } else {
            return false;
        }
    }
    return !afterPlus;
}

}  // namespace

TextOptions ProfileTextOptions()
{
    TextOptions options;
    char value[256];
    GetProfileString("KOV", "OcrLanguages", CONTENT_DEFAULT_OCR, value, sizeof value);
    if (SoundLanguages(value)) options.ocrLanguages = value;
    GetProfileString("KOV", "TextCacheMiB", "", value, sizeof value);
    char* end = nullptr;
    long mib = strtol(value, &end, 10);
    if (end != value && *end == 0 && mib >= 0)
        options.cacheMiB = mib > kLargestCacheMiB ? kLargestCacheMiB : mib;
    return options;
}
