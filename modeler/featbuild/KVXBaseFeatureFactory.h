// Makes the feature that fits a record's data type. The base knows no feature
// class and makes nothing; the factory of a CAD binding maps the types to its
// concrete features. Features are made on the heap and owned by the manager
// that asked for them.
#pragma once
#include "modeler/featstore/KVXDataType.h"
#include "modeler/featbuild/featbuild_export.h"

class KVXBaseFeature;
class KVXBaseSpecialFeature;
class KVXBaseFeatureManager;

class FEATBUILD_API KVXBaseFeatureFactory {
 public:
  KVXBaseFeatureFactory() = default;
  virtual ~KVXBaseFeatureFactory();

  // The feature of an ordinary record type, or null when no class takes it.
  virtual KVXBaseFeature* GetFeature(KVXDataType type, KVXBaseFeatureManager* manager);
  // The special-model feature of a gear, spline or spring type, or null.
  virtual KVXBaseSpecialFeature* GetSpeciaModel(KVXDataType type, KVXBaseFeatureManager* manager);
};
