// Feature record of an extrusion: sketch contours pushed along one or two
// directions, each ending by its own end condition.
#pragma once
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/featstore_export.h"

class TiXmlNode;

// One extrusion direction. A plain structure: the object m_pEndValue points to
// is owned by the record that holds the direction.
struct ExtrudeDirData {
  // End-condition kinds and what m_pEndValue holds for them.
  enum EndType {
    kBlind = 0,         // double depth
    kThroughAll = 1,    // nothing
    kUpToPoint = 2,     // KVXPoint
    kMidPlane = 3,      // double depth
    kUpToSurface = 4,   // KVXFace (sub-kind 0) or KVXPlane (sub-kind 1)
  };

  KVXVector m_vecDir;
  int m_nEndType = kUpToPoint;
  int m_nEndSubType = 0;          // kind 4: 0 face, 1 plane
  void* m_pEndValue = nullptr;
};

class FEATSTORE_API KVXExtrudeData : public KVXBaseData {
 public:
  std::vector<KVXContour> m_vecContours;
  int m_nFromEntity = 0;             // 0 sketch plane, 1 start point
  KVXPoint m_ptFrom;
  std::vector<ExtrudeDirData> m_vecDirData;   // [0] first direction, [1] second
  bool m_bBothDirections = false;
  bool m_bOption1442 = false;        // flip side to cut (data type 2 only)
  bool m_bOption1443 = false;        // merge result (other data types)

  KVXExtrudeData();
  KVXExtrudeData(XMLParser* parser, bool color);
  KVXExtrudeData(const KVXExtrudeData& other);
  KVXExtrudeData& operator=(const KVXExtrudeData& other);
  ~KVXExtrudeData() override;

  bool WriteXML() override;
  bool ReadXML() override;

 protected:
  void ReadFromEntity(TiXmlNode* featureElement);
  void WriteFromEntity(TiXmlNode* parameterBlock);
  void ReadEndCondition(TiXmlNode* featureElement, int index);
  void WriteEndCondition(TiXmlNode* parameterBlock, int index);

 private:
  void CopyData(const KVXExtrudeData& other);
  void ReleaseExtrudeDirData();
};
