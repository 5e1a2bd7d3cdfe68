#pragma once
#include <string>

#include "import/wizard/WizardPage.h"

// The "Sync Logging" dialog: switches the OFX log (channel 2) on or off and,
// when switching it off, offers to e-mail the log file to the support
// address.
class CSyncLogDialog : public WizardPageModel {
 public:
  enum Control : int { kStartRadio = 1682, kStopRadio = 1683 };

  static const char* const kSupportAddress;
  static const char* const kMailSubject;  // "OFX download Log file"
  static constexpr unsigned int kStrNoMail = 61316;
  static const char* const kNoMail;        // the mail system cannot be loaded
  static const char* const kLogonFailed;   // "Unable to login to email client."
  static const char* const kSendFailed;    // "Unable to send data by Email."
  // The question of the e-mail offer.
  static std::string MailQuestion();

  CSyncLogDialog();
  std::string Caption() const override { return "Sync Logging"; }
  int DoModal();

  // "Stop Logging results to file" is selected when the OFX log is open,
  // else "Start Logging results to file".
  void OnInitDialog();
  void SelectRadio(int control) { m_selected = control == kStopRadio ? kStopRadio : kStartRadio; }
  int GetSelectedRadio() const { return m_selected; }
  // Start: opens the OFX log at level 5 and closes. Stop: closes at once
  // when the OFX log is not open, and stops logging without a question when
  // nothing has been written to it yet (no file exists); else the e-mail offer runs, and on its
  // success the OFX log is closed and the dialog closes, on its failure
  // logging stays on and the dialog stays open.
  void OnOK();

  // The e-mail offer for the log file; true for success (answered No, or
  // the mail was handed off).
  static bool OfferMail(const std::string& logPath);

 private:
  int m_selected = kStartRadio;
};
