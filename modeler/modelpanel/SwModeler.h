// CSwModeler, the add-in object: SolidWorks' add-in interface (connection
// and disconnection: callbacks, menus, toolbar, event sinks), the module's
// dual interface ISwModeler whose methods are the commands SolidWorks calls
// by name (build-and-compare, batch build, toolbar state), and the sink of
// the application's events.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "modeler/featstore/KVXParamSetting.h"
#include "modeler/modelpanel/EventSink.h"
#include "modeler/modelpanel/SwDocument.h"
#include "modeler/modelpanel/modelpanel_interfaces.h"
#include "platform/cad/sldworks/sldworks_addins.h"
#include "platform/com/dispatch.h"
#include "platform/outside/shapeforge/shapeforge.h"

namespace modelpanel {

namespace sw = platform::cad::sldworks;

// The progress callback given to the build: it does nothing.
void IgnoreProgress(unsigned code, const char* text);

// One entry of the dimension table: the dimension a parameter drives and
// the value to give it.
struct DimensionEntry {
  std::string dimension;
  double value = 0.0;
};
using DimensionTable = std::map<std::string, DimensionEntry>;

// Whether two volumes (cubic millimetres) count as the same: their
// difference is below 0.00001, or below 1% of the source part's volume.
bool VolumesAreSame(double sourceVolume, double builtVolume);
// The message of a comparison: both volumes and the verdict.
std::wstring VolumeMessage(double sourceVolume, double builtVolume);
// The dimension map beside a source part: the part path with its extension
// ".SLDPRT" (any case, at the end only) replaced by ".txt"; empty when the
// path has no such extension.
std::wstring DimensionMapPathOf(const std::wstring& partPath);
// The largest dimension map that is read: a map names each parameter of a
// part and the dimension it drives, a few dozen bytes a parameter.
inline constexpr uint64_t kMaxDimensionMapBytes = uint64_t(1) << 20;
// Reads a dimension map file into the table (later entries for a parameter
// replace earlier ones); false when the file cannot be read: also when it is
// no regular file (a FIFO, a device) or larger than kMaxDimensionMapBytes.
bool ReadDimensionMapFile(const std::wstring& mapPath, DimensionTable& table);
// The leading decimal number of a revision text ("18.1.0" gives 18).
long MajorRevisionOf(const std::string& revision);
// The done-marker path of a model file: the folder as found and the file's
// name in upper case with its extension ".XML" replaced by ".Yes"; empty
// when the name does not end with ".xml" (any case).
std::string ModelDoneMarkerOf(const std::string& folder, const std::string& fileName);

// Not final: made as a part of an outer object, the class object derives
// from it to hand its IUnknown to the outer object.
class CSwModeler : public platform::com::Object<sw::ISwAddin, platform::com::DispatchNames<ISwModeler>> {
 public:
  // makeSWModel of the outside modelling library, or another builder of the
  // same contract (tests).
  using ModelBuilder = std::function<void(const char* xmlPath, const char* outputPath, ShapeforgeProgress* callback)>;

  CSwModeler();
  ~CSwModeler() override;

  // ISwAddin
  platform::com::HRESULT ConnectToSW(platform::com::IDispatch* application, int32_t cookie,
                                     sw::VARIANT_BOOL* connected) override;
  platform::com::HRESULT DisconnectFromSW(sw::VARIANT_BOOL* status) override;

  // IDispatch of ISwModeler
  platform::com::HRESULT Invoke(platform::com::DISPID id, const platform::com::IID& riid, platform::com::LCID lcid,
                                uint16_t flags, platform::com::DISPPARAMS* params, platform::com::VARIANT* result,
                                platform::com::EXCEPINFO* exception, uint32_t* argumentError) override;

  // ISwModeler
  platform::com::HRESULT StartNotepad() override;
  platform::com::HRESULT ToolbarUpdate(int32_t* status) override;
  platform::com::HRESULT DisplayPMP() override;

  // ---- connection ----
  void CreateMenusAndToolbar();
  void AddToolbar();
  void AddMenus();
  void RemoveMenusAndToolbar();

  // ---- event sinks ----
  void AttachOpenDocuments();
  platform::com::HRESULT OnDocumentLoad(const std::wstring& title, const std::wstring& path);
  void DetachAllDocuments();
  void DetachDocumentSink(platform::com::IDispatch* document);
  // The major version of the program's type library the sinks ask for: the
  // major revision when it is at least 10, else 0.
  int GetEventTypeLibMajor() const;

  // ---- single build and comparison ----
  // 1 when a build was started (part path and parameters filled), -1 when
  // the dialog was cancelled or its XML path does not exist.
  int BuildFromXmlDialog(std::string& partPath, std::vector<KVXParam>& params);
  // The volume in cubic millimetres of the document's mass properties;
  // nullopt when the program gives none. Releases the document reference.
  std::optional<double> GetModelVolume(platform::com::ComPtr<sw::IModelDoc2> document);
  // The source part's volume after its dimensions are driven to the
  // parameters' values; nullopt when it cannot be opened, rebuilt, driven or
  // measured.
  std::optional<double> GetSourcePartVolume(const std::wstring& partPath, const std::vector<KVXParam>& params);
  bool ReadDimensionMap(sw::IModelDoc2* document, DimensionTable& table);
  bool SetDimensionValue(sw::IModelDoc2* document, const std::wstring& dimension, double value);

  // ---- batch build ----
  void BuildXmlFolder(const std::string& folder);

  // ---- state, for the program's view and tests ----
  long majorRevision() const { return m_nMajorRevision; }
  long toolbarId() const { return m_lToolbarID; }
  bool connected() const { return static_cast<bool>(m_iSldWorks); }
  size_t openDocumentCount() const { return m_openDocs.size(); }
  CSwDocument* sinkOf(platform::com::IDispatch* document) const;
  const EventSink& applicationEvents() const { return m_appEvents; }
  void SetModelBuilder(ModelBuilder builder) { m_build = std::move(builder); }
  // The folder that DisplayPMP builds (ends with a backslash).
  static const char* BatchRoot();

 protected:
  std::span<const Name> memberNames() const override;

 private:
  void AttachByType(platform::com::IDispatch* document);
  void BuildXmlFolder(const std::string& folder, std::set<std::pair<uint64_t, uint64_t>>& visited);
  platform::com::HRESULT OnApplicationNotify(platform::com::DISPID id, platform::com::DISPPARAMS* params);
  platform::com::ComPtr<sw::ISldWorksAddins> Addins() const;

  platform::com::ComPtr<sw::ISldWorks> m_iSldWorks;
  int32_t m_lAddinID = 0;
  int32_t m_lToolbarID = 0;
  long m_nMajorRevision = 0;
  struct DocumentEntry {
    platform::com::ComPtr<platform::com::IDispatch> document;
    platform::com::ComPtr<CSwDocument> sink;
  };
  std::map<platform::com::IDispatch*, DocumentEntry> m_openDocs;
  EventSink m_appEvents;
  ModelBuilder m_build;
  ModuleLockHolder m_lock;
};

}  // namespace modelpanel
