/*
 * Draws the dialogs' art in code and registers it under kDialogModule: backgrounds with a gradient
 * title band, a logo, two states each of the close and push buttons, and a waiting animation built
 * as a GIF89a byte string. RegisterDialogResources hands each drawing function to the platform
 * registry only once, whichever thread or dialog calls it first. MakeWaitingGif writes the GIF
 * header and palette, then each frame with a control extension and an image descriptor, its 2-bit
 * pixels packed by lzwPixels.
 */
#include "client/partdesk/app/dialog_resources.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/ui/resources.h"

namespace {

constexpr QRgb kBandTop = 0xFF3A86D0, kBandBottom = 0xFF1F5FA8;

QImage withBand(int w, int h, int band) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  // The gradient covers only the title band; the rest stays white.
  QLinearGradient g(0, 0, 0, band);
  g.setColorAt(0, QColor::fromRgb(kBandTop));
  g.setColorAt(1, QColor::fromRgb(kBandBottom));
  p.fillRect(QRect(0, 0, w, band), g);
  p.setPen(QColor(200, 214, 232));
  p.drawLine(0, h - 11, w - 1, h - 11);
  return image;
}

QImage aboutBack() {
  QImage image = withBand(414, 300, 27);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A light gear outline in the lower right corner.
  p.setPen(QPen(QColor(226, 234, 244), 6));
  p.drawEllipse(QPointF(360, 210), 48, 48);
  p.drawEllipse(QPointF(360, 210), 16, 16);
  // Ten teeth at 36-degree steps, each a radial stroke from radius 50 to 62, just outside the
  // 48-radius ring.
  for (int i = 0; i < 10; ++i) {
    const double a = i * M_PI / 5;
    p.drawLine(QPointF(360 + 50 * std::cos(a), 210 + 50 * std::sin(a)),
               QPointF(360 + 62 * std::cos(a), 210 + 62 * std::sin(a)));
  }
  return image;
}

QImage aboutLogo() {
  QImage image(37, 21, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor::fromRgb(kBandBottom));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1, 1, 35, 19), 4, 4);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(12);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 37, 21), Qt::AlignCenter, "KVX");
  return image;
}

QImage closeButton(bool hot) {
  QImage image(37, 18, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 26);
  g.setColorAt(0, QColor::fromRgb(kBandTop));
  g.setColorAt(1, QColor::fromRgb(kBandBottom));
  p.fillRect(image.rect(), g);
  if (hot) p.fillRect(QRect(4, 0, 29, 18), QColor(214, 60, 50));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(QPointF(14, 5), QPointF(22, 13));
  p.drawLine(QPointF(22, 5), QPointF(14, 13));
  return image;
}

QImage pushButton(bool hot) {
  QImage image(60, 21, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 21);
  g.setColorAt(0, hot ? QColor(255, 240, 200) : QColor(246, 249, 253));
  g.setColorAt(1, hot ? QColor(246, 200, 96) : QColor(200, 214, 234));
  QPainterPath path;
  path.addRoundedRect(QRectF(0.5, 0.5, 59, 20), 3, 3);
  p.fillPath(path, g);
  p.setPen(hot ? QColor(190, 140, 40) : QColor(110, 134, 170));
  p.drawPath(path);
  return image;
}

// ---- the waiting animation: a ring of twelve dots, one bright dot going round

void appendWord(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

// LZW data of 2-bit pixels written without growing the code table: a clear
// code after every second literal keeps every code 3 bits wide.
std::string lzwPixels(const std::vector<uint8_t>& pixels) {
  constexpr int kClear = 4, kEnd = 5, kWidth = 3;
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  // Codes are packed from the least significant bit up; count is below 8 between calls, so bits
  // never holds more than 10 bits.
  auto put = [&](int code) {
    bits |= static_cast<uint32_t>(code) << count;
    count += kWidth;
    while (count >= 8) {
      bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  for (size_t i = 0; i < pixels.size(); ++i) {
    // After a clear, the first literal adds no table entry and the second adds code 6; the next
    // clear comes before code 7, so the width stays 3 bits. A 48 x 48 frame costs 1152 pairs of 9
    // bits plus the 3-bit end code, 10371 bits, or 1297 bytes.
    if (i % 2 == 0) put(kClear);
    put(pixels[i]);
  }
  put(kEnd);
  if (count > 0) bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
  std::string out;
  out += static_cast<char>(2);  // minimum code size
  // Each sub-block has a length byte and at most 255 bytes: 1297 bytes make five full blocks and
  // one of 22, then the zero terminator.
  for (size_t at = 0; at < bytes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, bytes.size() - at);
    out += static_cast<char>(n);
    out.append(reinterpret_cast<const char*>(bytes.data() + at), n);
  }
  out += '\0';
  return out;
}

}  // namespace

std::string MakeWaitingGif() {
  constexpr int kSize = 48, kFrames = 12, kDelay = 15;
  std::string gif = "GIF89a";
  appendWord(gif, kSize);
  appendWord(gif, kSize);
  gif += static_cast<char>(0x81);  // global table of 4 colours
  // Background colour index 0, then an aspect byte of 0, meaning no aspect ratio.
  gif += '\0';
  gif += '\0';
  const uint8_t palette[] = {255, 255, 255, 206, 218, 234, 120, 160, 214, 31, 95, 168};
  gif.append(reinterpret_cast<const char*>(palette), sizeof palette);
  for (int frame = 0; frame < kFrames; ++frame) {
    std::vector<uint8_t> pixels(kSize * kSize, 0);
    for (int dot = 0; dot < kFrames; ++dot) {
      const double a = dot * 2 * M_PI / kFrames;
      // Dots sit 16 pixels from the centre at 30-degree steps. Neighbours are about 8.3 pixels
      // apart, more than twice the dot radius of about 3.5 (squared 12.5), so the dots never
      // merge.
      const double cx = 24 + 16 * std::cos(a), cy = 24 + 16 * std::sin(a);
      const int age = (frame - dot + kFrames) % kFrames;
      // The dot whose index equals the frame number gets colour 3, and the two before it get
      // colour 2. In frame 5 that is dot 5, then dots 4 and 3; frame 0 wraps to dots 11 and 10.
      // All other dots get colour 1.
      const uint8_t colour = age == 0 ? 3 : age < 3 ? 2 : 1;
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
          if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= 12.5)
            pixels[y * kSize + x] = colour;
    }
    // Graphic control extension: disposal 1, the delay.
    gif += "\x21\xF9\x04";
    gif += static_cast<char>(1 << 2);
    // In hundredths of a second: 150 ms a frame, 1.8 s for a full turn.
    appendWord(gif, kDelay);
    gif += '\0';
    gif += '\0';
    // Image descriptor: the whole 48 x 48 canvas at (0, 0), with no local colour table and no
    // interlacing.
    gif += '\x2C';
    appendWord(gif, 0);
    appendWord(gif, 0);
    appendWord(gif, kSize);
    appendWord(gif, kSize);
    gif += '\0';
    gif += lzwPixels(pixels);
  }
  gif += '\x3B';
  return gif;
}

void RegisterDialogResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    namespace ui = platform::ui;
    ui::registerBitmap(kDialogModule, IDB_ABOUT_BACK, aboutBack);
    ui::registerBitmap(kDialogModule, IDB_ABOUT_LOGO, aboutLogo);
    ui::registerBitmap(kDialogModule, IDB_DIALOG_BACK, [] { return withBand(350, 208, 26); });
    ui::registerBitmap(kDialogModule, IDB_CLOSE, [] { return closeButton(false); });
    ui::registerBitmap(kDialogModule, IDB_CLOSE_HOT, [] { return closeButton(true); });
    ui::registerBitmap(kDialogModule, IDB_BUTTON, [] { return pushButton(false); });
    ui::registerBitmap(kDialogModule, IDB_BUTTON_HOT, [] { return pushButton(true); });
    ui::registerData(kDialogModule, "GIF", IDR_WAITING_GIF, MakeWaitingGif);
  });
}
