#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"

class HTaxGroupPair;
class HTranItem;
class TransRecord;

// Marks the open lots of a mark-to-market account to market: each lot is
// closed at the price at the event's moment D and reopened at the same price
// at 00:00:00 of the next day. The closed part becomes a stored gain/loss
// pair of type 5, the reopened lot an open pair of the current grouping.
//
// The processor keeps the lots of its last collection (pairs of the group
// manager's current grouping, not owned). They are valid only until the
// grouping is rebuilt: ApplyMarkToMarketEvent uses them once and forgets
// them, so every apply follows its own collection.
class HM2MEventProcessor {
 public:
  HM2MEventProcessor() = default;
  virtual ~HM2MEventProcessor();
  HM2MEventProcessor(const HM2MEventProcessor&) = delete;
  HM2MEventProcessor& operator=(const HM2MEventProcessor&) = delete;

  // The shares still open at D by symbol, of the account's mark-to-market
  // lots that are not Cash, opened before D, not locked and either open or
  // closed after D. Always true.
  bool CollectOpenPositions(std::map<std::string, double>& openShares, const std::string& acctId,
                            const HDateTime& date);
  // Writes one event for the symbols of the price map, in one unit of the
  // database. An empty map writes nothing (false). On failure nothing is
  // stored and the pairs it had added to the fixed grouping are taken out
  // again, its symbols regrouped. eventId is the new event's id (also after
  // a failure, when the event row had been written).
  bool ApplyMarkToMarketEvent(const std::map<std::string, double>& prices, int acctId, const HDateTime& date,
                              int& eventId);

  // The steps of an apply.
  bool MarkSymbolToMarket(const std::string& symbol, double price, const HDateTime& date, int eventId);
  bool CreateM2MTrades(HTranItem* reopen, HTranItem* close);
  bool FillGeneratedTrade(HTranItem* item, TransRecord& record);

  // The lots of the last collection, by symbol.
  const std::multimap<std::string, HTaxGroupPair*>& GetLots() const { return m_lots; }

 private:
  std::multimap<std::string, HTaxGroupPair*> m_lots;
  // Fixed pairs added by the apply under way, as (symbol, group id).
  std::vector<std::pair<std::string, std::string>> m_added;
  std::set<std::string> m_touched;
};
