// The model document: a whole part model as feature records in modelling
// order, an optional special-model record, the parameters, a feature table of
// grouped feature names, and the colours of groups and faces; read from and
// written to a model XML file.
//
// File layout (declared "gb2312"), root "ModelInfo":
//   [1555] format version ("2.0.2" when written; absent reads as "1.0")
//   "Source" SolidWorks, "Version" 2008, "Type" SLDPRT (all three required)
//   "Time" local time of writing (optional)
//   [1523] colour flag (optional, absent is false)
//   [1401] "Parameters": one element per parameter, named by it, holding
//          [1402] the current value first and [1403] the default value last
//   [1404] feature table: one [1507] per group, one [1457] per name, and when
//          the colour flag is set a [1435] group colour
//   [1520] coloured faces (colour flag set only): per face an entry with a
//          [1435] face colour and a [1524] face
//   [1570] the special model, at most one
//   [1405] feature list: one [1424] per record
// Sections are found by name; their order does not matter on reading.
//
// Members are public: the feature framework takes records, feature table,
// group colours, colour flag, faces, face colours and special model directly.
#pragma once
#include <string>
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/XMLParser.h"
#include "modeler/featstore/featstore_export.h"

class TiXmlNode;

// One parameter of the model.
struct KVXParamStep {
  std::string m_strName;   // also the name of its element in the file
  std::string m_strText;   // not read by featstore
  double m_dValue = 0.0;
  double m_dStep = 1.0;    // step between the three variants of a model
  int m_nScaleMode = 0;    // 1: coefficients are the change per step unit, without the factor 1000
  double m_dExtra1 = 0.0;  // not read by featstore
  double m_dExtra2 = 0.0;  // not read by featstore
};

class FEATSTORE_API KVXXMLOperation {
 public:
  XMLParser m_parser;                  // holds the document tree
  KVXDataUnit m_eUnit;                 // length unit of the file
  std::vector<KVXBaseData*> m_records; // ordinary records in file order; owned
  std::vector<KVXParamStep> m_paramSteps;
  bool m_bColor;                       // colour flag of the model
  std::vector<KVXColor> m_groupColors; // one per group of the feature table
  std::vector<KVXFace*> m_faces;       // coloured faces; owned
  std::vector<KVXColor> m_faceColors;  // one per face
  std::vector<std::vector<std::string>> m_featureTable;
  KVXBaseData* m_pSpecialModel;        // the special-model record or null; owned
  int m_nAccuracy;                     // decimals written for doubles

  explicit KVXXMLOperation(int accuracy = 11, KVXDataUnit unit = KVXDataUnit_Millimeter);
  virtual ~KVXXMLOperation();
  // Copies own copies of the records, faces and special model (the parser's
  // tree is shared, as copies of a parser share it).
  KVXXMLOperation(const KVXXMLOperation& other);
  KVXXMLOperation& operator=(const KVXXMLOperation& other);

  // Reads a model file (Windows-form path, ANSI code page); false when it is
  // missing or has no valid header. Appends to what the document holds.
  bool ReadXML(std::string path);
  // Builds the file's tree in m_parser (appending a new declaration and root);
  // does not save it.
  bool WriteXML();
  // Saves the tree to path, written beside it and renamed over it; the result
  // is that of the save.
  bool SaveXML(std::string path);
  // Moves the values driven by parameters to the parameters' current values.
  bool UpdateXMLByUserInput();

  // Makes a model parametric in one parameter: docs are three documents of
  // the same model with the parameter at a base value, at base + step and at
  // base + 2 x step. Writes them, and marks every value of the first one that
  // follows the parameter linearly with the parameter and its coefficient.
  // False when a value changes non-linearly; badFeature (260 characters)
  // then receives the name of the feature that holds it. The caller saves the
  // first document afterwards.
  static bool NoParamToWithParamXML(KVXParamStep& step, std::vector<KVXXMLOperation*>& docs,
                                    char* badFeature, bool writeFirst);

 protected:
  // Walks three trees in lockstep: 1 when every numeric text changes
  // linearly (the coefficients are then set), 0 for a text that is equal in
  // all three or not a number, -1 when a value changes non-linearly.
  static int Compare(KVXParamStep& step, TiXmlNode* base, TiXmlNode* plusOne, TiXmlNode* plusTwo,
                     char* badFeature, char* format);

 private:
  void ReadParameters();
  void ReadFeatureTable();
  void ReadFaces();
  void ReadRecords();
  void WriteFeatureTable();
  void WriteFaces();
  // The special-model section ([1570] under the root); see
  // KVXSpecialModelSection.cpp.
  void ReadSpecialModel();
  void WriteSpecialModel();
  static KVXBaseData* CopySpecialModel(const KVXBaseData& record);

  void CopyFrom(const KVXXMLOperation& other);
  void Release();
};
