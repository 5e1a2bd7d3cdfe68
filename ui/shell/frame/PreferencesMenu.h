#pragma once
#include <functional>

#include "screens/preferences/PreferenceFollowUp.h"

class CMainFrame;
class CPropDlg;
struct CommandState;

// The preferences sheet as the frame runs it (Tools > Preferences..., and
// the other commands that open the sheet on one of its pages), and what the
// frame does after it.
namespace prefsmenu {

// The frame's side of the follow-up: the Reports, Research and list screens
// that exist.
class FrameFollowUp : public IPreferenceFollowUp {
 public:
  explicit FrameFollowUp(CMainFrame& frame) : m_frame(frame) {}
  void ApplyAcquiredDateColumn() override;
  void NavigateResearchHome() override;
  void UpdateReportPreferences() override;
  void SyncFromCriteria(int viewId) override;
  // The Reports screen's preference states and status text, the shown
  // screen's (GScreenView::ApplyPreferences), then the frame's commands and
  // status panes, as the shown screen gives them.
  void ApplyToShownScreen() override;

 private:
  CMainFrame& m_frame;
};

// Runs the sheet on the page of the number; after OK, or after Apply took a
// page's changes and the sheet was then cancelled, the changes are carried
// into the program (followUp: null for the frame's own). Needs a client.
void ShowPreferences(CMainFrame& frame, int startPage, IPreferenceFollowUp* followUp = nullptr);

// Tests watch the sheet while it runs: called once it is shown.
void SetSheetObserver(std::function<void(CPropDlg&)> observer);

// The command 32797 and its enable rule (a client is open).
bool OnPreferencesCommand(CMainFrame& frame, int id);
bool OnUpdatePreferencesCommand(int id, CommandState& state);

}  // namespace prefsmenu
