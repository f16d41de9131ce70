/*
 * Builds a zip archive at a host path with minizip from a list of items. Each item becomes one
 * entry, opened with its own date, external attributes, method, made-by version and flags, then
 * filled with its bytes and closed. The archive is created fresh and closed after the last item.
 */
#include "tests/support/zip_writer.h"

#include <zip.h>

#include <stdexcept>

namespace kvxtest {

void writeZip(const std::string& hostPath, const std::vector<ZipItem>& items) {
  zipFile zf = zipOpen(hostPath.c_str(), APPEND_STATUS_CREATE);
  if (!zf) throw std::runtime_error("zipOpen " + hostPath);
  for (const auto& item : items) {
    zip_fileinfo info{};
    info.dosDate = item.dosDateTime;
    info.external_fa = item.external;
    // A method of 0 (stored) gets level 0. The negative window bits select raw deflate, the form
    // zip entries store.
    if (zipOpenNewFileInZip4(zf, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                             item.method, item.method ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS,
                             DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, item.versionMadeBy,
                             item.flags) != ZIP_OK)
      throw std::runtime_error("zipOpenNewFileInZip4 " + item.name);
    // An item with no data skips the write, so a folder or an empty file still gets an entry.
    if (!item.data.empty() &&
        zipWriteInFileInZip(zf, item.data.data(), static_cast<unsigned>(item.data.size())) != ZIP_OK)
      throw std::runtime_error("zipWriteInFileInZip");
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
}

}  // namespace kvxtest
