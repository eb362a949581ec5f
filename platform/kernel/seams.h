// The memory fault seam as the test library (platform/testing) sets it.
// Private to platform/.
#pragma once

enum KernelFaultKind { KERNEL_FAULT_ALLOC = 0, KERNEL_FAULT_LOCK, KERNEL_FAULT_KINDS };

// Asked once for every global or local allocation or lock; true makes it
// fail. Null: nothing fails.
typedef bool (*KernelFaultHook)(KernelFaultKind kind);
void KernelSetFaultHook(KernelFaultHook hook);
