// The text of a document, chosen by its kind.
#include "content/contentint.h"

std::atomic<unsigned long> contentZipOpens{0};

DocumentText MakeDocumentText(const unsigned char* bytes, size_t size, ContentKind kind,
                              const TextOptions& options)
{
    DocumentText out;
    out.status = TEXT_BYTES;
    out.kind = kind;
    out.fromCache = 0;
    out.ocr = 0;
    // The libraries and the strings here throw only when memory runs out;
    // that document then has no text, and the caller goes on.
    try {
        switch (kind) {
        case KIND_PDF: MakePdfText(bytes, size, options, &out); break;
        case KIND_OOXML:
        case KIND_ODF: MakeZipText(bytes, size, kind, &out); break;
        case KIND_MAIL: MakeMailText(bytes, size, &out); break;
        case KIND_TIFF:
        case KIND_PNG:
        case KIND_JPEG: MakeImageText(bytes, size, kind, options, &out); break;
        default: break;
        }
    } catch (...) {
        out.status = TEXT_FAILED;
        out.text.clear();
        out.reason = "out of memory";
    }
    return out;
}

ContentCounts ContentCountsNow()
{
    return ContentCounts{contentPdfLoads.load(), contentZipOpens.load(), contentOcrImages.load()};
}
