/*
 * Holds an RGB triple whose default of -1 marks it unset; GetRGBRatio scales it, e.g. 51 to 0.2.
 */
#include "modeler/featstore/KVXColor.h"

KVXColor::KVXColor() : m_r(-1), m_g(-1), m_b(-1) {}
KVXColor::KVXColor(int r, int g, int b) : m_r(r), m_g(g), m_b(b) {}

void KVXColor::SetColor(int r, int g, int b) {
  m_r = r;
  m_g = g;
  m_b = b;
}

bool KVXColor::IsValid() const { return m_r >= 0 && m_g >= 0 && m_b >= 0; }

bool KVXColor::GetRGBRatio(double& r, double& g, double& b) const {
  if (!IsValid()) return false;
  r = m_r / 255.0;
  g = m_g / 255.0;
  b = m_b / 255.0;
  return true;
}
