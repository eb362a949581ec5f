// Small helpers shared by the benchmarks: a clock, running a peer command,
// scratch files and the verdict line.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

double NowSeconds();
// Runs a shell command (the peer) and answers its wall time in seconds,
// or a negative value when it failed.
double TimeCommand(const std::string& command);
// A fresh scratch directory on the same disk as the build.
std::string ScratchDir();
// Writes `bytes` pseudo-random bytes to path.
void WriteRandomFile(const std::string& path, long long bytes);
// Prints one verdict line; answers 0 when ours <= limit * peer.
int Verdict(const char* what, double ours, double peer, double limit);
// Best of n runs of a timed action.
template <typename F>
double BestOf(int n, F f)
{
    double best = 1e30;
    for (int i = 0; i < n; i++) {
        double t = f();
        if (t < best) best = t;
    }
    return best;
}
// The median of runs timed one after another.
double Median(std::vector<double> times);
// Ours and the peer side by side: n runs of each, taken in turn (ours, peer,
// ours, ...) so that a machine whose speed drifts meets both alike; the
// median of each into *ours and *peer.
template <typename F, typename G>
void MedianSideBySide(int n, F ours, G peer, double* oursMedian, double* peerMedian)
{
    std::vector<double> a, b;
    for (int i = 0; i < n; i++) {
        a.push_back(ours());
        b.push_back(peer());
    }
    *oursMedian = Median(a);
    *peerMedian = Median(b);
}
