// Special record of the helical springs: data types 38 and 39 compression
// springs with closed, flat ends (two variants), 40 and 41 extension springs
// with a full loop at each end (two loop forms). CoilCurve builds the wire
// profile and the path; compression springs also get the end-cut rectangles
// and the whole spring as one helix given by its pitch table.
#pragma once
#include <vector>

#include "modeler/featstore/KVXSpecialModelData.h"
#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXSpringData : public KVXSpecialModelData {
 public:
  double m_dWireDiameter;  // d
  double m_dMeanDiameter;  // D
  double m_dActiveCoils;   // n
  double m_dExtraValue;    // a fourth design value, read, written and copied
  double m_dFreeLength;    // H0, from a named model parameter

  KVXHelix m_helix;                           // 38, 39: the spring by its pitch table
  std::vector<KVXContour> m_cutContours;      // 38, 39: the two end-cut rectangles
  std::vector<KVXContour> m_profileContours;  // the wire profile circle
  std::vector<KVXHelix> m_pathHelices;        // constant-pitch pieces of the path
  std::vector<KVXContour> m_pathContours;     // the other pieces of the path

  KVXSpringData();
  KVXSpringData(XMLParser* parser, bool color);
  KVXSpringData(const KVXSpringData& other);
  KVXSpringData& operator=(const KVXSpringData& other);
  ~KVXSpringData() override;

  bool WriteXML() override;
  // Reads the design values and builds the geometry; false when the builder
  // failed (the values were still read).
  bool ReadXML() override;
  // Builds the geometry members; false when the builder failed or the type
  // is no spring.
  bool GSpringToSweep();

 private:
  void CopyData(const KVXSpringData& other);
};
