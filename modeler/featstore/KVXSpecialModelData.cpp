/*
 * Holds a special-model record whose own WriteXML and ReadXML do nothing. Callers use its helpers
 * instead. GetDataFromIni fills the feature-name list and a parameter table from an INI file.
 * Trans and GCTrans convert toothgen and CoilCurve geometry into featstore values scaled by 0.001,
 * and the curve-list methods group the converted curves into contours. The special-element helpers
 * write a special element under the document root, with literals, references, features and colour,
 * and read it back. When the INI table is loaded, it decides what WriteLiteral and WriteReference
 * write. Without it, WriteReference writes the names that ReadReference recorded.
 */
#include "modeler/featstore/KVXSpecialModelData.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"
#include "modeler/geometry/coilcurve/CoilCurve.h"
#include "modeler/geometry/toothgen/toothgen.h"
#include "platform/base/profile.h"

using namespace featstore;

namespace {

// For example, 25 builder millimetres become 0.025.
constexpr double kScale = 0.001;  // builder millimetres to model values

// Index keys of the INI lists have at most three digits.
constexpr int kMaxIniEntries = 1000;

// Scales each coordinate separately. A point at (10, 20, 0) becomes (0.01, 0.02, 0).
KVXPoint scaled(double x, double y, double z) { return KVXPoint(x * kScale, y * kScale, z * kScale); }

}  // namespace

// ---- life cycle ----

KVXSpecialModelData::KVXSpecialModelData() : m_bBuildFailed(false) {
  // The default name is string 1569. The parser constructor delegates here, so it starts with the
  // same name and type.
  m_strName = KVXResourceString(1569).c_str();
  m_nDataType = KVX_HELICAL_GEAR;
}

KVXSpecialModelData::KVXSpecialModelData(XMLParser* parser, bool color) : KVXSpecialModelData() {
  m_pParser = parser;
  m_bColor = color;
}

// m_bBuildFailed is given a value first and then overwritten by CopyData with the other record's
// flag.
KVXSpecialModelData::KVXSpecialModelData(const KVXSpecialModelData& other)
    : KVXBaseData(other), m_bBuildFailed(false) {
  CopyData(other);
}

KVXSpecialModelData& KVXSpecialModelData::operator=(const KVXSpecialModelData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXSpecialModelData::~KVXSpecialModelData() = default;

// Copies the INI parameter table as well, unlike AssignSpecial.
void KVXSpecialModelData::CopyData(const KVXSpecialModelData& other) {
  m_featureNames = other.m_featureNames;
  m_paramTable = other.m_paramTable;
  m_bBuildFailed = other.m_bBuildFailed;
  m_refNames = other.m_refNames;
}

// Takes everything from the other record except m_paramTable, so a table loaded from an INI file
// survives the assignment.
void KVXSpecialModelData::AssignSpecial(const KVXSpecialModelData& other) {
  KVXBaseData::operator=(other);
  m_featureNames = other.m_featureNames;
  m_bBuildFailed = other.m_bBuildFailed;
  m_refNames = other.m_refNames;
}

// Both return true without touching the document. The special element is handled by
// WriteSpecialHead and the helpers that follow it.
bool KVXSpecialModelData::WriteXML() { return true; }
bool KVXSpecialModelData::ReadXML() { return true; }

// ---- INI files ----

bool KVXSpecialModelData::GetDataFromIni(std::string iniPath, const bool& firstSection) {
  using platform::base::getProfileIntA;
  using platform::base::getProfileStringA;
  // Section and key names are resource strings, so they follow the same table as the element
  // names.
  const KVXResourceString nameSection(1457), otherNameSection(1458), countKey(1564);
  const KVXResourceString paramSection(1401), nameKey(1425), textKey(1565);
  char buffer[XMLParser::kTextBufferSize];

  // The count is clamped to the range 0 to 1000. A missing, zero or negative count reads nothing,
  // and a count of 5000 reads only the keys "0" to "999".
  int n = std::clamp(getProfileIntA(nameSection.c_str(), countKey.c_str(), 0, iniPath), 0,
                     kMaxIniEntries);
  // The count always comes from the first section, even when the names are read from the other
  // section.
  const char* section = firstSection ? nameSection.c_str() : otherNameSection.c_str();
  for (int i = 0; i < n; ++i) {
    getProfileStringA(section, std::to_string(i), "", buffer, sizeof buffer, iniPath);
    // Empty values are skipped. Names are appended to the list, which is not cleared first.
    if (buffer[0] != '\0') m_featureNames.emplace_back(buffer);
  }

  int m = std::clamp(getProfileIntA(paramSection.c_str(), countKey.c_str(), 0, iniPath), 0,
                     kMaxIniEntries);
  // One entry serves the whole list: an element without a remark keeps the
  // remark of the element before it.
  KVXParamValue entry;
  for (int j = 0; j < m; ++j) {
    getProfileStringA(paramSection.c_str(), std::to_string(j), "", buffer, sizeof buffer, iniPath);
    // An empty list slot is skipped without affecting the entries after it.
    if (buffer[0] == '\0') continue;
    const std::string elementName = buffer;
    // Each element name is also the section that holds that element's own name and remark.
    getProfileStringA(elementName, nameKey.c_str(), "", buffer, sizeof buffer, iniPath);
    entry.m_strName = buffer;
    getProfileStringA(elementName, textKey.c_str(), "", buffer, sizeof buffer, iniPath);
    // The name is always overwritten, and becomes empty when its key is missing. The entry's other
    // fields are never set by this loop. An element name that appears twice keeps the later entry.
    if (buffer[0] != '\0') entry.m_strText = buffer;
    m_paramTable[elementName] = entry;
  }
  // Returns true even when the file is missing, in which case every count reads as 0.
  return true;
}

// ---- model parameters ----

bool KVXSpecialModelData::GetGearValue(const char* name, double& value) {
  // Returns the value of the first parameter with this name. When no parameter matches, value is
  // left unchanged.
  if (m_pParser == nullptr || name == nullptr) return false;
  for (const KVXParamValue& p : m_pParser->m_paramValues) {
    if (p.m_strName == name) {
      value = p.m_dValue;
      return true;
    }
  }
  return false;
}

// ---- toothgen conversions ----

void KVXSpecialModelData::Trans(KVXPoint& out, GPoint& in) { out = scaled(in.x, in.y, in.z); }

// Only the direction is kept. The scaling changes just the length, which Normalize then removes.
void KVXSpecialModelData::Trans(KVXVector& out, GVector& in) {
  out = KVXVector(in.x * kScale, in.y * kScale, in.z * kScale);
  out.Normalize();
}

void KVXSpecialModelData::Trans(KVXLine& out, GLine& in) {
  Trans(out.m_ptStart, in.startPoint);
  Trans(out.m_ptEnd, in.endPoint);
}

// For example, a centre of (10, 0, 0) with refDir (0, 1, 0) and radius 5 gives start and end
// points of (0.01, 0.005, 0).
void KVXSpecialModelData::Trans(KVXArc& out, GCircle& in) {
  // Start and end: the reference point of the circle, in builder units first.
  KVXPoint ref = scaled(in.center.x + in.refDir.x * in.radius, in.center.y + in.refDir.y * in.radius,
                        in.center.z + in.refDir.z * in.radius);
  out.m_ptStart = ref;
  out.m_ptEnd = ref;
  Trans(out.m_ptCenter, in.center);
  Trans(out.m_vecNormal, in.axis);
  out.m_dRadius = in.radius * kScale;
  out.m_bFullCircle = true;
  out.m_bSense = true;
}

// The full-circle conversion runs first. For a partial arc, its end points and full-circle flag
// are then replaced.
void KVXSpecialModelData::Trans(KVXArc& out, GArc& in, const bool& fullCircle) {
  Trans(out, static_cast<GCircle&>(in));
  if (!fullCircle) {
    Trans(out.m_ptStart, in.startPoint);
    Trans(out.m_ptEnd, in.endPoint);
    out.m_bFullCircle = false;
  }
}

// The start point lies on the x axis at the scaled radius and does not depend on the circle
// centre. m_bFlag1 is the inverse of hand.
void KVXSpecialModelData::Trans(KVXHelix& out, GHelix& in, GCircle circle) {
  out.m_dTurns = in.GetHelixRevolution();
  out.m_dHeight = in.GetHelixHeight() * kScale;
  out.m_dPitch = in.pitch * kScale;
  GVector axis = in.GetHelixAxis();
  Trans(out.m_vecDirection, axis);
  out.m_dStartAngle = in.helixAngle;
  out.m_bFlag1 = !in.hand;
  out.m_bFlag2 = false;
  const KVXPoint start(in.radius * kScale, 0, 0);
  out.m_arc.m_ptStart = start;
  out.m_arc.m_ptEnd = start;
  Trans(out.m_arc.m_ptCenter, circle.center);
  Trans(out.m_arc.m_vecNormal, circle.axis);
  out.m_arc.m_dRadius = in.radius * kScale;
  out.m_arc.m_bFullCircle = true;
  out.m_arc.m_bSense = true;
}

// ---- CoilCurve conversions ----

void KVXSpecialModelData::GCTrans(KVXPoint& out, GCPoint& in) { out = scaled(in.x, in.y, in.z); }

// Only the coordinates are scaled. The weight is passed through unchanged.
void KVXSpecialModelData::GCTrans(KVXPoint4& out, GCPoint& in, double& weight) {
  out = KVXPoint4(in.x * kScale, in.y * kScale, in.z * kScale, weight);
}

// Unlike Trans, a CoilCurve vector is neither scaled nor normalized.
void KVXSpecialModelData::GCTrans(KVXVector& out, GCVector& in) { out = KVXVector(in.x, in.y, in.z); }

void KVXSpecialModelData::GCTrans(KVXLine& out, GCSegment& in) {
  GCPoint s = in.Start(), e = in.End();
  GCTrans(out.m_ptStart, s);
  GCTrans(out.m_ptEnd, e);
}

// The centre, normal and radius come from the arc's own circle. The end points come from the arc.
void KVXSpecialModelData::GCTrans(KVXArc& out, GCArc& in) {
  GCPoint s = in.Start(), e = in.End();
  GCTrans(out.m_ptStart, s);
  GCTrans(out.m_ptEnd, e);
  out.m_bFullCircle = false;
  GCCircle circle = in.Circle();
  GCPoint c = circle.Center();
  GCTrans(out.m_ptCenter, c);
  GCVector normal = circle.DirZ();
  GCTrans(out.m_vecNormal, normal);
  out.m_dRadius = circle.Radius() * kScale;
  out.m_bSense = true;
}

// The start and end points are both the point at radius r along DirX from the centre, so the
// circle is closed there.
void KVXSpecialModelData::GCTrans(KVXArc& out, GCCircle& in) {
  GCPoint c = in.Center();
  GCVector x = in.DirX();
  const double r = in.Radius();
  GCPoint ref(c.x + x.x * r, c.y + x.y * r, c.z + x.z * r);
  GCTrans(out.m_ptStart, ref);
  GCTrans(out.m_ptEnd, ref);
  out.m_bFullCircle = true;
  GCTrans(out.m_ptCenter, c);
  GCVector normal = in.DirZ();
  GCTrans(out.m_vecNormal, normal);
  out.m_dRadius = r * kScale;
  out.m_bSense = true;
}

void KVXSpecialModelData::GCTrans(KVXHelix& out, CoilCurve& in) {
  GCCircle base(in.Center(), in.DirX(), in.DirZ(), in.Radius());
  GCTrans(out.m_arc, base);
  out.m_dPitch = in.Pitch() * kScale;
  out.m_dHeight = in.Pitch() * in.Turns() * kScale;
  out.m_nKind = 1;
  out.m_bFlag1 = false;
  out.m_bFlag2 = false;
  out.m_dTurns = in.Turns();
  out.m_dStartAngle = in.StartAngle();
  out.m_vecDirection = KVXVector(1, 0, 0);
}

// The knots are appended to any already present. The start and end come from the first and last
// control points. Only as many weighted control points are made as there are both points and
// weights: 5 points with 4 weights give 4.
void KVXSpecialModelData::GCTrans(KVXBCurve& out, GCNurbCurve& in) {
  out.m_nDimension = in.Dimension();
  out.m_nOrder = in.Order();
  out.m_nPeriodic = in.Periodic() ? 1 : 0;
  for (double knot : in.Knots()) out.m_knots.push_back(knot);
  std::vector<GCPoint> points = in.ControlPoints();
  if (!points.empty()) {
    GCTrans(out.m_ptStart, points.front());
    GCTrans(out.m_ptEnd, points.back());
  }
  std::vector<double> weights = in.WW();
  const size_t n = std::min(weights.size(), points.size());
  for (size_t j = 0; j < n; ++j) {
    KVXPoint4 p;
    GCTrans(p, points[j], weights[j]);
    out.m_ctrlPoints4.push_back(p);
  }
}

// ---- curve lists ----

int KVXSpecialModelData::TransVecGCurveToVecContour(std::vector<GCurve*>& curves,
                                                    const bool& fullCircle,
                                                    const bool& helicalPath, GCircle* circle,
                                                    std::vector<KVXContour>& contours,
                                                    bool* pathIsHelix, KVXHelix* helix) {
  // Every line and arc goes into a single contour. A helix is written into *helix instead, and
  // only the last helix is kept.
  KVXContour contour;
  for (GCurve* curve : curves) {
    if (curve == nullptr) continue;
    switch (curve->curveType) {
      case GCurve::LINE: {
        auto* line = dynamic_cast<GLine*>(curve);
        if (line == nullptr) break;
        KVXLine value;
        Trans(value, *line);
        contour.AddLine(value);
        // A line in a helical path clears the flag. A helix later in the list sets it again, so
        // the order of the curves decides the result.
        if (helicalPath && pathIsHelix != nullptr) *pathIsHelix = false;
        break;
      }
      case GCurve::CIRCLE: {
        KVXArc value;
        // Arcs keep their end points unless a full circle is asked for; a
        // plain circle has none and always gives a full circle.
        if (auto* arc = dynamic_cast<GArc*>(curve)) {
          Trans(value, *arc, fullCircle);
        } else if (auto* whole = dynamic_cast<GCircle*>(curve)) {
          Trans(value, *whole);
        } else {
          break;
        }
        contour.AddArc(value);
        break;
      }
      case GCurve::HELIX: {
        // A helix is used only when a helical path is asked for and both the circle and the helix
        // output are given. Otherwise it is skipped.
        if (!helicalPath || circle == nullptr || helix == nullptr) break;
        auto* path = dynamic_cast<GHelix*>(curve);
        if (path == nullptr) break;
        if (pathIsHelix != nullptr) *pathIsHelix = true;
        Trans(*helix, *path, *circle);
        break;
      }
      default:
        break;  // plain curves are not part of a sketch
    }
  }
  if (!contour.m_keys.empty()) {
    contours.push_back(contour);
    return 1;
  }
  // With no contour, the result is 1 only when the flag, possibly left over from the caller, reads
  // true.
  return (pathIsHelix != nullptr && *pathIsHelix) ? 1 : 0;
}

// The curve kind is taken from Type() and the curve is cast to the matching class. Helices go into
// their own list. The result is 1 when any helix was found or the contour is not empty.
int KVXSpecialModelData::GCTransVecGCurveToVecContour(std::vector<GCCurve*>& curves,
                                                      std::vector<KVXContour>& contours,
                                                      std::vector<KVXHelix>& helices) {
  int result = 0;
  KVXContour contour;
  for (GCCurve* curve : curves) {
    if (curve == nullptr) continue;
    switch (curve->Type()) {
      case GCCurveSegment: {
        KVXLine value;
        GCTrans(value, *static_cast<GCSegment*>(curve));
        contour.AddLine(value);
        break;
      }
      case GCCurveCircle: {
        KVXArc value;
        GCTrans(value, *static_cast<GCCircle*>(curve));
        contour.AddArc(value);
        break;
      }
      case GCCurveNurbs: {
        KVXBCurve value;
        GCTrans(value, *static_cast<GCNurbCurve*>(curve));
        contour.AddBCurve(value);
        break;
      }
      case GCCurveHelix: {
        KVXHelix value;
        GCTrans(value, *static_cast<CoilCurve*>(curve));
        helices.push_back(value);
        result = 1;
        break;
      }
      case GCCurveArc: {
        KVXArc value;
        GCTrans(value, *static_cast<GCArc*>(curve));
        contour.AddArc(value);
        break;
      }
      default:
        break;
    }
  }
  if (!contour.m_keys.empty()) {
    contours.push_back(contour);
    result = 1;
  }
  return result;
}

// Deletes each curve and clears the list, so the caller's pointers must not be used afterwards.
// Always returns 1.
int KVXSpecialModelData::DeleteVecGCurve(std::vector<GCurve*>& curves) {
  for (GCurve*& curve : curves) {
    delete curve;
    curve = nullptr;
  }
  curves.clear();
  return 1;
}

int KVXSpecialModelData::GCDeleteVecGCurve(std::vector<GCCurve*>& curves) {
  for (GCCurve*& curve : curves) {
    delete curve;
    curve = nullptr;
  }
  curves.clear();
  return 1;
}

// ---- the special-model element ----

TiXmlNode* KVXSpecialModelData::SpecialElement() const {
  // Finds the first child of the root named by string 1570, the element that WriteSpecialHead
  // inserts.
  if (m_pParser == nullptr || m_pParser->root() == nullptr) return nullptr;
  return m_pParser->root()->FirstChildElement(KVXResourceString(1570));
}

// The value is left unchanged when values is null or when the element is missing or cannot be
// read. A parser must be set.
void KVXSpecialModelData::ReadLiteral(TiXmlNode* values, unsigned id, double& value) {
  if (values == nullptr) return;
  m_pParser->readDouble(findById(*m_pParser, values, id), value, true);
}

// Values that are not finite, or whose magnitude is 2147483647 or more, are skipped. Other values
// are truncated toward zero: 3.9 gives 3 and -2.5 gives -2.
void KVXSpecialModelData::ReadLiteral(TiXmlNode* values, unsigned id, int& value) {
  if (values == nullptr) return;
  double v = 0;
  if (!m_pParser->readDouble(findById(*m_pParser, values, id), v, true) || !std::isfinite(v) ||
      std::fabs(v) >= 2147483647.0)
    return;
  value = static_cast<int>(v);
}

// Records the referenced parameter name under the text of id before looking it up. The value is
// kept when no model parameter has that name.
void KVXSpecialModelData::ReadReference(TiXmlNode* refs, unsigned id, double& value) {
  TiXmlNode* element = childById(*m_pParser, refs, id);
  if (element == nullptr) return;
  std::string name;
  if (!m_pParser->readString(element, name)) return;
  m_refNames[KVXResourceString(id).c_str()] = name;
  GetGearValue(name.c_str(), value);
}

void KVXSpecialModelData::ReadReference(TiXmlNode* refs, unsigned id, int& value) {
  double v = 0;
  bool found = false;
  TiXmlNode* element = childById(*m_pParser, refs, id);
  if (element == nullptr) return;
  std::string name;
  if (!m_pParser->readString(element, name)) return;
  m_refNames[KVXResourceString(id).c_str()] = name;
  found = GetGearValue(name.c_str(), v);
  // The value changes only when the name is found and the number fits in an int. Truncation works
  // as in ReadLiteral.
  if (found && std::isfinite(v) && std::fabs(v) < 2147483647.0) value = static_cast<int>(v);
}

// Feature names are appended from child 1568. The colour is read only when colour was requested at
// construction.
void KVXSpecialModelData::ReadSpecialTail(TiXmlNode* special) {
  m_pParser->readFeatures(childById(*m_pParser, special, 1568), m_featureNames);
  if (m_bColor) m_pParser->readColor(special, m_color, 1);
}

// Builds the special element, its name, an optional type text and parameters element 1401 holding
// values element 1566. On failure, values stays null and the method returns null.
TiXmlNode* KVXSpecialModelData::WriteSpecialHead(unsigned typeId, TiXmlNode*& values) {
  values = nullptr;
  if (m_pParser == nullptr || m_pParser->root() == nullptr) return nullptr;
  XMLParser& p = *m_pParser;
  TiXmlNode* special = p.insertNode(p.root(), KVXResourceString(1570));
  if (special == nullptr) return nullptr;
  p.WriteString(special, KVXResourceString(1425), m_strName.c_str());
  if (typeId != 0) p.WriteString(special, KVXResourceString(1406), KVXResourceString(typeId));
  TiXmlNode* params = p.insertNode(special, KVXResourceString(1401));
  values = p.insertNode(params, KVXResourceString(1566));
  return special;
}

void KVXSpecialModelData::WriteLiteral(TiXmlNode* values, unsigned id, double member) {
  const KVXResourceString name(id);
  double value = member;
  // When an INI table is loaded, the member is ignored. The table's default for the same name is
  // written, or 0 when the name is absent.
  if (!m_paramTable.empty()) {
    auto it = m_paramTable.find(name.c_str());
    value = it == m_paramTable.end() ? 0.0 : it->second.m_dDefault;
  }
  m_pParser->WriteDouble(values, name, value, true);
}

// The reference block is inserted under the special element's 1401 child, next to the values
// element.
TiXmlNode* KVXSpecialModelData::WriteReferenceBlock(TiXmlNode* special) {
  return m_pParser->insertNode(childById(*m_pParser, special, 1401), KVXResourceString(1567));
}

void KVXSpecialModelData::WriteReference(TiXmlNode* refs, unsigned id) {
  const KVXResourceString name(id);
  std::string text;
  // The text comes from the INI table when it is loaded. Otherwise it comes from the names that
  // ReadReference recorded. A name found in neither is written as an empty string.
  if (!m_paramTable.empty()) {
    auto it = m_paramTable.find(name.c_str());
    if (it != m_paramTable.end()) text = it->second.m_strName;
  } else {
    auto it = m_refNames.find(name.c_str());
    if (it != m_refNames.end()) text = it->second;
  }
  m_pParser->WriteString(refs, name, text.c_str());
}

// The feature list goes directly under the special element. The colour, when enabled, goes inside
// the reference block.
void KVXSpecialModelData::WriteSpecialTail(TiXmlNode* special, TiXmlNode* refs) {
  m_pParser->WriteFeatures(special, KVXResourceString(1568), m_featureNames);
  if (m_bColor) m_pParser->WriteColor(refs, KVXResourceString(1435), m_color, 1);
}
