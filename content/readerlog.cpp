// The libraries under the readers have their say about a damaged file
// (Poppler's syntax errors, Leptonica's and libtiff's complaints,
// Tesseract's remarks, libxml2's) in a log beside the text cache, never on standard
// error, where a hostile file could pour out lines for as long as it is
// read. A document has its first few lines logged; the log is emptied when
// it passes its bound.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <cstdarg>
#include <cstdio>
#include <leptonica/allheaders.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <mutex>
#include <poppler-global.h>

#include "content/contentint.h"

namespace {

const off_t kLogBound = 1 << 20;
const int kLinesPerDocument = 20;

struct DocumentLog {
    std::string path;
    int lines = 0;
};

thread_local DocumentLog documentLog;
// The log of the latest document, for a message from a thread that reads
// none.
std::mutex lastMutex;
std::string lastPath;

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

void MakeParents(const std::string& path)
{
    std::string dir = DirectoryOf(path);
    if (dir.empty() || mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return;
    if (errno == ENOENT) {
        MakeParents(dir);
        mkdir(dir.c_str(), 0700);
    }
}

int OpenLog(const std::string& path)
{
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = open(path.c_str(), flags, 0600);
    if (fd < 0 && errno == ENOENT) {
        MakeParents(path);
        fd = open(path.c_str(), flags, 0600);
    }
    return fd;
}

void WriteLine(const std::string& path, const std::string& line)
{
    int fd = OpenLog(path);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
        if (st.st_size > kLogBound && ftruncate(fd, 0) != 0) {
            close(fd);
            return;
        }
        ssize_t written = write(fd, line.data(), line.size());
        (void)written;
    }
    close(fd);
}

std::string Stamp()
{
    char when[32];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(when) + " " + program_invocation_short_name + "[" + std::to_string(getpid()) + "] ";
}

void FromPoppler(const std::string& message, void*)
{
    LogLibraryMessage("poppler", message.c_str());
}

void FromLeptonica(const char* message)
{
    LogLibraryMessage("leptonica", message);
}

void FromLibxml(void*, const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    LogLibraryMessage("libxml2", message);
}

// libxml2 keeps its handlers for each thread: the default of new threads,
// and this thread's own.
void QuietLibxml()
{
    xmlSetGenericErrorFunc(nullptr, FromLibxml);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

}  // namespace

void QuietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        poppler::set_debug_error_function(FromPoppler, nullptr);
        leptSetStderrHandler(FromLeptonica);
        setMsgSeverity(L_SEVERITY_WARNING);
        // libxml2 sets up its globals once here, before any worker asks
        // for its own: two threads that both did would each make them.
        xmlInitParser();
        xmlThrDefSetGenericErrorFunc(nullptr, FromLibxml);
        xmlThrDefSetStructuredErrorFunc(nullptr, nullptr);
    });
    QuietLibxml();
}

void LogDocumentMessages(const TextOptions& options)
{
    QuietLibraries();
    documentLog.path = options.logPath;
    documentLog.lines = 0;
    std::lock_guard<std::mutex> lock(lastMutex);
    lastPath = options.logPath;
}

void LogLibraryMessage(const char* source, const char* message)
{
    std::string path = documentLog.path;
    if (path.empty()) {
        std::lock_guard<std::mutex> lock(lastMutex);
        path = lastPath;
    }
    if (path.empty() || documentLog.lines > kLinesPerDocument) return;
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (++documentLog.lines > kLinesPerDocument) text = "further messages of this document left out";
    WriteLine(path, Stamp() + source + ": " + text + "\n");
}

std::string OcrLogPath()
{
    std::string dir = DirectoryOf(documentLog.path);
    if (dir.empty()) return "/dev/null";
    MakeParents(documentLog.path);
    return dir + "/ocr.log";
}
