#pragma once
#include <memory>
#include <string>

#include "platform/HttpClient.h"
#include "services/QmServices.h"
#include "services/SecurityMasterClient.h"
#include "services/SecurityMasterReply.h"
#include "services/SecurityMasterRequest.h"
#include "services/SymbolTotalsRecalc.h"

class DBQueryResult;
class ServicesSymboDAO;

// One security-master update: the request made from the local symbol list,
// the exchange with the service, and the reply applied to the database with
// the totals of the described symbols recomputed, in one database
// transaction. Each step is reported through the progress callback; a
// failure is shown through the platform's message interface.
class SecurityMasterUpdate {
 public:
  SecurityMasterUpdate(std::string url, ProgressCallback progress, const platform::HttpOptions& options = {});
  virtual ~SecurityMasterUpdate();
  SecurityMasterUpdate(const SecurityMasterUpdate&) = delete;
  SecurityMasterUpdate& operator=(const SecurityMasterUpdate&) = delete;

  // True only when the reply was applied and every changed total written.
  bool Run(const DBQueryResult& symbols, ServicesSymboDAO& dao);
  bool Connect();
  void ReportProgress(const std::string& status);
  void Notify(const std::string& text);

 private:
  // Shows "Error " and the status, and gives false.
  bool Fail();

  std::string m_url;
  ProgressCallback m_progress;
  platform::HttpOptions m_options;
  std::unique_ptr<SecurityMasterClient> m_client;
  SecurityMasterRequest m_request;
  SecurityMasterReply m_reply;
  SymbolTotalsRecalc m_recalc;
  std::string m_status;
};

// The symbol update's body: reads the local symbols and runs one update.
bool RunSymbolUpdate(const std::string& url, ProgressCallback progress,
                     const platform::HttpOptions& options = {});
