// kov search FOLDER STRING: the documents a Find in the Search dialog lists,
// one DocumentLine each, in the folder's order.
#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "search/search.h"
#include "state/state.h"
#include "tool/kov.h"

int KovSearch(int argc, char** argv)
{
    const char* folder = nullptr;
    const char* text = nullptr;
    WORD chosen = 0;
    bool anyChosen = false;
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        WORD bit = std::strcmp(a, "--index") == 0  ? SF_SEARCH_INDEX
                   : std::strcmp(a, "--text") == 0 ? SF_SEARCH_TEXT
                   : std::strcmp(a, "--case") == 0 ? SF_MATCH_CASE
                                                   : 0;
        if (bit) {
            chosen |= bit;
            anyChosen = true;
        } else if (a[0] == '-' && a[1] != 0) {
            return KovUsageError("search does not know '%s'", a);
        } else if (!folder) {
            folder = a;
        } else if (!text) {
            text = a;
        } else {
            return KovUsageError("search takes one FOLDER and one STRING");
        }
    }
    if (!folder || !text) return KovUsageError("search takes FOLDER and STRING");
    // Any of the three options replaces all three of SETTINGS.
    const WORD searchBits = SF_SEARCH_INDEX | SF_SEARCH_TEXT | SF_MATCH_CASE;
    WORD searchOptions = anyChosen ? chosen : (WORD)(options.SettingsFlags & searchBits);
    if (!KovOpenFolder(folder, false)) return KOV_FAILED;

    FindDocuments(text, searchOptions);
    char line[DOC_LINE_ROOM];
    for (HLOCAL h = hitList.head; h;) {
        SearchHit* hit = (SearchHit*)LocalLock(h);
        if (!hit) break;
        const DocNode* node = (const DocNode*)GlobalLock(hit->document);
        if (node) {
            BuildDocumentLine(node, options.SettingsFlags, line);
            GlobalUnlock(hit->document);
            std::printf("%s\n", line);
        }
        HLOCAL next = hit->next;
        LocalUnlock(h);
        h = next;
    }
    FreeHitList();
    return KOV_OK;
}
