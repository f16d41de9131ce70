// The simulated Inventor: a program that keeps real documents (parts and
// assemblies with their occurrences and user-defined properties), saves them
// as files of its own, and answers its automation objects only through
// IDispatch::Invoke by dispatch id (inventor_dispatch.h), recording every
// call made on them.
//
// The running-object table is per process here, so the program runs inside
// the process of the driver that attaches to it. install() registers its
// ProgID and the path of its executable: a shell open of that path (the
// driver's wait hint starting the job's ExeIndex) starts it in this process,
// and after its start-up delay (platform clock) it registers its application
// object in the running-object table.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/kvx_export.h"
#include "platform/com/hresult.h"

#define CADSIM_INVENTOR_API KVX_EXPORT

namespace platform::cad::inventor {

struct Installation {
  std::wstring progId = L"Inventor.Application";
  // Windows path of the program; empty: it can only be started by start().
  std::wstring programPath;
  uint32_t startupDelayMs = 5000;
};

class Model;

// Installs the program (ProgID, program path); replaces an earlier installation.
CADSIM_INVENTOR_API void install(const Installation& installation);
// Stops the program and removes its registrations.
CADSIM_INVENTOR_API void uninstall();
// Starts the program now, without the start-up delay. A running program is kept.
CADSIM_INVENTOR_API Model& start();
// Revokes the running object and drops the model.
CADSIM_INVENTOR_API void stop();
// The running program's model; null when it does not run.
CADSIM_INVENTOR_API Model* running();
// How often the program was started since install().
CADSIM_INVENTOR_API int startCount();

struct PropertyInfo {
  std::wstring name, value;
  int32_t id = 0;
};

struct OccurrenceInfo {
  std::wstring name;      // "Bolt:1"
  std::wstring document;  // the display name of the document it uses
};

// A document of the model as tests and the catalogue side see it.
struct DocumentInfo {
  std::wstring displayName;   // "Frame.iam" once saved, else the name it was made with
  std::wstring fullFileName;  // folder and file; the file may not exist yet
  int32_t type = 0;           // kAssembly, kPart, kDrawing
  bool saved = false;         // written to fullFileName at least once
  bool dirty = false;         // the last value put into its dirty flag
  std::vector<PropertyInfo> userProperties;  // the user-defined property set
  std::vector<OccurrenceInfo> occurrences;   // assemblies only
};

class CADSIM_INVENTOR_API Model {
 public:
  static constexpr int32_t kAssembly = 12291;
  static constexpr int32_t kPart = 12290;
  static constexpr int32_t kDrawing = 12292;

  // ---- seeding (the user's session before the insertion) ----
  // A new document of that type named `name` ("Assembly1"); with a folder it
  // is saved there as <name>.iam, .ipt or .idw. Becomes active.
  void newDocument(int32_t type, const std::wstring& name, const std::wstring& folder = {});
  // Adds an occurrence of a new part document `part` to the active assembly.
  bool addOccurrence(const std::wstring& part);
  // Adds a property to the user-defined set of the document with that
  // display name.
  bool addUserProperty(const std::wstring& document, const PropertyInfo& property);
  // Makes the document with that display name the active one.
  bool activate(const std::wstring& document);
  // What the user types into the coming file dialogs, in order; an empty
  // name, or none queued, cancels.
  void queueFileDialogAnswer(const std::wstring& path);
  // The next call of that member ("Document.SaveAs", "Occurrences.Add", ...)
  // fails with hr, `times` times.
  void failNext(const std::string& member, platform::com::HRESULT hr, int times = 1);
  // The nth call of that member since the program started fails with hr.
  void failCall(const std::string& member, unsigned nth, platform::com::HRESULT hr);

  // ---- inspection ----
  std::vector<DocumentInfo> documents() const;
  std::wstring activeDocument() const;  // display name, "" when none
  // Every call made through the dispatch interfaces, as "Object.Member(arguments)".
  std::vector<std::string> calls() const;
  // Files written by saves, in order (Windows paths).
  std::vector<std::wstring> savedFiles() const;
  // Titles of the file dialogs shown.
  std::vector<std::wstring> fileDialogTitles() const;
  // The whole state as JSON: documents with their occurrences and
  // properties, the active document, the files saved, the visible flag, the
  // file dialogs and the calls.
  std::string stateJson() const;

  struct Impl;
  explicit Model(std::shared_ptr<Impl> impl);
  ~Model();
  Impl& impl() const { return *impl_; }

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform::cad::inventor
