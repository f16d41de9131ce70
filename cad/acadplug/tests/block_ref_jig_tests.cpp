/*
 * Drives the block reference jig against the simulated AutoCAD. Each test queues scripted point
 * answers before DoDrag, then checks the returned status, where the reference ended up, how many
 * redraws happened and what was prompted. CountingJig wraps update so a test can see how many
 * sampled points actually changed the reference.
 */
#include "cad/acadplug/block_ref_jig.h"

#include "cad/acadplug/tests/acad_fixture.h"

namespace {

using acadsim::PointAnswer;
using Jig = AcadTest;

// A jig that counts how often the reference is redrawn.
class CountingJig : public CKvxBlockRefJig {
 public:
  using CKvxBlockRefJig::CKvxBlockRefJig;
  // Counts every call, then defers to the base class so the reference is still moved and its
  // result still returned.
  bool update() override {
    ++updates;
    return CKvxBlockRefJig::update();
  }
  int updates = 0;
};

TEST_F(Jig, PickPutsTheReferenceAtTheLastSampledPoint) {
  AcDbBlockReference reference({5, 5, 5}, AcDbObjectId());
  acadsim::queuePointAnswer(PointAnswer::pick({10, 20, 3}, {{1, 1, 1}, {2, 2, 2}}));
  CountingJig jig(&reference);
  EXPECT_EQ(jig.DoDrag(), 0);
  expectPoint(reference.position(), 10, 20, 3);  // 3D coordinates accepted
  // Each of the two cursor moves and the pick lands on a new point, giving three updates.
  EXPECT_EQ(jig.updates, 3);
  EXPECT_EQ(jig.userInputControls(), 0xE0);
  EXPECT_EQ(acadsim::prompts(), std::vector<std::wstring>{L"\n指定一个插入点: "});
}

TEST_F(Jig, ACursorThatDoesNotMoveIsNoChange) {
  AcDbBlockReference reference;
  acadsim::queuePointAnswer(PointAnswer::pick({4, 4, 0}, {{4, 4, 0}, {4, 4, 0}}));
  CountingJig jig(&reference);
  EXPECT_EQ(jig.DoDrag(), 0);
  EXPECT_EQ(jig.updates, 1);  // only the first move; the repeat and the pick change nothing
  EXPECT_TRUE(acadsim::called("jig sample", {{"status", -6}}));
  expectPoint(reference.position(), 4, 4, 0);
}

TEST_F(Jig, EmptyAnswersAreRefusedAndCancelEndsTheDrag) {
  struct Case {
    std::vector<PointAnswer> answers;
    int status;
    AcGePoint3d position;
  } cases[] = {
      {{PointAnswer::empty(), PointAnswer::pick({7, 0, 0})}, 0, {7, 0, 0}},
      {{PointAnswer::cancel()}, AcEdJig::kCancel, {0, 0, 0}},
      {{PointAnswer::empty(), PointAnswer::cancel()}, AcEdJig::kCancel, {0, 0, 0}},
      {{}, AcEdJig::kCancel, {0, 0, 0}},
  };
  // Every case gets its own reference and jig, so answers and positions cannot leak from one case
  // into the next. The last case queues nothing, and the drag still ends as cancelled.
  for (const auto& c : cases) {
    AcDbBlockReference reference({9, 9, 9}, AcDbObjectId());
    for (const auto& a : c.answers) acadsim::queuePointAnswer(a);
    CKvxBlockRefJig jig(&reference);
    EXPECT_EQ(jig.DoDrag(), c.status);
    // A cancelled drag still moved the reference to the origin first.
    expectPoint(reference.position(), c.position.x, c.position.y, c.position.z);
    EXPECT_EQ(acadsim::pendingPointAnswers(), 0u);
  }
}

}  // namespace
