// The CADs that run in the host program with their add-in (AutoCAD, CAXA,
// UG NX, Pro/ENGINEER): the scripted user's answers, the CAD's seed, the
// steps only one CAD has, and what the catalogue prints of each afterwards.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>

#include "cad/acadplug/acadplug_app.h"
#include "cad/acadplug/insert_handler.h"
#include "cad/caxaplug/caxa_plug_addin.h"
#include "cad/caxaplug/caxa_addin_dlg.h"
#include "cad/insertui/insert_dlg.h"
#include "cad/insertui/setting_dlg.h"
#include "cad/nxplug/hide_dlg.h"
#include "cad/proeplug/hidden_proe_dialog.h"
#include "platform/base/module.h"
#include "platform/cad/caxa/caxasim.h"
#include "tools/catalogue/cads.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pw = platform::win;
using json = nlohmann::json;

namespace catalogue {

namespace {

// ---- the answers the CADs share ----

// The settings dialog confirmed as shown.
json SettingsAnswer() {
  // Presses the settings dialog's OK button and nothing else, so the settings it shows stay as
  // they were.
  return {{"class", "CSettingDlg"}, {"actions", json::array({json::object({{"press", insertui::IDC_SETTING_OK}})})}};
}

// The insert-option answer: 0 opens the part on its own, K the K-th target.
json InsertActions(const Options& o) {
  // A target of 0 or below opens the part on its own. Target K picks IDC_FIRST_TARGET_RADIO + K -
  // 1, so target 3 gives IDC_FIRST_TARGET_RADIO + 2, which relies on the target radios having
  // consecutive ids.
  const int choice = o.target <= 0 ? insertui::IDC_INSERT_OPEN_ALONE : insertui::IDC_FIRST_TARGET_RADIO + o.target - 1;
  return json::array({json::object({{"pick", choice}}), json::object({{"press", insertui::IDC_INSERT_CONFIRM}})});
}

// Used by kCaxaRoad and kProeRoad: the settings answer first, then the insert dialog answered by
// InsertActions.
json InsertAnswers(const Options& o) {
  return json::array({SettingsAnswer(), {{"class", "CInsertDlg"}, {"actions", InsertActions(o)}}});
}

// Prints the title, then each file indented four spaces. Each entry must be a JSON string, or
// get<std::string> throws.
void PrintList(const char* title, const json& files) {
  std::cout << title << "\n";
  for (const auto& f : files) std::cout << "    " << f.get<std::string>() << "\n";
}

// ---- AutoCAD ----

json AcadAnswers(const Options& o) {
  // Three actions for the type dialog: new or current drawing, 3D or 2D, then button 1 to go on or
  // 2 to cancel (the usual IDOK and IDCANCEL values).
  const json actions = json::array({json::object({{"pick", o.newDrawing ? IDC_INSERT_NEW : IDC_INSERT_CURRENT}}),
                                    json::object({{"pick", o.threeD ? IDC_CREATE_3D : IDC_CREATE_2D}}),
                                    json::object({{"press", o.cancel ? 2 : 1}})});
  return json::array({SettingsAnswer(), {{"class", "CTypeSelDialog"}, {"actions", actions}}});
}

// Always seeds a point-answer list. It holds one pick at o.point when o.pick is set and stays
// empty otherwise, whereas NxSeed queues a cancel in that case.
json AcadSeed(const Options& o, const fs::path&, const fs::path&) {
  json seed = {{"model", {{"pointAnswers", json::array()}}}};
  if (o.pick) seed["model"]["pointAnswers"].push_back({{"pick", {o.point[0], o.point[1], o.point[2]}}});
  return seed;
}

// The note for a road whose start needs no extra words.
std::string NoNote(const Options&) { return ""; }

// Prints one model-space entity on a single line. Block, position, name and extents appear only
// when present, while type and layer fall back to empty text. Extents are two points of which only
// x and y are printed.
void PrintAcadEntity(const json& e) {
  std::cout << "    model space: " << e.value("type", "");
  if (e.contains("block")) std::cout << " of block " << e.value("block", "");
  if (e.contains("position"))
    std::cout << " at (" << e["position"][0].get<double>() << ", " << e["position"][1].get<double>() << ", "
              << e["position"][2].get<double>() << ")";
  if (e.contains("name")) std::cout << " " << e.value("name", "");
  std::cout << ", layer " << e.value("layer", "");
  if (e.contains("extents"))
    std::cout << ", extents (" << e["extents"][0][0].get<double>() << ", " << e["extents"][0][1].get<double>()
              << ") to (" << e["extents"][1][0].get<double>() << ", " << e["extents"][1][1].get<double>() << ")";
  std::cout << "\n";
}

// Model-space entities are listed one by one, paper space is skipped, and every other block is
// summed up by its entity count.
void PrintAcadDocument(const json& doc) {
  std::cout << "  drawing " << doc.value("name", "") << (doc.value("current", false) ? " (current)" : "") << "\n";
  for (const auto& block : doc["blocks"]) {
    const std::string name = block.value("name", "");
    if (name == "*Model_Space") {
      for (const auto& e : block["entities"]) PrintAcadEntity(e);
    } else if (name != "*Paper_Space") {
      std::cout << "    block " << name << ": " << block["entities"].size() << " entities\n";
    }
  }
  // Layers and layouts must be arrays of strings. The current layout follows the list in
  // parentheses.
  std::cout << "    layers:";
  for (const auto& l : doc["layers"]) std::cout << " " << l.get<std::string>();
  std::cout << "\n    layouts:";
  for (const auto& l : doc["layouts"]) std::cout << " " << l.get<std::string>();
  std::cout << " (current " << doc.value("currentLayout", "") << ")\n";
}

void PrintAcad(const json& m) {
  std::cout << "AutoCAD holds " << m["documents"].size() << " drawing(s):\n";
  for (const auto& d : m["documents"]) PrintAcadDocument(d);
}

// ---- CAXA ----

// caxaplug installed: its classes registered, as its installation does.
bool RegisterCaxaPlug() {
  // Loads the add-in library and calls its DllRegisterServer, as an installer would. A missing
  // library or export counts as -1. Any negative result (an HRESULT failure) prints the loader's
  // last error and returns false.
  void* module = pb::loadLibrary(L"caxaplug.dll");
  auto registerServer = module ? reinterpret_cast<int32_t (*)()>(pb::getProcAddress(module, "DllRegisterServer")) : nullptr;
  const int32_t registered = registerServer ? registerServer() : -1;
  if (registered < 0) {
    std::cerr << "catalogue: cannot register caxaplug: " << pb::lastLibraryError() << "\n";
    return false;
  }
  std::cout << "caxaplug registered (DllRegisterServer " << registered << ")\n";
  return true;
}

// An empty assembly falls back to Scene1. CaxaSeed and CaxaNote both use this, so the seeded
// document and the printed note agree.
std::string Scene(const Options& o) { return o.assembly.empty() ? "Scene1" : o.assembly; }

// Seeds a single active scene document under work/assemblies, e.g. work/assemblies/Scene1.ics when
// no assembly is given. The folder is created, but no file is written into it.
json CaxaSeed(const Options& o, const fs::path& work, const fs::path&) {
  const fs::path assemblies = work / "assemblies";
  fs::create_directories(assemblies);
  const json document = {
      {"path", U8(WindowsPath(assemblies / (Scene(o) + ".ics")))}, {"kind", "scene"}, {"active", true}};
  return {{"model", {{"documents", json::array({document})}}}};
}

std::string CaxaNote(const Options& o) { return ", scene " + Scene(o) + " active"; }

// The second road: the part downloaded again and dropped onto the scene
// (CAXA's data-transfer event). Whether the first road kept the download is
// noted before it comes back.
void DropOntoScene(const Options& o, HostRun& run) {
  // Recorded before either early return, so it tells whether the first insertion left its download
  // behind even when no drop follows.
  run.downloadKept = fs::exists(run.download);
  // Without o.drop there is no second road. Without the host's window there is nothing to send to.
  if (!o.drop || !run.hostWindow) return;
  std::error_code ec;
  // The source is copied over the download path again, so the event finds the part freshly
  // downloaded. A copy failure lands in ec and does not stop the drop.
  fs::copy_file(run.part.source, run.download, fs::copy_options::overwrite_existing, ec);
  const json request = {
      {"raise", "drop"}, {"arguments", {1, 1, 0}}, {"point", {o.dropPoint[0], o.dropPoint[1], o.dropPoint[2]}}};
  const std::string text = request.dump();
  // The request goes as compact JSON bytes under caxasim's raise-event tag, from the catalogue
  // window to the host window. The reply is narrowed to a signed 32-bit value and printed.
  const auto answer = static_cast<int32_t>(pw::sendCopyData(
      run.hostWindow, run.catalogueWindow, caxasim::kRaiseEventCopyDataTag,
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  std::cout << "The part downloaded again and dropped onto the scene at (" << o.dropPoint[0] << ", "
            << o.dropPoint[1] << ", " << o.dropPoint[2] << "): the add-in answered " << answer << "\n";
}

// What caxaplug's part data object saved: the part id, four bytes
// little-endian in hex.
long SavedPartId(const std::string& hex) {
  // Only exactly eight hex digits are read; any other length gives -1. A pair that is not hex
  // makes stoul throw.
  if (hex.size() != 8) return -1;
  uint32_t v = 0;
  // Reads the byte pairs from last to first, so the little-endian bytes come out in order. For
  // example, "2A000000" gives 0x0000002A, which is 42.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint32_t>(std::stoul(hex.substr(size_t(i) * 2, 2), nullptr, 16));
  // Narrowing to int32_t makes ids with the top bit set print negative. For example, "FFFFFFFF"
  // gives -1, the same as the bad-length result.
  return static_cast<int32_t>(v);
}

// Each element must carry a three-number position. Properties print as name/value pairs, and each
// extension-data object's saved text is decoded by SavedPartId.
void PrintCaxaElement(const json& e) {
  const auto& p = e["position"];
  std::cout << "    part " << e.value("name", "") << " from " << e.value("file", "") << " at (" << p[0].get<double>()
            << ", " << p[1].get<double>() << ", " << p[2].get<double>() << ")\n";
  for (const auto& property : e["properties"])
    std::cout << "      property " << property[0].get<std::string>() << " = " << property[1].get<std::string>()
              << "\n";
  for (const auto& d : e["extensionData"])
    std::cout << "      part data object " << d.value("clsid", "") << ": part id " << SavedPartId(d.value("saved", ""))
              << "\n";
}

void PrintCaxa(const json& m) {
  std::cout << "CAXA holds " << m["documents"].size() << " document(s):\n";
  for (const auto& doc : m["documents"]) {
    std::cout << "  " << doc.value("kind", "") << " document " << doc.value("path", "")
              << (doc.value("active", false) ? " (active)" : "") << "\n";
    for (const auto& e : doc["elements"]) PrintCaxaElement(e);
  }
}

// ---- UG NX ----

// The settings dialog answered "save beside the assembly", then confirmed.
json NxAnswers(const Options& o) {
  // Unlike SettingsAnswer, this picks the save-beside-assembly option before pressing OK, and
  // names each dialog by its resource id as well as its class.
  const json settings = {
      {"id", insertui::IDD_SETTING_DLG},
      {"class", "CSettingDlg"},
      {"actions", json::array({{{"pick", insertui::IDC_SAVE_LOCAL_ASSEMBLY}}, {{"press", insertui::IDC_SETTING_OK}}})}};
  const json insert = {{"id", insertui::IDD_INSERT_DLG}, {"class", "CInsertDlg"}, {"actions", InsertActions(o)}};
  return json::array({settings, insert});
}

// A part file of the simulated NX: attributes and components.
json NxPartFile(const json& components) {
  // Every part file written here starts with no attributes.
  return {{"kvx-nx-part", 1}, {"attributes", json::array()}, {"components", components}};
}

// The saved assembly and its components as part files; the point dialog
// picked or cancelled.
json NxSeed(const Options& o, const fs::path& work, const fs::path&) {
  // Both lists exist even when empty, so the seed always has parts and pointAnswers.
  json seed = {{"model", {{"parts", json::array()}, {"pointAnswers", json::array()}}}};
  // With no assembly, nothing is written and no part is open, which NxNote reports.
  if (!o.assembly.empty()) {
    const fs::path assemblies = work / "assemblies";
    fs::create_directories(assemblies);
    json components = json::array();
    for (const auto& c : o.components) {
      const fs::path file = assemblies / (c + ".prt");
      // Each component gets its own empty part file before the assembly file lists it, so every
      // file the assembly names exists.
      std::ofstream(file) << NxPartFile(json::array()).dump(2);
      // Every component sits at the origin, with its path stored in Windows form as UTF-8.
      components.push_back({{"instance", c}, {"file", U8(WindowsPath(file))}, {"origin", {0, 0, 0}}});
    }
    // For example, assembly A with components B and C writes B.prt, C.prt and A.prt under
    // work/assemblies, and seeds one part A.prt listing B and C.
    const fs::path file = assemblies / (o.assembly + ".prt");
    std::ofstream(file) << NxPartFile(components).dump(2);
    seed["model"]["parts"].push_back({{"file", U8(WindowsPath(file))}, {"components", components}});
  }
  json& answers = seed["model"]["pointAnswers"];
  // Without a pick, the point dialog is cancelled, so the seed always holds exactly one point
  // answer.
  if (o.pick) answers.push_back({{"pick", {o.point[0], o.point[1], o.point[2]}}});
  else answers.push_back({{"cancel", true}});
  return seed;
}

std::string NxNote(const Options& o) {
  return o.assembly.empty() ? std::string(", no part open") : ", assembly " + o.assembly + " displayed";
}

// A part not marked saved is flagged. A component without a layer prints layer 0, and attributes
// print as name/value pairs.
void PrintNxPart(const json& p) {
  std::cout << "  part " << p.value("file", "") << (p.value("saved", false) ? "" : "  (not saved)") << "\n";
  for (const auto& c : p["components"])
    std::cout << "      component " << c.value("instance", "") << " of " << c.value("file", "") << " at ("
              << c["origin"][0].get<double>() << ", " << c["origin"][1].get<double>() << ", "
              << c["origin"][2].get<double>() << "), layer " << c.value("layer", 0) << "\n";
  for (const auto& a : p["attributes"])
    std::cout << "      attribute " << a[0].get<std::string>() << " = " << a[1].get<std::string>() << "\n";
}

void PrintNx(const json& model) {
  // display is printed only when it is a string; anything else shows "none".
  std::cout << "UG NX holds " << model["parts"].size() << " part(s), displayed: "
            << (model["display"].is_string() ? model["display"].get<std::string>() : std::string("none")) << "\n";
  for (const auto& p : model["parts"]) PrintNxPart(p);
  for (const auto& m : model["messages"]) std::cout << "  NX message \"" << m.get<std::string>() << "\"\n";
  PrintList("Files saved by UG NX:", model["savedFiles"]);
  // Only the count of calls made outside a session is printed, not the calls themselves.
  std::cout << "NX Open calls outside a session: " << model["callsOutsideSession"].size() << "\n";
}

// ---- Pro/ENGINEER ----

json ProeSeed(const Options& o, const fs::path& work, const fs::path& session) {
  // The session folder becomes the working folder. Without an assembly, no model is open.
  json seed{{"model", {{"workingFolder", U8(WindowsPath(session))}, {"models", json::array()}}}};
  if (o.assembly.empty()) return seed;
  const fs::path assemblies = work / "assemblies";
  fs::create_directories(assemblies);
  // The assembly is seeded as a saved, current asm model whose outline runs from the origin to
  // (100, 60, 40) in work/assemblies. No file is written there.
  seed["model"]["models"].push_back({{"name", o.assembly},
                                     {"type", "asm"},
                                     {"outline", {{0, 0, 0}, {100, 60, 40}}},
                                     {"folder", U8(WindowsPath(assemblies))},
                                     {"saved", true},
                                     {"current", true}});
  return seed;
}

std::string ProeNote(const Options& o) { return o.assembly.empty() ? "" : ", assembly " + o.assembly + " open"; }

// Prints only the x range of a two-point outline. For example, [[0,0,0],[100,60,40]] gives "x 0 to
// 100"; any other shape gives empty text.
std::string Box(const json& outline) {
  if (!outline.is_array() || outline.size() != 2) return "";
  std::ostringstream s;
  s << "x " << outline[0][0].get<double>() << " to " << outline[1][0].get<double>();
  return s.str();
}

void PrintProe(const json& m) {
  std::cout << "Pro/ENGINEER's session holds " << m["models"].size() << " model(s):\n";
  for (const auto& model : m["models"]) {
    std::cout << "  " << model.value("type", "") << " " << model.value("name", "") << ", outline "
              << Box(model["outline"]) << "\n";
    for (const auto& c : model["components"])
      std::cout << "    component " << c.value("id", 0) << ": " << c.value("model", "") << " moved by x "
                << c["matrix"][12].get<double>() << "\n";
    for (const auto& p : model["parameters"])
      std::cout << "    parameter " << p[0].get<std::string>() << " = " << p[1].get<std::string>() << "\n";
  }
  PrintList("Files saved by Pro/ENGINEER:", m["savedFiles"]);
}

}  // namespace

// No install step and no step after the insertion (the two nullptr entries); the model is printed
// by PrintAcad.
const HostCad kAcadRoad{"acadplug",  L"",           kAcadPlugWindowProperty, L"acadrunner", L"-Kvx_AutoCAD", 0,
                        AcadPlugUnloadedMessage, kCatalogueWindowProperty, nullptr,  AcadAnswers,
                        AcadSeed,    NoNote,     nullptr,                 PrintAcad};
// The only road with both an install step (RegisterCaxaPlug) and a step after the insertion
// (DropOntoScene).
const HostCad kCaxaRoad{"caxaplug",
                        L" -- --server {19A80FCD-5934-423F-8490-EBED822EFAA3}",
                        caxaplug::kCaxaWindowProperty,
                        L"caxarunner",
                        L"-Kvx_CAXA",
                        0,
                        caxaplug::CaxaPlugUnloadedMessage,
                        caxaplug::kCatalogueWindowProperty,
                        RegisterCaxaPlug,
                        InsertAnswers,
                        CaxaSeed,
                        CaxaNote,
                        DropOntoScene,
                        PrintCaxa};
// Gives 0 and nullptr where kAcadRoad has an unload message and a catalogue window property, and
// has neither an install step nor an after-insertion step.
const HostCad kNxRoad{"nxplug", L"",      nxplug::kNxWindowProperty, L"nxrunner", L"-Kvx_UGNX", 0, 0, nullptr,
                      nullptr,  NxAnswers, NxSeed,                   NxNote,      nullptr,      PrintNx};
// Pro/ENGINEER has no launcher: the catalogue sends the message itself.
const HostCad kProeRoad{"proeplug", L"",          proeplug::kProEWindowProperty, nullptr,  nullptr,
                        proeplug::InsertPartMessage, 0,                          nullptr,  nullptr,
                        InsertAnswers, ProeSeed,  ProeNote,                      nullptr,  PrintProe};

}  // namespace catalogue
