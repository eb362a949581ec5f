// The module file name, the user's home and starting a program (WinExec),
// without a shell.
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/seams.h"

extern char** environ;

namespace {

// WinExec's answers: above 31 for a started program, else why it failed.
const UINT kExecStarted = 33;
const UINT kExecNoMemory = 0;
const UINT kExecFileNotFound = 2;
const UINT kExecPathNotFound = 3;
const UINT kExecAccessDenied = 5;
const UINT kExecInvalidProgram = 11;

KernelExecHook execHook = nullptr;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The program as the exec call will find it: a name holding "/" as it
// stands, any other looked up along PATH. Empty when nothing runnable is found.
std::string FindProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos) return program;
    const char* path = getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos) return std::string();
        start = end + 1;
    }
}

UINT ExecFailure(int error)
{
    switch (error) {
    case ENOENT: return kExecFileNotFound;
    case ENOTDIR: return kExecPathNotFound;
    case EACCES:
    case EPERM: return kExecAccessDenied;
    case ENOEXEC:
    case ELIBBAD: return kExecInvalidProgram;
    default: return kExecNoMemory;
    }
}

// Runs in the grandchild, after fork: only async-signal-safe calls. The
// child gets the default signal handling and mask, and none of our files.
[[noreturn]] void RunProgram(const char* path, char* const argv[], int reportFd)
{
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; sig++) sigaction(sig, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    execve(path, argv, environ);
    int error = errno;
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

void ReportErrno(int fd)
{
    int error = errno;
    ssize_t ignored = write(fd, &error, sizeof error);
    (void)ignored;
}

// Runs in the grandchild when the program's end is watched: the program
// runs as its child, and its exit status (128 + the signal for one a signal
// ended) goes back through `statusFd` once it ends. Only async-signal-safe
// calls.
[[noreturn]] void WatchProgram(const char* path, char* const argv[], int reportFd, int statusFd)
{
    pid_t program = fork();
    if (program == 0) RunProgram(path, argv, reportFd);
    if (program < 0) {
        ReportErrno(reportFd);
        _exit(0);
    }
    // Nothing of ours is held while the program runs: not the report (the
    // exec closes the program's copy), not a folder or its lock.
    if (statusFd > 3) close_range(3, static_cast<unsigned>(statusFd) - 1, 0);
    close_range(static_cast<unsigned>(statusFd) + 1, ~0U, 0);
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
    ssize_t ignored = write(statusFd, &code, sizeof code);
    (void)ignored;
    _exit(0);
}

// The program's exit status when it comes within `waitMs`, else -1.
int AwaitStatus(int statusFd, int waitMs)
{
    struct pollfd ready = {statusFd, POLLIN, 0};
    int polled;
    do {
        polled = poll(&ready, 1, waitMs);
    } while (polled < 0 && errno == EINTR);
    int code = -1;
    if (polled <= 0 || read(statusFd, &code, sizeof code) != static_cast<ssize_t>(sizeof code)) return -1;
    return code;
}

// Starts the program detached: the child forks the grandchild in a session
// of its own and ends at once, so the program is never our child and leaves
// no zombie. The grandchild reports a failed exec through a pipe that the
// exec itself closes. With `statusFd` (the write end of a pipe, else -1) the
// grandchild watches the program as its own child and tells its end there.
UINT StartDetached(const std::string& path, char* const argv[], int statusFd)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return kExecNoMemory;
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return kExecNoMemory;
    }
    if (child == 0) {
        setsid();
        pid_t grandchild = fork();
        if (grandchild == 0 && statusFd >= 0) WatchProgram(path.c_str(), argv, report[1], statusFd);
        if (grandchild == 0) RunProgram(path.c_str(), argv, report[1]);
        if (grandchild < 0) ReportErrno(report[1]);
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    return got == static_cast<ssize_t>(sizeof error) ? ExecFailure(error) : kExecStarted;
}

// The program and its one argument of a command line, found for exec; 0
// with its path and words when found, else WinExec's failure.
UINT SplitCommandLine(LPCSTR commandLine, std::string* program, std::string* argument, std::string* path)
{
    if (!commandLine) return kExecFileNotFound;
    const char* p = commandLine;
    while (IsBlank(*p)) p++;
    const char* programEnd = p;
    while (*programEnd && !IsBlank(*programEnd)) programEnd++;
    program->assign(p, programEnd);
    if (program->empty()) return kExecFileNotFound;
    p = programEnd;
    while (IsBlank(*p)) p++;
    argument->assign(p);
    *path = FindProgram(*program);
    return path->empty() ? kExecFileNotFound : 0;
}

UINT Exec(LPCSTR commandLine, int statusFd)
{
    std::string program, argument, path;
    UINT found = SplitCommandLine(commandLine, &program, &argument, &path);
    if (found) return found;
    std::vector<char*> argv;
    argv.push_back(program.data());
    if (!argument.empty()) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return StartDetached(path, argv.data(), statusFd);
}

}  // namespace

int GetModuleFileName(HINSTANCE instance, char* buffer, int room)
{
    (void)instance;
    if (!buffer || room <= 0) return 0;
    char path[HOST_PATH_ROOM];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length < 0) length = 0;
    if (length > room - 1) length = room - 1;
    std::memcpy(buffer, path, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

std::string ProgramDirectory()
{
    char path[HOST_PATH_ROOM];
    int length = GetModuleFileName(0, path, sizeof path);
    std::string dir(path, (size_t)length);
    return dir.substr(0, dir.rfind('/') + 1);
}

std::string UserHomeDirectory()
{
    const char* home = getenv("HOME");
    if (home && home[0] == '/') return home;
    long room = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(room > 0 ? (size_t)room : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir && found->pw_dir[0] == '/' ? found->pw_dir : "";
}

UINT WinExec(LPCSTR commandLine, UINT show)
{
    (void)show;
    if (execHook && commandLine) {
        execHook(commandLine);
        return kExecStarted;
    }
    return Exec(commandLine, -1);
}

UINT WinExecWatched(LPCSTR commandLine, UINT show, int waitMs, int* exitStatus)
{
    (void)show;
    *exitStatus = -1;
    if (execHook && commandLine) {
        execHook(commandLine);
        return kExecStarted;
    }
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) return kExecNoMemory;
    UINT started = Exec(commandLine, status[1]);
    close(status[1]);
    if (started > 31) *exitStatus = AwaitStatus(status[0], waitMs);
    close(status[0]);
    return started;
}

void KernelSetExecHook(KernelExecHook hook)
{
    execHook = hook;
}
