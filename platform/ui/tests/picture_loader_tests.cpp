// The picture loader that stands in for OLE picture loading.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

#include "tests/support/pictures.h"
#include "platform/com/stream.h"
#include "platform/ui/picture_loader.h"

using namespace platform::ui;

namespace {

// Index 0 is white and serves as the GIF test's transparent index. Indices 1 to 3 are the three
// distinct colours that test reads back.
const std::array<QRgb, 4> kPalette = {qRgb(255, 255, 255), qRgb(0, 0, 255), qRgb(0, 160, 0), qRgb(10, 10, 10)};

}  // namespace

// HIMETRIC units are hundredths of a millimetre, 2540 to the inch. At 96 pixels per inch, a 96 by
// 48 image is therefore 2540 by 1270. One pixel is 2540/96 ≈ 26.46, which comes out as 26.
TEST(PictureLoader, SizesAreInHimetricOfA96DpiScreen) {
  const std::string data = kvxtest::pngBytes(96, 48, Qt::green);
  auto picture = loadPicture(data.data(), data.size());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->himetricWidth(), 2540);
  EXPECT_EQ(picture->himetricHeight(), 1270);
  EXPECT_EQ(himetricToPixels(2540), 96);
  EXPECT_EQ(pixelsToHimetric(1), 26);
}

TEST(PictureLoader, GifPictureIsItsFirstImageWithItsTransparency) {
  kvxtest::GifFrameParams frame;
  frame.left = 2;
  frame.top = 1;
  frame.width = 3;
  frame.height = 2;
  frame.pixels = {1, 2, 3, 0, 1, 2};
  frame.transparentIndex = 0;
  // The logical screen is 8 by 6, but the frame sits at (2,1) and is 3 by 2, and the picture takes
  // the frame's size. Pixels fill rows left to right, so row 0 reads indices 1, 2, 3 and row 1
  // starts with index 0.
  const std::string gif = kvxtest::GifBuilder(8, 6, kPalette).frame(frame).bytes();
  auto picture = loadPicture(gif.data(), gif.size());
  ASSERT_TRUE(picture);
  const QImage& image = picture->image();
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(1, 0), qRgb(0, 160, 0));
  EXPECT_EQ(image.pixel(2, 0), qRgb(10, 10, 10));
  EXPECT_EQ(qAlpha(image.pixel(0, 1)), 0);  // the transparent index
}

TEST(PictureLoader, NonPicturesAndTruncatedGifsGiveNothing) {
  const std::string text = "not a picture at all";
  EXPECT_FALSE(loadPicture(text.data(), text.size()));
  // A null buffer gives nothing even with a nonzero size, and a zero size gives nothing even with
  // real bytes behind the pointer.
  EXPECT_FALSE(loadPicture(static_cast<const void*>(nullptr), 10));
  EXPECT_FALSE(loadPicture(text.data(), 0));
  kvxtest::GifFrameParams frame;
  frame.width = frame.height = 4;
  const std::string gif = kvxtest::GifBuilder(4, 4, kPalette).frame(frame).bytes();
  // Cut inside the header, the colour table and the image descriptor.
  for (size_t cut : {size_t{5}, size_t{12}, size_t{20}, size_t{30}}) {
    // Guards that each cut lies inside the built GIF, so every load really sees a shortened file.
    ASSERT_LT(cut, gif.size());
    EXPECT_FALSE(loadPicture(gif.data(), cut)) << cut;
  }
}

TEST(PictureLoader, RenderDrawsUprightScaledAndKeepsTransparentPixels) {
  QImage source(2, 2, QImage::Format_ARGB32);
  source.setPixel(0, 0, qRgba(255, 0, 0, 255));
  source.setPixel(1, 0, qRgba(0, 255, 0, 255));
  source.setPixel(0, 1, qRgba(0, 0, 255, 255));
  source.setPixel(1, 1, qRgba(0, 0, 0, 0));
  Picture picture(source);
  QImage canvas(6, 6, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    const int32_t w = picture.himetricWidth(), h = picture.himetricHeight();
    // The destination starts at (1,1) and is 4 by 4 on the 6 by 6 canvas. The source starts at y =
    // h and runs -h, which draws upright, and each source pixel covers a 2 by 2 block: red at
    // (1,1), green at (4,1), blue at (1,4). A zero destination width draws nothing and returns
    // false.
    ASSERT_TRUE(picture.render(p, 1, 1, 4, 4, 0, h, w, -h));
    EXPECT_FALSE(picture.render(p, 0, 0, 0, 4, 0, h, w, -h));
  }
  EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.pixel(4, 1), qRgb(0, 255, 0));
  EXPECT_EQ(canvas.pixel(1, 4), qRgb(0, 0, 255));
  EXPECT_EQ(canvas.pixel(4, 4), qRgb(255, 255, 255));  // transparent: the canvas shows
  // Pixel (0,0) lies outside the destination rectangle and keeps the canvas white.
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
  // A positive source height draws it upside down.
  QImage flipped(2, 2, QImage::Format_RGB32);
  flipped.fill(Qt::white);
  {
    QPainter p(&flipped);
    // Source y 0 with height +h maps the bottom source row to the top of the destination, so (0,0)
    // gets blue and (0,1) red.
    ASSERT_TRUE(picture.render(p, 0, 0, 2, 2, 0, 0, picture.himetricWidth(), picture.himetricHeight()));
  }
  EXPECT_EQ(flipped.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(flipped.pixel(0, 1), qRgb(255, 0, 0));
}

TEST(PictureLoader, LoadsFromAStreamAtItsPosition) {
  const std::string data = "junk" + kvxtest::pngBytes(8, 4, Qt::blue);
  std::vector<uint8_t> bytes(data.begin(), data.end());
  auto stream = platform::com::createMemoryStream(bytes);
  ASSERT_TRUE(stream);
  EXPECT_FALSE(loadPicture(stream.get(), static_cast<uint32_t>(bytes.size())));  // "junk" first
  // The loader reads from the stream's current position, so the test seeks past the four junk
  // bytes and asks for the remaining length.
  ASSERT_EQ(stream->Seek(4, platform::com::STREAM_SEEK_SET, nullptr), platform::com::S_OK);
  auto picture = loadPicture(stream.get(), static_cast<uint32_t>(bytes.size() - 4));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->image().size(), QSize(8, 4));
  // A null stream gives nothing whatever size is asked.
  EXPECT_FALSE(loadPicture(static_cast<platform::com::IStream*>(nullptr), 10));
}
