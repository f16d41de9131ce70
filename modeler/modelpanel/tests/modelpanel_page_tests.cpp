// The page handler class on a property-manager page of the simulated
// SolidWorks: each control wrapper sets and reads its control through the
// interface of its kind, sees what the user did, and releases both of the
// control's interfaces when it goes; the handler lets its wrappers go when
// the page closes.
#include <gtest/gtest.h>

#include <functional>

#include "modeler/modelpanel/AddinPMPage.h"
#include "modeler/modelpanel/tests/modelpanel_test_util.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks_pmpage.h"
#include "platform/com/bstr.h"

using namespace modelpanel;
using namespace modelpanel_test;
namespace pc = platform::com;

namespace {

class PageTest : public AddinFixture {
 protected:
  void SetUp() override {
    AddinFixture::SetUp();
    handler_ = pc::make<CAddinPMPage>();
    auto pages = pc::ComPtr<pc::IDispatch>(application()).as<sw::ISldWorksPages>();
    ASSERT_TRUE(pages);
    int32_t errors = -1;
    pc::ComPtr<pc::IDispatch> made;
    pages->CreatePropertyManagerPage(pc::Bstr(L"Model").get(), 0, static_cast<sw::IPropertyManagerPage2Handler*>(
                                                                       handler_.get()),
                                     &errors, made.put());
    ASSERT_EQ(errors, sw::kPageCreated);
    page_ = made.as<sw::IPropertyManagerPage2>();
    ASSERT_TRUE(page_);
  }
  void TearDown() override {
    page_ = nullptr;
    handler_ = nullptr;
    AddinFixture::TearDown();
  }

  pc::ComPtr<CAddinPMPage> handler_;
  pc::ComPtr<sw::IPropertyManagerPage2> page_;
};

}  // namespace

TEST_F(PageTest, EachWrapperDrivesItsKindOfControlAndSeesTheUsersChange) {
  auto* text = handler_->AddControl<CSwTextbox>(page_.get(), 1, L"Mark", L"tip");
  auto* check = handler_->AddControl<CSwCheckbox>(page_.get(), 2, L"Chamfer", L"");
  auto* first = handler_->AddControl<CSwOption>(page_.get(), 3, L"Metric", L"");
  auto* second = handler_->AddControl<CSwOption>(page_.get(), 4, L"Inch", L"");
  auto* list = handler_->AddControl<CSwListbox>(page_.get(), 5, L"Size", L"");
  auto* number = handler_->AddControl<CSwNumberbox>(page_.get(), 6, L"Length", L"");
  auto* combo = handler_->AddControl<CSwCombobox>(page_.get(), 7, L"Grade", L"");
  auto* picks = handler_->AddControl<CSwSelectionbox>(page_.get(), 8, L"Faces", L"");
  ASSERT_TRUE(text && check && first && second && list && number && combo && picks);
  // An id in use is refused.
  EXPECT_FALSE(handler_->AddControl<CSwTextbox>(page_.get(), 1, L"Again", L""));
  int32_t shown = -1;
  page_->Show(&shown);
  sw::PropertyManager user(model());
  ASSERT_TRUE(user.shown());
  EXPECT_EQ(user.title(), L"Model");

  struct Case {
    int32_t id;
    std::function<void()> addinSets;
    const wchar_t* shownAfterSet;
    std::function<bool()> userActs;
    std::function<std::wstring()> addinReads;
    const wchar_t* readAfterUser;
  };
  const Case cases[] = {
      {1, [&] { text->SetText(L"M8"); }, L"M8", [&] { return user.type(1, L"M10"); }, [&] { return text->GetText(); },
       L"M10"},
      {2, [&] { check->SetChecked(true); }, L"1", [&] { return user.check(2, false); },
       [&] { return std::wstring(check->IsChecked() ? L"1" : L"0"); }, L"0"},
      // The options are one group: picking the second clears the first.
      {3, [&] { first->SetChecked(true); }, L"1", [&] { return user.pickOption(4); },
       [&] { return std::wstring(first->IsChecked() ? L"1" : L"0") + (second->IsChecked() ? L"1" : L"0"); },
       L"01"},
      {5, [&] {
         list->AddItems({L"M6", L"M8", L"M10"});
         list->SetCurrentSelection(1);
       }, L"1",
       [&] { return user.selectItem(5, 2); },
       [&] { return std::to_wstring(list->GetCurrentSelection()) + L" " + list->GetItemText(2); }, L"2 M10"},
      // A value outside the range is refused and the box keeps its value.
      {6, [&] {
         number->SetRange(0, 100, 1);
         number->SetValue(30);
         EXPECT_FALSE(number->SetValue(150));
       }, L"30",
       [&] { return user.setNumber(6, 45); }, [&] { return std::to_wstring(number->GetValue()); }, L"45.000000"},
      {7, [&] {
         combo->AddItems({L"4.8", L"8.8"});
         combo->SetCurrentSelection(0);
       }, L"4.8",
       [&] { return user.selectItem(7, 1); },
       [&] { return std::to_wstring(combo->GetCurrentSelection()) + L" " + combo->GetEditText(); }, L"1 8.8"},
      {8, [&] { picks->SetSelectionFilters({2, 1}); }, L"0", [&] { return user.selectEntities(8, 3); },
       [&] { return std::to_wstring(picks->GetItemCount()); }, L"3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(handler_->GetControl(c.id));
    EXPECT_EQ(handler_->GetControl(c.id)->GetID(), c.id);
    c.addinSets();
    EXPECT_EQ(user.value(c.id), c.shownAfterSet);
    ASSERT_TRUE(c.userActs());
    EXPECT_EQ(c.addinReads(), c.readAfterUser);
    // The wrapper holds two references: the control's general interface
    // and its kind's.
    EXPECT_EQ(user.outsideReferences(c.id), 2);
  }
  // A disabled control takes no user action.
  text->SetEnabled(false);
  EXPECT_FALSE(text->IsEnabled());
  EXPECT_FALSE(user.type(1, L"M12"));
  EXPECT_EQ(text->GetText(), L"M10");

  // Closing the page lets every wrapper go, and with it every reference.
  ASSERT_EQ(page_->Close(pc::VARIANT_TRUE), pc::S_OK);
  EXPECT_FALSE(user.shown());
  EXPECT_EQ(handler_->ControlCount(), 0u);
  for (int32_t id : user.controls()) EXPECT_EQ(user.outsideReferences(id), 0) << id;
}

TEST_F(PageTest, WrapperOfAnotherKindIsInvalidAndStillReleasesWhatItHeld) {
  pc::ComPtr<pc::IDispatch> control;
  page_->AddControl(9, sw::kControlCheckbox, pc::Bstr(L"Chamfer").get(), 1, 3, pc::Bstr(L"").get(), control.put());
  ASSERT_TRUE(control);
  sw::PropertyManager user(model());
  EXPECT_EQ(user.outsideReferences(9), 1);
  {
    CSwTextbox wrong(control.get());
    EXPECT_FALSE(wrong.IsValid());
    EXPECT_EQ(wrong.GetText(), L"");
    EXPECT_EQ(wrong.GetID(), 9);  // the general interface is there
    EXPECT_EQ(user.outsideReferences(9), 2);
    CSwCheckbox right(control.get());
    EXPECT_TRUE(right.IsValid());
    EXPECT_EQ(user.outsideReferences(9), 4);
  }
  EXPECT_EQ(user.outsideReferences(9), 1);
}
