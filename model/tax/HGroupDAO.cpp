#include "model/tax/HGroupDAO.h"

#include <map>
#include <string>

#include "core/HCriticalSection.h"
#include "core/HTag.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

namespace {

// The last group id; guarded by GroupIdLock.
long long g_lastGroupId = 0;

void SetLastGroupId(long long id) {
  HLockGuard guard(GroupIdLock);
  g_lastGroupId = id;
}

// The new id of an old one in a table's id map; false when it is not there.
bool Translate(const ImportIds& map, const std::string& oldText, std::int64_t& newId) {
  if (!IsSqlInteger(oldText)) return false;
  auto it = map.find(StrToInt64(oldText));
  if (it == map.end()) return false;
  newId = it->second;
  return true;
}

}  // namespace

HGroupDAO::HGroupDAO() : m_db(Database::Instance()) {}

HGroupDAO::~HGroupDAO() = default;

bool HGroupDAO::LoadNextId() {
  int handle = -1;
  if (!m_db->Query(handle, "select IFNULL(MAX(grp_id), 0) from grp_table")) return false;
  DBQueryResult rows;
  bool ok = m_db->GetQueryResult(handle, rows);
  m_db->DeleteQuery(handle);
  if (!ok || rows.size() == 0 || rows[0].empty() || !IsSqlInteger(rows[0][0])) return false;
  SetLastGroupId(std::stoll(rows[0][0]));
  return true;
}

int HGroupDAO::GetLastGroupId() {
  HLockGuard guard(GroupIdLock);
  return static_cast<int>(g_lastGroupId);
}

bool HGroupDAO::ImportFromTag(HTag* table, ImportIdMap& ids) {
  auto trades = ids.find("trans_table");
  if (trades == ids.end()) return true;
  if (!table) return false;
  // Copied, so that recording the group ids below cannot move the trade map.
  const ImportIds tradeMap = trades->second;
  ImportIds& groupMap = ids["grp_table"];

  for (HTag* element : table->GetChildren("element")) {
    std::int64_t newOpen = 0;
    if (!Translate(tradeMap, element->GetAttribute("trans_id_open"), newOpen)) continue;
    // A closing trade that was not imported would otherwise leave the group
    // pointing at whatever trade now holds the old id.
    std::string closeText = element->GetAttribute("trans_id_close");
    bool hasClose = IsSqlInteger(closeText) && StrToInt64(closeText) > 0;
    std::int64_t newClose = 0;
    if (hasClose && !Translate(tradeMap, closeText, newClose)) continue;

    std::string oldGroupText = element->GetAttribute("grp_id");
    element->SetAttribute("trans_id_open", std::to_string(newOpen));
    if (hasClose) {
      element->SetAttribute("trans_id_close", std::to_string(newClose));
    } else if (element->HasAttribute("trans_id_close")) {
      element->SetAttribute("trans_id_close", "");
    }
    // An empty id is written as NULL, so the database numbers the group.
    element->SetAttribute("grp_id", "");

    unsigned long newGroup = 0;
    {
      // The insert and the read of its key run with no other statement
      // between.
      HLockGuard guard(m_db->GetLock());
      if (!m_db->insert(element, "grp_table", false)) {
        m_db->EndTransaction(2);
        return false;
      }
      m_db->GetLastID(newGroup);
    }
    SetLastGroupId(static_cast<long long>(newGroup));
    element->SetAttribute("grp_id", std::to_string(newGroup));
    if (IsSqlInteger(oldGroupText)) groupMap[StrToInt64(oldGroupText)] = static_cast<std::int64_t>(newGroup);
  }
  return true;
}
