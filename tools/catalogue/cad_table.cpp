// The table of CADs: for each, the samples it offers, what its job and
// settings files say, and its road.
#include "cad/clientcfg/cad_type.h"
#include "tools/catalogue/cads.h"

namespace catalogue {

namespace {

const SampleTable kSamples{
    {"bolt", {"GB_T_5782_M8x40.stp", L"100482", L"六角头螺栓", L"M8x40", L"GB_T 5782-2000", L"M8x40-8.8"}},
    {"bearing", {"GB_T_276_6205.stp", L"200613", L"深沟球轴承", L"6205", L"GB_T 276-2013", L"6205-2RS"}},
};
const SampleTable kAcadSamples{
    {"flange", {"flange.sat", L"300117", L"平焊法兰", L"DN50", L"GB_T 9119-2010", L"PL50-1.6"}},
    {"bracket", {"bracket.dwg", L"300245", L"支架", L"A型", L"JB_T 7001", L"BRK-A"}},
};
// Pro/ENGINEER also offers a native part file.
const SampleTable kProeSamples{
    {"bolt", kSamples.at("bolt")},
    {"bearing", kSamples.at("bearing")},
    {"hexnut", {"hexnut.prt", L"400102", L"六角螺母", L"M10", L"GB_T 6170-2015", L"M10"}},
};

// ---- the attribute mappings ----

std::vector<Attribute> NameCodeMark(const Part& part) {
  return {{L"零件名称", L"名称", part.partName},
          {L"标准代号", L"标准", part.standardCode},
          {L"标记", L"标记", part.mark}};
}

std::vector<Attribute> NameCode(const Part& part) {
  return {{L"零件名称", L"名称", part.partName}, {L"标准代号", L"标准", part.standardCode}};
}

// The part id goes onto the part as "PARTID": NX refuses to insert into
// such a catalogue part.
std::vector<Attribute> IdNameCodeMark(const Part& part) {
  std::vector<Attribute> attributes{{L"零件ID", L"PARTID", part.partId}};
  for (Attribute& a : NameCodeMark(part)) attributes.push_back(std::move(a));
  return attributes;
}

// ---- the user settings written before the insertion ----

// --save-type 0|1|2 with --save-folder and --file-name; none without it.
template <int CadType>
std::optional<UserSettings> FromSaveType(const Options& o, const Part&) {
  if (o.saveType < 0) return std::nullopt;
  static const wchar_t* kSaveTypes[] = {L"LocalAssembly", L"CustomLocal", L"CustomNet"};
  UserSettings settings;
  settings.cadType = CadType;
  settings.saveType = kSaveTypes[o.saveType % 3];
  settings.saveFolder = o.saveFolder.empty() ? L"" : WindowsPath(o.saveFolder);
  settings.fileName = W(o.fileName);
  // NX names its files by the part name unless told otherwise.
  if (CadType == clientcfg::kCadUG && o.fileName.empty()) settings.fileName = L"零件名称";
  return settings;
}

// --settings-done: the settings confirmed before, files named by the part.
std::optional<UserSettings> AcadSettingsDone(const Options& o, const Part&) {
  if (!o.settingsDone) return std::nullopt;
  UserSettings settings;
  settings.cadType = clientcfg::kCadAutoCAD;
  settings.fileName = L"零件名称";
  return settings;
}

// --settings-done: ... files named by the standard code and configuration.
std::optional<UserSettings> CaxaSettingsDone(const Options& o, const Part& part) {
  if (!o.settingsDone) return std::nullopt;
  UserSettings settings;
  settings.cadType = clientcfg::kCadCAXA;
  settings.fileName = part.standardCode + L"_" + part.configName;
  return settings;
}

// option, display name, samples, many parts,
// job: CADName, type, ProgID, ExeIndex, parameters, summary names the program, ... the mark,
//      attributes, settings;
// road.
const CadEntry kCads[] = {
    {"catia", "CATIA", &kSamples, true,
     {L"CATIA", clientcfg::kCadCATIA, kCatiaProgId, kCatiaProgram, true, true, true, NameCodeMark,
      FromSaveType<clientcfg::kCadCATIA>},
     &kCatiaRoad, nullptr},
    {"inventor", "Inventor", &kSamples, false,
     {L"Inventor", clientcfg::kCadInventor, kInventorProgId, kInventorProgram, true, true, true, NameCodeMark,
      FromSaveType<clientcfg::kCadInventor>},
     &kInventorRoad, nullptr},
    {"sldworks", "SolidWorks", &kSamples, false,
     {L"SolidWorks", clientcfg::kCadSolidWorks, kSolidWorksProgId, kSolidWorksProgram, true, true, true,
      NameCodeMark, FromSaveType<clientcfg::kCadSolidWorks>},
     &kSolidWorksRoad, nullptr},
    {"acad", "AutoCAD", &kAcadSamples, false,
     {L"AutoCAD", clientcfg::kCadAutoCAD, nullptr, nullptr, false, false, false, NameCode, AcadSettingsDone},
     nullptr, &kAcadRoad},
    {"caxa", "CAXA", &kSamples, false,
     {L"CAXA", clientcfg::kCadCAXA, nullptr, nullptr, false, false, true, NameCodeMark, CaxaSettingsDone},
     nullptr, &kCaxaRoad},
    {"nx", "UG NX", &kSamples, false,
     {L"UG NX", clientcfg::kCadUG, nullptr, nullptr, false, false, false, IdNameCodeMark,
      FromSaveType<clientcfg::kCadUG>},
     nullptr, &kNxRoad},
    {"proe", "Pro/ENGINEER", &kProeSamples, false,
     {L"ProE", clientcfg::kCadProE, nullptr, nullptr, false, false, true, NameCodeMark,
      FromSaveType<clientcfg::kCadProE>},
     nullptr, &kProeRoad},
};

}  // namespace

const CadEntry* FindCad(const std::string& option) {
  for (const CadEntry& cad : kCads)
    if (option == cad.option) return &cad;
  return nullptr;
}

std::string CadOptions() {
  std::string options;
  for (const CadEntry& cad : kCads) options += (options.empty() ? "" : ", ") + std::string(cad.option);
  return options;
}

}  // namespace catalogue
