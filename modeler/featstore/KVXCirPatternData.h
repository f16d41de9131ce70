// Feature record of a circular pattern of named features about an axis.
#pragma once
#include <string>
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXCirPatternData : public KVXBaseData {
 public:
  std::vector<std::string> m_vecFeatureNames;          // flat list (layout 1)
  KVXVector m_vecAxisDir;
  KVXPoint m_ptAxis;
  int m_nCount = 0;                                    // number of instances
  bool m_bEqualSpacing = true;
  double m_dAngle = 0.0;                               // radians
  bool m_bOption1440 = false;
  int m_nNameLayout = 1;                               // 1 flat list, 0 groups
  std::vector<std::vector<std::string>> m_vecNameGroups;  // groups (layout 0)
  bool m_bOption1443 = true;

  KVXCirPatternData();
  KVXCirPatternData(XMLParser* parser, bool color);
  KVXCirPatternData(const KVXCirPatternData& other);
  KVXCirPatternData& operator=(const KVXCirPatternData& other);
  ~KVXCirPatternData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  void CopyData(const KVXCirPatternData& other);
};
