/*
 * Makes outside names usable as file names: characters that may not appear in a file name become
 * underscores, and trailing blanks and dots are removed.
 */
#include "cad/drivers/driverflow/file_names.h"

#include "cad/clientcfg/part_file_name.h"

namespace driverflow {

namespace {

std::wstring Clean(const std::wstring& name) {
  std::wstring out = name;
  for (wchar_t& c : out)
    if (clientcfg::IsForbiddenInFileName(c)) c = L'_';
  while (!out.empty() && (out.back() == L' ' || out.back() == L'.')) out.pop_back();
  return out;
}

}  // namespace

std::wstring SafeFileName(const std::wstring& name, const std::wstring& fallback) {
  std::wstring safe = Clean(name);
  if (safe.empty()) safe = Clean(fallback);
  // Example: " . " trims to empty, so the cleaned fallback is used; if that is empty too, the
  // result is "_".
  return safe.empty() ? L"_" : safe;
}

}  // namespace driverflow
