// The host's print queues for printer DCs and its default queue, through
// Qt's print support. The process entry of the desktop program sets them up;
// without them a printer DC hands its pages to `lp`, and the default queue
// comes from `lpstat -d`.
#pragma once

void UseHostPrintQueues();
