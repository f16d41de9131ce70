// Edge docking as pure functions over the screen geometry: the decision
// while the window is dragged and the slides in and out of view.
#include <gtest/gtest.h>

#include "client/partdesk/app/docking.h"

namespace {

// The slide tests use only the 1280 width; the docking decision also uses the 984 px work-area
// height.
constexpr DockGeometry kScreen{1280, 984};  // 1280 wide, work area 984 high

TEST(Docking, DecisionWhileDragging) {
  struct Case {
    const char* what;
    int state, saved;
    WinRect proposed;
    int px, py;
    int wantState, wantSaved;
    WinRect want;
  };
  // States are 0 none, 1 top, 2 left and 3 right. A side dock saves the height and stretches the
  // window to the full work area, 3 px past the edge: left from {5,100,235,765} gives a saved 665
  // and {-3,0,227,984}. Leaving the dock restores the height, so top 40 plus 665 gives bottom 705.
  const Case cases[] = {
      {"far from every edge", 0, 0, {400, 200, 630, 865}, 500, 210, 0, 0, {400, 200, 630, 865}},
      {"top edge and cursor near it: pinned, not moved yet", 0, 0, {400, 5, 630, 670}, 500, 8, 1, 0, {400, 5, 630, 670}},
      {"top edge but cursor lower", 0, 0, {400, 5, 630, 670}, 500, 10, 0, 0, {400, 5, 630, 670}},
      {"left edge: full work-area height, 3 px off screen", 0, 0, {5, 100, 235, 765}, 4, 300, 2, 665, {-3, 0, 227, 984}},
      {"right edge", 0, 0, {1045, 100, 1275, 765}, 1275, 300, 3, 665, {1053, 0, 1283, 984}},
      {"top-left corner docks at the side", 0, 0, {5, 5, 235, 670}, 3, 3, 2, 665, {-3, 0, 227, 984}},
      {"top-docked, cursor leaves downwards", 1, 0, {400, 30, 630, 695}, 500, 11, 0, 0, {400, 30, 630, 695}},
      {"top-docked keeps to the top", 1, 0, {400, 30, 630, 695}, 500, 10, 1, 0, {400, 0, 630, 665}},
      {"top-docked near the left: shifted to 0", 1, 0, {6, 30, 236, 695}, 100, 2, 1, 0, {0, 0, 230, 665}},
      {"top-docked near the right: shifted to the screen edge", 1, 0, {1045, 30, 1275, 695}, 1200, 2, 1, 0, {1050, 0, 1280, 665}},
      {"left-docked, dragged away: height restored", 2, 665, {60, 40, 290, 1024}, 11, 300, 0, 665, {60, 40, 290, 705}},
      {"left-docked stays full height", 2, 665, {-3, 40, 227, 1024}, 10, 300, 2, 665, {-3, 0, 227, 984}},
      {"right-docked, dragged away", 3, 665, {900, 10, 1130, 994}, 1269, 300, 0, 665, {900, 10, 1130, 675}},
      {"right-docked stays", 3, 665, {1053, 10, 1283, 994}, 1270, 300, 3, 665, {1053, 0, 1283, 984}},
  };
  // Each case starts from its own state and saved height, and the rect is changed in place, as
  // moveEvent does.
  for (const Case& c : cases) {
    int state = c.state, saved = c.saved;
    WinRect r = c.proposed;
    DockOnMoving(state, saved, r, c.px, c.py, kScreen);
    EXPECT_EQ(state, c.wantState) << c.what;
    EXPECT_EQ(saved, c.wantSaved) << c.what;
    EXPECT_EQ(r, c.want) << c.what << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST(Docking, SlidesLeaveATwoPixelStripAndComeBack) {
  struct Case {
    const char* what;
    int state;
    WinRect window;
    bool hide;
    SlidePlan want;
  };
  // Hiding leaves a 2 px strip in view: top endY is 2-665 = -663, left endX is 2-230 = -228 and
  // right endX is 1280-2 = 1278. Showing returns the window to its docked place, so right gives
  // 1280-230+3 = 1053.
  const Case cases[] = {
      {"top, hiding", 1, {400, 0, 630, 665}, true, {0, -44, 400, 2 - 665}},
      {"top, showing", 1, {400, -663, 630, 2}, false, {0, 44, 400, 0}},
      {"left, hiding", 2, {-3, 0, 227, 984}, true, {-15, 0, 2 - 230, 0}},
      {"left, showing", 2, {-228, 0, 2, 984}, false, {15, 0, -3, 0}},
      {"right, hiding", 3, {1053, 0, 1283, 984}, true, {15, 0, 1278, 0}},
      {"right, showing", 3, {1278, 0, 1508, 984}, false, {-15, 0, 1280 - 230 + 3, 0}},
  };
  for (const Case& c : cases) {
    const std::optional<SlidePlan> plan = PlanSlide(c.state, c.window, kScreen.screenWidth, c.hide);
    ASSERT_TRUE(plan) << c.what;
    EXPECT_EQ(plan->dx, c.want.dx) << c.what;
    EXPECT_EQ(plan->dy, c.want.dy) << c.what;
    EXPECT_EQ(plan->endX, c.want.endX) << c.what;
    EXPECT_EQ(plan->endY, c.want.endY) << c.what;
  }
  // With no dock PlanSlide gives no plan, so SlideWindow returns without moving.
  EXPECT_FALSE(PlanSlide(kDockedNone, {400, 200, 630, 865}, 1280, true));  // an undocked window never slides
}

}  // namespace
