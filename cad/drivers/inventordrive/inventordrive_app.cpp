/*
 * Returns one LibraryValues, built on the first call and shared by every caller.
 */
#include "cad/drivers/inventordrive/inventordrive_app.h"

namespace inventordrive {

const LibraryValues& TheLibraryValues() {
  static const LibraryValues values;
  return values;
}

}  // namespace inventordrive
