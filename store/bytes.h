// Little-endian integers in bytes read from or written to a folder file.
// Internal to store/.
#pragma once

#include "platform/win.h"
#include "store/store.h"

inline WORD Get16(const BYTE* b)
{
    return (WORD)(b[0] | (b[1] << 8));
}

inline DWORD Get32(const BYTE* b)
{
    return (DWORD)b[0] | ((DWORD)b[1] << 8) | ((DWORD)b[2] << 16) | ((DWORD)b[3] << 24);
}

inline void Put16(BYTE* b, WORD v)
{
    b[0] = (BYTE)(v & 0xFF);
    b[1] = (BYTE)(v >> 8);
}

inline void Put32(BYTE* b, DWORD v)
{
    for (int i = 0; i < 4; i++) b[i] = (BYTE)((v >> (8 * i)) & 0xFF);
}

// The offsets of the IndexEntry's fields in its slot.
enum EntryOffset {
    AT_DOC_ID = 0,
    AT_DATA_POS = 2,
    AT_TO = 6,
    AT_FROM = 26,
    AT_SUBJECT = 46,
    AT_YEAR = 86,
    AT_MONTH = 87,
    AT_DAY = 88,
    AT_FILE_NAME = 89,
    AT_SIZE = 101,
    AT_FLAGS = ENTRY_FLAGS_OFFSET
};
