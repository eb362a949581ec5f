// Resets of the test seams kept by each piece of the file services, for
// DosResetFaults. Private to platform/dos.
#pragma once

void DosResetVolumeSeam();
void DosResetClockSeam();
void DosResetMountsSeam();
