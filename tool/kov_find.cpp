// kov find FOLDER... QUERY: the documents that hold the query's words,
// ranked, from the word index of each folder (brought up to date first),
// each with the text around the words found.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "search/search.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

enum { OPT_LIMIT = 1000, OPT_FORMAT };
const KovOption findOptions[] = {
    {"limit", OPT_LIMIT, "N", "at most N hits (default 20)"},
    {"format", OPT_FORMAT, "FORMAT", "columns (the default), tsv (with a header row) or json"},
};

// The hits shown when --limit names none.
constexpr size_t kDefaultLimit = 20;
// The bytes of text a snippet shows around the words.
constexpr size_t kSnippetLength = 160;

// A limit from 1 to 1,000,000; 0 when the text is no such number.
size_t ParseLimit(const char* text)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end || value < 1 || value > 1000000) return 0;
    return (size_t)value;
}

// The absolute path of `folder` into *path when its word index is up to
// date with it as it stands, told without reading the folder.
bool KnownUpToDate(const char* folder, std::string* path)
{
    char absolute[HOST_PATH_ROOM];
    // A FIFO or a device would open and then block or never end.
    if (!FolderPathOf(folder, absolute, sizeof absolute) || !DosIsRegularFile(absolute)) return false;
    DosStream* stream = DosStreamOpen(absolute, "rb");
    if (!stream) return false;
    bool known = WordIndexUpToDate(absolute, stream) == 1;
    DosStreamClose(stream);
    if (known) *path = absolute;
    return known;
}

// Each folder's word index brought up to date, its absolute path kept
// for the query; false after telling why one could not be.
bool UpdateFolders(char** folders, int count, std::vector<std::string>* paths)
{
    for (int i = 0; i < count; i++) {
        std::string known;
        if (KnownUpToDate(folders[i], &known)) {
            paths->push_back(known);
            continue;
        }
        if (!KovOpenFolder(folders[i], false)) return false;
        std::string error;
        int updated = UpdateWordIndex(&error);
        paths->push_back(folderState.folderPath);
        bool damaged = folderState.damaged;
        CloseFolder();
        if (!updated) {
            std::fprintf(stderr, "kov: %s: the word index cannot be brought up to date: %s\n", folders[i],
                         error.c_str());
            return false;
        }
        if (damaged)
            std::fprintf(stderr, "kov: %s: the folder could not be read whole; hits may be missing\n", folders[i]);
    }
    return true;
}

void PrintColumns(const WordHit& hit, const char* folder)
{
    std::printf("%s  %u  %s  %s  %s  %s  %s\n    %s\n", folder, hit.docId, hit.date.empty() ? "-" : hit.date.c_str(),
                hit.fileName.c_str(), hit.from.empty() ? "-" : hit.from.c_str(), hit.to.empty() ? "-" : hit.to.c_str(),
                hit.subject.c_str(), hit.snippet.c_str());
}

std::string Tsv(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

void PrintTsv(const WordHit& hit, const char* folder)
{
    std::printf("%s\t%u\t%s\t%s\t%s\t%s\t%s\t%s\n", Tsv(folder).c_str(), hit.docId, hit.date.c_str(),
                Tsv(hit.fileName).c_str(), Tsv(hit.to).c_str(), Tsv(hit.from).c_str(), Tsv(hit.subject).c_str(),
                Tsv(hit.snippet).c_str());
}

std::string JsonHit(const WordHit& hit, const char* folder)
{
    std::string record = "{\"folder\":";
    KovAppendJsonString(folder, &record);
    record += ",\"id\":" + std::to_string(hit.docId);
    char weight[32];
    std::snprintf(weight, sizeof weight, "%.4f", hit.weight);
    record += std::string(",\"weight\":") + weight;
    const struct {
        const char* key;
        const std::string* value;
    } fields[] = {{"date", &hit.date},       {"name", &hit.fileName}, {"to", &hit.to},
                  {"from", &hit.from},       {"subject", &hit.subject}, {"snippet", &hit.snippet}};
    for (const auto& f : fields) {
        record += std::string(",\"") + f.key + "\":";
        KovAppendJsonString(*f.value, &record);
    }
    return record + "}";
}

void PrintHits(KovFormat format, const std::vector<WordHit>& hits, char** folders)
{
    if (format == KOV_TSV) std::printf("folder\tid\tdate\tname\tto\tfrom\tsubject\tsnippet\n");
    if (format == KOV_JSON) std::printf("[");
    for (size_t i = 0; i < hits.size() && !KovOutputFailed(); i++) {
        const char* folder = folders[hits[i].folder];
        if (format == KOV_COLUMNS) PrintColumns(hits[i], folder);
        if (format == KOV_TSV) PrintTsv(hits[i], folder);
        if (format == KOV_JSON) std::printf("%s\n%s", i ? "," : "", JsonHit(hits[i], folder).c_str());
    }
    if (format == KOV_JSON) std::printf("\n]\n");
}

}  // namespace

const KovCommand kovFindCommand = {
    "find",
    KovFind,
    "FOLDER... [--limit=N] [--format=FORMAT] [--] QUERY",
    "the documents that hold the words of QUERY, best first, each with the text\n"
    "      around them (exit status 1 when none does)",
    "  QUERY: words in any order, all of which must occur; \"a phrase\"; -word for a\n"
    "  word that must not; a OR b; from:, to:, subject:, name: for a field's words;\n"
    "  id:N; date:2024-01..2024-06 (a year, month or day at either end, or alone).\n"
    "  Case and accents do not count, and words are stemmed by the language of\n"
    "  Languages= of [KOV] (english, french ...), else the first of OcrLanguages=.\n"
    "  Each hit: the folder, ID, date, name, From, To, Subject and the text around\n"
    "  the words, which are bold on a terminal and [between brackets] elsewhere.\n"
    "  The hits of several folders are ranked together. The word index of each\n"
    "  folder lies in $XDG_CACHE_HOME/quorvane/words and is brought up to date with\n"
    "  the folder before each query.\n",
    findOptions,
    std::size(findOptions),
    "  A QUERY that begins with \"-\" follows \"--\".\n",
    KOV_HELP_COLUMN};

int KovFind(int argc, char** argv)
{
    KovFormat format = KOV_COLUMNS;
    size_t limit = kDefaultLimit;
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        switch (c) {
        case OPT_FORMAT:
            if (!KovParseFormat(optarg, &format)) return KovUsageError(argv[0], "--format takes columns, tsv or json");
            break;
        case OPT_LIMIT:
            if (!(limit = ParseLimit(optarg)))
                return KovUsageError(argv[0], "--limit takes a number from 1 to 1000000");
            break;
        case 'h': return KovCommandHelp(argv[0]);
        default: return KovOptionError(argv, c);
        }
    }
    int folders = argc - optind - 1;
    if (folders < 1) return KovUsageError(argv[0], "find takes FOLDER... and QUERY");
    std::vector<std::string> paths;
    if (!UpdateFolders(argv + optind, folders, &paths)) return KOV_FAILED;

    // Bold on a terminal; elsewhere the words found stand between brackets.
    bool bold = format == KOV_COLUMNS && isatty(STDOUT_FILENO);
    WordQuery query = {argv[argc - 1], limit, bold ? "\033[1m" : "[", bold ? "\033[0m" : "]", kSnippetLength};
    std::vector<WordHit> hits;
    std::string error;
    int found = FindWords(paths, query, &hits, &error);
    if (found == -1) {
        // An index damaged past what its update reads: made anew, once.
        for (const std::string& path : paths) DropWordIndex(path.c_str());
        paths.clear();
        if (!UpdateFolders(argv + optind, folders, &paths)) return KOV_FAILED;
        found = FindWords(paths, query, &hits, &error);
    }
    if (found < 0) {
        std::fprintf(stderr, "kov: %s\n", error.c_str());
        return found == -2 ? KOV_USAGE : KOV_FAILED;
    }
    PrintHits(format, hits, argv + optind);
    return found > 0 ? KOV_OK : KOV_FAILED;
}
