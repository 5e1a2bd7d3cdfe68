// Printing the Performance screen: File > Print and Print Preview, and the
// preview's own Print. The view keeps the job's print source (the labels,
// then what the screen model copies into it) from the labels dialog to the
// end of the job, or from a preview to the print started from it; the
// screen model lays the pages out (message 15) and draws each one (6).
//
// The screen prints in landscape: with the program's printer in portrait the
// user is told once per job, the printer is turned for the job and turned
// back to portrait when the job ends (also when it is cancelled).
#include "core/AppState.h"
#include "core/Messages.h"
#include "model/accounts/AccountsTable.h"
#include "platform/MessageBox.h"
#include "screens/HViewDataModel.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "screens/PageRegistry.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/dialogs/ScreenPrint.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/shell/HPrintDevice.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/ScreenViewParts.h"

static_assert(CPerformanceView::kCmdPrintFromPreview == kCmdPreviewPrint);

bool CPerformanceView::OnPrintCommand(int id) {
  return RunPrintCommand(
      id, [this] { OnFilePrint(); }, [this] { OnFilePrintPreview(); }, [this] { OnPrintFromPreview(); });
}

bool CPerformanceView::OnUpdatePrintCommand(int id, CommandState& state) { return UpdatePrintCommand(id, state); }

bool CPerformanceView::EditPrintLabels(HReportHeader& header) {
  const std::string name = GetQuillmarkApp()->GetCriteria().m_AccountName;
  header.account = AccountsTable::IsReservedAccountName(name) ? std::string(kSeveralAccounts) : name;
  HPrintLabelsDialog labels(header, 1);
  if (labels.DoModal() != kAnswerOk) return false;
  labels.GetLabels(header, 1);
  return true;
}

bool CPerformanceView::PreparePrintJob() {
  if (m_LandscapeSwitched) {
    qmui::SetPrintOrientation(1);
    m_LandscapeSwitched = false;
  }
  m_PrintPrepared = false;
  m_PrintSource = std::make_shared<HViewDataModel>();
  if (!EditPrintLabels(m_PrintSource->header)) {
    m_PrintSource.reset();
    return false;
  }
  if (qmui::GetPrintOrientation() == 2) return true;
  ShowMessage(kLandscapeMessage, platform::kMbOk | platform::kMbIconWarning);
  m_LandscapeSwitched = true;
  qmui::SetPrintOrientation(2);
  return true;
}

qmui::PrintJobSteps CPerformanceView::PrintSteps() {
  qmui::PrintJobSteps steps;
  steps.prepare = [this](HPrintDevice& device, bool preview) {
    if (!m_PrintSource) return false;
    qmui::ReadyPrintDevice(device, m_PrintSource.get());
    // A print started from a preview prints the pages the preview laid out.
    if (m_PrintPrepared && !preview) return true;
    ++m_PrintPreparesSent;
    SendPageMessage(PageMsgPreparePrint, qmui::PrintDeviceArg(device));
    return true;
  };
  steps.page = [this](HPrintDevice& device) {
    device.SetPrintModel(m_PrintSource.get());
    SendPageMessage(PageMsgPrint, qmui::PrintDeviceArg(device));
  };
  steps.end = [this](bool preview, bool) {
    // Back to portrait; after a preview the flag stays, so that a print
    // started from it turns the printer to landscape again.
    if (m_LandscapeSwitched) qmui::SetPrintOrientation(1);
    if (preview) {
      if (m_PrintSource) m_PrintPrepared = true;
      return;
    }
    m_PrintSource.reset();
    m_LandscapeSwitched = false;
    m_PrintPrepared = false;
    if (CMainFrame* frame = Frame(); frame && frame->GetPrintPreviewView() == this) frame->SetPrintPreviewView(nullptr);
  };
  return steps;
}

void CPerformanceView::RunPrint() {
  if (!m_PrintSource) return;
  qmui::PrintOnAppPrinter({}, [this] { return PrintSteps(); }, m_PrintAsker, this);
}

void CPerformanceView::OnFilePrint() {
  qmui::PrintOnAppPrinter([this] { return PreparePrintJob(); }, [this] { return PrintSteps(); }, m_PrintAsker, this);
}

void CPerformanceView::OnFilePrintPreview() {
  auto prepare = [this] {
    if (!PreparePrintJob()) return false;
    if (CMainFrame* frame = Frame()) frame->SetPrintPreviewView(this);
    return true;
  };
  qmui::PreviewOnAppPrinter(prepare, [this] { return PrintSteps(); }, this, [this] { OnPrintFromPreview(); },
                            m_PreviewShown);
}

void CPerformanceView::OnPrintFromPreview() {
  // A preview another screen opened is printed by that screen.
  CMainFrame* frame = Frame();
  QWidget* previewing = frame ? frame->GetPrintPreviewView() : nullptr;
  if (previewing && previewing != this) {
    if (auto* target = dynamic_cast<ICommandTarget*>(previewing)) target->OnCommand(kCmdPrintFromPreview);
    return;
  }
  // Without a prepared source this is a plain Print.
  if (!m_PrintSource || !m_PrintPrepared) {
    OnFilePrint();
    return;
  }
  if (m_LandscapeSwitched) qmui::SetPrintOrientation(2);
  RunPrint();
}
