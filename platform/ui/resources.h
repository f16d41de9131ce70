// Resources by id: the bitmaps and cursors that a module of the system keeps
// in its resources. A module registers its own art under its own ids (the
// pixel sizes of the originals); the code asks for them by module and id
// (LoadBitmap, LoadCursor).
#pragma once
#include <functional>
#include <optional>
#include <string_view>

#include <QCursor>
#include <QImage>

namespace platform::ui {

using BitmapMaker = std::function<QImage()>;

// Registers a bitmap; the maker runs once, at the first load.
void registerBitmap(std::string_view module, int id, BitmapMaker maker);
// LoadBitmap: a copy of the bitmap (RGB32), or a null image when the module
// has no bitmap of that id.
QImage loadBitmap(std::string_view module, int id);
bool hasBitmap(std::string_view module, int id);

void registerCursor(std::string_view module, int id, Qt::CursorShape shape);
// LoadCursor: nothing when the module has no cursor of that id.
std::optional<QCursor> loadCursor(std::string_view module, int id);

}  // namespace platform::ui
