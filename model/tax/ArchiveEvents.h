#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The events whose trades the prior-year archive moves only together: an
// event's trades leave the database, and come back, whole or not at all.
//
// - A corporate action: every trade its link rows name (the lots it closed,
//   the closing trades, the lots and cash it made, the fractions and gains it
//   sold). Its fixed pairs hold only those trades.
// - An option event (exercise, assignment, expiry) with the cover event
//   before it, a Journal Out or Cash Returned event: the trade it concerns
//   and the trade it made or names.
// - A mark-to-market event: every lot it closed and reopened, in every
//   symbol of the account.
//
// Later events over the lots an event made share those trades, so a chain of
// events (a split, then a merger of the split lots, then a sale) is one unit
// wherever the trades lead, across symbols and accounts.
struct ArchiveEvent {
  enum Kind { kCorporateAction, kOptionEvent, kMarkToMarket };
  Kind kind = kCorporateAction;
  std::int64_t id = 0;
  // "Split of AAA on 06/01/2012", as a refusal names the event.
  std::string name;
  std::set<std::string> trades;
};

// Every event of the database that names trades; false when a read fails.
bool ReadArchiveEvents(std::vector<ArchiveEvent>& events);

// The trades that must stay because one of their unit stays: unit edges are
// given as lists of trade ids that leave together (a pair's two trades, the
// pairs a wash sale ties, an event's trades); seeds are the trades that stay
// in any case. Returns every trade connected to a seed.
class ArchiveUnits {
 public:
  void Join(const std::vector<std::string>& trades);
  void Join(const std::string& a, const std::string& b);
  void Seed(const std::string& trade);
  // Whether the trade is tied to a seed.
  bool Stays(const std::string& trade);

 private:
  std::string Root(const std::string& trade);
  std::unordered_map<std::string, std::string> m_Parent;
  std::unordered_set<std::string> m_Seeds;
  bool m_SeedRootsKnown = false;
  std::unordered_set<std::string> m_SeedRoots;
};

// A corporate action as a message names it: "Split of AAA on 06/01/2012"
// (date as stored).
std::string CorporateActionName(int type, const std::string& symbol, const std::string& date);
// An option or journal event (EventType*) likewise: "Exercise of QQC on
// 06/15/2012".
std::string OptionEventName(int type, const std::string& symbol, const std::string& date);

// One trade as a message names it: "100 AAA bought 01/10/2012 in Main".
std::string ArchiveTradeText(const std::string& transId);

// The applied corporate action that holds the trade, as a message names it:
// the one that made it (its mark), else the first of its symbol on or after
// its date; "" for none or when the read fails.
std::string ArchiveActionHolding(const std::string& transId);
