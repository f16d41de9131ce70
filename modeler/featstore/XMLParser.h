// The model XML value layer: one TinyXML document with the file's length unit
// and number format, navigation in it, and a typed reader and writer for every
// value of the model geometry. Element names are texts of the element-name table
// (KVXResourceString), except the coordinate names and "Feature".
//
// Readers return false only for a null node (or a value element without a text)
// and then leave their target unchanged; compound readers go on past a part that
// cannot be read, which keeps its previous value. Writers append a new element
// under the parent and return false only for a null parent.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modeler/featstore/KVXParamTypes.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class TiXmlDocument;
class TiXmlNode;

class FEATSTORE_API XMLParser {
 public:
  // Texts read into caller buffers hold at most 259 characters.
  static constexpr int kTextBufferSize = 260;
  // The largest model file that open() reads, and the most nodes (elements,
  // attributes, comments) it may hold. Model files are kilobytes (the largest
  // in the tree, 25 KB, has 433 elements; the benchmark's model of 2000
  // features, 7.4 MB, has 141,232); the parser's tree takes a few hundred
  // bytes a node, so a file of empty elements up to the general XML bound
  // would take gigabytes.
  static constexpr uint64_t kMaxModelFileBytes = uint64_t(16) << 20;
  static constexpr uint64_t kMaxModelNodes = 1000000;

  std::vector<KVXParamValue> m_paramValues;  // the loaded file's parameters
  char m_szFormat[10];                       // printf format of doubles
  std::vector<KVXParamer> m_params;
  // The document; copies of a parser share it, and it is released with the last.
  std::shared_ptr<TiXmlDocument> m_pDoc;
  TiXmlNode* m_pRoot;
  TiXmlNode* m_pCurNode;   // element of the record being read or written
  double m_dPi;            // the value used for pi by readAngle
  double m_dTolerance;     // snapping tolerance of readAngle
  KVXDataUnit m_eUnit;
  static KVXModelerXMLInfo m_stuModelerInfo;  // header of the file last accepted

  XMLParser(double pi = 3.1415926535898, double tolerance = 0.001);
  ~XMLParser();
  XMLParser(const XMLParser& other);
  XMLParser& operator=(const XMLParser& other);

  // ---- state ----
  void SetUnit(KVXDataUnit unit) { m_eUnit = unit; }
  KVXDataUnit GetUnit() const { return m_eUnit; }
  // Doubles are written with n decimals ("%.<n>f").
  void SetAccuracy(int n);
  // Removes every node; root and current node must be set again before use.
  bool clear();
  TiXmlNode* root() const { return m_pRoot; }
  void SetRootNode(TiXmlNode* node) { m_pRoot = node; }
  TiXmlNode* GetCurNode() const { return m_pCurNode; }
  void SetCurNode(TiXmlNode* node) { m_pCurNode = node; }
  TiXmlDocument* document() const { return m_pDoc.get(); }

  // ---- files (Windows-form paths; narrow ones in the ANSI code page) ----
  bool open(const char* path);
  bool save(const char* path);
  bool open(const wchar_t* path);
  bool save(const wchar_t* path);

  // ---- navigation (creates nothing) ----
  // "a/b/c" from the root: the first child element of each name in turn.
  TiXmlNode* location(const char* path);
  TiXmlNode* location(const wchar_t* path);
  // The same from node; an empty path gives node itself.
  TiXmlNode* location(TiXmlNode* node, const char* path);
  TiXmlNode* location(TiXmlNode* node, const wchar_t* path);
  // Depth-first, pre-order search of node and its descendants for the first
  // element named name; found is set only on success.
  bool findChild(TiXmlNode* node, const char* name, TiXmlNode*& found);
  TiXmlNode* firstChild(TiXmlNode* node);
  TiXmlNode* next(TiXmlNode* node);
  TiXmlNode* next(TiXmlNode* node, const char* name);
  TiXmlNode* next(TiXmlNode* node, const wchar_t* name);
  const char* getTextValue(TiXmlNode* element);
  bool isEqual(TiXmlNode* node, const char* name);
  bool isEqual(TiXmlNode* node, const wchar_t* name);
  TiXmlNode* insertNode(TiXmlNode* parent, const char* name);

  // ---- readers ----
  bool readBool(TiXmlNode* node, bool& value);
  bool readInt(TiXmlNode* node, int& value);
  bool readDouble(TiXmlNode* node, double& value, bool scale);
  bool readAngle(TiXmlNode* node, double& value);
  // dst holds kTextBufferSize characters; the text is cut to fit.
  bool readString(TiXmlNode* node, char* dst);
  // The same through a std::string (same length limit).
  bool readString(TiXmlNode* node, std::string& dst);
  bool readPoint(TiXmlNode* node, KVXPoint& point);
  bool readDirection(TiXmlNode* node, KVXVector& direction);
  bool readPoint4(TiXmlNode* node, KVXPoint4& point);
  bool readLine(TiXmlNode* node, KVXLine& line);
  bool readArc(TiXmlNode* node, KVXArc& arc);
  bool readEllipse(TiXmlNode* node, KVXEllipse& ellipse);
  // Appends to the curve's lists: pass a fresh curve.
  bool readBCurve(TiXmlNode* node, KVXBCurve& curve);
  bool readHelix(TiXmlNode* node, KVXHelix& helix);
  bool readColor(TiXmlNode* node, KVXColor& color, int mode);
  bool readPlane(TiXmlNode* parent, KVXPlane& plane);
  bool readAxis(TiXmlNode* parent, KVXVector& direction, KVXPoint& point);
  bool readContour(TiXmlNode* element, KVXContour& contour);
  bool readContours(TiXmlNode* element, std::vector<KVXContour>& contours);
  bool readFace(TiXmlNode* element, KVXFace& face);
  bool readFeatures(TiXmlNode* element, std::vector<std::string>& names);

  // ---- writers ----
  bool WriteBool(TiXmlNode* parent, const char* name, bool value);
  bool WriteInt(TiXmlNode* parent, const char* name, int value);
  bool WriteDouble(TiXmlNode* parent, const char* name, double value, bool scale);
  bool WriteAngle(TiXmlNode* parent, const char* name, const double& value);
  bool WriteString(TiXmlNode* parent, const char* name, const char* text);
  bool WritePoint(TiXmlNode* parent, const char* name, const KVXPoint& point);
  bool WriteDirection(TiXmlNode* parent, const char* name, const KVXVector& direction);
  bool WritePoint4(TiXmlNode* parent, const char* name, const KVXPoint4& point);
  bool WriteLine(TiXmlNode* parent, const char* name, const KVXLine& line);
  bool WriteArc(TiXmlNode* parent, const char* name, const KVXArc& arc);
  bool WriteEllipse(TiXmlNode* parent, const char* name, const KVXEllipse& ellipse);
  bool WriteBCurve(TiXmlNode* parent, const char* name, const KVXBCurve& curve);
  bool WriteHelix(TiXmlNode* parent, const char* name, const KVXHelix& helix);
  bool WritePlane(TiXmlNode* parent, const char* name, const KVXPlane& plane);
  bool WriteAxis(TiXmlNode* parent, const char* name, const KVXVector& direction,
                 const KVXPoint& point);
  // Mode 0 face colour, 1 feature colour, 2 group colour.
  bool WriteColor(TiXmlNode* parent, const char* name, const KVXColor& color, int mode);
  bool ModifyColor(TiXmlNode* colorElement, const KVXColor& color);
  bool WriteContour(TiXmlNode* parent, const KVXContour& contour);
  bool WriteContours(TiXmlNode* parent, const char* name, const std::vector<KVXContour>& contours);
  bool WriteFace(TiXmlNode* parent, const char* name, const KVXFace& face);
  bool WriteFeatures(TiXmlNode* parent, const char* name, const std::vector<std::string>& names);

  // ---- model file header ----
  // Appends the declaration "gb2312" and the root "ModelInfo" with the format
  // version, source CAD program and time of writing; the root becomes m_pRoot.
  bool WriteModelInfo();
  // Checks the loaded file's header and records it in m_stuModelerInfo (info
  // as its path); false when it is no model file of the supported program.
  bool isAvailableXML(std::string info);

  // ---- values driven by parameters ----
  // Moves every driven value of the feature list by its coefficient times its
  // parameter's change (current minus default value). False when there are no
  // parameters or no driven values.
  bool UpdateDataByUserInput();
  // Completes a file: adds the format version when missing, turns the colour
  // flag on, and gives every group, face and feature without a valid colour
  // the colour (red, green, blue).
  bool AdditionalAdjust(int& red, int& green, int& blue, const char* version);

 protected:
  // Fills m_params from the parameter section; false when there is none.
  bool GetParams();
  bool GetParamRelevantNodes(TiXmlNode* node, std::vector<TiXmlNode*>& nodes);
  // An element with at least one attribute.
  bool IsParamRelevantNode(TiXmlNode* node);
  bool UpdateData(TiXmlNode* node);
  // Adds change x 0.001 millimetres to the value of node, kept in the file's unit.
  bool ChangeNodeByParam(TiXmlNode* node, double change);

 private:
  // Text of a value element (its first child, when that is a text), or null.
  static const char* valueText(TiXmlNode* node);
  std::string formatDouble(double value) const;
};
