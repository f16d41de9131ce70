// Local model making: the job's parameter values written into the model XML
// through featstore, and the part built from it by shapeforge; both
// libraries are loaded at run time from swdrive's own folder and never freed.
#include <cstdlib>
#include <string>
#include <vector>

#include "cad/clientcfg/ansi_text.h"
#include "cad/drivers/swdrive/sw_driver.h"
#include "cad/drivers/swdrive/sw_messages.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace swdrive {

namespace {

using GetXMLParamCountFn = int (*)(const char*);
using SetParamsFn = bool (*)(const char*, char**, const double*, int);
using ProgressFn = void (*)(unsigned, const char*);
using MakeSWModelFn = void (*)(const char*, const char*, ProgressFn*);

// The code of the modeller's progress report that names a feature which
// failed or made nothing.
constexpr unsigned kProgressFeatureFailed = 3;

// The features the running build reported as failed: the callback is a
// plain function, so what it hears is kept here (one insertion runs at a
// time in a process, as for the function addresses below).
std::vector<std::string>* g_failedFeatures = nullptr;

void HearProgress(unsigned code, const char* text) {
  if (code == kProgressFeatureFailed && g_failedFeatures) g_failedFeatures->push_back(text ? text : "");
}

// The functions as last looked up in this process.
GetXMLParamCountFn g_getXmlParamCount = nullptr;
SetParamsFn g_setParams = nullptr;
MakeSWModelFn g_makeSwModel = nullptr;

using AnsiText = pb::NewText<char>;
AnsiText Ansi(const std::wstring& text) { return AnsiText(clientcfg::CStringToAnsi(text)); }

// A library "present" in the folder: its host file under the platform's
// mapping of the Windows name.
bool LibraryPresent(const std::wstring& windowsPath) { return pb::fileExists(pb::libraryFileName(windowsPath)); }

}  // namespace

int ApplyModelParams(const std::wstring& featstorePath, const std::wstring& modelXmlPath,
                     const std::vector<clientcfg::ParamPair>& params) {
  void* featstore = pb::loadLibrary(featstorePath);
  if (featstore) {
    g_getXmlParamCount = reinterpret_cast<GetXMLParamCountFn>(pb::getProcAddress(featstore, "GetXMLParamCount"));
    g_setParams = reinterpret_cast<SetParamsFn>(pb::getProcAddress(featstore, "SetParams"));
  }
  // A library without the two functions counts as one that does not load.
  if (!featstore || !g_getXmlParamCount || !g_setParams) {
    Trace(L"初始化 featstore.Dll失败！");
    return 6;
  }
  const std::string path = pb::wideToGbk(modelXmlPath);
  const int count = g_getXmlParamCount(path.c_str());
  if (count <= 0 || count != static_cast<int>(params.size())) {
    Trace(L"连续参数个数错误！");
    return 8;
  }
  std::vector<AnsiText> names;
  std::vector<char*> nameArray;
  std::vector<double> values;
  for (const clientcfg::ParamPair& pair : params) {
    try {
      AnsiText name = Ansi(pair.name);
      const std::string value = pb::wideToGbk(pair.value);
      values.push_back(std::strtod(value.c_str(), nullptr));
      nameArray.push_back(name.get());
      names.push_back(std::move(name));
    } catch (...) {
      // The pair is left out of what featstore gets.
    }
  }
  g_setParams(path.c_str(), nameArray.data(), values.data(), static_cast<int>(nameArray.size()));
  return 0;
}

int MakeModelLocally(SwDriver& driver, const std::wstring& modelXmlPath, const std::wstring& saveFolder,
                     const std::wstring& fileName, std::wstring& partPath, std::vector<clientcfg::ParamPair> params) {
  const std::wstring part = saveFolder + fileName + L".sldprt";
  const std::wstring own = OwnFolder();
  const std::wstring shapeforgePath = own + L"\\shapeforge.dll";
  const std::wstring featstorePath = own + L"\\featstore.dll";

  if (PackageUnpackFailed() || !LibraryPresent(shapeforgePath) || !LibraryPresent(featstorePath)) {
    pb::deleteFile(modelXmlPath);
    return 1;
  }
  if (const int applied = ApplyModelParams(featstorePath, modelXmlPath, params); applied != 0) {
    pb::deleteFile(modelXmlPath);
    return applied;
  }
  void* shapeforge = pb::loadLibrary(shapeforgePath);
  if (shapeforge) g_makeSwModel = reinterpret_cast<MakeSWModelFn>(pb::getProcAddress(shapeforge, "makeSWModel"));
  if (!shapeforge || !g_makeSwModel) {
    Trace(L"初始化 shapeforge.Dll失败！");
    return 6;
  }
  // A part of that name from an earlier build must not pass for this one.
  if (pb::fileExists(part)) pb::deleteFile(part);
  // The modelling library writes a part with whatever it built even when a
  // feature failed or made nothing; such a part is not the one the job asks
  // for, so the build's reports are listened to and that part is refused.
  std::vector<std::string> failed;
  {
    const AnsiText model = Ansi(modelXmlPath), target = Ansi(part);
    ProgressFn callback = HearProgress;
    g_failedFeatures = &failed;
    g_makeSwModel(model.get(), target.get(), &callback);
    g_failedFeatures = nullptr;
  }
  driver.ApplyApplicationSettings();
  pb::deleteFile(modelXmlPath);
  if (!failed.empty()) {
    std::wstring names;
    for (const std::string& name : failed) names += (names.empty() ? L"" : L", ") + pb::gbkToWide(name);
    Trace(L"***Local MakeModel is Failed!!!!! feature " + names + L" failed");
    if (pb::fileExists(part)) pb::deleteFile(part);
    return 10;
  }
  if (pb::fileExists(part)) {
    partPath = part;
    return kMadeLocally;
  }
  Trace(L"***Local MakeModel is Failed!!!!!");
  return 10;
}

}  // namespace swdrive
