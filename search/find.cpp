// Find: the walk over the open folder's documents that collects the hits of
// a search string, from the index texts and from the stored texts.
#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "search/search.h"
#include "state/state.h"

HitList hitList;

namespace {

// One index text, folded unless the case must match, holds the string.
bool IndexTextHolds(const char* field, const char* text, bool matchCase)
{
    char copy[64];
    std::snprintf(copy, sizeof copy, "%s", field);
    if (!matchCase)
        FoldSearchText(copy);
    return std::strstr(copy, text) != nullptr;
}

// The index texts in their order, then, when none holds the string, the
// stored text; never for a deleted document, and the text of a document on
// an External Volume is not in the folder.
bool DocumentHolds(const DocNode* node, const char* text, WORD options)
{
    if (node->flags & FLAG_DELETED)
        return false;
    bool matchCase = (options & SF_MATCH_CASE) != 0;
    if (options & SF_SEARCH_INDEX) {
        const char* fields[] = {node->fileName, node->to, node->from, node->subject};
        for (const char* field : fields)
            if (IndexTextHolds(field, text, matchCase))
                return true;
    }
    if ((options & SF_SEARCH_TEXT) && !(node->flags & FLAG_EXTERNAL))
        return StoredTextContains(folderState.folderStream, node->dataPos, node->size,
                                  text, matchCase);
    return false;
}

void AppendHit(HGLOBAL document)
{
    HLOCAL handle = LocalAlloc(LMEM_MOVEABLE, sizeof(SearchHit));
    SearchHit* hit = handle ? (SearchHit*)LocalLock(handle) : nullptr;
    if (!hit) {
        if (handle)
            LocalFree(handle);
        std::snprintf(program.messageText, sizeof program.messageText, "Search:?Local Alloc Failed");
        FailureBox(1);
        return;
    }
    hit->next = 0;
    hit->prev = hitList.tail;
    hit->document = document;
    hit->line = -1;
    LocalUnlock(handle);
    if (hitList.tail) {
        SearchHit* tail = (SearchHit*)LocalLock(hitList.tail);
        if (tail) {
            tail->next = handle;
            LocalUnlock(hitList.tail);
        }
    } else {
        hitList.head = handle;
    }
    hitList.tail = handle;
}

}  // namespace

void FreeHitList()
{
    HLOCAL handle = hitList.head;
    while (handle) {
        SearchHit* hit = (SearchHit*)LocalLock(handle);
        HLOCAL next = hit ? hit->next : 0;
        if (hit)
            LocalUnlock(handle);
        LocalFree(handle);
        handle = next;
    }
    hitList.head = 0;
    hitList.tail = 0;
}

int FindDocuments(const char* text, WORD options)
{
    FreeHitList();
    char wanted[SEARCH_TEXT_ROOM];
    std::snprintf(wanted, sizeof wanted, "%s", text);
    if (!(options & SF_MATCH_CASE))
        FoldSearchText(wanted);

    int found = 0;
    DocWalk walk;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk)) {
        program.CurrentDocument = walk.handle;
        if (DocumentHolds(node, wanted, options)) {
            found++;
            AppendHit(walk.handle);
        }
    }
    return found;
}
