// kov view FOLDER ID: what the viewer shows of a document, its DocumentLine
// above the lines of its text as the list box would hold them for a fixed
// font W characters wide: the text of a PDF, Office file, mail or scan, or
// with --raw the lines of its stored bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "search/search.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

const int DEFAULT_WIDTH = 80;
const int LARGEST_WIDTH = 100000;

bool rawOutput = false;

// Every character of the fixed font is one unit wide; the viewer's lines are
// UTF-8, so the characters are the bytes that continue none.
int FixedMeasure(const char* text, int length, void*)
{
    if (rawOutput) return (int)TextCharCount(text, (size_t)length);
    int count = 0;
    for (int i = 0; i < length; i++) count += ((unsigned char)text[i] & 0xC0) != 0x80;
    return count;
}

// The viewer's lines, already UTF-8 (with --raw in their stored bytes).
void PrintLine(const char* text, int length, void*)
{
    std::fwrite(text, 1, (size_t)length, stdout);
    std::fputc('\n', stdout);
}

enum { OPT_WIDTH = 256, OPT_RAW };

const KovOption viewOptions[] = {
    {"width", OPT_WIDTH, "W", "the viewer's width in characters (default 80)"},
    {"raw", OPT_RAW, nullptr,
     "the lines of the stored bytes, whatever the kind, each in\n"
     "its own bytes, not decoded to UTF-8"},
};

}  // namespace

const KovCommand kovViewCommand = {
    "view",
    KovView,
    "FOLDER ID [--width=W] [--raw]",
    "a document's text as the viewer shows it",
    "  The text of a PDF, Office or OpenDocument file, mail or scan, as kov text\n"
    "  gives it, cut into the viewer's lines; any other document's stored bytes.\n",
    viewOptions,
    std::size(viewOptions),
    "",
    KOV_HELP_COLUMN};

int KovView(int argc, char** argv)
{
    int width = DEFAULT_WIDTH;
    rawOutput = false;
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        if (c == 'h') return KovCommandHelp(argv[0]);
        if (c == OPT_RAW) {
            rawOutput = true;
            continue;
        }
        if (c != OPT_WIDTH) return KovOptionError(argv, c);
        char* end = nullptr;
        long w = std::strtol(optarg, &end, 10);
        if (end == optarg || *end != 0 || w < 1 || w > LARGEST_WIDTH)
            return KovUsageError(argv[0], "--width takes a number of characters from 1 to %d", LARGEST_WIDTH);
        width = (int)w;
    }
    if (argc - optind != 2) return KovUsageError(argv[0], "view takes FOLDER and ID");
    const char* folder = argv[optind];
    const char* idText = argv[optind + 1];
    WORD id = KovParseId(idText);
    if (id == 0) return KovUsageError(argv[0], "'%s' is no document ID (1 to 65535)", idText);
    if (!KovOpenFolder(folder, false)) return KOV_FAILED;
    int position;
    HGLOBAL handle = KovFindDocument(id, &position);
    if (!handle) return KOV_FAILED;
    const DocNode* node = (const DocNode*)GlobalLock(handle);
    if (!node) return KOV_FAILED;

    char line[DOC_LINE_ROOM];
    int length = BuildDocumentLine(node, optionState.SettingsFlags, line);
    if (rawOutput) {
        PrintLine(line, length, nullptr);
    } else {
        std::string shown = TextToUtf8(line, (size_t)length);
        PrintLine(shown.data(), (int)shown.size(), nullptr);
    }
    std::string unmade;
    bool shown =
        ViewDocumentLines(node, width, width, FixedMeasure, nullptr, PrintLine, nullptr, rawOutput, &unmade);
    char name[HOST_PATH_ROOM];
    RebuildFileName(node->fileName, name, sizeof name);
    GlobalUnlock(handle);
    // Its stored bytes were shown instead: the desktop's viewer does the same.
    if (!unmade.empty()) KovTell(name, unmade + "; its stored bytes are shown");
    if (!shown) {
        std::snprintf(programState.messageText, sizeof programState.messageText, "View: ?Alloc Failed");
        FailureBox(1);
        return KOV_FAILED;
    }
    return KOV_OK;
}
