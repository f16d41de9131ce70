// One insert request and its inserter: puts the downloaded part into the
// current or a new drawing, as a block (drawing files), as 3D solids in an
// anonymous block dragged by the block jig, or as 2D view blocks dragged to
// a picked point.
#pragma once
#include <string>

#include "platform/cad/acad/acdb.h"
#include "platform/cad/acad/aced.h"

struct PartPlacement;

// What the ACIS files of one insertion may hold, far beyond any catalogue
// part; a file past any bound is refused whole, before a body of it reaches
// the drawing.
// - Coordinates in drawing units (millimetres): the largest catalogue parts
//   (rails, shafts, frames) reach some tens of metres, 1e5 at most; 1e7
//   (10 km) leaves a factor of a hundred, and there a double still resolves
//   1e-9, far finer than the modeller's resolution, so moves and turns stay
//   exact. A body placed by a part list must stay inside the bound too.
// - A body smaller than the modeller's resolution (1e-6) in every direction
//   has no shape to draw.
// - Bodies: a part is one body or a few; an assembly in a part list (a
//   bearing with its balls, a chain with its links) some hundreds. 10,000
//   across one insertion is far past that and keeps the drawing's share of
//   an insertion to some megabytes.
constexpr double kMaxAcisCoordinate = 1e7;
constexpr double kMinAcisBodySize = 1e-6;
constexpr int kMaxAcisBodies = 10000;

class CInsertViewBlock {
 public:
  // partFileKind 1: one ACIS file; 2: a part list of ACIS files.
  CInsertViewBlock(int partFileKind, std::wstring partPath);

  void Run();
  int InsertDrawing();
  int InsertIntoCurrent();
  int InsertIntoNew();
  int CreateView3D();
  int CreateView2D();

  // ACIS import: 1 when the file was imported, 0 otherwise; an import that
  // brings no body into the drawing is a failure, and its file stays.
  int InsertSingleSAT(const std::wstring& path, AcDbObjectIdArray& bodies);
  int InsertMultiSAT(const std::wstring& path, AcDbObjectIdArray& bodies);
  int InsertSingleSAT3D(const std::wstring& path);
  int InsertMultiSAT3D(const std::wstring& path);

  // Turns the bodies into 2D view blocks (the visible-line blocks go to
  // viewBlocks). 1 when the views were made.
  int MakeViewBlocks(AcDbObjectIdArray& bodies, AcApDocument* document, AcDbObjectIdArray& viewBlocks);

  int sourceFlag = 1;          // non-zero: every body is turned by -90 degrees about world Y
  int partFileKind = 0;
  std::wstring partPath;
  int InSertType = 0;          // 1: into a new drawing
  int CreateType = 0;          // 1: 3D solids; otherwise 2D view blocks
  int drawingKind = 0;         // 0: not a drawing; 1: "dwg"; 2: "dxf"

 private:
  // Drags the new references to a picked point; 1 when placed.
  int PlaceReferences(AcDbObjectIdArray& references);
  // Drags one reference to the anonymous block by the jig; false when the
  // user cancelled.
  bool PlaceByJig(AcDbObjectId block);
  // Appends one reference to the block at the origin to model space.
  void AddReference(AcDbObjectId block, AcDbObjectIdArray& references);
  // The list's placement, then the turn of the source flag, on a body held
  // open or outside the drawing.
  void PlaceBody(AcDbEntity* body, const PartPlacement* placement);
};

// "DYNMODE" restore after a drag: only a value the user left at 1 is set
// back to the saved one.
void RestoreDynMode(int saved);
