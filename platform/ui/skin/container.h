// Containers: CContainerUI (children on top of each other in its inset, an
// optional vertical scroll bar) and the two layouts that line children up.
#pragma once
#include <vector>

#include "platform/ui/skin/control.h"

namespace platform::ui::skin {

class CScrollBarUI;

// The container face of a control (interface "IContainer").
class PLATFORMSKIN_API IContainerUI {
 public:
  virtual CControlUI* GetItemAt(int index) const = 0;
  virtual int GetItemIndex(CControlUI* control) const = 0;
  virtual int GetCount() const = 0;
  virtual bool Add(CControlUI* control) = 0;
  virtual bool AddAt(CControlUI* control, int index) = 0;
  // Remove deletes the control; false when it is not a child.
  virtual bool Remove(CControlUI* control) = 0;
  virtual bool RemoveAt(int index) = 0;
  virtual void RemoveAll() = 0;
 protected:
  ~IContainerUI() = default;
};

class PLATFORMSKIN_API CContainerUI : public CControlUI, public IContainerUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;

  CControlUI* GetItemAt(int index) const override;
  int GetItemIndex(CControlUI* control) const override;
  int GetCount() const override;
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  RECT GetInset() const { return m_rcInset; }
  void SetInset(RECT rc) { m_rcInset = rc; NeedUpdate(); }
  int GetChildPadding() const { return m_iChildPadding; }
  void SetChildPadding(int padding) { m_iChildPadding = padding; NeedUpdate(); }

  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void SetMouseChildEnabled(bool enabled) { m_bMouseChildEnabled = enabled; }
  bool IsMouseChildEnabled() const { return m_bMouseChildEnabled; }

  // "inset", "childpadding", "mousechild", "vscrollbar",
  // "vscrollbarstyle" (attributes of the scroll bar); the rest to the base.
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(RECT rc) override;
  void DoEvent(TEventUI& event) override;
  void DoPaint(QPainter& hDC, const RECT& rcPaint) override;
  CControlUI* FindControl(const FINDCONTROLPROC& proc, unsigned flags, QPoint hit = {}) override;

  // Vertical scrolling (when the container has a scroll bar).
  void EnableScrollBar(bool vertical = true);
  CScrollBarUI* GetVerticalScrollBar() const { return m_pVerticalScrollBar; }
  QSize GetScrollPos() const;
  QSize GetScrollRange() const;
  virtual void SetScrollPos(QSize pos);
  virtual void LineUp();
  virtual void LineDown();

 protected:
  // Places a floating child by its "pos" relative to this control's top-left.
  void SetFloatPos(int index);
  // Shows or hides the scroll bar for content of the given height and sets
  // its range (both kinds of layout call it after placing their children).
  void ProcessScrollBar(RECT rc, int cyRequired);

  std::vector<CControlUI*> m_items;
  RECT m_rcInset;
  int m_iChildPadding = 0;
  bool m_bMouseChildEnabled = true;
  CScrollBarUI* m_pVerticalScrollBar = nullptr;
};

// Children one below the other: fixed heights first, the rest of the height
// shared by those without one.
class PLATFORMSKIN_API CVerticalLayoutUI : public CContainerUI {
 public:
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;
  void SetPos(RECT rc) override;
};

// Children side by side: fixed widths first, the rest of the width shared.
class PLATFORMSKIN_API CHorizontalLayoutUI : public CContainerUI {
 public:
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;
  void SetPos(RECT rc) override;
};

}  // namespace platform::ui::skin
