// Base of the special-model records: gears, racks, involute splines and
// springs, described by a handful of design values instead of sketches. A
// derived record reads its values from the model file's special-model element
// ([1570] under the root), hands them to a toothgen or CoilCurve builder and
// turns the curves it gets back into featstore's contours and helices.
//
// Lengths taken from a builder object are multiplied by 0.001 (the builders
// work in the millimetres of the design values); toothgen directions are made
// unit length, CoilCurve directions are copied unchanged; angles and turn
// counts pass unchanged. Every builder object is deleted by the record.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXParamTypes.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class TiXmlNode;

// toothgen
class GPoint;
class GVector;
class GCurve;
class GLine;
class GCircle;
class GArc;
class GHelix;
// CoilCurve
class GCPoint;
class GCVector;
class GCCurve;
class GCSegment;
class GCArc;
class GCCircle;
class GCNurbCurve;
class CoilCurve;

// An axis of a special model: its direction, then a point on it.
struct KVXAxis {
  KVXVector m_vecAxisDir;
  KVXPoint m_ptAxis;
};

class FEATSTORE_API KVXSpecialModelData : public KVXBaseData {
 public:
  // Names of the ordinary features the special model consists of.
  std::vector<std::string> m_featureNames;
  // Design values keyed by the text of their element name: m_strName is the
  // model parameter a reference element names, m_dDefault the literal value.
  // Filled by GetDataFromIni; written by WriteXML when not empty.
  std::map<std::string, KVXParamValue> m_paramTable;
  // Set by the geometry step when its builder failed: the record then lacks
  // some or all of its teeth, outline or path.
  bool m_bBuildFailed;

  KVXSpecialModelData();
  KVXSpecialModelData(XMLParser* parser, bool color);
  KVXSpecialModelData(const KVXSpecialModelData& other);
  KVXSpecialModelData& operator=(const KVXSpecialModelData& other);

  // Virtual operations, in slot order (GetDataType inherited).
  ~KVXSpecialModelData() override;
  bool WriteXML() override;
  bool ReadXML() override;
  // Fills m_featureNames and m_paramTable from a special-model INI file;
  // firstSection picks the feature-name section [1457] over [1458].
  virtual bool GetDataFromIni(std::string iniPath, const bool& firstSection);

  // Value of the model parameter named name (exact comparison, the first of
  // equal names); false and value untouched when there is none.
  bool GetGearValue(const char* name, double& value);

  // ---- toothgen objects to model values ----
  void Trans(KVXPoint& out, GPoint& in);
  void Trans(KVXVector& out, GVector& in);
  void Trans(KVXLine& out, GLine& in);
  void Trans(KVXArc& out, GCircle& in);
  void Trans(KVXArc& out, GArc& in, const bool& fullCircle);
  void Trans(KVXHelix& out, GHelix& in, GCircle circle);

  // ---- CoilCurve objects to model values ----
  void GCTrans(KVXPoint& out, GCPoint& in);
  void GCTrans(KVXPoint4& out, GCPoint& in, double& weight);
  void GCTrans(KVXVector& out, GCVector& in);
  void GCTrans(KVXLine& out, GCSegment& in);
  void GCTrans(KVXArc& out, GCArc& in);
  void GCTrans(KVXArc& out, GCCircle& in);
  void GCTrans(KVXHelix& out, CoilCurve& in);
  void GCTrans(KVXBCurve& out, GCNurbCurve& in);

  // Appends the lines and arcs of a toothgen list as ONE contour, in list
  // order. A helix (helicalPath only) fills *helix about the given circle and
  // sets *pathIsHelix instead. 1 when a contour was appended or a helix met.
  int TransVecGCurveToVecContour(std::vector<GCurve*>& curves, const bool& fullCircle,
                                 const bool& helicalPath, GCircle* circle,
                                 std::vector<KVXContour>& contours, bool* pathIsHelix,
                                 KVXHelix* helix);
  // Appends segments, arcs, circles and NURBS curves of a CoilCurve list as
  // ONE contour and every helix to helices. 1 when anything was appended.
  int GCTransVecGCurveToVecContour(std::vector<GCCurve*>& curves,
                                   std::vector<KVXContour>& contours,
                                   std::vector<KVXHelix>& helices);
  // Delete every curve and empty the list; 1.
  int DeleteVecGCurve(std::vector<GCurve*>& curves);
  int GCDeleteVecGCurve(std::vector<GCCurve*>& curves);

 protected:
  // Parameter names read from the reference elements of the file, keyed like
  // m_paramTable. They are written back when m_paramTable is empty, so that
  // a record read from a file keeps its design values.
  std::map<std::string, std::string> m_refNames;

  // Assignment of the derived records: the base record, the feature names,
  // the read parameter names and the build state, but not m_paramTable.
  void AssignSpecial(const KVXSpecialModelData& other);

  // ---- reading the special-model element ----
  // The first [1570] child of the document root, or null.
  TiXmlNode* SpecialElement() const;
  // Literal value element id, found depth-first below values. Every literal,
  // angles and factors included, is scaled by the file's unit (x1000 from a
  // metre file), mirroring WriteLiteral, so files keep their stored form.
  void ReadLiteral(TiXmlNode* values, unsigned id, double& value);
  // A literal count: scaled like every literal, then truncated toward zero.
  void ReadLiteral(TiXmlNode* values, unsigned id, int& value);
  // Reference element id (direct child of refs): names a model parameter
  // whose value becomes the member (an int truncated toward zero).
  void ReadReference(TiXmlNode* refs, unsigned id, double& value);
  void ReadReference(TiXmlNode* refs, unsigned id, int& value);
  // The sub-feature names and, with the colour flag, the colour.
  void ReadSpecialTail(TiXmlNode* special);

  // ---- writing it ----
  // Appends a new [1570] to the root with the name, the type text (typeId 0:
  // none) and [1401]/[1566]; values receives the [1566] element.
  TiXmlNode* WriteSpecialHead(unsigned typeId, TiXmlNode*& values);
  // A literal: the table's default value, or the member when the table is
  // empty; divided by 1000 in a metre file, like every literal.
  void WriteLiteral(TiXmlNode* values, unsigned id, double member);
  // [1567] under [1401] of the special element.
  TiXmlNode* WriteReferenceBlock(TiXmlNode* special);
  // A reference: the table's parameter name, or the name read from the file
  // when the table is empty.
  void WriteReference(TiXmlNode* refs, unsigned id);
  // [1568] under the special element; the colour under refs.
  void WriteSpecialTail(TiXmlNode* special, TiXmlNode* refs);

 private:
  void CopyData(const KVXSpecialModelData& other);
};
