// The part list: an XML file that names several ACIS files and tells how
// each is placed (moved and turned) before the usual turn of the import.
#pragma once
#include <string>
#include <vector>

#include "platform/cad/acad/acge.h"

class TiXmlElement;

// One entry of a part list.
struct PartPlacement {
  std::wstring path;       // full path of the ACIS file; empty for an entry nothing filled
  int IsDoMoveFirst = 0;   // non-zero: move, then rotate; 0: rotate, then move
  double vector[3] = {0, 0, 0};
  AcGeMatrix3d rotation;   // the rotation to apply (the inverse of the listed one)
};

// Reads a part list at a narrow (ANSI code page) path.
class PartPlacementReader {
 public:
  explicit PartPlacementReader(std::string ansiPath) : path_(std::move(ansiPath)) {}
  // Appends one entry per child element of the root, in document order.
  // 1 when the list was parsed (also with no entries), 0 on a parse error,
  // a list that is no regular file of at most 64 MiB, or one of more than
  // 1000 entries.
  int LoadPartPlacementXml(std::vector<PartPlacement>& placements) const;
  // Fills an entry from a "Part" element. 0, with the entry left empty, when
  // the entry is refused: a file name that leaves the list's folder (by its
  // text, or by a link among its folders), a move vector that is not finite,
  // or a rotation that is not finite or cannot be inverted.
  int ReadPartPlacement(const TiXmlElement* part, PartPlacement& placement) const;

 private:
  std::string path_;
};

// The rotation of a "PrimaryRotate" element: M00 to M22 over the identity,
// then inverted. False, with the matrix unchanged, when it is singular or
// not finite (an element or the inverse).
bool ReadPlacementMatrix(const TiXmlElement* rotate, AcGeMatrix3d& matrix);
// The vector of a "PrimaryVec" element's "Vector" child; unchanged without it.
void ReadPlacementVector(const TiXmlElement* vec, double vector[3]);
