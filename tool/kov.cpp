// kov: the command-line companion of Quorvane. It drives the program's own
// folder procedures for scripts and archives; messages are the program's
// texts on standard error.
#include "tool/kov.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extract/extract.h"
#include "platform/console/console.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/user/user.h"
#include "state/state.h"

namespace {

struct KovCommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* arguments;
    const char* summary;
    const char* details;
};

const char* const recordOptions =
    "  --format=FORMAT  columns (the default), tsv (a header row, then id, name,\n"
    "                   size, date, to, from, subject, deleted, external, tabs,\n"
    "                   line breaks and \\ in a field written \\t, \\n, \\r, \\\\, other\n"
    "                   control characters \\xHH), or\n"
    "                   json (one array of objects with those keys)\n"
    "  -z, --null       end each record with NUL instead of a line break\n"
    "  --raw            the stored bytes as they are (not with json); without it\n"
    "                   text is UTF-8, bytes that are not read as Windows-1252\n";

const KovCommand commands[] = {
    {"new", KovNew, "FOLDER", "create an empty folder (\".KOV\" added to a name without \".\")", ""},
    {"list", KovList, "FOLDER [--columns=COLUMNS] [--format=FORMAT] [-z] [--raw] [--deleted|--live]",
     "the header and one line per document",
     "  --columns=COLUMNS  the columns to show: a list such as id,name,size,date,to,from,subject\n"
     "                   (or \"all\"), or a SETTINGS number; default the SETTINGS key of\n"
     "                   [KOV] in WIN.INI\n"
     "  --deleted        only the deleted documents\n"
     "  --live           only the documents not deleted\n"},
    {"add", KovAdd, "FOLDER FILE... [OPTIONS]", "file documents into the folder",
     "  Each FILE in turn; the ID of each filed document is printed with its file.\n"
     "  FILE \"-\" is standard input. Control characters are not checked in names.\n"
     "  --to=TEXT, --from=TEXT   at most 19 characters are kept\n"
     "  --subject=TEXT           at most 39 characters are kept\n"
     "  --date=M/D/Y, --date=YYYY-MM-DD  the document date, the year in full (1900\n"
     "                           to 2155) or in two digits (80 to 99 are 19xx, below\n"
     "                           80 20xx); a date that does not exist is refused\n"
     "                           (default: a mail's Date: header, else the file's\n"
     "                           modification date)\n"
     "  --name=NAME              the stored name of standard input (default STDIN)\n"
     "  --external               record the file as lying on an External Volume\n"
     "                           (its volume label and directory) instead of copying it\n"
     "  --delete-added           delete each source file once it is filed\n"
     "  -r, --recursive          file the files under each directory, in sorted order\n"
     "                           (a directory without -r is refused)\n"
     "  -k, --keep-going         report a file that cannot be filed and go on with the\n"
     "                           next (exit status 1 if any failed); without it the\n"
     "                           first such file stops the rest\n"
     "  --progress, --no-progress  show or hide the progress line (default: shown on\n"
     "                           a terminal when the work lasts over a second)\n"
     "  Only --external and --delete-added decide; the SETTINGS key is not consulted\n"
     "  for them. A field or date that no option gives is read from the file, as the\n"
     "  Add Document dialog reads it.\n"},
    {"extract", KovExtract, "FOLDER ID [-o TARGET] | FOLDER ID... -d DIR | FOLDER --all -d DIR",
     "copy documents out to new files",
     "  -o TARGET        the file to create (default: the stored name, in the current\n"
     "                   directory); \"-\" writes to standard output\n"
     "  -d, --directory=DIR  write each document into DIR under its stored name; a\n"
     "                   name already there, or used earlier in the run, gets -ID\n"
     "                   before its extension (QUARTERL-17.PDF); each path written\n"
     "                   is printed\n"
     "  --all            every document (with -d)\n"
     "  --deleted        include the deleted documents with --all, and extract a\n"
     "                   deleted one named by its ID\n"
     "  --drive=DRIVE    for External Volume documents: a drive letter looked up in\n"
     "                   [Drives] of WIN.INI, or the directory where the volume is\n"
     "                   mounted (default for one document: drive A; with -d such\n"
     "                   documents are reported and skipped without it)\n"
     "  --progress, --no-progress  the progress line, as for add\n"
     "  An existing file is never overwritten.\n"},
    {"delete", KovDelete, "FOLDER ID", "mark a document deleted", ""},
    {"check", KovCheck, "FOLDER [--progress|--no-progress]",
     "walk the whole folder file and report every damage",
     "  --progress, --no-progress  the progress line, as for add\n"},
    {"repair", KovRepair, "DAMAGED.KOV -o NEW.KOV",
     "save every sound document of a damaged folder into a new folder",
     "  -o, --output=NEW.KOV  the new folder; an existing file is never replaced\n"
     "  Each document whose entry and data are sound is saved with its ID, fields,\n"
     "  date, flags and VolumeRef; each one that is not is named on standard error\n"
     "  with what is wrong. The damaged folder is only read. Exit status 1 when\n"
     "  anything could not be saved (the new folder is written all the same).\n"},
    {"compact", KovCompact, "FOLDER [--purge-deleted]",
     "rewrite a sound folder without the bytes no document uses",
     "  The bytes left by adds that were killed or failed go, and IDs stay. The new\n"
     "  folder is written beside the old one, synced, and takes its place in one\n"
     "  step while the folder is locked. A damaged folder is refused: repair it first.\n"
     "  --purge-deleted  also leave out the bytes of deleted documents; their entries\n"
     "                   stay, marked deleted, with size 0\n"},
    {"search", KovSearch, "FOLDER [--index] [--text] [--case|-i] [--format=FORMAT] [-z] [--raw] [--] STRING",
     "the documents that hold STRING (exit status 1 when none does, or when the\n"
     "      folder could not be read whole: damage, a document cut short)",
     "  --index          search the file name, To, From and Subject\n"
     "  --text           search the stored text: the text of a PDF, Office or\n"
     "                   OpenDocument file, mail or scan (as kov text gives it), the\n"
     "                   stored bytes of any other document or of one whose text\n"
     "                   cannot be made\n"
     "                   (without either: what SETTINGS names, or the index when\n"
     "                   it names neither)\n"
     "  --case           match upper and lower case\n"
     "  -i, --ignore-case  take upper and lower case alike\n"
     "                   (without either: as SETTINGS has it; the last one given\n"
     "                   wins)\n"
     "  The hits come in the folder's order, with the columns of SETTINGS.\n"
     "  A STRING that begins with \"-\" follows \"--\".\n"},
    {"view", KovView, "FOLDER ID [--width=W] [--raw]", "a document's text as the viewer shows it",
     "  The text of a PDF, Office or OpenDocument file, mail or scan, as kov text\n"
     "  gives it, cut into the viewer's lines; any other document's stored bytes.\n"
     "  --width=W        the viewer's width in characters (default 80)\n"
     "  --raw            the lines of the stored bytes, whatever the kind, each in\n"
     "                   its own bytes, not decoded to UTF-8\n"},
    {"text", KovText, "FOLDER ID",
     "a document's text: PDF pages, Office and OpenDocument paragraphs,\n"
     "      mail bodies decoded, scans read by OCR; other files as stored",
     "  The text made of a PDF, Office, OpenDocument file or scan is kept in the cache\n"
     "  ($XDG_CACHE_HOME/quorvane/text, at most TextCacheMiB= of [KOV], default 512).\n"
     "  OCR reads the languages of OcrLanguages= of [KOV] (default eng, e.g. eng+deu).\n"
     "  A document whose text cannot be made (damaged, encrypted) fails with the reason.\n"},
    {"index", KovIndex, "FOLDER [--progress|--no-progress]",
     "make the text of every document ahead, into the cache, on every core",
     "  Each document whose text cannot be made is listed: ID, stored name and the\n"
     "  reason; it is still searched by its stored bytes, and the exit status stays 0.\n"
     "  --progress, --no-progress  the progress line, as for add\n"},
    {"watch", KovWatch, "INBOX FOLDER [--settle=S] [--poll=S] [--once] [--delete] [--format=FORMAT]",
     "file every file that lands in the directory INBOX, once it has settled",
     "  Each regular file in INBOX is filed as add files it, once no change was seen\n"
     "  for the settling time, its size and modification time stay the same and no\n"
     "  process holds it open for writing (told by a read lease on the watch's own\n"
     "  user's files; on another's, by the open files in /proc of the processes it may\n"
     "  see, and where some cannot be seen by ten times the settling time, said once);\n"
     "  then it moves into INBOX/Filed/. Hidden files and partial transfers (*.part,\n"
     "  *.filepart, *.crdownload, *.tmp, ~$*) wait until renamed. A file that cannot\n"
     "  be filed, or still empty once settled, moves into INBOX/Failed/, its reason on\n"
     "  standard error. A file is filed from the descriptor it was checked on, and\n"
     "  moved only while its name still leads to it: a new version renamed over it is\n"
     "  filed once settled, a link swapped in is never filed or moved. A file filed by\n"
     "  a watch stopped before it moved the file, or one that could not be moved, is\n"
     "  recognised (a document of the same name, size and bytes, however old) and\n"
     "  moved, not filed again. Each filed document is printed as list prints it, then\n"
     "  the name of the file it was filed from (a last column, the key \"source\").\n"
     "  --settle=S       seconds without a change before a file is filed (default 2)\n"
     "  --poll=S         scan INBOX every S seconds instead of asking inotify; done\n"
     "                   anyway on NFS, SMB/CIFS and FUSE mounts (every 2 seconds)\n"
     "  --once           file what is there, then end (exit status 1 if any failed)\n"
     "  --delete         delete each file once its document is synced, instead of\n"
     "                   moving it into Filed/\n"
     "  --format=FORMAT  columns (the default), tsv or json (one object per line)\n"},
    {"print", KovPrint, "FOLDER [--pdf=FILE]", "print the index to the default printer or a PDF file",
     "  --pdf=FILE       write the pages into FILE instead (default: the printer of the\n"
     "                   \"device\" key of [windows] in WIN.INI, else the host's default)\n"},
    {"info", KovInfo, "FOLDER [--format=FORMAT]",
     "the folder's header: version, created, last_id, documents, deleted, blocks, size,\n"
     "      external",
     "  --format=FORMAT  columns (the default), tsv (a header row and one row) or json\n"},
};

const KovCommand* FindCommand(const char* name)
{
    for (const KovCommand& c : commands)
        if (std::strcmp(name, c.name) == 0) return &c;
    return nullptr;
}

bool HasRecordOptions(const KovCommand& c)
{
    return std::strcmp(c.name, "list") == 0 || std::strcmp(c.name, "search") == 0;
}

void PrintHelp(FILE* to)
{
    std::fprintf(to,
                 "usage: kov COMMAND FOLDER ...\n"
                 "       kov help COMMAND, kov COMMAND --help, kov --version\n\n");
    for (const KovCommand& c : commands)
        std::fprintf(to, "  kov %s %s\n      %s\n", c.name, c.arguments, c.summary);
    std::fprintf(to,
                 "\n"
                 "An option's value follows \"=\" or comes as the next argument; \"--\" ends\n"
                 "the options (for a FILE or STRING that begins with \"-\"). `kov help COMMAND`\n"
                 "tells each command's options.\n"
                 "Exit status: 0 done, 1 failed (the message says why; search: nothing\n"
                 "matched), 2 bad usage. A failed write to standard output is a failure.\n"
                 "WIN.INI: $QUORVANE_WININI, else $XDG_CONFIG_HOME/quorvane/WIN.INI.\n");
}

// The reason of the first failed write to standard output; 0 while none.
int outputError = 0;

}  // namespace

int KovCommandHelp(const char* command)
{
    const KovCommand* c = FindCommand(command);
    if (!c) return KovUsageError("help", "unknown command '%s'", command);
    std::printf("usage: kov %s %s\n      %s\n", c->name, c->arguments, c->summary);
    if (c->details[0] || HasRecordOptions(*c)) std::printf("\n%s", c->details);
    if (HasRecordOptions(*c)) std::printf("%s", recordOptions);
    std::printf("  -h, --help       this help\n");
    return KOV_OK;
}

int KovGetopt(int argc, char** argv, const char* shortOptions, const option* longOptions)
{
    opterr = 0;
    char optionsText[64];
    std::snprintf(optionsText, sizeof optionsText, ":%s", shortOptions);
    return getopt_long(argc, argv, optionsText, longOptions, nullptr);
}

int KovParseHelpOnly(int argc, char** argv)
{
    static const option helpOnly[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    for (int c; (c = KovGetopt(argc, argv, "h", helpOnly)) != -1;)
        return c == 'h' ? KovCommandHelp(argv[0]) : KovOptionError(argv, c);
    return -1;
}

int KovParseProgressOnly(int argc, char** argv)
{
    enum { OPT_PROGRESS = 1000, OPT_NO_PROGRESS };
    static const option progressOptions[] = {{"progress", no_argument, nullptr, OPT_PROGRESS},
                                             {"no-progress", no_argument, nullptr, OPT_NO_PROGRESS},
                                             {"help", no_argument, nullptr, 'h'},
                                             {nullptr, 0, nullptr, 0}};
    for (int c; (c = KovGetopt(argc, argv, "h", progressOptions)) != -1;) {
        if (c == 'h') return KovCommandHelp(argv[0]);
        if (c == OPT_PROGRESS)
            kovProgressMode = KOV_PROGRESS_ON;
        else if (c == OPT_NO_PROGRESS)
            kovProgressMode = KOV_PROGRESS_OFF;
        else
            return KovOptionError(argv, c);
    }
    return -1;
}

int KovOptionError(char** argv, int code)
{
    const char* given = argv[optind - 1];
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

void KovHostError(const char* name, int error)
{
    std::fprintf(stderr, "kov: %s: %s\n", TextToUtf8(name).c_str(), std::strerror(error));
}

int KovOpenFolder(const char* path, bool forWriting)
{
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", path);
    int opened = forWriting ? OpenFolderFile() : OpenFolderFileForReading();
    if (opened == 0) return 1;
    // The reason is asked of the host again: the open's own errno may be
    // gone by now.
    int fd = open(path, (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK);
    int reason = fd < 0 ? errno : 0;
    if (fd >= 0) close(fd);
    int length =
        std::snprintf(programState.messageText, sizeof programState.messageText, "?Open failed for file %s", path);
    if (reason && length > 0 && (size_t)length < sizeof programState.messageText)
        std::snprintf(programState.messageText + length, sizeof programState.messageText - (size_t)length, ": %s",
                      std::strerror(reason));
    ShowQuestionBox(GetFocus(), programState.messageText);
    return 0;
}

int KovCreateTarget()
{
    size_t shown = ConsoleMessageBoxes().size();
    ConsoleSetQuiet(true);
    errno = 0;
    int created = CreateExtractTarget();
    int reason = errno;
    ConsoleSetQuiet(false);
    const std::vector<ConsoleMessageBox>& boxes = ConsoleMessageBoxes();
    for (size_t i = shown; i < boxes.size(); i++) {
        bool last = i + 1 == boxes.size();
        // A box that gives the system's reason on its second line already
        // says why, on one line here as every kov message.
        std::string text = TextToUtf8(boxes[i].text.c_str());
        std::string::size_type lineBreak = text.find('\n');
        if (lineBreak != std::string::npos)
            std::fprintf(stderr, "%s: %s\n", text.substr(0, lineBreak).c_str(), text.c_str() + lineBreak + 1);
        else if (last && reason)
            std::fprintf(stderr, "%s: %s\n", text.c_str(), std::strerror(reason));
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    }
    return created;
}

DosStream* KovTemporaryBeside(const char* name, char* temporary, size_t room)
{
    int fd = -1;
    DosStream* out = nullptr;
    if (DosCreateTemporaryBeside(name, temporary, (int)room, &fd) == DOS_CREATE_OK)
        out = DosStreamFromFd(fd, "rb+");
    if (!out) {
        KovHostError(name, errno);
        if (fd >= 0) close(fd);
    }
    return out;
}

int KovPrivateDirectory(char* dir, size_t room)
{
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(dir, room, "%s/kov-XXXXXX", tmp && tmp[0] ? tmp : "/tmp");
    if (mkdtemp(dir)) return 1;
    KovHostError(dir, errno);
    dir[0] = 0;
    return 0;
}

WORD KovParseId(const char* text)
{
    char* end = nullptr;
    long id = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || id < 1 || id > 0xFFFF) return 0;
    return (WORD)id;
}

HGLOBAL KovFindDocument(WORD id, int* position)
{
    DocWalk walk;
    int at = 1;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk), at++) {
        if (node->docId == id) {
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
    if (outputError == 0) outputError = errno ? errno : EIO;
    return true;
}

int KovFinishOutput(int status)
{
    KovOutputFailed();
    errno = 0;
    if (std::fflush(stdout) != 0 && outputError == 0) outputError = errno ? errno : EIO;
    KovOutputFailed();
    errno = 0;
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
        if (argc > 3) return KovUsageError(nullptr, "help takes one COMMAND");
        return KovFinishOutput(KovCommandHelp(argv[2]));
    }
    const KovCommand* c = FindCommand(first);
    if (!c) return KovUsageError(nullptr, "unknown command '%s'", first);
    ReadProfile();
    const char* problem = ProfileProblem();
    if (problem && !(kovPrintHandedOver && c->run == KovPrint))
        std::fprintf(stderr, "kov: %s: %s; the defaults are used\n", ProfilePath(), problem);
    optind = 1;
    int status = c->run(argc - 1, argv + 1);
    // A reader of a damaged folder gives what it could read, and the load
    // has said what is damaged: the run did not read the folder whole.
    if (status == KOV_OK && folderState.folderOpen && folderState.damaged) status = KOV_FAILED;
    CloseFolder();
    return KovFinishOutput(status);
}
