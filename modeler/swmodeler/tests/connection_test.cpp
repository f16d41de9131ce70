// The SolidWorks connection against the simulated SolidWorks: statuses and
// messages with SolidWorks absent, present and of versions 16 to 20, the
// ProgID order, the three settings by the folder comparison, part creation
// and reset, and the plane and axis records.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "modeler/swmodeler/tests/part_features.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/com/bstr.h"
#include "platform/ui/scripted_user.h"

using platform::com::Bstr;
using platform::com::ComError;
using platform::com::IDispatch;
using platform::ui::ScriptedUser;

namespace {

// Default program path for the simulated installation. In the settings test it stands for a folder
// other than the host's, which gives CommandInProgress(true), Visible(false) and
// UserControl(false).
const wchar_t* const kProgramPath = L"C:\\Program Files\\SolidWorks Corp\\SLDWORKS\\SLDWORKS.exe";

// Folder of this test program's own path. The settings cases build program paths in it, below it
// and in other letter case, to test the folder comparison.
std::wstring HostFolder() {
  return platform::base::folderOf(platform::base::programPath());
}

// Installs and starts SolidWorks of that version, with further versions
// registered beside it that never run.
sw::Model& RunSolidWorks(int version, const std::vector<int>& others = {}, std::wstring program = kProgramPath) {
  sw::Installation installation;
  installation.version = version;
  installation.programPath = std::move(program);
  installation.startupDelayMs = 0;
  sw::install(installation);
  sw::installOtherVersions(others);
  // The returned model logs the calls made to it, which the settings test reads back with calls().
  // It can also be told with failCall to fail a named call.
  return sw::start();
}

// The HRESULT of the ComError a call raises; S_OK when it raises none.
platform::com::HRESULT Raised(const std::function<void()>& call) {
  // Only ComError is caught, so any other exception escapes and fails the test. The accessors
  // below are expected to raise E_FAIL when what they return is absent.
  try {
    call();
  } catch (const ComError& e) {
    return e.error();
  }
  return platform::com::S_OK;
}

// All four part-level accessors must raise E_FAIL whenever no part is ready: before the first
// NewPartDocument, after Reset, and when SolidWorks was never found.
void ExpectPartAccessorsRaise(const KVXSWConnection& c) {
  EXPECT_EQ(Raised([&] { c.GetModelDoc(); }), platform::com::E_FAIL);
  EXPECT_EQ(Raised([&] { c.GetMathUtility(); }), platform::com::E_FAIL);
  EXPECT_EQ(Raised([&] { c.GetSketchManager(); }), platform::com::E_FAIL);
  EXPECT_EQ(Raised([&] { c.GetExtension(); }), platform::com::E_FAIL);
}

class Connection : public ::testing::Test {
 protected:
  // Runs after every test, so an ASSERT that leaves a loop early, skipping its own sw::uninstall,
  // still leaves nothing installed and no recorded message boxes for the next test.
  void TearDown() override {
    sw::uninstall();
    ScriptedUser::reset();
  }
};

TEST_F(Connection, ProgIdsInOrder) {
  const char* const expected[] = {"SldWorks.Application.16", "SldWorks.Application.17", "SldWorks.Application.18",
                                  "SldWorks.Application.19", "SldWorks.Application.20"};
  // Index i names version 16 + i; for example, index 2 gives SldWorks.Application.18. Indices -1
  // and 5 are the nearest ones outside the table, and both give an empty string.
  for (int i = 0; i < kSolidWorksProgIdCount; ++i) EXPECT_EQ(GetSolidWorksProgId(i), expected[i]);
  EXPECT_EQ(GetSolidWorksProgId(-1), "");
  EXPECT_EQ(GetSolidWorksProgId(5), "");
}

TEST_F(Connection, NoRunningSolidWorksIsReportedOnceAndNeverRetried) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
  };
  // Three setups that each leave the connection without SolidWorks: nothing installed, version 18
  // installed but never started, and a running version 21, whose ProgID lies outside the table.
  const Case cases[] = {
      {"not installed", [] {}},
      {"installed, not started",
       [] {
         sw::Installation installation;
         installation.version = 18;
         installation.programPath = kProgramPath;
         sw::install(installation);
       }},
      {"only a version outside 16 to 20 runs", [] { RunSolidWorks(21); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    // The search happens in the constructor, so stdout is captured around construction. The
    // message is printed with a trailing newline and kept by GetMessage without it.
    testing::internal::CaptureStdout();
    KVXSWConnection connection;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "con't Find Solidworks running!\n");
    EXPECT_EQ(connection.GetStatus(), KVXSW_NOT_RUNNING);
    EXPECT_EQ(connection.GetMessage(), "con't Find Solidworks running!");
    // A version of -1 marks that no SolidWorks was found.
    EXPECT_EQ(connection.GetVersion(), -1);
    EXPECT_EQ(Raised([&] { connection.GetApplication(); }), platform::com::E_FAIL);
    ExpectPartAccessorsRaise(connection);

    // SolidWorks that starts afterwards is not looked for again; a new part
    // answers 1 without a message and leaves the status.
    if (!sw::running()) RunSolidWorks(20);
    testing::internal::CaptureStdout();
    EXPECT_EQ(connection.NewPartDocument(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(connection.GetStatus(), KVXSW_NOT_RUNNING);
    // Uninstalling at the end of each case lets the next case start from nothing installed; the
    // first case's empty setUp depends on this.
    sw::uninstall();
  }
}

TEST_F(Connection, EachVersionIsFoundByItsProgId) {
  for (int version = 16; version <= 20; ++version) {
    SCOPED_TRACE(version);
    // Each version runs alone. Success prints nothing, leaves the message empty, and GetVersion
    // reports the version that runs.
    RunSolidWorks(version);
    testing::internal::CaptureStdout();
    KVXSWConnection connection;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(connection.GetStatus(), KVXSW_CONNECTED);
    EXPECT_EQ(connection.GetVersion(), version);
    EXPECT_EQ(connection.GetMessage(), "");
    EXPECT_TRUE(connection.GetApplication());
    sw::uninstall();
  }
}

TEST_F(Connection, TheFirstProgIdWhoseProgramRunsWins) {
  struct Case {
    int running;
    std::vector<int> alsoRegistered;
  };
  // One version runs and the others are only registered. In {16, {17, 18, 19, 20}} the running
  // version is first in ProgID order, while in {20, {16}} a registered version that never runs
  // comes first. The connection must pass over such ProgIDs rather than stop at the first one
  // registered.
  const Case cases[] = {{19, {17}}, {17, {19}}, {16, {17, 18, 19, 20}}, {20, {16}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.running);
    RunSolidWorks(c.running, c.alsoRegistered);
    KVXSWConnection connection;
    EXPECT_EQ(connection.GetStatus(), KVXSW_CONNECTED);
    EXPECT_EQ(connection.GetVersion(), c.running);
    sw::uninstall();
  }
}

TEST_F(Connection, SettingsFollowTheFolderComparison) {
  std::wstring upper = HostFolder();
  // Upper-case copy of the host folder, for the case showing that the comparison ignores letter
  // case.
  for (wchar_t& ch : upper) ch = static_cast<wchar_t>(std::towupper(ch));
  struct Case {
    const char* name;
    std::wstring program;
    bool sameFolder;
  };
  // Only an exact folder match, ignoring case, counts as the same folder. A subfolder does not
  // count, and neither does a doubled backslash: with a host folder C:\bin, the path
  // C:\bin\\SLDWORKS.exe has the folder C:\bin\, which differs.
  const Case cases[] = {
      {"the host's own folder", HostFolder() + L"\\SLDWORKS.exe", true},
      {"the host's folder in other letter case", upper + L"\\SLDWORKS.exe", true},
      {"another folder", kProgramPath, false},
      {"a folder below the host's", HostFolder() + L"\\sw\\SLDWORKS.exe", false},
      {"the host's folder with a trailing backslash", HostFolder() + L"\\\\SLDWORKS.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sw::Model& model = RunSolidWorks(20, {}, c.program);
    KVXSWConnection connection;
    ASSERT_EQ(connection.GetStatus(), KVXSW_CONNECTED);
    // Same folder gives CommandInProgress(false), Visible(true), UserControl(true); any other
    // folder gives the reverse of each.
    const std::string inside = c.sameFolder ? "false" : "true", outside = c.sameFolder ? "true" : "false";
    std::vector<std::string> settings;
    // The three setters are picked out of the call log by prefix (rfind at 0). Other calls between
    // them do not matter, but each setter must appear exactly once and in this order.
    for (const std::string& call : model.calls())
      if (call.rfind("SldWorks.CommandInProgress", 0) == 0 || call.rfind("SldWorks.Visible", 0) == 0 ||
          call.rfind("SldWorks.UserControl", 0) == 0)
        settings.push_back(call);
    EXPECT_EQ(settings, (std::vector<std::string>{"SldWorks.CommandInProgress(" + inside + ")",
                                                  "SldWorks.Visible(" + outside + ")",
                                                  "SldWorks.UserControl(" + outside + ")"}));
    sw::uninstall();
  }
}

TEST_F(Connection, NewPartsAndReset) {
  RunSolidWorks(18);
  KVXSWConnection connection;
  ExpectPartAccessorsRaise(connection);
  // Two rounds on one connection: after a Reset each new part is ready again, and the application
  // and version survive the reset.
  for (int part = 0; part < 2; ++part) {
    SCOPED_TRACE(part);
    ASSERT_EQ(connection.NewPartDocument(), KVXSW_PART_READY);
    EXPECT_EQ(connection.GetStatus(), KVXSW_PART_READY);
    int32_t type = 0;
    connection.GetModelDoc()->GetType(&type);
    EXPECT_EQ(type, sw::kDocPart);
    EXPECT_TRUE(connection.GetExtension());
    EXPECT_TRUE(connection.GetSketchManager());
    EXPECT_TRUE(connection.GetMathUtility());

    connection.AddPlaneRecord(KVXSWPlaneRecord{});
    connection.AddAxisRecord(KVXSWAxisRecord{});
    // Reset answers 0, empties both record lists and leaves the status at KVXSW_NOT_READY.
    EXPECT_EQ(connection.Reset(), 0);
    EXPECT_EQ(connection.GetStatus(), KVXSW_NOT_READY);
    EXPECT_EQ(connection.GetMessage(), "");
    EXPECT_TRUE(connection.PlaneRecords().empty());
    EXPECT_TRUE(connection.AxisRecords().empty());
    ExpectPartAccessorsRaise(connection);
    EXPECT_TRUE(connection.GetApplication());
    EXPECT_EQ(connection.GetVersion(), 18);
  }
  // Reset does not close the document in SolidWorks, so after two rounds both parts remain.
  EXPECT_EQ(sw::running()->documents().size(), 2u);
}

TEST_F(Connection, AFailedNewDocumentIsShownAndPrinted) {
  sw::Model& model = RunSolidWorks(20);
  // Fails NewDocument once. The later NewPartDocument in this test succeeds, showing the failure
  // does not stick.
  model.failCall("SldWorks.NewDocument", 1);
  // With the scripted user active, message boxes are recorded and read back through
  // messageBoxes().
  ScriptedUser::activate();
  KVXSWConnection connection;
  testing::internal::CaptureStdout();
  EXPECT_EQ(connection.NewPartDocument(), KVXSW_NEW_DOC_FAILED);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sw NewDocument Failed!\n");
  EXPECT_EQ(connection.GetStatus(), KVXSW_NEW_DOC_FAILED);
  EXPECT_EQ(connection.GetMessage(), "sw NewDocument Failed!");
  const auto boxes = ScriptedUser::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"sw NewDocument Failed!");
  EXPECT_EQ(boxes[0].caption, L"Error");
  // The math utility was taken before the document was asked for.
  EXPECT_TRUE(connection.GetMathUtility());
  EXPECT_EQ(Raised([&] { connection.GetModelDoc(); }), platform::com::E_FAIL);
  EXPECT_EQ(Raised([&] { connection.GetSketchManager(); }), platform::com::E_FAIL);

  // The next part is made.
  EXPECT_EQ(connection.NewPartDocument(), KVXSW_PART_READY);
  // The successful retry adds no second box.
  EXPECT_EQ(ScriptedUser::messageBoxes().size(), 1u);
}

TEST_F(Connection, EachFailingStepOfPartCreationHasItsStatus) {
  struct Case {
    const char* failingCall;
    int status;
    const char* message;
  };
  // A failed GetMathUtility or ActiveDoc gives KVXSW_NOT_READY with no message. A failed
  // GetUserPreferenceText is reported as a failed new document, and a failed SketchManager gets
  // its own status and message.
  const Case cases[] = {
      {"SldWorks.GetMathUtility", KVXSW_NOT_READY, ""},
      {"SldWorks.GetUserPreferenceText", KVXSW_NEW_DOC_FAILED, "sw NewDocument Failed!"},
      {"SldWorks.ActiveDoc", KVXSW_NOT_READY, ""},
      {"ModelDoc.SketchManager", KVXSW_NO_SKETCH_MANAGER, "Get SketchManager Failed!"},
  };
  ScriptedUser::activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingCall);
    sw::Model& model = RunSolidWorks(19);
    model.failCall(c.failingCall, 1);
    KVXSWConnection connection;
    testing::internal::CaptureStdout();
    EXPECT_EQ(connection.NewPartDocument(), c.status);
    // Printed text is the message plus a newline, or nothing when the message is empty.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), *c.message ? std::string(c.message) + "\n" : "");
    EXPECT_EQ(connection.GetStatus(), c.status);
    EXPECT_EQ(connection.GetMessage(), c.message);
    // Only a failed new document is shown in a message box.
    EXPECT_EQ(ScriptedUser::messageBoxes().size(), c.status == KVXSW_NEW_DOC_FAILED ? 1u : 0u);
    // After any of these failures the next attempt on the same connection makes a part.
    EXPECT_EQ(connection.NewPartDocument(), KVXSW_PART_READY);
    // Reset followed by activate starts the next case with no boxes recorded and the scripted user
    // active.
    ScriptedUser::reset();
    ScriptedUser::activate();
    sw::uninstall();
  }
}

// The part's reference planes as records, as a new part's planes are
// recorded: the plane feature, the normal carried through its transform.
std::vector<KVXSWPlaneRecord> PartPlanes(KVXSWConnection& connection) {
  std::vector<KVXSWPlaneRecord> planes;
  for (const ComPtr<sw::IFeature>& feature : PartFeatures(connection)) {
    ComPtr<IDispatch> specific;
    feature->GetSpecificFeature2(specific.put());
    // Only features whose specific object is an IRefPlane are kept. The record stores the feature
    // itself, not the plane object, as m_plane.
    if (ComPtr<sw::IRefPlane> plane = specific.as<sw::IRefPlane>()) {
      KVXSWPlaneRecord record;
      record.m_plane = ComPtr<IDispatch>(static_cast<IDispatch*>(feature.get()));
      plane->GetTransform(record.m_transform.put());
      // The normal starts at zero and stays zero if GetTransformedNormal makes no vector.
      double normal[3] = {0, 0, 0};
      GetTransformedNormal(connection.GetMathUtility().get(), record.m_transform.get(), normal);
      record.m_normal = KVXVector(normal);
      planes.push_back(record);
    }
  }
  return planes;
}

TEST_F(Connection, TransformedNormal) {
  RunSolidWorks(20);
  KVXSWConnection connection;
  ASSERT_EQ(connection.NewPartDocument(), KVXSW_PART_READY);
  ComPtr<sw::IMathUtility> math = connection.GetMathUtility();
  // A quarter turn about x (rows of the rotation), moved by (5, 5, 5): the
  // unit z vector turns to -y and is not moved.
  const double turn[16] = {1, 0, 0, 0, 0, -1, 0, 1, 0, 5, 5, 5, 1, 0, 0, 0};
  platform::com::Variant data;
  DoublesToVariant(turn, 16, data);
  ComPtr<IDispatch> made;
  math->CreateTransform(data, made.put());
  ComPtr<sw::IMathTransform> transform = made.as<sw::IMathTransform>();
  ASSERT_TRUE(transform);
  // The normal starts at sevens so the check shows it was overwritten.
  double normal[3] = {7, 7, 7};
  EXPECT_TRUE(GetTransformedNormal(math.get(), transform.get(), normal));
  EXPECT_TRUE(SamePoint(normal, KVXVector(0, -1, 0), 1e-12));

  // No vector made: the output stays.
  double untouched[3] = {7, 7, 7};
  // With either the math utility or the transform null, the call still answers true and writes
  // nothing.
  EXPECT_TRUE(GetTransformedNormal(nullptr, transform.get(), untouched));
  EXPECT_TRUE(GetTransformedNormal(math.get(), nullptr, untouched));
  EXPECT_TRUE(SamePoint(untouched, KVXVector(7, 7, 7), 1e-12));
}

// Either sense counts, since a plane's normal may point either way along its axis.
bool OnAxis(const KVXVector& v, const KVXVector& axis) {
  return IsParallel(v, axis, kDirectionTolerance) || IsAntiParallel(v, axis, kDirectionTolerance);
}

TEST_F(Connection, PlaneRecordsHoldingPoints) {
  RunSolidWorks(20);
  KVXSWConnection connection;
  ASSERT_EQ(connection.NewPartDocument(), KVXSW_PART_READY);
  KVXSWPlaneRecord found;
  // No records: nothing is found, not even for no points.
  EXPECT_EQ(connection.FindPlaneRecord({}, &found), -1);

  const std::vector<KVXSWPlaneRecord> planes = PartPlanes(connection);
  // A new part has three reference planes.
  ASSERT_EQ(planes.size(), 3u);
  for (const KVXSWPlaneRecord& plane : planes) connection.AddPlaneRecord(plane);

  struct Case {
    const char* name;
    std::vector<KVXPoint> points;
    int result;
    KVXVector normalAxis;
  };
  // A point 5e-8 off z = 0 still counts as on the plane, but 1e-7 off does not, so the plane
  // tolerance lies between the two. No points, or the origin alone, fit every plane, so the first
  // record added wins.
  const Case cases[] = {
      {"points with z 0", {{0.1, 0.2, 0}, {-3, 4, 5e-8}, {1, 1, 0}}, 0, {0, 0, 1}},
      {"points with y 0", {{0.1, 0, 0.3}, {-3, 0, 4}}, 0, {0, 1, 0}},
      {"points with x 0", {{0, 0.1, 0.3}, {0, -3, 4}}, 0, {1, 0, 0}},
      {"no points: the first record", {}, 0, planes[0].m_normal},
      {"the origin: the first record", {{0, 0, 0}}, 0, planes[0].m_normal},
      {"a point 1e-7 off every plane", {{1e-7, 1e-7, 1e-7}}, -1, {}},
      {"points on no one plane", {{0, 1, 1}, {1, 0, 1}}, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KVXSWPlaneRecord record;
    ASSERT_EQ(connection.FindPlaneRecord(c.points, &record), c.result);
    if (c.result == 0) {
      EXPECT_TRUE(record.m_plane);
      EXPECT_TRUE(record.m_transform);
      EXPECT_TRUE(OnAxis(record.m_normal, c.normalAxis));
    } else {
      EXPECT_FALSE(record.m_plane);
    }
  }
  // A null output pointer is accepted; the search still answers 0.
  EXPECT_EQ(connection.FindPlaneRecord({{0, 0, 0}}, nullptr), 0);
}

TEST_F(Connection, AxisRecordsKeepTheirSense) {
  RunSolidWorks(20);
  KVXSWConnection connection;
  // Axis records are added and searched without any part document.
  KVXSWAxisRecord first, second;
  first.m_point = KVXPoint(1, 2, 0);
  first.m_direction = KVXVector(0, 0, 1);
  second.m_point = KVXPoint(0, 0, 0);
  second.m_direction = KVXVector(1, 0, 0);
  connection.AddAxisRecord(first);
  connection.AddAxisRecord(second);
  struct Case {
    const char* name;
    KVXPoint point;
    KVXVector direction;
    int result;
    double foundX;
  };
  // A point matches anywhere along the recorded line, on either side of the recorded point, and
  // the direction's length does not matter, as (0,0,3) shows. The reversed direction (0,0,-1) and
  // a point 0.01 beside the axis do not match.
  const Case cases[] = {
      {"the recorded point", {1, 2, 0}, {0, 0, 3}, 0, 1},
      {"a point further along", {1, 2, -7}, {0, 0, 1}, 0, 1},
      {"a point back along", {1, 2, 7}, {0, 0, 1}, 0, 1},
      {"the opposite direction", {1, 2, 0}, {0, 0, -1}, -1, 0},
      {"beside the axis", {1.01, 2, 5}, {0, 0, 1}, -1, 0},
      {"the second axis", {-4, 0, 0}, {2, 0, 0}, 0, 0},
      {"no axis that way", {0, 0, 0}, {0, 1, 0}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KVXSWAxisRecord record;
    // The 99s mark the record, so the check shows it stays untouched when nothing is found.
    record.m_point = KVXPoint(99, 99, 99);
    ASSERT_EQ(connection.FindAxisRecord(c.point, c.direction, &record), c.result);
    EXPECT_EQ(record.m_point.m_x, c.result == 0 ? c.foundX : 99.0);
  }
}

// The process's connection is made on first use and never again: run in a
// fresh process of its own, without SolidWorks at first.
TEST(ConnectionInstance, MadeOnceAndNeverRetried) {
  // The threadsafe style re-runs the test program for the body, so Instance() is first called in a
  // new process where SolidWorks is not yet running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body reports through its exit code: 0 only if all three checks hold. The fflush is needed
  // because _Exit does not flush stdio buffers.
  EXPECT_EXIT(
      {
        KVXSWConnection& first = KVXSWConnection::Instance();
        bool ok = first.GetStatus() == KVXSW_NOT_RUNNING;
        RunSolidWorks(20);
        KVXSWConnection& again = KVXSWConnection::Instance();
        ok = ok && &again == &first && again.GetStatus() == KVXSW_NOT_RUNNING && again.NewPartDocument() == 1;
        sw::uninstall();
        std::fflush(stdout);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
