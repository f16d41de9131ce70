// Pictures in tests: where a test saves a window's picture, a plain PNG, and
// small GIF files (a four-colour global table, frames with or without a
// graphic control extension, extensions, raw bytes; the image data is LZW
// with a clear code after every two pixels, so the codes stay three bits wide
// and any decoder reads them).
#pragma once
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "tests/support/testsupport.h"

namespace kvxtest {

// Host path of a picture that a test saves: in the folder KVX_KEEP_PICTURES
// names, to be looked at afterwards, else in `dir`.
inline std::string picturePath(const TempDir& dir, const std::string& name) {
  const char* keep = std::getenv("KVX_KEEP_PICTURES");
  return (keep && *keep ? std::string(keep) : dir.str()) + "/" + name;
}

// A plain one-colour PNG picture, for the loaders' non-GIF road.
inline std::string pngBytes(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

struct GifFrameParams {
  int left = 0, top = 0, width = 1, height = 1;
  std::vector<uint8_t> pixels;  // colour indices 0..3, width * height; empty: all `fill`
  uint8_t fill = 0;
  int delay = 10;               // hundredths of a second
  int disposal = 0;
  bool controlExtension = true;
  int transparentIndex = -1;
};

class GifBuilder {
 public:
  GifBuilder(int width, int height, std::array<QRgb, 4> palette, std::string version = "89a") {
    out_ = "GIF" + version;
    word(width);
    word(height);
    out_ += static_cast<char>(0x80 | 0x10 | 0x01);  // global table of 4 colours
    out_ += '\0';                                   // background index
    out_ += '\0';                                   // aspect
    for (QRgb c : palette) {
      out_ += static_cast<char>(qRed(c));
      out_ += static_cast<char>(qGreen(c));
      out_ += static_cast<char>(qBlue(c));
    }
  }

  GifBuilder& loop() {
    out_ += "\x21\xFF\x0B";
    out_ += "NETSCAPE2.0";
    out_ += std::string("\x03\x01\x00\x00\x00", 5);
    return *this;
  }

  GifBuilder& comment(const std::string& text) {
    out_ += "\x21\xFE";
    subBlocks(text);
    return *this;
  }

  GifBuilder& frame(const GifFrameParams& f) {
    if (f.controlExtension) {
      out_ += "\x21\xF9\x04";
      out_ += static_cast<char>(((f.disposal & 7) << 2) | (f.transparentIndex >= 0 ? 1 : 0));
      word(f.delay);
      out_ += static_cast<char>(f.transparentIndex >= 0 ? f.transparentIndex : 0);
      out_ += '\0';
    }
    out_ += '\x2C';
    word(f.left);
    word(f.top);
    word(f.width);
    word(f.height);
    out_ += '\0';  // no local table, not interlaced
    out_ += '\x02';  // LZW minimum code size
    std::vector<uint8_t> pixels = f.pixels;
    if (pixels.empty()) pixels.assign(static_cast<size_t>(f.width) * f.height, f.fill);
    subBlocks(lzw(pixels));
    return *this;
  }

  GifBuilder& raw(const std::string& bytes) {
    out_ += bytes;
    return *this;
  }

  std::string bytes(bool trailer = true) const { return trailer ? out_ + '\x3B' : out_; }

 private:
  void word(int v) {
    out_ += static_cast<char>(v & 0xFF);
    out_ += static_cast<char>((v >> 8) & 0xFF);
  }

  void subBlocks(const std::string& data) {
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, data.size() - at);
      out_ += static_cast<char>(n);
      out_.append(data, at, n);
    }
    out_ += '\0';
  }

  static std::string lzw(const std::vector<uint8_t>& pixels) {
    std::string bytes;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](uint32_t code) {
      acc |= code << bits;
      bits += 3;
      while (bits >= 8) {
        bytes += static_cast<char>(acc & 0xFF);
        acc >>= 8;
        bits -= 8;
      }
    };
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (i % 2 == 0) put(4);  // clear
      put(pixels[i] & 3);
    }
    put(5);  // end of information
    if (bits > 0) bytes += static_cast<char>(acc & 0xFF);
    return bytes;
  }

  std::string out_;
};

}  // namespace kvxtest
