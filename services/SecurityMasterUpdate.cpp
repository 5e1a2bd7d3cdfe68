/*
 * Drives a symbol update from start to end: RunSymbolUpdate reads the local symbols, and Run
 * builds the request, exchanges it with the service, parses the reply and applies it in one
 * database transaction. Each step sets m_status before it starts, so Fail can name the step that
 * went wrong. The database is not written until the reply has parsed without error and holds at
 * least one master record.
 */
#include "services/SecurityMasterUpdate.h"

#include <utility>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/events/StoreWithReapply.h"
#include "platform/MessageBox.h"
#include "services/ServicesSymboDAO.h"

namespace {

const char* const kCaption = "QMPro Symbol Update";

}  // namespace

SecurityMasterUpdate::SecurityMasterUpdate(std::string url, ProgressCallback progress,
                                           const platform::HttpOptions& options)
    : m_url(std::move(url)), m_progress(progress), m_options(options) {}

SecurityMasterUpdate::~SecurityMasterUpdate() = default;

void SecurityMasterUpdate::ReportProgress(const std::string& status) {
  // Statuses end in a period, so the two added here make an ellipsis: "Parsing Security Master
  // data...".
  if (m_progress) m_progress(status + "..", 0);
}

void SecurityMasterUpdate::Notify(const std::string& text) {
  platform::PresentMessage(text, kCaption, platform::kMbOk | platform::kMbIconWarning);
}

bool SecurityMasterUpdate::Fail() {
  Notify("Error " + m_status);
  return false;
}

bool SecurityMasterUpdate::Connect() {
  if (!m_client) {
    m_status = "Connecting to Security Master server.";
    ReportProgress(m_status);
    m_client = std::make_unique<SecurityMasterClient>(m_url, m_options);
  }
  if (!m_client->IsConnected()) {
    Fail();
    // A client tests its server only when it is made, so a failed one is dropped and a later call
    // starts with a new test.
    m_client.reset();
    return false;
  }
  return true;
}

// False does not always mean an error: it is also the result when there is nothing to send or the
// service finds every symbol current.
bool SecurityMasterUpdate::Run(const DBQueryResult& symbols, ServicesSymboDAO& dao) {
  for (const HRow& row : symbols) m_request.AddSymbol(symbols, row);
  // Taken before ToJson, which empties the records; the progress text below still needs the
  // number.
  const unsigned int count = m_request.Count();
  if (count == 0) {
    Notify("Symbols do not require updating.");
    return false;
  }
  std::string request;
  m_request.ToJson(request);

  if (!Connect()) return false;

  m_status = "Requesting update for " + std::to_string(count) + " symbols.";
  ReportProgress(m_status);
  if (!m_client->Post(request)) return Fail();

  m_status = "Reading Security Master data.";
  ReportProgress(m_status);
  std::string reply;
  if (!m_client->ReadReply(reply)) return Fail();

  m_status = "Parsing Security Master data.";
  ReportProgress(m_status);
  // One malformed element ends the update here, although Parse has read the others.
  if (!m_reply.Parse(reply)) return Fail();

  if (m_reply.MasterMap().empty()) {
    Notify("Security Master found all symbols to be current.");
    return false;
  }

  // The apply and the recalculation land whole or not at all; a locked
  // total only ends the update with its error. The transaction is over
  // before any message is shown.
  Database* db = Database::Instance();
  m_status = "Updating your QM database with new data.";
  ReportProgress(m_status);
  if (!db->BeginTransaction()) return Fail();
  if (!dao.ApplySecurityMasterReply(m_reply.BrokerMap(), m_reply.MasterMap())) {
    db->EndTransaction(2);
    return Fail();
  }

  m_status = "Recalculating transaction amounts.";
  ReportProgress(m_status);
  const int recalculated = m_recalc.Run(m_reply);
  // Only a failed write undoes the applied records. Any other nonzero result goes on to the commit
  // and is reported after it.
  if (m_recalc.WriteFailed()) {
    db->EndTransaction(2);
    return Fail();
  }
  if (!db->EndTransaction(1)) {
    // The commit applies the moved symbols' corporate actions again: a
    // refusal keeps every name as it was and is told as it stands.
    const std::string refusal = CommitFailureText("");
    db->EndTransaction(2);
    if (!refusal.empty()) {
      Notify("Your QM database was not updated: the symbols could not be moved.\n\n" + refusal);
      return false;
    }
    // The status still names the recalculation at this point, so it is set back to the database
    // step before Fail shows it.
    m_status = "Updating your QM database with new data.";
    return Fail();
  }
  // The transaction is already committed: the new data stays, and the message names the
  // recalculation, the last status set.
  if (recalculated != 0) return Fail();
  return true;
}

bool RunSymbolUpdate(const std::string& url, ProgressCallback progress, const platform::HttpOptions& options) {
  ServicesSymboDAO qmDao;
  if (progress) progress("Connecting to your QM database...", 0);
  if (!qmDao.init()) {
    platform::PresentMessage("Failed to connect to your QM database.", "Error",
                             platform::kMbOk | platform::kMbIconWarning);
    return false;
  }
  if (progress) progress("Reading symbols from your QM database...", 0);
  DBQueryResult symbols;
  qmDao.GetSymbolsWithTrans(symbols, "");
  // Checked before the update object exists, so an empty database never leads to a connection.
  if (symbols.size() == 0) {
    platform::PresentMessage("There are no symbols in your QM database.", platform::ApplicationTitle(),
                             platform::kMbOk | platform::kMbIconInformation);
    return false;
  }
  SecurityMasterUpdate update(url, progress, options);
  return update.Run(symbols, qmDao);
}
