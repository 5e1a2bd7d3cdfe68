#include "model/events/OptionEventBatchUndo.h"

#include <cstddef>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/HM2MEventDAO.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"

namespace {

// An id cell: 0 for NULL or no number.
std::int64_t IdOf(const std::string& cell) {
  const std::string text = Trim(cell);
  return IsSqlInteger(text) ? StrToInt64(text) : 0;
}

template <typename Ids>
std::string Joined(const Ids& ids) {
  std::string out;
  for (std::int64_t id : ids) {
    if (!out.empty()) out += ",";
    out += std::to_string(id);
  }
  return out;
}

// One event of the batch as the store holds it.
struct Item {
  std::int64_t id = 0;
  int action = 0;
  bool index = false;
  std::int64_t group = 0;      // its option group
  std::int64_t trade = 0;      // the option's closing trade
  std::int64_t generated = 0;  // the underlying trade (or the option trade of an automatic event)
  std::string symbol, underlying;
  std::int64_t cover = -1;  // its cover event
  std::set<std::int64_t> coverGroups;
  std::int64_t kept = 0;  // the underlying trade that stays and loses the premium
  double premium = 0;
  std::int64_t lotGoes = 0;  // its covering lot, when the program generated it for the event
  std::int64_t made = -1;    // what the event records of its underlying trade: 1 generated, 0 chosen
  std::int64_t underGoes = 0;  // its underlying trade, when the program generated it for the event
};

}  // namespace

bool IsOptionExpiry(int action) {
  return action >= TransActionExpireBuyCall && action <= TransActionExpireSalePutOpen;
}

bool IsAutomaticOptionEvent(int action) {
  return action >= TransActionAutoExerciseCall && action <= TransActionAutoAssignPut;
}

bool IsIndexOptionSymbol(const std::string& symbol) {
  const int type = HSymbolCache::Instance()->GetSymbolType(symbol);
  return type == SecurityTypeCallIndexOption || type == SecurityTypePutIndexOption;
}

void TakePremiumOut(TransRecord& trade, double premium) {
  auto number = [&trade](int slot) { return StrToDouble(trade.Get(slot)); };
  const double exAssAdj = number(TransColumnExAssAdj) - premium;
  const double multiplier = TransAmountMultiplier(trade.Get(TransColumnSymName), trade.Get(TransColumnFx));
  const double total = CalcTransAmount(
      StrToInt(trade.Get(TransColumnAction)), number(TransColumnQty), number(TransColumnUnitPrice),
      number(TransColumnFedTax) + number(TransColumnMiscFee) + number(TransColumnSecFee) +
          number(TransColumnCommission),
      number(TransColumnBaseAdj) + exAssAdj, multiplier);
  trade.Set(TransColumnExAssAdj, FormatNumber(exAssAdj, false, 6, true));
  trade.Set(TransColumnTotal, FormatNumber(total, false, 6, true));
}

bool OptionEventBatchUndo::Write(const DBQueryResult& rows, int first, int end) {
  m_removedPairs.clear();
  m_changedSymbols.clear();
  m_trades = OptionUndoTrades();
  Database* db = Database::Instance();
  if (!db) return false;
  auto select = [db](const std::string& sql, DBQueryResult& out) { return db->Select(sql, out, false, false, false); };

  std::vector<Item> items;
  std::set<std::int64_t> eventIds;
  for (int i = first; i < end && i < rows.size(); ++i) {
    const HRow& row = rows[i];
    if (row.size() < 4) continue;
    const std::string eventText = Trim(row[0]);
    if (eventText.empty()) continue;  // nothing to undo
    std::string number;
    if (!SqlWholeNumber(eventText, number)) return false;
    Item item;
    item.id = StrToInt64(number);
    item.action = StrToInt(row[2]);
    item.index = IsIndexOptionSymbol(row[3]);
    if (!eventIds.insert(item.id).second) return false;
    items.push_back(item);
  }
  if (items.empty()) return true;

  // Each event with its one option group, its trade, symbol and underlying,
  // the client of its account and its cover event (the one numbered one
  // below it), with what refuses the deletion of its trade: a locked,
  // manual or Journal Out pair that the trade closes or opens, or a
  // Mark-to-Market event on it. A row more for each such pair or event.
  // Each event's rows are found through the tables' keys in this order,
  // whatever the server's statistics say just after a large delete (with
  // stale ones it joined whole tables row by row for every event).
  // Without any Mark-to-Market link in the store none is looked for.
  DBQueryResult anyLink;
  if (!select("select event_id from m2m_trans_table limit 1", anyLink)) return false;
  const bool links = anyLink.size() > 0;
  DBQueryResult head;
  if (!select(std::string("select straight_join e.event_id, g.grp_id, e.gen_trans_id, e.trans_id, t.sym_name, "
              "s.sym_under, s.sym_name, a.client_id, c.event_id, c.trans_id, c.gen_trans_id, g.grp_type, "
              "g.grp_locked, o.grp_id, ") + (links ? "m1.event_id, m2.event_id" : "NULL, NULL") + ", t.acct_id, c.gen_made, e.gen_made "
              "from event_table e join trans_table t on t.trans_id = e.trans_id "
              "join grp_table g force index (grp_index2) on g.trans_id_close = e.trans_id "
              "left join sym_table s on s.sym_name = t.sym_name "
              "left join accts_table a on a.acct_id = t.acct_id "
              "left join event_table c on c.event_id = e.event_id - 1 and c.event_type IN ( 2, 3 ) "
              "left join grp_table o force index (grp_index1) on o.trans_id_open = e.trans_id and "
              "( o.grp_type IN ( 4, 5, 0, 7 ) or o.grp_locked = 1 ) "
              + (links ? "left join m2m_trans_table m1 force index (m2m_trans_index2) on m1.open_trans_id = "
                         "e.trans_id left join m2m_trans_table m2 force index (m2m_trans_index3) on "
                         "m2.close_trans_id = e.trans_id "
                       : "") +
              "where e.event_id IN ( " + Joined(eventIds) + " )",
              head))
    return false;
  std::map<std::int64_t, std::vector<const HRow*>> headOf;
  for (const HRow& row : head)
    if (row.size() >= 19) headOf[IdOf(row[0])].push_back(&row);
  std::string client;
  HSession* session = HSession::Instance();
  const bool oneClient = session && SqlWholeNumber(session->GetClientId(), client);
  // The covering lot of each cover event.
  std::map<std::int64_t, std::int64_t> coverLotOf;
  // The other trades the deletions involve: the trades the events generated
  // and the cover events' two.
  std::set<std::int64_t> closing, others;
  std::set<std::string> accounts;  // of the trades deleted
  for (Item& item : items) {
    auto found = headOf.find(item.id);
    if (found == headOf.end()) return false;
    std::set<std::int64_t> groups;
    bool refused = false;
    for (const HRow* each : found->second) {
      const HRow& row = *each;
      groups.insert(IdOf(row[1]));
      const int type = StrToInt(row[11]);
      refused = refused || type == GroupTypeManual || type == GroupTypeQMManagedJournalOut ||
                type == GroupTypeQMManagedM2M || type == GroupTypeQMManagedCA || Trim(row[12]) == "1" ||
                IdOf(row[13]) != 0 || IdOf(row[14]) != 0 || IdOf(row[15]) != 0;
    }
    if (groups.size() != 1) return false;
    const HRow& row = *found->second.front();
    if (oneClient && (Trim(row[7]).empty() || IdOf(row[7]) != StrToInt64(client))) return false;
    item.group = IdOf(row[1]);
    item.generated = IdOf(row[2]);
    item.trade = IdOf(row[3]);
    item.symbol = row[4];
    item.underlying = row[5];
    if (!Trim(row[18]).empty()) item.made = Trim(row[18]) == "1" ? 1 : 0;
    accounts.insert(Trim(row[16]));
    if (item.group == 0 || item.trade == 0) return false;
    if (item.index) {
      // An index option's event goes with its trade, which must not be locked.
      if (IsTransactionLocked(std::to_string(item.trade))) return false;
      continue;
    }
    // An option event needs its option's symbol row.
    if (Trim(row[6]).empty() || refused) return false;
    closing.insert(item.trade);
    if (item.generated) others.insert(item.generated);
    if (IdOf(row[8]) != 0) {
      item.cover = IdOf(row[8]);
      coverLotOf[item.cover] = IdOf(row[10]);
      // A covering lot the program generated for the event goes with it.
      if (IdOf(row[10]) != 0 && Trim(row[17]) == "1") item.lotGoes = IdOf(row[10]);
      for (std::int64_t id : {IdOf(row[9]), IdOf(row[10])})
        if (id) others.insert(id);
    }
  }
  for (std::int64_t id : closing) others.erase(id);
  if (!others.empty()) {
    const std::string list = Joined(others);
    DBQueryResult refused;
    if (!select("select grp_id from grp_table where ( trans_id_open IN ( " + list + " ) or trans_id_close IN ( " +
                    list + " ) ) and ( grp_type IN ( 4, 5, 0, 7 ) or grp_locked = 1 ) limit 1",
                refused) ||
        refused.size() > 0)
      return false;
    if (HM2MEventDAO().HasEventsForTrades(list)) return false;
  }
  std::set<std::int64_t> coverLots, generatedOfCovered;
  for (const Item& item : items) {
    if (item.cover == -1 || !item.generated || !coverLotOf[item.cover]) continue;
    coverLots.insert(coverLotOf[item.cover]);
    generatedOfCovered.insert(item.generated);
  }

  // The cover groups: the covering lot paired with the underlying trade.
  if (!coverLots.empty()) {
    DBQueryResult found;
    if (!select("select grp_id, trans_id_open, trans_id_close from grp_table where grp_type = 6 and trans_id_open "
                "IN ( " + Joined(coverLots) + " ) and trans_id_close IN ( " + Joined(generatedOfCovered) + " )",
                found))
      return false;
    std::map<std::pair<std::int64_t, std::int64_t>, std::set<std::int64_t>> byPair;
    for (const HRow& row : found)
      if (row.size() >= 3) byPair[{IdOf(row[1]), IdOf(row[2])}].insert(IdOf(row[0]));
    for (Item& item : items) {
      if (item.cover == -1 || !item.generated) continue;
      auto pair = byPair.find({coverLotOf[item.cover], item.generated});
      if (pair != byPair.end()) item.coverGroups = pair->second;
    }
  }

  // Whether nothing uses the trades going, each owned by an item, but that
  // item's event (or its cover event, for a covering lot) naming it as the
  // trade it generated, and the item's cover groups.
  const auto onlyItsOwnUses = [&](const std::map<std::int64_t, const Item*>& ownerOf, bool coveringLots) {
    std::set<std::int64_t> going;
    for (const auto& [trade, owner] : ownerOf) going.insert(trade);
    const std::string list = Joined(going);
    DBQueryResult uses, pairs;
    if (!select("select event_id, trans_id, gen_trans_id from event_table where trans_id IN ( " + list +
                    " ) or gen_trans_id IN ( " + list + " )",
                uses) ||
        !select("select grp_id, trans_id_open, trans_id_close from grp_table where trans_id_open IN ( " + list +
                    " ) or trans_id_close IN ( " + list + " )",
                pairs))
      return false;
    for (const HRow& row : uses) {
      if (row.size() < 3) return false;
      const std::int64_t trade = going.count(IdOf(row[2])) ? IdOf(row[2]) : IdOf(row[1]);
      auto owner = ownerOf.find(trade);
      if (owner == ownerOf.end() || IdOf(row[1]) == trade ||
          IdOf(row[0]) != (coveringLots ? owner->second->cover : owner->second->id))
        return false;
    }
    for (const HRow& row : pairs) {
      if (row.size() < 3) return false;
      auto owner = ownerOf.find(going.count(IdOf(row[1])) ? IdOf(row[1]) : IdOf(row[2]));
      if (owner == ownerOf.end() || !owner->second->coverGroups.count(IdOf(row[0]))) return false;
    }
    return true;
  };

  // The underlying trades the program generated for their events go with
  // them, as the deletion of the option's closing trade takes them; the
  // batch takes one only where nothing but its own event and cover groups
  // uses it, and leaves any other use to the undo of one event at a time.
  std::set<std::int64_t> underGoing;
  std::map<std::int64_t, const Item*> underOwner;
  for (Item& item : items)
    if (!item.index && !IsAutomaticOptionEvent(item.action) && !IsOptionExpiry(item.action) && item.generated &&
        item.made == 1) {
      item.underGoes = item.generated;
      if (!underOwner.emplace(item.generated, &item).second) return false;
      underGoing.insert(item.generated);
    }
  if (!underOwner.empty() && !onlyItsOwnUses(underOwner, false)) return false;

  // The generated covering lots that go: each one the batch takes whole, as
  // the undo of its event alone would, only where nothing but its own cover
  // event and cover groups uses it; any other use (another event, another
  // pair) is left to the undo of one event at a time, which takes the
  // events along.
  std::set<std::int64_t> lotsGoing;
  std::map<std::int64_t, const Item*> lotOwner;
  for (const Item& item : items)
    if (item.lotGoes) {
      lotsGoing.insert(item.lotGoes);
      lotOwner[item.lotGoes] = &item;
    }
  if (!lotOwner.empty() && !onlyItsOwnUses(lotOwner, true)) return false;
  // The accounts of the generated trades that go.
  std::set<std::int64_t> generatedGoing = lotsGoing;
  generatedGoing.insert(underGoing.begin(), underGoing.end());
  if (!generatedGoing.empty()) {
    DBQueryResult generatedAccounts;
    if (!select("select distinct acct_id from trans_table where trans_id IN ( " + Joined(generatedGoing) + " )",
                generatedAccounts))
      return false;
    for (const HRow& row : generatedAccounts)
      if (!row.empty()) accounts.insert(Trim(row[0]));
  }

  // The premium each exercise or assignment carried into the underlying
  // trade it names (an expiry has none, an automatic event moved none).
  std::set<std::int64_t> withPremium;
  for (const Item& item : items)
    if (!item.index && !IsAutomaticOptionEvent(item.action) && !IsOptionExpiry(item.action) && !item.underGoes)
      withPremium.insert(item.id);
  if (!withPremium.empty()) {
    DBQueryResult shares;
    if (!select("SELECT e.event_id, e.gen_trans_id, (round(e.event_qty/1000000,6))*t2.trans_total/t2.trans_qty"
                " FROM event_table e, trans_table t1, trans_table t2, sym_table s, grp_table g"
                " where t1.trans_id = e.trans_id and s.sym_name = t1.sym_name and g.trans_id_close = t1.trans_id"
                " and t2.trans_id = g.trans_id_open and e.event_id IN ( " + Joined(withPremium) + " )",
                shares))
      return false;
    std::map<std::int64_t, const HRow*> shareOf;  // the first row of each event
    for (const HRow& row : shares)
      if (row.size() >= 3) shareOf.emplace(IdOf(row[0]), &row);
    for (Item& item : items) {
      auto share = shareOf.find(item.id);
      if (!withPremium.count(item.id) || share == shareOf.end()) continue;
      item.kept = IdOf((*share->second)[1]);
      item.premium = StrToDouble((*share->second)[2]);
      if (item.action == TransActionAssignPut || item.action == TransActionExercisePut) item.premium = -item.premium;
    }
  }

  // Event by event, as one at a time would see the store: an event whose
  // trade, pair or underlying trade an earlier event of the batch took
  // away is refused, a cover group already gone is passed over.
  std::set<std::int64_t> goneGroups, goneTrades, goneEvents;
  for (Item& item : items) {
    if (goneGroups.count(item.group) || goneTrades.count(item.trade) || goneTrades.count(item.kept)) return false;
    goneGroups.insert(item.group);
    goneTrades.insert(item.trade);
    if (item.underGoes) goneTrades.insert(item.underGoes);
    if (item.lotGoes) goneTrades.insert(item.lotGoes);
    goneEvents.insert(item.id);
    if (item.cover != -1) goneEvents.insert(item.cover);
    std::set<std::int64_t> groups;
    for (std::int64_t group : item.coverGroups)
      if (goneGroups.insert(group).second) groups.insert(group);
    item.coverGroups = groups;
  }

  // The underlying trades without the premiums, taken out in event order.
  std::vector<TransRecord> changed;
  std::set<std::int64_t> keptIds;
  for (const Item& item : items)
    if (item.kept) keptIds.insert(item.kept);
  HTransDAO store(TradeWriteRight::OptionEvent());
  if (!keptIds.empty()) {
    DBQueryResult stored;
    if (!store.GetTransactionsByIds(Joined(keptIds), stored)) return false;
    std::map<std::int64_t, TransRecord> trades;
    for (const HRow& row : stored) {
      TransRecord trade;
      HTransDAO::RecordFromRow(row, trade);
      trades[IdOf(trade.Get(TransColumnId))] = trade;
    }
    for (const Item& item : items) {
      if (!item.kept) continue;
      auto trade = trades.find(item.kept);
      if (trade == trades.end()) return false;
      TakePremiumOut(trade->second, item.premium);
    }
    for (auto& [id, trade] : trades) changed.push_back(trade);
    if (!store.ModifyTransactions(changed, {TransColumnExAssAdj, TransColumnTotal})) return false;
  }

  std::set<std::int64_t> trades;
  for (const Item& item : items) trades.insert(item.trade);
  trades.insert(generatedGoing.begin(), generatedGoing.end());
  // The generated trades that go, in event order, the first few described
  // as they stand.
  for (const Item& item : items)
    for (std::int64_t id : {item.underGoes, item.lotGoes}) {
      if (!id) continue;
      const std::string text = std::to_string(id);
      m_trades.removed.push_back(text);
      if (m_trades.removedText.size() < OptionUndoTrades::kMostDescribed)
        m_trades.removedText[text] = OptionUndoTradeLine(text);
    }
  // The event rows go before their trades, which then take nothing along.
  HGroupDAO groups;
  if (!groups.DeleteGroups(Joined(goneGroups)) ||
      !db->Execute("delete from event_table where event_id IN ( " + Joined(goneEvents) + " )") ||
      !store.DeleteTransactions(Joined(trades), false, true, &accounts))
    return false;

  for (const Item& item : items) {
    m_removedPairs[item.symbol].insert(item.group);
    m_changedSymbols.insert(item.symbol);
    if (!item.coverGroups.empty())
      m_removedPairs[item.underlying].insert(item.coverGroups.begin(), item.coverGroups.end());
    if (!item.index && !item.underlying.empty()) m_changedSymbols.insert(item.underlying);
    if (!item.kept) continue;
    m_trades.kept.push_back(std::to_string(item.kept));
    if (item.made == 0) m_trades.chosen.insert(std::to_string(item.kept));
  }
  return true;
}

void OptionEventBatchUndo::Apply() {
  if (HGroupManager* manager = GetGroupManager())
    for (const auto& [symbol, ids] : m_removedPairs) manager->RemoveFixedGroups(symbol, ids);
  for (const std::string& symbol : m_changedSymbols) NotifyRecordChanged(symbol);
}
