// The fault counters behind DosFailAt and KernelFailAllocAt, the host's
// fixed answers and the WinExec log: the file and memory services and
// WinExec ask them through their seams, which stay null in the programs.
#include "platform/testing/faults.h"

namespace {

// The n-th call from now fails (0: none); a sticky fault, once it has fired,
// fails every later call.
struct Countdown {
    long left;
    bool sticky;
    bool failing;
};

Countdown dosFaults[DOS_FAULT_KINDS];
Countdown kernelFaults[KERNEL_FAULT_KINDS];

bool Counts(Countdown* c)
{
    if (c->failing) return true;
    if (c->left <= 0 || --c->left > 0) return false;
    c->failing = c->sticky;
    return true;
}

bool AnyArmed(const Countdown* faults, int kinds)
{
    for (int k = 0; k < kinds; k++)
        if (faults[k].left > 0 || faults[k].failing) return true;
    return false;
}

bool DosFaultCounts(DosFaultKind kind)
{
    return Counts(&dosFaults[kind]);
}
bool KernelFaultCounts(KernelFaultKind kind)
{
    return Counts(&kernelFaults[kind]);
}

void ArmDos()
{
    DosSetFaultHook(AnyArmed(dosFaults, DOS_FAULT_KINDS) ? DosFaultCounts : nullptr);
}

void ArmKernel()
{
    KernelSetFaultHook(AnyArmed(kernelFaults, KERNEL_FAULT_KINDS) ? KernelFaultCounts : nullptr);
}

}  // namespace

void DosFailAt(DosFaultKind kind, long n, bool sticky)
{
    if (kind < 0 || kind >= DOS_FAULT_KINDS) return;
    dosFaults[kind] = Countdown{n > 0 ? n : 0, sticky, false};
    ArmDos();
}

void DosResetFaults()
{
    for (Countdown& c : dosFaults) c = Countdown{0, false, false};
    ArmDos();
    DosSetVolumeLabelSeam(nullptr);
    DosSetLabelDirectorySeam(nullptr);
    DosSetClockSeam(nullptr);
    DosSetMountsSeam(nullptr);
}

void DosSetTestVolumeLabel(const char* label)
{
    DosSetVolumeLabelSeam(label);
}

void DosSetTestLabelDirectory(const char* dir)
{
    DosSetLabelDirectorySeam(dir);
}

void DosSetTestClock(const struct tm* now)
{
    DosSetClockSeam(now);
}

void DosSetTestMounts(const char* path)
{
    DosSetMountsSeam(path);
}

void KernelFailAllocAt(int n)
{
    kernelFaults[KERNEL_FAULT_ALLOC] = Countdown{n > 0 ? n : 0, false, false};
    ArmKernel();
}

void KernelFailLockAt(int n)
{
    kernelFaults[KERNEL_FAULT_LOCK] = Countdown{n > 0 ? n : 0, false, false};
    ArmKernel();
}

void KernelResetFaults()
{
    for (Countdown& c : kernelFaults) c = Countdown{0, false, false};
    ArmKernel();
}

std::vector<std::string>& KernelExecLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace {

void LogExec(const char* commandLine)
{
    KernelExecLog().push_back(commandLine);
}

}  // namespace

void KernelSetExecLogging(bool on)
{
    KernelSetExecHook(on ? LogExec : nullptr);
}
