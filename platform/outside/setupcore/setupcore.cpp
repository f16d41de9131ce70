// Stand-in for the installer library: installerEntrance records that it ran.
#include "platform/outside/setupcore/setupcore_export.h"
#include "platform/outside/setupcore/setupcorekit.h"

extern "C" SETUPCORE_API int installerEntrance() { return setupcoreRecordCall("installerEntrance"); }
