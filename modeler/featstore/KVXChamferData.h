// Feature record of a chamfer of the edges given as contours.
#pragma once
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXChamferData : public KVXBaseData {
 public:
  std::vector<KVXContour> m_vecContours;          // the edges
  std::vector<std::vector<bool>> m_vecEdgeFlags;  // one list per [1428] of [1427]
  int m_nChamferType = 2;                         // 1, or 2 for any other value
  double m_dValue1 = 0.0;                         // lengths
  double m_dValue2 = 0.0;
  bool m_bOption1530 = true;                      // true when the file does not say

  KVXChamferData();
  KVXChamferData(XMLParser* parser, bool color);
  KVXChamferData(const KVXChamferData& other);
  KVXChamferData& operator=(const KVXChamferData& other);
  ~KVXChamferData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  void CopyData(const KVXChamferData& other);
};
