// The word index of a folder: Xapian over every document's text and
// fields, beside the text cache, brought up to date from the folder's
// DocList whenever it differs from what the index holds.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <xapian.h>
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "search/search.h"
#include "state/state.h"

namespace {

// The values each indexed document keeps: its date as YYYYMMDD (for date:
// ranges), and the stamp of the DocNode it was made from (8 bytes) with
// where its bytes lie in the folder file (4 bytes, little-endian), which a
// compaction changes without changing what it holds.
constexpr Xapian::valueno kDateSlot = 0;
constexpr Xapian::valueno kStampSlot = 1;
// The index's metadata: the stamp of the whole folder as last indexed, and
// the folder file as it then stood (FolderFileNote), so that a query need
// not read a folder that has not changed since.
const char* const kFolderStampKey = "folder-stamp";
const char* const kFolderFileKey = "folder-file";
// What it was made by and for: an index of another format or language is
// made anew.
const char* const kFormatKey = "format";
const char* const kLanguageKey = "language";
// Raised when what an index holds changes its meaning: every index made
// before is then made anew.
const char* const kIndexFormat = "words-4";

// Field prefixes, at index and at query time.
struct FieldPrefix {
    const char* name;    // as typed: name:, to:, from:, subject:
    const char* prefix;  // of its terms
};
const FieldPrefix kFields[] = {{"name", "XN"}, {"to", "XT"}, {"from", "XF"}, {"subject", "S"}};
const char* const kIdPrefix = "Q";

// Snowball's stemmer with every word folded first by case and accents
// ("Chaudière" and "chaudiere" are one word). Xapian asks a stemmer of its
// own for every word it indexes, parses or marks in a snippet, so one fold
// serves all three.
struct FoldingStem : Xapian::StemImplementation {
    Xapian::Stem snowball;
    const icu::Normalizer2* decompose = nullptr;
    std::string operator()(const std::string& word) override
    {
        return snowball(Folded(word));
    }
    // The word's characters decomposed, their accents (the non-spacing
    // marks) left out, then folded by case; a word of plain ASCII only
    // lower-cased, which is the same.
    std::string Folded(const std::string& word) const
    {
        bool ascii = std::all_of(word.begin(), word.end(), [](char c) { return (unsigned char)c < 0x80; });
        if (ascii || !decompose) {
            std::string lower = word;
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
            return lower;
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString parts = decompose->normalize(icu::UnicodeString::fromUTF8(word), status), kept;
        if (U_FAILURE(status)) parts = icu::UnicodeString::fromUTF8(word);
        for (int32_t i = 0; i < parts.length(); i = parts.moveIndex32(i, 1)) {
            UChar32 c = parts.char32At(i);
            if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        }
        std::string folded;
        kept.foldCase().toUTF8String(folded);
        return folded;
    }
    std::string get_description() const override
    {
        return "folded " + snowball.get_description();
    }
};

// Tesseract's names of the languages Snowball stems.
const struct {
    const char* ocr;
    const char* snowball;
} kOcrLanguages[] = {{"eng", "english"},   {"fra", "french"},  {"deu", "german"},  {"spa", "spanish"},
                     {"ita", "italian"},   {"nld", "dutch"},   {"por", "portuguese"}, {"swe", "swedish"},
                     {"nor", "norwegian"}, {"dan", "danish"},  {"fin", "finnish"}, {"rus", "russian"},
                     {"hun", "hungarian"}, {"ron", "romanian"}, {"tur", "turkish"}};

// The stemmer's language: [KOV] Languages when Snowball knows it, else the
// first of OcrLanguages that it knows, else English.
std::string StemLanguage()
{
    char value[128];
    GetProfileString("KOV", "Languages", "", value, sizeof value);
    if (value[0]) {
        std::string first(value, strcspn(value, "+, "));
        try {
            Xapian::Stem probe(first);
            return first;
        } catch (const Xapian::Error&) {
        }
    }
    std::string ocr = ProfileTextOptions().ocrLanguages;
    for (size_t at = 0; at < ocr.size();) {
        size_t end = ocr.find('+', at);
        if (end == std::string::npos) end = ocr.size();
        std::string name = ocr.substr(at, end - at);
        for (const auto& l : kOcrLanguages)
            if (name == l.ocr) return l.snowball;
        at = end + 1;
    }
    return "english";
}

// ICU's decomposition, which its first use makes: made once, whichever
// of the threads that index asks first.
const icu::Normalizer2* Decomposition()
{
    static const icu::Normalizer2* const made = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        return U_FAILURE(status) ? nullptr : nfd;
    }();
    return made;
}

Xapian::Stem FoldingStemmer(const std::string& language)
{
    FoldingStem* stem = new FoldingStem;
    stem->snowball = Xapian::Stem(language);
    stem->decompose = Decomposition();
    return Xapian::Stem(stem);
}

std::string Hex64(XXH64_hash_t h)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
    return text;
}

// A document as the index takes it from the DocList.
struct IndexedDocument {
    DocNode node;       // its entry, as the DocList holds it
    std::string stamp;  // 8 bytes, which change whenever its entry does
};

// What the index's record of a document shows of it, made only for the
// documents to index.
struct IndexedFields {
    std::string fields[4];  // name, to, from, subject: UTF-8
    std::string date;       // YYYYMMDD, empty for none
};

std::string DateKey(const DocNode* node)
{
    if (node->year < 0 || node->year > 255 || node->month < 1 || node->month > 12 || node->day < 1 ||
        node->day > 31)
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d", 1900 + node->year, node->month, node->day);
    return text;
}

// A stored field as UTF-8, without the NUL and the blanks that pad it.
std::string FieldText(const char* field, size_t room)
{
    size_t length = strnlen(field, room);
    while (length > 0 && field[length - 1] == ' ') length--;
    return TextToUtf8(field, length);
}

IndexedFields FieldsOf(const DocNode& node)
{
    IndexedFields f;
    f.fields[0] = FieldText(node.fileName, sizeof node.fileName);
    f.fields[1] = FieldText(node.to, sizeof node.to);
    f.fields[2] = FieldText(node.from, sizeof node.from);
    f.fields[3] = FieldText(node.subject, sizeof node.subject);
    f.date = DateKey(&node);
    return f;
}

// The stamp of an entry: of its ID, flags, size, date and fields as
// stored. Where it lies is kept beside it (StampValue), so that a
// compaction, which moves the documents, keeps their words and only notes
// their new places. Made for every document whenever the folder is looked
// at whole, so of the bytes as they are.
std::string EntryStamp(const DocNode& node)
{
    char key[128];
    size_t n = 0;
    auto add = [&](const void* bytes, size_t length) {
        std::memcpy(key + n, bytes, length);
        n += length;
    };
    add(&node.docId, sizeof node.docId);
    add(&node.flags, sizeof node.flags);
    add(&node.size, sizeof node.size);
    add(&node.year, sizeof node.year);
    add(&node.month, sizeof node.month);
    add(&node.day, sizeof node.day);
    // Each text with its end, so that no two entries run together alike.
    add(node.to, strnlen(node.to, sizeof node.to));
    add("", 1);
    add(node.from, strnlen(node.from, sizeof node.from));
    add("", 1);
    add(node.subject, strnlen(node.subject, sizeof node.subject));
    add("", 1);
    add(node.fileName, strnlen(node.fileName, sizeof node.fileName));
    XXH64_canonical_t canonical;
    XXH64_canonicalFromHash(&canonical, XXH64(key, n, 0));
    return std::string((const char*)canonical.digest, sizeof canonical.digest);
}

void PutU32(std::string* out, uint32_t v)
{
    for (int i = 0; i < 4; i++) out->push_back((char)(v >> (8 * i)));
}

// The stamp slot's value of an entry: its stamp, then its place.
std::string StampValue(const IndexedDocument& entry)
{
    std::string value = entry.stamp;
    PutU32(&value, entry.node.dataPos);
    return value;
}

// Every document not deleted, with its stamp.
std::vector<IndexedDocument> FolderDocuments()
{
    std::vector<IndexedDocument> docs;
    docs.reserve(folderState.docCount);
    DocWalk walk;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk)) {
        if (node->flags & FLAG_DELETED) continue;
        docs.push_back({*node, EntryStamp(*node)});
    }
    return docs;
}

// The stamp of the whole folder: of its documents' stamps and places, the
// language and the index's format; the index holds it once brought up to
// date.
std::string IndexStampOf(const std::vector<IndexedDocument>& docs, const std::string& language)
{
    XXH64_state_t* state = XXH64_createState();
    XXH64_reset(state, 0);
    XXH64_update(state, kIndexFormat, std::strlen(kIndexFormat));
    XXH64_update(state, language.data(), language.size());
    for (const IndexedDocument& d : docs) {
        std::string value = StampValue(d);
        XXH64_update(state, value.data(), value.size());
    }
    std::string stamp = Hex64(XXH64_digest(state));
    XXH64_freeState(state);
    return stamp + "-" + std::to_string(docs.size());
}

// The root of the word indexes: words/ beside the text cache's directory,
// a directory of the user's own.
std::string WordsRoot()
{
    std::string text = TextCacheDirectory(ProfileTextOptions());
    if (text.empty()) return text;
    std::filesystem::path parent = std::filesystem::path(text).parent_path();
    return (parent / "words").string();
}

uint64_t GetLE(const std::string& bytes, size_t at, int count)
{
    uint64_t v = 0;
    for (int i = count - 1; i >= 0; i--) v = (v << 8) | (unsigned char)bytes[at + i];
    return v;
}

// Where a document's text is found again for its snippet: the text cache's
// entry by its key (16 bytes; empty when its text was not made into the
// cache), else the stored bytes themselves, known by their place and hash.
struct TextSource {
    uint32_t place = 0;      // of the stored bytes in the folder file
    uint32_t size = 0;       // 0: the document's text is not in the folder
    uint64_t bytesHash = 0;  // XXH3-64 of the stored bytes
    std::string key;
};

// What a stored document puts into the index's record: its fields, then
// the hash of its bytes and the key of its cached text. The text itself
// stays in the cache and the folder.
std::string RecordData(const IndexedFields& d, const TextSource& source)
{
    std::string data;
    for (const std::string& f : d.fields) data += f + '\0';
    data += d.date + '\0';
    PutU32(&data, source.size);
    PutU32(&data, (uint32_t)source.bytesHash);
    PutU32(&data, (uint32_t)(source.bytesHash >> 32));
    return data + source.key;
}

Xapian::Document IndexDocument(Xapian::TermGenerator* words, const IndexedDocument& entry,
                               const std::string& text, const TextSource& source)
{
    IndexedFields d = FieldsOf(entry.node);
    Xapian::Document doc;
    words->set_document(doc);
    words->index_text(text);
    for (size_t i = 0; i < 4; i++) {
        words->increase_termpos();
        words->index_text(d.fields[i], 1, kFields[i].prefix);
        // The fields are words of the document too, so that a plain word
        // finds them and a subject's words weigh in the rank.
        words->increase_termpos();
        words->index_text(d.fields[i]);
    }
    doc.add_boolean_term(kIdPrefix + std::to_string(entry.node.docId));
    if (!d.date.empty()) doc.add_value(kDateSlot, d.date);
    doc.add_value(kStampSlot, StampValue(entry));
    doc.set_data(RecordData(d, source));
    return doc;
}

// Where a worker reads the open folder file: the folder's one stream,
// taken in turns under `turn`, or a stream of the worker's own (no turn).
struct FolderReader {
    DosStream* stream;
    std::mutex* turn;
};

// Reads a document's stored bytes through `reader`.
bool ReadStored(const FolderReader& reader, const DocNode& d, std::vector<unsigned char>* bytes)
{
    bytes->resize(d.size);
    if (d.size == 0) return true;
    std::unique_lock<std::mutex> turn;
    if (reader.turn) turn = std::unique_lock<std::mutex>(*reader.turn);
    return DosSeek(reader.stream, d.dataPos, SEEK_SET) == 0 &&
           DosRead(reader.stream, bytes->data(), d.size) == d.size;
}

// A stream of its own over the open folder file, for a worker that reads a
// run of its documents in order; nullptr when it cannot be opened or the
// folder's path names another file by now (a writer put a new one there).
DosStream* OwnFolderStream()
{
    DosStream* own = DosStreamOpen(folderState.folderPath, "rb");
    std::string identity = own ? DosStreamIdentity(own) : std::string();
    if (own && (identity.empty() || identity != DosStreamIdentity(folderState.folderStream))) {
        DosStreamClose(own);
        own = nullptr;
    }
    return own;
}

// The text a document's words are indexed from, and in *source where it
// is found again: the text of a kind that has one (made or found through
// the cache), else its stored bytes read as text, as the text search reads
// them; nothing for a document on an External Volume or whose bytes cannot
// be read.
std::string IndexedText(const DocNode& node, const FolderReader& reader, const TextOptions& options,
                        TextSource* source)
{
    std::string text;
    std::vector<unsigned char> bytes;
    if (node.flags & FLAG_EXTERNAL || !ReadStored(reader, node, &bytes)) return text;
    source->size = node.size;
    source->bytesHash = XXH3_64bits(bytes.data(), bytes.size());
    if (ContentKindOf(bytes.data(), bytes.size()) != KIND_OTHER) {
        DocumentText made = CachedDocumentText(bytes.data(), bytes.size(), options);
        if (made.status == TEXT_MADE) {
            if (made.cacheKey.size() == 16) source->key = made.cacheKey;
            return std::move(made.text);
        }
    }
    TextToUtf8((const char*)bytes.data(), bytes.size(), &text);
    return text;
}

// The record of one document, its words found on the calling thread with
// a stemmer of its own (a stemmer keeps state while it works).
Xapian::Document RecordOf(const IndexedDocument& entry, const std::string& language,
                          const FolderReader& reader, const TextOptions& options)
{
    TextSource source;
    std::string text = IndexedText(entry.node, reader, options, &source);
    Xapian::TermGenerator words;
    words.set_stemmer(FoldingStemmer(language));
    words.set_stemming_strategy(Xapian::TermGenerator::STEM_ALL_Z);
    return IndexDocument(&words, entry, text, source);
}

// Indexes `docs` into `db`, each in the place of the record it had: their
// texts and words are made on every core, and the records handed to the
// index one at a time. Answers false when the index refused one (the
// reason in *error).
bool IndexDocuments(Xapian::WritableDatabase* db, const std::vector<IndexedDocument>& docs,
                    const std::string& language, std::string* error)
{
    std::vector<Xapian::Document> records(docs.size());
    std::mutex reading;
    std::atomic<int> cancel{0};
    TextOptions options = ProfileTextOptions();
    MakeManyTexts(
        docs.size(),
        [&](size_t i) {
            records[i] = RecordOf(docs[i], language, {folderState.folderStream, &reading}, options);
            return DocumentText{};
        },
        [&](size_t i, const DocumentText&) {
            if (cancel) return;
            try {
                db->replace_document(docs[i].node.docId, records[i]);
            } catch (const Xapian::Error& e) {
                *error = e.get_msg();
                cancel = 1;
            }
            records[i] = Xapian::Document();
        },
        options, &cancel);
    return !cancel;
}

// Gives the record of a document that moved in the folder file (a
// compaction moved it) its new place; its words stay as they are.
void NoteMoved(Xapian::WritableDatabase* db, const IndexedDocument& entry)
{
    Xapian::Document doc = db->get_document(entry.node.docId);
    doc.add_value(kStampSlot, StampValue(entry));
    db->replace_document(entry.node.docId, doc);
}

// Drops from `db` the documents the folder no longer has or whose stamp
// changed, notes the new place of those that only moved, and answers those
// of `docs` to index.
std::vector<IndexedDocument> StaleDocuments(Xapian::WritableDatabase* db, const std::vector<IndexedDocument>& docs)
{
    std::map<Xapian::docid, std::string> held;
    for (Xapian::ValueIterator v = db->valuestream_begin(kStampSlot); v != db->valuestream_end(kStampSlot); ++v)
        held[v.get_docid()] = *v;
    std::vector<IndexedDocument> stale;
    for (const IndexedDocument& d : docs) {
        auto it = held.find(d.node.docId);
        bool same = it != held.end() && it->second.compare(0, d.stamp.size(), d.stamp) == 0;
        if (same && it->second != StampValue(d)) NoteMoved(db, d);
        // What is left in `held` is no longer in the folder; a changed
        // document is replaced where it is.
        if (it != held.end()) held.erase(it);
        if (!same) stale.push_back(d);
    }
    for (const auto& gone : held) db->delete_document(gone.first);
    return stale;
}

// A change of the folder file within this long of now may leave its
// times as they were: file times are taken from a clock that moves in
// ticks, and some file systems keep them to the second or two.
constexpr int64_t kFileTimeGrain = 2000000000;

// The folder file open in `folder` as the index notes it: its identity,
// length and times. Empty when a change made after now could leave all of
// them as they are, because the file was changed too lately; such a file
// is looked at whole at each query until its last change is old enough.
std::string FolderFileNote(DosStream* folder)
{
    DosFileStamp file;
    std::string identity = DosStreamIdentity(folder);
    if (identity.empty() || DosStreamStamp(folder, &file) != 0) return std::string();
    struct timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    int64_t settled = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec - kFileTimeGrain;
    if (file.modified >= settled || file.changed >= settled) return std::string();
    return identity + " " + std::to_string(file.size) + " " + std::to_string(file.modified) + " " +
           std::to_string(file.changed);
}

// 1 when the index at `dir` was made for `language` by this version and
// was last found up to date with the folder file as `note` tells it now.
int IndexNoted(const std::string& dir, const std::string& language, const std::string& note)
{
    if (note.empty()) return 0;
    try {
        Xapian::Database db(dir);
        return db.get_metadata(kFolderFileKey) == note && db.get_metadata(kFormatKey) == kIndexFormat &&
               db.get_metadata(kLanguageKey) == language;
    } catch (const Xapian::Error&) {
        return 0;
    }
}

// 1 when the index at `dir` holds `stamp` and has nothing to note of the
// file (`note` is empty or noted already); 0 when it holds another or is
// missing or damaged.
int IndexCurrent(const std::string& dir, const std::string& stamp, const std::string& note)
{
    try {
        Xapian::Database db(dir);
        return db.get_metadata(kFolderStampKey) == stamp &&
               (note.empty() || db.get_metadata(kFolderFileKey) == note);
    } catch (const Xapian::Error&) {
        return 0;
    }
}

// Past this many documents indexed at once, the index is compacted after:
// the tables of a fresh index are about half empty blocks. An index made
// anew of so many is made in parts side by side.
constexpr size_t kCompactAfter = 1000;
// A record's number is its document's ID: never renumbered.
constexpr unsigned kKeepNumbers = Xapian::DBCOMPACT_NO_RENUMBER | Xapian::Compactor::FULL;

// Puts the index `compacted` in the place of the one at `dir`, open in
// `db`, which is closed. The index at `dir` stays as it was when this
// fails (false).
bool PlaceCompacted(Xapian::WritableDatabase* db, const std::string& dir, const std::string& compacted)
{
    std::string old = dir + ".old";
    std::error_code ignored;
    db->close();
    std::filesystem::remove_all(old, ignored);
    std::error_code failed;
    std::filesystem::rename(dir, old, failed);
    if (!failed) std::filesystem::rename(compacted, dir, failed);
    if (failed) std::filesystem::rename(old, dir, ignored);
    std::filesystem::remove_all(failed ? compacted : old, ignored);
    return !failed;
}

// Writes a compacted copy of the index beside it and puts it in its place.
// The index stays sound when this fails: it is only larger.
void CompactIndex(Xapian::WritableDatabase* db, const std::string& dir)
{
    std::string compacted = dir + ".compact";
    std::error_code ignored;
    std::filesystem::remove_all(compacted, ignored);
    try {
        db->compact(compacted, kKeepNumbers);
    } catch (const Xapian::Error&) {
        std::filesystem::remove_all(compacted, ignored);
        return;
    }
    PlaceCompacted(db, dir, compacted);
}

// The most parts an index made anew is made in.
constexpr size_t kMostParts = 8;

// Indexes `count` documents from `first`, a run of them by ID, into a new
// index at `partDir`, reading them through `reader`.
void IndexPart(const std::string& partDir, const IndexedDocument* first, size_t count,
               const std::string& language, const FolderReader& reader, const TextOptions& options,
               const std::atomic<int>& cancel)
{
    Xapian::WritableDatabase part(partDir, Xapian::DB_CREATE_OR_OVERWRITE);
    for (size_t i = 0; i < count && !cancel; i++)
        part.replace_document(first[i].node.docId, RecordOf(first[i], language, reader, options));
    part.commit();
}

// Indexes `docs` into parts made side by side, each of a run of them in
// order of ID, and compacts the parts together into `compacted`. Throws
// the Xapian::Error that stopped it.
void IndexInParts(std::vector<IndexedDocument> docs, const std::string& language,
                  const std::string& compacted)
{
    std::sort(docs.begin(), docs.end(),
              [](const IndexedDocument& a, const IndexedDocument& b) { return a.node.docId < b.node.docId; });
    size_t parts = std::min<size_t>(kMostParts, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> partDirs;
    for (size_t k = 0; k < parts; k++) partDirs.push_back(compacted + ".part" + std::to_string(k));
    std::mutex reading, failing;
    // Each part reads through a stream of its own where it can have one, so
    // that the parts, which read far apart in the file, do not take turns
    // with the folder's one stream. Streams are opened and closed here,
    // on this thread alone.
    std::vector<DosStream*> own;
    for (size_t k = 0; k < parts; k++) own.push_back(OwnFolderStream());
    std::atomic<int> cancel{0};
    std::string failure;
    TextOptions options = ProfileTextOptions();
    MakeManyTexts(
        parts,
        [&](size_t k) {
            size_t from = k * docs.size() / parts, to = (k + 1) * docs.size() / parts;
            FolderReader reader = own[k] ? FolderReader{own[k], nullptr} : FolderReader{folderState.folderStream, &reading};
            try {
                IndexPart(partDirs[k], docs.data() + from, to - from, language, reader, options, cancel);
            } catch (const Xapian::Error& e) {
                std::lock_guard<std::mutex> lock(failing);
                failure = e.get_msg();
                cancel = 1;
            }
            return DocumentText{};
        },
        [](size_t, const DocumentText&) {}, options, &cancel);
    for (DosStream* stream : own)
        if (stream) DosStreamClose(stream);
    std::error_code ignored;
    if (!cancel) {
        Xapian::Database all;
        for (const std::string& part : partDirs) all.add_database(Xapian::Database(part));
        all.compact(compacted, kKeepNumbers);
    }
    for (const std::string& part : partDirs) std::filesystem::remove_all(part, ignored);
    if (cancel) throw Xapian::DatabaseError(failure);
}

// Makes the empty index at `dir`, open in `db`, of `docs` (more than
// kMostParts of them) in parts, with the metadata of an index up to date
// with `stamp` and `note`, and puts it in the place of the empty one.
// Throws the Xapian::Error that stopped it.
void MakeInParts(Xapian::WritableDatabase* db, const std::string& dir,
                 const std::vector<IndexedDocument>& docs, const std::string& language,
                 const std::string& stamp, const std::string& note)
{
    std::string compacted = dir + ".compact";
    std::error_code ignored;
    std::filesystem::remove_all(compacted, ignored);
    try {
        IndexInParts(docs, language, compacted);
        Xapian::WritableDatabase made(compacted);
        made.set_metadata(kFormatKey, kIndexFormat);
        made.set_metadata(kLanguageKey, language);
        made.set_metadata(kFolderStampKey, stamp);
        made.set_metadata(kFolderFileKey, note);
        made.commit();
    } catch (const Xapian::Error&) {
        std::filesystem::remove_all(compacted, ignored);
        throw;
    }
    if (!PlaceCompacted(db, dir, compacted))
        throw Xapian::DatabaseError("the new index could not be put in its place");
}

// Brings the index at `dir` to the folder's `docs` and stamp: 1 done, 0
// failed, -1 when the index is damaged or made for another language or
// format, or cannot be written, and is to be made anew. The reason is in *error.
int RefreshOnce(const std::string& dir, const std::vector<IndexedDocument>& docs, const std::string& stamp,
                const std::string& language, const std::string& note, std::string* error)
{
    try {
        // Another kov at the same index is waited for; what it indexed is
        // then found up to date.
        Xapian::WritableDatabase db(dir, Xapian::DB_CREATE_OR_OPEN | Xapian::DB_RETRY_LOCK);
        if (db.get_doccount() == 0 && db.get_metadata(kFormatKey).empty()) {
            db.set_metadata(kFormatKey, kIndexFormat);
            db.set_metadata(kLanguageKey, language);
        }
        if (db.get_metadata(kFormatKey) != kIndexFormat || db.get_metadata(kLanguageKey) != language) {
            *error = "the index was made for another language or by another version";
            return -1;
        }
        if (db.get_doccount() == 0 && docs.size() >= kCompactAfter) {
            MakeInParts(&db, dir, docs, language, stamp, note);
            return 1;
        }
        std::vector<IndexedDocument> stale = StaleDocuments(&db, docs);
        if (!IndexDocuments(&db, stale, language, error)) return 0;
        db.set_metadata(kFolderStampKey, stamp);
        db.set_metadata(kFolderFileKey, note);
        db.commit();
        if (stale.size() >= kCompactAfter) CompactIndex(&db, dir);
        return 1;
    } catch (const Xapian::DatabaseLockError& e) {
        // Never made anew under another program's hands.
        *error = e.get_msg();
        return 0;
    } catch (const Xapian::Error& e) {
        // Damage, a file cut short, a disk that filled: the index is only
        // a cache of the folder, made anew at no loss.
        *error = e.get_msg();
        return -1;
    }
}

// The same, an index to be made anew removed and made once.
bool RefreshIndex(const std::string& dir, const std::vector<IndexedDocument>& docs, const std::string& stamp,
                  const std::string& language, const std::string& note, std::string* error)
{
    int done = RefreshOnce(dir, docs, stamp, language, note, error);
    if (done >= 0) return done == 1;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return RefreshOnce(dir, docs, stamp, language, note, error) == 1;
}

// The root of the indexes, made when missing; false when it is not ours
// alone (the reason in *error).
bool OwnWordsRoot(const std::string& root, std::string* error)
{
    if (root.empty()) {
        *error = "no home directory is known";
        return false;
    }
    int fd = -1;
    DosOwnResult result = DosOpenOwnDirectory(root.c_str(), true, &fd);
    if (result == DOS_OWN_OK) {
        DosCloseOwn(fd);
        return true;
    }
    *error = root + (result == DOS_OWN_NOT_OURS ? ": it belongs to another user"
                     : result == DOS_OWN_OPEN   ? ": others may write in it"
                                                : ": it is no directory of the user's own");
    return false;
}

// date:2024-01..2024-06, date:2024 and the like as ranges of YYYYMMDD: a
// beginning takes the first day of what it names, an end the last.
std::string DateBound(const std::string& text, bool end)
{
    if (text.empty()) return text;
    std::string digits;
    for (char c : text)
        if (c != '-') digits += c;
    if (digits.size() == 4) digits += end ? "1231" : "0101";
    if (digits.size() == 6) digits += end ? "31" : "01";
    return digits;
}

// The length of a date as typed at `at`: digits and dashes.
size_t DateLength(const std::string& query, size_t at)
{
    size_t n = 0;
    while (at + n < query.size() && (std::isdigit((unsigned char)query[at + n]) || query[at + n] == '-')) n++;
    return n;
}

std::string DateRanges(const std::string& query)
{
    std::string out;
    for (size_t i = 0; i < query.size();) {
        bool wordStart = i == 0 || query[i - 1] == ' ' || query[i - 1] == '(';
        if (wordStart && query.compare(i, 5, "date:") == 0) {
            size_t at = i + 5, n = DateLength(query, at);
            std::string from = query.substr(at, n), to = from;
            at += n;
            bool range = query.compare(at, 2, "..") == 0;
            if (range) {
                at += 2;
                n = DateLength(query, at);
                to = query.substr(at, n);
                at += n;
            }
            if (!from.empty() || range) {
                out += "date:" + DateBound(from, false) + ".." + DateBound(to, true);
                i = at;
                continue;
            }
        }
        out += query[i++];
    }
    return out;
}

// Whether every word or phrase of `text` is one left out ("-toner",
// "-\"toner cartridges\""), with them, without their minus signs, in *wanted.
// The parser reads such a query as if its words were asked for.
bool OnlyLeftOut(const std::string& text, std::string* wanted)
{
    wanted->clear();
    bool quoted = false, start = true;
    for (char c : text) {
        if (c == ' ' && !quoted) {
            start = true;
            wanted->push_back(' ');
            continue;
        }
        if (start && c != '-') return false;
        if (c == '"') quoted = !quoted;
        if (!start) wanted->push_back(c);
        start = false;
    }
    return wanted->find_first_not_of(' ') != std::string::npos;
}

Xapian::Query ParseQuery(const std::string& text, const Xapian::Stem& stem, Xapian::RangeProcessor* dates)
{
    Xapian::QueryParser parser;
    parser.set_stemmer(stem);
    parser.set_stemming_strategy(Xapian::QueryParser::STEM_ALL_Z);
    parser.set_default_op(Xapian::Query::OP_AND);
    for (const FieldPrefix& f : kFields) parser.add_prefix(f.name, f.prefix);
    parser.add_boolean_prefix("id", kIdPrefix);
    parser.add_rangeprocessor(dates);
    unsigned flags = Xapian::QueryParser::FLAG_PHRASE | Xapian::QueryParser::FLAG_BOOLEAN |
                     Xapian::QueryParser::FLAG_LOVEHATE | Xapian::QueryParser::FLAG_PURE_NOT;
    // Only words left out: every document but those that hold any of them.
    std::string wanted;
    if (OnlyLeftOut(text, &wanted)) {
        parser.set_default_op(Xapian::Query::OP_OR);
        return Xapian::Query(Xapian::Query::OP_AND_NOT, Xapian::Query::MatchAll,
                             parser.parse_query(DateRanges(wanted), flags));
    }
    return parser.parse_query(DateRanges(text), flags);
}

// A text as a hit shows it: on one line, every control character (C0, DEL,
// C1) a blank and blanks in a row one, so that only the marks reach a terminal as they are.
std::string Shown(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        bool c1 = c == 0xC2 && i + 1 < text.size() && (unsigned char)text[i + 1] >= 0x80 &&
                  (unsigned char)text[i + 1] < 0xA0;
        if (c < 0x20 || c == 0x7F || c1 || c == ' ') {
            // Runs of blanks as one.
            if (out.empty() || out.back() != ' ') out.push_back(' ');
            if (c1) i++;
        } else {
            out.push_back((char)c);
        }
    }
    return out;
}

// The length of the mark of `query` that begins `snippet` at `at`, 0 for
// none.
size_t MarkAt(const std::string& snippet, size_t at, const WordQuery& query)
{
    for (const std::string* mark : {&query.markBegin, &query.markEnd})
        if (!mark->empty() && snippet.compare(at, mark->size(), *mark) == 0) return mark->size();
    return 0;
}

// A snippet as a hit shows it: Shown, but for the marks around the words
// found, which stay as they are. Only the snippet is gone through, not
// the whole of a long text.
std::string ShownSnippet(const std::string& snippet, const WordQuery& query)
{
    std::string out;
    size_t from = 0, at = 0;
    while (at < snippet.size()) {
        size_t mark = MarkAt(snippet, at, query);
        if (!mark) {
            at++;
            continue;
        }
        out += Shown(snippet.substr(from, at - from));
        out.append(snippet, at, mark);
        at += mark;
        from = at;
    }
    return out + Shown(snippet.substr(from));
}

// The fields and the text's source of a record, from its data and its
// stamp value; false when it holds no such record (the index is damaged).
bool ReadRecord(const Xapian::Document& doc, WordHit* hit, TextSource* source)
{
    std::string data = doc.get_data(), stamp = doc.get_value(kStampSlot);
    std::string* parts[] = {&hit->fileName, &hit->to, &hit->from, &hit->subject, &hit->date};
    size_t at = 0;
    for (std::string* part : parts) {
        size_t end = data.find('\0', at);
        if (end == std::string::npos) return false;
        *part = Shown(data.substr(at, end - at));
        at = end + 1;
    }
    if (!hit->date.empty() && hit->date.size() != 8) return false;
    if (hit->date.size() == 8) hit->date = hit->date.substr(0, 4) + "-" + hit->date.substr(4, 2) + "-" + hit->date.substr(6);
    size_t tail = data.size() - at;
    if ((tail != 12 && tail != 28) || stamp.size() != 12) return false;
    source->size = (uint32_t)GetLE(data, at, 4);
    source->bytesHash = GetLE(data, at + 4, 8);
    source->key = data.substr(at + 12);
    source->place = (uint32_t)GetLE(stamp, 8, 4);
    return true;
}

// What the snippets of one query read their texts through, each opened
// when a hit first needs it.
struct SnippetReader {
    const std::vector<std::string>* folderPaths;
    TextOptions options;
    TextKeyMap cache;  // the keys of the hits' cached texts
    bool cacheLoaded;
    std::vector<DosStream*> folders;  // by folder, nullptr until needed
};

SnippetReader OpenSnippetReader(const std::vector<std::string>& folderPaths)
{
    return {&folderPaths, ProfileTextOptions(), TextKeyMap(), false,
            std::vector<DosStream*>(folderPaths.size(), nullptr)};
}

void CloseSnippetReader(SnippetReader* reader)
{
    reader->cache.changed = false;
    SaveTextKeyMap(&reader->cache, reader->options);
    for (DosStream* s : reader->folders)
        if (s) DosStreamClose(s);
}

// The text the cache holds under `source`'s key; false when it holds none
// (any more), or no text made.
bool CachedText(SnippetReader* reader, const TextSource& source, std::string* text)
{
    if (!reader->cacheLoaded) {
        // The map of no folder file: it holds the keys of this query's
        // hits alone and is never saved.
        reader->cache = LoadTextKeyMap("word index", reader->options);
        reader->cacheLoaded = true;
    }
    TextPlace place = {0, 0, source.size, 0};
    NoteTextKey(&reader->cache, place, source.key);
    int found = 0;
    DocumentText got = CachedTextOfKey(reader->cache, place, reader->options, &found);
    if (!found || got.status != TEXT_MADE) return false;
    *text = std::move(got.text);
    return true;
}

// The stored bytes of `source` from the folder file of `folder`; false when
// they cannot be read or the file no longer holds them there.
bool SourceBytes(SnippetReader* reader, size_t folder, const TextSource& source,
                 std::vector<unsigned char>* bytes)
{
    DosStream*& stream = reader->folders[folder];
    const char* path = (*reader->folderPaths)[folder].c_str();
    // A FIFO or a device put in the folder's place would block the open.
    if (!stream && DosIsRegularFile(path)) stream = DosStreamOpen(path, "rb");
    if (!stream) return false;
    bytes->resize(source.size);
    return DosSeek(stream, source.place, SEEK_SET) == 0 &&
           DosRead(stream, bytes->data(), source.size) == source.size &&
           XXH3_64bits(bytes->data(), bytes->size()) == source.bytesHash;
}

// A hit's text as its words were indexed: its cached text, else made again
// of its stored bytes (and cached again) by the rule of the index, else
// nothing when the folder no longer holds those bytes.
std::string HitText(SnippetReader* reader, size_t folder, const TextSource& source)
{
    std::string text;
    if (source.key.size() == 16 && CachedText(reader, source, &text)) return text;
    std::vector<unsigned char> bytes;
    if (source.size == 0 || !SourceBytes(reader, folder, source, &bytes)) return text;
    if (ContentKindOf(bytes.data(), bytes.size()) != KIND_OTHER) {
        DocumentText made = CachedDocumentText(bytes.data(), bytes.size(), reader->options);
        if (made.status == TEXT_MADE) return made.text;
    }
    TextToUtf8((const char*)bytes.data(), bytes.size(), &text);
    return text;
}

// How often `mark` stands in `text`.
size_t Count(const std::string& text, const std::string& mark)
{
    size_t n = 0;
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size())) n++;
    return n;
}

// A text is searched for its best window up to this length; past it, the
// first window that holds words of the query will do, since a search
// through the whole of a long text for the best one takes long.
constexpr size_t kBestWindowWithin = 8 * 1024;

// The window of `text` that shows the words `found` matched, each between
// the query's marks.
std::string Snippet(const Xapian::MSet& found, const std::string& text, const WordQuery& query,
                    const Xapian::Stem& stem)
{
    size_t cut = std::min(text.size(), kBestWindowWithin);
    // Not inside a character.
    while (cut > 0 && cut < text.size() && ((unsigned char)text[cut] & 0xC0) == 0x80) cut--;
    std::string head = text.substr(0, cut);
    std::string best = found.snippet(head, query.snippetLength, stem, Xapian::MSet::SNIPPET_EXHAUSTIVE,
                                     query.markBegin, query.markEnd, "...");
    // Taken when it holds more marks than the text had of its own, so
    // marks the words found.
    if (cut == text.size() ||
        (!query.markBegin.empty() && Count(best, query.markBegin) > Count(head, query.markBegin)))
        return best;
    return found.snippet(text, query.snippetLength, stem, 0, query.markBegin, query.markEnd, "...");
}

}  // namespace

std::string WordIndexDirectory(const char* folderPath)
{
    std::string root = WordsRoot();
    if (root.empty()) return root;
    return root + "/" + Hex64(XXH64(folderPath, std::strlen(folderPath), 0));
}

void DropWordIndex(const char* folderPath)
{
    std::string dir = WordIndexDirectory(folderPath);
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

int UpdateWordIndex(std::string* error)
{
    std::string root = WordsRoot();
    if (!OwnWordsRoot(root, error)) return 0;
    std::string dir = WordIndexDirectory(folderState.folderPath);
    std::string language = StemLanguage();
    DosStream* folder = folderState.folderStream;
    LockFolderShared(folder);
    // A damaged folder is read again at each query, to say so.
    std::string note = folderState.damaged ? std::string() : FolderFileNote(folder);
    bool done = IndexNoted(dir, language, note);
    if (!done) {
        std::vector<IndexedDocument> docs = FolderDocuments();
        std::string stamp = IndexStampOf(docs, language);
        done = IndexCurrent(dir, stamp, note) || RefreshIndex(dir, docs, stamp, language, note, error);
    }
    UnlockFolderThenTell(folder);
    return done ? 1 : 0;
}

int WordIndexUpToDate(const char* folderPath, DosStream* folder)
{
    std::string ignored;
    if (!OwnWordsRoot(WordsRoot(), &ignored)) return 0;
    return IndexNoted(WordIndexDirectory(folderPath), StemLanguage(), FolderFileNote(folder));
}

// A fold of its own, for words compared outside a stemmer.
static void FoldAccents(FoldingStem* folding)
{
    UErrorCode status = U_ZERO_ERROR;
    folding->decompose = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) folding->decompose = nullptr;
}

// Where the bare word that ends a query being typed begins (letters and
// digits, after a blank or at the start, not an operator); npos for none.
static size_t TypedWordAt(const std::string& text)
{
    size_t at = text.size();
    while (at > 0 && (std::isalnum((unsigned char)text[at - 1]) || (unsigned char)text[at - 1] >= 0x80)) at--;
    if (at == text.size() || (at > 0 && text[at - 1] != ' ')) return std::string::npos;
    std::string word = text.substr(at);
    if (word == "OR" || word == "AND" || word == "NOT" || word == "XOR") return std::string::npos;
    return at;
}

// The index's terms a word being typed may become: its own stem (a whole
// word's stem may be shorter than the word) and the stems it begins, the
// most common of them only, so that a first letter, which begins thousands,
// is answered as fast as a word.
static Xapian::Query TypedWord(const std::string& word, const Xapian::Stem& stem, const Xapian::Database& db)
{
    FoldingStem folding;
    FoldAccents(&folding);
    std::string begun = "Z" + folding.Folded(word);
    std::vector<std::pair<Xapian::doccount, std::string>> found;
    for (Xapian::TermIterator t = db.allterms_begin(begun); t != db.allterms_end(begun); ++t)
        found.emplace_back(t.get_termfreq(), *t);
    const size_t kMostWords = 16;
    size_t kept = std::min(found.size(), kMostWords);
    std::partial_sort(found.begin(), found.begin() + (long)kept, found.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Xapian::Query> terms = {Xapian::Query("Z" + stem(word))};
    for (size_t i = 0; i < kept; i++) terms.emplace_back(found[i].second);
    return Xapian::Query(Xapian::Query::OP_SYNONYM, terms.begin(), terms.end());
}

// A query as it is being typed: its last word, not yet ended, stands for
// every word it begins; the rest is read as any query. Where the rest is
// no query yet, the text is read whole.
static Xapian::Query TypedQuery(const std::string& text, const Xapian::Stem& stem, Xapian::RangeProcessor* dates,
                                const Xapian::Database& db)
{
    size_t at = TypedWordAt(text);
    if (at == std::string::npos) return ParseQuery(text, stem, dates);
    Xapian::Query word = TypedWord(text.substr(at), stem, db);
    std::string rest = text.substr(0, at);
    if (rest.find_first_not_of(' ') == std::string::npos) return word;
    try {
        return Xapian::Query(Xapian::Query::OP_AND, ParseQuery(rest, stem, dates), word);
    } catch (const Xapian::QueryParserError&) {
        return ParseQuery(text, stem, dates);
    }
}

int WordIndexIsCurrent()
{
    std::string ignored;
    if (!OwnWordsRoot(WordsRoot(), &ignored)) return 0;
    DosStream* folder = folderState.folderStream;
    std::string dir = WordIndexDirectory(folderState.folderPath), language = StemLanguage();
    LockFolderShared(folder);
    // An unchanged folder file is not read again.
    std::string note = folderState.damaged ? std::string() : FolderFileNote(folder);
    int current = IndexNoted(dir, language, note) ||
                  IndexCurrent(dir, IndexStampOf(FolderDocuments(), language), std::string());
    UnlockFolderThenTell(folder);
    return current;
}

// The query over the open indexes, each hit with its snippet.
static int RunQuery(const std::vector<std::string>& folderPaths, const WordQuery& query,
                    SnippetReader* reader, std::vector<WordHit>* hits, std::string* error)
{
    try {
        Xapian::Database all;
        for (const std::string& path : folderPaths) all.add_database(Xapian::Database(WordIndexDirectory(path.c_str())));
        Xapian::Stem stem = FoldingStemmer(StemLanguage());
        Xapian::RangeProcessor dates(kDateSlot, "date:");
        Xapian::Enquire enquire(all);
        enquire.set_query(query.partial ? TypedQuery(query.text, stem, &dates, all)
                                        : ParseQuery(query.text, stem, &dates));
        Xapian::MSet found = enquire.get_mset(0, (Xapian::doccount)query.limit);
        size_t shards = folderPaths.size();
        for (Xapian::MSetIterator m = found.begin(); m != found.end(); ++m) {
            WordHit hit;
            Xapian::docid id = *m;
            hit.folder = (id - 1) % shards;
            hit.docId = (WORD)((id - 1) / shards + 1);
            hit.weight = m.get_weight();
            TextSource source;
            if (!ReadRecord(m.get_document(), &hit, &source)) {
                *error = "the word index is damaged";
                return -1;
            }
            std::string text = HitText(reader, hit.folder, source);
            if (text.empty()) text = hit.subject;
            hit.snippet = ShownSnippet(Snippet(found, text, query, stem), query);
            hits->push_back(std::move(hit));
        }
    } catch (const Xapian::QueryParserError& e) {
        *error = "the query cannot be read: " + e.get_msg();
        return -2;
    } catch (const Xapian::DatabaseModifiedError& e) {
        *error = "the word index changed during the query: " + e.get_msg();
        return -3;
    } catch (const Xapian::Error& e) {
        *error = e.get_msg();
        return -1;
    }
    return (int)hits->size();
}

int FindWords(const std::vector<std::string>& folderPaths, const WordQuery& query, std::vector<WordHit>* hits,
              std::string* error)
{
    hits->clear();
    SnippetReader reader = OpenSnippetReader(folderPaths);
    int found = RunQuery(folderPaths, query, &reader, hits, error);
    CloseSnippetReader(&reader);
    return found;
}

// The terms a document found by `query` holds: those the query wants, not
// those it wants left out or an ID's.
static void WantedTerms(const Xapian::Query& query, std::vector<std::string>* terms)
{
    Xapian::Query::op type = query.get_type();
    if (type == Xapian::Query::LEAF_TERM) {
        Xapian::TermIterator t = query.get_terms_begin();
        if (t != query.get_terms_end()) terms->push_back(*t);
        return;
    }
    size_t wanted = query.get_num_subqueries();
    if (type == Xapian::Query::OP_AND_NOT || type == Xapian::Query::OP_FILTER) wanted = std::min<size_t>(wanted, 1);
    for (size_t i = 0; i < wanted; i++) WantedTerms(query.get_subquery(i), terms);
}

bool WordQueryTerms(const std::string& query, bool typed, WordMarks* marks)
{
    *marks = WordMarks{};
    try {
        Xapian::Stem stem = FoldingStemmer(StemLanguage());
        FoldingStem folding;
        FoldAccents(&folding);
        Xapian::RangeProcessor dates(kDateSlot, "date:");
        size_t at = typed ? TypedWordAt(query) : std::string::npos;
        std::string rest = at == std::string::npos ? query : query.substr(0, at);
        std::vector<std::string> terms;
        if (rest.find_first_not_of(' ') != std::string::npos) WantedTerms(ParseQuery(rest, stem, &dates), &terms);
        if (at != std::string::npos) {
            marks->beginning = folding.Folded(query.substr(at));
            terms.push_back("Z" + stem(query.substr(at)));
        }
        for (const std::string& term : terms) {
            if (term.compare(0, std::strlen(kIdPrefix), kIdPrefix) == 0) continue;
            // Prefixes are capitals, the words folded: Z marks a stem,
            // the others a field.
            size_t prefix = 0;
            while (prefix < term.size() && term[prefix] >= 'A' && term[prefix] <= 'Z') prefix++;
            if (prefix == term.size()) continue;
            if (term[0] == 'Z')
                marks->stems.push_back(term.substr(prefix));
            else
                marks->words.push_back(folding.Folded(term.substr(prefix)));
        }
        return true;
    } catch (const Xapian::Error&) {
        *marks = WordMarks{};
        return false;
    }
}

void WordForms(const std::vector<std::string>& words, std::vector<std::string>* folded,
               std::vector<std::string>* stems)
{
    Xapian::Stem snowball(StemLanguage());
    FoldingStem folding;
    FoldAccents(&folding);
    folded->clear();
    stems->clear();
    for (const std::string& word : words) {
        folded->push_back(folding.Folded(word));
        stems->push_back(snowball(folded->back()));
    }
}
