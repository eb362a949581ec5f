// The default printer as WIN.INI's [windows] "device" value names it.
#include <cstring>

#include "print/print.h"

namespace {

// The next piece of `text` from *at: its leading delimiters skipped, then up
// to the next delimiter. false when only delimiters are left.
bool NextPiece(const char* text, size_t* at, const char* delimiters, char* piece)
{
    size_t i = *at;
    i += std::strspn(text + i, delimiters);
    size_t n = std::strcspn(text + i, delimiters);
    if (n == 0) return false;
    if (n > DEVICE_VALUE_ROOM - 1) n = DEVICE_VALUE_ROOM - 1;
    std::memcpy(piece, text + i, n);
    piece[n] = 0;
    i += std::strcspn(text + i, delimiters);
    if (text[i]) i++;
    *at = i;
    return true;
}

}  // namespace

bool SplitDeviceValue(const char* value, char* device, char* driver, char* port)
{
    device[0] = 0;
    driver[0] = 0;
    port[0] = 0;
    size_t at = 0;
    return NextPiece(value, &at, ",", device) && NextPiece(value, &at, ", ", driver) &&
           NextPiece(value, &at, ", ", port);
}
