// insertui's resources: its bitmaps (drawn here at the sizes of the module's
// originals, under the same ids) and its cursor.
#pragma once
#include <optional>

#include <QCursor>
#include <QImage>

namespace insertui {

inline constexpr const char* kModule = "insertui";

// Bitmap ids.
enum BitmapId : int {
  IDB_INSERT_TITLE = 16003,      // 350 x 26
  IDB_CLOSE = 16005,             // 37 x 18
  IDB_CLOSE_HOVER = 16006,       // 37 x 18
  IDB_INSERT_BOTTOM = 16007,     // 350 x 46
  IDB_BUTTON_HOVER = 16008,      // 60 x 25
  IDB_BUTTON = 16009,            // 60 x 25
  IDB_SETTING_TITLE = 16010,     // 550 x 26
  IDB_PAGE_SELECTED = 16011,     // 117 x 30
  IDB_SETTING_BOTTOM = 16012,    // 550 x 47
  IDB_WIDE_BUTTON_HOVER = 16013, // 122 x 25
  IDB_WIDE_BUTTON = 16014,       // 122 x 25
  IDB_SMALL_BUTTON = 16015,      // 58 x 23
  IDB_SMALL_BUTTON_HOVER = 16016,// 58 x 23
  IDB_LEFT_PANEL = 16017,        // 118 x 247
  IDB_PAGE = 16018,              // 117 x 30
  IDB_HINT_TITLE = 16020,        // 350 x 26
  IDB_HINT_BOTTOM = 16021,       // 350 x 46
  IDB_OK_MARK = 16022,           // 34 x 37
  IDB_ERROR_MARK = 16023,        // 29 x 28
  IDB_MODE_BUTTON_HOVER = 16024, // 90 x 23
  IDB_MODE_BUTTON = 16025,       // 90 x 23
};

// Cursor ids.
inline constexpr int IDC_HAND = 16004;

// Registers the module's resources with the resource registry (once).
void RegisterResources();
// LoadBitmap / LoadCursor from insertui's resources.
QImage LoadBitmap(int id);
std::optional<QCursor> LoadCursor(int id);

}  // namespace insertui
