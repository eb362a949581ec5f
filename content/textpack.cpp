// A folder file's cached texts in one pack, and the index of their runs of
// three bytes. The pack ("pack-" and the hash of the file's identity) begins
// with its magic and eight bytes naming this pack among all made; its texts
// follow back to back, each appended as a search first meets it. The index
// ("grams-") is written whole under a temporary name and renamed: the
// folder's identity, the mark of the options, the name of the pack it
// belongs to, the folder file's size and times when its records were last
// checked, the records (a document's place, where its text lies and its
// checksum, its kind of record), then the runs, each with the count, place
// and checksum of its list of records, all of it under one checksum, and
// the lists, each a run of differences between record numbers. A text is
// checked by its checksum when it is read, a list when it is read, so a
// damaged pack or index answers nothing wrong and is made again.
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "content/contentint.h"

namespace {

const char kPackMagic[8] = {'Q', 'V', 'P', 'A', 'C', 'K', '1', '\n'};
const char kIndexMagic[8] = {'Q', 'V', 'G', 'R', 'A', 'M', '1', '\n'};
const size_t kPackHead = 16;
const size_t kRecordBytes = 7 * 8;
const size_t kGramBytes = 4 * 4 + 8;
// Texts noted this far past the index are indexed at the save.
const size_t kTailRecords = 64;
// Texts waiting this long in memory are appended to the pack at once.
const size_t kPendingFlush = 16 << 20;
// The pack and its index are stamped as used at most once an hour, as the
// entries are.
const int64_t kRenewAfter = 3600LL * 1000000000;
std::atomic<unsigned long> packCounter{0};

// Whether the record's words lie in the pack: a text, or why there is none.
bool InPack(const TextPackRecord& r)
{
    return r.kind != PACKED_BYTES;
}

bool SamePlace(const TextPackRecord& r, const TextPlace& p)
{
    return r.id == p.id && r.offset == p.offset && r.size == p.size;
}

bool PlaceBefore(const TextPackRecord& a, const TextPackRecord& b)
{
    if (a.id != b.id) return a.id < b.id;
    if (a.offset != b.offset) return a.offset < b.offset;
    return a.size < b.size;
}

std::string PackHead(const std::string& generation)
{
    return std::string(kPackMagic, 8) + generation;
}

std::string NewGeneration()
{
    unsigned long long seed[3] = {(unsigned long long)time(nullptr), (unsigned long long)getpid(),
                                  (unsigned long long)packCounter++};
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    seed[0] = seed[0] * 1000000000ULL + (unsigned long long)now.tv_nsec;
    std::string g;
    PutU64(&g, XXH3_64bits(seed, sizeof seed));
    return g;
}

// The fixed part of the index before its records: what it belongs to.
size_t IndexHeadBytes(const std::string& identity)
{
    return 8 + 8 + identity.size() + 8 + 8 + 4 * 8 + 4 * 8;
}

struct IndexCounts {
    unsigned long long records, indexed, grams, lists;
};

// Reads the head of the index; false when it is not one of this folder,
// these options and this pack's kind.
bool ParseIndexHead(const unsigned char* p, TextPack* pack, IndexCounts* counts)
{
    const std::string& id = pack->identity;
    if (memcmp(p, kIndexMagic, 8) != 0 || GetU64(p + 8) != id.size() ||
        memcmp(p + 16, id.data(), id.size()) != 0)
        return false;
    p += 16 + id.size();
    if (GetU64(p) != pack->mark) return false;
    pack->generation.assign((const char*)p + 8, 8);
    if (pack->generation == std::string(8, '\0')) pack->generation.clear();
    pack->stamp.size = (int64_t)GetU64(p + 16);
    pack->stamp.modified = (int64_t)GetU64(p + 24);
    pack->stamp.changed = (int64_t)GetU64(p + 32);
    pack->stampKnown = GetU64(p + 40) != 0;
    counts->records = GetU64(p + 48);
    counts->indexed = GetU64(p + 56);
    counts->grams = GetU64(p + 64);
    counts->lists = GetU64(p + 72);
    return counts->indexed <= counts->records && counts->records < (1ULL << 32) &&
           counts->grams < (1ULL << 32);
}

void ParseRecords(const unsigned char* p, const IndexCounts& counts, TextPack* pack)
{
    pack->records.resize((size_t)counts.records);
    for (TextPackRecord& r : pack->records) {
        r.id = GetU64(p);
        r.offset = GetU64(p + 8);
        r.size = GetU64(p + 16);
        r.head = GetU64(p + 24);
        r.at = GetU64(p + 32);
        r.check = GetU64(p + 40);
        r.length = GetU32(p + 48);
        r.kind = (int)(p[52] & 3);
        r.verified = (p[52] & 4) != 0;
        r.seen = false;
        r.pending = false;
        p += kRecordBytes;
    }
    pack->indexed = (size_t)counts.indexed;
}

void ParseGrams(const unsigned char* p, const IndexCounts& counts, TextPack* pack)
{
    pack->grams.resize((size_t)counts.grams);
    for (TextPackGram& g : pack->grams) {
        g.gram = GetU32(p);
        g.count = GetU32(p + 4);
        g.bytes = GetU32(p + 8);
        g.check = GetU32(p + 12);
        g.offset = GetU64(p + 16);
        p += kGramBytes;
    }
}

// Takes the index whose descriptor is open; false when it is not whole or
// belongs to something else.
bool ReadIndex(int fd, int64_t fileSize, TextPack* pack)
{
    size_t headBytes = IndexHeadBytes(pack->identity);
    if ((uint64_t)fileSize < headBytes + 8) return false;
    std::string head(headBytes, '\0');
    if (DosReadOwnFileAt(fd, 0, &head[0], headBytes) != 0) return false;
    IndexCounts counts;
    if (!ParseIndexHead((const unsigned char*)head.data(), pack, &counts)) return false;
    unsigned long long body = counts.records * kRecordBytes + counts.grams * kGramBytes;
    if ((unsigned long long)fileSize != headBytes + body + 8 + counts.lists) return false;
    std::string all = head;
    all.resize(headBytes + (size_t)body + 8);
    if (DosReadOwnFileAt(fd, (int64_t)headBytes, &all[headBytes], (size_t)body + 8) != 0) return false;
    const unsigned char* p = (const unsigned char*)all.data();
    if (XXH3_64bits(p, all.size() - 8) != GetU64(p + all.size() - 8)) return false;
    ParseRecords(p + headBytes, counts, pack);
    ParseGrams(p + headBytes + counts.records * kRecordBytes, counts, pack);
    pack->listsAt = (long long)all.size();
    return true;
}

void ForgetIndex(TextPack* pack)
{
    pack->records.clear();
    pack->grams.clear();
    pack->indexed = 0;
    pack->generation.clear();
    pack->stampKnown = false;
    pack->changed = true;
}

// A use makes the file young again for the cache's bound, within the hour
// young enough.
void RenewIfOld(int fd, int64_t modified)
{
    if ((int64_t)time(nullptr) * 1000000000 - modified > kRenewAfter) DosTouchOwnFile(fd);
}

// Opens the pack the index names; false when it is not there or not that one.
bool OpenPack(TextPack* pack)
{
    if (pack->generation.empty()) return true;
    int64_t size = 0, modified = 0;
    pack->packFd = DosOpenOwnFile(pack->dir, FolderCacheName("pack-", pack->identity).c_str(), pack->limit,
                                  &size, &modified);
    if (pack->packFd < 0) return false;
    RenewIfOld(pack->packFd, modified);
    char head[kPackHead];
    pack->packSize = size;
    return (size_t)size >= kPackHead && DosReadOwnFileAt(pack->packFd, 0, head, kPackHead) == 0 &&
           PackHead(pack->generation).compare(0, kPackHead, head, kPackHead) == 0;
}

}  // namespace

namespace {

// The record of `place` among records [from, to), sorted by place, or -1.
long FindSorted(const std::vector<TextPackRecord>& records, size_t from, size_t to, const TextPlace& place)
{
    to = std::min(to, records.size());
    if (from >= to) return -1;
    TextPackRecord probe{};
    probe.id = place.id;
    probe.offset = place.offset;
    probe.size = place.size;
    auto end = records.begin() + (long)to;
    auto at = std::lower_bound(records.begin() + (long)from, end, probe, PlaceBefore);
    return at != end && SamePlace(*at, place) ? (long)(at - records.begin()) : -1;
}

// Sorts the records noted since the index was made, keeping of a place
// noted twice the later record.
void SortTail(TextPack* pack)
{
    std::vector<TextPackRecord>& records = pack->records;
    std::stable_sort(records.begin() + (long)pack->indexed, records.end(), PlaceBefore);
    size_t kept = pack->indexed;
    for (size_t i = pack->indexed; i < records.size(); i++) {
        if (kept > pack->indexed && !PlaceBefore(records[kept - 1], records[i]))
            records[kept - 1] = records[i];
        else
            records[kept++] = records[i];
    }
    records.resize(kept);
    pack->sortedEnd = kept;
}

}  // namespace

TextPack LoadTextPack(const std::string& identity, const TextOptions& options, TextFormRoutine form)
{
    TextPack pack;
    if (identity.empty() || options.cacheMiB <= 0 || !form) return pack;
    pack.identity = identity;
    pack.form = form;
    pack.mark = TextOptionsMark(options);
    pack.limit = ((long long)options.cacheMiB << 20) / 2;
    pack.options = options;
    pack.dir = OpenCacheDirectory(options, false);
    if (pack.dir < 0) return pack;
    int64_t size = 0, modified = 0;
    pack.indexFd =
        DosOpenOwnFile(pack.dir, FolderCacheName("grams-", identity).c_str(), pack.limit, &size, &modified);
    if (pack.indexFd < 0 || !ReadIndex(pack.indexFd, size, &pack) || !OpenPack(&pack)) {
        ForgetIndex(&pack);
        DosCloseOwn(pack.packFd);
        pack.packFd = -1;
        return pack;
    }
    RenewIfOld(pack.indexFd, modified);
    SortTail(&pack);
    return pack;
}

bool TextPackTrusts(TextPack* pack, const DosFileStamp* folder)
{
    if (pack->identity.empty()) return false;
    bool same = folder && pack->stampKnown && pack->stamp.size == folder->size &&
                pack->stamp.modified == folder->modified && pack->stamp.changed == folder->changed;
    if (same) return true;
    for (TextPackRecord& r : pack->records) r.verified = false;
    pack->stampKnown = folder != nullptr;
    if (folder) pack->stamp = *folder;
    pack->changed = true;
    return false;
}

long FindPackedText(TextPack* pack, const TextPlace& place, bool byHead)
{
    std::vector<TextPackRecord>& records = pack->records;
    // A document noted again since the index was made has its newer record
    // in the tail; a folder's documents come mostly in the order of their
    // records.
    long found = FindSorted(records, pack->indexed, pack->sortedEnd, place);
    size_t next = pack->lastFound + 1;
    if (found < 0 && next < pack->indexed && SamePlace(records[next], place)) found = (long)next;
    if (found < 0) found = FindSorted(records, 0, pack->indexed, place);
    if (found < 0) return -1;
    pack->lastFound = (size_t)found;
    TextPackRecord& r = records[(size_t)found];
    if (byHead ? r.head != place.head : !r.verified) return -1;
    if (!r.verified) pack->changed = true;
    r.verified = true;
    r.seen = true;
    return found;
}

namespace {

std::string Temporary(const std::string& name)
{
    return ".tmp-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(packCounter++);
}

// Appends the pending texts to the pack, or, when there is none to append
// to (or another writer made a new one) and `mayRenumber`, makes a new pack
// of them, forgetting the records whose texts lay in the old one. Without
// `mayRenumber` no record moves: the texts wait. False when nothing was
// written.
bool FlushPending(TextPack* pack, bool mayRenumber)
{
    if (pack->pending.empty()) return true;
    int64_t at = 0;
    std::string name = FolderCacheName("pack-", pack->identity);
    bool placed = false;
    if (!pack->generation.empty()) {
        std::string head = PackHead(pack->generation);
        placed = DosAppendOwnFile(pack->dir, name.c_str(), head.data(), head.size(), pack->pending.data(),
                                  pack->pending.size(), &at) == 0;
    }
    if (!placed) {
        bool moves = false;
        for (const TextPackRecord& r : pack->records) moves |= !r.pending && InPack(r);
        if (moves && !mayRenumber) return false;
        std::string generation = NewGeneration();
        std::string bytes = PackHead(generation) + pack->pending;
        if (DosPlaceOwnFile(pack->dir, Temporary(name).c_str(), name.c_str(), bytes.data(), bytes.size()) !=
            0)
            return false;
        std::vector<TextPackRecord> kept;
        for (const TextPackRecord& r : pack->records)
            if (r.pending || !InPack(r)) kept.push_back(r);
        pack->records = kept;
        pack->indexed = pack->sortedEnd = 0;
        pack->grams.clear();
        pack->generation = generation;
        at = (int64_t)kPackHead;
        DosCloseOwn(pack->packFd);
        pack->packFd = -1;
    }
    CountCacheGrowth(pack->dir, (long long)pack->pending.size(), pack->options);
    for (TextPackRecord& r : pack->records) {
        if (!r.pending) continue;
        r.at += (unsigned long long)at;
        r.pending = false;
    }
    pack->packSize = at + (int64_t)pack->pending.size();
    pack->pending.clear();
    return true;
}

void NoteRecord(TextPack* pack, const TextPlace& place, int kind, const std::string* text)
{
    if (pack->identity.empty()) return;
    TextPackRecord r{};
    r.id = place.id;
    r.offset = place.offset;
    r.size = place.size;
    r.head = place.head;
    r.kind = kind;
    r.verified = true;
    r.seen = true;
    if (text) {
        // The texts may take three quarters of what the pack may, leaving
        // the rest to the index.
        if (pack->packSize + (long long)(pack->pending.size() + text->size()) > pack->limit / 4 * 3) return;
        r.pending = true;
        r.at = pack->pending.size();
        r.length = text->size();
        r.check = XXH3_64bits(text->data(), text->size());
        pack->pending += *text;
    }
    pack->records.push_back(r);
    pack->changed = true;
    if (pack->pending.size() > kPendingFlush && pack->dir >= 0) FlushPending(pack, false);
}

}  // namespace

void NotePackedText(TextPack* pack, const TextPlace& place, const DocumentText& text)
{
    if (text.status == TEXT_MADE && text.text.size() < (1UL << 31)) {
        NoteRecord(pack, place, PACKED_TEXT, &text.text);
    } else if (text.status == TEXT_FAILED && LastingFailure(text)) {
        // Its words, to tell why it has none.
        std::string reason = DocumentTextReason(text);
        NoteRecord(pack, place, PACKED_FAILED, &reason);
    }
}

void NotePackedBytes(TextPack* pack, const TextPlace& place)
{
    NoteRecord(pack, place, PACKED_BYTES, nullptr);
}

namespace {

// The runs of three bytes of a form, within its lines.
template <typename Each>
void EachGram(const std::string& form, Each each)
{
    const unsigned char* p = (const unsigned char*)form.data();
    for (size_t i = 0; i + 3 <= form.size(); i++) {
        if (p[i] == '\n' || p[i + 1] == '\n') continue;
        if (p[i + 2] == '\n') {
            i += 2;
            continue;
        }
        each(((unsigned long)p[i] << 16) | ((unsigned long)p[i + 1] << 8) | p[i + 2]);
    }
}

const TextPackGram* FindGram(const TextPack& pack, unsigned long gram)
{
    auto at = std::lower_bound(pack.grams.begin(), pack.grams.end(), gram,
                               [](const TextPackGram& g, unsigned long v) { return g.gram < v; });
    return at != pack.grams.end() && at->gram == gram ? &*at : nullptr;
}

// The records of one run's list; false when the list is not whole.
bool ReadList(TextPack* pack, const TextPackGram& g, std::vector<unsigned long>* out)
{
    std::string bytes(g.bytes, '\0');
    if (DosReadOwnFileAt(pack->indexFd, pack->listsAt + (long long)g.offset, &bytes[0], bytes.size()) != 0 ||
        (XXH3_64bits(bytes.data(), bytes.size()) & 0xFFFFFFFFu) != g.check)
        return false;
    out->clear();
    unsigned long long record = 0;
    const unsigned char* p = (const unsigned char*)bytes.data();
    const unsigned char* end = p + bytes.size();
    for (unsigned long i = 0; i < g.count; i++) {
        unsigned long long step = 0;
        for (int shift = 0; p < end && shift < 35; shift += 7) {
            step |= (unsigned long long)(*p & 0x7F) << shift;
            if (!(*p++ & 0x80)) break;
        }
        record += step;
        if (record >= pack->indexed) return false;
        out->push_back((unsigned long)record);
    }
    return p == end;
}

}  // namespace

bool PackedCandidates(TextPack* pack, const std::string& form, std::vector<char>* candidate)
{
    std::vector<unsigned long> wanted;
    EachGram(form, [&](unsigned long g) { wanted.push_back(g); });
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    candidate->assign(pack->records.size(), 1);
    if (wanted.empty()) return false;
    std::vector<const TextPackGram*> lists;
    for (unsigned long g : wanted) {
        const TextPackGram* found = FindGram(*pack, g);
        if (!found) {
            // No indexed text holds this run.
            std::fill(candidate->begin(), candidate->begin() + (long)pack->indexed, 0);
            return true;
        }
        lists.push_back(found);
    }
    std::sort(lists.begin(), lists.end(),
              [](const TextPackGram* a, const TextPackGram* b) { return a->count < b->count; });
    // The shortest few lists narrow it enough; the texts are checked anyway.
    if (lists.size() > 4) lists.resize(4);
    std::vector<char> in(pack->indexed, 1);
    std::vector<unsigned long> records;
    for (const TextPackGram* g : lists) {
        if (!ReadList(pack, *g, &records)) {
            pack->damaged = true;
            return false;
        }
        std::vector<char> next(pack->indexed, 0);
        for (unsigned long r : records) next[r] = in[r];
        in.swap(next);
    }
    std::copy(in.begin(), in.end(), candidate->begin());
    return true;
}

void PackedTexts(TextPack* pack, const std::vector<size_t>& wanted, std::vector<std::string>* texts,
                 std::vector<char>* got)
{
    texts->assign(wanted.size(), std::string());
    got->assign(wanted.size(), 0);
    // Many texts are read in one go, a few one by one.
    std::string all;
    bool whole = wanted.size() > 64 && pack->packFd >= 0 && pack->packSize > 0;
    if (whole) {
        all.resize((size_t)pack->packSize);
        whole = DosReadOwnFileAt(pack->packFd, 0, &all[0], all.size()) == 0;
    }
    for (size_t i = 0; i < wanted.size(); i++) {
        const TextPackRecord& r = pack->records[wanted[i]];
        if (!InPack(r)) continue;
        std::string& text = (*texts)[i];
        if (r.pending)
            text.assign(pack->pending, (size_t)r.at, r.length);
        else if (whole && r.at + r.length <= all.size())
            text.assign(all, (size_t)r.at, r.length);
        else if (!whole && pack->packFd >= 0) {
            text.resize(r.length);
            if (DosReadOwnFileAt(pack->packFd, (int64_t)r.at, &text[0], r.length) != 0) text.clear();
        }
        (*got)[i] = text.size() == r.length && XXH3_64bits(text.data(), text.size()) == r.check;
        if (!(*got)[i]) {
            text.clear();
            pack->damaged = true;
        }
    }
}

namespace {

// The records that stay, sorted: those this search met or trusts; of a
// place noted twice, the later.
void KeepLiveRecords(TextPack* pack)
{
    std::vector<TextPackRecord> live;
    for (const TextPackRecord& r : pack->records)
        if (r.seen || r.verified) live.push_back(r);
    std::stable_sort(live.begin(), live.end(), PlaceBefore);
    std::vector<TextPackRecord> unique;
    for (const TextPackRecord& r : live) {
        if (!unique.empty() && !PlaceBefore(unique.back(), r))
            unique.back() = r;
        else
            unique.push_back(r);
    }
    pack->records = unique;
    pack->indexed = pack->sortedEnd = 0;
    pack->grams.clear();
}

void PutVarint(std::string* out, unsigned long long v)
{
    while (v >= 0x80) {
        out->push_back((char)(v | 0x80));
        v >>= 7;
    }
    out->push_back((char)v);
}

// The lists of each run's records, in order of run.
void WriteLists(TextPack* pack, std::unordered_map<unsigned long, std::vector<unsigned long>>& byGram,
                std::string* lists)
{
    pack->grams.clear();
    for (const auto& g : byGram) pack->grams.push_back(TextPackGram{g.first, g.second.size(), 0, 0, 0});
    std::sort(pack->grams.begin(), pack->grams.end(),
              [](const TextPackGram& a, const TextPackGram& b) { return a.gram < b.gram; });
    lists->clear();
    for (TextPackGram& g : pack->grams) {
        g.offset = lists->size();
        unsigned long previous = 0;
        for (unsigned long r : byGram[g.gram]) {
            PutVarint(lists, r - previous);
            previous = r;
        }
        g.bytes = lists->size() - g.offset;
        g.check = XXH3_64bits(lists->data() + g.offset, g.bytes) & 0xFFFFFFFFu;
    }
}

// Indexes every live record, its text read from the pack whole; a record
// whose text is not whole there is left out.
bool IndexRecords(TextPack* pack, std::string* lists)
{
    KeepLiveRecords(pack);
    std::string all;
    if (pack->packFd >= 0 && pack->packSize > 0) {
        all.resize((size_t)pack->packSize);
        if (DosReadOwnFileAt(pack->packFd, 0, &all[0], all.size()) != 0) return false;
    }
    std::vector<TextPackRecord> kept;
    std::unordered_map<unsigned long, std::vector<unsigned long>> byGram;
    std::string form;
    for (const TextPackRecord& r : pack->records) {
        if (r.kind == PACKED_TEXT) {
            if (r.at + r.length > all.size() || XXH3_64bits(all.data() + r.at, r.length) != r.check) continue;
            pack->form(all.data() + r.at, r.length, &form);
            unsigned long number = kept.size();
            EachGram(form, [&](unsigned long g) {
                std::vector<unsigned long>& list = byGram[g];
                if (list.empty() || list.back() != number) list.push_back(number);
            });
        }
        kept.push_back(r);
    }
    pack->records = kept;
    pack->indexed = kept.size();
    WriteLists(pack, byGram, lists);
    return true;
}

// Reads back the lists the index holds, to be written again with it.
bool KeepLists(TextPack* pack, std::string* lists)
{
    unsigned long long total = 0;
    for (const TextPackGram& g : pack->grams) total = std::max(total, g.offset + g.bytes);
    lists->assign((size_t)total, '\0');
    return total == 0 || (pack->indexFd >= 0 &&
                          DosReadOwnFileAt(pack->indexFd, pack->listsAt, &(*lists)[0], lists->size()) == 0);
}

std::string IndexBytes(const TextPack& pack, const std::string& lists)
{
    std::string bytes(kIndexMagic, 8);
    PutU64(&bytes, pack.identity.size());
    bytes += pack.identity;
    PutU64(&bytes, pack.mark);
    bytes += pack.generation.empty() ? std::string(8, '\0') : pack.generation;
    PutU64(&bytes, (unsigned long long)pack.stamp.size);
    PutU64(&bytes, (unsigned long long)pack.stamp.modified);
    PutU64(&bytes, (unsigned long long)pack.stamp.changed);
    PutU64(&bytes, pack.stampKnown ? 1 : 0);
    PutU64(&bytes, pack.records.size());
    PutU64(&bytes, pack.indexed);
    PutU64(&bytes, pack.grams.size());
    PutU64(&bytes, lists.size());
    for (const TextPackRecord& r : pack.records) {
        for (unsigned long long v : {r.id, r.offset, r.size, r.head, r.at, r.check}) PutU64(&bytes, v);
        PutU32(&bytes, r.length);
        PutU32(&bytes, (unsigned long)r.kind | (r.verified ? 4 : 0));
    }
    for (const TextPackGram& g : pack.grams) {
        for (unsigned long v : {g.gram, g.count, g.bytes, g.check}) PutU32(&bytes, v);
        PutU64(&bytes, g.offset);
    }
    PutU64(&bytes, XXH3_64bits(bytes.data(), bytes.size()));
    return bytes + lists;
}

// Takes the live texts into a new pack, when the old one is damaged or is
// mostly texts no record needs any more.
void MoveToNewPack(TextPack* pack, bool always)
{
    KeepLiveRecords(pack);
    unsigned long long needed = 0;
    for (const TextPackRecord& r : pack->records) needed += InPack(r) ? r.length : 0;
    if (!always && (unsigned long long)pack->packSize <= 2 * needed + kPackHead + (1 << 20)) return;
    std::vector<size_t> wanted(pack->records.size());
    for (size_t i = 0; i < wanted.size(); i++) wanted[i] = i;
    std::vector<std::string> texts;
    std::vector<char> got;
    PackedTexts(pack, wanted, &texts, &got);
    std::vector<TextPackRecord> kept;
    std::string pending;
    for (size_t i = 0; i < pack->records.size(); i++) {
        TextPackRecord r = pack->records[i];
        if (InPack(r)) {
            if (!got[i]) continue;
            r.pending = true;
            r.at = pending.size();
            pending += texts[i];
        }
        kept.push_back(r);
    }
    pack->records = kept;
    pack->pending = pending;
    pack->generation.clear();
}

bool WriteIndex(TextPack* pack, const std::string& lists)
{
    if ((long long)(pack->packSize + lists.size()) > pack->limit) return false;
    std::string bytes = IndexBytes(*pack, lists);
    std::string name = FolderCacheName("grams-", pack->identity);
    if (DosPlaceOwnFile(pack->dir, Temporary(name).c_str(), name.c_str(), bytes.data(), bytes.size()) != 0)
        return false;
    CountCacheGrowth(pack->dir, (long long)bytes.size(), pack->options);
    return true;
}

int SavePack(TextPack* pack)
{
    size_t tail = pack->records.size() - pack->indexed;
    bool reindex = pack->damaged || pack->generation.empty() || pack->indexFd < 0 ||
                   tail > std::max(kTailRecords, pack->indexed / 8);
    if (pack->damaged || reindex) MoveToNewPack(pack, pack->damaged);
    std::string oldGeneration = pack->generation;
    if (!FlushPending(pack, true)) return -1;
    reindex |= pack->generation != oldGeneration;
    if (pack->packFd < 0 && !pack->generation.empty() && !OpenPack(pack)) return -1;
    std::string lists;
    if (!(reindex ? IndexRecords(pack, &lists) : KeepLists(pack, &lists))) return -1;
    return WriteIndex(pack, lists) ? 0 : -1;
}

}  // namespace

int SaveTextPack(TextPack* pack, const TextOptions& options)
{
    int saved = 0;
    // The directory is made by the first entry written, after the pack was
    // loaded.
    if (!pack->identity.empty() && pack->dir < 0 && pack->changed)
        pack->dir = OpenCacheDirectory(options, true);
    if (!pack->identity.empty() && pack->dir >= 0 && options.cacheMiB > 0 && pack->changed)
        saved = SavePack(pack);
    DosCloseOwn(pack->indexFd);
    DosCloseOwn(pack->packFd);
    DosCloseOwn(pack->dir);
    pack->indexFd = pack->packFd = pack->dir = -1;
    return saved;
}
