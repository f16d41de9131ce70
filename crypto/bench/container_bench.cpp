// The MyAES container and MD5 side by side with their peers on one 64 MiB
// file: the openssl and md5sum commands, and libcrypto called in-process
// (which leaves out the commands' start-up and their own I/O choices). Also the
// bare CBC decryption of a buffer, ours against libcrypto's, after checking
// that both give the same bytes.
//
// Repetitions are interleaved at random, so that a busy machine slows every
// side alike, and the summary uses each side's median.
//   build/bin/container_bench [--benchmark_repetitions=N] [--benchmark_min_time=...]
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "crypto/cipherold/aes_core.h"
#include "crypto/cipherold/md5.h"
#include "crypto/cipherold/myaes.h"
#include "platform/base/files.h"
#include "tests/support/bench_ratio.h"

namespace fs = std::filesystem;
namespace aes = cipherold::aescore;

namespace {

// 64 MiB, the size each file benchmark reports per iteration through SetBytesProcessed. It is a
// multiple of 8 and of 16, so main fills it with whole 64-bit words and the CBC buffer splits into
// whole blocks.
constexpr int64_t kFileBytes = 64LL << 20;
constexpr size_t kBufferBytes = 16 << 20;  // the in-memory decryption
constexpr size_t kIoPiece = 1 << 20;       // libcrypto's file reads
const char kPassword[] = "kemo71pzt8";

// The per-run scratch folder that main creates and removes; host and win both name files inside
// it.
fs::path g_folder;

std::string host(const char* name) { return (g_folder / name).string(); }
// Names the same file as host(name), in the drive-letter form that MyAES and md5_encode_file take;
// main passes g_folder to setDriveRoot for letter B before any benchmark runs.
std::string win(const char* name) { return std::string("B:\\") + name; }

// The container's AES key: the 32 characters of the password's MD5 text.
std::string keyText() {
  std::string hex;
  MyMd5().encStr(kPassword, hex);
  return hex.substr(0, 32);
}

// Hex-encodes each character of keyText so the openssl command's -K gets the same 32 key bytes
// that libcrypto gets in-process. The 32 characters become 64 hex digits, a 256-bit key; the
// character 'a' (0x61) becomes "61".
std::string keyHex() {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : keyText()) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Output is thrown away so the commands do not mix with the benchmark report; the result is true
// only when the shell reports exit status 0.
bool shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// ---- the container ----

void MyAesEncrypt(benchmark::State& state) {
  MyAES aes;
  for (auto _ : state)
    if (aes.encFileA(win("plain.bin").c_str(), win("ours.enc").c_str(), kPassword) != 0) state.SkipWithError("encFileA");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void MyAesDecrypt(benchmark::State& state) {
  MyAES aes;
  // Encrypts once before timing so the loop decrypts the container's own output; only decFileA is
  // timed.
  aes.encFileA(win("plain.bin").c_str(), win("ours.enc").c_str(), kPassword);
  for (auto _ : state)
    if (aes.decFileA(win("ours.enc").c_str(), win("ours.dec").c_str(), kPassword) != 0) state.SkipWithError("decFileA");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// ---- the openssl command ----

std::string cliKey() { return " -K " + keyHex() + " -iv 00000000000000000000000000000000"; }

void CliEncrypt(benchmark::State& state) {
  // Built once outside the timed loop, with the same key and IV as libcryptoFile, so both sides
  // run the same cipher.
  const std::string command =
      "openssl enc -aes-256-cbc" + cliKey() + " -in '" + host("plain.bin") + "' -out '" + host("theirs.enc") + "'";
  for (auto _ : state)
    if (!shell(command)) state.SkipWithError("openssl enc");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void CliDecrypt(benchmark::State& state) {
  // This untimed encryption gives the decrypt loop its input. Its result is not checked, so a
  // failure here shows up as the decrypt command failing.
  shell("openssl enc -aes-256-cbc" + cliKey() + " -in '" + host("plain.bin") + "' -out '" + host("theirs.enc") + "'");
  const std::string command =
      "openssl enc -d -aes-256-cbc" + cliKey() + " -in '" + host("theirs.enc") + "' -out '" + host("theirs.dec") + "'";
  for (auto _ : state)
    if (!shell(command)) state.SkipWithError("openssl enc -d");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// ---- libcrypto in-process: one CBC chain over the file, 1 MiB reads ----

bool libcryptoFile(bool encrypt, const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  FILE* out = std::fopen(to.c_str(), "wb");
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const std::string key = keyText();
  const unsigned char iv[16] = {};
  bool ok = in && out && ctx &&
            EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                              iv, encrypt ? 1 : 0) == 1;
  // EVP_CipherUpdate may write up to one block more than it reads, so the output buffer has room
  // beyond kIoPiece.
  std::vector<unsigned char> plain(kIoPiece), cipher(kIoPiece + 32);
  size_t n;
  int produced = 0;
  // One context across all reads keeps a single CBC chain over the whole file, as the openssl
  // command does.
  while (ok && (n = std::fread(plain.data(), 1, plain.size(), in)) > 0) {
    ok = EVP_CipherUpdate(ctx, cipher.data(), &produced, plain.data(), static_cast<int>(n)) == 1 &&
         std::fwrite(cipher.data(), 1, static_cast<size_t>(produced), out) == static_cast<size_t>(produced);
  }
  // When encrypting, Final adds the padding block, so 64 MiB in gives 64 MiB plus 16 out; when
  // decrypting, it checks and strips that block. Final is skipped once ok is false.
  ok = ok && EVP_CipherFinal_ex(ctx, cipher.data(), &produced) == 1 &&
       std::fwrite(cipher.data(), 1, static_cast<size_t>(produced), out) == static_cast<size_t>(produced);
  // Each resource is released whether or not an earlier step failed. A failing fclose of the
  // output counts as failure because buffered writes can fail there.
  if (ctx) EVP_CIPHER_CTX_free(ctx);
  if (in) std::fclose(in);
  if (out && std::fclose(out) != 0) ok = false;
  return ok;
}

void LibcryptoEncrypt(benchmark::State& state) {
  for (auto _ : state)
    if (!libcryptoFile(true, host("plain.bin"), host("lib.enc"))) state.SkipWithError("EVP encrypt");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void LibcryptoDecrypt(benchmark::State& state) {
  // Makes lib.enc untimed, padded as the decrypt loop's final step expects.
  libcryptoFile(true, host("plain.bin"), host("lib.enc"));
  for (auto _ : state)
    if (!libcryptoFile(false, host("lib.enc"), host("lib.dec"))) state.SkipWithError("EVP decrypt");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// ---- bare CBC decryption of a buffer ----

std::vector<unsigned char> g_cipherBuffer, g_ourPlain, g_theirPlain;

void OursCbcDecrypt(benchmark::State& state) {
  const std::string key = keyText();
  aes::Schedule enc, dec;
  aes::expandEncryptKey(reinterpret_cast<const uint8_t*>(key.data()), 32, enc);
  aes::makeDecryptKey(enc, dec);
  for (auto _ : state) {
    // Reset to zeros each iteration so every pass decrypts from the same IV as the libcrypto side;
    // kBufferBytes / 16 is 1,048,576 blocks.
    uint8_t chain[16] = {};
    aes::cbcDecrypt(dec, chain, g_cipherBuffer.data(), g_ourPlain.data(), kBufferBytes / 16);
    // Keeps the compiler from dropping the decryption as unused work.
    benchmark::DoNotOptimize(g_ourPlain.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBufferBytes));
}

void LibcryptoCbcDecrypt(benchmark::State& state) {
  const std::string key = keyText();
  const unsigned char iv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    int produced = 0;
    // Re-initialised each iteration so the IV restarts. Padding is off because the random buffer
    // has no padding; with padding on, DecryptUpdate would hold back the last block and produce 16
    // bytes fewer.
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, g_theirPlain.data(), &produced, g_cipherBuffer.data(), static_cast<int>(kBufferBytes));
    benchmark::DoNotOptimize(g_theirPlain.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBufferBytes));
}

// ---- the file digest ----

void Md5File(benchmark::State& state) {
  // Room for an MD5 digest as 32 hex characters plus the terminator.
  char out[33];
  for (auto _ : state)
    if (!md5_encode_file(win("plain.bin").c_str(), out)) state.SkipWithError("md5_encode_file");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void Md5sumCli(benchmark::State& state) {
  // This time includes the start-up of the md5sum process, unlike Md5File.
  const std::string command = "md5sum '" + host("plain.bin") + "'";
  for (auto _ : state)
    if (!shell(command)) state.SkipWithError("md5sum");
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void LibcryptoMd5(benchmark::State& state) {
  std::vector<unsigned char> piece(kIoPiece);
  for (auto _ : state) {
    // The file is opened and the context made inside the loop, so each iteration includes opening
    // and reading the whole file, as the other md5 sides do.
    FILE* in = std::fopen(host("plain.bin").c_str(), "rb");
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    size_t n;
    while ((n = std::fread(piece.data(), 1, piece.size(), in)) > 0) EVP_DigestUpdate(ctx, piece.data(), n);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx, digest, &size);
    EVP_MD_CTX_free(ctx);
    std::fclose(in);
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// Measures real time, because the openssl and md5sum work runs in child processes that the
// benchmark's CPU clock does not count; milliseconds suit runs over 64 MiB.
#define KVX_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseRealTime()
KVX_BENCH(MyAesEncrypt);
KVX_BENCH(CliEncrypt);
KVX_BENCH(LibcryptoEncrypt);
KVX_BENCH(MyAesDecrypt);
KVX_BENCH(CliDecrypt);
KVX_BENCH(LibcryptoDecrypt);
KVX_BENCH(OursCbcDecrypt);
KVX_BENCH(LibcryptoCbcDecrypt);
KVX_BENCH(Md5File);
KVX_BENCH(Md5sumCli);
KVX_BENCH(LibcryptoMd5);

// Prints both sides' throughput from the reporter's median seconds, and their ratio as peer time
// over ours, so a ratio above 1 means ours is faster. For 64 MiB (67.1 MB), ours at 0.1 s and the
// peer at 0.25 s give 671 and 268 MB/s and a ratio of 2.50. The target text is only printed, not
// checked.
void printPair(const kvx::bench::RatioReporter& r, const char* what, const char* ours, const char* peer, const char* peerName,
               int64_t bytes, const char* target) {
  const double a = r.seconds(ours), b = r.seconds(peer);
  // A side with no positive time, for example one skipped or filtered out, leaves the line out.
  if (a <= 0 || b <= 0) return;
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("%-12s ours %8.1f MB/s   %-10s %8.1f MB/s   speed ratio %.2f%s\n", what, mb / a, peerName, mb / b,
              b / a, target);
}

}  // namespace

int main(int argc, char** argv) {
  // Interleaved repetitions by default: a paired comparison on a shared machine.
  kvx::bench::InitializeSideBySide(argc, argv);

  // Named by process id so two runs at once do not share files.
  g_folder = fs::temp_directory_path() / ("kvx-container-bench-" + std::to_string(::getpid()));
  fs::create_directories(g_folder);
  platform::base::setDriveRoot(L'B', g_folder.string());
  {
    // A fixed seed gives the same file on every run, made of 8,388,608 words.
    std::mt19937_64 rng(1);
    std::vector<uint64_t> data(kFileBytes / 8);
    for (auto& w : data) w = rng();
    std::ofstream(host("plain.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(kFileBytes));
    // The first 16 MiB of the same random words serve as ciphertext for the bare CBC benchmarks;
    // with padding off, any bytes are valid CBC input.
    g_cipherBuffer.assign(reinterpret_cast<unsigned char*>(data.data()),
                          reinterpret_cast<unsigned char*>(data.data()) + kBufferBytes);
  }
  // The two outputs start with different bytes, so a decryption that writes nothing cannot pass
  // the comparison below.
  g_ourPlain.assign(kBufferBytes, 0);
  g_theirPlain.assign(kBufferBytes, 1);
  {
    // Both decryptions must give the same bytes, or the speeds mean nothing.
    const std::string key = keyText();
    aes::Schedule enc, dec;
    aes::expandEncryptKey(reinterpret_cast<const uint8_t*>(key.data()), 32, enc);
    aes::makeDecryptKey(enc, dec);
    uint8_t chain[16] = {};
    aes::cbcDecrypt(dec, chain, g_cipherBuffer.data(), g_ourPlain.data(), kBufferBytes / 16);
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int produced = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, g_theirPlain.data(), &produced, g_cipherBuffer.data(), static_cast<int>(kBufferBytes));
    EVP_CIPHER_CTX_free(ctx);
    // Checked before any benchmark runs; a mismatch ends the program with status 1 and no timings.
    if (g_ourPlain != g_theirPlain) {
      std::fprintf(stderr, "CBC decryption differs from libcrypto's\n");
      return 1;
    }
  }
  kvx::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nmedians; speed ratio = ours / peer\n");
  printPair(reporter, "encrypt", "MyAesEncrypt", "CliEncrypt", "openssl", kFileBytes, "  (target >= 2.5)");
  printPair(reporter, "encrypt", "MyAesEncrypt", "LibcryptoEncrypt", "libcrypto", kFileBytes, "");
  printPair(reporter, "decrypt", "MyAesDecrypt", "CliDecrypt", "openssl", kFileBytes, "");
  printPair(reporter, "decrypt", "MyAesDecrypt", "LibcryptoDecrypt", "libcrypto", kFileBytes, "");
  printPair(reporter, "cbc decrypt", "OursCbcDecrypt", "LibcryptoCbcDecrypt", "libcrypto", kBufferBytes,
            "  (target >= 0.8)");
  printPair(reporter, "md5", "Md5File", "Md5sumCli", "md5sum", kFileBytes, "  (target >= 1.0)");
  printPair(reporter, "md5", "Md5File", "LibcryptoMd5", "libcrypto", kFileBytes, "");
  // Uses the error_code form so that a failure to delete the folder does not throw at exit.
  std::error_code ec;
  fs::remove_all(g_folder, ec);
  benchmark::Shutdown();
  return 0;
}
