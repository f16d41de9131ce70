// The skin kit: skin files from a zip in memory, the builder with its
// callback, controls found by name and by point, notifications, the list's
// scroll bar and wheel, timers and nine-slice images.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/ui/skin/container.h"
#include "platform/ui/skin/dialog_builder.h"
#include "platform/ui/skin/label_button.h"
#include "platform/ui/skin/list.h"
#include "platform/ui/skin/paint_manager.h"
#include "platform/ui/skin/skin_archive.h"
#include "tests/support/qt_wait.h"
#include "tests/support/testsupport.h"
#include "tests/support/zip_writer.h"

namespace skin = platform::ui::skin;

namespace {

// The zip writer works on a path, so the archive is written to a temporary folder and read back as
// bytes.
std::string zipBytes(const std::vector<kvxtest::ZipItem>& items) {
  kvxtest::TempDir dir;
  const std::string path = dir.str() + "/skin.zip";
  kvxtest::writeZip(path, items);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Encodes the image as PNG bytes in memory, ready to be put into a test archive.
std::string png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A control of the client's own, made by the builder callback.
class CustomUI : public skin::CControlUI {
 public:
  std::wstring GetClass() const override { return L"CustomUI"; }
  // Records the id of each timer tick from wParam. When killOnTick is set, it kills that timer
  // from inside its own tick, then passes the event on to the base control.
  void DoEvent(skin::TEventUI& event) override {
    if (event.Type == skin::UIEVENT_TIMER) {
      ticks.push_back(static_cast<unsigned>(event.wParam));
      if (killOnTick) m_pManager->KillTimer(this, static_cast<unsigned>(event.wParam));
    }
    skin::CControlUI::DoEvent(event);
  }
  std::vector<unsigned> ticks;
  bool killOnTick = false;
};

class Callback : public skin::IDialogBuilderCallback {
 public:
  // Records every tag it is asked about. It makes a CustomUI only for "Custom" and returns null
  // for anything else.
  skin::CControlUI* CreateControl(const wchar_t* tag) override {
    asked.push_back(tag);
    return std::wstring(tag) == L"Custom" ? new CustomUI : nullptr;
  }
  std::vector<std::wstring> asked;
};

struct Note {
  std::wstring type;
  skin::CControlUI* sender;
  skin::WPARAM wParam;
};

class Recorder : public skin::INotifyUI {
 public:
  // Keeps the type, sender and wParam of each notification so that tests can filter them by type.
  void Notify(skin::TNotifyUI& msg) override { notes.push_back({msg.sType, msg.pSender, msg.wParam}); }
  std::vector<Note> of(const std::wstring& type) const {
    std::vector<Note> out;
    for (const auto& n : notes)
      if (n.type == type) out.push_back(n);
    return out;
  }
  std::vector<Note> notes;
};

// The skin the fixture's tests build. Font index 1 is the bold 14-point font. The VScrollBar
// default gives width 10 and line size 8, which the scroll test counts on. "Nope" gets null from
// the callback, so it is dropped along with its inner button.
const char* kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="300,200" mininfo="120,80" maxinfo="600,400" roundcorner="4,6" title="kit">
  <Font name="宋体" size="12" bold="false" />
  <Font name="宋体" size="14" bold="true" />
  <Default name="VScrollBar" value="width=&quot;10&quot; linesize=&quot;8&quot;" />
  <VerticalLayout name="root">
    <HorizontalLayout name="top" height="30">
      <Label name="title" text="标题" font="1" />
      <Button name="ok" width="40" text="OK" />
      <Custom name="mine" width="20" />
      <Nope name="unknown" width="20"><Button name="inner" /></Nope>
    </HorizontalLayout>
    <List name="rows" vscrollbar="true" itemhotimage="hot.png" />
  </VerticalLayout>
</Window>)";

// A window with its paint manager; messages are handed in by the tests.
class KitWindow : public QWidget {
 public:
  // Sized like the skin's window, and the recorder is added before any message is handed in.
  KitWindow() {
    resize(300, 200);
    pm.Init(this);
    pm.AddNotifier(&recorder);
  }
  // Packs the point into lParam as MAKELPARAM does and returns what MessageHandler returns.
  bool send(unsigned msg, int x = 0, int y = 0, skin::WPARAM w = 0) {
    skin::LRESULT r = 0;
    return pm.MessageHandler(msg, w, skin::MAKELPARAM(x, y), r);
  }
  // A move comes before the press and release, as a real pointer would send it.
  void click(int x, int y) {
    send(skin::WM_MOUSEMOVE, x, y);
    send(skin::WM_LBUTTONDOWN, x, y);
    send(skin::WM_LBUTTONUP, x, y);
  }
  // A WM_SIZE message makes the paint manager lay the tree out again; tests call this after adding
  // rows.
  void layout() { send(skin::WM_SIZE); }
  std::wstring classAt(int x, int y) const {
    skin::CControlUI* c = pm.FindControl(QPoint(x, y));
    // An empty string means no control lies under the point.
    return c ? c->GetClass() : L"";
  }
  skin::CPaintManagerUI pm;
  Recorder recorder;
};

class SkinKit : public ::testing::Test {
 protected:
  // hot.png is stored both at the root and under img/, and the list's itemhotimage names it.
  void SetUp() override {
    QImage hot(4, 4, QImage::Format_ARGB32);
    hot.fill(QColor(0, 200, 0));
    archive_ = zipBytes({{"main.xml", kSkin}, {"img/hot.png", png(hot)}, {"hot.png", png(hot)}});
    skin::CPaintManagerUI::SetResourceZip(archive_.data(), archive_.size());
  }
  // Hands the kit no archive after each test, because archive_ is released with the fixture.
  void TearDown() override { skin::CPaintManagerUI::SetResourceZip(nullptr, 0); }

  // Builds the skin into the window and lays it out.
  skin::CControlUI* build(KitWindow& window, Callback& callback) {
    skin::CDialogBuilder builder;
    skin::CControlUI* root = builder.Create(L"main.xml", &callback, &window.pm);
    // The root is attached only when the build succeeded; the layout runs either way.
    if (root) window.pm.AttachDialog(root);
    window.layout();
    return root;
  }

  // Rows of a given height in the list.
  static std::vector<skin::CListContainerElementUI*> addRows(skin::CListUI* list, int count, int height) {
    std::vector<skin::CListContainerElementUI*> rows;
    for (int i = 0; i < count; ++i) {
      auto* row = new skin::CListContainerElementUI;
      row->SetFixedHeight(height);
      row->SetName(L"row" + std::to_wstring(i));
      // Each row has a fixed height and the name rowN, and Add must accept it.
      EXPECT_TRUE(list->Add(row));
      rows.push_back(row);
    }
    return rows;
  }

  std::string archive_;
};

}  // namespace

// Main.XML is found by its lower-case name, and img\A.PNG by folding the backslash and case.
// stored.txt is written uncompressed. a.png misses img/a.png because names compare whole, and the
// empty name is refused up front.
TEST(SkinArchive, ReadsFilesOfAZipInMemoryByNameWithoutRegardToCaseOrSeparator) {
  const std::string zip = zipBytes({{"Main.XML", "<Window/>"}, {"img/a.png", "PNGDATA"},
                                    {"stored.txt", "plain", 0, 0x20, 0}});
  std::string bytes;
  struct Case {
    std::wstring name;
    bool found;
    std::string content;
  } cases[] = {
      {L"main.xml", true, "<Window/>"}, {L"img\\A.PNG", true, "PNGDATA"}, {L"img/a.png", true, "PNGDATA"},
      {L"stored.txt", true, "plain"},   {L"a.png", false, ""},           {L"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(skin::ReadZipFile(zip.data(), zip.size(), c.name, bytes), c.found);
    // After each miss bytes is empty, because ReadZipFile clears it first.
    EXPECT_EQ(bytes, c.content);
  }
}

TEST(SkinArchive, RefusesDataThatIsNoZipATruncatedZipAndAnEntryThatFailsItsCheck) {
  std::string bytes;
  const std::string text = "this is not a zip archive at all";
  // Plain text does not open as a zip; the null pointer with size 10 is refused before minizip is
  // used.
  EXPECT_FALSE(skin::ReadZipFile(text.data(), text.size(), L"main.xml", bytes));
  EXPECT_FALSE(skin::ReadZipFile(nullptr, 10, L"main.xml", bytes));

  const std::string content(4000, 'k');
  const std::string zip = zipBytes({{"main.xml", content, 0, 0x20, 0}});  // stored: the bytes lie in the archive
  const std::string truncated = zip.substr(0, zip.size() / 2);
  // Cutting the archive in half loses the directory at its end, so the entry cannot be reached.
  EXPECT_FALSE(skin::ReadZipFile(truncated.data(), truncated.size(), L"main.xml", bytes));
  std::string corrupted = zip;
  // The stored content lies in the archive as a run of 'k'. Changing one of those bytes breaks the
  // CRC but not the size.
  const size_t at = corrupted.find(std::string(100, 'k'));
  ASSERT_NE(at, std::string::npos);
  corrupted[at + 50] = 'x';  // the CRC no longer matches
  EXPECT_FALSE(skin::ReadZipFile(corrupted.data(), corrupted.size(), L"main.xml", bytes));
  EXPECT_TRUE(bytes.empty());
  // The same archive, left untouched, reads back in full.
  EXPECT_TRUE(skin::ReadZipFile(zip.data(), zip.size(), L"main.xml", bytes));
  EXPECT_EQ(bytes, content);
}

TEST_F(SkinKit, BuildsTheTreeFromTheArchiveWithTheCallbackForTagsOfItsOwn) {
  KitWindow window;
  Callback callback;
  ASSERT_NE(build(window, callback), nullptr);
  // Size, mininfo, maxinfo, roundcorner and title all come from the Window element's attributes.
  EXPECT_EQ(window.pm.GetInitSize(), QSize(300, 200));
  EXPECT_EQ(window.pm.GetMinInfo(), QSize(120, 80));
  EXPECT_EQ(window.pm.GetMaxInfo(), QSize(600, 400));
  EXPECT_EQ(window.pm.GetRoundCorner(), QSize(4, 6));
  EXPECT_EQ(window.pm.GetWindowAttribute(L"title"), L"kit");
  ASSERT_EQ(window.pm.GetFontCount(), 2);
  // Index 1 is the second Font element, which is bold and 14 points.
  EXPECT_TRUE(window.pm.GetFontInfo(1).bBold);
  EXPECT_EQ(window.pm.GetFontInfo(1).iSize, 14);

  // The callback is asked only for tags outside the kit's set; what it does
  // not make is left out with its children.
  EXPECT_EQ(callback.asked, (std::vector<std::wstring>{L"Custom", L"Nope"}));
  EXPECT_NE(dynamic_cast<CustomUI*>(window.pm.FindControl(L"mine")), nullptr);
  EXPECT_EQ(window.pm.FindControl(L"unknown"), nullptr);
  EXPECT_EQ(window.pm.FindControl(L"inner"), nullptr);
  // Names are found without regard to case.
  ASSERT_NE(window.pm.FindControl(L"OK"), nullptr);
  // A name given in another case finds the same button.
  EXPECT_EQ(window.pm.FindControl(L"ok")->GetClass(), L"ButtonUI");

  // The scroll bar took the skin's defaults.
  auto* list = dynamic_cast<skin::CListUI*>(window.pm.FindControl(L"rows"));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
  EXPECT_EQ(list->GetVerticalScrollBar()->GetFixedWidth(), 10);
}

TEST_F(SkinKit, FindsTheTopmostControlUnderAPointByItsClass) {
  KitWindow window;
  Callback callback;
  ASSERT_NE(build(window, callback), nullptr);
  // Top bar: the button is 40 wide and the custom control 20 at the right;
  // the label takes the rest.
  EXPECT_EQ(window.pm.FindControl(L"ok")->GetPos(), (skin::RECT{240, 0, 280, 30}));
  struct {
    int x, y;
    std::wstring cls;
  } cases[] = {{10, 10, L"LabelUI"}, {250, 15, L"ButtonUI"}, {290, 5, L"CustomUI"}, {150, 100, L"ListUI"},
               {-1, 10, L""},        {300, 10, L""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(window.classAt(c.x, c.y), c.cls);
  }
  // A control that takes no mouse leaves the point to what lies under it.
  window.pm.FindControl(L"ok")->SetMouseEnabled(false);
  EXPECT_EQ(window.classAt(250, 15), L"HorizontalLayoutUI");
}

TEST_F(SkinKit, AButtonNotifiesClickOnlyWhenReleasedOverItAndARowItemClickWithItsIndex) {
  KitWindow window;
  Callback callback;
  ASSERT_NE(build(window, callback), nullptr);
  skin::CControlUI* ok = window.pm.FindControl(L"ok");
  // The point (250, 15) lies inside the button's 240..280 by 0..30.
  window.click(250, 15);
  ASSERT_EQ(window.recorder.of(L"click").size(), 1u);
  EXPECT_EQ(window.recorder.of(L"click")[0].sender, ok);
  // Pressed on the button, released beside it: no click.
  window.send(skin::WM_LBUTTONDOWN, 250, 15);
  window.send(skin::WM_LBUTTONUP, 100, 15);
  EXPECT_EQ(window.recorder.of(L"click").size(), 1u);

  auto* list = dynamic_cast<skin::CListUI*>(window.pm.FindControl(L"rows"));
  auto rows = addRows(list, 3, 40);
  window.layout();
  // The list starts at y 30 with 40-pixel rows, so row 1 spans 70..110 and y 80 lands on it.
  window.click(50, 30 + 40 + 10);  // the second row
  const auto clicks = window.recorder.of(L"itemclick");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].sender, rows[1]);
  EXPECT_EQ(rows[1]->GetIndex(), 1);
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_TRUE(rows[1]->IsSelected());
  // y 40 falls in row 0, which takes the selection from row 1.
  window.click(50, 30 + 10);
  EXPECT_EQ(list->GetCurSel(), 0);
  EXPECT_FALSE(rows[1]->IsSelected());
}

TEST_F(SkinKit, AListTallerThanItsPlaceShowsItsScrollBarAndTheWheelMovesItByLines) {
  KitWindow window;
  Callback callback;
  ASSERT_NE(build(window, callback), nullptr);
  auto* list = dynamic_cast<skin::CListUI*>(window.pm.FindControl(L"rows"));
  auto rows = addRows(list, 2, 40);
  window.layout();
  EXPECT_FALSE(list->GetVerticalScrollBar()->IsVisible());  // 80 of 170 pixels
  EXPECT_EQ(rows[0]->GetPos().right, 300);

  auto more = addRows(list, 8, 40);  // 400 pixels in 170
  window.layout();
  ASSERT_TRUE(list->GetVerticalScrollBar()->IsVisible());
  // 400 pixels of rows in a 170-pixel list (200 - 30) leave a range of 230.
  EXPECT_EQ(list->GetScrollRange().height(), 400 - 170);
  EXPECT_EQ(rows[0]->GetPos().right, 290);  // the bar takes its 10 pixels
  // x 295 falls within the bar's 290..300.
  EXPECT_EQ(window.classAt(295, 100), L"ScrollBarUI");

  // Two notches down, one up: 8 pixels each; the rows move with the content.
  const skin::WPARAM down = static_cast<skin::WPARAM>(static_cast<uint16_t>(-120)) << 16;
  const skin::WPARAM up = static_cast<skin::WPARAM>(120) << 16;
  window.send(skin::WM_MOUSEWHEEL, 50, 100, down);
  window.send(skin::WM_MOUSEWHEEL, 50, 100, down);
  EXPECT_EQ(list->GetScrollPos().height(), 16);
  window.send(skin::WM_MOUSEWHEEL, 50, 100, up);
  EXPECT_EQ(list->GetScrollPos().height(), 8);
  // Row 0 moves up by the 8-pixel scroll position.
  EXPECT_EQ(rows[0]->GetPos().top, 30 - 8);
  // Never past either end.
  for (int i = 0; i < 5; ++i) window.send(skin::WM_MOUSEWHEEL, 50, 100, up);
  EXPECT_EQ(list->GetScrollPos().height(), 0);
  list->SetScrollPos(QSize(0, 10000));
  // The position is held at the 230 range. The last row's bottom is then 30 + 400 - 230 = 200, the
  // window's bottom.
  EXPECT_EQ(list->GetScrollPos().height(), 230);
  EXPECT_EQ(more.back()->GetPos().bottom, 200);

  // Removing rows until they fit hides the bar again.
  while (list->GetCount() > 2) list->RemoveAt(list->GetCount() - 1);
  window.layout();
  EXPECT_FALSE(list->GetVerticalScrollBar()->IsVisible());
  EXPECT_EQ(list->GetScrollPos().height(), 0);
}

TEST_F(SkinKit, TimersTickTheirControlUntilKilledAndGoWithTheControl) {
  KitWindow window;
  Callback callback;
  ASSERT_NE(build(window, callback), nullptr);
  auto* mine = dynamic_cast<CustomUI*>(window.pm.FindControl(L"mine"));
  // Each tick carries the timer id 7 in wParam.
  ASSERT_TRUE(window.pm.SetTimer(mine, 7, 5));
  EXPECT_TRUE(window.pm.HasTimer(mine, 7));
  ASSERT_TRUE(kvxtest::pumpUntil([&] { return mine->ticks.size() >= 2; }));
  EXPECT_EQ(mine->ticks[0], 7u);
  EXPECT_TRUE(window.pm.KillTimer(mine, 7));
  EXPECT_FALSE(window.pm.HasTimer(mine, 7));
  const size_t seen = mine->ticks.size();
  // After the kill, no tick may arrive while events are pumped.
  platform::win::pumpEvents(30);
  EXPECT_EQ(mine->ticks.size(), seen);

  // A control may stop its timer from inside its tick.
  mine->ticks.clear();
  mine->killOnTick = true;
  window.pm.SetTimer(mine, 8, 1);
  ASSERT_TRUE(kvxtest::pumpUntil([&] { return !mine->ticks.empty(); }));
  platform::win::pumpEvents(20);
  // Only one tick arrives, because the control killed the timer inside it.
  EXPECT_EQ(mine->ticks, std::vector<unsigned>{8});
  EXPECT_FALSE(window.pm.HasTimer(mine, 8));

  // A control deleted with a running timer takes the timer along.
  auto* list = dynamic_cast<skin::CListUI*>(window.pm.FindControl(L"rows"));
  auto rows = addRows(list, 1, 40);
  window.pm.SetTimer(rows[0], 1, 1);
  // Removing the row with its timer running must leave no timer behind, and the pump afterwards
  // must deliver nothing to it.
  list->RemoveAll();
  EXPECT_FALSE(window.pm.HasTimer(rows[0], 1));
  platform::win::pumpEvents(20);
}

TEST_F(SkinKit, ImagesKeepTheirCornersUnscaledAndTheMaskColourTransparent) {
  // Red 5-pixel corners, blue elsewhere, magenta in the middle.
  QImage image(20, 20, QImage::Format_ARGB32);
  image.fill(QColor(0, 0, 255));
  QPainter p(&image);
  for (QPoint c : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)}) p.fillRect(QRect(c, QSize(5, 5)), Qt::red);
  p.fillRect(QRect(8, 8, 4, 4), QColor(255, 0, 255));
  p.end();
  archive_ = zipBytes({{"nine.png", png(image)}});
  skin::CPaintManagerUI::SetResourceZip(archive_.data(), archive_.size());

  skin::CPaintManagerUI pm;
  const skin::RECT item{0, 0, 100, 60};
  auto draw = [&](const std::wstring& description) {
    QImage target(100, 60, QImage::Format_ARGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    EXPECT_TRUE(pm.DrawImage(painter, item, item, description));
    return target;
  };
  // With 5-pixel corners on a 100 by 60 item, (4,4) stays in the top-left corner and (6,4) falls
  // on the stretched top edge. The bottom-right corner spans 95..100 by 55..60.
  const QImage nine = draw(L"file='nine.png' corner='5,5,5,5'");
  EXPECT_EQ(nine.pixelColor(4, 4), QColor(Qt::red));
  EXPECT_EQ(nine.pixelColor(6, 4), QColor(0, 0, 255));   // top edge, stretched
  EXPECT_EQ(nine.pixelColor(95, 55), QColor(Qt::red));
  EXPECT_EQ(nine.pixelColor(94, 55), QColor(0, 0, 255));
  const QImage stretched = draw(L"nine.png");
  // Without corners the whole picture is stretched 5 times across (20 to 100) and 3 times down (20
  // to 60). The red corner grows to 25 by 15, which covers (6,4).
  EXPECT_EQ(stretched.pixelColor(6, 4), QColor(Qt::red));  // corners scaled 5 times
  // "dest" places the picture inside the item; the mask colour disappears.
  const QImage placed = draw(L"file='nine.png' dest='10,10,30,30' mask='0xFFFF00FF'");
  EXPECT_EQ(placed.pixelColor(5, 5), QColor(Qt::white));
  EXPECT_EQ(placed.pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(placed.pixelColor(20, 20), QColor(Qt::white));  // masked middle
  // A file the kit cannot find is reported, not drawn.
  QImage target(10, 10, QImage::Format_ARGB32);
  QPainter painter(&target);
  // DrawImage returns false for a file missing from the archive.
  EXPECT_FALSE(pm.DrawImage(painter, item, item, L"missing.png"));
}
