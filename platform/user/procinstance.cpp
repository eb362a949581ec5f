// Procedure instances: on this platform a procedure needs no binding to a
// data segment, so the instance is the procedure itself.
#include "platform/user/user.h"

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE)
{
    return proc;
}

void FreeProcInstance(FARPROC) {}
