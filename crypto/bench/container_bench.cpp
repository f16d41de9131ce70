// The MyAES container and MD5 side by side with the openssl command on one
// 64 MiB file: encryption, decryption and the file digest. Prints MB/s of both
// and the ratio of their times (ours / openssl's).
//   build/bin/container_bench [--benchmark_min_time=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "crypto/cipherold/md5.h"
#include "crypto/cipherold/myaes.h"
#include "platform/base/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kFileBytes = 64LL << 20;
const char kPassword[] = "kemo71pzt8";

fs::path g_folder;

std::string host(const char* name) { return (g_folder / name).string(); }
std::string win(const char* name) { return std::string("B:\\") + name; }

std::string md5Key() {
  std::string hex, key;
  MyMd5().encStr(kPassword, hex);
  static const char* digits = "0123456789abcdef";
  for (unsigned char c : hex) {
    key += digits[c >> 4];
    key += digits[c & 15];
  }
  return key;
}

bool shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

void MyAesEncrypt(benchmark::State& state) {
  MyAES aes;
  for (auto _ : state)
    if (aes.encFileA(win("plain.bin").c_str(), win("ours.enc").c_str(), kPassword) != 0) state.SkipWithError("encFileA");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void MyAesDecrypt(benchmark::State& state) {
  MyAES aes;
  aes.encFileA(win("plain.bin").c_str(), win("ours.enc").c_str(), kPassword);
  for (auto _ : state)
    if (aes.decFileA(win("ours.enc").c_str(), win("ours.dec").c_str(), kPassword) != 0) state.SkipWithError("decFileA");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void OpensslEncrypt(benchmark::State& state) {
  const std::string command = "openssl enc -aes-256-cbc -K " + md5Key() + " -iv 00000000000000000000000000000000 -in '" +
                              host("plain.bin") + "' -out '" + host("theirs.enc") + "'";
  for (auto _ : state)
    if (!shell(command)) state.SkipWithError("openssl enc");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void OpensslDecrypt(benchmark::State& state) {
  const std::string key = " -K " + md5Key() + " -iv 00000000000000000000000000000000";
  shell("openssl enc -aes-256-cbc" + key + " -in '" + host("plain.bin") + "' -out '" + host("theirs.enc") + "'");
  const std::string command =
      "openssl enc -d -aes-256-cbc" + key + " -in '" + host("theirs.enc") + "' -out '" + host("theirs.dec") + "'";
  for (auto _ : state)
    if (!shell(command)) state.SkipWithError("openssl enc -d");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void Md5File(benchmark::State& state) {
  char out[33];
  for (auto _ : state)
    if (!md5_encode_file(win("plain.bin").c_str(), out)) state.SkipWithError("md5_encode_file");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void OpensslMd5(benchmark::State& state) {
  const std::string command = "openssl md5 '" + host("plain.bin") + "'";
  for (auto _ : state)
    if (!shell(command)) state.SkipWithError("openssl md5");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

BENCHMARK(MyAesEncrypt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpensslEncrypt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MyAesDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpensslDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Md5File)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpensslMd5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the seconds per iteration of every run for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred && run.iterations > 0)
        seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

void printPair(const SummaryReporter& r, const char* what, const std::string& ours, const std::string& theirs) {
  const auto a = r.seconds.find(ours), b = r.seconds.find(theirs);
  if (a == r.seconds.end() || b == r.seconds.end()) return;
  const double mb = static_cast<double>(kFileBytes) / 1e6;
  std::printf("%-10s ours %8.1f MB/s   openssl %8.1f MB/s   time ratio %.2f (target <= 2)\n", what,
              mb / a->second, mb / b->second, a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_folder = fs::temp_directory_path() / ("kvx-container-bench-" + std::to_string(::getpid()));
  fs::create_directories(g_folder);
  platform::base::setDriveRoot(L'B', g_folder.string());
  {
    std::mt19937_64 rng(1);
    std::vector<uint64_t> data(kFileBytes / 8);
    for (auto& w : data) w = rng();
    std::ofstream(host("plain.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(kFileBytes));
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  printPair(reporter, "encrypt", "MyAesEncrypt/real_time", "OpensslEncrypt/real_time");
  printPair(reporter, "decrypt", "MyAesDecrypt/real_time", "OpensslDecrypt/real_time");
  printPair(reporter, "md5", "Md5File/real_time", "OpensslMd5/real_time");
  std::error_code ec;
  fs::remove_all(g_folder, ec);
  benchmark::Shutdown();
  return 0;
}
