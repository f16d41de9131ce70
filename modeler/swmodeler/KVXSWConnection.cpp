/*
 * Attaches the process's single connection to a SolidWorks that is already running and keeps the
 * part being built. The constructor initialises COM and runs Connect, which takes the first ProgID
 * whose running object answers as ISldWorks. NewPartDocument then makes a part and caches its math
 * utility, document, extension and sketch manager. The getters hand these out through Required, so
 * a missing interface becomes a thrown ComError. Callers fill the plane and axis lists through the
 * Add methods and search them with the Find methods; Reset clears them but keeps the application.
 */
#include "modeler/swmodeler/KVXSWConnection.h"

#include <cstdio>
#include <exception>

#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/ui/message_box.h"

using platform::com::Bstr;
using platform::com::ComError;
using platform::com::IDispatch;
using platform::com::Variant;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

// Entry i is recorded as version 16 + i, and the lowest-numbered running version in this order is
// the one taken.
const char* const kProgIds[kSolidWorksProgIdCount] = {
    "SldWorks.Application.16", "SldWorks.Application.17", "SldWorks.Application.18",
    "SldWorks.Application.19", "SldWorks.Application.20",
};

// The folder of the host program, without a trailing backslash.
std::wstring HostFolder() { return platform::base::folderOf(platform::base::programPath()); }

// Flushes after each line so the message appears at once even when standard output is buffered.
void PrintLine(const char* text) {
  std::fputs(text, stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

// Throws a ComError carrying E_FAIL and T's interface id for null, so a caller can use the result
// without testing it.
template <class T>
ComPtr<T> Required(const ComPtr<T>& pointer) {
  if (!pointer) throw ComError(platform::com::E_FAIL, T::iid);
  return pointer;
}

}  // namespace

std::string GetSolidWorksProgId(int index) {
  if (index < 0 || index >= kSolidWorksProgIdCount) return {};
  return kProgIds[index];
}

// A function-local static, so it is built, and connection is tried, on the first call only; later
// calls get the same object even after a failure.
KVXSWConnection& KVXSWConnection::Instance() {
  static KVXSWConnection connection;
  return connection;
}

KVXSWConnection::KVXSWConnection() : m_nStatus(KVXSW_NOT_READY), m_nVersion(-1) {
  platform::com::initialize();
  // Connecting is tried once: a failure on the way counts as no SolidWorks,
  // and nothing escapes to the caller of the modeller.
  try {
    Connect();
  } catch (const std::exception&) {
    // The test below reads only m_pApplication, so clearing it keeps a half-finished attach from
    // counting as connected.
    m_pApplication = nullptr;
    m_nVersion = -1;
  }
  if (!m_pApplication) {
    Fail(KVXSW_NOT_RUNNING, "con't Find Solidworks running!");
    return;
  }
  m_nStatus = KVXSW_CONNECTED;
}

KVXSWConnection::~KVXSWConnection() = default;

void KVXSWConnection::Connect() {
  const std::wstring hostFolder = HostFolder();
  bool sameFolder = false;
  for (int i = 0; i < kSolidWorksProgIdCount; ++i) {
    platform::com::CLSID clsid;
    if (platform::com::failed(platform::com::clsidFromProgId(platform::base::toWide(kProgIds[i]), &clsid))) continue;
    ComPtr<platform::com::IUnknown> object;
    // getActiveObject finds only an instance that is already running; none is started here.
    if (platform::com::failed(platform::com::getActiveObject(clsid, object.put())) || !object) continue;
    ComPtr<sw::ISldWorks> application = object.as<sw::ISldWorks>();
    if (!application) continue;
    m_pApplication = application;
    Bstr folder;
    m_pApplication->GetExecutableFolder(folder.put());
    // Compares SolidWorks' executable folder with the host program's folder, ignoring case.
    sameFolder = platform::base::compareNoCase(folder.view(), hostFolder) == 0;
    // For example, a match at index 2, "SldWorks.Application.18", records version 18.
    m_nVersion = 16 + i;
    break;
  }
  if (!m_pApplication) return;
  // Inside SolidWorks' own process the program stays the user's; driven from
  // another process it is kept busy and out of the user's way.
  m_pApplication->put_CommandInProgress(sameFolder ? VARIANT_FALSE : VARIANT_TRUE);
  m_pApplication->put_Visible(sameFolder ? VARIANT_TRUE : VARIANT_FALSE);
  m_pApplication->put_UserControl(sameFolder ? VARIANT_TRUE : VARIANT_FALSE);
}

int KVXSWConnection::Fail(int status, const char* message) {
  m_nStatus = status;
  m_strMessage = message;
  PrintLine(message);
  return status;
}

int KVXSWConnection::NewPartDocument() {
  // No application gives 1, and unlike the other exits it leaves the status as it was.
  if (!m_pApplication) return 1;

  m_pMathUtility = nullptr;
  ComPtr<IDispatch> utility;
  m_pApplication->GetMathUtility(utility.put());
  if (utility) m_pMathUtility = utility.as<sw::IMathUtility>();
  // The math utility is taken first; without it no document is made and the status becomes 2.
  if (!m_pMathUtility) return m_nStatus = KVXSW_NOT_READY;

  Bstr partTemplate;
  ComPtr<IDispatch> document;
  // The template path comes from the user's default-part preference, and NewDocument runs only if
  // reading that preference succeeded.
  const bool made =
      platform::com::succeeded(m_pApplication->GetUserPreferenceText(sw::kPrefDefaultPartTemplate, partTemplate.put())) &&
      platform::com::succeeded(m_pApplication->NewDocument(partTemplate.get(), 0, 0.0, 0.0, document.put())) && document;
  if (!made) {
    Fail(KVXSW_NEW_DOC_FAILED, "sw NewDocument Failed!");
    platform::ui::messageBox(nullptr, L"sw NewDocument Failed!", L"Error", platform::ui::MB_OK);
    return KVXSW_NEW_DOC_FAILED;
  }
  if (!document.as<sw::IModelDoc2>()) return m_nStatus = KVXSW_NOT_READY;

  ComPtr<IDispatch> active;
  m_pApplication->get_ActiveDoc(active.put());
  if (!active) return m_nStatus = KVXSW_NOT_READY;
  // The interfaces are taken from the active document, not from the object NewDocument returned.
  m_pModelDoc = active.as<sw::IModelDoc2>();
  if (!m_pModelDoc) return Fail(KVXSW_NO_MODEL_DOC, "Get solid works doc Failed!");

  m_pExtension = nullptr;
  m_pModelDoc->GetExtension(m_pExtension.put());
  m_pSketchManager = nullptr;
  if (platform::com::failed(m_pModelDoc->GetSketchManager(m_pSketchManager.put())) || !m_pSketchManager)
    return Fail(KVXSW_NO_SKETCH_MANAGER, "Get SketchManager Failed!");
  return m_nStatus = KVXSW_PART_READY;
}

int KVXSWConnection::Reset() {
  m_planes.clear();
  m_axes.clear();
  m_nStatus = KVXSW_NOT_READY;
  m_strMessage.clear();
  m_pMathUtility = nullptr;
  m_pExtension = nullptr;
  m_pSketchManager = nullptr;
  m_pModelDoc = nullptr;
  return 0;
}

ComPtr<sw::ISldWorks> KVXSWConnection::GetApplication() const { return Required(m_pApplication); }
ComPtr<sw::IModelDoc2> KVXSWConnection::GetModelDoc() const { return Required(m_pModelDoc); }
ComPtr<sw::IMathUtility> KVXSWConnection::GetMathUtility() const { return Required(m_pMathUtility); }
ComPtr<sw::ISketchManager> KVXSWConnection::GetSketchManager() const { return Required(m_pSketchManager); }
ComPtr<sw::IModelDocExtension> KVXSWConnection::GetExtension() const { return Required(m_pExtension); }

// Each point is carried into the stored plane's frame by that plane's transform, and the plane
// matches when every local z is within kPointTolerance of 0. A point that the transform turns into
// nothing rejects the plane.
int KVXSWConnection::FindPlaneRecord(std::vector<KVXPoint> points, KVXSWPlaneRecord* record) {
  for (const KVXSWPlaneRecord& plane : m_planes) {
    bool holdsAll = true;
    for (const KVXPoint& point : points) {
      const double xyz[3] = {point.m_x, point.m_y, point.m_z};
      Variant data;
      DoublesToVariant(xyz, 3, data);
      ComPtr<IDispatch> made, moved;
      ComPtr<sw::IMathPoint> local;
      GetMathUtility()->CreatePoint(data, made.put());
      if (ComPtr<sw::IMathPoint> mathPoint = made.as<sw::IMathPoint>())
        mathPoint->MultiplyTransform(plane.m_transform.get(), moved.put());
      local = moved.as<sw::IMathPoint>();
      double onPlane[3] = {0.0, 0.0, 1.0};
      if (local) {
        Variant result;
        local->GetArrayData(result.put());
        VariantToDoubles(onPlane, 3, result);
      }
      if (!local || !NearlyEqual(onPlane[2], 0.0, kPointTolerance)) {
        holdsAll = false;
        break;
      }
    }
    if (holdsAll) {
      if (record != nullptr) *record = plane;
      return 0;
    }
  }
  return -1;
}

void KVXSWConnection::AddPlaneRecord(const KVXSWPlaneRecord& record) { m_planes.push_back(record); }

// A parallel axis matches when its stored point equals the given point, or when the vector between
// the two points runs along the direction in either sense, so both describe one line.
int KVXSWConnection::FindAxisRecord(KVXPoint point, KVXVector direction, KVXSWAxisRecord* record) {
  for (const KVXSWAxisRecord& axis : m_axes) {
    if (!IsParallel(axis.m_direction, direction, kDirectionTolerance)) continue;
    const KVXVector towards = axis.m_point - point;
    if (SamePoint(axis.m_point, point, kPointTolerance) || IsAntiParallel(towards, direction, kDirectionTolerance) ||
        IsParallel(towards, direction, kDirectionTolerance)) {
      if (record != nullptr) *record = axis;
      return 0;
    }
  }
  return -1;
}

void KVXSWConnection::AddAxisRecord(const KVXSWAxisRecord& record) { m_axes.push_back(record); }
