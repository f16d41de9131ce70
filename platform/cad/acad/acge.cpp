/*
 * Implements the geometry types: vector lengths and normalisation, point transforms, 4 x 4 matrix
 * construction, products, determinants and inversion, and extents boxes that grow one point at a
 * time. Each tolerance comparison takes an AcGeTol and defaults to the shared AcGeContext::gTol.
 * Its point value bounds distances and matrix entries, and its vector value bounds lengths and
 * determinants. Matrices act on column vectors, so transformBy maps a point. In a product made
 * with operator* the rightmost factor acts first.
 */
#include "platform/cad/acad/acge.h"

#include <cmath>
#include <algorithm>
#include <limits>

// The one shared tolerance that every defaulted tol argument refers to; changing it changes every
// comparison that omits tol.
AcGeTol AcGeContext::gTol;

const AcGeVector3d AcGeVector3d::kXAxis(1, 0, 0);
const AcGeVector3d AcGeVector3d::kYAxis(0, 1, 0);
const AcGeVector3d AcGeVector3d::kZAxis(0, 0, 1);
const AcGeVector3d AcGeVector3d::kIdentity(0, 0, 0);
const AcGePoint3d AcGePoint3d::kOrigin(0, 0, 0);
const AcGeMatrix3d AcGeMatrix3d::kIdentity;
const AcDbObjectId AcDbObjectId::kNull;

double AcGeVector3d::length() const { return std::sqrt(x * x + y * y + z * z); }

AcGeVector3d AcGeVector3d::normal() const {
  double l = length();
  // A zero vector is returned unchanged rather than divided by its zero length, so callers get a
  // zero result instead of a unit vector.
  if (l == 0) return *this;
  return {x / l, y / l, z / l};
}

bool AcGeVector3d::isZeroLength(const AcGeTol& tol) const { return length() <= tol.equalVector(); }

AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m) {
  // The point is lifted to homogeneous form with w = 1 and multiplied by the whole matrix, so the
  // translation column takes part.
  double p[4] = {x, y, z, 1};
  double r[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i] += m.entry[i][j] * p[j];
  // A zero w is read as 1 to avoid dividing by zero; with a bottom row of 0 0 0 1, as every
  // builder here leaves it, w is 1 anyway.
  double w = r[3] == 0 ? 1 : r[3];
  x = r[0] / w;
  y = r[1] / w;
  z = r[2] / w;
  return *this;
}

bool AcGePoint3d::isEqualTo(const AcGePoint3d& p, const AcGeTol& tol) const {
  // Two points are equal when their distance is within the point tolerance, 1e-10 by default.
  return (*this - p).length() <= tol.equalPoint();
}

AcGeMatrix3d::AcGeMatrix3d() { setToIdentity(); }

AcGeMatrix3d& AcGeMatrix3d::setToIdentity() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) entry[i][j] = i == j ? 1.0 : 0.0;
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToRotation(double angle, const AcGeVector3d& axis,
                                          const AcGePoint3d& center) {
  setToIdentity();
  AcGeVector3d u = axis.normal();
  double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  // Rodrigues' rotation matrix about the unit axis u; for pi/2 about Z it maps (x, y, z) to (-y,
  // x, z).
  double r[3][3] = {
      {t * u.x * u.x + c, t * u.x * u.y - s * u.z, t * u.x * u.z + s * u.y},
      {t * u.x * u.y + s * u.z, t * u.y * u.y + c, t * u.y * u.z - s * u.x},
      {t * u.x * u.z - s * u.y, t * u.y * u.z + s * u.x, t * u.z * u.z + c},
  };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) entry[i][j] = r[i][j];
  // Translation part: center - R * center.
  double cc[3] = {center.x, center.y, center.z};
  for (int i = 0; i < 3; ++i) {
    double rc = r[i][0] * cc[0] + r[i][1] * cc[1] + r[i][2] * cc[2];
    // Worked: pi/2 about Z through (1, 0, 0) gives the translation (1, 0, 0) - (0, 1, 0) = (1, -1,
    // 0), so (2, 0, 0) goes to (0, 2, 0) + (1, -1, 0) = (1, 1, 0), a quarter turn about the
    // center.
    entry[i][3] = cc[i] - rc;
  }
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v) {
  setToIdentity();
  entry[0][3] = v.x;
  entry[1][3] = v.y;
  entry[2][3] = v.z;
  return *this;
}

AcGeMatrix3d AcGeMatrix3d::rotation(double angle, const AcGeVector3d& axis, const AcGePoint3d& center) {
  AcGeMatrix3d m;
  m.setToRotation(angle, axis, center);
  return m;
}

AcGeMatrix3d AcGeMatrix3d::translation(const AcGeVector3d& v) {
  AcGeMatrix3d m;
  m.setToTranslation(v);
  return m;
}

double AcGeMatrix3d::det() const {
  // Laplace expansion over 4 x 4 through 3 x 3 minors.
  auto minor3 = [this](int skipRow, int skipCol) {
    double m[3][3];
    // Copies the 3 x 3 block left after striking skipRow and skipCol; r and c advance only for
    // kept rows and columns.
    for (int i = 0, r = 0; i < 4; ++i) {
      if (i == skipRow) continue;
      for (int j = 0, c = 0; j < 4; ++j) {
        if (j == skipCol) continue;
        m[r][c++] = entry[i][j];
      }
      ++r;
    }
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  double d = 0;
  // Expands along row 0 with signs +, -, +, -; for the identity only the first term survives,
  // giving 1.
  for (int j = 0; j < 4; ++j) d += (j % 2 ? -1 : 1) * entry[0][j] * minor3(0, j);
  return d;
}

// Compares the determinant's magnitude with the vector tolerance, so with the default 1e-12 a
// matrix whose det is 1e-13 counts as singular.
bool AcGeMatrix3d::isSingular(const AcGeTol& tol) const { return std::fabs(det()) <= tol.equalVector(); }

AcGeMatrix3d AcGeMatrix3d::inverse() const {
  // Gauss-Jordan with partial pivoting.
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = entry[i][j];
      a[i][j + 4] = i == j ? 1 : 0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    // Picks the row with the largest magnitude in this column as pivot to limit the growth of
    // rounding error.
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // Only a zero or subnormal pivot stops here, returning a copy of this matrix; nearly singular
    // matrices are still inverted, unlike invert, which tests isSingular first.
    if (std::fabs(a[pivot][col]) < std::numeric_limits<double>::min()) return *this;
    if (pivot != col)
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
    double p = a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      double f = a[r][col];
      // Clears this column in every other row, above as well as below, so no back-substitution is
      // needed.
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
    }
  }
  AcGeMatrix3d m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.entry[i][j] = a[i][j + 4];
  return m;
}

AcGeMatrix3d& AcGeMatrix3d::invert() {
  // The tolerance test runs before inverting, so a matrix within tolerance of singular is left
  // exactly as it was.
  if (isSingular()) return *this;
  *this = inverse();
  return *this;
}

AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const {
  AcGeMatrix3d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += entry[i][k] * m.entry[k][j];
      r.entry[i][j] = s;
    }
  return r;
}

AcGeMatrix3d& AcGeMatrix3d::preMultBy(const AcGeMatrix3d& left) {
  *this = left * *this;
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::postMultBy(const AcGeMatrix3d& right) {
  *this = *this * right;
  return *this;
}

bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(entry[i][j] - m.entry[i][j]) > tol.equalPoint()) return false;
  return true;
}

AcDbExtents::AcDbExtents()
    : min_(1e20, 1e20, 1e20), max_(-1e20, -1e20, -1e20) {}

// Only x is tested; an untouched box has min x 1e20 above max x -1e20.
bool AcDbExtents::isEmpty() const { return min_.x > max_.x; }

void AcDbExtents::addPoint(const AcGePoint3d& p) {
  min_ = {std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z)};
  max_ = {std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z)};
}

void AcDbExtents::addExt(const AcDbExtents& e) {
  // An empty box is skipped because adding its sentinel corners would stretch this box out to plus
  // and minus 1e20.
  if (e.isEmpty()) return;
  addPoint(e.min_);
  addPoint(e.max_);
}
