#include "tests/support/kovrun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/files.h"

const char* KovBinary()
{
    return KOV_BINARY;
}

namespace {

// Starts kov as RunKov says, under a bound of address space when one is
// given.
pid_t StartKov(const std::string& dir, const std::vector<std::string>& args, const std::string& cwd,
               const std::string& out, const std::string& err, long long addressBytes)
{
    std::string ini = dir + "/WIN.INI";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir((cwd.empty() ? dir : cwd).c_str()) != 0) _exit(99);
        setenv("QUORVANE_WININI", ini.c_str(), 1);
        if (addressBytes > 0) {
            struct rlimit bound = {(rlim_t)addressBytes, (rlim_t)addressBytes};
            if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(97);
        }
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv{(char*)KOV_BINARY};
        for (const std::string& a : args) argv.push_back((char*)a.c_str());
        argv.push_back(nullptr);
        execv(KOV_BINARY, argv.data());
        _exit(98);
    }
    return pid;
}

KovResult Collect(int status, const std::string& out, const std::string& err)
{
    KovResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    unlink(out.c_str());
    unlink(err.c_str());
    return result;
}

}  // namespace

KovResult RunKov(const std::string& dir, const std::vector<std::string>& args, const std::string& cwd)
{
    std::string out = dir + "/.kov-out", err = dir + "/.kov-err";
    pid_t pid = StartKov(dir, args, cwd, out, err, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    return Collect(status, out, err);
}

KovResult RunKovBounded(const std::string& dir, const std::vector<std::string>& args, long long addressBytes,
                        int seconds)
{
    std::string out = dir + "/.kov-out", err = dir + "/.kov-err";
    pid_t pid = StartKov(dir, args, "", out, err, addressBytes);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Collect(status, out, err);
}

CommandOutput RunCommand(const std::string& command)
{
    CommandOutput out{"", -1};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, got);
    int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}
