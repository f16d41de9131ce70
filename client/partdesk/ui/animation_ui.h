// CAnimationUI: a container that lays its children on top of each other and,
// with exactly two, blends each onto the window with per-pixel alpha.
#pragma once
#include "platform/ui/skin/container.h"

class CAnimationUI : public platform::ui::skin::CContainerUI {
 public:
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;
  void SetPos(platform::ui::skin::RECT rc) override;
  void DoPaint(QPainter& hDC, const platform::ui::skin::RECT& rcPaint) override;
};
