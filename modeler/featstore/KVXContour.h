// Sketch contours, faces and planes of the model geometry.
#pragma once
#include <vector>

#include "modeler/featstore/KVXCurves.h"
#include "modeler/featstore/featstore_export.h"

// Position of one curve within a contour: its kind and its index in the list
// of that kind.
struct KVXContourKey {
  int m_nKind;   // 0 line, 1 arc, 2 ellipse, 4 B-spline curve
  int m_nIndex;
};

// One sketch contour; m_keys gives the drawing order of the curves.
class FEATSTORE_API KVXContour {
 public:
  enum CurveKind { kLine = 0, kArc = 1, kEllipse = 2, kBCurve = 4 };

  std::vector<KVXContourKey> m_keys;
  std::vector<KVXLine> m_lines;
  std::vector<KVXArc> m_arcs;
  std::vector<KVXEllipse> m_ellipses;
  std::vector<KVXBCurve> m_bcurves;

  void AddLine(KVXLine line);
  void AddArc(KVXArc arc);
  void AddEllipse(KVXEllipse ellipse);
  void AddBCurve(KVXBCurve curve);
};

// A face given by its boundary contours.
class KVXFace {
 public:
  std::vector<KVXContour> m_contours;
  bool m_bFlag = false;   // stored in the file and passed on (planar face)
};

struct KVXPlane {
  KVXPoint m_ptOrigin;
  KVXVector m_vecNormal;
};
