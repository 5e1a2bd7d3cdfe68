// "Reconcile - Best Fit" over the real store, group manager and services
// library: the preselection and what each box enables, the lists, smart
// time pairing same-day trades, expired options closed by their expiry,
// the order of the steps and one reload, and the best-fit log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/Enumerations.h"
#include "import/HTransImporter.h"
#include "ledgerbase/DBQueryResult.h"
#include "screens/maintenance/CReconBestGuessDlg.h"
#include "screens/maintenance/HTextLogFile.h"
#include "tests/screens/MaintenanceDialogFixture.h"

namespace {

using Dlg = CReconBestGuessDlg;
using Strings = std::vector<std::string>;
using qmtest::Exec;
using qmtest::Messages;
using qmtest::ScalarOf;

// The dialog with its steps recorded (and still run).
class RecordingBestFit : public Dlg {
 public:
  using Dlg::Dlg;
  // Holds the order in which the dialog called its steps, which the tests compare as a whole.
  Strings steps;
  bool smartResult = true, expireResult = true;
  // When false, the two steps only return the results set above and leave the trades alone. When
  // true, they run the real code.
  bool runSteps = false;

 protected:
  bool ApplySmartTime(const TransFilter& criteria) override {
    steps.push_back("smart time");
    return runSteps ? Dlg::ApplySmartTime(criteria) : smartResult;
  }
  bool ExpireOptions(const TransFilter& criteria) override {
    steps.push_back("expire");
    return runSteps ? Dlg::ExpireOptions(criteria) : expireResult;
  }
  // The reload has no canned form: it is recorded and always run, so the regroup counter of the
  // group manager stays meaningful.
  void ReloadGroups() override {
    steps.push_back("reload");
    Dlg::ReloadGroups();
  }
};

class BestFitDialogTest : public qmtest::MaintenanceDialogTest {
 protected:
  void SetUp() override {
    MaintenanceDialogTest::SetUp();
    // ASSERT failures in the base SetUp do not stop this function by themselves.
    if (HasFatalFailure()) return;
    RegisterEnumerations();
    UseClient();
    // The program's criteria as at start: no account chosen before.
    GetQuillmarkApp()->SetCriteria(HReportCriteria());
  }
  static int IndexOf(const Strings& items, const std::string& text) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == text) return static_cast<int>(i);
    return -1;
  }
  // Accounts are pairs of id and name. The result is the position in the list, which is what
  // SelectAccount takes, or -1 when the name is missing.
  static int AccountIndex(const Dlg& dlg, const std::string& name) {
    for (size_t i = 0; i < dlg.Accounts().size(); ++i)
      if (dlg.Accounts()[i].second == name) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(BestFitDialogTest, ThePreselectionChecksItsBoxesAndTheBoxesEnableTheInputs) {
  struct Case {
    int preselection;
    std::vector<int> checked;
    bool start;
  };
  const Case cases[] = {
      {-1, {}, false},
      {0, {Dlg::kSmartTime}, true},
      {3, {Dlg::kExpireOptions}, true},
      {4, {Dlg::kSmartTime, Dlg::kZeroCrossing, Dlg::kLongShort, Dlg::kExpireOptions}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preselection);
    Dlg dlg(c.preselection);
    dlg.OnInitDialog();
    // All four boxes are compared with the expected set, so a box checked by mistake fails as well
    // as one left out.
    for (int id : {Dlg::kSmartTime, Dlg::kZeroCrossing, Dlg::kLongShort, Dlg::kExpireOptions})
      EXPECT_EQ(dlg.IsChecked(id), std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end()) << id;
    EXPECT_EQ(dlg.IsEnabled(Dlg::kStart), c.start);
    // On opening these inputs are enabled even for -1, where nothing is checked and Start is off.
    // The rules that disable them take effect with the first click, as the next part shows.
    for (int id : {Dlg::kAccounts, Dlg::kStartDate, Dlg::kEndDate, Dlg::kSymbols, Dlg::kGrouping})
      EXPECT_TRUE(dlg.IsEnabled(id)) << id;
  }

  struct Click {
    int id;
    bool checked;
    bool start, account, inputs;
  };
  // The clicks build on each other. Expiry alone needs only an account, smart time brings in the
  // dates, symbols and grouping, and with both off everything is disabled.
  const Click clicks[] = {
      {Dlg::kExpireOptions, true, true, true, false},
      {Dlg::kSmartTime, true, true, true, true},
      {Dlg::kExpireOptions, false, true, true, true},
      {Dlg::kSmartTime, false, false, false, false},
  };
  // One dialog takes all the clicks, so the order of the table above matters.
  Dlg dlg(-1);
  dlg.OnInitDialog();
  for (const Click& c : clicks) {
    SCOPED_TRACE(std::to_string(c.id) + (c.checked ? " on" : " off"));
    dlg.OnCheck(c.id, c.checked);
    EXPECT_EQ(dlg.IsEnabled(Dlg::kStart), c.start);
    EXPECT_EQ(dlg.IsEnabled(Dlg::kAccounts), c.account);
    for (int id : {Dlg::kStartDate, Dlg::kEndDate, Dlg::kSymbols, Dlg::kGrouping})
      EXPECT_EQ(dlg.IsEnabled(id), c.inputs) << id;
  }
  // Preselection 4 checks these two boxes although they are not shown, so a checked state does not
  // mean a visible control.
  EXPECT_FALSE(Dlg::IsShown(Dlg::kZeroCrossing));
  EXPECT_FALSE(Dlg::IsShown(Dlg::kLongShort));
  EXPECT_EQ(Dlg::ControlTooltip(Dlg::kStart), "Click to Apply the Operation.");
}

TEST_F(BestFitDialogTest, TheListsOfferAllThenTheAccountsSymbolsAndNotGroupedViews) {
  Add({.id = 2001, .symbol = "T2"});
  Add({.id = 2002, .symbol = "T3", .account = 1});
  Dlg dlg(0);
  dlg.OnInitDialog();
  ASSERT_FALSE(dlg.Accounts().empty());
  EXPECT_EQ(dlg.Accounts()[0], (std::pair<std::string, std::string>{"-1", "All"}));
  EXPECT_EQ(dlg.AccountIndex(), 0);
  EXPECT_EQ(dlg.Symbols()[0], "All");
  EXPECT_NE(IndexOf(dlg.Symbols(), "T2"), -1);
  EXPECT_NE(IndexOf(dlg.Symbols(), "T3"), -1);
  EXPECT_EQ(dlg.Groupings(), (Strings{"Not Grouped - All (excluded from Tax Reports)",
                                      "Not Grouped - Sells & Buys to Cover", "Not Grouped - Sells & Short Sells",
                                      "Not Grouped - Buys & Short Sells", "Not Grouped - Buys & Buys to Covers"}));
  EXPECT_EQ(dlg.GroupingIndex(), 0);
  // Choosing an account narrows the symbols to those it trades, so T3 of account 1 drops out, and
  // the choice returns to All.
  dlg.SelectAccount(AccountIndex(dlg, "Tools"));
  EXPECT_EQ(dlg.Symbols(), (Strings{"All", "T2"}));
  EXPECT_EQ(dlg.SymbolIndex(), 0);
  // 1900-01-01 to today.
  EXPECT_EQ(dlg.StartDate().GetYear(), 1900);
  // The expected year relies on the test environment's clock standing in 2010, as the end date
  // defaults to today.
  EXPECT_EQ(dlg.EndDate().GetYear(), 2010);
  EXPECT_FALSE(dlg.SetEndDate(COleDateTime(2010, 1, 16, 0, 0, 0)));
}

TEST_F(BestFitDialogTest, SmartTimeOverTheNotGroupedViewPairsSameDayTrades) {
  // The sale comes an hour before the buy, so the buy cannot be matched with it and stays open as
  // "2002-". Moving the buy to 09:59:59, one second before the sale, lets the two pair up.
  Add({.id = 2001, .symbol = "T2", .action = TransActionSale, .when = "2009-05-04 10:00:00"});
  Add({.id = 2002, .symbol = "T2", .when = "2009-05-04 11:00:00"});
  LoadGroups();
  ASSERT_EQ(Pairs("T2"), (Strings{"2002-"}));
  RecordingBestFit dlg(0);
  dlg.runSteps = true;
  dlg.OnInitDialog();
  dlg.SelectAccount(AccountIndex(dlg, "Tools"));
  dlg.SelectGrouping(0);
  // The count is taken just before Start, so the check below shows that the whole run regroups
  // once, however many steps it has.
  const int regroups = GetGroupManager()->RegroupsRun();
  dlg.OnStart();
  EXPECT_EQ(dlg.EndResult(), platform::kIdOk);
  EXPECT_EQ(dlg.steps, (Strings{"smart time", "reload"}));
  EXPECT_EQ(GetGroupManager()->RegroupsRun(), regroups + 1);
  EXPECT_EQ(Pairs("T2"), (Strings{"2002-2001"}));
  // One message says what the run changed.
  // It names the trade it moved, at its new time.
  EXPECT_EQ(Shown(), Strings{"Smart Time moved the trade time of 1 transaction:\nTrans. ID 2002: Buy 10 T2 on "
                             "05/04/2009 09:59:59"});

  // Again: nothing left to move, and said so.
  Messages().Clear();
  // The second run gets its own dialog, as the first has already ended. It finds the buy ahead of
  // the sale and so must report that nothing changed.
  RecordingBestFit again(0);
  again.runSteps = true;
  again.OnInitDialog();
  again.SelectAccount(AccountIndex(again, "Tools"));
  again.SelectGrouping(0);
  again.OnStart();
  EXPECT_EQ(Shown(), Strings{"Smart Time found no trades that needed a new time.\nNothing was changed."});
}

TEST_F(BestFitDialogTest, ExpiredOptionsAreClosedByTheirExpiry) {
  // The option expires on 2009-06-20 and its contract size of 100 is stored in millionths. Two
  // contracts at 1.5 therefore cost 2 x 1.5 x 100 = 300, the total given below.
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size) "
                   "values ('TCX', 'TCX', 1, 'T1', '2009-06-20 12:00:00', 100000000)"));
  // The symbol was inserted by plain SQL, behind the cache, so the cache is dropped to make it
  // read the new row.
  HSymbolCache::Destroy();
  Add({.id = 5001, .symbol = "TCX", .action = TransActionBuyCall, .when = "2009-05-01 10:00:00", .qty = 2,
       .price = 1.5, .total = 300});
  LoadGroups();
  ASSERT_EQ(Pairs("TCX"), (Strings{"5001-"}));
  RecordingBestFit dlg(3);
  dlg.runSteps = true;
  dlg.OnInitDialog();
  // Preselection 3 has already checked this box, but opening leaves every input enabled. The click
  // applies the enabling rule, which turns the symbols off.
  dlg.OnCheck(Dlg::kExpireOptions, true);
  EXPECT_FALSE(dlg.IsEnabled(Dlg::kSymbols));
  dlg.SelectAccount(AccountIndex(dlg, "Tools"));
  dlg.OnStart();
  EXPECT_EQ(dlg.EndResult(), platform::kIdOk);
  EXPECT_EQ(dlg.steps, (Strings{"expire", "reload"}));
  EXPECT_EQ(Shown(), Strings{"1 expired option position was closed at expiry."});
  // The second row is the closing transaction added by the expiry; the opening one stays as it
  // was.
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where sym_name = 'TCX'"), "2");
  const Strings pairs = Pairs("TCX");
  ASSERT_EQ(pairs.size(), 1u);
  // The id of the closing transaction is assigned by the store, so only the opening id and the
  // presence of something after the dash are checked.
  EXPECT_EQ(pairs[0].substr(0, 5), "5001-");
  EXPECT_GT(pairs[0].size(), 5u);  // closed
}

TEST_F(BestFitDialogTest, TheExpiryGetsTheNonZeroQuantitiesTheLastRowWinning) {
  DBQueryResult rows;
  // The first column is the transaction id and the sixth the quantity. Id 7 comes twice and keeps
  // the later 3, both spellings of zero are left out, -1 stays, and the row with two columns is
  // skipped.
  for (const HRow& row : {HRow{"7", "d", "S", "a", "p", "2"}, HRow{"8", "d", "S", "a", "p", "0"},
                          HRow{"9", "d", "S", "a", "p", "0.000000"}, HRow{"7", "d", "S", "a", "p", "3"},
                          HRow{"10", "d", "S", "a", "p", "-1"}, HRow{"11", "short"}})
    rows.addData(row);
  EXPECT_EQ(Dlg::ExpiryQuantities(rows), (std::map<std::string, std::string>{{"7", "3"}, {"10", "-1"}}));
}

TEST_F(BestFitDialogTest, BothStepsRunSmartTimeFirstAndReloadOnce) {
  struct Case {
    bool smart, expire;
    Strings steps;
  };
  // A smart time step that gives false does not stop the expiry. One true result is enough for the
  // reload, and with both false there is none.
  const Case cases[] = {
      {true, true, {"smart time", "expire", "reload"}},
      {false, true, {"smart time", "expire", "reload"}},
      {false, false, {"smart time", "expire"}},
  };
  for (const Case& c : cases) {
    RecordingBestFit dlg(-1);
    // The steps are not run here, so these canned results alone decide whether a reload follows.
    dlg.smartResult = c.smart;
    dlg.expireResult = c.expire;
    dlg.OnInitDialog();
    dlg.OnCheck(Dlg::kSmartTime, true);
    dlg.OnCheck(Dlg::kExpireOptions, true);
    dlg.OnStart();
    EXPECT_EQ(dlg.steps, c.steps);
    // The dialog ends with OK whatever the steps gave.
    EXPECT_EQ(dlg.EndResult(), platform::kIdOk);
  }
}

TEST_F(BestFitDialogTest, WithoutAccountsStartIsOffAndDoesNothing) {
  // The accounts go before the dialog opens, as it fills its list in OnInitDialog.
  ASSERT_TRUE(Exec("delete from accts_table where client_id = 1"));
  RecordingBestFit dlg(4);
  dlg.OnInitDialog();
  EXPECT_TRUE(dlg.Accounts().empty());
  EXPECT_FALSE(dlg.IsEnabled(Dlg::kStart));
  dlg.OnCheck(Dlg::kSmartTime, true);
  EXPECT_FALSE(dlg.IsEnabled(Dlg::kStart));
  // Start is called directly although its button is off, which shows that the handler itself
  // refuses to run without an account.
  dlg.OnStart();
  EXPECT_FALSE(dlg.HasEnded());
  EXPECT_TRUE(dlg.steps.empty());
}

TEST_F(BestFitDialogTest, TheFirstDialogOfARunEmptiesTheLog) {
  namespace fs = std::filesystem;
  const std::string path = GetLogsFolder() + "QMPro.log";
  // Returns the whole file as text. A missing file also reads as empty, which is why the missing
  // folder is checked with fs::exists instead.
  auto read = [&] {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // A missing folder: no file, no error.
  HTextLogFile::DestroyInstance();
  fs::remove_all(GetLogsFolder());
  {
    Dlg dlg;
    ASSERT_NE(dlg.Log(), nullptr);
    EXPECT_FALSE(dlg.Log()->IsOpen());
  }
  // A log that cannot be opened creates neither folder nor file, and the dialog carries on without
  // a message.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(Messages().Messages().empty());

  // A new run: the first dialog empties the file, a second leaves it.
  HTextLogFile::DestroyInstance();
  // A file stream does not create folders, so the folder must exist before the old log text can be
  // written.
  fs::create_directories(GetLogsFolder());
  std::ofstream(path) << "from an earlier run\n";
  HTextLogFile* first = nullptr;
  {
    Dlg dlg;
    // The pointer is kept beyond its dialog because the log is one shared instance that lasts
    // until DestroyInstance.
    first = dlg.Log();
    EXPECT_TRUE(first->IsOpen());
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_EQ(first->SecondText(), "");
  }
  EXPECT_EQ(read(), "");
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next dialog opens. Were that dialog to empty the log again, this line would be lost.
  std::ofstream(path, std::ios::app) << "added later\n";
  {
    Dlg dlg;
    EXPECT_EQ(dlg.Log(), first);
  }
  EXPECT_EQ(read(), "added later\n");
  // Ends this run's log so that the next test opens its own.
  HTextLogFile::DestroyInstance();
}

}  // namespace
