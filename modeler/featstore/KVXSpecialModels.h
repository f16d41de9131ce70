// The special-model records: gears and racks, bevel gears, involute splines
// and springs.
#pragma once
#include "modeler/featstore/KVXBevelGearData.h"
#include "modeler/featstore/KVXGearData.h"
#include "modeler/featstore/KVXSpecialModelData.h"
#include "modeler/featstore/KVXSplineData.h"
#include "modeler/featstore/KVXSpringData.h"
