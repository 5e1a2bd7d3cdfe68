// The first-in-first-out matching pass of the group manager.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/HSecurityTypeRule.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTermGroups.h"
#include "model/tax/MatchTrade.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"

namespace {

// The item of the part `used` of the trade that ends `after` units into it
// (a trade's parts are placed in the order they were taken: see partEnd in
// MatchTrades); avail is what stays free after the match.
// The part's amount follows the stored total where the broker booked one of
// its own (TradePartAmount); the effective unit price then carries the
// difference, so amounts per unit give the same figure.
HTranItem* MakeItem(const MatchTrade& t, const std::string& symbol, int symType, double multiplier, int transPos,
                    int held, double used, double avail, double after) {
  const double share = t.quantity != 0.0 ? used / t.quantity : 0.0;
  const double commission = t.commission * share;
  const double secFee = t.secFee * share;
  const double miscFee = t.miscFee * share;
  const double fedTax = t.fedTax * share;
  const double basisAdj = t.basisAdj * share;
  const double exAdjust = t.exAdjust * share;
  const double factor = multiplier * t.fx;
  const double fees = commission + secFee + miscFee + fedTax;
  const double total = CalcTransAmount(t.action, used, t.price, fees, basisAdj + exAdjust, factor);
  const double whole = CalcTransAmount(t.action, t.quantity, t.price, t.commission + t.secFee + t.miscFee + t.fedTax,
                                       t.basisAdj + t.exAdjust, factor);
  const double amount = TradePartAmount(t.action, t.total, whole, t.quantity, after - used, after, total);
  double effectivePrice = t.price;
  if (amount != total && used > 0.0)
    effectivePrice = CalcTransPrice(t.action, used, amount, fees, basisAdj + exAdjust, factor);
  auto* item = new HTranItem(t.id, symType, t.date, t.journal, t.action, transPos, held, t.price, effectivePrice,
                             t.commission, commission, secFee, miscFee, fedTax, basisAdj, exAdjust, amount,
                             t.quantity, avail, used, t.acctName, symbol, t.acctId, t.miscFee, t.secFee, t.fedTax,
                             t.basisAdj, t.exAdjust, factor, 0.0, 1.0);
  item->m_TotalDiff = amount - total;
  return item;
}

// What one matching knows of each of its trades, in a table made once for
// them and found by the trade's address (no allocation per trade). Only the
// matching's own trades are asked for: the table, twice their count, never
// fills.
class TradeStates {
 public:
  struct State {
    const MatchTrade* trade = nullptr;
    double grouped = 0.0;
    std::size_t heldBegin = 0, heldEnd = 0;  // the trade's parts in the matching's list of held parts
    bool groupedKnown = false;
    bool heldKnown = false;
  };
  explicit TradeStates(std::size_t trades) {
    unsigned bits = 4;
    while ((std::size_t{1} << bits) < 2 * trades) ++bits;
    m_shift = 64 - bits;
    m_states.resize(std::size_t{1} << bits);
  }
  // The trade's state, made on first asking.
  State& Of(const MatchTrade& t) {
    const std::size_t mask = m_states.size() - 1;
    std::size_t i = static_cast<std::size_t>(
        (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&t)) * 0x9E3779B97F4A7C15ull) >> m_shift);
    while (m_states[i].trade && m_states[i].trade != &t) i = (i + 1) & mask;
    m_states[i].trade = &t;
    return m_states[i];
  }

 private:
  std::vector<State> m_states;
  unsigned m_shift = 60;
};

// Whether the opening row's lot exists on the closing row's date: a lot a
// corporate action made serves only closing trades dated after the action.
bool LotExistsOn(const MatchTrade& open, const MatchTrade& close) {
  return open.madeOn == 0 || HDateTime(close.date) > HDateTime(open.madeOn);
}

// Whether each closing row is dated on or after the one before it (the
// order the store lists a symbol's trades in).
bool ClosesInDateOrder(const std::vector<const MatchTrade*>& closes) {
  for (size_t i = 1; i < closes.size(); ++i)
    if (HDateTime(closes[i]->date) < HDateTime(closes[i - 1]->date)) return false;
  return true;
}

// First-in-first-out matching of one account's rows, in any order of its
// closing rows: for each opening row the closing rows are tried from the
// first one still in play. A closing row dated before the opening row is
// never tried again; one that cannot close this opening row (by its action,
// or dated before the action that made the lot) is tried again for the next.
template <typename Free, typename AddPair>
void MatchAnyOrder(const std::vector<const MatchTrade*>& opens, const std::vector<const MatchTrade*>& closes,
                   const HSecurityTypeRule* rule, Free& free, AddPair& addPair) {
  size_t o = 0, start = 0, c = 0;
  double open = 0.0, close = 0.0;
  bool needOpen = true;
  bool reloadClose = true;
  auto closeMoves = [&]() {
    if (c == start) ++start;
    ++c;
    reloadClose = true;
  };

  while (o < opens.size() && start < closes.size()) {
    if (c >= closes.size() || needOpen) {
      c = start;
      reloadClose = true;
      if (!needOpen) {  // no closing row left for this opening row
        ++o;
        needOpen = true;
        continue;
      }
    }
    const MatchTrade& ot = *opens[o];
    const MatchTrade& ct = *closes[c];
    if (needOpen) {
      open = free(ot);
      if (open <= 0.0) {
        ++o;
        continue;
      }
      needOpen = false;
    }
    if (HDateTime(ct.date) < HDateTime(ot.date)) {
      // Sold before this purchase: never tried again in this account.
      ++start;
      ++c;
      reloadClose = true;
      continue;
    }
    if (!rule || !rule->IsValidClosing(ot.action, ct.action) || !LotExistsOn(ot, ct)) {
      ++c;  // tried again for the next opening row
      reloadClose = true;
      continue;
    }
    if (reloadClose) {
      close = free(ct);
      if (close <= 0.0) {
        closeMoves();
        continue;
      }
      reloadClose = false;
    }

    double matched = 0.0;
    if (open < close) {
      matched = open;
      close = RoundTo(close - open, 6);
      open = 0.0;
      ++o;
      needOpen = true;
      if (close <= 0.0) closeMoves();
    } else if (open > close) {
      matched = close;
      open = RoundTo(open - close, 6);
      close = 0.0;
      closeMoves();
      if (open <= 0.0) {
        ++o;
        needOpen = true;
      }
    } else {
      matched = open;
      open = close = 0.0;
      ++o;
      needOpen = true;
      closeMoves();
    }
    addPair(ot, ct, matched, open, close);
  }
}

// The same matching where the closing rows are in date order, in time that
// grows with the rows rather than with their product. A closing row that
// nothing is left of, or that is dated before an opening row (the closing
// rows dated before it are then the first ones), is out of play for good;
// one that cannot close an opening action is stepped over once per action,
// through a chain per opening action that leads each row to the next row
// still in play that can close that action. A lot a corporate action made
// starts at the first closing row dated after the action; the rows before
// stay in play for the lots after it.
template <typename Free, typename AddPair>
void MatchInOrder(const std::vector<const MatchTrade*>& opens, const std::vector<const MatchTrade*>& closes,
                  const HSecurityTypeRule& rule, Free& free, AddPair& addPair) {
  const size_t n = closes.size();
  std::vector<char> gone(n, 0);
  size_t live = n;
  auto drop = [&](size_t c) {
    if (!gone[c]) {
      gone[c] = 1;
      --live;
    }
  };
  // Per opening action: whether each closing action closes it, and the
  // chain (next[i] == i: row i not yet known to be out of play for it).
  struct Chain {
    std::unordered_map<int, bool> valid;
    std::vector<size_t> next;
  };
  std::unordered_map<int, Chain> chains;
  auto firstFrom = [&](Chain& chain, int openAction, size_t from) {
    auto bad = [&](size_t i) {
      if (gone[i]) return true;
      const int action = closes[i]->action;
      auto v = chain.valid.find(action);
      if (v == chain.valid.end()) v = chain.valid.emplace(action, rule.IsValidClosing(openAction, action)).first;
      return !v->second;
    };
    size_t i = from;
    while (i < n) {
      if (chain.next[i] != i) {
        i = chain.next[i];
      } else if (bad(i)) {
        chain.next[i] = i + 1;
        ++i;
      } else {
        break;
      }
    }
    for (size_t j = from; j < n && j != i;) {  // shorten the path walked
      const size_t k = chain.next[j];
      chain.next[j] = i;
      j = k;
    }
    return i;
  };

  size_t front = 0;  // the closing rows before it are dated before an opening row tried
  for (size_t o = 0; o < opens.size() && live > 0; ++o) {
    const MatchTrade& ot = *opens[o];
    double open = free(ot);
    if (open <= 0.0) continue;
    const HDateTime opened(ot.date);
    while (front < n && HDateTime(closes[front]->date) < opened) drop(front++);
    auto [it, fresh] = chains.try_emplace(ot.action);
    Chain& chain = it->second;
    if (fresh) {
      chain.next.resize(n);
      for (size_t i = 0; i < n; ++i) chain.next[i] = i;
    }
    size_t first = front;
    if (ot.madeOn != 0) {
      const HDateTime made(ot.madeOn);
      first = static_cast<size_t>(
          std::partition_point(closes.begin() + static_cast<std::ptrdiff_t>(front), closes.end(),
                               [&](const MatchTrade* close) { return !(HDateTime(close->date) > made); }) -
          closes.begin());
    }
    for (size_t c = firstFrom(chain, ot.action, first); c < n; c = firstFrom(chain, ot.action, c + 1)) {
      const MatchTrade& ct = *closes[c];
      double close = free(ct);
      if (close <= 0.0) {
        drop(c);
        continue;
      }
      double matched = 0.0;
      bool openDone = false;
      if (open < close) {
        matched = open;
        close = RoundTo(close - open, 6);
        open = 0.0;
        openDone = true;
        if (close <= 0.0) drop(c);
      } else if (open > close) {
        matched = close;
        open = RoundTo(open - close, 6);
        close = 0.0;
        drop(c);
        openDone = open <= 0.0;
      } else {
        matched = open;
        open = close = 0.0;
        openDone = true;
        drop(c);
      }
      addPair(ot, ct, matched, open, close);
      if (openDone) break;
    }
  }
}

std::atomic<HGroupManager::MatchHook> g_matchHook{nullptr};
std::atomic<HGroupManager::ReadHook> g_readHook{nullptr};
thread_local const std::unordered_set<std::string>* t_hiddenTrades = nullptr;
}  // namespace

void HGroupManager::SetReadHook(ReadHook hook) { g_readHook.store(hook); }

bool HGroupManager::ReadAllowed(const std::string& symbol) {
  const ReadHook hook = g_readHook.load();
  return !hook || hook(symbol);
}

void HGroupManager::SetHiddenTrades(const std::unordered_set<std::string>* hidden) { t_hiddenTrades = hidden; }

bool HGroupManager::GroupSymbol(const std::string& symbol, const std::string& upToDate) {
  HGroupDAO store;
  const std::unordered_set<std::string>* hidden = t_hiddenTrades;
  if (hidden && !hidden->empty()) {
    // The hidden trades (an action's held lots, often most of the symbol's
    // rows) are left out as the rows are read, before they are converted.
    std::vector<HRow> rows;
    if (!ReadAllowed(symbol) || !store.GetSymbolTrades(rows, symbol, upToDate, *hidden)) return false;
    std::vector<const HRow*> list;
    list.reserve(rows.size());
    for (const HRow& r : rows) list.push_back(&r);
    MatchTrades(symbol, list);
    return true;
  }
  DBQueryResult rows;
  if (!ReadAllowed(symbol) || !store.GetSymbolTrades(rows, symbol, upToDate)) return false;
  if (rows.size() == 0) return true;
  std::vector<const HRow*> list;
  list.reserve(static_cast<size_t>(rows.size()));
  for (const HRow& r : rows) list.push_back(&r);
  MatchTrades(symbol, list);
  return true;
}

namespace {
// Matching straight into a grouping.
class GroupingTarget : public HGroupManager::MatchTarget {
 public:
  explicit GroupingTarget(HTaxGroup* groups) : m_groups(groups) {}
  double Grouped(const std::string& transId) override { return m_groups->GetGroupedQuantity(transId); }
  void Add(HTaxGroupPair* pair) override { m_groups->Add(pair); }
  // Asked before the matching adds a pair of the trade, so the grouping
  // holds only what it held when the matching began.
  void HeldParts(const std::string& transId, std::vector<HTaxGroup::HeldPart>& parts) override {
    m_groups->GetHeldParts(transId, parts);
  }

 private:
  HTaxGroup* m_groups;
};
}  // namespace

void HGroupManager::MatchTrades(const std::string& symbol, const std::vector<const HRow*>& rows) {
  if (rows.empty()) return;
  GroupingTarget target(CurrentGroups());
  MatchTrades(symbol, rows, target);
}

void HGroupManager::MatchTrades(const std::string& symbol, const std::vector<const HRow*>& rows,
                                MatchTarget& target) {
  std::vector<MatchTrade> trades;
  trades.reserve(rows.size());
  for (const HRow* row : rows) {
    MatchTrade t;
    if (t.Read(*row)) trades.push_back(std::move(t));
  }
  std::vector<const MatchTrade*> list;
  list.reserve(trades.size());
  for (const MatchTrade& t : trades) list.push_back(&t);
  MatchTrades(symbol, list, target);
}

void HGroupManager::MatchTrades(const std::string& symbol, const std::vector<const MatchTrade*>& trades,
                                MatchTarget& target) {
  if (trades.empty()) return;
  int symType = 0;
  double multiplier = 0.0;
  HSymbolCache* cache = HSymbolCache::Instance();
  if (!cache || !cache->GetMultiplierInfo(symbol, symType, multiplier)) return;
  HSecurityTypeRules* rules = HSecurityTypeRules::Instance();
  const HSecurityTypeRule* rule = rules ? rules->GetRule(symType) : nullptr;

  // Opening and closing trades per account, accounts in ascending id text.
  struct AccountRows {
    std::vector<const MatchTrade*> opens, closes;
  };
  std::map<std::string, AccountRows> accounts;
  for (const MatchTrade* t : trades) {
    AccountRows& a = accounts[t->acctId];
    (t->closing ? a.closes : a.opens).push_back(t);
  }

  // What the matching knows of each trade, found by its address: the
  // quantity grouped (the target's when the matching began, plus what the
  // pairs made here use) and the parts the target held of it.
  TradeStates states(trades.size());
  std::vector<HTaxGroup::HeldPart> heldParts;
  auto stateOf = [&](const MatchTrade& t) -> TradeStates::State& {
    TradeStates::State& s = states.Of(t);
    if (!s.groupedKnown) {
      s.grouped = target.Grouped(t.id);
      s.groupedKnown = true;
    }
    return s;
  };
  auto free = [&](const MatchTrade& t) { return RoundTo(t.quantity - stateOf(t).grouped, 6); };

  // Where a new part sits in its trade. The parts of a trade share its
  // stored total in the order they were taken (TradePartAmount): by the date
  // each part was closed, then by the date it was opened. The pairs the
  // grouping held already (events, corporate actions, manual and locked
  // pairs) may have been taken after the part made now; they come after it,
  // so a part keeps its cents whatever is taken from the trade later, and
  // the part still open carries the rest. The parts made by this pass are
  // taken in date order, each after the ones before it. `reached` is how far
  // into the trade the parts held so far and this one reach.
  auto partEnd = [&](const MatchTrade& t, PackedTime closeDate, PackedTime openDate, double reached) {
    TradeStates::State& s = stateOf(t);
    if (!s.heldKnown) {
      s.heldBegin = heldParts.size();
      target.HeldParts(t.id, heldParts);
      s.heldEnd = heldParts.size();
      s.heldKnown = true;
    }
    double later = 0.0;
    for (size_t i = s.heldBegin; i < s.heldEnd; ++i) {
      const HTaxGroup::HeldPart& part = heldParts[i];
      if (part.closeDate > closeDate || (part.closeDate == closeDate && part.openDate > openDate))
        later += part.quantity;
    }
    return later != 0.0 ? RoundTo(reached - later, 6) : reached;
  };

  // One match of the opening row with the closing row: `matched` units,
  // what stays free of each after it in `open` and `close`.
  auto addPair = [&](const MatchTrade& ot, const MatchTrade& ct, double matched, double open, double close) {
    const int heldClass =
        LotHoldingClass(HDateTime(ot.date), HDateTime(ct.date), IsShortSaleLot(ot.action, ct.action));
    HTranItem* closeItem = MakeItem(ct, symbol, symType, multiplier, TransPosClose, heldClass, matched, close,
                                    partEnd(ct, ct.date, ot.date, ct.quantity - close));
    HTranItem* openItem = MakeItem(ot, symbol, symType, multiplier, ot.position, heldClass, matched, open,
                                   partEnd(ot, ct.date, ot.date, ot.quantity - open));
    auto* pair = new HTaxGroupPair(symbol, matched, closeItem);
    pair->SetOpen(openItem);
    if (ot.markToMarket) pair->SetMarkToMarket(true);
    pair->Recompute();
    // Counted as the grouping counts it: both items' quantities.
    const double closeUsed = closeItem->m_QuantityUsed, openUsed = openItem->m_QuantityUsed;
    target.Add(pair);
    stateOf(ct).grouped += closeUsed;
    stateOf(ot).grouped += openUsed;
  };

  for (auto& [account, a] : accounts) {
    const std::vector<const MatchTrade*>& opens = a.opens;
    const std::vector<const MatchTrade*>& closes = a.closes;
    if (rule && ClosesInDateOrder(closes))
      MatchInOrder(opens, closes, *rule, free, addPair);
    else
      MatchAnyOrder(opens, closes, rule, free, addPair);

    // What is left of each opening row stays open.
    for (const MatchTrade* open : opens) {
      const MatchTrade& ot = *open;
      const double left = free(ot);
      if (left <= 0.0) continue;
      HTranItem* openItem = MakeItem(ot, symbol, symType, multiplier, ot.position, 0, left, 0.0, ot.quantity);
      auto* pair = new HTaxGroupPair(symbol, left, nullptr);
      pair->SetOpen(openItem);
      pair->m_GroupType = GroupTypeOpenOnly;
      if (ot.markToMarket) pair->SetMarkToMarket(true);
      pair->Recompute();
      target.Add(pair);
    }
  }
  if (MatchHook hook = g_matchHook.load()) hook(symbol);
}

void HGroupManager::SetMatchHook(MatchHook hook) { g_matchHook.store(hook); }
