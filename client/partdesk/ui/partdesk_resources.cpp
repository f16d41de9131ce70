/*
 * Exposes the skin archive compiled into the program as bytes and registers it, with the hand
 * cursor, in platform/ui's resource registry under the partdesk module.
 */
#include "client/partdesk/ui/partdesk_resources.h"

#include <mutex>
#include <string>

#include "client/partdesk/ui/skin_host.h"
#include "platform/ui/resources.h"

// The archive made at build time from client/partdesk/skin.
extern const unsigned char kPartdeskSkinArchive[];
extern const unsigned long kPartdeskSkinArchiveSize;

std::string_view SkinArchiveBytes() {
  return std::string_view(reinterpret_cast<const char*>(kPartdeskSkinArchive), kPartdeskSkinArchiveSize);
}

void RegisterPartdeskResources() {
  static std::once_flag once;
  // call_once makes repeated or concurrent calls register nothing more; the data entry is a
  // function that copies the archive each time it is asked for.
  std::call_once(once, [] {
    platform::ui::registerData(kPartdeskModule, kSkinResourceType, kSkinResourceId,
                               [] { return std::string(SkinArchiveBytes()); });
    platform::ui::registerCursor(kPartdeskModule, IDC_BUTTON_HAND, Qt::PointingHandCursor);
  });
}
