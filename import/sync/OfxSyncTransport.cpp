// Posting a work item's request to the broker's server and handling the reply.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HLog.h"
#include "core/HTag.h"
#include "import/ofx/HOfxResponse.h"
#include "import/ofx/HOfxSgmlReader.h"
#include "import/sync/HSyncListener.h"
#include "import/sync/OfxSyncEngine.h"
#include "import/sync/OfxSyncRequest.h"
#include "ledgerbase/DBData.h"
#include "model/accounts/AccountsTable.h"
#include "platform/HttpClient.h"

namespace {

constexpr int kOfxLogChannel = 2;
constexpr const char* kBadUrl = "Bad URL to connect to server";
constexpr const char* kBadData = "OFX server is sending bad data";
constexpr const char* kPasswordChange =
    "A password change is required before proceeding. Please close the Sync dialog and follow the instructions.";
constexpr const char* kRequirePasswordChange = "Require password change";
constexpr const char* kStoreFailed = "The statement could not be stored in the database.";

// An unset date has no text.
std::string WindowText(const std::string& packed) {
  HDateTime t(static_cast<PackedTime>(packed.empty() ? 0 : std::strtoll(packed.c_str(), nullptr, 10)));
  if (t.IsZero()) return std::string();
  return std::to_string(t.GetMonth()) + "/" + std::to_string(t.GetDay()) + "/" + std::to_string(t.GetYear());
}

std::string ChildCode(HTag* node, std::initializer_list<const char*> path) { return OfxChildText(node, path); }

}  // namespace

std::string ServerErrorText(int status) {
  if (status == 400) return "Invalid OFX query";
  if (status == 500) return "Server is not running";
  return "Unknown server error: " + std::to_string(status);
}

std::string OfxSyncRequest::StageMessage(const std::string& prefix) const {
  const std::string from = AcctColSyncDtStrt < static_cast<int>(m_row.size()) ? m_row[AcctColSyncDtStrt] : "";
  const std::string to = AcctColSyncDtEnd < static_cast<int>(m_row.size()) ? m_row[AcctColSyncDtEnd] : "";
  const std::string start = WindowText(from), end = WindowText(to);
  // An automatic account's item has no window of its own: the stage alone.
  if (start.empty() && end.empty()) return prefix.substr(0, prefix.find(':'));
  if (end.empty()) return prefix + "from " + start;
  if (start.empty()) return prefix + "up to " + end;
  return prefix + start + " to " + end;
}

std::string OfxSyncRequest::FailureReason() const {
  if (!m_firstError.empty()) return m_firstError;
  if (m_canceled || (m_engine && m_engine->GetState() == OfxSyncEngine::kCancelRequested)) return "canceled";
  return "no statement was received";
}

void OfxSyncRequest::ReportStatus(const std::string& text) {
  if (!m_engine) return;
  std::lock_guard<std::recursive_mutex> lock(m_engine->ListenerLock());
  if (HSyncListener* listener = m_engine->ListenerUnlocked()) listener->SetAccountStatus(m_workIndex, text);
}

void OfxSyncRequest::ReportMessage(const std::string& text) {
  if (!m_engine) return;
  std::lock_guard<std::recursive_mutex> lock(m_engine->ListenerLock());
  if (HSyncListener* listener = m_engine->ListenerUnlocked()) listener->AddMessage(m_workIndex, text, 0);
}

void OfxSyncRequest::ReportError(int code, const std::string& text) {
  if (m_firstError.empty()) m_firstError = text.empty() ? "error " + std::to_string(code) : text;
  if (!m_engine) return;
  std::lock_guard<std::recursive_mutex> lock(m_engine->ListenerLock());
  if (HSyncListener* listener = m_engine->ListenerUnlocked()) listener->AddMessage(m_workIndex, text, code);
}

void OfxSyncRequest::ReportProgress(int percent) {
  if (!m_engine) return;
  std::lock_guard<std::recursive_mutex> lock(m_engine->ListenerLock());
  if (HSyncListener* listener = m_engine->ListenerUnlocked()) listener->SetAccountProgress(m_workIndex, percent);
}

void OfxSyncRequest::ReportFailure() {
  if (m_passwordChangeNeeded) {
    ReportMessage(kRequirePasswordChange);
    return;
  }
  ReportStatus(OfxSyncEngine::kSyncFailed + FailureReason());
  ReportMessage(StageMessage("Failed: "));
}

bool OfxSyncRequest::PostRequest(const std::string& url, HChunkBuffer& reply) {
  ReportProgress(25);
  ReportStatus("Start");
  ReportMessage(StageMessage("Start: "));

  // Credentials travel over TLS only: anything but an https URL with a
  // server is refused before a request exists.
  const std::string scheme = "https://";
  bool urlOk = url.size() > scheme.size() && url.compare(0, scheme.size(), scheme) == 0;
  if (urlOk) {
    const std::string rest = url.substr(scheme.size());
    urlOk = !rest.empty() && rest[0] != '/' && rest[0] != ':' && rest.find_first_of(" \t\r\n") == std::string::npos;
  }
  if (!urlOk) {
    ReportError(-1, kBadUrl);
    return false;
  }

  std::string text;
  if (!BuildRequest(text, m_row, false)) return false;

  ReportStatus("Requesting");
  ReportMessage(StageMessage("Requesting: "));
  ReportStatus("Awaiting");
  ReportMessage(StageMessage("Awaiting: "));

  platform::HttpOptions options = m_engine ? m_engine->GetHttpOptions() : platform::HttpOptions();
  options.httpsOnly = true;
  platform::HttpClient client(options);
  platform::HttpResponse response;
  const platform::HttpHeaders headers = {
      {"Accept", "text/*"}, {"User-Agent", "Quillmark 1.0 "}, {"Content-Type", "application/x-ofx"}};
  if (!client.Post(url, headers, text, response)) {
    // The address is named, so a user can tell a mistyped or moved server
    // from a network that is down.
    ReportError(response.error != 0 ? response.error : -1,
                "Unable to reach " + url + (response.errorText.empty() ? std::string() : ": " + response.errorText));
    return false;
  }
  if (response.status != 200) {
    ReportError(response.status, ServerErrorText(response.status));
    return false;
  }
  // Read in pieces of up to 1,024 bytes, as a stream would be.
  for (std::size_t at = 0; at < response.body.size(); at += 1024)
    reply.Append(response.body.data() + at, std::min<std::size_t>(1024, response.body.size() - at));
  ReportProgress(50);
  ReportStatus("Received");
  ReportMessage(StageMessage("Received: "));
  return true;
}

bool OfxSyncRequest::ProcessResponse(const std::string& acctId, HChunkBuffer& reply, const std::string& brokId) {
  if (m_engine && m_engine->GetState() == OfxSyncEngine::kCancelRequested) {
    m_canceled = true;
    ReportFailure();
    return false;
  }
  std::unique_ptr<HOfxSgmlReader> reader(CreateOfxReader(brokId));
  HLog* log = HLog::Instance();
  if (log && log->IsEnabled(kOfxLogChannel, 5)) {
    log->Write(kOfxLogChannel, "*** Ofx Response ***\n");
    log->Write(kOfxLogChannel, MaskOfxLogText(reply.Substring(0, reply.GetSize())));
  }
  std::unique_ptr<HTag> tree;
  if (reader && reply.GetSize() > 0) {
    reply.Seek(0);
    tree.reset(reader->Parse(reply));
  }
  if (!tree) {
    ReportError(-1, kBadData);
    ReportFailure();
    return false;
  }

  std::string signOnCode;
  GetSignOnStatusCode(tree.get(), signOnCode);
  // A new password counts as accepted only when the server's reply says so.
  if (m_changePassword && m_engine && signOnCode == "0" &&
      ChildCode(tree.get(), {"SIGNONMSGSRSV1", "PINCHTRNRS", "STATUS", "CODE"}) == "0")
    m_engine->RecordNewPassword(m_workIndex, m_newPassword);

  if (signOnCode == "15000" || signOnCode == "15503") {
    std::string id, name;
    if (m_engine && m_engine->GetWorkItemAccount(m_workIndex, id, name)) {
      std::lock_guard<std::recursive_mutex> lock(m_engine->ListenerLock());
      if (HSyncListener* listener = m_engine->ListenerUnlocked())
        listener->PasswordChangeRequired(std::atoi(id.c_str()), name);
    }
    ReportError(std::atoi(signOnCode.c_str()), kPasswordChange);
    m_passwordChangeNeeded = true;
    if (m_engine) m_engine->SetPasswordChangeRequired();
    ReportMessage(kRequirePasswordChange);
    return false;
  }

  HOfxResponse response;
  response.m_brokerId = std::atoi(brokId.c_str());
  response.m_brokerOfxUrl = AcctColBrokOfxUrl < static_cast<int>(m_row.size()) ? m_row[AcctColBrokOfxUrl] : "";
  std::vector<DBData*> duplicates;
  const bool stored = response.ApplyOfxResponse(tree.get(), duplicates, acctId, 0);
  auto dropDuplicates = [&] {
    for (DBData* record : duplicates) delete record;
    duplicates.clear();
  };
  if (response.HasErrors()) {
    for (const HOfxError& error : response.GetErrors()) ReportError(error.code, error.message);
    dropDuplicates();
    ReportFailure();
    return false;
  }
  // The result of the store is no verdict (a statement without balances, an
  // entry left out): the item fails on status errors and refused writes only.
  (void)stored;
  if (response.WriteFailed()) {
    // Everything of the reply was rolled back and the account's window stays
    // where it was; the server's own words say why.
    const std::string& reason = response.WriteError();
    ReportError(-1, reason.empty() ? std::string(kStoreFailed) : std::string(kStoreFailed) + " " + reason);
    dropDuplicates();
    ReportFailure();
    return false;
  }

  ReportProgress(75);
  ReportStatus("Processing");
  ReportMessage(StageMessage("Processing: "));
  if (m_engine && m_engine->GetState() == OfxSyncEngine::kCancelRequested) {
    m_canceled = true;
    dropDuplicates();
    ReportFailure();
    return false;
  }
  if (m_engine) {
    if (!duplicates.empty()) m_engine->RecordDuplicates(acctId, duplicates);
    m_engine->AddMissingUnderlyings(response.m_optionsWithoutUnderlying);
    m_engine->RecordNotImported(response.m_notImported);
  }
  dropDuplicates();

  // This item's own time, local, and the statement's end; the end moves only
  // while the account's windows were stored without a gap.
  HDateTime lastSync = m_referenceTime;
  lastSync.UtcToLocal();
  const std::string lastSyncText = std::to_string(lastSync.GetValue());
  AccountsTable accounts;
  if (m_engine && m_engine->HasGap(acctId)) {
    auto* record = new DBData("accts_schema");
    record->SetField("acct_last_sync", lastSyncText);
    accounts.ModifyFields(acctId, record);
  } else {
    accounts.SetLastSync(acctId, lastSyncText, response.m_dtEnd);
  }

  ReportStatus("Finished");
  ReportMessage(StageMessage("Finished: "));
  if (response.m_notImported.empty()) {
    ReportStatus("Successful");
    ReportMessage(StageMessage("Successful: "));
  } else {
    // The rest of the statement is stored and the window moved on; the
    // entries left out are in the engine's file of entries not imported.
    const std::string completed =
        "Completed with " + std::to_string(response.m_notImported.size()) + " entries not imported";
    ReportStatus(completed);
    ReportMessage(StageMessage(completed + ": "));
  }
  return true;
}
