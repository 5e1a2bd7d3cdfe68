// A small program that opens a home's database the way the program does,
// starts the engine and plays an option event through the dialogs' models,
// so that tests can kill it while a dialog is open and then start again on
// that home.
//
//   qm_event_probe HOME assign   on a new home: account "Main", the stock XYZ
//                                and a call on it sold to open on 12/01/2008;
//                                the engine started; the call assigned on
//                                01/16/2009 through the exercise/assign
//                                dialogs, its delivered buy generated in the
//                                buy stage. Prints "sale stage" once the sale
//                                stage shows, then waits to be killed.
//   qm_event_probe HOME start    starts the engine on the home as the program
//                                does and prints "xyz buys=N sales=N
//                                events=N": the stock trades of XYZ and the
//                                option events stored.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "platform/WizardPage.h"
#include "screens/EngineStartup.h"
#include "tests/tools/ProbeHome.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"

namespace {

using probe::Run;
using probe::Scalar;

// The account, the stock, the call and the call sold to open.
bool Seed() {
  if (!Run("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
           "client_id, acct_start_cash) values (1, 'Main', 0, 0, 1, 1010, 1, 0)") ||
      !AcctRptPrefTable::Instance()->AddAccountDefaults("1") ||
      !Run("insert into sym_table (sym_name, sym_research, sym_type, cur_name) values ('XYZ', 'XYZ', " +
           std::to_string(SecurityTypeStock) + ", 'USD')") ||
      !Run("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
           "sym_cont_size, sym_leap, cur_name) values ('XYZC', 'XYZC', " +
           std::to_string(SecurityTypeCall) + ", 'XYZ', 35000000, '2009-01-17 12:00:00', 100000000, 0, 'USD')"))
    return false;
  TransRecord call;
  call.Set(TransColumnAction, std::to_string(TransActionSaleCallToOpen));
  call.Set(TransColumnPos, std::to_string(TransPosOfAction(TransActionSaleCallToOpen)));
  call.Set(TransColumnType, std::to_string(std::max(0, TransTypeOfAction(TransActionSaleCallToOpen))));
  call.Set(TransColumnQty, "1");
  call.Set(TransColumnUnitPrice, "3");
  call.Set(TransColumnTotal, "300");
  call.Set(TransColumnFx, "1");
  call.Set(TransColumnDtTrade, "2008-12-01 10:00:00");
  call.Set(TransColumnAcctId, "1");
  call.Set(TransColumnSymName, "XYZC");
  HTransDAO store;
  return store.Insert(call);
}

// Plays the assignment: Generate in the buy stage (the sheet OKed), then
// waits in the sale stage to be killed.
class Host : public WizardPageHost {
 public:
  int ShowPage(WizardPageModel& page) override {
    if (auto* second = dynamic_cast<CExerciseAssignExpire2Dlg*>(&page)) {
      second->OnWindowShown();
      second->OnOK();
      if (second->IsSaleStage()) {
        std::cout << "sale stage" << std::endl;
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      std::cout << "no sale stage" << std::endl;
      return kAnswerCancel;
    }
    if (auto* sheet = dynamic_cast<CAddTransPropDlg*>(&page)) {
      if (!sheet->OnInitDialog()) return kAnswerCancel;
      sheet->OnOK();
      return sheet->HasEnded() ? sheet->EndResult() : kAnswerCancel;
    }
    return kAnswerCancel;
  }
};

int Assign() {
  if (!Seed()) {
    std::cout << "seed failed" << std::endl;
    return 1;
  }
  if (!StartEngine("default")) {
    std::cout << "start failed" << std::endl;
    return 1;
  }
  Host host;
  SetWizardPageHost(&host);
  CExerciseAssignExpireDlg dialog;
  dialog.OnInitDialog();
  for (size_t i = 0; i < dialog.OptionRows().size(); ++i)
    if (dialog.OptionRows()[i][3] == "XYZC") dialog.OnOptionSelected(static_cast<int>(i));
  dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
  dialog.OnAdd();
  SetWizardPageHost(nullptr);
  std::cout << "no sale stage" << std::endl;
  StopEngine();
  return 1;
}

int Start() {
  if (!StartEngine("default")) {
    std::cout << "start failed" << std::endl;
    return 1;
  }
  const std::string of = " from trans_table where sym_name = 'XYZ' and trans_action = ";
  std::cout << "xyz buys=" << Scalar("select count(*)" + of + std::to_string(TransActionBuy))
            << " sales=" << Scalar("select count(*)" + of + std::to_string(TransActionSale))
            << " events=" << Scalar("select count(*) from event_table") << std::endl;
  StopEngine();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[2];
  if (!probe::OpenHome(argv[1])) return 1;
  if (mode == "assign") return Assign();
  if (mode == "start") return Start();
  return 2;
}
