/*
 * Computes edge docking as pure changes to a state and a WinRect. DockOnMoving runs on each move
 * of a drag: it updates the state and reshapes the proposed rectangle. PlanSlide turns a docked
 * rectangle into per-step offsets and an end position, for sliding it out of view or back.
 */
#include "client/partdesk/app/docking.h"

void DockOnMoving(int& dockState, int& savedHeight, WinRect& r, int px, int py,
                  const DockGeometry& g) {
  const int W = g.screenWidth;
  switch (dockState) {
    case kDockedNone:
      if (r.top < kDockDistance && py < kDockDistance) dockState = kDockedTop;
      // A side overrides the top, so a corner docks at the side.
      if (r.left < kDockDistance && px < kDockDistance) {
        // The height is kept for undocking and the width is unchanged: left 5, right 305 becomes
        // left -3, right 297, with the full work-area height.
        savedHeight = r.bottom - r.top;
        dockState = kDockedLeft;
        r.top = 0;
        r.bottom = g.workAreaHeight;
        r.right = r.right - r.left - kDockOverhang;
        r.left = -kDockOverhang;
      } else if (r.right + kDockDistance > W && px + kDockDistance > W) {
        savedHeight = r.bottom - r.top;
        dockState = kDockedRight;
        r.top = 0;
        r.bottom = g.workAreaHeight;
        r.left = r.left + W - r.right + kDockOverhang;
        r.right = W + kDockOverhang;
      }
      break;
    case kDockedTop:
      // Only the cursor leaving the band undocks; otherwise the window keeps its height at top 0
      // and snaps to a side edge within 10 pixels.
      if (py > kDockDistance) {
        dockState = kDockedNone;
      } else {
        const int h = r.height();
        r.top = 0;
        r.bottom = h;
        if (r.left < kDockDistance) {
          r.right -= r.left;
          r.left = 0;
        } else if (r.right + kDockDistance > W) {
          r.left -= r.right - W;
          r.right = W;
        }
      }
      break;
    case kDockedLeft:
    case kDockedRight: {
      const bool away = dockState == kDockedLeft ? px > kDockDistance : px < W - kDockDistance;
      if (away) {
        dockState = kDockedNone;
        r.bottom = r.top + savedHeight;
      } else {
        r.top = 0;
        r.bottom = g.workAreaHeight;
      }
      break;
    }
    default:
      break;
  }
}

std::optional<SlidePlan> PlanSlide(int dockState, const WinRect& r, int W, bool hide) {
  const int w = r.width(), h = r.height();
  SlidePlan p;
  switch (dockState) {
    case kDockedTop:
      // Hiding a top dock with bottom 300 moves -20 a step and ends at y 2 - 300 = -298. Showing
      // it from top -298 steps 19 (truncated), so endY finishes the move.
      p.dy = hide ? -(r.bottom / kSlideSteps) : -(r.top / kSlideSteps);
      p.endX = r.left;
      p.endY = hide ? kDockStrip - h : 0;
      return p;
    case kDockedLeft:
      p.dx = hide ? -(r.right / kSlideSteps) : -(r.left / kSlideSteps);
      p.endX = hide ? kDockStrip - w : -kDockOverhang;
      p.endY = r.top;
      return p;
    case kDockedRight:
      p.dx = hide ? (W - r.left) / kSlideSteps : (W - r.right) / kSlideSteps;
      p.endX = hide ? W - kDockStrip : W - w + kDockOverhang;
      p.endY = r.top;
      return p;
    default:
      return std::nullopt;
  }
}
