// The slowest models that the model check lets through, each built from its
// file through shapeforge into the simulated SolidWorks and written as STEP,
// as the SolidWorks driver has it done. Every model sits at the corner of
// the check's ranges that costs the CAD program most: the most teeth or
// coils, the widest face, the steepest helix, the longest spline or spring.
// Each is built in a child process of its own, so that its CPU time (user
// and system) and its peak memory are the build's alone; the time reported
// is that CPU time. A model counts as built when its STEP file was written
// and no feature failed (the modeller's progress reports of code 3 name
// them). The summary names the slowest and the largest against the bounds,
// 60 s of CPU and 2 GiB, and every model not built with its failed
// features; any of them fails the bench.
//   build/bin/shapeforge_bounds_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/outside/shapeforge/shapeforge.h"
#include "tests/support/model_values.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace sw = platform::cad::sldworks;

namespace {

constexpr double kCpuBound = 60;                         // seconds
constexpr double kMemoryBound = 2.0 * 1024 * 1024 * 1024;  // bytes

struct Worst {
  const char* name;
  const char* fixture;  // in modeler/swmodeler/tests/data
  kvxtest::DesignValues values;
  std::string (*change)(std::string) = nullptr;  // of the file's text, after the values
};

// The circular pattern's file with its pattern of pins ("Pins") repeated
// three times about the axis by a second pattern: the pins of the copies
// overlap those of the first.
std::string PatternOfPattern(std::string model) {
  const size_t begin = model.rfind("<FeatureItem>");
  const size_t end = model.find("</FeatureItem>", begin) + std::strlen("</FeatureItem>");
  std::string second = model.substr(begin, end - begin);
  auto replace = [&](const std::string& from, const std::string& to) {
    second.replace(second.find(from), from.size(), to);
  };
  replace("<Name>Pins</Name>", "<Name>Pins2</Name>");
  replace("<FeatureName>Pin</FeatureName>", "<FeatureName>Pins</FeatureName>");
  second = std::regex_replace(second, std::regex("<InstanceCount>[^<]*</InstanceCount>"),
                              "<InstanceCount>3</InstanceCount>");
  model.insert(end, second);
  const std::string last = "<FeatureName>Pins</FeatureName>";
  model.insert(model.find(last) + last.size(), "<FeatureName>Pins2</FeatureName>");
  return model;
}

// The pin of the circular pattern's file (one turned by `degrees` about the
// axis, named `name`).
std::string TurnedPin(const std::string& model, const std::string& name, double degrees) {
  const size_t begin = model.rfind("<FeatureItem>", model.find("<Name>Pin</Name>"));
  const size_t end = model.find("</FeatureItem>", begin) + std::strlen("</FeatureItem>");
  std::string pin = model.substr(begin, end - begin);
  pin.replace(pin.find("<Name>Pin</Name>"), std::strlen("<Name>Pin</Name>"), "<Name>" + name + "</Name>");
  const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
  const std::regex xy(R"(<X>([^<]*)</X>(\s*)<Y>([^<]*)</Y>)");
  std::string turned;
  auto at = pin.cbegin();
  for (std::sregex_iterator m(pin.begin(), pin.end(), xy), none; m != none; ++m) {
    const double x = std::stod((*m)[1]), y = std::stod((*m)[3]);
    char text[128];
    std::snprintf(text, sizeof text, "<X>%.11f</X>%s<Y>%.11f</Y>", c * x - s * y, (*m)[2].str().c_str(), s * x + c * y);
    turned.append(at, (*m)[0].first).append(text);
    at = (*m)[0].second;
  }
  return turned.append(at, pin.cend());
}

// The circular pattern's pin patterned 100 times over 50 degrees, then 48
// more pins, each a feature of its own, half a degree apart between the
// instances: every pin overlaps its neighbours, and the features are joined
// one by one to a part of many overlapping pins.
std::string PinsOverPattern(std::string model) {
  model = std::regex_replace(model, std::regex("<Spacing>[^<]*</Spacing>"), "<Spacing>0.87266462599</Spacing>");
  std::string pins, names;
  for (int i = 2; i <= 49; ++i) {
    const std::string name = "Pin" + std::to_string(i);
    pins += TurnedPin(model, name, 0.5 * (i - 1) + 0.25);
    names += "<FeatureName>" + name + "</FeatureName>";
  }
  model.insert(model.find("</FeatureList>"), pins);
  const std::string last = "<FeatureName>Pins</FeatureName>";
  model.insert(model.find(last) + last.size(), names);
  return model;
}

// Module 2 unless said: the kernel's cost does not grow with the size.
const Worst kWorst[] = {
    // 200 teeth, the face twice the tip (or ring) diameter.
    {"spur gear 200 teeth", "spur_gear_20.xml", {{"z", "200"}, {"b", "808"}, {"bore", "20"}}},
    {"internal gear 200 teeth", "internal_gear.xml", {{"z", "200"}, {"ring", "420"}, {"b", "840"}}},
    // 200 teeth of module 2 (the file's pattern spacing) over its length.
    {"rack 200 teeth", "gear_rack.xml", {{"L", "1250"}, {"b", "2500"}}},
    // Helical forms at 45 degrees: 80 teeth twisting 10 modules over the
    // face (10 modules wide), and 40 teeth twisting 20 (20 modules wide).
    {"helical gear 80 teeth", "helical_gear.xml", {{"z", "80"}, {"beta", "45"}, {"b", "20"}}},
    {"helical gear 40 teeth 20 modules wide", "helical_gear.xml", {{"z", "40"}, {"beta", "45"}, {"b", "40"}}},
    {"double circular-arc gear 80 teeth", "arc_helical_gear.xml", {{"z", "80"}, {"beta", "45"}, {"b", "20"}}},
    {"double circular-arc gear 40 teeth 20 modules wide", "arc_helical_gear.xml",
     {{"z", "40"}, {"beta", "45"}, {"b", "40"}}},
    // 80 to 80 teeth, the face a third of the cone distance.
    {"straight bevel gear 80 teeth", "gallery/bevel_gear.xml",
     {{"Module", "2"}, {"z1", "80"}, {"z2", "80"}, {"b", "37.7"}, {"bore", "20"}}},
    {"helical bevel gear 80 teeth", "gallery/helical_bevel_gear.xml",
     {{"Module", "2"}, {"z1", "80"}, {"z2", "80"}, {"b", "37.7"}, {"bore", "20"}, {"beta", "45"}}},
    // Splines of 200 teeth, conical ones of 160 (module 1), ten major
    // diameters long; the conical hub's cone bore a module inside its pitch
    // circle.
    {"external spline 200 teeth", "spline_shaft.xml", {{"z", "200"}, {"L", "2009"}}},
    {"internal spline 200 teeth", "gallery/spline_internal_a.xml", {{"z", "200"}, {"L", "2115"}}},
    {"conical spline 160 teeth", "gallery/spline_conical_external.xml", {{"Teeth", "160"}, {"L", "1608"}}},
    {"conical internal spline 160 teeth", "gallery/spline_conical_internal.xml",
     {{"Teeth", "160"}, {"ConeDiameter", "159"}, {"L", "1712"}}},
    // The hub whose spaces lean into one another (30 degrees): 80 teeth.
    {"conical internal spline 80 teeth at 30 degrees", "gallery/spline_conical_internal_30.xml",
     {{"Teeth", "80"}, {"ConeDiameter", "79"}}},
    // Below 30 degrees they lean further: 65 teeth.
    {"conical internal spline 65 teeth at 29.9 degrees", "gallery/spline_conical_internal_30.xml",
     {{"Teeth", "65"}, {"ConeDiameter", "64"}, {"PressureAngle", "29.9"}}},
    // Ordinary features: 100 repeats in all, each pin overlapping its
    // neighbours.
    {"circular pattern 100 pins", "gallery/circular_pattern.xml", {{"InstanceCount", "100"}}},
    // 25 pins and three overlapping copies of them: 100 in all.
    {"pattern of 25 pins patterned 3 times", "gallery/circular_pattern.xml", {{"InstanceCount", "25"}},
     PatternOfPattern},
    // 50 features (the disc, the pin and 48 pins after its pattern) and 100
    // repeats.
    {"49 pins over a pattern of 100", "gallery/circular_pattern.xml", {{"InstanceCount", "100"}}, PinsOverPattern},
    // Springs of 200 coils, a hundred coil diameters long.
    {"compression spring 200 coils", "compression_spring.xml", {{"ActiveCoils", "200"}, {"H", "1000"}}},
    {"extension spring 200 coils", "extension_spring.xml", {{"ActiveCoils", "200"}, {"H", "1000"}}},
};

struct Cost {
  double cpu = 0;     // seconds
  double memory = 0;  // bytes
  bool built = false;
  std::vector<std::string> failed;  // the features the modeller reported failed
};

// The child's failed features, one a line in this file.
FILE* g_failedFile = nullptr;

void NoteFailedFeature(unsigned code, const char* text) {
  if (code == 3 && g_failedFile != nullptr) {
    std::fprintf(g_failedFile, "%s\n", text);
    std::fflush(g_failedFile);
  }
}

// Builds the model file in a child process: its CPU time, peak memory,
// whether the STEP file was written and the features that failed.
Cost BuildInChild(const fs::path& model, const fs::path& step) {
  const fs::path failedList = fs::path(step).replace_extension(".failed");
  fs::remove(step);
  fs::remove(failedList);
  const pid_t child = fork();
  if (child == 0) {
    g_failedFile = std::fopen(failedList.c_str(), "w");
    ShapeforgeProgress progress = NoteFailedFeature;
    sw::install({L"SldWorks.Application", 20, L"C:\\Program Files\\SolidWorks Corp\\SLDWORKS\\SLDWORKS.exe", 0});
    sw::start();
    void* library = pb::loadLibrary(L"shapeforge.dll");
    auto make = library ? reinterpret_cast<void (*)(const char*, const char*, ShapeforgeProgress*)>(
                              pb::getProcAddress(library, "makeSWModel"))
                        : nullptr;
    if (make) {
      const std::string modelPath = pb::wideToGbk(pb::fromHostPath(model.string()));
      const std::string stepPath = pb::wideToGbk(pb::fromHostPath(step.string()));
      make(modelPath.c_str(), stepPath.c_str(), &progress);
    }
    std::fflush(nullptr);
    _exit(fs::exists(step) ? 0 : 1);
  }
  Cost cost;
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return cost;
  cost.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  cost.memory = usage.ru_maxrss * 1024.0;
  std::ifstream failed(failedList);
  for (std::string line; std::getline(failed, line);) cost.failed.push_back(line);
  cost.built = WIFEXITED(status) && WEXITSTATUS(status) == 0 && cost.failed.empty();
  return cost;
}

struct Measured {
  std::string name;
  Cost cost;
};
std::vector<Measured> g_measured;

// Why a model counts as not built.
std::string NotBuilt(const Cost& cost) {
  if (cost.failed.empty()) return "no STEP file written";
  std::string text = std::to_string(cost.failed.size()) + " failed feature(s):";
  for (size_t i = 0; i < cost.failed.size() && i < 10; ++i) text += " " + cost.failed[i];
  if (cost.failed.size() > 10) text += " ...";
  return text;
}

void BM_Worst(benchmark::State& state, const Worst& worst, const fs::path& folder) {
  const fs::path model = folder / "model.xml";
  std::string text =
      kvxtest::WithDesignValues(kvxtest::readTextFile(std::string(KVX_SHAPEFORGE_FIXTURES) + "/" + worst.fixture),
                                worst.values);
  if (worst.change) text = worst.change(text);
  std::ofstream(model, std::ios::binary) << text;
  Cost cost;
  for (auto _ : state) {
    cost = BuildInChild(model, folder / "model.step");
    state.SetIterationTime(cost.cpu);
  }
  state.counters["cpu_s"] = cost.cpu;
  state.counters["peak_MiB"] = cost.memory / (1024 * 1024);
  state.counters["built"] = cost.built ? 1 : 0;
  if (!cost.built) state.SkipWithError(NotBuilt(cost).c_str());
  g_measured.push_back({worst.name, cost});
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = fs::temp_directory_path() / ("shapeforge_bounds_bench." + std::to_string(getpid()));
  fs::create_directories(folder);
  for (const Worst& worst : kWorst)
    benchmark::RegisterBenchmark(worst.name, BM_Worst, worst, folder)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(folder);

  const Measured* slowest = nullptr;
  const Measured* largest = nullptr;
  bool allBuilt = true;
  for (const Measured& m : g_measured) {
    if (!slowest || m.cost.cpu > slowest->cost.cpu) slowest = &m;
    if (!largest || m.cost.memory > largest->cost.memory) largest = &m;
    allBuilt = allBuilt && m.cost.built;
    if (!m.cost.built)
      std::printf("NOT BUILT: %s (%.1f s CPU): %s\n", m.name.c_str(), m.cost.cpu, NotBuilt(m.cost).c_str());
  }
  if (!slowest) return 0;
  const bool within = slowest->cost.cpu <= kCpuBound && largest->cost.memory <= kMemoryBound;
  std::printf("slowest: %s, %.1f s CPU (bound %.0f s); largest: %s, %.0f MiB (bound %.0f MiB): %s\n",
              slowest->name.c_str(), slowest->cost.cpu, kCpuBound, largest->name.c_str(),
              largest->cost.memory / (1024 * 1024), kMemoryBound / (1024 * 1024),
              within && allBuilt ? "within the bounds" : "OUTSIDE THE BOUNDS");
  return within && allBuilt ? 0 : 1;
}
