// partdesk's skin: the main window's skin hosting on the built-in skin, the
// application list and its rows, the label's line splitting, the wheel
// scroll, the bitmap button, the link and the drawing functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include "client/partdesk/core/client_folders.h"
#include "client/partdesk/ui/apps_ui.h"
#include "client/partdesk/ui/bmp_btn.h"
#include "client/partdesk/ui/drawing.h"
#include "client/partdesk/ui/hyper_link.h"
#include "client/partdesk/ui/icon_btn_ui.h"
#include "client/partdesk/ui/image_btn_ui.h"
#include "client/partdesk/ui/label_ex_ui.h"
#include "client/partdesk/ui/partdesk_resources.h"
#include "client/partdesk/ui/skin_host.h"
#include "platform/ui/controls.h"
#include "platform/ui/cursor_pos.h"
#include "platform/ui/window_probe.h"
#include "platform/ui/resources.h"
#include "platform/ui/skin/paint_manager.h"
#include "tests/support/pictures.h"
#include "tests/support/qt_wait.h"
#include "tests/support/testsupport.h"

namespace skin = platform::ui::skin;
namespace fs = std::filesystem;

namespace {

// Same conversion as the fixture's helper: a "C:" prefix and backslashes, so the program folder is
// given in Windows form with a trailing backslash added by SetUp.
std::wstring win(const fs::path& p) {
  std::wstring s = L"C:" + p.wstring();
  for (wchar_t& c : s)
    if (c == L'/') c = L'\\';
  return s;
}

// The main window as far as the skin goes: the host does the work, the
// window keeps the notifications.
class HostWindow : public QWidget, public skin::INotifyUI {
 public:
  // The host takes this widget both as its window and as its notifier. InitSize is read after
  // OnCreate, so the window takes the size the skin gives, or 280×600 when no skin loads.
  HostWindow() : host(this, this) {
    host.OnCreate();
    resize(host.InitSize());
  }
  // Runs in the destructor body, before the host member itself is destroyed.
  ~HostWindow() override { host.OnFinalMessage(); }
  // Keeps each notification's type and sender, so tests can ask which controls sent a given type.
  void Notify(skin::TNotifyUI& msg) override { notes.push_back({msg.sType, msg.pSender}); }
  std::vector<skin::CControlUI*> sendersOf(const std::wstring& type) const {
    std::vector<skin::CControlUI*> out;
    for (const auto& [t, s] : notes)
      if (t == type) out.push_back(s);
    return out;
  }
  // Null when no control is named "apps" or when it is not a CAppsUI.
  CAppsUI* apps() { return dynamic_cast<CAppsUI*>(host.PaintManager().FindControl(L"apps")); }
  // Controls get their positions only through OnSize, so tests call this after adding rows and
  // before reading any GetPos.
  void layout() { host.OnSize(); }
  // A release reports no buttons held, while a move or press reports the left button. The current
  // dock state goes with the event so that hit testing can use it. Returns whether the host
  // handled the event.
  bool mouse(QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), QPointF(mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    return host.RouteEvent(&event, dock);
  }
  // A move comes before the press so that hover state is set first, as it would be with real
  // input.
  void click(QPoint at) {
    mouse(QEvent::MouseMove, at);
    mouse(QEvent::MouseButtonPress, at);
    mouse(QEvent::MouseButtonRelease, at);
  }
  // The vertical angle delta is the given value, and 120 is one notch.
  void wheel(QPoint at, int delta) {
    QWheelEvent event(QPointF(at), QPointF(mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    host.RouteEvent(&event, dock);
  }

  SkinHost host;
  // Stays kDockNone here; the hit-test cases pass their dock state to OnNcHitTest directly.
  int dock = kDockNone;
  std::vector<std::pair<std::wstring, skin::CControlUI*>> notes;

 protected:
  // All drawing goes through the host, which is given the window icon.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    host.OnPaint(painter, windowIcon());
  }
};

// A 32×32 icon in the given colour with a white 16×16 square at 8..23. The picture test checks
// both colours.
std::string icoBytes(QColor colour) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(colour);
  QPainter p(&image);
  p.fillRect(QRect(8, 8, 16, 16), Qt::white);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "ICO");
  return bytes.toStdString();
}

// Registers the built-in resources so the skin can be found, then makes the client folders in the
// temporary folder. writeIcon does not create directories, so it depends on MakeClientFolders
// having made appIcon.
class SkinUi : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPartdeskResources();
    SetProgramFolder(win(dir.path()) + L"\\");
    MakeClientFolders();
  }
  void TearDown() override { SetProgramFolder(L""); }

  void writeIcon(const std::string& name, QColor colour) {
    const fs::path path = dir.path() / "appIcon" / name;
    std::ofstream(path, std::ios::binary) << icoBytes(colour);
  }

  // Fills AppRowData in its order: id, name, an empty third field, icon file, then fixed viewer
  // values.
  static AppRowData app(const std::wstring& id, const std::wstring& name, const std::wstring& icon) {
    return AppRowData{id, name, L"", icon, L"viewer", L"1.0"};
  }

  kvxtest::TempDir dir;
};

// Sends timer events straight to DoEvent with the scroll timer's id, so scrolling moves forward
// one tick at a time without a real timer. The return value always equals ticks.
int kitTimerTicks(CAppsUI* apps, int ticks) {
  int moved = 0;
  for (int i = 0; i < ticks; ++i) {
    skin::TEventUI tick;
    tick.Type = skin::UIEVENT_TIMER;
    tick.wParam = CAppsUI::kScrollTimerId;
    apps->DoEvent(tick);
    ++moved;
  }
  return moved;
}

}  // namespace

// ASCII counts as one column and a Chinese character as two. For "a" followed by ten characters,
// the tenth would fill columns 20–21, so it moves to line two. In the last case, "GB/T 5782-2000 "
// takes 15 columns and 六 and 角 bring it to 19, so 头 (which would need 21) starts line two. The
// third line takes whatever is left, with no limit.
TEST(AppNameLines, TwoLinesOfAtMostTwentyColumnsNeverSplittingADoubleByteCharacterTheRestOnTheThird) {
  const std::wstring a20 = L"abcdefghijklmnopqrst";
  const std::wstring zh10 = L"零件库应用程序标准件";
  struct Case {
    const char* what;
    std::wstring text;
    std::wstring l1, l2, l3;
  } cases[] = {
      {"empty", L"", L"", L"", L""},
      {"20 ASCII columns stay whole", a20, L"", L"", L""},
      {"10 Chinese characters stay whole", zh10, L"", L"", L""},
      {"21 ASCII: the last one wraps", a20 + L"u", a20, L"u", L""},
      {"11 Chinese", zh10 + L"库", zh10, L"库", L""},
      {"a double-byte character at column 20 moves down", L"a" + zh10, L"a零件库应用程序标准", L"件", L""},
      {"19 ASCII then Chinese", a20.substr(0, 19) + L"中x", a20.substr(0, 19), L"中x", L""},
      {"exactly 40 ASCII: two lines", a20 + a20, a20, a20, L""},
      {"41 ASCII: the rest on the third", a20 + a20 + L"z", a20, a20, L"z"},
      {"25 Chinese", zh10 + zh10 + L"国标螺栓M", zh10, zh10, L"国标螺栓M"},
      {"mixed, ASCII up to column 20", L"GB/T 5782 六角头螺栓 C级", L"GB/T 5782 六角头螺栓", L" C级", L""},
      {"mixed, a cut at 19 on each line", L"GB/T 5782-2000 六角头螺栓 C级 M8x40 全螺纹",
       L"GB/T 5782-2000 六角", L"头螺栓 C级 M8x40 全", L"螺纹"},
  };
  // Text that fits in 20 columns is expected to give three empty lines, not the text itself on
  // line one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lines = SplitAppName(c.text);
    EXPECT_EQ(lines[0], c.l1);
    EXPECT_EQ(lines[1], c.l2);
    EXPECT_EQ(lines[2], c.l3);
  }
}

// The width is fixed at 230, and only the height can change between 274 and 872.
TEST_F(SkinUi, TheBuiltInSkinGivesTheWindowItsSizesTitleBorderAndControls) {
  HostWindow window;
  EXPECT_EQ(window.host.MinSize(), QSize(230, 274));
  EXPECT_EQ(window.host.MaxSize(), QSize(230, 872));
  EXPECT_EQ(window.host.Corner(), QSize(5, 5));
  EXPECT_EQ(window.host.InitSize(), QSize(230, 665));
  EXPECT_EQ(window.host.Title(), L"partdesk");
  ASSERT_NE(window.host.BorderImage(), nullptr);
  EXPECT_TRUE(window.host.BorderImage()->alphaChannel);
  // The window cannot be made wider, narrower, shorter or taller than that.
  EXPECT_EQ(window.minimumSize(), QSize(230, 274));
  EXPECT_EQ(window.maximumSize(), QSize(230, 872));
  // The size-limit answer must agree with the widget's own minimum and maximum.
  const MinMaxInfo info = window.host.OnGetMinMaxInfo();
  EXPECT_EQ(info.minTrackSize, QSize(230, 274));
  EXPECT_EQ(info.maxTrackSize, QSize(230, 872));

  skin::CPaintManagerUI& pm = window.host.PaintManager();
  struct {
    std::wstring name, cls;
  } controls[] = {{L"apps", L"ListUI"},          {L"minbtn", L"ButtonUI"},       {L"closebtn", L"ButtonUI"},
                  {L"btn_cfg", L"IconBtnUI"},    {L"btn_connect", L"IconBtnUI"}, {L"btn_about", L"IconBtnUI"}};
  // Each control must exist under its name and also have the expected class.
  for (const auto& c : controls) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    ASSERT_NE(pm.FindControl(c.name), nullptr);
    EXPECT_EQ(pm.FindControl(c.name)->GetClass(), c.cls);
  }
  EXPECT_NE(window.apps(), nullptr);
  EXPECT_EQ(dynamic_cast<CIconBtnUI*>(pm.FindControl(L"btn_cfg"))->IconImage(), L"file='config.png' dest='0,3,16,19'");
  EXPECT_EQ(pm.FindControl(L"btn_about")->GetText(), L"关于");
}

// Pointing the resource instance at a module without the skin makes the host run with no root
// control. The braces destroy the window before the instance is restored, so later tests load the
// skin again.
TEST_F(SkinUi, WithoutTheSkinResourceTheWindowRunsWithoutControlsAtTheDefaultSizes) {
  skin::CPaintManagerUI::SetResourceInstance("a module without resources");
  {
    HostWindow window;
    EXPECT_FALSE(window.host.HasSkinArchive());
    EXPECT_EQ(window.host.PaintManager().GetRoot(), nullptr);
    EXPECT_EQ(window.host.InitSize(), QSize(280, 600));
    EXPECT_EQ(window.host.MinSize(), QSize(200, 230));
    // Without a skin there is no caption, so even the point used for the title bar is client area.
    EXPECT_EQ(window.host.OnNcHitTest(QPoint(100, 15), kDockNone), HTCLIENT);
    QImage picture(window.size(), QImage::Format_ARGB32);
    QPainter painter(&picture);
    window.host.OnPaint(painter, QIcon());  // an empty, yellow surface
    painter.end();
    EXPECT_EQ(picture.pixelColor(100, 100), QColor(255, 255, 0));
  }
  skin::CPaintManagerUI::SetResourceInstance("");
}

// The frame is one pixel wide on each side: x 0 and 229, y 0 and 664 in a 230×665 window. The
// caption lies above y 31, where the list begins.
TEST_F(SkinUi, TheTopBarDragsTheWindowExceptOverItsButtonsAndTheFrameResizesIt) {
  HostWindow window;
  window.layout();
  // minbtn and closebtn float at 0,7 and 25,7 in the 50-pixel column at the right.
  EXPECT_EQ(window.host.PaintManager().FindControl(L"minbtn")->GetPos(), (skin::RECT{180, 7, 197, 24}));
  struct Case {
    int x, y, dock, hit;
  } cases[] = {
      {100, 15, kDockNone, HTCAPTION},     {20, 15, kDockNone, HTCAPTION},     {185, 15, kDockNone, HTCLIENT},
      {210, 15, kDockNone, HTCLIENT},      {100, 31, kDockNone, HTCLIENT},     {100, 300, kDockNone, HTCLIENT},
      {1, 1, kDockNone, HTTOPLEFT},        {229, 2, kDockNone, HTTOPRIGHT},    {100, 0, kDockNone, HTTOP},
      {1, 664, kDockNone, HTBOTTOMLEFT},   {228, 663, kDockNone, HTBOTTOMRIGHT}, {100, 664, kDockNone, HTBOTTOM},
      {0, 300, kDockNone, HTLEFT},         {229, 300, kDockNone, HTRIGHT},
      // Docked: the top edge and the corners are inactive; at a side the
      // bottom edge too.
      {100, 0, kDockTop, HTCLIENT},        {1, 664, kDockTop, HTBOTTOM},       {100, 664, kDockTop, HTBOTTOM},
      {100, 664, kDockLeft, HTCLIENT},     {0, 664, kDockLeft, HTLEFT},        {229, 300, kDockRight, HTRIGHT},
      {100, 1, kDockRight, HTCLIENT},      {100, 15, kDockLeft, HTCAPTION},
  };
  // The trace names each point and dock state, so a failing case can be found in the output.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " dock " + std::to_string(c.dock));
    EXPECT_EQ(window.host.OnNcHitTest(QPoint(c.x, c.y), c.dock), c.hit);
  }
  // A press on the caption moves the window and reaches no control; a
  // click on the buttons clicks them.
  window.click(QPoint(100, 15));
  // The caption point is reported as dragging the window, so the click there reaches no control.
  EXPECT_TRUE(window.sendersOf(L"click").empty());
  // The two clicks must give exactly minbtn and then closebtn, in that order.
  window.click(QPoint(185, 15));
  window.click(QPoint(210, 15));
  skin::CPaintManagerUI& pm = window.host.PaintManager();
  EXPECT_EQ(window.sendersOf(L"click"),
            (std::vector<skin::CControlUI*>{pm.FindControl(L"minbtn"), pm.FindControl(L"closebtn")}));
  // Near the bottom at y 650 lies btn_connect.
  window.click(QPoint(100, 650));
  EXPECT_EQ(window.sendersOf(L"click").back(), pm.FindControl(L"btn_connect"));
}

// Enter and Escape are reported as handled on both press and release. A letter key is not handled
// and goes on.
TEST_F(SkinUi, EnterAndEscapeAreSwallowedOtherKeysGoOn) {
  HostWindow window;
  for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    EXPECT_TRUE(window.host.RouteEvent(&press));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    EXPECT_TRUE(window.host.RouteEvent(&release));
  }
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  EXPECT_FALSE(window.host.RouteEvent(&other));
}

// The first row is 75 high and the others 66, so row two starts at 31 + 75 = 106. Rows span x
// 1..229, inside the one-pixel frame.
TEST_F(SkinUi, RowsFromTheTemplateTheFirstHigherWithIconsNamesAndTheirNodes) {
  writeIcon("a1.ico", QColor(200, 40, 40));
  HostWindow window;
  CAppsUI* apps = window.apps();
  ASSERT_NE(apps, nullptr);
  AppNode* n1 = apps->AddApp(app(L"a1", L"六角头螺栓", L"a1.ico"));
  AppNode* n2 = apps->AddApp(app(L"a2", L"轴承选型", L"a2.PNG"));
  AppNode* n3 = apps->AddApp(app(L"a3", L"齿轮设计", L"missing.ICO"));
  ASSERT_TRUE(n1 && n2 && n3);
  window.layout();
  ASSERT_EQ(apps->GetCount(), 3);
  EXPECT_EQ(apps->GetItemAt(0)->GetPos(), (skin::RECT{1, 31, 229, 31 + 75}));
  EXPECT_EQ(apps->GetItemAt(1)->GetPos(), (skin::RECT{1, 106, 229, 106 + 66}));
  EXPECT_EQ(apps->GetItemAt(2)->GetHeight(), 66);
  skin::CPaintManagerUI& pm = window.host.PaintManager();
  // The first row's 9 empty pixels: its icon lies 9 + 9 below the list's top.
  auto* icon1 = dynamic_cast<CImageBtnUI*>(pm.FindSubControlByName(apps->GetItemAt(0), L"image_btn"));
  ASSERT_NE(icon1, nullptr);
  EXPECT_EQ(icon1->GetPos(), (skin::RECT{16, 31 + 18, 64, 31 + 18 + 48}));
  // Only the .ico file that exists yields an icon. For a2.PNG the description is kept but there is
  // no icon, while the missing .ICO leaves both empty.
  EXPECT_TRUE(icon1->HasIcon());
  auto* icon2 = dynamic_cast<CImageBtnUI*>(pm.FindSubControlByName(apps->GetItemAt(1), L"image_btn"));
  EXPECT_FALSE(icon2->HasIcon());
  EXPECT_EQ(icon2->ImageDescription(), L"a2.PNG");
  auto* icon3 = dynamic_cast<CImageBtnUI*>(pm.FindSubControlByName(apps->GetItemAt(2), L"image_btn"));
  EXPECT_FALSE(icon3->HasIcon());
  EXPECT_EQ(icon3->ImageDescription(), L"");
  auto* name2 = dynamic_cast<CLabelExUI*>(pm.FindSubControlByName(apps->GetItemAt(1), L"app_name"));
  ASSERT_NE(name2, nullptr);
  EXPECT_EQ(name2->GetText(), L"轴承选型");
  EXPECT_FALSE(name2->IsShowHtml());

  // The node tree mirrors the rows.
  AppNode* root = apps->Root();
  EXPECT_EQ(root->level, -1);
  EXPECT_EQ(root->children, (std::vector<AppNode*>{n1, n2, n3}));
  EXPECT_EQ(n2->level, 0);
  EXPECT_EQ(n2->value, L"a2");
  EXPECT_EQ(n2->text, L"轴承选型");
  EXPECT_EQ(n2->parent, root);
  EXPECT_EQ(reinterpret_cast<AppNode*>(apps->GetItemAt(1)->GetTag()), n2);

  // Only rows go into the list.
  auto* stray = new skin::CLabelUI;
  EXPECT_FALSE(apps->Add(stray));
  EXPECT_FALSE(apps->AddAt(stray, 0));
  delete stray;
  EXPECT_FALSE(apps->Remove(pm.FindControl(L"minbtn")));

  // Removing a row takes its node; removing all makes a fresh root.
  EXPECT_TRUE(apps->SelectItem(2));
  EXPECT_TRUE(apps->RemoveAt(1));
  EXPECT_EQ(root->children, (std::vector<AppNode*>{n1, n3}));
  EXPECT_EQ(apps->GetCurSel(), 1);
  // Selecting the row that is already selected still returns true. Selecting -1 returns false but
  // clears the selection.
  EXPECT_TRUE(apps->SelectItem(1));  // the same row again
  EXPECT_FALSE(apps->SelectItem(-1));
  EXPECT_EQ(apps->GetCurSel(), -1);
  // RemoveAll leaves a fresh, empty root and not a null one.
  apps->RemoveAll();
  EXPECT_EQ(apps->GetCount(), 0);
  EXPECT_NE(apps->Root(), nullptr);
  EXPECT_TRUE(apps->Root()->children.empty());
  EXPECT_EQ(apps->Root()->level, -1);
  // After a server change the next first row is higher again.
  apps->AddApp(app(L"b", L"b", L"b.ico"));
  EXPECT_EQ(apps->GetItemAt(0)->GetFixedHeight(), 75);
}

// Rows two and three begin at 106 and 106 + 66 = 172. Clicks on the icon and on the name both give
// itemclick from that row and no click.
TEST_F(SkinUi, AClickOnAnyPartOfARowNotifiesItemClickFromThatRow) {
  HostWindow window;
  CAppsUI* apps = window.apps();
  for (int i = 0; i < 3; ++i) apps->AddApp(app(L"a" + std::to_wstring(i), L"应用" + std::to_wstring(i), L"x.ico"));
  window.layout();
  window.click(QPoint(40, 106 + 30));   // the second row's icon
  window.click(QPoint(150, 172 + 30));  // the third row's name
  const auto senders = window.sendersOf(L"itemclick");
  ASSERT_EQ(senders.size(), 2u);
  auto index = [](skin::CControlUI* row) {
    return static_cast<skin::IListItemUI*>(row->GetInterface(L"ListItem"))->GetIndex();
  };
  EXPECT_EQ(index(senders[0]), 1);
  EXPECT_EQ(index(senders[1]), 2);
  EXPECT_TRUE(window.sendersOf(L"click").empty());  // the icon is no button of its own
}

// Each notch adds 8 pixels spread over 10 timer ticks. The ticks move the list by a shrinking
// amount: 6, 5, 3, 2, 2 and 1, which is 19 pixels in all.
TEST_F(SkinUi, OneWheelNotchScrollsNineteenPixelsInSixTicksAndFurtherNotchesAddToTheMotion) {
  HostWindow window;
  // The list is 330 − 62 = 268 pixels high.
  window.resize(230, 330);  // 268 pixels of list for 3 rows (207) and three more
  CAppsUI* apps = window.apps();
  for (int i = 0; i < 6; ++i) apps->AddApp(app(L"a" + std::to_wstring(i), L"应用", L"x.ico"));
  window.layout();
  // The content is 75 + 5 × 66 = 405 pixels, so the range is 405 − 268 = 137.
  ASSERT_EQ(apps->GetScrollRange().height(), 75 + 5 * 66 - (330 - 62));
  // Starting at 40 leaves room to scroll up toward 0.
  apps->SetScrollPos(QSize(0, 40));

  // Over a row's name, one notch up.
  window.wheel(QPoint(150, 150), 120);
  EXPECT_EQ(apps->ScrollDelta(), 8);
  EXPECT_EQ(apps->ScrollTotalSteps(), 10u);
  EXPECT_TRUE(window.host.PaintManager().HasTimer(apps, CAppsUI::kScrollTimerId));
  std::vector<int> moves;
  int last = apps->GetScrollPos().height();
  // The seventh tick moves nothing, because the motion has already ended: 40 − 19 = 21.
  for (int tick = 0; tick < 7; ++tick) {
    kitTimerTicks(apps, 1);
    moves.push_back(last - apps->GetScrollPos().height());
    last = apps->GetScrollPos().height();
  }
  EXPECT_EQ(moves, (std::vector<int>{6, 5, 3, 2, 2, 1, 0}));
  EXPECT_EQ(apps->GetScrollPos().height(), 21);
  EXPECT_EQ(apps->ScrollDelta(), 0);  // at rest: the timer is gone
  EXPECT_FALSE(window.host.PaintManager().HasTimer(apps, CAppsUI::kScrollTimerId));

  // A second notch in the same direction starts from what is left.
  window.wheel(QPoint(150, 150), 120);
  kitTimerTicks(apps, 2);  // 8 of 10 steps left: (0.8)² × 8 = 5 left
  window.wheel(QPoint(150, 150), 120);
  // The 5 pixels left over plus 8 for the new notch give 13.
  EXPECT_EQ(apps->ScrollDelta(), 13);
  EXPECT_EQ(apps->ScrollTotalSteps(), 15u);
  // Against the motion: the rest, less 12.
  window.wheel(QPoint(150, 150), -120);
  EXPECT_EQ(apps->ScrollDelta(), 13 - 12);
  // Never beyond 100 (5 × 10 steps).
  for (int i = 0; i < 30; ++i) window.wheel(QPoint(150, 150), 120);
  EXPECT_EQ(apps->ScrollDelta(), 100);
  EXPECT_EQ(apps->ScrollTotalSteps(), 50u);
  // At the top the motion stops at once.
  apps->SetScrollPos(QSize(0, 0));
  kitTimerTicks(apps, 1);
  EXPECT_EQ(apps->ScrollDelta(), 0);
  EXPECT_EQ(apps->GetScrollPos().height(), 0);
}

// Draws three rows, with a long name on the first and the cursor over the second. The result is
// saved through picturePath, and then colours are checked at known places.
TEST_F(SkinUi, APictureOfTheListOfThreeApplications) {
  writeIcon("bolt.ico", QColor(0xC0, 0x39, 0x2B));
  writeIcon("bearing.ico", QColor(0x27, 0xAE, 0x60));
  writeIcon("gear.ico", QColor(0x29, 0x80, 0xB9));
  HostWindow window;
  window.resize(230, 420);
  CAppsUI* apps = window.apps();
  apps->AddApp(app(L"bolt", L"六角头螺栓 GB/T 5782-2000 全系列规格查询与三维模型下载", L"bolt.ico"));
  apps->AddApp(app(L"bearing", L"深沟球轴承", L"bearing.ico"));
  apps->AddApp(app(L"gear", L"Spur gear designer 直齿圆柱齿轮", L"gear.ico"));
  window.show();
  window.layout();
  // The cursor over the second row: it shows its hover picture.
  window.mouse(QEvent::MouseMove, QPoint(150, 130));
  const QImage picture = platform::ui::grabWindow(&window).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), QSize(230, 420));
  picture.save(QString::fromStdString(kvxtest::picturePath(dir, "partdesk-three-apps.png")));

  EXPECT_EQ(picture.pixelColor(8 + 8, 8 + 8).isValid(), true);
  // Top and bottom bars in their blue, the frame darker still.
  EXPECT_LT(picture.pixelColor(100, 15).red(), 80);
  EXPECT_GT(picture.pixelColor(100, 15).blue(), 120);
  EXPECT_GT(picture.pixelColor(100, 405).blue(), 100);
  EXPECT_LT(picture.pixelColor(0, 200).blue(), 0x80);
  // Each icon in its colour at its place, the white square in its middle.
  EXPECT_EQ(picture.pixelColor(20, 31 + 18 + 4), QColor(0xC0, 0x39, 0x2B));
  EXPECT_EQ(picture.pixelColor(40, 31 + 18 + 24), QColor(Qt::white));
  EXPECT_EQ(picture.pixelColor(20, 106 + 9 + 4), QColor(0x27, 0xAE, 0x60));
  EXPECT_EQ(picture.pixelColor(20, 172 + 9 + 4), QColor(0x29, 0x80, 0xB9));
  // Dark text beside the first icon on three lines, and none below the third row.
  auto darkIn = [&](QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += picture.pixelColor(x, y).lightness() < 90;
    return n;
  };
  for (int line = 0; line < 3; ++line) {
    SCOPED_TRACE(line);
    // Three text lines, each 16 pixels high, start level with the first icon at x 74.
    EXPECT_GT(darkIn(QRect(74, 31 + 18 + 16 * line, 150, 16)), 20);
  }
  // The third row ends at 172 + 66 = 238, so nothing dark should appear from y 240 down.
  EXPECT_EQ(darkIn(QRect(74, 240, 150, 120)), 0);
  // The hovered row's picture lies behind its name, not behind the first row's.
  EXPECT_NE(picture.pixelColor(200, 110), picture.pixelColor(200, 90));
}

// Bitmap 9138 is dark and 9137 is red. The test expects 9138 at rest and 9137 while the cursor is
// over the button. No leave event is sent, so the button has to notice the moved cursor by itself
// within 2 seconds.
TEST_F(SkinUi, TheBitmapButtonShowsItsHotBitmapAtOnceAndTheNormalOneSoonAfterTheCursorLeaves) {
  platform::ui::registerBitmap(kPartdeskModule, 9138, [] {
    QImage i(37, 18, QImage::Format_RGB32);
    i.fill(QColor(10, 20, 30));
    return i;
  });
  platform::ui::registerBitmap(kPartdeskModule, 9137, [] {
    QImage i(37, 18, QImage::Format_RGB32);
    i.fill(QColor(200, 20, 30));
    return i;
  });
  QWidget parent;
  parent.resize(100, 60);
  auto* button = new CBmpBtn;
  button->Create(L"", platform::ui::WS_CHILD | platform::ui::WS_VISIBLE | platform::ui::BS_OWNERDRAW,
                 QRect(10, 10, 37, 18), &parent, 1017);
  button->SetBitmaps(9138, 9137, 9138);
  parent.show();
  ASSERT_TRUE(kvxtest::pumpUntil([&] { return platform::ui::shownBitmapId(button) == 9138; }));
  platform::ui::setCursorPos(button->mapToGlobal(QPoint(5, 5)));
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(button->mapToGlobal(QPoint(5, 5))), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button, &move);
  EXPECT_EQ(button->GetLook(), platform::ui::BitmapButton::kHot);
  EXPECT_EQ(platform::ui::shownBitmapId(button), 9137);
  // (20,15) lies inside the button at 10..46 × 10..27, so the hot bitmap's red must be on screen.
  EXPECT_EQ(platform::ui::grabWindow(&parent).pixelColor(20, 15), QColor(200, 20, 30));
  platform::ui::setCursorPos(parent.mapToGlobal(QPoint(90, 50)));
  ASSERT_TRUE(kvxtest::pumpUntil([&] { return platform::ui::shownBitmapId(button) == 9138; }, 2000));
  EXPECT_FALSE(button->IsHover());
  EXPECT_EQ(button->GetLook(), platform::ui::BitmapButton::kNormal);
}

// A 20×20 border image with 5-pixel corners. Over a 100×80 target, the corners stay in place, the
// edges stretch, and the transparent middle leaves white.
TEST_F(SkinUi, TheAlphaBorderFramesTheRectangleAndRoundRegionsCutTheCorners) {
  skin::TImageInfo border;
  border.hBitmap = QImage(20, 20, QImage::Format_ARGB32);
  border.hBitmap.fill(Qt::transparent);
  QPainter p(&border.hBitmap);
  p.fillRect(QRect(0, 0, 5, 5), Qt::red);        // top-left corner
  p.fillRect(QRect(5, 0, 10, 5), Qt::green);     // top edge
  p.fillRect(QRect(15, 15, 5, 5), Qt::blue);     // bottom-right corner
  p.fillRect(QRect(0, 5, 5, 10), QColor(0, 0, 0, 128));  // left edge, half transparent
  p.end();
  border.nX = border.nY = 20;
  border.alphaChannel = true;
  QImage target(100, 80, QImage::Format_ARGB32);
  target.fill(Qt::white);
  QPainter dc(&target);
  DrawAlphaBorder(&border, dc, QRect(0, 0, 100, 80));
  DrawAlphaBorder(nullptr, dc, QRect(0, 0, 100, 80));  // nothing without an image
  dc.end();
  EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::red));
  EXPECT_EQ(target.pixelColor(50, 2), QColor(Qt::green));
  EXPECT_EQ(target.pixelColor(97, 77), QColor(Qt::blue));
  EXPECT_EQ(target.pixelColor(50, 40), QColor(Qt::white));
  const QColor blended = target.pixelColor(2, 40);
  // Black at alpha 128 over white gives about 255 × (1 − 128/255) ≈ 127.
  EXPECT_NEAR(blended.red(), 127, 2);  // half black over white

  QWidget window;
  window.resize(100, 80);
  // With 7×7 rounding the corner pixel (0,0) is cut off, while (4,0) on the top edge stays inside.
  SetRoundRegion(&window, 7, 7);
  EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(window.mask().contains(QPoint(50, 40)));
  EXPECT_TRUE(window.mask().contains(QPoint(99, 40)));
  EXPECT_TRUE(window.mask().contains(QPoint(4, 0)));

  QImage canvas(30, 30, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QImage bitmap(10, 10, QImage::Format_RGB32);
  bitmap.fill(Qt::red);
  QPainter bc(&canvas);
  // Copies the bitmap with its top-left at (5,5), so it covers 5..14, and (15,15) stays white.
  BlitBitmap(bc, QPoint(5, 5), bitmap);
  bc.end();
  EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(15, 15), QColor(Qt::white));
}

// Attach takes the URL from the text and shrinks the link to fit it. With right alignment the
// right edge stays at 20 + 200 − 1 = 219 and the top stays at 10.
TEST_F(SkinUi, ALinkFitsItsTextKeepingItsRightEdgeAndAlwaysUnderlinedDrawsInLinkBlue) {
  QWidget parent;
  parent.resize(300, 100);
  auto* link = new CHyperLink(&parent);
  link->setGeometry(20, 10, 200, 30);
  link->setAlignment(Qt::AlignRight | Qt::AlignTop);
  link->setText(QStringLiteral("support@example.com"));
  link->Attach();
  EXPECT_EQ(link->GetURL(), L"support@example.com");
  EXPECT_EQ(link->geometry().right(), 219);
  EXPECT_LT(link->width(), 200);
  EXPECT_EQ(link->geometry().top(), 10);
  link->SetUnderline(1);
  EXPECT_TRUE(link->font().underline());
  // A new text fits the link again, still keeping the right edge at 219.
  link->SetLinkText(L"a@b.cn");
  EXPECT_EQ(link->geometry().right(), 219);
  parent.show();
  const QImage picture = platform::ui::grabWindow(&parent);
  // The search stops at the first pixel in the link blue (0,0,238).
  bool blue = false;
  for (int y = link->geometry().top(); y <= link->geometry().bottom() && !blue; ++y)
    for (int x = link->geometry().left(); x <= link->geometry().right() && !blue; ++x)
      blue = picture.pixelColor(x, y) == QColor(0, 0, 238);
  EXPECT_TRUE(blue);
}
