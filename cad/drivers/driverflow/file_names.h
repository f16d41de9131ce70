// Names that come from outside the driver (the user's naming rule, the names
// of a downloaded model's occurrences) and become file names in a save
// folder. A name may never lead out of that folder or fail to name a file.
#pragma once
#include <string>

namespace driverflow {

// The name as a file name: folder separators, drive colons, wildcards,
// quotes, angle brackets, bars and control characters become "_"; trailing
// blanks and dots, which Windows drops from a file name, are removed. A name
// that is then empty, or only dots, gives `fallback` (made safe the same way;
// "_" when that is empty too).
std::wstring SafeFileName(const std::wstring& name, const std::wstring& fallback);

}  // namespace driverflow
