#pragma once
#include <string>
#include <utility>
#include <vector>

#include "screens/preferences/HPreferencePage.h"

class AcctRptPrefSet;

// The "Tax Reports" page: per account, on which tax form each kind of
// security is reported, for the kind of investor the account belongs to.
// The choices live in the account report-method store (AcctRptPrefTable),
// not in the client's preferences. An account without choices of its own
// shows, and on Apply gets, the choices a new account gets.
class HPropReportsPage : public HPreferencePage {
 public:
  // The security types listed: 0 to 10.
  static constexpr int kLastSecurityType = 10;

  using Entries = std::vector<std::pair<std::string, int>>;
  struct Row {
    int securityType;
    std::string text;    // the security type's display text
    std::string method;  // the report method's display text; empty until shown
  };

  // The flags are the sheet's: a save of changed choices sets the
  // report-preferences flag, also when the save fails.
  HPropReportsPage(CClientPreferences& prefs, PreferenceSheetFlags& flags);

  // Fills the accounts (the current client's, as stored), the investor types
  // and the rows, then chooses the account of the shared selection, else the
  // first.
  void Open();
  // An account entry chosen: its lowest investor type with its methods; an
  // account without choices the first investor type with the defaults.
  void OnAccountChange(int index);
  // An investor entry chosen: its methods; the page is marked modified.
  void OnInvestorChange(int index);
  // The in-place choice of a row's method (one of MethodChoices()); does not
  // mark the page.
  void SetMethod(int row, const std::string& text);
  bool OnApply() override;

  const Entries& AccountEntries() const { return m_accounts; }
  const Entries& InvestorEntries() const { return m_investors; }
  // The method texts in reverse value order, as the in-place choice lists them.
  const std::vector<std::string>& MethodChoices() const { return m_methodChoices; }
  const std::vector<Row>& Rows() const { return m_rows; }
  int AccountIndex() const { return m_accountIndex; }
  int InvestorIndex() const { return m_investorIndex; }
  int AccountId() const { return m_accountId; }
  int Investor() const { return m_investor; }

 private:
  // The rows' methods from the account's map of the investor type, else the
  // default set's.
  void Refresh();
  int MethodValue(const std::string& text) const;

  PreferenceSheetFlags& m_flags;
  Entries m_accounts;
  Entries m_investors;
  Entries m_methods;  // display text, value
  std::vector<std::string> m_methodChoices;
  std::vector<Row> m_rows;
  int m_accountIndex = -1;
  int m_investorIndex = -1;
  int m_investor = 0;
  int m_accountId = -1;
};
