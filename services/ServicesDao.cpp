/*
 * Checks the input of smart time and option expiry before passing it to the functions that do the
 * work, and inserts the group and event rows. ExpireOptions hands over this object itself, so the
 * expiry code can reach the virtual inserts through it.
 */
#include "services/ServicesDao.h"

#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/SqlLiteral.h"
#include "services/OptionExpiry.h"
#include "services/SmartTime.h"

ServicesDao::ServicesDao() : m_db(Database::Instance()) {}

bool ServicesDao::ApplySmartTime(const std::vector<std::string>& transIds) {
  if (transIds.empty()) return false;
  // The whole list is checked first, so one bad id such as "12a" refuses the good ones as well.
  for (const std::string& id : transIds)
    if (!IsSqlInteger(Trim(id))) return false;
  return ApplySmartTimeRows(transIds);
}

bool ServicesDao::ExpireOptions(const std::map<std::string, std::string>& quantities) {
  if (quantities.empty()) return false;
  // Trimming serves the check alone; the map goes on with its texts unchanged.
  for (const auto& [id, quantity] : quantities)
    if (!IsSqlInteger(Trim(id)) || !IsSqlNumber(quantity)) return false;
  return ExpireOptionRows(*this, quantities);
}

bool ServicesDao::InsertGroupRow(const std::vector<std::string>& group, unsigned long& id) {
  static const char* const kColumns[] = {"grp_id",    "grp_type",      "grp_qty",        "grp_st_gl",
                                         "grp_lt_gl", "grp_vlt_gl",    "trans_id_open",  "trans_id_close",
                                         "grp_open_qty", "grp_locked"};
  // Values are matched to columns by position, so the group must hold exactly these ten in this
  // order.
  if (group.size() != std::size(kColumns)) return false;
  DBData record("grp_schema");
  // The id (slot 0) is generated.
  for (size_t i = 1; i < group.size(); ++i) record.SetField(kColumns[i], group[i]);
  if (!m_db->insert(record, "grp_table", false)) return false;
  // Asked directly after the insert, before another one can change the last id.
  return m_db->GetLastID(id);
}

bool ServicesDao::InsertEventRow(const std::string& transId, int eventType, const std::string& date,
                                 const std::string& quantity) {
  DBData record("event_schema");
  record.SetField("trans_id", transId);
  record.SetField("event_type", eventType);
  record.SetField("event_date", date);
  record.SetField("event_qty", quantity);
  return m_db->insert(record, "event_table", false);
}
