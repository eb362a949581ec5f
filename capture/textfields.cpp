// The date and Subject of a document being added, from its text, where its
// file time is all the readers found: a scan is dated by the day it was
// scanned, but the letter on it names the day it was written, and often
// what it is about.
#include <vector>

#include "capture/capture.h"
#include "content/content.h"
#include "store/store.h"

namespace {

// The Add waits for the text: a letter's date and subject stand on its
// first pages, and a long scan is read whole later, behind the window's
// back. A text cut here is cached under this budget alone, so the whole
// text is still made when it is first asked for.
const long ADD_TEXT_PAGES = 3;
const long ADD_TEXT_SECONDS = 60;
// A document larger than this is not read into memory for its text here.
const int64_t ADD_TEXT_MAX_BYTES = 256LL << 20;
// Enough of a file to tell a PDF or an image by its first bytes.
const size_t KIND_HEAD = 1024;

bool IsTextFieldsKind(ContentKind kind)
{
    return kind == KIND_PDF || kind == KIND_TIFF || kind == KIND_PNG || kind == KIND_JPEG;
}

ContentKind HeadKind(DosStream* file)
{
    unsigned char head[KIND_HEAD];
    DosClearError(file);
    if (DosSeek(file, 0, SEEK_SET) != 0) return KIND_OTHER;
    size_t n = DosRead(file, head, sizeof head);
    return ContentKindOf(head, n);
}

bool ReadWhole(DosStream* file, std::vector<unsigned char>* bytes)
{
    int64_t size = DosStreamSize(file);
    if (size <= 0 || size > ADD_TEXT_MAX_BYTES) return false;
    bytes->resize((size_t)size);
    DosClearError(file);
    return DosSeek(file, 0, SEEK_SET) == 0 && DosRead(file, bytes->data(), bytes->size()) == bytes->size();
}

DocumentText AddText(const std::vector<unsigned char>& bytes)
{
    TextOptions options = ProfileTextOptions();
    if (options.budget.maxPages > ADD_TEXT_PAGES) options.budget.maxPages = ADD_TEXT_PAGES;
    if (options.budget.maxSeconds > ADD_TEXT_SECONDS) options.budget.maxSeconds = ADD_TEXT_SECONDS;
    return CachedDocumentText(bytes.data(), bytes.size(), options);
}

bool SubjectBlank()
{
    for (const char* p = pendingAdd.subject; *p; p++)
        if (*p != ' ') return false;
    return true;
}

}  // namespace

void FillFromDocumentText(DosStream* file, int fields)
{
    if (fields == ADD_TEXT_NONE) return;
    ContentKind kind = HeadKind(file);
    std::vector<unsigned char> bytes;
    if (!IsTextFieldsKind(kind) || !ReadWhole(file, &bytes)) return;
    DocumentText made = AddText(bytes);
    if (made.status != TEXT_MADE) return;
    // A PDF made by a program names its title in its properties, or has
    // none worth guessing; a scan's text is all there is.
    bool scan = kind != KIND_PDF || made.ocr;
    bool dateWanted = (fields & ADD_TEXT_DATE) || ((fields & ADD_TEXT_SCAN_DATE) && scan);
    struct tm date;
    if (dateWanted && FindTextDate(made.text.data(), made.text.size(), LocalTextDateRules(), &date))
        SetPendingDate(&date);
    if ((fields & ADD_TEXT_SUBJECT) && scan && SubjectBlank())
        FindTextTitle(made.text.data(), made.text.size(), pendingAdd.subject, CONTENT_SUBJECT_ROOM);
}

bool HasTextFields(const char* path)
{
    // A FIFO or a device would block the open, or never end.
    if (!DosIsRegularFile(path)) return false;
    DosStream* file = DosStreamOpen(path, "rb");
    if (!file) return false;
    bool known = IsTextFieldsKind(HeadKind(file));
    DosStreamClose(file);
    return known;
}
