// The one rule by which every road takes the name its part is saved under,
// and what each road holds differently.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/naming_form.h"
#include "cad/clientcfg/user_settings.h"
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

}  // namespace
