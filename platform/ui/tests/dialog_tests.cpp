// Dialog templates turned into widgets: dialog units, controls by id, radio
// groups, commands.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/dialog.h"
#include "platform/ui/window_probe.h"
#include "platform/ui/painting.h"

using namespace platform::ui;

namespace {

// Radio groups are marked by kStyleGroup on 1002 and on 1010. The static 1004 between 1003 and
// 1005 does not end the first group, since the radio test expects 1005 at index 2. IDCANCEL is the
// one control made hidden, and 1020 is the one made disabled.
DialogTemplate sampleTemplate() {
  DialogTemplate t;
  t.id = 5001;
  t.cx = 200;
  t.cy = 120;
  t.font = {L"MS Shell Dlg", 8};
  t.controls = {
      {IDOK, ControlKind::DefPushButton, L"确定", 100, 100, 42, 14, true, 0},
      {IDCANCEL, ControlKind::PushButton, L"取消", 150, 100, 42, 14, false, 0},
      {1001, ControlKind::Edit, L"abc", 10, 10, 100, 14, true, 0},
      {1002, ControlKind::RadioButton, L"一", 10, 30, 50, 10, true, kStyleGroup},
      {1003, ControlKind::RadioButton, L"二", 10, 42, 50, 10, true, 0},
      {1004, ControlKind::Static, L"标签", 70, 30, 50, 9, true, 0},
      {1005, ControlKind::RadioButton, L"三", 10, 54, 50, 10, true, 0},
      {1010, ControlKind::RadioButton, L"甲", 120, 30, 50, 10, true, kStyleGroup},
      {1011, ControlKind::RadioButton, L"乙", 120, 42, 50, 10, true, 0},
      {1020, ControlKind::CheckBox, L"选项", 10, 70, 60, 10, true, kStyleDisabled},
      {1030, ControlKind::GroupBox, L"请选择：", 5, 25, 180, 45, true, 0},
      {1040, ControlKind::Custom, L"自定义", 10, 85, 40, 10, true, 0},
  };
  return t;
}

}  // namespace

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
  struct Case { int a, b, c, expected; };
  // Rounding half away from zero: 1*3/2 = 1.5 gives 2, -1*3/2 = -1.5 gives -2, and 7*13/8 = 11.375
  // gives 11. A zero divisor gives -1 rather than failing.
  const Case cases[] = {{10, 6, 4, 15}, {1, 3, 2, 2}, {-1, 3, 2, -2}, {7, 13, 8, 11},
                        {2540, 96, 2540, 96}, {5, 5, 0, -1}, {0, 9, 4, 0}};
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DialogUnits, BaseUnitsComeFromTheTemplateFont) {
  const QFont font = dialogFont({L"MS Shell Dlg", 8});
  // 8 pt at 96 DPI is 8*96/72 = 10.67 px, which rounds to 11.
  EXPECT_EQ(font.pixelSize(), 11);  // 8 pt on 96 DPI
  EXPECT_EQ(font.family(), cjkFamily());
  const QSize base = dialogBaseUnits(font);
  QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The width is the average letter width, halved with rounding up. For example, 312 px over 52
  // letters gives 312/26 = 12, and (12+1)/2 = 6.
  EXPECT_EQ(base.width(), (letters / 26 + 1) / 2);
  EXPECT_EQ(base.height(), metrics.height());
  // A larger font gives larger units.
  const QSize larger = dialogBaseUnits(dialogFont({L"宋体", 12}));
  EXPECT_GT(larger.width(), base.width());
  EXPECT_GT(larger.height(), base.height());
  // MapDialogRect converts the edges, so adjacent controls stay adjacent.
  const QRect a = mapDialogRect(QRect(3, 5, 7, 9), QSize(6, 13));
  const QRect b = mapDialogRect(QRect(10, 14, 7, 9), QSize(6, 13));
  // Left and top come from the converted start edges, and width and height are the converted far
  // edge minus the converted start. Here left = MulDiv(3,6,4) = 5 and right = MulDiv(10,6,4) = 15,
  // so width 10. Converting the width 7 alone would give 11 and leave a 1 px overlap with b.
  EXPECT_EQ(a, QRect(MulDiv(3, 6, 4), MulDiv(5, 13, 8), MulDiv(10, 6, 4) - MulDiv(3, 6, 4),
                     MulDiv(14, 13, 8) - MulDiv(5, 13, 8)));
  EXPECT_EQ(a.left() + a.width(), b.left());
  EXPECT_EQ(a.top() + a.height(), b.top());
}

TEST(DialogTemplateTest, ControlsAreMadeByKindAtTheirConvertedRectangles) {
  Dialog dialog(sampleTemplate(), "CSampleDlg");
  EXPECT_EQ(dialog.templateId(), 5001);
  EXPECT_EQ(dialog.className(), "CSampleDlg");
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  const QSize base = dialog.baseUnits();
  // The dialog's own size is cx and cy of the template, mapped with the same base units as its
  // controls.
  EXPECT_EQ(dialog.size(), mapDialogSize(QSize(200, 120), base));

  EXPECT_NE(dialog.control<QPushButton>(IDOK), nullptr);
  EXPECT_NE(dialog.control<QLineEdit>(1001), nullptr);
  EXPECT_NE(dialog.control<QRadioButton>(1002), nullptr);
  EXPECT_NE(dialog.control<QLabel>(1004), nullptr);
  EXPECT_NE(dialog.control<QCheckBox>(1020), nullptr);
  EXPECT_NE(dialog.control<QGroupBox>(1030), nullptr);
  // An id with no control gives nullptr rather than failing.
  EXPECT_EQ(dialog.control(9999), nullptr);

  const ControlInfo edit = inspectControl(dialog.control(1001));
  EXPECT_EQ(edit.id, 1001);
  EXPECT_EQ(edit.text, L"abc");
  EXPECT_EQ(edit.rect, mapDialogRect(QRect(10, 10, 100, 14), base));
  EXPECT_TRUE(edit.visible);
  EXPECT_TRUE(edit.enabled);

  const ControlInfo cancel = inspectControl(dialog.control(IDCANCEL));
  EXPECT_FALSE(cancel.visible);
  EXPECT_FALSE(inspectControl(dialog.control(1020)).enabled);
  EXPECT_EQ(dialog.itemText(1030), L"请选择：");
  // A Custom control still answers itemText with its template text.
  EXPECT_EQ(dialog.itemText(1040), L"自定义");
}

TEST(DialogTemplateTest, RadioGroupsFollowTheGroupMarks) {
  Dialog dialog(sampleTemplate());
  // -1 means no radio of the group is checked.
  EXPECT_EQ(dialog.radioValue(1002), -1);
  // Index 2 counts only radios, so it reaches 1005 past the static.
  dialog.setRadioValue(1002, 2);
  EXPECT_TRUE(dialog.isChecked(1005));
  EXPECT_EQ(dialog.radioValue(1002), 2);
  // The second group is separate: checking in it keeps the first group's value.
  dialog.setChecked(1011, true);
  // 1011 is the second radio after the group mark on 1010, so the group's value is 1.
  EXPECT_EQ(dialog.radioValue(1010), 1);
  EXPECT_EQ(dialog.radioValue(1002), 2);
  // A click checks one radio of a group and clears the others.
  dialog.control<QRadioButton>(1003)->click();
  EXPECT_EQ(dialog.radioValue(1002), 1);
  EXPECT_FALSE(dialog.isChecked(1005));
  // A radio made at run time joins the group.
  auto* added = new QRadioButton(QStringLiteral("四"), &dialog);
  dialog.addToRadioGroup(1002, added);
  added->click();
  // The added radio takes the next index after the three template radios.
  EXPECT_EQ(dialog.radioValue(1002), 3);
  dialog.setRadioValue(1002, -1);
  EXPECT_EQ(dialog.radioValue(1002), -1);
}

TEST(DialogTemplateTest, SubclassedControlTakesThePlaceOfTheTemplateControl) {
  Dialog dialog(sampleTemplate());
  const QRect rect = dialog.control(1040)->geometry();
  auto* own = new QPushButton;
  // The replacement takes the template control's geometry, text and parent, and from then on is
  // what control() returns for that id.
  ASSERT_TRUE(dialog.subclassControl(1040, own));
  EXPECT_EQ(dialog.control(1040), own);
  EXPECT_EQ(own->geometry(), rect);
  EXPECT_EQ(own->text(), QStringLiteral("自定义"));
  EXPECT_EQ(own->parentWidget(), &dialog);
  EXPECT_FALSE(dialog.subclassControl(4242, new QPushButton(&dialog)));
  // Its clicks reach the dialog's commands.
  int clicks = 0;
  dialog.onCommand(1040, [&] { ++clicks; });
  own->click();
  EXPECT_EQ(clicks, 1);
}

TEST(DialogTemplateTest, CommandsAndMessagesReachTheDialog) {
  Dialog dialog(sampleTemplate());
  std::vector<int> commands;
  dialog.onCommand(IDOK, [&] { commands.push_back(IDOK); });
  // With EN_CHANGE given, the handler runs on the edit's text change from setItemText, not on a
  // click.
  dialog.onCommand(1001, [&] { commands.push_back(1001); }, EN_CHANGE);
  dialog.control<QPushButton>(IDOK)->click();
  dialog.setItemText(1001, L"xyz");
  EXPECT_EQ(commands, (std::vector<int>{IDOK, 1001}));

  dialog.onMessage(0x4BA, [](WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + 2 * l); });
  // The handler gets w = 3 and l = 4, so it returns 3 + 2*4 = 11. A message with no handler, or a
  // null target, gives 0.
  EXPECT_EQ(sendMessage(&dialog, 0x4BA, 3, 4), 11);
  EXPECT_EQ(sendMessage(&dialog, 0x4BB, 3, 4), 0);
  EXPECT_EQ(sendMessage(nullptr, 0x4BA), 0);

  // Without a handler IDCANCEL ends the dialog with IDCANCEL.
  dialog.show();
  dialog.control<QPushButton>(IDCANCEL)->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), IDCANCEL);
}

TEST(DialogTemplateTest, InitDialogRunsOnceBeforeTheFirstShow) {
  struct Counting : Dialog {
    using Dialog::Dialog;
    int runs = 0;
    void initDialog() override {
      ++runs;
      setItemText(1001, L"from init");
    }
  } dialog(sampleTemplate());
  dialog.show();
  dialog.hide();
  dialog.show();
  // initDialog runs on the first show only, so the second show leaves runs at 1 and keeps the text
  // it set.
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_EQ(dialog.itemText(1001), L"from init");
  dialog.hide();
}
