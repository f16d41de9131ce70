/*
 * Runs each build in a fresh SolidWorks part and ends it with an export. DoCreate opens a new part
 * and records its entities, then clears the colour registrations and lets the base manager run the
 * features. It then applies colours when asked and keeps in m_bBuildDone whether every feature
 * succeeded. ExportStep saves the active document with SaveAs. ExportSat writes no model data: for
 * a done part it leaves an empty marker file, and otherwise it appends the path to the undone log.
 * Both close the active document, so the export is the last step for that part.
 */
#include "modeler/swmodeler/KVXSWFeatureManager.h"

#include <cstdio>
#include <exception>

#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/com/bstr.h"

using platform::com::Bstr;
using platform::com::IDispatch;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// A function-local static, so every manager of the process shares one path, and it stays empty
// until SetUndoneLogPath is called.
std::wstring& UndoneLog() {
  static std::wstring path;
  return path;
}

// The active document of the running SolidWorks, or null.
ComPtr<sw::IModelDoc2> ActiveDocument(ComPtr<sw::ISldWorks>& application) {
  // application is an out value, so the caller can close the same document through the same
  // application.
  application = KVXSWConnection::Instance().GetApplication();
  ComPtr<sw::IModelDoc2> document;
  application->get_IActiveDoc2(document.put());
  return document;
}

// CloseDoc takes the document's title, not the object; the document must not be used after this.
void CloseDocument(sw::ISldWorks* application, sw::IModelDoc2* document) {
  Bstr title;
  document->GetTitle(title.put());
  application->CloseDoc(title.get());
}

}  // namespace

KVXSWFeatureManager::KVXSWFeatureManager() {
  m_pFactory = new KVXSWFeatureFactory;
  // Called for its side effect: the first Instance() creates the process's connection.
  KVXSWConnection::Instance();
}

KVXSWFeatureManager::~KVXSWFeatureManager() {
  // The base releases the features; the factory is this manager's.
  delete m_pFactory;
  m_pFactory = nullptr;
}

void KVXSWFeatureManager::SetUndoneLogPath(const std::wstring& path) { UndoneLog() = path; }

std::wstring KVXSWFeatureManager::UndoneLogPath() {
  // An empty path means unset, and the temp folder's swmodeler_undone.log is used instead.
  if (!UndoneLog().empty()) return UndoneLog();
  return platform::base::joinPath(platform::base::tempFolder(), L"swmodeler_undone.log");
}

bool KVXSWFeatureManager::CreatePart() {
  KVXSWConnection& connection = KVXSWConnection::Instance();
  // Only KVXSW_PART_READY counts. RecordEntities runs before any feature is added, so only the new
  // part's starting entities are recorded.
  if (connection.NewPartDocument() != KVXSW_PART_READY) return false;
  connection.RecordEntities();
  return true;
}

bool KVXSWFeatureManager::DoCreate() {
  KVXSWConnection& connection = KVXSWConnection::Instance();
  // Cleared first, so a build that fails or throws leaves ExportSat refusing the part.
  m_bBuildDone = false;
  // A document lost on the way is reported as a failed build.
  try {
    if (!CreatePart()) return false;
    // Features register their colours during the run through AddFeatureColor, so earlier builds'
    // registrations are dropped before it.
    m_coloredFeatures.clear();
    m_featureColors.clear();
    const bool result = KVXBaseFeatureManager::DoCreate();
    if (IsExportColorAttribute()) ExportColorAttributes();
    ComPtr<sw::IModelDoc2> document = connection.GetModelDoc();
    // Done: no feature failed.
    m_bBuildDone = result && FailedFeatureCount() == 0;
    document->ViewZoomToFit();
    document->ClearSelection2(VARIANT_TRUE);
    // The connection is reset on the normal path and on the exception path alike.
    connection.Reset();
    return result;
  } catch (const std::exception&) {
    connection.Reset();
    return false;
  }
}

bool KVXSWFeatureManager::ExportStep(const char* path) {
  if (path == nullptr) return false;
  try {
    ComPtr<sw::ISldWorks> application;
    ComPtr<sw::IModelDoc2> document = ActiveDocument(application);
    if (!document) return false;
    int32_t errors = 0, warnings = 0;
    VARIANT_BOOL saved = VARIANT_FALSE;
    const Bstr target(platform::base::toWide(path));
    const platform::com::HRESULT hr = document->SaveAs(target.get(), 0, 0, &errors, &warnings, &saved);
    // A save that fails with its call, or writes no file, is a failure too.
    const bool written = platform::com::succeeded(hr) && errors == 0 && saved != VARIANT_FALSE;
    CloseDocument(application.get(), document.get());
    return written;
  } catch (const std::exception&) {
    return false;
  }
}

bool KVXSWFeatureManager::ExportSat(const char* path, int /*arg1*/, int /*arg2*/) {
  if (path == nullptr) return false;
  try {
    ComPtr<sw::ISldWorks> application;
    ComPtr<sw::IModelDoc2> document = ActiveDocument(application);
    if (!document) return false;
    ComPtr<sw::IPartDoc> part;
    document->QueryInterface(sw::IPartDoc::iid, reinterpret_cast<void**>(part.put()));
    // A part is done when its last build succeeded (no feature failed),
    // whatever its features are called: a batch then skips it, and builds
    // again a model whose features failed.
    if (!part || !m_bBuildDone) {
      platform::base::traceA(std::string(path) + "\n");
      // The path was already traced, so a log that cannot be opened only loses the file entry.
      if (FILE* log = platform::base::openFile(UndoneLogPath(), "a")) {
        std::fseek(log, 0, SEEK_END);
        std::fputs(path, log);
        std::fputs("\n", log);
        std::fclose(log);
      }
      CloseDocument(application.get(), document.get());
      return false;
    }
    // The part is closed before the marker is written, on this path as on the failure path.
    CloseDocument(application.get(), document.get());
    // The empty marker; a marker that cannot be written is no success.
    FILE* marker = platform::base::openFile(platform::base::toWide(path), "w+");
    if (marker == nullptr) return false;
    return std::fclose(marker) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// Example: when a name matches two of five rows, only those two are searched; when it matches
// none, all five are. False when the collection fails or finds no body.
bool KVXSWFeatureManager::FindFeatureBodies(const std::string& name, const KVXFeatureTable& table,
                                            KVXBodyList& bodies) {
  KVXFeatureTable rows;
  for (const std::vector<std::string>& row : table)
    if (ContainsName(name, row)) rows.push_back(row);
  if (rows.empty()) rows = table;
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  if (!CollectGroupBodies(document.get(), rows, bodies)) return false;
  return !bodies.empty();
}

void KVXSWFeatureManager::AddFeatureColor(sw::IFeature* feature, const KVXColor& color) {
  m_coloredFeatures.emplace_back(feature);
  m_featureColors.push_back(color);
}

// Features and colours are paired by index, so both lists must grow together, as AddFeatureColor
// keeps them.
bool KVXSWFeatureManager::ApplyFeatureColors() {
  if (m_coloredFeatures.size() != m_featureColors.size()) return false;
  for (size_t i = 0; i < m_coloredFeatures.size(); ++i) ApplyFeatureColor(m_coloredFeatures[i].get(), m_featureColors[i]);
  return true;
}

bool KVXSWFeatureManager::ExportColorAttributes() {
  // One slot per feature-table row, handed to ApplyBodyColors to fill.
  KVXBodyList bodies(m_featureTable.size());
  ComPtr<sw::IModelDoc2> document = CurrentModelDoc();
  // Its answer is not checked, so body colours are applied even when the feature lists differ in
  // length.
  ApplyFeatureColors();
  ApplyBodyColors(document.get(), m_featureTable, m_vecColors, bodies);
  return true;
}
