// The first steps of every road: the download, the insert job, the settings
// files, and the job as the catalogue prints it.
#include <iostream>

#include "cad/clientcfg/cad_type.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tools/catalogue/road.h"

namespace fs = std::filesystem;
namespace pb = platform::base;

namespace catalogue {

namespace {

// The sample's parameters, as the catalogue lists them for the drivers.
const std::vector<clientcfg::ParamPair> kSampleParameters{{L"d", L"8"}, {L"l", L"40"}};

// Fills the insert job from the CAD's job profile and the resolved part, so every part of one run
// shares CADName, program and ProgID.
clientcfg::CadInsertInfo MakeJob(const JobProfile& profile, const Part& part, const fs::path& download) {
  clientcfg::CadInsertInfo job;
  job.CADName = profile.cadName;
  job.DownPath = WindowsPath(download);
  // When the profile names no program, the job points at cadhost in the program folder.
  job.ExeIndex = profile.program ? profile.program : WindowsPath(ProgramFolder() / "cadhost");
  if (profile.progId) job.ProgID = profile.progId;
  job.PartID = part.partId;
  job.PartName = part.partName;
  job.ConfigName = part.configName;
  job.StandardCode = part.standardCode;
  job.Mark = part.mark;
  // The parameters are attached only when the profile asks for them, always the sample's d = 8 and
  // l = 40.
  if (profile.parameters) job.Parameters = kSampleParameters;
  return job;
}

bool WriteFiles(const Options& options, const JobProfile& profile, const Part& part,
                const clientcfg::CadInsertInfo& job, const std::wstring& userSetPath, bool first) {
  const auto files = clientcfg::CadSettingsFileNames(profile.cadType);
  // Deleting the user settings file on the first part means that, when the profile gives no
  // settings, none are left over from before; later parts keep what the first part wrote.
  if (first) pb::deleteFile(userSetPath);
  // The job and the attribute mapping are written for every part; the && skips the mapping when
  // the job cannot be written.
  bool written = clientcfg::WriteInsertJob(job) &&
                 WriteAttributeMapping(SettingsFilePath(files.customBomFile), profile.attributes(part));
  // Later parts stop here, so the settings dialog's input is written once per session.
  if (!first) return written;
  if (const std::optional<UserSettings> settings = profile.settings(options, part))
    written = written && WriteUserSettings(userSetPath, *settings);
  return written;
}

void PrintJob(const JobProfile& profile, const clientcfg::CadInsertInfo& job, const std::wstring& userSetPath) {
  std::cout << "Insert job (IstCADInfo.xml, encrypted in " << U8(pb::parentFolder(userSetPath)) << "):\n"
            << "    CADName " << U8(job.CADName);
  // With showsProgram, ProgID and ExeIndex are printed and the part moves to a line of its own.
  if (profile.showsProgram)
    std::cout << ", ProgID " << U8(job.ProgID) << ", ExeIndex " << U8(job.ExeIndex) << "\n    part ";
  else
    std::cout << ", part ";
  std::cout << U8(job.PartName) << " " << U8(job.ConfigName) << " (" << U8(job.StandardCode);
  if (profile.showsMark) std::cout << ", mark " << U8(job.Mark);
  std::cout << ")\n    DownPath " << U8(job.DownPath) << "\n";
}

}  // namespace

std::string U8(const std::wstring& text) { return pb::wideToUtf8(text); }
std::wstring W(const std::string& utf8) { return pb::utf8ToWide(utf8); }

// A name missing from the samples becomes a part whose source is the name itself, with fixed
// placeholder fields.
Part ResolvePart(const CadEntry& cad, const std::string& name) {
  const auto found = cad.samples->find(name);
  if (found == cad.samples->end()) return {name, L"000001", L"零件", L"默认", L"", L""};
  const Sample& s = found->second;
  return {ProgramFolder() / "catalogue_samples" / s.file, s.partId, s.partName, s.configName, s.standardCode,
          s.mark};
}

// Every failure returns a Prepared with an empty download, which InsertParts takes as "could not
// be prepared".
Prepared PrepareInsertion(const Options& options, const CadEntry& cad, const Part& part, bool first) {
  Prepared prepared;
  const fs::path download = CopyDownload(fs::absolute(options.work), part.source);
  if (download.empty()) return prepared;
  prepared.job = MakeJob(cad.job, part, download);
  const auto files = clientcfg::CadSettingsFileNames(cad.job.cadType);
  const std::wstring userSetPath = SettingsFilePath(files.userSetFile);
  if (!WriteFiles(options, cad.job, part, prepared.job, userSetPath, first)) {
    std::cerr << "catalogue: cannot write the insert job or the settings files\n";
    return prepared;
  }
  PrintJob(cad.job, prepared.job, userSetPath);
  // The download is set only after the files are written and the job is printed, so a non-empty
  // download means the part is ready.
  prepared.download = download;
  return prepared;
}

void PrintDownload(const fs::path& download, bool kept) {
  std::cout << "Download " << download.string() << (kept ? " is still there" : " was removed") << "\n";
}

}  // namespace catalogue
