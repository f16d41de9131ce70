// partdesk's build of the animated picture control (platform/ui's): a plain
// static without link behaviour that pauses 20 ms after each frame's delay,
// loading its GIF from the program's resource 147.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/ui/picture_ex.h"

inline constexpr platform::ui::PictureExBuild kPartdeskPicture{false, 20};

class CPictureEx : public platform::ui::CPictureEx {
 public:
  explicit CPictureEx(QWidget* parent = nullptr) : platform::ui::CPictureEx(kPartdeskPicture, parent) {}

  // Resource 147 of the given type (matched without regard to case).
  bool LoadGifResource(std::string_view type);
  bool LoadPictureData(const void* data, uint32_t size) { return LoadFromMemory(data, size); }
  // True only when a still picture was drawn; starting the animation gives false.
  bool StartDrawing() { return ShowPicture(); }
  void ClearPicture() { ReleasePicture(); }
};
