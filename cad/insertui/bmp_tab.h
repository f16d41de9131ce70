// CBmpTab: a vertical strip of bitmap items that selects the pages of the
// settings dialog. A click selects the item under it and sends the parent
// message 0x4BA with the selected item's text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <QBasicTimer>
#include <QImage>
#include <QWidget>

namespace insertui {

// wParam 0, lParam the selected item's text (const wchar_t*), sent.
inline constexpr unsigned WM_BMPTAB_SELECT = 0x4BA;

class CBmpTab : public QWidget {
 public:
  struct Item {
    int index = 0;
    std::wstring text;
    QWidget* page = nullptr;  // none in insertui
  };

  explicit CBmpTab(QWidget* parent = nullptr);

  // Normal 16018, hover 16018, selected 16011.
  void LoadItemBitmaps();
  // Appends an item.
  void InsertItem(int index, std::wstring_view text);

  int GetCurSel() const { return m_nSelected; }
  void SetCurSel(int item);
  int GetHotItem() const { return m_nHot; }
  const std::vector<Item>& Items() const { return m_items; }
  // The rectangle of item i: (0, i*h)-(w, (i+1)*h), w x h the normal bitmap.
  QRect ItemRect(int item) const;
  // The item whose rectangle holds the point, or -1.
  int HitTest(const QPoint& point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void CaptureBackground();

  QImage m_bgCopy;
  bool m_bBgCaptured = false;
  std::vector<Item> m_items;
  QImage m_bmpNormal, m_bmpHover, m_bmpSelected;
  int m_nSelected = 0;
  int m_nHot = -1;
  QBasicTimer m_timer;  // timer 1, 10 ms
};

}  // namespace insertui
