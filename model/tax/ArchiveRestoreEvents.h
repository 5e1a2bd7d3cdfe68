#pragma once
#include <cstdint>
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
// back under the new trade ids; a corporate action is the stored one only
// when it is unchanged (PlanActions), and is never stored anew; a
// mark-to-market event is the one of the database of the same account and
// date, or is stored anew. The restore then re-applies the restored
// symbols' actions as they stand today, which keeps what an unchanged
// action made under its ids.
//
// An archive written before carries the trades alone. Its trades that an
// applied corporate action of the database made or closed (held by the
// action's lock, or made on its date) are linked back to the action where
// the action's lots can be told from the trades (a split, reverse split or
// merger: the lot it closed, also one partly sold before it, the closing
// trade, the lot it reopened, which a later action of a chain may close in
// turn, and a closed fraction), with the action's pairs. Those that cannot,
// and the trades of an option event, Journal Out or cash returned (paired
// only through the event the file lacks), are left out of the restore and
// named, with every trade of the account in the event's symbols (an
// option's underlying among them) and the cash an action paid for them:
// restored unlinked, an action would adjust them a second time, and a sale
// would come back without its lot.
class ArchiveEventRestore {
 public:
  // Whether the tree is of an archive that keeps events.
  static bool KeepsEvents(HTag* tree);

  // Before the trades go in (old archives only): links what it can and
  // takes the trades it cannot link out of the trades' table (deleting
  // them). False when the actions cannot be read.
  // A symbol of an account whose lots the file does not close as it opens
  // them (an option event closed them) stays out whole with the option's
  // underlying (symbols: the file's symbol table), named; so does the cash
  // an action paid for a lot that stays out.
  bool PlanOldArchive(HTag* trades, HTag* accounts, HTag* symbols);
  // After the trades went in: stores the links and pairs planned.
  bool StorePlanned(ImportIdMap& maps);

  // Before anything of a new archive is stored: each archived corporate
  // action is the stored one only when every field that decides what it
  // does matches (kind, ratio, prices, dates, symbols, fractions, range,
  // order). An action changed or deleted since the archive was written
  // comes back as none of its own: its link rows are dropped and the trades
  // it made are left out of the trades' table (with their pairs), its
  // origins come back free of its lock, and the re-apply of the restored
  // symbols brings in the action as it stands today. An action whose link
  // names a trade so left out (a later action over the lots it made) is
  // taken the same way. False when the stored actions cannot be read.
  bool PlanActions(HTag* tree);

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
  // The archived actions changed or deleted since, as a notice names them.
  const std::vector<std::string>& Replaced() const { return m_Replaced; }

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
  // The archived action -> the stored one it is (PlanActions).
  ImportIds m_Actions;
  std::vector<std::int64_t> m_NotApplied;
  std::vector<std::string> m_Replaced;
  std::vector<std::string> m_LeftOut;
  std::set<std::string> m_Linked;
  bool m_ChangedActions = false;
};
