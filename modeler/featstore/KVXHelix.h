// A helix, held as its base circle plus the winding data.
#pragma once
#include <vector>

#include "modeler/featstore/KVXCurves.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXHelix {
 public:
  KVXArc m_arc;               // base circle: centre, radius, axis as normal
  KVXVector m_vecDirection;   // reference direction
  bool m_bFlag1;
  bool m_bFlag2;
  double m_dTurns;
  double m_dStartAngle;       // radians
  double m_dHeight;           // pitch x turns
  double m_dPitch;
  int m_nKind;                // how the helix is given (1 constant pitch, 2 pitch table); not in the file
  std::vector<double> m_heights;  // section heights of a pitch table; not in the file
  std::vector<double> m_pitches;  // pitch of each section; not in the file

  KVXHelix();
  KVXHelix(const KVXHelix& other);
  KVXHelix& operator=(const KVXHelix& other);
};
