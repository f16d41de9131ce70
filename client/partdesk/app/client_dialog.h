// The face shared by partdesk's small dialogs (about and contact, waiting,
// server settings): a client area of a fixed size with rounded corners, a
// bitmap background with a painted title, a bitmap close button (1017) at
// the top right, and the band from 5 to 25 pixels below the top that drags
// the dialog.
#pragma once
#include <string>

#include <QSize>

#include "platform/ui/dialog.h"

class CBmpBtn;

inline constexpr int IDC_CLOSE_BUTTON = 1017;
inline constexpr int IDC_OK_BUTTON = 1018;
inline constexpr int IDC_CANCEL_BUTTON = 1019;

class CClientDialog : public platform::ui::Dialog {
 public:
  struct Face {
    QSize client;       // client size in pixels
    int background;     // bitmap resource
    int lineTop;        // the side lines start this far below the top
    std::wstring title;
  };
  CClientDialog(const platform::ui::DialogTemplate& dialogTemplate, std::string className, Face face,
                QWidget* parent = nullptr);

  CBmpBtn* CloseButton() const { return m_close; }
  void SetTitle(std::wstring title) { m_face.title = std::move(title); update(); }
  const std::wstring& Title() const { return m_face.title; }

 protected:
  // Sizes the dialog, rounds its corners, makes the close button and the
  // drag band; a subclass calls it first in its own initDialog and
  // CentreOnDesktop at the end.
  void initDialog() override;
  void CentreOnDesktop();
  // What a subclass paints over the face (after the title).
  virtual void PaintMore(QPainter&) {}
  void paintEvent(QPaintEvent* event) override;

 private:
  Face m_face;
  CBmpBtn* m_close = nullptr;
};

// A push button of the dialogs: bitmaps 143, 142, 143 with its caption.
CBmpBtn* MakePushButton(platform::ui::Dialog& dialog, int id, const std::wstring& caption,
                        const QRect& rect);
