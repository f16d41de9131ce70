/*
 * Gives the sketch curve classes their constructors, copies and GetData readers; every class is
 * copied member by member.
 */
#include "modeler/featstore/KVXCurves.h"

// ---- KVXLine ----

KVXLine::KVXLine() = default;
KVXLine::KVXLine(const KVXPoint& start, const KVXPoint& end) : m_ptStart(start), m_ptEnd(end) {}
KVXLine::KVXLine(const KVXLine& other) = default;
KVXLine& KVXLine::operator=(const KVXLine& other) = default;

// ---- KVXArc ----

KVXArc::KVXArc() : m_dRadius(0), m_bSense(false), m_bFullCircle(false) {}

// Takes the radius first and the normal before the flags, although the radius is stored after the
// normal; callers must follow the parameter order, not the member order.
KVXArc::KVXArc(double radius, const KVXPoint& start, const KVXPoint& end, const KVXPoint& center,
               const KVXVector& normal, const bool& sense, bool fullCircle)
    : m_ptStart(start),
      m_ptEnd(end),
      m_ptCenter(center),
      m_vecNormal(normal),
      m_dRadius(radius),
      m_bSense(sense),
      m_bFullCircle(fullCircle) {}

KVXArc::KVXArc(const KVXArc& other) = default;
KVXArc& KVXArc::operator=(const KVXArc& other) = default;

// Copies every member out in the order the full constructor takes them, so a GetData result can be
// passed straight back into that constructor.
void KVXArc::GetData(double& radius, KVXPoint& start, KVXPoint& end, KVXPoint& center,
                     KVXVector& normal, bool& sense, bool& fullCircle) const {
  radius = m_dRadius;
  start = m_ptStart;
  end = m_ptEnd;
  center = m_ptCenter;
  normal = m_vecNormal;
  sense = m_bSense;
  fullCircle = m_bFullCircle;
}

// ---- KVXEllipse ----

KVXEllipse::KVXEllipse() : m_bSense(false), m_bFullEllipse(false) {}

KVXEllipse::KVXEllipse(const KVXPoint& start, const KVXPoint& end, const KVXPoint& center,
                       const KVXPoint& major, const KVXPoint& minor, const KVXVector& normal,
                       const bool& sense, bool full)
    : m_ptStart(start),
      m_ptEnd(end),
      m_ptCenter(center),
      m_vecNormal(normal),
      m_ptMajor(major),
      m_ptMinor(minor),
      m_bSense(sense),
      m_bFullEllipse(full) {}

KVXEllipse::KVXEllipse(const KVXEllipse& other) = default;
KVXEllipse& KVXEllipse::operator=(const KVXEllipse& other) = default;

// Uses the full constructor's order: five points, then the normal, then the flags. The stored
// order puts the normal before the major and minor points.
void KVXEllipse::GetData(KVXPoint& start, KVXPoint& end, KVXPoint& center, KVXPoint& major,
                         KVXPoint& minor, KVXVector& normal, bool& sense, bool& full) const {
  start = m_ptStart;
  end = m_ptEnd;
  center = m_ptCenter;
  major = m_ptMajor;
  minor = m_ptMinor;
  normal = m_vecNormal;
  sense = m_bSense;
  full = m_bFullEllipse;
}

// ---- KVXBCurve ----

KVXBCurve::KVXBCurve() : m_dParam1(0), m_dParam2(0), m_nDimension(0), m_nOrder(0), m_nPeriodic(0) {}
// The default copies carry the knot vector and both control point vectors whole.
KVXBCurve::KVXBCurve(const KVXBCurve& other) = default;
KVXBCurve& KVXBCurve::operator=(const KVXBCurve& other) = default;
