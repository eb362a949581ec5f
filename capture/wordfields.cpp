// To, From and Subject from the block of associated strings that Word 1 and
// Word 2 documents carry: a 16-bit byte count, then strings of one length byte
// and that many bytes of text. Both versions keep the title as the 3rd string,
// the subject as the 4th and the author as the 7th; they differ only in where
// the block's position is stored.
#include <cstdio>

#include "capture/capture.h"
#include "store/store.h"

namespace {

const int TO_WIDTH = 20;
const int FROM_WIDTH = 20;
const int SUBJECT_WIDTH = 40;

// Passes over n bytes by reading them, so the position only moves forward
// and a string cut short by the end of the file simply ends there.
void SkipBytes(DosStream* file, int n)
{
    BYTE scratch[256];
    while (n > 0) {
        int step = n < (int)sizeof scratch ? n : (int)sizeof scratch;
        if ((int)DosRead(file, scratch, step) != step) return;
        n -= step;
    }
}

void SkipString(DosStream* file)
{
    int length = DosGetc(file);
    if (length > 0) SkipBytes(file, length);
}

// The next string into `field`: its first `width` bytes, terminated; a length
// that cannot be read counts as an empty string.
void TakeString(DosStream* file, char* field, int width)
{
    field[0] = 0;
    int length = DosGetc(file);
    if (length <= 0) return;
    int take = length < width ? length : width;
    size_t got = DosRead(file, field, take);
    field[got] = 0;
    if ((int)got == take) SkipBytes(file, length - take);
}

void ReadWordStrings(DosStream* file, long blockPosOffset)
{
    pendingAdd.to[0] = 0;
    pendingAdd.from[0] = 0;
    pendingAdd.subject[0] = 0;

    BYTE raw[4];
    if (DosSeek(file, blockPosOffset, SEEK_SET) != 0 || DosRead(file, raw, 4) != 4) return;
    DWORD blockPos = raw[0] | (raw[1] << 8) | (raw[2] << 16) | ((DWORD)raw[3] << 24);
    if (DosSeek(file, (int64_t)blockPos, SEEK_SET) != 0) return;

    SkipBytes(file, 2);
    SkipString(file);
    SkipString(file);
    TakeString(file, pendingAdd.to, TO_WIDTH);
    TakeString(file, pendingAdd.subject, SUBJECT_WIDTH);
    SkipString(file);
    SkipString(file);
    TakeString(file, pendingAdd.from, FROM_WIDTH);
}

}  // namespace

void ReadWord1Fields(DosStream* file)
{
    ReadWordStrings(file, WORD1_BLOCK_POS_OFFSET);
}

// The block begins with its 16-bit byte count here too; skipping both of its
// bytes keeps the strings in step however long the block is.
void ReadWord2Fields(DosStream* file)
{
    ReadWordStrings(file, WORD2_BLOCK_POS_OFFSET);
}
