// The five exports: each builds its frame (data-access object, logger),
// runs its body and reports the outcome; nothing is thrown past them.
#include "services/QmServices.h"

#include <exception>

#include "services/BrokerFileImport.h"
#include "services/ServiceLogger.h"
#include "services/ServicesDao.h"
#include "services/ServicesSymboDAO.h"
#include "services/SecurityMasterUpdate.h"

namespace {

// Runs an export's body; anything thrown inside becomes a false result.
template <typename Body>
bool Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return false;
  }
}

}  // namespace

namespace QmServices {

bool UpdateSymbols(std::string smUrl, ProgressCallback progress) {
  return Guarded([&] { return RunSymbolUpdate(smUrl, progress); });
}

bool CanImportFile(const std::string& file) {
  bool ok = Guarded([&] { return CanImportBrokerFile(file); });
  ServiceLogger::Release();
  return ok;
}

bool ImportFile(const std::string& file, const std::string& logFolder, const std::string& acctId,
                const std::string& acctName, ProgressCallback progress) {
  bool ok = Guarded([&] { return ImportBrokerFile(file, logFolder, acctId, acctName, progress); });
  ServiceLogger::Release();
  return ok;
}

bool ApplySmartTime(const std::vector<std::string>& transIds, ProgressCallback progress) {
  return Guarded([&] {
    ServicesDao dao;
    return dao.ApplySmartTime(transIds);
  });
}

bool ExpireOptions(const std::map<std::string, std::string>& quantities, ProgressCallback progress) {
  return Guarded([&] {
    ServicesDao dao;
    return dao.ExpireOptions(quantities);
  });
}

}  // namespace QmServices
