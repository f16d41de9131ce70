#include "cad/acadplug/part_placement.h"

#include <strings.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/base/xml_file.h"

namespace {

bool sameName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

double numberOf(const TiXmlElement* e) {
  const char* text = e->GetText();
  return text ? std::atof(text) : 0.0;
}

// A listed file name must stay inside the list's folder: the listed files
// are deleted after the import, so a name that climbs out of the folder, is
// absolute or names a drive would let a list delete any file.
bool staysInFolder(const std::string& name) {
  if (name.empty()) return true;
  if (name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    size_t end = name.find_first_of("\\/", start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// More entries than any part list of a real part has, and a larger file.
constexpr size_t kMaxEntries = 1000;
constexpr uint64_t kMaxListBytes = uint64_t(64) << 20;

}  // namespace

int PartPlacementReader::LoadPartPlacementXml(std::vector<PartPlacement>& placements) const {
  TiXmlDocument doc;
  std::string bytes;
  // Only a regular file within the bound is opened (a FIFO would hold the
  // reader, a device would never end), and checked again on the descriptor
  // that is read, in case it was swapped meanwhile.
  const std::wstring path = platform::base::gbkToWide(path_);
  bool read = platform::base::isRegularFileWithin(path, kMaxListBytes) &&
              platform::base::readFile(path, bytes, kMaxListBytes);
  platform::base::XmlStatus status = platform::base::XmlStatus::Unreadable;
  if (!read) {
    doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  } else {
    // The one XML loader: a list nested too deep or with an attribute flood
    // is refused before the parser runs.
    status = platform::base::parseXml(doc, bytes, TIXML_DEFAULT_ENCODING);
  }
  if (doc.Error() || status != platform::base::XmlStatus::Ok || !doc.RootElement()) {
    std::cout << "Parse xml error: " << std::endl;
    std::cout << "Line: " << (doc.ErrorRow() > 0 ? doc.ErrorRow() : 1) << std::endl;
    std::cout << (doc.Error() ? doc.ErrorDesc()
                  : status != platform::base::XmlStatus::Ok ? platform::base::xmlStatusText(status)
                                                            : "no root element")
              << std::endl;
    return 0;
  }
  size_t entries = 0;
  for (const TiXmlElement* child = doc.RootElement()->FirstChildElement(); child;
       child = child->NextSiblingElement())
    ++entries;
  if (entries > kMaxEntries) {
    std::cout << "Parse xml error: " << std::endl;
    std::cout << "Line: " << 1 << std::endl;
    std::cout << "more than " << kMaxEntries << " entries" << std::endl;
    return 0;
  }
  for (const TiXmlElement* child = doc.RootElement()->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    PartPlacement placement;
    if (sameName(child->Value(), "Part")) ReadPartPlacement(child, placement);
    placements.push_back(placement);
  }
  return 1;
}

int PartPlacementReader::ReadPartPlacement(const TiXmlElement* part, PartPlacement& placement) const {
  // Split on the wide form: a GBK trail byte can be the byte of '\'.
  const std::string folder = platform::base::wideToGbk(platform::base::folderOf(platform::base::gbkToWide(path_)));
  PartPlacement read;
  bool refused = false;
  for (const TiXmlElement* e = part->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const char* name = e->Value();
    if (sameName(name, "PrtIdCfg")) {
      std::string file = e->GetText() ? e->GetText() : "";
      if (!staysInFolder(file)) {
        platform::base::traceA("PartPlacement: listed file refused, it leaves the list's folder: " + file);
        refused = true;
      }
      read.path = file.empty() ? std::wstring() : platform::base::gbkToWide(folder + "\\" + file);
      // The name's text stays inside; so must the folder it names, links
      // resolved (a listed file is deleted after its import).
      const std::wstring parent = platform::base::parentFolder(read.path);
      if (!refused && !read.path.empty() && platform::base::isFolder(parent) &&
          !platform::base::isInsideFolder(read.path, platform::base::gbkToWide(folder))) {
        platform::base::traceA("PartPlacement: listed file refused, its folder lies outside the list's folder: " +
                               file);
        refused = true;
      }
    } else if (sameName(name, "IsDoMoveFirst")) {
      const char* text = e->GetText();
      read.IsDoMoveFirst = (text ? std::atoi(text) : 0) != 0 ? 1 : 0;
    } else if (sameName(name, "PrimaryVec")) {
      ReadPlacementVector(e, read.vector);
      if (!std::isfinite(read.vector[0]) || !std::isfinite(read.vector[1]) || !std::isfinite(read.vector[2])) {
        platform::base::traceA("PartPlacement: a move vector that is not finite is refused");
        refused = true;
      }
    } else if (sameName(name, "PrimaryRotate")) {
      AcGeMatrix3d m;
      if (ReadPlacementMatrix(e, m)) {
        read.rotation = m;
      } else {
        platform::base::traceA("PartPlacement: a rotation that is not finite or cannot be inverted is refused");
        refused = true;
      }
    }
  }
  if (refused) {
    placement = PartPlacement();
    return 0;
  }
  placement = read;
  return 1;
}

bool ReadPlacementMatrix(const TiXmlElement* rotate, AcGeMatrix3d& matrix) {
  AcGeMatrix3d m;
  for (const TiXmlElement* e = rotate->FirstChildElement(); e; e = e->NextSiblingElement()) {
    std::string name = e->Value() ? e->Value() : "";
    if (name.size() != 3 || name[0] != 'M') continue;
    int row = name[1] - '0', col = name[2] - '0';
    if (row < 0 || row > 2 || col < 0 || col > 2) continue;
    m.entry[row][col] = numberOf(e);
  }
  const auto finite = [](const AcGeMatrix3d& a) {
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col)
        if (!std::isfinite(a.entry[row][col])) return false;
    return true;
  };
  if (!finite(m) || m.isSingular()) return false;
  const AcGeMatrix3d inverse = m.inverse();
  if (!finite(inverse)) return false;
  matrix = inverse;
  return true;
}

void ReadPlacementVector(const TiXmlElement* vec, double vector[3]) {
  const TiXmlElement* v = vec->FirstChildElement("Vector");
  if (!v) return;
  double read[3] = {0, 0, 0};
  for (const TiXmlElement* e = v->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (sameName(e->Value(), "x")) read[0] = numberOf(e);
    else if (sameName(e->Value(), "y")) read[1] = numberOf(e);
    else if (sameName(e->Value(), "z")) read[2] = numberOf(e);
  }
  for (int i = 0; i < 3; ++i) vector[i] = read[i];
}
