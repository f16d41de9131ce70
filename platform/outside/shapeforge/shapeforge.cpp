#include "platform/outside/shapeforge/shapeforge.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "modeler/featbuild/KVXModeler.h"
#include "modeler/featstore/KVXModelCheck.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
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
  bool exportColor = document.m_bColor;
  if (modeler->InitializeData(document.m_records, document.m_featureTable, document.m_groupColors, exportColor,
                              document.m_faces, document.m_faceColors, document.m_pSpecialModel) &&
      modeler->DoCreate()) {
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
