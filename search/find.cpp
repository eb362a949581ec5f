// Find: the walk over the open folder's documents that collects the hits of
// a search string, from the index texts and from the stored texts, or the
// text made of a PDF, an Office file, a mail or a scan.
#include <algorithm>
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

// What the walk knows of each document: PACKED when its text lies in the
// folder's pack of texts, to be searched after the lock is given back.
enum Verdict : char { NOT_FOUND, FOUND, NEEDS_TEXT, NEEDS_BYTES, PACKED };

// A document whose text is made before it is searched.
struct TextDocument {
    size_t position;  // in the DocList
    DWORD dataPos;
    DWORD size;
    TextPlace place;  // for the map of cache keys
};

// The first pass over a document's text: NEEDS_TEXT when its kind (by its
// first bytes, a zip's by its central directory) has a text of its own;
// else the bytes are searched, from memory when the first bytes are all of
// them. The hash of the first bytes goes to *head, 0 when they could not
// be read.
Verdict SearchStoredBytes(DWORD dataPos, DWORD size, const char* text, bool matchCase, unsigned long long* head)
{
    static BYTE first[DOCUMENT_KIND_HEAD];
    DWORD n = size < DOCUMENT_KIND_HEAD ? size : DOCUMENT_KIND_HEAD;
    DosStream* folder = folderState.folderStream;
    *head = 0;
    if (n > 0 && DosSeek(folder, dataPos, SEEK_SET) == 0 && DosRead(folder, first, n) == n) {
        *head = TextPlaceHead(first, n);
        if (ContentKindOfStored(folder, dataPos, size, first, n) != KIND_OTHER) return NEEDS_TEXT;
        if (n == size) return TextContains((const char*)first, n, text, matchCase) ? FOUND : NOT_FOUND;
    }
    return StoredTextHolds(folder, dataPos, size, text, matchCase) ? FOUND : NOT_FOUND;
}

// A document's text by what the pack knows of it: while the folder file is
// as the pack last saw it (`trusted`), a trusted record spares reading the
// document at all; else its first bytes tell its kind and the record is
// taken when its head agrees. *record is the record found, or -1.
Verdict SearchDocumentText(const DocNode* node, const char* text, bool matchCase, TextPack* pack, bool trusted,
                           TextPlace* place, long* record)
{
    *place = {node->docId, node->dataPos, node->size, 0};
    *record = trusted ? FindPackedText(pack, *place, false) : -1;
    if (*record < 0) {
        Verdict v = SearchStoredBytes(node->dataPos, node->size, text, matchCase, &place->head);
        if (v != NEEDS_TEXT) {
            if (place->head) NotePackedBytes(pack, *place);
            return v;
        }
        *record = FindPackedText(pack, *place, true);
        if (*record < 0) return NEEDS_TEXT;
    }
    switch (pack->records[(size_t)*record].kind) {
    case PACKED_TEXT: return PACKED;
    case PACKED_FAILED: return NEEDS_BYTES;
    default:
        return StoredTextHolds(folderState.folderStream, node->dataPos, node->size, text, matchCase) ? FOUND
                                                                                                    : NOT_FOUND;
    }
}

// Searches the text `textOf` answers of each document of `docs` on every
// core; each verdict becomes FOUND, NOT_FOUND, NEEDS_BYTES when no text
// could be made, or stays NEEDS_TEXT when `textOf` had none (a key whose
// entry is gone: it sets its bool). The key of each text made is noted in `keys`. The
// calling thread reports the progress meanwhile; a stop leaves the
// documents not yet done NEEDS_TEXT.
void SearchTexts(const std::vector<TextDocument>& docs, const char* text, bool matchCase,
                 const std::function<DocumentText(size_t, bool*)>& textOf, std::vector<Verdict>* verdicts,
                 TextKeyMap* keys, TextPack* pack, const FindProgress* progress, std::vector<std::string>* unmade)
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
                if (!missed[i]) NotePackedText(pack, docs[i].place, made);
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
// A document met by way of the pack has no head yet: it is taken from the
// bytes read.
void SearchMadeTexts(std::vector<TextDocument>* docs, const char* text, bool matchCase,
                     std::vector<Verdict>* verdicts, TextKeyMap* keys, TextPack* pack, const FindProgress* progress,
                     std::vector<std::string>* unmade)
{
    std::mutex reading;
    TextOptions options = ProfileTextOptions();
    auto textOf = [&](size_t i, bool*) {
        TextDocument& d = (*docs)[i];
        std::vector<unsigned char> stored(d.size);
        bool read;
        int error;
        {
            // The folder has one stream: the workers take turns with it.
            std::lock_guard<std::mutex> turn(reading);
            DosStream* folder = folderState.folderStream;
            errno = 0;
            read = DosSeek(folder, d.dataPos, SEEK_SET) == 0 && DosRead(folder, stored.data(), d.size) == d.size;
            error = errno;
        }
        if (!read) return FailedDocumentText(KIND_OTHER, TEXT_FAILURE_UNREAD, error, "unreadable");
        if (!d.place.head) d.place.head = TextPlaceHead(stored.data(), std::min<size_t>(d.size, DOCUMENT_KIND_HEAD));
        return CachedDocumentText(stored.data(), stored.size(), options);
    };
    SearchTexts(*docs, text, matchCase, textOf, verdicts, keys, pack, progress, unmade);
}

// Searches the cached text of each document of `docs` whose key the map
// holds, without the folder: a document whose entry is not there (any
// more) stays NEEDS_TEXT.
void SearchKeyedTexts(const std::vector<TextDocument>& docs, const char* text, bool matchCase,
                      std::vector<Verdict>* verdicts, TextKeyMap* keys, TextPack* pack, const FindProgress* progress,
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
    SearchTexts(docs, text, matchCase, textOf, verdicts, keys, pack, progress, unmade);
}

// Searches the packed texts of `docs` (their records in `records`): only
// those the index of runs names are read and matched. A text the pack does
// not hold whole any more is left NEEDS_TEXT.
void SearchPackedTexts(const std::vector<TextDocument>& docs, const std::vector<long>& records, const char* text,
                       bool matchCase, TextPack* pack, std::vector<Verdict>* verdicts)
{
    std::string form;
    if (matchCase)
        SearchForm(text, std::strlen(text), true, &form);
    else
        form = text;
    std::vector<char> candidate;
    PackedCandidates(pack, form, &candidate);
    std::vector<size_t> wanted;
    for (size_t i = 0; i < docs.size(); i++) {
        (*verdicts)[docs[i].position] = NOT_FOUND;
        if (candidate[(size_t)records[i]]) wanted.push_back(i);
    }
    std::vector<size_t> wantedRecords;
    for (size_t i : wanted) wantedRecords.push_back((size_t)records[i]);
    std::vector<std::string> texts;
    std::vector<char> got;
    PackedTexts(pack, wantedRecords, &texts, &got);
    for (size_t k = 0; k < wanted.size(); k++) {
        const std::string& t = texts[k];
        (*verdicts)[docs[wanted[k]].position] = !got[k]                                         ? NEEDS_TEXT
                                                : TextContains(t.data(), t.size(), text, matchCase) ? FOUND
                                                                                                    : NOT_FOUND;
    }
}

// Why each document the pack knows as without text has none, from the
// words it keeps of it.
void PackedFailures(const std::vector<size_t>& positions, const std::vector<size_t>& records, TextPack* pack,
                    std::vector<std::string>* unmade)
{
    std::vector<std::string> reasons;
    std::vector<char> got;
    PackedTexts(pack, records, &reasons, &got);
    for (size_t k = 0; k < positions.size(); k++)
        if (got[k]) (*unmade)[positions[k]] = reasons[k];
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

namespace {

// The documents whose text is searched, as the walk sorted them.
struct TextWalk {
    std::vector<HGLOBAL> handles;
    std::vector<Verdict> verdicts;
    std::vector<TextDocument> textDocs;  // NEEDS_TEXT
    std::vector<TextDocument> packedDocs;
    std::vector<long> packedRecords;
    // The documents the pack knows as without text, and their records.
    std::vector<size_t> failedPositions, failedRecords;
};

// The index texts first, and which documents' text is to be searched, in
// the DocList's order.
void WalkDocuments(const std::string& form, const char* wanted, WORD options, TextPack* pack, bool trusted,
                   TextWalk* walked)
{
    bool matchCase = (options & SF_MATCH_CASE) != 0;
    std::string fieldForm;
    DocWalk walk;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk)) {
        Verdict v = NOT_FOUND;
        TextPlace place{};
        long record = -1;
        if (node->flags & FLAG_DELETED)
            v = NOT_FOUND;
        else if (IndexHolds(node, form, options, &fieldForm))
            v = FOUND;
        else if ((options & SF_SEARCH_TEXT) && !(node->flags & FLAG_EXTERNAL))
            v = SearchDocumentText(node, wanted, matchCase, pack, trusted, &place, &record);
        TextDocument d = {walked->handles.size(), node->dataPos, node->size, place};
        if (v == NEEDS_TEXT) walked->textDocs.push_back(d);
        if (v == PACKED) {
            walked->packedDocs.push_back(d);
            walked->packedRecords.push_back(record);
        }
        if (v == NEEDS_BYTES && record >= 0) {
            walked->failedPositions.push_back(d.position);
            walked->failedRecords.push_back((size_t)record);
        }
        walked->handles.push_back(walk.handle);
        walked->verdicts.push_back(v);
    }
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
    TextOptions textOptions = ProfileTextOptions();

    // The stored texts are read under the folder's shared lock, so that a
    // writer's half-made add is never read; without one it reads as before.
    // A document whose text lies in the folder's pack, or is cached under a
    // key the map holds, needs at most its first bytes from the folder: its
    // text is read and searched after the lock is given back.
    DosStream* folder = folderState.folderStream;
    bool locked = folder && (options & SF_SEARCH_TEXT);
    if (locked) LockFolderShared(folder);
    TextPack pack;
    bool trusted = false;
    if (locked) {
        pack = LoadTextPack(DosStreamIdentity(folder), textOptions, SearchLineForm);
        DosFileStamp stamp;
        trusted = TextPackTrusts(&pack, DosStreamStamp(folder, &stamp) == 0 ? &stamp : nullptr);
    }

    TextWalk walked;
    WalkDocuments(form, wanted, options, &pack, trusted, &walked);
    std::vector<Verdict>& verdicts = walked.verdicts;
    std::vector<std::string> unmade(walked.handles.size());
    TextKeyMap keys;
    if (!walked.textDocs.empty()) keys = LoadTextKeyMap(DosStreamIdentity(folder), textOptions);
    std::vector<TextDocument> keyed, unkeyed;
    for (const TextDocument& d : walked.textDocs) (TextKeyAt(keys, d.place) ? keyed : unkeyed).push_back(d);
    if (!unkeyed.empty()) SearchMadeTexts(&unkeyed, wanted, matchCase, &verdicts, &keys, &pack, progress, &unmade);
    SearchNeededBytes(walked.handles, &verdicts, wanted, matchCase);
    if (locked) UnlockFolderThenTell(folder);

    if (!walked.packedDocs.empty())
        SearchPackedTexts(walked.packedDocs, walked.packedRecords, wanted, matchCase, &pack, &verdicts);
    PackedFailures(walked.failedPositions, walked.failedRecords, &pack, &unmade);
    if (!keyed.empty()) SearchKeyedTexts(keyed, wanted, matchCase, &verdicts, &keys, &pack, progress, &unmade);
    // What the pack or the cache no longer held, or holds as no text, is
    // read from the folder after all.
    std::vector<TextDocument> left = StillNeedText(keyed, verdicts);
    for (const TextDocument& d : StillNeedText(walked.packedDocs, verdicts)) left.push_back(d);
    bool bytesNeeded = false;
    for (const TextDocument& d : keyed) bytesNeeded |= verdicts[d.position] == NEEDS_BYTES;
    if (!left.empty() || bytesNeeded) {
        if (locked) LockFolderShared(folder);
        if (!left.empty()) SearchMadeTexts(&left, wanted, matchCase, &verdicts, &keys, &pack, progress, &unmade);
        SearchNeededBytes(walked.handles, &verdicts, wanted, matchCase);
        if (locked) UnlockFolderThenTell(folder);
    }
    SaveTextKeyMap(&keys, textOptions);
    SaveTextPack(&pack, textOptions);
    return TallyFound(walked.handles, verdicts, unmade, progress);
}
