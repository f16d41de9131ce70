// The cost of naming one part: the claim in the user settings and the first
// free name in the save folder. Measured after 1,000 and 10,000 parts, all
// downloaded as "model.stp", were named and saved into one folder (the
// record full, a file per part), side by side with naming in an empty
// record and an empty folder. The cost must not grow with the parts saved.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/user_settings.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/bench_ratio.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
using namespace clientcfg;

namespace {

fs::path g_root;
long g_next = 1'000'000;  // ids of the parts named while measuring

std::wstring Windows(const fs::path& host) { return pb::fromHostPath(host.string()); }

CadInsertInfo Part(long id) {
  CadInsertInfo job;
  job.PartID = std::to_wstring(id);
  job.PartName = L"part " + job.PartID;
  job.DownPath = L"C:\\dl\\model.stp";
  return job;
}

// A settings file and a save folder after `parts` parts were named and saved.
struct Road {
  std::string plain;        // the settings file, ANSI Windows form
  std::string plainBytes;   // its bytes once the parts were named
  PartFolder folder;

  explicit Road(int parts) {
    const fs::path dir = g_root / std::to_string(parts);
    fs::create_directories(dir / "parts");
    plain = pb::wideToGbk(Windows(dir / "SwUserSet_UnEnc"));
    WriteDefaultUserSet(plain.c_str(), kCadSolidWorks);
    folder = {Windows(dir / "parts"), {L".stp", L".sldprt", L".sldasm"}, {}};
    for (int i = 0; i < parts; ++i) {
      const CadInsertInfo job = Part(i);
      const std::wstring name = Name(job);
      std::string bytes = "{\"props\":{\"VantorPartKey\":\"" + pb::wideToUtf8(PartKeyOf(job)) + "\"}}";
      pb::writeFileAtomically(pb::joinPath(folder.folder, name + L".sldprt"), bytes);
    }
    pb::readFile(pb::gbkToWide(plain), plainBytes);
  }

  // Names the part as an insertion does: the claim, then the folder.
  std::wstring Name(const CadInsertInfo& job) const {
    WritePartFileName(plain.c_str(), kCadSolidWorks, job);
    CadUserSettings settings;
    ReadUserSettings(plain.c_str(), settings, kCadSolidWorks);
    return PartFileNameOf(settings, kCadSolidWorks, folder).name;
  }

  void Measure(benchmark::State& state) const {
    for (auto _ : state) {
      state.PauseTiming();
      pb::writeFileAtomically(pb::gbkToWide(plain), plainBytes);
      state.ResumeTiming();
      benchmark::DoNotOptimize(Name(Part(g_next++)));
    }
  }
};

const Road* g_empty = nullptr;
const Road* g_thousand = nullptr;
const Road* g_tenThousand = nullptr;

void NamingEmpty(benchmark::State& state) { g_empty->Measure(state); }
void NamingAfter1000(benchmark::State& state) { g_thousand->Measure(state); }
void NamingAfter10000(benchmark::State& state) { g_tenThousand->Measure(state); }

BENCHMARK(NamingEmpty)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(NamingAfter1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(NamingAfter10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  kvx::bench::InitializeSideBySide(argc, argv);
  g_root = fs::temp_directory_path() / ("kvx-part-name-bench-" + std::to_string(::getpid()));
  const Road empty(0), thousand(1000), tenThousand(10000);
  g_empty = &empty;
  g_thousand = &thousand;
  g_tenThousand = &tenThousand;
  std::printf("settings file: %zu bytes empty, %zu after 1,000 parts, %zu after 10,000\n", empty.plainBytes.size(),
              thousand.plainBytes.size(), tenThousand.plainBytes.size());

  kvx::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double none = reporter.seconds("NamingEmpty"), some = reporter.seconds("NamingAfter1000"),
               many = reporter.seconds("NamingAfter10000");
  if (none > 0 && some > 0 && many > 0)
    std::printf("\nnaming one part: empty %.0f us, after 1,000 parts %.0f us (ratio %.2f), after 10,000 parts "
                "%.0f us (ratio %.2f; target <= 3.00, and within 1.20 of the ratio after 1,000)\n",
                none * 1e6, some * 1e6, some / none, many * 1e6, many / none);
  std::error_code ec;
  fs::remove_all(g_root, ec);
  benchmark::Shutdown();
  return 0;
}
