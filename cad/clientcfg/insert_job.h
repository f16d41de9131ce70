// The insert job "IstCADInfo.xml" in the CAD settings folder: written on the
// catalogue side, read by every CAD-side component before it inserts a part.
// The record, its reader and its writer live here, so that the job's element
// names are listed once; the CAD side only reads the job.
#pragma once
#include <string>
#include <vector>
#include "cad/clientcfg/clientcfg_export.h"

class TiXmlElement;

namespace clientcfg {

struct ParamPair {
  std::wstring name;
  std::wstring value;
};

struct CadInsertInfo {
  std::wstring CADName;
  std::wstring DllPath;            // the modelling package (zip) for local model making
  bool IsLocalMakeModel = false;   // "Yes" only
  std::wstring DownPath;           // full path of the downloaded model file
  std::wstring ExeIndex;           // the program that starts the CAD system
  std::wstring ProgID;
  std::wstring PartID;
  std::wstring PartName;           // "零件名称"
  std::wstring ConfigName;         // "配置名称"
  std::wstring StandardCode;       // "标准代号"
  std::wstring Mark;               // "标记"
  std::wstring Spare;              // never filled or read
  std::vector<ParamPair> Parameters;
};

inline constexpr const wchar_t* kInsertJobFile = L"IstCADInfo.xml";

// Fills the record from the plain job at a narrow path. False (record
// unchanged) when the file is missing, does not parse or holds no element.
CLIENTCFG_API bool ReadIstCadInfo(const char* path, CadInsertInfo& job);
// Appends one pair per element child of the root's first "Parameters". False
// when the root is null or has no "Parameters".
CLIENTCFG_API bool ReadParameters(TiXmlElement* root, std::vector<ParamPair>& parameters);

// Writes the record as the plain job at a narrow path, as the catalogue side
// writes it: declared "gb2312", root "CADInfo", one element per text field
// ("IsLocalMakeModel" as "Yes" or "No"), the parameters as "Param" elements
// with "name" and "value" attributes. False when the file cannot be written.
CLIENTCFG_API bool WriteIstCadInfo(const char* path, const CadInsertInfo& job);
// Writes the job into the CAD settings folder, encrypted under the settings
// password, through its working copy. False when any step failed.
CLIENTCFG_API bool WriteInsertJob(const CadInsertInfo& job);

// The paths LoadInsertJob hands back when it returns 0, each a new[] narrow
// buffer that the caller frees with delete[].
struct InsertJobPaths {
  char* customBomPath = nullptr;
  char* userSetPath = nullptr;
  char* jobPath = nullptr;
};

// Reads the insert job through its working copy, and builds the paths of the
// CAD's two settings files (file names of the component, e.g.
// L"CatiaCustomBom.xml" and L"CatiaUserSet.xml"). 0 done, also when the job is
// missing or cannot be decrypted (the record then stays empty); 1 when the
// settings folder's path has no GBK form, so that no caller goes on with
// empty paths. The working copy is deleted afterwards.
CLIENTCFG_API int LoadInsertJob(CadInsertInfo& job, const wchar_t* customBomFile, const wchar_t* userSetFile,
                  InsertJobPaths& paths);
// The launchers' form: reads the job through its working copy and builds no
// settings paths. The copy holds the job in plain text and nothing reads it
// afterwards (the add-in decrypts the job itself), so it is deleted too. The
// same results as LoadInsertJob.
CLIENTCFG_API int ReadInsertJob(CadInsertInfo& job);

}  // namespace clientcfg
