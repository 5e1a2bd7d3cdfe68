#pragma once
#include <string>

#include "platform/MessageBox.h"

// The answers of every import wizard page: IDOK continues, IDCANCEL ends the
// import, kAnswerBack goes back to the previous page.
inline constexpr int kAnswerOk = platform::kIdOk;
inline constexpr int kAnswerCancel = platform::kIdCancel;
inline constexpr int kAnswerBack = 1296;

// The model of one wizard page or dialog: its state and rules, without
// widgets. A page ends when one of its operations closes it (Continue, Back,
// Cancel); the form that shows it reads and drives the model.
class WizardPageModel {
 public:
  virtual ~WizardPageModel() = default;
  // The page's caption as shown.
  virtual std::string Caption() const = 0;

  bool HasEnded() const { return m_ended; }
  int EndResult() const { return m_result; }
  // Closes the page with IDCANCEL (the "Cancel" button, the window's close box).
  void OnCancel() { EndPage(kAnswerCancel); }

 protected:
  void EndPage(int result) {
    m_ended = true;
    m_result = result;
  }
  void ResetEnd() {
    m_ended = false;
    m_result = kAnswerCancel;
  }
  // Shows the page through the installed host and returns its answer: the
  // page's own result when one of its operations closed it, else the host's.
  int RunPage();

 private:
  bool m_ended = false;
  int m_result = kAnswerCancel;
};

// Whatever shows the pages: the user interface installs its forms, tests
// install a script that plays the user's choices. ShowPage returns once the
// page has ended (or the user closed it otherwise) with IDOK, IDCANCEL or
// kAnswerBack.
class WizardPageHost {
 public:
  virtual ~WizardPageHost() = default;
  virtual int ShowPage(WizardPageModel& page) = 0;
};

// Installs the host (not owned); null takes it away. Without a host every
// page answers IDCANCEL unshown.
void SetWizardPageHost(WizardPageHost* host);
WizardPageHost* GetWizardPageHost();
