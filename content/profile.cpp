// The document text's keys of [KOV] in WIN.INI: OcrLanguages (Tesseract's
// language names joined by "+", as eng+deu), TextCacheMiB (the bound of
// the cache) and the bounds of the budget of one document's text.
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

// A whole number from `least`, at most `largest`; any other value leaves
// *value as it was.
void ReadNumber(const char* key, long least, long largest, long* value)
{
    char text[64];
    GetProfileString("KOV", key, "", text, sizeof text);
    char* end = nullptr;
    long n = strtol(text, &end, 10);
    if (end != text && *end == 0 && n >= least) *value = n > largest ? largest : n;
}

void ReadBudget(TextBudget* budget)
{
    // The largest values taken stay far from what an int of pages or a
    // product of pixels can hold.
    ReadNumber("TextMaxPages", 1, 1000000, &budget->maxPages);
    ReadNumber("TextMaxMegapixels", 1, 100000, &budget->maxMegapixels);
    ReadNumber("TextMaxSeconds", 1, 1000000, &budget->maxSeconds);
    ReadNumber("TextMaxMiB", 1, 1L << 20, &budget->maxTextMiB);
    ReadNumber("TextMaxTotalMiB", 1, 1L << 20, &budget->maxTotalTextMiB);
}

}  // namespace

TextOptions ProfileTextOptions()
{
    TextOptions options;
    char value[256];
    GetProfileString("KOV", "OcrLanguages", CONTENT_DEFAULT_OCR, value, sizeof value);
    if (SoundLanguages(value)) options.ocrLanguages = value;
    ReadNumber("TextCacheMiB", 0, kLargestCacheMiB, &options.cacheMiB);
    ReadBudget(&options.budget);
    return options;
}
