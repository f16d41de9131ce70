// CLabelExUI: the row's application name, broken into at most three lines
// of 16 pixels: two of at most 20 columns of the ANSI code page (a
// double-byte character counts 2 and is never split), the rest on the third,
// which ends in an ellipsis when it does not fit.
#pragma once
#include <array>
#include <string>

#include "platform/ui/skin/label_button.h"

// The three lines of a text as the label splits it.
std::array<std::wstring, 3> SplitAppName(const std::wstring& text);

class CLabelExUI : public platform::ui::skin::CLabelUI {
 public:
  CLabelExUI();
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;
  unsigned GetControlFlags() const override;

  // Splits the text once (the first text paint does it); later text changes
  // are not split again.
  void SplitLines();
  const std::wstring& Line(int index) const { return m_lines[index]; }
  bool IsSplit() const { return m_bSplit; }

  void DoEvent(platform::ui::skin::TEventUI& event) override;
  void SetPos(platform::ui::skin::RECT rc) override;
  void PaintText(QPainter& hDC) override;

 private:
  void DrawLine(QPainter& hDC, const platform::ui::skin::RECT& band, const std::wstring& text, unsigned style);

  std::array<std::wstring, 3> m_lines;
  bool m_bSplit = false;
};

// DrawLabelText: the text in 宋体 12 (GB2312 character set) in the colour
// (0xAARRGGBB), transparent, with the DrawText style.
void DrawLabelText(QPainter& hDC, const platform::ui::skin::RECT& rc, const std::wstring& text,
                   uint32_t argb, unsigned style);
