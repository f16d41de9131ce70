/*
 * Builds a contour by appending each curve to the list of its kind and recording a key of kind and
 * index, so m_keys keeps the overall order.
 */
#include "modeler/featstore/KVXContour.h"

#include <utility>

void KVXContour::AddLine(KVXLine line) {
  m_lines.push_back(std::move(line));
  // The index is taken after the push, so a second line gets index 1.
  m_keys.push_back({kLine, static_cast<int>(m_lines.size()) - 1});
}

void KVXContour::AddArc(KVXArc arc) {
  m_arcs.push_back(std::move(arc));
  m_keys.push_back({kArc, static_cast<int>(m_arcs.size()) - 1});
}

void KVXContour::AddEllipse(KVXEllipse ellipse) {
  m_ellipses.push_back(std::move(ellipse));
  m_keys.push_back({kEllipse, static_cast<int>(m_ellipses.size()) - 1});
}

void KVXContour::AddBCurve(KVXBCurve curve) {
  m_bcurves.push_back(std::move(curve));
  m_keys.push_back({kBCurve, static_cast<int>(m_bcurves.size()) - 1});
}
