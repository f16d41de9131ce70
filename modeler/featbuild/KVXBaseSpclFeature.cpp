/*
 * Supplies the base special feature's defaults: m_bFirstCall starts true, and DoSpecialModel and
 * Translate answer 1 while building nothing.
 */
#include "modeler/featbuild/KVXBaseSpclFeature.h"

KVXBaseSpecialFeature::KVXBaseSpecialFeature(KVXBaseFeatureManager* manager)
    : KVXBaseFeature(manager), m_bFirstCall(true) {}

KVXBaseSpecialFeature::~KVXBaseSpecialFeature() = default;

int KVXBaseSpecialFeature::DoSpecialModel(KVXBaseData* /*data*/) { return 1; }

int KVXBaseSpecialFeature::Translate() { return 1; }
