// The simulated Pro/ENGINEER session and the toolkit functions over it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/proe/proesim.h"
#include "platform/cad/proe/protk.h"
#include "platform/ui/message_box.h"

namespace pb = platform::base;
using json = nlohmann::json;

// One model in the session; a toolkit ProMdl handle is this object's address, and known() checks
// such handles against the models the simulation owns. A component points at another session model
// and does not own it.
struct ProModel {
  std::wstring name;
  int type = kProTypePart;
  std::wstring folder;  // Windows form, ending in '\'; empty: never saved nor read
  // Counts successful saves: save() writes version + 1 and only then increments, so the first save
  // of a model writes ".1" and leaves version at 1.
  int version = 0;
  // Row 0 is the minimum corner and row 1 the maximum, as outline() and readBox() read it; this is
  // the model's own extent, components excluded.
  double box[2][3] = {{0, 0, 0}, {0, 0, 0}};
  // Name/value pairs in creation order; the parameter functions compare names case-insensitively
  // over ASCII, so ProParameterCreate refuses a second name that differs only in a–z case.
  std::vector<std::pair<std::wstring, std::wstring>> parameters;
  struct Component {
    // Taken from the owner's nextComponentId, so the components of one assembly get ids 1, 2, 3 in
    // assembly order.
    int id = 0;
    ProModel* model = nullptr;
    // Row-vector convention: a point p maps to p·M, with the translation in row 3, as outline()
    // and ProPntTrfEval compute it.
    double matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  };
  std::vector<Component> components;
  int nextComponentId = 1;
  // Raised by ProSolidRegenerate and only reported through modelState().
  int regenerations = 0;
};

namespace {

// Any type other than assembly gives "prt"; the text is both the file extension and the JSON
// "type" value.
const wchar_t* TypeText(int type) { return type == kProTypeAssembly ? L"asm" : L"prt"; }

// Folds only a–z, so "Bracket" and "BRACKET" compare equal while non-ASCII letters keep their
// case.
std::wstring UpperAscii(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 0x20);
  return text;
}

std::wstring WithTrailingSeparator(std::wstring folder) {
  // Either separator counts as an ending, so "C:\work" becomes "C:\work\" and "/tmp/" stays as it
  // is; an empty folder stays empty, so a model never saved or read keeps no folder.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

class ProeSimulation : public platform::cad::Simulation {
 public:
  ProeSimulation() : Simulation("proe") {}

  // Exposes the base class's mutex; PRO_CALL and proesim::reset hold it around every change to the
  // session state.
  std::recursive_mutex& lock() const { return mutex(); }

  // Forgets every model and window, so any ProMdl handed out before becomes unknown. Window ids
  // restart at 1, and currentWindow 0 means no current window.
  void clear() {
    models.clear();
    windows.clear();
    currentWindow = 0;
    nextWindowId = 1;
    savedFiles.clear();
    messages.clear();
    std::error_code ec;
    // If the process's current directory cannot be read, ec is set, the path comes back empty, and
    // the working folder stays empty.
    workingFolder = WithTrailingSeparator(pb::fromHostPath(std::filesystem::current_path(ec).string()));
  }

  // A failing call's error: the script's integer, or the general error.
  static ProError ErrorOf(const platform::cad::CallResult& r) {
    return r.error.is_number_integer() ? r.error.get<int>() : kProGeneralError;
  }

  // The type must match as well, so a part and an assembly may share a name; the first match in
  // list order wins.
  ProModel* find(const std::wstring& name, int type) {
    for (auto& m : models)
      if (m->type == type && UpperAscii(m->name) == UpperAscii(name)) return m.get();
    return nullptr;
  }
  bool known(ProMdl model) const {
    // Checks by address alone, so null, a freed model or any foreign pointer gives false; each
    // toolkit function calls this before it dereferences a handle.
    return model && std::any_of(models.begin(), models.end(), [&](const auto& m) { return m.get() == model; });
  }
  // Appends without looking for duplicates; ProMdlLoad and ProIntfimportModelCreate call find()
  // first, but seedModel() does not. The pointer stays valid while the model stays in the list.
  ProModel* add(std::wstring name, int type) {
    models.push_back(std::make_unique<ProModel>());
    models.back()->name = std::move(name);
    models.back()->type = type;
    return models.back().get();
  }

  // The model's outline, components included, in its own coordinates.
  void outline(const ProModel& m, double out[2][3]) const {
    // Starts from the model's own box, so an assembly with the default all-zero box always keeps
    // the origin inside its outline.
    std::memcpy(out, m.box, sizeof m.box);
    for (const auto& c : m.components) {
      double sub[2][3];
      outline(*c.model, sub);
      // Bits 0, 1 and 2 of corner pick min or max for x, y and z; corner 5 (binary 101) is (max x,
      // min y, max z). For example, a part box (0,0,0)–(1,1,1) placed with translation row
      // (10,0,0) widens the assembly to x = 11.
      for (int corner = 0; corner < 8; ++corner) {
        const double p[3] = {sub[corner & 1][0], sub[(corner >> 1) & 1][1], sub[(corner >> 2) & 1][2]};
        for (int k = 0; k < 3; ++k) {
          const double v = p[0] * c.matrix[0][k] + p[1] * c.matrix[1][k] + p[2] * c.matrix[2][k] + c.matrix[3][k];
          out[0][k] = std::min(out[0][k], v);
          out[1][k] = std::max(out[1][k], v);
        }
      }
    }
  }

  // Only the model's own data: its own box (not the full outline), its parameters, and components
  // by model name with their 16 matrix values row by row. ProMdlLoad reads back only the outline
  // and the parameters.
  json fileJson(const ProModel& m) const {
    json j{{"format", "kvx-proe-model"}, {"name", pb::wideToUtf8(m.name)}, {"type", pb::wideToUtf8(TypeText(m.type))}};
    j["outline"] = {{m.box[0][0], m.box[0][1], m.box[0][2]}, {m.box[1][0], m.box[1][1], m.box[1][2]}};
    j["parameters"] = json::array();
    for (const auto& [n, v] : m.parameters) j["parameters"].push_back({pb::wideToUtf8(n), pb::wideToUtf8(v)});
    j["components"] = json::array();
    for (const auto& c : m.components) {
      json matrix = json::array();
      for (const auto& row : c.matrix)
        for (double v : row) matrix.push_back(v);
      j["components"].push_back({{"model", pb::wideToUtf8(c.model->name)}, {"matrix", matrix}});
    }
    return j;
  }

  // Writes "<name>.<type>.<version + 1>" into the folder.
  bool save(ProModel& m, const std::wstring& folder) {
    const std::wstring dir = WithTrailingSeparator(folder);
    // The folder must already exist; on any failure neither the model nor savedFiles changes.
    if (!pb::isFolder(dir)) return false;
    // For example, the part "bracket" at version 2 is written as "bracket.prt.3".
    const std::wstring file = dir + m.name + L"." + TypeText(m.type) + L"." + std::to_wstring(m.version + 1);
    if (!pb::writeFileAtomically(file, fileJson(m).dump(2))) return false;
    // The version and folder change only after the write succeeds, so a failed write leaves the
    // model as it was.
    ++m.version;
    m.folder = dir;
    savedFiles.push_back(file);
    return true;
  }

  static void readBox(const json& j, double box[2][3]) {
    // Anything other than a two-row array leaves the box untouched; each row then needs three
    // numbers, or at() or get<double>() throws.
    if (!j.is_array() || j.size() != 2) return;
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 3; ++k) box[i][k] = j[i].at(k).get<double>();
  }

  // A JSON snapshot of the whole session. Each model entry is its file content without the format
  // tag, plus folder, version, regenerations and the outline with components included.
  json modelState() const override {
    json j{{"workingFolder", pb::wideToUtf8(workingFolder)}, {"currentWindow", currentWindow}};
    j["models"] = json::array();
    for (const auto& m : models) {
      json one = fileJson(*m);
      one.erase("format");
      one["folder"] = pb::wideToUtf8(m->folder);
      one["version"] = m->version;
      one["regenerations"] = m->regenerations;
      double full[2][3];
      outline(*m, full);
      one["fullOutline"] = {{full[0][0], full[0][1], full[0][2]}, {full[1][0], full[1][1], full[1][2]}};
      // fileJson() wrote components in vector order, so index i of the JSON array belongs to
      // components[i] and gets its id.
      for (size_t i = 0; i < m->components.size(); ++i) one["components"][i]["id"] = m->components[i].id;
      j["models"].push_back(one);
    }
    j["windows"] = json::array();
    for (const auto& w : windows)
      j["windows"].push_back(
          {{"id", w.id}, {"name", pb::wideToUtf8(w.name)}, {"model", w.model ? pb::wideToUtf8(w.model->name) : ""}});
    j["savedFiles"] = json::array();
    for (const auto& f : savedFiles) j["savedFiles"].push_back(pb::wideToUtf8(f));
    j["messages"] = json::array();
    for (const auto& [title, text] : messages)
      j["messages"].push_back({{"title", pb::wideToUtf8(title)}, {"text", pb::wideToUtf8(text)}});
    return j;
  }

  // Adds models to whatever the session already holds, without a duplicate check. Any "type" other
  // than "asm" gives a part.
  void seedModel(const json& model) override {
    if (model.contains("workingFolder"))
      workingFolder = WithTrailingSeparator(pb::utf8ToWide(model["workingFolder"].get<std::string>()));
    for (const auto& s : model.value("models", json::array())) {
      const int type = s.value("type", "prt") == "asm" ? kProTypeAssembly : kProTypePart;
      ProModel* m = add(pb::utf8ToWide(s.at("name").get<std::string>()), type);
      if (s.contains("outline")) readBox(s["outline"], m->box);
      if (s.contains("folder")) {
        m->folder = WithTrailingSeparator(pb::utf8ToWide(s["folder"].get<std::string>()));
        // Writes a real file at once, so a seeded "saved" model starts at version 1; a failed save
        // is not reported and leaves version 0.
        if (s.value("saved", false)) save(*m, m->folder);
      }
      // Either flag opens a window named after the model. When several models are marked
      // "current", the last one wins.
      if (s.value("window", false) || s.value("current", false)) {
        // Seeded windows draw from the same counter as ProObjectwindowCreate, so ids never
        // collide.
        windows.push_back({nextWindowId++, m->name, m});
        if (s.value("current", false)) currentWindow = windows.back().id;
      }
    }
  }

  // model is null until ProMdlDisplay puts a model into the window.
  struct Window {
    int id;
    std::wstring name;
    ProModel* model;
  };
  // Ids start at 1, so id 0 (no current window) and any unknown id give null.
  Window* window(int id) {
    for (auto& w : windows)
      if (w.id == id) return &w;
    return nullptr;
  }

  // Held by unique_ptr in a list so that each ProModel's address, which serves as its handle,
  // stays fixed while other models are added.
  std::list<std::unique_ptr<ProModel>> models;
  std::vector<Window> windows;
  int currentWindow = 0;
  int nextWindowId = 1;
  std::wstring workingFolder;
  std::vector<std::wstring> savedFiles;
  std::vector<std::pair<std::wstring, std::wstring>> messages;
};

ProeSimulation& Sim() {
  // Created on first use and never destroyed, so it stays valid until exit; clear() gives it its
  // first working folder.
  static ProeSimulation* sim = [] {
    auto* s = new ProeSimulation;
    s->clear();
    return s;
  }();
  return *sim;
}

// Begins a toolkit function: the lock and the call; a scripted failure returns its error.
#define PRO_CALL(name, ...)                                         \
  ProeSimulation& sim = Sim();                                     \
  std::lock_guard<std::recursive_mutex> guard(sim.lock());         \
  if (auto r = sim.call(name, __VA_ARGS__); !r) return ProeSimulation::ErrorOf(r)

// Resolves an item by owner and id. It gives null for another item type, an unknown owner, or an
// id the owner lacks. The pointer points into the owner's vector, so a later ProAsmcompAssemble on
// the same assembly can move it.
ProModel::Component* ComponentOf(const ProAsmcomp* item) {
  if (!item || item->type != kProItemComponent || !Sim().known(item->owner)) return nullptr;
  for (auto& c : item->owner->components)
    if (c.id == item->id) return &c;
  return nullptr;
}

// A null handle logs as an empty name.
std::string NameOf(ProMdl m) { return m ? pb::wideToUtf8(m->name) : std::string(); }

// Copies text into a toolkit buffer; false when it does not fit.
bool CopyText(const std::wstring& text, wchar_t* buffer, size_t size) {
  // size counts the terminator: 31 characters fit a 32-slot buffer, 32 do not, and on false the
  // buffer is left untouched.
  if (text.size() >= size) return false;
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// The model name of a file name: without folder, version and type extension.
std::wstring ModelNameOfFile(const std::wstring& path) {
  // Traced: "C:\parts\bracket.prt.3" gives "bracket.prt.3", then "bracket.prt" after the version
  // is cut, then fileTitleOf() drops the type extension. A trailing "." is not a version, because
  // dot + 1 must be inside the name.
  std::wstring name = pb::fileNameOf(path);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot + 1 < name.size() &&
      std::all_of(name.begin() + static_cast<long>(dot) + 1, name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
    name.resize(dot);  // the version
  return pb::fileTitleOf(name);
}

}  // namespace

namespace proesim {
platform::cad::Simulation& simulation() { return Sim(); }
// Returns the session to its starting state and, under the same lock, empties what the base class
// keeps through clearCalls() and clearFailures().
void reset() {
  ProeSimulation& sim = Sim();
  std::lock_guard<std::recursive_mutex> guard(sim.lock());
  sim.clear();
  sim.clearCalls();
  sim.clearFailures();
}
}  // namespace proesim

extern "C" {

ProError ProMdlCurrentGet(ProMdl* model) {
  // Like every PRO_CALL function, this logs the call and returns any scripted failure before
  // checking its arguments, so a scripted error wins even over null arguments.
  PRO_CALL("ProMdlCurrentGet", json::object());
  if (!model) return kProBadInputs;
  auto* w = sim.window(sim.currentWindow);
  // The current model is whatever the current window shows; no current window, or a window still
  // empty, gives kProNotFound.
  if (!w || !w->model) return kProNotFound;
  *model = w->model;
  return kProOk;
}

ProError ProMdlTypeGet(ProMdl model, int* type) {
  PRO_CALL("ProMdlTypeGet", {{"model", NameOf(model)}});
  if (!sim.known(model) || !type) return kProBadInputs;
  *type = model->type;
  return kProOk;
}

ProError ProMdlDataGet(ProMdl model, ProMdldata* data) {
  PRO_CALL("ProMdlDataGet", {{"model", NameOf(model)}});
  if (!sim.known(model) || !data) return kProBadInputs;
  std::wstring device, path = model->folder;
  // Only a drive-letter folder is split: "C:\work\" gives device "C" and path "\work\". A folder
  // with forward slashes or a UNC folder keeps its whole path with an empty device, and a model
  // never saved or read has both empty.
  if (path.size() >= 2 && path[1] == L':') {
    device = path.substr(0, 1);
    path = path.substr(2);
  }
  // The type buffer of 5 holds "asm" or "prt". If a later copy fails, the fields copied before it
  // are already written.
  if (!CopyText(model->name, data->name, kProNameSize) || !CopyText(TypeText(model->type), data->type, 5) ||
      !CopyText(device, data->device, 20) || !CopyText(path, data->path, kProPathSize))
    return kProGeneralError;
  data->version = model->version;
  return kProOk;
}

ProError ProMdlNameGet(ProMdl model, wchar_t name[kProNameSize]) {
  PRO_CALL("ProMdlNameGet", {{"model", NameOf(model)}});
  if (!sim.known(model) || !name) return kProBadInputs;
  return CopyText(model->name, name, kProNameSize) ? kProOk : kProGeneralError;
}

ProError ProMdlInit(const wchar_t* name, int type, ProMdl* model) {
  PRO_CALL("ProMdlInit", {{"name", name ? pb::wideToUtf8(name) : ""}, {"type", type}});
  if (!name || !model) return kProBadInputs;
  // Finds only models already in the session, by case-insensitive name and exact type; it never
  // reads a file.
  ProModel* m = sim.find(name, type);
  if (!m) return kProNotFound;
  *model = m;
  return kProOk;
}

ProError ProSessionMdlList(int type, ProMdl** models, int* count) {
  PRO_CALL("ProSessionMdlList", {{"type", type}});
  if (!models || !count) return kProBadInputs;
  std::vector<ProMdl> found;
  for (auto& m : sim.models)
    if (m->type == type) found.push_back(m.get());
  void* array = nullptr;
  // An array is allocated even when nothing matches, so the caller frees *models with ProArrayFree
  // on kProNotFound as well. The order is the order in which the models were added.
  ProArrayAlloc(static_cast<int>(found.size()), sizeof(ProMdl), 1, &array);
  if (!found.empty()) std::memcpy(array, found.data(), found.size() * sizeof(ProMdl));
  *models = static_cast<ProMdl*>(array);
  *count = static_cast<int>(found.size());
  return found.empty() ? kProNotFound : kProOk;
}

ProError ProMdlLoad(const wchar_t* path, int type, bool askRepresentation, ProMdl* model) {
  PRO_CALL("ProMdlLoad", {{"path", path ? pb::wideToUtf8(path) : ""}, {"type", type}, {"ask", askRepresentation}});
  if (!path || !model) return kProBadInputs;
  const std::wstring name = ModelNameOfFile(path);
  // A model of that name and type already in the session is returned with kProInSession, and the
  // file is not read.
  if (ProModel* m = sim.find(name, type)) {
    *model = m;
    return kProInSession;
  }
  std::string bytes;
  if (!pb::readFile(path, bytes)) return kProNotFound;
  // With exceptions off, malformed JSON becomes a discarded value, which fails the is_object()
  // test below.
  const json j = json::parse(bytes, nullptr, false);
  if (!j.is_object() || j.value("format", "") != "kvx-proe-model" ||
      j.value("type", "") != pb::wideToUtf8(TypeText(type)) || name.empty() || name.size() >= kProNameSize)
    return kProGeneralError;
  ProModel* m = sim.add(name, type);
  // A missing outline passes a null JSON, which readBox() ignores, so the box stays zero;
  // components and version are not restored, and version stays 0.
  ProeSimulation::readBox(j.value("outline", json()), m->box);
  for (const auto& p : j.value("parameters", json::array()))
    m->parameters.emplace_back(pb::utf8ToWide(p.at(0).get<std::string>()), pb::utf8ToWide(p.at(1).get<std::string>()));
  m->folder = WithTrailingSeparator(pb::parentFolder(path));
  *model = m;
  return kProOk;
}

ProError ProIntfimportModelCreate(const wchar_t* path, int interfaceType, int createType, const wchar_t* newName,
                                  void* /*layerFilter*/, void* /*data*/, ProMdl* model) {
  PRO_CALL("ProIntfimportModelCreate", {{"path", path ? pb::wideToUtf8(path) : ""},
                                        {"interface", interfaceType},
                                        {"createType", createType},
                                        {"name", newName ? pb::wideToUtf8(newName) : ""}});
  // Only a STEP file imported as a part is accepted; the layer filter and data arguments are
  // ignored.
  if (!path || !newName || !model || interfaceType != kProIntfStep || createType != kProTypePart) return kProBadInputs;
  const std::wstring name = newName;
  if (name.empty() || name.size() >= kProNameSize) return kProBadInputs;
  // The new name must not already be a part in the session, compared case-insensitively.
  if (sim.find(name, createType)) return kProExists;
  std::string bytes;
  if (!pb::readFile(path, bytes)) return kProNotFound;
  // The file must contain the ISO 10303-21 exchange-structure header text; nothing else in the
  // format is checked.
  if (bytes.find("ISO-10303-21") == std::string::npos) return kProGeneralError;
  double box[2][3] = {{0, 0, 0}, {0, 0, 0}};
  bool first = true;
  // Matches points with three coordinates, such as CARTESIAN_POINT('',(1.5,-2.,3.E-1)), and
  // captures the three numbers; two-coordinate points do not match.
  static const std::regex point(R"(CARTESIAN_POINT\s*\(\s*'[^']*'\s*,\s*\(\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\))");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), point); it != std::sregex_iterator(); ++it) {
    for (int k = 0; k < 3; ++k) {
      const double v = std::stod((*it)[k + 1].str());
      // The first point sets both corners: points (1,2,3) and (-1,5,0) give (-1,2,0)–(1,5,3). A
      // file with no points keeps the zero box.
      box[0][k] = first ? v : std::min(box[0][k], v);
      box[1][k] = first ? v : std::max(box[1][k], v);
    }
    first = false;
  }
  const std::wstring folder = WithTrailingSeparator(pb::parentFolder(path));
  // The log goes next to the source file, and its write result is ignored.
  pb::writeFileAtomically(folder + name + L".log",
                          "Import of " + pb::wideToUtf8(pb::fileNameOf(path)) + " as " + pb::wideToUtf8(name) + "\n");
  ProModel* m = sim.add(name, createType);
  std::memcpy(m->box, box, sizeof box);
  // The folder is the source file's folder although nothing has been saved, so the version stays
  // 0.
  m->folder = folder;
  *model = m;
  return kProOk;
}

ProError ProMdlSave(ProMdl model) {
  PRO_CALL("ProMdlSave", {{"model", NameOf(model)}, {"folder", pb::wideToUtf8(sim.workingFolder)}});
  if (!sim.known(model)) return kProBadInputs;
  // Always saves into the current working folder, not the model's own folder; on success the
  // model's folder becomes the working folder.
  return sim.save(*model, sim.workingFolder) ? kProOk : kProGeneralError;
}

ProError ProMdlDisplay(ProMdl model) {
  PRO_CALL("ProMdlDisplay", {{"model", NameOf(model)}});
  if (!sim.known(model)) return kProBadInputs;
  // A model that a window shows is shown there; another goes into the
  // current window.
  for (const auto& shown : sim.windows)
    if (shown.model == model) return kProOk;
  auto* w = sim.window(sim.currentWindow);
  // With no current window nothing changes; otherwise whatever the current window showed is
  // replaced.
  if (!w) return kProNotFound;
  w->model = model;
  return kProOk;
}

ProError ProMdlWindowGet(ProMdl model, ProWindowId* window) {
  PRO_CALL("ProMdlWindowGet", {{"model", NameOf(model)}});
  if (!sim.known(model) || !window) return kProBadInputs;
  // The first window, in creation order, that shows the model.
  for (const auto& w : sim.windows)
    if (w.model == model) {
      *window = w.id;
      return kProOk;
    }
  return kProNotFound;
}

ProError ProMdlToModelitem(ProMdl model, ProModelitem* item) {
  PRO_CALL("ProMdlToModelitem", {{"model", NameOf(model)}});
  if (!sim.known(model) || !item) return kProBadInputs;
  *item = {model->type, 0, model};
  return kProOk;
}

ProError ProSolidOutlineGet(ProSolid solid, ProPoint3d outline[2]) {
  PRO_CALL("ProSolidOutlineGet", {{"model", NameOf(solid)}});
  if (!sim.known(solid) || !outline) return kProBadInputs;
  double box[2][3];
  // Components are included, in the solid's own coordinates; the six doubles go out as the minimum
  // corner, then the maximum.
  sim.outline(*solid, box);
  std::memcpy(outline, box, sizeof box);
  return kProOk;
}

ProError ProSolidRegenerate(ProSolid solid, int flags) {
  PRO_CALL("ProSolidRegenerate", {{"model", NameOf(solid)}, {"flags", flags}});
  if (!sim.known(solid)) return kProBadInputs;
  // Only counted; flags are only logged.
  ++solid->regenerations;
  return kProOk;
}

ProError ProAsmcompAssemble(ProAssembly assembly, ProSolid component, ProMatrix initialPosition, ProAsmcomp* out) {
  PRO_CALL("ProAsmcompAssemble", {{"assembly", NameOf(assembly)}, {"model", NameOf(component)}});
  // The same part may be assembled many times, each time under a new id, and the component may
  // itself be an assembly.
  if (!sim.known(assembly) || !sim.known(component) || !out || assembly->type != kProTypeAssembly ||
      assembly == component)
    return kProBadInputs;
  ProModel::Component c;
  c.id = assembly->nextComponentId++;
  c.model = component;
  // A null position keeps the identity placement.
  if (initialPosition) std::memcpy(c.matrix, initialPosition, sizeof c.matrix);
  assembly->components.push_back(c);
  *out = {kProItemComponent, c.id, assembly};
  return kProOk;
}

ProError ProAsmcompMdlGet(ProAsmcomp* component, ProMdl* model) {
  PRO_CALL("ProAsmcompMdlGet", {{"component", component ? component->id : 0}});
  ProModel::Component* c = ComponentOf(component);
  if (!c || !model) return kProBadInputs;
  *model = c->model;
  return kProOk;
}

ProError ProAsmcompPositionSet(ProAsmcomppath* path, ProAsmcomp* component, ProMatrix position) {
  PRO_CALL("ProAsmcompPositionSet", {{"component", component ? component->id : 0}, {"path", path != nullptr}});
  ProModel::Component* c = ComponentOf(component);
  // The path is only logged; the matrix set is relative to the component's direct owner.
  if (!c || !position) return kProBadInputs;
  std::memcpy(c->matrix, position, sizeof c->matrix);
  return kProOk;
}

ProError ProAsmcomppathInit(ProAssembly assembly, const int* idTable, int tableSize, ProAsmcomppath* path) {
  PRO_CALL("ProAsmcomppathInit", {{"assembly", NameOf(assembly)}, {"size", tableSize}});
  // At most 24 ids; a -1 is written after the last one.
  if (!sim.known(assembly) || !idTable || !path || tableSize < 0 || tableSize > 24) return kProBadInputs;
  path->owner = assembly;
  path->table_num = tableSize;
  for (int i = 0; i < tableSize; ++i) path->comp_id_table[i] = idTable[i];
  path->comp_id_table[tableSize] = -1;
  return kProOk;
}

ProError ProAsmcomppathTrfGet(ProAsmcomppath* path, bool bottomUp, ProMatrix transform) {
  PRO_CALL("ProAsmcomppathTrfGet", {{"bottomUp", bottomUp}});
  if (!path || !transform || !sim.known(path->owner)) return kProBadInputs;
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ProModel* owner = path->owner;
  // The ids go downward: the first is looked up in the path's owner, each later one in the model
  // of the component found before it. A missing id returns kProNotFound with transform untouched,
  // and an empty path gives the identity.
  for (int i = 0; i < path->table_num; ++i) {
    ProAsmcomp item{kProItemComponent, path->comp_id_table[i], owner};
    ProModel::Component* c = ComponentOf(&item);
    if (!c) return kProNotFound;
    // The component's matrix first, then what is above it.
    double r[4][4] = {};
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 4; ++k) r[a][b] += c->matrix[a][k] * m[k][b];
    std::memcpy(m, r, sizeof m);
    owner = c->model;
  }
  std::memcpy(transform, m, sizeof m);
  return kProOk;
}

ProError ProPntTrfEval(const ProPoint3d in, ProMatrix transform, ProPoint3d out) {
  PRO_CALL("ProPntTrfEval", json::object());
  if (!in || !transform || !out) return kProBadInputs;
  double r[3];
  // Row-vector form without a w divide: translation row (10,5,0) takes (1,1,1) to (11,6,1).
  for (int k = 0; k < 3; ++k)
    r[k] = in[0] * transform[0][k] + in[1] * transform[1][k] + in[2] * transform[2][k] + transform[3][k];
  std::memcpy(out, r, sizeof r);
  return kProOk;
}

ProError ProParameterCreate(ProModelitem* owner, const wchar_t* name, ProParamvalue* value, ProParameter* parameter) {
  PRO_CALL("ProParameterCreate",
           {{"owner", owner ? NameOf(owner->owner) : ""}, {"name", name ? pb::wideToUtf8(name) : ""}});
  if (!owner || !sim.known(owner->owner) || !name || !value || !parameter) return kProBadInputs;
  // wcsnlen bounds each scan, so a name is 1 to kProNameSize − 1 characters long and only string
  // values shorter than kProLineSize are taken.
  const size_t nameLength = wcsnlen(name, kProNameSize);
  if (nameLength == 0 || nameLength >= kProNameSize || value->type != kProParamString ||
      wcsnlen(value->value.s_val, kProLineSize) >= kProLineSize)
    return kProBadInputs;
  // The parameter always goes onto the item's owner model, whatever the item type.
  auto& params = owner->owner->parameters;
  for (const auto& p : params)
    if (UpperAscii(p.first) == UpperAscii(name)) return kProExists;
  params.emplace_back(name, value->value.s_val);
  parameter->owner = *owner;
  // The id keeps the name exactly as the caller spelled it.
  std::wmemcpy(parameter->id, name, nameLength + 1);
  return kProOk;
}

ProError ProParameterInit(ProModelitem* owner, const wchar_t* name, ProParameter* parameter) {
  PRO_CALL("ProParameterInit",
           {{"owner", owner ? NameOf(owner->owner) : ""}, {"name", name ? pb::wideToUtf8(name) : ""}});
  if (!owner || !sim.known(owner->owner) || !name || !parameter) return kProBadInputs;
  const size_t nameLength = wcsnlen(name, kProNameSize);
  if (nameLength == 0 || nameLength >= kProNameSize) return kProBadInputs;
  for (const auto& p : owner->owner->parameters)
    if (UpperAscii(p.first) == UpperAscii(name)) {
      parameter->owner = *owner;
      // The id takes the stored spelling: asking for "material" when "MATERIAL" exists yields
      // "MATERIAL".
      std::wmemcpy(parameter->id, p.first.c_str(), p.first.size() + 1);
      return kProOk;
    }
  return kProNotFound;
}

ProError ProParameterValueSet(ProParameter* parameter, ProParamvalue* value) {
  PRO_CALL(
      "ProParameterValueSet",
      {{"name", parameter ? pb::wideToUtf8(std::wstring(parameter->id, wcsnlen(parameter->id, kProNameSize))) : ""}});
  if (!parameter || !sim.known(parameter->owner.owner) || !value || value->type != kProParamString ||
      wcsnlen(value->value.s_val, kProLineSize) >= kProLineSize || wcsnlen(parameter->id, kProNameSize) >= kProNameSize)
    return kProBadInputs;
  // Only an existing parameter is changed; a missing one gives kProNotFound rather than being
  // created.
  for (auto& p : parameter->owner.owner->parameters)
    if (UpperAscii(p.first) == UpperAscii(parameter->id)) {
      p.second = value->value.s_val;
      return kProOk;
    }
  return kProNotFound;
}

ProError ProParameterValueGet(ProParameter* parameter, ProParamvalue* value) {
  PRO_CALL(
      "ProParameterValueGet",
      {{"name", parameter ? pb::wideToUtf8(std::wstring(parameter->id, wcsnlen(parameter->id, kProNameSize))) : ""}});
  if (!parameter || !sim.known(parameter->owner.owner) || !value || wcsnlen(parameter->id, kProNameSize) >= kProNameSize)
    return kProBadInputs;
  for (const auto& p : parameter->owner.owner->parameters)
    if (UpperAscii(p.first) == UpperAscii(parameter->id)) {
      *value = ProParamvalue{};
      value->type = kProParamString;
      std::wmemcpy(value->value.s_val, p.second.c_str(), std::min<size_t>(p.second.size(), kProLineSize - 1));
      return kProOk;
    }
  return kProNotFound;
}

ProError ProDirectoryCurrentGet(wchar_t path[kProPathSize]) {
  PRO_CALL("ProDirectoryCurrentGet", json::object());
  if (!path) return kProBadInputs;
  // The folder always ends in a separator unless current_path() failed in clear().
  return CopyText(sim.workingFolder, path, kProPathSize) ? kProOk : kProGeneralError;
}

ProError ProDirectoryChange(const wchar_t* folder) {
  PRO_CALL("ProDirectoryChange", {{"folder", folder ? pb::wideToUtf8(folder) : ""}});
  if (!folder || !*folder) return kProBadInputs;
  std::wstring f = folder;
  if (f.size() == 2 && f[1] == L':') f += L'\\';  // "Z:" is the drive's root here
  // The folder must exist; a relative folder is stored as given, not made absolute.
  if (!pb::isFolder(f)) return kProNotFound;
  sim.workingFolder = WithTrailingSeparator(f);
  return kProOk;
}

ProError ProObjectwindowCreate(const wchar_t* objectName, int type, ProWindowId* window) {
  PRO_CALL("ProObjectwindowCreate", {{"name", objectName ? pb::wideToUtf8(objectName) : ""}, {"type", type}});
  if (!objectName || !window) return kProBadInputs;
  // The new window starts empty and does not become current; type is only logged.
  sim.windows.push_back({sim.nextWindowId++, objectName, nullptr});
  *window = sim.windows.back().id;
  return kProOk;
}

ProError ProWindowCurrentSet(ProWindowId window) {
  PRO_CALL("ProWindowCurrentSet", {{"window", window}});
  if (!sim.window(window)) return kProBadInputs;
  // ProWindowActivate does the same: both just make the window current.
  sim.currentWindow = window;
  return kProOk;
}

ProError ProWindowActivate(ProWindowId window) {
  PRO_CALL("ProWindowActivate", {{"window", window}});
  if (!sim.window(window)) return kProBadInputs;
  sim.currentWindow = window;
  return kProOk;
}

ProError ProWindowRefit(ProWindowId window) {
  PRO_CALL("ProWindowRefit", {{"window", window}});
  // Only checks that the window exists.
  return sim.window(window) ? kProOk : kProBadInputs;
}

ProError ProViewReset(ProMdl model, void* /*view*/) {
  PRO_CALL("ProViewReset", {{"model", NameOf(model)}});
  // Logged only; the model is not checked.
  return kProOk;
}

ProError ProViewRefit(ProMdl model, void* /*view*/) {
  PRO_CALL("ProViewRefit", {{"model", NameOf(model)}});
  return kProOk;
}

ProError ProArrayAlloc(int count, int size, int /*reallocSize*/, void** array) {
  // Not a PRO_CALL: it is never logged, never fails by script and takes no lock. reallocSize is
  // ignored.
  if (!array || count < 0 || size <= 0) return kProBadInputs;
  // The element count lives before the elements.
  auto* block = static_cast<char*>(std::calloc(1, sizeof(std::max_align_t) + static_cast<size_t>(count) * size));
  if (!block) return kProGeneralError;
  *reinterpret_cast<int*>(block) = count;
  *array = block + sizeof(std::max_align_t);
  return kProOk;
}

ProError ProArrayFree(void** array) {
  if (!array || !*array) return kProBadInputs;
  // Steps back over the header, so only arrays from ProArrayFree's partner ProArrayAlloc may be
  // passed; the caller's pointer is set to null.
  std::free(static_cast<char*>(*array) - sizeof(std::max_align_t));
  *array = nullptr;
  return kProOk;
}

ProError ProUIMessageDialogDisplay(int type, const wchar_t* title, const wchar_t* text, int* buttons,
                                   int defaultButton, int* pressed) {
  {
    PRO_CALL("ProUIMessageDialogDisplay", {{"type", type},
                                           {"title", title ? pb::wideToUtf8(title) : ""},
                                           {"text", text ? pb::wideToUtf8(text) : ""},
                                           {"default", defaultButton}});
    if (!title || !text || !buttons) return kProBadInputs;
    // Recorded under the lock in this inner scope, which releases the lock before the dialog
    // opens.
    sim.messages.emplace_back(title, text);
  }
  // The dialog waits for the user, without the session's lock held.
  platform::ui::messageBox(nullptr, text, title, platform::ui::MB_OK);
  // Reports the first button as pressed whatever defaultButton says; type is only logged.
  if (pressed) *pressed = buttons[0];
  return kProOk;
}

}  // extern "C"
