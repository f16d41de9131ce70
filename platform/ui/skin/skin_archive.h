// A zip archive read from memory: the skin's files, found by name without
// regard to case and folder separators.
#pragma once
#include <cstddef>
#include <string>

#include "platform/ui/skin/platformskin_export.h"

namespace platform::ui::skin {

// Reads the file `name` of the zip held in data/size into `bytes`. False
// when the data is no zip, the file is missing or cannot be unpacked. A file
// that claims more than kMaxSkinFileBytes is refused before it is unpacked.
inline constexpr size_t kMaxSkinFileBytes = 64u << 20;
PLATFORMSKIN_API bool ReadZipFile(const void* data, size_t size, const std::wstring& name, std::string& bytes);

}  // namespace platform::ui::skin
