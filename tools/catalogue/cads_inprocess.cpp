// The simulated CADs that run in the catalogue's process (CATIA, Inventor,
// SolidWorks): how each starts with the user's assembly, and what the
// catalogue prints of it afterwards.
#include <algorithm>
#include <cstdint>
#include <iostream>

#include "platform/base/files.h"
#include "platform/cad/catia/catia.h"
#include "platform/cad/inventor/inventor.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "tools/catalogue/cads.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace catia = platform::cad::catia;
namespace ivt = platform::cad::inventor;
namespace sw = platform::cad::sldworks;
using json = nlohmann::json;

namespace catalogue {

namespace {

// Passed in each of the three install records.
constexpr uint32_t kStartupMs = 4000;

// The folder of the user's saved assemblies.
std::wstring Assemblies(const fs::path& work) {
  // Creates work/assemblies on demand so a new assembly has a folder to be saved in, and returns
  // that folder as a Windows path.
  fs::create_directories(work / "assemblies");
  return WindowsPath(work / "assemblies");
}

// ---- CATIA ----

void StartCatia(const Options& o, const fs::path& work) {
  // Install always runs first, so the program stays registered even with o.notRunning, which only
  // skips starting it.
  catia::install({kCatiaProgId, kCatiaProgram, kStartupMs});
  if (o.notRunning) return;
  catia::Model& model = catia::start();
  // Without an assembly, the program runs with no document.
  if (o.assembly.empty()) return;
  model.newProduct(W(o.assembly), Assemblies(work));
  // Components are added only once the product exists, and the selection comes last, after
  // anything it can name has been added.
  for (const auto& c : o.components) model.addComponent({}, W(c));
  if (!o.select.empty()) model.select({W(o.select)});
}

// Queues one pick at o.point; when the program is not running, nothing is queued.
void QueueCatiaPick(const Options& o) {
  if (catia::Model* model = catia::running()) {
    catia::Pick pick;
    std::copy(o.point, o.point + 3, pick.point);
    model->queuePick(pick);
  }
}

// The running model's state, serialized and parsed back, or nullopt when nothing runs. json::parse
// throws on malformed text.
std::optional<json> CatiaState() {
  if (catia::Model* model = catia::running()) return json::parse(model->stateJson());
  return std::nullopt;
}

// Each depth adds two spaces to a four-space indent, and properties sit four spaces further in.
// The part number is shown only when it differs from the name.
void PrintProduct(const json& product, int depth) {
  std::cout << std::string(static_cast<size_t>(depth) * 2 + 4, ' ') << product.value("name", "");
  if (product.value("name", "") != product.value("partNumber", ""))
    std::cout << "  (part number " << product.value("partNumber", "") << ")";
  const auto& position = product["position"];
  // Only children print a location: the last three of the twelve position numbers.
  if (depth > 0 && position.size() == 12)
    std::cout << "  at (" << position[9].get<double>() << ", " << position[10].get<double>() << ", "
              << position[11].get<double>() << ")";
  std::cout << "\n";
  for (const auto& p : product["properties"])
    std::cout << std::string(static_cast<size_t>(depth) * 2 + 8, ' ') << "property " << p.value("name", "") << " = "
              << p.value("value", "") << "\n";
  for (const auto& child : product["children"]) PrintProduct(child, depth + 1);
}

void PrintCatia(const json& m) {
  std::cout << "CATIA holds " << m["documents"].size() << " document(s), active: " << m.value("activeDocument", "")
            << "\n";
  for (const auto& d : m["documents"]) {
    std::cout << "  " << d.value("kind", "") << " document " << d.value("name", "") << "  ["
              << (d.value("folder", "").empty() ? "not saved" : d.value("fullName", "")) << "]\n";
    PrintProduct(d["root"], 0);
  }
  std::cout << "Files saved by CATIA:\n";
  for (const auto& f : m["savedFiles"]) std::cout << "    " << f.get<std::string>() << "\n";
}

// ---- Inventor ----

void StartInventor(const Options& o, const fs::path& work) {
  // Install always runs first; o.notRunning only skips the start.
  ivt::install({kInventorProgId, kInventorProgram, kStartupMs});
  if (o.notRunning) return;
  ivt::Model& model = ivt::start();
  if (o.assembly.empty()) return;
  // The assembly document is created first, then each component is added to it as an occurrence,
  // in the given order.
  model.newDocument(ivt::Model::kAssembly, W(o.assembly), Assemblies(work));
  for (const auto& c : o.components) model.addOccurrence(W(c));
}

std::optional<json> InventorState() {
  if (ivt::Model* model = ivt::running()) return json::parse(model->stateJson());
  return std::nullopt;
}

void PrintInventor(const json& model) {
  std::cout << "Inventor holds " << model["documents"].size()
            << " document(s), active: " << model.value("activeDocument", "") << "\n";
  for (const auto& d : model["documents"]) {
    std::cout << "  " << d.value("type", "") << " " << d.value("displayName", "") << "  ["
              << (d.value("saved", false) ? d.value("fullFileName", "") : std::string("not saved")) << "]\n";
    for (const auto& o : d.value("occurrences", json::array()))
      std::cout << "      occurrence " << o.value("name", "") << " of " << o.value("document", "") << "\n";
    for (const auto& p : d["userProperties"])
      std::cout << "      property " << p.value("name", "") << " = " << p.value("value", "") << "  (id "
                << p.value("id", 0) << ")\n";
  }
  std::cout << "Files saved by Inventor:\n";
  for (const auto& f : model["savedFiles"]) std::cout << "    " << f.get<std::string>() << "\n";
}

// ---- SolidWorks ----

void StartSolidWorks(const Options& o, const fs::path& work) {
  // Unlike the other two starts, this one adds no components and makes no selection.
  sw::install({kSolidWorksProgId, 20, kSolidWorksProgram, kStartupMs});
  if (o.notRunning) return;
  sw::Model& model = sw::start();
  if (!o.assembly.empty()) model.newDocument(sw::kDocAssembly, W(o.assembly), Assemblies(work));
}

std::optional<json> SolidWorksState() {
  if (sw::Model* model = sw::running()) return json::parse(model->stateJson());
  return std::nullopt;
}

// Any type other than the assembly and part constants prints as drawing.
const char* TypeName(int type) {
  return type == sw::kDocAssembly ? "assembly" : type == sw::kDocPart ? "part" : "drawing";
}

// A component's part file, with the properties the driver wrote into it.
void PrintComponent(const json& c) {
  const auto& at = c["position"];
  std::cout << "      component " << c.value("path", "") << " at (" << at[0].get<double>() << ", "
            << at[1].get<double>() << ", " << at[2].get<double>() << ")\n";
  std::string text;
  // An unreadable part file stops after the position line.
  if (!pb::readFile(W(c.value("path", "")), text)) return;
  // With exceptions off, text that is not JSON parses to a discarded value, which is not an
  // object, so no properties print.
  const json part = json::parse(text, nullptr, false);
  if (part.is_object())
    for (const auto& p : part.value("properties", json::array()))
      std::cout << "          property " << p.value("name", "") << " = " << p.value("value", "") << "\n";
}

void PrintSolidWorks(const json& model) {
  std::cout << "SolidWorks holds " << model["documents"].size()
            << " document(s), active: " << model.value("active", "") << "\n";
  for (const auto& d : model["documents"]) {
    const std::string path = d.value("pathName", "");
    std::cout << "  " << TypeName(d.value("type", 0)) << " " << d.value("title", "") << "  ["
              << (path.empty() ? std::string("not saved") : path) << "]\n";
    for (const auto& c : d.value("components", json::array())) PrintComponent(c);
    for (const auto& p : d.value("properties", json::array()))
      std::cout << "      property " << p.value("name", "") << " = " << p.value("value", "") << "\n";
  }
  std::cout << "Files saved by SolidWorks:\n";
  for (const auto& f : model["saved"]) std::cout << "    " << f.get<std::string>() << "\n";
}

}  // namespace

// Only kCatiaRoad queues a pick; the other two pass nullptr. The third field is empty here and a
// file extension for the other two.
const InProcessCad kCatiaRoad{L"catiadrive.dll", "InsertPartToCatia", "",     StartCatia, QueueCatiaPick,
                              CatiaState,        PrintCatia,          catia::uninstall};
const InProcessCad kInventorRoad{L"inventordrive.dll", "InsertPartToIvt", ".iam",       StartInventor, nullptr,
                                 InventorState,        PrintInventor,     ivt::uninstall};
const InProcessCad kSolidWorksRoad{L"swdrive.dll",   "InsertPartToSw", ".sldasm",     StartSolidWorks, nullptr,
                                   SolidWorksState,  PrintSolidWorks,  sw::uninstall};

}  // namespace catalogue
