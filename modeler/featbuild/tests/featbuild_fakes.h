// Fakes that drive the feature framework without a CAD system: features that
// record their steps in a shared log and answer with scripted results, a
// factory that makes them for chosen data types, and a manager over that
// factory that records what it is asked to do with the results.
#pragma once
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "modeler/featbuild/KVXBaseFeature.h"
#include "modeler/featbuild/KVXBaseFeatureFactory.h"
#include "modeler/featbuild/KVXBaseFeatureManager.h"
#include "modeler/featbuild/KVXBaseSketchFeatures.h"
#include "modeler/featbuild/KVXBaseSpclFeature.h"

namespace fbtest {

// What a fake feature answers, by the name of the record it takes.
struct Script {
  bool accept = true;  // result of InitializeData
  int result = 1;      // result of DoFeature
  bool raise = false;  // DoFeature raises an error in place of a result
  // The build state DoFeature (or DoSpecialModel) leaves; unset leaves the
  // state as it was.
  std::optional<KVXModelerResult> state;
  // DoFeature hands the record to the special model and answers what the
  // special model answers, as a step of a special model does.
  bool handOff = false;
};

// The shared log of steps and the scripts of the fakes.
struct Recorder {
  std::vector<std::string> events;
  std::map<std::string, Script> scripts;

  Script ScriptFor(const std::string& name) const {
    auto it = scripts.find(name);
    return it == scripts.end() ? Script{} : it->second;
  }
  // The events that start with prefix, in order.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
};

class FakeFeature : public KVXBaseFeature {
 public:
  FakeFeature(KVXBaseFeatureManager* manager, Recorder* recorder)
      : KVXBaseFeature(manager), recorder_(recorder) {}
  ~FakeFeature() override { recorder_->events.push_back("delete:" + m_strName); }

  bool InitializeData(const KVXBaseData* data) override {
    if (!KVXBaseFeature::InitializeData(data)) return false;
    recorder_->events.push_back("init:" + m_strName);
    return recorder_->ScriptFor(m_strName).accept;
  }
  int DoFeature() override {
    recorder_->events.push_back("do:" + m_strName);
    const Script script = recorder_->ScriptFor(m_strName);
    if (script.raise) throw std::runtime_error("CAD error in " + m_strName);
    if (script.handOff && m_pManager->GetSpecialModel() != nullptr) {
      KVXBaseData record;
      record.m_strName = m_strName;
      return m_pManager->GetSpecialModel()->DoSpecialModel(&record);
    }
    if (script.state) m_eModelerResult = *script.state;
    return script.result;
  }

 private:
  Recorder* recorder_;
};

class FakeSpecialFeature : public KVXBaseSpecialFeature {
 public:
  FakeSpecialFeature(KVXBaseFeatureManager* manager, Recorder* recorder)
      : KVXBaseSpecialFeature(manager), recorder_(recorder) {}
  ~FakeSpecialFeature() override { recorder_->events.push_back("delete:" + m_strName); }

  bool InitializeData(const KVXBaseData* data) override {
    if (!KVXBaseFeature::InitializeData(data)) return false;
    recorder_->events.push_back("init:" + m_strName);
    return recorder_->ScriptFor(m_strName).accept;
  }
  int DoFeature() override {
    recorder_->events.push_back("do:" + m_strName);
    if (recorder_->ScriptFor(m_strName).raise) throw std::runtime_error("CAD error in " + m_strName);
    return recorder_->ScriptFor(m_strName).result;
  }
  // A step handed over by a sub-feature answers and leaves the state of the
  // step's script (by the sub-feature's name).
  int DoSpecialModel(KVXBaseData* data) override {
    recorder_->events.push_back("step:" + data->m_strName);
    const Script script = recorder_->ScriptFor(data->m_strName);
    if (script.state) m_eModelerResult = *script.state;
    return script.result;
  }
  void SetName(const std::string& name) { m_strName = name; }

 private:
  Recorder* recorder_;
};

// Makes a fake feature for the ordinary types 1 to 18 except 3, and a fake
// special feature for 19 to 41, as a CAD binding's factory would.
class FakeFactory : public KVXBaseFeatureFactory {
 public:
  explicit FakeFactory(Recorder* recorder) : recorder_(recorder) {}

  KVXBaseFeature* GetFeature(KVXDataType type, KVXBaseFeatureManager* manager) override {
    recorder_->events.push_back("make:" + std::to_string(type));
    if (type < 1 || type > 18 || type == 3) return nullptr;
    return new FakeFeature(manager, recorder_);
  }
  KVXBaseSpecialFeature* GetSpeciaModel(KVXDataType type, KVXBaseFeatureManager* manager) override {
    recorder_->events.push_back("makeSpecial:" + std::to_string(type));
    if (type < 19 || type > 41) return nullptr;
    return new FakeSpecialFeature(manager, recorder_);
  }

 private:
  Recorder* recorder_;
};

// A manager over the fake factory, or over the factory given, which it owns.
class FakeManager : public KVXBaseFeatureManager {
 public:
  explicit FakeManager(Recorder* recorder, KVXBaseFeatureFactory* factory = nullptr)
      : recorder_(recorder) {
    m_pFactory = factory != nullptr ? factory : new FakeFactory(recorder);
  }
  ~FakeManager() override { delete m_pFactory; }

  bool ExportStep(const char* path) override {
    recorder_->events.push_back(std::string("step:") + path);
    return true;
  }
  bool ExportSat(const char* path, int a, int b) override {
    recorder_->events.push_back(std::string("sat:") + path + ":" + std::to_string(a) + ":" +
                                std::to_string(b));
    return true;
  }
  int DealWithResult_Special(KVXBaseSpecialFeature* feature) override {
    recorder_->events.push_back("dealSpecial:" + feature->GetFeatureName());
    return 1;
  }

  const std::vector<KVXColor>& Colors() const { return m_vecColors; }
  const std::vector<KVXFace*>& Faces() const { return m_vecFaces; }
  const std::vector<KVXColor>& FaceColors() const { return m_vecFaceColors; }
  const std::vector<std::vector<std::string>>& Table() const { return m_featureTable; }
  const std::vector<KVXBaseFeature*>& Features() const { return m_vecFeatures; }
  KVXProgressCallback* CallBack() const { return m_pCallBack; }

 protected:
  int DealWithResult(KVXBaseFeature* feature) override {
    recorder_->events.push_back("deal:" + feature->GetFeatureName());
    return 1;
  }

 private:
  Recorder* recorder_;
};

// A sketch-based feature whose steps write to a log and answer -1, to show
// that the template does not look at their results. With withName each entry
// starts with the feature's name.
template <class Base>
class RecordingSketch : public Base {
 public:
  RecordingSketch(KVXBaseFeatureManager* manager, std::vector<std::string>* log,
                  bool withName = false)
      : Base(manager), log_(log), withName_(withName) {}
  int OpenSketch() override { return Step("Open"); }
  int CloseSketch() override { return Step("Close"); }
  int DrawContour(const KVXContour* contour) override {
    return Step("Draw" + std::to_string(contour->m_lines.size()));
  }
  int SelectSketch() override { return Step("Select"); }
  int PrepareFeature() override { return Step("Prepare"); }
  int CreateFeature() override { return Step("Create"); }

 protected:
  int ApplyColorAttribute() override { return Step("Colour"); }

 private:
  int Step(const std::string& name) {
    log_->push_back(withName_ ? this->GetFeatureName() + ":" + name : name);
    return -1;
  }
  std::vector<std::string>* log_;
  bool withName_;
};

// Progress codes received by the test callbacks.
using Progress = std::vector<std::pair<unsigned, std::string>>;
inline Progress g_progress;
inline Progress g_otherProgress;
inline void RecordProgress(unsigned code, std::string text) {
  g_progress.emplace_back(code, std::move(text));
}
inline void RecordOtherProgress(unsigned code, std::string text) {
  g_otherProgress.emplace_back(code, std::move(text));
}

}  // namespace fbtest
