/*
 * Base factory that maps no data type to a feature; the manager then leaves every record out, and
 * a special record fails initialisation.
 */
#include "modeler/featbuild/KVXBaseFeatureFactory.h"

KVXBaseFeatureFactory::~KVXBaseFeatureFactory() = default;

KVXBaseFeature* KVXBaseFeatureFactory::GetFeature(KVXDataType /*type*/,
                                                   KVXBaseFeatureManager* /*manager*/) {
  return nullptr;
}

KVXBaseSpecialFeature* KVXBaseFeatureFactory::GetSpeciaModel(KVXDataType /*type*/,
                                                              KVXBaseFeatureManager* /*manager*/) {
  return nullptr;
}
