// The module file name, the user's home and starting a program (WinExec),
// without a shell.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/seams.h"
#include "platform/kernel/spawn.h"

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

// The program and its one argument of a command line; 0 when there is a
// program, else WinExec's failure.
UINT SplitCommandLine(LPCSTR commandLine, std::string* program, std::string* argument)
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
    return 0;
}

// Starts the program detached, so that it is never our child and leaves no
// zombie; with `statusFd` (the write end of a pipe, else -1) its end is told
// there.
UINT Exec(LPCSTR commandLine, int statusFd)
{
    std::string program, argument;
    UINT split = SplitCommandLine(commandLine, &program, &argument);
    if (split) return split;
    SpawnOptions options;
    options.args.push_back(program);
    if (!argument.empty()) options.args.push_back(argument);
    options.input = options.output = options.errors = SPAWN_INHERIT;
    options.detach = true;
    options.statusFd = statusFd;
    SpawnResult started = Spawn(options);
    return started.error ? ExecFailure(started.error) : kExecStarted;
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
