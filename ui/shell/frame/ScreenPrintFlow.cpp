/*
 * Runs Print, Preview and Print from the preview for one screen. A job starts by making its data
 * source and perhaps turning the printer to landscape; the print support then calls the prepare,
 * page and end steps, which have the view lay out and draw through page messages. After a preview
 * the source and its layout are kept, so that a print from it skips the layout. EndJob drops both
 * and undoes a landscape switch that was marked for undoing.
 */
#include "ui/shell/frame/ScreenPrintFlow.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "model/accounts/AccountsTable.h"
#include "platform/MessageBox.h"
#include "platform/PrintDevice.h"
#include "screens/HViewDataModel.h"
#include "screens/PageRegistry.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/dialogs/ScreenPrint.h"
#include "ui/shell/HPrintDevice.h"
#include "ui/shell/frame/GScreenView.h"
#include "ui/shell/frame/ScreenViewParts.h"

namespace {

constexpr int kPortrait = 1;
constexpr int kLandscape = 2;

CMainFrame* FrameOf(const QWidget& view) { return dynamic_cast<CMainFrame*>(view.window()); }

}  // namespace

ScreenPrintFlow::ScreenPrintFlow(GScreenView& view, SourceMaker makeSource, const char* landscapeMessage,
                                 AfterJob after, Landscape landscape)
    : m_View(view),
      m_MakeSource(std::move(makeSource)),
      m_LandscapeMessage(landscapeMessage),
      m_After(after),
      m_Landscape(landscape) {}

// On Cancel the header's account has already been replaced, so the caller must discard the header,
// as ListSourceWithLabels does by returning null.
bool ScreenPrintFlow::EditAccountLabels(HReportHeader& header) {
  const std::string name = GetQuillmarkApp()->GetCriteria().m_AccountName;
  header.account = AccountsTable::IsReservedAccountName(name) ? std::string(kSeveralAccounts) : name;
  HPrintLabelsDialog labels(header, 1);
  if (labels.DoModal() != kAnswerOk) return false;
  labels.GetLabels(header, 1);
  return true;
}

std::shared_ptr<platform::PageCountModel> ScreenPrintFlow::ListSourceWithLabels() {
  auto source = std::make_shared<HViewDataModel>();
  if (!EditAccountLabels(source->header)) return nullptr;
  return source;
}

bool ScreenPrintFlow::OnCommand(int id) {
  return RunPrintCommand(
      id, [this] { Print(); }, [this] { Preview(); }, [this] { PrintFromPreview(); });
}

bool ScreenPrintFlow::OnUpdateCommand(int id, CommandState& state) { return UpdatePrintCommand(id, state); }

bool ScreenPrintFlow::StartJob() {
  // A preview that was not printed leaves its source and flags behind; they are cleared before the
  // new source is made.
  m_Source.reset();
  if (m_LandscapeSwitched) {
    qmui::SetPrintOrientation(kPortrait);
    m_LandscapeSwitched = false;
  }
  m_Prepared = false;
  m_Source = m_MakeSource ? m_MakeSource() : nullptr;
  if (!m_Source) {
    // Nothing is printed: the printer is as it was before the command.
    if (m_LandscapeSwitched) qmui::SetPrintOrientation(kPortrait);
    m_LandscapeSwitched = false;
    return false;
  }
  // Comes after the source exists, so a cancelled labels dialog brings no landscape message.
  if (m_Landscape == Landscape::kEveryJob) TurnLandscape();
  return true;
}

void ScreenPrintFlow::TurnLandscape() {
  // A printer already in landscape is left alone and the flag is not set, so the end of the job
  // does not turn it to portrait.
  if (qmui::GetPrintOrientation() == kLandscape) return;
  ShowMessage(m_LandscapeMessage, platform::kMbOk | platform::kMbIconWarning);
  qmui::SetPrintOrientation(kLandscape);
  m_LandscapeSwitched = m_After == AfterJob::kBackToPortrait;
}

qmui::PrintJobSteps ScreenPrintFlow::Steps() {
  qmui::PrintJobSteps steps;
  steps.prepare = [this](HPrintDevice& device, bool preview) {
    if (!m_Source) return false;
    // Done before the early return below, because the device of a print from the preview needs the
    // source too.
    qmui::ReadyPrintDevice(device, m_Source.get());
    // A print started from a preview prints the pages the preview laid out.
    if (m_Prepared && !preview) return true;
    ++m_PreparesSent;
    // Zero from the view means go on; any other answer ends the job before a page is drawn.
    if (m_View.SendPageMessage(PageMsgPreparePrint, qmui::PrintDeviceArg(device)) == 0) return true;
    EndJob();
    return false;
  };
  steps.page = [this](HPrintDevice& device) {
    device.SetPrintModel(m_Source.get());
    m_View.SendPageMessage(PageMsgPrint, qmui::PrintDeviceArg(device));
  };
  // With a switch to undo, a preview and its print set the orientation 2 (start), 1 (preview's
  // end), 2 (PrintPrepared), 1 (EndJob).
  steps.end = [this](bool preview, bool) {
    if (preview && m_Source) {
      // The printer goes back now; the flag stays, so that the preview's
      // Print turns it to landscape again.
      if (m_LandscapeSwitched) qmui::SetPrintOrientation(kPortrait);
      m_Prepared = true;
      return;
    }
    EndJob();
  };
  return steps;
}

void ScreenPrintFlow::EndJob() {
  if (m_LandscapeSwitched) qmui::SetPrintOrientation(kPortrait);
  m_LandscapeSwitched = false;
  m_Source.reset();
  m_Prepared = false;
  // Only this view's own entry is cleared; a preview that another screen has registered stays.
  if (CMainFrame* frame = FrameOf(m_View); frame && frame->GetPrintPreviewView() == &m_View)
    frame->SetPrintPreviewView(nullptr);
}

void ScreenPrintFlow::Print() {
  qmui::PrintOnAppPrinter([this] { return StartJob(); }, [this] { return Steps(); }, m_Asker, &m_View);
}

void ScreenPrintFlow::Preview() {
  auto start = [this] {
    if (!StartJob()) return false;
    // Registered only once the job has started, so that PrintFromPreview on another screen can
    // find this view.
    if (CMainFrame* frame = FrameOf(m_View)) frame->SetPrintPreviewView(&m_View);
    return true;
  };
  qmui::PreviewOnAppPrinter(start, [this] { return Steps(); }, &m_View, [this] { PrintFromPreview(); },
                            m_PreviewShown);
}

void ScreenPrintFlow::PrintFromPreview() {
  // A preview another screen opened is printed by that screen.
  CMainFrame* frame = FrameOf(m_View);
  QWidget* previewing = frame ? frame->GetPrintPreviewView() : nullptr;
  // The test against this view also keeps the command from being sent back here endlessly.
  if (previewing && previewing != &m_View) {
    if (auto* target = dynamic_cast<ICommandTarget*>(previewing)) target->OnCommand(kCmdPreviewPrint);
    return;
  }
  // Without a laid-out source this is a plain Print.
  if (!IsPrepared()) {
    Print();
    return;
  }
  PrintPrepared();
}

void ScreenPrintFlow::PrintPrepared() {
  if (m_LandscapeSwitched) qmui::SetPrintOrientation(kLandscape);
  // The start step is empty because StartJob would throw away the source the preview laid out.
  const bool printed = qmui::PrintOnAppPrinter({}, [this] { return Steps(); }, m_Asker, &m_View);
  // A job that never started (no printer) still ends the preview's job.
  if (!printed && m_Source) EndJob();
}
