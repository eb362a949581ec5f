// To, From and Subject from a document's own properties, for the kinds
// that carry them: PDF, Office Open XML and OpenDocument.
#include <cerrno>
#include <cstring>

#include "content/readers.h"
#include "platform/dos/dos.h"

namespace {

void EmptyFields(ContentFields* fields, ContentKind kind)
{
    fields->kind = kind;
    fields->kindKnown = 0;
    fields->found = 0;
    fields->reason.clear();
    fields->failure = TEXT_FAILURE_NONE;
    fields->hostErrno = 0;
    fields->to[0] = fields->from[0] = fields->subject[0] = 0;
}

}  // namespace

int ReadContentFields(const unsigned char* bytes, size_t size, ContentFields* fields)
{
    ContentKind kind = ContentKindOf(bytes, size);
    EmptyFields(fields, kind);
    if (kind != KIND_PDF && kind != KIND_OOXML && kind != KIND_ODF) return 0;
    fields->kindKnown = 1;
    std::string title, author;
    int read = 0;
    try {
        const ContentReaders* readers = LoadContentReaders(&fields->reason);
        if (!readers) {
            fields->failure = TEXT_FAILURE_READERS;
            return 0;
        }
        int* failure = &fields->failure;
        std::string* reason = &fields->reason;
        read = kind == KIND_PDF ? readers->readPdfFields(bytes, size, &title, &author, failure, reason)
                                : readers->readZipFields(bytes, size, kind, &title, &author, failure, reason);
    } catch (...) {
        fields->failure = TEXT_FAILURE_MEMORY;
        fields->reason = "out of memory";
    }
    if (!read) return 0;
    // None of these formats names a recipient, so To stays empty.
    CopyField(fields->subject, sizeof fields->subject, title);
    CopyField(fields->from, sizeof fields->from, author);
    fields->found = fields->subject[0] != 0 || fields->from[0] != 0;
    return fields->found;
}

namespace {

// The stream could not be read: the host's reason is noted.
int Unread(ContentFields* fields)
{
    fields->failure = TEXT_FAILURE_UNREAD;
    fields->hostErrno = errno ? errno : EIO;
    fields->reason = "unreadable";
    return -1;
}

}  // namespace

int ReadContentFieldsOfStream(DosStream* file, ContentFields* fields)
{
    EmptyFields(fields, KIND_OTHER);
    // Only a PDF or a zip can be a kind with properties: any other file is
    // passed over after its first bytes, however large it is.
    unsigned char head[1024];
    if (DosSeek(file, 0, SEEK_SET) != 0) return Unread(fields);
    size_t got = DosRead(file, head, sizeof head);
    if (DosError(file)) return Unread(fields);
    ContentKind guess = ContentKindOf(head, got);
    bool zip = got >= 4 && memcmp(head, "PK\x03\x04", 4) == 0;
    if (guess != KIND_PDF && !zip) {
        fields->kind = guess;
        return 0;
    }
    int64_t size = DosStreamSize(file);
    if (size < 0 || DosSeek(file, 0, SEEK_SET) != 0) return Unread(fields);
    std::string bytes;
    try {
        bytes.resize((size_t)size);
    } catch (...) {
        fields->kind = guess;
        fields->kindKnown = 1;
        fields->failure = TEXT_FAILURE_MEMORY;
        fields->reason = "out of memory";
        return 0;
    }
    if (size > 0) bytes.resize(DosRead(file, &bytes[0], (size_t)size));
    if (DosError(file)) return Unread(fields);
    return ReadContentFields((const unsigned char*)bytes.data(), bytes.size(), fields);
}

int ReadContentFieldsOfFile(const char* path, ContentFields* fields)
{
    EmptyFields(fields, KIND_OTHER);
    DosStream* s = DosStreamOpen(path, "rb");
    if (!s) return Unread(fields);
    int result = ReadContentFieldsOfStream(s, fields);
    DosStreamClose(s);
    return result;
}
