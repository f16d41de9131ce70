/*
 * Reads and writes the insert job, the XML record of the part to insert, and moves it through an
 * encrypted file in the CAD settings folder. The table kJobTexts ties each element name to its
 * CadInsertInfo field, so the reader and the writer walk the same names. The flag and the
 * parameter list are handled beside the table. LoadInsertJob and ReadInsertJob both go through
 * ReadJob, which decrypts the job into a WorkingCopy and reads that plain copy. WriteInsertJob
 * writes the plain form through CreateEncryptedFile.
 */
#include "cad/clientcfg/insert_job.h"

#include <tinyxml.h>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/clientcfg/xml_text.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/base/xml_file.h"

namespace pb = platform::base;

namespace clientcfg {

namespace {

// The job's text elements, in the order the catalogue side writes them.
// "IsLocalMakeModel" (a flag) and "Parameters" (a list) are handled apart.
struct JobText {
  const wchar_t* name;
  std::wstring CadInsertInfo::*field;
};
// The names are kept as wide text and go through Gbk each time they are used as element names.
constexpr JobText kJobTexts[] = {
    {L"CADName", &CadInsertInfo::CADName},   {L"DllPath", &CadInsertInfo::DllPath},
    {L"DownPath", &CadInsertInfo::DownPath}, {L"ExeIndex", &CadInsertInfo::ExeIndex},
    {L"ProgID", &CadInsertInfo::ProgID},     {L"PartID", &CadInsertInfo::PartID},
    {L"零件名称", &CadInsertInfo::PartName}, {L"配置名称", &CadInsertInfo::ConfigName},
    {L"标准代号", &CadInsertInfo::StandardCode}, {L"标记", &CadInsertInfo::Mark},
};
constexpr const char* kLocalMakeElement = "IsLocalMakeModel";
constexpr const char* kParametersElement = "Parameters";

void ReadJobText(TiXmlElement* root, const char* name, std::wstring& field) {
  TiXmlElement* element = root->FirstChildElement(name);
  // Only the element's first child is read. A missing or empty element leaves the field with the
  // value it already had.
  if (element && element->FirstChild()) field = pb::gbkToWide(element->FirstChild()->Value());
}

// The copy goes when `copy` does.
int ReadJob(CadInsertInfo& job, const std::wstring& jobPath) {
  WorkingCopy copy(jobPath);
  // Without a narrow path for the copy there is nothing to read, and the result is 1.
  if (!copy.ansiPath()) return 1;
  // A failed decryption or read still returns 0 with the record untouched, so a missing job is not
  // an error for the callers.
  if (copy.Decrypt() == 0) ReadIstCadInfo(copy.ansiPath(), job);
  return 0;
}

}  // namespace

bool ReadIstCadInfo(const char* path, CadInsertInfo& job) {
  if (!AnsiFileExists(path)) return false;
  // A job that the loader refuses (nested too deep, an attribute flood) or
  // cannot parse reads like a missing one: the record stays as it was.
  TiXmlDocument document;
  // The wide form of the path is loaded with the encoding left unknown, so TinyXML takes it from
  // the file itself.
  const pb::XmlStatus status = pb::loadXmlFile(document, pb::gbkToWide(path), TIXML_ENCODING_UNKNOWN);
  if (status != pb::XmlStatus::Ok) {
    pb::tracef("clientcfg: the insert job is not read: %s", pb::xmlStatusText(status));
    return false;
  }
  // The root is taken whatever its name, so a job whose root is not "CADInfo" still reads.
  TiXmlElement* root = FirstElementOf(document);
  if (!root) {
    pb::tracef("clientcfg: the insert job is not read: no element");
    return false;
  }

  for (const JobText& text : kJobTexts) ReadJobText(root, Gbk(text.name).c_str(), job.*text.field);

  std::wstring localMake;
  ReadJobText(root, kLocalMakeElement, localMake);
  // Only the exact text "Yes" sets the flag; "yes", "1" or a missing element give false.
  job.IsLocalMakeModel = (localMake == L"Yes");

  // Parameters are appended to what the record already holds, and a job without "Parameters" still
  // returns true.
  ReadParameters(root, job.Parameters);
  return true;
}

bool ReadParameters(TiXmlElement* root, std::vector<ParamPair>& parameters) {
  if (!root) return false;
  TiXmlElement* list = root->FirstChildElement(kParametersElement);
  if (!list) return false;
  // Every element child counts, whatever its tag, not only "Param"; a missing attribute gives an
  // empty text.
  for (TiXmlElement* parameter = list->FirstChildElement(); parameter;
       parameter = parameter->NextSiblingElement()) {
    const char* name = parameter->Attribute("name");
    const char* value = parameter->Attribute("value");
    parameters.push_back({pb::gbkToWide(name ? name : ""), pb::gbkToWide(value ? value : "")});
  }
  return true;
}

bool WriteIstCadInfo(const char* path, const CadInsertInfo& job) {
  if (!path) return false;
  TiXmlDocument document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "gb2312", "yes"));
  TiXmlNode* root = document.InsertEndChild(TiXmlElement("CADInfo"));
  // The flag sits between "DllPath" and "DownPath", as the catalogue side
  // has always written it; the reader takes the children in any order.
  for (const JobText& text : kJobTexts) {
    if (text.field == &CadInsertInfo::DownPath)
      AppendTextElement(kLocalMakeElement, root, job.IsLocalMakeModel ? "Yes" : "No");
    AppendTextElement(Gbk(text.name).c_str(), root, pb::wideToGbk(job.*text.field).c_str());
  }
  // The "Parameters" element is written even for an empty list.
  TiXmlNode* parameters = root->InsertEndChild(TiXmlElement(kParametersElement));
  for (const ParamPair& pair : job.Parameters) {
    TiXmlElement parameter("Param");
    parameter.SetAttribute("name", pb::wideToGbk(pair.name).c_str());
    parameter.SetAttribute("value", pb::wideToGbk(pair.value).c_str());
    parameters->InsertEndChild(parameter);
  }
  return SaveXmlFile(document, path);
}

bool WriteInsertJob(const CadInsertInfo& job) {
  std::wstring folder;
  GetCadClientCfgDir(folder);
  // WriteIstCadInfo fills the plain path that CreateEncryptedFile hands to the callback.
  return CreateEncryptedFile(folder + L"\\" + kInsertJobFile,
                             [&](const char* plain) { return WriteIstCadInfo(plain, job); });
}

int LoadInsertJob(CadInsertInfo& job, const wchar_t* customBomFile, const wchar_t* userSetFile,
                  InsertJobPaths& paths) {
  std::wstring folder;
  GetCadClientCfgDir(folder);
  const std::wstring jobPath = folder + L"\\" + kInsertJobFile;
  std::string bom, userSet, jobAnsi;
  // All three paths are checked before any reading. A null file name leaves the folder path ending
  // in '\'. Any path without a GBK form returns 1 with no job read.
  if (!AnsiPathOf(folder + L"\\" + (customBomFile ? customBomFile : L""), bom) ||
      !AnsiPathOf(folder + L"\\" + (userSetFile ? userSetFile : L""), userSet) ||
      !AnsiPathOf(jobPath, jobAnsi)) {
    return 1;
  }
  // The copies are released only below, so on result 1 the NewText owners free them when the
  // function returns.
  pb::NewText<char> bomText = pb::newTextCopy(bom), userSetText = pb::newTextCopy(userSet),
                    jobText = pb::newTextCopy(jobAnsi);
  const int result = ReadJob(job, jobPath);
  // The caller owns the three paths only when the job was read.
  paths.customBomPath = result == 0 ? bomText.release() : nullptr;
  paths.userSetPath = result == 0 ? userSetText.release() : nullptr;
  paths.jobPath = result == 0 ? jobText.release() : nullptr;
  return result;
}

int ReadInsertJob(CadInsertInfo& job) {
  std::wstring folder;
  GetCadClientCfgDir(folder);
  // The same as LoadInsertJob without the path checks; here 1 comes only from ReadJob finding no
  // narrow copy path.
  return ReadJob(job, folder + L"\\" + kInsertJobFile);
}

}  // namespace clientcfg
