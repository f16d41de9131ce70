// The values in which acadrunner, caxarunner and nxrunner differ. One source
// (launcher.cpp) is built three times, each with RUNNER_BUILD naming its row.
#pragma once
#include <cstdint>

namespace runner {

struct LauncherBuild {
  const wchar_t* commandSwitch;  // looked for anywhere in the command line
  const wchar_t* property;       // window property of the add-in's hidden window
  const wchar_t* cadName;        // the CAD's name in the hint texts
  const wchar_t* failureText;
  const char* failureCode;
  uint32_t pauseMs;              // after each scan that finds no window
};

inline constexpr LauncherBuild kAcadRunner{L"-Kvx_AutoCAD", L"ZoDARAutoCADFlag", L"AutoCAD",
                                           L"启动AutoCAD失败，请重试！", "0938", 1500};
inline constexpr LauncherBuild kCaxaRunner{L"-Kvx_CAXA", L"MyCADCAXAFlag", L"CAXA", L"启动CAXA失败，请重试！", "0937",
                                           1500};
inline constexpr LauncherBuild kNxRunner{L"-Kvx_UGNX", L"ZuDOROZAzid", L"UG NX", L"启动UG NX失败，请重试！", "0935",
                                         1000};

}  // namespace runner
