// featbuild: the CAD-independent feature framework of the model builder. A CAD
// binding derives its modeller, feature manager, factory and features from
// these classes.
#pragma once
#include "modeler/featbuild/KVXBaseFeature.h"
#include "modeler/featbuild/KVXBaseFeatureFactory.h"
#include "modeler/featbuild/KVXBaseFeatureManager.h"
#include "modeler/featbuild/KVXBaseFeatures.h"
#include "modeler/featbuild/KVXBaseSketchFeatures.h"
#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/featbuild/KVXBaseSpclFeatures.h"
#include "modeler/featbuild/KVXBuilder.h"
#include "modeler/featbuild/KVXModeler.h"
#include "modeler/featbuild/KVXProgressCallback.h"
