// Feature record of a loft: section contours joined along optional guide
// contours.
#pragma once
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXLoftData : public KVXBaseData {
 public:
  std::vector<KVXContour> m_vecSections;
  std::vector<KVXContour> m_vecGuides;
  bool m_bOption1443 = false;      // merge result (data type 8 only)

  KVXLoftData();
  KVXLoftData(XMLParser* parser, bool color);
  KVXLoftData(const KVXLoftData& other);
  KVXLoftData& operator=(const KVXLoftData& other);
  ~KVXLoftData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  void CopyData(const KVXLoftData& other);
};
