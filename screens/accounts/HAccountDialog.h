#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

// The message texts of the account dialog.
constexpr unsigned int kStrAccountNameInvalid = 61295;
constexpr unsigned int kStrAccountNameInUse = 61288;
extern const char* const kAccountM2MEventExists;
extern const char* const kUnableToModifyAccount;
extern const char* const kUnableToAddAccount;

// The rules of the account dialog ("Add Account Information" / "Modify
// Account Information"): a brokerage account's name, tax and mark-to-market
// status, report currency, financial institution, number and the sign-on data
// of its broker's sync download. The form shows the fields and their enabled
// states and passes every edit in; the model decides which inputs and OK are
// enabled and saves.
//
// Saving is one transaction: a new currency, the account, and (on a change)
// the report currency of every account of the client land together or not
// at all.
class HAccountDialog : public WizardPageModel {
 public:
  struct Broker {
    std::string id;
    std::string name;
    std::string helpUrl;
    std::string ofxUrl;
  };

  HAccountDialog();
  std::string Caption() const override;

  // Modify mode for the account of the id (before Init).
  void SetModifyMode(bool modify) { m_modify = modify; }
  void SetAccountId(const std::string& acctId) { m_acctId = acctId; }
  bool IsModifyMode() const { return m_modify; }

  // Reads the brokers, the currencies, the client's account names and, in
  // modify mode, the account; sets the defaults and the enabled states.
  // False when the account to modify cannot be read.
  bool Init();

  // --- the fields as the form edits them (each re-runs the validation)
  const std::string& Name() const { return m_name; }
  void SetName(const std::string& name);
  const std::string& TaxId() const { return m_taxId; }
  void SetTaxId(const std::string& taxId) { m_taxId = taxId; }
  bool MarkToMarket() const { return m_markToMarket; }
  void SetMarkToMarket(bool yes) { m_markToMarket = yes; }
  bool Taxable() const { return m_taxable; }
  void SetTaxable(bool yes) { m_taxable = yes; }
  const std::string& ReportCurrency() const { return m_reportCurrency; }
  void SetReportCurrency(const std::string& currency);
  const std::string& ReportDescription() const { return m_reportDescription; }
  void SetReportDescription(const std::string& description);
  const std::string& TransCurrency() const { return m_transCurrency; }
  const std::string& TransDescription() const { return m_transDescription; }
  const std::vector<Broker>& Brokers() const { return m_brokers; }
  int BrokerIndex() const { return m_brokerIndex; }
  void SelectBroker(int index);
  const std::string& AccountNumber() const { return m_accountNumber; }
  void SetAccountNumber(const std::string& number);
  const std::string& UserId() const { return m_userId; }
  void SetUserId(const std::string& userId) { m_userId = Cut(userId); }
  const std::string& Password() const { return m_password; }
  void SetPassword(const std::string& password) { m_password = Cut(password); }
  bool Sync() const { return m_sync; }
  void SetSync(bool sync);
  // The currency names known (cur_table), for the currency box.
  std::vector<std::string> CurrencyNames() const;

  // --- enabled states
  bool IsOkEnabled() const { return m_okEnabled; }
  bool IsSyncEnabled() const { return m_syncEnabled; }
  bool IsSignOnEnabled() const { return m_signOnEnabled; }
  bool IsReportCurrencyEnabled() const { return m_reportCurrencyEnabled; }
  // Why the currency cannot be chosen here; empty while it can.
  const std::string& ReportCurrencyNote() const { return m_reportCurrencyNote; }
  static constexpr const char* kCurrencySharedNote =
      "The currency is chosen with the first account and is the same for every account.";
  static constexpr const char* kCurrencyInUseNote =
      "The currency cannot be changed once transactions are stored.";
  bool IsReportDescriptionEnabled() const { return m_reportDescriptionEnabled; }
  bool IsBrokerEnabled() const { return !m_modify; }

  // "Click here": opens the selected broker's help address in the browser
  // when it is an http or https address; false otherwise.
  bool OnHelpLink();
  // The address "Click here" would open; empty when there is none.
  std::string HelpUrl() const;
  // How an address reaches the browser; platform::OpenUrl unless replaced.
  void SetUrlOpener(std::function<bool(const std::string&)> opener) { m_openUrl = std::move(opener); }

  // OK: checks the name, saves and closes the dialog with IDOK; a refusal or
  // a failed save shows its message and keeps the dialog and its input.
  bool OnOk();
  int DoModal() { return RunPage(); }

  // --- results
  std::string GetAccountName() const { return m_name; }
  // Modify mode, and the name or the mark-to-market state changed.
  bool WasRenamed() const { return m_modify && m_nameChanged; }
  void GetResult(std::string& name, bool& markToMarket) const {
    name = m_name;
    markToMarket = m_markToMarket;
  }
  // The id of the account added or modified.
  const std::string& AccountId() const { return m_acctId; }

  static constexpr std::size_t kFieldLimit = 30;

 private:
  static std::string Cut(const std::string& text);
  void RefreshReportDescription();
  void ValidateFields();
  bool Save();
  bool SaveInOneTransaction();

  bool m_modify = false;
  std::string m_acctId;
  std::vector<Broker> m_brokers;
  int m_brokerIndex = -1;
  std::string m_name, m_taxId, m_accountNumber, m_userId, m_password;
  bool m_markToMarket = false, m_taxable = true, m_sync = false;
  std::string m_reportCurrency, m_reportDescription, m_transCurrency, m_transDescription;
  std::map<std::string, std::string> m_currencies;  // name -> description
  std::set<std::string> m_namesLower;
  std::string m_nameAtOpening;
  bool m_m2mAtOpening = false;
  bool m_hasM2MEvents = false;
  bool m_nameChanged = false;
  bool m_okEnabled = false, m_syncEnabled = false, m_signOnEnabled = false;
  bool m_reportCurrencyEnabled = true, m_reportDescriptionEnabled = true;
  std::string m_reportCurrencyNote;
  std::function<bool(const std::string&)> m_openUrl;
};
