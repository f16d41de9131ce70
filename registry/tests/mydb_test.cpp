// MyDB, the SQLite wrapper of setupledger, and its file and folder makers.
#include "registry/setupledger/mydb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
namespace pb = platform::base;

namespace {

// Drive Q: is a temporary folder for the length of a test.
class MyDBTest : public ::testing::Test {
 protected:
  void SetUp() override { pb::setDriveRoot(L'Q', dir_.str()); }
  void TearDown() override { pb::setDriveRoot(L'Q', ""); }

  kvxtest::TempDir dir_;
};

DbRowSet query(MyDB& db, const char16_t* sql, int expected = kDbOk) {
  DbRowSet rows;
  EXPECT_EQ(db.query(sql, rows), expected) << Utf16ToAnsi(sql);
  return rows;
}

TEST_F(MyDBTest, FailedOpenIsReportedAndLeavesNoConnection) {
  MyDB db;
  EXPECT_EQ(db.open(), kDbFailed);  // no path
  db.set_path(u"Q:\\missing folder\\a.db3");
  EXPECT_EQ(db.open(), kDbFailed);
  EXPECT_FALSE(db.is_open());
  EXPECT_EQ(db.exec(u"create table t(a)"), kDbNotOpen);
  DbRowSet rows;
  EXPECT_EQ(db.query(u"select 1", rows), kDbNotOpen);
  EXPECT_TRUE(rows.empty());
  EXPECT_FALSE(fs::exists(dir_.path() / "missing folder"));
}

TEST_F(MyDBTest, ExecAndQueryResults) {
  MyDB db;
  db.set_path(u"Q:\\a.db3");
  ASSERT_EQ(db.exec(u"create table t(i integer, r real, s text, n text, b blob)"), kDbOk);
  EXPECT_TRUE(db.is_open());
  ASSERT_EQ(db.exec(u"insert into t values(42, 2.5, 'x', null, x'0102')"), kDbOk);

  // exec: a statement that yields a row is not one that "returns nothing".
  EXPECT_EQ(db.exec(u"select * from t"), kDbFailed);
  EXPECT_EQ(db.exec(u"update t set i=1 where i=7"), kDbOk);
  EXPECT_EQ(db.exec(u"not sql"), kDbFailed);

  // query: numbers as text, NULL and BLOB columns left out.
  DbRowSet rows = query(db, u"select * from t");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (DbRow{{u"i", u"42"}, {u"r", u"2.500000"}, {u"s", u"x"}}));

  // A statement without result columns is not stepped: nothing changes.
  rows = query(db, u"update t set i=5");
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(query(db, u"select i from t")[0].at(u"i"), u"42");

  // Rows already in the set stay.
  DbRowSet both = query(db, u"select s from t");
  ASSERT_EQ(db.query(u"select s from t", both), kDbOk);
  EXPECT_EQ(both.size(), 2u);

  EXPECT_EQ(db.query(u"select * from nowhere", rows), kDbFailed);
}

TEST_F(MyDBTest, BoundValuesAreStoredExactly) {
  MyDB db;
  db.set_path(u"Q:\\a.db3");
  ASSERT_EQ(db.exec(u"create table t(k text, v integer)"), kDbOk);
  const std::u16string tricky = u"it's \"quoted\" 100% a_b'); drop table t; --";
  ASSERT_EQ(db.exec(u"insert into t values(?, ?)", {tricky, -17}), kDbOk);
  DbRowSet rows;
  ASSERT_EQ(db.query(u"select k, v from t where k=?", rows, {tricky}), kDbOk);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at(u"k"), tricky);
  EXPECT_EQ(rows[0].at(u"v"), u"-17");
  // More values than parameters is a failed statement.
  EXPECT_EQ(db.exec(u"insert into t values(?, 1)", {u"a", 2}), kDbFailed);
}

TEST_F(MyDBTest, StepErrorAfterRowsIsAFailedQueryThatKeepsTheRows) {
  MyDB db;
  db.set_path(u"Q:\\a.db3");
  ASSERT_EQ(db.exec(u"create table t(v integer)"), kDbOk);
  ASSERT_EQ(db.exec(u"insert into t values(1), (-9223372036854775807 - 1)"), kDbOk);
  DbRowSet rows;
  // abs() of the smallest integer overflows on the second row (rowid order).
  EXPECT_EQ(db.query(u"select abs(v) as a from t", rows), kDbFailed);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at(u"a"), u"1");
}

TEST_F(MyDBTest, KeysAndRekey) {
  MyDB db;
  db.set_path(u"Q:\\a.db3");
  // An empty-to-empty rekey is a plain reopen.
  EXPECT_EQ(db.rekey(u"", u""), kDbOk);
  EXPECT_TRUE(db.is_open());
  EXPECT_EQ(db.exec(u"create table t(a)"), kDbOk);
  // This SQLite cannot encrypt: a new key is refused and the old one kept.
  EXPECT_EQ(db.rekey(u"", u"secret"), kDbRekeyRefused);
  EXPECT_TRUE(db.key.empty());
  // A file with a key cannot be opened as a plain one.
  MyDB keyed;
  keyed.set_path(u"Q:\\a.db3");
  keyed.key = u"secret";
  EXPECT_EQ(keyed.open(), kDbNotOpen);
  EXPECT_FALSE(keyed.is_open());
}

TEST_F(MyDBTest, CreateFileWithFolders) {
  EXPECT_EQ(CreateFileWithFolders("Q:\\one\\two\\three.db3"), 0);
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / "one/two/three.db3"));
  EXPECT_EQ(fs::file_size(dir_.path() / "one/two/three.db3"), 0u);

  std::ofstream(dir_.path() / "kept.db3") << "content";
  EXPECT_EQ(CreateFileWithFolders("Q:\\kept.db3"), kFileExists);
  EXPECT_EQ(fs::file_size(dir_.path() / "kept.db3"), 7u);

  for (const char* refused : {"Q:x", "Q:\\folder\\", "QQ\\folder\\a.db3", "relative.db3"}) {
    EXPECT_EQ(CreateFileWithFolders(refused), kPathRefused) << refused;
  }
  EXPECT_EQ(CreateFileWithFolders(nullptr), kPathRefused);

  // A folder that cannot be made: a file stands in its place.
  std::ofstream(dir_.path() / "blocker") << "x";
  EXPECT_EQ(CreateFileWithFolders("Q:\\blocker\\sub\\a.db3"), kPathRefused);

  EXPECT_TRUE(MakeFolderTree("Q:\\made\\with\\trailing\\\\"));
  EXPECT_TRUE(fs::is_directory(dir_.path() / "made/with/trailing"));
  EXPECT_FALSE(MakeFolderTree(""));
  EXPECT_EQ(MakeDriveFolderPath("QX\\a"), kPathRefused);
  EXPECT_EQ(MakeDriveFolderPath("Q:\\made\\again"), 0);
}

// Paths are split by characters: "乗" is 0x81 0x5C in GBK, its second byte
// the byte of '\'; and '/' separates folders as '\' does.
TEST_F(MyDBTest, FoldersAreSplitByCharactersNotBytes) {
  const std::string trail = pb::utf8ToGbk("乗");
  EXPECT_EQ(CreateFileWithFolders(("Q:\\" + trail + "\\" + trail).c_str()), 0);
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / "乗" / "乗"));
  EXPECT_TRUE(MakeFolderTree("Q:\\d\\" + trail + "\\" + trail + "\\sub"));
  EXPECT_TRUE(fs::is_directory(dir_.path() / "d" / "乗" / "乗" / "sub"));
  EXPECT_EQ(CreateFileWithFolders("Q:\\s1/s2/a.db3"), 0);
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / "s1" / "s2" / "a.db3"));
}

}  // namespace
