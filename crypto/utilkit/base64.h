// Base64 in two independent codecs.
//  - Static functions, the system's own alphabet: "*" for 62, "-" for 63,
//    "[" as padding, no line breaks; characters outside the alphabet count as 0.
//  - Member functions, the standard alphabet ("+", "/", "=") with a line break
//    (carriage return, line feed) after every 76 characters; decoding skips
//    characters outside the alphabet.
// Both put the most significant 6 bits of the first byte into the first
// character. Output buffers are the caller's, sized by the size functions.
#pragma once
#include <string>
#include "crypto/utilkit/utilkit_export.h"

class UTILKIT_API Base64 {
 public:
  Base64();
  ~Base64();
  Base64(const Base64&) = default;
  Base64& operator=(const Base64&) = default;

  static const char CHAR_63;   // '*'
  static const char CHAR_64;   // '-'
  static const char CHAR_PAD;  // '['

  // ---- the system's own alphabet ----
  // Replaces out by the text of `length` bytes; returns its length, 4 × ⌈length / 3⌉.
  static int Encode(const unsigned char* data, int length, std::string& out);
  // Decodes the first `count` characters of text; the first "[" ends the
  // decoding. Returns the number of bytes written. `out` must hold them all:
  // GetDataLength(text) bytes for a text that Encode made.
  static int Decode(const std::string& text, int count, unsigned char* out);
  // The same, writing at most `capacity` bytes.
  static int Decode(const std::string& text, int count, unsigned char* out, int capacity);
  // Bytes that a text of Encode decodes to.
  static int GetDataLength(const std::string& text);
  static int GetDataLength(int n);   // n − ⌊n / 4⌋
  static int GetCodeLength(int n);   // 4 × ⌈n / 3⌉

  // ---- the standard alphabet ----
  // Text buffer for n bytes, terminator and line breaks included.
  long CalculateRecquiredEncodeOutputBufferSize(long n);
  // Byte buffer for a terminated text.
  long CalculateRecquiredDecodeOutputBufferSize(const char* text);
  void EncodeByteTriple(const unsigned char* in, int count, char* out);
  int DecodeByteQuartet(const char* in, unsigned char* out);
  // `out` holds CalculateRecquiredEncodeOutputBufferSize(count) characters.
  void EncodeBuffer(const unsigned char* data, long count, char* out);
  // Writes at most CalculateRecquiredDecodeOutputBufferSize(text) bytes.
  long DecodeBuffer(const char* text, unsigned char* out);
  // Writes at most `capacity` bytes.
  long DecodeBuffer(const char* text, unsigned char* out, long capacity);
  // A zero-filled new[] buffer of the matching size, which the caller frees
  // with delete[]; returns the size.
  long CreateMatchingEncodingBuffer(long count, char** buffer);
  long CreateMatchingDecodingBuffer(const char* text, unsigned char** buffer);
  // Kept for the interface; they do nothing and return 0.
  int EncodeFile(const char* source, const char* destination);
  int DecodeFile(const char* source, const char* destination);
};

// EncodeBuffer into `output` (sized as EncodeBuffer needs); true.
UTILKIT_API bool base64_encode_buffer(const unsigned char* input, long count, char* output);
// DecodeBuffer; `length` receives the number of bytes; true when above 0.
UTILKIT_API bool base64_decode_buffer(const char* input, unsigned char* output, long& length);
