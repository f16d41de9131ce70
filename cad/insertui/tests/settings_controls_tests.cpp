// The attribute list (CDictListCtrl, CGridEdit and its page) and the
// naming-mode grid (CMyCug with its combo box and writer), each hosted in a
// dialog as the settings dialog hosts them and driven by the scripted user;
// the files they write read back through clientcfg.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "cad/clientcfg/attribute_rows.h"
#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/custom_bom.h"
#include "cad/clientcfg/naming_form.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/clientcfg/xml_text.h"
#include "cad/insertui/attribute_list_page.h"
#include "cad/insertui/bmp_btn.h"
#include "cad/insertui/dict_list_ctrl.h"
#include "cad/insertui/grid_edit.h"
#include "cad/insertui/insertui_resources.h"
#include "cad/insertui/my_cug.h"
#include "cad/insertui/naming_modes.h"
#include "clientcfg_test_util.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_probe.h"
#include "platform/ui/message_box.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/scripted_user.h"
#include "platform/win/gui_thread.h"

using namespace insertui;
using clientcfg::BomAttributeRow;
using clientcfg::NamingMode;
using clientcfg_test::ClientCfgTest;
using clientcfg_test::G;
namespace pu = platform::ui;
using pu::DialogAction;
using pu::ScriptedUser;

namespace {

// The CAD type passed to every clientcfg read and write in these tests, so the naming page and the
// user-settings helpers all work on the same CAD's record.
constexpr int kCad = clientcfg::kCadCATIA;
// Ids of the template's plain push buttons and drop list; the IDB_ ids below name the bitmap
// buttons that initDialog creates. Each command handler is bound to one id of each kind, so a
// press on either button runs the same action.
constexpr int IDC_ADD = 16016, IDC_DELETE = 16018, IDC_ADD_MODE = 16026, IDC_DELETE_MODE = 16027;
constexpr int IDC_MODE_COMBO = 16029;
constexpr int IDB_ADD = 1257, IDB_DELETE = 1258, IDB_ADD_MODE = 1259, IDB_DELETE_MODE = 1260;

// Builds one template holding the controls of both pages; initDialog resizes the dialog and places
// the list, grid and bitmap buttons itself, so only the template's ids, kinds, styles and texts
// matter to the tests.
pu::DialogTemplate HostTemplate() {
  using pu::ControlKind;
  pu::DialogTemplate t;
  t.id = 16001;
  t.cx = 369;
  t.cy = 204;
  t.font = {L"MS Shell Dlg", 8};
  // The list view takes single selection and label editing; the attribute page relies on at most
  // one selected row when it deletes.
  t.controls = {
      {IDC_ADD, ControlKind::PushButton, L"增加", 92, 145, 42, 14, false, 0},
      {IDC_DELETE, ControlKind::PushButton, L"删除", 140, 145, 42, 14, false, 0},
      {IDC_ATTRIBUTE_LIST, ControlKind::ListView, L"", 264, 27, 60, 50, false,
       pu::kStyleSingleSel | pu::kStyleEditLabels},
      {IDC_ADD_MODE, ControlKind::PushButton, L"增加命名方式", 89, 102, 60, 14, false, 0},
      {IDC_DELETE_MODE, ControlKind::PushButton, L"删除命名方式", 161, 102, 60, 14, false, 0},
      {IDC_MODE_COMBO, ControlKind::DropList, L"", 140, 147, 57, 65, false, 0},
      {16048, ControlKind::Static, L"选择命名方式", 86, 149, 54, 8, false, 0},
  };
  return t;
}

// One page of the settings dialog, hosted the way the dialog hosts it.
class PageHost : public pu::Dialog {
 public:
  enum Page { kAttributes, kNaming };
  // Only stores the three paths; no file is read until initDialog runs when the dialog is first
  // shown.
  PageHost(Page page, std::wstring customBom, std::wstring defaultBom, std::wstring userSet)
      : Dialog(HostTemplate(), "CSettingDlg"),
        page_(page),
        customBom_(std::move(customBom)),
        defaultBom_(std::move(defaultBom)),
        userSet_(std::move(userSet)) {}

  std::wstring CustomBom() const { return customBom_; }
  // Raised once by the attribute page's change callback or by each naming command and cell change;
  // tests compare it before and after an action.
  int dirty = 0;
  // Filled by the cell-changed message handlers in initDialog and cleared by the tests between
  // cases, so an empty vector means no change was posted.
  std::vector<std::pair<int, int>> cellChanges;  // 0x463 or 0x4D7 (row, column)
  // Null on the naming page; set by initDialog on the attribute page. grid and combo are the
  // reverse.
  CDictListCtrl* list = nullptr;
  std::unique_ptr<AttributeListPage> attributes;
  CMyCug* grid = nullptr;
  QComboBox* combo = nullptr;
  // Filled from the encrypted user-settings file when the naming page opens; SaveNaming hands it
  // back to be written with the grid's modes.
  clientcfg::CadUserSettings record;
  // The part values the chosen mode turns into a file name; tests replace them before saving to
  // check how the name is built.
  PartFields part{L"P100", L"C8", L"S200", L"M8"};

  // Uses the combo box's current index as the chosen mode, which is -1 when a drop-down closed
  // without a pick; only the naming page sets combo and grid, so this must not be called on the
  // attribute page.
  bool SaveNaming() {
    return SaveNamingModes(combo->currentIndex(), grid->Modes(), part, record, userSet_, kCad);
  }

 protected:
  // The resize comes first because every geometry below is derived from the 550 by 320 client
  // rectangle; for example the list ends at x 125, y 48, 422 wide and 192 high, as the first
  // attribute test checks.
  void initDialog() override {
    resize(550, 320);
    const QRect client = rect();
    if (page_ == kAttributes) {
      list = new CDictListCtrl;
      // The list is bound to the template's IDC_ATTRIBUTE_LIST entry, the same id the notify and
      // message handlers below are registered for.
      subclassControl(IDC_ATTRIBUTE_LIST, list);
      // Both bitmap buttons sit 75 pixels above the client bottom, at y 245 for a 320 high client.
      Button(IDB_ADD, L"增加", QRect(125, client.height() - 75, 58, 23), IDB_SMALL_BUTTON, IDB_SMALL_BUTTON_HOVER);
      auto* bmpDelete =
          Button(IDB_DELETE, L"删除", QRect(200, client.height() - 75, 58, 23), IDB_SMALL_BUTTON, IDB_SMALL_BUTTON_HOVER);
      // The list gets both delete buttons so it can switch them together; the tests expect the
      // bitmap one hidden whenever the plain one is disabled.
      list->SetDeleteButtons(control(IDC_DELETE), bmpDelete);
      // Every change the page reports raises dirty; the tests expect it still at 0 after Fill, so
      // filling must not report changes.
      attributes = std::make_unique<AttributeListPage>(list, [this] { ++dirty; });
      attributes->SetUp(client);
      attributes->Fill(customBom_, defaultBom_);
      // No row is selected yet, so delete starts disabled.
      list->EnableDeleteButtons(false);
      list->show();
      for (int id : {IDB_ADD, IDC_ADD}) onCommand(id, [this] { attributes->Add(); });
      for (int id : {IDB_DELETE, IDC_DELETE}) onCommand(id, [this] { attributes->Delete(); });
      // The header is the first part of the list-view notification record, which is why the cast
      // yields the full record for the page.
      onNotify(IDC_ATTRIBUTE_LIST, pu::LVN_ITEMCHANGED, [this](pu::NMHDR& header) {
        attributes->OnItemChanged(reinterpret_cast<pu::NMLISTVIEW&>(header));
        return pu::LRESULT{0};
      });
      // Row comes in WPARAM and column in LPARAM; the pair is recorded before the page handles it
      // so the tests see every posted change.
      onMessage(WM_ATTRIBUTE_CELL_CHANGED, [this](pu::WPARAM row, pu::LPARAM col) {
        cellChanges.emplace_back(static_cast<int>(row), static_cast<int>(col));
        attributes->OnCellChanged(static_cast<int>(row), static_cast<int>(col));
        return pu::LRESULT{0};
      });
    } else {
      // The read's result is not checked, so the grid opens with whatever modes the read left in
      // record.
      clientcfg::ReadEncryptedFile(userSet_, [this](const char* plainPath) {
        return clientcfg::ReadUserSettings(plainPath, record, kCad);
      });
      grid = new CMyCug;
      // Gives the grid the template push button's font so its text matches the other controls.
      grid->setFont(control(IDC_ADD)->font());
      // The grid gets its own copy of the modes; record itself only changes when SaveNaming
      // writes.
      grid->Modes() = record.NamingModes;
      // The grid starts at x 125, y 48 and is client width minus 128 wide and client height minus
      // 211 high, 422 by 109 in a 550 by 320 client.
      grid->CreateGrid(pu::WS_CHILD | pu::WS_VISIBLE, QRect(125, 48, client.width() - 3 - 125, client.height() - 163 - 48),
                       this, IDC_NAMING_GRID);
      grid->show();
      // Both mode buttons sit 153 pixels above the client bottom, at y 167.
      Button(IDB_ADD_MODE, L"增加命名方式", QRect(130, client.height() - 153, 90, 23), IDB_MODE_BUTTON,
             IDB_MODE_BUTTON_HOVER);
      auto* bmpDeleteMode = Button(IDB_DELETE_MODE, L"删除命名方式", QRect(238, client.height() - 153, 90, 23),
                                   IDB_MODE_BUTTON, IDB_MODE_BUTTON_HOVER);
      // With three or fewer modes there is no added mode to delete, so both delete controls start
      // off and the bitmap one is hidden.
      if (grid->Modes().size() < 4) {
        control(IDC_DELETE_MODE)->setEnabled(false);
        bmpDeleteMode->setEnabled(false);
        bmpDeleteMode->hide();
      }
      combo = control<QComboBox>(IDC_MODE_COMBO);
      combo->show();
      control(16048)->show();
      // One entry per mode; the drop-down handler refills it so added and deleted modes appear.
      FillModeCombo(combo, grid->Modes());
      // ChooseNumber counts from 1, so 2 selects index 1; a ChooseNumber below 1 falls back to
      // index 1 as well.
      combo->setCurrentIndex(record.ChooseNumber >= 1 ? record.ChooseNumber - 1 : 1);
      // Opening the drop list refills it and counts as an edit, even when no other entry is then
      // picked.
      onCommand(IDC_MODE_COMBO, [this] {
        FillModeCombo(combo, grid->Modes());
        ++dirty;
      }, pu::CBN_DROPDOWN);
      // AddNamingMode gets the delete controls so it can switch them on once a fourth mode exists;
      // dirty is raised on every press.
      for (int id : {IDB_ADD_MODE, IDC_ADD_MODE})
        onCommand(id, [this] {
          AddNamingMode(*grid, control(IDC_DELETE_MODE), control(IDB_DELETE_MODE));
          ++dirty;
        });
      // dirty is raised on every press, whether or not DeleteNamingMode removed a mode.
      for (int id : {IDB_DELETE_MODE, IDC_DELETE_MODE})
        onCommand(id, [this] {
          DeleteNamingMode(*grid, control(IDC_DELETE_MODE), control(IDB_DELETE_MODE));
          ++dirty;
        });
      // The naming page has no page object to forward to, so a grid cell change is only recorded
      // and counted as an edit.
      onMessage(WM_NAMING_CELL_CHANGED, [this](pu::WPARAM row, pu::LPARAM col) {
        cellChanges.emplace_back(static_cast<int>(row), static_cast<int>(col));
        ++dirty;
        return pu::LRESULT{0};
      });
    }
  }

 private:
  // The hover bitmap serves both the hover state and the third one; the button is created with
  // this dialog as its parent, and the caller gets the raw pointer to store or enable.
  CBmpBtn* Button(int id, const wchar_t* text, const QRect& rect, int normal, int hover) {
    auto* button = new CBmpBtn;
    button->Create(text, 0x5000000B, rect, this, id);
    button->SetBitmaps(normal, hover, hover);
    return button;
  }

  // Chooses the branch initDialog builds.
  Page page_;
  // userSet_ is read when the naming page opens and written by SaveNaming; the two BOM paths go to
  // the attribute page's Fill.
  std::wstring customBom_, defaultBom_, userSet_;
};

// Each test gets its own configuration folders from ClientCfgTest; SetUp only derives the three
// file paths under them.
class SettingsControlsTest : public ClientCfgTest {
 protected:
  // The base SetUp runs first because CfgDir and Root come from it; the module folder is created
  // because WriteDefaultBom writes into it, while the custom file and user settings are left
  // absent until a test writes them.
  void SetUp() override {
    ClientCfgTest::SetUp();
    customBom_ = CfgDir() + L"\\CatiaCustomBom.xml";
    const std::wstring moduleDir = Root() + L"\\insertui";
    platform::base::createFolderTree(moduleDir);
    defaultBom_ = moduleDir + L"\\KvxBomDefault.xml";
    userSet_ = CfgDir() + L"\\CatiaUserSet.xml";
  }

  // Element texts are pasted in without escaping, in the order DeName, CusName, Sys, Value,
  // Visible that ReadAttributeRows reads back.
  static std::string Item(const char* de, const char* cus, const char* sys, const char* value, const char* visible) {
    return std::string("<Item><DeName>") + de + "</DeName><CusName>" + cus + "</CusName><Sys>" + sys +
           "</Sys><Value>" + value + "</Value><Visible>" + visible + "</Visible></Item>";
  }
  // Wraps the items in a GB2312 declaration and the DefClientInfo, bomCfg and ProList elements,
  // and passes the whole text through G before it is written.
  static std::string BomFile(const std::string& items) {
    return G(("<?xml version=\"1.0\" encoding=\"GB2312\" standalone=\"yes\" ?>\n"
              "<DefClientInfo><bomCfg><ProList>" + items + "</ProList></bomCfg></DefClientInfo>").c_str());
  }
  // The default attribute file: six system attributes, one of them not of
  // the built-in six.
  void WriteDefaultBom() {
    // All six rows have Sys 1; the Visible values 1, 1, 0, 1, 0, 1 are the ticks the first test
    // expects, and only 材料 carries a value, Q235.
    WriteContainer(defaultBom_, BomFile(Item("图样代号", "代号", "1", "", "1") + Item("图样名称", "名称", "1", "", "1") +
                                        Item("材料", "材料", "1", "Q235", "0") + Item("质量", "重量", "1", "", "1") +
                                        Item("供应商", "厂家", "1", "", "0") + Item("表面处理", "表面", "1", "", "1")));
  }
  // The callback writes the default settings into the plain path and CreateEncryptedFile turns
  // that into the file at userSet_; a failure stops the test.
  void WriteUserSet() {
    ASSERT_TRUE(clientcfg::CreateEncryptedFile(
        userSet_, [](const char* plain) { return clientcfg::WriteDefaultUserSet(plain, kCad); }));
  }
  // EXPECT rather than ASSERT, so a failed read is reported and the caller carries on with an
  // empty vector.
  std::vector<BomAttributeRow> ReadBack(const std::wstring& path) {
    std::vector<BomAttributeRow> rows;
    EXPECT_TRUE(clientcfg::ReadEncryptedFile(
        path, [&rows](const char* plain) { return clientcfg::ReadAttributeRows(plain, rows); }));
    return rows;
  }
  // Same pattern for the user settings: a failed read is reported and the caller gets a
  // default-constructed record.
  clientcfg::CadUserSettings ReadUserSet() {
    clientcfg::CadUserSettings settings;
    EXPECT_TRUE(clientcfg::ReadEncryptedFile(
        userSet_, [&settings](const char* plain) { return clientcfg::ReadUserSettings(plain, settings, kCad); }));
    return settings;
  }
  // Runs queued events so initDialog, layout and painting finish before the test reads the
  // controls.
  static void Show(PageHost& host) {
    host.show();
    host.activateWindow();
    platform::win::pumpEvents(20);
  }
  // Returns whether the scripted user could carry out the action; pressing a disabled button
  // returns false, which some tests assert. The short pump lets posted cell-changed messages
  // arrive before the checks.
  static bool Act(PageHost& host, const DialogAction& action) {
    const bool done = ScriptedUser::apply(host, action);
    platform::win::pumpEvents(5);  // posted messages arrive
    return done;
  }
  // A non-empty KVX_KEEP_PICTURES names the folder for pictures; otherwise they go to the working
  // directory, e.g. the working directory plus insertui_attribute_list.png.
  static std::string PicturePath(const char* name) {
    const char* keep = std::getenv("KVX_KEEP_PICTURES");
    return (keep && *keep ? std::filesystem::path(keep) : std::filesystem::current_path()) / name;
  }

  std::wstring customBom_, defaultBom_, userSet_;
};

// Texts of one column, in row order.
std::vector<std::wstring> Column(CDictListCtrl* list, int col) {
  std::vector<std::wstring> texts;
  for (int i = 0; i < list->GetItemCount(); ++i) texts.push_back(list->GetItemText(i, col));
  return texts;
}

}  // namespace

// ---- the attribute list ----

TEST_F(SettingsControlsTest, DefaultFileFillsSystemRowsWhoseNamesAreNotEdited) {
  WriteDefaultBom();
  PageHost host(PageHost::kAttributes, customBom_, defaultBom_, userSet_);
  Show(host);
  CDictListCtrl* list = host.list;
  // Six rows, all from the default file, since the custom file does not exist yet.
  ASSERT_EQ(list->GetItemCount(), 6);
  EXPECT_EQ(Column(list, 1), (std::vector<std::wstring>{L"图样代号", L"图样名称", L"材料", L"质量", L"供应商", L"表面处理"}));
  // The ticks follow the Visible texts in WriteDefaultBom.
  const bool ticked[] = {true, true, false, true, false, true};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list->GetCheck(i), ticked[i]) << i;
  EXPECT_EQ(list->GetColumnHeading(2), L"自定义属性名称");
  // With the list 422 wide, a is 35, so column 0 is 31 wide and column 3 is (422 - 35 + 2) / 5 =
  // 77.
  const int w = list->width(), a = w / 12;
  EXPECT_EQ(list->GetColumnWidth(0), a - 4);
  EXPECT_EQ(list->GetColumnWidth(3), (w - a + 2) / 5);
  EXPECT_EQ(list->geometry(), QRect(125, 48, 550 - 3 - 125, 320 - 80 - 48));
  EXPECT_EQ(host.dirty, 0);  // filling is no edit
  // No row is selected, so the bitmap delete button is disabled and the press is not carried out.
  EXPECT_FALSE(pu::ScriptedUser::apply(host, DialogAction::press(IDB_DELETE)));  // disabled

  struct Case {
    int row, col;
    bool editor;
  };
  const Case cases[] = {
      {0, 1, false},  // a system attribute's name
      {0, 0, false},  // the check box column
      {2, 3, false},  // 材料 is one of the built-in six: its value is fixed
      {4, 3, true},   // 供应商 is not
      {3, 2, true},   // the custom name of a system attribute
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    ASSERT_TRUE(Act(host, DialogAction::clickCell(IDC_ATTRIBUTE_LIST, c.row, c.col)));
    // A click opens an editor only on an editable cell: never column 0, a system row's name or a
    // built-in attribute's value.
    EXPECT_EQ(list->Editor() != nullptr, c.editor);
    if (list->Editor()) {
      // The editor starts with the cell's text, and TextBeforeEdit keeps it so Enter can tell an
      // unchanged cell from an edit.
      EXPECT_EQ(list->Editor()->text().toStdWString(), list->GetItemText(c.row, c.col));
      EXPECT_EQ(list->TextBeforeEdit(), list->GetItemText(c.row, c.col));
      ASSERT_TRUE(Act(host, DialogAction::key(0, L"Esc")));
      EXPECT_EQ(list->Editor(), nullptr);
    }
    // A system row disables both delete buttons and hides the bitmap one.
    EXPECT_FALSE(host.control(IDC_DELETE)->isEnabled());
    EXPECT_FALSE(host.control(IDB_DELETE)->isVisible());
  }
  // Neither clicks nor Esc may post a change or count as an edit.
  EXPECT_TRUE(host.cellChanges.empty());
  EXPECT_EQ(host.dirty, 0);
}

TEST_F(SettingsControlsTest, AddedAttributesTakeTheFirstFreeNameAndOnlySelectedUserRowsAreDeleted) {
  WriteDefaultBom();
  PageHost host(PageHost::kAttributes, customBom_, defaultBom_, userSet_);
  Show(host);
  CDictListCtrl* list = host.list;
  // Each add counts as an edit and appends a row named 未命名1, 未命名2, 未命名3 in turn, at rows 6, 7 and
  // 8.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Act(host, DialogAction::press(IDB_ADD)));
  EXPECT_EQ(host.dirty, 3);
  ASSERT_EQ(list->GetItemCount(), 9);
  EXPECT_EQ(list->GetItemText(8, 1), L"未命名3");
  EXPECT_EQ(list->GetItemText(8, 2), L"未命名3");
  EXPECT_EQ(list->GetNextItem(-1, pu::LVNI_SELECTED), 8);
  EXPECT_TRUE(host.control(IDB_DELETE)->isVisible());
  EXPECT_TRUE(host.control(IDC_DELETE)->isEnabled());

  // Delete the second added one; the one after it is at the mark now.
  ASSERT_TRUE(Act(host, DialogAction::clickCell(IDC_ATTRIBUTE_LIST, 7, 0)));
  // Row 7 (未命名2) goes; 未命名3 moves up to row 7, keeps the selection, and Rows() shrinks with the
  // list.
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_DELETE)));
  EXPECT_EQ(Column(list, 1).back(), L"未命名3");
  ASSERT_EQ(list->GetItemCount(), 8);
  EXPECT_EQ(list->GetNextItem(-1, pu::LVNI_SELECTED), 7);
  EXPECT_TRUE(host.control(IDB_DELETE)->isVisible());
  EXPECT_TRUE(host.control(IDB_DELETE)->isEnabled());
  EXPECT_EQ(host.attributes->Rows().size(), 8u);
  // The add takes the first name not in use, 未命名2, which the delete freed, rather than 未命名4.
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_ADD)));
  EXPECT_EQ(list->GetItemText(8, 1), L"未命名2");

  // Nothing selected (a click beside every row clears the selection; the
  // mark stays): delete does nothing.
  ASSERT_TRUE(Act(host, DialogAction::clickCell(IDC_ATTRIBUTE_LIST, 6, 1)));
  // Item -1 clears the selection on every row while the selection mark stays at row 6.
  list->SetItemState(-1, 0, pu::LVIS_SELECTED);
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_DELETE)));
  EXPECT_EQ(list->GetItemCount(), 9);
  // The keyboard moves the selection to a system row while the buttons still
  // follow the user row last clicked: delete leaves the system row alone.
  ASSERT_TRUE(Act(host, DialogAction::clickCell(IDC_ATTRIBUTE_LIST, 6, 0)));
  // Up moves the selection and mark to row 5, a system row, and the delete below removes nothing.
  ASSERT_TRUE(Act(host, DialogAction::key(IDC_ATTRIBUTE_LIST, L"Up")));
  ASSERT_EQ(list->GetSelectionMark(), 5);
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_DELETE)));
  EXPECT_EQ(list->GetItemCount(), 9);
  EXPECT_EQ(list->GetItemText(5, 1), L"表面处理");

  // Deleting the last row leaves nothing at the mark: both buttons off.
  ASSERT_TRUE(Act(host, DialogAction::clickCell(IDC_ATTRIBUTE_LIST, 8, 0)));
  // After the last row goes no row is at the mark, so both delete controls are switched off.
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_DELETE)));
  EXPECT_EQ(list->GetItemCount(), 8);
  EXPECT_FALSE(host.control(IDC_DELETE)->isEnabled());
  EXPECT_FALSE(host.control(IDB_DELETE)->isVisible());
}

TEST_F(SettingsControlsTest, CellEditsRefuseEmptyAndDuplicateNames) {
  WriteDefaultBom();
  PageHost host(PageHost::kAttributes, customBom_, defaultBom_, userSet_);
  Show(host);
  CDictListCtrl* list = host.list;
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_ADD)));  // row 6: 未命名1
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_ADD)));  // row 7: 未命名2

  // message is the expected message-box text, shown the cell text after the keys, posted whether a
  // cell change is expected.
  struct Case {
    const char* what;
    int row, col;
    std::vector<DialogAction> keys;
    const wchar_t* message;  // null: none
    std::wstring shown;
    bool posted;
  };
  const DialogAction enter = DialogAction::key(0, L"Enter");
  const DialogAction clear = DialogAction::key(0, L"Delete");
  // The cases run in order on one list, so each sees the earlier ones: row 7 is renamed 规格, values
  // may repeat across rows (5 on rows 6 and 7), and row 6's 5 is then cleared, while row 4's value
  // was already empty and clearing it posts nothing.
  const Case cases[] = {
      {"duplicate name", 7, 1, {DialogAction::typeKeys(0, L"未命名1"), enter}, L"不能输入相同的属性名", L"未命名2", false},
      {"duplicate of a system name", 7, 2, {DialogAction::typeKeys(0, L"名称"), enter}, L"不能输入相同的属性名", L"未命名2", false},
      {"new name", 7, 1, {DialogAction::typeKeys(0, L"规格"), enter}, nullptr, L"规格", true},
      {"value", 6, 3, {DialogAction::typeKeys(0, L"5"), enter}, nullptr, L"5", true},
      {"same value twice", 7, 3, {DialogAction::typeKeys(0, L"5"), enter}, nullptr, L"5", true},
      {"empty custom name", 0, 2, {clear, enter}, L"不能输入空属性名", L"代号", false},
      {"empty user name", 6, 1, {clear, enter}, L"不能输入空属性名", L"未命名1", false},
      {"empty value", 4, 3, {clear, enter}, nullptr, L"", false},  // already empty: no change
      {"cleared value", 6, 3, {clear, enter}, nullptr, L"", true},
      {"Esc", 6, 2, {DialogAction::typeKeys(0, L"不要"), DialogAction::key(0, L"Esc")}, nullptr, L"未命名1", false},
      {"unchanged", 6, 2, {enter}, nullptr, L"未命名1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the recorded message boxes so each case counts only its own.
    ScriptedUser::reset();
    ScriptedUser::activate();
    host.cellChanges.clear();
    // A posted change must raise dirty above this snapshot; a refused or unchanged edit must leave
    // it.
    const int dirty = host.dirty;
    ASSERT_TRUE(Act(host, DialogAction::clickCell(IDC_ATTRIBUTE_LIST, c.row, c.col)));
    ASSERT_NE(list->Editor(), nullptr);
    for (const DialogAction& key : c.keys) ASSERT_TRUE(Act(host, key));
    EXPECT_EQ(list->Editor(), nullptr);
    EXPECT_EQ(list->GetItemText(c.row, c.col), c.shown);
    const auto boxes = ScriptedUser::messageBoxes();
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].caption, L"管理工具");
      EXPECT_EQ(boxes[0].type, pu::MB_OK);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(!host.cellChanges.empty(), c.posted);
    EXPECT_EQ(host.dirty > dirty, c.posted);
    // The row holds what the cell shows.
    const BomAttributeRow* row = reinterpret_cast<const BomAttributeRow*>(list->GetItemData(c.row));
    // Column 1 is DeName, column 2 CusName and column 3 Value.
    const std::wstring stored = c.col == 1 ? row->DeName : c.col == 2 ? row->CusName : row->Value;
    EXPECT_EQ(stored, c.shown);
    // Enter and Esc are taken by the editor, so the dialog is not closed by them.
    EXPECT_TRUE(host.isVisible());  // Enter and Esc never reached the dialog
  }
}

TEST_F(SettingsControlsTest, CheckBoxChangesByMouseOrKeyboardAreRecordedButNotTheProgramsOwn) {
  WriteDefaultBom();
  PageHost host(PageHost::kAttributes, customBom_, defaultBom_, userSet_);
  Show(host);
  CDictListCtrl* list = host.list;
  // Reads the stored Visible text of a row, which the user's check-box changes update.
  auto visible = [list](int row) { return reinterpret_cast<const BomAttributeRow*>(list->GetItemData(row))->Visible; };

  // Row 2, 材料, starts unticked; the click ticks it, stores Visible 1 and counts one edit.
  ASSERT_TRUE(Act(host, DialogAction::clickCheckBox(IDC_ATTRIBUTE_LIST, 2)));
  EXPECT_TRUE(list->GetCheck(2));
  EXPECT_EQ(visible(2), L"1");
  EXPECT_EQ(host.dirty, 1);
  ASSERT_TRUE(Act(host, DialogAction::clickCheckBox(IDC_ATTRIBUTE_LIST, 2)));
  EXPECT_EQ(visible(2), L"0");
  EXPECT_EQ(host.dirty, 2);

  // Space on the focused row, the mouse resting on another row's name.
  ASSERT_TRUE(Act(host, DialogAction::clickCell(IDC_ATTRIBUTE_LIST, 4, 1)));
  const int before = host.dirty;
  // Space toggles the focused row 4, not the row under the mouse, and counts as one edit.
  ASSERT_TRUE(Act(host, DialogAction::key(IDC_ATTRIBUTE_LIST, L"Space")));
  EXPECT_TRUE(list->GetCheck(4));
  EXPECT_EQ(visible(4), L"1");
  EXPECT_EQ(host.dirty, before + 1);
  // Moving the selection with the keys is no check-box change.
  ASSERT_TRUE(Act(host, DialogAction::key(IDC_ATTRIBUTE_LIST, L"Down")));
  EXPECT_EQ(host.dirty, before + 1);

  // The program's own change is not the user's.
  list->SetCheck(0, false);
  // A program SetCheck changes neither the stored Visible text nor dirty.
  EXPECT_EQ(visible(0), L"1");
  EXPECT_EQ(host.dirty, before + 1);
}

TEST_F(SettingsControlsTest, SavedFileHoldsExactlyTheListsRowsInOrder) {
  WriteDefaultBom();
  // Kept to show that saving never rewrites the default file.
  const std::string defaultBytes = ReadBytes(defaultBom_);
  PageHost host(PageHost::kAttributes, customBom_, defaultBom_, userSet_);
  Show(host);
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_ADD)));
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_ADD)));
  ASSERT_TRUE(Act(host, DialogAction::clickCell(IDC_ATTRIBUTE_LIST, 7, 3)));
  ASSERT_TRUE(Act(host, DialogAction::typeKeys(0, L"默认<&>值")));
  ASSERT_TRUE(Act(host, DialogAction::key(0, L"Enter")));
  // After this click row 7 holds Visible 1, as the read-back below checks.
  ASSERT_TRUE(Act(host, DialogAction::clickCheckBox(IDC_ATTRIBUTE_LIST, 7)));
  // A system row cannot be deleted: its click disables the button.
  ASSERT_TRUE(Act(host, DialogAction::clickCell(IDC_ATTRIBUTE_LIST, 1, 0)));
  // Row 1 is a system row, so the delete is not carried out; nothing has been written to the
  // custom file yet.
  EXPECT_FALSE(Act(host, DialogAction::press(IDB_DELETE)));
  ASSERT_FALSE(platform::base::fileExists(customBom_));

  // The custom file holds the six default rows followed by the two added ones.
  ASSERT_TRUE(host.attributes->SaveAttributeList(customBom_));
  const std::vector<BomAttributeRow> rows = ReadBack(customBom_);
  ASSERT_EQ(rows.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const auto* listed = reinterpret_cast<const BomAttributeRow*>(host.list->GetItemData(i));
    EXPECT_EQ(rows[i].DeName, listed->DeName);
    EXPECT_EQ(rows[i].CusName, listed->CusName);
    EXPECT_EQ(rows[i].Sys, listed->Sys);
    EXPECT_EQ(rows[i].Value, listed->Value);
    EXPECT_EQ(rows[i].Visible, listed->Visible);
  }
  EXPECT_EQ(rows[7].DeName, L"未命名2");
  EXPECT_EQ(rows[7].Sys, L"0");
  // The characters with XML meaning come back as typed.
  EXPECT_EQ(rows[7].Value, L"默认<&>值");
  EXPECT_EQ(rows[7].Visible, L"1");
  EXPECT_EQ(rows[6].Value, L"");
  // The drivers read the same file.
  clientcfg::CustomBomDocument drivers;
  // Loads the same decrypted text the list saved; the load's result is not checked, the count
  // below is.
  clientcfg::ReadEncryptedFile(customBom_, [&drivers](const char* plain) {
    return drivers.Load(platform::base::gbkToWide(plain));
  });
  ASSERT_EQ(drivers.GetItemCount(), 8);
  // The default file's value for 材料 is carried into the custom file.
  EXPECT_EQ(drivers.Items()[2].Value, L"Q235");
  // The default file is never written; the working copy is gone.
  EXPECT_EQ(ReadBytes(defaultBom_), defaultBytes);
  std::wstring copy;
  // MakeUnEncPath gives the path of the decrypted working copy, which must be gone after a save.
  clientcfg::MakeUnEncPath(copy, customBom_);
  EXPECT_FALSE(platform::base::pathExists(copy));

  // The next dialog reads the CAD's own file, not the default one.
  PageHost again(PageHost::kAttributes, customBom_, defaultBom_, userSet_);
  Show(again);
  EXPECT_EQ(again.list->GetItemCount(), 8);
  EXPECT_TRUE(again.list->GetCheck(7));
  // Reloading replaces the rows rather than adding to them: the count stays 8 in both the list and
  // Rows().
  again.attributes->Reload(customBom_, defaultBom_);
  EXPECT_EQ(again.list->GetItemCount(), 8);
  EXPECT_EQ(again.attributes->Rows().size(), 8u);
}

TEST_F(SettingsControlsTest, WithoutEitherFileTheListStartsEmptyAndSavesAnEmptyList) {
  PageHost host(PageHost::kAttributes, customBom_, defaultBom_, userSet_);
  Show(host);
  EXPECT_EQ(host.list->GetItemCount(), 0);
  ASSERT_TRUE(host.attributes->SaveAttributeList(customBom_));
  EXPECT_TRUE(ReadBack(customBom_).empty());
  const std::string plain = ReadContainer(customBom_);
  // Even with no rows the saved file has the GB2312 declaration and the ProList element.
  EXPECT_NE(plain.find("encoding=\"GB2312\""), std::string::npos);
  EXPECT_NE(plain.find("<ProList"), std::string::npos);
}

TEST_F(SettingsControlsTest, AttributePagePicture) {
  WriteDefaultBom();
  PageHost host(PageHost::kAttributes, customBom_, defaultBom_, userSet_);
  Show(host);
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_ADD)));
  ASSERT_TRUE(Act(host, DialogAction::clickCell(IDC_ATTRIBUTE_LIST, 4, 3)));
  ASSERT_TRUE(Act(host, DialogAction::typeKeys(0, L"某厂")));
  // Lets the editor's text paint before the picture is taken.
  platform::win::pumpEvents(20);
  const std::string path = PicturePath("insertui_attribute_list.png");
  ASSERT_TRUE(pu::savePicture(&host, path));
  const QImage picture(QString::fromStdString(path));
  ASSERT_EQ(picture.size(), QSize(550, 320));
  // The editor lies over the cell it edits, inside the list.
  const QRect editor = host.list->Editor()->geometry().translated(host.list->pos());
  EXPECT_TRUE(host.list->geometry().contains(editor));
}

// ---- the naming-mode grid ----

TEST(ComposeFileName, ModesTakeTheJobsValuesByPosition) {
  // The first three modes are the defaults; index 3 and 4 are user modes whose texts are used as
  // written.
  std::vector<NamingMode> modes(5);
  modes[0] = {1, L"", L"", L"零件名称", L"_", L"配置名称", L"", L""};
  modes[1] = {2, L"", L"", L"标准代号", L"_", L"配置名称", L"", L""};
  modes[2] = {3, L"", L"", L"标记", L"_", L"", L"", L""};
  modes[3] = {4, L"A", L"-", L"X", L"", L"Y", L"", L"Z"};
  modes[4] = {5, L"", L"", L"零件名称", L"_", L"标记", L"", L""};
  // PartFields holds, in order, the part name, configuration, standard code and mark, which the
  // defaults take by position: mode 1 gives P100_C8, mode 2 S200_C8, mode 3 M8 followed by its
  // separator.
  const PartFields part{L"P100", L"C8", L"S200", L"M8"};
  struct Case {
    int index;
    std::optional<std::wstring> name;
  };
  // Index 3 joins prefix, separators, fields and suffix in order, A - X Y Z giving A-XYZ; indexes
  // -1 and 5 lie outside the five modes and give no name.
  const Case cases[] = {{0, L"P100_C8"}, {1, L"S200_C8"}, {2, L"M8_"}, {3, L"A-XYZ"},
                        {4, L"零件名称_标记"},  // a user mode's fields are taken literally
                        {-1, std::nullopt},   {5, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ComposeFileName(modes, c.index, part), c.name) << c.index;
}

TEST(ComposeFileName, CatalogueTextsCannotMoveTheSavePath) {
  std::vector<NamingMode> modes(3);
  modes[0] = {1, L"", L"", L"", L"", L"", L"", L""};  // the part name and configuration, nothing between
  modes[1] = {2, L"", L"", L"", L"_", L"", L"", L""};
  modes[2] = {3, L"", L"", L"", L"", L"", L"", L""};
  struct Case {
    PartFields part;
    int index;
    std::wstring name;
  };
  // The part values' backslashes, slashes and colons become underscores, as do the characters * <
  // > | ? " and tab; a value that is only dots, like .. or ..., has each dot replaced, and .
  // followed by a space becomes an underscore and a space, while dots among other characters stay,
  // as in 1.5.
  const Case cases[] = {
      {{L"..\\..\\Windows\\x", L"C8", L"", L""}, 0, L".._.._Windows_xC8"},
      {{L"a/b", L"../c", L"", L""}, 0, L"a_b.._c"},
      {{L"C:\\temp\\p", L"", L"", L""}, 0, L"C__temp_p"},
      {{L"p", L"c", L"", L""}, 0, L"pc"},
      {{L"", L"", L"\\\\server\\share", L""}, 1, L"__server_share_"},
      {{L"", L"", L"", L"M8*<1>|?\"\t"}, 2, L"M8__1_____"},
      {{L"..", L"", L"", L""}, 0, L"__"},  // ".." would name the parent folder
      {{L".", L". ", L"", L""}, 0, L"__ "},
      {{L"", L"", L"", L"..."}, 2, L"___"},
      {{L"1.5", L"M8x1.25", L"", L""}, 0, L"1.5M8x1.25"},  // ordinary dots stay
  };
  for (const Case& c : cases) {
    const auto name = ComposeFileName(modes, c.index, c.part);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, c.name);
    EXPECT_EQ(name->find_first_of(L"\\/:"), std::wstring::npos);
  }
  // A user's own mode texts are the user's: taken as written.
  std::vector<NamingMode> own(4);
  own[3] = {4, L"sub\\", L"", L"a", L"", L"b", L"", L""};
  // The user mode's prefix keeps its backslash, and the part's value is not used because user
  // fields are literal, giving sub\ab.
  EXPECT_EQ(ComposeFileName(own, 3, PartFields{L"..\\x", L"", L"", L""}), L"sub\\ab");
}

TEST_F(SettingsControlsTest, GridLocksTheNumberColumnAndTheDefaultModesFields) {
  WriteUserSet();
  PageHost host(PageHost::kNaming, customBom_, defaultBom_, userSet_);
  Show(host);
  CMyCug* grid = host.grid;
  ASSERT_EQ(grid->GetNumberRows(), 3);
  ASSERT_EQ(grid->GetNumberCols(), 8);
  EXPECT_TRUE(grid->isVisible());
  const int w = grid->GetClientWidth();
  // Widths follow the grid's client width; for a width of 380, column 0 would be 26 and column 2
  // 40.
  EXPECT_EQ(grid->GetColWidth(0), static_cast<int>(w * 1.3 / 19));
  EXPECT_EQ(grid->GetColWidth(2), 2 * w / 19);
  // Row -1 is the heading row, and QuickGetText takes the column before the row.
  EXPECT_EQ(grid->GetRowHeight(-1), 18);
  EXPECT_EQ(grid->QuickGetText(7, -1), L"后置编码");
  EXPECT_EQ(grid->QuickGetText(3, 0), L"零件名称");
  EXPECT_EQ(grid->QuickGetText(0, 2), L"3");
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_ADD_MODE)));

  // Which cells a double-click edits, by row (the fourth is a user mode).
  const char* editable[] = {"01101011", "01101011", "01101111", "01111111"};
  for (long row = 0; row < 4; ++row) {
    for (int col = 0; col < 8; ++col) {
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
      const bool expected = editable[row][col] == '1';
      ASSERT_TRUE(Act(host, DialogAction::doubleClickCell(IDC_NAMING_GRID, row, col)));
      EXPECT_EQ(grid->IsEditing(), expected);
      // IsLockedCell decides from the column and row alone, so it must agree with both a
      // double-click and StartEdit.
      EXPECT_EQ(CMyCug::IsLockedCell(col, row), !expected);
      EXPECT_EQ(grid->IsCellReadOnly(col, row), !expected);
      if (grid->IsEditing()) {
        ASSERT_TRUE(Act(host, DialogAction::key(0, L"Esc")));
      }
      // A locked cell made current by a click cannot be edited another way.
      ASSERT_EQ(grid->GotoCell(col, row), platform::ui::UG_SUCCESS);
      // StartEdit on a current locked cell must fail just as the double-click did.
      EXPECT_EQ(grid->StartEdit() == platform::ui::UG_SUCCESS, expected);
      if (grid->IsEditing()) {
        ASSERT_TRUE(Act(host, DialogAction::key(0, L"Esc")));
      }
    }
  }
  EXPECT_TRUE(host.cellChanges.empty());
}

TEST_F(SettingsControlsTest, GridEditsAreStoredTrimmedAndCaseOnlyOrCancelledEditsDropped) {
  WriteUserSet();
  PageHost host(PageHost::kNaming, customBom_, defaultBom_, userSet_);
  Show(host);
  CMyCug* grid = host.grid;
  struct Case {
    const char* what;
    long row;
    int col;
    std::wstring typed, key;
    std::wstring stored;
    bool posted;
  };
  // The first four cases edit the same cell: spaces are trimmed to Pre, then an edit that differs
  // only in case, with or without spaces, is dropped and posts nothing, and Esc discards its text.
  const Case cases[] = {
      {"spaces around", 0, 1, L"  Pre  ", L"Enter", L"Pre", true},
      {"other case", 0, 1, L"PRE", L"Enter", L"Pre", false},
      {"other case and spaces", 0, 1, L" pre ", L"Enter", L"Pre", false},
      {"cancelled", 0, 1, L"Other", L"Esc", L"Pre", false},
      {"separator", 1, 4, L"-", L"Enter", L"-", true},
      {"user field of mode 3", 2, 5, L"配置名称", L"Enter", L"配置名称", true},
      {"suffix", 2, 7, L" 尾 ", L"Enter", L"尾", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.cellChanges.clear();
    ASSERT_TRUE(Act(host, DialogAction::doubleClickCell(IDC_NAMING_GRID, c.row, c.col)));
    ASSERT_TRUE(grid->IsEditing());
    ASSERT_TRUE(Act(host, DialogAction::typeKeys(0, c.typed)));
    ASSERT_TRUE(Act(host, DialogAction::key(0, c.key)));
    EXPECT_FALSE(grid->IsEditing());
    const NamingMode& mode = grid->Modes()[c.row];
    // Indexed by grid column; column 0 is the mode number and has no text field, and no case edits
    // it.
    const std::wstring* fields[] = {nullptr, &mode.Prefix, &mode.Separator1, &mode.Field1,
                                    &mode.Separator2, &mode.Field2, &mode.Separator3, &mode.Suffix};
    EXPECT_EQ(*fields[c.col], c.stored);
    // The grid shows the trimmed, stored text, not what was typed.
    EXPECT_EQ(grid->QuickGetText(c.col, c.row), c.stored);  // the cell shows what will be saved
    EXPECT_EQ(host.cellChanges.size(), c.posted ? 1u : 0u);
    if (c.posted) {
      EXPECT_EQ(host.cellChanges[0], std::make_pair(static_cast<int>(c.row), c.col));
    }
    EXPECT_TRUE(host.isVisible());
  }
  // Editing the text columns never moves a mode's number.
  EXPECT_EQ(grid->Modes()[0].Number, 1);
}

TEST_F(SettingsControlsTest, ModesAreAddedAndDeletedAtTheEndAndTheDefaultsStay) {
  WriteUserSet();
  PageHost host(PageHost::kNaming, customBom_, defaultBom_, userSet_);
  Show(host);
  CMyCug* grid = host.grid;
  EXPECT_FALSE(host.control(IDC_DELETE_MODE)->isEnabled());
  EXPECT_FALSE(host.control(IDB_DELETE_MODE)->isVisible());
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_ADD_MODE)));
  ASSERT_EQ(grid->GetNumberRows(), 4);
  // The added mode gets the next number, 4, and empty texts.
  EXPECT_EQ(grid->QuickGetText(0, 3), L"4");
  EXPECT_EQ(grid->QuickGetText(1, 3), L"");
  EXPECT_TRUE(grid->isVisible());
  EXPECT_TRUE(host.control(IDC_DELETE_MODE)->isEnabled());
  EXPECT_TRUE(host.control(IDB_DELETE_MODE)->isVisible());
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_DELETE_MODE)));
  EXPECT_EQ(grid->GetNumberRows(), 3);
  EXPECT_FALSE(host.control(IDC_DELETE_MODE)->isEnabled());
  EXPECT_FALSE(host.control(IDB_DELETE_MODE)->isVisible());
  // At three modes the command deletes nothing (the dirty flag is set all the same).
  const int dirty = host.dirty;
  // Called directly, not through the command, so dirty is not raised here.
  DeleteNamingMode(*grid, host.control(IDC_DELETE_MODE), host.control(IDB_DELETE_MODE));
  EXPECT_EQ(grid->Modes().size(), 3u);
  // The third default mode is still there with its Field1.
  EXPECT_EQ(grid->QuickGetText(3, 2), L"标记");
  EXPECT_EQ(host.dirty, dirty);
  // DeleteLastMode has no three-mode floor: four calls empty the grid.
  grid->DeleteLastMode();  // the grid's own operation deletes down to none
  grid->DeleteLastMode();
  grid->DeleteLastMode();
  grid->DeleteLastMode();
  EXPECT_EQ(grid->GetNumberRows(), 0);
}

TEST_F(SettingsControlsTest, SavingWritesEveryModeNumberedWithoutGapsAndTheChosenFileName) {
  WriteUserSet();
  PageHost host(PageHost::kNaming, customBom_, defaultBom_, userSet_);
  Show(host);
  EXPECT_EQ(host.combo->count(), 3);
  EXPECT_EQ(host.combo->currentIndex(), 1);  // ChooseNumber 2 of a new file
  // Add two, delete one, add one: four modes.
  for (int id : {IDB_ADD_MODE, IDB_ADD_MODE, IDB_DELETE_MODE, IDB_ADD_MODE})
    ASSERT_TRUE(Act(host, DialogAction::press(id)));
  // Row 4 is the mode added last; column 3 is its Field1.
  ASSERT_TRUE(Act(host, DialogAction::doubleClickCell(IDC_NAMING_GRID, 4, 3)));
  ASSERT_TRUE(Act(host, DialogAction::typeKeys(0, L"X")));
  ASSERT_TRUE(Act(host, DialogAction::key(0, L"Enter")));
  // Picking index 0 stores ChooseNumber 1 and the file name mode 1 builds from part: P100, _ and
  // C8.
  ASSERT_TRUE(Act(host, DialogAction::dropDown(IDC_MODE_COMBO, 0)));
  ASSERT_TRUE(host.SaveNaming());

  clientcfg::CadUserSettings saved = ReadUserSet();
  EXPECT_EQ(saved.ChooseNumber, 1);
  EXPECT_EQ(saved.FileName, L"P100_C8");
  ASSERT_EQ(saved.NamingModes.size(), 5u);
  // Numbers run 1 to 5 without a gap even though a mode was deleted between adds.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(saved.NamingModes[i].Number, i + 1);
  EXPECT_EQ(saved.NamingModes[4].Field1, L"X");
  EXPECT_EQ(saved.NamingModes[0].Field1, L"零件名称");
  EXPECT_EQ(saved.NamingModes[0].Separator2, L"_");
  const std::string plain = ReadContainer(userSet_);
  for (int i = 1; i <= 5; ++i) EXPECT_NE(plain.find(G(("方式" + std::to_string(i) + ">").c_str())), std::string::npos) << i;
  EXPECT_EQ(plain.find(G("方式6")), std::string::npos);
  // Parts of the file outside the naming modes are written back unchanged.
  EXPECT_NE(plain.find("<CATIAIsFirst>Yes</CATIAIsFirst>"), std::string::npos);  // the rest stays

  // Mode 5 at index 4 with its own fields; then a drop-down closed without a
  // pick: ChooseNumber 0 and the file name as it was.
  ASSERT_TRUE(Act(host, DialogAction::dropDown(IDC_MODE_COMBO, 4)));
  // Index 4 gives ChooseNumber 5; that mode's texts are literal and all empty but Field1, so the
  // name is X.
  ASSERT_TRUE(host.SaveNaming());
  EXPECT_EQ(ReadUserSet().FileName, L"X");  // an added mode's separators are empty
  // Index -1 stores ChooseNumber 0 and leaves the file name as last saved.
  ASSERT_TRUE(Act(host, DialogAction::dropDown(IDC_MODE_COMBO, -1)));
  EXPECT_EQ(host.combo->currentIndex(), -1);
  ASSERT_TRUE(host.SaveNaming());
  saved = ReadUserSet();
  EXPECT_EQ(saved.ChooseNumber, 0);
  EXPECT_EQ(saved.FileName, L"X");

  // Ten modes fill the combo box with 1 to 10.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Act(host, DialogAction::press(IDB_ADD_MODE)));
  // Opening the drop list refills it with the ten modes now in the grid.
  ASSERT_TRUE(Act(host, DialogAction::dropDown(IDC_MODE_COMBO, 9)));
  ASSERT_EQ(host.combo->count(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(host.combo->itemText(i).toInt(), i + 1);
  // Each mode press and drop-down counts as an edit.
  EXPECT_GE(host.dirty, 3);
}

TEST_F(SettingsControlsTest, HostilePartNamesAreSavedInsideTheFileName) {
  WriteUserSet();
  PageHost host(PageHost::kNaming, customBom_, defaultBom_, userSet_);
  Show(host);
  // Part name and configuration carry backslashes and slashes; mode 1 uses both.
  host.part = PartFields{L"..\\..\\..\\Windows\\evil", L"/etc/x", L"S", L"M"};
  ASSERT_TRUE(Act(host, DialogAction::dropDown(IDC_MODE_COMBO, 0)));
  ASSERT_TRUE(host.SaveNaming());
  const std::wstring name = ReadUserSet().FileName;
  // The part name and configuration, joined by mode 1's underscore, with each separator character
  // turned into an underscore.
  EXPECT_EQ(name, L".._.._.._Windows_evil__etc_x");
  EXPECT_EQ(name.find_first_of(L"\\/"), std::wstring::npos);
}

TEST_F(SettingsControlsTest, UnreadableUserSettingsFailTheSaveWithoutAMessage) {
  WriteUserSet();
  PageHost host(PageHost::kNaming, customBom_, defaultBom_, userSet_);
  Show(host);
  struct Case {
    const char* what;
    std::string bytes;
    bool container;
  };
  // A file that is not an encrypted container, and a container whose text is not well-formed XML.
  const Case cases[] = {
      {"plain file", "<Set/>", false},
      {"not XML", "<Set><FileNameForm>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.container) WriteContainer(userSet_, c.bytes);
    else WritePlain(userSet_, c.bytes);
    const std::string before = ReadBytes(userSet_);
    // The save fails, leaves the bytes exactly as they were and shows no message box.
    EXPECT_FALSE(host.SaveNaming());
    EXPECT_EQ(ReadBytes(userSet_), before);
    EXPECT_TRUE(ScriptedUser::messageBoxes().empty());
  }
  // Without "FormList" or the CAD's element those parts stay; the file is
  // still written.
  WriteContainer(userSet_, G("<?xml version=\"1.0\" encoding=\"gb2312\" ?><Set><FileNameForm><SolidWorks>"
                             "<ChooseNumber>2</ChooseNumber></SolidWorks></FileNameForm></Set>"));
  // The SolidWorks element below must survive a CATIA save.
  host.combo->setCurrentIndex(0);
  EXPECT_TRUE(host.SaveNaming());
  const std::string plain = ReadContainer(userSet_);
  // The other CAD's ChooseNumber stays, and no FormList is added where there was none.
  EXPECT_NE(plain.find("<ChooseNumber>2</ChooseNumber>"), std::string::npos);
  EXPECT_EQ(plain.find("FormList"), std::string::npos);
}

TEST_F(SettingsControlsTest, NamingPagePicture) {
  WriteUserSet();
  PageHost host(PageHost::kNaming, customBom_, defaultBom_, userSet_);
  Show(host);
  ASSERT_TRUE(Act(host, DialogAction::press(IDB_ADD_MODE)));
  // The editor is left open so the picture shows it over the cell.
  ASSERT_TRUE(Act(host, DialogAction::doubleClickCell(IDC_NAMING_GRID, 3, 1)));
  ASSERT_TRUE(Act(host, DialogAction::typeKeys(0, L"前缀")));
  platform::win::pumpEvents(20);
  const std::string path = PicturePath("insertui_naming_grid.png");
  ASSERT_TRUE(pu::savePicture(&host, path));
  const QImage picture(QString::fromStdString(path));
  ASSERT_EQ(picture.size(), QSize(550, 320));
  // Taking the picture does not end the edit.
  EXPECT_TRUE(host.grid->IsEditing());
}
