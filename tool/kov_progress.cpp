// The progress line of long runs on standard error: files and bytes done, the
// rate and the time left, redrawn in place with a carriage return. It is
// shown only on a terminal, once the work has lasted a second, unless forced.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "tool/kov.h"

KovProgressMode kovProgressMode = KOV_PROGRESS_AUTO;

namespace {

using Clock = std::chrono::steady_clock;

struct Progress {
    bool active;
    bool shown;
    const char* what;
    long files, filesDone;
    uint64_t bytes, bytesDone;
    Clock::time_point start, lastDraw;
    int width;  // of the line drawn last, to blank what a shorter one leaves
};
Progress progress;

void FormatBytes(uint64_t bytes, char* out, size_t room)
{
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    double value = (double)bytes;
    int unit = 0;
    while (value >= 1024 && unit < 4) value /= 1024, unit++;
    std::snprintf(out, room, unit ? "%.1f %s" : "%.0f %s", value, units[unit]);
}

void Draw(double seconds)
{
    char done[32], total[32], rate[32], left[32] = "";
    FormatBytes(progress.bytesDone, done, sizeof done);
    FormatBytes(progress.bytes, total, sizeof total);
    double perSecond = seconds > 0 ? (double)progress.bytesDone / seconds : 0;
    FormatBytes((uint64_t)perSecond, rate, sizeof rate);
    if (perSecond > 0 && progress.bytes >= progress.bytesDone)
        std::snprintf(left, sizeof left, ", %.0f s left",
                      (double)(progress.bytes - progress.bytesDone) / perSecond);
    char line[256];
    int width = std::snprintf(line, sizeof line, "%s: %ld/%ld files, %s/%s, %s/s%s", progress.what,
                              progress.filesDone, progress.files, done, total, rate, left);
    std::fprintf(stderr, "\r%s%*s", line, progress.width > width ? progress.width - width : 0, "");
    std::fflush(stderr);
    progress.width = width;
    progress.shown = true;
}

}  // namespace

void KovProgressBegin(const char* what, long files, uint64_t bytes)
{
    bool wanted = kovProgressMode == KOV_PROGRESS_ON || (kovProgressMode == KOV_PROGRESS_AUTO && isatty(2));
    progress = Progress{};
    progress.active = wanted;
    progress.what = what;
    progress.files = files;
    progress.bytes = bytes;
    progress.start = progress.lastDraw = Clock::now();
    if (wanted && kovProgressMode == KOV_PROGRESS_ON) Draw(0);
}

void KovProgressStep(uint64_t bytes)
{
    if (!progress.active) return;
    progress.filesDone++;
    progress.bytesDone += bytes;
    Clock::time_point now = Clock::now();
    double seconds = std::chrono::duration<double>(now - progress.start).count();
    bool due = std::chrono::duration<double>(now - progress.lastDraw).count() >= 0.1;
    bool late = kovProgressMode == KOV_PROGRESS_ON || seconds > 1.0;
    if (!late || (!due && progress.filesDone < progress.files)) return;
    progress.lastDraw = now;
    Draw(seconds);
}

void KovProgressEnd()
{
    if (progress.shown) {
        std::fprintf(stderr, "\r%*s\r", progress.width, "");
        std::fflush(stderr);
    }
    progress.active = false;
}
