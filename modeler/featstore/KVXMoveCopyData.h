// Feature record that moves or copies bodies: a translation (direction and
// distance) or a rotation (a centre and three angles, or an axis and one
// angle). The record owns its translation and rotation parameters.
#pragma once
#include <string>
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class TiXmlNode;

struct KVXTranslateParam {
  double m_dDistance = 0.0;   // a length
  KVXVector m_vecDir;
};

struct KVXRotateParam {
  KVXVector m_vecAxisDir;     // parameter form 2
  KVXPoint m_ptAxis;          // parameter form 2
  KVXPoint m_ptCenter;        // parameter forms 0 and 1
  double m_dAngle1 = 0.0;     // radians
  double m_dAngle2 = 0.0;
  double m_dAngle3 = 0.0;
};

class FEATSTORE_API KVXMoveCopyData : public KVXBaseData {
 public:
  enum MoveType { kNone = 0, kRotate = 1, kTranslate = 2 };

  int m_nMoveType = kNone;
  int m_nParamType = 0;                          // parameter form 0, 1 or 2
  KVXTranslateParam* m_pTranslate = nullptr;     // owned
  KVXRotateParam* m_pRotate = nullptr;           // owned
  std::vector<std::vector<std::string>> m_vecNameGroups;
  bool m_bOption1531 = false;                    // copy the bodies
  int m_nOption1532 = 0;                         // number of copies
  bool m_bOption = false;                        // not carried by the file

  KVXMoveCopyData();
  KVXMoveCopyData(XMLParser* parser, bool color);
  KVXMoveCopyData(const KVXMoveCopyData& other);
  KVXMoveCopyData& operator=(const KVXMoveCopyData& other);
  ~KVXMoveCopyData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  bool readTranslateParam(TiXmlNode* element);
  bool readRotateParam(TiXmlNode* element);
  bool writeTranslateParam(TiXmlNode* block);
  bool writeRotateParam(TiXmlNode* block);
  void CopyData(const KVXMoveCopyData& other);
  void ReleaseParams();
};
