// Feature record of a fillet of the edges given as contours.
#pragma once
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXFilletData : public KVXBaseData {
 public:
  std::vector<KVXContour> m_vecContours;   // the edges
  int m_nOption1452 = 1;
  double m_dRadius = 0.0;                  // a length
  bool m_bOption1530 = true;               // true when the file does not say
  bool m_bOption1454 = false;

  KVXFilletData();
  KVXFilletData(XMLParser* parser, bool color);
  KVXFilletData(const KVXFilletData& other);
  KVXFilletData& operator=(const KVXFilletData& other);
  ~KVXFilletData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  void CopyData(const KVXFilletData& other);
};
