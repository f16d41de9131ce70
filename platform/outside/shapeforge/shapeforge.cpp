#include "platform/outside/shapeforge/shapeforge.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modeler/featbuild/KVXModeler.h"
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
// end on the caller's thread). The modeller reports through a variable of
// its own callback type, which forwards to whatever the caller's variable
// holds at that moment.
thread_local ShapeforgeProgress* t_caller = nullptr;

void forwardProgress(unsigned code, std::string text) {
  if (t_caller && *t_caller) (*t_caller)(code, text.c_str());
}

class CallerScope {
 public:
  explicit CallerScope(ShapeforgeProgress* caller) : previous_(t_caller) { t_caller = caller; }
  ~CallerScope() { t_caller = previous_; }
  CallerScope(const CallerScope&) = delete;
  CallerScope& operator=(const CallerScope&) = delete;

 private:
  ShapeforgeProgress* previous_;
};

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
// (the modellers it makes hold SolidWorks' objects).
GetModelerFn modelerEntry() {
  static GetModelerFn entry = [] {
    const std::wstring own = pb::parentFolder(pb::modulePathOf(reinterpret_cast<const void*>(&makeSWModel)));
    void* library = pb::loadLibrary(pb::joinPath(own, L"swmodeler.dll"));
    return library ? reinterpret_cast<GetModelerFn>(pb::getProcAddress(library, "GetModeler")) : nullptr;
  }();
  return entry;
}

}  // namespace

extern "C" void makeSWModel(const char* modelPath, const char* partPath, ShapeforgeProgress* callback) {
  if (!modelPath || !partPath || failing()) return;
  KVXXMLOperation document;
  if (!document.ReadXML(modelPath)) return;
  // The file comes from the catalogue server: a model that cannot be built,
  // or whose build has no bound, never reaches the CAD program.
  const std::string refusal = KVXCheckModel(document);
  if (!refusal.empty()) {
    pb::traceA("model file refused (" + refusal + "): " + modelPath);
    return;
  }
  GetModelerFn getModeler = modelerEntry();
  if (!getModeler) return;
  KVXModeler* modeler = getModeler();
  if (!modeler) return;

  CallerScope scope(callback);
  static KVXProgressCallback forward = &forwardProgress;
  modeler->SetCallBack(&forward);
  // The CAD program's kernel gives up the build's work once its time is
  // over; what is left of the build then makes nothing, and it fails.
  const double seconds = buildSeconds();
  pb::WorkDeadline deadline(std::chrono::milliseconds(std::llround(seconds * 1000)));
  bool exportColor = document.m_bColor;
  const bool built =
      modeler->InitializeData(document.m_records, document.m_featureTable, document.m_groupColors, exportColor,
                              document.m_faces, document.m_faceColors, document.m_pSpecialModel) &&
      modeler->DoCreate();
  if (deadline.passed()) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", seconds);
    pb::traceA(std::string("model build stopped: it took longer than ") + limit + " s: " + modelPath);
  } else if (built) {
    const std::string part(partPath);
    if (part.empty()) {
      // No export: the built part stays the program's active document.
    } else if (endsWithNoCase(part, ".Yes")) {
      modeler->ExportSat(partPath, 0, 0);
    } else {
      modeler->ExportStep(partPath);
    }
  }
  delete modeler;
}
