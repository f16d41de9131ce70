// Resources by id: the bitmaps and cursors that a module of the system keeps
// in its resources. A module registers its own art under its own ids (the
// pixel sizes of the originals); the code asks for them by module and id
// (LoadBitmap, LoadCursor).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QCursor>
#include <QImage>
#include "platform/ui/platformui_export.h"

namespace platform::ui {

using BitmapMaker = std::function<QImage()>;

// Registers a bitmap; the maker runs once, at the first load.
PLATFORMUI_API void registerBitmap(std::string_view module, int id, BitmapMaker maker);
// LoadBitmap: a copy of the bitmap (RGB32), or a null image when the module
// has no bitmap of that id.
PLATFORMUI_API QImage loadBitmap(std::string_view module, int id);
PLATFORMUI_API bool hasBitmap(std::string_view module, int id);

PLATFORMUI_API void registerCursor(std::string_view module, int id, Qt::CursorShape shape);
// LoadCursor: nothing when the module has no cursor of that id.
PLATFORMUI_API std::optional<QCursor> loadCursor(std::string_view module, int id);

// Resources of a named type ("ZIPRES", "GIF", ...) as raw bytes
// (FindResource, LoadResource, SizeofResource). Type names are matched
// without regard to case. The maker runs once, at the first find.
using DataMaker = std::function<std::string()>;
PLATFORMUI_API void registerData(std::string_view module, std::string_view type, int id, DataMaker maker);
// The bytes, or nothing when the module has no such resource. The bytes stay
// valid for the life of the process (as a loaded resource does).
PLATFORMUI_API std::optional<std::string_view> findData(std::string_view module, std::string_view type, int id);

}  // namespace platform::ui
