// Feature record of a wrap: contours wrapped onto a face.
#pragma once
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXWrapData : public KVXBaseData {
 public:
  std::vector<KVXContour> m_vecContours;
  KVXVector m_vecDir;
  double m_dLength = 0.0;   // a length
  int m_nWrapType = 0;      // 0 for the text of [1549], 1 for any other

  KVXWrapData();
  KVXWrapData(XMLParser* parser, bool color);
  KVXWrapData(const KVXWrapData& other);
  KVXWrapData& operator=(const KVXWrapData& other);
  ~KVXWrapData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  void CopyData(const KVXWrapData& other);
};
