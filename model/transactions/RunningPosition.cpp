/*
 * Keeps a running quantity per symbol, long positive and short negative, and tells whether a trade
 * is protected from repair. Move picks the side through PositionSideOf, applies the signed
 * quantity and returns the position before and after, so its result depends on the order of the
 * calls. The repair functions combine the edit guard's code with a lookup of mark-to-market
 * events.
 */
#include "model/transactions/RunningPosition.h"

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/events/HM2MEventDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransStoreSql.h"

int PositionSideOf(int action, const std::string& transId) {
  switch (TransTypeOfAction(action)) {
    case TransTypeLong:
      return TransTypeLong;
    case TransTypeShort:
      return TransTypeShort;
    case TransTypeBoth: {
      const HGroupManager* manager = GetGroupManager();
      // An action that fits both sides is settled per trade by the group manager; with no manager
      // it counts as long.
      return manager && manager->IsShortTransaction(transId) ? TransTypeShort : TransTypeLong;
    }
    default:
      return 0;
  }
}

PositionStep RunningPosition::Move(const std::string& symbol, int action, const std::string& transId, double qty) {
  // The scans read their rows ordered by symbol: most steps stay on the
  // symbol of the step before.
  if (!m_last || symbol != m_lastSymbol) {
    m_last = &m_positions[symbol];
    m_lastSymbol = symbol;
  }
  PositionStep step;
  step.pos = TransPosOfAction(action);
  // Side 0 leaves the position unchanged.
  step.side = (step.pos == TransPosOpen || step.pos == TransPosClose) ? PositionSideOf(action, transId) : 0;
  step.before = *m_last;
  double after = step.before;
  if (step.side == TransTypeLong) {
    after += step.pos == TransPosOpen ? qty : -qty;
  } else if (step.side == TransTypeShort) {
    after += step.pos == TransPosOpen ? -qty : qty;
  }
  // Rounding at each step keeps floating-point residue out of later tests against zero: 0.1 plus
  // 0.2 minus 0.3 would otherwise leave about 5.6e-17 instead of 0.
  step.after = RoundTo(after, 6);
  *m_last = step.after;
  return step;
}

double RunningPosition::Get(const std::string& symbol) const {
  auto it = m_positions.find(symbol);
  return it == m_positions.end() ? 0.0 : it->second;
}

void RunningPosition::Clear() {
  m_positions.clear();
  m_lastSymbol.clear();
  // The pointer refers to an entry of the map just emptied; kept, it could make the next Move use
  // a dead entry.
  m_last = nullptr;
}

int ActionTextCache::ValueOf(const std::string& text) {
  auto it = m_values.find(text);
  if (it != m_values.end()) return it->second;
  const int value = transsql::ActionOf(text);
  m_values.emplace(text, value);
  return value;
}

bool HasMarkToMarketEvent(const std::string& transId) {
  HM2MEventDAO events;
  return events.HasEventsForTrades(transId);
}

bool IsRepairProtected(const std::string& transId) {
  return TransEditGuard::GetRestriction(transId) != 0 || HasMarkToMarketEvent(transId);
}

// An empty text does not mean the trade is free to change: codes 1 and 2 give no text here, yet
// IsRepairProtected is true for them.
std::string RepairProtectionText(const std::string& transId) {
  // A trade a mark-to-market event opened or closed is told as that event's.
  constexpr int kMarkToMarketCode = 5;
  int code = TransEditGuard::GetRestriction(transId);
  if (code == 0 && HasMarkToMarketEvent(transId)) code = kMarkToMarketCode;
  // A lock or a manual pair is what the tools' own sentence says already.
  if (code == 0 || code == 1 || code == 2) return std::string();
  return TransEditRefusalText(transId, TransEditChangeMessage(code));
}
