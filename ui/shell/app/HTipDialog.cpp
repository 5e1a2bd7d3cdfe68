/*
 * Turns one mode number into a dialog's text, its buttons and a follow-up step. The constructor
 * takes the first text from the shared advice map and settles which buttons are enabled; the tip
 * handlers then swap the text, and the form reads the outcome through Text, IsShown and IsEnabled.
 * DoModal runs the page, stores the check box and only then carries out a confirmed prompt's step.
 * The installed steps live in one process-wide slot, which must be filled before a dialog of mode
 * 2 or 4 is constructed for its OK to be enabled.
 */
#include "ui/shell/app/HTipDialog.h"

#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "import/wizard/CImportTransDialog.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "screens/accounts/HAccountDialog.h"
#include "screens/framework/HAdviceMap.h"
#include "ui/shell/app/AppSettings.h"

namespace {
HTipDialog::Steps& StepsSlot() {
  static HTipDialog::Steps steps;
  return steps;
}
}  // namespace

// Replaces the whole set: a step left empty in the new one is gone even if it was installed
// before. A dialog already constructed keeps the enabled state it worked out then.
void HTipDialog::InstallSteps(Steps steps) { StepsSlot() = std::move(steps); }
const HTipDialog::Steps& HTipDialog::InstalledSteps() { return StepsSlot(); }

const std::vector<HTipDialog::Colours>& HTipDialog::ColourTable() {
  static const std::vector<Colours> colours = {
      {kHeading, 0x000000, 0xFFFFFF},
      {kText, 0xFFFFFF, 0x000000},
      {kStripLeft, 0x000000, 0xC0C0C0},
      {kStripMiddle, 0xFFFFFF, 0x000000},
      {kStripRight, 0xFFFFFF, 0x000000},
  };
  return colours;
}

const std::vector<std::pair<int, const char*>>& HTipDialog::ToolTipTable() {
  static const std::vector<std::pair<int, const char*>> tips = {
      {kShowOnStartup, "Checked show the message on start up, un-check will not."},
      {kPrevTip, "Click to see previous tip."},
      {kNextTip, "Click to see next tip."},
      {kNextRandomTip, "Click to see next tip."},
      {kTipOk, "Click to close this dialog box."},
      {kClose, "Click to close this dialog box."},
      {kCancel, "Click to close this dialog box."},
      {kProceed, "Click to proceed."},
      {kText, "This is the Helpful Tip/Advice for the user."},
  };
  return tips;
}

const std::vector<std::pair<const char*, const char*>>& HTipDialog::ImportFilters() {
  static const std::vector<std::pair<const char*, const char*>> filters = {
      {"All Supported Formats", "*.csv;*.txt;*.qif"},
      {".CSV (Comma Separated)", "*.csv"},
      {".TXT (Tab Separated)", "*.txt"},
      {".QIF (Finance Software Format)", "*.qif"},
      {"All Files (Any CSV Formatted ASCII Files)", "*.*"},
  };
  return filters;
}

HTipDialog::HTipDialog(int mode, ISettings* settings) : m_mode(mode), m_settings(settings) {
  // Without settings the box starts checked; with them any value but 0 checks it, and DoModal
  // writes back plain 1 or 0.
  m_showOnStartup = !m_settings || m_settings->GetInt(g_strSettingStartupTip) != 0;
  HAdviceMap& advice = HAdviceMap::Instance();
  if (IsPrompt()) {
    m_text = advice.GetAdviceAt(HAdviceMap::kStartupKey, m_mode);
    if (m_text == HAdviceMap::NoAdviceText()) m_proceedEnabled = false;
    // The reconciliation prompt waits for its wizard.
    const Steps& steps = InstalledSteps();
    // Both functions are tested before canReconcile is called, since calling an empty
    // std::function throws.
    if (m_mode == 4 && !(steps.reconcile && steps.canReconcile && steps.canReconcile())) m_proceedEnabled = false;
    if (m_mode == 2 && !steps.syncNow) m_proceedEnabled = false;
  } else if (IsTipOfTheDay()) {
    m_text = advice.GetCurrentAdvice();
  } else {
    // The first text of the screen; one text or none leaves nothing to step
    // through.
    m_text = advice.GetAdvice(true, m_mode, HAdviceMap::kStart);
    // GetAdvice delivers the text and Step reports the position in status, so the two calls go
    // together here and in the Next and Previous handlers.
    int status = 0;
    advice.Step(m_mode, status, HAdviceMap::kOpened);
    m_prevEnabled = false;
    m_nextEnabled = status != HAdviceMap::kSingle;
  }
}

std::string HTipDialog::Caption() const {
  switch (m_mode) {
    case 0:
      return "Welcome to Quillmark";
    case 1:
      return "Create Another Account?";
    case 2:
      return "Sync Account Now?";
    case 3:
      return "Import File Now?";
    case 4:
      return "Reconcile Account Now?";
    case kTipOfTheDay:
      return "Tip of the Day";
    default:
      return "Helpful Advice/Tip";
  }
}

// The three button sets cannot overlap because the mode tests exclude each other: 2 is a prompt,
// 131 the tip of the day, 137 screen advice. Controls not listed here show in every mode.
bool HTipDialog::IsShown(int control) const {
  switch (control) {
    case kProceed:
    case kCancel:
      return IsPrompt();
    case kPrevTip:
    case kNextTip:
    case kClose:
      return IsScreenAdvice();
    case kNextRandomTip:
    case kTipOk:
      return IsTipOfTheDay();
    default:
      return true;
  }
}

bool HTipDialog::IsEnabled(int control) const {
  switch (control) {
    case kProceed:
      return m_proceedEnabled;
    case kPrevTip:
      return m_prevEnabled;
    case kNextTip:
      return m_nextEnabled;
    default:
      return true;
  }
}

// With two texts the dialog opens with only Next enabled; when the step forward reports kAtLast,
// Next goes off, and Previous comes on because a text now lies behind.
void HTipDialog::OnNextTip() {
  if (!IsScreenAdvice() || !m_nextEnabled) return;
  HAdviceMap& advice = HAdviceMap::Instance();
  m_text = advice.GetAdvice(false, m_mode, HAdviceMap::kNext);
  int status = 0;
  advice.Step(m_mode, status, HAdviceMap::kNext);
  if (status == HAdviceMap::kAtLast) m_nextEnabled = false;
  m_prevEnabled = true;
}

void HTipDialog::OnPrevTip() {
  if (!IsScreenAdvice() || !m_prevEnabled) return;
  HAdviceMap& advice = HAdviceMap::Instance();
  m_text = advice.GetAdvice(false, m_mode, HAdviceMap::kPrevious);
  int status = 0;
  advice.Step(m_mode, status, HAdviceMap::kPrevious);
  if (status == HAdviceMap::kAtFirst) m_prevEnabled = false;
  m_nextEnabled = true;
}

void HTipDialog::OnNextRandomTip() {
  if (IsTipOfTheDay()) m_text = HAdviceMap::Instance().GetCurrentAdvice();
}

void HTipDialog::OnProceed() {
  if (!IsPrompt() || !m_proceedEnabled) return;
  // Set before the page ends, because DoModal reads it once RunPage returns.
  m_proceeded = true;
  EndPage(kAnswerOk);
}

int HTipDialog::DoModal() {
  // Clears what an earlier showing left, so that the same object can be shown again.
  m_proceeded = false;
  ResetEnd();
  const int answer = RunPage();
  // Whichever way it closed, the box is remembered.
  if (m_settings) m_settings->SetInt(g_strSettingStartupTip, m_showOnStartup ? 1 : 0);
  // An OK answer alone is not enough, as OnTipOk gives it too; m_proceeded marks that it came from
  // a prompt.
  if (m_proceeded && answer == kAnswerOk) RunOfferedStep();
  return answer;
}

void HTipDialog::RunOfferedStep() {
  switch (m_mode) {
    case 0:
    case 1: {
      HAccountDialog account;
      if (account.Init()) account.DoModal();
      break;
    }
    case 2:
      // This method can be called without passing the OK button, so the step is checked again
      // here.
      if (InstalledSteps().syncNow) InstalledSteps().syncNow();
      break;
    case 3:
      ImportFileNow();
      break;
    case 4:
      if (InstalledSteps().reconcile) InstalledSteps().reconcile();
      break;
    default:
      break;
  }
}

void HTipDialog::ImportFileNow() {
  DBQueryResult names;
  AccountsTable().GetAccountNames(names);
  if (names.size() == 0) {
    ShowMessage(kNoAccountMessage, platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  FileDialogRequest request;
  request.title = "Import As";
  request.defaultExtension = "csv";
  request.overwritePrompt = true;
  for (const auto& [label, pattern] : ImportFilters()) request.filters.push_back({label, pattern});
  IFileDialogs* dialogs = InstalledFileDialogs();
  std::string path;
  // No installed file dialogs, a cancelled choice and an empty path all end the import quietly;
  // the null test has to come first.
  if (!dialogs || !dialogs->Choose(request, path) || path.empty()) return;
  CImportTransDialog wizard;
  wizard.Run(path);
}
