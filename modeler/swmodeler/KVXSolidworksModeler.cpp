#include "modeler/swmodeler/KVXSolidworksModeler.h"

#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "platform/com/apartment.h"

KVXSolidworksModeler::KVXSolidworksModeler() { m_pManager = new KVXSWFeatureManager; }

KVXSolidworksModeler::~KVXSolidworksModeler() {
  delete m_pManager;
  m_pManager = nullptr;
  // The connection initialised COM once for the process; each modeller
  // undoes one initialisation (a call with none left does nothing).
  platform::com::uninitialize();
}

KVXSolidworksModeler::KVXSolidworksModeler(const KVXSolidworksModeler&) = default;
KVXSolidworksModeler& KVXSolidworksModeler::operator=(const KVXSolidworksModeler&) = default;

bool KVXSolidworksModeler::DoCreate() {
  if (m_pManager == nullptr) return false;
  return m_pManager->DoCreate();
}

KVXModeler* GetModeler() { return new KVXSolidworksModeler; }
