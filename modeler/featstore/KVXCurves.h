// Sketch curves of the model geometry: line segment, circular arc, elliptical
// arc and B-spline curve. Plain values; the member order is read directly by
// the feature framework and the model builder.
#pragma once
#include <vector>

#include "modeler/featstore/KVXPoint.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXLine {
 public:
  KVXPoint m_ptStart;
  KVXPoint m_ptEnd;

  KVXLine();
  KVXLine(const KVXPoint& start, const KVXPoint& end);
  KVXLine(const KVXLine& other);
  KVXLine& operator=(const KVXLine& other);
};

// A circular arc, or a whole circle when m_bFullCircle is set (start and end
// then coincide).
class FEATSTORE_API KVXArc {
 public:
  KVXPoint m_ptStart;
  KVXPoint m_ptEnd;
  KVXPoint m_ptCenter;
  KVXVector m_vecNormal;
  double m_dRadius;
  bool m_bSense;       // orientation flag, stored and passed on
  bool m_bFullCircle;

  KVXArc();
  // Radius first, flags last.
  KVXArc(double radius, const KVXPoint& start, const KVXPoint& end, const KVXPoint& center,
         const KVXVector& normal, const bool& sense, bool fullCircle);
  KVXArc(const KVXArc& other);
  KVXArc& operator=(const KVXArc& other);

  void GetData(double& radius, KVXPoint& start, KVXPoint& end, KVXPoint& center,
               KVXVector& normal, bool& sense, bool& fullCircle) const;
};

// An elliptical arc, or a whole ellipse when m_bFullEllipse is set.
class FEATSTORE_API KVXEllipse {
 public:
  KVXPoint m_ptStart;
  KVXPoint m_ptEnd;
  KVXPoint m_ptCenter;
  KVXVector m_vecNormal;
  KVXPoint m_ptMajor;   // a point on the major axis
  KVXPoint m_ptMinor;   // a point on the minor axis
  bool m_bSense;
  bool m_bFullEllipse;

  KVXEllipse();
  // The five points first (start, end, centre, major, minor), then the normal,
  // then the flags.
  KVXEllipse(const KVXPoint& start, const KVXPoint& end, const KVXPoint& center,
             const KVXPoint& major, const KVXPoint& minor, const KVXVector& normal,
             const bool& sense, bool full);
  KVXEllipse(const KVXEllipse& other);
  KVXEllipse& operator=(const KVXEllipse& other);

  void GetData(KVXPoint& start, KVXPoint& end, KVXPoint& center, KVXPoint& major,
               KVXPoint& minor, KVXVector& normal, bool& sense, bool& full) const;
};

// A B-spline (NURBS) curve: dimension 3 holds plain control points, dimension 4
// weighted ones. The knot vector has m_nOrder + number of control points knots.
class FEATSTORE_API KVXBCurve {
 public:
  KVXPoint m_ptStart;
  KVXPoint m_ptEnd;
  double m_dParam1;
  double m_dParam2;
  int m_nDimension;
  int m_nOrder;
  int m_nPeriodic;
  std::vector<double> m_knots;
  std::vector<KVXPoint> m_ctrlPoints;
  std::vector<KVXPoint4> m_ctrlPoints4;

  KVXBCurve();
  KVXBCurve(const KVXBCurve& other);
  KVXBCurve& operator=(const KVXBCurve& other);
};
