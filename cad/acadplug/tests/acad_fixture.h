// A fresh simulated AutoCAD for each test, a temporary folder as drive D:,
// captured traces, and checks that the code under test left no object open
// and broke no rule of the object protocol.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/cad/acad/acadsim.h"
#include "platform/cad/acad/acdb.h"
#include "platform/cad/acad/aced.h"
#include "tests/support/testsupport.h"

class AcadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    acadsim::reset();
    platform::base::setDriveRoot(L'D', dir_.str());
    platform::base::setTraceSink([this](const std::string& line) { traces_.push_back(line); });
  }
  void TearDown() override {
    platform::base::setTraceSink({});
    EXPECT_EQ(acadsim::openObjects(), std::vector<std::string>{});
    EXPECT_EQ(acadsim::misuses(), std::vector<std::string>{});
  }

  // Writes a file on drive D: and gives its Windows path.
  std::wstring write(const std::wstring& name, const std::string& bytes) {
    std::wstring path = L"D:\\" + name;
    platform::base::createFolderTree(platform::base::folderOf(path));
    EXPECT_TRUE(platform::base::writeFileAtomically(path, bytes));
    return path;
  }
  // An ACIS file with one box body per entry of `boxes` (min x, y, z, max x, y, z).
  std::wstring writeSat(const std::wstring& name, const std::vector<std::vector<double>>& boxes) {
    std::string text = "KVXSAT 1\n";
    int n = 0;
    for (const auto& b : boxes) {
      text += "body b" + std::to_string(++n);
      std::ostringstream numbers;
      numbers.precision(17);  // every value read back as written
      for (double v : b) numbers << " " << v;
      text += numbers.str();
      text += "\n";
    }
    return write(name, text);
  }
  static bool exists(const std::wstring& path) { return platform::base::fileExists(path); }

  static AcDbDatabase* db() { return acdbHostApplicationServices()->workingDatabase(); }

  // A new closed entity in model space.
  static AcDbObjectId addBox(const AcGePoint3d& min, const AcGePoint3d& max) {
    AcDbBlockTable* table = nullptr;
    db()->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    table->close();
    auto* body = new AcDbBody(min, max);
    AcDbObjectId id;
    space->appendAcDbEntity(id, body);
    body->close();
    space->close();
    return id;
  }

  // The extents of an entity by id.
  static AcDbExtents extentsOf(AcDbObjectId id) {
    AcDbEntity* e = nullptr;
    AcDbExtents ext;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) == Acad::eOk) {
      e->getGeomExtents(ext);
      e->close();
    }
    return ext;
  }

  // The ids of the live entities of a block (model space by default).
  static std::vector<AcDbObjectId> entitiesOf(const wchar_t* block = ACDB_MODEL_SPACE) {
    std::vector<AcDbObjectId> out;
    AcDbBlockTable* table = nullptr;
    db()->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* record = nullptr;
    if (table->getAt(block, record, AcDb::kForRead) == Acad::eOk) {
      AcDbBlockTableRecordIterator* raw = nullptr;
      record->newIterator(raw);
      for (; !raw->done(); raw->step()) {
        AcDbObjectId id;
        raw->getEntityId(id);
        out.push_back(id);
      }
      delete raw;
      record->close();
    }
    table->close();
    return out;
  }

  static std::string printedUtf8() { return platform::base::wideToUtf8(acadsim::printed()); }

  bool traced(const std::string& text) const {
    for (const auto& t : traces_)
      if (t.find(text) != std::string::npos) return true;
    return false;
  }

  kvxtest::TempDir dir_;
  std::vector<std::string> traces_;
};

inline void expectPoint(const AcGePoint3d& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
}
