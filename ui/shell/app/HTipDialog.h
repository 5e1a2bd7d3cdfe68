#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "import/wizard/WizardPage.h"

class ISettings;

// The tips and welcome dialog: after start-up it offers the next step as a
// question (modes 0 to 4: create an account, create another, sync, import,
// reconcile) and runs it on OK; for a screen (its view id) it steps through
// that screen's helpful advice; for the Welcome screen (131) it shows a random
// tip of the day. Its check box is the setting "startup_tip", written back
// whichever way the dialog closes.
//
// This is the dialog's model; the form shows it through the page host.
class HTipDialog : public WizardPageModel {
 public:
  // The dialog's controls.
  enum Control : int {
    kHeading = 1854,
    kText = 1299,
    kStripLeft = 1861,
    kStripMiddle = 1864,
    kStripRight = 1882,
    kIcon = 1858,
    kShowOnStartup = 1855,
    kProceed = 1851,
    kCancel = 1850,
    kPrevTip = 1488,
    kNextTip = 1314,
    kClose = 1849,
    kNextRandomTip = 1847,
    kTipOk = 1846,
  };
  static constexpr int kTipOfTheDay = 131;
  static constexpr const char* kHeadingText = "    Did you know...";
  static constexpr const char* kNoAccountMessage =
      "You cannot import data without an account.\nPlease add an account first.";

  // The steps an OK of a start-up prompt runs that live above this layer;
  // the program installs them. A step left empty is not offered: the
  // reconciliation prompt's OK stays disabled without its wizard.
  struct Steps {
    // Sync Download for every account, without a switch of screens.
    std::function<void()> syncNow;
    // The gain/loss reconciliation wizard, and whether it exists.
    std::function<void()> reconcile;
    std::function<bool()> canReconcile;
  };
  static void InstallSteps(Steps steps);
  static const Steps& InstalledSteps();

  // A control's colours (0xRRGGBB), background and text.
  struct Colours {
    int id;
    unsigned background;
    unsigned text;
  };
  static const std::vector<Colours>& ColourTable();
  // The help text of each control that has one.
  static const std::vector<std::pair<int, const char*>>& ToolTipTable();
  // The filters of the "Import As" dialog, in order.
  static const std::vector<std::pair<const char*, const char*>>& ImportFilters();

  // mode: 0-4 a start-up prompt, 131 the tip of the day, any other a screen's
  // view id. The settings hold "startup_tip" (not owned; may be null).
  HTipDialog(int mode, ISettings* settings);

  // The window title of the mode.
  std::string Caption() const override;
  int Mode() const { return m_mode; }
  bool IsPrompt() const { return m_mode >= 0 && m_mode <= 4; }
  bool IsTipOfTheDay() const { return m_mode == kTipOfTheDay; }
  bool IsScreenAdvice() const { return !IsPrompt() && !IsTipOfTheDay(); }

  // The buttons of the mode's set, and their enabled states.
  bool IsShown(int control) const;
  bool IsEnabled(int control) const;
  const std::string& Text() const { return m_text; }
  bool ShowOnStartup() const { return m_showOnStartup; }
  void SetShowOnStartup(bool show) { m_showOnStartup = show; }

  // The buttons.
  void OnNextTip();
  void OnPrevTip();
  void OnNextRandomTip();
  // OK of a prompt: ends with OK; the offered step runs once the dialog has
  // closed (DoModal).
  void OnProceed();
  // OK of the tip of the day.
  void OnTipOk() { EndPage(kAnswerOk); }
  // Close and Cancel, and the window's close box: OnCancel.

  // Shows the dialog, writes "startup_tip" whatever closed it, then runs the
  // step of a prompt ended by its OK. The dialog's answer.
  int DoModal();

  // The step of the prompt's OK (DoModal runs it).
  void RunOfferedStep();
  // Mode 3's step: without an account a message; otherwise the "Import As"
  // dialog and the import wizard on the chosen file.
  void ImportFileNow();

 private:
  int m_mode;
  ISettings* m_settings;
  std::string m_text;
  bool m_showOnStartup = true;
  bool m_proceedEnabled = true;
  bool m_prevEnabled = false;
  bool m_nextEnabled = true;
  bool m_proceeded = false;
};
