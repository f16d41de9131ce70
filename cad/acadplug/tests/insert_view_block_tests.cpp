/*
 * Tests CInsertViewBlock against the simulated host. Run picks its path by drawingKind first, then
 * by InSertType (current or new document), then by CreateType. InsertDrawing reads a .dwg or .dxf
 * into a block named after the file and drags one reference of it into model space. CreateView2D
 * and CreateView3D import a model file instead. Each test writes its files through the AcadTest
 * fixture, queues answers for the insertion-point prompt, and then checks model space, the block
 * table, the printed text and the recorded simulator calls.
 */
#include "cad/acadplug/insert_view_block.h"

#include <filesystem>

#include "cad/acadplug/insert_idle.h"
#include "cad/acadplug/tests/acad_fixture.h"

namespace {

using acadsim::PointAnswer;

// Helpers over the simulated database. This writeDwg writes two lines, one on layer Outline and
// one on layer 0, so a block made from it holds two entities.
class Dispatcher : public AcadTest {
 protected:
  std::wstring writeDwg(const std::wstring& name) {
    return write(name, "KVXDWG 1\nlayer Outline\nline Outline 0 0 0 10 0 0\nline 0 0 0 0 0 5 0\n");
  }
  // Calls Run and drops its result, for rows that check only the effects.
  static int run(CInsertViewBlock& request) {
    request.Run();
    return 0;
  }
  // The table is closed before returning, so the next call or insert does not find it still open
  // for read.
  static bool hasBlock(const wchar_t* name) {
    AcDbBlockTable* table = nullptr;
    db()->getBlockTable(table, AcDb::kForRead);
    bool has = table->has(name);
    table->close();
    return has;
  }
  // The one block reference of model space, its block's name and position.
  static bool onlyReference(std::wstring& block, AcGePoint3d& position) {
    // False unless model space holds exactly one entity and that entity opens as a block
    // reference. If the block record does not open, block is left as the caller passed it.
    auto ids = entitiesOf();
    if (ids.size() != 1) return false;
    AcDbBlockReference* r = nullptr;
    if (acdbOpenObject(r, ids[0], AcDb::kForRead) != Acad::eOk) return false;
    position = r->position();
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, r->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
      block = record->name();
      record->close();
    }
    r->close();
    return true;
  }
  // The result of acedGetVar is not checked, so a failed read returns whatever rb held.
  static short dynMode() {
    resbuf rb;
    acedGetVar(L"DYNMODE", &rb);
    return rb.resval.rint;
  }
};

// Names keep only the text after the last backslash, without its extension. An eight-character
// stem stays whole, while stems of nine characters ("abcdefghi", or the nine-character Chinese
// name) are cut to seven. In each row the point (20,30,0) is picked, the block holds both lines,
// and the file is kept.
TEST_F(Dispatcher, DrawingBecomesABlockNamedAfterTheFile) {
  struct Case {
    std::wstring file;
    std::wstring block;
  } cases[] = {
      {L"abcdefgh.dwg", L"abcdefgh"},
      {L"abcdefghi.dwg", L"abcdefg"},
      {L"dir.x\\a.b.dwg", L"a.b"},
      {L"零件图纸一二三四五.dwg", L"零件图纸一二三"},
  };
  for (const auto& c : cases) {
    acadsim::reset();
    std::wstring path = writeDwg(c.file);
    CInsertViewBlock request(1, path);
    request.drawingKind = 1;
    acadsim::queuePointAnswer(PointAnswer::pick({20, 30, 0}));
    EXPECT_EQ(request.InsertDrawing(), 1);
    std::wstring block;
    AcGePoint3d at;
    ASSERT_TRUE(onlyReference(block, at));
    EXPECT_EQ(block, c.block);
    expectPoint(at, 20, 30, 0);
    // The two entities are the two lines that writeDwg writes.
    EXPECT_EQ(entitiesOf(c.block.c_str()).size(), 2u);
    EXPECT_TRUE(exists(path));  // a drawing stays where it was downloaded
    EXPECT_EQ(acadsim::printed(), L"\ninsert ok\n");
  }
}

// The LAYER table defines "Hidden", and the single LINE runs from (1,2,0) to (4,6,0) on it. Group
// codes 10/20/30 hold the start point and 11/21/31 the end point.
TEST_F(Dispatcher, DxfDrawingsAreReadAsExchangeFiles) {
  std::wstring path = write(L"part.DXF",
                            "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nHidden\n0\nENDTAB\n0\nENDSEC\n"
                            "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nHidden\n10\n1\n20\n2\n30\n0\n11\n4\n21\n6\n31\n0\n"
                            "0\nENDSEC\n0\nEOF\n");
  CInsertViewBlock request(1, path);
  request.drawingKind = 2;
  acadsim::queuePointAnswer(PointAnswer::pick({0, 0, 0}));
  // drawingKind 2 sends the file through AcDbDatabase::dxfIn. The block takes the stem "part", and
  // the line keeps its layer and end point.
  EXPECT_EQ(request.InsertDrawing(), 1);
  auto lines = entitiesOf(L"part");
  ASSERT_EQ(lines.size(), 1u);
  AcDbLine* line = nullptr;
  ASSERT_EQ(acdbOpenObject(line, lines[0], AcDb::kForRead), Acad::eOk);
  expectPoint(line->endPoint(), 4, 6, 0);
  EXPECT_EQ(line->layer(), L"Hidden");
  line->close();
  EXPECT_TRUE(acadsim::called("AcDbDatabase::dxfIn"));
}

// Drawings always go through readDwgFile, whatever CreateType holds. For a model file, CreateType
// 1 drags with AcEdJig and 0 with acedDragGen. InSertType 1 ends with a second document open.
TEST_F(Dispatcher, RunChoosesByDrawingKindThenInsertType) {
  struct Case {
    int drawingKind, insertType, createType;
    int documents;  // afterwards
    const char* call;
  } cases[] = {
      {1, 1, 0, 2, "AcDbDatabase::readDwgFile"},
      {1, 1, 1, 2, "AcDbDatabase::readDwgFile"},  // a drawing ignores CreateType
      {1, 0, 1, 1, "AcDbDatabase::readDwgFile"},
      {0, 1, 1, 2, "AcEdJig::drag"},
      {0, 0, 1, 1, "AcEdJig::drag"},
      {0, 0, 0, 1, "acedDragGen"},
  };
  for (const auto& c : cases) {
    acadsim::reset();
    // writeSat's one entry is passed as it stands. Drawing rows get a .dwg instead.
    std::wstring path = c.drawingKind ? writeDwg(L"d.dwg") : writeSat(L"p.sat", {{0, 0, 0, 1, 1, 1}});
    CInsertViewBlock request(1, path);
    request.drawingKind = c.drawingKind;
    request.InSertType = c.insertType;
    request.CreateType = c.createType;
    acadsim::queuePointAnswer(PointAnswer::pick({1, 1, 0}));
    run(request);
    EXPECT_EQ(acDocManagerPtr()->documentCount(), c.documents) << c.drawingKind << c.insertType << c.createType;
    EXPECT_TRUE(acadsim::called(c.call)) << c.call;
    // Every path releases any lock it took on the current document.
    EXPECT_EQ(acDocManagerPtr()->curDocument()->lockCount(), 0);
  }
}

// With no document open, InsertDrawing makes one. The printed text is only the success line, with
// no error.
TEST_F(Dispatcher, WithoutADocumentANewDrawingIsMadeSilently) {
  acadsim::closeAllDocuments();
  CInsertViewBlock request(1, writeDwg(L"d.dwg"));
  request.drawingKind = 1;
  acadsim::queuePointAnswer(PointAnswer::pick({0, 0, 0}));
  EXPECT_EQ(request.InsertDrawing(), 1);
  EXPECT_EQ(acDocManagerPtr()->documentCount(), 1);
  EXPECT_EQ(acadsim::printed(), L"\ninsert ok\n");
}

// When no document can be made, each call returns 0 and the file stays. The drawing row and the
// CreateType 1 row print a second line after the error; the CreateType 0 row prints the error
// alone.
TEST_F(Dispatcher, ANewDrawingThatCannotBeMadeStopsTheInsert) {
  struct Case {
    int drawingKind, createType;
    std::wstring printed;
  } cases[] = {
      {1, 0, L"\nERROR To Create Doc!\n\n新建文件失败！"},
      {0, 1, L"\nERROR To Create Doc!\n\n新建文件失败！"},
      {0, 0, L"\nERROR To Create Doc!\n"},
  };
  for (const auto& c : cases) {
    acadsim::reset();
    acadsim::closeAllDocuments();
    acadsim::setCanCreateDocument(false);
    CInsertViewBlock request(1, writeSat(L"p.sat", {{0, 0, 0, 1, 1, 1}}));
    request.drawingKind = c.drawingKind;
    request.InSertType = 1;
    request.CreateType = c.createType;
    // Drawing rows go through InsertDrawing. The model rows call InsertIntoNew directly, with
    // InSertType 1 in every row.
    EXPECT_EQ(c.drawingKind ? request.InsertDrawing() : request.InsertIntoNew(), 0);
    EXPECT_EQ(acadsim::printed(), c.printed);
    EXPECT_TRUE(exists(L"D:\\p.sat"));
  }
}

// Three refusals. A missing file prints its path and makes no block. drawingKind 3 is neither 1
// nor 2, so it returns 0. When the simulated AcDbDatabase::insert fails, "Insert failed" is
// printed and neither block "d" nor any model-space entity remains.
TEST_F(Dispatcher, UnreadableDrawingAndRefusedInsertLeaveTheDrawingAlone) {
  CInsertViewBlock missing(1, L"D:\\none.dwg");
  missing.drawingKind = 1;
  EXPECT_EQ(missing.InsertDrawing(), 0);
  EXPECT_EQ(acadsim::printed(), L"\nThe file D:\\none.dwg cannot be opend");
  EXPECT_FALSE(hasBlock(L"none"));

  CInsertViewBlock other(1, writeDwg(L"d.dwg"));
  other.drawingKind = 3;
  EXPECT_EQ(other.InsertDrawing(), 0);

  // The database refuses the insert.
  acadsim::simulation().failCall("AcDbDatabase::insert", 1);
  CInsertViewBlock refused(1, writeDwg(L"d.dwg"));
  refused.drawingKind = 1;
  EXPECT_EQ(refused.InsertDrawing(), 0);
  EXPECT_NE(acadsim::printed().find(L"Insert failed"), std::wstring::npos);
  EXPECT_FALSE(hasBlock(L"d"));
  EXPECT_TRUE(entitiesOf().empty());
}

// A drawing whose block name is in the drawing already: the same drawing
// again places another reference of its block; another drawing whose name
// has the same first seven characters, or a block of the user's own of that
// name, leaves that block as it is and gets a block of its own.
TEST_F(Dispatcher, ADrawingWhoseBlockNameIsTakenGetsItsOwnBlock) {
  // The user's own block "d", one line.
  {
    // A block of the user's own, named "d", holding one line. It is built before any insert, so
    // "d.dwg" has to work around it.
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    // Once add succeeds, the database holds the record, so the record is closed below rather than
    // deleted. The line is handled the same way after appendAcDbEntity.
    auto* own = new AcDbBlockTableRecord();
    own->setName(L"d");
    ASSERT_EQ(table->add(own), Acad::eOk);
    table->close();
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 1));
    own->appendAcDbEntity(line);
    line->close();
    own->close();
  }
  // Both stems are longer than eight characters and share their first seven, "GB_T_57". The screw
  // drawing holds one line, and the bolt drawing holds two.
  const std::wstring bolt = writeDwg(L"GB_T_5782_M8x40.dwg");
  const std::wstring screw = write(L"GB_T_5783_M8x40.dwg", "KVXDWG 1\nline 0 0 0 0 20 0 0\n");
  const std::wstring mine = writeDwg(L"d.dwg");
  // Expected sequence: the bolt makes GB_T_57 and reuses it; the screw gets GB_T_57_2 and reuses
  // that; the user's "d" forces d_2; the bolt again finds GB_T_57. No third suffix is made.
  struct Insertion {
    std::wstring path;
    std::wstring block;  // the block referenced
  } insertions[] = {{bolt, L"GB_T_57"}, {bolt, L"GB_T_57"}, {screw, L"GB_T_57_2"},
                    {screw, L"GB_T_57_2"}, {mine, L"d_2"}, {bolt, L"GB_T_57"}};
  std::vector<std::wstring> referenced;
  for (const auto& insertion : insertions) {
    CInsertViewBlock request(1, insertion.path);
    request.drawingKind = 1;
    acadsim::queuePointAnswer(PointAnswer::pick({0, 0, 0}));
    EXPECT_EQ(request.InsertDrawing(), 1) << platform::base::wideToUtf8(insertion.path);
    const auto references = entitiesOf();
    ASSERT_FALSE(references.empty());
    AcDbBlockReference* reference = nullptr;
    // The last id in entitiesOf() is taken as the reference that this round placed.
    ASSERT_EQ(acdbOpenObject(reference, references.back(), AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* record = nullptr;
    ASSERT_EQ(acdbOpenObject(record, reference->blockTableRecord(), AcDb::kForRead), Acad::eOk);
    referenced.push_back(record->name());
    record->close();
    reference->close();
  }
  std::vector<std::wstring> expected;
  for (const auto& insertion : insertions) expected.push_back(insertion.block);
  EXPECT_EQ(referenced, expected);
  EXPECT_EQ(acadsim::printed().find(L"Insert failed"), std::wstring::npos);
  // Each block holds its own drawing; the user's block is as it was.
  EXPECT_EQ(entitiesOf(L"GB_T_57").size(), 2u);
  // The counts show that each block holds its own drawing: two lines from the bolt, one from the
  // screw, the user's one line in "d", and two in d_2.
  EXPECT_EQ(entitiesOf(L"GB_T_57_2").size(), 1u);
  EXPECT_EQ(entitiesOf(L"d").size(), 1u);
  EXPECT_EQ(entitiesOf(L"d_2").size(), 2u);
  EXPECT_FALSE(hasBlock(L"GB_T_57_3"));
}

// Two empty answers repeat the prompt, and the cancel ends the insert, which returns 0. The prompt
// is shown three times, with one notice printed per empty answer. The reference is removed, but
// the block definition stays.
TEST_F(Dispatcher, EmptyAnswerRepeatsThePromptAndCancelDeletesTheReferences) {
  CInsertViewBlock request(1, writeDwg(L"d.dwg"));
  request.drawingKind = 1;
  acadsim::queuePointAnswer(PointAnswer::empty());
  acadsim::queuePointAnswer(PointAnswer::empty());
  acadsim::queuePointAnswer(PointAnswer::cancel());
  // -1 is a value InsertIdle is not given here, so the check below passes only if the hook ran.
  int idle = -1;
  // The hook runs at each point prompt. It shows that InsertIdle is 0 while the prompt is out and
  // back to 1 after the cancel.
  acadsim::setPointPromptHook([&] { idle = InsertIdle; });
  EXPECT_EQ(request.InsertDrawing(), 0);
  EXPECT_EQ(idle, 0);
  EXPECT_EQ(InsertIdle, 1);
  EXPECT_EQ(acadsim::prompts(), std::vector<std::wstring>(3, L"\n选择插入点:"));
  EXPECT_EQ(acadsim::printed(), L"\ninsert ok\n选择无效选择无效");
  EXPECT_EQ(entitiesOf(), std::vector<AcDbObjectId>{});
  EXPECT_TRUE(hasBlock(L"d"));  // the definition stays
}

// Each row gives DYNMODE before the insert, any value set during the drag, and the value after.
// Untouched, 0, 1 and 2 come back as they were. Turning it from 1 to 0 during the drag keeps 0.
TEST_F(Dispatcher, DynModeIsRestoredOnlyWhenTheUserLeftItOn) {
  struct Case {
    short before;
    short duringDrag;  // -1: the user does not touch it
    short after;
  } cases[] = {{0, -1, 0}, {0, 0, 0}, {1, -1, 1}, {1, 0, 0}, {2, -1, 2}};
  for (const auto& c : cases) {
    acadsim::reset();
    acadsim::setSysVarShort(L"DYNMODE", c.before);
    if (c.duringDrag >= 0)
      acadsim::setPointPromptHook([&] { acadsim::setSysVarShort(L"DYNMODE", c.duringDrag); });
    CInsertViewBlock request(1, writeDwg(L"d.dwg"));
    request.drawingKind = 1;
    acadsim::queuePointAnswer(PointAnswer::pick({0, 0, 0}));
    EXPECT_EQ(request.InsertDrawing(), 1);
    EXPECT_EQ(dynMode(), c.after) << c.before << " " << c.duringDrag;
  }
}

TEST_F(Dispatcher, TheFinalMoveUsesWorldCoordinatesLikeThePreview) {
  // The UCS is shifted by (100,0,10). The point (5,5,0), picked in the UCS, becomes (105,5,10) in
  // world coordinates for both the drag preview and the final position.
  acadsim::setUcs(AcGeMatrix3d::translation({100, 0, 10}));
  CInsertViewBlock request(1, writeDwg(L"d.dwg"));
  request.drawingKind = 1;
  acadsim::queuePointAnswer(PointAnswer::pick({5, 5, 0}));
  EXPECT_EQ(request.InsertDrawing(), 1);
  std::wstring block;
  AcGePoint3d at;
  ASSERT_TRUE(onlyReference(block, at));
  expectPoint(at, 105, 5, 10);
  EXPECT_TRUE(acadsim::called("drag preview", {{"translation", {105.0, 5.0, 10.0}}}));
  // Redraws with modes 2 and 1 and a call to SetForegroundWindow are recorded; their order is not
  // checked.
  EXPECT_TRUE(acadsim::called("acedRedraw", {{"mode", 2}}));
  EXPECT_TRUE(acadsim::called("acedRedraw", {{"mode", 1}}));
  EXPECT_TRUE(acadsim::called("MainWindow::SetForegroundWindow"));
}

TEST_F(Dispatcher, ThreeDimensionalInsertGoesToTheModelTabAndHoldsTheLock) {
  // With TILEMODE at 0 the drawing starts on a layout tab. The 3D insert then has to switch to the
  // Model layout and call acedMspace, and it holds one document lock while the prompt is out.
  resbuf paper;
  paper.restype = RTSHORT;
  paper.resval.rint = 0;
  ASSERT_EQ(acedSetVar(L"TILEMODE", &paper), RTNORM);
  CInsertViewBlock request(1, writeSat(L"p.sat", {{0, 0, 0, 1, 1, 1}}));
  request.CreateType = 1;
  int locks = -1;
  acadsim::setPointPromptHook([&] { locks = acDocManagerPtr()->curDocument()->lockCount(); });
  acadsim::queuePointAnswer(PointAnswer::pick({3, 0, 0}));
  EXPECT_EQ(request.InsertIntoCurrent(), 1);
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(acDocManagerPtr()->curDocument()->lockCount(), 0);
  EXPECT_EQ(db()->simCurrentLayout(), L"Model");
  EXPECT_TRUE(acadsim::called("AcDbLayoutManager::setCurrentLayout", {{"name", "model"}}));
  EXPECT_TRUE(acadsim::called("acedMspace"));
  EXPECT_EQ(entitiesOf().size(), 1u);
}

TEST_F(Dispatcher, ThreeDimensionalInsertWithoutADocumentOrWithAnotherKind) {
  acadsim::closeAllDocuments();
  // The file at D:\p.sat is never written. With no document open, CreateView3D fails first, with a
  // trace, and CreateView2D also returns 0.
  CInsertViewBlock request(1, L"D:\\p.sat");
  EXPECT_EQ(request.CreateView3D(), 0);
  EXPECT_TRUE(traced("CInsertViewBlock::CreateView3D failed 1"));
  EXPECT_EQ(request.CreateView2D(), 0);
  acadsim::reset();
  // Kind 3 makes both views fail on a file that does exist. The printed text holds a single
  // failure message for the two calls, and the file stays.
  CInsertViewBlock none(3, writeSat(L"p.sat", {{0, 0, 0, 1, 1, 1}}));
  EXPECT_EQ(none.CreateView3D(), 0);
  EXPECT_EQ(none.CreateView2D(), 0);
  EXPECT_EQ(acadsim::printed(), L"\n插入文件失败！");
  EXPECT_TRUE(exists(L"D:\\p.sat"));
}

// A successful 2D import prompts once and deletes the model file, unlike a drawing (compare the
// DrawingBecomesABlockNamedAfterTheFile test). A missing file returns 0 and prints the failure
// message.
TEST_F(Dispatcher, TwoDimensionalInsertImportsTheBodiesThenDrags) {
  CInsertViewBlock request(1, writeSat(L"p.sat", {{0, 0, 0, 1, 1, 1}}));
  acadsim::queuePointAnswer(PointAnswer::pick({0, 0, 0}));
  EXPECT_EQ(request.CreateView2D(), 1);
  EXPECT_EQ(acadsim::prompts(), std::vector<std::wstring>{L"\n选择插入点:"});
  EXPECT_FALSE(exists(L"D:\\p.sat"));

  CInsertViewBlock missing(1, L"D:\\gone.sat");
  EXPECT_EQ(missing.CreateView2D(), 0);
  EXPECT_EQ(acadsim::printed(), L"\n插入文件失败！");
}

}  // namespace

namespace {

// Each row gives kind, drawingKind and createType for one sample. Model files end up in the
// anonymous block *U1, and drawings in a block named after the file. Model space always holds one
// reference.
TEST_F(Dispatcher, TheSampleFilesInsert) {
  struct Case {
    std::string file;
    int kind, drawingKind, createType;
    const wchar_t* block;
    size_t entities;
  } cases[] = {
      {"flange.sat", 1, 0, 1, L"*U1", 3},
      {"assembly.xml", 2, 0, 1, L"*U1", 2},
      {"bracket.dwg", 1, 1, 0, L"bracket", 5},
      {"bracket.dxf", 1, 2, 0, L"bracket", 2},
  };
  for (const auto& c : cases) {
    acadsim::reset();
    // The samples are copied into the fixture's directory again after each reset, overwriting any
    // earlier copies, so every row starts with its sample in place.
    std::filesystem::copy(kvxtest::sourcePath("platform/cad/acad/samples"), dir_.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    CInsertViewBlock request(c.kind, L"D:\\" + platform::base::utf8ToWide(c.file));
    request.drawingKind = c.drawingKind;
    request.CreateType = c.createType;
    acadsim::queuePointAnswer(PointAnswer::pick({0, 0, 0}));
    request.Run();
    EXPECT_EQ(entitiesOf(c.block).size(), c.entities) << c.file;
    EXPECT_EQ(entitiesOf().size(), 1u) << c.file;
  }
}

}  // namespace
