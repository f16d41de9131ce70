// XMLParser: typed readers and writers of the model values.
#include <tinyxml.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

namespace {

using RS = KVXResourceString;

// Name of the mode element of a colour: 0 face, 1 feature record, 2 group.
unsigned colorModeId(int mode) {
  // Maps a colour mode to the text id of its mode element. Any other mode, for example 3, gives 0,
  // and then readColor fails while WriteColor writes an empty colour element.
  switch (mode) {
    case 0: return 1521;
    case 1: return 1502;
    case 2: return 1506;
    default: return 0;
  }
}

// The next sibling element, null-safe.
TiXmlNode* nextElement(TiXmlNode* node) {
  // Null in gives null out. A chain of reads that runs past the last child stays at null, and each
  // later reader just returns false and leaves its field unchanged.
  return node == nullptr ? nullptr : node->NextSiblingElement();
}

TiXmlNode* firstElement(TiXmlNode* node) {
  return node == nullptr ? nullptr : node->FirstChildElement();
}

// Looks only at direct children and returns the first with that name. A missing parent or child
// gives null, which every reader accepts.
TiXmlNode* childNamed(TiXmlNode* node, const char* name) {
  return node == nullptr ? nullptr : node->FirstChildElement(name);
}

// Builds the "a/b" form that location() walks one name at a time.
std::string joinPath(const char* a, const char* b) { return std::string(a) + "/" + b; }

}  // namespace

// Only the first child counts. <X>1.5</X> gives "1.5", while <X/> gives null, as does an element
// whose first child is a comment or an element, so the caller reports failure and keeps its
// target.
const char* XMLParser::valueText(TiXmlNode* node) {
  if (node == nullptr) return nullptr;
  TiXmlNode* child = node->FirstChild();
  if (child == nullptr || child->ToText() == nullptr) return nullptr;
  return child->Value();
}

std::string XMLParser::formatDouble(double value) const {
  // "%.<n>f", the format SetAccuracy makes: the same digits as printf gives,
  // without parsing the format for every value.
  if (m_szFormat[0] == '%' && m_szFormat[1] == '.' && std::isdigit(static_cast<unsigned char>(m_szFormat[2]))) {
    // The one or two digits after "%." give the precision, so "%.3f" gives 3 and "%.12f" gives 12.
    // A third digit, or anything but a final 'f', leaves the test below false and falls through to
    // snprintf.
    int precision = m_szFormat[2] - '0';
    int at = 3;
    if (std::isdigit(static_cast<unsigned char>(m_szFormat[at]))) precision = precision * 10 + (m_szFormat[at++] - '0');
    if (m_szFormat[at] == 'f' && m_szFormat[at + 1] == '\0') {
      char digits[400];
      // 400 characters hold the fixed notation of most values. When a huge value with many
      // decimals does not fit, to_chars reports an error and snprintf below formats it instead.
      const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
      if (error == std::errc()) return std::string(digits, end);
    }
  }
  // Any other format goes through snprintf, first into 64 bytes. When it reports n characters or
  // more, a second call writes into n + 1 bytes and the resize drops the terminator. A negative n,
  // an encoding error, gives an empty string.
  char small[64];
  int n = std::snprintf(small, sizeof small, m_szFormat, value);
  if (n < 0) return std::string();
  if (n < static_cast<int>(sizeof small)) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), m_szFormat, value);
  big.resize(static_cast<size_t>(n));
  return big;
}

// ---- scalar readers ----

bool XMLParser::readBool(TiXmlNode* node, bool& value) {
  const char* text = valueText(node);
  if (text == nullptr) return false;
  // Only text whose integer value is 1 is true. "1" gives true, while "2", "true" and "yes" give
  // false, the last two because atoi reads them as 0.
  value = std::atoi(text) == 1;
  return true;
}

bool XMLParser::readInt(TiXmlNode* node, int& value) {
  const char* text = valueText(node);
  if (text == nullptr) return false;
  // atoi gives 0 for text that does not start with a number, and that 0 is stored. A false return
  // happens only when there is no text.
  value = std::atoi(text);
  return true;
}

bool XMLParser::readDouble(TiXmlNode* node, double& value, bool scale) {
  const char* text = valueText(node);
  if (text == nullptr) return false;
  double v = std::atof(text);
  // Scaled values are held in millimetres, so a metre file's "0.25" becomes 250. WriteDouble
  // divides by the same 1000, so a read and a write with the same scale flag round-trip.
  if (scale && m_eUnit == KVXDataUnit_Meter) v *= 1000.0;
  value = v;
  return true;
}

bool XMLParser::readAngle(TiXmlNode* node, double& value) {
  const char* text = valueText(node);
  if (text == nullptr) return false;
  // Angles are never scaled by the unit.
  double v = std::atof(text);
  // Angles written with a few decimals snap back to exactly pi or 2 pi.
  if (std::fabs(v - 2 * m_dPi) < m_dTolerance) v = 2 * m_dPi;
  // With the defaults, 3.1416 lies within 0.001 of pi and becomes exactly pi, and 6.2832 becomes 2
  // pi. The 2 pi test runs first, and while the tolerance is below pi a value can match at most
  // one of the two tests.
  if (std::fabs(v - m_dPi) < m_dTolerance) v = m_dPi;
  value = v;
  return true;
}

bool XMLParser::readString(TiXmlNode* node, char* dst) {
  if (node == nullptr || dst == nullptr) return false;
  const char* text = valueText(node);
  if (text == nullptr) return false;
  // snprintf keeps at most 259 characters and always ends dst with a terminator, so a
  // 300-character text arrives cut to its first 259.
  std::snprintf(dst, kTextBufferSize, "%s", text);
  return true;
}

bool XMLParser::readString(TiXmlNode* node, std::string& dst) {
  char buffer[kTextBufferSize];
  // The buffer starts empty so that it holds a defined text before the read.
  buffer[0] = '\0';
  if (!readString(node, buffer)) return false;
  dst = buffer;
  return true;
}

// ---- points and curves ----

bool XMLParser::readPoint(TiXmlNode* node, KVXPoint& point) {
  if (node == nullptr) return false;
  // Coordinates are taken by position, not by the names X, Y and Z that WritePoint gives them, so
  // the three must stay first and in that order. A missing one keeps the point's previous value.
  TiXmlNode* c = firstElement(node);
  readDouble(c, point.m_x, true);
  c = nextElement(c);
  readDouble(c, point.m_y, true);
  c = nextElement(c);
  readDouble(c, point.m_z, true);
  return true;
}

bool XMLParser::readDirection(TiXmlNode* node, KVXVector& direction) {
  if (node == nullptr) return false;
  TiXmlNode* c = firstElement(node);
  readDouble(c, direction.m_x, true);
  c = nextElement(c);
  readDouble(c, direction.m_y, true);
  c = nextElement(c);
  readDouble(c, direction.m_z, true);
  return true;
}

bool XMLParser::readPoint4(TiXmlNode* node, KVXPoint4& point) {
  if (node == nullptr) return false;
  TiXmlNode* c = firstElement(node);
  // The four children go by position to indices 0 to 3, in the order X, Y, Z, W that WritePoint4
  // writes them.
  for (int i = 0; i < 4; ++i, c = nextElement(c)) readDouble(c, point[i], true);
  return true;
}

bool XMLParser::readLine(TiXmlNode* node, KVXLine& line) {
  if (node == nullptr) return false;
  TiXmlNode* c = firstElement(node);
  // Start, then end, by position, as WriteLine writes them; their names are not checked.
  readPoint(c, line.m_ptStart);
  readPoint(nextElement(c), line.m_ptEnd);
  return true;
}

bool XMLParser::readArc(TiXmlNode* node, KVXArc& arc) {
  if (node == nullptr) return false;
  // Seven children are read in WriteArc's order: start, end, centre, normal, radius, full-circle
  // flag, sense. Each assignment moves c one sibling on, and once c is null every later field
  // keeps its value.
  TiXmlNode* c = firstElement(node);
  readPoint(c, arc.m_ptStart);
  readPoint(c = nextElement(c), arc.m_ptEnd);
  readPoint(c = nextElement(c), arc.m_ptCenter);
  readDirection(c = nextElement(c), arc.m_vecNormal);
  readDouble(c = nextElement(c), arc.m_dRadius, true);
  readBool(c = nextElement(c), arc.m_bFullCircle);
  readBool(nextElement(c), arc.m_bSense);
  return true;
}

bool XMLParser::readEllipse(TiXmlNode* node, KVXEllipse& ellipse) {
  if (node == nullptr) return false;
  // Eight children are read in WriteEllipse's order: start, end, centre, major, minor, normal,
  // full-ellipse flag, sense.
  TiXmlNode* c = firstElement(node);
  readPoint(c, ellipse.m_ptStart);
  readPoint(c = nextElement(c), ellipse.m_ptEnd);
  readPoint(c = nextElement(c), ellipse.m_ptCenter);
  readPoint(c = nextElement(c), ellipse.m_ptMajor);
  readPoint(c = nextElement(c), ellipse.m_ptMinor);
  readDirection(c = nextElement(c), ellipse.m_vecNormal);
  readBool(c = nextElement(c), ellipse.m_bFullEllipse);
  readBool(nextElement(c), ellipse.m_bSense);
  return true;
}

bool XMLParser::readBCurve(TiXmlNode* node, KVXBCurve& curve) {
  if (node == nullptr) return false;
  // The point count lives only in this local and is not stored in the curve. It stays 0 when its
  // element is missing.
  int count = 0;
  TiXmlNode* c = firstElement(node);
  // The eight leading children follow WriteBCurve's order: start, end, two parameters, dimension,
  // order, point count, periodic flag.
  readPoint(c, curve.m_ptStart);
  readPoint(c = nextElement(c), curve.m_ptEnd);
  readDouble(c = nextElement(c), curve.m_dParam1, true);
  readDouble(c = nextElement(c), curve.m_dParam2, true);
  readInt(c = nextElement(c), curve.m_nDimension);
  readInt(c = nextElement(c), curve.m_nOrder);
  readInt(c = nextElement(c), count);
  readInt(c = nextElement(c), curve.m_nPeriodic);

  // Knots: the order + count children after the eight leading ones, by position.
  long knots = static_cast<long>(curve.m_nOrder) + count;
  // For example, order 4 and count 6 give 10 knots, read from the ninth to the eighteenth child;
  // the loop ends early at the last child. Summing in long keeps two large ints from overflowing,
  // and a negative total reads no knots.
  for (long i = 0; i < knots; ++i) {
    c = nextElement(c);
    if (c == nullptr) break;
    double knot = 0;
    readDouble(c, knot, true);
    curve.m_knots.push_back(knot);
  }

  // Control points by name: [1476]1, [1476]2, ... A curve cannot hold more
  // points than its element has children, which bounds a corrupt count.
  int children = 0;
  // Counting all children bounds the loop below. A count of 1,000,000 in an element with 20
  // children makes only 20 name lookups.
  for (TiXmlNode* k = firstElement(node); k != nullptr; k = nextElement(k)) ++children;
  if (count > children) count = children;
  const std::string pointName = RS(1476).c_str();
  for (int i = 1; i <= count; ++i) {
    // childNamed searches from the first child each time, so the points may stand anywhere among
    // the children. A missing name is skipped, so fewer points than count can be added.
    TiXmlNode* p = childNamed(node, (pointName + std::to_string(i)).c_str());
    if (p == nullptr) continue;
    // A dimension other than 3 or 4 adds no control points.
    if (curve.m_nDimension == 3) {
      KVXPoint pt;
      readPoint(p, pt);
      curve.m_ctrlPoints.push_back(pt);
    } else if (curve.m_nDimension == 4) {
      KVXPoint4 pt;
      readPoint4(p, pt);
      curve.m_ctrlPoints4.push_back(pt);
    }
  }
  return true;
}

bool XMLParser::readHelix(TiXmlNode* node, KVXHelix& helix) {
  if (node == nullptr) return false;
  // Children are found by name, so their order does not matter. Each name matches the one
  // WriteHelix uses.
  readArc(childNamed(node, RS(1495)), helix.m_arc);
  readDirection(childNamed(node, RS(1496)), helix.m_vecDirection);
  readBool(childNamed(node, RS(1497)), helix.m_bFlag1);
  readBool(childNamed(node, RS(1429)), helix.m_bFlag2);
  // Height, pitch and turns all go through the unit scale, as WriteHelix writes them, so all three
  // round-trip in a metre file. The start angle is read unscaled.
  readDouble(childNamed(node, RS(1499)), helix.m_dHeight, true);
  readDouble(childNamed(node, RS(1500)), helix.m_dPitch, true);
  readDouble(childNamed(node, RS(1410)), helix.m_dTurns, true);
  readAngle(childNamed(node, RS(1501)), helix.m_dStartAngle);
  return true;
}

bool XMLParser::readPlane(TiXmlNode* parent, KVXPlane& plane) {
  if (parent == nullptr) return false;
  // Looks under parent for a child named [1465], and in that child finds origin [1493] and normal
  // [1494] by name.
  readPoint(location(parent, joinPath(RS(1465), RS(1493)).c_str()), plane.m_ptOrigin);
  readDirection(location(parent, joinPath(RS(1465), RS(1494)).c_str()), plane.m_vecNormal);
  return true;
}

bool XMLParser::readAxis(TiXmlNode* parent, KVXVector& direction, KVXPoint& point) {
  if (parent == nullptr) return false;
  // The axis is the child [1436] of parent, and its direction [1444] and point [1493] are found in
  // it by name.
  readDirection(location(parent, joinPath(RS(1436), RS(1444)).c_str()), direction);
  readPoint(location(parent, joinPath(RS(1436), RS(1493)).c_str()), point);
  return true;
}

// ---- colours ----

bool XMLParser::readColor(TiXmlNode* node, KVXColor& color, int mode) {
  if (node == nullptr) return false;
  TiXmlNode* colorElement = nullptr;
  // findChild searches depth-first from node, so the colour element used is the first one in
  // pre-order, even when it sits under a deeper child.
  if (!findChild(node, RS(1435), colorElement)) return false;
  unsigned modeId = colorModeId(mode);
  TiXmlNode* modeElement = nullptr;
  if (modeId == 0 || !findChild(colorElement, RS(modeId), modeElement)) return false;
  TiXmlNode* part = nullptr;
  // A missing channel keeps its previous value and the call still returns true. This lets
  // AdditionalAdjust carry a channel over from the previous element before it checks IsValid.
  if (findChild(modeElement, RS(1503), part)) readInt(part, color.m_r);
  if (findChild(modeElement, RS(1504), part)) readInt(part, color.m_g);
  if (findChild(modeElement, RS(1505), part)) readInt(part, color.m_b);
  return true;
}

bool XMLParser::WriteColor(TiXmlNode* parent, const char* name, const KVXColor& color, int mode) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  unsigned modeId = colorModeId(mode);
  // An unknown mode leaves the colour element empty but still counts as written.
  if (modeId == 0) return true;
  TiXmlNode* modeElement = insertNode(element, RS(modeId));
  WriteInt(modeElement, RS(1503), color.m_r);
  WriteInt(modeElement, RS(1504), color.m_g);
  WriteInt(modeElement, RS(1505), color.m_b);
  return true;
}

bool XMLParser::ModifyColor(TiXmlNode* colorElement, const KVXColor& color) {
  // The first child of the colour element is taken as its mode element, where WriteColor puts it.
  // Clear removes its old channels, and the three are written fresh under the same mode element,
  // so no mode argument is needed.
  if (colorElement == nullptr || colorElement->FirstChild() == nullptr) return false;
  TiXmlNode* modeElement = colorElement->FirstChild();
  modeElement->Clear();
  WriteInt(modeElement, RS(1503), color.m_r);
  WriteInt(modeElement, RS(1504), color.m_g);
  WriteInt(modeElement, RS(1505), color.m_b);
  return true;
}

// ---- contours, faces, name lists ----

bool XMLParser::readContour(TiXmlNode* element, KVXContour& contour) {
  if (element == nullptr) return false;
  // Children are told apart by name and read into fresh values, so fields a part lacks keep a new
  // value's defaults. Children with any other name are skipped.
  const RS line(1489), arc(1490), ellipse(1491), bcurve(1492);
  for (TiXmlNode* c = firstElement(element); c != nullptr; c = nextElement(c)) {
    if (isEqual(c, line)) {
      KVXLine value;
      readLine(c, value);
      contour.AddLine(value);
    } else if (isEqual(c, arc)) {
      KVXArc value;
      readArc(c, value);
      contour.AddArc(value);
    } else if (isEqual(c, ellipse)) {
      KVXEllipse value;
      readEllipse(c, value);
      contour.AddEllipse(value);
    } else if (isEqual(c, bcurve)) {
      KVXBCurve value;
      readBCurve(c, value);
      contour.AddBCurve(value);
    }
  }
  return true;
}

bool XMLParser::readContours(TiXmlNode* element, std::vector<KVXContour>& contours) {
  if (element == nullptr) return false;
  // Every child element becomes one contour, whatever its name, matching the one wrapper per
  // contour that WriteContours writes.
  for (TiXmlNode* c = firstElement(element); c != nullptr; c = nextElement(c)) {
    KVXContour contour;
    readContour(c, contour);
    contours.push_back(contour);
  }
  return true;
}

bool XMLParser::readFace(TiXmlNode* element, KVXFace& face) {
  if (element == nullptr) return false;
  // Parts are read by position: the contour list first, then the flag, the order WriteFace writes
  // them in.
  TiXmlNode* list = firstElement(element);
  readContours(list, face.m_contours);
  readBool(nextElement(list), face.m_bFlag);
  return true;
}

bool XMLParser::readFeatures(TiXmlNode* element, std::vector<std::string>& names) {
  if (element == nullptr) return false;
  for (TiXmlNode* c = firstElement(element); c != nullptr; c = nextElement(c)) {
    char buffer[kTextBufferSize];
    buffer[0] = '\0';
    // An unreadable text leaves the buffer empty, so each child still adds one name. The list
    // keeps the child count, with "" where no text was read.
    readString(c, buffer);
    names.emplace_back(buffer);
  }
  return true;
}

// ---- scalar writers ----

bool XMLParser::WriteString(TiXmlNode* parent, const char* name, const char* text) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  // A null text is written as an empty one, so the element always gets a text child.
  element->LinkEndChild(new TiXmlText(text == nullptr ? "" : text));
  return true;
}

bool XMLParser::WriteBool(TiXmlNode* parent, const char* name, bool value) {
  return WriteString(parent, name, value ? "1" : "0");
}

bool XMLParser::WriteInt(TiXmlNode* parent, const char* name, int value) {
  // Sixteen characters hold any 32-bit int: "-2147483648" is 11 characters plus the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WriteString(parent, name, text);
}

bool XMLParser::WriteDouble(TiXmlNode* parent, const char* name, double value, bool scale) {
  // This is the inverse of readDouble: a value of 250 millimetres is written as 0.25 in a metre
  // file.
  if (scale && m_eUnit == KVXDataUnit_Meter) value /= 1000.0;
  return WriteString(parent, name, formatDouble(value).c_str());
}

bool XMLParser::WriteAngle(TiXmlNode* parent, const char* name, const double& value) {
  // Angles get no unit scaling, matching readAngle.
  return WriteString(parent, name, formatDouble(value).c_str());
}

// ---- compound writers ----

bool XMLParser::WritePoint(TiXmlNode* parent, const char* name, const KVXPoint& point) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  // The names X, Y and Z are for readers of the file; readPoint takes the three by position.
  WriteDouble(element, "X", point.m_x, true);
  WriteDouble(element, "Y", point.m_y, true);
  WriteDouble(element, "Z", point.m_z, true);
  return true;
}

bool XMLParser::WriteDirection(TiXmlNode* parent, const char* name, const KVXVector& direction) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  WriteDouble(element, "X", direction.m_x, true);
  WriteDouble(element, "Y", direction.m_y, true);
  WriteDouble(element, "Z", direction.m_z, true);
  return true;
}

bool XMLParser::WritePoint4(TiXmlNode* parent, const char* name, const KVXPoint4& point) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  WriteDouble(element, "X", point.m_x, true);
  WriteDouble(element, "Y", point.m_y, true);
  WriteDouble(element, "Z", point.m_z, true);
  WriteDouble(element, "W", point.m_w, true);
  return true;
}

bool XMLParser::WriteLine(TiXmlNode* parent, const char* name, const KVXLine& line) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  WritePoint(element, RS(1477), line.m_ptStart);
  WritePoint(element, RS(1478), line.m_ptEnd);
  return true;
}

bool XMLParser::WriteArc(TiXmlNode* parent, const char* name, const KVXArc& arc) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  WritePoint(element, RS(1477), arc.m_ptStart);
  WritePoint(element, RS(1478), arc.m_ptEnd);
  WritePoint(element, RS(1512), arc.m_ptCenter);
  WriteDirection(element, RS(1515), arc.m_vecNormal);
  WriteDouble(element, RS(1453), arc.m_dRadius, true);
  WriteBool(element, RS(1518), arc.m_bFullCircle);
  WriteBool(element, RS(1517), arc.m_bSense);
  return true;
}

bool XMLParser::WriteEllipse(TiXmlNode* parent, const char* name, const KVXEllipse& ellipse) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  WritePoint(element, RS(1477), ellipse.m_ptStart);
  WritePoint(element, RS(1478), ellipse.m_ptEnd);
  WritePoint(element, RS(1512), ellipse.m_ptCenter);
  WritePoint(element, RS(1513), ellipse.m_ptMajor);
  WritePoint(element, RS(1514), ellipse.m_ptMinor);
  WriteDirection(element, RS(1515), ellipse.m_vecNormal);
  WriteBool(element, RS(1516), ellipse.m_bFullEllipse);
  WriteBool(element, RS(1517), ellipse.m_bSense);
  return true;
}

bool XMLParser::WriteBCurve(TiXmlNode* parent, const char* name, const KVXBCurve& curve) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  size_t count = 0;
  // The count comes from the list that matches the dimension. Any other dimension writes a count
  // of 0 and no control points.
  if (curve.m_nDimension == 4) count = curve.m_ctrlPoints4.size();
  else if (curve.m_nDimension == 3) count = curve.m_ctrlPoints.size();

  WritePoint(element, RS(1477), curve.m_ptStart);
  WritePoint(element, RS(1478), curve.m_ptEnd);
  WriteDouble(element, RS(1479), curve.m_dParam1, true);
  WriteDouble(element, RS(1480), curve.m_dParam2, true);
  WriteInt(element, RS(1481), curve.m_nDimension);
  WriteInt(element, RS(1482), curve.m_nOrder);
  WriteInt(element, RS(1483), static_cast<int>(count));
  WriteInt(element, RS(1484), curve.m_nPeriodic);

  // Knots get numbered names starting from 1, but readBCurve takes them by position after the
  // eight leading children. Nothing may be written between those children and the knots.
  const std::string knotName = RS(1485).c_str();
  for (size_t i = 0; i < curve.m_knots.size(); ++i)
    WriteDouble(element, (knotName + std::to_string(i + 1)).c_str(), curve.m_knots[i], true);

  const std::string pointName = RS(1476).c_str();
  for (size_t i = 0; i < count; ++i) {
    std::string n = pointName + std::to_string(i + 1);
    // Only dimension 4 uses the four-coordinate list; otherwise count is nonzero only for
    // dimension 3.
    if (curve.m_nDimension == 4) WritePoint4(element, n.c_str(), curve.m_ctrlPoints4[i]);
    else WritePoint(element, n.c_str(), curve.m_ctrlPoints[i]);
  }
  return true;
}

bool XMLParser::WriteHelix(TiXmlNode* parent, const char* name, const KVXHelix& helix) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  // Parts are written under the names readHelix looks up, so their order here is free.
  WriteArc(element, RS(1495), helix.m_arc);
  WriteDirection(element, RS(1496), helix.m_vecDirection);
  WriteBool(element, RS(1497), helix.m_bFlag1);
  WriteBool(element, RS(1429), helix.m_bFlag2);
  WriteDouble(element, RS(1499), helix.m_dHeight, true);
  WriteDouble(element, RS(1500), helix.m_dPitch, true);
  WriteDouble(element, RS(1410), helix.m_dTurns, true);
  WriteAngle(element, RS(1501), helix.m_dStartAngle);
  return true;
}

bool XMLParser::WritePlane(TiXmlNode* parent, const char* name, const KVXPlane& plane) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  WritePoint(element, RS(1493), plane.m_ptOrigin);
  WriteDirection(element, RS(1494), plane.m_vecNormal);
  return true;
}

bool XMLParser::WriteAxis(TiXmlNode* parent, const char* name, const KVXVector& direction,
                          const KVXPoint& point) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  WriteDirection(element, RS(1444), direction);
  WritePoint(element, RS(1493), point);
  return true;
}

bool XMLParser::WriteContour(TiXmlNode* parent, const KVXContour& contour) {
  if (parent == nullptr) return false;
  // The keys give the order of the parts, which are written straight under parent without a
  // wrapper.
  for (const KVXContourKey& key : contour.m_keys) {
    size_t i = static_cast<size_t>(key.m_nIndex);
    // The cast above turns a negative index into a huge size, so the test uses the original int. A
    // negative index, an index past its list, or an unknown kind writes nothing; for example, a
    // key for arc 2 when only arcs 0 and 1 exist.
    if (key.m_nIndex < 0) continue;
    switch (key.m_nKind) {
      case KVXContour::kLine:
        if (i < contour.m_lines.size()) WriteLine(parent, RS(1489), contour.m_lines[i]);
        break;
      case KVXContour::kArc:
        if (i < contour.m_arcs.size()) WriteArc(parent, RS(1490), contour.m_arcs[i]);
        break;
      case KVXContour::kEllipse:
        if (i < contour.m_ellipses.size()) WriteEllipse(parent, RS(1491), contour.m_ellipses[i]);
        break;
      case KVXContour::kBCurve:
        if (i < contour.m_bcurves.size()) WriteBCurve(parent, RS(1492), contour.m_bcurves[i]);
        break;
      default:
        break;
    }
  }
  return true;
}

bool XMLParser::WriteContours(TiXmlNode* parent, const char* name,
                              const std::vector<KVXContour>& contours) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  // Each contour gets its own [1428] wrapper, which readContours reads back as one contour.
  for (const KVXContour& contour : contours) WriteContour(insertNode(element, RS(1428)), contour);
  return true;
}

bool XMLParser::WriteFace(TiXmlNode* parent, const char* name, const KVXFace& face) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  // Contours come first, then the flag, the positional order that readFace reads.
  WriteContours(element, RS(1486), face.m_contours);
  WriteBool(element, RS(1487), face.m_bFlag);
  return true;
}

bool XMLParser::WriteFeatures(TiXmlNode* parent, const char* name,
                              const std::vector<std::string>& names) {
  TiXmlNode* element = insertNode(parent, name);
  if (element == nullptr) return false;
  // Each name becomes one "Feature" element; readFeatures ignores the element names and reads
  // every child.
  for (const std::string& n : names) WriteString(element, "Feature", n.c_str());
  return true;
}
