// Feature record of a revolution: sketch contours turned about an axis through
// one or two angles.
#pragma once
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXRevolveData : public KVXBaseData {
 public:
  std::vector<KVXContour> m_vecContours;
  int m_nRevolveType = 0;        // 0 one direction, 1 mid plane, 2 two directions
  KVXVector m_vecAxisDir;
  KVXPoint m_ptAxis;
  double m_dAngle1 = 0.0;        // radians
  double m_dAngle2 = 0.0;
  bool m_bOption1443 = false;    // merge result (data type 4 only)
  bool m_bReverseDir = false;

  KVXRevolveData();
  KVXRevolveData(XMLParser* parser, bool color);
  KVXRevolveData(const KVXRevolveData& other);
  KVXRevolveData& operator=(const KVXRevolveData& other);
  ~KVXRevolveData() override;

  bool WriteXML() override;
  bool ReadXML() override;
  bool SetReverseDir(bool reverse);

 private:
  void CopyData(const KVXRevolveData& other);
};
