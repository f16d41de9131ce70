// The SolidWorks modeller with some of its features swapped for the test's
// own (a seed block, a feature that fails, a hand-off sub-feature, ...):
// the test's maker is asked first for each data type, and a null from it
// leaves the type to the system's factory. The manager alone serves tests
// that run features without a modeller.
#pragma once
#include <functional>
#include <utility>

#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/KVXSolidworksModeler.h"

namespace swtest {

using FeatureMaker = std::function<KVXBaseFeature*(KVXDataType, KVXBaseFeatureManager*)>;

class TestFeatureFactory : public KVXSWFeatureFactory {
 public:
  explicit TestFeatureFactory(FeatureMaker make) : make_(std::move(make)) {}
  KVXBaseFeature* GetFeature(KVXDataType type, KVXBaseFeatureManager* manager) override {
    if (KVXBaseFeature* feature = make_(type, manager)) return feature;
    return KVXSWFeatureFactory::GetFeature(type, manager);
  }

 private:
  FeatureMaker make_;
};

class TestFeatureManager : public KVXSWFeatureManager {
 public:
  explicit TestFeatureManager(FeatureMaker make) {
    delete m_pFactory;
    m_pFactory = new TestFeatureFactory(std::move(make));
  }
};

class TestModeler : public KVXSolidworksModeler {
 public:
  explicit TestModeler(FeatureMaker make) {
    delete m_pManager;
    m_pManager = new TestFeatureManager(std::move(make));
  }
  KVXBaseFeatureManager* Manager() { return m_pManager; }
};

}  // namespace swtest
