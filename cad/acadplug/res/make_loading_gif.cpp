// Paints acadplug's waiting animation, "res\loading.gif": a ring of twelve
// dots whose dark head turns, on a light face. The animation control keeps
// the size of its picture at the dialog's top-left corner, so the picture is
// made exactly as large as the waiting dialog's 145 x 145 dialog units are
// in pixels with the dialog's font on this machine: it fills the dialog.
//
//   acadplug_make_loading_gif <output.gif>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/dialog_units.h"

namespace {

// The waiting dialog's template (waiting_dlg.cpp): its size and font.
constexpr int kDialogUnits = 145;
const platform::ui::DialogFont kDialogFont{L"宋体", 9};

constexpr int kFrames = 12;
constexpr int kDelayCs = 8;  // hundredths of a second per frame
// Face, faded dot, dot, head.
constexpr uint8_t kPalette[] = {244, 246, 250, 206, 218, 234, 120, 160, 214, 31, 95, 168};
constexpr int kMinCodeSize = 2;  // four colours

void appendWord(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// GIF's variable-width LZW of one frame's colour indexes, in data sub-blocks.
std::string lzw(const std::vector<uint8_t>& pixels) {
  const int clear = 1 << kMinCodeSize, end = clear + 1;
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](int code, int width) {
    bits |= static_cast<uint32_t>(code) << count;
    count += width;
    while (count >= 8) {
      bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  std::unordered_map<uint32_t, int> codes;  // (prefix code << 8 | index) -> code
  int width = kMinCodeSize + 1;
  int last = end;  // the last code given out
  put(clear, width);
  int prefix = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | pixels[i];
    if (auto it = codes.find(key); it != codes.end()) {
      prefix = it->second;
      continue;
    }
    put(prefix, width);
    codes[key] = ++last;
    if (last >= (1 << width)) ++width;
    if (last == 4095) {  // the table is full: start it anew
      put(clear, width);
      codes.clear();
      width = kMinCodeSize + 1;
      last = end;
    }
    prefix = pixels[i];
  }
  put(prefix, width);
  put(clear, width);
  put(end, kMinCodeSize + 1);
  if (count > 0) bytes.push_back(static_cast<uint8_t>(bits & 0xFF));

  std::string out(1, static_cast<char>(kMinCodeSize));
  for (size_t at = 0; at < bytes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, bytes.size() - at);
    out += static_cast<char>(n);
    out.append(reinterpret_cast<const char*>(bytes.data() + at), n);
  }
  out += '\0';
  return out;
}

std::string loadingGif(int w, int h) {
  std::string gif = "GIF89a";
  appendWord(gif, w);
  appendWord(gif, h);
  gif += static_cast<char>(0x81);  // global table of 4 colours
  gif += '\0';
  gif += '\0';
  gif.append(reinterpret_cast<const char*>(kPalette), sizeof kPalette);
  // Played without end.
  gif += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
  appendWord(gif, 0);
  gif += '\0';
  const double cx = w / 2.0, cy = h / 2.0;
  const double ring = std::min(w, h) * 0.3;
  const double dot = std::max(2.0, std::min(w, h) * 0.055);
  for (int frame = 0; frame < kFrames; ++frame) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h, 0);
    for (int d = 0; d < kFrames; ++d) {
      const double a = d * 2 * M_PI / kFrames;
      const double x0 = cx + ring * std::sin(a), y0 = cy - ring * std::cos(a);
      const int age = (frame - d + kFrames) % kFrames;
      const uint8_t colour = age == 0 ? 3 : age < 4 ? 2 : 1;
      for (int y = std::max(0, int(y0 - dot) - 1); y <= std::min(h - 1, int(y0 + dot) + 1); ++y)
        for (int x = std::max(0, int(x0 - dot) - 1); x <= std::min(w - 1, int(x0 + dot) + 1); ++x)
          if ((x + 0.5 - x0) * (x + 0.5 - x0) + (y + 0.5 - y0) * (y + 0.5 - y0) <= dot * dot)
            pixels[static_cast<size_t>(y) * w + x] = colour;
    }
    // Graphic control extension: each frame replaces the last one whole.
    gif += "\x21\xF9\x04";
    gif += static_cast<char>(1 << 2);
    appendWord(gif, kDelayCs);
    gif += '\0';
    gif += '\0';
    gif += '\x2C';
    appendWord(gif, 0);
    appendWord(gif, 0);
    appendWord(gif, w);
    appendWord(gif, h);
    gif += '\0';
    gif += lzw(pixels);
  }
  gif += '\x3B';
  return gif;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: acadplug_make_loading_gif <output.gif>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QSize size = platform::ui::mapDialogSize(
      QSize(kDialogUnits, kDialogUnits),
      platform::ui::dialogBaseUnits(platform::ui::dialogFont(kDialogFont)));
  if (size.width() <= 0 || size.height() <= 0 || size.width() > 4096 || size.height() > 4096) {
    std::fprintf(stderr, "acadplug_make_loading_gif: no usable dialog size\n");
    return 1;
  }
  const std::string gif = loadingGif(size.width(), size.height());
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(gif.data(), 1, gif.size(), out) == gif.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
