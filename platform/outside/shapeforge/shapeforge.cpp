#include "platform/outside/shapeforge/shapeforge.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"

namespace pb = platform::base;

namespace {

void report(ShapeforgeProgress* callback, unsigned code, const char* text) {
  if (callback && *callback) (*callback)(code, text);
}

bool failing() {
  const char* value = std::getenv("KVX_SHAPEFORGE_FAIL");
  return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

extern "C" void makeSWModel(const char* modelPath, const char* partPath, ShapeforgeProgress* callback) {
  if (!modelPath || !partPath) return;
  const std::wstring model = pb::gbkToWide(modelPath), part = pb::gbkToWide(partPath);
  report(callback, 0, "start");
  std::string xml;
  if (failing() || !pb::readFile(model, xml)) {
    report(callback, 1, "failed");
    return;
  }
  const nlohmann::json modelling{{"source", pb::wideToUtf8(model)},
                                 {"modelXml", pb::wideToUtf8(pb::gbkToWide(xml))}};
  const bool written =
      platform::cad::sldworks::writeDocumentFile(part, platform::cad::sldworks::kDocPart, modelling.dump());
  report(callback, written ? 100 : 1, written ? "done" : "failed");
}
