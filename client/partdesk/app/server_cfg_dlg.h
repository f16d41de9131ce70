// CServerCfgDlg: the server settings dialog (template 140). It accepts an
// address and port only when a TCP connection to them succeeds, stores them
// and tells the main window to restart its task pool.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "client/partdesk/app/client_dialog.h"

inline constexpr int IDD_SERVER_CFG = 140;
inline constexpr int IDC_SERVER_ADDRESS = 1020;
inline constexpr int IDC_SERVER_PORT = 1021;

// False when a TCP connection to the dotted IPv4 address and port could be
// made, true when it failed (a host name never passes).
bool TestServerConnection(const std::wstring& address, uint16_t port);
// The port of the port field: decimal digits for 1 to 65535, else nothing (a
// longer number is refused rather than cut to 16 bits).
std::optional<uint16_t> ReadPortText(const std::wstring& text);

class CServerCfgDlg : public CClientDialog {
 public:
  explicit CServerCfgDlg(QWidget* parent = nullptr);

 protected:
  void initDialog() override;
  void command(int id, int code) override;
  void ok() override;
  void PaintMore(QPainter& dc) override;
};
