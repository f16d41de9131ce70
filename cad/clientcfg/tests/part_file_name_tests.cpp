// The one rule by which every road takes the name its part is saved under,
// and what each road holds differently.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/naming_form.h"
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

// One row per stored name; one decision per road, in the order of kRoads.
TEST(PartFileNameRule, EachRoadTakesTheStoredNameTheSameWayButWhereItsCadDiffers) {
  const std::wstring download = L"C:\\dl\\GB70.stp";
  struct Case {
    const char* name;
    std::wstring fileName;
    Decision sw, inventor, catia, nx, proe, caxa;
  } cases[] = {
      {"a confirmed name", L"P100_C8", {L"P100_C8", true}, {L"P100_C8", true}, {L"P100_C8", true},
       {L"P100_C8", true}, {L"P100_C8", true}, {L"P100_C8", true}},
      {"never confirmed", L"uninitialized", {L"GB70", true}, {L"GB70", true}, {L"GB70", true}, {L"GB70", true},
       {L"GB70", true}, {L"GB70", true}},
      {"empty", L"", {L"GB70", true}, {L"GB70", true}, {L"GB70", true}, {L"GB70", true}, {L"GB70", true},
       {L"GB70", true}},
      {"a path", L"..\\x", {L"..\\x", false}, {L"..\\x", false}, {L"..\\x", false}, {L"..\\x", false},
       {L"..\\x", false}, {L"..\\x", true}},
      {"the parent folder", L"..", {L"..", false}, {L"..", false}, {L"..", false}, {L"..", false},
       {L"..", false}, {L"..", true}},
      {"Chinese", L"螺钉_M8", {L"螺钉_M8", true}, {L"螺钉_M8", true}, {L"螺钉_M8", false}, {L"螺钉_M8", true},
       {L"螺钉_M8", true}, {L"螺钉_M8", true}},
      {"no ANSI form", L"bolt\U0001F600", {L"bolt\U0001F600", true}, {L"bolt\U0001F600", true},
       {L"bolt\U0001F600", false}, {L"bolt\U0001F600", true}, {L"bolt\U0001F600", true},
       {L"bolt\U0001F600", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CadUserSettings settings;
    settings.FileName = c.fileName;
    settings.DownPartPath = download;
    const Decision* expected[] = {&c.sw, &c.inventor, &c.catia, &c.nx, &c.proe, &c.caxa};
    for (size_t i = 0; i < std::size(kRoads); ++i) {
      const PartFileNameChoice choice = PartFileNameOf(settings, kRoads[i]);
      EXPECT_EQ(choice.name, expected[i]->name) << CadTypeName(kRoads[i]).cadName;
      EXPECT_EQ(choice.usable, expected[i]->usable) << CadTypeName(kRoads[i]).cadName;
    }
  }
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
    const wchar_t* expected;
  };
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
       0, nullptr, {{&modelA, L"model"}, {&modelB, L"model_2"}, {&modelA, L"model"}, {&modelB, L"model_2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings(c.chooseNumber, c.confirmed);
    for (const Step& step : c.steps) EXPECT_EQ(Name(*step.job).PartFileName, step.expected);
  }
}

// UG NX names an inserted part after its download: two catalogues'
// model.stp are two names too; other CADs keep no such name.
TEST_F(PartNamingTest, DownloadNamesOfDifferentPartsDiffer) {
  Settings(2, L"S200_C8");
  const CadInsertInfo a = Job(L"7", L"model.stp", {L"A", L"C1", L"S1", L""});
  const CadInsertInfo b = Job(L"8", L"model.stp", {L"B", L"C2", L"S2", L""});
  const std::pair<const CadInsertInfo*, const wchar_t*> steps[] = {
      {&a, L"model"}, {&b, L"model_2"}, {&a, L"model"}, {&b, L"model_2"}};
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
