// Helpers of the crypto tests: hex text, random bytes, host files, and the
// openssl command as an independent peer.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace cryptotest {

using Bytes = std::vector<unsigned char>;

// Each byte comes from two hex digits parsed by std::stoi in base 16, so "0a1" yields the single
// byte 0x0a: the loop needs both digits of a pair, and an odd last digit is dropped. A pair with
// no hex digit at its start makes stoi throw.
inline Bytes fromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Each byte becomes its high nibble's digit and then its low nibble's digit, so 0xA5 gives "a5",
// or "A5" when upper is set.
inline std::string toHex(const unsigned char* data, size_t n, bool upper = false) {
  static const char* lower = "0123456789abcdef";
  static const char* upperDigits = "0123456789ABCDEF";
  const char* digits = upper ? upperDigits : lower;
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}
inline std::string toHex(const Bytes& b, bool upper = false) { return toHex(b.data(), b.size(), upper); }

// std::mt19937 is deterministic, so the same seed always gives the same bytes. Each byte keeps
// only the low 8 bits of one 32-bit draw.
inline Bytes randomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<unsigned char>(rng());
  return b;
}

// A file that cannot be opened reads as an empty vector, because the failed stream yields no
// characters.
inline Bytes readHostFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file; a failed open or write is not reported.
inline void writeHostFile(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline void writeHostFile(const std::filesystem::path& p, const std::string& s) {
  writeHostFile(p, Bytes(s.begin(), s.end()));
}

// True only when runCommand reports exit status 0 for `openssl version`; its output is thrown
// away.
inline bool haveOpenssl() {
  int status = 0;
  kvxtest::runCommand("openssl version >/dev/null 2>&1", &status);
  return status == 0;
}

// `openssl enc` over host files; `args` holds the cipher and its options.
inline Bytes opensslEnc(const std::filesystem::path& folder, const Bytes& input, const std::string& args) {
  // Two fixed file names in folder are reused on every call. The old output is removed first, so a
  // failed run cannot hand back an earlier result; on failure the three bytes ERR come back
  // instead.
  const auto in = folder / "openssl-in.bin";
  const auto out = folder / "openssl-out.bin";
  writeHostFile(in, input);
  std::filesystem::remove(out);
  int status = 0;
  kvxtest::runCommand("openssl enc " + args + " -in '" + in.string() + "' -out '" + out.string() + "' 2>/dev/null", &status);
  if (status != 0) return Bytes{'E', 'R', 'R'};
  return readHostFile(out);
}

}  // namespace cryptotest
