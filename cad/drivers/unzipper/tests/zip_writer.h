// Writes zip archives for tests with minizip's writer.
#pragma once
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvxtest {

struct ZipItem {
  std::string name;          // as stored ('/' separators, folders end in '/')
  std::string data;
  uint32_t dosDateTime = 0;  // date in the high 16 bits
  uint32_t external = 0x20;  // external attributes
  int method = Z_DEFLATED;   // or 0 (stored)
  unsigned long versionMadeBy = 20;  // (host << 8) | version; host 3 is Unix
  unsigned long flags = 0;   // general-purpose flags (0x800: the name is UTF-8)
};

// DOS date and time of a local date.
inline uint32_t dosDateTime(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = ((year - 1980) << 9) | (month << 5) | day;
  const uint32_t time = (hour << 11) | (minute << 5) | (second / 2);
  return (date << 16) | time;
}

inline void writeZip(const std::string& hostPath, const std::vector<ZipItem>& items) {
  zipFile zf = zipOpen(hostPath.c_str(), APPEND_STATUS_CREATE);
  if (!zf) throw std::runtime_error("zipOpen " + hostPath);
  for (const auto& item : items) {
    zip_fileinfo info{};
    info.dosDate = item.dosDateTime;
    info.external_fa = item.external;
    if (zipOpenNewFileInZip4(zf, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                             item.method, item.method ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS,
                             DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, item.versionMadeBy,
                             item.flags) != ZIP_OK)
      throw std::runtime_error("zipOpenNewFileInZip4 " + item.name);
    if (!item.data.empty() &&
        zipWriteInFileInZip(zf, item.data.data(), static_cast<unsigned>(item.data.size())) != ZIP_OK)
      throw std::runtime_error("zipWriteInFileInZip");
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
}

}  // namespace kvxtest
