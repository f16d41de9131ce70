/*
 * Reads, writes and builds the straight involute spline records. ReadXML gets the data type from
 * the section's type text and reads the design values from the [1566] literals and [1567]
 * references. It then runs the model check and only after that the build step. WriteXML writes the
 * same values back under the same element kinds. The build step passes the values to a toothgen
 * builder, together with a coefficient row from the table below for the cylindrical forms. It
 * converts the circles, lines and tooth-space curves it gets back into the contour members and the
 * axis, then deletes every returned curve.
 */
#include "modeler/featstore/KVXSplineData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXModelCheck.h"
#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"
#include "modeler/geometry/toothgen/toothgen.h"

using namespace featstore;

namespace {

// Basic-rack coefficients of the forms 30 degrees flat root, 30 degrees
// fillet root, 37.5 degrees fillet root and 45 degrees fillet root: internal
// splines 28 to 31, then external splines 32 to 35 with the first two factors
// swapped.
constexpr KVXSplineCoefficients kCoefficients[8] = {
    {1.5, 1.0, 0.2}, {1.8, 1.0, 0.4}, {1.4, 0.9, 0.3}, {1.2, 0.8, 0.25},
    {1.0, 1.5, 0.2}, {1.0, 1.8, 0.4}, {0.9, 1.4, 0.3}, {0.8, 1.2, 0.25},
};

// Internal forms are the first four of the consecutive range 28 to 35 that isCylSpline tests; only
// they carry a wall thickness and get a minor circle from the builder.
bool isInternalCylSpline(int type) {
  return type >= KVX_INTERNAL_SPLINE_A && type <= KVX_INTERNAL_SPLINE_D;
}

bool isCylSpline(int type) { return type >= KVX_INTERNAL_SPLINE_A && type <= KVX_EXTERNAL_SPLINE_D; }

}  // namespace

bool KVXSplineCoefficientsOf(int type, KVXSplineCoefficients& row) {
  if (!isCylSpline(type)) return false;
  // The row index is the type's offset from the first internal form: type 33 gives index 5, the
  // row {1.0, 1.8, 0.4}. The range test above keeps the index within 0 to 7.
  row = kCoefficients[type - KVX_INTERNAL_SPLINE_A];
  return true;
}

// ---- KVXCylInvoluteSplinesData ----

KVXCylInvoluteSplinesData::KVXCylInvoluteSplinesData()
    : m_dFaceWidth(0),
      m_dPressureAngle(0),
      m_dModule(0),
      m_nTeeth(0),
      m_dLength(0),
      m_dWallThickness(0) {
  // Until ReadXML reads a type text, the record counts as the first internal form.
  m_nDataType = KVX_INTERNAL_SPLINE_A;
}

KVXCylInvoluteSplinesData::KVXCylInvoluteSplinesData(XMLParser* parser, bool color)
    : KVXCylInvoluteSplinesData() {
  // ReadXML dereferences this parser, so it must be set and still alive whenever ReadXML runs.
  m_pParser = parser;
  m_bColor = color;
}

KVXCylInvoluteSplinesData::KVXCylInvoluteSplinesData(const KVXCylInvoluteSplinesData& other)
    : KVXSpecialModelData(other) {
  // The base copy comes first; CopyData then takes the values, the contours and the axis, so a
  // copy needs no rebuild.
  CopyData(other);
}

KVXCylInvoluteSplinesData& KVXCylInvoluteSplinesData::operator=(
    const KVXCylInvoluteSplinesData& other) {
  if (this != &other) {
    // AssignSpecial leaves m_paramTable as it is, so an assigned record keeps its own parameter
    // table while taking the other's values and geometry.
    AssignSpecial(other);
    CopyData(other);
  }
  return *this;
}

KVXCylInvoluteSplinesData::~KVXCylInvoluteSplinesData() = default;

// Every value and geometry member must be listed here; a member left out is lost by both copying
// and assignment.
void KVXCylInvoluteSplinesData::CopyData(const KVXCylInvoluteSplinesData& other) {
  m_dFaceWidth = other.m_dFaceWidth;
  m_dPressureAngle = other.m_dPressureAngle;
  m_dModule = other.m_dModule;
  m_nTeeth = other.m_nTeeth;
  m_dLength = other.m_dLength;
  m_dWallThickness = other.m_dWallThickness;
  m_blankContours = other.m_blankContours;
  m_toothContours = other.m_toothContours;
  m_pathContours = other.m_pathContours;
  m_gearAxis = other.m_gearAxis;
}

bool KVXCylInvoluteSplinesData::ReadXML() {
  TiXmlNode* special = SpecialElement();
  if (special == nullptr) return false;
  XMLParser& p = *m_pParser;
  // Text ids 1590 to 1597 map in order onto the eight cylindrical types.
  readNameAndType(p, special, *this,
                  {{1590, KVX_INTERNAL_SPLINE_A},
                   {1591, KVX_INTERNAL_SPLINE_B},
                   {1592, KVX_INTERNAL_SPLINE_C},
                   {1593, KVX_INTERNAL_SPLINE_D},
                   {1594, KVX_EXTERNAL_SPLINE_A},
                   {1595, KVX_EXTERNAL_SPLINE_B},
                   {1596, KVX_EXTERNAL_SPLINE_C},
                   {1597, KVX_EXTERNAL_SPLINE_D}});
  // The values sit under [1401]: the literals in [1566], the references in [1567].
  TiXmlNode* params = childById(p, special, 1401);
  TiXmlNode* values = childById(p, params, 1566);
  TiXmlNode* refs = childById(p, params, 1567);

  ReadLiteral(values, 1556, m_dModule);
  ReadLiteral(values, 1558, m_dPressureAngle);
  ReadLiteral(values, 1559, m_dFaceWidth);
  // The tooth count comes from a referenced model parameter, truncated toward zero (a parameter of
  // 23.7 gives 23). The conical record reads it as a literal, so each ReadXML must stay paired
  // with its own WriteXML.
  ReadReference(refs, 1557, m_nTeeth);
  ReadReference(refs, 1548, m_dLength);
  // Only internal forms have a wall thickness; for external forms the member keeps its constructed
  // or copied value.
  if (isInternalCylSpline(m_nDataType)) ReadReference(refs, 1560, m_dWallThickness);

  ReadSpecialTail(special);
  // Values that cannot make the part reach no builder.
  if (!KVXCheckSpecialModel(*this).empty()) {
    // The record keeps the values it read, and its contour members stay as they were.
    m_bBuildFailed = true;
    return false;
  }
  return GSplinesToSweep();
}

bool KVXCylInvoluteSplinesData::WriteXML() {
  TiXmlNode* values = nullptr;
  // Type id 0 writes the head without a type text, which happens for any type outside the eight
  // cylindrical forms.
  TiXmlNode* special =
      WriteSpecialHead(isCylSpline(m_nDataType) ? KVXDataTypeTextId(m_nDataType) : 0, values);
  if (special == nullptr) return false;

  WriteLiteral(values, 1556, m_dModule);
  WriteLiteral(values, 1558, m_dPressureAngle);
  WriteLiteral(values, 1559, m_dFaceWidth);
  TiXmlNode* refs = WriteReferenceBlock(special);
  // The references mirror ReadXML: teeth and length always, wall thickness only for internal
  // forms.
  WriteReference(refs, 1557);
  WriteReference(refs, 1548);
  if (isInternalCylSpline(m_nDataType)) WriteReference(refs, 1560);
  WriteSpecialTail(special, refs);
  return true;
}

bool KVXCylInvoluteSplinesData::GSplinesToSweep() {
  KVXSplineCoefficients row{};
  if (!KVXSplineCoefficientsOf(m_nDataType, row)) {
    // A type without a tooth form: nothing to build.
    m_bBuildFailed = true;
    return false;
  }

  std::vector<GCurve*> toothSpace;
  GLine* path = nullptr;
  GCircle* first = nullptr;  // outer circle (internal), major circle (external)
  GCircle* minor = nullptr;  // internal only
  bool built = false;
  if (isInternalCylSpline(m_nDataType)) {
    // Internal forms also pass the wall thickness and get the minor circle back; both builders
    // take the row's three factors.
    StructInterCylSplineData d{m_dModule,         m_nTeeth,           m_dPressureAngle,
                               m_dLength,         m_dWallThickness,   row.m_dMajorFactor,
                               row.m_dMinorFactor, row.m_dFilletFactor};
    built = constructStraightInterCylinderSpline(&d, true, &toothSpace, &path, &first, &minor);
  } else {
    StructExterCylSplineData d{m_dModule,          m_nTeeth,           m_dPressureAngle,
                               m_dLength,          row.m_dMajorFactor, row.m_dMinorFactor,
                               row.m_dFilletFactor};
    built = constructStraightExterCylinderSpline(&d, true, &toothSpace, &path, &first);
  }
  // The failure flag follows the builder, but whatever the builder handed out is still converted
  // and freed below.
  m_bBuildFailed = !built;

  if (first != nullptr) {
    // The axis comes from the first circle, with its direction made unit length and its centre
    // scaled by 0.001. Without that circle m_gearAxis keeps its previous value.
    Trans(m_gearAxis.m_vecAxisDir, first->axis);
    Trans(m_gearAxis.m_ptAxis, first->center);
  }
  std::vector<GCurve*> blank;
  // The minor circle goes first, then the outer or major circle, both converted as full circles
  // into a single contour. Internal forms therefore get one contour holding both circles, external
  // forms one holding the major circle.
  if (minor != nullptr) blank.push_back(minor);
  blank.push_back(first);
  // Contours are appended, not replaced, so a second build adds a second set to each member.
  TransVecGCurveToVecContour(blank, true, false, nullptr, m_blankContours, nullptr, nullptr);
  // This frees minor and first, the builder's circles.
  DeleteVecGCurve(blank);

  TransVecGCurveToVecContour(toothSpace, false, false, nullptr, m_toothContours, nullptr, nullptr);
  DeleteVecGCurve(toothSpace);

  std::vector<GCurve*> pathList{path};
  // helicalPath is set but no circle or helix output is given; the path is a line, so it becomes
  // one contour in m_pathContours.
  TransVecGCurveToVecContour(pathList, false, true, nullptr, m_pathContours, nullptr, nullptr);
  DeleteVecGCurve(pathList);
  return built;
}

// ---- KVXConicalInvoluteSplineData ----

KVXConicalInvoluteSplineData::KVXConicalInvoluteSplineData()
    : m_dPressureAngle(0),
      m_dModule(0),
      m_nTeeth(0),
      m_dLength(0),
      m_dConeDiameter(0),
      m_dWallThickness(0) {
  // The default type is cylindrical, so GConSplinesToSweep reports failure and WriteXML writes no
  // type text until ReadXML sets a conical type.
  m_nDataType = KVX_INTERNAL_SPLINE_A;
}

KVXConicalInvoluteSplineData::KVXConicalInvoluteSplineData(XMLParser* parser, bool color)
    : KVXConicalInvoluteSplineData() {
  m_pParser = parser;
  m_bColor = color;
}

KVXConicalInvoluteSplineData::KVXConicalInvoluteSplineData(
    const KVXConicalInvoluteSplineData& other)
    : KVXSpecialModelData(other) {
  CopyData(other);
}

KVXConicalInvoluteSplineData& KVXConicalInvoluteSplineData::operator=(
    const KVXConicalInvoluteSplineData& other) {
  if (this != &other) {
    AssignSpecial(other);
    CopyData(other);
  }
  return *this;
}

KVXConicalInvoluteSplineData::~KVXConicalInvoluteSplineData() = default;

void KVXConicalInvoluteSplineData::CopyData(const KVXConicalInvoluteSplineData& other) {
  m_dPressureAngle = other.m_dPressureAngle;
  m_dModule = other.m_dModule;
  m_nTeeth = other.m_nTeeth;
  m_dLength = other.m_dLength;
  m_dConeDiameter = other.m_dConeDiameter;
  m_dWallThickness = other.m_dWallThickness;
  m_blankContours = other.m_blankContours;
  m_toothContours = other.m_toothContours;
  m_pathContours = other.m_pathContours;
  m_shaftConeContours = other.m_shaftConeContours;
  m_hubConeContours = other.m_hubConeContours;
  m_coneLineContours = other.m_coneLineContours;
  m_gearAxis = other.m_gearAxis;
}

bool KVXConicalInvoluteSplineData::ReadXML() {
  TiXmlNode* special = SpecialElement();
  if (special == nullptr) return false;
  XMLParser& p = *m_pParser;
  readNameAndType(p, special, *this,
                  {{1600, KVX_CONICAL_INTERNAL_SPLINE}, {1601, KVX_CONICAL_EXTERNAL_SPLINE}});
  TiXmlNode* params = childById(p, special, 1401);
  TiXmlNode* values = childById(p, params, 1566);
  TiXmlNode* refs = childById(p, params, 1567);

  ReadLiteral(values, 1556, m_dModule);
  ReadLiteral(values, 1558, m_dPressureAngle);
  // Here the tooth count is a literal: it is scaled by the file unit like every literal and then
  // truncated.
  ReadLiteral(values, 1557, m_nTeeth);
  // The cone diameter is read for both types, but only the internal builder receives it.
  ReadLiteral(values, 1577, m_dConeDiameter);
  ReadReference(refs, 1548, m_dLength);
  // Only the internal form reads a wall thickness; the external member keeps its earlier value.
  if (m_nDataType == KVX_CONICAL_INTERNAL_SPLINE) ReadReference(refs, 1560, m_dWallThickness);

  ReadSpecialTail(special);
  // Values that cannot make the part reach no builder.
  if (!KVXCheckSpecialModel(*this).empty()) {
    m_bBuildFailed = true;
    return false;
  }
  return GConSplinesToSweep();
}

bool KVXConicalInvoluteSplineData::WriteXML() {
  const bool conical = m_nDataType == KVX_CONICAL_INTERNAL_SPLINE ||
                       m_nDataType == KVX_CONICAL_EXTERNAL_SPLINE;
  TiXmlNode* values = nullptr;
  // As in the cylindrical record, a type other than the two conical ones writes the head with no
  // type text.
  TiXmlNode* special = WriteSpecialHead(conical ? KVXDataTypeTextId(m_nDataType) : 0, values);
  if (special == nullptr) return false;

  WriteLiteral(values, 1556, m_dModule);
  WriteLiteral(values, 1558, m_dPressureAngle);
  // Written as a literal to match ReadXML.
  WriteLiteral(values, 1557, m_nTeeth);
  WriteLiteral(values, 1577, m_dConeDiameter);
  TiXmlNode* refs = WriteReferenceBlock(special);
  WriteReference(refs, 1548);
  if (m_nDataType == KVX_CONICAL_INTERNAL_SPLINE) WriteReference(refs, 1560);
  WriteSpecialTail(special, refs);
  return true;
}

bool KVXConicalInvoluteSplineData::GConSplinesToSweep() {
  std::vector<GCurve*> toothSpace;
  std::vector<GCurve*> coneCircles;
  GLine* path = nullptr;
  GLine* coneLine = nullptr;
  GCircle* outer = nullptr;
  bool built = false;
  const bool internal = m_nDataType == KVX_CONICAL_INTERNAL_SPLINE;
  if (internal) {
    // The internal builder also takes the wall thickness and cone diameter and returns the hub's
    // outer circle. The external builder takes only module, teeth, angle and length.
    StructInterBevelSplineData d{m_dModule, m_nTeeth,         m_dPressureAngle,
                                 m_dLength, m_dWallThickness, m_dConeDiameter};
    built = constructStraightInterBevelSpline(&d, true, &toothSpace, &path, &outer, &coneCircles,
                                              &coneLine);
  } else if (m_nDataType == KVX_CONICAL_EXTERNAL_SPLINE) {
    StructExterBevelSplineData d{m_dModule, m_nTeeth, m_dPressureAngle, m_dLength};
    built = constructStraightExterBevelSpline(&d, true, &toothSpace, &path, &coneCircles,
                                              &coneLine);
  } else {
    // Neither conical type: nothing was built or allocated.
    m_bBuildFailed = true;
    return false;
  }

  m_bBuildFailed = !built;
  // Unlike the cylindrical build, a failed builder leaves every contour member and the axis
  // untouched.
  if (built) {
    // Cone circles go to the hub member for the internal form and to the shaft member for the
    // external one.
    std::vector<KVXContour>& coneContours = internal ? m_hubConeContours : m_shaftConeContours;
    GCircle* axisCircle = outer;
    // External forms have no outer circle, so the axis comes from the first cone circle. If that
    // curve is no GCircle, the cast gives null and m_gearAxis is left unchanged.
    if (!internal && !coneCircles.empty()) axisCircle = dynamic_cast<GCircle*>(coneCircles.front());
    if (axisCircle != nullptr) {
      Trans(m_gearAxis.m_vecAxisDir, axisCircle->axis);
      Trans(m_gearAxis.m_ptAxis, axisCircle->center);
    }
    if (internal) {
      std::vector<GCurve*> outerList{outer};
      TransVecGCurveToVecContour(outerList, true, false, nullptr, m_blankContours, nullptr,
                                 nullptr);
    }
    // Each cone circle becomes its own full-circle contour, so the member gets one contour per
    // circle rather than one for all of them.
    for (GCurve* circle : coneCircles) {
      std::vector<GCurve*> one{circle};
      TransVecGCurveToVecContour(one, true, false, nullptr, coneContours, nullptr, nullptr);
    }
    std::vector<GCurve*> lineList{coneLine};
    TransVecGCurveToVecContour(lineList, false, false, nullptr, m_coneLineContours, nullptr,
                               nullptr);
    TransVecGCurveToVecContour(toothSpace, false, false, nullptr, m_toothContours, nullptr,
                               nullptr);
    std::vector<GCurve*> pathList{path};
    // The path is converted with helicalPath false, unlike the cylindrical path.
    TransVecGCurveToVecContour(pathList, false, false, nullptr, m_pathContours, nullptr, nullptr);
  }
  // A failed builder may have handed out part of its results: free them all.
  DeleteVecGCurve(toothSpace);
  DeleteVecGCurve(coneCircles);
  // Deleting a null pointer does nothing, so the external form, which never sets outer, needs no
  // test.
  delete path;
  delete coneLine;
  delete outer;
  return built;
}
