/*
 * Times work, makes its input and judges the result. Times are differences of two NowSeconds
 * readings, in seconds. A peer command that fails yields a negative time, which Verdict counts as
 * a miss, and the 0 or 1 it answers can be ORed into an exit code. Failures in making scratch data
 * end the program with code 2.
 */
#include "bench/benchutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

double NowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double TimeCommand(const std::string& command)
{
    double start = NowSeconds();
    int rc = std::system(command.c_str());
    double t = NowSeconds() - start;
    return rc == 0 ? t : -1.0;
}

std::string ScratchDir()
{
    // mkdtemp replaces the X's in place, so this must be a writable array; dir points into it.
    char templ[] = "bench-scratch-XXXXXX";
    const char* dir = mkdtemp(templ);
    if (!dir) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) std::exit(2);
    return std::string(cwd) + "/" + dir;
}

void WriteRandomFile(const std::string& path, long long bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(2);
    }
    // Seeded by the path, so that no two files of a benchmark are copies of
    // each other (the program tells and refuses copies).
    std::mt19937_64 rng(std::hash<std::string>{}(path));
    // 131,072 words of 8 bytes make 1 MiB; the last piece is cut to the bytes still due.
    std::vector<unsigned long long> chunk(1 << 17);
    while (bytes > 0) {
        for (auto& w : chunk) w = rng();
        long long n = std::min<long long>(bytes, (long long)(chunk.size() * 8));
        std::fwrite(chunk.data(), 1, (size_t)n, f);
        bytes -= n;
    }
    std::fclose(f);
}

int Verdict(const char* what, double ours, double peer, double limit)
{
    double ratio = peer > 0 ? ours / peer : 0;
    bool ok = peer > 0 && ours <= limit * peer;
    std::printf("%-58s ours %9.4f  peer %9.4f  ratio %5.2f  (limit %.1f)  %s\n", what, ours, peer, ratio,
                limit, ok ? "ok" : "MISSED");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

double Median(std::vector<double> times)
{
    if (times.empty()) return 0;
    // Sorts its own copy: 3, 1, 2 gives 2, and 4, 1, 3, 2 gives 2.5.
    std::sort(times.begin(), times.end());
    size_t mid = times.size() / 2;
    return times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
}
