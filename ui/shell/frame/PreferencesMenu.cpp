#include "ui/shell/frame/PreferencesMenu.h"

#include <QTimer>

#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "screens/framework/ControlInterfaces.h"
#include "ui/reports/CReportsView.h"
#include "ui/research/CResearchView.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CPropDlg.h"
#include "ui/shell/frame/GScreenView.h"

namespace prefsmenu {

namespace {
std::function<void(CPropDlg&)>& SheetObserver() {
  static std::function<void(CPropDlg&)> observer;
  return observer;
}
}  // namespace

void FrameFollowUp::ApplyAcquiredDateColumn() {
  if (auto* reports = dynamic_cast<CReportsView*>(m_frame.GetView(CMainFrame::kReports)))
    reports->ApplyAcquiredDateColumn();
}

void FrameFollowUp::NavigateResearchHome() {
  if (auto* research = dynamic_cast<CResearchView*>(m_frame.GetView(CMainFrame::kResearch))) research->NavigateHome();
}

void FrameFollowUp::UpdateReportPreferences() {
  if (auto* reports = dynamic_cast<CReportsView*>(m_frame.GetView(CMainFrame::kReports)))
    reports->UpdateReportPreferences();
}

void FrameFollowUp::SyncFromCriteria(int viewId) {
  if (auto* host = dynamic_cast<IPageHost*>(m_frame.GetView(viewId))) host->SyncFromCriteria();
}

void FrameFollowUp::ApplyToShownScreen() {
  // The Reports screen keeps its states even while hidden; the shown screen,
  // whichever it is, takes the preferences, and the panes show its texts.
  auto* reports = dynamic_cast<CReportsView*>(m_frame.GetView(CMainFrame::kReports));
  if (reports) reports->ApplyPreferences();
  auto* shown = dynamic_cast<GScreenView*>(m_frame.GetView(m_frame.GetCurrentViewId()));
  if (shown && shown != reports) shown->ApplyPreferences();
  m_frame.UpdateAllCommands();
}

void SetSheetObserver(std::function<void(CPropDlg&)> observer) { SheetObserver() = std::move(observer); }

void ShowPreferences(CMainFrame& frame, int startPage, IPreferenceFollowUp* followUp) {
  CClientPreferences* prefs = HSession::Instance()->GetPreferences();
  if (!prefs || !HSession::Instance()->HasClient()) return;
  PreferenceSnapshot before = PreferenceSnapshot::Take(*prefs);
  CPropDlg sheet(*prefs, &frame, startPage, frame.GetCurrentViewId());
  FrameFollowUp own(frame);
  IPreferenceFollowUp& carry = followUp ? *followUp : own;
  // Apply brings the program in line at once, as OK does: the screens behind
  // the sheet show the applied values while it stays open. What a later
  // Apply or OK compares with is then what this one left.
  sheet.SetAppliedHandler([&] {
    CarryPreferencesOver(*prefs, before, sheet.Flags(), carry);
    before = PreferenceSnapshot::Take(*prefs);
    sheet.ClearFlags();
  });
  if (SheetObserver()) {
    auto observer = SheetObserver();
    QTimer::singleShot(0, &sheet, [&sheet, observer] { observer(sheet); });
  }
  const bool accepted = sheet.exec() == QDialog::Accepted;
  sheet.SetAppliedHandler(nullptr);
  // Cancelled: what Apply took was carried over when it was applied.
  if (!accepted) return;
  CarryPreferencesOver(*prefs, before, sheet.Flags(), carry);
}

bool OnPreferencesCommand(CMainFrame& frame, int id) {
  if (id != CMainFrame::kCmdPreferences || !HSession::Instance()->HasClient()) return false;
  frame.ShowPreferences(0);
  return true;
}

bool OnUpdatePreferencesCommand(int id, CommandState& state) {
  if (id != CMainFrame::kCmdPreferences) return false;
  state.enabled = HSession::Instance()->HasClient();
  return true;
}

}  // namespace prefsmenu
