// The scroll bar, the list and its rows.
#pragma once
#include "platform/ui/skin/container.h"

namespace platform::ui::skin {

class CListUI;

// A vertical scroll bar: an up button, a down button, a thumb on a track.
// Clicking a button moves one line (8 pixels); dragging the thumb moves the
// owner's scroll position.
class PLATFORMSKIN_API CScrollBarUI : public CControlUI {
 public:
  CScrollBarUI();
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;

  CContainerUI* GetOwner() const { return m_pOwner; }
  void SetOwner(CContainerUI* owner) { m_pOwner = owner; }
  int GetScrollRange() const { return m_nRange; }
  void SetScrollRange(int range);
  int GetScrollPos() const { return m_nScrollPos; }
  void SetScrollPos(int pos);
  int GetLineSize() const { return m_nLineSize; }
  RECT GetThumbRect() const { return m_rcThumb; }

  // "button1normalimage", "button1hotimage", "button1pushedimage",
  // "button2...", "thumbnormalimage", "thumbhotimage", "thumbpushedimage",
  // "bknormalimage", "linesize", "showbutton1", "showbutton2"; the rest to
  // the base ("width" included).
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(RECT rc) override;
  void DoEvent(TEventUI& event) override;
  void DoPaint(QPainter& hDC, const RECT& rcPaint) override;

 private:
  void PaintPart(QPainter& hDC, const RECT& rc, unsigned state, const std::wstring& normal,
                 const std::wstring& hot, const std::wstring& pushed);

  CContainerUI* m_pOwner = nullptr;
  int m_nRange = 100;
  int m_nScrollPos = 0;
  int m_nLineSize = 8;
  bool m_bShowButton1 = true, m_bShowButton2 = true;
  RECT m_rcButton1, m_rcButton2, m_rcThumb;
  unsigned m_uButton1State = 0, m_uButton2State = 0, m_uThumbState = 0;
  QPoint m_ptLastMouse;
  int m_nLastScrollPos = 0;
  std::wstring m_sButton1Normal, m_sButton1Hot, m_sButton1Pushed;
  std::wstring m_sButton2Normal, m_sButton2Hot, m_sButton2Pushed;
  std::wstring m_sThumbNormal, m_sThumbHot, m_sThumbPushed;
  std::wstring m_sBkNormal;
};

// The row face of a list element (interface "ListItem").
class PLATFORMSKIN_API IListItemUI {
 public:
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int index) = 0;
  virtual CListUI* GetOwner() = 0;
  virtual void SetOwner(CListUI* owner) = 0;
  virtual bool IsSelected() const = 0;
  virtual bool Select(bool select = true) = 0;
 protected:
  ~IListItemUI() = default;
};

// A row that holds other controls (class "ListContainerElementUI"). A click
// selects it and notifies "itemclick"; a double click "itemactivate".
class PLATFORMSKIN_API CListContainerElementUI : public CVerticalLayoutUI, public IListItemUI {
 public:
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;

  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int index) override { m_iIndex = index; }
  CListUI* GetOwner() override { return m_pOwner; }
  void SetOwner(CListUI* owner) override { m_pOwner = owner; }
  bool IsSelected() const override { return m_bSelected; }
  bool Select(bool select = true) override;
  bool IsHot() const { return (m_uButtonState & UISTATE_HOT) != 0; }

  void DoEvent(TEventUI& event) override;
  void DoPaint(QPainter& hDC, const RECT& rcPaint) override;

 protected:
  int m_iIndex = -1;
  CListUI* m_pOwner = nullptr;
  bool m_bSelected = false;
  unsigned m_uButtonState = 0;
};

// A list of rows one below the other, with a vertical scroll bar
// (class "ListUI", interface "List"). Rows are CListContainerElementUI.
class PLATFORMSKIN_API CListUI : public CVerticalLayoutUI {
 public:
  CListUI();
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;

  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  int GetCurSel() const { return m_iCurSel; }
  virtual bool SelectItem(int index, bool takeFocus = false);
  int GetExpandedItem() const { return m_iExpandedItem; }

  const std::wstring& GetHotImage() const { return m_sHotImage; }
  const std::wstring& GetSelectedImage() const { return m_sSelectedImage; }
  uint32_t GetHotBkColor() const { return m_dwHotBkColor; }
  uint32_t GetSelectedBkColor() const { return m_dwSelectedBkColor; }

  // "header" (hidden is the only look), "itemshowhtml", "itemhotimage",
  // "itemselectedimage", "itemhotbkcolor", "itemselectedbkcolor"; the rest
  // to the container ("vscrollbar" included).
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  // The wheel scrolls by lines; the rest as a container.
  void DoEvent(TEventUI& event) override;

 protected:
  void ReindexFrom(int index);

  int m_iCurSel = -1;
  int m_iExpandedItem = -1;
  bool m_bItemShowHtml = false;
  std::wstring m_sHotImage, m_sSelectedImage;
  uint32_t m_dwHotBkColor = 0, m_dwSelectedBkColor = 0;
};

}  // namespace platform::ui::skin
