// Feature record of a sweep: profile contours moved along path contours or a
// helix.
#pragma once
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXSweepData : public KVXBaseData {
 public:
  std::vector<KVXContour> m_vecProfile;
  bool m_bHelixPath = false;       // the path is m_helixPath
  KVXHelix m_helixPath;
  std::vector<KVXContour> m_vecPath;
  bool m_bOption1443 = false;      // merge result (data type 6 only)

  KVXSweepData();
  KVXSweepData(XMLParser* parser, bool color);
  KVXSweepData(const KVXSweepData& other);
  KVXSweepData& operator=(const KVXSweepData& other);
  ~KVXSweepData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  void CopyData(const KVXSweepData& other);
};
