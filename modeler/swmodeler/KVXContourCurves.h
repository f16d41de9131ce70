// Reaching the curves of a contour through its keys. A key names a kind and
// an index into that kind's list; a record read from a damaged file can hold
// an index outside its list, so every look-up checks it and gives null for a
// key that names no curve.
#pragma once
#include <cstddef>
#include <vector>

#include "modeler/featstore/KVXContour.h"

template <class Curve>
Curve* ContourCurveAt(std::vector<Curve>& curves, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= curves.size()) return nullptr;
  return &curves[static_cast<std::size_t>(index)];
}

template <class Curve>
const Curve* ContourCurveAt(const std::vector<Curve>& curves, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= curves.size()) return nullptr;
  return &curves[static_cast<std::size_t>(index)];
}
