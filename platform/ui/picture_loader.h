// The picture loader that stands in for OLE picture loading (OleLoadPicture
// on a stream over memory, IPicture): decodes one picture stream (GIF through
// Qt's GIF reader, or any other format Qt reads) into a picture whose size is
// given in HIMETRIC units (hundredths of a millimetre) and that renders into a
// canvas.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QImage>
#include "platform/ui/platformui_export.h"

class QPainter;

namespace platform::com {
struct IStream;
}

namespace platform::ui {

class PLATFORMUI_API Picture {
 public:
  explicit Picture(QImage image);

  // get_Width / get_Height: the size in HIMETRIC on a kLogPixels screen.
  int32_t himetricWidth() const;
  int32_t himetricHeight() const;
  const QImage& image() const { return image_; }

  // IPicture::Render: draws the source rectangle (HIMETRIC, as OLE takes it:
  // the origin at the bottom-left, so (0, h) with extent (w, -h) is the whole
  // picture upright) into the target rectangle (pixels) of the painter,
  // scaled; transparent pixels leave the target as it was. False when the
  // target or source extent is empty.
  bool render(QPainter& target, int x, int y, int cx, int cy,
              int32_t xSrc, int32_t ySrc, int32_t cxSrc, int32_t cySrc) const;

 private:
  QImage image_;
};

// OleLoadPicture over `size` bytes: null when the data is not a picture. A
// GIF gives the picture of its first image (its own rectangle, not the
// logical screen), as the platform's loader does.
PLATFORMUI_API std::unique_ptr<Picture> loadPicture(const void* data, size_t size);
// OleLoadPicture as the system calls it: `size` bytes read from the stream's
// position. Null when the stream gives nothing or the bytes are no picture.
PLATFORMUI_API std::unique_ptr<Picture> loadPicture(platform::com::IStream* stream, uint32_t size);

// HIMETRIC <-> pixels on the kLogPixels screen (MulDiv as the system does).
PLATFORMUI_API int32_t pixelsToHimetric(int pixels);
PLATFORMUI_API int himetricToPixels(int32_t himetric);

}  // namespace platform::ui
