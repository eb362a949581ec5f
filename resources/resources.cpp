// Every resource of the program, registered with the platform at start-up.
#include "resources/resources.h"

void RegisterResources()
{
    RegisterMenuResources();
    RegisterStringResources();
    RegisterImageResources();
    RegisterShellDialogs();
    RegisterStoreDialogs();
    RegisterCaptureDialogs();
    RegisterExtractDialogs();
    RegisterSearchDialogs();
    RegisterPrintDialogs();
}
