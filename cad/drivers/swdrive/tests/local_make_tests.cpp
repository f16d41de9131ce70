// Local model making and the modelling package, end to end through a copy of
// swdrive run from a folder of its own (swdrive's own folder is where the
// package is installed and unpacked, and its package check is once per
// loaded library): the catalogue side's job with a model XML and its
// parameters, the package with featstore and shapeforge, the simulated
// SolidWorks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include "cad/clientcfg/part_file_name.h"
#include "tests/support/zip_writer.h"
#include "platform/base/file_guard.h"
#include "platform/base/folders.h"
#include "platform/base/module.h"
#include "platform/base/trace.h"
#include "sw_road_fixture.h"

using namespace swtest;

namespace {

using InsertFn = int (*)();

std::string HostLibrary(const wchar_t* windowsName) { return pb::wideToUtf8(pb::libraryFileName(windowsName)); }

// The build's own folder, where swdrive, featstore and shapeforge are.
fs::path BuildBin() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::string Bytes(const fs::path& path) {
  std::string bytes;
  EXPECT_TRUE(pb::readFile(pb::fromHostPath(path.string()), bytes)) << path;
  return bytes;
}

std::string ModelXml(const std::vector<std::string>& names) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"yes\" ?>\n"
      "<ModelInfo><FormatVersion>2.0.2</FormatVersion><Source>SolidWorks</Source>"
      "<Version>2008</Version><Type>SLDPRT</Type><Parameters>";
  for (const auto& n : names)
    text += "<" + n + "><ParameterValue>1.00000000000</ParameterValue><ParameterDefault>1</ParameterDefault></" + n +
            ">";
  return text + "</Parameters></ModelInfo>\n";
}

// A compression spring of wire 1 mm, coil 10 mm and 5 active turns whose
// free length is the parameter Length (30 mm); Width and Head drive nothing.
std::string SpringModelXml() {
  return "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"yes\" ?>\n"
         "<ModelInfo><FormatVersion>2.0.2</FormatVersion><Source>SolidWorks</Source>"
         "<Version>2008</Version><Type>SLDPRT</Type><Parameters>"
         "<Length><ParameterValue>30</ParameterValue><ParameterDefault>30</ParameterDefault></Length>"
         "<Width><ParameterValue>1</ParameterValue><ParameterDefault>1</ParameterDefault></Width>"
         "<Head><ParameterValue>1</ParameterValue><ParameterDefault>1</ParameterDefault></Head></Parameters>"
         "<FeatureTable><Group><FeatureName>Sweep1</FeatureName></Group></FeatureTable>"
         "<Special><Name>Spring1</Name><FeatureType>CompressionSpringB</FeatureType><Parameters><Values>"
         "<WireDiameter>1</WireDiameter><MeanDiameter>10</MeanDiameter><ActiveCoils>5</ActiveCoils>"
         "<ExtraValue>0.5</ExtraValue></Values><References><FreeLength>Length</FreeLength></References>"
         "</Parameters><SubFeatures><Feature>Sweep1</Feature></SubFeatures></Special>"
         "<FeatureList><FeatureItem><Name>Sweep1</Name><FeatureType>SweepBoss</FeatureType></FeatureItem>"
         "</FeatureList></ModelInfo>\n";
}

// The installed package's name beside swdrive.
const char* const kInstalled = "ModellingPackage.zip";

const uint32_t kPackageTime = kvxtest::dosDateTime(2024, 5, 6, 7, 8, 10);

// The libraries of the modelling package: the two that local making loads
// and those they load in turn.
const std::vector<const wchar_t*> kModellingLibraries = {L"featstore.dll", L"shapeforge.dll", L"featbuild.dll",
                                                         L"swmodeler.dll", L"toothgen.dll",   L"CoilCurve.dll",
                                                         L"Resource.dll"};

// Package entries with the build's libraries of these names (stored, which
// is quicker to write and read than deflated).
std::vector<kvxtest::ZipItem> Libraries(const std::vector<const wchar_t*>& names) {
  std::vector<kvxtest::ZipItem> items;
  for (const wchar_t* name : names)
    items.push_back({HostLibrary(name), Bytes(BuildBin() / HostLibrary(name)), kPackageTime, 0x20, 0});
  return items;
}

// The lock file that every install of this user into `folder` holds while
// it works there.
fs::path InstallLockFile(const fs::path& folder) {
  struct stat st {};
  EXPECT_EQ(::stat(folder.c_str(), &st), 0) << folder;
  return fs::path(pb::runtimeFolderHost()) /
         ("swdrive-install-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + ".lock");
}

class LocalMaking : public SolidWorksRoad {
 protected:
  // A copy of swdrive in a folder of its own, loaded: its export.
  InsertFn CopiedDriver(const std::string& folder) {
    // The libraries that swdrive itself needs come from the build, loaded
    // before (a copy's own folder has only what the package brings); the
    // modelling libraries come only from the package.
    for (const wchar_t* name : {L"insertui.dll", L"clientcfg.dll", L"platformcom.dll"})
      EXPECT_NE(pb::loadLibrary(name), nullptr) << pb::lastLibraryError();
    own_ = root() / folder;
    fs::create_directories(own_);
    fs::copy_file(BuildBin() / HostLibrary(L"swdrive.dll"), own_ / HostLibrary(L"swdrive.dll"));
    void* library = pb::loadLibrary(Win(own_ / "swdrive.dll"));
    EXPECT_NE(library, nullptr) << pb::lastLibraryError();
    return library ? reinterpret_cast<InsertFn>(pb::getProcAddress(library, "InsertPartToSw")) : nullptr;
  }
  // A copy of swdrive of its own (folder "bin<n>"), and SolidWorks started
  // anew with the assembly "Frame<n>" open.
  InsertFn FreshDriverAndFrame(int n) {
    InsertFn insert = CopiedDriver("bin" + std::to_string(n));
    sim::stop();
    sw_ = &sim::start();
    sw_->newDocument(sim::kDocAssembly, L"Frame" + std::to_wstring(n), Win(assemblies()));
    return insert;
  }
  // The modelling package: every modelling library of the build unless
  // other entries are given.
  fs::path Package(std::vector<kvxtest::ZipItem> items = {}, const fs::path& package = {}) {
    if (items.empty()) items = Libraries(kModellingLibraries);
    const fs::path path = package.empty() ? downloads() / "Modeller.zip" : package;
    kvxtest::writeZip(path.string(), items);
    return path;
  }
  // The job: make the part from model.xml with these parameters.
  fs::path LocalJob(const fs::path& package, const std::vector<std::string>& modelParameters,
                    std::vector<clientcfg::ParamPair> jobParameters, const std::wstring& saveType,
                    const std::wstring& saveFolder) {
    const fs::path model = downloads() / "model.xml";
    std::ofstream(model) << ModelXml(modelParameters);
    clientcfg::CadInsertInfo job;
    job.IsLocalMakeModel = true;
    job.DllPath = Win(package);
    job.Parameters = std::move(jobParameters);
    WriteFiles(model, saveType, saveFolder, L"GB70", job);
    return model;
  }
  static fs::path TempFolder() { return pb::toHostPath(pb::tempFolder()); }
  // The package's staging folders in the temp folder.
  static std::vector<fs::path> StagingFolders() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(TempFolder()))
      if (entry.path().filename().string().rfind("swdrive-package-", 0) == 0) found.push_back(entry.path());
    return found;
  }
  // The names of the files in swdrive's folder.
  std::set<std::string> OwnFiles() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(own_)) names.insert(entry.path().filename().string());
    return names;
  }
  fs::path own_;
};

}  // namespace

TEST_F(LocalMaking, MakesThePartFromTheModelXmlWithTheJobsValuesAndInsertsIt) {
  InsertFn insert = CopiedDriver("bin");
  ASSERT_NE(insert, nullptr);
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  const fs::path package = Package();
  // A compression spring whose free length is the parameter Length.
  const fs::path model = LocalJob(package, {"Length", "Width", "Head"},
                                  {{L"Width", L"  12.5"}, {L"Length", L"40mm"}, {L"Head", L"none"}}, L"LocalAssembly",
                                  L"");
  std::ofstream(model) << SpringModelXml();
  ChooseTarget(1);
  const size_t from = sw_->calls().size();

  EXPECT_EQ(insert(), 0);

  // The package was installed beside swdrive and every library of it
  // unpacked there; the libraries that the making loaded are those, not the
  // build's (nothing preloaded them).
  EXPECT_EQ(Bytes(own_ / kInstalled), Bytes(package));
  for (const wchar_t* name : kModellingLibraries) {
    EXPECT_EQ(Bytes(own_ / HostLibrary(name)), Bytes(BuildBin() / HostLibrary(name))) << pb::wideToUtf8(name);
    EXPECT_FALSE(pb::isLoadedLibraryFile(Win(BuildBin() / HostLibrary(name)))) << pb::wideToUtf8(name);
  }
  for (const wchar_t* name : {L"featstore.dll", L"shapeforge.dll", L"featbuild.dll", L"swmodeler.dll",
                              L"toothgen.dll", L"CoilCurve.dll"})
    EXPECT_TRUE(pb::isLoadedLibraryFile(Win(own_ / HostLibrary(name)))) << pb::wideToUtf8(name);
  // The model XML was consumed; the spring was built in SolidWorks with the
  // job's length (a unit after the number is dropped): its closed end coil,
  // one wire (1 mm) high, starts 40 - 1 mm up, not at the model's own
  // 30 - 1 mm.
  EXPECT_FALSE(fs::exists(model));
  const std::vector<std::string> calls = sw_->calls();
  double top = 0;
  size_t sweeps = 0;
  for (size_t i = from; i < calls.size(); ++i) {
    double x = 0, y = 0, z = 0;
    if (std::sscanf(calls[i].c_str(), "ModelDoc.CreatePlaneFixed((%lf, %lf, %lf)", &x, &y, &z) == 3)
      top = std::max(top, z);
    if (calls[i].rfind("FeatureManager.InsertProtrusionSwept", 0) == 0) ++sweeps;
  }
  EXPECT_NEAR(top, 0.039, 1e-9);
  EXPECT_EQ(sweeps, 1u);
  // The part was saved beside the assembly, closed, and inserted.
  const fs::path part = assemblies() / "GB70.sldprt";
  const json made = json::parse(Bytes(part));
  EXPECT_EQ(made["type"], sim::kDocPart);
  const sim::DocumentInfo* frame = Document(L"Frame.sldasm");
  ASSERT_EQ(frame->components.size(), 1u);
  EXPECT_EQ(frame->components[0].path, Win(part));
  EXPECT_EQ(made["properties"].size(), 4u);  // the mapped ones and the part's key
  // The application settings after the attaches and after the making.
  EXPECT_EQ(CallsOf("SldWorks.CommandInProgress").size(), CallsOf("SldWorks.Visible").size());
  EXPECT_GT(CallsOf("SldWorks.Visible").size(), 3u);
}

TEST_F(LocalMaking, FailuresShowTheInsertionHintAndConsumeTheModelAsTheyShould) {
  struct Case {
    const char* name;
    std::vector<kvxtest::ZipItem> entries;  // empty: the build's two libraries
    std::vector<std::string> modelParameters;
    bool shapeforgeFails;
    bool modelKept;
    bool unpacks = true;         // false: refused, and no copy of it stays
    std::string refusal = {};   // what the trace names, when refused
  } cases[] = {
      {"counts differ", {}, {"A", "B", "C", "D", "E"}, false, false},
      {"model without parameters", {}, {}, false, false},
      {"featstore missing",
       Libraries({L"shapeforge.dll", L"featbuild.dll", L"swmodeler.dll", L"toothgen.dll", L"CoilCurve.dll"}),
       {"A", "B", "C", "D"},
       false,
       false},
      {"shapeforge does not load",
       [] {
         auto items = Libraries({L"featstore.dll", L"toothgen.dll", L"CoilCurve.dll", L"Resource.dll"});
         items.push_back({HostLibrary(L"shapeforge.dll"), "not a library", kPackageTime});
         return items;
       }(),
       {"A", "B", "C", "D"},
       false,
       true},
      {"no part left by an earlier build counts", {}, {"A", "B", "C", "D"}, true, false},
      {"package entry in a folder",
       {{"lib/" + HostLibrary(L"featstore.dll"), "x", kPackageTime},
        {HostLibrary(L"shapeforge.dll"), Bytes(BuildBin() / HostLibrary(L"shapeforge.dll")), kPackageTime}},
       {"A", "B", "C", "D"},
       false,
       false,
       false,
       "lib/" + HostLibrary(L"featstore.dll")},
      {"package entry leaving the folder",
       {{"../" + HostLibrary(L"featstore.dll"), "x", kPackageTime}},
       {"A", "B", "C", "D"},
       false,
       false,
       false,
       "../" + HostLibrary(L"featstore.dll")},
      {"package entry named ..", {{"..", "x", kPackageTime}}, {"A", "B", "C", "D"}, false, false, false, "\"..\""},
      {"more entries than any package has",
       [] {
         auto items = Libraries(kModellingLibraries);
         for (int i = 0; i < 300; ++i) items.push_back({"note" + std::to_string(i) + ".txt", "", kPackageTime});
         return items;
       }(),
       {"A", "B", "C", "D"},
       false,
       false,
       false,
       "307 entries"},
      // Which of the two would be installed depends on the order of the
      // entries: neither is.
      {"a library twice",
       [] {
         auto items = Libraries(kModellingLibraries);
         items.push_back({HostLibrary(L"featstore.dll"), "another featstore", kPackageTime});
         return items;
       }(),
       {"A", "B", "C", "D"},
       false,
       false,
       false,
       HostLibrary(L"featstore.dll") + "\" twice"},
  };
  int n = 0;
  for (const Case& c : cases) {
    InsertFn insert = FreshDriverAndFrame(++n);
    ASSERT_NE(insert, nullptr);
    // A part of the name made by an earlier build of this part (it holds
    // the part's key).
    const std::string key = pb::wideToUtf8(clientcfg::PartKeyOf(Job(kCapScrew, downloads() / "model.xml")));
    ASSERT_TRUE(sim::writeDocumentFile(Win(assemblies() / "GB70.sldprt"), sim::kDocPart,
                                       R"({"earlierBuild":")" + key + R"("})"));
    const fs::path model = LocalJob(Package(c.entries), c.modelParameters,
                                    {{L"A", L"1"}, {L"B", L"2"}, {L"C", L"3"}, {L"D", L"4"}}, L"LocalAssembly", L"");
    kvxtest::ScopedEnv fail("KVX_SHAPEFORGE_FAIL", c.shapeforgeFails ? "1" : "0");
    ChooseTarget(1);
    // The user closes this case's failure hint (the fixture's own answers
    // last a few cases; an unanswered hint would wait out its timeout).
    pu::ScriptedUser::answerDialog({0, "CWaitDlg", {pu::DialogAction::end(1)}});
    MarkRecords();
    std::vector<std::string> traced;
    pb::setTraceSink([&traced](const std::string& line) { traced.push_back(line); });
    EXPECT_EQ(insert(), 1) << c.name;
    pb::setTraceSink({});
    EXPECT_EQ(HintCodes(), std::vector<std::wstring>{L"0362"}) << c.name;
    // A package that cannot be unpacked leaves nothing of it beside swdrive
    // or in the temp folder, and the trace names what was refused.
    EXPECT_EQ(fs::exists(own_ / kInstalled), c.unpacks) << c.name;
    EXPECT_EQ(StagingFolders(), std::vector<fs::path>{}) << c.name;
    if (!c.unpacks) {
      EXPECT_FALSE(fs::exists(own_ / HostLibrary(L"shapeforge.dll"))) << c.name;
      EXPECT_TRUE(std::any_of(traced.begin(), traced.end(),
                              [&](const std::string& line) {
                                return line.find("refused") != std::string::npos &&
                                       line.find(c.refusal) != std::string::npos;
                              }))
          << c.name;
    }
    EXPECT_EQ(fs::exists(model), c.modelKept) << c.name;
    EXPECT_TRUE(Document(L"Frame" + std::to_wstring(n) + L".sldasm")->components.empty()) << c.name;
    // Nothing of the package outside swdrive's folder or in a folder of it.
    EXPECT_FALSE(fs::exists(own_ / "lib")) << c.name;
    EXPECT_FALSE(fs::exists(root() / HostLibrary(L"featstore.dll"))) << c.name;
    if (c.shapeforgeFails) {
      EXPECT_FALSE(fs::exists(assemblies() / "GB70.sldprt")) << c.name;
    }
  }
}

// No assembly open: the part is made in the save folder and opened on its
// own; a model that cannot be made shows the opening's hint and opens nothing.
TEST_F(LocalMaking, MakesThePartOpenedOnItsOwn) {
  InsertFn insert = CopiedDriver("alone");
  ASSERT_NE(insert, nullptr);
  const fs::path model =
      LocalJob(Package(), {"Length", "Width", "Head"}, {{L"Width", L"1"}, {L"Length", L"40"}, {L"Head", L"1"}},
               L"CustomLocal", Win(saveFolder()));
  std::ofstream(model) << SpringModelXml();
  MarkRecords();

  EXPECT_EQ(insert(), 0);

  EXPECT_EQ(HintCodes(), std::vector<std::wstring>{});
  EXPECT_FALSE(fs::exists(model));
  const fs::path part = saveFolder() / "GB70.sldprt";
  ASSERT_TRUE(fs::exists(part));
  EXPECT_EQ(json::parse(Bytes(part))["type"], sim::kDocPart);
  EXPECT_EQ(sw_->activeDocument(), L"GB70.sldprt");
  EXPECT_NE(Document(L"GB70.sldprt"), nullptr);

  // Five model parameters and one of the job's: nothing is made or opened.
  sim::stop();
  sw_ = &sim::start();
  fs::remove(part);
  LocalJob(Package(), {"A", "B", "C", "D", "E"}, {{L"A", L"1"}}, L"CustomLocal", Win(saveFolder()));
  MarkRecords();
  EXPECT_EQ(insert(), 1);
  EXPECT_EQ(HintCodes(), std::vector<std::wstring>{L"0365"});
  EXPECT_FALSE(fs::exists(part));
  EXPECT_EQ(Document(L"GB70.sldprt"), nullptr);
}

// A model one of whose features makes nothing (the bracket's slot cuts
// where the plate is not): the library still writes a part of what it
// built, but that is not the part the job asks for. Nothing is inserted,
// the hint is shown and the trace names the feature.
TEST_F(LocalMaking, APartWhoseFeatureMadeNothingIsNotInserted) {
  InsertFn insert = CopiedDriver("failed");
  ASSERT_NE(insert, nullptr);
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  const fs::path model = LocalJob(Package(), {"A", "B", "C", "D"},
                                  {{L"A", L"1"}, {L"B", L"2"}, {L"C", L"3"}, {L"D", L"4"}}, L"LocalAssembly", L"");
  // The bracket with the four parameters of the job, which drive nothing.
  std::string xml = kvxtest::readTextFile(kvxtest::sourcePath("modeler/featbuild/tests/data/bracket.xml"));
  const std::string parameters = ModelXml({"A", "B", "C", "D"});
  const size_t from = parameters.find("<Parameters>"), to = parameters.find("</Parameters>");
  const size_t at = xml.find("<UseColor>");
  ASSERT_NE(at, std::string::npos);
  xml.insert(at, parameters.substr(from, to + std::string("</Parameters>").size() - from));
  std::ofstream(model, std::ios::binary) << xml;
  ChooseTarget(1);
  MarkRecords();
  std::vector<std::string> traced;
  pb::setTraceSink([&traced](const std::string& line) { traced.push_back(line); });

  EXPECT_EQ(insert(), 1);

  pb::setTraceSink({});
  EXPECT_EQ(HintCodes(), std::vector<std::wstring>{L"0362"});
  EXPECT_FALSE(fs::exists(assemblies() / "GB70.sldprt"));
  EXPECT_TRUE(Document(L"Frame.sldasm")->components.empty());
  EXPECT_TRUE(std::any_of(traced.begin(), traced.end(), [](const std::string& line) {
    return line.find("feature Slot failed") != std::string::npos;
  }));
}

TEST_F(LocalMaking, PackageIsCheckedOncePerProcessByTheFirstJobThatMakesLocally) {
  InsertFn insert = CopiedDriver("bin");
  ASSERT_NE(insert, nullptr);
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  // A job without local making leaves the package alone.
  WriteFiles(DownloadPart("x.sldprt"), L"LocalAssembly", L"", L"Plain");
  ChooseTarget(1);
  EXPECT_EQ(insert(), 0);
  EXPECT_FALSE(fs::exists(own_ / kInstalled));

  // The first that makes locally names a missing package: 8, and the check
  // is over for the process.
  LocalJob(downloads() / "Missing.zip", {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
  EXPECT_EQ(insert(), 8);
  const fs::path package = Package();
  LocalJob(package, {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
  ChooseTarget(1);
  MarkRecords();
  EXPECT_EQ(insert(), 1);  // the libraries were never unpacked
  EXPECT_EQ(HintCodes(), std::vector<std::wstring>{L"0362"});
  EXPECT_FALSE(fs::exists(own_ / kInstalled));
}

TEST_F(LocalMaking, InstalledPackageIsReplacedWhenItsTimeDiffersAndUnpackedEveryTime) {
  struct Case {
    const char* name;
    int64_t installedOffset;  // seconds against the job's copy
    bool replaced;
  } cases[] = {{"older", -3600, true}, {"newer", 3600, true}, {"same second", 0, false}};
  int n = 0;
  for (const Case& c : cases) {
    InsertFn insert = FreshDriverAndFrame(++n);
    ASSERT_NE(insert, nullptr);
    // Installed before: a package that also holds a note.
    const fs::path installed = own_ / kInstalled;
    std::vector<kvxtest::ZipItem> earlier = Libraries(kModellingLibraries);
    earlier.push_back({"note.txt", "an earlier package", kPackageTime});
    kvxtest::writeZip(installed.string(), earlier);
    const fs::path package = Package();
    uint64_t time = 0;
    ASSERT_TRUE(pb::getLastWriteTime(Win(package), time));
    ASSERT_TRUE(pb::setLastWriteTime(Win(installed), time + static_cast<uint64_t>(c.installedOffset * 10000000)));
    LocalJob(package, {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
    ChooseTarget(1);
    EXPECT_EQ(insert(), 0) << c.name;
    EXPECT_EQ(Bytes(installed) == Bytes(package), c.replaced) << c.name;
    // Unpacked in every case; only the libraries reach swdrive's folder.
    EXPECT_TRUE(fs::exists(own_ / HostLibrary(L"featstore.dll"))) << c.name;
    EXPECT_FALSE(fs::exists(own_ / "note.txt")) << c.name;
  }
}

TEST_F(LocalMaking, PackageThatCannotBeInstalledShowsItsCodeAndRefusesTheJob) {
  InsertFn insert = CopiedDriver("bin");
  ASSERT_NE(insert, nullptr);
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  // The user inserted a part before (the package is not looked at).
  WriteFiles(DownloadPart("x.sldprt"), L"LocalAssembly", L"", L"Plain");
  ChooseTarget(1);
  ASSERT_EQ(insert(), 0);
  // A package larger than any real one (a sparse file, which costs nothing
  // to make) is not copied.
  const fs::path package = Package();
  fs::resize_file(package, (uint64_t(1) << 30) + 1);
  const fs::path model = LocalJob(package, {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
  MarkRecords();
  EXPECT_EQ(insert(), 8);
  EXPECT_EQ(HintCodes(), std::vector<std::wstring>{L"0380"});
  EXPECT_TRUE(fs::exists(model));
  EXPECT_EQ(Document(L"Frame.sldasm")->components.size(), 1u);  // only the earlier part
  EXPECT_FALSE(fs::exists(own_ / kInstalled));
}

// The package is installed beside swdrive under a name of its own, whatever
// the job's package path is called: a name that the loader looks for there
// (swdrive's own, a library of the package, another program's, or one that
// swdrive and its libraries load from the system, which swdrive's folder
// comes before) never gets the package's bytes. Nothing but the installed
// package and the package's libraries is written there.
TEST_F(LocalMaking, PackageIsInstalledUnderItsOwnNameWhateverTheJobCallsIt) {
  const std::string other = HostLibrary(L"acadplug.dll");
  struct Case {
    const char* name;
    std::string packageName;
  } cases[] = {
      {"the driver's own file", HostLibrary(L"swdrive.dll")},
      {"a library of the package", HostLibrary(L"featstore.dll")},
      {"another program's library beside swdrive", other},
      {"the zip reader swdrive loads", "libminizip.so.1"},
      {"the C++ library", "libstdc++.so.6"},
      {"Qt", "libQt6Core.so.6"},
      {"the XML reader", "libtinyxml2.so.9"},
      {"the installed package's own name", kInstalled},
      {"a name without extension", "Modeller"},
  };
  std::set<std::string> expected = {HostLibrary(L"swdrive.dll"), other, kInstalled};
  for (const wchar_t* name : kModellingLibraries) expected.insert(HostLibrary(name));
  int n = 0;
  for (const Case& c : cases) {
    InsertFn insert = FreshDriverAndFrame(++n);
    ASSERT_NE(insert, nullptr);
    std::ofstream(own_ / other) << "another program's";
    const std::string driver = Bytes(own_ / HostLibrary(L"swdrive.dll"));
    const fs::path package = Package({}, downloads() / c.packageName);
    LocalJob(package, {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
    ChooseTarget(1);
    MarkRecords();

    EXPECT_EQ(insert(), 0) << c.name;

    EXPECT_EQ(HintCodes(), std::vector<std::wstring>{}) << c.name;
    EXPECT_EQ(Bytes(own_ / kInstalled), Bytes(package)) << c.name;
    EXPECT_EQ(Bytes(own_ / HostLibrary(L"swdrive.dll")), driver) << c.name;
    EXPECT_EQ(Bytes(own_ / other), "another program's") << c.name;
    EXPECT_EQ(Bytes(own_ / HostLibrary(L"featstore.dll")), Bytes(BuildBin() / HostLibrary(L"featstore.dll")))
        << c.name;
    EXPECT_EQ(OwnFiles(), expected) << c.name;
  }

  // "/" separates folders too: only the file that the path names is read,
  // and nothing lands above or below swdrive's folder.
  InsertFn insert = CopiedDriver("slash");
  ASSERT_NE(insert, nullptr);
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  fs::create_directories(downloads() / "sub");
  fs::create_directories(root() / "pkg");
  const fs::path up = root() / "pkg" / "Up.zip";
  Package({}, up);
  LocalJob(up, {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
  clientcfg::CadInsertInfo job;
  job.IsLocalMakeModel = true;
  job.DllPath = Win(downloads() / "sub") + L"/../../pkg/Up.zip";
  job.Parameters = {{L"A", L"1"}};
  WriteFiles(downloads() / "model.xml", L"LocalAssembly", L"", L"GB70", job);
  ChooseTarget(1);
  EXPECT_EQ(insert(), 0);
  EXPECT_EQ(Bytes(own_ / kInstalled), Bytes(up));
  EXPECT_FALSE(fs::exists(own_ / "Up.zip"));
  EXPECT_FALSE(fs::exists(own_ / "sub"));
  EXPECT_FALSE(fs::exists(own_.parent_path() / "Up.zip"));
}

// An install killed before its end (at any point) leaves partial copies
// beside their targets in swdrive's folder and its staging folder in the
// temp folder. The next install clears them before its own work, but only
// those that are surely left over: its own kind of file, in swdrive's folder
// while no other install is at work there, or of a process that is gone.
TEST_F(LocalMaking, InstallClearsWhatAnInterruptedInstallLeft) {
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string featstore = HostLibrary(L"featstore.dll");
  const auto leave = [](const fs::path& path) {
    std::ofstream(path) << "partial";
    return path;
  };
  const auto staging = [](const std::string& name) {
    fs::create_directories(TempFolder() / name / "unpacked");
    std::ofstream(TempFolder() / name / "unpacked" / "file") << "partial";
    return TempFolder() / name;
  };

  // Another process of this user installing into the same folder holds its
  // lock (as every install does, for as long as it runs): this install waits
  // for it only so long, fails like a copy that failed, and clears nothing
  // of its work.
  InsertFn busy = CopiedDriver("busy");
  ASSERT_NE(busy, nullptr);
  const fs::path inProgress = leave(own_ / (std::string(kInstalled) + ".partial-Ab12Cd"));
  const int holder = ::open(InstallLockFile(own_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  LocalJob(Package(), {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
  MarkRecords();
  const double scale = pb::clockScale();
  pb::setClockScale(0.001);
  EXPECT_EQ(busy(), 8);
  pb::setClockScale(scale);
  ::close(holder);
  EXPECT_EQ(HintCodes(), std::vector<std::wstring>{L"0380"});
  EXPECT_TRUE(fs::exists(inProgress));
  EXPECT_FALSE(fs::exists(own_ / kInstalled));

  InsertFn insert = CopiedDriver("bin");
  ASSERT_NE(insert, nullptr);
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  const std::vector<fs::path> left = {
      leave(own_ / (std::string(kInstalled) + ".partial-Ab12Cd")),
      leave(own_ / (featstore + ".partial-x9Y8z7")),
      staging("swdrive-package-12345678-" + std::to_string(gone)),
  };
  const std::vector<fs::path> kept = {
      leave(own_ / "notes.txt.partial-Ab12Cd"),                 // not a file of the install
      leave(own_ / (std::string(kInstalled) + ".partial-Ab1")),  // not a partial copy's name
      leave(own_ / (featstore + ".backup")),
      staging("swdrive-package-12345678-" + std::to_string(::getpid())),  // a process at work
      staging("swdrive-package-12345678-" + std::to_string(gone) + "x"),
      staging("other-12345678-" + std::to_string(gone)),
  };
  LocalJob(Package(), {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
  ChooseTarget(1);

  EXPECT_EQ(insert(), 0);

  for (const fs::path& path : left) EXPECT_FALSE(fs::exists(path)) << path;
  for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  // The install itself left nothing behind.
  for (const std::string& name : OwnFiles())
    EXPECT_TRUE(name.find(".partial-") == std::string::npos ||
                std::find(kept.begin(), kept.end(), own_ / name) != kept.end())
        << name;
  EXPECT_EQ(StagingFolders().size(), 2u);
}

// Every file is put in place by writing it beside its target and renaming
// it over: a link in the way is replaced, not written through; whoever has
// the old file open keeps it; and a library this process has loaded from
// the folder is not replaced at all.
TEST_F(LocalMaking, InstallRenamesOverTargetsAndLeavesLoadedLibrariesAlone) {
  InsertFn insert = CopiedDriver("bin");
  ASSERT_NE(insert, nullptr);
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  // Links in place of a library and of the installed package.
  std::ofstream(root() / "victim.so") << "victim";
  std::ofstream(root() / "victim.zip") << "victim";
  fs::last_write_time(root() / "victim.zip", fs::file_time_type::clock::now() - std::chrono::hours(2));
  fs::create_symlink(root() / "victim.so", own_ / HostLibrary(L"toothgen.dll"));
  fs::create_symlink(root() / "victim.zip", own_ / kInstalled);
  // An earlier library that someone holds open.
  fs::copy_file(BuildBin() / HostLibrary(L"CoilCurve.dll"), own_ / HostLibrary(L"CoilCurve.dll"));
  std::ifstream held(own_ / HostLibrary(L"CoilCurve.dll"), std::ios::binary);
  const std::string earlier = Bytes(own_ / HostLibrary(L"CoilCurve.dll"));
  // A library loaded by this process from swdrive's folder.
  fs::copy_file(BuildBin() / HostLibrary(L"Resource.dll"), own_ / HostLibrary(L"Resource.dll"));
  ASSERT_NE(pb::loadLibrary(Win(own_ / HostLibrary(L"Resource.dll"))), nullptr) << pb::lastLibraryError();
  std::vector<kvxtest::ZipItem> items = Libraries(kModellingLibraries);
  for (auto& item : items) {
    if (item.name == HostLibrary(L"CoilCurve.dll")) item.data += std::string(16, '\0');  // a newer build
    if (item.name == HostLibrary(L"Resource.dll")) item.data = "not the loaded one";
  }
  const fs::path package = Package(items);
  LocalJob(package, {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
  ChooseTarget(1);

  EXPECT_EQ(insert(), 0);

  EXPECT_EQ(Bytes(root() / "victim.so"), "victim");
  EXPECT_EQ(Bytes(root() / "victim.zip"), "victim");
  EXPECT_FALSE(fs::is_symlink(own_ / HostLibrary(L"toothgen.dll")));
  EXPECT_EQ(Bytes(own_ / HostLibrary(L"toothgen.dll")), Bytes(BuildBin() / HostLibrary(L"toothgen.dll")));
  EXPECT_FALSE(fs::is_symlink(own_ / kInstalled));
  EXPECT_EQ(Bytes(own_ / kInstalled), Bytes(package));
  const std::string stillHeld((std::istreambuf_iterator<char>(held)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stillHeld, earlier);
  EXPECT_EQ(Bytes(own_ / HostLibrary(L"CoilCurve.dll")).size(), earlier.size() + 16);
  EXPECT_EQ(Bytes(own_ / HostLibrary(L"Resource.dll")), Bytes(BuildBin() / HostLibrary(L"Resource.dll")));
  // Nothing but the package's files is left in the folder.
  for (const auto& entry : fs::directory_iterator(own_))
    EXPECT_EQ(entry.path().filename().string().find(".so."), std::string::npos) << entry.path();
}

// A package whose entries declare more data than any real package holds is
// refused from its table of entries, before anything is unpacked.
TEST_F(LocalMaking, PackageDeclaringTooMuchDataIsRefusedBeforeUnpacking) {
  InsertFn insert = CopiedDriver("bin");
  ASSERT_NE(insert, nullptr);
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  std::vector<kvxtest::ZipItem> items = Libraries(kModellingLibraries);
  items.push_back({"big.bin", "x", kPackageTime, 0x20, 0});
  const fs::path package = Package(items);
  // The central directory's uncompressed size of the last entry: 2 GiB.
  std::string bytes = Bytes(package);
  const size_t central = bytes.rfind(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  const uint32_t huge = 0x80000000u;
  std::memcpy(&bytes[central + 24], &huge, 4);
  std::ofstream(package, std::ios::binary | std::ios::trunc) << bytes;
  LocalJob(package, {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
  ChooseTarget(1);
  MarkRecords();
  EXPECT_EQ(insert(), 1);
  EXPECT_EQ(HintCodes(), std::vector<std::wstring>{L"0362"});
  EXPECT_FALSE(fs::exists(own_ / HostLibrary(L"featstore.dll")));
}

// The installed package's name holds only what an install put there.
// Whatever else is found there, even with the job's package's time, is never
// read or followed: a FIFO or a link is replaced by the install's copy, a
// folder is moved aside as it is (it may hold someone's files), and what is
// unpacked is the job's package.
TEST_F(LocalMaking, WhatElseIsAtTheInstalledPackagesNameIsReplacedNeverRead) {
  const std::string featstore = HostLibrary(L"featstore.dll");
  const fs::path other = root() / "other.zip";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> place;
    bool keptAside;
  } cases[] = {
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, false},
      {"a folder with a file",
       [](const fs::path& at) {
         fs::create_directories(at);
         std::ofstream(at / "notes.txt") << "notes";
       },
       true},
      // Another package whose featstore would fail the making.
      {"a link to another package",
       [&](const fs::path& at) {
         std::vector<kvxtest::ZipItem> items = Libraries(kModellingLibraries);
         for (auto& item : items)
           if (item.name == featstore) item.data = "another featstore";
         Package(items, other);
         fs::create_symlink(other, at);
       },
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    InsertFn insert = FreshDriverAndFrame(++n);
    ASSERT_NE(insert, nullptr);
    const fs::path package = Package();
    const fs::path installed = own_ / kInstalled;
    c.place(installed);
    // With the job's package's time: an install would take it as its copy.
    uint64_t time = 0;
    ASSERT_TRUE(pb::getLastWriteTime(Win(package), time));
    ASSERT_TRUE(pb::setLastWriteTime(Win(installed), time));
    const std::string otherBytes = fs::exists(other) ? Bytes(other) : std::string();
    LocalJob(package, {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
    ChooseTarget(1);
    MarkRecords();

    EXPECT_EQ(insert(), 0) << c.name;

    EXPECT_EQ(HintCodes(), std::vector<std::wstring>{}) << c.name;
    EXPECT_FALSE(fs::is_symlink(installed)) << c.name;
    EXPECT_TRUE(fs::is_regular_file(installed)) << c.name;
    EXPECT_TRUE(Bytes(installed) == Bytes(package)) << c.name;
    EXPECT_TRUE(Bytes(own_ / featstore) == Bytes(BuildBin() / featstore)) << c.name;
    if (!otherBytes.empty()) {
      EXPECT_TRUE(Bytes(other) == otherBytes) << c.name;
    }
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(own_))
      if (entry.path().filename().string().rfind(std::string(kInstalled) + ".aside-", 0) == 0)
        aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), c.keptAside ? 1u : 0u) << c.name;
    if (c.keptAside) {
      EXPECT_EQ(Bytes(aside[0] / "notes.txt"), "notes") << c.name;
    }
  }
}

// Installs into one folder take turns through a lock that only the
// installing user can open. A lock that another user can take (swdrive's
// folder itself, which anyone who can read it can flock) does not hold the
// install up; a lock file that is not a regular file of this user's is
// refused at once, never followed or waited on.
TEST_F(LocalMaking, NoOtherUserCanHoldTheInstallUp) {
  int heldFolder = -1;
  struct Case {
    const char* name;
    std::function<void(const fs::path& lockFile)> place;
    bool installs;
  } cases[] = {
      {"swdrive's folder held by another user",
       [&](const fs::path&) {
         heldFolder = ::open(own_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
         ASSERT_GE(heldFolder, 0);
         ASSERT_EQ(::flock(heldFolder, LOCK_EX), 0);
       },
       true},
      {"the lock file a link to a file of this user's",
       [&](const fs::path& lockFile) {
         std::ofstream(root() / "victim") << "victim";
         fs::create_symlink(root() / "victim", lockFile);
       },
       false},
      {"the lock file a FIFO", [](const fs::path& lockFile) { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); },
       false},
      // Only root can give a file to another user; other runs skip this row.
      {"the lock file another user's",
       [](const fs::path& lockFile) {
         std::ofstream(lockFile) << "";
         ASSERT_EQ(::chown(lockFile.c_str(), 65534, 65534), 0);
       },
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    if (std::string(c.name) == "the lock file another user's" && ::geteuid() != 0) continue;
    InsertFn insert = FreshDriverAndFrame(++n);
    ASSERT_NE(insert, nullptr);
    c.place(InstallLockFile(own_));
    LocalJob(Package(), {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
    ChooseTarget(1);
    if (!c.installs) pu::ScriptedUser::answerDialog({0, "CWaitDlg", {pu::DialogAction::end(1)}});
    MarkRecords();
    std::vector<std::string> traced;
    pb::setTraceSink([&traced](const std::string& line) { traced.push_back(line); });
    // A wait that is not over at once would be platform time, not real time.
    const double scale = pb::clockScale();
    pb::setClockScale(0.001);

    EXPECT_EQ(insert(), c.installs ? 0 : 8) << c.name;

    pb::setClockScale(scale);
    pb::setTraceSink({});
    if (heldFolder >= 0) ::close(heldFolder);
    heldFolder = -1;
    EXPECT_EQ(fs::exists(own_ / kInstalled), c.installs) << c.name;
    if (c.installs) {
      EXPECT_EQ(HintCodes(), std::vector<std::wstring>{}) << c.name;
    } else {
      EXPECT_EQ(HintCodes(), std::vector<std::wstring>{L"0380"}) << c.name;
      EXPECT_TRUE(std::any_of(traced.begin(), traced.end(),
                              [](const std::string& line) { return line.find("install lock") != std::string::npos; }))
          << c.name;
    }
  }
  EXPECT_EQ(Bytes(root() / "victim"), "victim");
}

namespace {

// Without XDG_RUNTIME_DIR, another user who made the runtime folder's name
// first (any mode, or a link to a folder of theirs) neither holds this
// user's installs up nor sees their lock: each install takes its lock in a
// private folder of this user's under the next name, and installs.
TEST_F(LocalMaking, ARuntimeFolderMadeFirstByAnotherUserLeavesInstallsAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs another user: run as root";
  kvxtest::TempDir base;
  kvxtest::ScopedUnset configured("KVX_RUNTIME_DIR"), xdg("XDG_RUNTIME_DIR");
  const std::string first = base.str() + "/vantor-" + std::to_string(::geteuid());
  const fs::path elsewhere = base.path() / "elsewhere";
  const auto theirs = [](const fs::path& folder, fs::perms mode) {
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    fs::permissions(folder, mode, fs::perm_options::replace);
  };
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"another user's, mode 0777", [&] { theirs(first, fs::perms::all); }},
      {"another user's, mode 0700", [&] { theirs(first, fs::perms::owner_all); }},
      {"a link to another user's folder",
       [&] {
         theirs(elsewhere, fs::perms::all);
         fs::create_symlink(elsewhere, first);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(base.path())) fs::remove_all(entry.path());
    c.make();
    pb::setFolderOverride("runtime fallback base", base.str());
    InsertFn insert = FreshDriverAndFrame(++n);
    ASSERT_NE(insert, nullptr);
    LocalJob(Package(), {"A"}, {{L"A", L"1"}}, L"LocalAssembly", L"");
    ChooseTarget(1);
    MarkRecords();

    const int answer = insert();

    const fs::path lockFile = InstallLockFile(own_);
    pb::setFolderOverride("runtime fallback base", "");
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(HintCodes(), std::vector<std::wstring>{});
    EXPECT_TRUE(fs::exists(own_ / kInstalled));
    EXPECT_EQ(lockFile.parent_path(), fs::path(first + "-2"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lockFile)));
    if (fs::is_directory(fs::symlink_status(first))) EXPECT_TRUE(fs::is_empty(first));
    if (fs::exists(elsewhere)) EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::remove(own_ / kInstalled);
  }
}

}  // namespace
