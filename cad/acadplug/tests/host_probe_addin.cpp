// A test add-in (not shipped) that carries acadplug's insertion code into
// the host program: on load it makes a hidden window with the property
// "KvxAcadplugProbe"; a WM_COPYDATA to it holds one insert request as JSON
//   {"kind": 1, "path": "D:\\p.sat", "insertType": 0, "createType": 1, "drawingKind": 0}
// which it runs through CInsertViewBlock on the host's GUI thread, answering 1.
#include <string>

#include <nlohmann/json.hpp>

#include "cad/acadplug/insert_view_block.h"
#include "platform/base/kvx_export.h"
#include "platform/base/text.h"
#include "platform/cad/acad/acrx.h"
#include "platform/win/window.h"

namespace pw = platform::win;

namespace {

pw::HWND g_window = nullptr;

pw::LRESULT runRequest(const pw::COPYDATASTRUCT* data) {
  if (!data) return 0;
  nlohmann::json request =
      nlohmann::json::parse(std::string(static_cast<const char*>(data->lpData), data->cbData), nullptr, false);
  if (!request.is_object()) return 0;
  CInsertViewBlock insert(request.value("kind", 1), platform::base::utf8ToWide(request.value("path", "")));
  insert.InSertType = request.value("insertType", 0);
  insert.CreateType = request.value("createType", 0);
  insert.drawingKind = request.value("drawingKind", 0);
  insert.Run();
  return 1;
}

}  // namespace

extern "C" KVX_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message, void*) {
  if (message == AcRx::kInitAppMsg) {
    g_window = pw::createWindow([](pw::HWND window, pw::UINT msg, pw::WPARAM wParam, pw::LPARAM lParam) {
      if (msg == pw::WM_COPYDATA) return runRequest(reinterpret_cast<const pw::COPYDATASTRUCT*>(lParam));
      return pw::defaultWindowProc(window, msg, wParam, lParam);
    });
    pw::setProperty(g_window, L"KvxAcadplugProbe", 1);
  } else if (message == AcRx::kUnloadAppMsg) {
    if (g_window) pw::destroyWindow(g_window);
    g_window = nullptr;
  }
  return AcRx::kRetOK;
}
