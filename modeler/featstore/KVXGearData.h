// Special record of the cylindrical gears and the rack: data type 19 helical
// external gear, 20 straight external spur gear, 21 straight internal gear,
// 22 gear rack, 23 double circular-arc helical gear. The design values are
// turned by toothgen into the tooth-space outline, the blank, the sweep path
// and the gear axis.
#pragma once
#include <vector>

#include "modeler/featstore/KVXSpecialModelData.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXGearData : public KVXSpecialModelData {
 public:
  double m_dModule;                // the normal module for the helical forms
  int m_nTeeth;
  double m_dPressureAngle;         // degrees
  double m_dBoreDiameter;          // internal gear: the ring's outer circle
  double m_dFaceWidth;
  double m_dHelixAngle;            // degrees (19, 23)
  bool m_bRightHand;               // (19, 23)
  double m_dDedendumOffsetFactor;  // 23
  double m_dDedendumRadiusFactor;  // 23
  double m_dDedendumAngle;         // 23, degrees
  double m_dRackLength;            // 22
  double m_dRackHeight;            // 22
  KVXAxis m_rackAxis;              // 22: repeat direction and origin

  std::vector<KVXContour> m_blankContours;  // gears: two full circles; rack: the body
  std::vector<KVXContour> m_toothContours;  // the tooth-space outline
  bool m_bPathIsHelix;                      // the sweep path is m_helixPath
  KVXHelix m_helixPath;                     // 19, 23
  std::vector<KVXContour> m_pathContours;   // 20, 21, 22: one line
  std::vector<KVXContour> m_arcContours;    // 19: the root arc of the outline
  KVXAxis m_gearAxis;

  KVXGearData();
  KVXGearData(XMLParser* parser, bool color);
  KVXGearData(const KVXGearData& other);
  KVXGearData& operator=(const KVXGearData& other);
  ~KVXGearData() override;

  bool WriteXML() override;
  // Reads the design values and builds the geometry; false when the builder
  // failed (the values were still read).
  bool ReadXML() override;

  // Builds every geometry member from the design values (the rack through
  // RackGearToSweep); false when the builder failed or the type is no gear.
  bool GGearToSweep();
  // 1 when the rack builder succeeded, else 0.
  int RackGearToSweep();

 private:
  void CopyData(const KVXGearData& other);
};
