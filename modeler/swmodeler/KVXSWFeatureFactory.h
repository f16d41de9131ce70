// Makes the SolidWorks feature of a record's data type. The two tables in
// KVXSWFeatureFactory.cpp map the data types to the feature classes; a class
// joins its table when it is built (one row per data type, with the result
// type the factory sets where the type fixes it).
#pragma once
#include "modeler/featbuild/KVXBaseFeatureFactory.h"

class KVXSWFeatureFactory : public KVXBaseFeatureFactory {
 public:
  // The feature of an ordinary type, or null (type 3 and every type without
  // a class).
  KVXBaseFeature* GetFeature(KVXDataType type, KVXBaseFeatureManager* manager) override;
  // The special model of a gear, spline or spring type, or null.
  KVXBaseSpecialFeature* GetSpeciaModel(KVXDataType type, KVXBaseFeatureManager* manager) override;
};
