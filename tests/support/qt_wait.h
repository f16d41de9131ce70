// Waiting in GUI tests: processes the GUI thread's events until a condition
// holds or the time is up.
#pragma once
#include <QElapsedTimer>

#include "platform/win/gui_thread.h"

namespace kvxtest {

template <class Pred>
bool pumpUntil(Pred pred, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > timeoutMs) return false;
    platform::win::pumpEvents(1);
  }
  return true;
}

}  // namespace kvxtest
