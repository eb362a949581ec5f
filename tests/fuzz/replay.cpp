// Replays the files of a fuzz corpus through one fuzz target's entry point,
// as an ordinary test: every file named, and every file in each directory
// named, once. Any failed property aborts, as it would under the fuzzer.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int ReplayFile(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

int Replay(const std::string& path, int* files)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "replay: no %s\n", path.c_str());
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        (*files)++;
        return ReplayFile(path);
    }
    DIR* d = opendir(path.c_str());
    if (!d) return 1;
    int failed = 0;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        failed |= Replay(path + "/" + name, files);
    }
    closedir(d);
    return failed;
}

}  // namespace

int main(int argc, char** argv)
{
    int failed = 0, files = 0;
    for (int i = 1; i < argc; i++) failed |= Replay(argv[i], &files);
    std::printf("replayed %d inputs\n", files);
    return failed || files == 0 ? 1 : 0;
}
