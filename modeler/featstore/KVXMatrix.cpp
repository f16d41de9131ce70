/*
 * Holds 3x3 and 4x4 matrices as flat arrays of 9 and 16 doubles. The default zeroes them; the
 * pointer constructor copies exactly 9 or 16 values, so data must hold that many; copying moves
 * only the data, as m_nDim is fixed.
 */
#include "modeler/featstore/KVXMatrix.h"

#include <algorithm>

KVXMatrix3::KVXMatrix3() : m_nDim(3), m_data{} {}
KVXMatrix3::KVXMatrix3(const double* data) : m_nDim(3) { std::copy(data, data + 9, m_data); }
KVXMatrix3::KVXMatrix3(const KVXMatrix3& other) : m_nDim(3) {
  std::copy(other.m_data, other.m_data + 9, m_data);
}
KVXMatrix3& KVXMatrix3::operator=(const KVXMatrix3& other) {
  if (this != &other) std::copy(other.m_data, other.m_data + 9, m_data);
  return *this;
}

KVXMatrix4::KVXMatrix4() : m_nDim(4), m_data{} {}
KVXMatrix4::KVXMatrix4(const double* data) : m_nDim(4) { std::copy(data, data + 16, m_data); }
KVXMatrix4::KVXMatrix4(const KVXMatrix4& other) : m_nDim(4) {
  std::copy(other.m_data, other.m_data + 16, m_data);
}
KVXMatrix4& KVXMatrix4::operator=(const KVXMatrix4& other) {
  if (this != &other) std::copy(other.m_data, other.m_data + 16, m_data);
  return *this;
}
