// Find of the automatic exercise/assign/expire dialog over 10,000 open
// option trades (bought and sold calls and puts of 100 option symbols, half
// of them expired) in one account of a client of its own: from the click on
// Find (the account chooser answered "All") until the dialog's list shows
// every row, on the offscreen platform, the median of the runs set against
// the bare select of the same rows (the option query's columns, joins and
// conditions, values as stored, the fastest of three). Target: under 1 s.
//
//   qm_bench_auto_options [RUNS]
//
// A set-up or floor that the server refuses prints "ERROR" and ends non-zero.
#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchDatabase.h"
#include "bench/BenchSize.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/transactions/TransStoreSql.h"
#include "platform/WizardPage.h"
#include "screens/EngineStartup.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/edit/CAutoExerciseAssignExpireDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GXListCtrl.h"
#include "ui/dialogs/edit/CAutoExerciseAssignExpireForm.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kClient = 23;
constexpr int kAccount = 230;
constexpr int kSymbols = 100;

// Prints to both streams, so the reason shows even when one of them is redirected, and returns 1
// so that main can end with "return Fail(...)".
int Fail(const std::string& what) {
  std::fprintf(stderr, "ERROR: %s\n", what.c_str());
  std::printf("ERROR: %s\n", what.c_str());
  return 1;
}

// Answers the account chooser with "All".
class AllAccounts : public WizardPageHost {
 public:
  // Picks no row itself: OnContinue runs on the chooser as it opened, so the answer rests on the
  // chooser's initial selection. A page of another type is cancelled, which keeps the run from
  // waiting for a user.
  int ShowPage(WizardPageModel& page) override {
    auto* chooser = dynamic_cast<HAccountSelection*>(&page);
    if (!chooser) return kAnswerCancel;
    chooser->OnContinue();
    return kAnswerOk;
  }
};

std::string Symbol(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "AO%03d", s);
  return name;
}

// Stores client, account, symbols and trades in that order, so the rows a trade names exist before
// it. Stops at the first refused statement and returns false.
bool Fill(Database* db, int trades) {
  if (!db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(kClient) + ", 'autooptions', 'bench', 1)") ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(kAccount) + ", 'Options', 0, 0, 1, 1010, " + std::to_string(kClient) + ", 0)"))
    return false;
  // The underlying has a NULL sym_under, so the "c.sym_under IS NOT NULL" condition in BareSelect
  // leaves it out.
  std::string symbols =
      "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, sym_cont_size, "
      "sym_desc) values ('AOUND', 'AOUND', 0, NULL, NULL, NULL, NULL, 'underlying')";
  // The types 1 to 4 rotate, and odd symbols expire in 2009, even ones in 2031. For s = 3: type 4,
  // strike 43000000, expiry 2009-06-13. The day stays within 10 to 27, so it needs no padding.
  for (int s = 0; s < kSymbols; ++s)
    symbols += ", ('" + Symbol(s) + "', '" + Symbol(s) + "', " + std::to_string(1 + s % 4) + ", 'AOUND', " +
               std::to_string((40 + s) * 1000000LL) + ", '" + (s % 2 ? "2009" : "2031") + "-06-" +
               std::to_string(10 + s % 18) + " 12:00:00', 100000000, 'bench option')";
  if (!db->Execute(symbols)) return false;
  // Indexed by k % 4, while the symbol is k % kSymbols. As 100 is a multiple of 4, each symbol
  // meets just one action: type 1 gets 5, type 2 gets 7, type 3 gets 9 and type 4 gets 11. A
  // symbol count not divisible by 4 would mix them.
  const int actions[] = {5, 7, 9, 11};
  // One insert carries up to 500 rows, which keeps the statements few and bounded in length; 1,200
  // trades would go as 500, 500 and 200.
  for (int i = 0; i < trades; i += 500) {
    std::string sql =
        "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, "
        "trans_dttrade, trans_dtsettle, trans_total, acct_id, sym_name) values ";
    for (int k = i; k < trades && k < i + 500; ++k) {
      const int action = actions[k % 4];
      // The month runs from 1 to 9 and the day from 10 to 19, so the fixed "0" and "1" always give
      // valid dates: k = 12 gives 2008-04-12.
      const std::string when = "2008-0" + std::to_string(1 + k % 9) + "-1" + std::to_string(k % 10) + " 10:00:00";
      // The total agrees with quantity, price and contract size: k = 3 gives 4000000, 4000000 and
      // 1600000000, that is 4 x 4 x 100 with six implied decimals. The LL matters, since the
      // largest total, 3500000000, exceeds a 32-bit int.
      sql += std::string(k == i ? "" : ", ") + "(" + std::to_string(action) + ", 1, " +
             (action == 5 || action == 7 ? "1" : "2") + ", " + std::to_string((1 + k % 5) * 1000000LL) + ", " +
             std::to_string((1 + k % 7) * 1000000LL) + ", 0, '" + when + "', '" + when + "', " +
             std::to_string((1 + k % 5) * (1 + k % 7) * 100000000LL) + ", " + std::to_string(kAccount) + ", '" +
             Symbol(k % kSymbols) + "')";
    }
    if (!db->Execute(sql)) return false;
  }
  return true;
}

// The floor: the fastest of three plain selects of the rows Find lists, with
// the option query's columns, joins and conditions, values as stored.
double BareSelect(long long& rows) {
  // Must stay in step with what Find reads, or the ratio compares different work. Since trans_id
  // is selected, "distinct" cannot merge two trades.
  const std::string sql =
      "select distinct a.trans_id, a.trans_dttrade, a.sym_name, a.trans_action, a.trans_pos, a.trans_qty, "
      "a.trans_unitprice, a.trans_commission, " +
      transsql::FeeSum("a") +
      ", a.trans_total, b.acct_name, a.trans_trade_num, a.trans_lot_num, a.trans_jrnl_in, c.sym_strike, "
      "c.sym_exp_date, c.sym_type, a.trans_dtsettle from trans_table a, accts_table b, sym_table c where a.acct_id = "
      "b.acct_id and a.sym_name = c.sym_name and a.trans_action IN (5, 7, 9, 11) and c.sym_under IS NOT NULL and "
      "c.sym_type <> 14 and c.sym_type IN (1, 2, 3, 4) and b.client_id = " +
      std::to_string(kClient) + transsql::DupFilter("a.") + " order by c.sym_exp_date, a.sym_name";
  // A negative value means no run has finished yet; it is also the result when a select is
  // refused, which main tests for.
  double best = -1;
  for (int run = 0; run < 3; ++run) {
    DBQueryResult result;
    const auto t0 = Clock::now();
    if (!Database::Instance()->Select(sql, result, false, false, false)) return -1;
    const double seconds = Seconds(t0, Clock::now());
    if (best < 0 || seconds < best) best = seconds;
    rows = result.size();
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the QApplication is built, which reads the variable. A platform already set
  // by the caller is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Text that is no number becomes 0 and is raised to 1, so the median below always has an
  // element.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  QApplication app(argc, argv);
  const int trades = qmbench::Size(10000);
  if (!qmbench::StartSharedDatabase()) return Fail("the database could not be started");
  if (!Fill(Database::Instance(), trades)) return Fail("the option trades could not be stored");
  if (!StartEngine("autooptions")) return Fail("the engine could not be started");
  AllAccounts host;
  SetWizardPageHost(&host);

  std::vector<double> seconds;
  int shown = 0;
  for (int run = 0; run < runs; ++run) {
    // A new model and form for each run, so every Find fills an empty list. The form is declared
    // after the model it refers to and is therefore destroyed first.
    CAutoExerciseAssignExpireDlg model;
    model.OnInitDialog();
    CAutoExerciseAssignExpireForm form(model);
    form.show();
    // Lets the events of showing the form run before the clock starts.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    auto* find = dynamic_cast<QPushButton*>(FindDialogControl(&form, CAutoExerciseAssignExpireDlg::kFindButton));
    if (!find) return Fail("the dialog has no Find button");
    const auto t0 = Clock::now();
    find->click();
    // Keeps the repaint that the click posted inside the measured time.
    QApplication::processEvents();
    seconds.push_back(Seconds(t0, Clock::now()));
    shown = form.List()->GetItemCount();
    if (shown != trades) return Fail("Find listed " + std::to_string(shown) + " of " + std::to_string(trades));
  }
  SetWizardPageHost(nullptr);
  long long bareRows = 0;
  const double bare = BareSelect(bareRows);
  // Refusing zero also protects the division in the ratio.
  if (bare <= 0 || bareRows != trades) return Fail("the bare select of the option trades was refused");
  std::sort(seconds.begin(), seconds.end());
  // With 3 runs this is the middle one; with an even count, such as 4, it is the upper of the two
  // middle ones.
  const double median = seconds[seconds.size() / 2];
  std::printf("Find over %d open option trades, list shown: %.0f ms; bare select of the rows %.1f ms (floor); "
              "ratio %.1f; target under 1 s: %s\n",
              trades, median * 1000.0, bare * 1000.0, median / bare, median < 1.0 ? "met" : "not met");
  StopEngine();
  return 0;
}
