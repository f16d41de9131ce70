/*
 * Converts bytes to text and back in two base64 forms. Encode, Decode and GetDataLength use an own
 * alphabet that ends in '*' and '-' and pads with '['. The buffer functions use the standard '+',
 * '/' and '=' alphabet, and their encoder breaks lines with CRLF after every 76 characters. Both
 * decoders hand each finished group to put, which copies only what fits in the given capacity, so
 * decoding stops at the buffer's end whatever the text holds. The size helpers give the lengths
 * the encoders write and the buffers the decoders need, and the Create functions allocate zeroed
 * buffers of those sizes with new[] that the caller then owns.
 */
#include "crypto/utilkit/base64.h"

#include <algorithm>
#include <climits>
#include <cstring>

const char Base64::CHAR_63 = '*';
const char Base64::CHAR_64 = '-';
const char Base64::CHAR_PAD = '[';

namespace {

// Both alphabets share their first 62 characters, which commonValue maps.
const char kOwnAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-";
const char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns 0 to 61 for letters and digits and -1 for anything else, so each caller adds its own two
// extra characters.
int commonValue(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  return -1;
}

// Value in the own alphabet; anything outside it counts as 0.
unsigned ownValue(unsigned char c) {
  const int v = commonValue(c);
  if (v >= 0) return static_cast<unsigned>(v);
  if (c == '*') return 62;
  if (c == '-') return 63;
  return 0;
}

// '=' counts as standard, so DecodeBuffer keeps pads in its quartets while skipping CR, LF and any
// other character.
bool isStandardCharacter(unsigned char c) {
  return commonValue(c) >= 0 || c == '+' || c == '/' || c == '=';
}

unsigned standardValue(unsigned char c) {
  const int v = commonValue(c);
  if (v >= 0) return static_cast<unsigned>(v);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

// Writes n bytes of `bytes` while room remains; returns how many fitted.
int put(unsigned char* out, long long& written, long long capacity, const unsigned char* bytes, int n) {
  const long long room = capacity - written;
  // A negative room clamps to 0. For example, capacity 4, written 3 and n 3 copy one byte and
  // return 1, which the callers take as a full buffer.
  const int m = static_cast<int>(std::min<long long>(n, std::max<long long>(room, 0)));
  std::memcpy(out + written, bytes, m);
  written += m;
  return m;
}

}  // namespace

Base64::Base64() = default;
Base64::~Base64() = default;

// ---- the system's own alphabet ----

int Base64::Encode(const unsigned char* data, int length, std::string& out) {
  out.clear();
  if (!data || length <= 0) return 0;
  // For 4 bytes, one triple gives 4 characters and the last byte gives two characters plus two
  // pads, so 8 equals GetCodeLength(4).
  const int textLength = GetCodeLength(length);
  out.reserve(textLength);
  int i = 0;
  for (; i + 3 <= length; i += 3) {
    const unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
    out += kOwnAlphabet[(v >> 18) & 63];
    out += kOwnAlphabet[(v >> 12) & 63];
    out += kOwnAlphabet[(v >> 6) & 63];
    out += kOwnAlphabet[v & 63];
  }
  const int rest = length - i;
  if (rest > 0) {
    unsigned v = unsigned(data[i]) << 16;
    if (rest == 2) v |= unsigned(data[i + 1]) << 8;
    out += kOwnAlphabet[(v >> 18) & 63];
    out += kOwnAlphabet[(v >> 12) & 63];
    // One leftover byte fills only two characters, and two leftover bytes fill three. The rest of
    // the group is pads.
    out += rest == 2 ? kOwnAlphabet[(v >> 6) & 63] : CHAR_PAD;
    out += CHAR_PAD;
  }
  return textLength;
}

int Base64::Decode(const std::string& text, int count, unsigned char* out) {
  // Without a capacity, writes are bounded only by INT_MAX.
  return Decode(text, count, out, INT_MAX);
}

int Base64::Decode(const std::string& text, int count, unsigned char* out, int capacity) {
  if (count <= 0 || !out) return 0;
  // count is clipped to the text's length, so a larger count never reads past the string.
  const size_t n = std::min<size_t>(static_cast<size_t>(count), text.size());
  long long written = 0;
  unsigned values[4] = {};
  int place = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // At the first pad, the bytes that the characters already gathered in this group determine are
    // written and the function returns, ignoring anything after the pad.
    if (c == static_cast<unsigned char>(CHAR_PAD)) {
      unsigned char bytes[2];
      int m = 1;
      if (place == 3) {
        bytes[0] = static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4));
        bytes[1] = static_cast<unsigned char>((values[1] << 4) | (values[2] >> 2));
        m = 2;
      } else if (place == 2) {
        bytes[0] = static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4));
      } else if (place == 1) {
        bytes[0] = static_cast<unsigned char>(values[0] << 2);
      } else {
        bytes[0] = 0;
      }
      put(out, written, capacity, bytes, m);
      return static_cast<int>(written);
    }
    // ownValue turns characters outside the alphabet into 0, so foreign text still decodes, to
    // zero bits.
    values[place++] = ownValue(c);
    if (place == 4) {
      const unsigned char bytes[3] = {
          static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4)),
          static_cast<unsigned char>((values[1] << 4) | (values[2] >> 2)),
          static_cast<unsigned char>((values[2] << 6) | values[3])};
      // A short copy means the buffer is full, so the rest of the text is not decoded. An unpadded
      // incomplete last group writes nothing.
      if (put(out, written, capacity, bytes, 3) < 3) break;
      place = 0;
    }
  }
  return static_cast<int>(written);
}

int Base64::GetDataLength(const std::string& text) {
  const int length = static_cast<int>(text.size());
  int pads = 0;
  // Counts trailing pads but never index 0. For example, 24 characters ending in two pads give 24
  // - 6 - 2 = 16.
  for (int i = length - 1; i >= 1 && text[i] == CHAR_PAD; --i) ++pads;
  return length - length / 4 - pads;
}

// Assumes no pads: 24 gives 18.
int Base64::GetDataLength(int n) { return n - n / 4; }

// For example, 16 bytes give 4 * 6 = 24 characters.
int Base64::GetCodeLength(int n) { return n <= 0 ? 0 : 4 * ((n + 2) / 3); }

// ---- the standard alphabet ----

long Base64::CalculateRecquiredEncodeOutputBufferSize(long n) {
  // For example, 57 bytes give 76 characters, plus 2 for the one CRLF that EncodeBuffer appends
  // and 1 for the terminator, for 79.
  const long v = n <= 0 ? 0 : 4 * ((n + 2) / 3);
  return v + 2 * (v / 76) + 1;
}

long Base64::CalculateRecquiredDecodeOutputBufferSize(const char* text) {
  if (!text) return 0;
  const long length = static_cast<long>(std::strlen(text));
  // For example, 8 characters ending in "==" give 6 - 2 = 4 bytes.
  long size = 3 * (length / 4);
  if (length >= 2 && text[length - 1] == '=' && text[length - 2] == '=')
    size -= 2;
  else if (length >= 1 && text[length - 1] == '=')
    size -= 1;
  return std::max(size, 0L);
}

// count is 1 to 3. Characters for the missing bytes become '='.
void Base64::EncodeByteTriple(const unsigned char* in, int count, char* out) {
  unsigned v = unsigned(in[0]) << 16;
  if (count > 1) v |= unsigned(in[1]) << 8;
  if (count > 2) v |= in[2];
  out[0] = kStandardAlphabet[(v >> 18) & 63];
  out[1] = kStandardAlphabet[(v >> 12) & 63];
  out[2] = count > 1 ? kStandardAlphabet[(v >> 6) & 63] : '=';
  out[3] = count > 2 ? kStandardAlphabet[v & 63] : '=';
}

int Base64::DecodeByteQuartet(const char* in, unsigned char* out) {
  const unsigned v = (standardValue(in[0]) << 18) | (standardValue(in[1]) << 12) |
                     (standardValue(in[2]) << 6) | standardValue(in[3]);
  out[0] = static_cast<unsigned char>(v >> 16);
  // A pad in the last slot only yields 2 bytes, and pads in the last two slots yield 1.
  if (in[3] == '=') {
    if (in[2] == '=') return 1;
    out[1] = static_cast<unsigned char>(v >> 8);
    return 2;
  }
  out[1] = static_cast<unsigned char>(v >> 8);
  out[2] = static_cast<unsigned char>(v);
  return 3;
}

void Base64::EncodeBuffer(const unsigned char* data, long count, char* out) {
  // Zeroing the whole computed size first leaves the text terminated without an explicit
  // terminator, so out must hold that many bytes.
  std::memset(out, 0, CalculateRecquiredEncodeOutputBufferSize(count));
  if (!data || count <= 0) return;
  long pos = 0;
  long groups = 0;
  long i = 0;
  for (; i + 3 <= count; i += 3) {
    EncodeByteTriple(data + i, 3, out + pos);
    pos += 4;
    // 19 groups of 4 make the 76-character lines.
    if (++groups % 19 == 0) {
      out[pos++] = '\r';
      out[pos++] = '\n';
    }
  }
  if (i < count) EncodeByteTriple(data + i, static_cast<int>(count - i), out + pos);
}

long Base64::DecodeBuffer(const char* text, unsigned char* out) {
  // The default capacity is computed from the whole text, including CR and LF, so it can exceed
  // the bytes actually written.
  return DecodeBuffer(text, out, CalculateRecquiredDecodeOutputBufferSize(text));
}

long Base64::DecodeBuffer(const char* text, unsigned char* out, long capacity) {
  if (!text || !out) return 0;
  long long written = 0;
  char quartet[4];
  int place = 0;
  for (const char* p = text; *p; ++p) {
    // Skipping non-alphabet characters lets text with CRLF breaks, as EncodeBuffer makes, decode.
    if (!isStandardCharacter(static_cast<unsigned char>(*p))) continue;
    quartet[place++] = *p;
    if (place == 4) {
      unsigned char bytes[3];
      const int n = DecodeByteQuartet(quartet, bytes);
      if (put(out, written, capacity, bytes, n) < n) break;
      place = 0;
    }
  }
  // An incomplete last group (fewer than 4 characters) is dropped.
  return static_cast<long>(written);
}

long Base64::CreateMatchingEncodingBuffer(long count, char** buffer) {
  const long size = CalculateRecquiredEncodeOutputBufferSize(count);
  // A null buffer pointer still gets the size back without allocating.
  if (buffer) *buffer = new char[size]();
  return size;
}

long Base64::CreateMatchingDecodingBuffer(const char* text, unsigned char** buffer) {
  const long size = CalculateRecquiredDecodeOutputBufferSize(text);
  if (buffer) *buffer = new unsigned char[size]();
  return size;
}

int Base64::EncodeFile(const char*, const char*) { return 0; }
int Base64::DecodeFile(const char*, const char*) { return 0; }

bool base64_encode_buffer(const unsigned char* input, long count, char* output) {
  Base64 codec;
  codec.EncodeBuffer(input, count, output);
  return true;
}

// Returns false when nothing was decoded, including for null or empty input.
bool base64_decode_buffer(const char* input, unsigned char* output, long& length) {
  Base64 codec;
  length = codec.DecodeBuffer(input, output);
  return length > 0;
}
