// Printing the Reports screen: File > Print (32812), print direct (57608),
// Print Preview (57609) and the preview's own Print (57607), on the program's
// printer through the screen print flow (ui/dialogs/ScreenPrint.h).
//
// Each job gets a print model of the kind on screen, whose header holds the
// labels the user edits; the screen model lays the pages out (message 15)
// and draws each one (6). The Wash Sale Event Summary, the Group Details and
// Form 6781 with its post-May-5 columns print in landscape: with the
// printer in portrait the user is told, the printer is turned for the job
// and turned back to portrait when the job ends, whatever became of it, and
// when the labels are cancelled.
#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HClientDAO.h"
#include "model/accounts/HSession.h"
#include "platform/MessageBox.h"
#include "screens/HViewDataModel.h"
#include "screens/PageRegistry.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "screens/framework/ControlIds.h"
#include "screens/reports/HReportsScreen.h"
#include "screens/reports/ReportsViewRules.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/dialogs/ScreenPrint.h"
#include "ui/reports/CReportsView.h"
#include "ui/shell/HPrintDevice.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/ScreenViewParts.h"

using namespace reportsview;

static_assert(CReportsView::kCmdPrintFromPreview == kCmdPreviewPrint);

namespace {

// The print model of a report kind.
std::unique_ptr<HViewDataModel> PrintModelOf(int kind) {
  switch (kind) {
    case ReportsViewTypeIRSSchD:
    case ReportsViewTypeSchD:
    case ReportsViewTypeTaxSchD:
    case ReportsViewTypeMtoM:
      return std::make_unique<HScheduleDViewModel>();
    case ReportsViewTypeWashSales:
      return std::make_unique<HWashSaleViewModel>();
    default:
      return std::make_unique<HViewDataModel>();
  }
}

}  // namespace

void CReportsView::RestorePortrait() {
  if (!m_OrientationSwitched) return;
  qmui::SetPrintOrientation(1);
  m_OrientationSwitched = false;
}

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
    header.account = header.broker = "Several";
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

bool CReportsView::PrepareReportPrint() {
  m_PrintModel.reset();
  RestorePortrait();
  m_ModelPrepared = false;
  const int kind = Chooser(ctl::kViewChooser)->GetCurSel();
  if (kind < 0 || kind >= kKindCount) return false;
  HReportsScreen* model = Model();
  if (NeedsPrintableReport(kind) && (!model || !model->IsPrintable())) {
    ShowMessage(kNotPrintableMessage, platform::kMbOk | platform::kMbIconWarning);
    return false;
  }
  if (NeedsLandscape(kind, m_PostMay5) && qmui::GetPrintOrientation() != 2) {
    ShowMessage(kLandscapeMessage, platform::kMbOk | platform::kMbIconWarning);
    qmui::SetPrintOrientation(2);
    m_OrientationSwitched = true;
  }
  m_PrintModel = PrintModelOf(kind);
  if (!EditPrintLabels(m_PrintModel->header)) {
    m_PrintModel.reset();
    // Nothing is printed: the printer is as it was before the command.
    RestorePortrait();
    return false;
  }
  return true;
}

qmui::PrintJobSteps CReportsView::PrintSteps() {
  qmui::PrintJobSteps steps;
  steps.prepare = [this](HPrintDevice& device, bool preview) {
    if (!m_PrintModel) return false;
    qmui::ReadyPrintDevice(device, m_PrintModel.get());
    // A print started from a preview prints the pages the preview laid out.
    if (m_ModelPrepared && !preview) return true;
    ++m_PrintPreparesSent;
    return SendPageMessage(PageMsgPreparePrint, qmui::PrintDeviceArg(device)) == 0;
  };
  steps.page = [this](HPrintDevice& device) {
    device.SetPrintModel(m_PrintModel.get());
    SendPageMessage(PageMsgPrint, qmui::PrintDeviceArg(device));
  };
  // Every job ends here, whatever the screen model says of the report: back
  // to portrait; after a preview the model and the flag stay for a print
  // started from it.
  steps.end = [this](bool preview, bool) {
    if (m_OrientationSwitched) qmui::SetPrintOrientation(1);
    if (preview && m_PrintModel) {
      m_ModelPrepared = true;
      return;
    }
    m_PrintModel.reset();
    m_OrientationSwitched = false;
    m_ModelPrepared = false;
    if (CMainFrame* frame = Frame(); frame && frame->GetPrintPreviewView() == this) frame->SetPrintPreviewView(nullptr);
  };
  return steps;
}

void CReportsView::RunPrint() {
  if (!m_PrintModel) return;
  qmui::PrintOnAppPrinter({}, [this] { return PrintSteps(); }, m_PrintAsker, this);
}

void CReportsView::OnFilePrint() {
  qmui::PrintOnAppPrinter([this] { return PrepareReportPrint(); }, [this] { return PrintSteps(); }, m_PrintAsker,
                          this);
}

void CReportsView::OnFilePrintPreview() {
  auto prepare = [this] {
    if (!PrepareReportPrint()) return false;
    if (CMainFrame* frame = Frame()) frame->SetPrintPreviewView(this);
    return true;
  };
  qmui::PreviewOnAppPrinter(prepare, [this] { return PrintSteps(); }, this, [this] { OnPrintFromPreview(); },
                            m_PreviewShown);
}

void CReportsView::OnPrintFromPreview() {
  // A preview another screen opened is printed by that screen.
  CMainFrame* frame = Frame();
  QWidget* previewing = frame ? frame->GetPrintPreviewView() : nullptr;
  if (previewing && previewing != this) {
    if (auto* target = dynamic_cast<ICommandTarget*>(previewing)) target->OnCommand(kCmdPrintFromPreview);
    return;
  }
  // Without a prepared model this is a plain Print.
  if (!m_PrintModel || !m_ModelPrepared) {
    OnFilePrint();
    return;
  }
  if (m_OrientationSwitched) qmui::SetPrintOrientation(2);
  RunPrint();
}
