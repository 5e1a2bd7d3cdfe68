// Applying a corporate event again over the lots it made: the event is held
// (its trades hidden from the matching, its pairs aside), applied as if new,
// and whatever it makes again for the same origin and role is what it made
// before, under the same id, with what the user did to it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventUndoGuard.h"
#include "model/events/ReapplyCulprits.h"
#include "model/events/RefusedLot.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"

namespace {

const char* const kLockedPairs = "one or more groups related to it are Locked.";

std::string Joined(const std::vector<std::string>& ids) {
  std::string list;
  for (const std::string& id : ids) list += (list.empty() ? "" : ",") + id;
  return list;
}

double Num(const TransRecord& row, int slot) { return StrToDouble(row.Get(slot)); }

// The text as Trim gives it: most values read have no blanks about them and
// are used as read, without a copy.
const std::string& Trimmed(const std::string& text, std::string& copy) {
  const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  if (text.empty() || (!blank(text.front()) && !blank(text.back()))) return text;
  copy = Trim(text);
  return copy;
}

}  // namespace

bool CorpActionEngine::HoldEvent(int eventId) {
  Database* db = Database::Instance();
  HGroupManager* manager = GetGroupManager();
  if (!db || !manager || !manager->GetFixedGroups()) return false;
  const std::string event = std::to_string(eventId);
  // Its made trades whose links the start could not rebuild: held as lots
  // of no origin, which nothing takes again, so they go at the event's end
  // with their pairs and the lot is made anew.
  const auto untold = m_Untold.find(eventId);
  std::vector<std::string> orphans;
  if (untold != m_Untold.end())
    for (const std::string& id : untold->second)
      if (IsSqlInteger(Trim(id))) orphans.push_back(Trim(id));
  // The event's pairs: those of its link rows' closing trades, and those of
  // its made trades no link names.
  // Each with its closing trade's symbol; the link rows read that trade
  // already, so a pair of a link's closing trade takes it from there (the
  // last column tells which).
  const auto pairColumns = [&event](const std::string& symbol, const std::string& own) {
    return "g.grp_id, g.trans_id_open, g.trans_id_close, g.grp_locked, " + symbol +
           ", (select x.event_type from corp_event_table x where x.event_id = " + event +
           "), round(g.grp_qty / 1000000, 6), g.grp_type, " + own + " from ";
  };
  const std::string pairKinds = " and g.grp_type IN (" + std::to_string(GroupTypeQMManagedCA) + ", " +
                                std::to_string(GroupTypeManual) + ")";
  std::string orphanPairs;
  if (!orphans.empty())
    orphanPairs = " union all select " + pairColumns("t.sym_name", "1") +
                  "grp_table g force index (grp_index2), trans_table t where g.trans_id_close IN (" +
                  Joined(orphans) + ")" + pairKinds + " and t.trans_id = g.trans_id_close";
  // The event's link rows, each with what the action computed of its two
  // trades (to tell whether it would make the same again): the trade it
  // opened, then the one it closed, each looked up once.
  const auto tradeColumns = [](const std::string& t) {
    return t + ".trans_id, " + t + ".sym_name, " + t + ".trans_action, " + t + ".trans_pos, cast(" + t +
           ".trans_dttrade as char), cast(" + t + ".trans_dtjrnl as char), round(" + t +
           ".trans_qty / 1000000, 6), round(" + t + ".trans_unitprice / 1000000, 6), round(" + t +
           ".trans_baseadj / 1000000, 6), " + t + ".acct_id";
  };
  constexpr std::size_t kTradeColumns = 10;
  DBQueryResult links, pairs;
  if (!db->Select("select c.orig_trans_id, c.open_trans_id, c.close_trans_id, " + tradeColumns("o") + ", " +
                      tradeColumns("t") +
                      " from ca_trans_table c left join trans_table o on o.trans_id = c.open_trans_id "
                      "left join trans_table t on t.trans_id = c.close_trans_id "
                      "where c.event_id = " + event + " order by c.close_trans_id",
                  links, false, false, false) ||
      // From the event's link rows to their pairs through the closing
      // trade's index, in that order: a restore or an apply in the same
      // change has just written the pairs, and from statistics older than
      // them the server would read every stored pair for each event.
      !db->Select("select straight_join " + pairColumns("''", "0") +
                      "ca_trans_table c force index (ca_trans_index1), grp_table g force index (grp_index2) "
                      "where c.event_id = " + event + " and g.trans_id_close = c.close_trans_id" + pairKinds +
                      orphanPairs,
                  pairs, false, false, false))
    return false;

  HeldEvent& held = m_Held[eventId];
  const auto linkCount = static_cast<std::size_t>(links.size());
  held.m_Links.reserve(held.m_Links.size() + linkCount);
  held.m_Pairs.reserve(held.m_Pairs.size() + static_cast<std::size_t>(pairs.size()));
  m_Hidden.reserve(m_Hidden.size() + 2 * linkCount + orphans.size());
  m_HeldTrades.reserve(m_HeldTrades.size() + 2 * linkCount);
  // The link rows by origin, each origin's in the order they were made (as
  // read): sorted once when all are read.
  std::vector<std::pair<std::string, const HRow*>> byOrigin;
  byOrigin.reserve(linkCount);
  // The closing trade's action: the third of its columns.
  constexpr std::size_t kCloseAction = 3 + kTradeColumns + 2;
  for (const HRow& row : links) {
    if (row.size() < 3 + 2 * kTradeColumns) return false;
    // Each id trimmed once: it keys the origin's lots, the hidden trades
    // and the link.
    std::string origin = Trim(row[0]), open = Trim(row[1]), close = Trim(row[2]);
    for (const std::string* id : {&open, &close}) {
      if (id->empty()) continue;
      if (!IsSqlInteger(*id)) return false;
      m_Hidden.insert(*id);
    }
    held.m_Links[std::move(close)] = HeldLink{std::move(open), origin};
    byOrigin.emplace_back(std::move(origin), &row);
  }
  std::stable_sort(byOrigin.begin(), byOrigin.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const std::string& id : orphans) {
    m_Hidden.insert(id);
    HeldLot lot;
    lot.m_Trades[kMadeOpen] = id;
    held.m_Lots[std::string()].push_back(lot);
  }
  for (std::size_t first = 0, end = 0; first < byOrigin.size(); first = end) {
    end = first + 1;
    while (end < byOrigin.size() && byOrigin[end].first == byOrigin[first].first) ++end;
    // A lot's link closes it with a Journal Out (a liquidation's with its
    // sale, alone); a second link of the origin is its fraction, the gain
    // beyond its basis (both closed by their pairing action) or its spun-off
    // lot (its own closing id). Each lot begins with its closing trade.
    // The origins come in order: each is placed at the end of the map.
    std::vector<HeldLot>& lots = held.m_Lots.try_emplace(held.m_Lots.end(), byOrigin[first].first)->second;
    std::vector<const HRow*> second;
    for (std::size_t at = first; at < end; ++at) {
      const HRow* row = byOrigin[at].second;
      std::string open = Trim((*row)[1]), close = Trim((*row)[2]);
      const bool main = open != close && (end - first == 1 || StrToInt((*row)[kCloseAction]) == TransActionJournalOut);
      if (!main) {
        second.push_back(row);
        continue;
      }
      HeldLot lot;
      lot.m_Trades[kMadeClose] = std::move(close);
      lot.m_Trades[kMadeOpen] = std::move(open);
      lots.push_back(std::move(lot));
    }
    for (std::size_t i = 0; i < second.size(); ++i) {
      const std::string open = Trim((*second[i])[1]), close = Trim((*second[i])[2]);
      if (i >= lots.size()) lots.emplace_back();
      lots[i].m_Trades[kMadeSecondOpen] = open;
      if (close != open) lots[i].m_Trades[kMadeSecondClose] = close;
    }
  }

  // A probe of the change learns which lot each made trade came from.
  if (ReapplyCulprits* probe = ReapplyCulprits::Current())
    for (const auto& [origin, lots] : held.m_Lots)
      for (const HeldLot& lot : lots)
        for (const std::string& id : lot.m_Trades) probe->NoteMadeFrom(id, origin);

  // The event's own pairs leave the fixed grouping; a locked one keeps the
  // event as it is. A liquidation locks its own pairs when it makes them:
  // that lock is the action's, and its re-apply makes them again.
  std::map<std::string, std::set<std::int64_t>> bySymbol;
  // The symbol of each link's closing trade that is stored.
  std::unordered_map<std::string, const std::string*> closedSymbol;
  closedSymbol.reserve(linkCount);
  for (const HRow& link : links)
    if (!Trim(link[3 + kTradeColumns]).empty()) closedSymbol.emplace(Trim(link[2]), &link[3 + kTradeColumns + 1]);
  for (const HRow& row : pairs) {
    if (row.size() < 9) return false;
    const std::string* symbol = &row[4];
    if (Trim(row[8]) != "1") {
      // A pair whose closing trade is gone is none of the event's.
      auto found = closedSymbol.find(Trim(row[2]));
      if (found == closedSymbol.end()) continue;
      symbol = found->second;
    }
    if (Trim(row[3]) == "1" && StrToInt(row[5]) != CorpEventTypeLiquidation) {
      if (ReapplyCulprits* probe = ReapplyCulprits::Current()) probe->NoteUnnamedRefusal();
      m_Refusal = kLockedPairs;
      m_RefusalRemedy = "Unlock those groups, then change a trade of " + m_Symbol + " to apply the action again.";
      return false;
    }
    const std::string groupId = Trim(row[0]);
    if (!IsSqlInteger(groupId)) return false;
    HeldPair& pair = held.m_Pairs[Trim(row[1]) + "/" + Trim(row[2])];
    pair.m_GroupId = groupId;
    pair.m_Symbol = *symbol;
    pair.m_Locked = StrToInt(row[3]);
    pair.m_Quantity = StrToDouble(row[6]);
    pair.m_GroupType = StrToInt(row[7]);
    bySymbol[*symbol].insert(StrToInt64(groupId));
  }
  // Each symbol's fixed pairs are walked once for the event's.
  HTaxGroup* fixed = manager->GetFixedGroups();
  std::unordered_map<std::int64_t, std::unique_ptr<HTaxGroupPair>> clones;
  for (const auto& [symbol, groupIds] : bySymbol) {
    auto range = fixed->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second && groupIds.count(it->second->m_Id))
        clones[it->second->m_Id].reset(it->second->Clone());
  }
  for (auto& [key, pair] : held.m_Pairs) {
    auto clone = clones.find(StrToInt64(pair.m_GroupId));
    if (clone != clones.end()) pair.m_Pair = std::move(clone->second);
  }
  for (const auto& [symbol, groupIds] : bySymbol) {
    manager->RemoveFixedGroups(symbol, groupIds);
    manager->MarkSymbolDirty(symbol);
  }

  // What the action computed of each held trade. A spun-off lot, its own
  // closing trade, comes twice: the same values.
  for (const HRow& link : links) {
    for (const std::size_t first : {std::size_t{3}, 3 + kTradeColumns}) {
      const std::string* const row = &link[first];
      std::string idCopy, tradedCopy, journalCopy;
      const std::string& id = Trimmed(row[0], idCopy);
      // A link whose trade is gone has none to compare.
      if (id.empty()) continue;
      HeldTrade& trade = m_HeldTrades[id];
      trade.m_Symbol = Trim(row[1]);
      trade.m_Action = StrToInt(row[2]);
      trade.m_Position = StrToInt(row[3]);
      // Stored in UTC.
      HDateTime traded(ParseSqlDateTime(Trimmed(row[4], tradedCopy))),
          journal(ParseSqlDateTime(Trimmed(row[5], journalCopy)));
      traded.UtcToLocal();
      journal.UtcToLocal();
      trade.m_Traded = traded.GetValue();
      trade.m_Journal = journal.GetValue();
      trade.m_Quantity = StrToDouble(row[6]);
      trade.m_Price = StrToDouble(row[7]);
      trade.m_BasisAdj = StrToDouble(row[8]);
      trade.m_Account = Trim(row[9]);
    }
  }
  return true;
}

std::string CorpActionEngine::TakeHeldTrade(const std::string& originId, MadeRole role) {
  if (!m_Redo) return {};
  if (role == kMadeClose) {
    // What the lot made before was not made again for it (a fraction, a
    // gain beyond the basis, a reopened lot): it goes at the end of the
    // event with the rest it no longer makes.
    for (std::string& id : m_RedoLot.m_Trades)
      if (!id.empty()) m_RedoLeft.push_back(std::move(id));
    m_RedoLot = HeldLot();
    m_RedoOrigin = originId;
    auto found = m_Redo->m_Lots.find(originId);
    if (found != m_Redo->m_Lots.end() && !found->second.empty()) {
      m_RedoLot = found->second.front();
      found->second.erase(found->second.begin());
    }
  } else if (m_RedoOrigin != originId) {
    return {};
  }
  std::string id;
  id.swap(m_RedoLot.m_Trades[role]);
  return id;
}

bool CorpActionEngine::SameAsHeld(const std::string& heldId, const std::string& symbol, int action, int position,
                                  PackedTime traded, PackedTime journal, double quantity, double price,
                                  double basisAdj) const {
  auto found = m_HeldTrades.find(heldId);
  if (found == m_HeldTrades.end()) return false;
  const HeldTrade& held = found->second;
  // Stored to the second and to six places.
  const auto second = [](PackedTime t) { return HDateTimeToSql(HDateTime(t)); };
  return held.m_Symbol == Trim(symbol) && held.m_Action == action && held.m_Position == position &&
         std::fabs(held.m_Quantity - RoundTo(quantity, 6)) < 5e-7 && std::fabs(held.m_Price - RoundTo(price, 6)) < 5e-7 &&
         std::fabs(held.m_BasisAdj - RoundTo(basisAdj, 6)) < 5e-7 &&
         (held.m_Traded == traded || second(held.m_Traded) == second(traded)) &&
         (held.m_Journal == journal || second(held.m_Journal) == second(journal));
}

bool CorpActionEngine::KeepMadeTrade(const std::string& heldId, bool same, const TransRecord& made, HTranItem& item) {
  m_Hidden.erase(heldId);
  item.m_Id = heldId;
  // The grouping holds the trade as stored: in the account the user gave it.
  auto held = m_HeldTrades.find(heldId);
  if (held != m_HeldTrades.end() && !held->second.m_Account.empty()) item.m_strAcctId = held->second.m_Account;
  if (same) {
    m_LastKept = true;
    return true;
  }
  // Rewritten in place: never under another event that uses it. What the
  // action does not compute (the account, notes, fees, another event's
  // adjustments) is the user's and stays.
  std::string use;
  if (!UsedElsewhere(heldId, use)) return false;
  if (!use.empty()) {
    // A probe notes the lot and goes on, the trade kept as it is.
    if (ReapplyCulprits* probe = ReapplyCulprits::Current()) {
      probe->NoteRefusedTrade(heldId);
      m_LastKept = true;
      return true;
    }
    m_Refusal = MadeTradeText(heldId) + " is part of " + use + ".";
    NoteRefusedLot(heldId, use);
    return false;
  }
  HTransDAO store(TradeWriteRight::CorporateAction());
  TransRecord stored;
  if (!store.GetTransaction(heldId, stored)) return false;
  std::unique_ptr<TransRecord> row(stored.Clone());
  for (int slot : {TransColumnAction, TransColumnPos, TransColumnQty, TransColumnUnitPrice, TransColumnBaseAdj,
                   TransColumnDtTrade, TransColumnDtSettle, TransColumnDtJrnl, TransColumnSymName, TransColumnJrnlIn,
                   TransColumnLockId})
    row->Set(slot, made.Get(slot));
  // A lot reopened is locked by no action of its own: a lock it holds is a
  // later action's that closes it, which that action keeps or takes off.
  if (Trim(made.Get(TransColumnLockId)).empty()) row->Set(TransColumnLockId, stored.Get(TransColumnLockId));
  // The total by the formula over the kept fees and adjustments.
  item.m_FullCommission = item.m_Commission = Num(stored, TransColumnCommission);
  item.m_FullSecFee = item.m_SecFee = Num(stored, TransColumnSecFee);
  item.m_FullMiscFee = item.m_MiscFee = Num(stored, TransColumnMiscFee);
  item.m_FullFedTax = item.m_FedTax = Num(stored, TransColumnFedTax);
  item.m_FullExAdjust = item.m_ExAdjust = Num(stored, TransColumnExAssAdj);
  if (item.m_Quantity != 0.0 || item.m_UnitPrice != 0.0) {
    item.m_Total = RoundTo(CalcTranItemAmount(&item, true), 6);
    row->Set(TransColumnTotal, FormatNumber(item.m_Total, false, 6, true));
  } else {
    row->Set(TransColumnTotal, made.Get(TransColumnTotal));
  }
  row->Set(TransColumnId, heldId);
  return store.ModifyTransaction(*row);
}

bool CorpActionEngine::UsedElsewhere(const std::string& ids, std::string& use) {
  use.clear();
  Database* db = Database::Instance();
  if (!db) return false;
  std::set<int> unit;
  for (const auto& entry : m_Held) unit.insert(entry.first);
  bool byUser = false;
  if (!DescribeTradesUse(*db, ids, unit, use, &byUser)) return false;
  // What the user did to the lot is undone by the user, not by deleting an
  // event.
  if (byUser)
    m_RefusalRemedy = "Undo that designation or unlock that group, then change a trade of " + m_Symbol +
                      " to apply the action again.";
  return true;
}

std::string CorpActionEngine::MadeTradeText(const std::string& id) const {
  auto found = m_HeldTrades.find(id);
  if (found == m_HeldTrades.end()) return "a trade it generated (Trans. ID " + id + ")";
  return "the lot of " + FormatNumber(found->second.m_Quantity, false, 6, true) + " " + found->second.m_Symbol +
         " it generated (Trans. ID " + id + ")";
}

bool CorpActionEngine::DropUnmade(int eventId) {
  if (!m_Redo) return true;
  Database* db = Database::Instance();
  if (!db) return false;
  std::vector<std::string> trades;
  // What earlier lots left of their held trades.
  for (std::string& id : m_RedoLeft) trades.push_back(std::move(id));
  m_RedoLeft.clear();
  for (auto& [origin, lots] : m_Redo->m_Lots)
    for (const HeldLot& lot : lots)
      for (const std::string& id : lot.m_Trades)
        if (!id.empty()) trades.push_back(id);
  m_Redo->m_Lots.clear();
  // What the lot being made last left of its held trades.
  for (std::string& id : m_RedoLot.m_Trades)
    if (!id.empty()) trades.push_back(std::move(id));
  m_RedoOrigin.clear();

  if (!trades.empty()) {
    std::string use;
    if (!UsedElsewhere(Joined(trades), use)) return false;
    if (!use.empty()) {
      if (ReapplyCulprits* probe = ReapplyCulprits::Current()) {
        // A probe notes each used trade and goes on without dropping any.
        for (const std::string& id : trades) {
          std::string one;
          if (!UsedElsewhere(id, one)) return false;
          if (!one.empty()) probe->NoteRefusedTrade(id);
        }
        return true;
      }
      m_Refusal = "a trade it generated and no longer makes is part of " + use + ".";
      // The one that is, named when the trades are checked one by one.
      for (const std::string& id : trades) {
        std::string one;
        if (!UsedElsewhere(id, one)) return false;
        if (one.empty()) continue;
        m_Refusal = MadeTradeText(id) + ", which it no longer makes, is part of " + one + ".";
        NoteRefusedLot(id, one);
        break;
      }
      return false;
    }
  }
  // Its pairs no longer made; the origins they closed are no longer locked
  // by it, unless it closes them again.
  std::vector<std::string> groups, origins;
  const std::set<std::string> relocked(m_DeferredLocks.begin(), m_DeferredLocks.end());
  for (auto& [key, pair] : m_Redo->m_Pairs) {
    groups.push_back(pair.m_GroupId);
    const std::string open = key.substr(0, key.find('/'));
    // A liquidation's pairs are Manual ones; a fraction's opening trade goes
    // with the rest the event no longer makes.
    if (IsSqlInteger(open) && !relocked.count(open))
      origins.push_back(open);
  }
  m_Redo->m_Pairs.clear();
  // Link rows of trades that stay (a lot reopened before, now none) go by
  // their closing trade; the others with their trades.
  std::vector<std::string> links;
  for (const auto& [close, link] : m_Redo->m_Links)
    if (IsSqlInteger(close)) links.push_back(close);
  m_Redo->m_Links.clear();
  // An origin stays locked while another action closes it (an earlier
  // action applied again in this unit may close it now), or this one does
  // by a link it keeps.
  const std::string dropped =
      links.empty() ? std::string()
                    : " and not (c.event_id = " + std::to_string(eventId) + " and c.close_trans_id IN (" +
                          Joined(links) + "))";
  if (!origins.empty() &&
      !db->Execute("update trans_table set lock_id = NULL where trans_id IN (" + Joined(origins) +
                   ") and lock_id = " + std::to_string(TransLockStatusCA) +
                   " and not exists (select 1 from ca_trans_table c where c.orig_trans_id = trans_table.trans_id" +
                   dropped + ")"))
    return false;
  HGroupDAO groupStore;
  if (!groups.empty() && !groupStore.DeleteGroups(Joined(groups))) return false;
  if (!links.empty() && !db->Execute("delete from ca_trans_table where event_id = " +
                                     std::to_string(eventId) + " and close_trans_id IN (" + Joined(links) + ")"))
    return false;
  if (trades.empty()) return true;
  for (const std::string& id : trades) m_Hidden.erase(id);
  HTransDAO tradeStore(TradeWriteRight::CorporateAction());
  return tradeStore.DeleteTransactions(Joined(trades), false, false);
}

void CorpActionEngine::ReleaseHeld() {
  m_Held.clear();
  m_Redo = nullptr;
  m_RedoOrigin.clear();
  m_RedoLot = HeldLot();
  m_RedoLeft.clear();
  m_Hidden.clear();
  m_HeldTrades.clear();
}
