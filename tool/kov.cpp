// kov: the command-line companion of Quorvane. It drives the program's own
// folder procedures for scripts and archives; messages are the program's
// texts on standard error.
#include "tool/kov.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/user/user.h"
#include "state/state.h"

// kov print's usage, here because both kov and its helper kov-print tell it.
const KovOption printOptions[] = {
    {"pdf", KOV_OPT_PDF, "FILE",
     "write the pages into FILE instead (default: the printer of the\n"
     "\"device\" key of [windows] in WIN.INI, else the host's default)"},
};
// The extern declaration in the header gives this const external linkage; without it the
// definition would be local to this file.
const KovCommand kovPrintCommand = {"print",
                                    KovPrint,
                                    "FOLDER [--pdf=FILE]",
                                    "print the index to the default printer or a PDF file",
                                    "",
                                    printOptions,
                                    std::size(printOptions),
                                    "",
                                    KOV_HELP_COLUMN};

namespace {

// FindCommand searches this array, so a command missing here can be neither run nor explained. Its
// order is also the order of the general help and of the completion table.
const KovCommand* const commands[] = {
    &kovNewCommand,   &kovListCommand,   &kovAddCommand,     &kovExtractCommand, &kovDeleteCommand,
    &kovCheckCommand, &kovRepairCommand, &kovCompactCommand, &kovSearchCommand,  &kovFindCommand,    &kovViewCommand,
    &kovTextCommand,  &kovPageCommand,   &kovIndexCommand,   &kovWatchCommand,   &kovPrintCommand,   &kovInfoCommand,
};

// Kept out of the commands' own tables. MakeGetoptTable writes its own "h" and "help" entries, so
// a change here has to be repeated there.
const KovOption helpOption = {"help", 'h', nullptr, "this help"};

const KovCommand* FindCommand(const char* name)
{
    for (const KovCommand* c : commands)
        if (std::strcmp(name, c->name) == 0) return c;
    return nullptr;
}

// Tells a real letter from a code that merely identifies a long option: 'z' (122) passes,
// KOV_OPT_PDF (256) does not and so gets no short form in help, completion or parsing.
bool HasLetter(const KovOption& o)
{
    return o.shortName > 0 && o.shortName < 256;
}

// The second form of an option's value (--date=YYYY-MM-DD after
// --date=M/D/Y) is no option of its own.
bool SecondForm(const KovOption* options, size_t i)
{
    // Looks back at earlier entries alone, so the first of two forms is kept and the later one is
    // dropped. Entries without a long name do not match anything.
    for (size_t k = 0; k < i; k++)
        if (options[i].longName && options[k].longName &&
            std::strcmp(options[i].longName, options[k].longName) == 0)
            return true;
    return false;
}

// An option as the help names it: "-z, --null", "--format=FORMAT", "-o TARGET".
std::string OptionLabel(const KovOption& o)
{
    std::string label;
    // The value is shown once, after the long name if there is one. Letter z with the name "null"
    // gives "-z, --null"; a letter o alone with TARGET gives "-o TARGET".
    if (HasLetter(o)) label = std::string("-") + (char)o.shortName;
    if (o.longName) {
        if (!label.empty()) label += ", ";
        label += std::string("--") + o.longName;
        if (o.argument) label += std::string("=") + o.argument;
    } else if (o.argument) {
        label += std::string(" ") + o.argument;
    }
    return label;
}

// The lines of the options: the labels of the options told together, then
// their help from `column` on, each of its lines there.
void PrintOptions(const KovOption* options, size_t count, int column)
{
    // Lives across iterations: an option without help leaves its label here for the next one to
    // extend, giving "  --progress, --no-progress". The last entry of a table therefore needs a
    // help text, or its label is not printed.
    std::string label;
    for (size_t i = 0; i < count; i++) {
        label += (label.empty() ? "  " : ", ") + OptionLabel(options[i]);
        const char* help = options[i].help;
        if (!help) continue;
        // With column 19, "  --pdf=FILE" is 12 characters and gets 7 spaces. A label of 18 or more
        // still gets 2, so its first help line starts further right while the following ones keep
        // to the column.
        int pad = column - (int)label.size();
        std::printf("%s%*s", label.c_str(), pad < 2 ? 2 : pad, "");
        // Prints every help line that ends in a line break and indents for the one after it; the
        // remainder, which has no break of its own, is left to the printf below.
        for (const char* end; (end = std::strchr(help, '\n')); help = end + 1)
            std::printf("%.*s\n%*s", (int)(end - help), help, column, "");
        std::printf("%s\n", help);
        label.clear();
    }
}

// The stream is a parameter because help that was asked for is output, while help shown for a
// missing command goes to standard error.
void PrintHelp(FILE* to)
{
    std::fprintf(to,
                 "usage: kov COMMAND FOLDER ...\n"
                 "       kov help COMMAND, kov COMMAND --help, kov --version\n\n");
    for (const KovCommand* c : commands)
        std::fprintf(to, "  kov %s %s\n      %s\n", c->name, c->arguments, c->summary);
    std::fprintf(to,
                 "\n"
                 "An option's value follows \"=\" or comes as the next argument; \"--\" ends\n"
                 "the options (for a FILE or STRING that begins with \"-\"). `kov help COMMAND`\n"
                 "tells each command's options.\n"
                 "Exit status: 0 done, 1 failed (the message says why; search: nothing\n"
                 "matched), 2 bad usage. A failed write to standard output is a failure.\n"
                 "WIN.INI: $QUORVANE_WININI, else $XDG_CONFIG_HOME/quorvane/WIN.INI.\n");
}

// An option's words for the completion: "-z", "--format=FORMAT" (a value
// after "="); an option of two forms once.
void PrintOptionWords(const KovOption* options, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const KovOption& o = options[i];
        if (SecondForm(options, i)) continue;
        const char* value = o.argument ? "=" : "";
        const char* argument = o.argument ? o.argument : "";
        if (HasLetter(o)) std::printf(" -%c%s%s", (char)o.shortName, value, argument);
        if (o.longName) std::printf(" --%s%s%s", o.longName, value, argument);
    }
}

// What the bash completion reads: one line a command, its name and then the
// words of its options, -h and --help last.
int PrintCompletionTable()
{
    // The line for print, for example, reads "print --pdf=FILE -h --help".
    for (const KovCommand* c : commands) {
        std::printf("%s", c->name);
        PrintOptionWords(c->options, c->optionCount);
        PrintOptionWords(&helpOption, 1);
        std::printf("\n");
    }
    return KOV_OK;
}

// getopt_long's table and short options of a command: its own and -h,
// --help; an option of two forms once.
struct GetoptTable {
    // The command the table was built for, null for an unknown name; KovGetopt compares it to
    // decide whether to rebuild.
    const KovCommand* command;
    std::vector<option> longOptions;
    std::string shortOptions;
};

void MakeGetoptTable(const KovCommand* c, GetoptTable* t)
{
    t->command = c;
    t->longOptions.clear();
    // The leading colon makes getopt_long answer ':' for a missing value instead of '?', which
    // KovOptionError relies on.
    t->shortOptions = ":h";
    // A null command skips the loop and still gets a usable table with -h and --help.
    for (size_t i = 0; c && i < c->optionCount; i++) {
        const KovOption& o = c->options[i];
        int has = o.argument ? required_argument : no_argument;
        // A letter that takes a value is followed by a colon, as getopt expects: "z" without a
        // value, "z:" with one.
        if (HasLetter(o)) t->shortOptions += std::string(1, (char)o.shortName) + (o.argument ? ":" : "");
        if (o.longName && !SecondForm(c->options, i))
            t->longOptions.push_back({o.longName, has, nullptr, o.shortName});
    }
    t->longOptions.push_back({"help", no_argument, nullptr, 'h'});
    // getopt_long finds the end of the table by this zeroed entry, so it must stay last.
    t->longOptions.push_back({nullptr, 0, nullptr, 0});
}

// The reason of the first failed write to standard output; 0 while none.
int outputError = 0;

}  // namespace

int KovCommandHelp(const char* command)
{
    const KovCommand* c = FindCommand(command);
    if (!c) return KovUsageError("help", "unknown command '%s'", command);
    std::printf("usage: kov %s %s\n      %s\n", c->name, c->arguments, c->summary);
    // The blank line is left out when the command has no intro, options or notes, so that -h
    // follows the usage directly.
    if (c->intro[0] || c->optionCount || c->notes[0]) std::printf("\n%s", c->intro);
    PrintOptions(c->options, c->optionCount, c->helpColumn);
    std::printf("%s", c->notes);
    PrintOptions(&helpOption, 1, KOV_HELP_COLUMN);
    return KOV_OK;
}

int KovGetopt(int argc, char** argv)
{
    // Static because callers loop over KovGetopt, once per option. An empty shortOptions marks a
    // table not yet built, which a null command alone could not show, since an unknown name gives
    // null too.
    static GetoptTable table = {nullptr, {}, ""};
    const KovCommand* c = FindCommand(argv[0]);
    if (table.shortOptions.empty() || table.command != c) MakeGetoptTable(c, &table);
    opterr = 0;
    return getopt_long(argc, argv, table.shortOptions.c_str(), table.longOptions.data(), nullptr);
}

bool KovProgressOption(int c)
{
    // Assigns the mode outright, so when both options are given the later one wins.
    if (c == KOV_OPT_PROGRESS)
        kovProgressMode = KOV_PROGRESS_ON;
    else if (c == KOV_OPT_NO_PROGRESS)
        kovProgressMode = KOV_PROGRESS_OFF;
    else
        return false;
    return true;
}

int KovParseHelpOnly(int argc, char** argv)
{
    // The body returns on its first pass: any option at all ends the parse, and falling out of the
    // loop means there were none.
    for (int c; (c = KovGetopt(argc, argv)) != -1;)
        return c == 'h' ? KovCommandHelp(argv[0]) : KovOptionError(argv, c);
    return -1;
}

int KovParseProgressOnly(int argc, char** argv)
{
    // Unlike KovParseHelpOnly this goes on after a progress option, so several may be given; -h or
    // an unknown option ends it at once.
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        if (c == 'h') return KovCommandHelp(argv[0]);
        if (!KovProgressOption(c)) return KovOptionError(argv, c);
    }
    return -1;
}

int KovOptionError(char** argv, int code)
{
    const char* given = argv[optind - 1];
    // For -zq with q unknown, optopt is 'q' and this text is "-q". An unknown long option leaves
    // optopt 0, and the argument is then named as typed.
    char shortText[3] = {'-', (char)optopt, 0};
    // A short option inside a cluster (-zq) is named alone.
    const char* named = optopt && std::strncmp(given, "--", 2) != 0 ? shortText : given;
    if (code == ':') return KovUsageError(argv[0], "option '%s' takes a value", named);
    return KovUsageError(argv[0], "unknown option '%s'", named);
}

int KovUsageError(const char* command, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "kov: ");
    std::vfprintf(stderr, format, args);
    if (command)
        std::fprintf(stderr, "\nTry 'kov %s --help'.\n", command);
    else
        std::fprintf(stderr, "\nTry 'kov --help'.\n");
    va_end(args);
    return KOV_USAGE;
}

void KovTell(const char* file, const std::string& reason)
{
    std::string shown = TextToUtf8(reason.data(), reason.size());
    if (file && file[0])
        std::fprintf(stderr, "kov: %s: %s\n", TextToUtf8(file).c_str(), shown.c_str());
    else
        std::fprintf(stderr, "kov: %s\n", shown.c_str());
}

// The code is a parameter rather than read from errno here, so that KovFinishOutput can report a
// failure it saved earlier.
void KovHostError(const char* name, int error)
{
    KovTell(name, std::strerror(error));
}

void KovTellFieldsUnread(const char* file, const std::string& why)
{
    if (!why.empty()) KovTell(file, "fields not read: " + why);
}

void KovTellError(const StoreError* error)
{
    KovTell(error->file[0] ? error->file : folderState.folderName, StoreErrorReason(error));
}

int KovOpenFolder(const char* path, bool forWriting)
{
    // The open procedures take no path; they work on currentFileName, so it must be set first. A
    // path too long for the field is cut.
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", path);
    int opened = forWriting ? OpenFolderFile() : OpenFolderFileForReading();
    // The open procedures answer 0 for success, while this function answers 1.
    if (opened == 0) return 1;
    std::fprintf(stderr, "kov: %s: %s\n", TextToUtf8(path).c_str(), FolderOpenFailureReason());
    return 0;
}

DosStream* KovTemporaryBeside(const char* name, char* temporary, size_t room)
{
    int fd = -1;
    DosStream* out = nullptr;
    if (DosCreateTemporaryBeside(name, temporary, (int)room, &fd) == DOS_CREATE_OK)
        out = DosStreamFromFd(fd, "rb+");
    if (!out) {
        // errno is passed on before close, which could overwrite it.
        KovHostError(name, errno);
        if (fd >= 0) close(fd);
    }
    return out;
}

int KovPrivateDirectory(char* dir, size_t room)
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR gives /tmp. mkdtemp needs the six X's at the end, so `room` must
    // hold the whole path; a cut template makes it fail.
    std::snprintf(dir, room, "%s/kov-XXXXXX", tmp && tmp[0] ? tmp : "/tmp");
    if (mkdtemp(dir)) return 1;
    KovHostError(dir, errno);
    // Emptied after the message, which still needs the path.
    dir[0] = 0;
    return 0;
}

WORD KovParseId(const char* text)
{
    char* end = nullptr;
    long id = std::strtol(text, &end, 10);
    // Rejects text without digits, trailing characters and values out of range: "12" gives 12,
    // while "", "12a" and "65536" give 0. strtol clamps an overflowing number to the limits of
    // long, which the range test also refuses.
    if (end == text || *end != 0 || id < 1 || id > 0xFFFF) return 0;
    return (WORD)id;
}

HGLOBAL KovFindDocument(WORD id, int* position)
{
    DocWalk walk;
    int at = 1;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk), at++) {
        if (node->docId == id) {
            // Copied out before the walk is ended, since the handle belongs to the walk's state.
            // `position` is written only on a match.
            HGLOBAL handle = walk.handle;
            EndDocWalk(&walk);
            *position = at;
            return handle;
        }
    }
    std::snprintf(programState.messageText, sizeof programState.messageText, "?No document %u in %s", (unsigned)id,
                  folderState.folderName);
    ShowQuestionBox(GetFocus(), programState.messageText);
    return 0;
}

bool KovOutputFailed()
{
    if (!std::ferror(stdout)) return false;
    // Keeps the first reason and ignores later ones. EIO stands in when errno is 0, because 0 in
    // outputError means no failure.
    if (outputError == 0) outputError = errno ? errno : EIO;
    return true;
}

int KovFinishOutput(int status)
{
    // Picks up an earlier write failure while errno may still hold its reason; the next line
    // clears errno so that a failing flush reports its own.
    KovOutputFailed();
    errno = 0;
    if (std::fflush(stdout) != 0 && outputError == 0) outputError = errno ? errno : EIO;
    KovOutputFailed();
    errno = 0;
    // Closing can fail even after a good flush, so it is checked too. Standard output is gone
    // afterwards, so this call must come last.
    if (std::fclose(stdout) != 0 && outputError == 0) outputError = errno ? errno : EIO;
    if (outputError == 0) return status;
    KovHostError("standard output", outputError);
    return KOV_FAILED;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintHelp(stderr);
        return KOV_USAGE;
    }
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0 ||
        (std::strcmp(first, "help") == 0 && argc == 2)) {
        PrintHelp(stdout);
        return KovFinishOutput(KOV_OK);
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("Quorvane %u.%u.%u\n", (unsigned)versionMajor, (unsigned)versionMinor,
                    (unsigned)versionRelease);
        return KovFinishOutput(KOV_OK);
    }
    if (std::strcmp(first, "help") == 0) {
        // argc is at least 3 here, because "help" alone was answered above, so argv[2] exists.
        if (argc > 3) return KovUsageError(nullptr, "help takes one COMMAND");
        if (std::strcmp(argv[2], "--complete") == 0) return KovFinishOutput(PrintCompletionTable());
        return KovFinishOutput(KovCommandHelp(argv[2]));
    }
    const KovCommand* c = FindCommand(first);
    if (!c) return KovUsageError(nullptr, "unknown command '%s'", first);
    // Installed before the command runs, so that failures in its steps are told on standard error.
    SetFailureTeller(KovTellError);
    ReadProfile();
    const char* problem = ProfileProblem();
    // The message is left to the helper when print is handed over; otherwise the same problem
    // would be told twice.
    if (problem && !(kovPrintHandedOver && c->run == KovPrint))
        std::fprintf(stderr, "kov: %s: %s; the defaults are used\n", ProfilePath(), problem);
    // The command gets the arguments shifted by one: for `kov list -z F` it sees "list", "-z",
    // "F", and scanning starts at "-z".
    optind = 1;
    int status = c->run(argc - 1, argv + 1);
    // A reader of a damaged folder gives what it could read, and the load
    // has said what is damaged: the run did not read the folder whole.
    if (status == KOV_OK && folderState.folderOpen && folderState.damaged) status = KOV_FAILED;
    // Comes after the damage test, which reads the state of the folder while it is still open.
    CloseFolder();
    return KovFinishOutput(status);
}
