#pragma once
// The running position that the position-repair tools (sequence errors,
// long/short discovery, baseline review) walk through an account's trades,
// and the protection test they share before they change a trade.
#include <string>
#include <unordered_map>

// The side on which a transaction moves its symbol's position: TransTypeLong
// (1) or TransTypeShort (2); 0 when it moves no position. An action of type
// 3 "Both" counts as short when the group manager pairs the transaction as a
// short sale, otherwise as long. Any other type gives 0.
int PositionSideOf(int action, const std::string& transId);

// One transaction's step of the running position.
struct PositionStep {
  int side = 0;  // as PositionSideOf
  int pos = 0;   // TransPosOfAction of the action
  double before = 0.0;
  double after = 0.0;
  // Whether the step moved the position (a Long or Short side with an Open or
  // Close position); otherwise after equals before.
  bool Moves() const { return side != 0 && (pos == 1 || pos == 2); }
};

// The running positions of one account's symbols, each starting at 0. A
// long opening adds the quantity, a long closing subtracts it; a short
// opening subtracts it and a short closing adds it. After each step the
// position is kept rounded to 6 decimals.
class RunningPosition {
 public:
  PositionStep Move(const std::string& symbol, int action, const std::string& transId, double qty);
  double Get(const std::string& symbol) const;
  void Clear();

 private:
  std::unordered_map<std::string, double> m_positions;
  std::string m_lastSymbol;
  double* m_last = nullptr;
};

// The TransAction value of an action's display text (or number text),
// remembered per text: the scans read one text per row.
class ActionTextCache {
 public:
  int ValueOf(const std::string& text);

 private:
  std::unordered_map<std::string, int> m_values;
};

// True when a repair tool must leave the trade as it is: the edit
// restriction is not 0, or a mark-to-market event opened or closed it.
bool IsRepairProtected(const std::string& transId);
// Why a repair tool leaves the trade as it is, in the words of the edit
// rules, naming what holds it (a generated pair, or the event: a corporate
// action by its kind, symbol and date); empty when nothing does, and for a
// lock or a manual pair, which the tools' own sentence ("… either Locked or
// were Manually Grouped …") names already.
std::string RepairProtectionText(const std::string& transId);
// True when a mark-to-market event opened or closed the trade
// (HM2MEventDAO::HasEventsForTrades); false for an id that is no whole number
// or when the select fails.
bool HasMarkToMarketEvent(const std::string& transId);
