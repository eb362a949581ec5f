// kov info FOLDER: the folder's header and what its index holds, as columns,
// tab-separated values or JSON.
#include <cstdio>
#include <string>

#include "platform/kernel/kernel.h"
#include "tool/kov.h"

namespace {

// Starting at 256 keeps the long option's code clear of character codes such as 'h' in the same
// switch.
enum { OPT_FORMAT = 256 };

const KovOption infoOptions[] = {
    {"format", OPT_FORMAT, "FORMAT", "columns (the default), tsv (a header row and one row) or json"},
};

// One output field, its value already turned to text, so that all three formats print from the
// same table and in its order.
struct InfoField {
    const char* key;
    std::string value;
    bool text;  // a JSON string, not a number
};

}  // namespace

const KovCommand kovInfoCommand = {
    "info",
    KovInfo,
    "FOLDER [--format=FORMAT]",
    "the folder's header: version, created, last_id, documents, deleted, blocks, size,\n"
    "      external",
    "",
    infoOptions,
    std::size(infoOptions),
    "",
    KOV_HELP_COLUMN};

int KovInfo(int argc, char** argv)
{
    KovFormat format = KOV_COLUMNS;
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        switch (c) {
        case OPT_FORMAT:
            if (!KovParseFormat(optarg, &format))
                return KovUsageError(argv[0], "--format takes columns, tsv or json");
            break;
        case 'h': return KovCommandHelp(argv[0]);
        default: return KovOptionError(argv, c);
        }
    }
    if (argc - optind != 1) return KovUsageError(argv[0], "info takes one FOLDER");
    if (!KovOpenFolder(argv[optind], false)) return KOV_FAILED;
    // Zeroed because the fields are printed even when the summary cannot be read; the failure
    // shows only in the exit status.
    FolderHeader header = {};
    int blocks = 0;
    int64_t size = 0;
    int summary = ReadFolderSummary(folderState.folderStream, &header, &blocks, &size);
    // The counts overlap: ten documents, two of them deleted and one external, give 10, 2 and 1,
    // and a document with both flags counts in both.
    long documents = 0, deleted = 0, external = 0;
    DocWalk walk;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk)) {
        documents++;
        if (node->flags & FLAG_DELETED) deleted++;
        if (node->flags & FLAG_EXTERNAL) external++;
    }
    // Ten characters of YYYY-MM-DD and the ending null.
    char created[11];
    // The header keeps its month from 0, the documents theirs from 1.
    KovIsoDate(header.createdYear, header.createdMonth + 1, header.createdDay, created);
    const InfoField fields[] = {
        {"version", std::to_string(header.version), false},
        {"created", created, true},
        {"last_id", std::to_string(header.lastDocId), false},
        {"documents", std::to_string(documents), false},
        {"deleted", std::to_string(deleted), false},
        {"blocks", std::to_string(blocks), false},
        {"size", std::to_string(size), false},
        {"external", std::to_string(external), false},
    };
    std::string out;
    if (format == KOV_COLUMNS) {
        for (const InfoField& f : fields) {
            char line[64];
            std::snprintf(line, sizeof line, "%-10s %s\n", f.key, f.value.c_str());
            out += line;
        }
    } else if (format == KOV_TSV) {
        // An empty out marks the first key here. The row of values below needs its own flag, since
        // out then already holds the header row.
        for (const InfoField& f : fields) out += std::string(out.empty() ? "" : "\t") + f.key;
        out += "\n";
        bool first = true;
        for (const InfoField& f : fields) out += (first ? "" : "\t") + f.value, first = false;
        out += "\n";
    } else {
        out = "{";
        bool first = true;
        for (const InfoField& f : fields) {
            out += std::string(first ? "" : ", ") + "\"" + f.key + "\": ";
            // Only created is quoted; numbers stand bare, as in "created": "2024-03-05",
            // "deleted": 2.
            out += f.text ? "\"" + f.value + "\"" : f.value;
            first = false;
        }
        out += "}\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Decided after the output is written, so a damaged folder still shows what could be read of
    // it, yet a script sees the failure.
    return summary == 0 && !folderState.damaged ? KOV_OK : KOV_FAILED;
}
