// What the library's application object holds for the whole time the library
// is loaded: a name that is never set (null) and four values that are never
// set (empty). The attribute writer passes the name and the first value.
#pragma once
#include "platform/com/variant.h"

namespace inventordrive {

struct LibraryValues {
  const wchar_t* name = nullptr;
  platform::com::Variant values[4];
};

const LibraryValues& TheLibraryValues();

}  // namespace inventordrive
