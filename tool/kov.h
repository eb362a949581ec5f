// The subcommands of `kov` and what they share. Each subcommand gets its
// arguments with its own name as argv[0], for getopt_long, and answers the
// exit status: 0 done, 1 failed, 2 bad usage.
#pragma once

#include <getopt.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "platform/win.h"
#include "store/store.h"

#define KOV_OK 0
#define KOV_FAILED 1
#define KOV_USAGE 2

int KovNew(int argc, char** argv);
int KovList(int argc, char** argv);
int KovAdd(int argc, char** argv);
int KovExtract(int argc, char** argv);
int KovDelete(int argc, char** argv);
int KovCheck(int argc, char** argv);
int KovSearch(int argc, char** argv);
int KovFind(int argc, char** argv);
int KovView(int argc, char** argv);
int KovPrint(int argc, char** argv);
// The code of print's --pdf, for kov and its helper alike.
enum { KOV_OPT_PDF = 256 };
// True in kov, whose print hands the whole command to its helper program:
// that one reads WIN.INI again and tells what it finds there.
extern const bool kovPrintHandedOver;
int KovInfo(int argc, char** argv);
int KovRepair(int argc, char** argv);
int KovCompact(int argc, char** argv);
int KovText(int argc, char** argv);
int KovIndex(int argc, char** argv);
int KovWatch(int argc, char** argv);
int KovPage(int argc, char** argv);

// ---- Commands, options and usage ---------------------------------------------
// One option of a command: its getopt_long entry, its lines in the help, its
// completion and the man page's check are all made from it. `shortName` is
// the letter of its short form (-z), or, for an option that has none, the
// code from 256 up that getopt_long answers for it; `longName` is nullptr for
// a short form alone. `argument` names its value, nullptr when it takes none.
// `help` (lines after the first indented in the help) is nullptr for an
// option told on one line with the next one, whose help it shares
// ("--progress, --no-progress"); an option whose value comes in two forms is
// two entries of one name. -h and --help come with every command.
struct KovOption {
    const char* longName;
    int shortName;
    const char* argument;
    const char* help;
};

// A command of kov: its name and procedure, its usage line (the arguments
// after the name and a summary), and its help: the text before its options
// and the text after them (each line indented by two, "" for none), its
// options and the column at which their help begins.
struct KovCommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* arguments;
    const char* summary;
    const char* intro;
    const KovOption* options;
    size_t optionCount;
    const char* notes;
    int helpColumn;
};
// Where the help of an option begins, unless its command says otherwise.
#define KOV_HELP_COLUMN 19

// Each command, in the order of kov --help.
extern const KovCommand kovNewCommand, kovListCommand, kovAddCommand, kovExtractCommand, kovDeleteCommand,
    kovCheckCommand, kovRepairCommand, kovCompactCommand, kovSearchCommand, kovFindCommand, kovViewCommand, kovTextCommand,
    kovPageCommand, kovIndexCommand, kovWatchCommand, kovPrintCommand, kovInfoCommand;

// getopt_long over a command's arguments by the options of the command
// argv[0] names, quiet, with a missing value told apart from an unknown
// option (':' and '?'). Answers an option's shortName, 'h' for -h and
// --help, -1 after the last option.
int KovGetopt(int argc, char** argv);
// The one-line message of getopt_long's ':' or '?' answer and the hint;
// answers KOV_USAGE.
int KovOptionError(char** argv, int code);
// "kov: ", the text and "Try 'kov COMMAND --help'." on standard error;
// answers KOV_USAGE.
int KovUsageError(const char* command, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The options of a command that has only -h/--help: -1 when the arguments
// from optind on are its operands, else the status to answer.
int KovParseHelpOnly(int argc, char** argv);
// The same for a command whose only options are -h and those of
// KOV_PROGRESS_OPTIONS.
int KovParseProgressOnly(int argc, char** argv);
// The help of one command on standard output; KOV_OK, or KOV_USAGE for a
// command there is not.
int KovCommandHelp(const char* command);

// --progress and --no-progress, as commands that show a progress line have
// them; KovProgressOption takes one of them into kovProgressMode (false for
// any other option).
enum { KOV_OPT_PROGRESS = 600, KOV_OPT_NO_PROGRESS };
// clang-format off
#define KOV_PROGRESS_OPTIONS                                   \
    {"progress", KOV_OPT_PROGRESS, nullptr, nullptr},          \
    {"no-progress", KOV_OPT_NO_PROGRESS, nullptr, "the progress line, as for add"}
// clang-format on
bool KovProgressOption(int c);

// ---- Messages ---------------------------------------------------------------
// "kov: FILE: reason" on standard error, the one form of every failure kov
// tells of a file; both shown by the one rule for stored and host text.
void KovTell(const char* file, const std::string& reason);
// KovTell with strerror(error).
void KovHostError(const char* name, int error);
// A document filed whose own fields (a PDF's, an Office or OpenDocument
// file's title and author) could not be read, `why` as the reader gave it
// (nothing when it is empty): "kov: FILE: fields not read: why".
void KovTellFieldsUnread(const char* file, const std::string& why);
// A failure of the program's steps as kov tells it: "kov: FILE: reason" on
// standard error, the reason the host's (its errno) or else the program's
// text, FILE the open folder where the step names no file of its own. Every
// failure box of the program comes here instead.
void KovTellError(const StoreError* error);
// Puts `path` in currentFileName and opens it as the folder, for writing or
// only for reading; tells why when it cannot.
int KovOpenFolder(const char* path, bool forWriting);
// A new temporary file beside `name`, its path in `temporary` (`room` bytes),
// open for writing and reading back; nullptr after telling the host's reason
// for `name`.
DosStream* KovTemporaryBeside(const char* name, char* temporary, size_t room);
// A new private directory under TMPDIR (else /tmp) into `dir` (`room`
// bytes); 0 after telling the host's reason, `dir` then empty.
int KovPrivateDirectory(char* dir, size_t room);
// A document ID from 1 to 65535; 0 when the text is no such number.
WORD KovParseId(const char* text);
// The node of the open folder with that ID and its list position (from 1);
// shows a message and answers 0 when there is none.
HGLOBAL KovFindDocument(WORD id, int* position);

// Files the file open in `source` into the open folder as kov add files
// `file` with no option: a copy, its fields and date read from the file.
// What is filed is what `source` holds; `file` gives the stored name and
// the choice of reader. 1 when filed (the new document is
// folderState.docTail), or within a batch taken for it (BeginAddBatch); 0
// when not (reported on standard error).
int KovFileOpenDocument(const char* file, DosStream* source);
// A 64-bit hash of the bytes of the file open at `fd`, read from its start
// (never 0), or 0 when it cannot be read: files of equal hashes may be
// copies, files of unequal ones are not.
uint64_t KovBytesHash(int fd);

// ---- Standard output --------------------------------------------------------
// True once a write to standard output failed; the first failure's reason is
// kept for KovFinishOutput. Long outputs ask after each record and stop.
bool KovOutputFailed();
// Flushes and closes standard output; a failure of any write is reported
// ("kov: standard output: REASON") and answers KOV_FAILED, else `status`.
int KovFinishOutput(int status);

// ---- Records of list and search --------------------------------------------
enum KovFormat { KOV_COLUMNS, KOV_TSV, KOV_JSON };
struct KovOutput {
    KovFormat format;
    bool nul;             // records end with NUL instead of a line break
    WORD columns;         // the columns of KOV_COLUMNS
    bool lines;           // KOV_JSON as one object per line, without the array
    bool raw;             // the stored bytes as they are, not decoded to UTF-8
    bool source = false;  // each record also names the file it was filed from
};
// `text` as a JSON string, quoted, appended to `out`.
void KovAppendJsonString(const std::string& text, std::string* out);
// "columns", "tsv" or "json"; 0 when the text is none of them.
int KovParseFormat(const char* text, KovFormat* format);
// The options of the commands that print records (list, search): --format,
// -z/--null and --raw, as entries of an option table.
enum { KOV_OPT_FORMAT = 512, KOV_OPT_RAW };
// clang-format off
#define KOV_RECORD_OPTIONS                                                             \
    {"format", KOV_OPT_FORMAT, "FORMAT",                                               \
     "columns (the default), tsv (a header row, then id, name,\n"                      \
     "size, date, to, from, subject, deleted, external, tabs,\n"                       \
     "line breaks and \\ in a field written \\t, \\n, \\r, \\\\, other\n"                \
     "control characters \\xHH), or\n"                                                 \
     "json (one array of objects with those keys)"},                                   \
    {"null", 'z', nullptr, "end each record with NUL instead of a line break"},        \
    {"raw", KOV_OPT_RAW, nullptr,                                                      \
     "the stored bytes as they are (not with json); without it\n"                      \
     "text is UTF-8, bytes that are not read as Windows-1252"}
// clang-format on
// Takes option `c` of argv[0]'s command into `out` when it is a record
// option: answers 0, or the status of its usage error; -1 when it is none.
int KovRecordOption(char** argv, int c, KovOutput* out);
// The usage error of record options that exclude each other (the status),
// -1 when they go together.
int KovRecordOptionsClash(char** argv, const KovOutput* out);
// The header (columns, tsv) or the opening of the array (json).
void KovBeginRecords(KovOutput* o);
// With o->source, `source` is the name of the file the document was filed
// from: a last column, a "source" key.
void KovPrintRecord(KovOutput* o, const DocNode* node, const char* source = nullptr);
void KovEndRecords(KovOutput* o);
// The ISO 8601 date of a stored date (years since 1900, month and day from
// 1) into `out` (11 bytes); empty when it is no real date.
void KovIsoDate(int year, int month, int day, char* out);

// ---- Progress ----------------------------------------------------------------
enum KovProgressMode { KOV_PROGRESS_AUTO, KOV_PROGRESS_ON, KOV_PROGRESS_OFF };
extern KovProgressMode kovProgressMode;
// A progress line on standard error for `files` files of `bytes` bytes: shown
// when forced on, or when standard error is a terminal and the work lasts
// over a second; redrawn in place.
void KovProgressBegin(const char* what, long files, uint64_t bytes);
void KovProgressStep(uint64_t bytes);
// Clears the line.
void KovProgressEnd();
