// Another process that runs insertui's dialog exports as a CAD component
// does: it loads the library, finds the exports by name and writes what they
// returned into a file. The scripted user of that process answers the
// dialogs from the file that KVX_SCRIPTED_USER names.
//   insertui_dialog_peer insert <count> <userSetXml> <customBomXml> <out>
//       writes "<result> <index of the chosen name, -1 for null>"
//   insertui_dialog_peer setting <userSetXml> <customBomXml> <out>
//       writes "<result>"
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/module.h"
#include "platform/base/text.h"

using InsertSetting = int (*)(int*, wchar_t**, const char*, const char*, int, const char*, const char*,
                              const char*, const char*, wchar_t**);
using FirstSetting = int (*)(const char*, const char*, int, const char*, const char*, const char*, const char*);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  namespace pb = platform::base;
  void* library = pb::loadLibrary(L"insertui.dll");
  if (!library) return 3;
  // Paths come in as UTF-8 and go to insertui as ANSI.
  auto ansi = [](const char* utf8) { return pb::utf8ToGbk(utf8); };
  if (argc == 6 && std::strcmp(argv[1], "insert") == 0) {
    auto insert = reinterpret_cast<InsertSetting>(pb::getProcAddress(library, "CommonInsertSetting"));
    if (!insert) return 4;
    int count = std::atoi(argv[2]);
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i) names.push_back(L"装配体" + std::to_wstring(i + 1));
    std::vector<wchar_t*> table(260, nullptr);
    for (int i = 0; i < count; ++i) table[static_cast<size_t>(i)] = names[static_cast<size_t>(i)].data();
    wchar_t* choice = nullptr;
    const int result = insert(&count, table.data(), ansi(argv[3]).c_str(), ansi(argv[4]).c_str(), 6, "", "", "", "",
                              &choice);
    int index = -1;
    for (int i = 0; i < count; ++i)
      if (choice == table[static_cast<size_t>(i)]) index = i;
    std::ofstream(argv[5]) << result << ' ' << index;
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "setting") == 0) {
    auto setting = reinterpret_cast<FirstSetting>(pb::getProcAddress(library, "CommonFristSetting"));
    if (!setting) return 4;
    const int result = setting(ansi(argv[2]).c_str(), ansi(argv[3]).c_str(), 6, "", "", "", "");
    std::ofstream(argv[4]) << result;
    return 0;
  }
  return 2;
}
