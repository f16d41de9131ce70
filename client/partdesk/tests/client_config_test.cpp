/*
 * Checks how the client settings are loaded, saved and read back, using a fixture that points the
 * program folder at a temporary folder. It covers the defaults when no file exists, the limits
 * applied to values read from a file, and which section each saved key is written under. It also
 * checks the exact bytes of the two request documents.
 */
#include "client/partdesk/core/client_config.h"
#include "client/partdesk/core/app_list.h"

#include "client/partdesk/tests/partdesk_fixture.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace {

using namespace pdtest;
using ClientConfigTest = ClientFixture;

// With no settings file, loading still succeeds and does not create the file, so every value keeps
// its default.
TEST_F(ClientConfigTest, WithoutAFileEveryValueKeepsItsDefault) {
  ASSERT_TRUE(LoadClientConfig());
  EXPECT_FALSE(fs::exists(dir.path() / "config_info.ini"));
  // win() puts "C:" in front of the path and turns forward slashes into backslashes, so this
  // expects the program folder that SetUp gave, followed by the file name.
  EXPECT_EQ(ClientConfigPath(), win(dir.path()) + L"\\config_info.ini");
  EXPECT_EQ(TheClientConfig().port.load(), 80);
  EXPECT_EQ(TheClientConfig().workerCount.load(), 5);
  EXPECT_EQ(GetClientName(), L"partdesk");
  EXPECT_EQ(GetClientVersion(), L"V1.0.3");
  EXPECT_EQ(GetClientDate(), L"2013年4月11日");
  EXPECT_FALSE(GetServerIp().empty());
}

TEST_F(ClientConfigTest, ReadsTheFileWithItsLimits) {
  // A 200-character address goes past the 127-character limit that is checked below.
  const std::string longIp(200, 'a');
  // The file is written as raw bytes with CRLF line ends, and the name is converted to GBK first,
  // so loading is expected to turn GBK back into wide text.
  writeFile(dir.path() / "config_info.ini",
            "[server_info]\r\nip=" + longIp + "\r\nport=70000\r\nthread_count=3\r\n"
            "[client_info]\r\nname=" + platform::base::wideToGbk(L"零件库") +
            "\r\ntelphone=123\r\nQQ=456\r\nemail=a@b\r\nversion=V2\r\ndate=d\r\n");
  ASSERT_TRUE(LoadClientConfig());
  EXPECT_EQ(GetServerIp(), std::wstring(127, L'a'));        // cut to 127 characters
  // 70000 − 65536 = 4464.
  EXPECT_EQ(TheClientConfig().port.load(), 4464);           // the low 16 bits of 70000
  EXPECT_EQ(TheClientConfig().workerCount.load(), 3);
  EXPECT_EQ(GetClientName(), L"零件库");
  EXPECT_EQ(GetClientTelephone(), L"123");
  EXPECT_EQ(GetClientQQ(), L"456");
  EXPECT_EQ(GetClientEmail(), L"a@b");
  EXPECT_EQ(GetClientVersion(), L"V2");
  EXPECT_EQ(GetClientDate(), L"d");
}

// Saving writes each value into config_info.ini in the program folder, which is then read back key
// by key with the profile reader.
TEST_F(ClientConfigTest, SavedWorkerCountGoesUnderClientInfoOnly) {
  SetServerIp(L"10.1.2.3");
  TheClientConfig().port = 8081;
  TheClientConfig().workerCount = 9;
  ASSERT_TRUE(SaveClientConfig());
  const std::wstring file = ClientConfigPath();
  namespace pb = platform::base;
  EXPECT_EQ(pb::getProfileString(L"server_info", L"ip", L"", file), L"10.1.2.3");
  EXPECT_EQ(pb::getProfileString(L"server_info", L"port", L"", file), L"8081");
  // The worker count is written under [client_info].
  EXPECT_EQ(pb::getProfileString(L"client_info", L"thread_count", L"", file), L"9");
  // The "none" default coming back shows that [server_info] gets no thread_count key at all.
  EXPECT_EQ(pb::getProfileString(L"server_info", L"thread_count", L"none", file), L"none");
  EXPECT_EQ(pb::getProfileString(L"client_info", L"date", L"", file), L"2013年4月11日");

  // Resetting first makes sure the values below come from the file and not from memory.
  ResetClientConfig();
  ASSERT_TRUE(LoadClientConfig());
  EXPECT_EQ(GetServerIp(), L"10.1.2.3");
  EXPECT_EQ(TheClientConfig().port.load(), 8081);
  // thread_count was saved only under [client_info], so after this reload the default of 5 comes
  // back in place of the 9 that was saved.
  EXPECT_EQ(TheClientConfig().workerCount.load(), 5);  // [server_info] has none

  // A null address is expected to clear the stored address to an empty string.
  SetServerIp(nullptr);
  EXPECT_EQ(GetServerIp(), L"");
}

// Compared byte for byte, including the four tabs and two spaces before the "=" of RequestId, so
// any change to spacing or quoting in the envelope fails this test.
TEST(RequestEnvelope, DocumentsOfOperations2000And2002ByteForByte) {
  EXPECT_EQ(MakeAppListRequest(),
            "<?xml version=\"1.0\" encoding=\"gb2312\" ?><Request><SvcId>4</SvcId><Type>xml"
            "</Type><Data RequestId\t\t\t\t  =\"2000\"><App appId=\"0\" /></Data></Request>");
  EXPECT_EQ(MakeViewerInfoRequest(),
            "<?xml version=\"1.0\" encoding=\"gb2312\" ?><Request><SvcId>4</SvcId><Type>xml"
            "</Type><Data RequestId\t\t\t\t  =\"2002\"></Data></Request>");
}

}  // namespace
