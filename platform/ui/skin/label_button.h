// CLabelUI (a text in a font of the paint manager) and CButtonUI (a label
// with status images that notifies "click").
#pragma once
#include "platform/ui/skin/control.h"

namespace platform::ui::skin {

class PLATFORMSKIN_API CLabelUI : public CControlUI {
 public:
  CLabelUI();
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;

  void SetTextStyle(unsigned style) { m_uTextStyle = style; Invalidate(); }
  unsigned GetTextStyle() const { return m_uTextStyle; }
  void SetTextColor(uint32_t argb) { m_dwTextColor = argb; Invalidate(); }
  uint32_t GetTextColor() const { return m_dwTextColor; }
  void SetDisabledTextColor(uint32_t argb) { m_dwDisabledTextColor = argb; Invalidate(); }
  uint32_t GetDisabledTextColor() const { return m_dwDisabledTextColor; }
  void SetFont(int index) { m_iFont = index; Invalidate(); }
  int GetFont() const { return m_iFont; }
  RECT GetTextPadding() const { return m_rcTextPadding; }
  void SetTextPadding(RECT rc) { m_rcTextPadding = rc; Invalidate(); }
  bool IsShowHtml() const { return m_bShowHtml; }
  void SetShowHtml(bool show = true);

  // "align" (left, center, right, top, bottom, vcenter), "textcolor",
  // "disabledtextcolor", "font", "textpadding", "showhtml", "endellipsis",
  // "multiline"; the rest to the base.
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  QSize EstimateSize(QSize available) override;
  void PaintText(QPainter& hDC) override;

 protected:
  uint32_t m_dwTextColor = 0;
  uint32_t m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  unsigned m_uTextStyle = DT_VCENTER;
  RECT m_rcTextPadding;
  bool m_bShowHtml = false;
};

class PLATFORMSKIN_API CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;
  unsigned GetControlFlags() const override;

  // Notifies "click" (the control must be enabled).
  bool Activate() override;
  void SetEnabled(bool enabled = true) override;

  const std::wstring& GetNormalImage() const { return m_sNormalImage; }
  void SetNormalImage(const std::wstring& d) { m_sNormalImage = d; Invalidate(); }
  const std::wstring& GetHotImage() const { return m_sHotImage; }
  void SetHotImage(const std::wstring& d) { m_sHotImage = d; Invalidate(); }
  const std::wstring& GetPushedImage() const { return m_sPushedImage; }
  void SetPushedImage(const std::wstring& d) { m_sPushedImage = d; Invalidate(); }
  const std::wstring& GetDisabledImage() const { return m_sDisabledImage; }
  void SetDisabledImage(const std::wstring& d) { m_sDisabledImage = d; Invalidate(); }
  unsigned GetButtonState() const { return m_uButtonState; }

  // "normalimage", "hotimage", "pushedimage", "focusedimage",
  // "disabledimage", "hottextcolor", "pushedtextcolor"; the rest to the
  // label.
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void DoEvent(TEventUI& event) override;
  void PaintText(QPainter& hDC) override;
  void PaintStatusImage(QPainter& hDC) override;

 protected:
  unsigned m_uButtonState = 0;
  uint32_t m_dwHotTextColor = 0;
  uint32_t m_dwPushedTextColor = 0;
  std::wstring m_sNormalImage, m_sHotImage, m_sPushedImage, m_sFocusedImage, m_sDisabledImage;
};

}  // namespace platform::ui::skin
