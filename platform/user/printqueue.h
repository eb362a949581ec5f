// The host's print queues for printer DCs, through Qt's print support. The
// process entry of the desktop program sets them up; without them a printer
// DC can only write PDF files.
#pragma once

void UseHostPrintQueues();
