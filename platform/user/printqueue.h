// The host's print queues for printer DCs and its default queue, through
// Qt's print support. The process entry of the desktop program sets up both;
// kov's print helper, which prints through the spooler programs, only the
// default queue. Without them a printer DC hands its pages to `lp`, and the
// default queue comes from `lpstat -d`.
#pragma once

void UseHostPrintQueues();
void UseHostDefaultPrinter();
