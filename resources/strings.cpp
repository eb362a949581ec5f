// The string resources: the main window's class name and its first caption.
#include "platform/user/resource.h"
#include "resources/KOV.h"
#include "resources/resources.h"

void RegisterStringResources()
{
    RegisterString(IDS_CLASSNAME, "kov");
    RegisterString(IDS_CAPTION, "kov");
}
