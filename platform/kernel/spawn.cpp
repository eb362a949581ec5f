// Starting host programs without a shell. Everything the child needs is
// made before the fork; after it the child makes only async-signal-safe
// calls. A failed exec (or chdir) reports its errno through a pipe that
// the exec itself closes, so the parent knows whether the program started.
#include "platform/kernel/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

long long NowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The program's path, arguments and environment, ready for execve.
struct Prepared {
    std::string path;
    std::vector<std::string> args, env;
    std::vector<char*> argv, envp;
};

size_t NameLength(const char* entry)
{
    const char* eq = std::strchr(entry, '=');
    return eq ? (size_t)(eq - entry) : std::strlen(entry);
}

// True when one of the changes names the variable of `entry`.
bool Changed(const char* entry, const std::vector<std::string>& changes)
{
    size_t n = NameLength(entry);
    for (const std::string& c : changes)
        if (NameLength(c.c_str()) == n && std::strncmp(c.c_str(), entry, n) == 0) return true;
    return false;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

int Prepare(const SpawnOptions& options, Prepared* p)
{
    if (options.args.empty() || options.args[0].empty()) return ENOENT;
    const std::string& program = options.args[0];
    p->path = program.find('/') != std::string::npos ? program : SpawnFindProgram(program);
    if (p->path.empty()) return ENOENT;
    p->args = options.args;
    for (char** e = environ; *e; e++)
        if (!Changed(*e, options.environment)) p->env.push_back(*e);
    for (const std::string& c : options.environment)
        if (c.find('=') != std::string::npos) p->env.push_back(c);
    p->argv = Pointers(p->args);
    p->envp = Pointers(p->env);
    return 0;
}

[[noreturn]] void ReportAndExit(int reportFd)
{
    int error = errno;
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// In the child: the default signal handling and mask, the standard streams
// as asked (each first moved above 2, so that none overwrites another), the
// directory, none of our other files, then the program.
[[noreturn]] void RunChild(const Prepared& p, const char* directory, const int streams[3], int reportFd)
{
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; sig++) sigaction(sig, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int moved[3];
    for (int i = 0; i < 3; i++) {
        moved[i] = streams[i] >= 0         ? fcntl(streams[i], F_DUPFD_CLOEXEC, 3)
                   : streams[i] == SPAWN_INHERIT ? SPAWN_INHERIT
                                                 : open("/dev/null", O_RDWR | O_CLOEXEC);
        if (moved[i] == -1 && streams[i] != SPAWN_INHERIT) ReportAndExit(reportFd);
    }
    for (int i = 0; i < 3; i++)
        if (moved[i] >= 0 && dup2(moved[i], i) < 0) ReportAndExit(reportFd);
    if (directory && chdir(directory) != 0) ReportAndExit(reportFd);
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    execve(p.path.c_str(), p.argv.data(), p.envp.data());
    ReportAndExit(reportFd);
}

int StatusOf(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// In the detached child when the program's end is watched: the program runs
// as its child, and its exit status goes back through `statusFd` once it
// ends. Nothing else of ours is held meanwhile: not the report (the exec
// closes the program's copy), not a folder or its lock.
[[noreturn]] void WatchChild(const Prepared& p, const char* directory, const int streams[3], int reportFd,
                             int statusFd)
{
    pid_t program = fork();
    if (program == 0) RunChild(p, directory, streams, reportFd);
    if (program < 0) ReportAndExit(reportFd);
    if (statusFd > 3) close_range(3, (unsigned)statusFd - 1, 0);
    close_range((unsigned)statusFd + 1, ~0U, 0);
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    int code = StatusOf(status);
    ssize_t ignored = write(statusFd, &code, sizeof code);
    (void)ignored;
    _exit(0);
}

int ReadReport(int fd)
{
    int error = 0;
    ssize_t got;
    do {
        got = read(fd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(fd);
    return got == (ssize_t)sizeof error ? error : 0;
}

void Reap(pid_t pid)
{
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Forks the program with the given streams; detached, through a child that
// starts it in a session of its own and ends at once, so that it is never
// ours and leaves no zombie. Answers its process ID (0 when detached), or -1
// with *error set.
pid_t Start(const SpawnOptions& options, const int streams[3], int* error)
{
    Prepared p;
    *error = Prepare(options, &p);
    if (*error) return -1;
    const char* directory = options.directory.empty() ? nullptr : options.directory.c_str();
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = errno;
        return -1;
    }
    pid_t child = fork();
    if (child == 0) {
        if (!options.detach) RunChild(p, directory, streams, report[1]);
        setsid();
        pid_t grandchild = fork();
        if (grandchild == 0 && options.statusFd >= 0)
            WatchChild(p, directory, streams, report[1], options.statusFd);
        if (grandchild == 0) RunChild(p, directory, streams, report[1]);
        if (grandchild < 0) ReportAndExit(report[1]);
        _exit(0);
    }
    close(report[1]);
    if (child < 0) {
        *error = errno;
        close(report[0]);
        return -1;
    }
    if (options.detach) Reap(child);
    *error = ReadReport(report[0]);
    if (*error && !options.detach) Reap(child);
    if (*error) return -1;
    return options.detach ? 0 : child;
}

// Reads the captured streams until both end; false when the deadline (0:
// none) came first.
bool Collect(int out, int err, size_t most, long long deadline, SpawnResult* r)
{
    int fds[2] = {out, err};
    std::string* into[2] = {&r->output, &r->errors};
    for (;;) {
        pollfd p[2];
        int n = 0, which[2];
        for (int i = 0; i < 2; i++)
            if (fds[i] >= 0) {
                p[n] = pollfd{fds[i], POLLIN, 0};
                which[n++] = i;
            }
        if (n == 0) return true;
        long long left = deadline ? deadline - NowMs() : -1;
        if (deadline && left <= 0) {
            for (int fd : fds)
                if (fd >= 0) close(fd);
            return false;
        }
        int ready = poll(p, n, deadline ? (int)left : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return true;
        for (int k = 0; k < n; k++) {
            if (!p[k].revents) continue;
            int i = which[k];
            char chunk[4096];
            ssize_t got = read(fds[i], chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                close(fds[i]);
                fds[i] = -1;
            } else if (into[i]->size() < most) {
                into[i]->append(chunk, std::min((size_t)got, most - into[i]->size()));
            }
        }
    }
}

// Waits for the program's end, at most timeoutMs (0: no limit); false when
// it has not ended by then (or cannot be waited for). *status as Spawn tells it.
bool WaitFor(pid_t pid, int timeoutMs, int* status)
{
    if (timeoutMs > 0) {
        int fd = (int)syscall(SYS_pidfd_open, pid, 0);
        if (fd >= 0) {
            pollfd p = {fd, POLLIN, 0};
            long long deadline = NowMs() + timeoutMs;
            int ready;
            do {
                long long left = deadline - NowMs();
                ready = left > 0 ? poll(&p, 1, (int)left) : 0;
            } while (ready < 0 && errno == EINTR);
            close(fd);
            if (ready == 0) return false;
        }
    }
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0)
        if (errno != EINTR) return false;
    *status = StatusOf(raw);
    return true;
}

int CapturePipe(int stream, int ends[2])
{
    ends[0] = ends[1] = -1;
    if (stream != SPAWN_CAPTURE) return stream;
    if (pipe2(ends, O_CLOEXEC) != 0) return SPAWN_NULL;
    return ends[1];
}

void CloseIfOpen(int fd)
{
    if (fd >= 0) close(fd);
}

}  // namespace

std::string SpawnFindProgram(const std::string& name)
{
    const char* list = std::getenv("PATH");
    std::string dirs = list && *list ? list : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos) return std::string();
        start = end + 1;
    }
}

pid_t SpawnStart(const SpawnOptions& options, int* error)
{
    int streams[3];
    for (int i = 0; i < 3; i++) {
        int s = i == 0 ? options.input : i == 1 ? options.output : options.errors;
        streams[i] = s == SPAWN_CAPTURE ? SPAWN_NULL : s;
    }
    SpawnOptions attached = options;
    attached.detach = false;
    return Start(attached, streams, error);
}

int SpawnWait(pid_t pid, int timeoutMs)
{
    int status = -1;
    return WaitFor(pid, timeoutMs, &status) ? status : -1;
}

SpawnResult Spawn(const SpawnOptions& options)
{
    SpawnResult r{0, -1, false, std::string(), std::string()};
    int out[2], err[2];
    bool capture = !options.detach;
    int streams[3] = {options.input == SPAWN_CAPTURE ? SPAWN_NULL : options.input,
                      capture ? CapturePipe(options.output, out) : options.output,
                      capture ? CapturePipe(options.errors, err) : options.errors};
    if (!capture) {
        out[0] = out[1] = err[0] = err[1] = -1;
        for (int i = 1; i < 3; i++)
            if (streams[i] == SPAWN_CAPTURE) streams[i] = SPAWN_NULL;
    }
    long long deadline = options.timeoutMs > 0 ? NowMs() + options.timeoutMs : 0;
    pid_t pid = Start(options, streams, &r.error);
    CloseIfOpen(out[1]);
    CloseIfOpen(err[1]);
    if (pid <= 0) {
        CloseIfOpen(out[0]);
        CloseIfOpen(err[0]);
        return r;
    }
    bool ended = Collect(out[0], err[0], options.captureMax, deadline, &r) &&
                 WaitFor(pid, deadline ? (int)std::max(1LL, deadline - NowMs()) : 0, &r.status);
    if (!ended) {
        kill(pid, SIGKILL);
        Reap(pid);
        r.timedOut = true;
        r.status = -1;
    }
    return r;
}
