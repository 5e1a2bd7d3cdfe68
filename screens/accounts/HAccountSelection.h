#pragma once
#include <map>
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

// The account selection ("Find Duplicate Transactions" and the other passes
// that ask for the account, or all accounts, they work on, with the one extra
// choice of their mode):
//   0 duplicate transactions: the two scope radios;
//   1 long/short, 2 sequence errors, 3 math errors, 5 option exercise/assign:
//     the account alone (compact layout);
//   4 original lots: the time span of a lot's fills ("HH:mm:ss", 00:10:00).
// The import of a broker-layout file asks through HImportOptionsPage.
class HAccountSelection : public WizardPageModel {
 public:
  explicit HAccountSelection(int mode);
  std::string Caption() const override;
  int Mode() const { return m_mode; }

  // Lists "All" (acct_id "-1") and every account of the current client by
  // name, "All" selected.
  void Init();
  const std::vector<std::string>& Items() const { return m_items; }
  int Selection() const { return m_selection; }
  void Select(int index);

  // What the form shows in this mode.
  bool IsCompact() const { return m_mode == 1 || m_mode == 2 || m_mode == 3 || m_mode == 5; }
  bool ShowsRadios() const { return m_mode == 0; }
  bool ShowsTimeSpan() const { return m_mode == 4; }
  bool ShowsScopeGroup() const { return m_mode == 0 || m_mode == 4; }

  // The second radio ("except those previously ignored").
  bool SecondRadio() const { return m_secondRadio; }
  void SetSecondRadio(bool second) { m_secondRadio = second; }
  // The time span's hours, minutes and seconds; a part that cannot be read
  // is -1.
  void SetTimeSpan(int hours, int minutes, int seconds);
  int Hours() const { return m_hours; }
  int Minutes() const { return m_minutes; }
  int Seconds() const { return m_seconds; }

  // Continue: the chosen accounts into the outputs; closes with IDOK.
  void OnContinue();
  int DoModal() { return RunPage(); }

  // The chosen acct_ids and names, in the same order ("All": every account
  // by name, never the "-1" entry).
  const std::vector<std::string>& ChosenIds() const { return m_ids; }
  const std::vector<std::string>& ChosenNames() const { return m_names; }
  // True unless the second radio was chosen.
  bool IsAutomaticImport() const { return !m_chosenSecond; }
  int GetTimeSpanSeconds() const { return m_timeSpan; }

  static constexpr const char* kAll = "All";

 private:
  int m_mode;
  std::map<std::string, std::string> m_accounts;  // name -> acct_id
  std::vector<std::string> m_items;
  int m_selection = -1;
  bool m_secondRadio = false;
  bool m_chosenSecond = false;
  int m_hours = 0, m_minutes = 10, m_seconds = 0;
  int m_timeSpan = 600;
  std::vector<std::string> m_ids, m_names;
};
