// The features of the connection's part, in tree order, as the tests look
// for its reference planes and its solid-body folder.
#pragma once
#include <vector>

#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/com/variant.h"

inline std::vector<ComPtr<sw::IFeature>> PartFeatures(KVXSWConnection& connection) {
  ComPtr<sw::IFeatureManager> manager;
  connection.GetModelDoc()->GetFeatureManager(manager.put());
  std::vector<ComPtr<sw::IFeature>> features;
  if (!manager) return features;
  platform::com::Variant list;
  manager->GetFeatures(platform::com::VARIANT_TRUE, list.put());
  if (list.vt != platform::com::VT_EMPTY) DispatchArrayToInterfaces(list, features);
  return features;
}
