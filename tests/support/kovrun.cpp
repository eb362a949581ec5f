#include "tests/support/kovrun.h"

#include "platform/kernel/spawn.h"

namespace {

// A kov run or a command that takes longer than this is stopped and fails,
// well before the test's own limit.
const int kKovTimeoutMs = 50000;

// `kov args...` as RunKov starts it, stopped after timeoutMs; under a bound
// of address space (RLIMIT_AS) when one is given, which the shell sets
// before it becomes kov.
KovResult StartKov(const std::string& dir, const std::vector<std::string>& args, const std::string& cwd,
                   long long addressBytes, int timeoutMs)
{
    SpawnOptions options;
    if (addressBytes > 0)
        options.args = {"/bin/sh", "-c", "ulimit -v " + std::to_string(addressBytes / 1024) +
                                             " || exit 97; exec \"$0\" \"$@\""};
    options.args.push_back(KOV_BINARY);
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.directory = cwd.empty() ? dir : cwd;
    options.environment = {"QUORVANE_WININI=" + dir + "/WIN.INI"};
    options.timeoutMs = timeoutMs;
    SpawnResult r = Spawn(options);
    return KovResult{r.error ? -1 : r.status, r.output, r.errors};
}

}  // namespace

const char* KovBinary()
{
    return KOV_BINARY;
}

KovResult RunKov(const std::string& dir, const std::vector<std::string>& args, const std::string& cwd)
{
    return StartKov(dir, args, cwd, 0, kKovTimeoutMs);
}

KovResult RunKovBounded(const std::string& dir, const std::vector<std::string>& args, long long addressBytes,
                        int seconds)
{
    return StartKov(dir, args, "", addressBytes, seconds * 1000);
}

CommandOutput RunCommand(const std::string& command)
{
    SpawnOptions options;
    options.args = {"/bin/sh", "-c", command + " 2>&1"};
    options.errors = SPAWN_NULL;
    options.timeoutMs = kKovTimeoutMs;
    SpawnResult r = Spawn(options);
    return CommandOutput{r.output, r.error ? -1 : r.status};
}
