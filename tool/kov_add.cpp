// kov add FOLDER FILE...: files each FILE as the Add command would, with the
// fields and options given on the command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

struct AddOptions {
    const char* to;
    const char* from;
    const char* subject;
    const char* date;
    bool external;
    bool deleteAdded;
    bool skipDuplicates;
};

// "M/D/Y", each a 16-bit number; false when the text is not of that form.
bool SplitSlashDate(const char* text, int* month, int* day, int* year)
{
    int* parts[3] = {month, day, year};
    const char* p = text;
    for (int k = 0; k < 3; k++) {
        char* end = nullptr;
        long value = std::strtol(p, &end, 10);
        if (end == p || value < INT16_MIN || value > INT16_MAX) return false;
        if (*end != (k < 2 ? '/' : 0)) return false;
        *parts[k] = (int)value;
        p = end + 1;
    }
    return true;
}

// A --date text that is neither "M/D/Y" nor "YYYY-MM-DD".
const int DATE_UNREAD = 1;

// The date as the Add Document dialog takes it, "M/D/Y" or "YYYY-MM-DD", the
// year in full or in two digits: a DateCheck, or DATE_UNREAD; the parts are
// set only for a date that exists, the year as the folder keeps it.
int ParseDate(const char* text, int16_t* month, int16_t* day, int16_t* year)
{
    int m, d, y, stored;
    if (!SplitIsoDate(text, &y, &m, &d) && !SplitSlashDate(text, &m, &d, &y)) return DATE_UNREAD;
    int checked = CheckTypedDate(m, d, y, &stored);
    if (checked != DATE_SETTLED) return checked;
    *month = (int16_t)m;
    *day = (int16_t)d;
    *year = (int16_t)stored;
    return DATE_SETTLED;
}

// Why a --date is refused; -1 when it is not.
int CheckDateOption(char** argv, const char* date)
{
    int16_t m, d, y;
    switch (ParseDate(date, &m, &d, &y)) {
    case DATE_SETTLED: return -1;
    case DATE_UNREAD:
        return KovUsageError(argv[0],
                             "--date takes M/D/Y or YYYY-MM-DD, such as 3/5/1993, 3/5/93 or 1993-03-05");
    case DATE_BAD_YEAR:
        return KovUsageError(argv[0],
                             "--date %s: the year must be 1900 to 2155, or two digits (80 to 99 are 19xx, "
                             "below 80 20xx)",
                             date);
    default: return KovUsageError(argv[0], "--date %s: there is no such date", date);
    }
}

// currentFileName is the file's name and chooserState.chosenDirectory its directory, as
// the Add file chooser leaves them, so that an External Volume document
// records the directory it lies in.
void ChooseFile(const char* file)
{
    const char* slash = std::strrchr(file, '/');
    const char* backslash = std::strrchr(file, '\\');
    if (backslash > slash) slash = backslash;
    const char* name = slash ? slash + 1 : file;
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name);
    char dir[HOST_PATH_ROOM];
    if (!slash) {
        std::snprintf(dir, sizeof dir, ".");
    } else {
        int length = slash == file ? 1 : (int)(slash - file);
        std::snprintf(dir, sizeof dir, "%.*s", length, file);
    }
    bool onDrive = file[0] != 0 && file[1] == ':';
    char full[HOST_PATH_ROOM];
    if (!onDrive && DosRealPath(dir, full, sizeof full)) {
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", full);
    } else {
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir);
    }
}

// A field as the dialog reads it back: at most room - 1 bytes, never half a
// UTF-8 character.
void TakeTypedText(char* field, size_t room, const char* text)
{
    size_t length = TextCutLength(text, std::strlen(text), room - 1, room - 1);
    std::snprintf(field, room, "%.*s", (int)length, text);
}

// The fields and date the reader filled, read back as the Add Document
// dialog confirms them (19, 19 and 39 characters), unless the options give
// them.
void ConfirmFields(const AddOptions* o)
{
    PendingAdd read = pendingAdd;
    TakeTypedText(pendingAdd.to, sizeof pendingAdd.to - 1, o->to ? o->to : read.to);
    TakeTypedText(pendingAdd.from, sizeof pendingAdd.from - 1, o->from ? o->from : read.from);
    TakeTypedText(pendingAdd.subject, sizeof pendingAdd.subject - 1, o->subject ? o->subject : read.subject);
    if (o->date) ParseDate(o->date, &pendingAdd.month, &pendingAdd.day, &pendingAdd.year);
}

// The file being filed: its path, its name in messages and the options of
// the add, whose fields are read as the Add Document dialog fills them from
// the file (while it is filed, for a copy).
const char* describedFile;
const char* describedName;
const AddOptions* describedOptions;

// What the document's text may fill: what the options leave to the file.
int FieldsFromText(const AddOptions* o)
{
    return (o->date ? ADD_TEXT_NONE : ADD_TEXT_DATE) | (o->subject ? ADD_TEXT_NONE : ADD_TEXT_SUBJECT);
}

void DescribeFile(const char* file, const AddOptions* o)
{
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
    DWORD size;
    std::string unread;
    ReadAddFileFields(file, &size, &unread, FieldsFromText(o));
    KovTellFieldsUnread(describedName, unread);
    ConfirmFields(o);
}

void DescribeSource(DosStream* source)
{
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
    DWORD size;
    std::string unread;
    ReadOpenAddFileFields(source, describedFile, &size, &unread, ADD_TEXT_NONE);
    KovTellFieldsUnread(describedName, unread);
    ConfirmFields(describedOptions);
}

// A source that cannot be opened is told by the name the command line gave
// it, not by the path the add joined.
void TellAddFailure(const StoreError* error)
{
    StoreError told = *error;
    if (error->step == STEP_SOURCE_OPEN)
        std::snprintf(told.file, sizeof told.file, "%s", describedName);
    KovTellError(&told);
}

// A file found for the add: its path as given or found, and whether it is
// standard input.
struct Source {
    std::string path;
    bool standardInput;
    uint64_t size;
};

// The regular files under `dir`, every one once, in sorted order of their
// paths; the folder being added to is left out. 0 when the directory cannot be
// walked (reported).
int FindFiles(const char* dir, const struct stat* folder, std::vector<Source>* found)
{
    std::error_code error;
    std::vector<std::string> paths;
    std::filesystem::recursive_directory_iterator walk(dir, error), end;
    for (; !error && walk != end; walk.increment(error))
        if (walk->is_regular_file(error)) paths.push_back(walk->path().string());
    if (error) {
        KovHostError(dir, error.value());
        return 0;
    }
    std::sort(paths.begin(), paths.end());
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string& p : paths) {
        struct stat st;
        if (stat(p.c_str(), &st) != 0) continue;
        if (st.st_dev == folder->st_dev && st.st_ino == folder->st_ino) continue;
        if (seen.insert({st.st_dev, st.st_ino}).second) found->push_back({p, false, (uint64_t)st.st_size});
    }
    return 1;
}

// Standard input into a new temporary directory, as a file named `name`;
// its path, or "" when it could not be written (reported).
std::string SaveStandardInput(const char* name, char* tempDir)
{
    if (!KovPrivateDirectory(tempDir, PATH_MAX)) return "";
    std::string path = std::string(tempDir) + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        KovHostError(path.c_str(), errno);
        return "";
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        if (std::fwrite(buffer, 1, n, out) != n) break;
    int failed = std::ferror(stdin) ? errno : std::ferror(out) ? errno : 0;
    if (std::fclose(out) != 0 && !failed) failed = errno;
    if (failed) {
        KovHostError(std::ferror(stdin) ? "standard input" : path.c_str(), failed);
        return "";
    }
    return path;
}

void RemoveStandardInput(const char* tempDir)
{
    std::error_code ignored;
    if (tempDir[0]) std::filesystem::remove_all(tempDir, ignored);
}

// The ID of a document filed already with the bytes of `file`, told on
// standard error; 0 when there is none (or the file cannot be read: the add
// says why). A FIFO or a device is not opened: the open could wait for ever.
WORD ToldFiledCopy(const char* file, const char* shown, const AddOptions* o)
{
    DosStream* source = DosIsRegularFile(file) ? DosStreamOpen(file, "rb") : nullptr;
    WORD id = source ? FindFiledCopy(source) : 0;
    if (source) DosStreamClose(source);
    if (id)
        std::fprintf(stderr, "kov: %s: already filed as ID %u%s\n", TextToUtf8(shown).c_str(), (unsigned)id,
                     o->skipDuplicates ? "; skipped" : "");
    return id;
}

enum FileResult { FILE_FAILED = 0, FILE_FILED, FILE_SKIPPED };

// Files `file` (named `shown` in messages); FILE_FAILED when not filed
// (reported), FILE_SKIPPED for a copy that --skip-duplicates leaves out.
FileResult FileOne(const char* file, const char* shown, const AddOptions* o)
{
    if (ToldFiledCopy(file, shown, o) && o->skipDuplicates) return FILE_SKIPPED;
    ChooseFile(file);
    describedFile = file;
    describedName = shown;
    describedOptions = o;
    SetFailureTeller(TellAddFailure);
    int added;
    // A copied document is read once: its fields come from the reads that
    // copy it. One whose fields come from its text is read before the
    // folder is locked, since a scan's text takes seconds to make.
    bool fromText = FieldsFromText(o) != ADD_TEXT_NONE && HasTextFields(file);
    if (!o->external && !fromText) {
        added = AddDocumentReadingFields(DescribeSource);
    } else {
        DescribeFile(file, o);
        added = AddDocument();
    }
    SetFailureTeller(KovTellError);
    return added == 0 ? FILE_FILED : FILE_FAILED;
}

// A batch of documents taken for filing, synced together: their sources in
// the order taken, and the sizes among them (a file of the same size may be
// a copy of one, which only a filed document shows).
struct Taken {
    bool batched = false;  // false once the folder refused a batch (told)
    std::vector<const Source*> sources;
    std::vector<uint64_t> hashes;  // of each source's bytes, 0 until needed
    std::multimap<uint64_t, size_t> bySize;
    uint64_t bytes = 0;
};

// The hash of the bytes of a file named `path`, as KovBytesHash.
uint64_t BytesHash(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    uint64_t h = KovBytesHash(fd);
    close(fd);
    return h;
}

// True when a source taken into the batch may hold the bytes of `file`:
// only a filed document shows a copy for what it is.
bool MayCopyTaken(Taken* taken, const char* file, uint64_t size)
{
    auto same = taken->bySize.equal_range(size);
    if (same.first == same.second) return false;
    uint64_t h = BytesHash(file);
    for (auto it = same.first; it != same.second; ++it) {
        uint64_t& other = taken->hashes[it->second];
        if (other == 0) other = BytesHash(taken->sources[it->second]->path);
        if (h == 0 || other == 0 || other == h) return true;
    }
    return false;
}

// A batch is filed once it holds this many documents or bytes: each costs
// its sync, and an ID is printed only once its document is filed.
const size_t BATCH_DOCUMENTS = 512;
const uint64_t BATCH_BYTES = 64ull << 20;

// Files the documents taken so far, printing the ID of each with its file;
// answers how many could not be filed (reported), and begins the next batch.
int FileTaken(Taken* taken)
{
    std::vector<WORD> ids = EndAddBatch();
    int failures = 0;
    for (size_t k = 0; k < taken->sources.size(); k++) {
        if (k < ids.size() && ids[k])
            std::printf("%u\t%s\n", (unsigned)ids[k], TextToUtf8(taken->sources[k]->path.c_str()).c_str());
        else
            failures++;
    }
    *taken = Taken();
    taken->batched = BeginAddBatch() == 0;
    return failures;
}

// Takes one source into the batch; 1 when taken or skipped as a copy, 0 when
// not (reported).
int AddOne(const Source& source, const AddOptions* o, const char* stdinPath, Taken* taken, int* failures)
{
    const char* file = source.standardInput ? stdinPath : source.path.c_str();
    if (MayCopyTaken(taken, file, source.size)) *failures += FileTaken(taken);
    FileResult result = FileOne(file, source.path.c_str(), o);
    if (result != FILE_FILED) return result == FILE_SKIPPED;
    taken->bySize.insert({source.size, taken->sources.size()});
    taken->sources.push_back(&source);
    taken->hashes.push_back(0);
    taken->bytes += source.size;
    if (taken->sources.size() >= BATCH_DOCUMENTS || taken->bytes >= BATCH_BYTES || HeldMessagesFull())
        *failures += FileTaken(taken);
    return 1;
}

enum {
    OPT_TO = 256,
    OPT_FROM,
    OPT_SUBJECT,
    OPT_DATE,
    OPT_NAME,
    OPT_EXTERNAL,
    OPT_DELETE_ADDED,
    OPT_SKIP_DUPLICATES
};

const KovOption addOptions[] = {
    {"to", OPT_TO, "TEXT", nullptr},
    {"from", OPT_FROM, "TEXT", "at most 19 characters are kept"},
    {"subject", OPT_SUBJECT, "TEXT", "at most 39 characters are kept"},
    {"date", OPT_DATE, "M/D/Y", nullptr},
    {"date", OPT_DATE, "YYYY-MM-DD",
     "the document date, the year in full (1900\n"
     "to 2155) or in two digits (80 to 99 are 19xx, below\n"
     "80 20xx); a date that does not exist is refused\n"
     "(default: a mail's Date: header or a PDF's\n"
     "creation date; for a scan, a scanned PDF too, the\n"
     "first date its text gives; else the file's\n"
     "modification date)"},
    {"name", OPT_NAME, "NAME", "the stored name of standard input (default STDIN)"},
    {"external", OPT_EXTERNAL, nullptr,
     "record the file as lying on an External Volume\n"
     "(its volume label and directory) instead of copying it"},
    {"delete-added", OPT_DELETE_ADDED, nullptr, "delete each source file once it is filed"},
    {"skip-duplicates", OPT_SKIP_DUPLICATES, nullptr,
     "leave out a file whose bytes are those of a document\n"
     "filed already (each is told, and filed, without it)"},
    {"recursive", 'r', nullptr,
     "file the files under each directory, in sorted order\n"
     "(a directory without -r is refused)"},
    {"keep-going", 'k', nullptr,
     "report a file that cannot be filed and go on with the\n"
     "next (exit status 1 if any failed); without it the\n"
     "first such file stops the rest"},
    {"progress", KOV_OPT_PROGRESS, nullptr, nullptr},
    {"no-progress", KOV_OPT_NO_PROGRESS, nullptr,
     "show or hide the progress line (default: shown on\n"
     "a terminal when the work lasts over a second)"},
};

// Where add's option help begins: its labels are the longest.
#define ADD_HELP_COLUMN 27

}  // namespace

const KovCommand kovAddCommand = {
    "add",
    KovAdd,
    "FOLDER FILE... [OPTIONS]",
    "file documents into the folder",
    "  Each FILE in turn; the ID of each filed document is printed with its file.\n"
    "  FILE \"-\" is standard input. Control characters are not checked in names.\n"
    "  A file whose bytes are those of a document filed already is told on standard\n"
    "  error (\"kov: FILE: already filed as ID 3\"); a skipped one leaves the exit\n"
    "  status as it is.\n",
    addOptions,
    std::size(addOptions),
    "  Only --external and --delete-added decide; the SETTINGS key is not consulted\n"
    "  for them. A field or date that no option gives is read from the file, as the\n"
    "  Add Document dialog reads it.\n",
    ADD_HELP_COLUMN};

namespace {

// What the command line of one add asks for, beyond the fields.
struct AddRun {
    AddOptions fields;
    const char* stdinName;
    bool recursive;
    bool keepGoing;
};

// The options into *run; answers -1 to go on, else the exit status (help,
// or a usage error).
int ParseAddOptions(int argc, char** argv, AddRun* run)
{
    AddOptions& o = run->fields;
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        if (KovProgressOption(c)) continue;
        switch (c) {
        case OPT_TO: o.to = optarg; break;
        case OPT_FROM: o.from = optarg; break;
        case OPT_SUBJECT: o.subject = optarg; break;
        case OPT_DATE: o.date = optarg; break;
        case OPT_NAME: run->stdinName = optarg; break;
        case OPT_EXTERNAL: o.external = true; break;
        case OPT_DELETE_ADDED: o.deleteAdded = true; break;
        case OPT_SKIP_DUPLICATES: o.skipDuplicates = true; break;
        case 'r': run->recursive = true; break;
        case 'k': run->keepGoing = true; break;
        case 'h': return KovCommandHelp(argv[0]);
        default: return KovOptionError(argv, c);
        }
    }
    return -1;
}

// The arguments that cannot go together, refused before the folder is
// opened; answers -1 when they can, else the usage error's status.
int CheckAddUsage(int argc, char** argv, const AddRun& run, int* stdinCount)
{
    const AddOptions& o = run.fields;
    if (argc - optind < 2) return KovUsageError(argv[0], "add takes FOLDER and at least one FILE");
    int refused = o.date ? CheckDateOption(argv, o.date) : -1;
    if (refused >= 0) return refused;
    // As in the Add Document dialog, the two exclude each other.
    if (o.external && o.deleteAdded)
        return KovUsageError(argv[0], "--external and --delete-added exclude each other");
    const char* name = run.stdinName;
    if (!name[0] || std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return KovUsageError(argv[0], "--name takes a file name without \"/\"");
    *stdinCount = 0;
    for (int i = optind + 1; i < argc; i++) *stdinCount += std::strcmp(argv[i], "-") == 0;
    if (*stdinCount > 1) return KovUsageError(argv[0], "standard input (\"-\") can be added once");
    if (*stdinCount && o.external) return KovUsageError(argv[0], "standard input lies on no External Volume");
    return -1;
}

// Every source of the command line settled before anything is filed, so that
// the progress knows the whole: a directory walked (with -r), anything that
// cannot be filed reported. Answers the number reported; without
// --keep-going the first ends the settling.
int SettleSources(int argc, char** argv, const AddRun& run, std::vector<Source>* sources)
{
    struct stat folderStat = {};
    fstat(DosStreamFd(folderState.folderStream), &folderStat);
    int failures = 0;
    for (int i = optind + 1; i < argc && (run.keepGoing || failures == 0); i++) {
        const char* a = argv[i];
        struct stat st;
        if (std::strcmp(a, "-") == 0) {
            sources->push_back({"-", true, 0});
        } else if (stat(a, &st) != 0) {
            KovHostError(a, errno);
            failures++;
        } else if (S_ISDIR(st.st_mode) && !run.recursive) {
            std::fprintf(stderr, "kov: %s: is a directory (-r files the files under it)\n",
                         TextToUtf8(a).c_str());
            failures++;
        } else if (S_ISDIR(st.st_mode)) {
            if (!FindFiles(a, &folderStat, sources)) failures++;
        } else if (st.st_dev == folderStat.st_dev && st.st_ino == folderStat.st_ino) {
            std::fprintf(stderr, "kov: %s: is the folder itself\n", TextToUtf8(a).c_str());
            failures++;
        } else {
            sources->push_back({a, false, (uint64_t)st.st_size});
        }
    }
    return failures;
}

// Files the settled sources in turn, with the progress line; answers how
// many failed. Without --keep-going the first failure ends the run.
int FileSources(const std::vector<Source>& sources, const AddRun& run, const char* stdinPath)
{
    uint64_t total = 0;
    for (const Source& s : sources) total += s.size;
    int failures = 0;
    Taken taken;
    KovProgressBegin("add", (long)sources.size(), total);
    // A folder that refuses a batch (told once) would refuse each document.
    taken.batched = BeginAddBatch() == 0;
    for (size_t k = 0; k < sources.size(); k++) {
        const Source& s = sources[k];
        if (!taken.batched) {
            failures += (int)(sources.size() - k);
            break;
        }
        if (KovOutputFailed()) break;
        if (!AddOne(s, &run.fields, stdinPath, &taken, &failures)) {
            // What was taken is filed before the failure is told.
            failures += FileTaken(&taken) + 1;
            if (!run.keepGoing) break;
        }
        if (!run.keepGoing && failures) break;
        KovProgressStep(s.size);
    }
    if (taken.batched) failures += FileTaken(&taken);
    EndAddBatch();
    KovProgressEnd();
    return failures;
}

}  // namespace

uint64_t KovBytesHash(int fd)
{
    uint64_t h = 0xcbf29ce484222325ull;
    unsigned char buffer[65536];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, at)) != 0; at += n) {
        if (n < 0 && errno == EINTR) {
            n = 0;
            continue;
        }
        if (n < 0) return 0;
        for (ssize_t i = 0; i < n; i++) h = (h ^ buffer[i]) * 0x100000001b3ull;
    }
    return h | 1;
}

int KovFileOpenDocument(const char* file, DosStream* source)
{
    static const AddOptions fromTheFile = {nullptr, nullptr, nullptr, nullptr, false, false, false};
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
    DWORD size;
    std::string unread;
    ReadOpenAddFileFields(source, file, &size, &unread);
    KovTellFieldsUnread(file, unread);
    ConfirmFields(&fromTheFile);
    ChooseFile(file);
    return AddOpenDocument(source) == 0;
}

int KovAdd(int argc, char** argv)
{
    AddRun run = {{nullptr, nullptr, nullptr, nullptr, false, false, false}, "STDIN", false, false};
    int status = ParseAddOptions(argc, argv, &run);
    if (status >= 0) return status;
    int stdinCount = 0;
    status = CheckAddUsage(argc, argv, run, &stdinCount);
    if (status >= 0) return status;
    optionState.SettingsFlags &= (WORD) ~(SF_EXTERNAL_VOLUME | SF_DELETE_ADDED);
    if (run.fields.external) optionState.SettingsFlags |= SF_EXTERNAL_VOLUME;
    if (run.fields.deleteAdded) optionState.SettingsFlags |= SF_DELETE_ADDED;
    if (!KovOpenFolder(argv[optind], true)) return KOV_FAILED;

    std::vector<Source> sources;
    int failures = SettleSources(argc, argv, run, &sources);
    if (failures && !run.keepGoing) return KOV_FAILED;
    char tempDir[PATH_MAX] = "";
    std::string stdinPath;
    if (stdinCount) {
        stdinPath = SaveStandardInput(run.stdinName, tempDir);
        if (stdinPath.empty()) {
            RemoveStandardInput(tempDir);
            return KOV_FAILED;
        }
    }
    failures += FileSources(sources, run, stdinPath.c_str());
    RemoveStandardInput(tempDir);
    return failures ? KOV_FAILED : KOV_OK;
}
