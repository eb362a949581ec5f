// The Add Document dialog's reading of the chosen file: which reader fills
// To, From and Subject, the file's size, and the date: the one the file
// names itself, else its modification time.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "capture/capture.h"
#include "content/content.h"
#include "store/store.h"

namespace {

void EmptyPendingFields()
{
    pendingAdd.to[0] = 0;
    pendingAdd.from[0] = 0;
    pendingAdd.subject[0] = 0;
    pendingAdd.day = 0;
    pendingAdd.month = 0;
    pendingAdd.year = 0;
}

// The first two bytes as a little-endian word; a file too short for them
// gives a word that no reader claims.
unsigned FirstWord(DosStream* file)
{
    BYTE raw[2];
    if (DosSeek(file, 0, SEEK_SET) != 0 || DosRead(file, raw, 2) != 2) return 0;
    return raw[0] | (raw[1] << 8);
}

// A PDF, Office Open XML or OpenDocument file names its own title and
// author: Subject and From come from there, and a PDF may name the day it
// was made (*dated, with it in *date). Such a file is never read for
// header lines, even when its properties cannot be read (damaged,
// encrypted); it is filed as it is, like a Word file. Answers whether the
// file was of such a kind; why its properties could not be read goes into
// `unread`, when given.
bool FillFromProperties(DosStream* file, std::string* unread, struct tm* date, bool* dated)
{
    ContentFields fields;
    if (ReadContentFieldsOfStream(file, &fields) < 0 || !fields.kindKnown) return false;
    if (unread && !fields.reason.empty()) *unread = ContentFailureReason(fields.reason, fields.hostErrno);
    std::snprintf(pendingAdd.to, sizeof pendingAdd.to, "%s", fields.to);
    std::snprintf(pendingAdd.from, sizeof pendingAdd.from, "%s", fields.from);
    std::snprintf(pendingAdd.subject, sizeof pendingAdd.subject, "%s", fields.subject);
    *dated = fields.dated != 0;
    if (*dated) *date = fields.made;
    return true;
}

// Word documents by extension and first word; then the documents that
// carry properties, by their content; then mail files by their marker;
// everything else is read as text, and a file read as text always waits
// for the user. A file read for header lines may name its own date in a
// Date: header, a PDF in its properties: true with it in *date.
bool FillFromReader(DosStream* file, const char* path, struct tm* date, std::string* unread)
{
    bool dated = false;
    if (HasWordExtension(path)) {
        unsigned word = FirstWord(file);
        if (word == WORD1_MAGIC) {
            ReadWord1Fields(file);
            return false;
        }
        if (word == WORD2_MAGIC) {
            ReadWord2Fields(file);
            return false;
        }
    }
    if (FillFromProperties(file, unread, date, &dated)) return dated;
    DosClearError(file);
    if (FirstWord(file) == MAIL_MAGIC) {
        ReadMailFields(file);
        return ReadDateHeader(file, 2, date);
    }
    DosClearError(file);
    DosSeek(file, 0, SEEK_SET);
    ReadTextFields(file);
    pendingAdd.autoAccept = 0;
    return ReadDateHeader(file, 0, date);
}

}  // namespace

void SetPendingDate(const struct tm* date)
{
    pendingAdd.day = (int16_t)date->tm_mday;
    pendingAdd.month = (int16_t)(date->tm_mon + 1);
    pendingAdd.year = (int16_t)date->tm_year;
}

bool HasWordExtension(const char* path)
{
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strchr(name, '.');
    return dot && strcasecmp(dot + 1, "DOC") == 0;
}

AddFileResult ReadOpenAddFileFields(DosStream* file, const char* path, DWORD* size, std::string* unread,
                                    int fromText)
{
    EmptyPendingFields();
    *size = 0;
    if (unread) unread->clear();
    struct tm ownDate;
    bool dated = FillFromReader(file, path, &ownDate, unread);
    int64_t length = DosStreamSize(file);
    *size = length > 0 ? (DWORD)length : 0;

    struct tm modified;
    if (DosStreamFileTime(file, &modified) != 0) {
        EmptyPendingFields();
        pendingAdd.autoAccept = 0;
        return ADD_FILE_NO_DATE;
    }
    // A mail was written when its Date: says, and a PDF made when its
    // creation date says, not when either was saved. A file's time gives
    // way to its text's date, and so does the day a scanner made a PDF: the
    // letter on the scan names the day it was written.
    SetPendingDate(dated ? &ownDate : &modified);
    int textFields = fromText;
    if (dated && (fromText & ADD_TEXT_DATE)) textFields = (fromText & ~ADD_TEXT_DATE) | ADD_TEXT_SCAN_DATE;
    FillFromDocumentText(file, textFields);
    return ADD_FILE_READ;
}

AddFileResult ReadAddFileFields(const char* path, DWORD* size, std::string* unread, int fromText)
{
    EmptyPendingFields();
    *size = 0;
    if (unread) unread->clear();
    if (!DosIsRegularFile(path)) return ADD_FILE_UNOPENED;
    DosStream* file = DosStreamOpen(path, "rb");
    if (!file) return ADD_FILE_UNOPENED;

    AddFileResult result = ReadOpenAddFileFields(file, path, size, unread, fromText);

    if (DosStreamClose(file) != 0) {
        int reason = errno;
        std::snprintf(programState.messageText, sizeof programState.messageText, "Failed to close file ");
        FailureBoxOf(1, STEP_SOURCE_CLOSE, reason, path);
    }
    return result;
}
