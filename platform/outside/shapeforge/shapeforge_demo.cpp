// The model-building demo: a caller of the outside modelling library, as a
// tool of the catalogue's makers would be. It starts the simulated
// SolidWorks, loads shapeforge by its Windows name and has it build each
// model file given, printing the progress reports it receives and the
// feature calls SolidWorks saw; each part is written as a STEP file into the
// output folder and read back with the geometry kernel (validity, solids,
// volume and tight size), and a shaded picture of it is saved beside the
// STEP file as a PNG of the same name. A model counts as failed when a
// feature of it failed (made nothing, or reported a failure: progress code 3,
// listed after the model) or when no valid solid was written; the trace
// lines of the build (why a model was not built, why a feature failed) are
// printed with it. The exit code is 3 when any model failed.
//   shapeforge_demo --out <folder> <model.xml>...
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Reader.hxx>
#include <TopoDS_Shape.hxx>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/outside/shapeforge/shape_measure.h"
#include "platform/outside/shapeforge/shape_picture.h"
#include "platform/outside/shapeforge/shapeforge.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace sw = platform::cad::sldworks;

namespace {

// The features the current model's build reported as failed.
std::vector<std::string> g_failedFeatures;

void PrintProgress(unsigned code, const char* text) {
  std::printf("    progress %u %s\n", code, text);
  if (code == 3) g_failedFeatures.emplace_back(text);
}

// The calls that make features or reference geometry, and the names given.
bool IsFeatureCall(const std::string& call) {
  for (const char* prefix : {"FeatureManager.", "ModelDoc.InsertHelix", "ModelDoc.InsertCompositeCurve",
                             "ModelDoc.CreatePlaneFixed", "ModelDoc.InsertAxis", "Feature.SetName"})
    if (call.rfind(prefix, 0) == 0) return true;
  return false;
}

// The STEP file read back: false when the kernel cannot read it or it holds
// no valid solid. The picture goes beside it.
bool ReadBack(const fs::path& step) {
  STEPControl_Reader reader;
  // Read in millimetres, as a CAD viewer shows the part.
  Interface_Static::SetCVal("xstep.cascade.unit", "MM");
  if (reader.ReadFile(step.string().c_str()) != IFSelect_RetDone || reader.TransferRoots() == 0) return false;
  const TopoDS_Shape shape = reader.OneShape();
  if (shape.IsNull()) return false;
  int solids = 0;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++solids;
  const bool valid = BRepCheck_Analyzer(shape).IsValid();
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  // The size of the surfaces themselves, not of their parameter ranges.
  double box[6];
  shapemeasure::TightBox(shape, box);
  std::printf("    read back: %d solid%s, %s, volume %.3f mm3, size %.3f x %.3f x %.3f mm\n", solids,
              solids == 1 ? "" : "s", valid ? "valid" : "NOT VALID", props.Mass(), box[3] - box[0], box[4] - box[1],
              box[5] - box[2]);
  fs::path picture = step;
  picture.replace_extension(".png");
  if (shapepicture::WritePicture(shape, picture.string()))
    std::cout << "  picture " << picture.string() << "\n";
  else
    std::cout << "    no picture\n";
  return solids > 0 && valid;
}

int Usage() {
  std::cerr << "usage: shapeforge_demo --out <folder> <model.xml>...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out;
  std::vector<fs::path> models;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (!a.empty() && a[0] != '-') models.emplace_back(a);
    else return Usage();
  }
  if (out.empty() || models.empty()) return Usage();
  fs::create_directories(out);

  sw::install({L"SldWorks.Application", 20, L"C:\\Program Files\\SolidWorks Corp\\SLDWORKS\\SLDWORKS.exe", 0});
  sw::Model& program = sw::start();
  std::cout << "SolidWorks: running\n";

  void* library = pb::loadLibrary(L"shapeforge.dll");
  auto makeSWModel = library ? reinterpret_cast<void (*)(const char*, const char*, ShapeforgeProgress*)>(
                                   pb::getProcAddress(library, "makeSWModel"))
                             : nullptr;
  if (!makeSWModel) {
    std::cerr << "shapeforge_demo: cannot load makeSWModel: " << pb::lastLibraryError() << "\n";
    sw::uninstall();
    return 1;
  }

  // The trace of the builds is part of what the demo shows.
  pb::setTraceSink([](const std::string& line) { std::cout << "    trace: " << line << "\n"; });
  int failed = 0;
  for (const fs::path& model : models) {
    const fs::path step = fs::absolute(out / (model.stem().string() + ".step"));
    fs::remove(step);
    std::cout << "\nModel " << model.string() << "\n";
    const std::string modelPath = pb::wideToGbk(pb::fromHostPath(fs::absolute(model).string()));
    const std::string stepPath = pb::wideToGbk(pb::fromHostPath(step.string()));
    const size_t before = program.calls().size();
    ShapeforgeProgress progress = &PrintProgress;
    g_failedFeatures.clear();
    makeSWModel(modelPath.c_str(), stepPath.c_str(), &progress);
    const std::vector<std::string> calls = program.calls();
    std::cout << "  feature calls:\n";
    for (size_t i = before; i < calls.size(); ++i)
      if (IsFeatureCall(calls[i])) std::cout << "    " << calls[i] << "\n";
    bool good = g_failedFeatures.empty();
    for (const std::string& feature : g_failedFeatures) std::cout << "  FAILED feature " << feature << "\n";
    std::cout << "  STEP " << step.string() << "\n";
    if (!fs::exists(step)) {
      std::cout << "    not written\n";
      good = false;
    } else if (!ReadBack(step)) {
      std::cout << "    no valid solid\n";
      good = false;
    }
    if (!good) ++failed;
  }
  pb::setTraceSink({});
  sw::uninstall();
  if (failed > 0) std::cout << "\n" << failed << " of " << models.size() << " models failed\n";
  return failed == 0 ? 0 : 3;
}
