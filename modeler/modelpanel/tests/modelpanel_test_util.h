// The fixture of the add-in's tests: a private registry file and drive D:,
// the simulated SolidWorks running in this process, the add-in module
// loaded as the program loads it, and model files of the model builder's
// form.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "modeler/modelpanel/SwModeler.h"
#include "platform/base/module.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_addins.h"
#include "platform/cad/sldworks/sldworks_modelling.h"
#include "platform/com/bstr.h"
#include "platform/com/apartment.h"
#include "platform/com/class_object.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/testsupport.h"

namespace modelpanel_test {

namespace sw = platform::cad::sldworks;

// A model file with parameters (name, value; the default is the value).
inline void writeModel(const std::filesystem::path& path, const std::vector<std::pair<std::string, double>>& params,
                       const std::vector<double>& defaults = {}) {
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"yes\" ?>\n<ModelInfo>\n"
         "<FormatVersion>2.0.2</FormatVersion><Source>SolidWorks</Source><Version>2008</Version>"
         "<Type>SLDPRT</Type><Time>24-05-17 09-30-00</Time>\n";
  if (!params.empty()) {
    out << "<Parameters>\n";
    for (size_t i = 0; i < params.size(); ++i) {
      char value[64], initial[64];
      std::snprintf(value, sizeof value, "%.11f", params[i].second);
      std::snprintf(initial, sizeof initial, "%.11f", i < defaults.size() ? defaults[i] : params[i].second);
      out << "<" << params[i].first << "><ParameterValue>" << value << "</ParameterValue><ParameterDefault>"
          << initial << "</ParameterDefault></" << params[i].first << ">\n";
    }
    out << "</Parameters>\n";
  }
  out << "<FeatureList />\n</ModelInfo>\n";
}

// A model file of a compression spring (wire 1 mm, coil 10 mm, 5 active
// turns) whose free length is the parameter Length, with its default.
inline void writeSpringModel(const std::filesystem::path& path, double length, double defaultLength) {
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"yes\" ?>\n<ModelInfo>\n"
         "<FormatVersion>2.0.2</FormatVersion><Source>SolidWorks</Source><Version>2008</Version>"
         "<Type>SLDPRT</Type>\n<Parameters><Length><ParameterValue>"
      << length << "</ParameterValue><ParameterDefault>" << defaultLength
      << "</ParameterDefault></Length></Parameters>\n"
         "<FeatureTable><Group><FeatureName>Sweep1</FeatureName></Group></FeatureTable>\n"
         "<Special><Name>Spring1</Name><FeatureType>CompressionSpringB</FeatureType><Parameters><Values>"
         "<WireDiameter>1</WireDiameter><MeanDiameter>10</MeanDiameter><ActiveCoils>5</ActiveCoils>"
         "<ExtraValue>0.5</ExtraValue></Values><References><FreeLength>Length</FreeLength></References>"
         "</Parameters><SubFeatures><Feature>Sweep1</Feature></SubFeatures></Special>\n"
         "<FeatureList><FeatureItem><Name>Sweep1</Name><FeatureType>SweepBoss</FeatureType></FeatureItem>"
         "</FeatureList>\n</ModelInfo>\n";
}

// Makes a box in a part of the program: a square of `side` millimetres
// sketched on the front plane and extruded by `depth` millimetres. False
// when the program refused a step.
inline bool addBox(platform::com::IDispatch* document, double side, double depth) {
  namespace pc = platform::com;
  auto part = pc::ComPtr<pc::IDispatch>(document).as<sw::IModelDoc2>();
  if (!part) return false;
  pc::ComPtr<sw::IModelDocExtension> extension;
  pc::ComPtr<sw::ISketchManager> sketch;
  pc::ComPtr<sw::IFeatureManager> features;
  part->GetExtension(extension.put());
  part->GetSketchManager(sketch.put());
  part->GetFeatureManager(features.put());
  if (!extension || !sketch || !features) return false;
  sw::VARIANT_BOOL done = pc::VARIANT_FALSE;
  extension->SelectByID2(pc::Bstr(L"Front Plane").get(), pc::Bstr(L"PLANE").get(), 0, 0, 0, pc::VARIANT_FALSE, 0,
                         nullptr, 0, &done);
  if (!done || part->InsertSketch(pc::VARIANT_TRUE) != pc::S_OK) return false;
  const double s = side / 1000;
  const double corners[5][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    pc::ComPtr<pc::IDispatch> line;
    sketch->CreateLine(corners[i][0], corners[i][1], 0, corners[i + 1][0], corners[i + 1][1], 0, line.put());
    if (!line) return false;
  }
  part->InsertSketch(pc::VARIANT_TRUE);
  pc::ComPtr<sw::IFeature> last;
  extension->GetLastFeatureAdded(last.put());
  if (!last) return false;
  last->Select2(pc::VARIANT_FALSE, 0, &done);
  const auto f = pc::VARIANT_FALSE;
  pc::ComPtr<sw::IFeature> boss;
  features->FeatureExtrusion(pc::VARIANT_TRUE, f, f, sw::kEndBlind, sw::kEndBlind, depth / 1000, 0, f, f, f, f, 0, 0,
                            f, f, f, f, pc::VARIANT_TRUE, f, pc::VARIANT_TRUE, sw::kStartSketchPlane, 0, f,
                            boss.put());
  return static_cast<bool>(boss);
}

// The module as the program loads it (build/bin/libmodelpanel.so).
class ModuleLibrary {
 public:
  ModuleLibrary() : handle_(platform::base::loadLibrary(L"modelpanel")) {
    EXPECT_TRUE(handle_) << platform::base::lastLibraryError();
  }
  void* handle() const { return handle_; }
  std::wstring path() const { return platform::base::libraryFileName(L"modelpanel"); }
  platform::com::HRESULT call(const char* symbol) const {
    auto function = reinterpret_cast<platform::com::HRESULT (*)()>(platform::base::getProcAddress(handle_, symbol));
    return function ? function() : platform::com::E_FAIL;
  }
  platform::com::DllGetClassObjectFunction getClassObject() const {
    return reinterpret_cast<platform::com::DllGetClassObjectFunction>(
        platform::base::getProcAddress(handle_, platform::com::kDllGetClassObjectSymbol));
  }

 private:
  void* handle_;
};

class AddinFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "d");
    platform::com::initialize();
    startProgram();
    platform::ui::ScriptedUser::reset();
    platform::ui::ScriptedUser::activate();
  }
  void TearDown() override {
    platform::ui::ScriptedUser::reset();
    endProgram();
    platform::com::uninitialize();
  }
  // The program for one test: installed and started afresh, removed at the end.
  virtual void startProgram() {
    installProgram();
    model_ = &sw::start();
  }
  virtual void endProgram() { sw::uninstall(); }
  // Installed as SolidWorks is, so that the model builder finds it by its
  // versioned ProgID.
  static void installProgram() { sw::install({L"SldWorks.Application", 20, L"", 0}); }

  sw::Model& model() { return *sw::running(); }
  sw::AddinHost& host() {
    host_ = std::make_unique<sw::AddinHost>(model());
    return *host_;
  }
  // The application object lives as long as the program runs.
  platform::com::IDispatch* application() { return model().application().get(); }
  std::filesystem::path driveD() const { return dir_.path() / "d"; }
  const kvxtest::TempDir& dir() const { return dir_; }

  // A new add-in connected to the program with cookie 1.
  platform::com::ComPtr<modelpanel::CSwModeler> connect() {
    auto addin = platform::com::make<modelpanel::CSwModeler>();
    sw::VARIANT_BOOL connected = platform::com::VARIANT_FALSE;
    EXPECT_EQ(addin->ConnectToSW(application(), 1, &connected), platform::com::S_OK);
    return addin;
  }
  // The open document with that title, as the program hands it out.
  platform::com::ComPtr<platform::com::IDispatch> document(const std::wstring& title) {
    return model().document(title);
  }

 private:
  kvxtest::TempDir dir_;
  kvxtest::ScopedEnv registry_{"KVX_REGISTRY_FILE", dir_.str() + "/registry.json"};
  kvxtest::ScopedEnv drive_{"KVX_DRIVE_D", dir_.str() + "/d"};
  sw::Model* model_ = nullptr;
  std::unique_ptr<sw::AddinHost> host_;
};

}  // namespace modelpanel_test
