/*
 * Finds the IDR_WAITING_GIF data of the given type among the dialog resources and loads its bytes
 * into the control; missing or empty data gives false.
 */
#include "client/partdesk/app/picture_ex.h"

#include "client/partdesk/app/dialog_resources.h"
#include "platform/ui/resources.h"

bool CPictureEx::LoadGifResource(std::string_view type) {
  RegisterDialogResources();
  const std::optional<std::string_view> data = platform::ui::findData(kDialogModule, type, IDR_WAITING_GIF);
  if (!data || data->empty()) return false;
  return LoadPictureData(data->data(), static_cast<uint32_t>(data->size()));
}
