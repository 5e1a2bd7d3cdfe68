#include "import/ofx/CImportOfxDlg.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/Messages.h"
#include "core/OutsideText.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ImportFollowUp.h"
#include "import/ofx/HOfxResponse.h"
#include "import/ofx/HOfxSgmlReader.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HBrokers.h"
#include "model/accounts/HSession.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/transactions/HTradeCancelProcessor.h"
#include "model/transactions/HTransDAO.h"
#include "platform/ProgressJob.h"
#include "platform/ReplacingFile.h"

const char* const CImportOfxDlg::kFileNotFound = "File cannot be found.";
const char* const CImportOfxDlg::kFileEmpty = "File is empty.";
const char* const CImportOfxDlg::kNotOfxStatement = "This file is not an OFX statement: ";
const char* const CImportOfxDlg::kChooseAccount = "Please choose an account for these transactions.";
const char* const CImportOfxDlg::kKeepsNumberNote =
    " An account without a number that you choose is given this one, so that its next statements find it.";
const char* const CImportOfxDlg::kOfxErrorFormat = "Error Parsing OFX file. Error %d : %s";
const char* const CImportOfxDlg::kDuplicatesFormat =
    "Duplicate transactions found. Such transactions will not be imported\n and will be saved in a file named %s";
const char* const CImportOfxDlg::kMissingUnderlying =
    " One or more Option is missing an Underlying Stock definition. After import use Edit/Symbol(s) \xE2\x80\x93 "
    "Add/Modify to correct this.";
const char* const CImportOfxDlg::kAutoExpireFailed =
    "Error occurred in automatic processing of options. Please manually exercise, expire, or assign all imported "
    "options.";
const char* const CImportOfxDlg::kAutoExpireCaption = "Expiring Options...";
const char* const CImportOfxDlg::kStoreFailed =
    "The statement could not be stored in the database. Nothing of it was imported.";
const char* const CImportOfxDlg::kDuplicatesNotWritten = "The file of duplicate transactions could not be written: ";
const char* const CImportOfxDlg::kDuplicatesHeader =
    "Date Transacted,Date Settled,Action,Quantity,Symbol,Price,Commission,Amount,Account,ID,Note";
const char* const CImportOfxDlg::kNotImportedFormat =
    "%d entries of the statement were not imported. They are listed with the reason in the file %s";
const char* const CImportOfxDlg::kNotImportedOneFormat =
    "1 entry of the statement was not imported. It is listed with the reason in the file %s";
const char* const CImportOfxDlg::kNotImportedNotWritten =
    "Some entries of the statement were not imported; the file that lists them could not be written: ";
const char* const CImportOfxDlg::kNotImportedHeader = "Statement,FITID,Kind,Security,Reason";

namespace {

// The client preference that expires options after an import.
constexpr int kPrefAutoExpireOptions = 41;

std::string DateField(const DBData& record, const char* column) {
  const std::string text = record.GetField(column);
  std::string out;
  DateTimeToText(out, static_cast<PackedTime>(std::strtoull(text.c_str(), nullptr, 10)));
  return out;
}

}  // namespace

std::string CurrentAccountName() {
  CQuillmarkApp* app = GetQuillmarkApp();
  std::string name = app->GetValue(HTransImporter::kCurrentAccountKey);
  if (!name.empty()) return name;
  // The selectors of several accounts ("All" and its kin) are negative ids.
  const HReportCriteria& criteria = app->GetCriteria();
  const std::string& id = criteria.m_AccountId;
  const bool oneAccount = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos &&
                          id.find_first_not_of('0') != std::string::npos;
  return oneAccount ? criteria.m_AccountName : std::string();
}

std::string ImportedMessage(const std::vector<ImportedCount>& imported) {
  std::string text;
  for (const ImportedCount& count : imported) {
    if (!text.empty()) text += "\n";
    text += std::to_string(count.trades) + (count.trades == 1 ? " trade" : " trades");
    if (count.others > 0)
      text += " and " + std::to_string(count.others) + (count.others == 1 ? " other entry" : " other entries");
    text += " imported into " + count.account;
  }
  return text;
}

bool StartsAsOfx(const std::string& text) {
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const auto skipSpace = [&] {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  };
  const auto startsWith = [&](const char* word) {
    const std::size_t n = std::strlen(word);
    if (text.size() - at < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    return true;
  };
  skipSpace();
  if (startsWith("OFXHEADER") || startsWith("<OFX>")) return true;
  if (!startsWith("<?XML")) return false;
  // The OFX processing instruction follows the XML declaration.
  const std::size_t end = text.find("?>", at);
  if (end == std::string::npos) return false;
  at = end + 2;
  skipSpace();
  return startsWith("<?OFX");
}

std::string DuplicateLine(const DBData& record, const std::string& accountName) {
  std::string action;
  GetEnumFriendlyString(action, "TransAction", StrToInt(record.GetField("trans_action")));
  // Through the program's one CSV field writer for files a spreadsheet
  // opens: a note with a comma reads back as one value, and a text from the
  // statement that would read as a formula is written as text.
  std::ostringstream line;
  bool first = true;
  for (const std::string& value :
       {DateField(record, "trans_dttrade"), DateField(record, "trans_dtsettle"), action, record.GetField("trans_qty"),
        record.GetField("sym_name"), record.GetField("trans_unitprice"), record.GetField("trans_commission"),
        record.GetField("trans_total"), accountName, record.GetField("trans_note_id"),
        record.GetField("trans_note_user")}) {
    if (!first) line << ',';
    first = false;
    WriteCsvExportField(line, value, ',');
  }
  return line.str();
}

std::string NotImportedMessage(std::size_t count, const std::string& path) {
  char text[2048];
  if (count == 1)
    std::snprintf(text, sizeof text, CImportOfxDlg::kNotImportedOneFormat, path.c_str());
  else
    std::snprintf(text, sizeof text, CImportOfxDlg::kNotImportedFormat, static_cast<int>(count), path.c_str());
  return text;
}

bool WriteNotImportedEntries(const std::vector<OfxSkippedEntry>& entries, std::string& path) {
  const std::string folder = GetDataFolderPath();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  path = (std::filesystem::path(folder) / ("NotImported_" + DateTimeToStamp(HDateTime::Now()) + ".csv")).string();
  std::ostringstream out;
  out << CImportOfxDlg::kNotImportedHeader << "\r\n";
  for (const OfxSkippedEntry& entry : entries) {
    bool first = true;
    for (const std::string* value : {&entry.statement, &entry.fitId, &entry.kind, &entry.security, &entry.reason}) {
      if (!first) out << ',';
      first = false;
      WriteCsvExportField(out, *value, ',');
    }
    out << "\r\n";
  }
  // The statement's details: for the user alone.
  return platform::WriteFileReplacing(path, out.str(), 0600);
}

void AppendNotImported(std::vector<OfxSkippedEntry>& list, const std::vector<OfxSkippedEntry>& entries) {
  for (const OfxSkippedEntry& entry : entries) {
    const bool security = entry.fitId.empty() && entry.kind.size() >= 4 &&
                          entry.kind.compare(entry.kind.size() - 4, 4, "INFO") == 0;
    bool listed = false;
    for (const OfxSkippedEntry& other : list) {
      const bool same = other.kind == entry.kind && other.security == entry.security &&
                        other.reason == entry.reason && other.fitId == entry.fitId;
      if (same && (security || other.statement == entry.statement)) {
        listed = true;
        break;
      }
    }
    if (!listed) list.push_back(entry);
  }
}

namespace {

// The "INVSTMTTRNRS" aggregates of every investment message set, in order.
std::vector<HTag*> StatementSets(HTag* root) {
  std::vector<HTag*> sets;
  if (!root) return sets;
  auto groups = root->GetChildGroups().find("INVSTMTMSGSRSV1");
  if (groups == root->GetChildGroups().end()) return sets;
  for (HTag* messages : groups->second) {
    auto list = messages->GetChildGroups().find("INVSTMTTRNRS");
    if (list == messages->GetChildGroups().end()) continue;
    sets.insert(sets.end(), list->second.begin(), list->second.end());
  }
  return sets;
}

}  // namespace

CImportOfxDlg::CImportOfxDlg() { OnInitDialog(); }

CImportOfxDlg::~CImportOfxDlg() { ClearDuplicates(); }

void CImportOfxDlg::ClearDuplicates() {
  for (DBData* record : m_Duplicates) delete record;
  m_Duplicates.clear();
  m_DuplicateAccounts.clear();
}

void CImportOfxDlg::ListStatements(HTag* root) {
  const std::vector<HTag*> sets = StatementSets(root);
  if (sets.size() == m_Statements.size()) return;
  m_Statements.clear();
  // The account numbers of the listed accounts, to find each statement's own.
  std::vector<std::string>& numbers = m_AccountNumbers;
  numbers.assign(m_Accounts.size(), std::string());
  if (Database* db = Database::Instance()) {
    DBQueryResult rows;
    if (db->Select("select acct_id, acct_num from accts_table", rows, false, false, false)) {
      for (const HRow& row : rows) {
        if (row.size() < 2) continue;
        for (std::size_t i = 0; i < m_Accounts.size(); ++i)
          if (m_Accounts[i].first == StrToInt(row[0])) numbers[i] = Trim(row[1]);
      }
    }
  }
  for (HTag* set : sets) {
    StatementChoice choice;
    choice.brokerId = OfxChildText(set, {"INVSTMTRS", "INVACCTFROM", "BROKERID"});
    choice.accountNumber = OfxChildText(set, {"INVSTMTRS", "INVACCTFROM", "ACCTID"});
    if (!choice.accountNumber.empty()) {
      for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == choice.accountNumber) choice.account = static_cast<int>(i);
    }
    m_Statements.push_back(choice);
  }
}

bool CImportOfxDlg::SelectStatementAccount(std::size_t statement, int accountIndex) {
  if (statement == 0 || statement >= m_Statements.size()) return false;
  if (accountIndex < -1 || accountIndex >= static_cast<int>(m_Accounts.size())) return false;
  m_Statements[statement].account = accountIndex;
  return true;
}

void CImportOfxDlg::KeepStatementNumber(std::size_t statement, int choice) {
  // The number column holds 30 characters; a longer ACCTID is not cut.
  constexpr std::size_t kNumberWidth = 30;
  if (statement >= m_Statements.size() || choice < 0 || static_cast<std::size_t>(choice) >= m_AccountNumbers.size())
    return;
  const std::string& number = m_Statements[statement].accountNumber;
  if (number.empty() || number.size() > kNumberWidth || !m_AccountNumbers[choice].empty()) return;
  // A number another account has stays that account's.
  for (const std::string& other : m_AccountNumbers)
    if (other == number) return;
  AccountsTable accounts;
  if (accounts.SetAccountNumber(std::to_string(m_Accounts[choice].first), number)) m_AccountNumbers[choice] = number;
}

bool CImportOfxDlg::LoadFile(const std::string& path) {
  m_FileText.Clear();
  m_FileName = std::filesystem::path(path).filename().string();
  std::string text;
  if (!ReadOutsideTextFile(path, text)) {
    ShowMessage(kFileNotFound, platform::kMbIconWarning);
    return false;
  }
  if (text.empty()) {
    ShowMessage(kFileEmpty, platform::kMbIconWarning);
    return false;
  }
  if (!StartsAsOfx(text)) {
    ShowMessage(kNotOfxStatement + m_FileName, platform::kMbIconWarning);
    return false;
  }
  m_FileText.Append(text);
  // The statements of the file, so that each can be given its account.
  m_Statements.clear();
  HOfxSgmlReader reader;
  m_FileText.Seek(0);
  std::unique_ptr<HTag> tree(reader.Parse(m_FileText));
  ListStatements(tree.get());
  // The statement's own account, whatever was preselected. A statement
  // whose number no account has is not put into an account numbered
  // otherwise without the user choosing it.
  m_AccountNotice.clear();
  if (!m_Statements.empty()) {
    const StatementChoice& first = m_Statements.front();
    if (first.account >= 0) {
      m_Selection = first.account;
    } else if (!first.accountNumber.empty()) {
      m_AccountNotice = "The statement is for account " + first.accountNumber +
                        ", which matches none of your accounts' numbers. Please choose the account for its "
                        "transactions." +
                        std::string(kKeepsNumberNote);
      if (m_Selection >= 0 && static_cast<std::size_t>(m_Selection) < m_AccountNumbers.size() &&
          !m_AccountNumbers[m_Selection].empty()) m_Selection = -1;
    }
  }
  return true;
}

void CImportOfxDlg::OnInitDialog() {
  m_Accounts.clear();
  m_Selection = -1;
  DBQueryResult rows;
  AccountsTable accounts;
  if (accounts.GetAccountNames(rows)) {
    for (const HRow& row : rows)
      if (row.size() >= 2) m_Accounts.emplace_back(StrToInt(row[0]), row[1]);
  }
  // The only account is the choice; among several, the one chosen on screen.
  if (m_Accounts.size() == 1) m_Selection = 0;
  const std::string current = CurrentAccountName();
  if (!current.empty()) SelectAccountName(current);
}

bool CImportOfxDlg::Select(int index) {
  if (index < -1 || index >= static_cast<int>(m_Accounts.size())) return false;
  m_Selection = index;
  return true;
}

bool CImportOfxDlg::SelectAccountName(const std::string& name) {
  const std::string wanted = ToLower(name);
  for (std::size_t i = 0; i < m_Accounts.size(); ++i) {
    if (ToLower(m_Accounts[i].second) == wanted) {
      m_Selection = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

void CImportOfxDlg::OnFinish() {
  m_AccountName = m_Selection >= 0 ? m_Accounts[m_Selection].second : std::string();
  if (ParseAndStore()) EndPage(kAnswerOk);
}

bool CImportOfxDlg::ParseAndStore() {
  if (m_Selection < 0 || m_Selection >= static_cast<int>(m_Accounts.size())) {
    ShowMessage(kChooseAccount, platform::kMbIconWarning);
    return false;
  }
  m_AccountId = m_Accounts[m_Selection].first;
  const std::string accountId = std::to_string(m_AccountId);

  std::string brokerId = "1010";
  std::string brokerUrl;
  DBQueryResult broker;
  BrokerTable brokers;
  if (brokers.GetAccountBrokerUrl(broker, accountId) && broker.size() > 0 && broker[0].size() >= 2) {
    brokerId = broker[0][0];
    brokerUrl = broker[0][1];
  }

  std::unique_ptr<HOfxSgmlReader> reader(CreateOfxReader(brokerId));
  std::unique_ptr<HTag> tree;
  if (reader) {
    m_FileText.Seek(0);
    tree.reset(reader->Parse(m_FileText));
  }
  if (!tree) {
    // Asking again would only meet the same text: the import ends.
    ShowMessage(kNotOfxStatement + m_FileName, platform::kMbIconWarning);
    EndPage(kAnswerCancel);
    return false;
  }

  ClearDuplicates();
  m_OptionsWithoutUnderlying.clear();
  m_NotImported.clear();
  m_StoredAccounts.clear();
  m_Imported.clear();
  m_StoredSymbols.clear();
  ListStatements(tree.get());
  std::vector<HTag*> sets = StatementSets(tree.get());
  // A file without an investment statement is still read (its securities,
  // its sign-on status) into the page's account.
  if (sets.empty()) sets.push_back(nullptr);

  std::set<std::string> withoutUnderlying;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const int choice = i == 0 ? m_Selection : m_Statements[i].account;
    if (choice < 0 || choice >= static_cast<int>(m_Accounts.size())) {
      OfxSkippedEntry skipped;
      skipped.statement = m_Statements[i].brokerId;
      if (!m_Statements[i].accountNumber.empty())
        skipped.statement += (skipped.statement.empty() ? "" : " ") + m_Statements[i].accountNumber;
      skipped.kind = "INVSTMTRS";
      skipped.reason = "no account was chosen for this statement";
      m_NotImported.push_back(skipped);
      continue;
    }
    const int account = m_Accounts[choice].first;
    const std::string accountText = std::to_string(account);
    std::string statementBroker = brokerId;
    std::string statementUrl = brokerUrl;
    if (i > 0) {
      DBQueryResult own;
      statementBroker = "1010";
      statementUrl.clear();
      if (brokers.GetAccountBrokerUrl(own, accountText) && own.size() > 0 && own[0].size() >= 2) {
        statementBroker = own[0][0];
        statementUrl = own[0][1];
      }
    }
    std::vector<DBData*> duplicates;
    HOfxResponse response;
    response.m_brokerId = IsSqlInteger(statementBroker) ? StrToInt(statementBroker) : 0;
    response.m_brokerOfxUrl = statementUrl;
    response.ApplyOfxResponse(tree.get(), duplicates, accountText, 1, sets[i]);
    for (DBData* record : duplicates) {
      m_Duplicates.push_back(record);
      m_DuplicateAccounts.push_back(m_Accounts[choice].second);
    }

    if (response.HasErrors()) {
      // Nothing of this statement was kept.
      const HOfxError& error = response.GetErrors().front();
      char text[512];
      std::snprintf(text, sizeof text, kOfxErrorFormat, error.code, error.message.c_str());
      ShowMessage(text, platform::kMbIconWarning);
      ClearDuplicates();
      return false;
    }
    if (response.WriteFailed()) {
      const std::string& reason = response.WriteError();
      ShowMessage(reason.empty() ? std::string(kStoreFailed) : std::string(kStoreFailed) + "\n" + reason,
                  platform::kMbIconWarning);
      ClearDuplicates();
      return false;
    }
    KeepStatementNumber(i, choice);
    AppendNotImported(m_NotImported, response.m_notImported);
    withoutUnderlying.insert(response.m_optionsWithoutUnderlying.begin(), response.m_optionsWithoutUnderlying.end());
    m_StoredAccounts.push_back(account);
    m_StoredSymbols.insert(response.StoredSymbols().begin(), response.StoredSymbols().end());
    // Several statements of one account add up.
    ImportedCount* counted = nullptr;
    for (ImportedCount& count : m_Imported)
      if (count.account == m_Accounts[choice].second) counted = &count;
    if (!counted) {
      m_Imported.push_back({m_Accounts[choice].second, 0, 0});
      counted = &m_Imported.back();
    }
    counted->trades += response.StoredTrades();
    counted->others += response.StoredOthers();
  }
  // Bank and card statements in the file are not imported.
  for (const char* messages : {"BANKMSGSRSV1", "CREDITCARDMSGSRSV1"}) {
    HTag* set = tree->GetFirstChild(messages);
    if (!set) continue;
    for (const auto& [name, children] : set->GetChildGroups()) {
      for (HTag* child : children) {
        OfxSkippedEntry skipped;
        skipped.statement = OfxChildText(child, {"STMTRS", "BANKACCTFROM", "ACCTID"});
        if (skipped.statement.empty()) skipped.statement = OfxChildText(child, {"CCSTMTRS", "CCACCTFROM", "ACCTID"});
        skipped.kind = name;
        skipped.reason = "bank and credit card statements are not imported";
        m_NotImported.push_back(skipped);
      }
    }
  }
  m_OptionsWithoutUnderlying.assign(withoutUnderlying.begin(), withoutUnderlying.end());
  return true;
}

void CImportOfxDlg::ImportTransactions() {
  WriteDuplicatesFile();
  WriteNotImportedFile();
  ProcessAccountCanceledTrades();
  if (!m_OptionsWithoutUnderlying.empty()) ShowMessage(kMissingUnderlying, platform::kMbIconInformation);
}

std::string NotImportedSummary(const std::vector<OfxSkippedEntry>& entries, const std::string& path,
                               std::size_t named) {
  if (entries.empty()) return std::string();
  std::string text = entries.size() == 1 ? std::string("1 entry of the statement was not imported:")
                                         : std::to_string(entries.size()) + " entries of the statement were not imported:";
  for (std::size_t i = 0; i < entries.size() && i < named; ++i) {
    const OfxSkippedEntry& entry = entries[i];
    std::string what = entry.name;
    if (what.empty()) what = Trim(entry.kind + " " + (entry.fitId.empty() ? entry.security : entry.fitId));
    text += "\n  " + what + " - " + entry.reason;
  }
  if (entries.size() > named) text += "\n  ...";
  if (!path.empty()) text += "\nThey are listed in the file " + path;
  return text;
}

void CImportOfxDlg::ShowImportSummary(const std::string& followUpFailure) const {
  // The entries left out are named with why (for a refused re-apply, the
  // action and the lot that refused it), after what was stored.
  const std::string notImported = NotImportedSummary(m_NotImported, m_NotImportedPath);
  auto withNotImported = [&notImported](const std::string& text) {
    return notImported.empty() ? text : text.empty() ? notImported : text + "\n\n" + notImported;
  };
  if (!followUpFailure.empty()) {
    ShowMessage(WithCorporateActionNotices(
                    withNotImported(StoredThenFailedMessage(ImportedMessage(m_Imported), followUpFailure))),
                platform::kMbIconWarning);
    return;
  }
  bool warning = false;
  const std::string text = WithCorporateActionNotices(withNotImported(ImportedMessage(m_Imported)), &warning);
  if (text.empty()) return;
  ShowMessage(text, warning || !notImported.empty() ? platform::kMbIconWarning : platform::kMbIconInformation);
}

bool CImportOfxDlg::WriteDuplicatesFile() {
  if (m_AccountName.empty() || m_Duplicates.empty()) return true;
  const std::string folder = GetDataFolderPath();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string path =
      (std::filesystem::path(folder) / ("Duplicates_" + DateTimeToStamp(HDateTime::Now()) + ".csv")).string();

  char text[2048];
  std::snprintf(text, sizeof text, kDuplicatesFormat, path.c_str());
  ShowMessage(text, platform::kMbIconInformation);

  std::string lines = std::string(kDuplicatesHeader) + "\r\n";
  for (std::size_t i = 0; i < m_Duplicates.size(); ++i) {
    const std::string& account = i < m_DuplicateAccounts.size() ? m_DuplicateAccounts[i] : m_AccountName;
    lines += DuplicateLine(*m_Duplicates[i], account) + "\r\n";
  }
  // The user's trades: readable by the owner only.
  const bool written = platform::WriteFileReplacing(path, lines, 0600);
  ClearDuplicates();
  if (!written) {
    ShowMessage(kDuplicatesNotWritten + path, platform::kMbIconWarning);
    return false;
  }
  m_DuplicatesPath = path;
  return true;
}

bool CImportOfxDlg::WriteNotImportedFile() {
  if (m_NotImported.empty()) return true;
  std::string path;
  const bool written = WriteNotImportedEntries(m_NotImported, path);
  if (!written) {
    ShowMessage(kNotImportedNotWritten + path, platform::kMbIconWarning);
    return false;
  }
  ShowMessage(NotImportedMessage(m_NotImported.size(), path), platform::kMbIconInformation);
  m_NotImportedPath = path;
  return true;
}

void CImportOfxDlg::ProcessAccountCanceledTrades() {
  std::set<std::string> accounts;
  if (m_AccountId > 0) accounts.insert(std::to_string(m_AccountId));
  for (int account : m_StoredAccounts)
    if (account > 0) accounts.insert(std::to_string(account));
  if (accounts.empty()) return;
  HTradeCancelProcessor processor;
  int count = 0;
  std::string path;
  processor.ProcessCanceledTrades(accounts, count, path);
}

bool CImportOfxDlg::AutoExpireOptions() {
  m_AutoExpired.clear();
  HSession* session = HSession::Instance();
  CClientPreferences* preferences = session ? session->GetPreferences() : nullptr;
  if (!preferences || !preferences->GetBool(kPrefAutoExpireOptions)) return false;
  const std::string account = std::to_string(m_AccountId);
  const std::string client = session->GetClientId();
  // The option trades are found and expired on the job's worker; the user
  // is told on this thread once the job has ended.
  std::vector<AutoOptionEvent> events;
  std::vector<std::string> symbols;
  HOptionEventProcessor processor;
  const bool ok = platform::RunWithProgress(kAutoExpireCaption, [&](const platform::ProgressReport& report) {
    report.SetStatusText(kAutoExpireCaption);
    DBQueryResult rows;
    HTransDAO store;
    // A failed query expires nothing and tells nothing.
    if (!store.GetOptionTransactions(rows, account, client)) return true;
    const HDateTime now = HDateTime::NowUtc();
    for (const HRow& row : rows) {
      if (row.size() < 17) continue;
      const std::string& quantity = row[5];
      const int type = StrToInt(row[16]);
      if (StrToInt(quantity) == 0 || type == 3 || type == 4) continue;
      const HDateTime expiry(ParseDateTime(row[15]));
      if (now >= expiry) {
        events.emplace_back(EventTypeExpire, row[0], quantity, row[15], 0.0);
        symbols.push_back(Trim(row[2]));
      }
    }
    if (events.empty()) return true;
    return processor.ApplyAutoEvents(events, report);
  });
  const std::vector<bool>& applied = processor.AppliedRows();
  for (size_t i = 0; i < applied.size() && i < symbols.size(); ++i)
    if (applied[i]) m_AutoExpired.push_back(symbols[i]);
  if (!m_AutoExpired.empty()) ShowMessage(AutoExpiredMessage(m_AutoExpired), platform::kMbIconInformation);
  if (!ok) ShowMessage(kAutoExpireFailed, platform::kMbIconWarning);
  return !m_AutoExpired.empty();
}

std::string AutoExpiredMessage(const std::vector<std::string>& symbols) {
  const size_t count = symbols.size();
  if (count == 0) return std::string();
  std::string names;
  std::set<std::string> named;
  for (const std::string& symbol : symbols)
    if (named.insert(symbol).second) names += (names.empty() ? "" : ", ") + symbol;
  const std::string positions = std::to_string(count) + (count == 1 ? " option position" : " option positions");
  return positions + " closed after the import: " + std::to_string(count) + " expired.\nExpired: " + names +
         "\n\nTo undo " + (count == 1 ? "it" : "them") + ", use Tools > Options - Undo Exercise/Assign.";
}
