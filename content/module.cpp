// The one export of the readers' library: its table, and the one choice of
// reader by kind.
#include "content/readers.h"

namespace {

// Starts the document's budget once; whatever is nested in it is read through MakeTextWithin on
// what is left.
void MakeText(const unsigned char* bytes, size_t size, ContentKind kind, ContentKindRoutine kindOf,
              const TextOptions& options, DocumentText* out)
{
    TextWork work = StartTextWork(options);
    MakeTextWithin(bytes, size, kind, kindOf, options, work, out);
}

ContentCounts Counts()
{
    // Three separate loads: counts taken while other threads read may not belong to one moment.
    return ContentCounts{contentPdfLoads.load(), contentZipOpens.load(), contentOcrImages.load()};
}

// Filled by position, so the entries must keep the order in which ContentReaders declares its
// members.
const ContentReaders readers = {
    CONTENT_READERS_VERSION,
    sizeof(ContentReaders),
    ReadPdfFields,
    ReadZipFields,
    MakeText,
    Counts,
    CountPages,
    DrawPage,
};

}  // namespace

// Mail reading calls back here for an attached document, with textCap lowered by the text already
// made: 100 with 30 used leaves 70.
void MakeTextWithin(const unsigned char* bytes, size_t size, ContentKind kind, ContentKindRoutine kindOf,
                    const TextOptions& options, const TextWork& work, DocumentText* out)
{
    switch (kind) {
    case KIND_PDF: MakePdfText(bytes, size, options, work, out); break;
    case KIND_OOXML:
    case KIND_ODF: MakeZipText(bytes, size, kind, work, out); break;
    case KIND_MAIL: MakeMailText(bytes, size, kindOf, options, work, out); break;
    case KIND_TIFF:
    case KIND_PNG:
    case KIND_JPEG: MakeImageText(bytes, size, kind, options, work, out); break;
    // `out` stays untouched, so the status its caller set beforehand stands.
    default: break;
    }
}

extern "C" __attribute__((visibility("default"))) const ContentReaders* QuorvaneContentReaders()
{
    return &readers;
}
