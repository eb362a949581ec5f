// To, From and Subject from a document's own properties, for the kinds
// that carry them: PDF, Office Open XML and OpenDocument.
#include <cstring>

#include "content/contentint.h"
#include "platform/dos/dos.h"

namespace {

void EmptyFields(ContentFields* fields, ContentKind kind)
{
    fields->kind = kind;
    fields->kindKnown = 0;
    fields->found = 0;
    fields->reason.clear();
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
        read = kind == KIND_PDF ? ReadPdfFields(bytes, size, &title, &author, &fields->reason)
                                : ReadZipFields(bytes, size, kind, &title, &author, &fields->reason);
    } catch (...) {
        fields->reason = "out of memory";
    }
    if (!read) return 0;
    // None of these formats names a recipient, so To stays empty.
    CopyField(fields->subject, sizeof fields->subject, title);
    CopyField(fields->from, sizeof fields->from, author);
    fields->found = fields->subject[0] != 0 || fields->from[0] != 0;
    return fields->found;
}

int ReadContentFieldsOfFile(const char* path, ContentFields* fields)
{
    EmptyFields(fields, KIND_OTHER);
    DosStream* s = DosStreamOpen(path, "rb");
    if (!s) return -1;
    int64_t size = DosStreamSize(s);
    std::string bytes;
    if (size > 0) {
        bytes.resize((size_t)size);
        bytes.resize(DosRead(s, &bytes[0], (size_t)size));
    }
    int failed = DosError(s);
    DosStreamClose(s);
    if (size < 0 || failed) return -1;
    return ReadContentFields((const unsigned char*)bytes.data(), bytes.size(), fields);
}
