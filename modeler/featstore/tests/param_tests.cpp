// The parameter interface: counting, listing and setting the parameters of a
// model file in place, through the class and through the plain functions
// bound at run time by name.
#include <cstring>
#include <filesystem>

#include "modeler/featstore/KVXParamSetting.h"
#include "modeler/featstore/tests/document_test_util.h"
#include "platform/base/module.h"

using namespace featstore_test;

namespace {

// A model with the parameters Length (20, default 18) and Width (8, default 6),
// and a feature whose own parameter block must stay as it is.
std::string twoParameterModel() {
  // Values carry eleven decimals, the form SetParams writes back, so a parameter left alone still
  // compares as exact text. The feature's own block sits under [1424]/[1430] inside the feature
  // list, apart from the model's top-level Parameters.
  return modelText("<Parameters>" + parameterText("Length", "20.00000000000", "18.00000000000") +
                   parameterText("Width", "8.00000000000", "6.00000000000") + "</Parameters>" +
                   "<FeatureList>" + el(1424, el(1430, "<Parameters><Length>1</Length></Parameters>")) +
                   "</FeatureList>");
}

// Calls the plain SetParams with names and values.
bool setParams(const std::string& path, std::vector<std::string> names, std::vector<double> values) {
  // names is taken by value, so each string is a mutable copy that lives until SetParams returns.
  // The pointers point into those copies; with empty vectors the count sent is 0.
  std::vector<char*> pointers;
  for (std::string& n : names) pointers.push_back(n.data());
  return SetParams(path.c_str(), pointers.data(), values.data(), static_cast<int>(names.size()));
}

// Parses the saved file afresh and returns the text at Parameters/name/child, so a check sees what
// reached the disk.
std::string parameterValueText(const std::string& path, const char* name, const char* child) {
  XMLParser parser;
  parser.open(path.c_str());
  return parser.getTextValue(parser.location((std::string("Parameters/") + name + "/" + child).c_str()));
}

}  // namespace

TEST(ParamSetting, CountsParametersOfModelsOnly) {
  kvxtest::TempDir dir;
  struct Case {
    const char* what;
    std::string text;
    int count;
  };
  // A count of -1 marks a refused file: another source, another root element, or text that is not
  // XML. A model with no Parameters element, or an empty one, gives 0 instead.
  const Case cases[] = {
      {"two parameters", twoParameterModel(), 2},
      {"no parameters", modelText("<FeatureList />"), 0},
      {"empty parameters", modelText("<Parameters />"), 0},
      {"other program", "<ModelInfo><Source>Other</Source><Version>2008</Version><Type>SLDPRT</Type>"
                        "<Parameters><A /></Parameters></ModelInfo>", -1},
      {"not a model", "<Settings><Parameters><A /></Parameters></Settings>", -1},
      {"not XML", "just text", -1},
  };
  // Every case rewrites the same file name, so each case reads only its own text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = writeModel(dir, "m.xml", c.text);
    EXPECT_EQ(GetXMLParamCount(path.c_str()), c.count);
    KVXParamSetting setting(path.c_str());
    // The class and the plain function must give the same count for every case.
    EXPECT_EQ(setting.GetParamCount(), c.count);
  }
  EXPECT_EQ(GetXMLParamCount(windowsPath(dir, "missing.xml").c_str()), -1);
  EXPECT_EQ(GetXMLParamCount(nullptr), -1);
  // m_stuModelerInfo is static on XMLParser; after the missing and the null path its path text
  // reads "UnKnow".
  EXPECT_EQ(XMLParser::m_stuModelerInfo.m_strPath, "UnKnow");
}

TEST(ParamSetting, SetsCurrentValuesByExactNameAndSaves) {
  kvxtest::TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<double> values;
    const char* length;
    const char* width;
  };
  // Names match exactly and case-sensitively. When a name repeats, its first value is kept: Width,
  // Width, Length with 1.5, 2.5, -3 gives Width 1.5 and Length -3. Unknown names are skipped
  // without failing the call, and an empty list still succeeds.
  const Case cases[] = {
      {"one", {"Length"}, {25}, "25.00000000000", "8.00000000000"},
      {"case matters", {"length"}, {25}, "20.00000000000", "8.00000000000"},
      {"first of two wins", {"Width", "Width", "Length"}, {1.5, 2.5, -3}, "-3.00000000000",
       "1.50000000000"},
      {"unknown names ignored", {"Depth", "Width"}, {9, 10}, "20.00000000000", "10.00000000000"},
      {"none", {}, {}, "20.00000000000", "8.00000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = writeModel(dir, "m.xml", twoParameterModel());
    EXPECT_TRUE(setParams(path, c.names, c.values));
    EXPECT_EQ(parameterValueText(path, "Length", "ParameterValue"), c.length);
    EXPECT_EQ(parameterValueText(path, "Width", "ParameterValue"), c.width);
    // In every case only ParameterValue changes; ParameterDefault keeps 18.
    EXPECT_EQ(parameterValueText(path, "Length", "ParameterDefault"), "18.00000000000");
    // The feature's own parameter block is not the model's.
    XMLParser parser;
    parser.open(path.c_str());
    // Only the top-level Parameters are matched, so the Length nested under the feature keeps its
    // value of 1.
    EXPECT_STREQ(parser.getTextValue(parser.location(
                     (N(1405) + "/" + N(1424) + "/" + N(1430) + "/Parameters/Length").c_str())),
                 "1");
  }
}

TEST(ParamSetting, RefusalLeavesTheFileByteForByte) {
  kvxtest::TempDir dir;
  struct Case {
    const char* what;
    std::string text;
  };
  // A model whose second parameter lacks ParameterValue is refused as a whole, even though Length
  // is complete. The file's bytes must not change, so no write may happen before every parameter
  // has been checked.
  const Case cases[] = {
      {"no parameters", modelText("<FeatureList />")},
      {"second parameter without current value",
       modelText("<Parameters>" + parameterText("Length", "20", "18") +
                 "<Width><ParameterDefault>6</ParameterDefault></Width></Parameters>")},
      {"not a model", "<Settings><Parameters>" + parameterText("Length", "20", "18") +
                          "</Parameters></Settings>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = writeModel(dir, "m.xml", c.text);
    EXPECT_FALSE(setParams(path, {"Length"}, {25}));
    EXPECT_EQ(fileBytes(path), c.text);
  }
  EXPECT_FALSE(setParams(windowsPath(dir, "missing.xml"), {"Length"}, {25}));
  // A missing file is refused without being created.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.xml"));
}

TEST(ParamSetting, OverLongPathIsRefusedNotCut) {
  // A file whose path is exactly 259 characters, and a longer one that begins
  // with the same 259: setting the longer must not write the shorter.
  kvxtest::TempDir dir;
  // windowsPath(dir, "x") minus its final "x" is the folder path with its trailing separator.
  std::string folder = windowsPath(dir, "x");
  folder.pop_back();
  ASSERT_LT(folder.size(), 200u);
  // Worked example: with a 40-character folder the name is 215 characters, plus ".xml" makes 219,
  // and 40 + 219 = 259.
  std::string shortName(259 - folder.size() - 4, 'a');
  std::string shortPath = writeModel(dir, shortName + ".xml", twoParameterModel());
  ASSERT_EQ(shortPath.size(), 259u);
  // The long path begins with the short path's 259 characters, so cutting it at 259 would name the
  // short file.
  std::string longPath = writeModel(dir, shortName + ".xml.long.xml", twoParameterModel());

  EXPECT_EQ(GetXMLParamCount(shortPath.c_str()), 2);
  // Over the limit, the count is -1 and SetParams fails, leaving both files as they were; the
  // short path still works afterwards.
  EXPECT_EQ(GetXMLParamCount(longPath.c_str()), -1);
  EXPECT_FALSE(setParams(longPath, {"Length"}, {99}));
  EXPECT_EQ(fileBytes(shortPath), twoParameterModel());
  EXPECT_EQ(fileBytes(longPath), twoParameterModel());
  EXPECT_TRUE(setParams(shortPath, {"Length"}, {99}));
}

TEST(ParamSetting, ListsNamesAndDefaultValues) {
  kvxtest::TempDir dir;
  std::string path = writeModel(dir, "m.xml", twoParameterModel());
  // One 100-byte name buffer and one double per parameter of the two-parameter model.
  char name0[100] = "", name1[100] = "";
  char* names[] = {name0, name1};
  double v0 = -1, v1 = -1;
  double* values[] = {&v0, &v1};
  ASSERT_TRUE(GetParams(path.c_str(), names, values));
  EXPECT_STREQ(name0, "Length");
  EXPECT_STREQ(name1, "Width");
  // GetParams gives the defaults, 18 and 6, not the current values 20 and 8.
  EXPECT_DOUBLE_EQ(v0, 18);
  EXPECT_DOUBLE_EQ(v1, 6);

  // Values set are current values; listing gives the defaults again.
  ASSERT_TRUE(setParams(path, {"Length"}, {30}));
  ASSERT_TRUE(GetParams(path.c_str(), names, values));
  EXPECT_DOUBLE_EQ(v0, 18);

  // A parameter without a default ends the list; the ones before are filled.
  std::string partial = writeModel(
      dir, "p.xml",
      modelText("<Parameters>" + parameterText("Length", "20", "18") +
                "<Width><ParameterValue>8</ParameterValue></Width></Parameters>"));
  KVXParamSetting setting(partial.c_str());
  KVXParam params[2] = {};
  // Width has no ParameterDefault, so the call returns false after filling the Length entry.
  EXPECT_FALSE(setting.GetParams(params));
  EXPECT_STREQ(params[0].m_szName, "Length");
  EXPECT_DOUBLE_EQ(params[0].m_dValue, 18);

  // Without parameters the caller's arrays are not touched.
  std::string none = writeModel(dir, "n.xml", modelText(""));
  std::strcpy(name0, "kept");
  // With an empty model the call fails without writing into name0.
  EXPECT_FALSE(GetParams(none.c_str(), names, values));
  EXPECT_STREQ(name0, "kept");
}

TEST(ParamSetting, LongAndChineseNames) {
  kvxtest::TempDir dir;
  std::string width = gbk(L"宽度");
  // 120 characters, longer than the 99 that names are cut to.
  std::string longName(120, 'L');
  std::string path = writeModel(
      dir, "m.xml",
      modelText("<Parameters>" + parameterText(width, "8", "6") +
                parameterText(longName.substr(0, 99), "1", "1") + "</Parameters>"));
  // Names are cut to 99 characters, so the long one matches the cut element.
  EXPECT_TRUE(setParams(path, {width, longName}, {12.5, 2}));
  // 12.5 is saved as "12.50000000000".
  EXPECT_EQ(parameterValueText(path, width.c_str(), "ParameterValue"), "12.50000000000");
  EXPECT_EQ(parameterValueText(path, longName.substr(0, 99).c_str(), "ParameterValue"),
            "2.00000000000");
}

TEST(ParamSetting, ExportsResolveByNameAtRunTime) {
  // As the SolidWorks launcher binds them: by the library's Windows name.
  void* library = platform::base::loadLibrary(L"featstore.dll");
  // The library is found by its file name; lastLibraryError explains a failed load.
  ASSERT_NE(library, nullptr) << platform::base::lastLibraryError();
  using CountFn = int (*)(const char*);
  using SetFn = bool (*)(const char*, char**, const double*, int);
  using GetFn = bool (*)(const char*, char**, double**);
  // Each plain function is looked up by its unmangled name.
  auto count = reinterpret_cast<CountFn>(platform::base::getProcAddress(library, "GetXMLParamCount"));
  auto set = reinterpret_cast<SetFn>(platform::base::getProcAddress(library, "SetParams"));
  auto get = reinterpret_cast<GetFn>(platform::base::getProcAddress(library, "GetParams"));
  ASSERT_NE(count, nullptr);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(get, nullptr);
  // The class is exported under its own name (its constructor and operations).
  EXPECT_NE(platform::base::getProcAddress(library, "_ZN15KVXParamSettingC1EPKc"), nullptr);
  EXPECT_NE(platform::base::getProcAddress(library, "_ZN15KVXParamSetting9SetParamsEPK8KVXParami"),
            nullptr);

  kvxtest::TempDir dir;
  std::string path = writeModel(dir, "m.xml", twoParameterModel());
  EXPECT_EQ(count(path.c_str()), 2);
  char name[] = "Width";
  char* names[] = {name};
  double value = 4;
  // One name with count 1, so only Width changes.
  EXPECT_TRUE(set(path.c_str(), names, &value, 1));
  EXPECT_EQ(parameterValueText(path, "Width", "ParameterValue"), "4.00000000000");
  char n0[100], n1[100];
  char* listed[] = {n0, n1};
  double d0 = 0, d1 = 0;
  double* values[] = {&d0, &d1};
  EXPECT_TRUE(get(path.c_str(), listed, values));
  // After the set, listing still gives Width's default 6, not the new 4.
  EXPECT_STREQ(n1, "Width");
  EXPECT_DOUBLE_EQ(d1, 6);
}
