// Feature record of a rib built from contours.
#pragma once

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXRibData : public KVXBaseData {
 public:
  KVXFace m_face;      // the rib contours, in m_face.m_contours (the flag is not in the file)
  KVXVector m_vecDir;

  KVXRibData();
  KVXRibData(XMLParser* parser, bool color);
  KVXRibData(const KVXRibData& other);
  KVXRibData& operator=(const KVXRibData& other);
  ~KVXRibData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 private:
  void CopyData(const KVXRibData& other);
};
