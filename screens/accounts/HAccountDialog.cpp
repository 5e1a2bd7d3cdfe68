/*
 * Runs the add and modify forms for a brokerage account. Init loads the brokers, currencies and
 * account names into members, plus the stored account in modify mode, so the mode and the id must
 * be set before it. Setters then change those members, and the ones that affect OK or sync go
 * through ValidateFields, which recomputes the enabled flags. OnOk checks the name against the one
 * held at opening, saves through Save and SaveInOneTransaction, and updates the selection manager
 * only after the commit.
 */
#include "screens/accounts/HAccountDialog.h"

#include <algorithm>

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HBrokers.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymbolRecord.h"
#include "model/events/HM2MEventDAO.h"
#include "model/transactions/HTransDAO.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/StringTable.h"
#include "screens/ChangeNotification.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/edit/StoredChangeFollowUp.h"

const char* const kAccountM2MEventExists = "An M2M event exists for that account.\nIt's M2M status cannot be changed to NO.";
const char* const kUnableToModifyAccount = "Unable to Modify the Account.";
const char* const kUnableToAddAccount = "Unable to Add the Account";

namespace {

// One id is looked up on behalf of both texts, since they are registered together; later dialogs
// find it and return at once.
void RegisterTexts() {
  if (!platform::LoadStringById(kStrAccountNameInvalid).empty()) return;
  platform::RegisterStrings({{kStrAccountNameInvalid, "Account name is not valid."},
                             {kStrAccountNameInUse,
                              "Please choose another account name. This account name is already in use."}});
}

// Takes the friendly text of value 0 of the enum, and "USD" when the enum is absent or that text
// is empty.
std::string DefaultCurrency() {
  HEnum* currencies = HEnum::GetEnum("CurrencyType");
  const std::string text = currencies ? currencies->GetFriendlyString(0) : std::string();
  return text.empty() ? std::string("USD") : text;
}

std::string CurrencyText(const std::string& text) { return ToUpper(Trim(text)); }

bool IsWebAddress(const std::string& url) {
  const std::string lower = ToLower(url);
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

HAccountDialog::HAccountDialog() { RegisterTexts(); }

std::string HAccountDialog::Caption() const {
  return m_modify ? "Modify Account Information" : "Add Account Information";
}

// Applied to the name, account number, user id and password as they are typed. Init assigns stored
// values directly, so longer ones from the database are not shortened on loading.
std::string HAccountDialog::Cut(const std::string& text) { return Utf8Left(text, kFieldLimit); }

bool HAccountDialog::Init() {
  ResetEnd();
  m_brokers.clear();
  DBQueryResult rows;
  // Columns 0, 1, 3 and 4 become the id, name, help address and OFX address. Rows with fewer than
  // five columns are skipped so that row[4] is in range.
  if (BrokerTable().GetBrokers(rows))
    for (const HRow& row : rows)
      if (row.size() >= 5) m_brokers.push_back({row[0], row[1], row[3], row[4]});
  AccountsTable accounts;
  m_namesLower.clear();
  accounts.GetAccountNameList(m_namesLower, true);
  std::vector<std::pair<std::string, std::string>> currencies;
  accounts.GetCurrencies(currencies);
  m_currencies.clear();
  for (const auto& [name, description] : currencies) m_currencies.emplace(name, description);

  m_taxable = true;
  m_markToMarket = false;
  m_sync = false;
  CQuillmarkApp* app = GetQuillmarkApp();
  // With no transactions stored the report currency may still be open to change; the two branches
  // below combine this with their own account checks.
  const bool hasTransactions = HTransDAO().CountTransactions() > 0;
  if (m_modify) {
    AccountRow row;
    row.Set(AcctColId, m_acctId);
    if (!accounts.GetAccount(row)) return false;
    m_password = row.Get(AcctColPass);
    m_userId = row.Get(AcctColUsername);
    m_name = m_nameAtOpening = row.Get(AcctColName);
    m_accountNumber = row.Get(AcctColNum);
    m_taxable = row.Get(AcctColTax) == "1";
    m_markToMarket = m_m2mAtOpening = row.Get(AcctColMtoM) == "1";
    // Anything other than empty or "0" counts as on, so a stored "2" also turns sync on.
    m_sync = !row.Get(AcctColSyncable).empty() && row.Get(AcctColSyncable) != "0";
    for (std::size_t i = 0; i < m_brokers.size(); ++i)
      if (m_brokers[i].id == row.Get(AcctColBrokId)) m_brokerIndex = static_cast<int>(i);
    // Events are looked up only for an account already stored as mark-to-market. OnOk uses the
    // flag to refuse switching that status off.
    m_hasM2MEvents = m_markToMarket && HM2MEventDAO().HasEventsOfAccount(m_acctId);
    // The account's own currencies; the program-wide ones where it has none.
    m_transCurrency = row.Get(AcctColTransCurName);
    m_reportCurrency = row.Get(AcctColRptCurName);
    if (m_transCurrency.empty()) m_transCurrency = app->GetValue("trans_cur");
    if (m_reportCurrency.empty()) m_reportCurrency = app->GetReportCurrency();
    // Reached when neither the account nor the application has a currency. "USD" is also written
    // back to the application, so that later reads of the setting find a value.
    if (m_transCurrency.empty()) {
      m_transCurrency = "USD";
      app->SetValue("trans_cur", m_transCurrency);
    }
    if (m_reportCurrency.empty()) {
      m_reportCurrency = "USD";
      app->SetReportCurrency(m_reportCurrency);
    }
    int lowest = 0;
    // Only the account with the lowest id may change the shared report currency. The ids are
    // compared as text after trimming: a lowest id of 3 matches "3 ".
    const bool first = accounts.GetLowestAccountId(lowest) && std::to_string(lowest) == Trim(m_acctId);
    m_reportCurrencyEnabled = !hasTransactions && first;
    // The sharing note wins over the transaction note, so a later account shows it even when
    // transactions exist too.
    m_reportCurrencyNote = !first ? kCurrencySharedNote : hasTransactions ? kCurrencyInUseNote : "";
  } else {
    m_brokerIndex = m_brokers.empty() ? -1 : 0;
    m_nameAtOpening.clear();
    m_name.clear();
    m_transCurrency = m_reportCurrency = DefaultCurrency();
    m_reportCurrencyEnabled = !hasTransactions;
    m_reportCurrencyNote = hasTransactions ? kCurrencyInUseNote : "";
    int first = 0;
    // An account already exists, so the new one takes over its report currency, and the field is
    // locked even if that currency cannot be read.
    if (accounts.GetLowestAccountId(first) && first > 0) {
      std::string trans, report;
      if (accounts.GetCurrencyPair(first, trans, report) && !report.empty()) {
        m_reportCurrency = report;
        app->SetReportCurrency(report);
      }
      m_reportCurrencyEnabled = false;
      m_reportCurrencyNote = kCurrencySharedNote;
    }
  }
  // An unknown transaction currency leaves the description empty, which makes ValidateFields
  // disable OK.
  auto found = m_currencies.find(m_transCurrency);
  m_transDescription = found == m_currencies.end() ? std::string() : found->second;
  // Must be emptied here, because RefreshReportDescription keeps the text when the description was
  // already editable, and text from an earlier opening would survive.
  m_reportDescription.clear();
  RefreshReportDescription();
  ValidateFields();
  return true;
}

std::vector<std::string> HAccountDialog::CurrencyNames() const {
  std::vector<std::string> names;
  for (const auto& entry : m_currencies) names.push_back(entry.first);
  return names;
}

void HAccountDialog::SetName(const std::string& name) {
  m_name = Cut(name);
  ValidateFields();
}

// The text is trimmed and upper-cased first, so " eur " finds the map entry "EUR". The description
// is refreshed before validation because validation reads it.
void HAccountDialog::SetReportCurrency(const std::string& currency) {
  m_reportCurrency = CurrencyText(currency);
  RefreshReportDescription();
  ValidateFields();
}

// The description of a known currency is fixed, so edits are ignored unless the currency is new.
void HAccountDialog::SetReportDescription(const std::string& description) {
  if (!m_reportDescriptionEnabled) return;
  m_reportDescription = description;
  ValidateFields();
}

// Accepts -1 for no selection and ignores other values outside the list, which keeps
// m_brokers[m_brokerIndex] in range wherever the index is not negative.
void HAccountDialog::SelectBroker(int index) {
  if (index < -1 || index >= static_cast<int>(m_brokers.size())) return;
  m_brokerIndex = index;
  ValidateFields();
}

void HAccountDialog::SetAccountNumber(const std::string& number) {
  m_accountNumber = Cut(number);
  ValidateFields();
}

void HAccountDialog::SetSync(bool sync) {
  m_sync = sync;
  ValidateFields();
}

// A known currency shows its stored description, locked. On moving to an unknown one the old
// description is cleared and the field opened. Moving from one unknown currency to another, say
// "XYA" to "XYB", keeps what the user has typed.
void HAccountDialog::RefreshReportDescription() {
  auto found = m_currencies.find(m_reportCurrency);
  if (found != m_currencies.end()) {
    m_reportDescription = found->second;
    m_reportDescriptionEnabled = false;
  } else {
    if (!m_reportDescriptionEnabled) m_reportDescription.clear();
    m_reportDescriptionEnabled = true;
  }
}

void HAccountDialog::ValidateFields() {
  if (m_brokerIndex < 0) return;
  const bool named = !Trim(m_name).empty();
  // An OFX address is what makes a broker able to sync. The account number is then required only
  // while sync is on.
  if (!m_brokers[m_brokerIndex].ofxUrl.empty()) {
    m_syncEnabled = true;
    m_signOnEnabled = m_sync;
    m_okEnabled = named && (!m_sync || !Trim(m_accountNumber).empty());
  } else {
    m_syncEnabled = false;
    m_signOnEnabled = false;
    // Sync is switched off, not just disabled, so changing to a broker without an OFX address also
    // saves the account as not syncable.
    m_sync = false;
    m_okEnabled = named;
  }
  // Runs after both broker branches because it can only withdraw OK, never grant it. The report
  // currency must be exactly three bytes: "EU" and "EURO" both fail.
  if (m_transCurrency.empty() || m_reportCurrency.empty() || m_reportCurrency.size() != 3 ||
      m_transDescription.empty() || m_reportDescription.empty())
    m_okEnabled = false;
}

// An address without an http or https prefix yields an empty string, which OnHelpLink treats as
// nothing to open.
std::string HAccountDialog::HelpUrl() const {
  if (m_brokerIndex < 0) return "";
  const std::string url = Trim(m_brokers[m_brokerIndex].helpUrl);
  return IsWebAddress(url) ? url : std::string();
}

bool HAccountDialog::OnHelpLink() {
  const std::string url = HelpUrl();
  if (url.empty()) return false;
  return m_openUrl ? m_openUrl(url) : platform::OpenUrl(url);
}

bool HAccountDialog::OnOk() {
  if (!m_okEnabled) return false;
  // Trimmed before the comparisons below, so that an added trailing space does not count as a
  // rename.
  m_name = Trim(m_name);
  m_transCurrency = "USD";
  {
    auto found = m_currencies.find(m_transCurrency);
    if (found != m_currencies.end()) m_transDescription = found->second;
  }
  // Tested only for a changed name, so an account that already bears a reserved name can still be
  // modified.
  if (m_name != m_nameAtOpening && AccountsTable::IsReservedAccountName(m_name)) {
    ShowMessageId(kStrAccountNameInvalid, platform::kMbOk | platform::kMbIconWarning);
    return false;
  }
  m_nameChanged = m_name != m_nameAtOpening;
  const std::string lower = ToLower(m_name);
  // Comparing in lower case lets an account change only the case of its own name, "Ira" to "IRA",
  // while "ira" is refused if another account is called "IRA".
  if (lower != ToLower(m_nameAtOpening) && m_namesLower.count(lower)) {
    ShowMessageId(kStrAccountNameInUse, platform::kMbOk | platform::kMbIconWarning);
    return false;
  }
  CQuillmarkApp* app = GetQuillmarkApp();
  if (m_modify) {
    if (m_hasM2MEvents && !m_markToMarket) {
      ShowMessage(kAccountM2MEventExists, platform::kMbOk | platform::kMbIconError);
      return false;
    }
    if (!Save()) {
      ShowMessage(kUnableToModifyAccount, platform::kMbOk | platform::kMbIconError);
      return false;
    }
    if (HSelectionManager* selection = HSelectionManager::Get()) {
      selection->RefreshAccount(m_acctId);
      selection->Reload();
    }
    app->SetValue("trans_cur", m_transCurrency);
    app->SetReportCurrency(m_reportCurrency);
    if (m_markToMarket != m_m2mAtOpening) m_nameChanged = true;
  } else {
    if (!Save()) {
      ShowMessage(kUnableToAddAccount, platform::kMbOk | platform::kMbIconError);
      return false;
    }
    // Must follow Save, which stores the new account's id in m_acctId.
    if (HSelectionManager* selection = HSelectionManager::Get()) selection->AddAccount(m_acctId);
  }
  EndPage(kAnswerOk);
  return true;
}

// The steps after the commit apply to an added account: it becomes the account of the
// application's criteria, and pages are refreshed. For a modified account OnOk does its own
// follow-up.
bool HAccountDialog::Save() {
  if (!SaveInOneTransaction()) return false;
  if (!m_modify) {
    HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
    criteria.m_AccountId = m_acctId;
    criteria.m_AccountName = m_name;
    ApplyAppCriteria(criteria);
    GetQuillmarkApp()->SetReportCurrency(m_reportCurrency);
    FollowStoredRefresh("The account was added.");
  }
  return true;
}

// The row is complete before the transaction begins, so the early returns above that point leave
// no transaction open.
bool HAccountDialog::SaveInOneTransaction() {
  if (m_name.empty()) return false;
  AccountsTable accounts;
  AccountRow row;
  // Starting from the stored row keeps the columns this dialog does not set; without the read they
  // would reach ModifyAccount empty.
  if (m_modify) {
    row.Set(AcctColId, m_acctId);
    if (!accounts.GetAccount(row)) return false;
  }
  row.Set(AcctColPass, m_password);
  row.Set(AcctColUsername, m_userId);
  row.Set(AcctColName, m_name);
  row.Set(AcctColNum, m_accountNumber);
  int broker = m_brokerIndex;
  // The placeholder entry is swapped for the broker named "None" when there is one; otherwise the
  // placeholder's own id is saved. Only the local index changes, so the form keeps its selection.
  if (broker >= 0 && ToLower(m_brokers[broker].name) == "choose a broker") {
    for (std::size_t i = 0; i < m_brokers.size(); ++i)
      if (ToLower(m_brokers[i].name) == "none") broker = static_cast<int>(i);
  }
  if (broker < 0) return false;
  row.Set(AcctColBrokId, m_brokers[broker].id);
  row.Set(AcctColTax, m_taxable ? "1" : "0");
  row.Set(AcctColMtoM, m_markToMarket ? "1" : "0");
  row.Set(AcctColSyncable, m_sync ? "1" : "0");
  row.Set(AcctColTransCurName, m_transCurrency);
  row.Set(AcctColRptCurName, m_reportCurrency);

  Database* db = Database::Instance();
  if (!db || !db->BeginTransaction()) return false;
  bool ok = true;
  for (const auto& [name, description] :
       {std::make_pair(m_reportCurrency, m_reportDescription), std::make_pair(m_transCurrency, m_transDescription)}) {
    // Known currencies are skipped: with a new report currency "XYZ" and a known "USD", only "XYZ"
    // is inserted. After a failure the rest is skipped as well.
    if (!ok || m_currencies.count(name)) continue;
    HCurrencyRecord currency;
    currency.Set(HCurrencyRecord::kCurName, name);
    currency.Set(HCurrencyRecord::kCurFullName, description);
    ok = accounts.InsertCurrency(currency);
  }
  if (ok && m_modify) {
    ok = accounts.ModifyAccount(row);
    // Every account of the client reports in the new currency, each keeping
    // its own transaction currency.
    DBQueryResult all;
    if (ok) ok = accounts.GetAccountCurrencies(all);
    for (const HRow& account : all) {
      if (!ok) break;
      if (account.size() < 4) continue;
      // Column 1 is the account id and column 2 its transaction currency, which is passed back
      // unchanged.
      ok = accounts.SetAccountCurrencies(std::atoi(account[1].c_str()), account[2], m_reportCurrency);
    }
  } else if (ok) {
    ok = accounts.InsertAccount(row);
  }
  if (!ok) {
    db->EndTransaction(2);
    return false;
  }
  if (!db->EndTransaction(1)) return false;
  // Members are updated only after the commit, so a failed save leaves the id, currencies and
  // names as they were and the user can press OK again.
  if (!m_modify) m_acctId = row.Get(AcctColId);
  for (const auto& [name, description] :
       {std::make_pair(m_reportCurrency, m_reportDescription), std::make_pair(m_transCurrency, m_transDescription)})
    m_currencies.emplace(name, description);
  m_namesLower.insert(ToLower(m_name));
  return true;
}
