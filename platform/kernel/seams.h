// The seams of the memory services and of WinExec as the test library
// (platform/testing) sets them. Private to platform/.
#pragma once

enum KernelFaultKind { KERNEL_FAULT_ALLOC = 0, KERNEL_FAULT_LOCK, KERNEL_FAULT_KINDS };

// Asked once for every global or local allocation or lock; true makes it
// fail. Null: nothing fails.
typedef bool (*KernelFaultHook)(KernelFaultKind kind);
void KernelSetFaultHook(KernelFaultHook hook);

// Handed each command line (as given) of WinExec and WinExecWatched in
// place of starting it; they then answer success, a program still running.
// Null: programs are started.
typedef void (*KernelExecHook)(const char* commandLine);
void KernelSetExecHook(KernelExecHook hook);

// Number of live global and local blocks, for leak checks in tests.
int KernelLiveBlocks();
