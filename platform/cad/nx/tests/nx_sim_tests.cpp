// The simulated UG NX as nxplug relies on it: the session guard, STEP
// import with the translator's files, parts named by file name, saving
// under a new name, and the limits of components.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/nx/nxsim.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
namespace pb = platform::base;

// Tests of the simulated NX session that nxplug uses. Each fixture test resets the simulation and
// opens one session in SetUp, and TearDown closes it and checks that the session depth is back to
// zero. Files are written into a temporary folder and opened through the paths that win builds.
// The last test runs without the fixture, so it starts with no session open.
class NxSim : public ::testing::Test {
 protected:
  // Resetting before UF_initialize keeps parts and counts from earlier tests out of this one.
  void SetUp() override {
    nxsim::reset();
    ASSERT_EQ(UF_initialize(), 0);
  }
  void TearDown() override {
    UF_terminate();
    // A test that opens more sessions than it closes fails here, since one UF_terminate must bring
    // the depth back to zero.
    EXPECT_EQ(nxsim::sessionDepth(), 0);
  }
  // Builds the path the way the add-in passes it: converted with fromHostPath and encoded as GBK.
  std::string win(const std::string& name) const { return pb::wideToGbk(pb::fromHostPath((dir_.path() / name).string())); }
  bool exists(const std::string& name) const { return fs::exists(dir_.path() / name); }

  kvxtest::TempDir dir_;
};

TEST_F(NxSim, StepImportLeavesTheTranslatorsFilesAndSavesUnderANewName) {
  // A header line and an end line are enough for the simulation to take the file as STEP.
  std::ofstream(dir_.path() / "GB-T-1.stp") << "ISO-10303-21;\nEND-ISO-10303-21;\n";
  tag_t part = NULL_TAG;
  NxLoadStatus status;
  ASSERT_EQ(UF_PART_open(win("GB-T-1.stp").c_str(), &part, &status), 0);
  UF_PART_free_load_status(&status);
  EXPECT_TRUE(exists("GB-T-1.log"));
  // Worked example: "GB-T-1.stp" becomes "GB_T_1_stp.prt", with the dashes and the dot turned into
  // underscores and ".prt" added.
  EXPECT_TRUE(exists("GB_T_1_stp.prt"));
  EXPECT_EQ(UF_PART_ask_display_part(), part);
  EXPECT_EQ(UF_ASSEM_ask_work_part(), part);
  // Named by its file name alone as well as by its full path.
  EXPECT_EQ(UF_PART_ask_part_tag("GB_T_1_stp.prt"), part);
  EXPECT_EQ(UF_PART_is_loaded(win("GB_T_1_stp.prt").c_str()), kNxPartFullyLoaded);

  ASSERT_EQ(UF_PART_save_as(win("bolt.prt").c_str()), 0);
  EXPECT_TRUE(exists("bolt.prt"));
  EXPECT_EQ(UF_PART_ask_part_tag("bolt.prt"), part);
  // After save_as the old name finds no part, so the part has been renamed rather than copied.
  EXPECT_EQ(UF_PART_is_loaded("GB_T_1_stp.prt"), kNxPartNotLoaded);
  ASSERT_EQ(UF_PART_close(part, kNxCloseWholeTree, kNxCloseEvenIfModified), 0);
  EXPECT_EQ(UF_PART_ask_num_parts(), 0);
  EXPECT_EQ(UF_PART_ask_display_part(), NULL_TAG);
}

TEST_F(NxSim, FilesThatAreNotPartsDoNotOpen) {
  std::ofstream(dir_.path() / "bad.stp") << "no STEP\n";
  std::ofstream(dir_.path() / "bad.prt") << "no part\n";
  for (const char* name : {"bad.stp", "bad.prt", "missing.prt"}) {
    // Starting from a non-null tag shows that a failed open resets it to NULL_TAG.
    tag_t part = 1;
    NxLoadStatus status;
    EXPECT_NE(UF_PART_open(win(name).c_str(), &part, &status), 0) << name;
    EXPECT_EQ(part, NULL_TAG);
    EXPECT_EQ(status.failed, 1);
    UF_PART_free_load_status(&status);
  }
  // A STEP import that fails leaves no translator log behind.
  EXPECT_FALSE(exists("bad.log"));
}

TEST_F(NxSim, ComponentsLoadTheirPartAndRefuseLongInstanceNames) {
  std::ofstream(dir_.path() / "nut.prt") << R"({"kvx-nx-part": 1, "attributes": [["PARTID", "7"]]})";
  nxsim::simulation().seed({{"model", {{"parts", {{{"file", pb::gbkToUtf8(win("asm.prt"))}}}}}}});
  const tag_t assembly = UF_ASSEM_ask_work_part();
  ASSERT_NE(assembly, NULL_TAG);
  const double origin[3] = {1, 2, 3}, axes[6] = {1, 0, 0, 0, 1, 0};
  tag_t instance = NULL_TAG;
  NxLoadStatus status;
  // 31 characters are refused and 30 are accepted, so 30 is the longest instance name allowed.
  EXPECT_EQ(UF_ASSEM_add_part_to_assembly(assembly, win("nut.prt").c_str(), nullptr, std::string(31, 'N').c_str(),
                                          origin, axes, 1, &instance, &status),
            kNxErrInstanceName);
  ASSERT_EQ(UF_ASSEM_add_part_to_assembly(assembly, win("nut.prt").c_str(), nullptr, std::string(30, 'N').c_str(),
                                          origin, axes, 1, &instance, &status),
            0);
  UF_PART_free_load_status(&status);
  EXPECT_TRUE(UF_ASSEM_is_occurrence(instance));
  const tag_t nut = UF_ASSEM_ask_prototype_of_occ(instance);
  EXPECT_EQ(nut, UF_PART_ask_part_tag("nut.prt"));
  tag_t owner = NULL_TAG;
  EXPECT_EQ(UF_OBJ_ask_owning_part(instance, &owner), 0);
  EXPECT_EQ(owner, assembly);
  int found = 0;
  EXPECT_EQ(UF_ATTR_find_attribute(nut, kNxStringAttribute, "PARTID", &found), 0);
  EXPECT_NE(found, 0);
  // The work part stays the assembly.
  EXPECT_EQ(UF_ASSEM_ask_work_part(), assembly);
}

TEST(NxSimSession, CallsOutsideASessionAnswerNothingAndAreCounted) {
  nxsim::reset();
  int layer = -1;
  EXPECT_EQ(UF_LAYER_ask_work_layer(&layer), kNxErrNotInitialized);
  EXPECT_EQ(layer, -1);
  EXPECT_EQ(uc1601("text", 1), kNxErrNotInitialized);
  EXPECT_EQ(nxsim::callsOutsideSession(), (std::vector<std::string>{"UF_LAYER_ask_work_layer", "uc1601"}));
  EXPECT_TRUE(nxsim::messages().empty());
  ASSERT_EQ(UF_initialize(), 0);
  // Two nested initializes need two terminates, and after the first one the session still answers
  // calls.
  ASSERT_EQ(UF_initialize(), 0);
  UF_terminate();
  EXPECT_EQ(UF_LAYER_ask_work_layer(&layer), 0) << "sessions nest";
  EXPECT_EQ(layer, 1);
  UF_terminate();
  EXPECT_EQ(nxsim::sessionDepth(), 0);
}

}  // namespace
