// CAppsUI: the list of catalogue applications. One row per application,
// built from the row template "app_list_item.xml"; a tree of AppNode records
// behind the rows; a decelerating wheel scroll.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/skin/dialog_builder.h"
#include "platform/ui/skin/list.h"

// What AddApp shows of an application.
struct AppRowData {
  std::wstring appId;
  std::wstring name;
  std::wstring description;  // not read
  std::wstring iconFile;
  std::wstring viewerName;
  std::wstring viewerVersion;
};

// One row of the list (or the root, level -1, without a row).
struct AppNode {
  std::vector<AppNode*> children;  // owned
  AppNode* parent = nullptr;
  int level = -1;
  bool hasChildren = false;
  bool expanded = false;
  std::wstring text;   // application name
  std::wstring value;  // application id
  platform::ui::skin::CControlUI* row = nullptr;

  ~AppNode();
  AppNode* LastDescendant();
};

class CAppsUI : public platform::ui::skin::CListUI {
 public:
  // The rows are built with this paint manager and, as builder callback,
  // the main window (so that the template's own tags become the client's
  // controls).
  CAppsUI(platform::ui::skin::CPaintManagerUI& manager,
          platform::ui::skin::IDialogBuilderCallback* rowCallback);
  ~CAppsUI() override;

  // Adds a row for the application; the new node, or null when no row
  // could be built or the list refused it.
  AppNode* AddApp(const AppRowData& app);
  AppNode* Root() const { return m_root; }

  // Only "ListContainerElementUI" rows are accepted; removing a row removes
  // the rows of its node's descendants too and deletes the nodes.
  bool Add(platform::ui::skin::CControlUI* control) override;
  bool AddAt(platform::ui::skin::CControlUI* control, int index) override;
  bool Remove(platform::ui::skin::CControlUI* control) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  bool SelectItem(int index, bool takeFocus = false) override;
  void DoEvent(platform::ui::skin::TEventUI& event) override;

  // The wheel scroll's state (at rest all 0).
  int ScrollDelta() const { return m_delta; }
  unsigned ScrollTotalSteps() const { return m_totalSteps; }
  unsigned ScrollRemainingSteps() const { return m_remainingSteps; }

  static constexpr unsigned kScrollTimerId = 10;
  static constexpr unsigned kScrollTimerMs = 50;
  static constexpr int kFirstRowHeight = 75;

 private:
  void SmoothScroll(platform::ui::skin::TEventUI& event);
  bool RemoveRow(platform::ui::skin::CControlUI* row);
  AppNode* MakeRoot();

  platform::ui::skin::CPaintManagerUI& m_manager;
  platform::ui::skin::IDialogBuilderCallback* m_rowCallback;
  platform::ui::skin::CDialogBuilder m_builder;
  AppNode* m_root = nullptr;
  int m_delta = 0;
  unsigned m_totalSteps = 0;
  unsigned m_remainingSteps = 0;
};
