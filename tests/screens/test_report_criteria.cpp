// The report criteria: loaded from and saved into the client's preferences,
// with the fallbacks for stored values that no longer hold.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "screens/framework/ReportCriteria.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace {

// Checks that report criteria survive the trip through client preferences and that unusable stored
// values are replaced on load. Most tests write raw text straight into the preferences, call
// Loaded() and compare fields, so they pin the reading rules without relying on Save(). The
// round-trip test goes through the database instead, and the last test follows the criteria into
// the application object and the selection manager. SetUp gives the session a client with one
// account plus a second client with its own, and the pinned clock fixes what counts as the future.
class ReportCriteriaStore : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    // Drops any session left by an earlier test, so that SelectClient starts from this test's
    // database.
    HSession::Destroy();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main", 1010, 1));
    ASSERT_TRUE(qmtest::Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                             "values (2, 'other', 'other', 1)"));
    // Account 2 exists but belongs to client 2, which lets the tests tell "no such account" from
    // "not this client's account".
    ASSERT_TRUE(qmtest::InsertAccount(2, "Elsewhere", 1010, 2));
    m_prefs = HSession::Instance()->GetPreferences();
    ASSERT_NE(m_prefs, nullptr);
  }
  void TearDown() override {
    // The selection manager and the application object outlive the fixture, so criteria set by one
    // test would otherwise reach the next.
    HSelectionManager::ResetReportCriteria();
    GetQuillmarkApp()->SetCriteria(HReportCriteria());
    HSession::Destroy();
  }
  // Uses EXPECT because gtest's ASSERT macros need a void function; a failed load is recorded and
  // the caller still runs on.
  HReportCriteria Loaded() {
    HReportCriteria criteria;
    EXPECT_TRUE(criteria.Load());
    return criteria;
  }
  // Includes the time, since some fallbacks differ only in midnight against 23:59:59.
  static std::string Show(const COleDateTime& date) { return date.Format(std::string("%Y-%m-%d %H:%M:%S")); }

  // Today is June 20, 2009 at 14:30 for every test here; the expected dates and the latest
  // accepted year depend on it.
  qmtest::PinnedClock m_clock{2009, 6, 20, 14, 30, 0};
  // Taken from the session in SetUp and not fetched again, so a test that destroys the session
  // must not use it afterwards.
  CClientPreferences* m_prefs = nullptr;
};

TEST_F(ReportCriteriaStore, DatesFallBackToTheRangeLimits) {
  struct Case {
    const char* from;
    const char* to;
    const char* expectFrom;
    const char* expectTo;
  };
  // A bad start date becomes 1900-01-01. A bad end date becomes today, but the time depends on the
  // reason: 06/21/2009 lies in the future and gives 23:59:59, while empty or unreadable text gives
  // midnight.
  const Case cases[] = {
      {"06/21/2009", "06/21/2009", "1900-01-01 00:00:00", "2009-06-20 23:59:59"},  // the future
      {"", "", "1900-01-01 00:00:00", "2009-06-20 00:00:00"},                      // empty
      {"not a date", "13/45/2009", "1900-01-01 00:00:00", "2009-06-20 00:00:00"},  // unreadable
      {"12/31/1899", "06/20/2009", "1900-01-01 00:00:00", "2009-06-20 00:00:00"},  // before the start
      {"06/07/2009", "06/19/2009", "2009-06-07 00:00:00", "2009-06-19 00:00:00"},  // within
  };
  for (const Case& c : cases) {
    m_prefs->SetString(ClientPrefLastDateFrom, c.from);
    m_prefs->SetString(ClientPrefLastDateTo, c.to);
    const HReportCriteria criteria = Loaded();
    EXPECT_EQ(Show(criteria.m_From), c.expectFrom) << c.from;
    EXPECT_EQ(Show(criteria.m_To), c.expectTo) << c.to;
  }
}

TEST_F(ReportCriteriaStore, DatesReadMonthFirstWhateverTheLocale) {
  // Copied into a string because the buffer setlocale returns may be overwritten by the next call.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "en_GB.UTF-8");
  // Both parts are valid months, so a day-first reading would succeed quietly with July 6 instead
  // of June 7.
  m_prefs->SetString(ClientPrefLastDateFrom, "06/07/2009");
  const HReportCriteria criteria = Loaded();
  std::setlocale(LC_ALL, old.c_str());
  EXPECT_EQ(criteria.m_From.GetMonth(), 6);
  EXPECT_EQ(criteria.m_From.GetDay(), 7);
}

TEST_F(ReportCriteriaStore, AccountsAreKeptOnlyForSelectorsAndTheCurrentClientsAccounts) {
  struct Case {
    const char* stored;
    const char* id;
    const char* name;
  };
  // A rejected value falls back to "-1", "All". "1 or 1=1" shows that the whole text must be a
  // number: reading just its leading digit would select "Main".
  const Case cases[] = {
      {"-1", "-1", "All"},          {"-2", "-2", "All Taxable"}, {"-3", "-3", "All Non-Taxable"},
      {"1", "1", "Main"},           {"2", "-1", "All"},          {"99", "-1", "All"},
      {"", "-1", "All"},            {"1 or 1=1", "-1", "All"},
  };
  for (const Case& c : cases) {
    m_prefs->SetString(ClientPrefLastAccount, c.stored);
    const HReportCriteria criteria = Loaded();
    EXPECT_EQ(criteria.m_AccountId, c.id) << c.stored;
    EXPECT_EQ(criteria.m_AccountName, c.name) << c.stored;
  }
}

TEST_F(ReportCriteriaStore, SelectorNeedsNoQuery) {
  m_prefs->SetString(ClientPrefLastAccount, "-2");
  // Without the accounts table a query would fail.
  ASSERT_TRUE(qmtest::Exec("rename table accts_table to accts_gone"));
  // Loaded() does not abort the test on failure, so the table gets its name back either way.
  const HReportCriteria criteria = Loaded();
  ASSERT_TRUE(qmtest::Exec("rename table accts_gone to accts_table"));
  EXPECT_EQ(criteria.m_AccountName, "All Taxable");
}

// An empty range type gives 0, unlike an unknown number such as "10", which gives 1. The year is
// left out because its empty value gives kYearNotChosen.
TEST_F(ReportCriteriaStore, MissingKeysGiveZero) {
  for (int key : {ClientPrefLastMode, ClientPrefLastView, ClientPrefRangeType, ClientPrefLastPeriod})
    m_prefs->SetString(key, "");
  HReportCriteria criteria = Loaded();
  EXPECT_EQ(criteria.m_Mode, 0);
  EXPECT_EQ(criteria.m_View, 0);
  EXPECT_EQ(criteria.m_RangeType, 0);
  EXPECT_EQ(criteria.m_PeriodIndex, 0);
}

// The year is kept by its value. What names no year up to the current one
// (the seeded client's "10", an older list position, a future year) reads
// as "All"; a missing one as nothing chosen yet.
TEST_F(ReportCriteriaStore, TheYearIsAValueAndAnythingElseIsAll) {
  // The accepted years run from 1900 to the pinned 2009, both included: "2009" stays, "2010"
  // becomes 0.
  const struct {
    const char* stored;
    int loaded;
  } cases[] = {{"2007", 2007}, {"2009", 2009}, {"1900", 1900}, {"0", 0},  {"10", 0},
               {"1", 0},       {"2010", 0},    {"2050", 0},    {"-3", 0}, {"", kYearNotChosen}};
  for (const auto& c : cases) {
    m_prefs->SetString(ClientPrefLastYear, c.stored);
    EXPECT_EQ(Loaded().m_Year, c.loaded) << c.stored;
  }
}

// The seeded client's "10" and any other value that names no range read as
// the tax period of a year; the three ranges stay as stored.
TEST_F(ReportCriteriaStore, ARangeTypeThatNamesNoRangeIsTheTaxPeriod) {
  const struct {
    const char* stored;
    int loaded;
  } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"10", 1}, {"3", 1}, {"-1", 1}};
  for (const auto& c : cases) {
    m_prefs->SetString(ClientPrefRangeType, c.stored);
    EXPECT_EQ(Loaded().m_RangeType, c.loaded) << c.stored;
  }
}

TEST_F(ReportCriteriaStore, SaveAndLoadRoundTripThroughTheDatabase) {
  // The account name is left unset on purpose of the later check: "Main" can come back only by
  // looking up account "1" during the load.
  HReportCriteria saved;
  saved.m_Mode = 9;
  saved.m_View = 5;
  saved.m_AccountId = "1";
  saved.m_RangeType = 0;
  saved.m_Year = 2007;
  saved.m_PeriodIndex = 6;
  saved.m_From.SetDate(2008, 2, 29);
  saved.m_To.SetDate(2009, 1, 3);
  ASSERT_TRUE(saved.Save());
  EXPECT_EQ(m_prefs->GetString(ClientPrefLastDateFrom), "02/29/2008");
  // Criteria Save() has so far filled just the preferences object; this call stores it, and
  // dropping the session next forces the reload to read the database.
  ASSERT_TRUE(m_prefs->Save());
  HSession::Destroy();
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  const HReportCriteria loaded = Loaded();
  EXPECT_EQ(loaded.m_Mode, 9);
  EXPECT_EQ(loaded.m_View, 5);
  EXPECT_EQ(loaded.m_AccountId, "1");
  EXPECT_EQ(loaded.m_AccountName, "Main");
  EXPECT_EQ(loaded.m_RangeType, 0);
  EXPECT_EQ(loaded.m_Year, 2007);
  EXPECT_EQ(loaded.m_PeriodIndex, 6);
  EXPECT_EQ(Show(loaded.m_From), "2008-02-29 00:00:00");
  EXPECT_EQ(Show(loaded.m_To), "2009-01-03 00:00:00");
}

TEST_F(ReportCriteriaStore, TheApplicationsRangeAndTheSelectionFallbackFollowTheCriteria) {
  // Range type 1 is the tax period, which the application's range holds as a flag rather than a
  // number.
  m_prefs->SetInt(ClientPrefRangeType, 1);
  m_prefs->SetInt(ClientPrefLastYear, 2005);
  m_prefs->SetInt(ClientPrefLastPeriod, 2);
  m_prefs->SetString(ClientPrefLastAccount, "1");
  m_prefs->SetString(ClientPrefLastDateFrom, "03/04/2009");
  ASSERT_TRUE(LoadAppCriteria());
  const CQuillmarkApp* app = GetQuillmarkApp();
  EXPECT_TRUE(app->m_ReportRange.m_bTaxPeriod);
  EXPECT_EQ(app->m_ReportRange.m_nYear, 2005);
  EXPECT_EQ(app->m_ReportRange.m_nPeriodType, 2);
  EXPECT_EQ(Show(app->m_ReportRange.m_From), "2009-03-04 00:00:00");
  EXPECT_EQ(HSelectionManager::GetReportCriteria().m_AccountId, "1");
  ASSERT_TRUE(SaveAppCriteria());
  EXPECT_EQ(m_prefs->GetString(ClientPrefLastAccount), "1");
}

}  // namespace
