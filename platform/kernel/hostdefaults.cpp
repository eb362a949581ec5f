// The host's default printer and its file opener, for WIN.INI keys the user
// has not set. The printer comes from the print support the USER backend
// set, else from `lpstat -d`, run without a shell and given a few seconds at
// most, so that a CUPS client that cannot reach its server does not hang the
// program.
#include "platform/kernel/hostdefaults.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

extern char** environ;

namespace {

const int kHostProgramTimeoutMs = 3000;
const size_t kHostProgramOutputMax = 4096;

long long NowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Runs `program` with its arguments and the C locale (so that its answer is in
// the words we parse); answers what it wrote on standard output.
bool RunForOutput(const std::string& program, const std::vector<std::string>& args, std::string* output)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        if (std::strncmp(*e, "LC_ALL=", 7) != 0 && std::strncmp(*e, "LANG=", 5) != 0 &&
            std::strncmp(*e, "LANGUAGE=", 9) != 0)
            env.push_back(*e);
    }
    env.push_back("LC_ALL=C");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argStore;
    argStore.push_back(program);
    for (const std::string& a : args) argStore.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        int nul = open("/dev/null", O_RDWR);
        if (nul >= 0) {
            dup2(nul, 0);
            dup2(nul, 2);
        }
        dup2(fds[1], 1);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    output->clear();
    long long deadline = NowMs() + kHostProgramTimeoutMs;
    bool finished = false;
    for (;;) {
        long long left = deadline - NowMs();
        if (left <= 0) break;
        pollfd p = {fds[0], POLLIN, 0};
        int r = poll(&p, 1, (int)left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char chunk[512];
        ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            finished = n == 0;
            break;
        }
        if (output->size() < kHostProgramOutputMax) output->append(chunk, (size_t)n);
    }
    close(fds[0]);
    if (!finished) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool FindOnPath(const char* name, std::string* path)
{
    const char* list = std::getenv("PATH");
    if (list == nullptr) list = "/usr/local/bin:/usr/bin:/bin";
    const char* p = list;
    for (;;) {
        const char* end = std::strchr(p, ':');
        std::string dir = end ? std::string(p, end) : std::string(p);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            *path = candidate;
            return true;
        }
        if (end == nullptr) return false;
        p = end + 1;
    }
}

bool RunHostProgram(const char* name, const std::vector<std::string>& args, std::string* output)
{
    std::string program;
    return FindOnPath(name, &program) && RunForOutput(program, args, output);
}

namespace {

bool (*defaultPrinterSource)(std::string* queue) = nullptr;

}  // namespace

void SetDefaultPrinterSource(bool (*source)(std::string* queue))
{
    defaultPrinterSource = source;
}

bool HostDefaultPrinter(std::string* queue)
{
    if (defaultPrinterSource) return defaultPrinterSource(queue);
    std::string out;
    if (!RunHostProgram("lpstat", {"-d"}, &out)) return false;
    const char* marker = "system default destination:";
    size_t at = out.find(marker);
    if (at == std::string::npos) return false;
    size_t begin = out.find_first_not_of(" \t", at + std::strlen(marker));
    if (begin == std::string::npos) return false;
    size_t end = out.find_first_of(" \t\r\n", begin);
    *queue = out.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return !queue->empty();
}
