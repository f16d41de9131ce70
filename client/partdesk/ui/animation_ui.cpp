/*
 * Lays out and paints a container whose children share one rectangle: SetPos gives each visible
 * non-floating child the area inside the inset. DoPaint hands ordinary painting to the container,
 * but with exactly two children it paints each one into its own transparent layer the size of the
 * paint rectangle. It then forces the second layer's 0x010101 pixels opaque and draws each layer
 * onto the target, clipped to the inset area, first child beneath second.
 */
#include "client/partdesk/ui/animation_ui.h"

#include <QImage>

namespace skin = platform::ui::skin;

std::wstring CAnimationUI::GetClass() const { return L"AnimationUI"; }

void* CAnimationUI::GetInterface(const std::wstring& name) {
  if (name == L"Animation") return this;
  return CContainerUI::GetInterface(name);
}

// Every child but the floating ones gets the whole inset rectangle.
void CAnimationUI::SetPos(skin::RECT rc) {
  skin::CControlUI::SetPos(rc);
  const skin::RECT inner{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top,
                         m_rcItem.right - m_rcInset.right, m_rcItem.bottom - m_rcInset.bottom};
  for (int i = 0; i < GetCount(); ++i) {
    skin::CControlUI* item = GetItemAt(i);
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) SetFloatPos(i);
    else item->SetPos(inner);
  }
}

// With two children each is painted into a bitmap of the paint rectangle and
// blended on with per-pixel alpha; the second one's text pixels (0x010101)
// are made opaque first.
void CAnimationUI::DoPaint(QPainter& hDC, const skin::RECT& rcPaint) {
  skin::RECT meet;
  if (!skin::IntersectRect(meet, rcPaint, m_rcItem)) return;
  if (GetCount() != 2) {
    CContainerUI::DoPaint(hDC, rcPaint);
    return;
  }
  skin::CControlUI::DoPaint(hDC, rcPaint);
  const skin::RECT inner{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top,
                         m_rcItem.right - m_rcInset.right, m_rcItem.bottom - m_rcInset.bottom};
  skin::RECT clip;
  if (!skin::IntersectRect(clip, rcPaint, inner)) return;
  for (int i = 0; i < 2; ++i) {
    skin::CControlUI* child = GetItemAt(i);
    skin::RECT childMeet;
    if (!skin::IntersectRect(childMeet, rcPaint, child->GetPos()) || !skin::IntersectRect(childMeet, inner, child->GetPos())) continue;
    // An ARGB32 layer filled transparent, so any area the child leaves untouched does not cover
    // what is already painted beneath it.
    QImage layer(rcPaint.width(), rcPaint.height(), QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    {
      QPainter painter(&layer);
      // Shifts drawing so the paint rectangle's top-left corner lands at the layer's (0, 0); the
      // layer is later drawn back at that same point.
      painter.translate(-rcPaint.left, -rcPaint.top);
      child->DoPaint(painter, rcPaint);
    }
    if (i == 1) {
      for (int y = 0; y < layer.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
          if ((line[x] & 0xFFFFFF) == 0x010101) line[x] |= 0xFF000000u;
        }
      }
    }
    if (child->IsVisible()) {
      hDC.save();
      hDC.setClipRect(clip.toQRect(), Qt::IntersectClip);
      hDC.drawImage(QPoint(rcPaint.left, rcPaint.top), layer);
      hDC.restore();
    }
  }
}
