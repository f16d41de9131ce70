// Feature record of a linear pattern of named features along one or two
// directions.
#pragma once
#include <string>
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

// One pattern direction.
struct KVXLPatternDir {
  KVXVector m_vecAxisDir;
  KVXPoint m_ptAxis;
  double m_dSpacing = 0.0;   // written and read as an angle value (no unit scaling)
  int m_nCount = 0;
};

class FEATSTORE_API KVXLPatternData : public KVXBaseData {
 public:
  int m_nNameLayout = 1;                                  // 1 flat list, 0 groups
  std::vector<std::vector<std::string>> m_vecNameGroups;  // layout 0
  std::vector<std::string> m_vecFeatureNames;             // layout 1
  std::vector<KVXLPatternDir> m_vecDirections;            // [0] first, [1] second
  bool m_bOption1461 = false;    // kept in the second direction's element
  bool m_bOption1463 = false;
  int m_nOption1462 = 1;
  bool m_bOption1466 = false;
  bool m_bOption1440 = true;     // geometry pattern
  bool m_bOption1443 = true;     // merge result

  KVXLPatternData();
  KVXLPatternData(XMLParser* parser, bool color);
  KVXLPatternData(const KVXLPatternData& other);
  KVXLPatternData& operator=(const KVXLPatternData& other);
  ~KVXLPatternData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  void CopyData(const KVXLPatternData& other);
};
