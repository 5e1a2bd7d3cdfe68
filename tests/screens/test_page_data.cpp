#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/HArchive.h"
#include "model/tax/HTaxGroup.h"
#include "screens/HPageData.h"
#include "screens/HReportCriteria.h"
#include "screens/PageRegistry.h"

namespace {

// Counts its living objects, to show who deletes what.
int g_liveNotes = 0;
class Note : public ISerializable {
 public:
  Note() { ++g_liveNotes; }
  ~Note() override { --g_liveNotes; }
};

// Records the messages it receives, in a log shared by several pages.
class RecordingPage : public IPageMessageHandler {
 public:
  RecordingPage(int id, std::vector<std::pair<int, int>>& log) : m_id(id), m_log(log) {}
  int processMessage(int code, std::intptr_t arg) override {
    m_log.push_back({m_id, code});
    EXPECT_EQ(arg, 0);
    if (code == PageMsgFileLoaded) {
      // The new, empty page data is in place when the pages hear of it.
      EXPECT_TRUE(GetPageData()->GetObjects().empty());
    }
    if (m_onMessage) m_onMessage();
    return 0;
  }
  std::function<void()> m_onMessage;

 private:
  int m_id;
  std::vector<std::pair<int, int>>& m_log;
};

TEST(PageData, FactoryMakesEmptyPageDataOnly) {
  ASSERT_TRUE(HPageData::RegisterClass());
  std::unique_ptr<ISerializable> made(HClassFactory::CreateByName("HPageData"));
  auto* page = dynamic_cast<HPageData*>(made.get());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->GetObjects().empty());
  EXPECT_EQ(page->GetClassName(), "HPageData");
  EXPECT_EQ(page->GetClassInfo().GetVersion(), 1);
  // The page data owns its objects, so there is no copy of one.
  EXPECT_EQ(HPageData::Create(page), nullptr);
}

TEST(PageData, OwnsItsObjects) {
  {
    HPageData data;
    Note* first = new Note;
    data.SetObject(2, first);
    EXPECT_EQ(data.GetObject(2), first);
    data.SetObject(2, first);  // the same object again: kept
    EXPECT_EQ(g_liveNotes, 1);
    data.SetObject(2, new Note);  // replaces and deletes the first
    EXPECT_EQ(g_liveNotes, 1);

    // An object moves when it is stored under another key.
    Note* moving = static_cast<Note*>(data.GetObject(2));
    data.SetObject(4, moving);
    EXPECT_FALSE(data.HasObject(2));
    EXPECT_EQ(data.GetObject(4), moving);

    data.SetObject(7, nullptr);
    EXPECT_TRUE(data.HasObject(7));
    EXPECT_EQ(data.GetObject(7), nullptr);
    EXPECT_EQ(data.GetObject(8), nullptr);

    std::unique_ptr<ISerializable> taken(data.DetachObject(4));
    EXPECT_EQ(taken.get(), moving);
    EXPECT_EQ(data.DetachObject(4), nullptr);
    data.SetObject(1, new Note);
    EXPECT_EQ(g_liveNotes, 2);
  }
  // The page data deleted its own object; the detached one is the caller's.
  EXPECT_EQ(g_liveNotes, 0);
}

TEST(PageData, ArchiveRoundTrip) {
  ASSERT_TRUE(HPageData::RegisterClass());
  ASSERT_TRUE(HTaxGroup::RegisterClass());
  HPageData original;
  original.SetObject(2, new HTaxGroup);
  original.SetObject(5, nullptr);
  HMemoryArchiveWriter writer;
  ASSERT_TRUE(writer.WriteArchive(&original, 0));

  HMemoryArchiveReader reader(writer.GetBytes());
  std::unique_ptr<ISerializable> root(reader.ReadArchive());
  auto* read = dynamic_cast<HPageData*>(root.get());
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetObjects().size(), 2u);
  EXPECT_NE(dynamic_cast<HTaxGroup*>(read->GetObject(2)), nullptr);
  EXPECT_TRUE(read->HasObject(5));
  EXPECT_EQ(read->GetObject(5), nullptr);
}

TEST(PageData, ArchiveWithARepeatedKeyIsRefused) {
  ASSERT_TRUE(HPageData::RegisterClass());
  HPageData original;
  original.SetObject(1, nullptr);
  original.SetObject(2, nullptr);
  HMemoryArchiveWriter writer;
  ASSERT_TRUE(writer.WriteArchive(&original, 0));
  std::vector<std::uint8_t> bytes = writer.GetBytes();
  // Mark 4, version 7, header 4, new-class reference 10, count 4; then the
  // entries (key 4, reference 4) from byte 29.
  ASSERT_EQ(bytes.size(), 45u);
  ASSERT_EQ(bytes[29], 1);
  ASSERT_EQ(bytes[37], 2);
  bytes[37] = 1;
  HMemoryArchiveReader reader(bytes);
  EXPECT_EQ(reader.ReadArchive(), nullptr);

  // A count beyond what the archive holds is refused as well.
  bytes = writer.GetBytes();
  bytes[25] = 200;
  HMemoryArchiveReader countReader(bytes);
  EXPECT_EQ(countReader.ReadArchive(), nullptr);
}

TEST(PageData, ResetReplacesThePageDataAndTellsEveryPage) {
  std::vector<std::pair<int, int>> log;
  RecordingPage reports(5, log), accounts(0, log);
  ASSERT_TRUE(RegisterPage(5, &reports));
  ASSERT_TRUE(RegisterPage(0, &accounts));

  GetPageData()->SetObject(2, new Note);
  ASSERT_EQ(g_liveNotes, 1);

  EXPECT_TRUE(ResetPageData("17"));
  EXPECT_EQ(GetPageDataName(), "17");
  EXPECT_EQ(g_liveNotes, 0);  // deleted with the old page data
  EXPECT_NE(GetPageData(), nullptr);
  EXPECT_TRUE(GetPageData()->GetObjects().empty());
  EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{0, PageMsgFileLoaded}, {5, PageMsgFileLoaded}}));

  // An empty name is a name like any other here.
  EXPECT_TRUE(ResetPageData(""));
  EXPECT_EQ(GetPageDataName(), "");

  UnregisterPage(5, &reports);
  UnregisterPage(0, &accounts);
}

TEST(PageData, ExchangeNameTakesOnlyANonEmptyName) {
  ASSERT_TRUE(ResetPageData(""));
  struct Step {
    const char* name;
    bool result;
    const char* after;
  };
  const Step steps[] = {{"", false, ""}, {"3", true, "3"}, {"", true, "3"}, {"12", true, "12"}};
  for (const Step& s : steps) {
    EXPECT_EQ(ExchangePageDataName(s.name), s.result) << s.name;
    EXPECT_EQ(GetPageDataName(), s.after) << s.name;
  }
}

TEST(PageRegistry, FirstPageOfAnIdStaysAndBroadcastSurvivesRemovals) {
  std::vector<std::pair<int, int>> log;
  RecordingPage first(1, log), second(1, log), later(4, log);
  ASSERT_TRUE(RegisterPage(1, &first));
  EXPECT_FALSE(RegisterPage(1, &second));
  EXPECT_FALSE(RegisterPage(2, nullptr));
  EXPECT_EQ(FindPageHandler(1), &first);
  UnregisterPage(1, &second);  // not its entry
  EXPECT_EQ(FindPageHandler(1), &first);

  // A page that removes a later one during a broadcast: the later one is not
  // called.
  ASSERT_TRUE(RegisterPage(4, &later));
  first.m_onMessage = [&] { UnregisterPage(4, &later); };
  BroadcastPageMessage(PageMsgActivatePage, 0);
  EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{1, PageMsgActivatePage}}));
  EXPECT_EQ(FindPageHandler(4), nullptr);

  UnregisterPage(1, &first);
  EXPECT_EQ(FindPageHandler(1), nullptr);
}

TEST(ReportCriteria, StartsWithTheRememberedDefaults) {
  HReportCriteria criteria;
  EXPECT_EQ(criteria.m_AccountId, "");
  EXPECT_FALSE(criteria.m_bSymbolChosen);
  EXPECT_EQ(criteria.m_Mode, -1);
  EXPECT_EQ(criteria.m_RangeType, 1);
  EXPECT_EQ(criteria.m_Year, kYearNotChosen);
  EXPECT_EQ(criteria.m_PeriodIndex, 0);
  platform::COleDateTime now = platform::COleDateTime::GetCurrentTime();
  ASSERT_TRUE(criteria.m_From.IsValid());
  EXPECT_EQ(criteria.m_From.GetYear(), criteria.m_To.GetYear());
  EXPECT_EQ(criteria.m_From.GetMonth(), 1);
  EXPECT_EQ(criteria.m_From.GetDay(), 1);
  EXPECT_EQ(criteria.m_To.GetHour(), 0);
  EXPECT_LE(criteria.m_To, now);
}

}  // namespace
