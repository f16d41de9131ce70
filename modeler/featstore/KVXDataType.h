// Record kinds of the model data and the element-name ids of their type texts.
#pragma once

#include "modeler/featstore/featstore_export.h"

enum KVXDataType : int {
  KVX_DATA_NONE = 0,
  KVX_EXTRUDE_BOSS = 1,
  KVX_EXTRUDE_CUT = 2,
  KVX_EXTRUDE_VARIANT = 3,   // a third extrude kind that no feature class takes
  KVX_REVOLVE_BOSS = 4,
  KVX_REVOLVE_CUT = 5,
  KVX_SWEEP_BOSS = 6,
  KVX_SWEEP_CUT = 7,
  KVX_LOFT_BOSS = 8,
  KVX_LOFT_CUT = 9,
  KVX_FILLET = 10,
  KVX_CHAMFER = 11,
  KVX_CIRCULAR_PATTERN = 12,
  KVX_LINEAR_PATTERN = 13,
  KVX_MIRROR = 14,
  KVX_SHELL = 15,
  KVX_MOVE_COPY = 16,
  KVX_WRAP = 17,
  KVX_RIB = 18,
  // special models
  KVX_HELICAL_GEAR = 19,
  KVX_SPUR_GEAR = 20,
  KVX_INTERNAL_GEAR = 21,
  KVX_GEAR_RACK = 22,
  KVX_ARC_HELICAL_GEAR = 23,
  KVX_STRAIGHT_BEVEL_GEAR = 24,
  KVX_HELICAL_BEVEL_GEAR = 25,
  KVX_BEVEL_ARC_GEAR_A = 26,
  KVX_BEVEL_ARC_GEAR_B = 27,
  KVX_INTERNAL_SPLINE_A = 28,
  KVX_INTERNAL_SPLINE_B = 29,
  KVX_INTERNAL_SPLINE_C = 30,
  KVX_INTERNAL_SPLINE_D = 31,
  KVX_EXTERNAL_SPLINE_A = 32,
  KVX_EXTERNAL_SPLINE_B = 33,
  KVX_EXTERNAL_SPLINE_C = 34,
  KVX_EXTERNAL_SPLINE_D = 35,
  KVX_CONICAL_INTERNAL_SPLINE = 36,
  KVX_CONICAL_EXTERNAL_SPLINE = 37,
  KVX_COMPRESSION_SPRING_A = 38,
  KVX_COMPRESSION_SPRING_B = 39,
  KVX_EXTENSION_SPRING_A = 40,
  KVX_EXTENSION_SPRING_B = 41,
};

// Element-name id of the type text of a record kind (1 to 41), 0 for any
// other value. Note the crossed pairs: 19 is [1563] and 20 [1562]; 26 is
// [1582] and 27 [1581].
FEATSTORE_API unsigned KVXDataTypeTextId(int type);

// True for the ordinary records (1 to 18); 19 to 41 are special models.
inline bool KVXIsOrdinaryDataType(int type) { return type >= 1 && type <= 18; }
