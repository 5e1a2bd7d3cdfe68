// Printing the Reports screen: File > Print (32812), print direct (57608),
// Print Preview (57609) and the preview's own Print (57607), on the screens'
// shared print flow (ui/shell/frame/ScreenPrintFlow.h).
//
// Each job gets a print model of the kind on screen, whose header holds the
// labels the user edits; the screen model lays the pages out (message 15)
// and draws each one (6). The Wash Sale Event Summary, the Group Details and
// Form 6781 with its post-May-5 columns print in landscape: with the
// printer in portrait the user is told before the labels, the printer is
// turned for the job and turned back to portrait when the job ends, whatever
// became of it, and when the labels are cancelled.
#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HClientDAO.h"
#include "model/accounts/HSession.h"
#include "platform/MessageBox.h"
#include "screens/HViewDataModel.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "screens/framework/ControlIds.h"
#include "screens/reports/HReportsScreen.h"
#include "screens/reports/ReportsViewRules.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/reports/CReportsView.h"

using namespace reportsview;

namespace {

// The print model of a report kind.
std::shared_ptr<HViewDataModel> PrintModelOf(int kind) {
  switch (kind) {
    case ReportsViewTypeIRSSchD:
    case ReportsViewTypeSchD:
    case ReportsViewTypeTaxSchD:
    case ReportsViewTypeMtoM:
      return std::make_shared<HScheduleDViewModel>();
    case ReportsViewTypeWashSales:
      return std::make_shared<HWashSaleViewModel>();
    default:
      return std::make_shared<HViewDataModel>();
  }
}

}  // namespace

bool CReportsView::EditPrintLabels(HReportHeader& header) {
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  std::string accountText = criteria.m_AccountName;
  std::string accountId = criteria.m_AccountId;
  // Criteria that name no account yet stand for the row the box shows.
  if (accountText.empty()) {
    HRow row;
    if (Accounts()->GetRowAt(Accounts()->GetCurSel(), row) && row.size() > 1) {
      accountId = row[0];
      accountText = row[1];
    }
  }
  if (const HClientRecord* client = HSession::Instance()->GetCurrentClient()) {
    header.name = client->Get(HClientRecord::kClientName);
    header.taxId = client->Get(HClientRecord::kClientSsn);
  }
  if (AccountsTable::IsReservedAccountName(accountText)) {
    header.account = header.broker = ScreenPrintFlow::kSeveralAccounts;
  } else {
    AccountRow row;
    if (AccountsTable().GetAccountWithBroker(accountId, row)) {
      header.account = row.Get(AcctColName);
      header.broker = row.Get(AcctColBrokName);
    }
  }
  HPrintLabelsDialog labels(header, LabelRestriction(Chooser(ctl::kViewChooser)->GetCurSel()));
  if (labels.DoModal() != kAnswerOk) return false;
  labels.GetLabels(header, 2);
  return true;
}

std::shared_ptr<platform::PageCountModel> CReportsView::MakePrintSource() {
  const int kind = Chooser(ctl::kViewChooser)->GetCurSel();
  if (kind < 0 || kind >= kKindCount) return nullptr;
  HReportsScreen* model = Model();
  if (NeedsPrintableReport(kind) && (!model || !model->IsPrintable())) {
    ShowMessage(kNotPrintableMessage, platform::kMbOk | platform::kMbIconWarning);
    return nullptr;
  }
  if (NeedsLandscape(kind, m_PostMay5)) m_Print.TurnLandscape();
  std::shared_ptr<HViewDataModel> source = PrintModelOf(kind);
  if (!EditPrintLabels(source->header)) return nullptr;
  return source;
}

const HViewDataModel* CReportsView::PrintModel() const {
  return dynamic_cast<const HViewDataModel*>(m_Print.Source());
}
