// Writes zip archives for tests with minizip's writer.
#pragma once
#include <zlib.h>

#include <cstdint>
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

// Writes the items, in order, into a new archive at a host path; throws on
// failure.
void writeZip(const std::string& hostPath, const std::vector<ZipItem>& items);

}  // namespace kvxtest
