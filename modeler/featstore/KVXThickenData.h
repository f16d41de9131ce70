// A thicken record: a contour list and nothing else. It has no type text, so
// no model file produces one, and it reads and writes nothing.
#pragma once
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXThickenData : public KVXBaseData {
 public:
  std::vector<KVXContour> m_vecContours;

  KVXThickenData();
  explicit KVXThickenData(XMLParser* parser);
  KVXThickenData(const KVXThickenData& other);
  KVXThickenData& operator=(const KVXThickenData& other);
  ~KVXThickenData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  void CopyData(const KVXThickenData& other);
};
