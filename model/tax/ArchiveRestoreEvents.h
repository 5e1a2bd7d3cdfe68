#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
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
// when it is unchanged (PlanActions), and is stored anew only when the file
// was written in another database that never held it; a
// mark-to-market event is the one of the database of the same account and
// date, or is stored anew. The restore then re-applies the restored
// symbols' actions as they stand today, which keeps what an unchanged
// action made under its ids.
//
// An archive written before carries the trades alone. Its events are put
// back where the trades tell them apart: a trade an applied corporate action
// of the database made or closed (held by the action's lock, or made on its
// date) is linked back to the action (a split, reverse split or merger: the
// lot it closed, also one partly sold before it, the closing trade, the lot
// it reopened, which a later action of a chain may close in turn, and a
// closed fraction; a liquidation: the lot, its sale at the action's price
// and the cash paid), with the action's pairs; an option's exercise,
// assignment or expiry gets its event row and pair back (the option's
// closing trade, the lot of the option it closes and the underlying lot the
// exercise or assignment opened), and so does a Journal Out or Cash
// Returned (the lot it took out of and its closing trade). An event whose
// trades cannot be told apart (which of two lots, a covered exercise that
// closed a stock lot, an action of another kind) is left out of the restore
// whole and named (kind, symbol, date) with its trades: every trade of the
// account in the event's symbols (an option's underlying among them) and
// the cash an action paid for them. Restored unlinked, an action would
// adjust them a second time, and a sale would come back without its lot.
class ArchiveEventRestore {
 public:
  // Whether the tree is of an archive that keeps events.
  static bool KeepsEvents(HTag* tree);

  // Before the trades go in (old archives only): plans the links and events
  // it can put back and takes the trades it cannot out of the trades' table
  // (deleting them). A symbol of an account whose lots the file does not
  // close as it opens them stays out whole with the option's underlying
  // (symbols: the file's symbol table, for the underlying), named; so does
  // the cash an action paid for a lot that stays out. False when the
  // actions cannot be read.
  bool PlanOldArchive(HTag* trades, HTag* accounts, HTag* symbols);
  // After the trades went in: stores the links, events and pairs planned.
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
  // taken the same way. An option or journal event over such a lot goes
  // out with it, to be made again after the re-apply where it can be
  // (RemakeEvents). In a file written from data this home knows it never
  // held (the home knows its own data, and the file names data that is
  // neither its own nor data it took in by a backup) an action that none
  // here matches was never held here: it is stored anew as the file holds
  // it, with its link rows and the trades it made. A file or a home that
  // names no data counts as this data's own. False when the stored actions
  // cannot be read.
  bool PlanActions(HTag* tree);

  // One event table of a new archive; tables of other names are passed over
  // (true).
  bool RestoreTable(HTag* table, ImportIdMap& maps);

  // Whether the marks the link rows of a new archive give the trades they
  // name as made (trans_made_by) are known before its trades are stored:
  // the actions the rows name are all stored ones (none is stored anew) and
  // the file holds its trades, then its actions, then its link rows, as
  // its writer writes them. After PlanActions.
  bool MarksKnownBeforeTrades(HTag* tree) const;
  // Those marks, by the file's trade id, for the trades stored with those
  // ids (stored): what restoring the link rows marks, so that the trades are
  // stored with them and the link rows' restore leaves them as they are.
  void MarksOfLinks(HTag* tree, const std::set<std::int64_t>& stored, std::map<std::int64_t, std::int64_t>& marks);

  // After the restore's re-apply, in its transaction: each Journal Out,
  // Cash Returned, or cover event with its exercise or assignment, that
  // sat on a lot an action changed or deleted since had made (PlanActions
  // took it out with its trades) is made again by the program's own event
  // processors on the lot that holds those shares now: the lot the action
  // as it stands today makes of the same restored lot, as of the event's
  // date (the restored lot itself where no action makes one). The trade
  // the user chose for it (an exercise's or assignment's stock trade) is
  // restored with it, and the trade the event makes stands for the
  // archived one (it records that trade as the one it was restored from).
  // Where that lot cannot carry the event (fewer shares than it needs, on
  // the event's date or left free by the account's later sales, of another
  // symbol, the option no longer open) the event stays out whole and is
  // named. restored is told the action of each archived trade
  // stored here. False when a read or a write failed: the restore then
  // stores nothing.
  bool RemakeEvents(ImportIdMap& maps, const std::function<void(int action)>& restored);
  // The events RemakeEvents made again, as a notice names them: the event,
  // the lot it sat on and the lot it sits on now.
  const std::vector<std::string>& EventsRemade() const { return m_EventsRemade; }
  // Trades the events made again stood for that a restore brought back
  // before (the event is not made a second time).
  std::size_t RemadeHeld() const { return m_RemadeHeld; }
  // Options a cover event left out after the re-apply took out again: the
  // restore stored them and takes them back, so they are not counted.
  std::size_t OptionsTakenBack() const { return m_OptionsTakenBack; }

  // What was left out, as the notice names it: a line for each event
  // ("Return of Capital of AAA on 06/01/2012 in the account Main:"), then
  // its trades, each indented by two spaces.
  const std::vector<std::string>& LeftOut() const { return m_LeftOut; }
  // The old ids of the trades that came back linked to an event (new
  // archives: every trade an event names; old ones: those linked back).
  const std::set<std::string>& Linked() const { return m_Linked; }
  // Whether corporate actions or their links were stored (the event cache
  // must be read again).
  bool ChangedActions() const { return m_ChangedActions; }
  // The archived actions changed or deleted since, as a notice names them.
  const std::vector<std::string>& Replaced() const { return m_Replaced; }
  // The option and journal events of a new archive that sat on a lot an
  // action changed or deleted since had made and were not made again
  // (RemakeEvents: of another shape, or the lot now cannot carry them):
  // each left out whole with the
  // trades the event made or closed and the option a cover event names
  // (its assignment or exercise closed it; another lot the user entered
  // that only opens stays as a plain trade), as a
  // notice names them: a line for the event, the lot and why, then its
  // trades, indented by two spaces.
  const std::vector<std::string>& EventsLeftOut() const { return m_EventsLeftOut; }
  // How many of the archive's trades went out with those events.
  std::size_t EventTradesOut() const { return m_EventTradesOut; }
  // The archived actions of another database that this one never held,
  // stored with their trades, as a notice names them.
  const std::vector<std::string>& StoredActions() const { return m_Stored; }

 private:
  bool RestoreCorporateActions(HTag* table, ImportIdMap& maps);
  bool RestoreMarkToMarketEvents(HTag* table, ImportIdMap& maps);
  bool InsertPair(std::int64_t open, std::int64_t close, double quantity, int type, bool locked);
  // Part of PlanActions: the events over the trades left out (dropped, old
  // ids; droppedBy names the archived action whose trade each was) go out
  // with their trades, which join dropped.
  // originOf: the lot each left-out made lot was made of (old ids).
  void PlanEventsOnDroppedLots(HTag* tree, std::set<std::string>& dropped,
                               const std::map<std::string, std::int64_t>& droppedBy,
                               const std::map<std::string, std::string>& originOf,
                               const std::map<std::int64_t, const HTag*>& actions);

  // An event (or a cover event with its exercise or assignment) over a lot
  // a changed action made, to be made again after the re-apply.
  struct PlannedRemake {
    bool cover = false;
    int type = 0;                 // the Journal Out's or Cash Returned's type, or the exercise's or assignment's
    std::string names;            // "The Journal Out of AAA on 08/01/2012"
    std::string lotText;          // the archived lot it sat on: "200 AAA opened 01/10/2012"
    std::string actionName;       // the archived action that made that lot
    std::string symbol;           // of the lot
    std::string account;          // the archive's account id
    std::string origin;           // old id of the restored lot the archived lot was made of
    std::string closingMark;      // the archive trade the event's made trade stands for
    std::string closingMarkHome;  // the numbering that id is in (none: this home's)
    std::string closingDate;      // that trade's date as the file holds it
    PackedTime date = 0;          // the event's date and time
    double quantity = 0.0;        // the shares journaled out or covered
    std::string option;           // old id of the option the cover event names
    double contracts = 0.0, price = 0.0;
    int coverMade = -1, stockMade = -1;  // gen_made of the two events (-1: not recorded)
    std::shared_ptr<HTag> aside;  // the trades restored only with the event (a table of them)
    std::string stock;            // old id of the stock trade among them
    std::vector<std::string> tradeLines;  // the trades named when it stays out
    std::string optionLine;       // the option, named when it is taken out with the event
  };
  // The made trade that stands for mark, of the account, held already.
  bool RemadeBefore(const PlannedRemake& remake, std::int64_t account, bool& held);
  // The lot that holds the origin's shares on the event's day now; 0 when
  // the origin was not restored.
  bool LotNow(const PlannedRemake& remake, std::int64_t origin, std::int64_t& lot, std::string& lotSymbol,
              double& lotQuantity, std::string& lotText);
  bool SharesFree(const PlannedRemake& remake, std::int64_t lot, std::int64_t account, double lotQuantity,
                  double& free);
  // The least the account holds of the lot's symbol (long shares, without
  // the event) at the end of a trade time after the event's, and that time;
  // 0 for none after it.
  bool HeldAfter(const PlannedRemake& remake, std::int64_t account, double& least, PackedTime& when);
  void NameLeftOut(const PlannedRemake& remake, const std::string& why);
  // A cover event left out after the re-apply takes the option it named out
  // again (this restore stored it for the event), unless another trade
  // closes it; named after the event's trades.
  bool TakeBackOption(const PlannedRemake& remake, ImportIdMap& maps);
  std::vector<PlannedRemake> m_Remakes;
  std::vector<std::string> m_EventsRemade;
  std::size_t m_RemadeHeld = 0;
  std::size_t m_OptionsTakenBack = 0;

  // A corporate action's link row, and the pair that goes with it.
  struct PlannedLink {
    std::int64_t event = 0;
    std::string open, close, origin;  // old trade ids
    double quantity = 0.0;            // of the pair the link's close ends
    int pairType = 0;
    bool pairFromOrigin = false;      // the pair opens with the origin, else with the link's open
    bool pairLocked = false;
  };
  std::vector<PlannedLink> m_Planned;
  // An option or journal event's row, and its pair.
  struct PlannedEvent {
    int type = 0;
    std::string trade, generated;     // old trade ids of trans_id and gen_trans_id ("" for none)
    std::string pairOpen, pairClose;  // old trade ids
    double quantity = 0.0;
    PackedTime date = 0;
    int pairType = 0;
  };
  std::vector<PlannedEvent> m_PlannedEvents;
  // The archived action -> the stored one it is (PlanActions).
  ImportIds m_Actions;
  std::vector<std::int64_t> m_NotApplied;
  std::vector<std::string> m_Replaced;
  // The archived actions of another database never held here (elements of
  // the tree), stored anew by RestoreCorporateActions.
  std::vector<const HTag*> m_NeverHeld;
  std::vector<std::string> m_Stored;
  std::vector<std::string> m_LeftOut;
  std::vector<std::string> m_EventsLeftOut;
  std::size_t m_EventTradesOut = 0;
  std::set<std::string> m_Linked;
  bool m_ChangedActions = false;
  // The trades were stored with the marks their link rows give them.
  bool m_MarksStored = false;
};
