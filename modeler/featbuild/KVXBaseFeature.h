// Base of every feature of the model build: what a feature keeps of its
// record, the bodies it made, the manager that runs it and its build state.
// A feature is made by the manager's factory, takes a copy of its record in
// InitializeData and is run once by the manager's DoCreate.
#pragma once
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXColor.h"
#include "modeler/featstore/KVXDataType.h"
#include "modeler/featbuild/featbuild_export.h"

class KVXBaseFeatureManager;

// Build state of a feature in the CAD system.
enum KVXModelerResult : int {
  KVX_MODELER_DONE = 0,      // at construction, and when the CAD returned the feature
  KVX_MODELER_BUILDING = 1,  // while building
  KVX_MODELER_NO_FEATURE = 2, // the CAD returned no feature
  KVX_MODELER_WRONG_SHAPE = 3  // the CAD returned a feature, measured not to be what it should make
};

class FEATBUILD_API KVXBaseFeature {
 public:
  // What the feature does to the material of the part.
  enum eFeatureResultType : int {
    eResultUnset = -1,
    eResultAdd = 0,     // adds material
    eResultRemove = 1,  // removes material
    eResultMerge = 2,   // adds material and merges with the existing bodies
  };

  explicit KVXBaseFeature(KVXBaseFeatureManager* manager);

  // Virtual operations, in slot order.
  virtual ~KVXBaseFeature();
  // Copies name, data type and both colours of the record; false for null.
  virtual bool InitializeData(const KVXBaseData* data);
  // 1 done, -1 failed, 0 nothing made.
  virtual int DoFeature() = 0;
  virtual bool DebugSave(const char* path);

  std::string GetFeatureName() const { return m_strName; }
  KVXDataType GetFeatureType() const { return m_nDataType; }
  eFeatureResultType GetFeatureResultType() const { return m_eResultType; }
  bool SetFeatureResultType(eFeatureResultType type);
  KVXModelerResult GetModelerResult() const { return m_eModelerResult; }
  // The manager clears a special model's state before each of its steps, so
  // that what a step leaves is the step's own.
  bool SetModelerResult(KVXModelerResult result);
  KVXBaseFeatureManager* GetFeatureManager() const { return m_pManager; }
  KVXColor GetFeatureColor() const { return m_color; }
  std::vector<boost::any>& GetShapes() { return m_vecShapes; }

 protected:
  // Copies the record into the feature's own copy when it is of the feature's
  // record class; false otherwise.
  template <class Record>
  static bool CopyRecord(const KVXBaseData* data, Record& copy) {
    const auto* record = dynamic_cast<const Record*>(data);
    if (record == nullptr) return false;
    copy = *record;
    return true;
  }

  // Sets the merge or add result type from a record's merge flag, unless a
  // result type was given before (the factory marks cut variants as removing).
  void ApplyMergeRule(bool merge);
  // Sets the given result type unless one was given before.
  void ApplyDefaultResultType(eFeatureResultType type);

  eFeatureResultType m_eResultType;
  KVXDataType m_nDataType;
  std::string m_strName;
  std::vector<boost::any> m_vecShapes;  // bodies made, handles of the CAD binding
  KVXColor m_color;
  KVXColor m_color2;                     // carried with the record, not used here
  KVXBaseFeatureManager* m_pManager;     // not owned
  KVXModelerResult m_eModelerResult;
};
