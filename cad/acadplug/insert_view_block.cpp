#include "cad/acadplug/insert_view_block.h"

#include <memory>

#include "cad/acadplug/acad_utils.h"
#include "cad/acadplug/entity_transform.h"
#include "cad/acadplug/insert_idle.h"
#include "crypto/cipherold/md5.h"
#include "platform/base/files.h"
#include "platform/base/trace.h"

CInsertViewBlock::CInsertViewBlock(int kind, std::wstring path) : partFileKind(kind), partPath(std::move(path)) {}

void CInsertViewBlock::Run() {
  if (drawingKind != 0)
    InsertDrawing();
  else if (InSertType == 1)
    InsertIntoNew();
  else
    InsertIntoCurrent();
}

int CInsertViewBlock::InsertIntoCurrent() {
  if (!acDocManagerPtr()->curDocument()) CreateNewDrawing();
  return CreateType == 1 ? CreateView3D() : CreateView2D();
}

int CInsertViewBlock::InsertIntoNew() {
  if (!CreateNewDrawing()) {
    if (CreateType == 1) acutPrintf(L"\n新建文件失败！");
    return 0;
  }
  return CreateType == 1 ? CreateView3D() : CreateView2D();
}

int CInsertViewBlock::CreateView3D() {
  if (!acDocManagerPtr()->curDocument()) {
    platform::base::trace(L"\n CInsertViewBlock::CreateView3D failed 1");
    return 0;
  }
  AcAxDocLock lock;
  int tilemode = 1;
  if (GetIntSysVar(L"tilemode", tilemode) == 0 && tilemode == 0) {
    // A paper-space layout is active: insert into model space of the model tab.
    if (AcDbLayoutManager* layouts = acdbHostApplicationServices()->layoutManager())
      layouts->setCurrentLayout(L"model", acDocManagerPtr()->curDocument()->database());
    acedMspace();
  }
  if (partFileKind == 1) return InsertSingleSAT3D(partPath);
  if (partFileKind == 2) return InsertMultiSAT3D(partPath);
  return 0;
}

int CInsertViewBlock::CreateView2D() {
  AcApDocument* document = acDocManagerPtr()->curDocument();
  if (!document) return 0;
  AcAxDocLock lock;
  AcDbObjectIdArray bodies(0, 8);
  int imported = 0;
  if (partFileKind == 1) imported = InsertSingleSAT(partPath, bodies);
  else if (partFileKind == 2) imported = InsertMultiSAT(partPath, bodies);
  if (imported == 0) {
    acutPrintf(L"\n插入文件失败！");
    return 0;
  }
  AcDbObjectIdArray viewBlocks(0, 8);
  MakeViewBlocks(bodies, document, viewBlocks);
  AcDbObjectIdArray references(0, 8);
  for (const auto& block : viewBlocks) AddReference(block, references);
  return PlaceReferences(references);
}

void CInsertViewBlock::AddReference(AcDbObjectId block, AcDbObjectIdArray& references) {
  AcDbBlockTableRecord* record = nullptr;
  if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return;
  auto* reference = new AcDbBlockReference(AcGePoint3d::kOrigin, block);
  AcDbObjectId id;
  if (AppendToModelSpace(reference, id) == 0) {
    references.append(id);
  } else {
    delete reference;  // never reached the drawing
  }
  acedPostCommandPrompt();
  record->close();
}

namespace {

// The block name of a drawing file: its name without folder and extension,
// cut to 7 characters when longer than 8.
std::wstring blockNameOf(const std::wstring& path) {
  std::wstring name = platform::base::fileTitleOf(path);
  if (name.size() > 8) name.resize(7);
  return name;
}

// What the block of a drawing file carries as its description, so that the
// same drawing inserted again is known: the digest of the file's bytes.
// Empty when the file cannot be read.
std::wstring DrawingIdentity(const std::wstring& path) {
  wchar_t digest[33] = {};
  return md5_encode_file(path.c_str(), digest) ? L"Vantor drawing " + std::wstring(digest) : std::wstring();
}

bool BlockHoldsDrawing(AcDbObjectId id, const std::wstring& identity) {
  AcDbBlockTableRecord* record = nullptr;
  if (identity.empty() || acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk) return false;
  ACHAR* comments = nullptr;
  const bool holds = record->comments(comments) == Acad::eOk && identity == comments;
  acutDelString(comments);
  record->close();
  return holds;
}

// The block of the drawing in the working database: the drawing's block when
// a block of its name, or of "<name>_2", "<name>_3", ..., is that drawing's
// (the same drawing inserted again); else the drawing inserted as a new block
// under the first of those names that no block holds. A block of the name
// that is not known to hold this drawing (another drawing's, the user's own)
// is left as it is. The loop ends: each name it passes over is a block of
// the database.
Acad::ErrorStatus BlockOfDrawing(AcDbDatabase* working, const std::wstring& name, AcDbDatabase* drawing,
                                 const std::wstring& identity, AcDbObjectId& block) {
  for (int n = 1;; ++n) {
    const std::wstring candidate = n == 1 ? name : name + L"_" + std::to_wstring(n);
    AcDbBlockTable* table = nullptr;
    Acad::ErrorStatus es = working->getBlockTable(table, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    AcDbObjectId existing;
    es = table->getAt(candidate.c_str(), existing);
    table->close();
    if (es == Acad::eOk) {
      if (!BlockHoldsDrawing(existing, identity)) continue;
      block = existing;
      return Acad::eOk;
    }
    es = working->insert(block, candidate.c_str(), drawing, true);
    if (es != Acad::eOk) return es;
    AcDbBlockTableRecord* record = nullptr;
    if (!identity.empty() && acdbOpenObject(record, block, AcDb::kForWrite) == Acad::eOk) {
      record->setComments(identity.c_str());
      record->close();
    }
    return Acad::eOk;
  }
}

}  // namespace

int CInsertViewBlock::InsertDrawing() {
  if (InSertType == 1) {
    if (!CreateNewDrawing()) {
      acutPrintf(L"\n新建文件失败！");
      return 0;
    }
  } else if (!acDocManagerPtr()->curDocument()) {
    CreateNewDrawing();
  }
  if (!acDocManagerPtr()->curDocument()) return 0;
  AcAxDocLock lock;
  if (drawingKind != 1 && drawingKind != 2) return 0;
  auto drawing = std::make_unique<AcDbDatabase>(false, true);
  Acad::ErrorStatus es = drawingKind == 2 ? drawing->dxfIn(partPath.c_str(), nullptr)
                                          : drawing->readDwgFile(partPath.c_str(), 0x40, false, nullptr);
  if (es != Acad::eOk) {
    acutPrintf(L"\nThe file %ls cannot be opend", partPath.c_str());
    return 0;
  }
  AcDbDatabase* working = acdbHostApplicationServices()->workingDatabase();
  AcDbObjectId block;
  if (!working ||
      BlockOfDrawing(working, blockNameOf(partPath), drawing.get(), DrawingIdentity(partPath), block) != Acad::eOk) {
    acutPrintf(L"Insert failed");
    return 0;
  }
  acutPrintf(L"\ninsert ok\n");
  AcDbObjectIdArray references(0, 8);
  AddReference(block, references);
  return PlaceReferences(references);
}

void RestoreDynMode(int saved) {
  if (saved == 1) return;
  int current = 0;
  if (GetIntSysVar(L"DYNMODE", current) == 0 && current == 1) SetIntSysVar(L"DYNMODE", saved);
}

int CInsertViewBlock::PlaceReferences(AcDbObjectIdArray& references) {
  AcadWindow* main = adsw_acadMainWnd();
  main->SetForegroundWindow();
  main->SetFocus();
  acedGetAcadDwgView()->UpdateWindow();

  int savedDynMode = 0;
  if (GetIntSysVar(L"DYNMODE", savedDynMode) != 0) savedDynMode = 0;
  SetIntSysVar(L"DYNMODE", 1);

  ads_name set = {0, 0};
  acedSSAdd(nullptr, nullptr, set);
  AddIdsToSelectionSet(references, set);
  ads_matrix move;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) move[i][j] = i == j ? 1.0 : 0.0;
  acedRedraw(set, 2);

  InsertIdle = 0;
  ads_point picked = {0, 0, 0};
  int rc;
  while ((rc = acedDragGen(set, L"\n选择插入点:", 0, DragTranslationMatrix, picked)) == RTNONE)
    acutPrintf(L"选择无效");
  InsertIdle = 1;

  if (rc == RTNORM) {
    // acedDragGen answers in user coordinates; the preview moved to the
    // point in world coordinates, and so does the final move.
    resbuf from, to;
    from.restype = RTSHORT;
    from.resval.rint = 1;
    to.restype = RTSHORT;
    to.resval.rint = 0;
    acedTrans(picked, &from, &to, 0, picked);
    for (int row = 0; row < 3; ++row) move[row][3] = picked[row];
    acedXformSS(set, move);
    acedRedraw(set, 1);
    acedSSFree(set);
    RestoreDynMode(savedDynMode);
    return 1;
  }
  acedSSFree(set);
  DeleteEntities(references);
  RestoreDynMode(savedDynMode);
  return 0;
}
