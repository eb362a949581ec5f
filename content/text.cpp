// The text of a document, chosen by its kind.
#include <cstring>

#include "content/readers.h"

std::string TextLogPath(const TextOptions& options)
{
    std::string dir = TextCacheDirectory(options);
    size_t slash = dir.rfind('/');
    return (slash == std::string::npos || slash == 0 ? dir : dir.substr(0, slash)) + "/readers.log";
}

DocumentText MakeDocumentText(const unsigned char* bytes, size_t size, ContentKind kind,
                              const TextOptions& given)
{
    DocumentText out;
    out.status = TEXT_BYTES;
    out.kind = kind;
    out.fromCache = 0;
    out.ocr = 0;
    // The libraries and the strings here throw only when memory runs out;
    // that document then has no text, and the caller goes on.
    try {
        if (kind == KIND_OTHER) return out;
        TextOptions options = given;
        if (options.logPath.empty()) options.logPath = TextLogPath(options);
        std::string problem;
        const ContentReaders* readers = LoadContentReaders(&problem);
        if (!readers) return FailedDocumentText(kind, TEXT_FAILURE_READERS, 0, problem.c_str());
        readers->makeText(bytes, size, kind, ContentKindOf, options, &out);
    } catch (...) {
        return FailedDocumentText(kind, TEXT_FAILURE_MEMORY, 0, "out of memory");
    }
    return out;
}

std::string ContentFailureReason(const std::string& reason, int hostErrno)
{
    if (hostErrno == 0) return reason;
    return reason + ": " + std::strerror(hostErrno);
}

std::string DocumentTextReason(const DocumentText& text)
{
    return ContentFailureReason(text.reason, text.hostErrno);
}

ContentCounts ContentCountsNow()
{
    // Readers never loaded have opened nothing.
    const ContentReaders* readers = LoadedContentReaders();
    return readers ? readers->counts() : ContentCounts{0, 0, 0};
}
