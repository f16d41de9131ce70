#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pb = platform::base;

namespace {

// The element names of the settings files and their GBK bytes.
struct GbkCase {
  const wchar_t* wide;
  const char* gbk;
};
const GbkCase kGbkCases[] = {
    {L"方式1", "\xB7\xBD\xCA\xBD" "1"},
    {L"零件名称", "\xC1\xE3\xBC\xFE\xC3\xFB\xB3\xC6"},
    {L"标准代号", "\xB1\xEA\xD7\xBC\xB4\xFA\xBA\xC5"},
    {L"plain ASCII", "plain ASCII"},
    {L"€", "\x80"},  // code page 936 maps 0x80 to the euro sign
};

TEST(Text, GbkRoundTripOfSettingsElementNames) {
  for (const auto& c : kGbkCases) {
    SCOPED_TRACE(pb::wideToUtf8(c.wide));
    bool usedDefault = true;
    EXPECT_EQ(pb::fromWide(c.wide, pb::CP_ACP_, &usedDefault), c.gbk);
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(pb::wideToGbk(c.wide), c.gbk);
    EXPECT_EQ(pb::gbkToWide(c.gbk), c.wide);
    EXPECT_EQ(pb::toWide(c.gbk, pb::CP_GBK), c.wide);
    EXPECT_EQ(pb::utf8ToWide(pb::wideToUtf8(c.wide)), c.wide);
    EXPECT_EQ(pb::utf8ToGbk(pb::gbkToUtf8(c.gbk)), c.gbk);
  }
  EXPECT_EQ(pb::ansiCodePage(), 936u);
}

TEST(Text, UnmappableAndUndecodableBecomeQuestionMarks) {
  bool usedDefault = false;
  EXPECT_EQ(pb::fromWide(L"a\u0E01b", pb::CP_ACP_, &usedDefault), "a?b");  // Thai: not in GBK
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(pb::fromWide(L"x\U0001F600", pb::CP_GBK), "x?");
  EXPECT_EQ(pb::fromWide(std::wstring(1, static_cast<wchar_t>(0xD800)), pb::CP_UTF8_), "?");

  struct Case {
    std::string bytes;
    unsigned codePage;
    std::wstring expected;
  };
  const Case cases[] = {
      {"\x81\x30" "A", pb::CP_GBK, L"?0A"},       // lead byte with a bad trail byte
      {"ab\xB7", pb::CP_GBK, L"ab?"},             // lead byte cut at the end
      {"\xFF" "x", pb::CP_GBK, L"?x"},            // not a GBK byte
      {"a\xFF" "b", pb::CP_UTF8_, L"a?b"},
      {"\xE6\x96", pb::CP_UTF8_, L"?"},           // cut UTF-8 sequence
      {std::string("a\0b", 3), pb::CP_GBK, std::wstring(L"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pb::toWide(c.bytes, c.codePage), c.expected) << c.bytes;
  }
  EXPECT_EQ(pb::toWide("", pb::CP_GBK), L"");
  EXPECT_EQ(pb::fromWide(L""), "");
}

TEST(Text, ConversionsAgreeAcrossThreads) {
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; ++i) {
        const auto& c = kGbkCases[(i + t) % 3];
        if (pb::wideToGbk(c.wide) != c.gbk || pb::gbkToWide(c.gbk) != c.wide ||
            pb::toWide("\x81\x30", pb::CP_GBK) != L"?0") {
          ++failures[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(Text, Utf16KeepsSurrogatePairs) {
  std::wstring wide = L"方\U0001F600z";
  std::u16string utf16 = pb::wideToUtf16(wide);
  EXPECT_EQ(utf16, (std::u16string{u'\u65B9', 0xD83D, 0xDE00, u'z'}));
  EXPECT_EQ(pb::utf16ToWide(utf16), wide);
}

// A C string from an export may be null: it reads as empty, and a real
// one converts as its string_view would.
TEST(Text, CStringFormsReadNullAsEmpty) {
  EXPECT_EQ(pb::gbkToWide(static_cast<const char*>(nullptr)), L"");
  EXPECT_EQ(pb::utf8ToWide(static_cast<const char*>(nullptr)), L"");
  EXPECT_EQ(pb::gbkToUtf8(static_cast<const char*>(nullptr)), "");
  for (const auto& c : kGbkCases) {
    EXPECT_EQ(pb::gbkToWide(c.gbk), c.wide);
    EXPECT_EQ(pb::gbkToUtf8(c.gbk), pb::wideToUtf8(c.wide));
  }
  const std::string utf8 = pb::wideToUtf8(L"零件名称");
  EXPECT_EQ(pb::utf8ToWide(utf8.c_str()), L"零件名称");
}

// The new[] owner frees once, hands its buffer on intact, and a copy keeps
// the whole text with its terminator (an embedded '\0' included).
TEST(Text, NewTextOwnsAndHandsOnItsBuffer) {
  pb::NewText<char> none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.view(), "");
  EXPECT_EQ(pb::NewText<wchar_t>(nullptr).view(), L"");

  pb::NewText<char> narrow = pb::newTextCopy(std::string_view("\xC1\xE3\xBC\xFE"));
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow.view(), "\xC1\xE3\xBC\xFE");
  EXPECT_EQ(narrow.get()[4], '\0');

  const std::string withNul("a\0b", 3);
  pb::NewText<char> nul = pb::newTextCopy(withNul);
  EXPECT_EQ(std::string(nul.get(), 4), std::string("a\0b\0", 4));

  pb::NewText<wchar_t> wide = pb::newTextCopy(std::wstring_view(L"方式1"));
  EXPECT_EQ(wide.view(), L"方式1");
  wchar_t* handed = wide.release();
  EXPECT_FALSE(wide);
  pb::NewText<wchar_t> adopted(handed);  // the receiver's side frees it
  EXPECT_EQ(adopted.view(), L"方式1");
  EXPECT_EQ(pb::newTextCopy(std::wstring_view()).view(), L"");
}

TEST(Text, LeadBytesAndCaseInsensitiveCompare) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(pb::isGbkLeadByte(static_cast<unsigned char>(c)), c >= 0x81 && c <= 0xFE) << c;
  }
  EXPECT_EQ(pb::compareNoCase(L"Server_Info", L"SERVER_info"), 0);
  EXPECT_EQ(pb::compareNoCase(L"ÄÖÜ", L"äöü"), 0);
  EXPECT_EQ(pb::compareNoCase(L"零件", L"零件"), 0);
  EXPECT_LT(pb::compareNoCase(L"apple", L"Banana"), 0);
  EXPECT_GT(pb::compareNoCase(L"b", L"A"), 0);
  EXPECT_LT(pb::compareNoCase(L"abc", L"ABCD"), 0);
  EXPECT_NE(pb::compareNoCase(L"a", L"b"), 0);
}

}  // namespace
