/*
 * Starts child processes and collects what they print and how they end. RunKov forks and executes
 * the binary directly, so its arguments meet no shell, and sends the two outputs to files that are
 * read after the child has ended. RunCommand goes through a shell and reads one merged stream.
 */
#include "tests/support/kovrun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/files.h"

const char* KovBinary()
{
    return KOV_BINARY;
}

KovResult RunKov(const std::string& dir, const std::vector<std::string>& args, const std::string& cwd)
{
    std::string out = dir + "/.kov-out", err = dir + "/.kov-err", ini = dir + "/WIN.INI";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir((cwd.empty() ? dir : cwd).c_str()) != 0) _exit(99);
        setenv("QUORVANE_WININI", ini.c_str(), 1);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv{(char*)KOV_BINARY};
        for (const std::string& a : args) argv.push_back((char*)a.c_str());
        argv.push_back(nullptr);
        execv(KOV_BINARY, argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers copied
        // from the test process; 99 above means that chdir failed.
        _exit(98);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    KovResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    unlink(out.c_str());
    unlink(err.c_str());
    return result;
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
