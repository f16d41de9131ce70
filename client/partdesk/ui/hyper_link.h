// CHyperLink: a static control that shows a link in RGB(0, 0, 238), with an
// underline mode, fitting to its text and the hand cursor of the system's
// help program.
#pragma once
#include <string>

#include <QFont>
#include <QLabel>
#include <QCursor>
#include <optional>

class CHyperLink : public QLabel {
 public:
  explicit CHyperLink(QWidget* parent = nullptr);
  ~CHyperLink() override;

  // Takes the place of a dialog's static control (subclassing): the click
  // notifies the parent (SS_NOTIFY), the URL and text fill each other, the
  // fonts are made, the control fits its text, the cursor is loaded and the
  // tooltip shows the URL.
  void Attach();
  // -1 underline while hovered, 0 never, 1 always.
  void SetUnderline(int mode);
  int GetUnderline() const { return m_underline; }
  void SetLinkText(const std::wstring& text);
  void SetURL(const std::wstring& url) { m_url = url; }
  const std::wstring& GetURL() const { return m_url; }
  void SetAutoSize(bool on) { m_fitToText = on; }
  void FitToText();
  void LoadHandCursor();
  bool HasLinkCursor() const { return m_cursor.has_value(); }

  static constexpr unsigned kLinkColour = 0xEE0000;  // RGB(0, 0, 238) as COLORREF

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::wstring text_w() const;

  std::wstring m_url;
  QFont m_plainFont, m_underlineFont;
  int m_underline = -1;
  bool m_fitToText = true;
  std::optional<QCursor> m_cursor;
  bool m_attached = false;
};
