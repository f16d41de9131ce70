// Download speed of RequestClient against the curl command-line tool, in one
// run, from the same local test server: a 50 MiB file each way. Prints both
// throughputs and their ratio (target: RequestClient within 2x of curl).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "client/request/request_client.h"
#include "tests/support/http_server.h"
#include "tests/support/testsupport.h"

namespace {

constexpr size_t kSize = 50u << 20;

struct Setup {
  kvxtest::TempDir dir;
  std::string body = std::string(kSize, 'b');
  kvxtest::TestHttpServer server{[this](const std::string&) { return kvxtest::HttpReply::ok(body); }};
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/big.bin"; }
};

Setup& setup() {
  static Setup s;
  return s;
}

double g_best[2] = {1e9, 1e9};  // seconds: RequestClient, curl

void BM_RequestClient(benchmark::State& state) {
  Setup& s = setup();
  const std::string target = "C:" + (s.dir.path() / "rc.bin").string();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    RequestClient client(L"127.0.0.1", s.server.port());
    if (client.Download(s.url(), target) != 0) state.SkipWithError("download failed");
    g_best[0] = std::min(g_best[0], std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_CurlTool(benchmark::State& state) {
  Setup& s = setup();
  const std::string command =
      "curl -s -o '" + (s.dir.path() / "curl.bin").string() + "' '" + s.url() + "'";
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    g_best[1] = std::min(g_best[1], std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_RequestClient)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlTool)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double mib = static_cast<double>(kSize) / (1 << 20);
  std::printf("best of 5, 50 MiB: RequestClient %.1f MiB/s, curl %.1f MiB/s, time ratio %.2f (target <= 2)\n",
              mib / g_best[0], mib / g_best[1], g_best[0] / g_best[1]);
  return 0;
}
