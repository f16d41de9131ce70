// CControlUI: the base of every control of a skin. Controls are not windows:
// they are drawn by their window's paint manager into its canvas, at their
// position in the window's client coordinates, and get their events from it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <QPainter>
#include <QSize>

#include "platform/ui/skin/ui_types.h"

namespace platform::ui::skin {

class CPaintManagerUI;

// FindControl's test: the control when it matches, else null.
using FINDCONTROLPROC = std::function<CControlUI*(CControlUI*)>;

class PLATFORMSKIN_API CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // The class name ("ButtonUI", ...) and the interfaces the control answers
  // ("Button", "Label", "Control", ...): the object cast to that interface's
  // class, or null.
  virtual std::wstring GetClass() const;
  virtual void* GetInterface(const std::wstring& name);
  virtual unsigned GetControlFlags() const;

  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& name) { m_sName = name; }
  CPaintManagerUI* GetManager() const { return m_pManager; }
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
  CControlUI* GetParent() const { return m_pParent; }

  // Text and appearance.
  virtual std::wstring GetText() const { return m_sText; }
  virtual void SetText(const std::wstring& text);
  uint32_t GetBkColor() const { return m_dwBackColor; }
  void SetBkColor(uint32_t argb);
  const std::wstring& GetBkImage() const { return m_sBkImage; }
  void SetBkImage(const std::wstring& description);
  void SetBorderSize(int size) { m_nBorderSize = size; Invalidate(); }
  void SetBorderColor(uint32_t argb) { m_dwBorderColor = argb; Invalidate(); }
  uintptr_t GetTag() const { return m_pTag; }
  void SetTag(uintptr_t tag) { m_pTag = tag; }
  const std::wstring& GetUserData() const { return m_sUserData; }

  // Position and size. The position is in the window's client coordinates.
  const RECT& GetPos() const { return m_rcItem; }
  virtual void SetPos(RECT rc);
  int GetWidth() const { return m_rcItem.width(); }
  int GetHeight() const { return m_rcItem.height(); }
  RECT GetPadding() const { return m_rcPadding; }
  void SetPadding(RECT rc) { m_rcPadding = rc; NeedParentUpdate(); }
  int GetFixedWidth() const { return m_cxyFixed.width(); }
  void SetFixedWidth(int cx);
  int GetFixedHeight() const { return m_cxyFixed.height(); }
  void SetFixedHeight(int cy);
  QSize GetMinSize() const { return m_cxyMin; }
  QSize GetMaxSize() const { return m_cxyMax; }
  void SetMinWidth(int cx) { m_cxyMin.setWidth(cx); NeedParentUpdate(); }
  void SetMaxWidth(int cx) { m_cxyMax.setWidth(cx); NeedParentUpdate(); }
  void SetMinHeight(int cy) { m_cxyMin.setHeight(cy); NeedParentUpdate(); }
  void SetMaxHeight(int cy) { m_cxyMax.setHeight(cy); NeedParentUpdate(); }
  // A floating control is placed by its own "pos" (relative to its parent's
  // top-left), not by its parent's layout.
  bool IsFloat() const { return m_bFloat; }
  void SetFloat(bool on) { m_bFloat = on; NeedParentUpdate(); }
  RECT GetFloatPos() const { return m_rcFloat; }
  // The size the control wants inside `available` (its fixed size; 0 = any).
  virtual QSize EstimateSize(QSize available);

  // State.
  virtual bool IsVisible() const { return m_bVisible && m_bInternVisible; }
  virtual void SetVisible(bool visible = true);
  virtual void SetInternVisible(bool visible = true);
  virtual bool IsEnabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool enabled = true);
  virtual bool IsMouseEnabled() const { return m_bMouseEnabled; }
  virtual void SetMouseEnabled(bool enabled = true) { m_bMouseEnabled = enabled; }
  virtual bool IsFocused() const { return m_bFocused; }
  virtual void SetFocus();
  virtual bool Activate();

  // Attributes from the skin: "name", "text", "pos", "padding", "width",
  // "height", "minwidth", "maxwidth", "minheight", "maxheight", "float",
  // "bkcolor", "bkimage", "bordersize", "bordercolor", "visible",
  // "enabled", "mouse", "userdata", "tooltip". Unknown names are ignored.
  virtual void SetAttribute(const std::wstring& name, const std::wstring& value);
  // "name1=\"value1\" name2=\"value2\"": each pair through SetAttribute.
  void ApplyAttributeList(const std::wstring& list);

  // The first control of this subtree (this one included) that `proc`
  // accepts, honouring the UIFIND_* flags; with UIFIND_HITTEST only
  // mouse-enabled controls whose position holds `hit`.
  virtual CControlUI* FindControl(const FINDCONTROLPROC& proc, unsigned flags, QPoint hit = {});

  // Redraw requests.
  void Invalidate();
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  void NeedUpdate();
  void NeedParentUpdate();

  // Events and painting.
  virtual void Event(TEventUI& event);     // offered to the notifier chain, then DoEvent
  virtual void DoEvent(TEventUI& event);   // the control's own handling
  virtual void DoPaint(QPainter& hDC, const RECT& rcPaint);
  virtual void PaintBkColor(QPainter& hDC);
  virtual void PaintBkImage(QPainter& hDC);
  virtual void PaintStatusImage(QPainter& hDC);
  virtual void PaintText(QPainter& hDC);
  virtual void PaintBorder(QPainter& hDC);
  // Draws an image description (see CPaintManagerUI::DrawImage) in the
  // control's position; false when the image cannot be drawn.
  bool DrawImage(QPainter& hDC, const std::wstring& description, const std::wstring& modify = {});

 protected:
  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  std::wstring m_sName;
  std::wstring m_sText;
  std::wstring m_sToolTip;
  std::wstring m_sUserData;
  uintptr_t m_pTag = 0;
  bool m_bUpdateNeeded = true;
  RECT m_rcItem;
  RECT m_rcPadding;
  QSize m_cxyFixed{0, 0};
  QSize m_cxyMin{0, 0};
  QSize m_cxyMax{9999, 9999};
  bool m_bVisible = true;
  bool m_bInternVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bFocused = false;
  bool m_bFloat = false;
  RECT m_rcFloat;
  RECT m_rcPaint;
  uint32_t m_dwBackColor = 0;
  uint32_t m_dwBorderColor = 0;
  int m_nBorderSize = 0;
  std::wstring m_sBkImage;
};

// Attribute value parsing shared by controls: "l,t,r,b", "#AARRGGBB" or
// "0xAARRGGBB", "true".
PLATFORMSKIN_API RECT ParseRect(const std::wstring& value);
PLATFORMSKIN_API uint32_t ParseColor(const std::wstring& value);
PLATFORMSKIN_API bool ParseBool(const std::wstring& value);
// A decimal integer; 0 when the text is none.
PLATFORMSKIN_API int ParseInt(const std::wstring& value);
// Case-insensitive comparison of ASCII names.
PLATFORMSKIN_API bool EqualNoCase(const std::wstring& a, const std::wstring& b);

}  // namespace platform::ui::skin
