// The model document: a whole model file read, checked, written and read
// again; the file header; values that follow parameters; the coefficients
// found from three variants of a model; the completion of colours.
#include <tinyxml.h>

#include <filesystem>
#include <memory>

#include "modeler/featstore/KVXParamSetting.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "modeler/featstore/tests/document_test_util.h"

using namespace featstore_test;

namespace {

// The reference form of dynamic_cast throws std::bad_cast when the record is not an extrude. A
// test that meets another kind of record therefore fails with an exception rather than reading the
// wrong type.
const KVXExtrudeData& asExtrude(const KVXBaseData* r) { return dynamic_cast<const KVXExtrudeData&>(*r); }

// Reads only the first direction of the extrude. It returns -1 when there is no direction or no
// end value, so a missing depth fails any comparison with a positive depth instead of
// dereferencing null.
double blindDepth(const KVXBaseData* r) {
  const KVXExtrudeData& e = asExtrude(r);
  if (e.m_vecDirData.empty() || e.m_vecDirData[0].m_pEndValue == nullptr) return -1;
  // The end value is stored behind an untyped pointer. newBoss stores it with new double, so it is
  // cast back to double here.
  return *static_cast<const double*>(e.m_vecDirData[0].m_pEndValue);
}

// A boss extruded blind to depth from a 40 x 20 rectangle.
KVXExtrudeData* newBoss(XMLParser* parser, double depth, const char* name = "Boss1") {
  // Returned as a raw pointer, and every caller here pushes it straight into a document's
  // m_records. m_pParser is set to that document's parser, as the records of a read document are.
  auto* e = new KVXExtrudeData();
  e->m_pParser = parser;
  e->m_strName = name;
  // Lines run from the origin to x 40, up to y 20 and back to the origin. Written in metres, the
  // 40 becomes the <X>0.04000000000</X> that ModelInfoInMetres looks for.
  KVXContour c;
  c.AddLine(KVXLine(KVXPoint(0, 0, 0), KVXPoint(40, 0, 0)));
  c.AddLine(KVXLine(KVXPoint(40, 0, 0), KVXPoint(40, 20, 0)));
  c.AddLine(KVXLine(KVXPoint(40, 20, 0), KVXPoint(0, 0, 0)));
  e->m_vecContours.push_back(c);
  ExtrudeDirData d;
  d.m_vecDir = KVXVector(0, 0, 1);
  d.m_nEndType = ExtrudeDirData::kBlind;
  // The depth lives on the heap behind m_pEndValue, the same way writeModel in the benchmark
  // builds its blind ends.
  d.m_pEndValue = new double(depth);
  e->m_vecDirData.push_back(d);
  return e;
}

// Everything a document carries through its file, compared.
void expectSameModel(KVXXMLOperation& a, KVXXMLOperation& b) {
  // Sizes are asserted before each index loop, so a mismatch stops the comparison and no loop
  // reads past the shorter vector.
  ASSERT_EQ(a.m_paramSteps.size(), b.m_paramSteps.size());
  for (size_t i = 0; i < a.m_paramSteps.size(); ++i) {
    EXPECT_EQ(a.m_paramSteps[i].m_strName, b.m_paramSteps[i].m_strName);
    // Values pass through text written with 11 decimals, so they are compared within kTol rather
    // than exactly.
    EXPECT_NEAR(a.m_paramSteps[i].m_dValue, b.m_paramSteps[i].m_dValue, kTol);
  }
  EXPECT_EQ(a.m_bColor, b.m_bColor);
  // Compared as whole nested vectors, so both the order of the groups and the order of the names
  // within each group count.
  EXPECT_EQ(a.m_featureTable, b.m_featureTable);
  ASSERT_EQ(a.m_groupColors.size(), b.m_groupColors.size());
  for (size_t i = 0; i < a.m_groupColors.size(); ++i) expectSame(a.m_groupColors[i], b.m_groupColors[i]);
  // Faces and their colours are paired by index below, so both counts must match before the loop.
  ASSERT_EQ(a.m_faces.size(), b.m_faces.size());
  ASSERT_EQ(a.m_faceColors.size(), b.m_faceColors.size());
  for (size_t i = 0; i < a.m_faces.size(); ++i) {
    expectSame(*a.m_faces[i], *b.m_faces[i]);
    expectSame(a.m_faceColors[i], b.m_faceColors[i]);
  }
  ASSERT_EQ(a.m_records.size(), b.m_records.size());
  for (size_t i = 0; i < a.m_records.size(); ++i) {
    // Each record is compared by kind, by name and by the text writtenBy gives for it, which
    // covers whatever the record writes. The streamed index names the failing record.
    EXPECT_EQ(a.m_records[i]->GetDataType(), b.m_records[i]->GetDataType());
    EXPECT_EQ(a.m_records[i]->m_strName, b.m_records[i]->m_strName);
    EXPECT_EQ(writtenBy(*a.m_records[i]), writtenBy(*b.m_records[i])) << i;
  }
}

// Writes the document's model anew and saves it.
void writeAndSave(KVXXMLOperation& doc, const std::string& path) {
  // The parser is cleared first, as every write after a read does here, so WriteXML builds the
  // tree from the document's records and parameters.
  doc.m_parser.clear();
  ASSERT_TRUE(doc.WriteXML());
  ASSERT_TRUE(doc.SaveXML(path));
}

}  // namespace

// ---- the whole file ----

TEST(ModelDocument, ReadsTheHandWrittenModel) {
  KVXXMLOperation doc;
  std::string path = fixturePath("model.xml");
  ASSERT_TRUE(doc.ReadXML(path));

  // The header is a static member of XMLParser, so it holds what the latest ReadXML in the process
  // read. It is checked right after this test's own read.
  const KVXModelerXMLInfo& header = XMLParser::m_stuModelerInfo;
  // The header keeps the file's folder with its trailing backslash. For a path ending in
  // "\\data\\model.xml", rfind finds the last backslash and substr keeps everything up to
  // "\\data\\".
  EXPECT_EQ(header.m_strPath, path.substr(0, path.rfind('\\') + 1));
  EXPECT_EQ(header.m_strFormatVersion, "2.0.2");
  EXPECT_EQ(header.m_strSource, "SolidWorks");
  EXPECT_EQ(header.m_strTime, "24-05-17 09-30-00");

  EXPECT_TRUE(doc.m_bColor);
  ASSERT_EQ(doc.m_paramSteps.size(), 2u);
  EXPECT_EQ(doc.m_paramSteps[0].m_strName, "Length");
  EXPECT_DOUBLE_EQ(doc.m_paramSteps[0].m_dValue, 25);  // the default value
  EXPECT_EQ(doc.m_paramSteps[1].m_strName, gbk(L"宽度"));
  EXPECT_DOUBLE_EQ(doc.m_paramSteps[1].m_dStep, 1.0);
  // The parser keeps the default and the current value side by side. This is why the step above
  // shows 25 while the value below is 30.
  ASSERT_EQ(doc.m_parser.m_paramValues.size(), 2u);
  EXPECT_DOUBLE_EQ(doc.m_parser.m_paramValues[0].m_dDefault, 25);
  EXPECT_DOUBLE_EQ(doc.m_parser.m_paramValues[0].m_dValue, 30);

  // Names only: the groups' colour elements are no feature names.
  std::vector<std::vector<std::string>> table = {{"Boss1", "Fillet1"}, {"Revolve1"}};
  EXPECT_EQ(doc.m_featureTable, table);
  ASSERT_EQ(doc.m_groupColors.size(), 2u);
  expectSame(doc.m_groupColors[0], KVXColor(10, 20, 30));
  expectSame(doc.m_groupColors[1], KVXColor(255, 128, 0));

  // The second face entry has no face and is left out.
  ASSERT_EQ(doc.m_faces.size(), 1u);
  ASSERT_EQ(doc.m_faceColors.size(), 1u);
  expectSame(doc.m_faceColors[0], KVXColor(1, 2, 3));
  ASSERT_EQ(doc.m_faces[0]->m_contours.size(), 1u);
  ASSERT_EQ(doc.m_faces[0]->m_contours[0].m_lines.size(), 1u);
  expectSame(doc.m_faces[0]->m_contours[0].m_lines[0].m_ptEnd, KVXPoint(40, 0, 12.5));
  EXPECT_TRUE(doc.m_faces[0]->m_bFlag);

  ASSERT_EQ(doc.m_records.size(), 3u);
  EXPECT_EQ(doc.m_records[0]->GetDataType(), KVX_EXTRUDE_BOSS);
  EXPECT_EQ(doc.m_records[1]->GetDataType(), KVX_REVOLVE_BOSS);
  EXPECT_EQ(doc.m_records[2]->GetDataType(), KVX_FILLET);
  EXPECT_EQ(doc.m_records[1]->m_strName, "Revolve1");
  // Every record points back at the parser of the document that read it.
  // CopiesOwnTheirRecordsAndFaces checks that copies keep this link to their own parser.
  for (KVXBaseData* r : doc.m_records) EXPECT_EQ(r->m_pParser, &doc.m_parser);
  // The depth follows Length from its default 25 to 30: 12.5 + 1000 x 5 x 0.001.
  EXPECT_NEAR(blindDepth(doc.m_records[0]), 17.5, kTol);
  expectSame(doc.m_records[0]->m_color, KVXColor(200, 100, 50));
  EXPECT_FALSE(doc.m_records[2]->m_color.IsValid());  // the fillet has no colour element
  EXPECT_EQ(doc.m_pSpecialModel, nullptr);
}

// The file written from the first read is read back and compared. It is then written and read once
// more, and the third document is compared with the first, so drift over repeated round trips
// would show.
TEST(ModelDocument, WrittenModelReadsBackEqualAndStaysTheSame) {
  kvxtest::TempDir dir;
  KVXXMLOperation first;
  ASSERT_TRUE(first.ReadXML(fixturePath("model.xml")));
  std::string path = windowsPath(dir, "written.xml");
  writeAndSave(first, path);

  std::string bytes = fileBytes(path);
  // rfind with position 0 can only find a match at the start, so the result is 0 exactly when the
  // bytes begin with the declaration.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"yes\" ?>", 0), 0u);
  EXPECT_NE(bytes.find("<FormatVersion>2.0.2</FormatVersion>"), std::string::npos);
  EXPECT_NE(bytes.find("<ParameterValue>25.00000000000</ParameterValue>"), std::string::npos);
  EXPECT_NE(bytes.find("<" + gbk(L"宽度") + ">"), std::string::npos);  // GBK bytes as they are

  KVXXMLOperation second;
  ASSERT_TRUE(second.ReadXML(path));
  expectSameModel(first, second);
  // The second document reads the same 17.5 depth as the first.
  EXPECT_NEAR(blindDepth(second.m_records[0]), 17.5, kTol);

  // Again: a coloured model keeps its feature table through any number of
  // round trips.
  std::string again = windowsPath(dir, "again.xml");
  writeAndSave(second, again);
  KVXXMLOperation third;
  ASSERT_TRUE(third.ReadXML(again));
  expectSameModel(first, third);
}

TEST(ModelDocument, ModelInMetresKeepsItsLengths) {
  kvxtest::TempDir dir;
  std::string path = windowsPath(dir, "metres.xml");
  {
    // Both the writer and the reader are built with KVXDataUnit_Meter. The lengths of the records
    // stay in millimetres, and only the file holds metres.
    KVXXMLOperation doc(11, KVXDataUnit_Meter);
    doc.m_records.push_back(newBoss(&doc.m_parser, 25));
    doc.m_featureTable = {{"Boss1"}};
    doc.m_paramSteps.push_back({"Length", "", 25});
    ASSERT_TRUE(doc.WriteXML());
    ASSERT_TRUE(doc.SaveXML(path));
  }
  std::string bytes = fileBytes(path);
  // The depth of 25 mm is written as 25 / 1000 = 0.025 with 11 decimals. The contour's x of 40 and
  // the parameter default of 25 are scaled the same way.
  EXPECT_NE(bytes.find("<Blind>0.02500000000</Blind>"), std::string::npos);
  EXPECT_NE(bytes.find("<X>0.04000000000</X>"), std::string::npos);
  EXPECT_NE(bytes.find("<ParameterDefault>0.02500000000</ParameterDefault>"), std::string::npos);

  KVXXMLOperation doc(11, KVXDataUnit_Meter);
  ASSERT_TRUE(doc.ReadXML(path));
  ASSERT_EQ(doc.m_records.size(), 1u);
  // Read back in metres, 0.025 x 1000 gives the 25 mm depth again, and the contour end 40, 0, 0.
  EXPECT_NEAR(blindDepth(doc.m_records[0]), 25, kTol);
  expectSame(asExtrude(doc.m_records[0]).m_vecContours[0].m_lines[0].m_ptEnd, KVXPoint(40, 0, 0));
  EXPECT_NEAR(doc.m_paramSteps[0].m_dValue, 25, kTol);
}

// Each case overwrites the same m.xml and reads it with a fresh document. The result of ReadXML
// must match accepted.
TEST(ModelDocument, HeaderDecidesWhetherAFileIsAModel) {
  struct Case {
    const char* what;
    std::string text;
    bool accepted;
    const char* formatVersion;
  };
  const std::string tail = "<FeatureTable /><FeatureList /></ModelInfo>";
  const std::string decl = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";
  const Case cases[] = {
      {"complete", modelText(""), true, "2.0.2"},
      {"no format version", decl + "<ModelInfo><Source>SolidWorks</Source><Version>2008</Version>"
                                   "<Type>SLDPRT</Type>" + tail, true, "1.0"},
      {"other version", decl + "<ModelInfo><Source>SolidWorks</Source><Version>2009</Version>"
                               "<Type>SLDPRT</Type>" + tail, false, nullptr},
      {"no source", decl + "<ModelInfo><Version>2008</Version><Type>SLDPRT</Type>" + tail, false,
       nullptr},
      {"assembly", decl + "<ModelInfo><Source>SolidWorks</Source><Version>2008</Version>"
                          "<Type>SLDASM</Type>" + tail, false, nullptr},
      {"other root", decl + "<Model><Source>SolidWorks</Source><Version>2008</Version>"
                            "<Type>SLDPRT</Type></Model>", false, nullptr},
      {"not XML", "Source=SolidWorks\n", false, nullptr},
  };
  kvxtest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KVXXMLOperation doc;
    EXPECT_EQ(doc.ReadXML(writeModel(dir, "m.xml", c.text)), c.accepted);
    // The format version is checked only for accepted files. A header without one is taken as
    // version 1.0.
    if (c.formatVersion != nullptr) {
      EXPECT_EQ(XMLParser::m_stuModelerInfo.m_strFormatVersion, c.formatVersion);
    }
    // Whether a file is accepted or rejected, these bodies give no records and no groups: the
    // tail's FeatureTable and FeatureList are empty.
    EXPECT_TRUE(doc.m_records.empty());
    EXPECT_TRUE(doc.m_featureTable.empty());
  }
  KVXXMLOperation doc;
  // A file that does not exist is rejected just like one whose header is wrong.
  EXPECT_FALSE(doc.ReadXML(windowsPath(dir, "missing.xml")));
}

TEST(ModelDocument, SkipsRecordsOfOtherKindsAndMissingSections) {
  // [1581] is a special-model type text: never an ordinary record.
  std::string list = "<FeatureList>" + el(1424, el(1425, "Gear") + el(1406, N(1581))) +
                     el(1424, el(1425, "Nothing")) +
                     el(1424, el(1425, "Fillet9") + el(1406, N(1416))) + "</FeatureList>";
  kvxtest::TempDir dir;
  KVXXMLOperation doc;
  ASSERT_TRUE(doc.ReadXML(writeModel(dir, "m.xml", modelText(list))));
  // Of the three entries, only the one whose type element holds N(1416) becomes a record. The
  // entry named "Nothing" has no type element and is dropped with the special-model entry.
  ASSERT_EQ(doc.m_records.size(), 1u);
  EXPECT_EQ(doc.m_records[0]->m_strName, "Fillet9");
  // The body has no colour flag, feature table or parameters, so all three stay at their empty
  // state.
  EXPECT_FALSE(doc.m_bColor);
  EXPECT_TRUE(doc.m_featureTable.empty());
  EXPECT_TRUE(doc.m_paramSteps.empty());
}

TEST(ModelDocument, SaveReportsAFailedWriteAndLeavesNoHalfFile) {
  kvxtest::TempDir dir;
  KVXXMLOperation doc;
  doc.m_records.push_back(newBoss(&doc.m_parser, 5));
  ASSERT_TRUE(doc.WriteXML());

  // The folder does not exist, so the save fails and returns false rather than creating it.
  EXPECT_FALSE(doc.SaveXML(windowsPath(dir, "no-such-folder\\m.xml")));
  // A folder in the file's place: the write beside it cannot replace it.
  std::filesystem::create_directory(dir.path() / "taken.xml");
  EXPECT_FALSE(doc.SaveXML(windowsPath(dir, "taken.xml")));
  // The folder is left in place. The temporary folder then holds exactly one entry, so the failed
  // write beside it left no file behind.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.xml"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // Over an existing model: the whole new file.
  std::string path = writeModel(dir, "m.xml", modelText("<UseColor>1</UseColor>"));
  // The save replaces the existing model as a whole. Reading it back gives just the one boss of
  // depth 5, and nothing of the old body.
  ASSERT_TRUE(doc.SaveXML(path));
  KVXXMLOperation back;
  ASSERT_TRUE(back.ReadXML(path));
  ASSERT_EQ(back.m_records.size(), 1u);
  EXPECT_NEAR(blindDepth(back.m_records[0]), 5, kTol);
}

TEST(ModelDocument, CopiesOwnTheirRecordsAndFaces) {
  auto doc = std::make_unique<KVXXMLOperation>();
  ASSERT_TRUE(doc->ReadXML(fixturePath("model.xml")));
  // Both copy construction and assignment are tested. The assignment goes over a document that
  // already owns a boss, and the three records checked below show that the boss was replaced.
  KVXXMLOperation copy(*doc);
  KVXXMLOperation assigned;
  assigned.m_records.push_back(newBoss(&assigned.m_parser, 1));
  assigned = *doc;
  std::vector<std::string> written;
  for (KVXBaseData* r : doc->m_records) written.push_back(writtenBy(*r));
  // After the original is destroyed, the copies are read. Any record or face they shared with it
  // would by then be freed memory.
  doc.reset();  // the copies outlive the original

  for (KVXXMLOperation* c : {&copy, &assigned}) {
    ASSERT_EQ(c->m_records.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      // Each copy's records point at the copy's own parser, not at the parser of the destroyed
      // original.
      EXPECT_EQ(c->m_records[i]->m_pParser, &c->m_parser);
      EXPECT_EQ(writtenBy(*c->m_records[i]), written[i]);
    }
    ASSERT_EQ(c->m_faces.size(), 1u);
    EXPECT_EQ(c->m_faces[0]->m_contours.size(), 1u);
    EXPECT_EQ(c->m_featureTable.size(), 2u);
  }
}

// ---- values that follow parameters ----

namespace {

struct UpdateCase {
  const char* what;
  KVXDataUnit unit;
  std::string parameters;  // children of "Parameters"
  std::string attributes;  // of the driven value
  std::string text;        // the value before
  std::string expected;    // and after
};

// The text of the value V of the model's single feature.
std::string updatedValue(const UpdateCase& c, int times = 1) {
  // A model with the given parameters and one feature holding a single V is parsed. The unit is
  // set, the update runs the given number of times, and the text of V is returned.
  XMLParser parser;
  parse(parser, modelText("<Parameters>" + c.parameters + "</Parameters><FeatureList><" + N(1424) +
                          "><V " + c.attributes + ">" + c.text + "</V></" + N(1424) +
                          "></FeatureList>"));
  // The unit is set after parsing and before any update.
  parser.SetUnit(c.unit);
  for (int i = 0; i < times; ++i) EXPECT_TRUE(parser.UpdateDataByUserInput());
  return parser.getTextValue(parser.location((N(1405) + "/" + N(1424) + "/V").c_str()));
}

}  // namespace

TEST(ParameterUpdate, DrivenValuesFollowTheirParameters) {
  const std::string p75 = parameterText("P", "7", "5");
  const std::string q43 = parameterText("Q", "4", "3");
  // With P at 7 against its default of 5, coefficient 1000 gives 10 + 1000 x 2 x 0.001 = 12, and
  // 500 gives 11. With no coefficient, 10.002 means a coefficient of 1. Q adds 1000 x 1 x 0.001 =
  // 1 for 13, and with -2000 it subtracts 2 for 10. The file in metres adds the same 2 mm as 0.002
  // m.
  const UpdateCase cases[] = {
      {"coefficient 1000", KVXDataUnit_Millimeter, p75, "P=\"Driven\" CoefP=\"1000\"", "10",
       "12.00000000000"},
      {"coefficient 500", KVXDataUnit_Millimeter, p75, "P=\"Driven\" CoefP=\"500\"", "10",
       "11.00000000000"},
      {"no coefficient: 1", KVXDataUnit_Millimeter, p75, "P=\"Driven\"", "10", "10.00200000000"},
      {"second parameter takes the first's coefficient", KVXDataUnit_Millimeter, p75 + q43,
       "P=\"Driven\" CoefP=\"1000\" Q=\"Driven\"", "10", "13.00000000000"},
      {"each its own", KVXDataUnit_Millimeter, p75 + q43,
       "P=\"Driven\" CoefP=\"1000\" Q=\"Driven\" CoefQ=\"-2000\"", "10", "10.00000000000"},
      {"not driven by a parameter", KVXDataUnit_Millimeter, p75, "id=\"P\"", "10", "10"},
      {"file in metres keeps metres", KVXDataUnit_Meter, p75, "P=\"Driven\" CoefP=\"1000\"",
       "0.01000000000", "0.01200000000"},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(updatedValue(c), c.expected);
  }
}

// Each update adds the whole change 7 - 5 again, so 10 goes to 12 and then to 14.
TEST(ParameterUpdate, EachUpdateAppliesEveryChangeOnce) {
  UpdateCase c{"", KVXDataUnit_Millimeter, parameterText("P", "7", "5"), "P=\"Driven\" CoefP=\"1000\"",
               "10", "14.00000000000"};
  EXPECT_EQ(updatedValue(c, 2), c.expected);
}

// The update reports true only when there are parameters and a feature list with driven values.
// The value of 10 in the feature table is never changed.
TEST(ParameterUpdate, OnlyTheFeatureListChangesAndNothingWithoutParametersOrDrivenValues) {
  const std::string driven = "<V P=\"Driven\" CoefP=\"1000\">10</V>";
  const std::string list = "<FeatureList>" + el(1424, driven) + "</FeatureList>";
  const std::string table = "<FeatureTable>" + driven + "</FeatureTable>";
  const std::string params = "<Parameters>" + parameterText("P", "7", "5") + "</Parameters>";
  struct Case {
    const char* what;
    std::string body;
    bool result;
  };
  const Case cases[] = {
      {"driven value outside the feature list", params + table + "<FeatureList />", false},
      {"no parameters", list, false},
      {"empty parameters", "<Parameters />" + list, false},
      {"no feature list", params + table, false},
      {"both", params + table + list, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XMLParser parser;
    parse(parser, modelText(c.body));
    EXPECT_EQ(parser.UpdateDataByUserInput(), c.result);
    // The driven copy in the feature table is looked up, and its text is checked only in the cases
    // whose body has one.
    if (TiXmlNode* v = parser.location((N(1404) + "/V").c_str())) {
      EXPECT_STREQ(parser.getTextValue(v), "10");
    }
  }
}

// ---- coefficients from three variants ----

namespace {

// The using-declaration lets the static Compare be called directly as CompareProbe::Compare.
struct CompareProbe : KVXXMLOperation {
  using KVXXMLOperation::Compare;
};

// Three variants of a one-boss model, the boss's depth given for each.
struct Variants {
  // owned keeps the three documents alive for the test, and docs is the pointer vector that
  // NoParamToWithParamXML takes.
  std::vector<std::unique_ptr<KVXXMLOperation>> owned;
  std::vector<KVXXMLOperation*> docs;
  Variants(std::initializer_list<double> depths) {
    for (double d : depths) {
      owned.push_back(std::make_unique<KVXXMLOperation>());
      owned.back()->m_records.push_back(newBoss(&owned.back()->m_parser, d));
      owned.back()->m_featureTable = {{"Boss1"}};
      docs.push_back(owned.back().get());
    }
  }
  // Looks up the first element named Blind under the root of document i. It gives null when that
  // document has no tree, for example before anything was written.
  TiXmlElement* blind(size_t i) {
    TiXmlNode* found = nullptr;
    owned[i]->m_parser.findChild(owned[i]->m_parser.root(), "Blind", found);
    return found == nullptr ? nullptr : found->ToElement();
  }
};

}  // namespace

TEST(ParameterCoefficients, ThreeVariantsMakeAParametricModel) {
  // Both paths are tested. With writeFirst, the step is added to the first document and the call
  // writes it. Without it, WriteXML has already built the tree.
  for (bool writeFirst : {false, true}) {
    SCOPED_TRACE(writeFirst ? "first written by the call" : "first written before");
    KVXParamStep step{"Length", "", 5, 2};
    Variants v({10, 12, 14});
    if (writeFirst) v.owned[0]->m_paramSteps.push_back(step);
    else ASSERT_TRUE(v.owned[0]->WriteXML());
    char bad[260] = "untouched";
    // On success, bad is left as it was.
    ASSERT_TRUE(KVXXMLOperation::NoParamToWithParamXML(step, v.docs, bad, writeFirst));
    EXPECT_STREQ(bad, "untouched");

    TiXmlElement* blind = v.blind(0);
    ASSERT_NE(blind, nullptr);
    // Depths 10, 12, 14 change by 2 for each step of 2, which is 1 mm per unit, written as 1000
    // with 11 decimals. Only the first variant's Blind carries the mark and the coefficient.
    EXPECT_STREQ(blind->Attribute("Length"), N(1422).c_str());
    EXPECT_STREQ(blind->Attribute((N(1423) + "Length").c_str()), "1000.00000000000");
    EXPECT_EQ(v.blind(1)->Attribute("Length"), nullptr);  // only the first is marked

    // Saved, given a new value and read: the depth follows.
    kvxtest::TempDir dir;
    std::string path = windowsPath(dir, "param.xml");
    ASSERT_TRUE(v.owned[0]->SaveXML(path));
    char name[] = "Length";
    char* names[] = {name};
    double values[] = {8};
    ASSERT_TRUE(SetParams(path.c_str(), names, values, 1));
    KVXXMLOperation doc;
    ASSERT_TRUE(doc.ReadXML(path));
    ASSERT_EQ(doc.m_records.size(), 1u);
    EXPECT_NEAR(blindDepth(doc.m_records[0]), 13, kTol);  // 10 + (2 / 2) x (8 - 5)
  }
}

TEST(ParameterCoefficients, NonLinearValueNamesItsFeature) {
  KVXParamStep step{"Length", "", 5, 2};
  Variants v({10, 12, 15});
  char bad[260] = "";
  // Depths 10, 12, 15 change by 2 and then by 3, which is not linear. The call fails and writes
  // the feature's name into bad.
  EXPECT_FALSE(KVXXMLOperation::NoParamToWithParamXML(step, v.docs, bad, true));
  EXPECT_STREQ(bad, "Boss1");
}

TEST(ParameterCoefficients, OnlyThreeVariantsAreCompared) {
  KVXParamStep step{"Length", "", 5, 2};
  char bad[260] = "";
  Variants two({10, 12});
  EXPECT_FALSE(KVXXMLOperation::NoParamToWithParamXML(step, two.docs, bad, true));
  Variants four({10, 12, 14, 16});
  EXPECT_FALSE(KVXXMLOperation::NoParamToWithParamXML(step, four.docs, bad, true));
  // With four variants the call fails before writing anything, so the first document still has no
  // root.
  EXPECT_EQ(four.owned[0]->m_parser.root(), nullptr);  // nothing written
}

// Compare gives 1 for values that change evenly, -1 for uneven changes, and 0 for equal values or
// text that is not a number. A change below the tolerance gives 1 but writes no coefficient.
TEST(ParameterCoefficients, CompareOfThreeTexts) {
  struct Case {
    const char* a;
    const char* b;
    const char* c;
    int scaleMode;
    int result;
    const char* coefficient;  // null: no attribute
  };
  const Case cases[] = {
      {"10", "12", "14", 0, 1, "1000.00000000000"},
      {"10", "12", "14", 1, 1, "1.00000000000"},
      {"10", "9", "8", 0, 1, "-500.00000000000"},
      {"10", "12", "15", 0, -1, nullptr},
      {"5", "5", "5", 0, 0, nullptr},
      {"1", "1.0000001", "1.0000002", 0, 1, nullptr},  // below the tolerance
      {"abc", "abd", "abe", 0, 0, nullptr},
      {"1e3", "1e4", "1e5", 0, 0, nullptr},  // the letter e: not a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b + " " + c.c);
    KVXParamStep step{"L", "", 0, 2};
    step.m_nScaleMode = c.scaleMode;
    TiXmlElement a("V"), b("V"), cc("V");
    a.LinkEndChild(new TiXmlText(c.a));
    b.LinkEndChild(new TiXmlText(c.b));
    cc.LinkEndChild(new TiXmlText(c.c));
    char bad[260] = "";
    char format[] = "%.11f";
    // Compare takes the print format for the coefficient, so "%.11f" yields the 11 decimals
    // expected above.
    EXPECT_EQ(CompareProbe::Compare(step, a.FirstChild(), b.FirstChild(), cc.FirstChild(), bad, format),
              c.result);
    const char* coefficient = a.Attribute((N(1423) + "L").c_str());
    if (c.coefficient == nullptr) {
      EXPECT_EQ(coefficient, nullptr);
    } else {
      ASSERT_NE(coefficient, nullptr);
      EXPECT_STREQ(coefficient, c.coefficient);
      EXPECT_STREQ(a.Attribute("L"), N(1422).c_str());
    }
    EXPECT_STREQ(bad, "");  // outside any feature
  }
}

// ---- completing a file ----

TEST(AdditionalAdjust, CompletesVersionAndMissingColours) {
  auto color = [](const KVXColor& c, unsigned mode) {
    return el(1435, el(mode, el(1503, std::to_string(c.m_r)) + el(1504, std::to_string(c.m_g)) +
                                 el(1505, std::to_string(c.m_b))));
  };
  std::string text =
      "<?xml version=\"1.0\" encoding=\"gb2312\" ?><ModelInfo><Source>SolidWorks</Source>"
      "<UseColor>0</UseColor><FeatureTable>" +
      el(1507, el(1457, "none")) + el(1507, el(1457, "unset") + color(KVXColor(), 1506)) +
      el(1507, el(1457, "valid") + color(KVXColor(1, 2, 3), 1506)) +
      el(1507, el(1457, "no mode") + el(1435, "")) + "</FeatureTable><FeatureList>" +
      el(1424, el(1425, "F1")) + el(1424, el(1425, "F2") + color(KVXColor(4, 5, 6), 1502)) +
      "</FeatureList></ModelInfo>";
  XMLParser parser;
  parse(parser, text);
  int r = 7, g = 8, b = 9;
  // The call is given 7, 8, 9 as the colour to fill in and "2.0.2" as the version to fill in.
  ASSERT_TRUE(parser.AdditionalAdjust(r, g, b, "2.0.2"));

  EXPECT_STREQ(parser.getTextValue(parser.location(N(1555).c_str())), "2.0.2");
  // The colour flag, 0 in the text, reads 1 after the call.
  EXPECT_STREQ(parser.getTextValue(parser.location(N(1523).c_str())), "1");
  struct Expected {
    TiXmlNode* element;
    int mode;
    KVXColor color;
    bool readable;
  };
  TiXmlNode* g1 = parser.location((N(1404) + "/" + N(1507)).c_str());
  // next walks the groups in document order, so g1 to g4 match the four groups as written.
  TiXmlNode* g2 = parser.next(g1);
  TiXmlNode* g3 = parser.next(g2);
  TiXmlNode* g4 = parser.next(g3);
  TiXmlNode* f1 = parser.location((N(1405) + "/" + N(1424)).c_str());
  TiXmlNode* f2 = parser.next(f1);
  // Groups are read in mode 2 and features in mode 1. Missing and unset colours receive 7, 8, 9,
  // while valid colours keep their own.
  const Expected expected[] = {
      {g1, 2, KVXColor(7, 8, 9), true},  {g2, 2, KVXColor(7, 8, 9), true},
      {g3, 2, KVXColor(1, 2, 3), true},  {g4, 2, KVXColor(), false},  // kept as it was
      {f1, 1, KVXColor(7, 8, 9), true},  {f2, 1, KVXColor(4, 5, 6), true},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(printed(e.element));
    KVXColor read;
    EXPECT_EQ(parser.readColor(e.element, read, e.mode), e.readable);
    expectSame(read, e.color);
  }
  // A version already there stays.
  ASSERT_TRUE(parser.AdditionalAdjust(r, g, b, "9.9"));
  EXPECT_STREQ(parser.getTextValue(parser.location(N(1555).c_str())), "2.0.2");
}
