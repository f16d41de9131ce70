// The settings dialog when encrypting its edit back fails (memory short for
// the cipher's chunk buffer): the save is a failure, the dialog stays open,
// the encrypted file is unchanged and the edited working copy is kept.
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "cad/insertui/setting_dlg.h"
#include "cad/insertui/setting_exports.h"
#include "dialog_test_fixture.h"
#include "platform/base/files.h"
#include "platform/ui/scripted_user.h"

namespace pb = platform::base;
namespace pu = platform::ui;

namespace {

// The cipher works in chunks of 133120 bytes. While armed, that many
// chunk-sized allocations go through and the next one fails.
constexpr std::size_t kChunk = 133120;
int g_chunksLeft = -1;  // negative: never fail

void* allocate(std::size_t size) {
  if (size == kChunk && g_chunksLeft >= 0 && g_chunksLeft-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* allocateNoThrow(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using SettingEncryptionTest = insertui_test::DialogTest;

TEST_F(SettingEncryptionTest, AFailedEncryptionIsAFailedSaveThatKeepsTheEditedCopy) {
  WriteUserSet("CustomLocal", L"D:\\旧");
  const std::string before = Bytes(UserSetPath());
  const std::wstring copy = CacheDir() + L"\\CatiaUserSet_UnEnc";
  bool stayedOpen = false, dirtyAfterApply = false;
  insertui_test::WhenShown<insertui::CSettingDlg>([&](insertui::CSettingDlg& dialog) {
    pu::ScriptedUser::apply(dialog, pu::DialogAction::pickRadio(insertui::IDC_SAVE_LOCAL_ASSEMBLY));
    g_chunksLeft = 1;  // the decryption's buffer, then the encryption's fails
    insertui_test::Press(dialog, insertui::IDC_SETTING_APPLY);
    dirtyAfterApply = dialog.IsDirty();
    g_chunksLeft = 1;
    insertui_test::Press(dialog, insertui::IDC_SETTING_OK);
    g_chunksLeft = -1;
    stayedOpen = dialog.isVisible();
    insertui_test::Press(dialog, insertui::IDC_SETTING_CANCEL);
  });
  EXPECT_EQ(1, CommonFristSetting(UserSetAnsi().c_str(), BomAnsi().c_str(), 6, "", "", "", ""));
  EXPECT_TRUE(dirtyAfterApply);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(before, Bytes(UserSetPath()));
  EXPECT_TRUE(pu::ScriptedUser::messageBoxes().empty());
  // The edit survives in the working copy.
  const std::string kept = Bytes(copy);
  EXPECT_NE(std::string::npos, kept.find("<SaveType>LocalAssembly</SaveType>")) << kept;
}
