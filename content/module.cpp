// The one export of the readers' library: its table.
#include "content/readers.h"

namespace {

ContentCounts Counts()
{
    return ContentCounts{contentPdfLoads.load(), contentZipOpens.load(), contentOcrImages.load()};
}

const ContentReaders readers = {
    CONTENT_READERS_VERSION,
    sizeof(ContentReaders),
    ReadPdfFields,
    ReadZipFields,
    MakePdfText,
    MakeZipText,
    MakeMailText,
    MakeImageText,
    Counts,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ContentReaders* QuorvaneContentReaders()
{
    return &readers;
}
