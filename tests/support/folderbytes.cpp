/*
 * Builds a folder file in memory: a 256-byte header, the linked index blocks, then the documents'
 * bytes in order. FolderFileBytes sizes the string for header and blocks first, because the Put
 * helpers write at fixed positions without a bounds check, and then appends each document while
 * filling its slot.
 */
#include "tests/support/folderbytes.h"

namespace {

const size_t blockSize = 4 + 128 * 128;

void PutU16(std::string& s, size_t pos, unsigned v)
{
    s[pos] = (char)(v & 0xFF);
    s[pos + 1] = (char)((v >> 8) & 0xFF);
}

void PutU32(std::string& s, size_t pos, unsigned long v)
{
    for (int i = 0; i < 4; i++) s[pos + i] = (char)((v >> (8 * i)) & 0xFF);
}

void PutText(std::string& s, size_t pos, const std::string& text, size_t width)
{
    for (size_t i = 0; i < width && i < text.size(); i++) s[pos + i] = text[i];
}

}  // namespace

std::vector<FolderDocument> NumberedDocuments(int count)
{
    std::vector<FolderDocument> docs;
    for (int k = 1; k <= count; k++) {
        std::string n = std::to_string(k);
        std::string base = "DOC" + n;
        base.resize(8, ' ');
        docs.push_back({"To " + n, "From " + n, "Subject " + n, base + "TXT", "Document " + n + "\n", 0});
    }
    return docs;
}

std::string FolderFileBytes(const std::vector<FolderDocument>& docs)
{
    // Rounds up, with one block even for no documents: 128 documents give 1 block and 129 give 2.
    size_t blocks = docs.empty() ? 1 : (docs.size() + 127) / 128;
    std::string file(256 + blocks * blockSize, '\0');
    PutU16(file, 0, 1);
    PutU32(file, 2, 256);
    PutU16(file, 6, 128);
    // The creation month is counted from 0 here, while the slots below count from 1, so 2 and 3
    // both mean March.
    file[8] = 93;
    file[9] = 2;
    file[10] = 5;
    PutU16(file, 13, (unsigned)docs.size());
    for (size_t b = 0; b + 1 < blocks; b++) PutU32(file, 256 + b * blockSize, 256 + (b + 1) * blockSize);
    for (size_t k = 0; k < docs.size(); k++) {
        const FolderDocument& d = docs[k];
        bool external = (d.flags & 0x0002) != 0;
        size_t dataPos = file.size();
        file += d.bytes;
        if (external) file += '\0';
        file += '\x1A';
        // The 129th document, k = 128, gets 256 + 16388 + 4 = 16648, the first slot of the second
        // block.
        size_t slot = 256 + (k / 128) * blockSize + 4 + (k % 128) * 128;
        PutU16(file, slot, (unsigned)(k + 1));
        PutU32(file, slot + 2, dataPos);
        PutText(file, slot + 6, d.to, 20);
        PutText(file, slot + 26, d.from, 20);
        PutText(file, slot + 46, d.subject, 40);
        file[slot + 86] = 93;
        file[slot + 87] = 3;
        file[slot + 88] = 5;
        PutText(file, slot + 89, d.fileName, 12);
        PutU32(file, slot + 101, external ? 0 : d.bytes.size());
        PutU16(file, slot + 105, d.flags);
    }
    return file;
}
