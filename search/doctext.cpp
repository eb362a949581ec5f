// The text of a stored document whose kind has one of its own, for the
// viewer and the text search: told by the first bytes, made (or found in the
// cache) from all of them.
#include <vector>

#include "content/content.h"
#include "search/search.h"

int StoredDocumentText(DosStream* folder, DWORD dataPos, DWORD size, const BYTE* head, size_t headLength,
                       std::string* text)
{
    if (size == 0 || ContentKindOf(head, headLength) == KIND_OTHER) return 0;
    std::vector<unsigned char> bytes(head, head + headLength);
    if (headLength < size) {
        bytes.resize(size);
        if (DosSeek(folder, dataPos, SEEK_SET) != 0 || DosRead(folder, bytes.data(), size) != size) return 0;
    }
    DocumentText made = CachedDocumentText(bytes.data(), bytes.size(), ProfileTextOptions());
    if (made.status != TEXT_MADE) return 0;
    *text = std::move(made.text);
    return 1;
}
