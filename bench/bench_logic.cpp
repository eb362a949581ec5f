// The readers, the text search and the viewer's cutting against the Unix tools
// that do the same work: grep over the same bytes, fold -s over the same text.
// The text search runs over ASCII text and over UTF-8 text (a string with a
// character beyond ASCII against grep in a UTF-8 locale), the cutting over
// UTF-8 text.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "bench/benchutil.h"
#include "capture/capture.h"
#include "platform/console/console.h"
#include "platform/kernel/kernel.h"
#include "search/search.h"
#include "state/state.h"
#include "store/store.h"

namespace {

// Text of plain words and line ends, without header lines and without the
// words searched for; with `utf8` a third of its words are German, French
// and Danish ones in UTF-8.
void WriteWordText(const std::string& path, long long bytes, unsigned seed, bool utf8 = false)
{
    static const char* words[] = {"the",
                                  "folder",
                                  "letter",
                                  "of",
                                  "and",
                                  "quarterly",
                                  "report",
                                  "to",
                                  "from",
                                  "budget",
                                  "meeting",
                                  "notes",
                                  "K\xc3\xb6ln",
                                  "caf\xc3\xa9",
                                  "Stra\xc3\x9f"
                                  "e",
                                  "na\xc3\xafve",
                                  "\xc3\x85rhus",
                                  "M\xc3\xbcnchen"};
    std::mt19937 rng(seed);
    const unsigned count = utf8 ? 18 : 12;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::string chunk;
    long long written = 0;
    int column = 0;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (1 << 20)) {
            const char* w = words[rng() % count];
            chunk += w;
            column += (int)std::strlen(w) + 1;
            if (column > 60 + (int)(rng() % 20)) {
                chunk += '\n';
                column = 0;
            } else {
                chunk += ' ';
            }
        }
        long long n = std::min<long long>(bytes - written, (long long)chunk.size());
        std::fwrite(chunk.data(), 1, (size_t)n, f);
        written += n;
    }
    std::fclose(f);
}

void SetName(char* room, const std::string& text)
{
    std::snprintf(room, HOST_PATH_ROOM, "%s", text.c_str());
}

// The viewer's lines are UTF-8: a character is a byte that continues none.
int Measure(const char* text, int length, void*)
{
    int count = 0;
    for (int i = 0; i < length; i++) count += ((unsigned char)text[i] & 0xC0) != 0x80;
    return count;
}
void CountLine(const char*, int, void* lines)
{
    ++*(long*)lines;
}

}  // namespace

int main(int argc, char** argv)
{
    // "search" runs the text search alone (for profiling).
    bool searchOnly = argc > 1 && std::strcmp(argv[1], "search") == 0;
    ConsoleSetQuiet(true);
    std::string dir = ScratchDir();
    int failed = 0;

    // The text search: 64 documents of 4 MiB each, against grep over the
    // folder file that holds them.
    std::string folder = dir + "/TEXT.KOV";
    SetName(folderState.currentFileName, folder);
    if (CreateFolderFile(0) != CREATE_FOLDER_OK) return 2;
    optionState.SettingsFlags = SF_ALL_COLUMNS;
    chooserState.chosenDirectory[0] = 0;
    for (int k = 0; k < 64; k++) {
        std::string doc = dir + "/DOC" + std::to_string(k) + ".TXT";
        WriteWordText(doc, 4LL << 20, (unsigned)k);
        SetName(folderState.currentFileName, doc);
        std::memset(&pendingAdd, 0, sizeof pendingAdd);
        if (AddDocument() != 0) return 2;
        unlink(doc.c_str());
    }
    FindDocuments("zqxjw", SF_SEARCH_TEXT);  // warm the page cache
    double ours = BestOf(3, [&] {
        double start = NowSeconds();
        int found = FindDocuments("zqxjw", SF_SEARCH_TEXT);
        double t = NowSeconds() - start;
        if (found != 0) std::exit(2);
        return t;
    });
    // grep reads the folder file itself: the same bytes, read from the same
    // pages (a file written by cat reads faster than one filed with syncs).
    double peer = BestOf(
        3, [&] { return TimeCommand("LC_ALL=C grep -F -i -c zqxjw " + folder + " > /dev/null; true"); });
    failed |= Verdict("text search over 256 MiB vs grep -F -i -c (s)", ours, peer, 1.2);
    FreeHitList();
    if (searchOnly) {
        for (int k = 0; k < 20; k++) FindDocuments("zqxjw", SF_SEARCH_TEXT);
        std::system(("rm -rf " + dir).c_str());
        return failed;
    }
    CloseFolder();

    // The same over UTF-8 text, with a string beyond ASCII.
    std::string utf8Folder = dir + "/UTF8.KOV";
    std::string utf8All = dir + "/UTF8.TXT";
    SetName(folderState.currentFileName, utf8Folder);
    if (CreateFolderFile(0) != CREATE_FOLDER_OK) return 2;
    WriteWordText(utf8All, 256LL << 20, 5, true);
    SetName(folderState.currentFileName, utf8All);
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
    if (AddDocument() != 0) return 2;
    const char* muller = "M\xc3\xbcller";
    ours = BestOf(3, [&] {
        double start = NowSeconds();
        int found = FindDocuments(muller, SF_SEARCH_TEXT);
        double t = NowSeconds() - start;
        if (found != 0) std::exit(2);
        return t;
    });
    peer = BestOf(3, [&] {
        return TimeCommand(std::string("LC_ALL=C.UTF-8 grep -F -i -c ") + muller + " " + utf8Folder +
                           " > /dev/null; true");
    });
    failed |= Verdict("UTF-8 text search over 256 MiB vs grep -F -i -c in C.UTF-8 (s)", ours, peer, 1.5);
    FreeHitList();
    CloseFolder();
    unlink(utf8All.c_str());
    unlink(utf8Folder.c_str());
    SetName(folderState.currentFileName, folder);
    if (OpenFolderFile() != 0) return 2;

    // The viewer's cutting of a 64 MiB UTF-8 text into lines of 80 characters.
    std::string text = dir + "/VIEW.TXT";
    WriteWordText(text, 64LL << 20, 99, true);
    SetName(folderState.currentFileName, text);
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
    if (AddDocument() != 0) return 2;
    HGLOBAL last = folderState.docTail;
    ours = BestOf(3, [&] {
        DocNode* node = (DocNode*)GlobalLock(last);
        long lines = 0;
        double start = NowSeconds();
        ViewDocumentLines(node, 80, 80, Measure, nullptr, CountLine, &lines);
        double t = NowSeconds() - start;
        GlobalUnlock(last);
        if (lines == 0) std::exit(2);
        return t;
    });
    peer = BestOf(3, [&] { return TimeCommand("fold -s -w 80 " + text + " > /dev/null"); });
    failed |= Verdict("cutting 64 MiB of UTF-8 into lines of 80 vs fold -s -w 80 (s)", ours, peer, 1.5);
    CloseFolder();

    // The readers over a 256 MiB file without header lines, against two grep
    // passes (the text reader reads such a file whole twice).
    std::string plain = dir + "/PLAIN.TXT";
    WriteWordText(plain, 256LL << 20, 7);
    ours = BestOf(3, [&] {
        DWORD size = 0;
        double start = NowSeconds();
        ReadAddFileFields(plain.c_str(), &size);
        return NowSeconds() - start;
    });
    peer = BestOf(3, [&] {
        return TimeCommand("LC_ALL=C grep -c '^To:' " + plain + " > /dev/null; LC_ALL=C grep -c '^To:' " +
                           plain + " > /dev/null; true");
    });
    failed |= Verdict("readers over 256 MiB vs two grep -c '^To:' passes (s)", ours, peer, 2.0);

    std::system(("rm -rf " + dir).c_str());
    return failed;
}
