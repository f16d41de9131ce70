// partdesk's settings, kept in "config_info.ini" in the program folder.
//
//   [server_info] ip, port, thread_count      (read)
//   [client_info] thread_count, name, version, date, telphone, email, QQ
//
// The worker count is read from [server_info] but written under
// [client_info], so a saved count does not change what the next start reads.
// The values are process-wide, with built-in defaults from the start. The
// UI thread writes them; the pool's threads read the server address and port
// whenever they build a request client, so every value is guarded.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

struct ClientConfig {
  std::atomic<uint16_t> port{80};
  std::atomic<int32_t> workerCount{5};
};

// The process-wide settings (port and worker count are read and written
// directly; the texts through the functions below).
ClientConfig& TheClientConfig();

// The path of "config_info.ini" (program folder + file name).
std::wstring ClientConfigPath();

bool LoadClientConfig();
bool SaveClientConfig();

std::wstring GetServerIp();
std::wstring GetClientName();
std::wstring GetClientVersion();
std::wstring GetClientDate();
std::wstring GetClientTelephone();
std::wstring GetClientEmail();
std::wstring GetClientQQ();
void SetServerIp(const wchar_t* ip);  // null gives an empty address

// Puts every value back to its built-in default.
void ResetClientConfig();
