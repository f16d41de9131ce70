/*
 * Answers a catalogue server's request calls over a host folder and writes a sample catalogue into
 * such a folder. handle decodes a call path with readServiceCall and checks its document with
 * TinyXML. It then answers from the folder handler or a folder file, or hands the document to
 * appIndex, which keeps the index under mutex_. Every refusal goes through bad, which counts it.
 * writeSampleCatalogue lays out the files handle reads.
 */
#include "tests/support/catalogue_service.h"

#include <iconv.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "crypto/utilkit/base64.h"
#include "tests/support/zip_writer.h"

namespace kvxtest {

namespace fs = std::filesystem;

namespace {

// Every XML text this file writes declares gb2312, so any name written into it must already be GBK
// bytes.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";

// A service name that may stand as one file name of the folder.
bool isPlainName(const std::string& name) {
  // Refusing these keeps the service name to one entry directly inside viewers: with ".." or a
  // separator, the path joined in handle would leave that folder.
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// found is false when the file cannot be opened, and the result is then empty; callers must test
// found, since an existing empty file also gives an empty text.
std::string readHostFile(const fs::path& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  found = static_cast<bool>(in);
  std::ostringstream bytes;
  if (found) bytes << in.rdbuf();
  return bytes.str();
}

std::string attribute(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v ? v : "";
}

// Attribute values go back into the reply escaped, whatever was sent.
std::string escaped(const std::string& text) {
  std::string out;
  TiXmlBase::EncodeString(text, &out);
  return out;
}

std::string utf8ToGbk(const std::string& text) {
  iconv_t cd = ::iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK converter");
  std::string out(text.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* to = out.data();
  size_t outLeft = out.size();
  const size_t done = ::iconv(cd, &in, &inLeft, &to, &outLeft);
  ::iconv_close(cd);
  // Invalid UTF-8, a character GBK lacks, or output beyond the buffer all make iconv fail, and the
  // whole text is refused.
  if (done == static_cast<size_t>(-1)) throw std::runtime_error("text not convertible to GBK");
  out.resize(out.size() - outLeft);
  return out;
}

void writeHostFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A 48 x 48 icon of 32 bits per pixel: a rounded tile in `colour` (0xRRGGBB)
// with a white ring, the kind of picture a catalogue shows for a library.
std::string tileIcon(uint32_t colour, int ringStyle) {
  constexpr int kSize = 48;
  std::string pixels;  // bottom-up BGRA rows
  for (int row = kSize - 1; row >= 0; --row) {
    for (int x = 0; x < kSize; ++x) {
      const double cx = x + 0.5 - kSize / 2.0, cy = row + 0.5 - kSize / 2.0;
      // Rounded square of corner radius 8 inside a 2-pixel margin.
      const double qx = std::max(std::abs(cx) - 14.0, 0.0), qy = std::max(std::abs(cy) - 14.0, 0.0);
      // Distance from the inner 28 x 28 square, so the tile reaches 22 pixels from the centre: at
      // x = 1, qx = 8.5 and the pixel is transparent; at x = 2, qx = 7.5 and it is opaque when qy
      // is 0.
      const bool inside = std::sqrt(qx * qx + qy * qy) <= 8.0;
      uint32_t rgb = colour;
      const double r = std::sqrt(cx * cx + cy * cy);
      // ringStyle picks the white figure; any other value leaves the tile plain. Figures are drawn
      // over every pixel, but outside the tile the alpha byte below hides them.
      if (ringStyle == 0 && r >= 8 && r <= 13) rgb = 0xFFFFFF;                      // ring
      if (ringStyle == 1 && std::abs(cx) <= 3 && std::abs(cy) <= 13) rgb = 0xFFFFFF;  // bolt
      if (ringStyle == 1 && cy <= -8 && cy >= -13 && std::abs(cx) <= 9) rgb = 0xFFFFFF;
      if (ringStyle == 2 && (r <= 4 || (r >= 9 && r <= 12))) rgb = 0xFFFFFF;      // bearing
      if (ringStyle == 3 && std::abs(std::fmod(cy + 30.0, 6.0) - 3.0) < 1.2 && std::abs(cx) <= 10)
        rgb = 0xFFFFFF;                                                         // spring
      pixels += static_cast<char>(rgb & 0xFF);
      pixels += static_cast<char>((rgb >> 8) & 0xFF);
      pixels += static_cast<char>((rgb >> 16) & 0xFF);
      pixels += static_cast<char>(inside ? 0xFF : 0x00);
    }
  }
  const std::string mask(kSize * 8, '\0');  // 48 bits a row, padded to 8 bytes
  std::string image;
  // A 40-byte BITMAPINFOHEADER: width, doubled height, one plane, 32 bits, no compression, image
  // size, then resolution and palette fields left zero.
  put32(image, 40);
  put32(image, kSize);
  put32(image, kSize * 2);  // colour rows and mask rows
  put16(image, 1);
  put16(image, 32);
  put32(image, 0);
  put32(image, static_cast<uint32_t>(pixels.size() + mask.size()));
  put32(image, 0);
  put32(image, 0);
  put32(image, 0);
  put32(image, 0);
  image += pixels;
  image += mask;
  std::string icon;
  // ICONDIR (reserved, type 1 for an icon, one image) followed by its 16-byte entry; the image
  // therefore starts at 6 + 16 = 22, the offset written last.
  put16(icon, 0);
  put16(icon, 1);
  put16(icon, 1);
  icon += static_cast<char>(kSize);
  icon += static_cast<char>(kSize);
  icon += '\0';
  icon += '\0';
  put16(icon, 1);
  put16(icon, 32);
  put32(icon, static_cast<uint32_t>(image.size()));
  put32(icon, 22);
  return icon + image;
}

}  // namespace

std::string base64Decode(const std::string& text) {
  Base64 codec;
  // The codec sizes the buffer for the text, and it is then cut to the count DecodeBuffer reports;
  // a zero or negative count gives an empty result.
  std::string bytes(static_cast<size_t>(codec.CalculateRecquiredDecodeOutputBufferSize(text.c_str())), '\0');
  const long written = codec.DecodeBuffer(text.c_str(), reinterpret_cast<unsigned char*>(bytes.data()),
                                          static_cast<long>(bytes.size()));
  bytes.resize(static_cast<size_t>(written > 0 ? written : 0));
  return bytes;
}

std::optional<ServiceCall> readServiceCall(const std::string& path) {
  const std::string prefix = kServiceCallPrefix;
  // For prefix + X + "*" + Y, the service is X decoded and the document is Y decoded; the first
  // "*" splits them, and the Base64 alphabet has no "*".
  if (path.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string rest = path.substr(prefix.size());
  const size_t star = rest.find('*');
  if (star == std::string::npos) return std::nullopt;
  return ServiceCall{base64Decode(rest.substr(0, star)), base64Decode(rest.substr(star + 1))};
}

CatalogueService::CatalogueService(std::string hostFolder)
    : root_(std::move(hostFolder)), files_(folderHandler(root_)) {}

HttpReply CatalogueService::bad() {
  ++bad_;
  return HttpReply::withStatus(400);
}

HttpReply CatalogueService::handle(const std::string& path) {
  // Paths outside the service prefix go to the folder handler and are never counted as bad.
  if (path.rfind(kServiceCallPrefix, 0) != 0) return files_(path);
  const std::optional<ServiceCall> call = readServiceCall(path);
  if (!call) return bad();
  const std::string& service = call->service;
  const std::string& document = call->document;

  TiXmlDocument request;
  // TIXML_ENCODING_LEGACY keeps GBK bytes as they are. A document that does not parse, or whose
  // root has no Data child, is refused before any service is chosen, AppIndexEM included.
  request.Parse(document.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  const TiXmlElement* root = request.RootElement();
  const TiXmlElement* data = root ? root->FirstChildElement("Data") : nullptr;
  if (request.Error() || !data) return bad();
  const std::string operation = attribute(data, "RequestId");

  if (service == "AppIndexEM") return appIndex(document);
  bool found = false;
  if (service == "ebinder_server_list_show" && operation == "2000") {
    const std::string list = readHostFile(fs::path(root_) / "applist.xml", found);
    return found ? HttpReply::ok(list) : HttpReply::withStatus(404);
  }
  // Operation 2002 answers any plainly named service from viewers/<service>.xml; a missing file is
  // 404, not a bad request.
  if (operation == "2002" && isPlainName(service)) {
    const std::string info = readHostFile(fs::path(root_) / "viewers" / (service + ".xml"), found);
    return found ? HttpReply::ok(info) : HttpReply::withStatus(404);
  }
  return bad();
}

HttpReply CatalogueService::appIndex(const std::string& document) {
  TiXmlDocument request;
  request.Parse(document.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  // No null checks here: handle has already checked that this document parses and has a root with
  // a Data child.
  const TiXmlElement* data = request.RootElement()->FirstChildElement("Data");
  const TiXmlElement* item = data->FirstChildElement("AppItem");
  if (!item) return bad();
  const std::string operation = attribute(data, "RequestId");
  const std::string id = attribute(item, "AppId");
  // mutex_ makes simultaneous calls read and change index_ one at a time; it is held until the
  // reply is built.
  std::lock_guard<std::mutex> lock(mutex_);
  if (operation == "1") {
    IndexEntry& entry = index_[id];
    // An update without AppName keeps the stored name. A missing AppPath becomes empty. A missing
    // or non-integer AppType leaves the stored type, which is 0 for a new entry.
    if (item->Attribute("AppName")) entry.name = attribute(item, "AppName");
    entry.path = attribute(item, "AppPath");
    item->QueryIntAttribute("AppType", &entry.type);
    return HttpReply::ok("<Reply><error_code>0</error_code></Reply>");
  }
  if (operation == "2") {
    const bool removed = index_.erase(id) > 0;
    return HttpReply::ok(std::string("<Reply><error_code>") + (removed ? "0" : "1") +
                         "</error_code></Reply>");
  }
  if (operation == "3") {
    int type = 0;
    // Listing goes by type only when AppId is absent and AppType is an integer. Otherwise it
    // matches id, which is empty when AppId is absent, so such a request lists only an entry
    // stored under an empty id.
    const bool byType = !item->Attribute("AppId") &&
                        item->QueryIntAttribute("AppType", &type) == TIXML_SUCCESS;
    std::string reply = std::string(kDeclaration) + "\n<Apps>\n";
    for (const auto& [appId, e] : index_) {
      if (byType ? e.type != type : appId != id) continue;
      reply += "<App AppId=\"" + escaped(appId) + "\" AppName=\"" + escaped(e.name) +
               "\" AppPath=\"" + escaped(e.path) + "\" AppType=\"" + std::to_string(e.type) +
               "\" />\n";
    }
    return HttpReply::ok(reply + "</Apps>\n");
  }
  return bad();
}

void writeSampleCatalogue(const std::string& hostFolder, const std::string& viewerProgram) {
  const fs::path root(hostFolder);
  struct SampleApp {
    const char* id;
    const char* name;  // UTF-8 here, GBK in the catalogue
    uint32_t colour;
  };
  const SampleApp apps[] = {
      {"A1", "齿轮传动零件库", 0x2F7FC8},
      {"A2", "国家标准紧固件螺栓螺母垫圈全系列产品样本", 0xD0782A},
      {"A3", "Rolling bearings", 0x3C9C5A},
      {"A4", "弹簧选型手册", 0x8A55B8},
  };
  std::string list = std::string(kDeclaration) + "\n<Apps>\n";
  int style = 0;
  for (const SampleApp& app : apps) {
    const std::string id = app.id;
    // Each app's appInfo.xml names main_<id> as its MainID, which is the viewer reply file written
    // next.
    list += "<App appId=\"" + id + "\" name=\"" + utf8ToGbk(app.name) + "\" />\n";
    writeHostFile(root / id / "xml" / "appInfo.xml",
                  std::string(kDeclaration) + "\n<AppInfo>\n<MainID>main_" + id +
                      "</MainID>\n</AppInfo>\n");
    writeHostFile(root / id / "icon" / (id + ".ico"), tileIcon(app.colour, style++));
    writeHostFile(root / "viewers" / ("main_" + id + ".xml"),
                  std::string(kDeclaration) +
                      "\n<Viewer version=\"1.0\" name=\"Viewer\" path=\"viewer.zip\" />\n");
  }
  writeHostFile(root / "applist.xml", list + "</Apps>\n");

  bool found = false;
  ZipItem viewer;
  viewer.name = "eBinder Viewer.exe";
  viewer.data = readHostFile(viewerProgram, found);
  if (!found) throw std::runtime_error("no viewer program at " + viewerProgram);
  // The upper 16 bits are the Unix mode, a regular file with rwxr-xr-x; 0x20 is the DOS archive
  // flag.
  viewer.external = (0100755u << 16) | 0x20;
  viewer.versionMadeBy = (3u << 8) | 20;  // made on Unix: keeps the program runnable
  ZipItem readme{"doc/readme.txt", "The catalogue viewer.\n", dosDateTime(2013, 4, 11, 9, 0, 0)};
  fs::create_directories(root / "downloadclientprog");
  writeZip((root / "downloadclientprog" / "viewer.zip").string(), {viewer, readme});
}

}  // namespace kvxtest
