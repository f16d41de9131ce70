// CImageBtnUI: the row's application icon: an .ico file from the icon folder
// drawn at 48 x 48, or an image description drawn by the kit, with a hot
// image while the cursor is over it.
#pragma once
#include <string>

#include <QImage>

#include "platform/ui/skin/label_button.h"

class CImageBtnUI : public platform::ui::skin::CButtonUI {
 public:
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;

  // ".ico" (any case): loaded from the icon folder as a 48 x 48 icon (none
  // when it cannot be loaded); any other name becomes the image description.
  void SetIconFile(const std::wstring& file);
  const std::wstring& ImageDescription() const { return m_sImage; }
  bool HasIcon() const { return !m_icon.isNull(); }
  platform::ui::skin::RECT BkImageOffset() const { return m_rcBkOffset; }
  platform::ui::skin::RECT HotImageOffset() const { return m_rcHotOffset; }

  // "bkImageEx", "bkImageOffset", "hotImageEx", "hotImageOffset".
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void DoEvent(platform::ui::skin::TEventUI& event) override;
  void PaintBkImage(QPainter& hDC) override;
  void PaintStatusImage(QPainter&) override {}
  void PaintText(QPainter&) override {}
  void PaintBorder(QPainter&) override {}

 private:
  void Repaint();

  std::wstring m_sImage;
  QImage m_icon;
  std::wstring m_iconExtension = L".ico";
  platform::ui::skin::RECT m_rcBkOffset;
  platform::ui::skin::RECT m_rcHotOffset;
};
