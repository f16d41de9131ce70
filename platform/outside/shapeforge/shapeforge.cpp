#include "platform/outside/shapeforge/shapeforge.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "platform/cad/sldworks/sldworks_addins.h"

namespace pb = platform::base;

namespace {

void report(ShapeforgeProgress* callback, unsigned code, const char* text) {
  if (callback && *callback) (*callback)(code, text);
}

bool failing() {
  const char* value = std::getenv("KVX_SHAPEFORGE_FAIL");
  return value && *value && std::strcmp(value, "0") != 0;
}

bool endsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() && pb::compareNoCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

// The model's name: its file name without the extension.
std::wstring modelName(const std::wstring& model) {
  std::wstring name = pb::fileNameOf(model);
  if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

// Builds the part in the running program: a new part document, active,
// holding the model. False when the program does not run.
bool buildInProgram(const std::wstring& model, const nlohmann::json& modelling, bool close) {
  auto* program = platform::cad::sldworks::running();
  if (!program) return false;
  platform::cad::sldworks::addBuiltPart(*program, modelName(model), modelling.dump(), close);
  return true;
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
  if (part.empty()) {
    // No export: the built part stays the program's active document.
    const bool built = buildInProgram(model, modelling, false);
    report(callback, built ? 100 : 1, built ? "done" : "failed");
    return;
  }
  if (endsWithNoCase(part, L".Yes")) {
    // The done marker of a batch: the part is built, closed, and an empty
    // marker left at the path. Every model built gets its marker.
    buildInProgram(model, modelling, true);
    const bool marked = pb::writeFileAtomically(part, "");
    report(callback, marked ? 100 : 1, marked ? "done" : "failed");
    return;
  }
  const bool written =
      platform::cad::sldworks::writeDocumentFile(part, platform::cad::sldworks::kDocPart, modelling.dump());
  report(callback, written ? 100 : 1, written ? "done" : "failed");
}
