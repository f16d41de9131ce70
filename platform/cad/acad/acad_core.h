// The simulated AutoCAD: the basic types that every part of its programming
// interface shares. Status codes, open modes, object ids, id arrays, and the
// ADS result buffers, names and matrices of the editor functions.
//
// The numbering of the status codes is the simulation's own; the add-in only
// compares them with eOk and passes them on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/kvx_export.h"

#define SIMACAD_API KVX_EXPORT

using ACHAR = wchar_t;

namespace Acad {
enum ErrorStatus : int {
  eOk = 0,
  eNotImplementedYet = 1,
  eNotApplicable = 2,
  eInvalidInput = 3,
  eOutOfMemory = 6,
  eInvalidOpenState = 8,
  eNoDatabase = 15,
  eKeyNotFound = 20,
  eDuplicateKey = 21,
  eInvalidKey = 22,
  eDuplicateRecordName = 23,
  eNullObjectId = 24,
  eNotInDatabase = 25,
  eAlreadyInDb = 27,
  eWasErased = 30,
  eWasOpenForRead = 31,
  eWasOpenForWrite = 32,
  eNotOpenForWrite = 33,
  eWasNotOpenForWrite = 34,
  eInvalidExtents = 40,
  eFileNotFound = 50,
  eBadDwgFile = 51,
  eBadDxfFile = 52,
  eCannotBeErasedByCaller = 60,
  eLockViolation = 61,
  eNoDocument = 62,
  eInvalidLayout = 63,
  eCommandWasInProgress = 64,
  eFailed = 99,  // a failure scripted by a test
};
}  // namespace Acad

namespace AcDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
}

// AcArray: a growable array with the operations the add-in uses. The growth
// length is kept only as a number.
template <class T>
class AcArray {
 public:
  AcArray() = default;
  AcArray(int /*physicalLength*/, int growLength) : grow_(growLength) {}
  int length() const { return static_cast<int>(items_.size()); }
  int logicalLength() const { return length(); }
  bool isEmpty() const { return items_.empty(); }
  AcArray& append(const T& value) {
    items_.push_back(value);
    return *this;
  }
  AcArray& append(const AcArray& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    return *this;
  }
  T& at(int i) { return items_.at(static_cast<size_t>(i)); }
  const T& at(int i) const { return items_.at(static_cast<size_t>(i)); }
  T& operator[](int i) { return items_[static_cast<size_t>(i)]; }
  const T& operator[](int i) const { return items_[static_cast<size_t>(i)]; }
  bool contains(const T& value) const {
    for (const T& v : items_)
      if (v == value) return true;
    return false;
  }
  AcArray& removeAll() {
    items_.clear();
    return *this;
  }
  AcArray& setLogicalLength(int n) {
    items_.resize(static_cast<size_t>(n));
    return *this;
  }
  int growLength() const { return grow_; }
  AcArray& setGrowLength(int n) {
    grow_ = n;
    return *this;
  }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T> items_;
  int grow_ = 8;
};

// An object id: a number that names one object of one database for the life
// of the process. The null id is 0.
class AcDbObjectId {
 public:
  AcDbObjectId() = default;
  static AcDbObjectId fromValue(uint64_t v) {
    AcDbObjectId id;
    id.value_ = v;
    return id;
  }
  bool isNull() const { return value_ == 0; }
  uint64_t value() const { return value_; }
  void setNull() { value_ = 0; }
  friend bool operator==(const AcDbObjectId& a, const AcDbObjectId& b) { return a.value_ == b.value_; }
  friend bool operator<(const AcDbObjectId& a, const AcDbObjectId& b) { return a.value_ < b.value_; }
  SIMACAD_API static const AcDbObjectId kNull;

 private:
  uint64_t value_ = 0;
};

using AcDbObjectIdArray = AcArray<AcDbObjectId>;
using AcDbVoidPtrArray = AcArray<void*>;

// ---- ADS ------------------------------------------------------------------
// Result codes of the editor functions and type codes of result buffers.
constexpr int RTNONE = 5000;
constexpr int RTREAL = 5001;
constexpr int RTPOINT = 5002;
constexpr int RTSHORT = 5003;
constexpr int RTSTR = 5005;
constexpr int RT3DPOINT = 5009;
constexpr int RTNORM = 5100;
constexpr int RTERROR = -5001;
constexpr int RTCAN = -5002;
constexpr int RTREJ = -5003;

using ads_real = double;
using ads_point = ads_real[3];
using ads_matrix = ads_real[4][4];
// An entity name or a selection-set name.
using ads_name = int64_t[2];

union ads_u_val {
  ads_real rreal;
  ads_real rpoint[3];
  short rint;
  ACHAR* rstring;
  int32_t rlong;
};

struct resbuf {
  resbuf* rbnext = nullptr;
  short restype = 0;
  ads_u_val resval{};
};

