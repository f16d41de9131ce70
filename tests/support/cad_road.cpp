/*
 * Builds the CAD road's temporary world and the fixture helpers that run inside it. CadRoad's
 * constructor makes the folders and points the environment variables into them through ScopedEnv
 * objects, which it holds until the destructor pops them. Only after that does it ask clientcfg
 * for the settings and cache folders and create them. Settings files pass through writeContainer
 * and readContainer, which encrypt or decrypt by way of a temporary plain file beside the target.
 * RoadFixture's SetUp and TearDown bracket each test: the clock is scaled, shell-open records are
 * cleared, and the scripted user is reset, with its dialog answers queued before the road runs.
 */
#include "tests/support/cad_road.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/naming_form.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/insertui/insert_dlg.h"
#include "cad/insertui/setting_dlg.h"
#include "crypto/cipherold/myaes.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"
#include "platform/ui/scripted_user.h"
#include "platform/win/window.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pu = platform::ui;

namespace kvxtest {

CadRoad::CadRoad() {
  for (const char* folder : {"appdata", "common", "temp", "run"})
    std::filesystem::create_directories(root_.path() / folder);
  // The runtime folder's permissions are replaced, not added to, so only the owner can read, write
  // or enter it.
  std::filesystem::permissions(root_.path() / "run", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  const std::pair<const char*, const char*> variables[] = {{"KVX_APPDATA", "appdata"},
                                                           {"KVX_COMMON_APPDATA", "common"},
                                                           {"KVX_TEMP", "temp"},
                                                           {"KVX_RUNTIME_DIR", "run"}};
  // The variables are pushed in order; the destructor pops from the back, so the last variable set
  // is the first restored.
  for (const auto& [name, folder] : variables)
    environment_.push_back(std::make_unique<ScopedEnv>(name, (root_.path() / folder).string()));
  environment_.push_back(std::make_unique<ScopedEnv>("KVX_SETTINGS_FILE", (root_.path() / "settings").string()));
  environment_.push_back(
      std::make_unique<ScopedEnv>("KVX_REGISTRY_FILE", (root_.path() / "registry.json").string()));
  // This must come after every ScopedEnv above, because the folders are asked of clientcfg rather
  // than built from root_.
  pb::createFolderTree(settingsFolder());
  pb::createFolderTree(cacheFolder());
}

// The environment goes back in reverse order of setting.
CadRoad::~CadRoad() {
  while (!environment_.empty()) environment_.pop_back();
}

// The folder is asked of clientcfg anew on each call, not cached in the road.
std::wstring CadRoad::settingsFolder() const {
  std::wstring folder;
  clientcfg::GetCadClientCfgDir(folder);
  return folder;
}

std::wstring CadRoad::cacheFolder() const {
  std::wstring folder;
  clientcfg::GetCacheDir(folder);
  return folder;
}

// A backslash joins the parts because the folder is in Windows form;
// settingsFile(L"IstCADInfo.xml") is the folder, a backslash, then that name.
std::wstring CadRoad::settingsFile(const std::wstring& name) const { return settingsFolder() + L"\\" + name; }

void CadRoad::writeInsertJob(const clientcfg::CadInsertInfo& job) const {
  // A false result from WriteInsertJob becomes an exception, so the test stops at the write
  // instead of running against a missing job.
  if (!clientcfg::WriteInsertJob(job)) throw std::runtime_error("cannot write the insert job");
}

void CadRoad::writeSettingsFile(const std::wstring& name, const std::string& utf8Xml) const {
  // The UTF-8 XML is converted to GBK before encryption, and readSettingsFile undoes both steps,
  // so a round trip gives back the same UTF-8 text.
  writeContainer(settingsFile(name), pb::utf8ToGbk(utf8Xml));
}

std::string CadRoad::readSettingsFile(const std::wstring& name) const {
  return pb::gbkToUtf8(readContainer(settingsFile(name)));
}

// Pairs are appended, never replaced, and the whole file is rewritten on each call;
// setSetting("a","1") then setSetting("a","2") leaves "a=1\na=2\n".
void CadRoad::setSetting(const std::string& key, const std::string& value) {
  settings_.emplace_back(key, value);
  std::ofstream out(root_.path() / "settings", std::ios::trunc);
  for (const auto& [k, v] : settings_) out << k << "=" << v << "\n";
}

std::optional<int> CadRoad::runCatalogue(const std::vector<std::string>& options,
                                         const std::vector<std::string>& more) const {
  const fs::path root = root_.path();
  // The fixed arguments come first, then `options`, then `more`, so a case's own arguments always
  // come last on the command line.
  std::vector<std::string> arguments{"--work", root.string(), "--pictures", (root / "pictures").string(), "--state",
                                     (root / "state.json").string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), more.begin(), more.end());
  // The road's folders come with this process's environment.
  ChildProcess program(binPath("catalogue"), arguments,
                       {.environment = {{"XDG_RUNTIME_DIR", (root / "run").string()},
                                        {"KVX_SCRIPTED_USER", ""},
                                        {"QT_QPA_PLATFORM", "offscreen"}},
                        .outputFile = (root / "out.txt").string(),
                        .errorFile = (root / "err.txt").string()});
  return program.wait(120000);
}

std::vector<std::string> CadRoad::pictures() const {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code overload turns a missing "pictures" folder into an empty list instead of an
  // exception; sorting removes any dependence on directory order.
  for (const auto& entry : fs::directory_iterator(root_.path() / "pictures", ec))
    out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string CadRoad::text(const std::string& name) const { return readTextFile((root_.path() / name).string()); }

// One window is created and destroyed at once; only its creation counts. ASSERT_TRUE returns from
// this void function when no window was made.
void CadRoad::RegisterWindowsOutsideRoads() {
  platform::win::OwnedWindow first(platform::win::defaultWindowProc);
  ASSERT_TRUE(first.get());
}

// The plain bytes go to path + ".plain" and are encrypted into `path` under the settings password.
// The plain file is deleted before rc is checked, so it is removed even when encryption fails.
void CadRoad::writeContainer(const std::wstring& path, const std::string& plainBytes) {
  const std::wstring plain = path + L".plain";
  if (!pb::writeFileAtomically(plain, plainBytes)) throw std::runtime_error("cannot write " + pb::wideToUtf8(plain));
  MyAES aes;
  const int rc = aes.encFileW(plain.c_str(), path.c_str(), pb::settingsPasswordW().c_str());
  pb::deleteFile(plain);
  if (rc != 0) throw std::runtime_error("cannot encrypt " + pb::wideToUtf8(path));
}

// Decrypts into path + ".check", reads that file and deletes it before checking rc. When rc is
// nonzero, whatever was read is discarded with the exception.
std::string CadRoad::readContainer(const std::wstring& path) {
  const std::wstring plain = path + L".check";
  MyAES aes;
  const int rc = aes.decFileW(path.c_str(), plain.c_str(), pb::settingsPasswordW().c_str());
  std::string bytes;
  pb::readFile(plain, bytes);
  pb::deleteFile(plain);
  if (rc != 0) throw std::runtime_error("cannot decrypt " + pb::wideToUtf8(path));
  return bytes;
}

void RoadFixture::SetUp() {
  for (const fs::path& p : {downloads(), assemblies()}) fs::create_directories(p);
  // The scale of 0.01 is the fast clock; TearDown sets it back to 1.
  pb::setClockScale(0.01);
  pb::clearShellOpenRecords();
  pu::ScriptedUser::reset();
  pu::ScriptedUser::activate();
  // After the reset, four CWaitDlg answers are queued, each ending its dialog with 1, so up to
  // four message hints close without a test's own answers.
  pu::ScriptedUser::setDialogTimeout(3000);
  // Message hints end when the user closes them.
  for (int i = 0; i < 4; ++i) pu::ScriptedUser::answerDialog({0, "CWaitDlg", {pu::DialogAction::end(1)}});
}

// Undoes SetUp's global state; the download and assembly folders stay until the road's TempDir
// goes.
void RoadFixture::TearDown() {
  pu::ScriptedUser::reset();
  pb::clearShellOpenRecords();
  pb::setClockScale(1);
}

std::wstring RoadFixture::Win(const fs::path& host) { return pb::fromHostPath(host.string()); }

fs::path RoadFixture::Download(const std::string& sample, const std::string& as) const {
  // An empty `as` keeps the sample's own file name; overwrite_existing lets a test download to the
  // same name twice.
  const fs::path target = downloads() / (as.empty() ? sample : as);
  fs::copy_file(sourcePath("tools/catalogue/samples/" + sample), target, fs::copy_options::overwrite_existing);
  return target;
}

// Position 0 picks the open-alone radio, and n > 0 picks IDC_FIRST_TARGET_RADIO + n - 1, so
// position 3 gives IDC_FIRST_TARGET_RADIO + 2. The confirm button is pressed after the pick.
void RoadFixture::ChooseTarget(int position) {
  pu::ScriptedUser::answerDialog(
      {insertui::IDD_INSERT_DLG, "CInsertDlg",
       {pu::DialogAction::pickRadio(position == 0 ? insertui::IDC_INSERT_OPEN_ALONE
                                                  : insertui::IDC_FIRST_TARGET_RADIO + position - 1),
        pu::DialogAction::press(insertui::IDC_INSERT_CONFIRM)}});
}

// The settings button is pressed before the target is picked, so the setting dialog's answer is
// queued second. The click at y 45 falls within 30 to 59, which is the second strip item.
void RoadFixture::ChooseTargetAfterPickingMode(int position, int modeIndex) {
  pu::ScriptedUser::answerDialog({insertui::IDD_INSERT_DLG,
                                  "CInsertDlg",
                                  {pu::DialogAction::press(insertui::IDC_INSERT_SETTING_BTN),
                                   pu::DialogAction::pickRadio(position == 0 ? insertui::IDC_INSERT_OPEN_ALONE
                                                                             : insertui::IDC_FIRST_TARGET_RADIO +
                                                                                   position - 1),
                                   pu::DialogAction::press(insertui::IDC_INSERT_CONFIRM)}});
  // The naming page is the second item of the page strip, whose items are
  // 30 pixels high.
  pu::ScriptedUser::answerDialog({insertui::IDD_SETTING_DLG,
                                  "CSettingDlg",
                                  {pu::DialogAction::clickAt(insertui::IDC_PAGE_STRIP, 58, 45),
                                   pu::DialogAction::dropDown(insertui::IDC_MODE_COMBO, modeIndex),
                                   pu::DialogAction::press(insertui::IDC_SETTING_OK)}});
}

// `base` is taken by value, so the caller's object is untouched. Only these nine fields are
// overwritten, and the download path is turned into Windows form by Win.
clientcfg::CadInsertInfo RoadFixture::Job(const CataloguePart& part, const wchar_t* cadName, const fs::path& download,
                                          const wchar_t* program, const wchar_t* progId,
                                          clientcfg::CadInsertInfo base) {
  base.CADName = cadName;
  base.DownPath = Win(download);
  base.ExeIndex = program;
  base.ProgID = progId;
  base.PartID = part.partId;
  base.PartName = part.partName;
  base.ConfigName = part.configName;
  base.StandardCode = part.standardCode;
  base.Mark = part.mark;
  return base;
}

// Order matters: FixedTextNaming takes index 3, the case whose chooseNumber is 4.
std::vector<RoadFixture::NamingCase> RoadFixture::NamingCases() {
  return {{"never confirmed", 2, L"", kHexNut, "GB6170_M8", L"GB70_M8x20", L"GB6170_M8"},
          {"confirmed for the first part", 2, L"GB70_M8x20", kHexNut, "GB6170_M8", L"GB70_M8x20", L"GB6170_M8"},
          {"a part without the mode's texts", 2, L"GB70_M8x20", kBarePart, "pin", L"GB70_M8x20", L"pin"},
          {"a mode of fixed texts", 4, L"A-XYZ", kHexNut, "GB6170_M8", L"A-XYZ", L"GB6170_M8"},
          {"a stored name and no mode", 0, L"Mine", kHexNut, "GB6170_M8", L"Mine", L"GB6170_M8"}};
}

std::vector<RoadFixture::SharedFolderCase> RoadFixture::SharedFolderCases() {
  return {{"another user's part", InFolder::AnotherPart},
          {"a file of unknown content", InFolder::Unknown},
          {"this part, settings reset since", InFolder::ThisPart},
          {"a folder at the name", InFolder::Folder}};
}

// Only the Folder case acts here, creating the folder and one file, notes.txt, inside it; the
// other cases leave the placing to the callbacks.
void RoadFixture::PlaceBefore(const SharedFolderCase& c, const std::filesystem::path& named, const Insertion& insert,
                              const std::function<void()>& unknown) {
  switch (c.before) {
    case InFolder::AnotherPart: insert(kCapScrew, "GB70_M8x20"); break;
    case InFolder::Unknown: unknown(); break;
    case InFolder::ThisPart: insert(kHexNut, "GB6170_M8"); break;
    case InFolder::Folder:
      std::filesystem::create_directories(named);
      std::ofstream(named / "notes.txt") << "a colleague's notes";
      break;
  }
}

// symlink_status means a symlink to a folder is read as a file, not walked. Each entry is its
// relative path, a newline, then its bytes or "(folder)", sorted, under a leading "(folder)\n". A
// folder holding notes.txt with "hi" gives "(folder)\nnotes.txt\nhi\n".
std::string RoadFixture::Snapshot(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(path, error))) return readTextFile(path.string());
  std::vector<std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error))
    entries.push_back(fs::relative(entry.path(), path).string() + "\n" +
                      (entry.is_regular_file() ? readTextFile(entry.path().string()) : std::string("(folder)")));
  std::sort(entries.begin(), entries.end());
  std::string all = "(folder)\n";
  for (const std::string& entry : entries) all += entry + "\n";
  return all;
}

// Extensions are compared without regard to case after widening, so ".STP" matches ".stp"; a
// missing folder yields an empty list.
std::vector<std::string> RoadFixture::FilesOfExtension(const std::filesystem::path& folder,
                                                       const std::string& extension) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (pb::compareNoCase(pb::utf8ToWide(entry.path().extension().string()), pb::utf8ToWide(extension)) == 0)
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An empty fileName returns before the file is touched. For mode 4 the fixed-text mode is appended
// to the modes read back before WriteNamingModes, so the chosen number exists in the list written
// back.
void RoadFixture::StoreNaming(const std::wstring& userSetPath, int cadType, const NamingCase& c) {
  if (c.fileName.empty()) return;
  const bool stored = clientcfg::ChangeEncryptedFile(userSetPath, [&](const char* plain) {
    clientcfg::CadUserSettings settings;
    clientcfg::ReadUserSettings(plain, settings, cadType);
    if (c.chooseNumber == 4) settings.NamingModes.push_back({4, L"A", L"-", L"X", L"", L"Y", L"", L"Z"});
    return clientcfg::WriteNamingModes(plain, cadType, settings.NamingModes, c.chooseNumber, c.fileName);
  });
  if (!stored) throw std::runtime_error("cannot store the naming");
}

// rfind(prefix, 0) == 0 tests for a prefix only; an empty prefix keeps every call, in the log's
// order.
std::vector<std::string> RoadFixture::StartingWith(const std::vector<std::string>& calls, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

// The class names are returned in the order ScriptedUser reports its dialogs.
std::vector<std::string> RoadFixture::DialogClasses() {
  std::vector<std::string> out;
  for (const auto& d : pu::ScriptedUser::dialogs()) out.push_back(d.className);
  return out;
}

std::vector<std::wstring> RoadFixture::MessageTexts() {
  std::vector<std::wstring> out;
  for (const auto& m : pu::ScriptedUser::messageBoxes()) out.push_back(m.text);
  return out;
}

}  // namespace kvxtest
