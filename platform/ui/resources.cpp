#include "platform/ui/resources.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace platform::ui {
namespace {

struct BitmapEntry {
  BitmapMaker maker;
  QImage image;
  bool made = false;
};

struct Registry {
  std::mutex mutex;
  std::map<std::pair<std::string, int>, BitmapEntry> bitmaps;
  std::map<std::pair<std::string, int>, Qt::CursorShape> cursors;
};

Registry& registry() {
  static Registry r;
  return r;
}

// The system's own files that the code takes cursors from.
void registerSystemCursors(Registry& r) {
  // The hand of the help program, which the link controls borrow.
  r.cursors[{"winhlp32.exe", 106}] = Qt::PointingHandCursor;
}

Registry& loadedRegistry() {
  static std::once_flag once;
  Registry& r = registry();
  std::call_once(once, [&] {
    std::lock_guard lock(r.mutex);
    registerSystemCursors(r);
  });
  return r;
}

}  // namespace

void registerBitmap(std::string_view module, int id, BitmapMaker maker) {
  Registry& r = loadedRegistry();
  std::lock_guard lock(r.mutex);
  r.bitmaps[{std::string(module), id}] = BitmapEntry{std::move(maker), {}, false};
}

QImage loadBitmap(std::string_view module, int id) {
  Registry& r = loadedRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.bitmaps.find({std::string(module), id});
  if (it == r.bitmaps.end()) return {};
  BitmapEntry& e = it->second;
  if (!e.made) {
    e.image = e.maker ? e.maker().convertToFormat(QImage::Format_RGB32) : QImage();
    e.made = true;
  }
  QImage copy = e.image;
  copy.detach();
  return copy;
}

bool hasBitmap(std::string_view module, int id) {
  Registry& r = loadedRegistry();
  std::lock_guard lock(r.mutex);
  return r.bitmaps.count({std::string(module), id}) != 0;
}

void registerCursor(std::string_view module, int id, Qt::CursorShape shape) {
  Registry& r = loadedRegistry();
  std::lock_guard lock(r.mutex);
  r.cursors[{std::string(module), id}] = shape;
}

std::optional<QCursor> loadCursor(std::string_view module, int id) {
  Registry& r = loadedRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.cursors.find({std::string(module), id});
  if (it == r.cursors.end()) return std::nullopt;
  return QCursor(it->second);
}

}  // namespace platform::ui
