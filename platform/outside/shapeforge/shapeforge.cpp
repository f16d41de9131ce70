#include "platform/outside/shapeforge/shapeforge.h"

#include <tinyxml.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modeler/featbuild/KVXModeler.h"
#include "modeler/featbuild/KVXProgressCallback.h"
#include "modeler/featstore/KVXModelCheck.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace pb = platform::base;

namespace {

bool failing() {
  const char* value = std::getenv("KVX_SHAPEFORGE_FAIL");
  return value && *value && std::strcmp(value, "0") != 0;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    const char a = text[text.size() - suffix.size() + i], b = suffix[i];
    if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b))) return false;
  }
  return true;
}

// The caller's callback variable during a build (makeSWModel runs to its
// end on the caller's thread, one build at a time, as SolidWorks takes
// them), and the features the build reported as failed. A plain variable,
// not a thread-local one: the driver loads a copy of this library from each
// package it installs, and dynamic thread-local storage in many such copies
// makes the leak checker's scan of it fail. The modeller reports through a
// variable of its own callback type, which forwards to whatever the
// caller's variable holds at that moment.
struct Build {
  ShapeforgeProgress* caller = nullptr;
  std::vector<std::string> failed;
};
Build* g_build = nullptr;

void forwardProgress(unsigned code, std::string text) {
  if (!g_build) return;
  if (code == KVX_PROGRESS_FEATURE_FAILED) g_build->failed.push_back(text);
  if (g_build->caller && *g_build->caller) (*g_build->caller)(code, text.c_str());
}

class BuildScope {
 public:
  explicit BuildScope(Build* build) : previous_(g_build) { g_build = build; }
  ~BuildScope() { g_build = previous_; }
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;

 private:
  Build* previous_;
};

// Why featstore did not take the file as a model: the file, its XML, its
// root, or the three header texts that name a part model of SolidWorks 2008.
std::string NotAModel(const KVXXMLOperation& document, const std::string& path) {
  if (!pb::fileExists(pb::gbkToWide(path))) return "no such file";
  const TiXmlNode* root = document.m_parser.root();
  if (root == nullptr || root->ToElement() == nullptr) {
    const TiXmlDocument* xml = document.m_parser.document();
    return std::string("not an XML document") + (xml && xml->Error() ? std::string(": ") + xml->ErrorDesc() : "");
  }
  if (std::strcmp(root->Value(), "ModelInfo") != 0)
    return std::string("its root element is ") + root->Value() + ", not ModelInfo";
  static const char* const kHeader[][2] = {{"Source", "SolidWorks"}, {"Version", "2008"}, {"Type", "SLDPRT"}};
  for (const auto& [name, expected] : kHeader) {
    const TiXmlElement* element = root->FirstChildElement(name);
    if (element == nullptr) return std::string("its header has no ") + name + ": a SolidWorks 2008 part model is expected";
    const char* text = element->GetText();
    if (text == nullptr || std::strcmp(text, expected) != 0)
      return std::string("its ") + name + " is \"" + (text ? text : "") + "\", not " + expected;
  }
  return "featstore cannot read it";
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The longest a build may hold the CAD program, in seconds: setting
// "model_build_seconds" (environment KVX_MODEL_BUILD_SECONDS), 120 by
// default. The check lets through no model that takes half of that here.
double buildSeconds() {
  const std::string text = pb::setting("model_build_seconds", "120");
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  return end != text.c_str() && std::isfinite(seconds) && seconds > 0 && seconds <= 86400 ? seconds : 120;
}

using GetModelerFn = KVXModeler* (*)();

// swmodeler's GetModeler, from shapeforge's own folder (the modelling
// package brings both); the library stays loaded for the life of the process
// (the modellers it makes hold SolidWorks' objects). Without it, `error`
// says why.
GetModelerFn modelerEntry(std::string& error) {
  static std::string loadError;
  static GetModelerFn entry = [] {
    const std::wstring own = pb::parentFolder(pb::modulePathOf(reinterpret_cast<const void*>(&makeSWModel)));
    void* library = pb::loadLibrary(pb::joinPath(own, L"swmodeler.dll"));
    if (!library) {
      loadError = "swmodeler.dll cannot be loaded: " + pb::lastLibraryError();
      return GetModelerFn{};
    }
    auto found = reinterpret_cast<GetModelerFn>(pb::getProcAddress(library, "GetModeler"));
    if (!found) loadError = "swmodeler.dll has no GetModeler";
    return found;
  }();
  error = loadError;
  return entry;
}

}  // namespace

extern "C" void makeSWModel(const char* modelPath, const char* partPath, ShapeforgeProgress* callback) {
  const std::string model = modelPath ? modelPath : "";
  // Whatever makes a build write nothing is traced with its reason.
  const auto notBuilt = [&model](const std::string& reason) {
    pb::traceA("model file not built (" + reason + "): " + model);
  };
  if (!modelPath || !partPath) return notBuilt(modelPath ? "no part path" : "no model path");
  if (failing()) return notBuilt("KVX_SHAPEFORGE_FAIL is set");
  KVXXMLOperation document;
  if (!document.ReadXML(modelPath)) return notBuilt(NotAModel(document, model));
  // The file comes from the catalogue server: a model that cannot be built,
  // or whose build has no bound, never reaches the CAD program.
  const std::string refusal = KVXCheckModel(document);
  if (!refusal.empty()) {
    pb::traceA("model file refused (" + refusal + "): " + modelPath);
    return;
  }
  std::string loadError;
  GetModelerFn getModeler = modelerEntry(loadError);
  if (!getModeler) return notBuilt("no model builder: " + loadError);
  KVXModeler* modeler = getModeler();
  if (!modeler) return notBuilt("no model builder: GetModeler gave no modeller");

  Build build{callback, {}};
  BuildScope scope(&build);
  static KVXProgressCallback forward = &forwardProgress;
  modeler->SetCallBack(&forward);
  // The CAD program's kernel gives up the build's work once its time is
  // over; what is left of the build then makes nothing, and it fails.
  const double seconds = buildSeconds();
  pb::WorkDeadline deadline(std::chrono::milliseconds(std::llround(seconds * 1000)));
  bool exportColor = document.m_bColor;
  const std::string part(partPath);
  const bool initialized =
      modeler->InitializeData(document.m_records, document.m_featureTable, document.m_groupColors, exportColor,
                              document.m_faces, document.m_faceColors, document.m_pSpecialModel);
  const bool created = initialized && modeler->DoCreate();
  if (deadline.passed()) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", seconds);
    pb::traceA(std::string("model build stopped: it took longer than ") + limit + " s: " + modelPath);
  } else if (!initialized) {
    notBuilt("its special model has no feature that builds it");
  } else if (!created) {
    notBuilt("SolidWorks made no part for it: not running, or the new part failed or was lost");
  } else if (part.empty()) {
    // No export: the built part stays the program's active document.
  } else if (endsWithNoCase(part, ".Yes")) {
    // A build with a failed feature is not done: the batch builds it again.
    if (!modeler->ExportSat(partPath, 0, 0)) {
      const std::string why = build.failed.empty()
                                  ? "the active document is no part, or the marker cannot be written"
                                  : (build.failed.size() == 1 ? "feature " : "features ") + Joined(build.failed) +
                                        " failed";
      pb::traceA("model not marked done (" + why + "): " + model);
    }
  } else if (!modeler->ExportStep(partPath)) {
    notBuilt("the part cannot be saved as " + part);
  }
  delete modeler;
}
