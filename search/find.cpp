// Find: the walk over the open folder's documents that collects the hits of
// a search string, from the index texts and from the stored texts, or the
// text made of a PDF, an Office file, a mail or a scan.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "search/search.h"
#include "state/state.h"

HitList hitList;

namespace {

// One index text, in the search's form, holds the string. `form` is room
// the caller keeps from one field to the next.
bool IndexTextHolds(const char* field, size_t room, std::string_view text, bool matchCase, std::string* form)
{
    // A field of plain ASCII, the common case, takes its form on the stack
    // in one pass: only capitals change, and only when the case need not
    // match.
    char plain[64];
    if (room <= sizeof plain) {
        size_t k = 0;
        for (; k<room&& static_cast<signed char>(field[k])> 0; k++)
            plain[k] = !matchCase && field[k] >= 'A' && field[k] <= 'Z' ? static_cast<char>(field[k] + 32)
                                                                        : field[k];
        if (k == room || field[k] == 0)
            return std::string_view(plain, k).find(text) != std::string_view::npos;
    }
    SearchForm(field, strnlen(field, room), !matchCase, form);
    return form->find(text) != std::string::npos;
}

// The index texts in their order; never for a deleted document.
bool IndexHolds(const DocNode* node, std::string_view text, WORD options, std::string* form)
{
    bool matchCase = (options & SF_MATCH_CASE) != 0;
    if (options & SF_SEARCH_INDEX) {
        const struct {
            const char* text;
            size_t room;
        } fields[] = {{node->fileName, sizeof node->fileName},
                      {node->to, sizeof node->to},
                      {node->from, sizeof node->from},
                      {node->subject, sizeof node->subject}};
        for (const auto& field : fields)
            if (IndexTextHolds(field.text, field.room, text, matchCase, form)) return true;
    }
    return false;
}

// StoredTextContains, noting in the hit list a text that ended before its
// size or whose read failed: it was not searched whole.
bool StoredTextHolds(DosStream* folder, DWORD dataPos, DWORD size, const char* text, bool matchCase)
{
    DosClearError(folder);
    bool holds = StoredTextContains(folder, dataPos, size, text, matchCase);
    if (!holds && (DosError(folder) || DosEof(folder))) hitList.readShort = 1;
    DosClearError(folder);
    return holds;
}

// What the walk knows of each document.
enum Verdict : char { NOT_FOUND, FOUND, NEEDS_TEXT, NEEDS_BYTES };

// A document whose text is made before it is searched.
struct TextDocument {
    size_t position;  // in the DocList
    DWORD dataPos;
    DWORD size;
    TextPlace place;  // for the map of cache keys
};

// The first pass over a document's text: NEEDS_TEXT when its kind (by its
// first bytes, a zip's by its central directory) has a text of its own
// (the hash of its first bytes then in *head); else the bytes are
// searched, from memory when the first bytes are all of them.
Verdict SearchStoredBytes(DWORD dataPos, DWORD size, const char* text, bool matchCase, unsigned long long* head)
{
    static BYTE first[DOCUMENT_KIND_HEAD];
    DWORD n = size < DOCUMENT_KIND_HEAD ? size : DOCUMENT_KIND_HEAD;
    DosStream* folder = folderState.folderStream;
    if (n > 0 && DosSeek(folder, dataPos, SEEK_SET) == 0 && DosRead(folder, first, n) == n) {
        if (ContentKindOfStored(folder, dataPos, size, first, n) != KIND_OTHER) {
            *head = TextPlaceHead(first, n);
            return NEEDS_TEXT;
        }
        if (n == size) return TextContains((const char*)first, n, text, matchCase) ? FOUND : NOT_FOUND;
    }
    return StoredTextHolds(folder, dataPos, size, text, matchCase) ? FOUND : NOT_FOUND;
}

// Searches the text `textOf` answers of each document of `docs` on every
// core; each verdict becomes FOUND, NOT_FOUND, NEEDS_BYTES when no text
// could be made, or stays NEEDS_TEXT when `textOf` had none (a key whose
// entry is gone: it sets its bool). The key of each text made is noted in `keys`. The
// calling thread reports the progress meanwhile; a stop leaves the
// documents not yet done NEEDS_TEXT.
void SearchTexts(const std::vector<TextDocument>& docs, const char* text, bool matchCase,
                 const std::function<DocumentText(size_t, bool*)>& textOf, std::vector<Verdict>* verdicts,
                 TextKeyMap* keys, const FindProgress* progress, std::vector<std::string>* unmade)
{
    std::vector<char> missed(docs.size(), 0);
    std::mutex lock;
    std::condition_variable changed;
    size_t done = 0;
    uint64_t bytesDone = 0, bytes = 0;
    for (const TextDocument& d : docs) bytes += d.size;
    bool finished = false;
    std::atomic<int> cancel{0};
    std::thread maker([&] {
        MakeManyTexts(
            docs.size(),
            [&](size_t i) {
                bool miss = false;
                DocumentText made = textOf(i, &miss);
                missed[i] = miss;
                return made;
            },
            [&](size_t i, const DocumentText& made) {
                Verdict v = missed[i]                  ? NEEDS_TEXT
                            : made.status != TEXT_MADE ? NEEDS_BYTES
                            : TextContains(made.text.data(), made.text.size(), text, matchCase) ? FOUND
                                                                                                : NOT_FOUND;
                std::lock_guard<std::mutex> counting(lock);
                (*verdicts)[docs[i].position] = v;
                if (v == NEEDS_BYTES && made.status == TEXT_FAILED)
                    (*unmade)[docs[i].position] = DocumentTextReason(made);
                NoteTextKey(keys, docs[i].place, made.cacheKey);
                done++;
                bytesDone += docs[i].size;
            },
            ProfileTextOptions(), &cancel);
        std::lock_guard<std::mutex> ending(lock);
        finished = true;
        changed.notify_all();
    });
    std::unique_lock<std::mutex> waiting(lock);
    for (bool stopped = false; !finished;) {
        if (progress && !stopped) {
            size_t now = done;
            uint64_t bytesNow = bytesDone;
            waiting.unlock();
            stopped = progress->report(now, docs.size(), bytesNow, bytes, progress->context);
            if (stopped) cancel = 1;
            waiting.lock();
        }
        if (!finished) changed.wait_for(waiting, std::chrono::milliseconds(100));
    }
    waiting.unlock();
    maker.join();
}

// Makes the text of each document of `docs` from its stored bytes (or
// finds it in the cache by them) and searches it, under the folder's lock.
void SearchMadeTexts(const std::vector<TextDocument>& docs, const char* text, bool matchCase,
                     std::vector<Verdict>* verdicts, TextKeyMap* keys, const FindProgress* progress,
                     std::vector<std::string>* unmade)
{
    std::mutex reading;
    TextOptions options = ProfileTextOptions();
    auto textOf = [&](size_t i, bool*) {
        std::vector<unsigned char> stored(docs[i].size);
        bool read;
        int error;
        {
            // The folder has one stream: the workers take turns with it.
            std::lock_guard<std::mutex> turn(reading);
            DosStream* folder = folderState.folderStream;
            errno = 0;
            read = DosSeek(folder, docs[i].dataPos, SEEK_SET) == 0 &&
                   DosRead(folder, stored.data(), docs[i].size) == docs[i].size;
            error = errno;
        }
        if (read) return CachedDocumentText(stored.data(), stored.size(), options);
        return FailedDocumentText(KIND_OTHER, TEXT_FAILURE_UNREAD, error, "unreadable");
    };
    SearchTexts(docs, text, matchCase, textOf, verdicts, keys, progress, unmade);
}

// Searches the cached text of each document of `docs` whose key the map
// holds, without the folder: a document whose entry is not there (any
// more) stays NEEDS_TEXT.
void SearchKeyedTexts(const std::vector<TextDocument>& docs, const char* text, bool matchCase,
                      std::vector<Verdict>* verdicts, TextKeyMap* keys, const FindProgress* progress,
                      std::vector<std::string>* unmade)
{
    TextOptions options = ProfileTextOptions();
    auto textOf = [&](size_t i, bool* miss) {
        int found = 0;
        DocumentText got = CachedTextOfKey(*keys, docs[i].place, options, &found);
        got.cacheKey.clear();
        *miss = !found;
        return got;
    };
    SearchTexts(docs, text, matchCase, textOf, verdicts, keys, progress, unmade);
}

// The documents of `docs` whose verdict is still NEEDS_TEXT.
std::vector<TextDocument> StillNeedText(const std::vector<TextDocument>& docs, const std::vector<Verdict>& verdicts)
{
    std::vector<TextDocument> left;
    for (const TextDocument& d : docs)
        if (verdicts[d.position] == NEEDS_TEXT) left.push_back(d);
    return left;
}

// The documents without a text of their own are searched by their bytes.
void SearchNeededBytes(const std::vector<HGLOBAL>& handles, std::vector<Verdict>* verdicts, const char* wanted,
                       bool matchCase)
{
    for (size_t i = 0; i < handles.size(); i++) {
        if ((*verdicts)[i] != NEEDS_BYTES) continue;
        const DocNode* node = (const DocNode*)GlobalLock(handles[i]);
        if (!node) continue;
        bool holds = StoredTextHolds(folderState.folderStream, node->dataPos, node->size, wanted, matchCase);
        GlobalUnlock(handles[i]);
        (*verdicts)[i] = holds ? FOUND : NOT_FOUND;
    }
}

void AppendHit(HGLOBAL document)
{
    HLOCAL handle = LocalAlloc(LMEM_MOVEABLE, sizeof(SearchHit));
    SearchHit* hit = handle ? (SearchHit*)LocalLock(handle) : nullptr;
    if (!hit) {
        if (handle) LocalFree(handle);
        std::snprintf(programState.messageText, sizeof programState.messageText, "Search:?Local Alloc Failed");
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
        if (hit) LocalUnlock(handle);
        LocalFree(handle);
        handle = next;
    }
    hitList.head = 0;
    hitList.tail = 0;
}

namespace {

// Tells each document whose text could not be made, then appends a hit for
// each one found; answers how many were found.
int TallyFound(const std::vector<HGLOBAL>& handles, const std::vector<Verdict>& verdicts,
               const std::vector<std::string>& unmade, const FindProgress* progress)
{
    for (size_t i = 0; progress && progress->unmade && i < handles.size(); i++)
        if (!unmade[i].empty()) progress->unmade(handles[i], unmade[i], progress->context);
    int found = 0;
    for (size_t i = 0; i < handles.size(); i++) {
        if (verdicts[i] == FOUND) {
            found++;
            AppendHit(handles[i]);
        }
    }
    return found;
}

}  // namespace

int FindDocuments(const char* text, WORD options, const FindProgress* progress)
{
    FreeHitList();
    hitList.readShort = 0;
    std::string form;
    SearchForm(text, std::strlen(text), !(options & SF_MATCH_CASE), &form);
    const char* wanted = form.c_str();
    bool matchCase = (options & SF_MATCH_CASE) != 0;

    // The stored texts are read under the folder's shared lock, so that a
    // writer's half-made add is never read; without one it reads as before.
    // A document whose text is cached under a key the map holds needs only
    // its first bytes from the folder: its text is read and searched after
    // the lock is given back.
    DosStream* folder = folderState.folderStream;
    bool locked = folder && (options & SF_SEARCH_TEXT);
    if (locked) LockFolderShared(folder);

    // The index texts first, and which documents' text is to be searched,
    // in the DocList's order.
    std::vector<HGLOBAL> handles;
    std::vector<Verdict> verdicts;
    std::vector<TextDocument> textDocs;
    std::string fieldForm;
    DocWalk walk;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk)) {
        Verdict v = NOT_FOUND;
        unsigned long long head = 0;
        if (node->flags & FLAG_DELETED)
            v = NOT_FOUND;
        else if (IndexHolds(node, form, options, &fieldForm))
            v = FOUND;
        else if ((options & SF_SEARCH_TEXT) && !(node->flags & FLAG_EXTERNAL))
            v = SearchStoredBytes(node->dataPos, node->size, wanted, matchCase, &head);
        if (v == NEEDS_TEXT)
            textDocs.push_back({handles.size(), node->dataPos, node->size, {node->docId, node->dataPos, node->size, head}});
        handles.push_back(walk.handle);
        verdicts.push_back(v);
    }
    std::vector<std::string> unmade(handles.size());
    TextKeyMap keys;
    if (!textDocs.empty()) keys = LoadTextKeyMap(DosStreamIdentity(folder), ProfileTextOptions());
    std::vector<TextDocument> keyed, unkeyed;
    for (const TextDocument& d : textDocs) (TextKeyAt(keys, d.place) ? keyed : unkeyed).push_back(d);
    if (!unkeyed.empty()) SearchMadeTexts(unkeyed, wanted, matchCase, &verdicts, &keys, progress, &unmade);
    SearchNeededBytes(handles, &verdicts, wanted, matchCase);
    if (locked) UnlockFolderThenTell(folder);

    if (!keyed.empty()) {
        SearchKeyedTexts(keyed, wanted, matchCase, &verdicts, &keys, progress, &unmade);
        // What the cache no longer held, or holds as no text, is read from
        // the folder after all.
        std::vector<TextDocument> left = StillNeedText(keyed, verdicts);
        bool bytesNeeded = false;
        for (const TextDocument& d : keyed) bytesNeeded |= verdicts[d.position] == NEEDS_BYTES;
        if (!left.empty() || bytesNeeded) {
            if (locked) LockFolderShared(folder);
            if (!left.empty()) SearchMadeTexts(left, wanted, matchCase, &verdicts, &keys, progress, &unmade);
            SearchNeededBytes(handles, &verdicts, wanted, matchCase);
            if (locked) UnlockFolderThenTell(folder);
        }
    }
    SaveTextKeyMap(&keys, ProfileTextOptions());
    return TallyFound(handles, verdicts, unmade, progress);
}
