/*
 * Tests which entries the open queue accepts, the notice shown when one is refused,
 * first-in-first-out popping, one download per package, and starting or restarting workers. Opens
 * are read from platform::base's record list. The last two tests check that package folder names
 * are single path components and distinct for every pair.
 */
#include "client/partdesk/core/app_task_pool.h"

#include <map>

#include "client/partdesk/core/open_app.h"
#include "client/partdesk/tests/partdesk_fixture.h"
#include "platform/base/process.h"

namespace {

using namespace pdtest;
using TaskPoolTest = ClientFixture;

// All viewer fields are filled, so the queue accepts this entry.
AppEntry viewerEntry(const std::wstring& id) {
  AppEntry e;
  e.appId = id;
  e.name = L"name " + id;
  e.viewerName = L"Viewer";
  e.viewerPath = L"viewer.zip";
  e.viewerVersion = L"1.0";
  return e;
}

// Only a link and a name are set, and no viewer data.
AppEntry linkEntry(const std::wstring& link) {
  AppEntry e;
  e.name = L"tool";
  e.link = link;
  return e;
}

// Entries with no viewer path or no link are refused with -1. Each refusal shows one info notice;
// accepted entries show none.
TEST_F(TaskPoolTest, QueueTakesOnlyEntriesThatCanBeOpened) {
  AppTaskPool pool;
  AppEntry cached = viewerEntry(L"C1");
  cached.viewerPath.clear();  // as from the cached list
  AppEntry nameOnly;
  nameOnly.viewerName = L"Viewer";
  struct Case {
    AppEntry entry;
    int result;
  } cases[] = {
      {AppEntry{}, -1}, {cached, -1}, {nameOnly, -1},
      {viewerEntry(L"A1"), 0}, {linkEntry(L"C:\\tools\\x.exe"), 0},
  };
  // Refusals are counted so that the number of notices can be checked against them.
  int refused = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(pool.QueueOpen(c.entry), c.result);
    refused += c.result != 0;
  }
  const auto shown = noticesShown();
  ASSERT_EQ(shown.size(), static_cast<size_t>(refused));
  for (const auto& n : shown) {
    EXPECT_EQ(n.first, kNoticeInfo);
    EXPECT_EQ(n.second, L"获取阅读器版本信息失败，无法处理应用打开请求");
  }
  AppEntry out;
  ASSERT_TRUE(pool.PopOpen(out));
  EXPECT_EQ(out.appId, L"A1");  // first in, first out
  ASSERT_TRUE(pool.PopOpen(out));
  EXPECT_EQ(out.link, L"C:\\tools\\x.exe");
  EXPECT_FALSE(pool.PopOpen(out));

  pool.QueueOpen(viewerEntry(L"A2"));
  // A second BeginDownload for the same package fails while the first is still marked. Clear
  // empties both the queue and the download marks.
  EXPECT_TRUE(pool.BeginDownload(L"viewer.zip", L"Viewer"));
  EXPECT_FALSE(pool.BeginDownload(L"viewer.zip", L"Viewer"));  // one downloader per package
  pool.Clear();
  EXPECT_EQ(pool.QueuedCount(), 0u);
  EXPECT_FALSE(pool.IsDownloading(L"viewer.zip"));
}

// A count of 0 starts no worker and returns 0. After 300 ms both entries are still queued.
TEST_F(TaskPoolTest, WithNoWorkerNothingIsOpened) {
  AppTaskPool pool;
  EXPECT_EQ(pool.StartWorkers(0), 0);
  pool.QueueOpen(linkEntry(L"C:\\a.exe"));
  pool.QueueOpen(linkEntry(L"C:\\a.exe"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(pool.QueuedCount(), 2u);
  EXPECT_FALSE(pool.AreWorkersRunning());
  EXPECT_EQ(pool.StartWorkers(-3), 0);  // a negative count starts none either
  EXPECT_FALSE(pool.AreWorkersRunning());
}

TEST_F(TaskPoolTest, WorkersOpenEveryQueuedCopyAndALinkBeforeViewerData) {
  // The variable is set only for this test's scope. The records are cleared first so that the
  // counts below start at zero.
  kvxtest::ScopedEnv recordOnly("KVX_SHELL_RECORD_ONLY", "1");
  platform::base::clearShellOpenRecords();
  AppTaskPool pool;
  ASSERT_EQ(pool.StartWorkers(3), 0);
  EXPECT_TRUE(pool.AreWorkersRunning());
  AppEntry both = viewerEntry(L"A1");
  both.link = L"C:\\tools\\both.exe";
  pool.QueueOpen(linkEntry(L"C:\\tools\\twice.exe"));
  pool.QueueOpen(linkEntry(L"C:\\tools\\twice.exe"));  // the same row clicked twice
  pool.QueueOpen(both);
  // waitFor gives up after 30 s. Three records mean that both copies of the same link were opened,
  // not merged into one.
  ASSERT_TRUE(waitFor([] { return platform::base::shellOpenRecords().size() == 3; }));
  int twice = 0, viaLink = 0;
  for (const auto& r : platform::base::shellOpenRecords()) {
    twice += r.file == L"C:\\tools\\twice.exe";
    viaLink += r.file == L"C:\\tools\\both.exe";
    EXPECT_EQ(r.parameters, L"");
  }
  EXPECT_EQ(twice, 2);
  EXPECT_EQ(viaLink, 1);
  // An entry with both a link and viewer data is opened through its link, so no download-begin
  // message is posted.
  EXPECT_EQ(window.count(WM_CLIENT_DOWNLOADBEGIN), 0u);  // no viewer involved

  // A restart replaces the workers; the old ones leave.
  ASSERT_EQ(pool.StartWorkers(1), 0);
  pool.QueueOpen(linkEntry(L"C:\\tools\\after.exe"));
  ASSERT_TRUE(waitFor([] { return platform::base::shellOpenRecords().size() == 4; }));
}

// Dots inside a name are allowed. Empty, ".", "..", either slash, a drive colon and a line break
// are all refused.
TEST(SinglePathComponent, AcceptsOnlyOneComponent) {
  for (const wchar_t* good : {L"A1", L"..a", L"a..b", L"零件 1.0", L"viewer.zip"})
    EXPECT_TRUE(IsSinglePathComponent(good)) << good;
  for (const wchar_t* bad : {L"", L".", L"..", L"a\\b", L"a/b", L"C:x", L"..\\x", L"a\nb"})
    EXPECT_FALSE(IsSinglePathComponent(bad));
}

// Different pairs of viewer name and version never name one package folder,
// whatever characters they hold; each name is one path component.
TEST(PackageFolderName, DifferentPairsGetDifferentFolders) {
  // Several pairs would collide if joined with "@" alone: ("a@b","c") and ("a","b@c") would both
  // give "a@b@c". Pairs holding "%" and "%40" test the same for text that looks escaped.
  const std::pair<const wchar_t*, const wchar_t*> pairs[] = {
      {L"V", L"10"},        {L"V1", L"0"},     {L"Viewer", L"1.0"}, {L"Viewer1", L".0"}, {L"a@b", L"c"},
      {L"a", L"b@c"},       {L"a%40b", L"c"},  {L"a", L"b%40c"},    {L"a%", L"40b@c"},   {L"a@", L"b"},
      {L"a", L"@b"},        {L"%", L"%"},      {L"%25", L""},       {L"", L"%25"},       {L"零件", L"1.0"}};
  // emplace fails when a folder name was already made, and the message then names both pairs.
  std::map<std::wstring, std::wstring> seen;  // folder name -> the pair that made it
  for (const auto& [name, version] : pairs) {
    AppEntry entry;
    entry.viewerName = name;
    entry.viewerVersion = version;
    const std::wstring folder = PackageFolderName(entry);
    const std::wstring pair = std::wstring(name) + L" | " + version;
    EXPECT_TRUE(IsSinglePathComponent(folder)) << folder;
    const auto [it, added] = seen.emplace(folder, pair);
    EXPECT_TRUE(added) << pair << " and " << it->second << " share " << folder;
  }
  AppEntry plain;
  plain.viewerName = L"Viewer";
  plain.viewerVersion = L"1.0";
  EXPECT_EQ(PackageFolderName(plain), L"Viewer@1.0");
}

}  // namespace
