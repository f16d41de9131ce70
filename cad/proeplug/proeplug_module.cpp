// The module Pro/ENGINEER loads in DLL mode: user_initialize makes the hidden
// window the catalogue side signals, user_terminate removes it.
#include <memory>
#include <string>

#include "cad/proeplug/hidden_proe_dialog.h"
#include "platform/base/kvx_export.h"
#include "platform/base/text.h"
#include "platform/cad/proe/protk.h"
#include "platform/ui/message_box.h"

#define PROEPLUG_API KVX_EXPORT

namespace {

std::unique_ptr<proeplug::CHiddenProEDialog>& HiddenDialog() {
  static std::unique_ptr<proeplug::CHiddenProEDialog> dialog;
  return dialog;
}

constexpr const wchar_t* kOldVersionText =
    L"Vantor零件库在低于Wildfire 3.0的版本上运行可能会出现功能不兼容的问题，\n"
    L"如想正常使用，建议您升级到含Wildfire 3.0以上的版本！";

}  // namespace

extern "C" PROEPLUG_API int user_initialize(int /*argc*/, char* /*argv*/[], char* version, char* /*build*/,
                                            wchar_t /*errorText*/[80]) {
  const std::string versionText = version ? version : "";
  proeplug::ProEVersionText() = platform::base::gbkToWide(versionText);
  if (proeplug::VersionNeedsWarning(versionText))
    platform::ui::messageBox(nullptr, kOldVersionText, L"Vantor零件库", platform::ui::MB_ICONWARNING);

  auto& dialog = HiddenDialog();
  if (!dialog) {
    dialog = std::make_unique<proeplug::CHiddenProEDialog>();
    if (dialog->Create()) platform::win::setProperty(dialog->GetSafeHwnd(), proeplug::kProEWindowProperty, 1);
  }

  // Pro/ENGINEER's own window comes to the front again.
  ProMdl model = nullptr;
  ProWindowId window = 0;
  if (ProMdlCurrentGet(&model) == kProOk && model && ProMdlWindowGet(model, &window) == kProOk)
    ProWindowActivate(window);
  return 0;
}

extern "C" PROEPLUG_API void user_terminate() {
  try {
    HiddenDialog().reset();
  } catch (...) {
  }
}
