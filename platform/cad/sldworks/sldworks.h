// The simulated SolidWorks: a program that keeps real documents (parts,
// assemblies with their components, drawings) with their custom properties,
// saves them as files of its own, loads STEP files as new documents, models
// parts on the geometry kernel (sldworks_modelling.h), answers the
// automation interfaces of sldworks_interfaces.h and records every call made
// on them.
//
// The running-object table is per process here, so the program runs inside
// the process of the driver that attaches to it. install() registers its
// ProgIDs (the version-independent one and the versioned one) and the path of
// its executable: a shell open of that path (the driver's wait hint starting
// the job's ExeIndex) starts it in this process, and after its start-up delay
// (platform clock) it registers its application object in the running-object
// table.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/kvx_export.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

#define CADSIM_SLDWORKS_API KVX_EXPORT

namespace platform::cad::sldworks {

struct Installation {
  std::wstring progId = L"SldWorks.Application";
  // The running program's major version, also registered as
  // "<progId>.<version>" (16 to 20 for the model builder); 0: not.
  int version = 20;
  // Windows path of the program; empty: it can only be started by start().
  std::wstring programPath;
  uint32_t startupDelayMs = 5000;
};

class Model;

// Installs the program (ProgIDs, program path); replaces an earlier installation.
CADSIM_SLDWORKS_API void install(const Installation& installation);
// Further versions installed beside the installed one: their versioned
// ProgIDs ("<progId>.<version>") are registered, each under a class of its
// own, but never run. Replaces an earlier list; uninstall() removes them.
CADSIM_SLDWORKS_API void installOtherVersions(const std::vector<int>& versions);
// Stops the program and removes its registrations.
CADSIM_SLDWORKS_API void uninstall();
// Starts the program now, without the start-up delay. A running program is kept.
CADSIM_SLDWORKS_API Model& start();
// Revokes the running object and drops the model.
CADSIM_SLDWORKS_API void stop();
// The running program's model; null when it does not run.
CADSIM_SLDWORKS_API Model* running();
// How often the program was started since install().
CADSIM_SLDWORKS_API int startCount();

struct CustomProperty {
  std::wstring configuration, name, value;
  int32_t type = 30;
};

struct ComponentInfo {
  std::wstring path;  // the document it uses
  std::wstring configuration;
  double x = 0, y = 0, z = 0;
};

// A document of the model as tests and the catalogue side see it.
struct DocumentInfo {
  std::wstring title;     // "Gearbox.sldasm" once saved, else the name it was made with
  std::wstring pathName;  // empty until saved
  int32_t type = 0;       // kDocPart, kDocAssembly, kDocDrawing
  std::vector<CustomProperty> properties;
  std::vector<ComponentInfo> components;  // assemblies only
};

// Writes a document file of this program's own form (what a save writes),
// with the modelling state a builder made for it (JSON text, "{}" for none).
// False when the file cannot be written.
CADSIM_SLDWORKS_API bool writeDocumentFile(const std::wstring& path, int32_t type,
                                           const std::string& modellingJson = "{}");

class CADSIM_SLDWORKS_API Model {
 public:
  // ---- seeding (the user's session before the insertion) ----
  // A new document of that type named `name` ("Assembly1"); with a folder it
  // is saved there as <name>.sldasm, .sldprt or .slddrw. Becomes active.
  void newDocument(int32_t type, const std::wstring& name, const std::wstring& folder = {});
  // Makes the document with that title the active one.
  bool activate(const std::wstring& title);
  // The nth call (1-based; 0 every call) of that member ("ModelDoc.SaveAs",
  // "SldWorks.LoadFile", ...) fails with hr.
  void failCall(const std::string& member, unsigned nth, platform::com::HRESULT hr = platform::com::E_FAIL);
  // The geometry kernel throws during the nth call (numbered as failCall
  // numbers them) of a member of a part's modelling objects
  // ("ModelDoc.EditRebuild", "Body.Select", ...): the call answers E_FAIL,
  // as it answers any exception the kernel throws inside it.
  void failKernel(const std::string& member, unsigned nth);

  // ---- inspection ----
  std::vector<DocumentInfo> documents() const;
  std::wstring activeDocument() const;  // title, "" when none
  // Every call made through the interfaces, as "Interface.Member(arguments)".
  std::vector<std::string> calls() const;
  // Files written by saves, in order (Windows paths).
  std::vector<std::wstring> savedFiles() const;
  // The whole state as JSON: documents with their properties and
  // components, the active document, the application settings, the
  // per-type document settings, the files saved and the calls.
  std::string stateJson() const;

  // ---- test hooks ----
  // For tests that reach past the seeding and the inspection above: they
  // go through these instead of the program's internal state.
  // Forgets the failures scripted by failCall().
  void clearFailures();
  // Forgets the calls made so far (calls() starts again empty) and restarts
  // the count that failCall() numbers calls by.
  void clearCalls();
  // The program's application object, as a driver or an add-in is given it.
  platform::com::ComPtr<platform::com::IDispatch> application() const;
  // The open document with that title (ignoring case), as the program hands
  // it out; null when none is open.
  platform::com::ComPtr<platform::com::IDispatch> document(const std::wstring& title) const;

  // Internal: the program's own state (sldworks_state.h), for its sources
  // and the installed-program framework; tests use the hooks above.
  struct Impl;
  explicit Model(std::shared_ptr<Impl> impl);
  ~Model();
  Impl& impl() const { return *impl_; }

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform::cad::sldworks
