// Stand-in for the installer library: installerEntrance records that it ran.
#include "platform/outside/setupcore/setupcorekit.h"

extern "C" int installerEntrance() { return setupcoreRecordCall("installerEntrance"); }
