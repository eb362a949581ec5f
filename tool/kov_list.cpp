// kov list FOLDER: the header line and one DocumentLine per document, or the
// documents' fields as tab-separated values or JSON.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

// Turns the command line into a KovOutput, opens the folder, and walks its documents from
// folderState.docHead, printing those that pass the --deleted or --live filter. ParseColumns
// builds the column mask, which otherwise stays at optionState.SettingsFlags. Options are checked
// before the folder is opened, so a usage error prints no records. KovBeginRecords and
// KovEndRecords must enclose the walk, as they write the header line or the JSON brackets.
struct ColumnName {
    const char* name;
    WORD bit;
};

const ColumnName columnNames[] = {
    {"id", SF_COL_ID}, {"name", SF_COL_NAME}, {"size", SF_COL_SIZE},       {"date", SF_COL_DATE},
    {"to", SF_COL_TO}, {"from", SF_COL_FROM}, {"subject", SF_COL_SUBJECT}, {"all", SF_ALL_COLUMNS},
};

// A SETTINGS number, or names joined by ","; 0 when the text is neither.
int ParseColumns(const char* text, WORD* flags)
{
    if (std::isdigit((unsigned char)text[0])) {
        char* end = nullptr;
        unsigned long value = std::strtoul(text, &end, 10);
        // "12x" stops strtoul at the "x" and fails; a number above 65535 would lose its high bits
        // in the WORD.
        if (*end != 0 || value > 0xFFFF) return 0;
        *flags = (WORD)value;
        // Success is told apart from the mask, so "0" is a valid number that selects no column
        // bits.
        return 1;
    }
    *flags = 0;
    const char* p = text;
    while (*p) {
        size_t length = std::strcspn(p, ",");
        WORD bit = 0;
        // The lengths must agree as well, or "idx" would pass as "id".
        for (const ColumnName& c : columnNames)
            if (std::strlen(c.name) == length && strncasecmp(p, c.name, length) == 0) bit = c.bit;
        // An empty piece has length 0 and matches no name, so "id,,name" fails, while the comma
        // ending "id," is skipped below and accepted.
        if (bit == 0) return 0;
        *flags |= bit;
        p += length;
        if (*p == ',') p++;
    }
    return text[0] != 0;
}

// Starting at 256 keeps these codes clear of character options such as 'h' and 'z'.
enum { OPT_COLUMNS = 256, OPT_DELETED, OPT_LIVE };

const KovOption listOptions[] = {
    {"columns", OPT_COLUMNS, "COLUMNS",
     "the columns to show: a list such as id,name,size,date,to,from,subject\n"
     "(or \"all\"), or a SETTINGS number; default the SETTINGS key of\n"
     "[KOV] in WIN.INI"},
    {"deleted", OPT_DELETED, nullptr, "only the deleted documents"},
    {"live", OPT_LIVE, nullptr, "only the documents not deleted"},
    KOV_RECORD_OPTIONS,
};

}  // namespace

const KovCommand kovListCommand = {
    "list",
    KovList,
    "FOLDER [--columns=COLUMNS] [--format=FORMAT] [-z] [--raw] [--deleted|--live]",
    "the header and one line per document",
    "",
    listOptions,
    std::size(listOptions),
    "",
    KOV_HELP_COLUMN};

int KovList(int argc, char** argv)
{
    KovOutput out = {KOV_COLUMNS, false, optionState.SettingsFlags, false, false};
    bool deletedOnly = false, liveOnly = false;
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        // A positive result is an exit status, 0 means the option was taken, and -1 leaves it to
        // the switch.
        int record = KovRecordOption(argv, c, &out);
        if (record > 0) return record;
        if (record == 0) continue;
        switch (c) {
        case OPT_COLUMNS:
            if (!ParseColumns(optarg, &out.columns))
                return KovUsageError(argv[0], "--columns takes names such as id,name,size or a number");
            break;
        case OPT_DELETED: deletedOnly = true; break;
        case OPT_LIVE: liveOnly = true; break;
        case 'h': return KovCommandHelp(argv[0]);
        default: return KovOptionError(argv, c);
        }
    }
    if (argc - optind != 1) return KovUsageError(argv[0], "list takes one FOLDER");
    if (deletedOnly && liveOnly) return KovUsageError(argv[0], "--deleted and --live exclude each other");
    int clash = KovRecordOptionsClash(argv, &out);
    if (clash >= 0) return clash;
    if (!KovOpenFolder(argv[optind], false)) return KOV_FAILED;
    KovBeginRecords(&out);
    DocWalk walk;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node && !KovOutputFailed();
         node = NextDoc(&walk)) {
        bool deleted = node->flags & FLAG_DELETED;
        if (!(deletedOnly && !deleted) && !(liveOnly && deleted)) KovPrintRecord(&out, node);
    }
    // Reached also when failed output stops the loop before the last document.
    EndDocWalk(&walk);
    KovEndRecords(&out);
    return folderState.damaged ? KOV_FAILED : KOV_OK;
}
