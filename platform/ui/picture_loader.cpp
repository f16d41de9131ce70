/*
 * Decodes a picture from bytes or from a stream into a Picture and maps its pixel size to
 * HIMETRIC. The stream overload reads the bytes and hands them to the byte overload. For a GIF,
 * the first image's rectangle is found by walking the raw blocks, then Qt decodes the file and the
 * result is cropped to that rectangle. render then turns a HIMETRIC source rectangle into image
 * rows and draws them.
 */
#include "platform/ui/picture_loader.h"

#include <QByteArray>
#include <QPainter>

#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "platform/com/stream.h"
#include "platform/ui/dialog_units.h"

namespace platform::ui {
namespace {

// Checks only the three-letter signature; the version bytes after it are not looked at.
bool isGif(const uint8_t* p, size_t n) { return n >= 6 && std::memcmp(p, "GIF", 3) == 0; }

// The rectangle of the first image of a GIF stream; nothing when the stream
// ends before one. Every read is checked against the end.
std::optional<QRect> firstGifImage(const uint8_t* p, size_t n) {
  // 13 is the 6-byte signature plus the 7-byte logical screen descriptor; byte 10 is its packed
  // field.
  if (n < 13) return std::nullopt;
  size_t at = 13;
  // With the global colour table flag set, the table is 3 x 2^(N+1) bytes; for N = 7 that is 768.
  if (p[10] & 0x80) at += 3u * (1u << ((p[10] & 7) + 1));
  // Each sub-block is a length byte followed by that many data bytes, and a zero length ends the
  // chain. It fails when the chain runs past the end.
  auto skipSubBlocks = [&](size_t& off) {
    while (off < n) {
      const size_t len = p[off];
      off += 1 + len;
      if (len == 0) return off <= n;
    }
    return false;
  };
  while (at < n) {
    // An image descriptor: separator, then left, top, width and height as little-endian words.
    // That is 10 bytes in all, hence the bound.
    if (p[at] == 0x2C) {
      if (at + 10 > n) return std::nullopt;
      auto word = [&](size_t o) { return static_cast<int>(p[at + o] | (p[at + o + 1] << 8)); };
      return QRect(word(1), word(3), word(5), word(7));
    }
    // Only extensions (introducer plus label, then sub-blocks) are stepped over. A trailer or any
    // other byte before the first image gives nothing.
    if (p[at] != 0x21 || at + 2 > n) return std::nullopt;
    at += 2;
    if (!skipSubBlocks(at)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// HIMETRIC is 2540 per inch, so pixels are scaled by 2540 over the screen's pixels per inch.
int32_t pixelsToHimetric(int pixels) { return MulDiv(pixels, 2540, kLogPixels); }
int himetricToPixels(int32_t himetric) { return MulDiv(himetric, kLogPixels, 2540); }

Picture::Picture(QImage image) : image_(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}

int32_t Picture::himetricWidth() const { return pixelsToHimetric(image_.width()); }
int32_t Picture::himetricHeight() const { return pixelsToHimetric(image_.height()); }

bool Picture::render(QPainter& target, int x, int y, int cx, int cy,
                     int32_t xSrc, int32_t ySrc, int32_t cxSrc, int32_t cySrc) const {
  if (image_.isNull() || cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return false;
  const int32_t hmW = himetricWidth(), hmH = himetricHeight();
  if (hmW <= 0 || hmH <= 0) return false;
  // HIMETRIC y runs up from the picture's bottom edge.
  const bool upright = cySrc < 0;
  const int32_t hmTop = upright ? ySrc : ySrc + cySrc;  // the higher edge
  const int32_t hmHeight = upright ? -cySrc : cySrc;
  const double sx = static_cast<double>(image_.width()) / hmW;
  const double sy = static_cast<double>(image_.height()) / hmH;
  QRectF source(xSrc * sx, (hmH - hmTop) * sy, cxSrc * sx, hmHeight * sy);
  QImage part = image_.copy(source.toAlignedRect());
  // A positive cySrc names the rectangle bottom-up, so the rows are flipped.
  if (!upright) part = part.mirrored(false, true);
  target.save();
  target.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // normalized makes a negative cx or cy fill the same area rather than fail. save and restore
  // leave the caller's composition mode as it was.
  target.drawImage(QRect(x, y, cx, cy).normalized(), part);
  target.restore();
  return true;
}

std::unique_ptr<Picture> loadPicture(const void* data, size_t size) {
  // The size has to fit the qsizetype the byte array is built with.
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // fromRawData does not copy, so the bytes must live until decoding ends, which they do within
  // this call.
  const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
  QImage image;
  if (isGif(bytes, size)) {
    std::optional<QRect> first = firstGifImage(bytes, size);
    if (!first || first->isEmpty()) return nullptr;
    image = QImage::fromData(raw, "GIF");
    if (image.isNull()) return nullptr;
    // Qt lays the image on the logical screen; the picture is the image's own
    // rectangle.
    const QRect own = first->intersected(image.rect());
    if (own.isEmpty()) return nullptr;
    if (own != image.rect()) image = image.copy(own);
  } else {
    image = QImage::fromData(raw);
    if (image.isNull()) return nullptr;
  }
  return std::make_unique<Picture>(std::move(image));
}

}  // namespace platform::ui

namespace platform::ui {

std::unique_ptr<Picture> loadPicture(platform::com::IStream* stream, uint32_t size) {
  if (!stream || size == 0) return nullptr;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  uint32_t read = 0;
  // A negative result is a failure. A short read is decoded as far as it got.
  if (stream->Read(bytes.data(), size, &read) < 0 || read == 0) return nullptr;
  return loadPicture(bytes.data(), read);
}

}  // namespace platform::ui
