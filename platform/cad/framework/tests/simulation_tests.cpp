/*
 * Tests Simulation through PartsCad, a small derived CAD whose one operation, addPart, goes
 * through call() and whose model is a list of part names. The cases cover the order and arguments
 * of the log, which call a scripted failure hits, the error that failure carries and the reset by
 * clearCalls. They also cover a seed and state round trip through files, seed files that cannot be
 * used, and a state that cannot be serialised.
 */
#include "platform/cad/framework/simulation.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

using nlohmann::json;
using platform::cad::Simulation;

namespace {

// A simulated CAD with one kind of object, as a real one builds on the framework.
class PartsCad : public Simulation {
 public:
  PartsCad() : Simulation("parts") {}

  // call() comes first, so a scripted failure returns before the part is added. The lock taken
  // afterwards is the framework's recursive mutex, the same one state() holds while it reads
  // parts_.
  bool addPart(const std::string& name) {
    if (!call("AddPart", {{"name", name}})) return false;
    std::lock_guard lock(mutex());
    parts_.push_back(name);
    return true;
  }

 protected:
  // Runs under the base lock from state(), so parts_ is read in one piece.
  json modelState() const override { return {{"parts", parts_}}; }
  // A model without "parts" leaves the current list as it is.
  void seedModel(const json& model) override {
    if (model.contains("parts")) parts_ = model.at("parts").get<std::vector<std::string>>();
  }

 private:
  std::vector<std::string> parts_;
};

json readJson(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

}  // namespace

TEST(SimulationTest, LogsEveryCallInOrderWithItsArguments) {
  PartsCad cad;
  cad.call("Open", {{"path", "C:\\a.dwg"}});
  cad.addPart("bolt");
  cad.call("Regen");

  auto calls = cad.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].operation, "Open");
  EXPECT_EQ(calls[0].arguments.at("path"), "C:\\a.dwg");
  EXPECT_EQ(calls[1].arguments.at("name"), "bolt");
  // Regen was called without arguments, so the default empty object is logged.
  EXPECT_TRUE(calls[2].arguments.is_object());
  // Sequence numbers count all three calls, whatever their operation.
  EXPECT_EQ(calls[0].sequence, 1u);
  EXPECT_EQ(calls[2].sequence, 3u);
  EXPECT_EQ(cad.callCount("AddPart"), 1u);
  ASSERT_EQ(cad.callsOf("Open").size(), 1u);

  // A plain value as arguments is kept under "value".
  cad.call("Zoom", 2.5);
  EXPECT_EQ(cad.callsOf("Zoom").at(0).arguments.at("value"), 2.5);
}

TEST(SimulationTest, ScriptedFailureHitsOnlyTheNthCallOfThatOperation) {
  struct Case {
    unsigned nth;
    std::vector<bool> expected;  // the outcome of five AddPart calls
  };
  // Each round makes one Other call and then one AddPart call. With nth 3, the third AddPart fails
  // even though it is the sixth call overall. With nth 9, no AddPart fails, because only five are
  // made.
  const Case cases[] = {
      {1, {false, true, true, true, true}},
      {3, {true, true, false, true, true}},
      {0, {false, false, false, false, false}},  // every call
      {9, {true, true, true, true, true}},       // never reached
  };
  for (const Case& c : cases) {
    PartsCad cad;
    cad.failCall("AddPart", c.nth);
    std::vector<bool> outcome;
    for (int i = 0; i < 5; ++i) {
      cad.call("Other");  // other operations do not move the count
      outcome.push_back(cad.addPart("p" + std::to_string(i)));
    }
    EXPECT_EQ(outcome, c.expected) << "nth " << c.nth;
    size_t failed = 0;
    for (const auto& call : cad.callsOf("AddPart")) failed += call.failed;
    // The log marks exactly the scripted failures as failed, no more and no fewer.
    EXPECT_EQ(failed, static_cast<size_t>(std::count(c.expected.begin(), c.expected.end(), false)));
    for (const auto& call : cad.callsOf("Other")) EXPECT_FALSE(call.failed);
    // A failed operation leaves no object behind.
    EXPECT_EQ(cad.state()["model"]["parts"].size(),
              static_cast<size_t>(std::count(c.expected.begin(), c.expected.end(), true)));
  }
}

TEST(SimulationTest, FailureCarriesItsErrorAndClearCallsRestartsTheCount) {
  PartsCad cad;
  // The error value comes back unchanged in CallResult.error on the second Save.
  cad.failCall("Save", 2, -2147467259);
  EXPECT_TRUE(cad.call("Save"));
  auto second = cad.call("Save");
  EXPECT_FALSE(second);
  EXPECT_EQ(second.error, -2147467259);

  cad.clearCalls();
  EXPECT_TRUE(cad.calls().empty());
  EXPECT_TRUE(cad.call("Save"));
  // After clearCalls the Save count restarts at 0. This second Save is therefore nth 2 again and
  // fails again.
  EXPECT_FALSE(cad.call("Save")) << "the count starts again after clearCalls";

  cad.clearFailures();
  // With the failures cleared, every call goes on.
  EXPECT_TRUE(cad.call("Save"));
}

TEST(SimulationTest, SeedAndStateRoundTripThroughAFile) {
  kvxtest::TempDir dir;
  const std::string seedPath = dir.str() + "/seed.json";
  // The failure hits the first AddPart, so "nut" is refused and only "screw" joins the seeded
  // "washer".
  std::ofstream(seedPath) << R"({"model": {"parts": ["washer"]},
                                 "failures": [{"operation": "AddPart", "call": 1, "error": 7}]})";
  PartsCad cad;
  std::string error;
  ASSERT_TRUE(cad.seedFromFile(seedPath, &error)) << error;
  EXPECT_FALSE(cad.addPart("nut"));
  EXPECT_TRUE(cad.addPart("screw"));

  const std::string statePath = dir.str() + "/state.json";
  ASSERT_TRUE(cad.writeState(statePath));
  json state = readJson(statePath);
  EXPECT_EQ(state["cad"], "parts");
  EXPECT_EQ(state["model"]["parts"], json({"washer", "screw"}));
  // Only the two AddPart calls are logged; seeding itself logs nothing.
  ASSERT_EQ(state["calls"].size(), 2u);
  EXPECT_TRUE(state["calls"][0]["failed"].get<bool>());
  EXPECT_EQ(state["failures"][0]["error"], 7);

  // The written state seeds another simulation with the same model.
  PartsCad copy;
  // The state also holds "cad" and "calls", which seed() ignores, while its "failures" are
  // scripted again in copy.
  ASSERT_TRUE(copy.seedFromFile(statePath, &error)) << error;
  EXPECT_EQ(copy.state()["model"], state["model"]);
}

TEST(SimulationTest, BadSeedFilesAreReportedNotApplied) {
  kvxtest::TempDir dir;
  struct Case {
    const char* name;
    const char* content;  // null: no file
  };
  // Each case fails at a different stage: opening the file, parsing it, and applying a failure
  // without "operation", which throws from at().
  const Case cases[] = {
      {"missing", nullptr},
      {"not json", "{model: "},
      {"failure without operation", R"({"failures": [{"call": 1}]})"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.str() + "/" + c.name;
    if (c.content) std::ofstream(path) << c.content;
    PartsCad cad;
    std::string error;
    EXPECT_FALSE(cad.seedFromFile(path, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(SimulationTest, StateWithTextThatIsNotUtf8IsNotWritten) {
  kvxtest::TempDir dir;
  PartsCad cad;
  // Adding the part succeeds; only serialising the state in writeState fails.
  cad.addPart(std::string("\xC1\xE3", 2));  // GBK bytes where UTF-8 belongs
  const std::string statePath = dir.str() + "/state.json";
  EXPECT_FALSE(cad.writeState(statePath));
  // The atomic write is never reached, so no file appears at the path.
  EXPECT_FALSE(std::filesystem::exists(statePath));
}
