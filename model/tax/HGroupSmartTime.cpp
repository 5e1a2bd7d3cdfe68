// The group manager's Smart Time pass: the trades of a day get the time
// 09:00:00 when they open a position and 15:00:00 when they close one, kept
// distinct by the trade-time updater, and are stored with their new times.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TradeHolds.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransStoreSql.h"
#include "model/transactions/TransTimeUpdater.h"
#include "screens/ChangeNotification.h"

namespace {

PackedTime KeyOf(PackedTime value) {
  return static_cast<PackedTime>(static_cast<std::uint64_t>(value) & ~static_cast<std::uint64_t>(0xFF));
}

// What the store holds of one trade before the pass.
struct StoredTrade {
  std::string account, symbol, position, settle, note;
  PackedTime trade = 0;
  int action = 0;
};

}  // namespace

std::string SmartTimeNote(const std::string& note, const std::string& oldTime) {
  // The user's own note is left as written.
  return note.empty() ? oldTime : note;
}

bool HGroupManager::RunSmartTimePass(DBQueryResult& trades, int* moved, bool* failed,
                                     std::vector<std::string>* movedIds) {
  if (moved) *moved = 0;
  if (movedIds) movedIds->clear();
  if (failed) *failed = false;
  Database* db = Database::Instance();
  auto fail = [failed] {
    if (failed) *failed = true;
    return false;
  };
  if (!db) return fail();

  // Each listed trade as the store holds it, by id (the listing shows names
  // and display texts).
  std::vector<std::string> ids;
  std::set<std::string> seen;
  for (const HRow& row : trades) {
    std::string id;
    if (row.empty() || !transsql::WholeNumber(row[0], id) || !seen.insert(id).second) continue;
    ids.push_back(id);
  }
  if (ids.empty()) return false;
  std::string idList;
  if (!SqlNumberList(ids, idList)) return fail();
  DBQueryResult stored;
  if (!db->Select("select trans_id, acct_id, sym_name, trans_pos, trans_action, trans_dttrade, trans_dtsettle, "
                  "IFNULL(trans_note_user, '') from trans_table where trans_id in (" +
                      idList + ")",
                  stored, false, false, false))
    return fail();
  std::map<std::string, StoredTrade> byId;
  for (const HRow& r : stored) {
    if (r.size() < 8) continue;
    StoredTrade& t = byId[r[0]];
    t.account = r[1];
    t.symbol = r[2];
    t.position = r[3];
    t.action = StrToInt(r[4]);
    t.trade = KeyOf(StrToInt64(r[5]));
    t.settle = Trim(r[6]);
    t.note = r[7];
  }

  // A trade an event made or holds keeps the time the event gave it: the
  // store would refuse to move it.
  std::map<std::string, unsigned> holds;
  if (!ReadTradeHolds(ids, holds)) return fail();

  // Records of the trades whose time changes.
  std::vector<std::unique_ptr<HTag>> owned;
  std::vector<HTag*> records;
  int hour = 0, minute = 0, second = 0;
  for (const std::string& id : ids) {
    auto found = byId.find(id);
    if (found == byId.end() || (holds[id] & kHoldsAgainstKeyChange) != 0) continue;
    const StoredTrade& t = found->second;
    const int position = TransPosOfAction(t.action);
    if (position == TransPosOpen) {
      hour = 9, minute = 0, second = 0;
    } else if (position == TransPosClose) {
      hour = 15, minute = 0, second = 0;
    }
    const HDateTime old(t.trade);
    const HDateTime moved(old.GetYear(), old.GetMonth(), old.GetDay(), hour, minute, second);
    if (KeyOf(moved.GetValue()) == t.trade) continue;
    auto tag = std::make_unique<HTag>("trans");
    tag->SetAttribute("trans_id", id);
    tag->SetAttribute("acct_id", t.account);
    tag->SetAttribute("sym_name", t.symbol);
    tag->SetAttribute("trans_pos", t.position);
    const std::string movedText = std::to_string(moved.GetValue());
    tag->SetAttribute("trans_dttrade", movedText);
    // A real settlement date stays; one equal to the trade time moves with it.
    std::string settle;
    if (!t.settle.empty()) {
      const PackedTime settleValue = KeyOf(StrToInt64(t.settle));
      settle = settleValue == t.trade ? movedText : std::to_string(settleValue);
    }
    tag->SetAttribute("trans_dtsettle", settle);
    records.push_back(tag.get());
    owned.push_back(std::move(tag));
  }
  if (records.empty()) return false;

  TransTimeUpdater updater;
  updater.m_Kind = 1;
  updater.m_Tags = &records;
  updater.m_Count = static_cast<int>(records.size());
  updater.Run();

  // A trade that the updater put back at its stored time keeps it (a pass
  // repeated over the same trades changes nothing).
  std::vector<HTag*> changed;
  for (HTag* tag : records)
    if (KeyOf(ParseDateTime(tag->GetAttribute("trans_dttrade"))) != byId[tag->GetAttribute("trans_id")].trade)
      changed.push_back(tag);
  if (changed.empty()) return false;

  // Everything lands in one transaction, or nothing does; the store queues
  // the symbols' corporate actions from the earliest time touched.
  std::set<std::string> symbols;
  std::vector<HTransDAO::TradeTime> times;
  for (HTag* tag : changed) {
    const std::string& id = tag->GetAttribute("trans_id");
    const StoredTrade& t = byId[id];
    HTransDAO::TradeTime time;
    time.transId = id;
    time.tradeDate = DateTimeToString(HDateTime(ParseDateTime(tag->GetAttribute("trans_dttrade"))));
    const std::string& settleText = tag->GetAttribute("trans_dtsettle");
    if (!settleText.empty()) time.settleDate = DateTimeToString(HDateTime(ParseDateTime(settleText)));
    time.note = SmartTimeNote(t.note, DateTimeToString(t.trade));
    time.setNote = true;
    times.push_back(time);
    symbols.insert(t.symbol);
  }
  if (!HTransDAO().SetTradeTimes(times)) return fail();
  for (const std::string& symbol : symbols) NotifyRecordChanged(symbol);
  if (moved) *moved = static_cast<int>(changed.size());
  if (movedIds)
    for (const HTransDAO::TradeTime& time : times) movedIds->push_back(time.transId);
  return true;
}
