#pragma once
#include <set>
#include <string>
#include <vector>

#include "core/ImportIdMap.h"

class HTag;

// Putting an archive's events back, inside the restore's database
// transaction, after its trades came back under new ids ("trans_table" of
// the maps).
//
// An archive written since archives keep events carries, after its trades,
// their stored pairs, the corporate actions whose trades it holds (for
// reference) with their link rows, the option and journal events, and the
// mark-to-market events (for reference) with their link rows. Each comes
// back under the new trade ids; a corporate action or mark-to-market event
// is the one of the database that matches it (same kind, symbols, date and
// ratio; same account and date), or, where the database has none, is stored
// anew as applied. Nothing is applied again: the trades are back as the
// action left them.
//
// An archive written before carries the trades alone. Its trades that an
// applied corporate action of the database made or closed (held by the
// action's lock, or made on its date) are linked back to the action where
// the action's lots can be told from the trades (a split, reverse split or
// merger: the lot it closed, the closing trade, the lot it reopened and a
// closed fraction), with the action's pairs. Those that cannot are left out
// of the restore and named, with every trade of the account in the action's
// symbols: restored unlinked, the action would adjust them a second time,
// and a sale would come back without its lot.
class ArchiveEventRestore {
 public:
  // Whether the tree is of an archive that keeps events.
  static bool KeepsEvents(HTag* tree);

  // Before the trades go in (old archives only): links what it can and
  // takes the trades it cannot link out of the trades' table (deleting
  // them). False when the actions cannot be read.
  bool PlanOldArchive(HTag* trades, HTag* accounts);
  // After the trades went in: stores the links and pairs planned.
  bool StorePlanned(ImportIdMap& maps);

  // One event table of a new archive; tables of other names are passed over
  // (true).
  bool RestoreTable(HTag* table, ImportIdMap& maps);

  // The trades left out, as the notice names them.
  const std::vector<std::string>& LeftOut() const { return m_LeftOut; }
  // The old ids of the trades that came back linked to an event (new
  // archives: every trade an event names; old ones: those linked back).
  const std::set<std::string>& Linked() const { return m_Linked; }
  // Whether corporate actions or their links were stored (the event cache
  // must be read again).
  bool ChangedActions() const { return m_ChangedActions; }

 private:
  bool RestoreCorporateActions(HTag* table, ImportIdMap& maps);
  bool RestoreMarkToMarketEvents(HTag* table, ImportIdMap& maps);
  bool InsertPair(std::int64_t open, std::int64_t close, double quantity, int type);

  struct PlannedLink {
    std::int64_t event = 0;
    std::string open, close, origin;  // old trade ids
    double quantity = 0.0;            // of the pair the link's close ends
    int pairType = 0;
  };
  std::vector<PlannedLink> m_Planned;
  std::vector<std::string> m_LeftOut;
  std::set<std::string> m_Linked;
  bool m_ChangedActions = false;
};
