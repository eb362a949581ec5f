// The records of a folder file: the FolderHeader and the IndexEntry, read and
// written little-endian through the folder stream, and the stored forms of the
// text fields and of the file name.
#include <cstdio>
#include <cstring>

#include "platform/kernel/text.h"
#include "store/bytes.h"
#include "store/store.h"

namespace {

// The name without its directory: after the last "/" or "\".
const char* LastComponent(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

// Copies `length` characters of a name into the stored form, a blank as "_":
// blanks separate base and extension there, so a blank inside the name would
// cut it short on the way back.
void CopyNamePart(char* to, const char* from, size_t length)
{
    for (size_t i = 0; i < length; i++) to[i] = from[i] == ' ' ? '_' : from[i];
}

}  // namespace

int ReadFolderHeader(DosStream* s, FolderHeader* h)
{
    BYTE b[15];
    if (DosSeek(s, 0, SEEK_SET) != 0) return -1;
    if (DosRead(s, b, sizeof b) != sizeof b) return -1;
    h->version = Get16(b);
    h->firstBlockPos = Get32(b + 2);
    h->slotsPerBlock = Get16(b + 6);
    h->createdYear = b[8];
    h->createdMonth = b[9];
    h->createdDay = b[10];
    h->lastDocId = Get16(b + POS_LAST_DOC_ID);
    return 0;
}

int WriteFolderHeaderRecord(DosStream* s, const FolderHeader* h)
{
    BYTE b[FOLDER_HEADER_SIZE];
    std::memset(b, 0, sizeof b);
    Put16(b, h->version);
    Put32(b + 2, h->firstBlockPos);
    Put16(b + 6, h->slotsPerBlock);
    b[8] = h->createdYear;
    b[9] = h->createdMonth;
    b[10] = h->createdDay;
    Put16(b + POS_LAST_DOC_ID, h->lastDocId);
    if (DosWrite(s, b, sizeof b) != sizeof b) return -1;
    return DosError(s) ? -1 : 0;
}

void DecodeIndexEntry(const BYTE* b, IndexEntry* e)
{
    e->docId = Get16(b + AT_DOC_ID);
    e->dataPos = Get32(b + AT_DATA_POS);
    std::memcpy(e->to, b + AT_TO, sizeof e->to);
    std::memcpy(e->from, b + AT_FROM, sizeof e->from);
    std::memcpy(e->subject, b + AT_SUBJECT, sizeof e->subject);
    e->year = b[AT_YEAR];
    e->month = b[AT_MONTH];
    e->day = b[AT_DAY];
    std::memcpy(e->fileName, b + AT_FILE_NAME, sizeof e->fileName);
    e->size = Get32(b + AT_SIZE);
    e->flags = Get16(b + AT_FLAGS);
}

void EncodeIndexEntry(const IndexEntry* e, BYTE* b)
{
    Put16(b + AT_DOC_ID, e->docId);
    Put32(b + AT_DATA_POS, e->dataPos);
    std::memcpy(b + AT_TO, e->to, sizeof e->to);
    std::memcpy(b + AT_FROM, e->from, sizeof e->from);
    std::memcpy(b + AT_SUBJECT, e->subject, sizeof e->subject);
    b[AT_YEAR] = e->year;
    b[AT_MONTH] = e->month;
    b[AT_DAY] = e->day;
    std::memcpy(b + AT_FILE_NAME, e->fileName, sizeof e->fileName);
    Put32(b + AT_SIZE, e->size);
    Put16(b + AT_FLAGS, e->flags);
}

int WriteIndexEntryRecord(DosStream* s, const IndexEntry* e)
{
    BYTE b[INDEX_ENTRY_USED];
    EncodeIndexEntry(e, b);
    if (DosWrite(s, b, sizeof b) != sizeof b) return -1;
    return DosError(s) ? -1 : 0;
}

void StoreTextField(char* field, int width, const char* text)
{
    int length = (int)strnlen(text, (size_t)width - 1);
    std::memcpy(field, text, (size_t)length);
    field[length] = 0;
    std::memset(field + length + 1, ' ', (size_t)(width - length - 1));
}

// The stored name keeps 8 bytes of base and the extension behind them.
// A base of more than 8 is cut to 8 and followed by the text after the last
// ".", so that the extension survives extraction. Both are cut at a
// character boundary (the text layer's rule), never inside a UTF-8 character.
void BuildStoredFileName(const char* path, char stored[12])
{
    const char* name = LastComponent(path);
    while (*name == '.') name++;
    const char* dot = std::strchr(name, '.');
    size_t baseLength = dot ? (size_t)(dot - name) : std::strlen(name);
    const char* extension = dot ? dot + 1 : "";
    if (baseLength > 8) {
        const char* lastDot = std::strrchr(name, '.');
        extension = lastDot ? lastDot + 1 : "";
        baseLength = TextCutLength(name, baseLength, 8, 8);
    }
    std::memset(stored, ' ', 12);
    CopyNamePart(stored, name, baseLength);
    CopyNamePart(stored + 8, extension, TextCutLength(extension, std::strlen(extension), 4, 4));
}
