// The SolidWorks automation interfaces that the model builder calls, and the
// interface pointer it holds them by.
#pragma once
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "platform/com/unknown.h"

namespace sw = platform::cad::sldworks;
using platform::com::ComPtr;
