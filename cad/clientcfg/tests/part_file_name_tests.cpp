// The one rule by which every road takes the name its part is saved under,
// and what each road holds differently.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/naming_form.h"
#include "cad/clientcfg/part_file_name.h"
#include "platform/base/files.h"
#include "cad/clientcfg/user_settings.h"
#include "clientcfg_test_util.h"
#include "platform/base/text.h"

using namespace clientcfg;

namespace {

struct Decision {
  std::wstring name;
  bool usable;
};

constexpr int kRoads[] = {kCadSolidWorks, kCadInventor, kCadCATIA, kCadUG, kCadProE, kCadCAXA};

// One row per claimed name; one decision per road, in the order of kRoads.
// A part the insertion did not name (the settings could not be named in)
// starts at its download's own name, never at the name stored in the
// settings, which was given to another part.
TEST(PartFileNameRule, EachRoadTakesTheClaimedNameTheSameWayButWhereItsCadDiffers) {
  const std::wstring download = L"C:\\dl\\GB70.stp";
  struct Case {
    const char* name;
    std::wstring fileName, partFileName;
    Decision sw, inventor, catia, nx, proe, caxa;
  } cases[] = {
      {"a claimed name", L"P100_C8", L"P100_C8", {L"P100_C8", true}, {L"P100_C8", true}, {L"P100_C8", true},
       {L"P100_C8", true}, {L"P100_C8", true}, {L"P100_C8", true}},
      {"not named, a stored name", L"P100_C8", L"", {L"GB70", true}, {L"GB70", true}, {L"GB70", true},
       {L"GB70", true}, {L"GB70", true}, {L"GB70", true}},
      {"not named, never confirmed", L"uninitialized", L"", {L"GB70", true}, {L"GB70", true}, {L"GB70", true},
       {L"GB70", true}, {L"GB70", true}, {L"GB70", true}},
      {"a path", L"", L"..\\x", {L"..\\x", false}, {L"..\\x", false}, {L"..\\x", false}, {L"..\\x", false},
       {L"..\\x", false}, {L"..\\x", true}},
      {"the parent folder", L"", L"..", {L"..", false}, {L"..", false}, {L"..", false}, {L"..", false},
       {L"..", false}, {L"..", true}},
      {"Chinese", L"", L"螺钉_M8", {L"螺钉_M8", true}, {L"螺钉_M8", true}, {L"螺钉_M8", false},
       {L"螺钉_M8", true}, {L"螺钉_M8", true}, {L"螺钉_M8", true}},
      {"no ANSI form", L"", L"bolt\U0001F600", {L"bolt\U0001F600", true}, {L"bolt\U0001F600", true},
       {L"bolt\U0001F600", false}, {L"bolt\U0001F600", true}, {L"bolt\U0001F600", true},
       {L"bolt\U0001F600", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CadUserSettings settings;
    settings.FileName = c.fileName;
    settings.PartFileName = c.partFileName;
    settings.DownPartPath = download;
    const Decision* expected[] = {&c.sw, &c.inventor, &c.catia, &c.nx, &c.proe, &c.caxa};
    for (size_t i = 0; i < std::size(kRoads); ++i) {
      const PartFileNameChoice choice = PartFileNameOf(settings, kRoads[i]);
      EXPECT_EQ(choice.name, expected[i]->name) << CadTypeName(kRoads[i]).cadName;
      EXPECT_EQ(choice.usable, expected[i]->usable) << CadTypeName(kRoads[i]).cadName;
    }
  }
}

// A save folder that other users, older versions and copies filled: a file
// of the claimed name is taken over only when it holds this part's key; any
// other file (another part's, one without a key) makes the part take the
// next name of its sequence.
class SharedFolderTest : public clientcfg_test::ClientCfgTest {
 protected:
  std::wstring Folder() const { return folder_.empty() ? CacheDir() : folder_; }
  void File(const std::wstring& name, const std::string& bytes) const { WritePlain(Folder() + L"\\" + name, bytes); }
  // The key as a property of a file: in the 8-bit form, or in the 16-bit form.
  static std::string Holding(const std::wstring& key, bool wide = false) {
    std::string text = "{\"props\":{\"VantorPartKey\":\"";
    for (wchar_t c : key) {
      text += static_cast<char>(c);
      if (wide) text += '\0';
    }
    return text + "\"}}";
  }
  std::wstring folder_;  // a case's own; the cache folder when empty
};

TEST_F(SharedFolderTest, ANameIsFreeOnlyWhereNoFileOrThisPartsFileHoldsIt) {
  CadInsertInfo washer, bolt;
  washer.PartID = L"7";
  washer.PartName = L"垫圈";
  washer.DownPath = L"C:\\dl\\washer.stp";
  bolt.PartID = L"8";
  bolt.PartName = L"螺栓";
  bolt.DownPath = L"C:\\dl\\bolt.stp";
  const std::wstring key = PartKeyOf(washer), other = PartKeyOf(bolt);
  ASSERT_EQ(key.size(), 32u);
  ASSERT_NE(key, other);
  ASSERT_EQ(PartKeyOf(washer), key);  // the same for every user
  const std::wstring marked = L"washer_" + key.substr(0, 8);

  struct Case {
    const char* name;
    std::vector<std::pair<std::wstring, std::string>> files;
    std::vector<std::wstring> extensions;
    std::wstring partKey;  // "" the part could not be named
    const wchar_t* takenInSession;
    std::wstring expected;
  } cases[] = {
      {"an empty folder", {}, {L".sldprt"}, key, nullptr, L"A-XYZ"},
      {"another part's file", {{L"A-XYZ.sldprt", Holding(other)}}, {L".sldprt"}, key, nullptr, L"washer"},
      {"a file without a key", {{L"A-XYZ.sldprt", "bolt"}}, {L".sldprt"}, key, nullptr, L"washer"},
      {"this part's file", {{L"A-XYZ.sldprt", Holding(key)}}, {L".sldprt"}, key, nullptr, L"A-XYZ"},
      {"this part's file, 16-bit texts", {{L"A-XYZ.sldprt", Holding(key, true)}}, {L".sldprt"}, key, nullptr,
       L"A-XYZ"},
      {"a file of another extension the road writes",
       {{L"A-XYZ.sldprt", Holding(key)}, {L"A-XYZ.stp", "ISO-10303-21;"}}, {L".sldprt", L".stp"}, key, nullptr,
       L"washer"},
      {"the name marked with the key taken too",
       {{L"A-XYZ.sldprt", Holding(other)}, {L"washer.sldprt", "x"}, {marked + L".sldprt", Holding(other)}},
       {L".sldprt"}, key, nullptr, marked + L"_2"},
      {"the next names taken, no key",
       {{L"A-XYZ.sldprt", Holding(other)}, {L"washer.sldprt", "x"}, {L"washer_2.sldprt", Holding(other)}},
       {L".sldprt"}, L"", nullptr, L"washer_3"},
      {"this part under the next name",
       {{L"A-XYZ.sldprt", Holding(other)}, {L"washer.sldprt", Holding(key)}}, {L".sldprt"}, key, nullptr,
       L"washer"},
      {"versions, one of another part",
       {{L"A-XYZ.prt.1", Holding(key)}, {L"A-XYZ.prt.2", Holding(other)}}, {L".prt.*"}, key, nullptr, L"washer"},
      {"versions, all of this part",
       {{L"A-XYZ.prt.1", Holding(key)}, {L"A-XYZ.prt.2", Holding(key)}}, {L".prt.*"}, key, nullptr, L"A-XYZ"},
      {"a model of the name in the session", {}, {L".prt.*"}, key, L"A-XYZ", L"washer"},
      {"a folder of the name, no file", {{L"A-XYZ.sldprt\\x", Holding(key)}}, {L".sldprt"}, key, nullptr,
       L"washer"},
      {"a folder of a version's name", {{L"A-XYZ.prt.1\\x", Holding(key)}}, {L".prt.*"}, key, nullptr, L"washer"},
      {"no key: its own file is not known", {{L"A-XYZ.sldprt", Holding(key)}}, {L".sldprt"}, L"", nullptr,
       L"washer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_ = CacheDir() + L"\\case" + std::to_wstring(&c - cases);
    ASSERT_TRUE(platform::base::createFolder(Folder()));
    for (const auto& [name, bytes] : c.files) {
      if (name.find(L'\\') != std::wstring::npos)
        platform::base::createFolder(Folder() + L"\\" + name.substr(0, name.find(L'\\')));
      File(name, bytes);
    }
    CadUserSettings settings;
    settings.PartFileName = L"A-XYZ";
    settings.PartKey = c.partKey;
    settings.DownPartPath = L"C:\\dl\\washer.stp";
    PartFolder where{Folder(), c.extensions, {}};
    if (c.takenInSession)
      where.takenElsewhere = [&c](const std::wstring& name) { return name == c.takenInSession; };
    const PartFileNameChoice choice = PartFileNameOf(settings, kCadProE, where);
    EXPECT_EQ(choice.name, c.expected);
    EXPECT_TRUE(choice.usable);
  }
}

// Anything at the name that is not this part's regular file makes the name
// taken: a link (to this part's own file, or leading nowhere) or a FIFO. A
// save would go through the link or hang on the FIFO.
TEST_F(SharedFolderTest, OnlyThisPartsRegularFileLeavesTheNameFree) {
  CadUserSettings settings;
  settings.PartFileName = L"A-XYZ";
  settings.PartKey = L"0123456789abcdef0123456789abcdef";
  settings.DownPartPath = L"C:\\dl\\washer.stp";
  File(L"mine.sldprt", Holding(settings.PartKey));
  const std::string folder = platform::base::toHostPath(Folder());
  const std::string named = folder + "/A-XYZ.sldprt";
  struct Case {
    const char* name;
    std::function<int()> place;
  } cases[] = {
      {"a link to this part's file", [&] { return ::symlink((folder + "/mine.sldprt").c_str(), named.c_str()); }},
      {"a link leading nowhere", [&] { return ::symlink((folder + "/missing.sldprt").c_str(), named.c_str()); }},
      {"a FIFO", [&] { return ::mkfifo(named.c_str(), 0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(named.c_str());
    ASSERT_EQ(c.place(), 0);
    EXPECT_EQ(PartFileNameOf(settings, kCadSolidWorks, {Folder(), {L".sldprt"}, {}}).name, L"washer");
  }
  ::unlink(named.c_str());
  std::rename((folder + "/mine.sldprt").c_str(), named.c_str());
  EXPECT_EQ(PartFileNameOf(settings, kCadSolidWorks, {Folder(), {L".sldprt"}, {}}).name, L"A-XYZ");
}

// The download itself, where the part is saved beside it, is this part's.
TEST_F(SharedFolderTest, TheDownloadInTheFolderIsThisPartsFile) {
  File(L"washer.stp", "ISO-10303-21;");
  CadUserSettings settings;
  settings.PartKey = L"0123456789abcdef0123456789abcdef";
  settings.DownPartPath = Folder() + L"\\washer.stp";
  EXPECT_EQ(PartFileNameOf(settings, kCadSolidWorks, {Folder(), {L".stp", L".sldprt"}, {}}).name, L"washer");
  settings.DownPartName = L"washer";
  EXPECT_EQ(DownloadFileNameOf(settings, {Folder(), {L".stp", L".prt"}, {}}), L"washer");
  File(L"washer.prt", "another part");
  EXPECT_EQ(DownloadFileNameOf(settings, {Folder(), {L".stp", L".prt"}, {}}), L"washer_01234567");
}

// The roads write the key beside the catalogue's attributes.
TEST(PartAttributes, TheKeyFollowsTheMappedAttributes) {
  CadUserSettings settings;
  const std::vector<BomItem> mapped{{L"名称", L"Name", L"螺栓"}};
  EXPECT_EQ(PartAttributes(mapped, settings).size(), 1u);  // no key: nothing more
  settings.PartKey = L"0123456789abcdef0123456789abcdef";
  const std::vector<BomItem> written = PartAttributes(mapped, settings);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1].CusName, kPartKeyAttribute);
  EXPECT_EQ(written[1].Value, settings.PartKey);
}

class PartNamingTest : public clientcfg_test::ClientCfgTest {
 protected:
  std::wstring Plain() const { return CacheDir() + L"\\UGUserSet_UnEnc"; }

  // A new settings file for UG NX; with a name confirmed, the chosen mode
  // and that name stored as the settings dialog stores them, and a fourth
  // mode of fixed texts in the list.
  void Settings(int chooseNumber, const wchar_t* confirmed) {
    ASSERT_TRUE(WriteDefaultUserSet(Ansi(Plain()).c_str(), kCadUG));
    if (!confirmed) return;
    CadUserSettings made;
    ASSERT_TRUE(ReadUserSettings(Ansi(Plain()).c_str(), made, kCadUG));
    made.NamingModes.push_back({4, L"A", L"-", L"X", L"", L"Y", L"", L"Z"});
    ASSERT_TRUE(WriteNamingModes(Ansi(Plain()).c_str(), kCadUG, made.NamingModes, chooseNumber, confirmed));
  }
  // Names the job's part; what the settings then hold.
  CadUserSettings Name(const CadInsertInfo& job) {
    EXPECT_TRUE(WritePartFileName(Ansi(Plain()).c_str(), kCadUG, job));
    CadUserSettings settings;
    EXPECT_TRUE(ReadUserSettings(Ansi(Plain()).c_str(), settings, kCadUG));
    return settings;
  }
  static CadInsertInfo Job(const wchar_t* id, const wchar_t* download, PartFields part) {
    CadInsertInfo job;
    job.PartID = id;
    job.DownPath = std::wstring(L"C:\\dl\\") + download;
    job.PartName = part.PartName;
    job.ConfigName = part.ConfigName;
    job.StandardCode = part.StandardCode;
    job.Mark = part.Mark;
    return job;
  }
};

// One part: the name the chosen mode gives it, or its download's own name
// where the mode gives none.
TEST_F(PartNamingTest, ChosenModeNamesThePartBeingInserted) {
  const PartFields nut{L"P200", L"C10", L"S300", L"M10"};
  struct Case {
    const char* name;
    int chooseNumber;
    const wchar_t* confirmed;  // null: never confirmed
    PartFields part;
    const wchar_t* expected;
  } cases[] = {
      {"never confirmed", 0, nullptr, nut, L"nut"},
      {"part name and configuration", 1, L"P100_C8", nut, L"P200_C10"},
      {"standard code and configuration", 2, L"S200_C8", nut, L"S300_C10"},
      {"mark", 3, L"M8_", nut, L"M10_"},
      {"fixed texts", 4, L"A-XYZ", nut, L"A-XYZ"},
      {"catalogue text that names a folder", 1, L"P100_C8", {L"..\\..\\x", L"C10", L"", L""}, L".._.._x_C10"},
      {"part name mode, job without name and configuration", 1, L"P100_C8", {L"", L"", L"S300", L"M10"}, L"nut"},
      {"standard code mode, job without code and configuration", 2, L"S200_C8", {L"P200", L"", L"", L"M10"},
       L"nut"},
      {"mark mode, job without a mark", 3, L"M8_", {L"P200", L"C10", L"S300", L""}, L"nut"},
      {"no mode picked", 0, L"Mine", nut, L"Mine"},
      {"chosen mode outside the list", 7, L"Mine", nut, L"Mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings(c.chooseNumber, c.confirmed);
    const CadUserSettings settings = Name(Job(L"200", L"nut.stp", c.part));
    EXPECT_EQ(settings.PartFileName, c.expected);
    EXPECT_EQ(PartFileNameOf(settings, kCadUG).name, c.expected);
    // The name the user confirmed stays as the settings dialog stored it.
    EXPECT_EQ(settings.FileName, c.confirmed ? c.confirmed : L"uninitialized");
  }
  EXPECT_FALSE(WritePartFileName(Ansi(CacheDir() + L"\\missing").c_str(), kCadUG, Job(L"1", L"a.stp", nut)));
}

// Parts one after another in one settings file: a name never names two
// different parts, the first part keeps the name the user chose, and a part
// inserted again gets the name it got before.
TEST_F(PartNamingTest, ANameNeverNamesTwoParts) {
  const CadInsertInfo bolt = Job(L"100", L"GB70_M8x20.stp", {L"螺钉", L"M8x20", L"GB70", L"M8"});
  const CadInsertInfo nut = Job(L"101", L"GB6170_M8.stp", {L"螺母", L"M8", L"GB6170", L"M8"});
  const CadInsertInfo pin = Job(L"102", L"pin.stp", {L"销", L"", L"", L""});
  // Two catalogues' downloads of one file name.
  const CadInsertInfo modelA = Job(L"7", L"model.stp", {L"A", L"", L"", L""});
  const CadInsertInfo modelB = Job(L"8", L"model.stp", {L"B", L"", L"", L""});
  struct Step {
    const CadInsertInfo* job;
    std::wstring expected;
  };
  const std::wstring modelB2 = L"model_" + PartKeyOf(modelB).substr(0, 8);
  struct Case {
    const char* name;
    int chooseNumber;
    const wchar_t* confirmed;
    std::vector<Step> steps;
  } cases[] = {
      {"a part without the mode's texts after another",
       2, L"GB70_M8x20", {{&bolt, L"GB70_M8x20"}, {&pin, L"pin"}, {&bolt, L"GB70_M8x20"}}},
      {"fixed texts",
       4, L"A-XYZ", {{&bolt, L"A-XYZ"}, {&nut, L"GB6170_M8"}, {&bolt, L"A-XYZ"}, {&nut, L"GB6170_M8"}}},
      {"one mark", 3, L"M8_", {{&bolt, L"M8_"}, {&nut, L"GB6170_M8"}, {&nut, L"GB6170_M8"}, {&bolt, L"M8_"}}},
      {"a stored name and no mode", 0, L"Mine", {{&bolt, L"Mine"}, {&nut, L"GB6170_M8"}, {&bolt, L"Mine"}}},
      {"one download name, never confirmed",
       0, nullptr, {{&modelA, L"model"}, {&modelB, modelB2}, {&modelA, L"model"}, {&modelB, modelB2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings(c.chooseNumber, c.confirmed);
    for (const Step& step : c.steps) EXPECT_EQ(Name(*step.job).PartFileName, step.expected);
  }
}

// Settings whose root is not "Set" cannot be named in: the part is not
// named, and a name stored there (the settings dialog's, an earlier part's)
// is never taken for it.
TEST_F(PartNamingTest, SettingsThatCannotBeNamedInNeverGiveAStoredName) {
  Settings(4, L"A-XYZ");
  const CadInsertInfo bolt = Job(L"100", L"GB70_M8x20.stp", {L"螺钉", L"M8x20", L"GB70", L"M8"});
  const CadInsertInfo washer = Job(L"101", L"washer.stp", {L"垫圈", L"8", L"GB97", L""});
  ASSERT_EQ(Name(bolt).PartFileName, L"A-XYZ");
  std::string bytes = ReadBytes(Plain());
  for (const char* tag : {"<Set>", "</Set>"}) {
    const size_t at = bytes.find(tag);
    ASSERT_NE(at, std::string::npos);
    bytes.insert(at + std::string(tag).size() - 1, "s");
  }
  WritePlain(Plain(), bytes);
  CadUserSettings settings = Name(washer);
  EXPECT_EQ(settings.FileName, L"A-XYZ");
  EXPECT_EQ(settings.PartFileName, L"");
  EXPECT_EQ(settings.PartKey, L"");
  settings.DownPartPath = washer.DownPath;  // as the insertion stores it
  // The bolt's file is in the save folder under the stored name.
  WritePlain(CacheDir() + L"\\A-XYZ.prt",
             "{\"VantorPartKey\":\"" + platform::base::wideToUtf8(PartKeyOf(bolt)) + "\"}");
  EXPECT_EQ(PartFileNameOf(settings, kCadUG, {CacheDir(), {L".prt"}, {}}).name, L"washer");
  EXPECT_EQ(PartFileNameOf(settings, kCadUG).name, L"washer");
}

// The record keeps the last kPartFilesKept claims, however many parts were
// named: the settings file stops growing, and the parts named last keep
// their names.
TEST_F(PartNamingTest, TheRecordKeepsOnlyTheLastClaims) {
  Settings(0, nullptr);
  constexpr int kParts = kPartFilesKept * 3;
  auto part = [](int i) {
    const std::wstring n = std::to_wstring(i);
    return Job(n.c_str(), (L"p" + n + L".stp").c_str(), {L"P" + n, L"", L"", L""});
  };
  size_t sizeAtBound = 0;
  for (int i = 0; i < kParts; ++i) {
    EXPECT_EQ(Name(part(i)).PartFileName, L"p" + std::to_wstring(i));
    if (i == kPartFilesKept) sizeAtBound = ReadBytes(Plain()).size();
  }
  const std::string bytes = ReadBytes(Plain());
  size_t entries = 0;
  for (size_t at = bytes.find("<File>"); at != std::string::npos; at = bytes.find("<File>", at + 1)) ++entries;
  EXPECT_EQ(entries, static_cast<size_t>(kPartFilesKept));
  EXPECT_LE(bytes.size(), sizeAtBound + 2 * kPartFilesKept);  // names one digit longer
  // A part named again is the newest entry; the oldest goes.
  EXPECT_EQ(Name(part(kParts - kPartFilesKept)).PartFileName, L"p" + std::to_wstring(kParts - kPartFilesKept));
  EXPECT_EQ(Name(part(0)).PartFileName, L"p0");
  const std::string after = ReadBytes(Plain());
  EXPECT_NE(after.find("<Name>p" + std::to_string(kParts - kPartFilesKept) + "</Name>"), std::string::npos);
  EXPECT_EQ(after.find("<Name>p" + std::to_string(kParts - kPartFilesKept + 1) + "</Name>"), std::string::npos);
}

// UG NX names an inserted part after its download: two catalogues'
// model.stp are two names too; other CADs keep no such name.
TEST_F(PartNamingTest, DownloadNamesOfDifferentPartsDiffer) {
  Settings(2, L"S200_C8");
  const CadInsertInfo a = Job(L"7", L"model.stp", {L"A", L"C1", L"S1", L""});
  const CadInsertInfo b = Job(L"8", L"model.stp", {L"B", L"C2", L"S2", L""});
  const std::wstring b2 = L"model_" + PartKeyOf(b).substr(0, 8);
  const std::pair<const CadInsertInfo*, std::wstring> steps[] = {
      {&a, L"model"}, {&b, b2}, {&a, L"model"}, {&b, b2}};
  for (const auto& [job, expected] : steps) {
    const CadUserSettings settings = Name(*job);
    EXPECT_EQ(settings.DownPartName, expected);
    EXPECT_EQ(DownloadFileNameOf(settings), expected);
  }
  CadUserSettings other;
  other.DownPartPath = L"C:\\dl\\model.stp";
  EXPECT_EQ(DownloadFileNameOf(other), L"model");  // not named: the download's own name

  const std::wstring catia = CacheDir() + L"\\CatiaUserSet_UnEnc";
  ASSERT_TRUE(WriteDefaultUserSet(Ansi(catia).c_str(), kCadCATIA));
  ASSERT_TRUE(WritePartFileName(Ansi(catia).c_str(), kCadCATIA, a));
  CadUserSettings settings;
  ASSERT_TRUE(ReadUserSettings(Ansi(catia).c_str(), settings, kCadCATIA));
  EXPECT_EQ(settings.PartFileName, L"model");
  EXPECT_EQ(settings.DownPartName, L"");
}

}  // namespace
