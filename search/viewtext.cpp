// What the viewer shows of one document: its own texts for a deleted
// document, a document on an External Volume and an empty one, or the
// document's text cut into lines. The text is made from the folder's stored
// bytes (a PDF's pages, an Office file's paragraphs, a mail's bodies, a
// scan's OCR), or is those bytes, and never comes from beyond them.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <string>

#include "content/content.h"
#include "platform/kernel/text.h"
#include "search/search.h"

namespace {

const int CHUNK = 256 * 1024;
// Page-aligned: the kernel copies a read fastest to an aligned place.
alignas(4096) BYTE viewChunk[CHUNK];

void EmitText(ViewEmit emit, void* context, const char* text)
{
    emit(text, (int)std::strlen(text), context);
}

// The volume reference held in place of the document's bytes: its text up to
// the first byte 0 or 26, within the room of a volume reference, as UTF-8
// like every line the viewer shows (or in its stored bytes).
void EmitVolumeRef(DWORD dataPos, bool storedBytes, ViewEmit emit, void* context)
{
    char ref[VOLUME_REF_ROOM];
    int length = 0;
    DosStream* folder = folderState.folderStream;
    if (DosSeek(folder, dataPos, SEEK_SET) == 0) {
        while (length < (int)sizeof ref - 1) {
            int c = DosGetc(folder);
            if (c < 0 || c == 0 || c == 26) break;
            ref[length++] = (char)c;
        }
    }
    std::string shown = storedBytes ? std::string(ref, (size_t)length) : TextToUtf8(ref, (size_t)length);
    emit(shown.data(), (int)shown.size(), context);
}

// The stored name's extension (its characters 9 to 11) marks a Word document.
bool IsWordDocument(const DocNode* node)
{
    return strncasecmp(node->fileName + 8, "DOC", 3) == 0;
}

// A Word 1 or Word 2 document by its first word.
bool HasWordMagic(const DocNode* node)
{
    BYTE raw[2];
    DosStream* folder = folderState.folderStream;
    if (node->size < 2 || DosSeek(folder, node->dataPos, SEEK_SET) != 0 || DosRead(folder, raw, 2) != 2)
        return false;
    WORD magic = (WORD)(raw[0] | (raw[1] << 8));
    return magic == 0xA59B || magic == 0xA5DB;
}

// Cuts the text of a document whose kind has one, given its first bytes:
// 1 when done, 0 when it is to be viewed by its bytes, -1 when the rooms for
// the cutting cannot be had.
int ViewMadeText(const DocNode* node, const BYTE* head, size_t headLength, ViewCut* cut, int width,
                 int pixels, ViewMeasure measure, void* measureContext, ViewEmit emit, void* emitContext,
                 std::string* unmade)
{
    std::string text;
    if (!StoredDocumentText(folderState.folderStream, node->dataPos, node->size, head, headLength, &text, unmade))
        return 0;
    if (!BeginViewCut(cut, width, pixels, measure, measureContext, emit, emitContext)) return -1;
    CutViewBytes(cut, (const BYTE*)text.data(), text.size());
    EndViewCut(cut);
    return 1;
}

// The main text of a Word document: its length is the signed 32-bit value at
// byte 52, a document too short to hold it has none.
long WordTextLength(const DocNode* node)
{
    BYTE raw[4];
    DosStream* folder = folderState.folderStream;
    if (node->size < WORD_TEXT_LENGTH_POS + 4 ||
        DosSeek(folder, (int64_t)node->dataPos + WORD_TEXT_LENGTH_POS, SEEK_SET) != 0 ||
        DosRead(folder, raw, 4) != 4)
        return 0;
    return (int32_t)(raw[0] | (raw[1] << 8) | (raw[2] << 16) | ((DWORD)raw[3] << 24));
}

// The stored bytes from `start` cut into lines, `remaining` of them at most;
// when `asText` is set the first bytes read tell whether the document's kind
// has a text of its own, which is then cut instead (or why it could not be
// made goes into `unmade`).
void CutStoredBytes(const DocNode* node, ViewCut* cut, int64_t start, DWORD remaining, bool asText,
                    std::string* unmade)
{
    DosStream* folder = folderState.folderStream;
    if (remaining == 0 || DosSeek(folder, start, SEEK_SET) != 0) return;
    while (remaining > 0) {
        size_t want = remaining < (DWORD)CHUNK ? remaining : CHUNK;
        size_t got = DosRead(folder, viewChunk, want);
        if (asText) {
            asText = false;
            std::string text;
            if (StoredDocumentText(folder, node->dataPos, node->size, viewChunk, got, &text, unmade)) {
                CutViewBytes(cut, (const BYTE*)text.data(), text.size());
                return;
            }
            // Telling the kind may have read elsewhere in the folder.
            if (DosSeek(folder, start + (int64_t)got, SEEK_SET) != 0) return;
        }
        CutViewBytes(cut, viewChunk, got);
        remaining -= (DWORD)got;
        if (got < want) return;
    }
}

// A deleted document and one on an External Volume show their own texts:
// true when the node is one of them (and its texts are shown).
bool ViewMarkedDocument(const DocNode* node, bool storedBytes, ViewEmit emit, void* emitContext)
{
    if (node->flags & FLAG_DELETED) {
        EmitText(emit, emitContext, VIEW_DELETED_TEXT);
        return true;
    }
    if (node->flags & FLAG_EXTERNAL) {
        EmitText(emit, emitContext, VIEW_EXTERNAL_TEXT);
        EmitVolumeRef(node->dataPos, storedBytes, emit, emitContext);
        return true;
    }
    return false;
}

bool ViewLockedDocument(const DocNode* node, int width, int pixels, ViewMeasure measure, void* measureContext,
                        ViewEmit emit, void* emitContext, bool storedBytes, std::string* unmade)
{
    if (ViewMarkedDocument(node, storedBytes, emit, emitContext)) return true;

    bool word = IsWordDocument(node);
    bool asText = !storedBytes && !(word && HasWordMagic(node));
    ViewCut cut;
    if (asText && word) {
        // A DOC that is no Word document: its kind by its own first bytes.
        asText = false;
        DWORD headLength = node->size < DOCUMENT_KIND_HEAD ? node->size : DOCUMENT_KIND_HEAD;
        int made = 0;
        if (DosSeek(folderState.folderStream, node->dataPos, SEEK_SET) == 0 &&
            DosRead(folderState.folderStream, viewChunk, headLength) == headLength)
            made = ViewMadeText(node, viewChunk, headLength, &cut, width, pixels, measure, measureContext,
                                emit, emitContext, unmade);
        if (made) return made > 0;
    }

    // A Word document's main text follows its header; any other document
    // is its stored bytes.
    long length = word ? WordTextLength(node) : (long)node->size;
    int64_t start = word ? (int64_t)node->dataPos + WORD_TEXT_POS : (int64_t)node->dataPos;
    DWORD stored = !word ? node->size : node->size > WORD_TEXT_POS ? node->size - WORD_TEXT_POS : 0;
    if (length == 0) {
        EmitText(emit, emitContext, VIEW_EMPTY_TEXT);
        return true;
    }
    if (length < 0) return true;

    if (!BeginViewCut(&cut, width, pixels, measure, measureContext, emit, emitContext, storedBytes))
        return false;
    // A length beyond the stored bytes ends with them.
    CutStoredBytes(node, &cut, start, (DWORD)length < stored ? (DWORD)length : stored, asText, unmade);
    EndViewCut(&cut);
    return true;
}

}  // namespace

bool ViewDocumentLines(const DocNode* node, int width, int pixels, ViewMeasure measure, void* measureContext,
                       ViewEmit emit, void* emitContext, bool storedBytes, std::string* unmade)
{
    // Read under the folder's shared lock, as every reader reads.
    DosStream* folder = folderState.folderStream;
    int locked = folder && DosLockShared(folder) == 0;
    bool viewed = ViewLockedDocument(node, width, pixels, measure, measureContext, emit, emitContext, storedBytes,
                                     unmade);
    if (locked) DosUnlock(folder);
    return viewed;
}
