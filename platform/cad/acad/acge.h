// The simulated AutoCAD's geometry: points, vectors, 4 x 4 transformation
// matrices, tolerances and extents boxes.
#pragma once
#include "platform/cad/acad/acad_core.h"

class AcGeMatrix3d;

// Comparison tolerances: the point value bounds distances between points and differences of matrix
// entries, the vector value bounds vector lengths and determinants.
class SIMACAD_API AcGeTol {
 public:
  AcGeTol() = default;
  double equalPoint() const { return point_; }
  double equalVector() const { return vector_; }
  void setEqualPoint(double v) { point_ = v; }
  void setEqualVector(double v) { vector_ = v; }

 private:
  // Defaults: 1e-10 for points and 1e-12 for vectors.
  double point_ = 1e-10;
  double vector_ = 1e-12;
};

struct SIMACAD_API AcGeContext {
  // The default for every tol parameter below, so setting it here changes all comparisons that
  // omit tol.
  static AcGeTol gTol;
};

class SIMACAD_API AcGeVector3d {
 public:
  AcGeVector3d() = default;
  AcGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  double length() const;
  AcGeVector3d normal() const;
  AcGeVector3d operator-() const { return {-x, -y, -z}; }
  AcGeVector3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const;
  static const AcGeVector3d kXAxis, kYAxis, kZAxis, kIdentity;
  double x = 0, y = 0, z = 0;
};

class SIMACAD_API AcGePoint3d {
 public:
  AcGePoint3d() = default;
  AcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  // Maps the point in place through the homogeneous matrix and returns it, so calls can be
  // chained.
  AcGePoint3d& transformBy(const AcGeMatrix3d& m);
  bool isEqualTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;
  // The difference of two points is a vector, and a point plus a vector is a point.
  AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGeVector3d asVector() const { return {x, y, z}; }
  static const AcGePoint3d kOrigin;
  double x = 0, y = 0, z = 0;
};

// A 4 x 4 matrix acting on column vectors: p' = M p. The identity at
// construction.
class SIMACAD_API AcGeMatrix3d {
 public:
  AcGeMatrix3d();
  AcGeMatrix3d& setToIdentity();
  // Rotation by `angle` radians about the axis through `center`, right-handed.
  AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis,
                              const AcGePoint3d& center = AcGePoint3d::kOrigin);
  AcGeMatrix3d& setToTranslation(const AcGeVector3d& v);
  static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis,
                               const AcGePoint3d& center = AcGePoint3d::kOrigin);
  static AcGeMatrix3d translation(const AcGeVector3d& v);
  // Inverts in place. A singular matrix is left unchanged, as the SDK does.
  AcGeMatrix3d& invert();
  // Returns a new matrix and leaves this one unchanged; a zero pivot makes the result a plain copy
  // of this matrix.
  AcGeMatrix3d inverse() const;
  bool isSingular(const AcGeTol& tol = AcGeContext::gTol) const;
  double det() const;
  // In the product A * B, B acts on a point first: (A * B) p = A (B p).
  AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
  AcGeMatrix3d& preMultBy(const AcGeMatrix3d& left);   // this = left * this
  AcGeMatrix3d& postMultBy(const AcGeMatrix3d& right); // this = this * right
  bool isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol = AcGeContext::gTol) const;
  // Column 3 of the top three rows, the offset the transform adds to every point.
  AcGeVector3d translationPart() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
  static const AcGeMatrix3d kIdentity;
  // Indexed [row][column]; the builders here keep row 3 as 0 0 0 1.
  double entry[4][4];
};

// An extents box; empty at construction.
class SIMACAD_API AcDbExtents {
 public:
  AcDbExtents();
  // The corners are not checked; a min above max in x makes the box read as empty.
  AcDbExtents(const AcGePoint3d& min, const AcGePoint3d& max) : min_(min), max_(max) {}
  void addPoint(const AcGePoint3d& p);
  void addExt(const AcDbExtents& e);
  // True while min x exceeds max x.
  bool isEmpty() const;
  const AcGePoint3d& minPoint() const { return min_; }
  const AcGePoint3d& maxPoint() const { return max_; }

 private:
  AcGePoint3d min_, max_;
};
