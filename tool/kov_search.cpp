// kov search FOLDER STRING: the documents a Find in the Search dialog lists,
// one record each, in the folder's order; exit status 1 when none matched.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "search/search.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

enum { OPT_INDEX = 1000, OPT_TEXT, OPT_CASE };
const KovOption searchOptions[] = {
    {"index", OPT_INDEX, nullptr, "search the file name, To, From and Subject"},
    {"text", OPT_TEXT, nullptr,
     "search the stored text: the text of a PDF, Office or\n"
     "OpenDocument file, mail or scan (as kov text gives it), the\n"
     "stored bytes of any other document or of one whose text\n"
     "cannot be made\n"
     "(without either: what SETTINGS names, or the index when\n"
     "it names neither)"},
    {"case", OPT_CASE, nullptr, "match upper and lower case"},
    {"ignore-case", 'i', nullptr,
     "take upper and lower case alike\n"
     "(without either: as SETTINGS has it; the last one given\n"
     "wins)"},
    KOV_RECORD_OPTIONS,
};

// What the options of one search ask for: the places to look in (0 for
// none named) and the case (-1 when none was named).
struct SearchChoice {
    WORD places;
    int matchCase;
};

// Takes option `c` into `choice`; false when it is no search option.
bool TakeSearchOption(int c, SearchChoice* choice)
{
    if (c == OPT_INDEX || c == OPT_TEXT) {
        choice->places |= c == OPT_INDEX ? SF_SEARCH_INDEX : SF_SEARCH_TEXT;
        return true;
    }
    if (c == OPT_CASE || c == 'i') {
        choice->matchCase = c == OPT_CASE;
        return true;
    }
    return false;
}

// The search bits of FindDocuments: the places and the case each as the
// options name them, else as `settings` has them. Where neither names a
// place the index is searched: a search of no place would find nothing.
WORD SearchBits(SearchChoice choice, WORD settings)
{
    WORD places = choice.places ? choice.places : (WORD)(settings & (SF_SEARCH_INDEX | SF_SEARCH_TEXT));
    if (!places) places = SF_SEARCH_INDEX;
    bool matchCase = choice.matchCase < 0 ? (settings & SF_MATCH_CASE) != 0 : choice.matchCase == 1;
    return (WORD)(places | (matchCase ? SF_MATCH_CASE : 0));
}

// The progress line of a search that makes the text of PDFs, Office files,
// mail or scans: the documents read of those to read.
struct SearchProgress {
    bool begun;
    size_t shown;
    uint64_t bytesShown;
    // Each document whose text could not be made (searched by its bytes):
    // its name and why, told once the progress line is gone.
    std::vector<std::pair<std::string, std::string>> unmade;
};

void NoteUnmade(HGLOBAL document, const std::string& why, void* context)
{
    const DocNode* node = (const DocNode*)GlobalLock(document);
    if (!node) return;
    char name[HOST_PATH_ROOM];
    RebuildFileName(node->fileName, name, sizeof name);
    GlobalUnlock(document);
    ((SearchProgress*)context)->unmade.push_back({name, why});
}

bool ShowSearchProgress(size_t done, size_t total, uint64_t bytesDone, uint64_t bytes, void* context)
{
    SearchProgress* p = (SearchProgress*)context;
    if (!p->begun) {
        KovProgressBegin("text", (long)total, bytes);
        p->begun = true;
    }
    // The line counts documents one step at a time; the bytes come with the last.
    for (; p->shown < done; p->shown++) {
        bool last = p->shown + 1 == done;
        KovProgressStep(last ? bytesDone - p->bytesShown : 0);
        if (last) p->bytesShown = bytesDone;
    }
    return false;
}

}  // namespace

const KovCommand kovSearchCommand = {
    "search",
    KovSearch,
    "FOLDER [--index] [--text] [--case|-i] [--format=FORMAT] [-z] [--raw] [--] STRING",
    "the documents that hold STRING (exit status 1 when none does, or when the\n"
    "      folder could not be read whole: damage, a document cut short)",
    "",
    searchOptions,
    std::size(searchOptions),
    "  The hits come in the folder's order, with the columns of SETTINGS.\n"
    "  A STRING that begins with \"-\" follows \"--\".\n",
    KOV_HELP_COLUMN};

int KovSearch(int argc, char** argv)
{
    KovOutput out = {KOV_COLUMNS, false, optionState.SettingsFlags, false, false};
    SearchChoice choice = {0, -1};
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        if (TakeSearchOption(c, &choice)) continue;
        int record = KovRecordOption(argv, c, &out);
        if (record > 0) return record;
        if (record == 0) continue;
        if (c == 'h') return KovCommandHelp(argv[0]);
        return KovOptionError(argv, c);
    }
    if (argc - optind != 2) return KovUsageError(argv[0], "search takes FOLDER and STRING");
    int clash = KovRecordOptionsClash(argv, &out);
    if (clash >= 0) return clash;
    const char* folder = argv[optind];
    const char* text = argv[optind + 1];
    WORD searchBits = SearchBits(choice, optionState.SettingsFlags);
    if (!KovOpenFolder(folder, false)) return KOV_FAILED;

    SearchProgress shown = {false, 0, 0, {}};
    FindProgress progress = {ShowSearchProgress, &shown, NoteUnmade};
    FindDocuments(text, searchBits, &progress);
    if (shown.begun) KovProgressEnd();
    for (const auto& u : shown.unmade) KovTell(u.first.c_str(), u.second + "; searched by its stored bytes");
    bool found = hitList.head != 0;
    // The columns of hits come without a header, as the Search dialog lists them.
    if (out.format != KOV_COLUMNS) KovBeginRecords(&out);
    for (HLOCAL h = hitList.head; h && !KovOutputFailed();) {
        SearchHit* hit = (SearchHit*)LocalLock(h);
        if (!hit) break;
        const DocNode* node = (const DocNode*)GlobalLock(hit->document);
        if (node) {
            KovPrintRecord(&out, node);
            GlobalUnlock(hit->document);
        }
        HLOCAL next = hit->next;
        LocalUnlock(h);
        h = next;
    }
    KovEndRecords(&out);
    // A folder the loader found damaged was not read whole either: its hits
    // after the damage are not known.
    bool whole = !folderState.damaged && !hitList.readShort;
    FreeHitList();
    if (!whole) {
        std::fflush(stdout);
        std::fprintf(stderr, "kov: %s: the search could not read the whole folder; hits may be missing\n",
                     folder);
    }
    return found && whole ? KOV_OK : KOV_FAILED;
}
