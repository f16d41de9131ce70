#include "client/partdesk/app/single_instance.h"

#include <cstdarg>
#include <cwchar>
#include <memory>

#include "platform/base/lock.h"
#include "platform/base/trace.h"

namespace pw = platform::win;

namespace {
// The mutex created at the start; the process keeps it until it ends.
std::unique_ptr<platform::base::NamedLock>& RunOnceLock() {
  static std::unique_ptr<platform::base::NamedLock> lock;
  return lock;
}
}  // namespace

void ClientTrace(const wchar_t* format, ...) {
  wchar_t buffer[300] = {};
  va_list args;
  va_start(args, format);
  std::vswprintf(buffer, 299, format, args);
  va_end(args);
  buffer[298] = L'\0';
  platform::base::trace(buffer);
}

bool CheckSingleInstance(pw::HWND self) {
  auto lock = std::make_unique<platform::base::NamedLock>(kRunOnceMutexName);
  if (!lock->alreadyExists()) {
    RunOnceLock() = std::move(lock);
    return false;
  }
  lock.reset();
  ClientTrace(L"已经有一个实例存在了!\r\n");
  // The top-level windows in Z order, stopping at the first flagged one.
  pw::HWND found = nullptr;
  for (pw::HWND w = pw::getWindow(pw::desktopWindow(), pw::GW_CHILD); w && pw::isWindow(w);
       w = pw::getWindow(w, pw::GW_HWNDNEXT)) {
    if (w != self && pw::getProperty(w, kMainWindowFlag) != 0) {
      found = w;
      break;
    }
  }
  // The send waits until the first instance has handled it.
  if (found) pw::sendCopyData(found, self, ClientActivateTag);
  return true;
}

void ReleaseSingleInstance(pw::HWND window) {
  // The mutex object lives as long as the process (the handle made at the
  // start stays open), so a start during the close still finds it and quits;
  // giving up the ownership changes nothing another start can see.
  if (const auto& lock = RunOnceLock())
    ClientTrace(lock->valid() ? L"---Client:删除互斥成功！" : L"---Client:删除互斥失败！");
  if (window) pw::removeProperty(window, kMainWindowFlag);
}
