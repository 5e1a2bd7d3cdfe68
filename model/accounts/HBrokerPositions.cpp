/*
 * Reads and writes the position rows of port_table through the shared database object. A batch of
 * records is saved by looking up each row and then updating or inserting it, and what stays in the
 * list shows what failed; other calls insert, delete, net or import rows. Statements are built as
 * text, so ids and sides pass a number check and symbols the literal encoder before they are
 * joined in. Only the batch save takes locks; the other writes run in whatever transaction the
 * caller has open.
 */
#include "model/accounts/HBrokerPositions.h"

#include <map>

#include "core/EnumTypes.h"
#include "core/HCriticalSection.h"
#include "core/HFieldRecord.h"
#include "core/HTag.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"

namespace {

const char* const kPortTable = "port_table";
const char* const kPortSchema = "port_schema";
const char* const kAccountsMap = "accts_table";


// " acct_id = A and sym_name = 'S' and port_type = T" of a port record; false
// when the account or the side is not a whole number.
bool RowCondition(const DBData& record, std::string& condition) {
  std::string account, symbol, side;
  if (!record.GetField("acct_id", account) || !record.GetField("sym_name", symbol) ||
      !record.GetField("port_type", side))
    return false;
  // The checked number goes back into the same variable, so the text joined below is the checked
  // form and not the record's own.
  if (!SqlWholeNumber(account, account) || !SqlWholeNumber(side, side)) return false;
  condition = " acct_id = " + account + " and sym_name = " + SqlText(symbol) + " and port_type = " + side;
  return true;
}


}  // namespace

// ---------------------------------------------------------------- PortTable

PortTable::PortTable() : m_db(Database::Instance()) {}

PortTable::~PortTable() = default;

bool PortTable::SavePositions(std::vector<DBData*>& records) {
  // The database lock first, as every holder of a program-wide lock does, so
  // that a transaction on another thread cannot wait on us while we wait on it.
  HLockGuard dbGuard(m_db->GetLock());
  HLockGuard portGuard(PortTableLock);

  bool result = true;
  auto it = records.begin();
  while (it != records.end()) {
    DBData* record = *it;
    if (!record) {
      it = records.erase(it);
      continue;
    }
    std::string condition;
    if (!RowCondition(*record, condition)) {
      // A failure at any step only clears the overall result and leaves the record in the list, so
      // one bad record does not stop the rest.
      result = false;
      ++it;
      continue;
    }
    DBQueryResult found;
    if (!m_db->Select("Select sym_name from port_table where" + condition, found, true, true, true)) {
      result = false;
      ++it;
      continue;
    }
    // Look-up and update share one condition, so an update touches just the row with the record's
    // account, symbol and side.
    bool saved = found.size() > 0 ? m_db->modify(*record, kPortTable, condition)
                                  : m_db->insert(*record, kPortTable, false);
    if (saved) {
      // A saved record is freed here, so its pointer must leave the list at once; erase already
      // yields the next position.
      delete record;
      it = records.erase(it);
    } else {
      result = false;
      ++it;
    }
  }
  return result;
}

// ------------------------------------------------------------ HPortfolioDAO

HPortfolioDAO::HPortfolioDAO() : m_db(Database::Instance()) {}

HPortfolioDAO::~HPortfolioDAO() = default;

bool HPortfolioDAO::DeleteSymbol(const std::string& accountId, const std::string& symbol) {
  std::string account;
  if (!SqlWholeNumber(accountId, account)) return false;
  return m_db->Execute("delete from port_table where acct_id = " + account + " and sym_name = " + SqlText(symbol));
}

bool HPortfolioDAO::InsertPosition(HFieldRecord& position) {
  const std::string& quantity = position.Get(3);
  DBData record(kPortSchema);
  record.SetField("acct_id", position.Get(0));
  record.SetField("sym_name", position.Get(1));
  record.SetField("port_type", position.Get(2));
  record.SetField("port_open_qty", quantity);
  // The value is fixed at the cached price of this moment: a quantity of 50 at 12.5 is stored as
  // 625.
  double price = HSymbolCache::Instance()->GetPrice(position.Get(1));
  record.SetField("port_value", FormatNumber(price * StrToDouble(quantity), false, 6, true));
  record.SetField("port_last_qty", quantity);
  return m_db->insert(record, kPortTable, false);
}

bool HPortfolioDAO::GetOpenQuantities(const std::string& accountId, DBQueryResult& result) {
  std::string sql = "select r.sym_name, r.port_type, r.port_open_qty from port_table r ";
  bool runnable = true;
  if (accountId == "-1") {
    const std::string& client = HSession::Instance()->GetClientId();
    // The statement text is completed even when the id fails the check; runnable then keeps it
    // from being sent and the result ends up empty.
    runnable = IsSqlInteger(client);
    sql += ", accts_table a where a.acct_id = r.acct_id and a.client_id = " + client;
  } else {
    std::string account;
    runnable = SqlWholeNumber(accountId, account);
    sql += "where r.acct_id = " + account;
  }
  if (runnable) m_db->Select(sql, result, true, true, true);

  // Both sides of a symbol together: a short side is stored negative.
  std::map<std::string, double> sums;
  for (const HRow& row : result) {
    if (row.size() < 3) continue;
    // A long row of 100 and a short row of -30 net to 70 and read Long; 30 and -100 give -70 and
    // read Short.
    sums[row[0]] += StrToDouble(row[2]);
  }
  // The rows had to be summed first, because the same object is now refilled with one row per
  // symbol.
  result.clear();
  std::string longText, shortText;
  GetEnumFriendlyString(longText, "TransType", TransTypeLong);
  GetEnumFriendlyString(shortText, "TransType", TransTypeShort);
  for (const auto& [symbol, sum] : sums)
    result.addData(HRow{symbol, sum >= 0.0 ? longText : shortText, FormatNumber(sum, false, 6, true)});
  return true;
}

bool HPortfolioDAO::ImportFromTag(HTag* tag, ImportIdMap& idMaps) {
  auto accounts = idMaps.find(kAccountsMap);
  if (accounts == idMaps.end() || !tag) return true;
  const ImportIds& accountMap = accounts->second;

  const HTag::ChildGroups& groups = tag->GetChildGroups();
  auto elements = groups.find("element");
  if (elements == groups.end()) return true;
  for (HTag* element : elements->second) {
    if (!element) continue;
    const std::string& oldText = element->GetAttribute("acct_id");
    // A blank account counts as -1, which is skipped unless the map has an entry for -1.
    int oldAccount = Trim(oldText).empty() ? -1 : StrToInt(oldText);
    auto mapped = accountMap.find(oldAccount);
    if (mapped == accountMap.end()) continue;
    const std::int64_t newAccount = mapped->second;
    // The element itself is inserted below, so it has to carry the new account id before that.
    element->SetAttribute("acct_id", std::to_string(newAccount));

    std::string side;
    if (!SqlWholeNumber(element->GetAttribute("port_type"), side)) return false;
    DBQueryResult found;
    if (!m_db->Select("select acct_id from port_table where acct_id = " + std::to_string(newAccount) +
                    " and sym_name = " + SqlText(element->GetAttribute("sym_name")) + " and port_type = " + side,
                found, true, true, true))
      return false;
    if (found.size() > 0) continue;  // the existing row stays
    if (!m_db->insert(element, kPortTable, false)) {
      // This also undoes the rows already inserted for earlier elements in the same transaction.
      m_db->EndTransaction(2);
      return false;
    }
  }
  return true;
}
