/*
 * Keeps process-wide tables of bitmaps, cursors and data resources, keyed by module and id.
 * Bitmaps and data are made lazily by their registered maker the first time they are asked for. A
 * single mutex guards every table, so a maker runs under it and must not call back into these
 * functions. The system cursors are added once, before the first use of any function.
 */
#include "platform/ui/resources.h"

#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <string>
#include <utility>

namespace platform::ui {
namespace {

// made stays true even when there is no maker, so a null image is cached as well.
struct BitmapEntry {
  BitmapMaker maker;
  QImage image;
  bool made = false;
};

struct DataEntry {
  DataMaker maker;
  // A string_view handed out by findData points into this string, so it is never replaced once
  // made.
  std::unique_ptr<std::string> bytes;  // stable address once made
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Data types are upper-cased in the key, so "gif" and "GIF" name the same resource.
struct Registry {
  std::mutex mutex;
  std::map<std::tuple<std::string, std::string, int>, DataEntry> data;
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
  // call_once makes the system cursors present before any register or load, whatever thread comes
  // first.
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
  // Replacing the entry resets made, so the next load runs the new maker.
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
  // The detached copy keeps callers from sharing or changing the cached pixels.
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
  // This also overwrites a system cursor registered under the same key.
  r.cursors[{std::string(module), id}] = shape;
}

std::optional<QCursor> loadCursor(std::string_view module, int id) {
  Registry& r = loadedRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.cursors.find({std::string(module), id});
  if (it == r.cursors.end()) return std::nullopt;
  return QCursor(it->second);
}

void registerData(std::string_view module, std::string_view type, int id, DataMaker maker) {
  Registry& r = loadedRegistry();
  std::lock_guard lock(r.mutex);
  // A resource once found keeps its bytes: a second registration under the
  // same key does not pull them from under a reader.
  DataEntry& e = r.data[{std::string(module), upper(type), id}];
  // Once bytes exist, a new maker is dropped and readers keep the old bytes.
  if (!e.bytes) e.maker = std::move(maker);
}

std::optional<std::string_view> findData(std::string_view module, std::string_view type, int id) {
  Registry& r = loadedRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.data.find({std::string(module), upper(type), id});
  if (it == r.data.end()) return std::nullopt;
  DataEntry& e = it->second;
  // The maker runs on the first find only; without a maker the resource is empty but still found.
  if (!e.bytes) e.bytes = std::make_unique<std::string>(e.maker ? e.maker() : std::string());
  return std::string_view(*e.bytes);
}

}  // namespace platform::ui
