// The modeller: the one object through which a caller outside the system
// builds a model. It does no modelling itself; a concrete modeller of a CAD
// binding creates a feature manager in its constructor (and deletes it in its
// destructor), and the modeller forwards to it. The calling order it serves:
// SetCallBack, InitializeData, DoCreate, then ExportStep or ExportSat.
#pragma once
#include <string>
#include <vector>

#include "modeler/featbuild/KVXBuilder.h"
#include "modeler/featbuild/KVXProgressCallback.h"
#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXColor.h"
#include "modeler/featstore/KVXContour.h"
#include "modeler/featbuild/featbuild_export.h"

class KVXBaseFeatureManager;

class FEATBUILD_API KVXModeler {
 public:
  KVXModeler();

  // Virtual operations, in slot order.
  virtual ~KVXModeler();
  // No builder is handed out: null.
  virtual KVXBuilder* GetBuilder() const;
  // Accepted and ignored: true.
  virtual bool DoCut(unsigned id);
  virtual bool DoCut(unsigned id, std::vector<unsigned>& ids);
  virtual bool Append(unsigned id);
  // Hands the stored callback to the manager (also a null one), then runs the
  // manager's InitializeData with the arguments unchanged. False without a
  // manager.
  virtual bool InitializeData(std::vector<KVXBaseData*>& records,
                              const std::vector<std::vector<std::string>>& table,
                              std::vector<KVXColor>& colors, bool& exportColor,
                              std::vector<KVXFace*>& faces, std::vector<KVXColor>& faceColors,
                              KVXBaseData* special);
  virtual bool DoCreate();

  // The manager's, or false without a manager.
  bool ExportStep(const char* path);
  bool ExportSat(const char* path, int arg1, int arg2);
  // Keeps the address of the caller's callback variable and passes it on to
  // the manager when there is one. Always true.
  bool SetCallBack(KVXProgressCallback* callback);

 protected:
  KVXBaseFeatureManager* m_pManager;  // made and owned by the concrete modeller
  KVXProgressCallback* m_pCallBack;   // the caller's variable; not owned
};
