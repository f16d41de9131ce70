// The geometric value classes of the model data.
#pragma once
#include "modeler/featstore/KVXColor.h"
#include "modeler/featstore/KVXContour.h"
#include "modeler/featstore/KVXCurves.h"
#include "modeler/featstore/KVXHelix.h"
#include "modeler/featstore/KVXMatrix.h"
#include "modeler/featstore/KVXPoint.h"
