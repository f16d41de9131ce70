// The module UG NX loads at start-up: its only entry is ufsta.
#include "cad/nxplug/hide_dlg.h"
#include "platform/base/kvx_export.h"

#define NXPLUG_API KVX_EXPORT

// The user-function start entry; its parameters are not used.
extern "C" NXPLUG_API void ufsta(char* /*parameter*/, int* /*returnCode*/, int /*length*/) { nxplug::StartAddin(); }
