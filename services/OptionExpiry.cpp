/*
 * Closes expired option trades. The trimmed ids are looked up in one query, and each row found is
 * copied into a closing record, which is stored and then tied to its opening trade by a group row
 * and an event. Each trade runs in its own database transaction, so a failure undoes that trade
 * alone and the loop goes on to the next. The closing record has to be inserted first, because the
 * group and the event both carry its id.
 */
#include "services/OptionExpiry.h"

#include <set>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/transactions/HTransDAO.h"
#include "services/ServicesDao.h"
#include "services/ServicesTransDAO.h"
#include "services/ValueHelpers.h"

namespace {

// The columns that follow trans_table's in an expired-option row.
const int kExpiryColumn = TransColumnCount;
const int kSymbolTypeColumn = TransColumnCount + 1;

// The event type of an expiry.
const int kEventExpire = 6;
// The group type of the groups the program makes for options.
const char* const kOptionGroupType = "3";

}  // namespace

TransRecord MakeExpiryRecord(const TransRecord& opening, int action, const std::string& quantity,
                             const std::string& expiry) {
  // Starts from a full copy, so whatever is not set below carries over, the opening trade's id
  // included.
  TransRecord record = opening;
  record.Set(TransColumnAction, std::to_string(action));
  record.Set(TransColumnPos, std::to_string(TransPosClose));
  record.Set(TransColumnQty, quantity);
  record.Set(TransColumnDtTrade, expiry);
  record.Set(TransColumnDtSettle, expiry);
  record.Set(TransColumnDtJrnl, expiry);
  for (int column : {TransColumnUnitPrice, TransColumnCommission, TransColumnSecFee, TransColumnMiscFee,
                     TransColumnFedTax, TransColumnTotal, TransColumnBaseAdj})
    record.Set(column, "0.0");
  record.Set(TransColumnNoteUser, "");
  return record;
}

bool WriteExpiryGroupAndEvent(ServicesDao& dao, const TransRecord& opening, const std::string& expiryId,
                              const std::string& quantity, const std::string& expiry) {
  const double gain = ProRate(opening.Get(TransColumnQty), quantity, opening.Get(TransColumnTotal),
                              StrToInt(opening.Get(TransColumnType)));
  const std::string gainText = FormatNumber(gain, false, 6, true);
  const int held = HoldingPeriodOf(opening.Get(TransColumnDtTrade), expiry);
  // The order of the values is fixed by position. The gain lands in at most one of the three
  // holding-period columns: held 2 gives "0", gain, "0".
  const std::vector<std::string> group = {
      "",
      kOptionGroupType,
      quantity,
      held == 1 ? gainText : "0",
      held == 2 ? gainText : "0",
      held == 3 ? gainText : "0",
      opening.Get(TransColumnId),
      expiryId,
      opening.Get(TransColumnQty),
      "0",
  };
  unsigned long groupId = 0;
  if (!dao.InsertGroupRow(group, groupId)) return false;
  return dao.InsertEventRow(expiryId, kEventExpire, expiry, quantity);
}

bool ExpireOptionRows(ServicesDao& dao, const std::map<std::string, std::string>& quantities) {
  if (quantities.empty()) return false;
  std::map<std::string, std::string> byId;
  std::set<std::string> ids;
  for (const auto& [id, quantity] : quantities) {
    // Two keys that differ only in outer blanks fall together here, and the later one in map order
    // sets the quantity.
    byId[Trim(id)] = quantity;
    ids.insert(Trim(id));
  }
  ServicesTransDAO trans;
  DBQueryResult rows;
  if (!trans.GetExpiredOptionRows(ids, rows)) return false;
  Database* db = dao.GetDatabase();
  bool result = false;
  for (const HRow& row : rows) {
    // The symbol type is the last column read, so this one check covers the expiry and all the
    // trade columns too.
    if (row.size() <= static_cast<size_t>(kSymbolTypeColumn)) continue;
    const std::string& expiry = row[kExpiryColumn];
    const int securityType = StrToInt(row[kSymbolTypeColumn]);
    TransRecord opening;
    for (int column = 0; column < TransColumnCount; ++column) opening.Set(column, row[static_cast<size_t>(column)]);
    auto quantity = byId.find(Trim(opening.Get(TransColumnId)));
    if (quantity == byId.end()) continue;
    const int action = ExpireActionOf(StrToInt(opening.Get(TransColumnAction)), securityType);
    if (action == TransActionIgnore) continue;
    TransRecord expired = MakeExpiryRecord(opening, action, quantity->second, expiry);

    // The expiry transaction, its group and its event land together or not
    // at all.
    if (!db->BeginTransaction()) continue;
    // The id is read from the record after Insert has run; before that it still holds the opening
    // trade's id from the copy, so the group and event rely on Insert putting the new one there.
    HTransDAO store(TradeWriteRight::OptionEvent());
    if (!store.Insert(expired) ||
        !WriteExpiryGroupAndEvent(dao, opening, expired.Get(TransColumnId), quantity->second, expiry)) {
      db->EndTransaction(2);
      continue;
    }
    // One committed trade is enough for true, even when others were skipped or undone.
    if (db->EndTransaction(1)) result = true;
  }
  return result;
}
