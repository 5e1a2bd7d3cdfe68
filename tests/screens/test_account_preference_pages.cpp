// The preferences sheet's pages that keep their values per account or on the
// desktop: "Tax Reports" over the account report-method store (read back
// from acct_rpt_pref_table), "Risk Profile" over the account table, and
// "Associated File Types" over the packed setting and the desktop's MIME
// defaults in folders of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/ProgramGlobals.h"
#include "import/FileAssociation.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HSession.h"
#include "platform/MimeDefaults.h"
#include "platform/SettingsStore.h"
#include "screens/EngineStartup.h"
#include "screens/preferences/HPropFileAssociationPage.h"
#include "screens/preferences/HPropReportsPage.h"
#include "screens/preferences/HPropRiskProfilePage.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/ScopedXdg.h"
#include "tests/support/TestEnvironment.h"

namespace qmtest {
namespace {

using Methods = std::map<int, std::map<int, int>>;  // investor -> security type -> method

Methods StoredMethods(int acctId) {
  Methods out;
  DBQueryResult rows;
  EXPECT_TRUE(Database::Instance()->Select(
      "select invest_type, sec_type, acct_report_mthd from acct_rpt_pref_table where acct_id = " +
          std::to_string(acctId),
      rows, false, false, false));
  for (const HRow& row : rows) out[StrToInt(row[0])][StrToInt(row[1])] = StrToInt(row[2]);
  return out;
}

Methods CachedMethods(int acctId) {
  AcctRptPrefSet* set = nullptr;
  if (!AcctRptPrefTable::Instance()->Find(std::to_string(acctId), set)) return {};
  return set->GetPrefs();
}

std::vector<std::string> MessageTexts() {
  std::vector<std::string> texts;
  for (const auto& m : Messages().Messages()) texts.push_back(m.text);
  return texts;
}

void ChooseAccount(const std::string& id, const std::string& name) {
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_AccountId = id;
  criteria.m_AccountName = name;
  GetQuillmarkApp()->SetCriteria(criteria);
}

class AccountPreferencePages : public ScreenEngineTest {
 protected:
  void SetUp() override {
    ScreenEngineTest::SetUp();
    // Main: Trader and Investor choices; Second: Trader only; Third: none.
    ASSERT_TRUE(InsertAccount(1, "Main"));
    ASSERT_TRUE(InsertAccount(2, "second"));
    ASSERT_TRUE(InsertAccount(3, "Third"));
    for (int sec = 0; sec <= 10; ++sec) {
      AddRow(1, InvestorTypesInvestor, sec, sec == 0 ? ReportMethodMtoM : (sec >= 8 ? 2 : 0));
      AddRow(1, InvestorTypesTrader, sec, 1);
      AddRow(2, InvestorTypesTrader, sec, 1);
    }
    ASSERT_TRUE(StartEngine("default"));
    ASSERT_TRUE(AcctRptPrefTable::Instance()->Load());
    ChooseAccount("-1", "All");
    Messages().Clear();
  }
  void TearDown() override {
    Exec("drop trigger if exists qm_test_refuse");
    ChooseAccount("-1", "All");
    ScreenEngineTest::TearDown();
  }
  static void AddRow(int acct, int investor, int sec, int method) {
    ASSERT_TRUE(Exec("insert into acct_rpt_pref_table (acct_id, invest_type, sec_type, acct_report_mthd) values (" +
                     std::to_string(acct) + ", " + std::to_string(investor) + ", " + std::to_string(sec) + ", " +
                     std::to_string(method) + ")"));
  }
  static std::vector<std::string> MethodTexts(const HPropReportsPage& page) {
    std::vector<std::string> texts;
    for (const auto& row : page.Rows()) texts.push_back(row.method);
    return texts;
  }
  static int AccountIndex(const HPropReportsPage& page, int id) {
    for (size_t i = 0; i < page.AccountEntries().size(); ++i)
      if (page.AccountEntries()[i].second == id) return static_cast<int>(i);
    return -1;
  }
  PreferenceSheetFlags flags;
};

// ------------------------------------------------------------ Tax Reports

TEST_F(AccountPreferencePages, TaxReportsListsTheTypesAndTheMethodsOfTheChosenAccount) {
  ChooseAccount("1", "Main");
  HPropReportsPage page(*HSession::Instance()->GetPreferences(), flags);
  page.Open();
  EXPECT_EQ(page.AccountEntries()[static_cast<size_t>(page.AccountIndex())].first, "Main");
  EXPECT_EQ(page.MethodChoices(), (std::vector<std::string>{"Form 6781 (sec. 1256)", "Form 4797", "Schedule D"}));
  std::vector<std::string> investors;
  for (const auto& e : page.InvestorEntries()) investors.push_back(e.first);
  EXPECT_EQ(investors, (std::vector<std::string>{"Investor", "Trader", "Custom"}));
  ASSERT_EQ(page.Rows().size(), 11u);
  EXPECT_EQ(page.Rows().front().text, "Stock");
  EXPECT_EQ(page.Rows().back().text, "FOREX (Foreign Currency Contract)");
  // The lowest investor type of the account's choices.
  EXPECT_EQ(page.Investor(), InvestorTypesInvestor);
  EXPECT_EQ(page.Rows()[0].method, "Form 4797");
  EXPECT_EQ(page.Rows()[1].method, "Schedule D");
  EXPECT_EQ(page.Rows()[9].method, "Form 6781 (sec. 1256)");
  EXPECT_FALSE(page.IsModified());

  // Apply keeps only the investor type shown, in the store and the cache.
  ASSERT_TRUE(page.OnApply());
  EXPECT_TRUE(flags.reportPrefsChanged);
  const Methods stored = StoredMethods(1);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.begin()->first, InvestorTypesInvestor);
  EXPECT_EQ(stored.at(0).at(0), ReportMethodMtoM);
  EXPECT_EQ(CachedMethods(1), stored);

  // Applied again unchanged: nothing to save.
  flags = {};
  ASSERT_TRUE(page.OnApply());
  EXPECT_FALSE(flags.reportPrefsChanged);

  // A method chosen in place is stored.
  page.SetMethod(0, "Schedule D");
  page.SetMethod(1, "no such form");
  ASSERT_TRUE(page.OnApply());
  EXPECT_TRUE(flags.reportPrefsChanged);
  EXPECT_EQ(StoredMethods(1).at(0).at(0), ReportMethodScheduleD);
  EXPECT_EQ(StoredMethods(1).at(0).at(1), ReportMethodScheduleD);
  EXPECT_EQ(CachedMethods(1), StoredMethods(1));
}

TEST_F(AccountPreferencePages, TaxReportsShowsAndStoresTheDefaultsWhereAnAccountHasNone) {
  struct Case {
    const char* name;
    int account;
    int investorIndex;  // chosen after opening; -1 none
    int investor;       // stored afterwards
    std::vector<std::string> shown;
  };
  const std::vector<std::string> investorDefaults = {
      "Schedule D", "Schedule D", "Schedule D", "Schedule D", "Schedule D", "Schedule D",
      "Schedule D", "Schedule D", "Form 6781 (sec. 1256)", "Form 6781 (sec. 1256)", "Form 6781 (sec. 1256)"};
  const Case cases[] = {
      // Trader only; Investor chosen: the default Investor methods.
      {"without the investor's entry", 2, 0, InvestorTypesInvestor, investorDefaults},
      // No choices at all: a new account's (mended: not the previous
      // account's on display, and a set stored on Apply).
      {"without any choices", 3, -1, InvestorTypesInvestor, investorDefaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flags = {};
    HPropReportsPage page(*HSession::Instance()->GetPreferences(), flags);
    page.Open();
    // First the account with Form 4797 stock on show.
    page.OnAccountChange(AccountIndex(page, 1));
    ASSERT_EQ(page.Rows()[0].method, "Form 4797");
    page.OnAccountChange(AccountIndex(page, c.account));
    if (c.investorIndex >= 0) {
      EXPECT_EQ(page.Investor(), InvestorTypesTrader);
      page.OnInvestorChange(c.investorIndex);
      EXPECT_TRUE(page.IsModified());
    }
    EXPECT_EQ(MethodTexts(page), c.shown);
    ASSERT_TRUE(page.OnApply());
    EXPECT_TRUE(flags.reportPrefsChanged);
    EXPECT_FALSE(page.IsModified());
    const Methods stored = StoredMethods(c.account);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->first, c.investor);
    EXPECT_EQ(stored.begin()->second.size(), 11u);
    EXPECT_EQ(stored.begin()->second.at(0), ReportMethodScheduleD);
    EXPECT_EQ(stored.begin()->second.at(9), ReportMethodContracts);
    EXPECT_EQ(CachedMethods(c.account), stored);
  }
}

TEST_F(AccountPreferencePages, TaxReportsWithoutAnAccountSavesNothing) {
  // No account chosen: nothing saved, accepted.
  {
    Exec("delete from acct_rpt_pref_table");
    Exec("delete from accts_table");
    ASSERT_TRUE(AcctRptPrefTable::Instance()->Load());
    HPropReportsPage page(*HSession::Instance()->GetPreferences(), flags);
    page.Open();
    EXPECT_EQ(page.AccountId(), -1);
    EXPECT_TRUE(page.OnApply());
    EXPECT_FALSE(flags.reportPrefsChanged);
    EXPECT_EQ(ScalarOf("select count(*) from acct_rpt_pref_table"), "0");
  }
}

TEST_F(AccountPreferencePages, TaxReportsRefusedSaveSetsTheFlagAndKeepsTheCacheAsStored) {
  ASSERT_TRUE(Exec("create trigger qm_test_refuse before insert on acct_rpt_pref_table for each row "
                   "signal sqlstate '45000' set message_text = 'refused'"));
  const Methods before = StoredMethods(1);
  HPropReportsPage page(*HSession::Instance()->GetPreferences(), flags);
  page.Open();
  page.OnAccountChange(AccountIndex(page, 1));
  page.SetMethod(0, "Schedule D");
  // Told, and the sheet stays open.
  EXPECT_FALSE(page.OnApply());
  EXPECT_TRUE(flags.reportPrefsChanged);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{HPreferencePage::kSaveFailedMessage});
  EXPECT_EQ(StoredMethods(1), before);
  EXPECT_EQ(CachedMethods(1), before);
}

// ------------------------------------------------------------ Risk Profile

class RiskProfilePage : public AccountPreferencePages {
 protected:
  void SetUp() override {
    AccountPreferencePages::SetUp();
    ASSERT_TRUE(Exec("update accts_table set acct_start_cash = 25000000000, acct_risk_per_pos = 2000000, "
                     "acct_start_margin = 5000000 where acct_id = 1"));
  }
  static std::string StoredProfile(int acct) {
    return ScalarOf("select concat(acct_start_cash, '/', acct_risk_per_pos, '/', acct_start_margin) from accts_table "
                    "where acct_id = " +
                    std::to_string(acct));
  }
};

TEST_F(RiskProfilePage, OpensOnTheSharedAccountOrTheFirstByName) {
  using P = HPropRiskProfilePage;
  struct Case {
    const char* id;
    const char* name;
    int selected;
    const char* cash;
  };
  // Sorted by name in any letter case: Main, second, Third.
  for (const Case& c : {Case{"-1", "All", 0, "$25,000"}, Case{"", "", 0, "$25,000"}, Case{"2", "second", 1, "$0"},
                        Case{"9", "Gone", -1, ""}}) {
    SCOPED_TRACE(c.name);
    ChooseAccount(c.id, c.name);
    HPropRiskProfilePage page(*HSession::Instance()->GetPreferences());
    page.Open();
    EXPECT_EQ(page.AccountNames(), (std::vector<std::string>{"Main", "second", "Third"}));
    EXPECT_EQ(page.Selected(), c.selected);
    EXPECT_EQ(page.Text(P::kStartCash), c.cash);
  }
  ChooseAccount("1", "Main");
  HPropRiskProfilePage page(*HSession::Instance()->GetPreferences());
  page.Open();
  EXPECT_EQ(page.Text(P::kMaxPercent), "2%");
  EXPECT_EQ(page.Text(P::kStopLoss), "5%");
  EXPECT_EQ(page.Text(P::kRiskPerPosition), "$500");
}

TEST_F(RiskProfilePage, ChecksInOrderStoresAndReadsBack) {
  using P = HPropRiskProfilePage;
  struct Case {
    const char* cash;
    const char* percent;
    const char* stop;
    bool applied;
    int refused;
    const char* message;
    const char* stored;  // cash/percent/stop as stored, scaled
  };
  // Each refusal names what the field takes.
  const char* const kCash = "The Starting Cash is not valid. Enter an amount from 0 to 20,000,000.";
  const char* const kMax = "The Max % per Pos is not valid. Enter a percentage from 0 to 100.";
  const char* const kStop = "The Default Stop Loss is not valid. Enter a percentage from 0 to 100.";
  const Case cases[] = {
      {"$20,000,000", "100", "2", true, 0, nullptr, "20000000000000/100000000/2000000"},
      {"20000001", "2", "2", false, P::kStartCash, kCash, nullptr},
      {"-5", "2", "2", false, P::kStartCash, kCash, nullptr},
      {"", "2", "2", false, P::kStartCash, kCash, nullptr},
      {"1000", "100.5", "2", false, P::kMaxPercent, kMax, nullptr},
      {"1000", "2,5x", "2", false, P::kMaxPercent, kMax, nullptr},
      // The stop loss is checked first.
      {"-5", "100.5", "101", false, P::kStopLoss, kStop, nullptr},
      {"$1,234.5", "2.25%", "7%", true, 0, nullptr, "1234500000/2250000/7000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cash) + " " + c.percent + " " + c.stop);
    Messages().Clear();
    ChooseAccount("1", "Main");
    const std::string before = StoredProfile(1);
    HPropRiskProfilePage page(*HSession::Instance()->GetPreferences());
    page.Open();
    page.OnEdited(P::kStartCash, c.cash);
    page.OnEdited(P::kMaxPercent, c.percent);
    page.OnEdited(P::kStopLoss, c.stop);
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(page.OnApply(), c.applied);
    EXPECT_EQ(page.RefusedField(), c.refused);
    if (c.message) {
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
      EXPECT_EQ(StoredProfile(1), before);
      EXPECT_TRUE(page.IsModified());
    } else {
      EXPECT_TRUE(MessageTexts().empty());
      EXPECT_EQ(StoredProfile(1), c.stored);
      EXPECT_FALSE(page.IsDirty());
      EXPECT_FALSE(page.IsModified());
      // Read back by name.
      EXPECT_EQ(page.AccountNames()[static_cast<size_t>(page.Selected())], "Main");
    }
  }
  // Read back: the texts as shown.
  HPropRiskProfilePage page(*HSession::Instance()->GetPreferences());
  page.Open();
  EXPECT_EQ(page.Text(P::kStartCash), "$1,234.5");
  EXPECT_EQ(page.Text(P::kMaxPercent), "2.25%");
  EXPECT_EQ(page.Text(P::kRiskPerPosition), "$27.77625");
}

TEST_F(RiskProfilePage, TextsFormatWhenLeftAndSwitchingDiscards) {
  using P = HPropRiskProfilePage;
  ChooseAccount("1", "Main");
  HPropRiskProfilePage page(*HSession::Instance()->GetPreferences());
  page.Open();
  struct Case {
    P::Field field;
    const char* typed;
    const char* shown;
    const char* rp;
  };
  const Case cases[] = {
      {P::kStartCash, "25000", "$25,000", "$500"},
      {P::kMaxPercent, "2", "2%", "$500"},
      {P::kMaxPercent, "abc", "0%", "$0"},
      {P::kMaxPercent, "150", "150%", "$0"},
      {P::kMaxPercent, "1.556", "1.56%", "$390"},
      {P::kStartCash, "1234567.1234567", "$1,234,567.123457", "$19,259.247126"},
      {P::kStopLoss, "3.333", "3.33%", "$19,259.247126"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    page.OnEdited(c.field, c.typed);
    page.OnLeft(c.field);
    EXPECT_EQ(page.Text(c.field), c.shown);
    EXPECT_EQ(page.Text(P::kRiskPerPosition), c.rp);
  }
  // Switching to another account and back discards the typing: Apply writes
  // nothing.
  const std::string before = StoredProfile(1);
  page.OnAccountChange(1);
  page.OnAccountChange(0);
  EXPECT_EQ(page.Text(P::kStartCash), "$25,000");
  EXPECT_TRUE(page.OnApply());
  EXPECT_EQ(StoredProfile(1), before);
  page.OnAccountChange(-1);
  EXPECT_EQ(page.Text(P::kStartCash), "");
  EXPECT_TRUE(page.OnApply());
}

TEST(RiskProfileKeys, OnlyDigitsPointsMovesAndEditingKeysReachTheCashAndPercent) {
  using P = HPropRiskProfilePage;
  struct Case {
    int key;
    bool ctrlOrAlt;
    bool allowed;
  };
  const Case cases[] = {{8, false, true},   {9, false, true},    {13, false, true},   {27, false, true},
                        {35, false, true},  {36, false, true},   {37, false, true},   {39, false, true},
                        {46, false, true},  {48, false, true},   {57, false, true},   {96, false, true},
                        {105, false, true}, {110, false, true},  {190, false, true},  {188, false, false},
                        {189, false, false}, {109, false, false}, {38, false, false}, {65, false, false},
                        {32, false, false}, {48, true, false},   {190, true, false},  {32, true, false},
                        // Ctrl with the editing keys: A, C, V, X, Y, Z, word moves and deletes.
                        {65, true, true},   {67, true, true},    {86, true, true},    {88, true, true},
                        {89, true, true},   {90, true, true},    {37, true, true},    {39, true, true},
                        {8, true, true},    {46, true, true},    {66, true, false}};
  for (const Case& c : cases) EXPECT_EQ(P::AllowsKey(c.key, c.ctrlOrAlt), c.allowed) << c.key;
  EXPECT_TRUE(P::FiltersKeys(P::kStartCash));
  EXPECT_TRUE(P::FiltersKeys(P::kMaxPercent));
  EXPECT_FALSE(P::FiltersKeys(P::kStopLoss));
}

// ------------------------------------------------------ Associated File Types

class FileTypesPage : public AccountPreferencePages {
 protected:
  void SetUp() override {
    AccountPreferencePages::SetUp();
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingAskFileAssociation);
    SetFileAssociation(&desktop);
  }
  void TearDown() override {
    SetFileAssociation(nullptr);
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingAskFileAssociation);
    // A refused save that put the desktop back may have taken the folder
    // away again.
    std::error_code error;
    std::filesystem::permissions(xdg.config, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 error);
    AccountPreferencePages::TearDown();
  }
  static std::vector<std::string> Checks(const HPropFileAssociationPage& page) {
    std::vector<std::string> out;
    for (const auto& row : page.Rows()) {
      std::string marks = row.text + ":";
      for (bool c : row.checks) marks += c ? "x" : ".";
      out.push_back(marks);
    }
    return out;
  }
  std::string Setting() const {
    return platform::SettingsStore::Instance().GetString(g_strSettingsSection, g_strSettingAskFileAssociation, "");
  }
  // Every folder and file under the test's XDG folders, with the files'
  // texts.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    const std::filesystem::path root = std::filesystem::path(xdg.config).parent_path();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::string name = std::filesystem::relative(entry.path(), root).string();
      if (entry.is_directory()) {
        tree[name] = "<folder>";
      } else {
        std::ifstream in(entry.path(), std::ios::binary);
        tree[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
    return tree;
  }
  ScopedXdg xdg;
  DesktopFileAssociation desktop;
};

TEST_F(FileTypesPage, TheDefaultShowsTestForQifAndQfxAndApplyingReassociates) {
  HPropFileAssociationPage page(*HSession::Instance()->GetPreferences());
  page.Fill();
  const std::vector<std::string> defaults = {" .qmqif:x..", " .qmqfx:x..", " .qmofx:x..",
                                             " .qif:.x.",   " .qfx:.x.",   " .ofx:x.."};
  EXPECT_EQ(Checks(page), defaults);
  // Applied unchanged: every Import extension not associated gets associated.
  ASSERT_TRUE(page.OnApply());
  for (const char* ext : {".qmqif", ".qmqfx", ".qmofx", ".ofx"})
    EXPECT_TRUE(desktop.IsFileTypeAssociatedWithProgram(ext)) << ext;
  EXPECT_FALSE(desktop.IsFileTypeAssociatedWithProgram(".qif"));
  EXPECT_EQ(Setting(), "66060608");

  // The rightmost check counts; ".ofx" to Ignore takes its association away.
  page.SetCheck(5, 3, true);
  page.SetCheck(3, 1, true);
  EXPECT_TRUE(page.IsModified());
  ASSERT_TRUE(page.OnApply());
  EXPECT_FALSE(page.IsModified());
  EXPECT_FALSE(desktop.IsFileTypeAssociatedWithProgram(".ofx"));
  EXPECT_EQ(desktop.GetState(".ofx"), FileAssociation::kIgnore);
  EXPECT_EQ(desktop.GetState(".qif"), FileAssociation::kTest);
  EXPECT_EQ(Setting(), std::to_string(0x3F00140 | (2 << 10)));
}

TEST_F(FileTypesPage, ARowWithoutACheckOrADesktopThatCannotBeWrittenChangesNoSetting) {
  HPropFileAssociationPage page(*HSession::Instance()->GetPreferences());
  page.Fill();
  page.SetCheck(2, 1, false);
  EXPECT_FALSE(page.OnApply());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{HPropFileAssociationPage::kNoOptionMessage});
  EXPECT_EQ(Messages().Messages()[0].flags & platform::kMbIconWarning, platform::kMbIconWarning);
  EXPECT_EQ(Setting(), "");
  EXPECT_FALSE(desktop.IsFileTypeAssociatedWithProgram(".qmqif"));

  // The user's MIME list cannot be written (a folder the program may not
  // write, and in its way a folder where the list's new copy would go).
  std::filesystem::create_directories(xdg.config + "/mimeapps.list.new");
  std::filesystem::permissions(xdg.config, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Messages().Clear();
  page.Fill();
  // The first two rows need no change; the third has to be associated.
  page.SetCheck(0, 3, true);
  page.SetCheck(1, 2, true);
  page.SetCheck(3, 1, true);
  // ".qmofx" stays Import: its file type, desktop entry and MIME database
  // are written before the list refuses; all of them go again.
  const auto before = Tree();
  EXPECT_FALSE(page.OnApply());
  EXPECT_EQ(Tree(), before);
  ASSERT_EQ(MessageTexts(), std::vector<std::string>{std::string("The file type .qmofx could not be associated with "
                                                                 "Quillmark on this desktop.\n\n") +
                                                     kFileAssociationFailed + "\n\nNothing was changed."});
  EXPECT_NE(MessageTexts()[0].find("administrative privileges"), std::string::npos);
  EXPECT_EQ(Messages().Messages()[0].flags & platform::kMbIconError, platform::kMbIconError);
  // The list is the stored setting again, which was not written.
  EXPECT_EQ(Checks(page), (std::vector<std::string>{" .qmqif:x..", " .qmqfx:x..", " .qmofx:x..", " .qif:.x.",
                                                     " .qfx:.x.", " .ofx:x.."}));
  EXPECT_EQ(Setting(), "");
}

// Settings that cannot be written after the desktop was changed: the
// desktop goes back to the stored states, every file the change wrote (the
// MIME list, the desktop entry, the MIME package and database) is as it was,
// and the user is told. On a desktop the program never wrote to, and on one
// it wrote before.
TEST_F(FileTypesPage, ASettingsFileThatCannotBeWrittenPutsTheDesktopBack) {
  const std::vector<std::string> stored = {" .qmqif:x..", " .qmqfx:x..", " .qmofx:x..",
                                           " .qif:.x.",   " .qfx:.x.",   " .ofx:x.."};
  for (const bool savedBefore : {false, true}) {
    SCOPED_TRACE(savedBefore ? "saved before" : "a fresh desktop");
    HPropFileAssociationPage page(*HSession::Instance()->GetPreferences());
    page.Fill();
    std::string setting;
    if (savedBefore) {
      ASSERT_TRUE(page.OnApply());
      setting = Setting();
      ASSERT_TRUE(desktop.IsFileTypeAssociatedWithProgram(".ofx"));
      ASSERT_FALSE(desktop.IsFileTypeAssociatedWithProgram(".qif"));
      page.SetCheck(5, 3, true);  // .ofx to Ignore: its association goes
      page.SetCheck(3, 1, true);  // .qif to Import: it gets one
      page.SetCheck(3, 2, false);
    }
    const auto before = Tree();
    // A folder where the settings file's new copy would go.
    const std::string blocked = platform::SettingsStore::Instance().FilePath() + ".tmp";
    std::filesystem::create_directories(blocked);
    Messages().Clear();
    EXPECT_FALSE(page.OnApply());
    std::filesystem::remove_all(blocked);
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{HPropFileAssociationPage::kSettingsNotSaved});
    EXPECT_EQ(Messages().Messages()[0].flags & platform::kMbIconError, platform::kMbIconError);
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(desktop.IsFileTypeAssociatedWithProgram(".ofx"), savedBefore);
    EXPECT_FALSE(desktop.IsFileTypeAssociatedWithProgram(".qif"));
    EXPECT_FALSE(desktop.IsFileTypeAssociatedWithProgram(".qmqif") && !savedBefore);
    EXPECT_EQ(Setting(), setting);
    EXPECT_EQ(Checks(page), stored);
  }
}

// What cannot be put back is named: here the desktop entry, whose place a
// folder with a file of its own took after the change wrote it.
class StubbornDesktop : public DesktopFileAssociation {
 public:
  bool UndoChange(std::vector<std::string>& stayed) override {
    std::filesystem::remove(entry);
    std::filesystem::create_directories(entry);
    std::ofstream(entry + "/other") << "another program's";
    return DesktopFileAssociation::UndoChange(stayed);
  }
  std::string entry;
};

TEST_F(FileTypesPage, WhatCannotBePutBackIsNamed) {
  StubbornDesktop stubborn;
  stubborn.entry = platform::UserApplicationsFolder() + "/" + DesktopFileAssociation::kDesktopId;
  SetFileAssociation(&stubborn);
  HPropFileAssociationPage page(*HSession::Instance()->GetPreferences());
  page.Fill();
  const std::string blocked = platform::SettingsStore::Instance().FilePath() + ".tmp";
  std::filesystem::create_directories(blocked);
  EXPECT_FALSE(page.OnApply());
  std::filesystem::remove_all(blocked);
  ASSERT_EQ(MessageTexts().size(), 1u);
  const std::string text = MessageTexts()[0];
  EXPECT_EQ(text.rfind(std::string(HPropFileAssociationPage::kSettingsNotSavedPrefix) +
                           HPropFileAssociationPage::kChangesStayed,
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\n    " + stubborn.entry), std::string::npos) << text;
  // The rest is back: the list names the program for no file type.
  for (const char* ext : FileAssociation::kExtensions) EXPECT_FALSE(stubborn.IsFileTypeAssociatedWithProgram(ext)) << ext;
  EXPECT_EQ(Setting(), "");
}

}  // namespace
}  // namespace qmtest
