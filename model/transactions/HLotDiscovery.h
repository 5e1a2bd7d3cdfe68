#pragma once
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTable.h"

class DBQueryResult;
class TransRecord;

// Finds groups of fills that belong to one order (same account, symbol,
// action and price, traded on the same day within a time span of the group's
// first fill; what a corporate action generated is never a fill) and merges
// the fills the user selects into one transaction per group. It serves the lot discovery dialog: the dialog sets the span, Find
// runs RunDiscovery, the user ticks fills, and "Update Current" or "Update
// All" runs RunConversion.
//
// A fill row has 11 texts: 0 empty, 1 the selection ("1" selected), 2 trans
// id, 3 symbol, 4 trade date "MM/DD/YYYY", 5 action text, 6 quantity, 7
// price, 8 commission, 9 fees (SEC + misc + fed tax), 10 amount (7 to 10 as
// money with 6 decimals).
class HLotDiscovery {
 public:
  enum FillCell {
    FillMarker = 0,
    FillSelected = 1,
    FillId = 2,
    FillSymbol = 3,
    FillDate = 4,
    FillAction = 5,
    FillQty = 6,
    FillPrice = 7,
    FillCommission = 8,
    FillFees = 9,
    FillAmount = 10,
    FillCellCount = 11,
  };

  HLotDiscovery();
  virtual ~HLotDiscovery();
  HLotDiscovery(const HLotDiscovery&) = delete;
  HLotDiscovery& operator=(const HLotDiscovery&) = delete;

  // The time span in seconds; read at each GroupFills.
  void SetTimeSpan(unsigned int seconds) { m_nTimeSpan = seconds; }
  unsigned int GetTimeSpan() const { return m_nTimeSpan; }

  // The groups found, each a table of its fills in order. The dialog ticks
  // fills through cell 1.
  std::vector<HTable>& GetGroups() { return m_groups; }
  const std::vector<HTable>& GetGroups() const { return m_groups; }
  void ClearGroups();

  // Clears the groups and runs DiscoverLotsForAccount as a job with progress
  // ("QM is Finding Similar Transaction"), the calling thread waiting.
  bool RunDiscovery(const std::vector<std::string>& acctIds);
  // Runs ConvertFillsToLots as a job with progress ("QM is working..."), the
  // calling thread waiting; when a group was refused the warning is shown
  // afterwards, on the calling thread.
  bool RunConversion(bool& anyConverted);

  // Reads each account's fills in order and groups them; false at once when
  // a select fails.
  bool DiscoverLotsForAccount(const std::vector<std::string>& acctIds);
  // Appends the groups of one account's fills (rows of HTransDAO::GetFillRows,
  // ordered by symbol, action, price and trade date), leaving out the fills
  // whose ids are held.
  void GroupFills(DBQueryResult& rows, const std::set<std::string>& held = {});
  // True when date lies no more than the span after start, counted in whole
  // seconds (rounded to the nearest second) and, with sameDay, both fall on
  // the same day of the month.
  bool WithinWindow(PackedTime start, PackedTime date, bool sameDay) const;

  // Converts the selected fills of every group, in list order. A group whose
  // conversion is refused stays as it was; the refusal is remembered for the
  // warning (SomeRefused). Always true.
  bool ConvertFillsToLots(bool& anyConverted);
  // Merges the listed fills into the first one (which keeps its id) and
  // deletes the others, all in one database transaction; false, with nothing
  // changed, when a fill is protected or a step fails.
  bool ApplyLotToFills(const std::vector<std::string>& fillIds, TransRecord& lot);
  // Reads the first fill into lot and merges every further fill into it;
  // false when a fill cannot be read.
  bool LoadFillRecord(const std::vector<std::string>& fillIds, TransRecord& lot);
  // Adds one fill to the lot: quantity, fees and adjustments are summed, the
  // price and every other field stay the lot's, and the amount follows from
  // the sums with the symbol's multiplier times the lot's currency rate.
  void MergeFill(TransRecord& lot, const TransRecord& fill) const;
  // Brings the displayed group in line with a conversion: a group converted
  // whole leaves the list; otherwise the first selected row shows the lot
  // (unselected) and the other selected rows leave the group.
  void UpdateGroupAfterConvert(bool wholeGroup, const TransRecord& lot, int groupIndex);

  // True when the last conversion refused a group.
  bool SomeRefused() const { return m_bSomeRefused; }
  // The warning shown after a conversion that refused a group.
  static const char* RefusedWarning();
  // The whole warning of the last conversion: the one above for groups
  // refused for a lock, a group or a failure, and how many fills were left
  // because a corporate action made them (MadeLotsLeftText). Empty when
  // nothing was refused.
  std::string RefusalText() const;
  // The fills the last conversion left because a corporate action made them.
  int MadeLotsLeft() const { return m_madeLotsLeft; }
  // The fill a lock, a pair or an event refused in the last ApplyLotToFills,
  // named with what holds it and the way round ("" when none was).
  std::string RefusedFillText() const;

 private:
  std::vector<HTable> m_groups;
  unsigned int m_nTimeSpan = 0;
  bool m_bSomeRefused = false;
  bool m_otherRefused = false;  // a group refused for anything but a made lot
  int m_madeLotsLeft = 0;
  std::string m_refusedFill;   // the last call's fill refused for anything but a made lot
  int m_refusedCode = 0;       // its edit restriction
  std::string m_firstRefused;  // the conversion's first such fill, named
};
