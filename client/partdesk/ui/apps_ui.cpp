/*
 * Keeps the application rows in step with a tree of AppNode records: AddApp builds each row from
 * the row template, fills its icon and name, stores the node pointer in the row's tag and inserts
 * the row after the tree's last row. RemoveRow reads the node back from the tag to remove
 * descendant rows and delete the nodes, while RemoveAll rebuilds an empty root. Events go to a
 * wheel handler that spreads each notch over a timer-driven, decelerating scroll.
 */
#include "client/partdesk/ui/apps_ui.h"

#include <algorithm>
#include <cmath>

#include "client/partdesk/ui/image_btn_ui.h"
#include "platform/ui/skin/label_button.h"
#include "platform/ui/skin/paint_manager.h"

namespace skin = platform::ui::skin;

AppNode::~AppNode() {
  for (AppNode* child : children) delete child;
}

// Follows last children down to a leaf; with no children it is the node itself, so an empty root
// makes AddApp insert at 0.
AppNode* AppNode::LastDescendant() {
  AppNode* node = this;
  while (!node->children.empty()) node = node->children.back();
  return node;
}

CAppsUI::CAppsUI(skin::CPaintManagerUI& manager, skin::IDialogBuilderCallback* rowCallback)
    : m_manager(manager), m_rowCallback(rowCallback) {
  m_root = MakeRoot();
}

CAppsUI::~CAppsUI() {
  // The rows go with the base list; their nodes go here.
  delete m_root;
  m_root = nullptr;
}

AppNode* CAppsUI::MakeRoot() {
  auto* root = new AppNode;
  root->level = -1;
  root->hasChildren = true;
  root->expanded = true;
  return root;
}

AppNode* CAppsUI::AddApp(const AppRowData& app) {
  // The template file is named only while the builder has nothing loaded; later rows come from the
  // already loaded builder.
  skin::CControlUI* row = m_builder.IsLoaded() ? m_builder.Create(m_rowCallback, &m_manager)
                                               : m_builder.Create(L"app_list_item.xml", m_rowCallback, &m_manager);
  if (!row) return nullptr;
  auto* node = new AppNode;
  node->level = 0;
  node->text = app.name;
  node->value = app.appId;
  node->row = row;
  row->SetVisible(true);
  if (auto* image = dynamic_cast<CImageBtnUI*>(m_manager.FindSubControlByName(row, L"image_btn"))) {
    image->SetIconFile(app.iconFile);
  }
  if (auto* name = dynamic_cast<skin::CLabelUI*>(m_manager.FindSubControlByName(row, L"app_name"))) {
    if (name->IsShowHtml()) {
      name->SetShowHtml(false);
      name->NeedUpdate();
    }
    name->SetText(app.name);
  }
  // The first row is higher, with an empty band at its top.
  if (GetCount() == 0) {
    row->SetFixedHeight(kFirstRowHeight);
    if (auto* container = dynamic_cast<skin::CContainerUI*>(row)) container->SetInset({0, 9, 0, 0});
  }
  row->SetTag(reinterpret_cast<uintptr_t>(node));
  // After the rows of the parent's last descendant (the root's: the last
  // row), at 0 when there is none.
  int index = 0;
  AppNode* last = m_root->LastDescendant();
  // Example: with rows A and B at indexes 0 and 1, the last descendant is B, so the new row goes
  // at 2.
  if (last != m_root && last->row) index = GetItemIndex(last->row) + 1;
  // AddAt refuses any row whose class is not ListContainerElementUI; the row and the node are then
  // deleted and the tree is left unchanged.
  if (!AddAt(row, index)) {
    delete row;
    delete node;
    return nullptr;
  }
  m_root->children.push_back(node);
  node->parent = m_root;
  return node;
}

bool CAppsUI::Add(skin::CControlUI* control) { return AddAt(control, GetCount()); }

bool CAppsUI::AddAt(skin::CControlUI* control, int index) {
  if (!control || control->GetClass() != L"ListContainerElementUI") return false;
  return CListUI::AddAt(control, index);
}

bool CAppsUI::RemoveRow(skin::CControlUI* row) {
  if (!row || row->GetClass() != L"ListContainerElementUI" || GetItemIndex(row) < 0) return false;
  auto* node = reinterpret_cast<AppNode*>(row->GetTag());
  if (!node) return CListUI::Remove(row);
  // The descendants' rows first, deepest last child first; then the row.
  while (!node->children.empty()) {
    AppNode* child = node->children.back();
    // The recursive call also erases the child from node->children; a child without a row in the
    // list is popped here, so each pass shrinks the vector.
    if (child->row && GetItemIndex(child->row) >= 0) {
      RemoveRow(child->row);
    } else {
      node->children.pop_back();
      delete child;
    }
  }
  CListUI::Remove(row);
  if (node->parent) {
    auto& siblings = node->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  }
  delete node;
  return true;
}

bool CAppsUI::Remove(skin::CControlUI* control) { return RemoveRow(control); }

bool CAppsUI::RemoveAt(int index) { return RemoveRow(GetItemAt(index)); }

void CAppsUI::RemoveAll() {
  m_iCurSel = -1;
  m_iExpandedItem = -1;
  CListUI::RemoveAll();
  delete m_root;
  m_root = MakeRoot();
}

bool CAppsUI::SelectItem(int index, bool takeFocus) {
  // Reselecting the current row succeeds at once; a negative index only clears the old selection
  // and returns false.
  if (index == m_iCurSel) return true;
  if (m_iCurSel >= 0) {
    if (skin::CControlUI* row = GetItemAt(m_iCurSel)) {
      if (auto* item = static_cast<skin::IListItemUI*>(row->GetInterface(L"ListItem"))) item->Select(false);
    }
    m_iCurSel = -1;
  }
  if (index < 0) return false;
  return CListUI::SelectItem(index, takeFocus);
}

void CAppsUI::DoEvent(skin::TEventUI& event) { SmoothScroll(event); }

// The wheel starts a decelerating scroll: each 50 ms tick moves the list by
// (remaining / total)² × delta pixels.
void CAppsUI::SmoothScroll(skin::TEventUI& event) {
  const bool mouseEvent = event.Type > skin::UIEVENT__MOUSEBEGIN && event.Type < skin::UIEVENT__MOUSEEND;
  if (!IsMouseEnabled() && mouseEvent) {
    if (m_pParent) m_pParent->DoEvent(event);
    else CVerticalLayoutUI::DoEvent(event);
    return;
  }
  // Distance still to apply: delta 40, total 30 and 15 steps left give (15/30)² × 40 = 10 pixels.
  auto rest = [&] {
    if (m_totalSteps == 0) return 0.0;
    const double r = static_cast<double>(m_remainingSteps) / m_totalSteps;
    return r * r * m_delta;
  };
  if (event.Type == skin::UIEVENT_TIMER && event.wParam == kScrollTimerId) {
    if (m_remainingSteps > 0) {
      --m_remainingSteps;
      const QSize p = GetScrollPos();
      const int d = static_cast<int>(rest());
      // Scrolling continues only while not at the top for a positive d or at the bottom for a
      // negative one; otherwise the state resets and the timer stops.
      if ((d > 0 && p.height() != 0) || (d < 0 && p.height() != GetScrollRange().height())) {
        SetScrollPos(QSize(p.width(), p.height() - d));
        return;
      }
    }
    m_delta = 0;
    m_totalSteps = 0;
    m_remainingSteps = 0;
    m_manager.KillTimer(this, kScrollTimerId);
    return;
  }
  if (event.Type == skin::UIEVENT_SCROLLWHEEL) {
    // A new notch adds to what remains of the running scroll, with 12 pixels instead of 8 when it
    // goes the same way.
    const int c = static_cast<int>(rest());
    switch (skin::LOWORD(event.wParam)) {
      case skin::SB_LINEUP: m_delta = m_delta < 0 ? c + 12 : c + 8; break;
      case skin::SB_LINEDOWN: m_delta = m_delta > 0 ? c - 12 : c - 8; break;
      default: break;
    }
    m_delta = std::clamp(m_delta, -100, 100);
    // Delta 8 gives 5 × floor(√8) = 10 ticks; the ±100 clamp caps the count at 50.
    m_totalSteps = m_remainingSteps = 5u * static_cast<unsigned>(std::floor(std::sqrt(std::abs(m_delta))));
    m_manager.SetTimer(this, kScrollTimerId, kScrollTimerMs);
    return;
  }
  CListUI::DoEvent(event);
}
