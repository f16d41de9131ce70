// CAddinPMPage, the property-manager page handler class that the module
// registers and serves through its class object. The add-in never makes a
// page with it: the command that would show the page runs the batch build.
#pragma once
#include "modeler/modelpanel/modelpanel_interfaces.h"

namespace modelpanel {

class CAddinPMPage final : public platform::com::Object<DispatchStub<IAddinPMPage>> {
 private:
  ModuleLockHolder m_lock;
};

}  // namespace modelpanel
