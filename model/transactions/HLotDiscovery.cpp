/*
 * Turns runs of matching fills into groups held in memory, then merges the ticked fills of each
 * group into one stored transaction. Discovery reads the rows of one account after another, drops
 * the held fills and appends groups to m_groups. Conversion walks that same list, writes through
 * HTransDAO inside a database transaction per group, and then brings the list in line with the
 * store. Refusals are gathered in member counters and texts during the conversion, and RefusalText
 * builds the warning from them, so it describes the latest conversion only.
 */
#include "model/transactions/HLotDiscovery.h"

#include <map>
#include <set>


#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TradeHolds.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransRecord.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"

namespace {

const char* const kFindingText = "QM is Finding Similar Transaction";
const char* const kWorkingText = "QM is working...";

// Cells of a row of HTransDAO::GetFillRows.
enum SourceCell {
  SrcId = 0,
  SrcSymbol = 1,
  SrcAction = 2,
  SrcPrice = 3,
  SrcDate = 4,
  SrcQty = 5,
  SrcCommission = 6,
  SrcFees = 7,
  SrcTotal = 8,
  SrcCellCount = 9,
};

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
long long DaysFromCivil(long long y, long long m, long long d) {
  // Counts years from March, so that a leap day is the last day of its year. For 1970-01-01, y
  // becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Seconds on one continuous scale, so that two times can be subtracted across month and year ends.
long long SecondsOf(const HDateTime& t) {
  return DaysFromCivil(t.GetYear(), t.GetMonth(), t.GetDay()) * 86400LL + t.GetHour() * 3600LL +
         t.GetMinute() * 60LL + t.GetSecond();
}

// The source row must have at least SrcCellCount cells, which GroupFills checks first. The marker
// and selection cells stay empty, so a new fill starts unselected.
HRow FillRow(const HRow& source) {
  HRow row(HLotDiscovery::FillCellCount);
  row[HLotDiscovery::FillId] = source[SrcId];
  row[HLotDiscovery::FillSymbol] = source[SrcSymbol];
  row[HLotDiscovery::FillDate] = DateToText(StrToInt64(source[SrcDate]));
  row[HLotDiscovery::FillAction] = source[SrcAction];
  row[HLotDiscovery::FillQty] = source[SrcQty];
  row[HLotDiscovery::FillPrice] = source[SrcPrice];
  row[HLotDiscovery::FillCommission] = source[SrcCommission];
  row[HLotDiscovery::FillFees] = source[SrcFees];
  row[HLotDiscovery::FillAmount] = source[SrcTotal];
  return row;
}

double Slot(const TransRecord& rec, int slot) { return StrToDouble(rec.Get(slot)); }

std::string Plain(double value) { return FormatNumber(value, false, 6, true); }

}  // namespace

HLotDiscovery::HLotDiscovery() = default;

HLotDiscovery::~HLotDiscovery() { ClearGroups(); }

void HLotDiscovery::ClearGroups() { m_groups.clear(); }

const char* HLotDiscovery::RefusedWarning() {
  return "Some of the Lots were not converted as one or more of their participant fills were either Locked or "
         "Manually Grouped. Please review the results and take appropriate actions.";
}

// When a select fails partway, the groups of the accounts read before it stay in the list although
// the result is false.
bool HLotDiscovery::RunDiscovery(const std::vector<std::string>& acctIds) {
  ClearGroups();
  return platform::RunWithProgress(kFindingText, [&](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText(kFindingText);
    const bool ok = DiscoverLotsForAccount(acctIds);
    report.SetPercent(100);
    return ok;
  });
}

// anyConverted is only ever set to true on the way down, so the caller must start it as false.
bool HLotDiscovery::RunConversion(bool& anyConverted) {
  const bool ok = platform::RunWithProgress(kWorkingText, [&](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText(kWorkingText);
    const bool converted = ConvertFillsToLots(anyConverted);
    report.SetPercent(100);
    return converted;
  });
  // Shown once the job is over, on this (the user-interface) thread.
  if (m_bSomeRefused) ShowMessage(RefusalText(), platform::kMbIconWarning);
  return ok;
}

std::string HLotDiscovery::RefusalText() const {
  if (!m_bSomeRefused) return {};
  // The general warning is left out when made lots were the sole cause: with m_otherRefused false
  // and m_madeLotsLeft 2, the text is just the made-lots sentence.
  std::string text = m_otherRefused || m_madeLotsLeft == 0 ? RefusedWarning() : "";
  if (!text.empty() && !m_firstRefused.empty()) text += "\n\n" + m_firstRefused;
  if (m_madeLotsLeft > 0) text += (text.empty() ? "" : "\n\n") + MadeLotsLeftText(m_madeLotsLeft);
  return text;
}

std::string HLotDiscovery::RefusedFillText() const {
  if (m_refusedFill.empty()) return {};
  return "Trans. ID " + m_refusedFill + ": " + TransEditRefusalText(m_refusedFill, TransEditDeleteMessage(m_refusedCode));
}

bool HLotDiscovery::DiscoverLotsForAccount(const std::vector<std::string>& acctIds) {
  HTransDAO dao;
  for (const std::string& account : acctIds) {
    DBQueryResult rows;
    if (!dao.GetFillRows(account, rows)) return false;
    // A fill an event holds (a lot a merger or another corporate action
    // closed, a trade of an option event) cannot be merged or deleted: it is
    // not offered, rather than offered and then refused.
    std::vector<std::string> ids;
    for (const HRow& row : rows)
      if (row.size() >= SrcCellCount) ids.push_back(row[SrcId]);
    std::map<std::string, unsigned> holds;
    if (!ReadTradeHolds(ids, holds)) return false;
    std::set<std::string> held;
    for (const auto& [id, hold] : holds)
      if ((hold & kHoldsAgainstDeletion) != 0u) held.insert(id);
    // One call per account: the run starts afresh in each call, so fills of two accounts never
    // share a group.
    GroupFills(rows, held);
  }
  return true;
}

bool HLotDiscovery::WithinWindow(PackedTime start, PackedTime date, bool sameDay) const {
  const HDateTime from(start), to(date);
  // Negative when date lies before start, which passes the span test; the order of the rows by
  // trade date within a run keeps that from arising.
  const long long seconds = SecondsOf(to) - SecondsOf(from);
  if (seconds > static_cast<long long>(m_nTimeSpan)) return false;
  // With sameDay, 23:59:50 and 00:00:10 of the next day do not match although they are 20 seconds
  // apart.
  return !sameDay || from.GetDay() == to.GetDay();
}

// One pass over ordered rows, comparing each with the first fill of the current run and not with
// the one before it. With a span of 60, fills at seconds 0, 50 and 70 give a group of the first
// two, and the third starts a new run. Rows must stay unchanged during the loop, since first
// points into them.
void HLotDiscovery::GroupFills(DBQueryResult& rows, const std::set<std::string>& held) {
  const HRow* first = nullptr;  // the run's first row
  PackedTime start = 0;
  int group = -1;  // the run's group in the list, once it has one
  for (const HRow& row : rows) {
    // A skipped row does not end the run, so the fills on either side of a held one can still
    // join.
    if (row.size() < SrcCellCount || held.count(row[SrcId]) > 0) continue;
    const PackedTime date = StrToInt64(row[SrcDate]);
    // Symbol, action and price are compared as texts, exactly as the select returned them.
    const bool joins = first && row[SrcSymbol] == (*first)[SrcSymbol] && row[SrcAction] == (*first)[SrcAction] &&
                       row[SrcPrice] == (*first)[SrcPrice] && WithinWindow(start, date, true);
    if (!joins) {
      first = &row;
      start = date;
      group = -1;
      continue;
    }
    // The group is created when a second fill joins, and the first is added then. A fill without a
    // partner therefore never reaches the list.
    if (group < 0) {
      m_groups.emplace_back();
      group = static_cast<int>(m_groups.size()) - 1;
      m_groups[group].push_back(FillRow(*first));
    }
    m_groups[group].push_back(FillRow(row));
  }
}

// The lot's price is kept without comparing it to the fill's, so callers must pass fills of equal
// price, as those of one group are.
void HLotDiscovery::MergeFill(TransRecord& lot, const TransRecord& fill) const {
  const int summed[] = {TransColumnQty,     TransColumnCommission, TransColumnSecFee,  TransColumnMiscFee,
                        TransColumnFedTax,  TransColumnBaseAdj,    TransColumnExAssAdj};
  for (int slot : summed) {
    if (lot.Get(slot).empty() && fill.Get(slot).empty()) continue;  // both NULL: stays NULL
    lot.Set(slot, Plain(Slot(lot, slot) + Slot(fill, slot)));
  }
  // Read back from the lot after the loop, so these are already the merged sums: commissions of 1
  // and 0.5 count here as 1.5.
  const double fees = Slot(lot, TransColumnFedTax) + Slot(lot, TransColumnMiscFee) + Slot(lot, TransColumnSecFee) +
                      Slot(lot, TransColumnCommission);
  const double adjustments = Slot(lot, TransColumnBaseAdj) + Slot(lot, TransColumnExAssAdj);
  // The symbol's multiplier times the lot's currency rate (the first fill's),
  // as every other amount of the store is computed.
  const double multiplier = TransAmountMultiplier(lot.Get(TransColumnSymName), lot.Get(TransColumnFx));
  lot.Set(TransColumnTotal, Plain(CalcTransAmount(StrToInt(lot.Get(TransColumnAction)), Slot(lot, TransColumnQty),
                                                  Slot(lot, TransColumnUnitPrice), fees, adjustments, multiplier)));
}

// On false the lot may already hold some of the fills, so it must not be stored.
bool HLotDiscovery::LoadFillRecord(const std::vector<std::string>& fillIds, TransRecord& lot) {
  if (fillIds.empty()) return false;
  HTransDAO dao;
  // A read that succeeds but leaves the id empty counts as a missing transaction.
  if (!dao.GetTransaction(fillIds[0], lot) || lot.Get(TransColumnId).empty()) return false;
  for (size_t i = 1; i < fillIds.size(); ++i) {
    TransRecord fill;
    if (!dao.GetTransaction(fillIds[i], fill) || fill.Get(TransColumnId).empty()) return false;
    MergeFill(lot, fill);
  }
  return true;
}

bool HLotDiscovery::ApplyLotToFills(const std::vector<std::string>& fillIds, TransRecord& lot) {
  // Cleared before loading, so that a failed read does not leave the previous call's fill to be
  // named in the warning.
  m_refusedFill.clear();
  if (!LoadFillRecord(fillIds, lot)) return false;
  // Every fill is asked before anything is written: a lot a corporate action
  // made is neither merged into another nor deleted (the action keeps it),
  // and each one is counted for the warning, also when something else holds
  // it too (a lock, a later action that closed it).
  int made = 0;
  bool refused = false, other = false;
  for (const std::string& id : fillIds) {
    const int code = TransEditGuard::GetRestriction(id);
    if (code == 0) continue;
    refused = true;
    bool isMade = code == kTransEditMadeByAction;
    // When the lookup itself fails, the fill counts as held by something else, and so is named and
    // not counted as a made lot.
    if (!isMade && !IsMadeByAction(id, isMade)) isMade = false;
    if (isMade) {
      ++made;
      continue;
    }
    other = true;
    if (m_refusedFill.empty()) {
      m_refusedFill = id;
      m_refusedCode = code;
    }
  }
  if (refused) {
    m_madeLotsLeft += made;
    if (other) m_otherRefused = true;
    return false;
  }
  Database* db = Database::Instance();
  if (!db || !db->BeginTransaction()) return false;
  HTransDAO dao;
  // The first fill is rewritten with the merged values before the others are deleted; both steps
  // share the transaction, so quantities are never stored twice or lost.
  if (!dao.ModifyTransaction(lot)) {
    db->EndTransaction(2);
    return false;
  }
  std::string others;
  for (size_t i = 1; i < fillIds.size(); ++i) {
    // Asked again inside the transaction, so a restriction that has appeared since the first round
    // still stops the merge.
    if (TransEditGuard::GetRestriction(fillIds[i]) != 0) {
      db->EndTransaction(2);  // the rewrite of the first fill is undone
      return false;
    }
    if (!others.empty()) others += ",";
    others += fillIds[i];
  }
  if (!others.empty() && !dao.DeleteTransactions(others, false)) {
    db->EndTransaction(2);
    return false;
  }
  if (!db->EndTransaction(1)) return false;
  // Sent only once the transaction has ended successfully, so no listener is told of a change that
  // was undone.
  NotifyRecordChanged(lot.Get(TransColumnSymName));
  return true;
}

bool HLotDiscovery::ConvertFillsToLots(bool& anyConverted) {
  // The refusal state is reset here and then adds up over all groups, as ApplyLotToFills increases
  // m_madeLotsLeft and does not reset it.
  m_bSomeRefused = false;
  m_otherRefused = false;
  m_madeLotsLeft = 0;
  m_firstRefused.clear();
  size_t index = 0;
  while (index < m_groups.size()) {
    const HTable& group = m_groups[index];
    std::vector<std::string> selected;
    for (const HRow& row : group)
      if (row.size() == FillCellCount && row[FillSelected] == "1") selected.push_back(row[FillId]);
    // A single ticked fill has nothing to merge with: it stays ticked and does not count as
    // refused.
    if (selected.size() > 1) {
      TransRecord lot;
      const int madeBefore = m_madeLotsLeft;
      const bool otherBefore = m_otherRefused;
      if (ApplyLotToFills(selected, lot)) {
        anyConverted = true;
        // Worked out before the update, which may erase the group that the reference points to.
        const bool whole = selected.size() == group.size();
        UpdateGroupAfterConvert(whole, lot, static_cast<int>(index));
        if (whole) continue;  // the next group has moved into this index
      } else {
        m_bSomeRefused = true;
        if (m_firstRefused.empty()) m_firstRefused = RefusedFillText();
        // A failed step (not a protection) counts as any other refusal.
        if (m_madeLotsLeft == madeBefore && !otherBefore) m_otherRefused = true;
      }
    }
    ++index;
  }
  return true;
}

void HLotDiscovery::UpdateGroupAfterConvert(bool wholeGroup, const TransRecord& lot, int groupIndex) {
  if (groupIndex < 0 || static_cast<size_t>(groupIndex) >= m_groups.size()) return;
  if (wholeGroup) {
    m_groups.erase(m_groups.begin() + groupIndex);
    return;
  }
  std::vector<HRow>& rows = m_groups[static_cast<size_t>(groupIndex)].m_Rows;
  bool first = true;
  for (auto it = rows.begin(); it != rows.end();) {
    HRow& row = *it;
    // The same test as in ConvertFillsToLots, so exactly the rows that were merged are touched
    // here.
    if (row.size() != FillCellCount || row[FillSelected] != "1") {
      ++it;
      continue;
    }
    // The first selected row is also the first id passed to the merge, whose transaction survives,
    // so its displayed id remains right.
    if (!first) {
      it = rows.erase(it);
      continue;
    }
    first = false;
    // Unticked so that another conversion does not take the lot again unless the user selects it.
    row[FillSelected] = "0";
    row[FillQty] = Plain(Slot(lot, TransColumnQty));
    row[FillCommission] = FormatAmount(Slot(lot, TransColumnCommission), 6, false);
    row[FillFees] = FormatAmount(
        Slot(lot, TransColumnSecFee) + Slot(lot, TransColumnMiscFee) + Slot(lot, TransColumnFedTax), 6, false);
    row[FillAmount] = FormatAmount(Slot(lot, TransColumnTotal), 6, false);
    ++it;
  }
}
