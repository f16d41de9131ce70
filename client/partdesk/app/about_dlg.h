// CAboutDlg: the about dialog (mode 0: client name, version, release date)
// and the contact dialog (mode 1: telephone, e-mail link, QQ) in one
// template, 131; CDownloadInfoDlg: the waiting dialog of a viewer download,
// template 149, with the animation and "正在加载程序，请稍候...".
#pragma once
#include "client/partdesk/app/client_dialog.h"

class CHyperLink;
class CPictureEx;

inline constexpr int IDD_ABOUT = 131;
inline constexpr int IDC_TEL_LABEL = 1011, IDC_MAIL_LABEL = 1012, IDC_QQ_LABEL = 1013;
inline constexpr int IDC_TEL = 1014, IDC_QQ = 1015, IDC_MAIL = 1016;
inline constexpr int IDC_NAME_LABEL = 1022, IDC_VERSION_LABEL = 1023, IDC_DATE_LABEL = 1024;
inline constexpr int IDC_NAME = 1025, IDC_VERSION = 1026, IDC_DATE = 1027;

inline constexpr int IDD_DOWNLOAD_INFO = 149;
inline constexpr int IDC_LOADING_PICTURE = 1028;
inline constexpr int IDC_LOADING_TEXT = 1029;

class CAboutDlg : public CClientDialog {
 public:
  enum Mode { kAbout = 0, kContact = 1 };
  explicit CAboutDlg(int mode, QWidget* parent = nullptr);
  int Mode() const { return m_mode; }
  CHyperLink* Link() const { return m_link; }

 protected:
  void initDialog() override;
  void command(int id, int code) override;
  void PaintMore(QPainter& dc) override;

 private:
  void ShowAboutRows();
  void ShowContactRows();
  int m_mode;
  CHyperLink* m_link = nullptr;
};

class CDownloadInfoDlg : public CClientDialog {
 public:
  explicit CDownloadInfoDlg(QWidget* parent = nullptr);
  CPictureEx* Picture() const { return m_picture; }
  void done(int result) override;

 protected:
  void initDialog() override;
  void command(int id, int code) override;
  void PaintMore(QPainter& dc) override;

 private:
  CPictureEx* m_picture = nullptr;
};
