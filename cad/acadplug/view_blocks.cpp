#include "cad/acadplug/insert_view_block.h"

// The 2D views of the bodies are not made yet: callers get no view blocks,
// and the bodies stay in model space as imported.
int CInsertViewBlock::MakeViewBlocks(AcDbObjectIdArray&, AcApDocument*, AcDbObjectIdArray& viewBlocks) {
  viewBlocks.removeAll();
  return 0;
}
