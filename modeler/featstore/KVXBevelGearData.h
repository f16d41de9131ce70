// Special records of the bevel gears. KVXBevelGearData: data type 24 straight
// bevel gear and 25 helical bevel gear (axes at right angles), built by
// toothgen into the blank's half-section, the tooth trace, the tooth space
// with the cone apex and the gear axis. KVXBevelArcGearData: data types 26
// and 27 (circular-arc teeth), whose design values are read and written but
// from which no geometry is built.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "modeler/featstore/KVXSpecialModelData.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXBevelGearData : public KVXSpecialModelData {
 public:
  double m_dModule;
  int m_nTeeth;
  int m_nMatingTeeth;
  double m_dFaceWidth;
  double m_dPressureAngle;  // degrees; reaches the builder only as its spare value
  double m_dBoreDiameter;
  bool m_bRightHand;        // 25
  double m_dHelixAngle;     // 25, degrees

  std::vector<KVXContour> m_blankContours;  // the blank's axial half-section
  std::vector<KVXContour> m_traceContours;  // 25: the tooth trace
  std::vector<KVXContour> m_toothContours;  // the tooth space, then the apex
  KVXAxis m_gearAxis;

  KVXBevelGearData();
  KVXBevelGearData(XMLParser* parser, bool color);
  KVXBevelGearData(const KVXBevelGearData& other);
  KVXBevelGearData& operator=(const KVXBevelGearData& other);
  ~KVXBevelGearData() override;

  bool WriteXML() override;
  // Reads the design values and builds the geometry; false when the builder
  // failed (the values were still read).
  bool ReadXML() override;
  // True when the builder succeeded and the geometry was made.
  bool GBevelGearToSweep();

  // The pitch cone's half angle (radians) and the cone distance from the
  // apex to the large end's pitch circle (millimetres), of the design
  // values (axes at right angles).
  double PitchConeAngle() const;
  double ConeDistance() const;

 private:
  void CopyData(const KVXBevelGearData& other);
};

class FEATSTORE_API KVXBevelArcGearData : public KVXSpecialModelData {
 public:
  double m_dModule;
  int m_nTeeth;
  int m_nMatingTeeth;
  double m_dFaceWidth;
  double m_dPressureAngle;
  double m_dBoreDiameter;
  double m_dArcValue;       // value of [1576]; no computation uses it
  // Contours of each build step keyed by the sub-feature's name (the loft
  // guides under the text of [1456]). The special element holds none: they
  // come from the model's sub-feature records (FillContourMap). Copies of
  // the record carry it.
  std::map<std::string, std::vector<KVXContour>> m_contourMap;
  KVXAxis m_gearAxis;       // never filled

  KVXBevelArcGearData();
  KVXBevelArcGearData(XMLParser* parser, bool color);
  KVXBevelArcGearData(const KVXBevelArcGearData& other);
  KVXBevelArcGearData& operator=(const KVXBevelArcGearData& other);
  ~KVXBevelArcGearData() override;

  bool WriteXML() override;
  bool ReadXML() override;
  // Builds nothing; true.
  bool GBevelArcToSweep();
  // Fills the contour map from the records of the sub-features: a revolve's
  // profile and a loft's sections under the record's name, the first loft
  // guides met under the text of [1456]. Records of other names or kinds
  // are passed over; entries already there are replaced.
  void FillContourMap(const std::vector<KVXBaseData*>& records);

 private:
  void CopyData(const KVXBevelArcGearData& other);
};
