// The modeller of the SolidWorks binding, the entry of the library: the
// outside modelling library binds GetModeler by name, receives a modeller it
// owns and drives it through the KVXModeler facade (SetCallBack,
// InitializeData, DoCreate, ExportStep or ExportSat), then deletes it.
#pragma once
#include "modeler/featbuild/KVXModeler.h"
#include "modeler/swmodeler/swmodeler_export.h"

class SWMODELER_API KVXSolidworksModeler : public KVXModeler {
 public:
  // Makes its KVXSWFeatureManager (which connects to SolidWorks once per
  // process).
  KVXSolidworksModeler();
  // Deletes the manager, then undoes one COM initialisation of the thread.
  ~KVXSolidworksModeler() override;
  // Member-wise: a copy shares the manager (nothing copies a modeller).
  KVXSolidworksModeler(const KVXSolidworksModeler&);
  KVXSolidworksModeler& operator=(const KVXSolidworksModeler&);

  bool DoCreate() override;
};

// A new modeller on the heap; the caller deletes it through KVXModeler.
extern "C" SWMODELER_API KVXModeler* GetModeler();
