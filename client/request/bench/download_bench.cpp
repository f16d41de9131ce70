// Download speed of RequestClient against the curl command-line tool, in one
// run, from the same local test server: a 50 MiB file each way. The server
// sends one shared body without copying it per request, so that it does not
// cap both sides. Prints the median throughputs of both and their ratio
// (target: RequestClient within 2x of curl).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/request/request_client.h"
#include "tests/support/http_server.h"
#include "tests/support/testsupport.h"

namespace {

constexpr size_t kSize = 50u << 20;

struct Setup {
  kvxtest::TempDir dir;
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>(kSize, 'b');
  kvxtest::TestHttpServer server{[this](const std::string&) {
    kvxtest::HttpReply reply;
    reply.sharedBody = body;
    return reply;
  }};
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/big.bin"; }
};

Setup& setup() {
  static Setup s;
  return s;
}

std::vector<double> g_seconds[2];  // RequestClient, curl

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_RequestClient(benchmark::State& state) {
  Setup& s = setup();
  const std::string target = "C:" + (s.dir.path() / "rc.bin").string();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    RequestClient client(L"127.0.0.1", s.server.port());
    if (client.Download(s.url(), target) != 0) state.SkipWithError("download failed");
    g_seconds[0].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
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
    g_seconds[1].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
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
  const double ours = median(g_seconds[0]), curl = median(g_seconds[1]);
  std::printf("median, 50 MiB: RequestClient %.1f MiB/s, curl %.1f MiB/s, time ratio %.2f (target <= 2)\n",
              mib / ours, mib / curl, ours / curl);
  return 0;
}
