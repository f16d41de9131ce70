// Dialog templates as data: what a dialog resource of the system holds.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/dialog_units.h"

namespace platform::ui {

enum class ControlKind {
  Static,         // static text
  Frame,          // static frame or picture place
  PushButton,
  DefPushButton,
  Edit,
  CheckBox,       // auto check box
  RadioButton,    // auto radio button
  GroupBox,
  ComboBox,       // drop-down (editable)
  DropList,       // drop-down list (not editable)
  ListBox,
  ListView,       // report list control (ListCtrl, LVS_REPORT)
  Custom,         // a place for a control of the system's own class
};

// Extra styles of a control.
constexpr unsigned kStyleGroup = 0x1;      // WS_GROUP: first of a radio group
constexpr unsigned kStyleReadOnly = 0x2;   // ES_READONLY
constexpr unsigned kStyleMultiLine = 0x4;  // ES_MULTILINE
constexpr unsigned kStylePassword = 0x8;   // ES_PASSWORD
constexpr unsigned kStyleDisabled = 0x10;  // WS_DISABLED
constexpr unsigned kStyleNotify = 0x20;    // SS_NOTIFY
constexpr unsigned kStyleSingleSel = 0x40;   // LVS_SINGLESEL of a list view
constexpr unsigned kStyleEditLabels = 0x80;  // LVS_EDITLABELS of a list view
constexpr unsigned kStyleNumber = 0x100;     // ES_NUMBER: an edit that takes digits only

struct ControlTemplate {
  int id = -1;
  ControlKind kind = ControlKind::Static;
  std::wstring text;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  bool visible = true;
  unsigned style = 0;
};

struct DialogTemplate {
  int id = 0;
  std::wstring caption;
  int cx = 0, cy = 0;  // dialog units
  DialogFont font;
  bool frameless = true;  // a pop-up without caption or border
  std::vector<ControlTemplate> controls;
};

}  // namespace platform::ui
