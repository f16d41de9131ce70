// Feature record of a shell: the body hollowed, removing faces given as face
// geometry or as a text.
#pragma once
#include <string>
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXShellData : public KVXBaseData {
 public:
  std::vector<KVXFace> m_vecFaces;   // faces to remove
  std::string m_strFaceText;         // written instead of the faces when there are none
  double m_dThickness = 0.0;         // a length
  bool m_bOption1444 = false;

  KVXShellData();
  KVXShellData(XMLParser* parser, bool color);
  KVXShellData(const KVXShellData& other);
  KVXShellData& operator=(const KVXShellData& other);
  ~KVXShellData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  void CopyData(const KVXShellData& other);
};
