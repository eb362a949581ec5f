// The host's default printer and its file opener, for WIN.INI keys the user
// has not set. The printer comes from the print support the USER backend
// set, else from `lpstat -d`, run without a shell and given a few seconds at
// most, so that a CUPS client that cannot reach its server does not hang the
// program.
#include "platform/kernel/hostdefaults.h"

#include <cstring>

#include "platform/kernel/spawn.h"

namespace {

const int kHostProgramTimeoutMs = 3000;
const size_t kHostProgramOutputMax = 4096;

}  // namespace

bool FindOnPath(const char* name, std::string* path)
{
    *path = SpawnFindProgram(name);
    return !path->empty();
}

// In the C locale, so that the answer is in the words we parse.
bool RunHostProgram(const char* name, const std::vector<std::string>& args, std::string* output)
{
    SpawnOptions options;
    options.args.push_back(name);
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.environment = {"LC_ALL=C", "LANG", "LANGUAGE"};
    options.errors = SPAWN_NULL;
    options.timeoutMs = kHostProgramTimeoutMs;
    options.captureMax = kHostProgramOutputMax;
    SpawnResult result = Spawn(options);
    *output = result.output;
    return result.status == 0;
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
