/*
 * Checks Character_transform in both directions on a machine whose ANSI code page is 936, and
 * checks that is_no_error() reports null input, characters with no narrow form and invalid bytes.
 */
#include <gtest/gtest.h>

#include "platform/outside/textcodec/textcodec.h"

TEST(CharacterTransform, ConvertsBothWaysInTheAnsiCodePage) {
  // Later expectations pass 0 for the ANSI code page, so they hold only where that page is 936.
  EXPECT_EQ(Character_transform::get_current_acp(), 936u);
  Character_transform toAnsi(L"零件 A", 0);
  ASSERT_TRUE(toAnsi.is_no_error());
  EXPECT_STREQ(toAnsi.get_ansi(), "\xC1\xE3\xBC\xFE A");
  EXPECT_STREQ(toAnsi.get_wide(), L"零件 A");

  Character_transform toWide("\xC1\xE3\xBC\xFE A", Character_transform::get_current_acp());
  ASSERT_TRUE(toWide.is_no_error());
  EXPECT_STREQ(toWide.get_wide(), L"零件 A");
  toWide.destroy();
  EXPECT_STREQ(toWide.get_wide(), L"");
  EXPECT_STREQ(toWide.get_ansi(), "");
}

TEST(CharacterTransform, ReportsTextThatTheCodePageCannotCarry) {
  EXPECT_FALSE(Character_transform(L"\U0001F600", 0).is_no_error());
  // This fails through the round-trip comparison in the narrow constructor, not while decoding.
  EXPECT_FALSE(Character_transform("\xFF\xFF", 936).is_no_error());
  EXPECT_FALSE(Character_transform(static_cast<const wchar_t*>(nullptr), 0).is_no_error());
  EXPECT_FALSE(Character_transform(static_cast<const char*>(nullptr), 0).is_no_error());
  EXPECT_TRUE(Character_transform(L"", 0).is_no_error());
  // UTF-8 as an explicit code page.
  Character_transform utf8(L"件", 65001);
  EXPECT_TRUE(utf8.is_no_error());
  EXPECT_STREQ(utf8.get_ansi(), "\xE4\xBB\xB6");
}
