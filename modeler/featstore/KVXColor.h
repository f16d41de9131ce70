// An RGB colour; (-1, -1, -1) means that no colour is set.
#pragma once

#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXColor {
 public:
  int m_r, m_g, m_b;

  KVXColor();
  KVXColor(int r, int g, int b);
  void SetColor(int r, int g, int b);

  // All three components are 0 or more.
  bool IsValid() const;
  // Each component divided by 255.0; false (outputs untouched) when not valid.
  bool GetRGBRatio(double& r, double& g, double& b) const;
};
