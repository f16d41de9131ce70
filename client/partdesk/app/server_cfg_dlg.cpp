/*
 * Holds the server settings dialog and two helpers. TestServerConnection tries a blocking IPv4 TCP
 * connect, and ReadPortText parses the port field. initDialog lays out the buttons and fields and
 * fills them from the client configuration. ok checks both fields and tests the connection. Only
 * when something changed does it store the settings and post WM_CLIENT_SERVERCHANGED to the main
 * window, and it closes with IDOK either way.
 */
#include "client/partdesk/app/server_cfg_dlg.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPainter>

#include "client/partdesk/app/dialog_resources.h"
#include "client/partdesk/core/client_config.h"
#include "client/partdesk/core/main_window_link.h"
#include "client/partdesk/core/notices.h"
#include "client/partdesk/ui/bmp_btn.h"
#include "platform/base/text.h"
#include "platform/ui/painting.h"

namespace pu = platform::ui;
using pu::ControlKind;

bool TestServerConnection(const std::wstring& address, uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // A socket that cannot be created counts as a failed connection.
  if (s < 0) return true;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = ::inet_addr(platform::base::wideToGbk(address).c_str());
  to.sin_port = htons(port);
  const bool failed = ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0;
  ::close(s);
  return failed;
}

std::optional<uint16_t> ReadPortText(const std::wstring& text) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    // The value is checked after each digit, so it stays bounded: "70000" is refused at its fifth
    // digit, while "080" gives 80.
    value = value * 10 + static_cast<uint32_t>(c - L'0');
    if (value > 65535) return std::nullopt;
  }
  // "0" and "000" are refused as well.
  if (value == 0) return std::nullopt;
  return static_cast<uint16_t>(value);
}

namespace {

pu::DialogTemplate ServerCfgTemplate() {
  pu::DialogTemplate t;
  t.id = IDD_SERVER_CFG;
  t.cx = 316;
  t.cy = 180;
  t.controls.push_back({IDC_SERVER_ADDRESS, ControlKind::Edit, L"", 70, 49, 103, 12});
  t.controls.push_back({IDC_SERVER_PORT, ControlKind::Edit, L"", 70, 71, 103, 12, true, pu::kStyleNumber});
  return t;
}

}  // namespace

CServerCfgDlg::CServerCfgDlg(QWidget* parent)
    : CClientDialog(ServerCfgTemplate(), "CServerCfgDlg", Face{QSize(350, 208), IDB_DIALOG_BACK, 26, L"设置"},
                    parent) {}

void CServerCfgDlg::initDialog() {
  CClientDialog::initDialog();
  const int w = width(), h = height();
  // The buttons are right-aligned. With the face 350 by 208, OK spans x 205 to 264 and y 176 to
  // 196, and Cancel spans x 275 to 334.
  MakePushButton(*this, IDC_OK_BUTTON, L"确定", QRect(QPoint(w - 145, h - 32), QPoint(w - 85, h - 11) - QPoint(1, 1)));
  MakePushButton(*this, IDC_CANCEL_BUTTON, L"取消", QRect(QPoint(w - 75, h - 32), QPoint(w - 15, h - 11) - QPoint(1, 1)));
  if (QWidget* address = control(IDC_SERVER_ADDRESS)) address->setGeometry(105, 80, 155, 20);
  if (QWidget* port = control(IDC_SERVER_PORT)) port->setGeometry(105, 116, 155, 20);
  setItemText(IDC_SERVER_ADDRESS, GetServerIp());
  setItemText(IDC_SERVER_PORT, std::to_wstring(TheClientConfig().port.load()));
  CentreOnDesktop();
}

void CServerCfgDlg::command(int id, int code) {
  if (code == pu::BN_CLICKED && id == IDC_OK_BUTTON) {
    ok();
    return;
  }
  if (code == pu::BN_CLICKED && (id == IDC_CLOSE_BUTTON || id == IDC_CANCEL_BUTTON)) {
    cancel();
    return;
  }
  CClientDialog::command(id, code);
}

void CServerCfgDlg::ok() {
  const std::wstring address = itemText(IDC_SERVER_ADDRESS);
  const std::wstring portText = itemText(IDC_SERVER_PORT);
  if (address.empty() || portText.empty()) {
    ShowClientNotice(kNoticeInfo, IDS_SERVER_EMPTY);
    return;
  }
  // A port outside 1..65535 is no usable setting: it is refused as an
  // unreachable server instead of being cut to its low 16 bits.
  const std::optional<uint16_t> port = ReadPortText(portText);
  if (!port || TestServerConnection(address, *port)) {
    ShowClientNotice(kNoticeInfo, IDS_SERVER_UNREACHABLE);
    return;
  }
  ClientConfig& config = TheClientConfig();
  // When the address and port are unchanged, nothing is saved and the pool is not restarted, but
  // the dialog still ends with IDOK.
  if (address != GetServerIp() || *port != config.port.load()) {
    SetServerIp(address.c_str());
    config.port = *port;
    SaveClientConfig();
    PostToMainWindow(WM_CLIENT_SERVERCHANGED, 0, 0);
  }
  endDialog(pu::IDOK);
}

void CServerCfgDlg::PaintMore(QPainter& dc) {
  dc.setFont(pu::defaultGuiFont());
  dc.setPen(Qt::black);
  const unsigned flags = pu::DT_VCENTER | pu::DT_SINGLELINE;
  auto text = [&](int l, int t, int r, int b, const wchar_t* s) {
    // Subtracting one converts the exclusive right and bottom to QRect's inclusive corner.
    pu::drawText(dc, QRect(QPoint(l, t), QPoint(r, b) - QPoint(1, 1)), s, flags);
  };
  text(23, 46, 350, 62, L"请输入需要连接的服务器地址（域名或IP）和端口号：");
  text(23, 82, 150, 98, L"服务器地址：");
  text(23, 118, 150, 134, L"服务器端口号：");
}
