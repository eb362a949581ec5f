// kov view FOLDER ID: what the viewer shows of a document, its DocumentLine
// above the lines of its text as the list box would hold them for a fixed
// font W characters wide.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "search/search.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

const int DEFAULT_WIDTH = 80;
const int LARGEST_WIDTH = 100000;

// Every character of the fixed font is one unit wide.
int FixedMeasure(const char*, int length, void*)
{
    return length;
}

void PrintLine(const char* text, int length, void*)
{
    std::fwrite(text, 1, (size_t)length, stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int KovView(int argc, char** argv)
{
    const char* folder = nullptr;
    const char* idText = nullptr;
    int width = DEFAULT_WIDTH;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--width") == 0) {
            const char* value = KovOptionValue(argc, argv, &i);
            char* end = nullptr;
            long w = value ? std::strtol(value, &end, 10) : 0;
            if (!value || *end != 0 || w < 1 || w > LARGEST_WIDTH)
                return KovUsageError("--width takes a number of characters from 1 to %d",
                                     LARGEST_WIDTH);
            width = (int)w;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return KovUsageError("view does not know '%s'", argv[i]);
        } else if (!folder) {
            folder = argv[i];
        } else if (!idText) {
            idText = argv[i];
        } else {
            return KovUsageError("view takes one FOLDER and one ID");
        }
    }
    if (!folder || !idText) return KovUsageError("view takes FOLDER and ID");
    WORD id = KovParseId(idText);
    if (id == 0) return KovUsageError("'%s' is no document ID (1 to 65535)", idText);
    if (!KovOpenFolder(folder, false)) return KOV_FAILED;
    int position;
    HGLOBAL handle = KovFindDocument(id, &position);
    if (!handle) return KOV_FAILED;
    const DocNode* node = (const DocNode*)GlobalLock(handle);
    if (!node) return KOV_FAILED;

    char line[DOC_LINE_ROOM];
    BuildDocumentLine(node, options.SettingsFlags, line);
    std::printf("%s\n", line);
    bool shown = ViewDocumentLines(node, width, width, FixedMeasure, nullptr, PrintLine, nullptr);
    GlobalUnlock(handle);
    if (!shown) {
        std::snprintf(program.messageText, sizeof program.messageText, "View: ?Alloc Failed");
        FailureBox(1);
        return KOV_FAILED;
    }
    return KOV_OK;
}
