// kov text FOLDER ID and kov index FOLDER: a document's text as the text of
// today's documents gives it (the pages of a PDF, the paragraphs of an
// Office or OpenDocument file, a mail's decoded bodies, the OCR of a scan),
// and the cache of that text filled ahead for a whole folder.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "content/content.h"
#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

// Where a document's bytes lie in the folder.
struct StoredDocument {
    WORD docId;
    char fileName[13];
    DWORD dataPos;
    DWORD size;
};

// Reads a document's stored bytes through the open folder's stream; answers
// 1 when all of them were read.
int ReadStoredBytes(const StoredDocument& doc, std::vector<unsigned char>* bytes)
{
    bytes->resize(doc.size);
    if (doc.size == 0) return 1;
    DosStream* s = folderState.folderStream;
    if (DosSeek(s, doc.dataPos, SEEK_SET) != 0) return 0;
    return DosRead(s, bytes->data(), doc.size) == doc.size;
}

StoredDocument StoredOf(const DocNode* node)
{
    StoredDocument doc;
    doc.docId = node->docId;
    std::memcpy(doc.fileName, node->fileName, sizeof doc.fileName);
    doc.fileName[sizeof doc.fileName - 1] = 0;
    doc.dataPos = node->dataPos;
    doc.size = node->size;
    return doc;
}

// Every document whose bytes the folder holds: neither deleted nor on an
// External Volume.
std::vector<StoredDocument> StoredDocuments()
{
    std::vector<StoredDocument> docs;
    DocWalk walk;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk))
        if (!(node->flags & (FLAG_DELETED | FLAG_EXTERNAL))) docs.push_back(StoredOf(node));
    return docs;
}

}  // namespace

const KovCommand kovTextCommand = {
    "text",
    KovText,
    "FOLDER ID",
    "a document's text: PDF pages, Office and OpenDocument paragraphs,\n"
    "      sheets and slides, mail as mail readers show it with its attachments'\n"
    "      text, scans read by OCR; other files as stored",
    "  PDF: the text of each page; a page without text is read by OCR.\n"
    "  .docx: the paragraphs, then headers, footers, footnotes and endnotes.\n"
    "  .odt: the paragraphs and headings, a table a line a row, cells joined by tabs.\n"
    "  .xlsx, .ods: each sheet's name on a line, then a line a row: its cells'\n"
    "  values joined by tabs (strings, numbers, TRUE or FALSE, dates as YYYY-MM-DD).\n"
    "  .pptx, .odp: each slide's text, a table a line a row, then its notes.\n"
    "  Mail: From, To, Cc, Subject and Date, then the parts a mail reader shows:\n"
    "  the plainest alternative (plain text, else the HTML's words), every text\n"
    "  part of a mixed or related multipart; then, in their order, each message it\n"
    "  forwards the same way and each attached PDF, Office, OpenDocument, picture\n"
    "  (by OCR) or text file, its text under a line naming it (--- invoice.pdf ---).\n"
    "  Scans (TIFF, fax G3/G4, PNG, JPEG): their words read by OCR.\n"
    "  Any other file: its stored bytes (bytes that are not UTF-8 read as\n"
    "  Windows-1252).\n"
    "  The text made of a PDF, Office, OpenDocument file, mail or scan is kept in the\n"
    "  cache ($XDG_CACHE_HOME/quorvane/text, at most TextCacheMiB= of [KOV], default\n"
    "  512).\n"
    "  OCR reads the languages of OcrLanguages= of [KOV] (default eng, e.g. eng+deu).\n"
    "  A document whose text cannot be made (damaged, encrypted) fails with the reason.\n",
    nullptr,
    0,
    "",
    KOV_HELP_COLUMN};

int KovText(int argc, char** argv)
{
    int parsed = KovParseHelpOnly(argc, argv);
    if (parsed >= 0) return parsed;
    if (argc - optind != 2) return KovUsageError(argv[0], "text takes FOLDER and ID");
    WORD id = KovParseId(argv[optind + 1]);
    if (id == 0) return KovUsageError(argv[0], "'%s' is no document ID (1 to 65535)", argv[optind + 1]);
    if (!KovOpenFolder(argv[optind], false)) return KOV_FAILED;
    int position = 0;
    HGLOBAL handle = KovFindDocument(id, &position);
    if (!handle) return KOV_FAILED;
    const DocNode* node = (const DocNode*)GlobalLock(handle);
    if (!node) return KOV_FAILED;
    WORD flags = node->flags;
    StoredDocument doc = StoredOf(node);
    GlobalUnlock(handle);
    if (flags & FLAG_DELETED) {
        std::fprintf(stderr, "kov: document %u is deleted: its text is not available\n", id);
        return KOV_FAILED;
    }
    if (flags & FLAG_EXTERNAL) {
        std::fprintf(stderr, "kov: document %u is on an External Volume: the folder holds no text of it\n",
                     id);
        return KOV_FAILED;
    }
    char name[HOST_PATH_ROOM];
    RebuildFileName(doc.fileName, name, sizeof name);
    std::vector<unsigned char> bytes;
    errno = 0;
    if (!ReadStoredBytes(doc, &bytes)) {
        KovTell(name, ContentFailureReason("its bytes cannot be read from the folder", errno));
        return KOV_FAILED;
    }
    DocumentText text = CachedDocumentText(bytes.data(), bytes.size(), ProfileTextOptions());
    if (text.status == TEXT_FAILED) {
        KovTell(name, DocumentTextReason(text));
        return KOV_FAILED;
    }
    std::string out;
    if (text.status == TEXT_MADE)
        out = text.text;
    else
        TextToUtf8((const char*)bytes.data(), bytes.size(), &out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    // A text cut by its budget is the document's text all the same; what is
    // missing is said apart from it.
    if (!text.note.empty()) KovTell(name, text.note);
    return KOV_OK;
}

namespace {
const KovOption indexOptions[] = {KOV_PROGRESS_OPTIONS};
}  // namespace

const KovCommand kovIndexCommand = {
    "index",
    KovIndex,
    "FOLDER [--progress|--no-progress]",
    "make the text of every document ahead, into the cache, on every core",
    "  Each document whose text cannot be made is listed: ID, stored name and the\n"
    "  reason; it is still searched by its stored bytes, and the exit status stays 0.\n",
    indexOptions,
    std::size(indexOptions),
    "",
    KOV_HELP_COLUMN};

int KovIndex(int argc, char** argv)
{
    int parsed = KovParseProgressOnly(argc, argv);
    if (parsed >= 0) return parsed;
    if (argc - optind != 1) return KovUsageError(argv[0], "index takes FOLDER");
    if (!KovOpenFolder(argv[optind], false)) return KOV_FAILED;
    std::vector<StoredDocument> docs = StoredDocuments();
    uint64_t total = 0;
    for (const StoredDocument& d : docs) total += d.size;
    TextOptions options = ProfileTextOptions();
    std::mutex folderRead;
    std::vector<std::string> failures(docs.size());
    KovProgressBegin("index", (long)docs.size(), total);
    // The folder has one stream: the workers take turns reading from it and
    // make the text at once.
    MakeManyDocumentTexts(
        docs.size(),
        [&](size_t i, std::vector<unsigned char>* bytes) {
            std::lock_guard<std::mutex> lock(folderRead);
            return ReadStoredBytes(docs[i], bytes);
        },
        [&](size_t i, const DocumentText& text) {
            if (text.status == TEXT_FAILED)
                failures[i] = std::string(ContentKindName(text.kind)) + ": " + DocumentTextReason(text);
            else if (!text.note.empty())
                failures[i] = std::string(ContentKindName(text.kind)) + ": " + text.note;
            KovProgressStep(docs[i].size);
        },
        options);
    KovProgressEnd();
    // Those without text are listed in the folder's order, and those whose
    // text was cut; the first are still searched by their bytes, the others
    // by the text they have, so the run has not failed.
    for (size_t i = 0; i < docs.size() && !KovOutputFailed(); i++) {
        if (!failures[i].empty())
            std::printf("%u\t%s\t%s\n", docs[i].docId, TextToUtf8(docs[i].fileName).c_str(),
                        failures[i].c_str());
    }
    TrimTextCache(options);
    return KOV_OK;
}
