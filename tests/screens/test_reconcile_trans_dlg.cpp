// The reconcile dialog's model on the real database: the rows each group and
// kind lists, the signs of the 1099 amounts, the figures, the ticks and
// their count, the group and kind rules, the one-group 1099 total, Modify and
// Move against restricted trades, Save of the ticks (one transaction), and
// the removal of moved trades to a file before they are deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/HDateTime.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "model/accounts/Acct1099.h"
#include "platform/FileChooser.h"
#include "screens/EditDialogs.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/maintenance/CReconcileTransDlg.h"
#include "tests/model/events/EventStoreFixture.h"
#include "model/transactions/HTransDAO.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"

namespace {

using Dlg = CReconcileTransDlg;
using eventtest::Trade;
using qmtest::Exec;
using qmtest::ScalarOf;
namespace fs = std::filesystem;

// The save-as dialog as a script: the requests it was shown, and the answer.
class ScriptedFiles : public IFileDialogs {
 public:
  // Each request is recorded before the answer is looked at, so a cancelled dialog still leaves
  // its request to inspect. An empty answer acts as Cancel: it returns false and leaves path
  // untouched.
  bool Choose(const FileDialogRequest& request, std::string& path) override {
    requests.push_back(request);
    if (answer.empty()) return false;
    path = answer;
    return true;
  }
  // Requests pile up over the whole test and are not cleared between calls, so index 0 is the
  // first dialog shown.
  std::vector<FileDialogRequest> requests;
  std::string answer;
};

// Fixture that runs the dialog against the test database with its windows replaced by lambdas.
// SetUp swaps the process-wide seams and file dialogs for recorders that append to opened, and
// TearDown puts the saved ones back, so one test's scripts do not reach the next. Tests steer the
// answers through sheetAction, hasTotal, total and m_files.answer.
class ReconcileDialog : public eventtest::EventStoreTest {
 protected:
  // ASSERT_TRUE leaves SetUp at once when the symbols cannot be inserted, so the seams are
  // replaced after the database is known to be ready.
  void SetUp() override {
    EventStoreTest::SetUp();
    if (HasFatalFailure()) return;
    m_clock = std::make_unique<qmtest::PinnedClock>(2010, 12, 20, 12, 0, 0);
    // One symbol of every kind the filters sort.
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size) values "
        "('IDXP', 'IDXP', 4, '!INDEX!', '2010-06-19 12:00:00', 100000000), ('ETF1', 'ETF1', 5, NULL, NULL, NULL), "
        "('MF1', 'MF1', 6, NULL, NULL, NULL), ('BND1', 'BND1', 7, NULL, NULL, NULL), "
        "('FUT1', 'FUT1', 8, NULL, NULL, NULL), ('FUT2', 'FUT2', 9, NULL, NULL, NULL), "
        "('FX1', 'FX1', 10, NULL, NULL, NULL), ('CONV1', 'CONV1', 13, NULL, NULL, NULL), "
        "('UND1', 'UND1', 14, NULL, NULL, NULL)"));
    InstallFileDialogs(&m_files);
    Dlg::Seams& seams = Dlg::Dialogs();
    // The copy must be taken before the first assignment below: seams is a reference to the live
    // object, and TearDown restores from this copy.
    m_saved = seams;
    seams.transactionSheet = [this](const TransSheetRequest& request, const std::string& account) {
      // The log line holds mode, key, account name, security type and action, parted by single
      // blanks. An empty key therefore shows as two blanks in a row, as in "sheet -1  Main 1 5".
      opened.push_back("sheet " + std::to_string(request.mode) + " " + request.key + " " + account + " " +
                       std::to_string(request.securityType) + " " + std::to_string(request.action));
      // With no sheetAction set the sheet counts as cancelled, so a test that just checks the
      // request changes no data.
      return sheetAction ? sheetAction(request) : platform::kIdCancel;
    };
    // Returning false is Cancel in the prompt. The value is written just when hasTotal is set, so
    // total alone has no effect.
    seams.askTotal = [this](const std::string& prompt, double& value) {
      opened.push_back("ask " + prompt);
      if (!hasTotal) return false;
      value = total;
      return true;
    };
    seams.totalsDialog = [this](bool buyMode, const std::string& acct) {
      opened.push_back(std::string("totals ") + (buyMode ? "buys " : "sales ") + acct);
      return platform::kIdCancel;
    };
    // m_dir is read when the lambda runs, not when it is made, so it may be assigned a few lines
    // further down.
    seams.backupFolder = [this] { return m_dir.string(); };
    seams.showTransactions = [this](int command) { opened.push_back("view " + std::to_string(command)); };
    // The process id keeps test processes that run side by side out of each other's folder.
    m_dir = fs::temp_directory_path() / ("recon_" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    Dlg::Dialogs() = m_saved;
    InstallFileDialogs(nullptr);
    // The error_code overloads keep the cleanup from throwing, for instance when the folder was
    // never created.
    std::error_code ignored;
    fs::permissions(m_dir, fs::perms::owner_all, ignored);
    fs::remove_all(m_dir, ignored);
    m_clock.reset();
    EventStoreTest::TearDown();
  }

  // A trade of account 1 in 2010 with total and adjustments.
  static void Add(int id, const std::string& symbol, int action, double total, double adjust = 0,
                  const std::string& when = "2010-03-01 10:00:00", int account = 1) {
    // Quantity is fixed at 10 and the price follows from the total, so the two agree: a total of
    // 1000 gives a price of 100. The test of quantities fills its own Trade for this reason.
    Trade t;
    t.id = id;
    t.symbol = symbol;
    t.action = action;
    t.when = when;
    t.qty = 10;
    t.price = total / 10;
    t.total = total;
    t.exAssAdj = adjust;
    t.account = account;
    // The qualified name is needed: this class's Add hides the base one, so a plain Add(t) would
    // not find it.
    EventStoreTest::Add(t);
  }

  // Turns the data value of a choice into its position in the list, which is what the OnSelChange
  // handlers take. Returns -1 when the value is not offered.
  static int IndexOf(const std::vector<Dlg::Choice>& choices, int data) {
    for (size_t i = 0; i < choices.size(); ++i)
      if (choices[i].first == data) return static_cast<int>(i);
    return -1;
  }
  // The group goes first because the kinds on offer depend on it; the kind's position is looked up
  // in the list the group change left behind. A failed ASSERT_GE leaves this helper but not the
  // calling test.
  static void Choose(Dlg& dialog, int group, int kind) {
    dialog.OnSelChangeGroup(IndexOf(dialog.Groups(), group));
    const int k = IndexOf(dialog.Kinds(), kind);
    ASSERT_GE(k, 0) << "kind " << kind << " offered for group " << group;
    dialog.OnSelChangeKind(k);
  }
  // A set drops order and repeats, so this tells which symbols are listed, not how many rows each
  // has. Tests that care about the count check TransRows().size() as well.
  static std::set<std::string> Symbols(const Dlg& dialog) {
    std::set<std::string> out;
    for (const Dlg::Row& row : dialog.TransRows()) out.insert(row.cells[Dlg::kColSymbol]);
    return out;
  }
  // Finds a row by the id text it shows, or -1 when it is not listed. Positions shift when trades
  // are moved or the list is reloaded, so tests look the row up again rather than keep an old
  // index.
  static int RowOf(const Dlg& dialog, const std::string& id) {
    for (size_t i = 0; i < dialog.TransRows().size(); ++i)
      if (dialog.TransRows()[i].cells[Dlg::kColId] == id) return static_cast<int>(i);
    return -1;
  }
  // The dialog opened over 2010 on account 1.
  static void Open(Dlg& dialog) {
    // The fields have to be filled before OnInitDialog, which loads the first list. m_Preset makes
    // it work from these values; the tax period test leaves it unset and the dialog then takes the
    // application's criteria.
    dialog.m_AcctId = 1;
    dialog.m_From = HDateTime(2010, 1, 1);
    // The end runs to the last second of the day, so trades later than midnight on 31 December
    // still fall in the range.
    dialog.m_To = HDateTime(2010, 12, 31, 23, 59, 59);
    dialog.m_Preset = true;
    dialog.OnInitDialog();
  }
  // Copies the texts of the messages since the last Clear(), oldest first. Tests clear between
  // steps so that each comparison covers one step.
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
    return texts;
  }

  std::unique_ptr<qmtest::PinnedClock> m_clock;
  ScriptedFiles m_files;
  Dlg::Seams m_saved;
  fs::path m_dir;
  // One log shared by the sheet, prompt, totals and view seams, so a comparison also proves the
  // order of the calls and that no other recorded window was opened.
  std::vector<std::string> opened;
  // Plays the user's work in the transaction sheet: it changes the database itself and returns the
  // button pressed.
  std::function<int(const TransSheetRequest&)> sheetAction;
  bool hasTotal = false;
  double total = 0;
};

TEST_F(ReconcileDialog, EachGroupListsOnlyItsTypes) {
  // Ids run from 100 in the order of the symbols, so XYZ is trade 100, the one the duplicate below
  // refers to.
  int id = 100;
  for (const char* symbol : {"XYZ", "XYZC", "XYZP", "SPXC", "IDXP", "ETF1", "MF1", "BND1", "FUT1", "FUT2", "FX1",
                             "CONV1", "CASHX", "UND1"})
    Add(id++, symbol, TransActionBuy, 1000);
  // Never listed: a reminder, a Journal Out, an exercised option and a
  // hidden duplicate.
  Add(200, "XYZ", TransActionCallExerciseRemind, 0);
  Add(201, "XYZ", TransActionJournalOut, 1000);
  Add(202, "XYZC", TransActionExerciseCall, 0);
  Add(203, "XYZ", TransActionBuy, 1000);
  // The row is a full buy of its own; the duplicate flag with the reference to trade 100 is what
  // marks it as hidden.
  ASSERT_TRUE(Exec("update trans_table set trans_dup = 1, trans_ref_id = 100 where trans_id = 203"));

  struct Case {
    int group;
    std::set<std::string> symbols;
  };
  // CASHX and UND1 have trades but stand in no expected set, not even that of All Types. Group 5
  // gathers two symbol types, 8 and 9, hence both futures.
  const std::vector<Case> cases = {
      {0, {"XYZ"}},
      {1, {"XYZC", "XYZP", "SPXC", "IDXP"}},
      {2, {"ETF1"}},
      {3, {"MF1"}},
      {4, {"BND1"}},
      {5, {"FUT1", "FUT2"}},
      {6, {"FX1"}},
      {8, {"CONV1"}},
      {Dlg::kAllTypes,
       {"XYZ", "XYZC", "XYZP", "SPXC", "IDXP", "ETF1", "MF1", "BND1", "FUT1", "FUT2", "FX1", "CONV1"}},
  };
  Dlg dialog;
  Open(dialog);
  std::vector<int> offered;
  for (const auto& g : dialog.Groups()) offered.push_back(g.first);
  // The order counts too: 12, All Types, leads the list although its number is the highest, and 7
  // and 9 are left out.
  EXPECT_EQ(offered, (std::vector<int>{12, 0, 1, 2, 3, 4, 5, 6, 8, 10, 11})) << "no Cash, no Index";
  EXPECT_EQ(dialog.Groups()[0].second, "All Types");
  for (const Case& c : cases) {
    Choose(dialog, c.group, Dlg::kKindAll);
    EXPECT_EQ(Symbols(dialog), c.symbols) << "group " << c.group;
  }
}

// These groups have no fixed types: they list the groups flagged for the account in the 1099
// table. With nothing flagged the list is empty although sales exist.
TEST_F(ReconcileDialog, SeveralTypesGroupsListTheFlaggedGroups) {
  Add(100, "XYZ", TransActionSale, 1000);
  Add(101, "XYZC", TransActionSaleCallToOpen, 500);
  Add(102, "ETF1", TransActionSale, 300);
  Dlg dialog;
  Open(dialog);
  Choose(dialog, Dlg::kGroupGrossProceeds, Dlg::kKindSellsAll);
  EXPECT_TRUE(dialog.TransRows().empty());
  EXPECT_EQ(dialog.SecurityTypesText(), "(Security Types = None):");
  EXPECT_TRUE(dialog.IsSecurityTypesActive());

  Acct1099Table table;
  // The flags are written straight to the table behind the open dialog, so it needs Load() to see
  // them. Group 2 stays unflagged, which keeps the ETF1 sale out of the expected rows.
  ASSERT_TRUE(table.SetGrossProceeds("1", 0, true));
  ASSERT_TRUE(table.SetGrossProceeds("1", 1, true));
  dialog.Load();
  EXPECT_EQ(dialog.SecurityTypesText(), "(Security Types = Stocks, Options (all)):");
  EXPECT_EQ(Symbols(dialog), (std::set<std::string>{"XYZ", "XYZC"}));
  EXPECT_FALSE(dialog.IsSecurityTypesActive()) << "rows listed";
  std::vector<int> kinds;
  for (const auto& k : dialog.Kinds()) kinds.push_back(k.first);
  EXPECT_EQ(kinds, (std::vector<int>{4, 5, 6})) << "no buys offered for gross proceeds";
}

TEST_F(ReconcileDialog, SignsAndFigures) {
  Add(100, "XYZ", TransActionBuy, 1000, 10, "2010-03-01 10:00:00");
  Add(101, "ABC", TransActionSale, 1000, 10, "2010-03-02 10:00:00");
  Add(102, "XYZ", TransActionJournalIn, 500, 0, "2010-03-03 10:00:00");
  Dlg dialog;
  Open(dialog);
  Choose(dialog, Dlg::kAllTypes, Dlg::kKindAll);
  ASSERT_EQ(dialog.TransRows().size(), 3u);
  struct Case {
    std::string id;
    std::string amount1099;
    double adds;
  };
  const std::vector<Case> cases = {{"100", "-990.00", 990}, {"101", "990.00", 990}, {"102", "500.00", 500}};
  for (const Case& c : cases) {
    const int row = RowOf(dialog, c.id);
    ASSERT_GE(row, 0) << c.id;
    EXPECT_EQ(dialog.TransRows()[row].cells[Dlg::kCol1099], c.amount1099) << c.id;
    // Read anew for each trade, since the earlier ticks stay set and the sum grows: 0, then 990,
    // then 1980.
    const double before = dialog.Reconciled();
    dialog.OnTick(row, true);
    EXPECT_DOUBLE_EQ(dialog.Reconciled(), before) << "a tick alone changes no figure";
    dialog.UpdateTotals();
    EXPECT_NEAR(dialog.Reconciled() - before, c.adds, 1e-9) << c.id;
  }
  // Amounts: -1000 + 1000 + 500; adjustments 20: total minus adjustments.
  EXPECT_EQ(dialog.FigureText(Dlg::kAmountStatic), "500.00");
  // Just the buy and the sale carry an adjustment, 10 each. The buy's is added, not set off
  // against the sale's.
  EXPECT_EQ(dialog.FigureText(Dlg::kAdjustStatic), "20.00");
  EXPECT_EQ(dialog.FigureText(Dlg::kNetStatic), "480.00");
  // All Types with all trades: no 1099 total, nothing to edit.
  EXPECT_EQ(dialog.FigureText(Dlg::kTotalStatic), "0.00");
  EXPECT_FALSE(dialog.IsEditTotalVisible());
  EXPECT_FALSE(dialog.IsTotalButtonActive());
  EXPECT_TRUE(dialog.IsApplyVisible());
  dialog.ApplyViewToTransactionScreen();
  EXPECT_EQ(opened, std::vector<std::string>{"view 32895"});
}

TEST_F(ReconcileDialog, QuantitiesKeepTheirDecimalsAsTheScreensShowThem) {
  // The cases cover a fraction below one, a thousands separator, a whole number without a decimal
  // point, and six decimals.
  const struct {
    int id;
    double qty;
    const char* shown;
  } cases[] = {{200, 0.035, "0.035"}, {201, 1234.5, "1,234.5"}, {202, 10, "10"}, {203, 8.195215, "8.195215"}};
  for (const auto& c : cases) {
    Trade t;
    t.id = c.id;
    t.symbol = "XYZ";
    t.action = TransActionSale;
    // Gives each trade its own day: id 200 becomes 2010-03-01 and id 203 becomes 2010-03-04. The
    // fixed "0" in front allows one digit, so ids must stay below 209.
    t.when = "2010-03-0" + std::to_string(c.id - 199) + " 10:00:00";
    t.qty = c.qty;
    t.price = 10;
    t.total = c.qty * 10;
    t.account = 1;
    EventStoreTest::Add(t);
  }
  Dlg dialog;
  Open(dialog);
  Choose(dialog, Dlg::kAllTypes, Dlg::kKindAll);
  for (const auto& c : cases) {
    const int row = RowOf(dialog, std::to_string(c.id));
    ASSERT_GE(row, 0) << c.id;
    EXPECT_EQ(dialog.TransRows()[row].cells[Dlg::kColQuantity], c.shown) << "not rounded like an amount";
  }
}

// The click column holds the turn in which a row was ticked. The counter moves on with each tick
// and does not reuse a number: after 1, 2, 3, unticking the second row and ticking it again gives
// it 4.
TEST_F(ReconcileDialog, TicksAreCountedInTurn) {
  // Rising days make the row order match the id order, so row 0 is trade 100. No kind is chosen
  // because the dialog opens on sells, which is what these trades are.
  for (int i = 0; i < 3; ++i) Add(100 + i, "XYZ", TransActionSale, 100, 0, "2010-03-0" + std::to_string(i + 1) + " 10:00:00");
  Dlg dialog;
  Open(dialog);
  ASSERT_EQ(dialog.TransRows().size(), 3u);
  // Reads the rows afresh at each call, so it shows the state after the latest tick.
  auto clicks = [&] {
    std::vector<std::string> out;
    for (const auto& row : dialog.TransRows()) out.push_back(row.cells[Dlg::kColClick]);
    return out;
  };
  for (int row = 0; row < 3; ++row) dialog.OnTick(row, true);
  EXPECT_EQ(clicks(), (std::vector<std::string>{"1", "2", "3"}));
  dialog.OnTick(1, false);
  EXPECT_EQ(clicks(), (std::vector<std::string>{"1", "2", "3"})) << "unticking changes nothing";
  dialog.OnTick(1, true);
  EXPECT_EQ(clicks(), (std::vector<std::string>{"1", "4", "3"}));
  EXPECT_DOUBLE_EQ(dialog.Reconciled(), 0) << "until Update";
  dialog.UpdateTotals();
  // Three ticked rows of 100 each; the row ticked twice counts once.
  EXPECT_DOUBLE_EQ(dialog.Reconciled(), 300);
  dialog.OnResetClickCount();
  EXPECT_EQ(clicks(), (std::vector<std::string>{"0", "0", "0"}));
}

// A group change keeps the chosen kind when the new group offers it and falls back to all sells
// when it does not. Going back to All Types does not bring the earlier buys back.
TEST_F(ReconcileDialog, GroupAndRangeChangesKeepTheirRules) {
  Dlg dialog;
  Open(dialog);
  EXPECT_EQ(dialog.ReconKind(), Dlg::kKindSellsAll);
  Choose(dialog, 0, Dlg::kKindBuysAll);
  dialog.OnSelChangeGroup(IndexOf(dialog.Groups(), Dlg::kGroupGrossProceeds));
  EXPECT_EQ(dialog.ReconKind(), Dlg::kKindSellsAll) << "buys are not offered";
  dialog.OnSelChangeGroup(IndexOf(dialog.Groups(), Dlg::kAllTypes));
  EXPECT_EQ(dialog.ReconKind(), Dlg::kKindSellsAll);
  EXPECT_EQ(dialog.Kinds().size(), 7u);

  // From after To moves To.
  dialog.OnSelChangeRangeType(0);
  // To is pulled back to 1 March first, so that the next call, with 1 May, puts From behind it.
  dialog.OnToChanged(HDateTime(2010, 3, 1).GetValue());
  dialog.OnFromChanged(HDateTime(2010, 5, 1).GetValue());
  EXPECT_EQ(HDateTime(dialog.m_To).GetMonth(), 5);
  EXPECT_EQ(HDateTime(dialog.m_To).GetDay(), 1);
  EXPECT_GE(dialog.m_To.GetValue(), dialog.m_From.GetValue());
}

TEST_F(ReconcileDialog, OneGroupTotalIsRoundedAndStored) {
  Dlg dialog;
  Open(dialog);
  Choose(dialog, 0, Dlg::kKindSellsAll);
  hasTotal = true;
  // The third decimal shows the rounding: 1234.567 is stored as 1234.57, and the column gives it
  // back with six decimals.
  total = 1234.567;
  dialog.OnEdit1099Total();
  EXPECT_EQ(opened, std::vector<std::string>{"ask Stocks 1099 Total:"});
  EXPECT_EQ(ScalarOf("select sales_total from acct_1099_table where acct_id = 1 and sec_type_grp = 0"), "1234.570000");
  EXPECT_EQ(dialog.FigureText(Dlg::kTotalStatic), "1,234.57");

  // A failed write says so and the figure shows what is stored.
  Refuse("no_1099", "before update", "acct_1099_table");
  // The first edit has already stored a row, so this one is an update and meets the trigger. The
  // typed 50 must not show up in the figure.
  total = 50;
  dialog.OnEdit1099Total();
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kTotalFailed});
  EXPECT_EQ(dialog.FigureText(Dlg::kTotalStatic), "1,234.57");

  // The several-types groups and All Types open the totals dialog.
  opened.clear();
  Choose(dialog, Dlg::kGroupTotalPurchases, Dlg::kKindBuysAll);
  dialog.OnEdit1099Total();
  Choose(dialog, Dlg::kAllTypes, Dlg::kKindSellsAll);
  dialog.OnEdit1099Total();
  EXPECT_EQ(opened, (std::vector<std::string>{"totals buys 1", "totals sales 1"}));
}

// Trades 100 and 101 form a manual group, 102 and 103 an automatic one, and 104 belongs to none.
// Modify is tried on the first group and Move on the second; 104 then shows what a free trade
// allows.
TEST_F(ReconcileDialog, RestrictedTradesAreNotModifiedOrMoved) {
  Add(100, "XYZ", TransActionBuy, 1000, 0, "2010-01-04 10:00:00");
  Add(101, "XYZ", TransActionSale, 1200, 0, "2010-05-01 10:00:00");
  Add(102, "ABC", TransActionBuy, 1000, 0, "2010-01-04 10:00:00");
  Add(103, "ABC", TransActionSale, 1200, 0, "2010-05-01 10:00:00");
  Add(104, "XYZ", TransActionSale, 500, 0, "2010-06-01 10:00:00");
  Group(100, 101, GroupTypeManual, false, 10);
  Group(102, 103, GroupTypeAuto, true, 10);
  // The groups were written to the database just above, so the manager is loaded after them and
  // before the dialog asks about restrictions.
  LoadManager();
  Dlg dialog;
  Open(dialog);
  Choose(dialog, Dlg::kAllTypes, Dlg::kKindAll);
  ASSERT_EQ(dialog.TransRows().size(), 5u);

  dialog.OnSelectTrans(RowOf(dialog, "101"));
  dialog.OnModify();
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::RestrictionMessage(2)});
  // The sheet still opens after the message, but in mode 14; the free trade further down opens in
  // mode 1.
  EXPECT_EQ(opened, std::vector<std::string>{"sheet 14 101 Main -1 -1"});

  qmtest::Messages().Clear();
  dialog.OnSelectTrans(RowOf(dialog, "103"));
  dialog.OnMove();
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kMoveRefused});
  EXPECT_TRUE(dialog.RemovedRows().empty());

  dialog.OnSelectTrans(RowOf(dialog, "104"));
  dialog.OnMove();
  ASSERT_EQ(dialog.RemovedRows().size(), 1u);
  EXPECT_EQ(RowOf(dialog, "104"), -1);
  // The figures follow the move at once, with no call to UpdateTotals().
  EXPECT_EQ(dialog.FigureText(Dlg::kAmountStatic), "400.00") << "-1000 +1200 -1000 +1200 without the 500";
  // Move works in both directions: with a row selected in the removed list it takes the trade
  // back.
  dialog.OnSelectRemoved(0);
  dialog.OnMove();
  EXPECT_TRUE(dialog.RemovedRows().empty());
  // The days are 4 January twice, 1 May twice and 1 June, so trade 104 belongs at the last of five
  // positions, index 4.
  EXPECT_EQ(RowOf(dialog, "104"), 4) << "back in its place by day";
  EXPECT_EQ(dialog.FigureText(Dlg::kAmountStatic), "900.00");

  // Modify of a free trade: the sheet changes it and the row follows.
  opened.clear();
  sheetAction = [](const TransSheetRequest&) {
    // Trade amounts are stored in millionths, so 700000000 reads as 700.00 in the row. The total
    // in the 1099 table above is stored as a plain decimal instead.
    Exec("update trans_table set trans_total = 700000000 where trans_id = 104");
    return platform::kIdOk;
  };
  // Ticked before the change and not saved, so the tick checked below can come from nowhere but
  // the dialog's own state.
  dialog.OnTick(RowOf(dialog, "104"), true);
  dialog.OnSelectTrans(RowOf(dialog, "104"));
  dialog.OnModify();
  EXPECT_EQ(opened, std::vector<std::string>{"sheet 1 104 Main -1 -1"});
  const int row = RowOf(dialog, "104");
  ASSERT_GE(row, 0);
  EXPECT_EQ(dialog.TransRows()[row].cells[Dlg::kColAmount], "700.00");
  EXPECT_TRUE(dialog.TransRows()[row].ticked) << "keeps its tick";
  EXPECT_TRUE(dialog.DataChanged());
}

// A new trade has mode -1 and no key, and the sheet receives a security type and action that suit
// the group, here 1 and 5. Modify passes -1 for both.
TEST_F(ReconcileDialog, AddPresetsTheGroupsTypeAndListsTheNewTrade) {
  Dlg dialog;
  Open(dialog);
  Choose(dialog, 1, Dlg::kKindAll);
  // Inserts the trade as the sheet would on OK. Its day lies in 2010 and its symbol in group 1, so
  // it passes the filters in force and must appear once the list is read again.
  sheetAction = [](const TransSheetRequest&) {
    TransRecord rec = qmtest::TradeRecord("XYZC", TransActionBuyCall, 1, 200, "2010-04-01 10:00:00", 1);
    HTransDAO().Insert(rec);
    return platform::kIdOk;
  };
  dialog.OnAdd();
  EXPECT_EQ(opened, std::vector<std::string>{"sheet -1  Main 1 5"});
  ASSERT_EQ(dialog.TransRows().size(), 1u);
  EXPECT_EQ(dialog.TransRows()[0].cells[Dlg::kColSymbol], "XYZC");
  EXPECT_FALSE(dialog.TransRows()[0].ticked);
}

// Stored ticks start as 0,0,1 and the user turns them into 1,0,0, so the save has to set one flag
// and clear another. The first attempt is refused as a whole, and the second goes through with the
// same ticks.
TEST_F(ReconcileDialog, SaveWritesEveryTickInOneTransaction) {
  Add(100, "XYZ", TransActionSale, 100, 0, "2010-03-01 10:00:00");
  Add(101, "XYZ", TransActionSale, 100, 0, "2010-03-02 10:00:00");
  Add(102, "XYZ", TransActionSale, 100, 0, "2010-03-03 10:00:00");
  ASSERT_TRUE(Exec("update trans_table set trans_recon = 1 where trans_id = 102"));
  // Both trades carry the marker but just 100 gets ticked, which shows that saving strips it from
  // confirmed trades alone.
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = 'Unconfirmed review' where trans_id in (100, 101)"));
  Dlg dialog;
  Open(dialog);
  ASSERT_EQ(dialog.TransRows().size(), 3u);
  EXPECT_TRUE(dialog.TransRows()[2].ticked) << "a stored tick is shown";
  dialog.OnTick(0, true);
  dialog.OnTick(2, false);

  // A trigger that refuses one row: none changes, the ticks stay.
  Refuse("no_recon", "before update", "trans_table");
  dialog.OnSave();
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kUpdateFailed});
  EXPECT_EQ(ScalarOf("select group_concat(trans_recon order by trans_id) from trans_table"), "0,0,1");
  // Keeping the tick after a failure lets the second OnSave() below succeed without ticking the
  // row again.
  EXPECT_TRUE(dialog.TransRows()[0].ticked);
  Exec("drop trigger if exists no_recon");

  qmtest::Messages().Clear();
  dialog.OnSave();
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(ScalarOf("select group_concat(trans_recon order by trans_id) from trans_table"), "1,0,0");
  EXPECT_EQ(ScalarOf("select trans_note_user from trans_table where trans_id = 100"), "review");
  EXPECT_EQ(ScalarOf("select trans_note_user from trans_table where trans_id = 101"), "Unconfirmed review")
      << "an unticked placeholder keeps its marker";
  // Nothing here calls UpdateTotals(): a successful save brings the reconciled sum up to date
  // itself.
  EXPECT_DOUBLE_EQ(dialog.Reconciled(), 100);
}

// Walks one dialog through each way the removal can stop, then through the one that succeeds.
// After each stop the two removed rows and the three stored trades must still be there, since the
// next step starts from them.
TEST_F(ReconcileDialog, MovedTradesAreFiledThenDeleted) {
  // The fixture's pin is released before the local one is made, so the two do not overlap.
  // TearDown then resets an empty pointer, which does nothing.
  m_clock.reset();
  qmtest::PinnedClock clock(2009, 4, 14, 9, 30, 5);
  Add(99, "XYZ", TransActionSale, 100, 0, "2009-03-01 10:00:00");
  Add(100, "XYZ", TransActionSale, 200, 0, "2009-03-02 10:00:00");
  Add(101, "ABC", TransActionSale, 300, 0, "2009-03-03 10:00:00");
  Dlg dialog;
  // Open() is not used because it fixes the range to 2010; this one ends on the pinned day in
  // 2009.
  dialog.m_AcctId = 1;
  dialog.m_From = HDateTime(2009, 1, 1);
  dialog.m_To = HDateTime(2009, 4, 14, 23, 59, 59);
  dialog.m_Preset = true;
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.TransRows().size(), 3u);
  // Looks the row up by id at each call, because moving one trade out shifts the rows behind it.
  auto moveOut = [&](const std::string& id) {
    dialog.OnSelectTrans(RowOf(dialog, id));
    dialog.OnMove();
  };
  moveOut("99");
  moveOut("100");
  ASSERT_EQ(dialog.RemovedRows().size(), 2u);

  // Cancel in the question keeps the dialog and the rows.
  qmtest::Messages().Answer(platform::kIdCancel);
  dialog.OnClose();
  EXPECT_FALSE(dialog.HasEnded());
  EXPECT_EQ(dialog.RemovedRows().size(), 2u);
  ASSERT_EQ(Shown(), std::vector<std::string>{Dlg::kCloseQuestion});

  // Cancel in the file dialog: nothing happens.
  qmtest::Messages().Clear();
  // Called directly, which skips the question OnClose() asks. m_files.answer is still empty, so
  // the file dialog counts as cancelled and the result is false.
  EXPECT_FALSE(dialog.RemoveExcessTransactions());
  ASSERT_EQ(m_files.requests.size(), 1u);
  // A reference into the vector, good until the next request is pushed: the checks on it must come
  // before the next call to RemoveExcessTransactions().
  const FileDialogRequest& asked = m_files.requests[0];
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.title, "Save Removed Transaction(s) Data As...");
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].label, "Removed Excess Transactions file (*.csv)");
  EXPECT_EQ(asked.filters[0].pattern, "*.csv");
  EXPECT_EQ(asked.defaultExtension, "csv");
  // Built from the pinned clock: 14 April 2009, 9:30:05. The name has no extension, which comes
  // from defaultExtension.
  EXPECT_EQ(asked.proposedName, "Removed_20090414_093005");
  EXPECT_EQ(asked.startFolder, m_dir.string());
  EXPECT_TRUE(asked.overwritePrompt);
  EXPECT_EQ(dialog.RemovedRows().size(), 2u);

  // An unwritable folder: no file, nothing deleted.
  fs::create_directories(m_dir / "locked");
  // Read and execute without write: the folder can be entered, but no file can be created in it.
  fs::permissions(m_dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  m_files.answer = (m_dir / "locked" / "removed.csv").string();
  // Root is not held back by the permission bits and would write the file, so the step is left out
  // for that user.
  if (::geteuid() != 0) {
    EXPECT_FALSE(dialog.RemoveExcessTransactions());
    EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kRemovedFileFailed});
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "3");
  }

  // A deletion the database refuses: the file goes, the rows and trades stay.
  qmtest::Messages().Clear();
  // Typed without an extension on purpose; the file checked for below is "removed.csv".
  m_files.answer = (m_dir / "removed").string();
  Refuse("no_delete", "before delete", "trans_table");
  EXPECT_FALSE(dialog.RemoveExcessTransactions());
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kRemoveFailed});
  // The file is written before the trades are deleted, so a refused deletion has to take it away
  // again. Otherwise it would list trades as removed that are still stored.
  EXPECT_FALSE(fs::exists(m_dir / "removed.csv"));
  EXPECT_EQ(dialog.RemovedRows().size(), 2u);
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "3");
  // A file that was at the chosen place before is put back as it was, and
  // nothing is left pending.
  {
    // The inner block closes the stream, so the text is on disk before the dialog touches the
    // file. Binary mode keeps the line end as the two bytes written here, which the comparison
    // relies on.
    std::ofstream earlier(m_dir / "earlier.csv", std::ios::binary);
    earlier << "an earlier file\r\n";
  }
  qmtest::Messages().Clear();
  m_files.answer = (m_dir / "earlier.csv").string();
  EXPECT_FALSE(dialog.RemoveExcessTransactions());
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kRemoveFailed});
  {
    std::ifstream kept(m_dir / "earlier.csv", std::ios::binary);
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "an earlier file\r\n");
  }
  // A leftover under this name would mean that the earlier file was set aside and not fully put
  // back.
  EXPECT_FALSE(fs::exists(m_dir / "earlier.csv.prev"));
  // With the error_code form a folder that cannot be listed gives an empty loop instead of an
  // exception.
  std::error_code listed;
  for (const auto& entry : fs::directory_iterator(GetDataFolderPath(), listed))
    EXPECT_NE(entry.path().extension(), ".pending") << entry.path();
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "3");
  m_files.answer = (m_dir / "removed").string();
  Exec("drop trigger if exists no_delete");

  // Close, OK: filed as "removed.csv" (no extension typed), then deleted.
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdOk);
  dialog.OnClose();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_TRUE(dialog.DataChanged());
  EXPECT_TRUE(dialog.RemovedRows().empty());
  // Trade 101 was never moved out, so it is the one left.
  EXPECT_EQ(ScalarOf("select group_concat(trans_id) from trans_table"), "101");
  std::ifstream in(m_dir / "removed.csv", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // One leading line and then the two moved trades. getline splits at the newline and would leave
  // a carriage return on the line, so the checks below search for the symbol instead of comparing
  // whole lines.
  ASSERT_EQ(lines.size(), 3u) << text.str();
  EXPECT_NE(lines[1].find("XYZ"), std::string::npos);
  EXPECT_NE(lines[2].find("XYZ"), std::string::npos);
}

// Under All Types the 1099 total is the sum of the stored group totals: 5995.00 for group 0 and
// 848.50 for group 1 make 6,843.50, the same as the two ticked sales.
TEST_F(ReconcileDialog, TicksAddUpToTheTypedTotalsToTheCent) {
  Add(100, "XYZ", TransActionSale, 5995.00, 0, "2010-03-01 10:00:00");
  Add(101, "XYZC", TransActionSaleCallToOpen, 848.50, 0, "2010-03-02 10:00:00");
  Acct1099Table table;
  ASSERT_TRUE(table.SetSalesTotal("1", 0, 5995.00));
  ASSERT_TRUE(table.SetSalesTotal("1", 1, 848.50));
  Dlg dialog;
  Open(dialog);
  Choose(dialog, Dlg::kAllTypes, Dlg::kKindSellsAll);
  EXPECT_EQ(dialog.FigureText(Dlg::kTotalStatic), "6,843.50");
  dialog.OnTick(0, true);
  dialog.OnTick(1, true);
  dialog.UpdateTotals();
  EXPECT_EQ(dialog.FigureText(Dlg::kReconciledStatic), "6,843.50");
  EXPECT_EQ(dialog.FigureText(Dlg::kDifferenceStatic), "0.00");
  // One cent less makes the total 6,843.49 against 6,843.50 ticked. The difference is reconciled
  // minus total, so it comes out as a positive 0.01.
  ASSERT_TRUE(table.SetSalesTotal("1", 1, 848.49));
  dialog.Load();
  // Load() has read the rows again and the earlier ticks were not saved, so both are set once
  // more.
  dialog.OnTick(0, true);
  dialog.OnTick(1, true);
  dialog.UpdateTotals();
  EXPECT_EQ(dialog.FigureText(Dlg::kDifferenceStatic), "0.01");
}

TEST_F(ReconcileDialog, AccountsThatCannotBeReadSaySo) {
  ASSERT_TRUE(Exec("rename table accts_table to accts_gone"));
  Dlg dialog;
  Open(dialog);
  // The table gets its name back before the checks, so the rest of the run finds it whatever they
  // report.
  Exec("rename table accts_gone to accts_table");
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kAccountsUnreadable});
  EXPECT_TRUE(dialog.TransRows().empty());
  EXPECT_FALSE(dialog.HasAccounts());
}

// Opened as a year and a tax period, the dialog lists that year's trades,
// whatever dates the screens last used (a screen that keeps its year apart
// stores only the year): 2009 chosen while the dates are this year's lists
// the 2009 sale, not the 2010 one.
TEST_F(ReconcileDialog, AYearAndTaxPeriodOpensOnThatYearsTrades) {
  Add(701, "XYZ", TransActionSale, 500, 0, "2009-06-01 10:00:00");
  Add(702, "XYZ", TransActionSale, 600, 0, "2010-03-01 10:00:00");
  HReportCriteria criteria;
  criteria.m_AccountId = "1";
  criteria.m_RangeType = 1;
  criteria.m_Year = 2009;
  criteria.m_PeriodIndex = 0;
  // The dates contradict the year on purpose: were they used, the 2010 sale would be listed
  // instead of the 2009 one.
  criteria.m_From.SetDate(2010, 1, 1);
  criteria.m_To.SetDate(2010, 12, 20);
  ApplyAppCriteria(criteria);
  Dlg dialog;
  // m_Preset stays unset and no account or dates are given, so the dialog has to take them from
  // the criteria applied above.
  dialog.OnInitDialog();
  // The criteria belong to the whole application, so they are reset as soon as the dialog has read
  // them, ahead of an ASSERT that could leave the test early.
  ApplyAppCriteria(HReportCriteria());
  ASSERT_TRUE(dialog.IsTaxPeriodRange());
  // If no year were selected, a negative index would turn into a huge one and at() would throw,
  // which fails the test instead of reading outside the list.
  EXPECT_EQ(dialog.Years().at(static_cast<size_t>(dialog.YearIndex())).second, "2009");
  const auto ids = [&dialog] {
    std::vector<std::string> listed;
    for (const Dlg::Row& row : dialog.TransRows()) listed.push_back(row.cells[Dlg::kColId]);
    return listed;
  };
  EXPECT_EQ(ids(), std::vector<std::string>{"701"});
  EXPECT_EQ(HDateTime(dialog.m_From).GetYear(), 2009);
  EXPECT_EQ(HDateTime(dialog.m_To).GetYear(), 2009);

  // The other year chosen in the dialog lists its own.
  for (size_t i = 0; i < dialog.Years().size(); ++i)
    if (dialog.Years()[i].second == "2010") dialog.OnSelChangeYear(static_cast<int>(i));
  EXPECT_EQ(ids(), std::vector<std::string>{"702"});
}

// Plain TEST: these helpers are static and work on their arguments alone, so the fixture with its
// database is not needed.
TEST(ReconcileTexts, NotesAndNames) {
  struct Case {
    std::string note, cleaned;
  };
  // The word is taken out and the ends are trimmed, but blanks inside stay: "first Unconfirmed
  // last" keeps both of its blanks.
  for (const Case& c : std::vector<Case>{{"Unconfirmed review", "review"},
                                         {"Unconfirmed", ""},
                                         {"first Unconfirmed last", "first  last"},
                                         {"plain", "plain"}})
    EXPECT_EQ(Dlg::WithoutUnconfirmed(c.note), c.cleaned) << c.note;
  // The texts are compared as they stand, and the blanks differ: group 5 has none after the comma,
  // group 1 has one after each.
  EXPECT_EQ(Dlg::TypesOfGroup(5), "8,9");
  EXPECT_EQ(Dlg::TypesOfGroup(8), "13");
  EXPECT_EQ(Dlg::TypesOfGroup(1), "1, 2, 3, 4");
}

}  // namespace
