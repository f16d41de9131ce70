// The simulated CATIA: a program that keeps real documents (part and product
// documents, the product tree, user properties, positions, selections), saves
// them as files of its own, answers the automation interfaces of
// catia_interfaces.h and records every call made on them.
//
// The running-object table is per process here, so the program runs inside
// the process of the driver that attaches to it. install() registers its
// ProgID (the program is installed) and the path of its executable: a shell
// open of that path (the driver's wait hint starting the job's ExeIndex)
// starts it in this process, and after its start-up delay (platform clock) it
// registers its application object in the running-object table.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/kvx_export.h"
#include "platform/com/hresult.h"

#define CADSIM_CATIA_API KVX_EXPORT

namespace platform::cad::catia {

struct Installation {
  std::wstring progId = L"CATIA.Application";
  // Windows path of the program; empty: it can only be started by start().
  std::wstring programPath;
  uint32_t startupDelayMs = 5000;
};

// What the user answers when the program asks to pick an element.
struct Pick {
  bool picked = true;                // false: the user pressed Escape
  int count = 1;                     // elements picked
  double point[3] = {0, 0, 0};       // coordinates of the picked point
  std::wstring element = L"Face.1";  // what was picked (a face of the assembly)
};

class Model;

// Installs the program (ProgID, program path); replaces an earlier installation.
CADSIM_CATIA_API void install(const Installation& installation);
// Stops the program and removes its registrations.
CADSIM_CATIA_API void uninstall();
// Starts the program now, without the start-up delay. A running program is kept.
CADSIM_CATIA_API Model& start();
// Revokes the running object and drops the model.
CADSIM_CATIA_API void stop();
// The running program's model; null when it does not run.
CADSIM_CATIA_API Model* running();
// How often the program was started since install().
CADSIM_CATIA_API int startCount();

// A document of the model as tests and the catalogue side see it.
struct DocumentInfo {
  std::wstring name;      // "Product1.CATProduct"
  std::wstring fullName;  // folder + name once saved, else the name
  std::wstring folder;    // empty until saved
  bool isProduct = false;
};

class CADSIM_CATIA_API Model {
 public:
  // ---- seeding (the user's session before the insertion) ----
  // A new product document with a root product of that part number. With a
  // folder it is saved there as <partNumber>.CATProduct. Becomes active.
  void newProduct(const std::wstring& partNumber, const std::wstring& folder = {});
  // A new part document (not saved). Becomes active.
  void newPart(const std::wstring& partNumber);
  // Adds a component of a new reference product to the product at `path`
  // (part numbers from the root down, "" for the root) of the active document.
  bool addComponent(const std::vector<std::wstring>& path, const std::wstring& partNumber);
  // Selects the product at `path` (part numbers or instance names from the
  // root down; empty: the root) in the active document's tree.
  bool select(const std::vector<std::wstring>& path);
  // Selects a face of the active document in place of any product.
  void selectFace(const std::wstring& face);
  // Answers for the coming interactive picks, in order; with none queued
  // the user cancels.
  void queuePick(const Pick& pick);
  // The next call of that member ("Document.SaveAs", "Products.AddComponent",
  // ...) fails with hr, `times` times.
  void failNext(const std::string& member, platform::com::HRESULT hr, int times = 1);
  // The nth call of that member since the program started fails with hr.
  void failCall(const std::string& member, unsigned nth, platform::com::HRESULT hr);

  // ---- inspection ----
  std::vector<DocumentInfo> documents() const;
  // Every call made through the interfaces, as "Interface.Member(arguments)".
  std::vector<std::string> calls() const;
  // The whole state as JSON: documents with their product trees, user
  // properties and positions, the active document, the files saved, the
  // visible flag, the view refreshes and the calls.
  std::string stateJson() const;
  // Files written by saves, in order (Windows paths).
  std::vector<std::wstring> savedFiles() const;

  struct Impl;
  explicit Model(std::shared_ptr<Impl> impl);
  ~Model();
  Impl& impl() const { return *impl_; }

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform::cad::catia
