#include "modeler/featbuild/KVXBaseFeatureManager.h"

#include <exception>

#include "modeler/featbuild/KVXBaseFeature.h"
#include "modeler/featbuild/KVXBaseFeatureFactory.h"
#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "platform/base/trace.h"

namespace {

// Why a feature that ran and answered `result` has failed; empty when it has
// not. A feature that builds itself ends at done when the CAD program
// returned its feature, at no feature when it returned none, at wrong shape
// when the feature it returned was measured not to make what it should, and
// still at building when it stopped on the way; one that never sets its state counts
// as done. A step of a special model reports through the special model's
// state, which a step may leave at building when its feature came back (so
// a step answering 0 there made nothing); a step the special model does not
// build answers 0 and leaves the state alone.
std::string FailureOf(const KVXBaseFeature& feature, const KVXBaseSpecialFeature* special, int result) {
  if (result < 0) return "it failed (-1)";
  const KVXModelerResult own = feature.GetModelerResult();
  const KVXModelerResult step = special != nullptr ? special->GetModelerResult() : KVX_MODELER_DONE;
  if (own == KVX_MODELER_NO_FEATURE || step == KVX_MODELER_NO_FEATURE) return "the CAD program made no feature";
  if (own == KVX_MODELER_WRONG_SHAPE || step == KVX_MODELER_WRONG_SHAPE)
    return "the CAD program's feature did not make the shape it should (measured)";
  if (own == KVX_MODELER_BUILDING || (result == 0 && step == KVX_MODELER_BUILDING))
    return "it stopped before its feature was made";
  return {};
}

}  // namespace

KVXBaseFeatureManager::KVXBaseFeatureManager()
    : m_pSpecialModel(nullptr), m_pFactory(nullptr), m_bExportColor(false), m_pCallBack(nullptr),
      m_nFailedFeatures(0) {}

KVXBaseFeatureManager::~KVXBaseFeatureManager() { Release(); }

bool KVXBaseFeatureManager::InitializeData(std::vector<KVXBaseData*>& records,
                                           const std::vector<std::vector<std::string>>& table,
                                           std::vector<KVXColor>& colors, bool& exportColor,
                                           std::vector<KVXFace*>& faces,
                                           std::vector<KVXColor>& faceColors,
                                           KVXBaseData* special) {
  ReleaseFeatures();

  // A record whose type has no feature class, or whose feature refuses it, is
  // left out; the rest of the model is still built.
  for (KVXBaseData* record : records) {
    if (record == nullptr || m_pFactory == nullptr) continue;
    KVXBaseFeature* feature = m_pFactory->GetFeature(record->GetDataType(), this);
    if (feature == nullptr) continue;
    Report(KVX_PROGRESS_RECORD, record->m_strName);
    if (feature->InitializeData(record))
      m_vecFeatures.push_back(feature);
    else
      delete feature;
  }

  m_featureTable = table;

  // Without colour export the colours of an earlier model are kept.
  m_bExportColor = exportColor;
  if (m_bExportColor) {
    m_vecColors = colors;
    m_vecFaces = faces;
    m_vecFaceColors = faceColors;
  }

  if (special != nullptr) {
    KVXBaseSpecialFeature* feature =
        m_pFactory != nullptr ? m_pFactory->GetSpeciaModel(special->GetDataType(), this) : nullptr;
    if (feature == nullptr) return false;
    Report(KVX_PROGRESS_RECORD, special->m_strName);
    if (!feature->InitializeData(special)) {
      delete feature;
      return false;
    }
    m_pSpecialModel = feature;
  }

  Report(KVX_PROGRESS_INIT_DONE, KVX_INIT_DONE_TEXT);
  return true;
}

bool KVXBaseFeatureManager::DoCreate() {
  m_nFailedFeatures = 0;
  for (size_t i = 0; i < m_vecFeatures.size(); ++i) {
    KVXBaseFeature* feature = m_vecFeatures[i];
    const std::string name = feature->GetFeatureName();
    Report(KVX_PROGRESS_FEATURE_BEGIN, name);
    // Each step of a special model starts from a clear state, so that a step
    // that leaves it alone does not take over an earlier step's failure.
    if (m_pSpecialModel != nullptr) m_pSpecialModel->SetModelerResult(KVX_MODELER_DONE);
    // 1 (done) and -1 (failed) both go on to the result handling; 0 made
    // nothing. A failure never stops the run: a feature that raises an error
    // of the CAD binding has failed like one that returns -1.
    int result = -1;
    std::string failure;
    try {
      result = feature->DoFeature();
      failure = FailureOf(*feature, m_pSpecialModel, result);
    } catch (const std::exception& error) {
      result = -1;
      failure = std::string("an error was raised: ") + error.what();
    }
    if (!failure.empty()) {
      ++m_nFailedFeatures;
      platform::base::traceA("feature " + name + " failed: " + failure);
      Report(KVX_PROGRESS_FEATURE_FAILED, name);
    }
    if (result != 0) {
      if (m_pSpecialModel != nullptr && m_pSpecialModel->GetSubFeatures().size() > i)
        DealWithResult_Special(m_pSpecialModel->GetSubFeatures()[i]);
      else
        DealWithResult(feature);
    }
    Report(KVX_PROGRESS_FEATURE_END, name);
  }
  return true;
}

bool KVXBaseFeatureManager::GetCurrentEntityBox(KVXPoint& /*minCorner*/, KVXPoint& /*maxCorner*/) {
  return false;
}

int KVXBaseFeatureManager::ReleaseFeatures() {
  Release();
  return 1;
}

int KVXBaseFeatureManager::DealWithResult_Special(KVXBaseSpecialFeature* /*feature*/) { return -1; }

int KVXBaseFeatureManager::DealWithResult(KVXBaseFeature* /*feature*/) { return -1; }

bool KVXBaseFeatureManager::SetCallBack(KVXProgressCallback* callback) {
  m_pCallBack = callback;
  return true;
}

bool KVXBaseFeatureManager::SetExportColorAttribute(bool exportColor) {
  m_bExportColor = exportColor;
  return m_bExportColor;
}

KVXBaseFeature* KVXBaseFeatureManager::GetFeatureByName(const std::string& name) const {
  if (m_pSpecialModel != nullptr) {
    for (KVXBaseSpecialFeature* feature : m_pSpecialModel->GetSubFeatures())
      if (feature != nullptr && feature->GetFeatureName() == name) return feature;
    return nullptr;
  }
  for (KVXBaseFeature* feature : m_vecFeatures)
    if (feature->GetFeatureName() == name) return feature;
  return nullptr;
}

// Frees the features and the special model and forgets the model's table and
// bodies; colours, faces, face colours and the flag stay. Shared by
// ReleaseFeatures and the destructor, which must not go through the virtual.
void KVXBaseFeatureManager::Release() {
  for (KVXBaseFeature* feature : m_vecFeatures) delete feature;
  m_vecFeatures.clear();
  m_featureTable.clear();
  m_vecShapes.clear();
  delete m_pSpecialModel;
  m_pSpecialModel = nullptr;
}
