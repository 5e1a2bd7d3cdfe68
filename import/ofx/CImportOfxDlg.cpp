#include "import/ofx/CImportOfxDlg.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

#include "core/AppState.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/Messages.h"
#include "core/OutsideText.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ofx/HOfxResponse.h"
#include "import/ofx/HOfxSgmlReader.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HBrokers.h"
#include "model/accounts/HSession.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/transactions/HTradeCancelProcessor.h"
#include "model/transactions/HTransDAO.h"

const char* const CImportOfxDlg::kFileNotFound = "File cannot be found.";
const char* const CImportOfxDlg::kFileEmpty = "File is empty.";
const char* const CImportOfxDlg::kNotOfx =
    "Incorrect Column Header.\nHeaders must include Security, \nType, Quantity, Price, Date, and Commission.";
const char* const CImportOfxDlg::kOfxErrorFormat = "Error Parsing OFX file. Error %d : %s";
const char* const CImportOfxDlg::kDuplicatesFormat =
    "Duplicate transactions found. Such transactions will not be imported\n and will be saved in a file named %s";
const char* const CImportOfxDlg::kMissingUnderlying =
    " One or more Option is missing an Underlying Stock definition. After import use Edit/Symbol(s) \xE2\x80\x93 "
    "Add/Modify to correct this.";
const char* const CImportOfxDlg::kAutoExpireFailed =
    "Error occurred in automatic processing of options. Please manually exercise, expire, or assign all imported "
    "options.";
const char* const CImportOfxDlg::kStoreFailed =
    "The statement could not be stored in the database. Nothing of it was imported.";
const char* const CImportOfxDlg::kDuplicatesNotWritten = "The file of duplicate transactions could not be written: ";
const char* const CImportOfxDlg::kDuplicatesHeader =
    "Date Transacted,Date Settled,Action,Quantity,Symbol,Price,Commission,Amount,Account,ID,Note";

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

std::string DuplicateLine(const DBData& record, const std::string& accountName) {
  std::string action;
  GetEnumFriendlyString(action, "TransAction", StrToInt(record.GetField("trans_action")));
  // Through the program's one CSV field writer, so a note with a comma reads
  // back as one value.
  std::ostringstream line;
  bool first = true;
  for (const std::string& value :
       {DateField(record, "trans_dttrade"), DateField(record, "trans_dtsettle"), action, record.GetField("trans_qty"),
        record.GetField("sym_name"), record.GetField("trans_unitprice"), record.GetField("trans_commission"),
        record.GetField("trans_total"), accountName, record.GetField("trans_note_id"),
        record.GetField("trans_note_user")}) {
    if (!first) line << ',';
    first = false;
    WriteCsvField(line, value, ',');
  }
  return line.str();
}

CImportOfxDlg::CImportOfxDlg() { OnInitDialog(); }

CImportOfxDlg::~CImportOfxDlg() { ClearDuplicates(); }

void CImportOfxDlg::ClearDuplicates() {
  for (DBData* record : m_Duplicates) delete record;
  m_Duplicates.clear();
}

bool CImportOfxDlg::LoadFile(const std::string& path) {
  m_FileText.Clear();
  std::string text;
  if (!ReadOutsideTextFile(path, text)) {
    ShowMessage(kFileNotFound, platform::kMbIconWarning);
    return false;
  }
  m_FileText.Append(text);
  if (m_FileText.GetSize() == 0) {
    ShowMessage(kFileEmpty, platform::kMbIconWarning);
    return false;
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
  if (!m_Accounts.empty()) m_Selection = 0;
  const std::string current = GetQuillmarkApp()->GetValue(HTransImporter::kCurrentAccountKey);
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
  if (m_Selection < 0 || m_Selection >= static_cast<int>(m_Accounts.size())) return false;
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
    ShowMessage(kNotOfx, platform::kMbIconWarning);
    return false;
  }

  ClearDuplicates();
  m_OptionsWithoutUnderlying.clear();
  HOfxResponse response;
  response.m_brokerId = IsSqlInteger(brokerId) ? StrToInt(brokerId) : 0;
  response.m_brokerOfxUrl = brokerUrl;
  response.ApplyOfxResponse(tree.get(), m_Duplicates, accountId, 1);

  if (response.HasErrors()) {
    // Nothing of the response was kept.
    const HOfxError& error = response.GetErrors().front();
    char text[512];
    std::snprintf(text, sizeof text, kOfxErrorFormat, error.code, error.message.c_str());
    ShowMessage(text, platform::kMbIconWarning);
    ClearDuplicates();
    return false;
  }
  if (response.WriteFailed()) {
    ShowMessage(kStoreFailed, platform::kMbIconWarning);
    ClearDuplicates();
    return false;
  }
  m_OptionsWithoutUnderlying.assign(response.m_optionsWithoutUnderlying.begin(),
                                    response.m_optionsWithoutUnderlying.end());
  return true;
}

void CImportOfxDlg::ImportTransactions() {
  WriteDuplicatesFile();
  ProcessAccountCanceledTrades();
  if (!m_OptionsWithoutUnderlying.empty()) ShowMessage(kMissingUnderlying, platform::kMbIconInformation);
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

  bool written = false;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
      out << kDuplicatesHeader << "\r\n";
      for (const DBData* record : m_Duplicates) out << DuplicateLine(*record, m_AccountName) << "\r\n";
      out.flush();
      written = static_cast<bool>(out);
    }
  }
  ClearDuplicates();
  if (!written) {
    ShowMessage(kDuplicatesNotWritten + path, platform::kMbIconWarning);
    return false;
  }
  m_DuplicatesPath = path;
  return true;
}

void CImportOfxDlg::ProcessAccountCanceledTrades() {
  if (m_AccountId <= 0) return;
  HTradeCancelProcessor processor;
  int count = 0;
  std::string path;
  processor.ProcessCanceledTrades({std::to_string(m_AccountId)}, count, path);
}

void CImportOfxDlg::AutoExpireOptions() {
  HSession* session = HSession::Instance();
  CClientPreferences* preferences = session ? session->GetPreferences() : nullptr;
  if (!preferences || !preferences->GetBool(kPrefAutoExpireOptions)) return;
  DBQueryResult rows;
  HTransDAO store;
  if (!store.GetOptionTransactions(rows, std::to_string(m_AccountId), session->GetClientId())) return;
  const HDateTime now = HDateTime::NowUtc();
  std::vector<AutoOptionEvent> events;
  for (const HRow& row : rows) {
    if (row.size() < 17) continue;
    const std::string& quantity = row[5];
    const int type = StrToInt(row[16]);
    if (StrToInt(quantity) == 0 || type == 3 || type == 4) continue;
    const HDateTime expiry(ParseDateTime(row[15]));
    if (now >= expiry) events.emplace_back(EventTypeExpire, row[0], quantity, row[15], 0.0);
  }
  if (events.empty()) return;
  HOptionEventProcessor processor;
  if (!processor.ProcessAutoEvents(events)) ShowMessage(kAutoExpireFailed, platform::kMbIconWarning);
}
