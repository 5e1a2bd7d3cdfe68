#include "services/ServicesDao.h"

#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

ServicesDao::ServicesDao() : m_db(Database::Instance()) {}

bool ServicesDao::ApplySmartTime(const std::vector<std::string>& transIds) {
  if (transIds.empty()) return false;
  for (const std::string& id : transIds)
    if (!IsSqlInteger(Trim(id))) return false;
  // The re-timing itself comes with smart time; until then nothing is
  // changed and the run reports that it did not complete.
  return false;
}

bool ServicesDao::ExpireOptions(const std::map<std::string, std::string>& quantities) {
  if (quantities.empty()) return false;
  for (const auto& [id, quantity] : quantities)
    if (!IsSqlInteger(Trim(id)) || !IsSqlNumber(quantity)) return false;
  // The expiry itself comes with option expiry; until then nothing is
  // changed and the run reports that it did not complete.
  return false;
}
