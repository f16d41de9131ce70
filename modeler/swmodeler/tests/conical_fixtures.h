// Records and look-ups shared by the conical special-model tests: gear and
// spline records built by toothgen from design values, an arc-tooth bevel gear
// whose step contours are simple solids of known volume, sub-records, and the
// simulated program's call log.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modeler/featstore/KVXCirPatternData.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/KVXSpecialModels.h"
#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/com/variant.h"

namespace conicaltest {

inline constexpr double kPi = 3.141592653589793;

// ---- records ----

inline KVXBaseData SubRecord(const char* name, KVXDataType type) {
  KVXBaseData record;
  record.m_strName = name;
  record.m_nDataType = type;
  return record;
}

inline KVXCirPatternData PatternRecord(const char* name, std::vector<std::string> features) {
  KVXCirPatternData record;
  record.m_strName = name;
  record.m_nDataType = KVX_CIRCULAR_PATTERN;
  record.m_vecFeatureNames = std::move(features);
  return record;
}

// Module 3, a mate of 40 teeth, face width 20, pressure angle 20 (helical:
// right hand, 30 degrees); lengths in millimetres, contours in metres.
inline KVXBevelGearData BevelGear(int type, int teeth, double bore) {
  KVXBevelGearData gear;
  gear.m_strName = "Bevel1";
  gear.m_nDataType = static_cast<KVXDataType>(type);
  gear.m_dModule = 3;
  gear.m_nTeeth = teeth;
  gear.m_nMatingTeeth = 40;
  gear.m_dFaceWidth = 20;
  gear.m_dPressureAngle = 20;
  gear.m_dBoreDiameter = bore;
  gear.m_bRightHand = true;
  gear.m_dHelixAngle = 30;
  gear.m_featureNames = {"Blank1", "ToothLoft1", "Pattern1", "Cut5", "Boss8", "Shell15"};
  gear.GBevelGearToSweep();
  return gear;
}

// Module 1, 12 teeth, pressure angle 30, cone 12 mm long; the hub of the
// internal spline has a wall of 5 mm and a bore of 11 mm, inside its minor
// diameter.
inline KVXConicalInvoluteSplineData ConicalSpline(int type, double pressureAngle = 30) {
  KVXConicalInvoluteSplineData spline;
  spline.m_strName = "Spline1";
  spline.m_nDataType = static_cast<KVXDataType>(type);
  spline.m_dModule = 1;
  spline.m_nTeeth = 12;
  spline.m_dPressureAngle = pressureAngle;
  spline.m_dLength = 12;
  spline.m_dWallThickness = 5;
  spline.m_dConeDiameter = 11;
  spline.m_featureNames = {"Hub", "Shaft", "Bore", "Space", "Teeth"};
  spline.GConSplinesToSweep();
  return spline;
}

inline KVXContour Polygon(const std::vector<KVXPoint>& corners) {
  KVXContour contour;
  for (size_t i = 0; i < corners.size(); ++i) contour.AddLine(KVXLine(corners[i], corners[(i + 1) % corners.size()]));
  return contour;
}

inline KVXContour CircleAt(double radius, double z) {
  KVXContour contour;
  const KVXPoint start(radius, 0, z);
  contour.AddArc(KVXArc(radius, start, start, KVXPoint(0, 0, z), KVXVector(0, 0, 1), false, true));
  return contour;
}

inline KVXContour GuideLine() {
  KVXContour contour;
  contour.AddLine(KVXLine(KVXPoint(0.027, 0, -0.001), KVXPoint(0.027, 0, 0.011)));
  return contour;
}

// The arc-tooth bevel gear's design in simple solids, about the z axis:
// "Disc" a cylinder of radius 30 mm and height 10 mm (its profile holds a
// line on the axis); "Bore" a hole of radius 5 mm through it; "Groove" a
// rectangular notch on the rim (x from 27 mm outwards, 4 mm wide, through
// the disc), patterned `teeth` times by "Pattern"; "Hat" a frustum from
// radius 10 mm at the top face to 5 mm 10 mm higher.
inline constexpr double kDiscR = 0.03, kDiscH = 0.01, kBoreR = 0.005, kGrooveX = 0.027, kGrooveW = 0.004;
inline constexpr double kHatR1 = 0.01, kHatR2 = 0.005, kHatH = 0.01;

inline KVXBevelArcGearData ArcGear(int teeth) {
  KVXBevelArcGearData gear;
  gear.m_strName = "ArcBevel1";
  gear.m_nDataType = KVX_BEVEL_ARC_GEAR_A;
  gear.m_nTeeth = teeth;
  gear.m_gearAxis.m_vecAxisDir = KVXVector(0, 0, 1);
  gear.m_gearAxis.m_ptAxis = KVXPoint(0, 0, 0);
  gear.m_featureNames = {"Disc", "Bore", "Groove", "Pattern", "Hat"};
  gear.m_contourMap["Disc"] = {
      Polygon({KVXPoint(0, 0, 0), KVXPoint(kDiscR, 0, 0), KVXPoint(kDiscR, 0, kDiscH), KVXPoint(0, 0, kDiscH)})};
  gear.m_contourMap["Bore"] = {Polygon({KVXPoint(0, 0, -0.001), KVXPoint(kBoreR, 0, -0.001),
                                        KVXPoint(kBoreR, 0, kDiscH + 0.001), KVXPoint(0, 0, kDiscH + 0.001)})};
  const double w = kGrooveW / 2, out = kDiscR + 0.003;
  gear.m_contourMap["Groove"] = {
      Polygon({KVXPoint(kGrooveX, -w, -0.001), KVXPoint(out, -w, -0.001), KVXPoint(out, w, -0.001),
               KVXPoint(kGrooveX, w, -0.001)}),
      Polygon({KVXPoint(kGrooveX, -w, kDiscH + 0.001), KVXPoint(out, -w, kDiscH + 0.001),
               KVXPoint(out, w, kDiscH + 0.001), KVXPoint(kGrooveX, w, kDiscH + 0.001)})};
  gear.m_contourMap["Hat"] = {CircleAt(kHatR1, kDiscH), CircleAt(kHatR2, kDiscH + kHatH)};
  return gear;
}

// Volume of the disc's notch: the part of the strip |y| <= w, x >= x0
// inside the circle of radius r, times the height.
inline double NotchVolume() {
  const double r = kDiscR, w = kGrooveW / 2;
  auto primitive = [r](double y) { return 0.5 * (y * std::sqrt(r * r - y * y) + r * r * std::asin(y / r)); };
  return (primitive(w) - primitive(-w) - kGrooveX * 2 * w) * kDiscH;
}

inline double FrustumVolume(double r1, double r2, double h) { return kPi * h / 3 * (r1 * r1 + r1 * r2 + r2 * r2); }

// ---- contours ----

// The first line of the contours with both ends on the z axis.
inline const KVXLine* LineOnAxis(const std::vector<KVXContour>& contours) {
  for (const KVXContour& contour : contours)
    for (const KVXLine& line : contour.m_lines)
      if (std::hypot(line.m_ptStart.m_x, line.m_ptStart.m_y) < 1e-9 &&
          std::hypot(line.m_ptEnd.m_x, line.m_ptEnd.m_y) < 1e-9 && !(line.m_ptStart == line.m_ptEnd))
        return &line;
  return nullptr;
}

// The largest distance of a curve end or arc point from the z axis.
inline double OuterRadius(const std::vector<KVXContour>& contours) {
  double r = 0;
  for (const KVXContour& contour : contours) {
    for (const KVXLine& line : contour.m_lines)
      r = std::max({r, std::hypot(line.m_ptStart.m_x, line.m_ptStart.m_y),
                    std::hypot(line.m_ptEnd.m_x, line.m_ptEnd.m_y)});
    for (const KVXArc& arc : contour.m_arcs)
      r = std::max({r, std::hypot(arc.m_ptStart.m_x, arc.m_ptStart.m_y), std::hypot(arc.m_ptEnd.m_x, arc.m_ptEnd.m_y)});
  }
  return r;
}

// The z range of the curve ends.
inline void ZRange(const std::vector<KVXContour>& contours, double& low, double& high) {
  low = 1e9;
  high = -1e9;
  for (const KVXContour& contour : contours) {
    for (const KVXLine& line : contour.m_lines)
      for (const KVXPoint& p : {line.m_ptStart, line.m_ptEnd}) {
        low = std::min(low, p.m_z);
        high = std::max(high, p.m_z);
      }
    for (const KVXArc& arc : contour.m_arcs)
      for (const KVXPoint& p : {arc.m_ptStart, arc.m_ptEnd}) {
        low = std::min(low, p.m_z);
        high = std::max(high, p.m_z);
      }
  }
}

// Area and the radius of the centroid of a polygon in a plane through the
// z axis (the corners given as (radius, z)): the volume it sweeps in a full
// turn is 2 pi r A.
inline double RevolvedVolume(const std::vector<KVXContour>& contours) {
  double twiceArea = 0, moment = 0;  // sum over the edges of the shoelace terms
  for (const KVXContour& contour : contours)
    for (const KVXLine& line : contour.m_lines) {
      const double r1 = std::hypot(line.m_ptStart.m_x, line.m_ptStart.m_y), z1 = line.m_ptStart.m_z;
      const double r2 = std::hypot(line.m_ptEnd.m_x, line.m_ptEnd.m_y), z2 = line.m_ptEnd.m_z;
      const double cross = r1 * z2 - r2 * z1;
      twiceArea += cross;
      moment += (r1 + r2) * cross;
    }
  // Centroid radius = moment / (3 twiceArea); area = twiceArea / 2.
  return std::fabs(2 * kPi * (moment / (3 * twiceArea)) * (twiceArea / 2));
}

// ---- the simulated program ----

// Forgets every scripted failure.
inline void ClearFailures() { sw::running()->clearFailures(); }

inline size_t CallCount() { return sw::running()->calls().size(); }

// The calls logged from the index on, as "Interface.Member(arguments)".
inline std::vector<std::string> CallsSince(size_t from) {
  const std::vector<std::string> calls = sw::running()->calls();
  return from < calls.size() ? std::vector<std::string>(calls.begin() + static_cast<long>(from), calls.end())
                             : std::vector<std::string>{};
}

inline size_t CountPrefix(const std::vector<std::string>& calls, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& call : calls)
    if (call.rfind(prefix, 0) == 0) ++n;
  return n;
}

// Feature selections whose arguments end so.
inline size_t CountSuffix(const std::vector<std::string>& calls, const std::string& suffix) {
  size_t n = 0;
  for (const std::string& call : calls)
    if (call.rfind("Feature.Select2(", 0) == 0 && call.size() >= suffix.size() &&
        call.compare(call.size() - suffix.size(), suffix.size(), suffix) == 0)
      ++n;
  return n;
}

// The arguments the first call of the member logged (null when none did).
inline nlohmann::json LoggedArguments(const std::vector<std::string>& calls, const std::string& member) {
  for (const std::string& call : calls)
    if (call.rfind(member + "(", 0) == 0)
      return nlohmann::json::parse(call.substr(member.size() + 1, call.size() - member.size() - 2), nullptr, false);
  return nullptr;
}

// The volume of the part's solid bodies (0 without any).
inline double PartVolume() {
  ComPtr<sw::IModelDocExtension> extension = KVXSWConnection::Instance().GetExtension();
  int32_t status = -1;
  platform::com::Variant values;
  extension->GetMassProperties(0, &status, values.put());
  if (status != 0 || VariantDoubleCount(values) < 4) return 0;
  double v[6] = {};
  VariantToDoubles(v, 4, values);
  return v[3];
}

}  // namespace conicaltest
