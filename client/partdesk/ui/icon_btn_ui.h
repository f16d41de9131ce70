// CIconBtnUI: a bottom-bar button with a small icon before its text.
#pragma once
#include <string>

#include "platform/ui/skin/label_button.h"

class CIconBtnUI : public platform::ui::skin::CButtonUI {
 public:
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;

  const std::wstring& IconImage() const { return m_sIconImage; }
  // "iconImage"; the rest to the button.
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintBkImage(QPainter& hDC) override;
  void PaintText(QPainter& hDC) override;

 private:
  std::wstring m_sIconImage;
};
