// Feature record of a mirror of named features in a plane.
#pragma once
#include <string>
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXMirrorData : public KVXBaseData {
 public:
  int m_nNameLayout = 1;                                  // 1 flat list, 0 groups
  std::vector<std::vector<std::string>> m_vecNameGroups;  // layout 0
  std::vector<std::string> m_vecFeatureNames;             // layout 1
  KVXPlane m_planeMirror;
  bool m_bOption1466 = false;
  bool m_bOption1440 = true;
  bool m_bOption1443 = true;     // merge result

  KVXMirrorData();
  KVXMirrorData(XMLParser* parser, bool color);
  KVXMirrorData(const KVXMirrorData& other);
  KVXMirrorData& operator=(const KVXMirrorData& other);
  ~KVXMirrorData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  void CopyData(const KVXMirrorData& other);
};
