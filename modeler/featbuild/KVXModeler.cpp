/*
 * Forwards the modelling calls to the feature manager that a concrete modeller supplies, answering
 * false when there is none; the callback is kept here so it can be passed on once the manager
 * exists.
 */
#include "modeler/featbuild/KVXModeler.h"

#include "modeler/featbuild/KVXBaseFeatureManager.h"

// Both pointers start null, so until a subclass sets m_pManager every forwarding call answers
// false.
KVXModeler::KVXModeler() : m_pManager(nullptr), m_pCallBack(nullptr) {}

// The manager belongs to the concrete modeller, which deletes it.
KVXModeler::~KVXModeler() = default;

KVXBuilder* KVXModeler::GetBuilder() const { return nullptr; }

bool KVXModeler::DoCut(unsigned /*id*/) { return true; }

bool KVXModeler::DoCut(unsigned /*id*/, std::vector<unsigned>& /*ids*/) { return true; }

bool KVXModeler::Append(unsigned /*id*/) { return true; }

bool KVXModeler::InitializeData(std::vector<KVXBaseData*>& records,
                                const std::vector<std::vector<std::string>>& table,
                                std::vector<KVXColor>& colors, bool& exportColor,
                                std::vector<KVXFace*>& faces, std::vector<KVXColor>& faceColors,
                                KVXBaseData* special) {
  if (m_pManager == nullptr) return false;
  // A callback set before the manager existed still reaches it here.
  m_pManager->SetCallBack(m_pCallBack);
  // All seven arguments go through as the same references and pointer the caller gave.
  return m_pManager->InitializeData(records, table, colors, exportColor, faces, faceColors,
                                    special);
}

bool KVXModeler::DoCreate() {
  if (m_pManager == nullptr) return false;
  return m_pManager->DoCreate();
}

bool KVXModeler::ExportStep(const char* path) {
  if (m_pManager == nullptr) return false;
  return m_pManager->ExportStep(path);
}

bool KVXModeler::ExportSat(const char* path, int arg1, int arg2) {
  if (m_pManager == nullptr) return false;
  return m_pManager->ExportSat(path, arg1, arg2);
}

bool KVXModeler::SetCallBack(KVXProgressCallback* callback) {
  m_pCallBack = callback;
  // The stored pointer is replaced first, so a later InitializeData passes this callback rather
  // than an earlier one.
  if (m_pManager != nullptr) m_pManager->SetCallBack(callback);
  return true;
}
