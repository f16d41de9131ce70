/*
 * Holds partdesk's settings in process-wide state and moves them to and from the ini file through
 * the platform's profile functions. The texts live in one static Texts guarded by g_mutex and are
 * handed out only as copies, while the port and worker count sit in the atomics of ClientConfig.
 * Loading reads every text into a local Texts and assigns it under the lock in one step, so a
 * reader sees either all old texts or all new ones.
 */
#include "client/partdesk/core/client_config.h"

#include <mutex>

#include "client/partdesk/core/client_folders.h"
#include "platform/base/profile.h"

namespace pb = platform::base;

namespace {

constexpr uint16_t kDefaultPort = 80;
constexpr int32_t kDefaultWorkerCount = 5;

// Its member initialisers are the built-in defaults; a value-built Texts is what ResetClientConfig
// restores and what LoadClientConfig passes as the default of each key.
struct Texts {
  std::wstring serverIp = L"127.0.0.1";
  std::wstring name = L"partdesk";
  std::wstring version = L"V1.0.3";
  std::wstring date = L"2013年4月11日";
  std::wstring telephone = L"010-00000000    010-00000001";
  std::wstring email = L"support@example.com";
  std::wstring qq = L"10000    10001";
};

std::mutex g_mutex;
Texts& texts() {
  static Texts t;
  return t;
}

// Takes a pointer to a Texts member and returns a copy made under the lock, so the caller's string
// stays valid when another thread changes the setting.
std::wstring copyOf(const std::wstring Texts::*field) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return texts().*field;
}

// A text key read into a buffer of 128 characters: at most 127 are taken.
std::wstring readText(const wchar_t* section, const wchar_t* key, const std::wstring& def,
                      const std::wstring& file) {
  wchar_t buffer[128] = {};
  pb::getProfileString(section, key, def, buffer, 128, file);
  return buffer;
}

}  // namespace

ClientConfig& TheClientConfig() {
  static ClientConfig config;
  return config;
}

std::wstring ClientConfigPath() { return GetClientFolders().program + L"config_info.ini"; }

bool LoadClientConfig() {
  const std::wstring file = ClientConfigPath();
  ClientConfig& config = TheClientConfig();
  const Texts current;  // every key is read with its built-in default
  Texts loaded;
  loaded.serverIp = readText(L"server_info", L"ip", current.serverIp, file);
  // Only the low 16 bits are kept; for example, 65616 becomes 80.
  config.port = static_cast<uint16_t>(
      pb::getProfileInt(L"server_info", L"port", kDefaultPort, file) & 0xFFFF);
  config.workerCount = pb::getProfileInt(L"server_info", L"thread_count", kDefaultWorkerCount, file);
  loaded.name = readText(L"client_info", L"name", current.name, file);
  loaded.version = readText(L"client_info", L"version", current.version, file);
  loaded.date = readText(L"client_info", L"date", current.date, file);
  loaded.telephone = readText(L"client_info", L"telphone", current.telephone, file);
  loaded.email = readText(L"client_info", L"email", current.email, file);
  loaded.qq = readText(L"client_info", L"QQ", current.qq, file);
  // The port and worker count were already stored above, outside g_mutex; only the texts change
  // together here.
  std::lock_guard<std::mutex> lock(g_mutex);
  texts() = loaded;
  return true;
}

// The texts are copied under the lock and written without it, so the file writes do not hold up
// readers.
bool SaveClientConfig() {
  const std::wstring file = ClientConfigPath();
  const ClientConfig& config = TheClientConfig();
  Texts t;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    t = texts();
  }
  pb::writeProfileString(L"server_info", L"ip", t.serverIp, file);
  pb::writeProfileString(L"server_info", L"port", std::to_wstring(config.port.load()), file);
  pb::writeProfileString(L"client_info", L"thread_count", std::to_wstring(config.workerCount.load()), file);
  pb::writeProfileString(L"client_info", L"name", t.name, file);
  pb::writeProfileString(L"client_info", L"version", t.version, file);
  pb::writeProfileString(L"client_info", L"date", t.date, file);
  pb::writeProfileString(L"client_info", L"telphone", t.telephone, file);
  pb::writeProfileString(L"client_info", L"email", t.email, file);
  pb::writeProfileString(L"client_info", L"QQ", t.qq, file);
  return true;
}

std::wstring GetServerIp() { return copyOf(&Texts::serverIp); }
std::wstring GetClientName() { return copyOf(&Texts::name); }
std::wstring GetClientVersion() { return copyOf(&Texts::version); }
std::wstring GetClientDate() { return copyOf(&Texts::date); }
std::wstring GetClientTelephone() { return copyOf(&Texts::telephone); }
std::wstring GetClientEmail() { return copyOf(&Texts::email); }
std::wstring GetClientQQ() { return copyOf(&Texts::qq); }

void SetServerIp(const wchar_t* ip) {
  std::lock_guard<std::mutex> lock(g_mutex);
  texts().serverIp = ip ? ip : L"";
}

// Only memory is reset; the ini file keeps its values until SaveClientConfig writes these
// defaults.
void ResetClientConfig() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    texts() = Texts{};
  }
  TheClientConfig().port = kDefaultPort;
  TheClientConfig().workerCount = kDefaultWorkerCount;
}
