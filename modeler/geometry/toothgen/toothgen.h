// toothgen: gear geometry classes and the builders of gear, rack and spline
// tooth-space outlines, sweep paths and blank circles.
//
// Conventions: lengths in the caller's unit (millimetres), angles passed to
// members in radians, GArc::angle in degrees; one tolerance, 1e-6. Every
// curve, circle, vector and point a builder hands out is new on the heap and
// belongs to the caller, who deletes it (curves through their virtual
// destructor).
#pragma once

#include "modeler/geometry/toothgen/GArc.h"
#include "modeler/geometry/toothgen/GCircle.h"
#include "modeler/geometry/toothgen/GCurve.h"
#include "modeler/geometry/toothgen/GHelix.h"
#include "modeler/geometry/toothgen/GLine.h"
#include "modeler/geometry/toothgen/GMatrix.h"
#include "modeler/geometry/toothgen/GPoint.h"
#include "modeler/geometry/toothgen/GVector.h"
#include "modeler/geometry/toothgen/SpurGearBuilders.h"
#include "modeler/geometry/toothgen/GearRackBuilder.h"
#include "modeler/geometry/toothgen/DoubleCircularGearBuilder.h"
#include "modeler/geometry/toothgen/BevelGearBuilders.h"
#include "modeler/geometry/toothgen/CylinderSplineBuilders.h"
#include "modeler/geometry/toothgen/BevelSplineBuilders.h"
