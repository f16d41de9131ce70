// Edge docking of the main window, as pure functions over the screen
// geometry: the decision while the window is dragged, and the slide in or
// out of view. Rectangles are Windows rectangles (right and bottom
// exclusive), in screen coordinates.
#pragma once
#include <optional>

// Docking states.
inline constexpr int kDockedNone = 0, kDockedTop = 1, kDockedLeft = 2, kDockedRight = 3;

inline constexpr int kDockDistance = 10;  // pixels from the edge that dock
inline constexpr int kDockOverhang = 3;   // pixels beyond a docked side edge
inline constexpr int kDockStrip = 2;      // pixels left in view when hidden
inline constexpr int kSlideSteps = 15;
inline constexpr int kSlidePauseMs = 5;
inline constexpr int kDockHoldMs = 1000;
inline constexpr unsigned kAutoHideTimerId = 8888;
inline constexpr int kAutoHideTimerMs = 50;

struct WinRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const WinRect&) const = default;
};

struct DockGeometry {
  int screenWidth = 0;      // taken when the main window was made
  int workAreaHeight = 0;   // bottom - top of the work area, read now
};

// WM_MOVING: given the state, the height saved before a side dock, the
// proposed rectangle (changed in place) and the cursor, decides the new
// state.
void DockOnMoving(int& dockState, int& savedHeight, WinRect& proposed, int cursorX, int cursorY,
                  const DockGeometry& geometry);

struct SlidePlan {
  int dx = 0, dy = 0;     // each of the 15 steps
  int endX = 0, endY = 0; // the final position
};
// The slide of a docked window out of view (hide) or into view; nothing
// when it is not docked. Divisions truncate toward zero.
std::optional<SlidePlan> PlanSlide(int dockState, const WinRect& window, int screenWidth, bool hide);
