// The first-in-first-out matching pass of the group manager.
#include <map>
#include <string>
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
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"

namespace {

// Columns of the group store's symbol trade list.
enum TradeColumn {
  kQty = 2,
  kUnitPrice = 3,
  kDtTrade = 4,
  kTransId = 5,
  kAcctName = 6,
  kCommission = 7,
  kAction = 9,
  kPos = 10,
  kSecFee = 11,
  kMiscFee = 12,
  kFedTax = 13,
  kBasisAdj = 14,
  kExAdjust = 15,
  kAcctId = 16,
  kAcctMtom = 17,
  kFx = 19,
  kDtJrnl = 20,
  kColumns = 21
};

// One trade row read once into numbers.
struct Trade {
  const HRow* row = nullptr;
  std::string id;
  PackedTime date = 0;
  PackedTime journal = 0;
  int action = 0;
  double quantity = 0.0;
  double price = 0.0;
  double commission = 0.0;
  double secFee = 0.0;
  double miscFee = 0.0;
  double fedTax = 0.0;
  double basisAdj = 0.0;
  double exAdjust = 0.0;
  double fx = 1.0;  // a rate of 0 or less counts as 1
  bool markToMarket = false;
};

Trade ReadTrade(const HRow& r) {
  Trade t;
  t.row = &r;
  t.id = r[kTransId];
  t.date = StrToInt64(r[kDtTrade]);
  t.journal = StrToInt64(r[kDtJrnl]);
  t.action = StrToInt(r[kAction]);
  t.quantity = StrToDouble(r[kQty]);
  t.price = StrToDouble(r[kUnitPrice]);
  t.commission = StrToDouble(r[kCommission]);
  t.secFee = StrToDouble(r[kSecFee]);
  t.miscFee = StrToDouble(r[kMiscFee]);
  t.fedTax = StrToDouble(r[kFedTax]);
  t.basisAdj = StrToDouble(r[kBasisAdj]);
  t.exAdjust = StrToDouble(r[kExAdjust]);
  const double fx = Trim(r[kFx]).empty() ? 0.0 : StrToDouble(r[kFx]);
  t.fx = fx > 0.0 ? fx : 1.0;
  t.markToMarket = Trim(r[kAcctMtom]) == "1";
  return t;
}

// The item of the part `used` of the trade; avail is what stays free after
// the match.
HTranItem* MakeItem(const Trade& t, const std::string& symbol, int symType, double multiplier, int transPos,
                    int held, double used, double avail) {
  const double share = t.quantity != 0.0 ? used / t.quantity : 0.0;
  const double commission = t.commission * share;
  const double secFee = t.secFee * share;
  const double miscFee = t.miscFee * share;
  const double fedTax = t.fedTax * share;
  const double basisAdj = t.basisAdj * share;
  const double exAdjust = t.exAdjust * share;
  const double factor = multiplier * t.fx;
  const double total = CalcTransAmount(t.action, used, t.price, commission + secFee + miscFee + fedTax,
                                       basisAdj + exAdjust, factor);
  return new HTranItem(t.id, symType, t.date, t.journal, t.action, transPos, held, t.price, t.price, t.commission,
                       commission, secFee, miscFee, fedTax, basisAdj, exAdjust, total, t.quantity, avail, used,
                       (*t.row)[kAcctName], symbol, (*t.row)[kAcctId], t.miscFee, t.secFee, t.fedTax, t.basisAdj,
                       t.exAdjust, factor, 0.0, 1.0);
}

}  // namespace

void HGroupManager::GroupSymbol(const std::string& symbol, const std::string& upToDate) {
  HGroupDAO store;
  DBQueryResult rows;
  if (!store.GetSymbolTrades(rows, symbol, upToDate) || rows.size() == 0) return;
  std::vector<const HRow*> list;
  list.reserve(static_cast<size_t>(rows.size()));
  for (const HRow& r : rows) list.push_back(&r);
  MatchTrades(symbol, list);
}

namespace {
// Matching straight into a grouping.
class GroupingTarget : public HGroupManager::MatchTarget {
 public:
  explicit GroupingTarget(HTaxGroup* groups) : m_groups(groups) {}
  double Grouped(const std::string& transId) override { return m_groups->GetGroupedQuantity(transId); }
  void Add(HTaxGroupPair* pair) override { m_groups->Add(pair); }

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
  if (rows.empty()) return;
  int symType = 0;
  double multiplier = 0.0;
  HSymbolCache* cache = HSymbolCache::Instance();
  if (!cache || !cache->GetMultiplierInfo(symbol, symType, multiplier)) return;
  HSecurityTypeRules* rules = HSecurityTypeRules::Instance();
  const HSecurityTypeRule* rule = rules ? rules->GetRule(symType) : nullptr;

  // Opening and closing rows per account, accounts in ascending id text.
  struct AccountRows {
    std::vector<Trade> opens, closes;
  };
  std::map<std::string, AccountRows> accounts;
  for (const HRow* row : rows) {
    const HRow& r = *row;
    if (r.size() < kColumns) continue;
    AccountRows& a = accounts[r[kAcctId]];
    (Trim(r[kPos]) == "2" ? a.closes : a.opens).push_back(ReadTrade(r));
  }

  auto free = [&](const Trade& t) { return RoundTo(t.quantity - target.Grouped(t.id), 6); };

  for (auto& [account, a] : accounts) {
    const std::vector<Trade>& opens = a.opens;
    const std::vector<Trade>& closes = a.closes;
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
      const Trade& ot = opens[o];
      const Trade& ct = closes[c];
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
      if (!rule || !rule->IsValidClosing(ot.action, ct.action)) {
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

      const int held =
          LotHoldingClass(HDateTime(ot.date), HDateTime(ct.date), IsShortSaleLot(ot.action, ct.action));
      HTranItem* closeItem = MakeItem(ct, symbol, symType, multiplier, TransPosClose, held, matched, close);
      HTranItem* openItem = MakeItem(ot, symbol, symType, multiplier, StrToInt((*ot.row)[kPos]), held, matched, open);
      auto* pair = new HTaxGroupPair(symbol, matched, closeItem);
      pair->SetOpen(openItem);
      if (ot.markToMarket) pair->SetMarkToMarket(true);
      pair->Recompute();
      target.Add(pair);
    }

    // What is left of each opening row stays open.
    for (const Trade& ot : opens) {
      const double left = free(ot);
      if (left <= 0.0) continue;
      HTranItem* openItem = MakeItem(ot, symbol, symType, multiplier, StrToInt((*ot.row)[kPos]), 0, left, 0.0);
      auto* pair = new HTaxGroupPair(symbol, left, nullptr);
      pair->SetOpen(openItem);
      pair->m_GroupType = GroupTypeOpenOnly;
      if (ot.markToMarket) pair->SetMarkToMarket(true);
      pair->Recompute();
      target.Add(pair);
    }
  }
}
