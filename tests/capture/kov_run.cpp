/*
 * Runs the kov binary in a child process, waits for it to end and returns its exit code with both
 * output streams, which pass through files in the given directory.
 */
#include "kov_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

KovResult RunKov(const std::string& dir, const std::vector<std::string>& args)
{
    std::string out = dir + "/.kov-out", err = dir + "/.kov-err", ini = dir + "/WIN.INI";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(99);
        setenv("QUORVANE_WININI", ini.c_str(), 1);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv{(char*)KOV_BINARY};
        for (const std::string& a : args)
            argv.push_back((char*)a.c_str());
        argv.push_back(nullptr);
        execv(KOV_BINARY, argv.data());
        // Reached only if execv fails; _exit skips the exit handlers copied from the test process.
        _exit(98);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}
