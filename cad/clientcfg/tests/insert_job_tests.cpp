// The insert job: a real container made under the settings password, read
// through its working copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/insert_job.h"
#include "clientcfg_test_util.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "tests/support/cad_road.h"

namespace pb = platform::base;
using namespace clientcfg;
using clientcfg_test::ClientCfgTest;
using clientcfg_test::G;

namespace {

class InsertJobTest : public ClientCfgTest {
 protected:
  std::wstring JobPath() { return CfgDir() + L"\\IstCADInfo.xml"; }
  std::wstring CopyPath() { return CacheDir() + L"\\IstCADInfo_UnEnc"; }
  void WriteJob(const std::string& utf8Xml) {
    WriteContainer(JobPath(), G(("<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n" + utf8Xml).c_str()));
  }
  // LoadInsertJob as a driver calls it; frees the paths.
  int Load(CadInsertInfo& job) {
    InsertJobPaths paths;
    const int result = LoadInsertJob(job, L"CatiaCustomBom.xml", L"CatiaUserSet.xml", paths);
    if (result == 0) {
      EXPECT_EQ(Ansi(CfgDir() + L"\\CatiaCustomBom.xml"), paths.customBomPath);
      EXPECT_EQ(Ansi(CfgDir() + L"\\CatiaUserSet.xml"), paths.userSetPath);
      EXPECT_EQ(Ansi(JobPath()), paths.jobPath);
    }
    delete[] paths.customBomPath;
    delete[] paths.userSetPath;
    delete[] paths.jobPath;
    return result;
  }
};

TEST_F(InsertJobTest, AFullJobOfAnyRootNameIsReadAndItsCopyDeleted) {
  WriteJob(
      "<!-- written by the catalogue -->"
      "<Auftrag>"
      "<CADName>CATIA</CADName><DllPath>C:\\pkg\\model.zip</DllPath>"
      "<IsLocalMakeModel>Yes</IsLocalMakeModel>"
      "<DownPath>C:\\下载\\螺钉  GB70.CATPart</DownPath><DownPath>C:\\second.CATPart</DownPath>"
      "<ExeIndex>C:\\Program Files\\CNEXT.exe</ExeIndex><ProgID>CATIA.Application</ProgID>"
      "<PartID>4711</PartID><零件名称>内六角圆柱头螺钉</零件名称><配置名称>M6x20</配置名称>"
      "<标准代号>GB/T 70.1-2008</标准代号><标记>螺钉 GB/T 70.1 M6x20</标记>"
      "<Unknown>ignored</Unknown>"
      "<Parameters>text first<!-- a comment -->"
      "<Param name=\"d\" value=\"6\"/>some text<P name=\"长度\" value=\"20\"/>"
      "<Q value=\"only a value\"/><R name=\"only a name\"/></Parameters>"
      "</Auftrag>");
  CadInsertInfo job;
  ASSERT_EQ(0, Load(job));
  EXPECT_EQ(L"CATIA", job.CADName);
  EXPECT_EQ(L"C:\\pkg\\model.zip", job.DllPath);
  EXPECT_TRUE(job.IsLocalMakeModel);
  EXPECT_EQ(L"C:\\下载\\螺钉 GB70.CATPart", job.DownPath);  // first one; inner blanks condensed
  EXPECT_EQ(L"C:\\Program Files\\CNEXT.exe", job.ExeIndex);
  EXPECT_EQ(L"CATIA.Application", job.ProgID);
  EXPECT_EQ(L"4711", job.PartID);
  EXPECT_EQ(L"内六角圆柱头螺钉", job.PartName);
  EXPECT_EQ(L"M6x20", job.ConfigName);
  EXPECT_EQ(L"GB/T 70.1-2008", job.StandardCode);
  EXPECT_EQ(L"螺钉 GB/T 70.1 M6x20", job.Mark);
  ASSERT_EQ(4u, job.Parameters.size());
  EXPECT_EQ(L"d", job.Parameters[0].name);
  EXPECT_EQ(L"6", job.Parameters[0].value);
  EXPECT_EQ(L"长度", job.Parameters[1].name);
  EXPECT_EQ(L"20", job.Parameters[1].value);
  EXPECT_EQ(L"", job.Parameters[2].name);
  EXPECT_EQ(L"only a value", job.Parameters[2].value);
  EXPECT_EQ(L"only a name", job.Parameters[3].name);
  EXPECT_EQ(L"", job.Parameters[3].value);

  EXPECT_FALSE(pb::pathExists(CopyPath()));
  EXPECT_TRUE(pb::fileExists(JobPath()));  // the CAD side never deletes the job
}

TEST_F(InsertJobTest, IsLocalMakeModelIsTrueOnlyForYes) {
  struct Case {
    const char* element;
    bool flag;
  } cases[] = {{"<IsLocalMakeModel>Yes</IsLocalMakeModel>", true},
               {"<IsLocalMakeModel>yes</IsLocalMakeModel>", false},
               {"<IsLocalMakeModel>YES</IsLocalMakeModel>", false},
               {"<IsLocalMakeModel>1</IsLocalMakeModel>", false},
               {"<IsLocalMakeModel>true</IsLocalMakeModel>", false},
               {"<IsLocalMakeModel></IsLocalMakeModel>", false},
               {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    WriteJob(std::string("<Job>") + c.element + "</Job>");
    CadInsertInfo job;
    job.IsLocalMakeModel = !c.flag;
    ASSERT_EQ(0, Load(job));
    EXPECT_EQ(c.flag, job.IsLocalMakeModel);
  }
}

TEST_F(InsertJobTest, MissingAndEmptyElementsLeaveTheFields) {
  WriteJob("<Job><CADName></CADName><ProgID>SldWorks.Application</ProgID></Job>");
  CadInsertInfo job;
  ASSERT_EQ(0, Load(job));
  EXPECT_EQ(L"", job.CADName);
  EXPECT_EQ(L"SldWorks.Application", job.ProgID);
  EXPECT_EQ(L"", job.DownPath);
  EXPECT_TRUE(job.Parameters.empty());
}

TEST_F(InsertJobTest, AJobThatCannotBeReadGivesTheEmptyRecordNotAnOlderJob) {
  // An older job's copy left in the cache (a launcher keeps its copy).
  WritePlain(CopyPath(), "<Job><ProgID>Old.Application</ProgID></Job>");
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"missing", [&] { pb::deleteFile(JobPath()); }},
      {"plain", [&] { WritePlain(JobPath(), "<Job><ProgID>Plain.Application</ProgID></Job>"); }},
      {"not xml", [&] { WriteContainer(JobPath(), "this is no xml"); }},
      {"no element", [&] { WriteContainer(JobPath(), "<?xml version=\"1.0\" ?><!-- c -->"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePlain(CopyPath(), "<Job><ProgID>Old.Application</ProgID></Job>");
    c.make();
    CadInsertInfo job;
    EXPECT_EQ(0, Load(job));
    EXPECT_EQ(L"", job.ProgID);
    EXPECT_FALSE(pb::pathExists(CopyPath()));
  }
}

TEST_F(InsertJobTest, ReadersOnThePlainCopy) {
  CadInsertInfo job;
  job.PartID = L"unchanged";
  EXPECT_FALSE(ReadIstCadInfo(Ansi(CacheDir() + L"\\none").c_str(), job));
  EXPECT_FALSE(ReadIstCadInfo(nullptr, job));
  EXPECT_EQ(L"unchanged", job.PartID);
  EXPECT_FALSE(ReadParameters(nullptr, job.Parameters));
}

TEST_F(InsertJobTest, TheLaunchersReadTheJobAndDeleteTheirPlainCopy) {
  WriteJob("<Job><ExeIndex>C:\\cad\\acad.exe</ExeIndex></Job>");
  CadInsertInfo job;
  EXPECT_EQ(0, ReadInsertJob(job));
  EXPECT_EQ(L"C:\\cad\\acad.exe", job.ExeIndex);
  EXPECT_FALSE(pb::fileExists(CopyPath()));
}

// A crafted job (nested far too deep, or one element with a flood of
// attributes) is refused by the XML loader before it parses: the record stays
// empty and neither form leaves the decrypted job in the cache.
TEST_F(InsertJobTest, ARefusedJobLeavesNoDecryptedCopy) {
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += "<a>";
  std::string wide = "<Job><ExeIndex>x</ExeIndex><P";
  for (int i = 0; i < 5000; ++i) wide += " a" + std::to_string(i) + "=\"1\"";
  wide += "/></Job>";
  for (const std::string& xml : {"<Job><ExeIndex>x</ExeIndex>" + deep, wide}) {
    WriteJob(xml);
    CadInsertInfo job;
    EXPECT_EQ(0, ReadInsertJob(job));
    EXPECT_EQ(L"", job.ExeIndex);
    EXPECT_FALSE(pb::fileExists(CopyPath()));
    EXPECT_EQ(0, Load(job));
    EXPECT_FALSE(pb::fileExists(CopyPath()));
  }
}

// A job that is refused or malformed counts as a missing one: 0, the paths
// handed back, the whole record empty (nothing of what came before the
// fault), and a trace that names what was wrong.
TEST_F(InsertJobTest, ARefusedOrMalformedJobGivesTheEmptyRecordAndSaysWhy) {
  std::string deep = "<Job><ProgID>Deep.Application</ProgID><DownPath>C:\\d.prt</DownPath>";
  for (int i = 0; i < 50000; ++i) deep += "<a>";
  std::string flood = "<Job><ProgID>Flood.Application</ProgID><P";
  for (int i = 0; i < 5000; ++i) flood += " a" + std::to_string(i) + "=\"1\"";
  flood += "/></Job>";
  struct Case {
    const char* what;
    std::string xml;
    const char* traced;
  } cases[] = {
      {"nested too deep", deep, "nested"},
      {"attribute flood", flood, "attributes"},
      {"cut short",
       "<Job><ProgID>Cut.Application</ProgID><Parameters><P name=\"a\" value=\"1\"/></Parameters><CADName>",
       "not read"},
      {"mismatched end tag", "<Job><ProgID>X.Application</ProgID></Jobb>", "not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string traces;
    pb::setTraceSink([&](const std::string& line) { traces += line + "\n"; });
    WriteJob(c.xml);
    CadInsertInfo job;
    EXPECT_EQ(0, Load(job));
    pb::setTraceSink({});
    const CadInsertInfo empty;
    EXPECT_EQ(empty.ProgID, job.ProgID);
    EXPECT_EQ(empty.DownPath, job.DownPath);
    EXPECT_EQ(empty.CADName, job.CADName);
    EXPECT_FALSE(job.IsLocalMakeModel);
    EXPECT_TRUE(job.Parameters.empty());
    EXPECT_NE(traces.find("insert job is not read"), std::string::npos) << traces;
    EXPECT_NE(traces.find(c.traced), std::string::npos) << traces;
    EXPECT_FALSE(pb::fileExists(CopyPath()));
  }
}

TEST_F(InsertJobTest, ASettingsFolderWithoutGbkFormFailsInsteadOfUsingEmptyPaths) {
  pb::setFolderOverride("KVX_APPDATA", temp_.str() + "/\xF0\x9F\x98\x80");
  CadInsertInfo job;
  InsertJobPaths paths;
  EXPECT_NE(0, LoadInsertJob(job, L"SwCustomBom.xml", L"SwUserSet.xml", paths));
  EXPECT_EQ(nullptr, paths.customBomPath);
  EXPECT_EQ(nullptr, paths.userSetPath);
  EXPECT_EQ(nullptr, paths.jobPath);
  EXPECT_NE(0, ReadInsertJob(job));
}

// A job file that is no regular file (a FIFO that the catalogue side never
// writes to) is refused at once, in both forms: the record stays empty,
// nothing is left in the cache, and the trace names the file.
TEST_F(InsertJobTest, AJobFileThatIsAFifoIsRefusedWithoutWaiting) {
  const std::string fifo = pb::toHostPath(JobPath());
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const std::function<int(CadInsertInfo&)> forms[] = {[&](CadInsertInfo& job) { return Load(job); },
                                                      [](CadInsertInfo& job) { return ReadInsertJob(job); }};
  for (const auto& form : forms) {
    std::string traces;
    pb::setTraceSink([&](const std::string& line) { traces += line + "\n"; });
    CadInsertInfo job;
    auto loaded = std::async(std::launch::async, [&] { return form(job); });
    const bool done = loaded.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Let a reader stuck on the FIFO go (at each open it makes) before failing.
    while (loaded.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    pb::setTraceSink({});
    EXPECT_TRUE(done) << "still waiting after 5 s";
    EXPECT_EQ(0, loaded.get());
    EXPECT_EQ(L"", job.ProgID);
    EXPECT_FALSE(pb::pathExists(CopyPath()));
    EXPECT_NE(traces.find(fifo + " is a FIFO"), std::string::npos) << traces;
  }
}

// The job's plain copy is written only into the cache folder itself, never
// through a link: a cache folder reached through a link (the cache itself or
// a folder above it) refuses the job,
// and so does a folder where the copy goes (no decryption can replace it),
// each with a trace naming what was refused and the record left empty. A
// link, a FIFO or a file at the copy's path, or links planted where the
// decryption puts its temporary file, are replaced or passed by, never
// written through; nothing of the job lands elsewhere.
TEST_F(InsertJobTest, ThePlainCopyIsNeverWrittenThroughALinkNorBlockedForEver) {
  WriteJob("<Job><ProgID>Real.Application</ProgID></Job>");
  const std::string cache = pb::toHostPath(CacheDir()), copy = pb::toHostPath(CopyPath());
  const std::filesystem::path elsewhere = temp_.path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  const std::filesystem::path parent = std::filesystem::path(cache).parent_path(), moved = temp_.path() / "moved";
  struct Case {
    const char* what;
    std::function<void()> make;
    bool read;            // whether the job is read
    const char* traced;   // what the trace says of the refusal
  } cases[] = {
      {"the cache folder is a link elsewhere",
       [&] {
         std::filesystem::remove_all(cache);
         std::filesystem::create_directory_symlink(elsewhere, cache);
       },
       false, "is a symbolic link"},
      {"the cache's parent folder is another user's link elsewhere",
       [&] {
         std::filesystem::rename(parent, moved);
         std::filesystem::create_directory_symlink(moved, parent);
         // Only the administrator can give a link away; run as a user, the
         // link stays the user's own, which the next row covers.
         if (::geteuid() == 0) ASSERT_EQ(::lchown(parent.c_str(), 4321, 4321), 0);
       },
       ::geteuid() != 0, ::geteuid() == 0 ? "is a symbolic link" : ""},
      {"the cache's parent folder is the user's own link (a moved data folder)",
       [&] {
         std::filesystem::rename(parent, moved);
         std::filesystem::create_directory_symlink(moved, parent);
       },
       true, ""},
      {"a folder where the copy goes",
       [&] {
         std::filesystem::create_directories(copy);
         std::ofstream(copy + "/kept.txt") << "the user's";
       },
       false, "is a folder"},
      {"a link where the copy goes", [&] { std::filesystem::create_symlink(elsewhere / "target", copy); }, true, ""},
      {"a FIFO where the copy goes", [&] { ::mkfifo(copy.c_str(), 0600); }, true, ""},
      {"links where the decryption's temporary files would go",
       [&] {
         for (int n = 0; n < 2000; ++n)
           std::filesystem::create_symlink(elsewhere / ("t" + std::to_string(n)),
                                           copy + ".~" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
       },
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    std::string traces;
    pb::setTraceSink([&](const std::string& line) { traces += line + "\n"; });
    CadInsertInfo job;
    auto loaded = std::async(std::launch::async, [&] { return Load(job); });
    const bool done = loaded.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!done) {
      const int writer = ::open(copy.c_str(), O_RDONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    ASSERT_TRUE(done) << "still waiting after 5 s";
    pb::setTraceSink({});
    EXPECT_EQ(0, loaded.get());
    EXPECT_EQ(c.read ? L"Real.Application" : L"", job.ProgID);
    if (*c.traced) {
      EXPECT_NE(traces.find(c.traced), std::string::npos) << traces;
      EXPECT_NE(traces.find("IstCADInfo"), std::string::npos) << traces;
    }
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "plain text landed elsewhere";
    if (std::string_view(c.what) == "a folder where the copy goes") {
      // Left as it was, and once it is gone the next job is read.
      EXPECT_TRUE(std::filesystem::exists(copy + "/kept.txt"));
      std::filesystem::remove_all(copy);
      CadInsertInfo next;
      EXPECT_EQ(0, Load(next));
      EXPECT_EQ(L"Real.Application", next.ProgID);
    }
    // The cache holds nothing of the job afterwards but what the case planted.
    std::error_code ec;
    if (std::filesystem::is_symlink(parent)) {
      if (!c.read) EXPECT_TRUE(std::filesystem::is_empty(moved / "Cache")) << "plain text landed through the link";
      std::filesystem::remove(parent);
      std::filesystem::rename(moved, parent);
    }
    if (std::filesystem::is_symlink(cache)) {
      std::filesystem::remove(cache, ec);
      std::filesystem::create_directories(cache);
    }
    for (const auto& entry : std::filesystem::directory_iterator(cache)) {
      EXPECT_TRUE(std::filesystem::is_symlink(entry.symlink_status())) << entry.path();
      std::filesystem::remove(entry.path(), ec);
    }
  }
}

// Every field the writer puts down comes back from the reader; a job that
// does not make the model locally reads so, over an earlier "Yes".
TEST_F(InsertJobTest, TheWriterAndTheReaderAgreeOnEveryField) {
  CadInsertInfo written;
  written.CADName = L"CATIA";
  written.DllPath = L"C:\\pkg\\Up.zip";
  written.DownPath = L"C:\\下载\\螺栓.stp";
  written.ExeIndex = L"C:\\CAD\\CATIA\\bin\\catia.exe";
  written.ProgID = L"CATIA.Application";
  written.PartID = L"100482";
  written.PartName = L"六角头螺栓";
  written.ConfigName = L"M8x40";
  written.StandardCode = L"GB_T 5782-2000";
  written.Mark = L"M8x40-8.8";
  written.Parameters = {{L"d", L"8"}, {L"", L""}, {L"l", L"40"}};
  const std::string plain = pb::wideToGbk(CfgDir() + L"\\job.xml");
  ASSERT_TRUE(WriteIstCadInfo(plain.c_str(), written));

  CadInsertInfo read;
  read.IsLocalMakeModel = true;
  ASSERT_TRUE(ReadIstCadInfo(plain.c_str(), read));
  const std::pair<const std::wstring*, const std::wstring*> fields[] = {
      {&written.CADName, &read.CADName},           {&written.DllPath, &read.DllPath},
      {&written.DownPath, &read.DownPath},         {&written.ExeIndex, &read.ExeIndex},
      {&written.ProgID, &read.ProgID},             {&written.PartID, &read.PartID},
      {&written.PartName, &read.PartName},         {&written.ConfigName, &read.ConfigName},
      {&written.StandardCode, &read.StandardCode}, {&written.Mark, &read.Mark}};
  for (const auto& [expected, actual] : fields) EXPECT_EQ(*expected, *actual);
  EXPECT_FALSE(read.IsLocalMakeModel);
  ASSERT_EQ(3u, read.Parameters.size());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(written.Parameters[i].name, read.Parameters[i].name) << i;
    EXPECT_EQ(written.Parameters[i].value, read.Parameters[i].value) << i;
  }
}

// The CAD road's job, as the catalogue side writes it into a fresh world,
// reaches the reader of the launchers whole, and its plain copy goes.
TEST(InsertJobRoad, TheCatalogueSidesJobReadsBackWhole) {
  kvxtest::CadRoad road;
  CadInsertInfo written;
  written.CADName = L"SolidWorks";
  written.IsLocalMakeModel = true;
  written.DownPath = L"C:\\下载\\轴承 & 座.SLDPRT";
  written.ProgID = L"SldWorks.Application";
  written.PartName = L"深沟球轴承";
  written.Mark = L"轴承 6204 <GB/T 276>";
  written.Parameters = {{L"d", L"20"}, {L"说明", L"\"内径\""}};
  road.writeInsertJob(written);

  CadInsertInfo job;
  ASSERT_EQ(0, ReadInsertJob(job));
  EXPECT_EQ(L"SolidWorks", job.CADName);
  EXPECT_TRUE(job.IsLocalMakeModel);
  EXPECT_EQ(L"C:\\下载\\轴承 & 座.SLDPRT", job.DownPath);
  EXPECT_EQ(L"SldWorks.Application", job.ProgID);
  EXPECT_EQ(L"深沟球轴承", job.PartName);
  EXPECT_EQ(L"轴承 6204 <GB/T 276>", job.Mark);
  ASSERT_EQ(2u, job.Parameters.size());
  EXPECT_EQ(L"说明", job.Parameters[1].name);
  EXPECT_EQ(L"\"内径\"", job.Parameters[1].value);
  EXPECT_FALSE(pb::fileExists(road.cacheFolder() + L"\\IstCADInfo_UnEnc"));
}

}  // namespace
