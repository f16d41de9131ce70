// CMyCug: the naming-mode grid of the settings dialog's second page. One row
// per naming mode under the heading row, eight columns (number, prefix,
// separator 1, field 1, separator 2, field 2, separator 3, suffix). The grid
// owns the list of modes: edits go to it and the writer reads it. The number
// column, the first field of the three default modes and the second field of
// the first two cannot be edited.
#pragma once
#include <string>
#include <vector>

#include "cad/clientcfg/user_settings.h"
#include "platform/ui/grid_base.h"

namespace insertui {

using clientcfg::NamingMode;

// Posted to the grid's parent when a cell's text changed: wParam row,
// lParam column.
inline constexpr unsigned WM_NAMING_CELL_CHANGED = 0x4D7;
// The grid's window id (nothing addresses the grid by it but the scripted
// user of the tests).
inline constexpr int IDC_NAMING_GRID = 16050;

class CMyCug : public platform::ui::GridBase {
 public:
  using GridBase::GridBase;

  std::vector<NamingMode>& Modes() { return m_modes; }
  const std::vector<NamingMode>& Modes() const { return m_modes; }

  // Appends a mode with seven empty texts, lays the grid out and shows it.
  void AddMode();
  // Removes the last mode when there is one, lays the grid out and shows it.
  void DeleteLastMode();
  // Lays the grid out from the mode list (the setup notification); the grid
  // stays hidden until the page or a mode command shows it.
  void Layout() { OnSetup(); }

  // Column 0 and left of it, column 3 in rows 0 to 2, column 5 in rows 0 and 1.
  static bool IsLockedCell(int col, long row);

 protected:
  void OnSetup() override;
  void OnDClicked(int col, long row, QRect* rect, QPoint* point, bool processed) override;
  int OnEditFinish(int col, long row, QWidget* edit, const std::wstring& string, bool cancelFlag) override;

 private:
  void FillRows();

  std::vector<NamingMode> m_modes;
};

}  // namespace insertui
