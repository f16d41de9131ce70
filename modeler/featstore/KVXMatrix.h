// Square matrices of the model geometry (3x3 and 4x4), row after row as the
// caller supplies them. The dimension is fixed by the type.
#pragma once

#include "modeler/featstore/featstore_export.h"

class FEATSTORE_API KVXMatrix3 {
 public:
  int m_nDim;
  double m_data[9];

  KVXMatrix3();
  explicit KVXMatrix3(const double* data);
  KVXMatrix3(const KVXMatrix3& other);
  // Copies the data only; the dimension never changes.
  KVXMatrix3& operator=(const KVXMatrix3& other);
};

class FEATSTORE_API KVXMatrix4 {
 public:
  int m_nDim;
  double m_data[16];

  KVXMatrix4();
  explicit KVXMatrix4(const double* data);
  KVXMatrix4(const KVXMatrix4& other);
  KVXMatrix4& operator=(const KVXMatrix4& other);
};
