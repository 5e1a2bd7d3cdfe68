#include "ui/shell/frame/ScreenSelection.h"

#include <cstdlib>

#include <QMainWindow>
#include <QStatusBar>

#include "core/AppState.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "screens/framework/PeriodFilter.h"
#include "screens/framework/ReportCriteria.h"
#include "ui/controls/GDateCell.h"
#include "ui/shell/frame/StatusNote.h"

namespace {
// How long the status bar tells that one end of a range followed the other.
constexpr int kRangeNoteMs = 15000;
}  // namespace

void StoreCriteria(const std::function<void(HReportCriteria&)>& change) {
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  change(criteria);
  ApplyAppCriteria(criteria);
}

bool KeepRangeInOrder(GDateCell& from, GDateCell& to, bool fromMoved, bool byUser, COleDateTime& fromOut,
                      COleDateTime& toOut) {
  if (!from.GetTime(fromOut) || !to.GetTime(toOut)) return false;
  if (KeepRangeInOrder(fromOut, toOut, fromMoved)) {
    from.SetTime(fromOut);
    to.SetTime(toOut);
    // The other end moved without the user touching it: the status bar of
    // the window says so while the two dates stand as they are now. A range
    // that follows the program's selection (a start, another screen's
    // choice) is no change of the user's here, and nothing is said.
    auto* window = qobject_cast<QMainWindow*>(from.window());
    if (byUser && window && from.isVisible())
      StatusNote::Show(window->statusBar(),
                       QString::fromStdString(RangeFollowedNote(fromMoved, fromMoved ? toOut : fromOut)),
                       kRangeNoteMs, {&from, &to});
  }
  return true;
}

bool FollowDate(GDateCell& cell, const COleDateTime& wanted) {
  const COleDateTime value = wanted.IsValid() ? wanted : GDateCell::NowValue();
  COleDateTime shown;
  if (cell.GetTime(shown) && shown == value) return false;
  cell.SetTime(value);
  return true;
}

int FoundOrFirst(int found, int count) {
  if (count <= 0) return -1;
  return found >= 0 && found < count ? found : 0;
}

void SetAccountCurrencies(const std::string& accountId) {
  std::string trans, report;
  // A selector of several accounts has no row.
  if (!AccountsTable().GetCurrencyPair(std::atoi(accountId.c_str()), trans, report) || (trans.empty() && report.empty())) {
    HEnum* currencies = HEnum::GetEnum("CurrencyType");
    trans = report = currencies ? currencies->GetFriendlyString(0) : std::string();
  }
  GetQuillmarkApp()->SetValue("trans_cur", trans);
  GetQuillmarkApp()->SetReportCurrency(report);
}
