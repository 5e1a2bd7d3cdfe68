#include "model/transactions/HDuplicateFinder.h"

#include <algorithm>
#include <cstdlib>

#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TradeHolds.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransStoreSql.h"
#include "screens/ChangeNotification.h"

namespace {

// Cells of a candidate row (HTransDAO::GetDuplicateCandidates).
enum CandidateCell {
  CandId = 0,
  CandAction = 1,
  CandPos = 2,
  CandType = 3,
  CandQty = 4,
  CandPrice = 5,
  CandDate = 6,
  CandCommission = 7,
  CandAmount = 8,
  CandDup = 9,
  CandCellCount = 10,
  // Only in the rows of a whole account:
  CandSymbol = 10,
  CandRef = 11,
  AccountCellCount = 12,
};

long long IdOf(const HRow& row) { return std::strtoll(row[CandId].c_str(), nullptr, 10); }

// The trade date of a candidate to the hour. Trades are compared by date and
// hour: the sequencing moves the time of trades imported without one by
// minutes, so a repeated trade stored that way keeps its hour only.
long long HourOf(const HRow& row) {
  const HDateTime when(static_cast<PackedTime>(StrToInt64(row[CandDate])));
  return ((static_cast<long long>(when.GetYear()) * 100 + when.GetMonth()) * 100 + when.GetDay()) * 100 +
         when.GetHour();
}

// The day of a candidate and its second within the day.
std::pair<long long, int> SecondOf(const HRow& row) {
  const HDateTime when(static_cast<PackedTime>(StrToInt64(row[CandDate])));
  return {(static_cast<long long>(when.GetYear()) * 100 + when.GetMonth()) * 100 + when.GetDay(),
          (when.GetHour() * 60 + when.GetMinute()) * 60 + when.GetSecond()};
}

// An import moves a trade that meets a stored one of its account, symbol and
// position (open or close) at the same second to one second after the latest
// of them that day, so a repeat stored that way follows its original in a run
// of trades of that position one second apart, which may cross the hour
// (10:59:59 and 11:00:00). The runs of the rows (ordered by trade date): for
// each row the index of the first row of its run and the last second of the
// run.
struct SecondRuns {
  std::vector<size_t> runOf;
  std::map<size_t, std::pair<long long, int>> runEnd;
};
SecondRuns RunsOf(const std::vector<const HRow*>& rows) {
  SecondRuns runs;
  runs.runOf.resize(rows.size());
  // The last row of each position so far.
  std::map<std::string, size_t> last;
  for (size_t i = 0; i < rows.size(); ++i) {
    const HRow& row = *rows[i];
    runs.runOf[i] = i;
    if (row.size() < CandCellCount) continue;
    const auto at = SecondOf(row);
    auto before = last.find(row[CandPos]);
    if (before != last.end()) {
      const auto then = SecondOf(*rows[before->second]);
      if (then.first == at.first && (at.second == then.second || at.second == then.second + 1))
        runs.runOf[i] = runs.runOf[before->second];
    }
    last[row[CandPos]] = i;
    auto& end = runs.runEnd[runs.runOf[i]];
    end = std::max(end, at);
  }
  return runs;
}

// Equal in action, position, type, quantity and price, as texts.
bool SameTrade(const HRow& a, const HRow& b) {
  for (int cell = CandAction; cell <= CandPrice; ++cell)
    if (a[cell] != b[cell]) return false;
  return true;
}

HRow ResultRow(const HRow& candidate, const std::string& symbol, bool reference) {
  HRow row(HDuplicateFinder::ResultCellCount);
  row[HDuplicateFinder::ResultId] = candidate[CandId];
  if (reference) {
    row[HDuplicateFinder::ResultIgnore] = "2";
    row[HDuplicateFinder::ResultDelete] = "2";
    row[HDuplicateFinder::ResultClear] = "2";
    row[HDuplicateFinder::ResultDescription] = "Reference";
  } else {
    row[HDuplicateFinder::ResultIgnore] = StrToInt(candidate[CandDup]) == 2 ? "1" : "0";
    row[HDuplicateFinder::ResultDelete] = "0";
    row[HDuplicateFinder::ResultClear] = "0";
    row[HDuplicateFinder::ResultDescription] = "Duplicate";
  }
  row[HDuplicateFinder::ResultDate] = DateToText(StrToInt64(candidate[CandDate]));
  row[HDuplicateFinder::ResultAction] = candidate[CandAction];
  row[HDuplicateFinder::ResultQuantity] = candidate[CandQty];
  row[HDuplicateFinder::ResultSymbol] = symbol;
  row[HDuplicateFinder::ResultPrice] = ReformatAmountText(candidate[CandPrice], g_nScreensPrecision, false);
  row[HDuplicateFinder::ResultCommission] = ReformatAmountText(candidate[CandCommission], g_nScreensPrecision, false);
  row[HDuplicateFinder::ResultAmount] = ReformatAmountText(candidate[CandAmount], g_nScreensPrecision, false);
  return row;
}

}  // namespace

HDuplicateFinder::HDuplicateFinder() = default;

HDuplicateFinder::~HDuplicateFinder() = default;

bool HDuplicateFinder::Scan(HTable& table, const std::vector<std::string>& acctIds, bool ignoreFlag, bool& found,
                            bool& changed) {
  m_bFound = found;
  m_bChanged = changed;
  // What an earlier scan listed is not in this table.
  m_referenceRows.clear();
  m_recorded.clear();
  bool ok = true;
  HTransDAO dao;
  Database* db = Database::Instance();
  for (const std::string& account : acctIds) {
    std::map<std::string, int> codes;
    m_accountCodes = TransEditGuard::GetAccountRestrictions(account, codes) ? &codes : nullptr;
    // The account is read once, and only the marks that change are written,
    // in one transaction: one commit instead of one per statement, and no
    // reader sees the account half marked. The scan waits for no other
    // thread meanwhile.
    const bool inTransaction = db && db->BeginTransaction();
    m_batchMarks = true;
    m_pendingMarks.clear();
    DBQueryResult rows;
    bool accountOk = dao.GetAccountDuplicateRows(account, ignoreFlag, rows);
    if (accountOk) {
      if (HSelectionManager* selection = HSelectionManager::Get()) selection->MarkAccountChanged(StrToInt(account));
      std::vector<const HRow*> symbolRows;
      for (int i = 0; i <= rows.size(); ++i) {
        const HRow* row = i < rows.size() && rows[i].size() >= AccountCellCount ? &rows[i] : nullptr;
        if (!symbolRows.empty() && (!row || (*row)[CandSymbol] != (*symbolRows.front())[CandSymbol])) {
          if (!PairRows(table, account, (*symbolRows.front())[CandSymbol], symbolRows)) accountOk = false;
          symbolRows.clear();
        }
        if (row) symbolRows.push_back(row);
      }
      if (!WriteAccountMarks(rows)) accountOk = false;
    }
    m_batchMarks = false;
    m_pendingMarks.clear();
    m_accountCodes = nullptr;
    if (inTransaction && !db->EndTransaction(accountOk ? 1 : 2)) accountOk = false;
    if (!accountOk) ok = false;
  }
  found = m_bFound;
  changed = m_bChanged;
  return ok;
}

bool HDuplicateFinder::ScanSymbol(HTable& table, const std::string& acctId, const std::string& symbol,
                                  const bool& ignoreFlag) {
  HTransDAO dao;
  DBQueryResult rows;
  if (!dao.GetDuplicateCandidates(acctId, symbol, ignoreFlag, rows)) return false;
  if (HSelectionManager* selection = HSelectionManager::Get()) selection->MarkAccountChanged(StrToInt(acctId));
  std::vector<const HRow*> symbolRows;
  for (const HRow& row : rows) symbolRows.push_back(&row);
  return PairRows(table, acctId, symbol, symbolRows);
}

bool HDuplicateFinder::PairRows(HTable& table, const std::string& acctId, const std::string& symbol,
                                const std::vector<const HRow*>& rows) {
  if (rows.size() < 2) return true;
  // Protected transactions are never a reference nor a duplicate, except a
  // lot that a corporate action closed and nothing else holds: its repeat is
  // listed, with the action that must be undone before it can go, and not
  // marked.
  std::map<std::string, int> symbolCodes;
  if (!m_accountCodes) {
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (const HRow* row : rows)
      if (row->size() >= CandCellCount) ids.push_back((*row)[CandId]);
    TransEditGuard::GetRestrictions(ids, symbolCodes);
  }
  const std::map<std::string, int>& codes = m_accountCodes ? *m_accountCodes : symbolCodes;
  auto codeOf = [&codes](const HRow& row) {
    auto code = codes.find(row[CandId]);
    return code == codes.end() ? 0 : code->second;
  };
  // A code an action's pair or lock gives (the stored groups tell the
  // action's lock first).
  auto mayBeActionHeld = [](int code) { return code == 1 || code == 8; };
  const SecondRuns runs = RunsOf(rows);
  std::vector<size_t> kept;
  kept.reserve(rows.size());
  std::vector<size_t> maybeHeld;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i]->size() < CandCellCount) continue;
    const int code = codeOf(*rows[i]);
    if (code == 0 || mayBeActionHeld(code)) kept.push_back(i);
    if (mayBeActionHeld(code)) maybeHeld.push_back(i);
  }
  // What holds those that have a twin of the same day (read only for them).
  std::set<std::string> actionHeld;
  if (!maybeHeld.empty()) {
    auto twinKey = [](const HRow& row) {
      std::string key = std::to_string(SecondOf(row).first);
      for (int cell = CandAction; cell <= CandPrice; ++cell) key += '\t' + row[cell];
      return key;
    };
    std::map<std::string, int> sameDay;
    for (size_t k : kept) ++sameDay[twinKey(*rows[k])];
    std::vector<std::string> ids;
    for (size_t i : maybeHeld)
      if (sameDay[twinKey(*rows[i])] > 1) ids.push_back((*rows[i])[CandId]);
    std::map<std::string, TradeHolding> holdings;
    if (!ids.empty() && ReadTradeHoldings(ids, holdings)) {
      // Only a lot the user brought in that an action closed: the trades an
      // action generated (its closing trades, its lots) are its own.
      for (const auto& [id, holding] : holdings)
        if (holding.holds == kHoldActionOrigin) actionHeld.insert(id);
    }
  }
  auto usable = [&](const HRow& row) { return codeOf(row) == 0 || actionHeld.count(row[CandId]) != 0; };

  bool ok = true;
  for (size_t i = 0; i < kept.size(); ++i) {
    const HRow& a = *rows[kept[i]];
    if (m_recorded.count(IdOf(a)) || !usable(a)) continue;
    // The rows come by trade date: those of A's hour follow it, and those of
    // its run of seconds.
    const long long hour = HourOf(a);
    const size_t run = runs.runOf[kept[i]];
    const auto runEnd = runs.runEnd.at(run);
    for (size_t j = i + 1; j < kept.size(); ++j) {
      const HRow& b = *rows[kept[j]];
      const bool sameHour = HourOf(b) == hour;
      const bool sameRun = runs.runOf[kept[j]] == run;
      if (!sameHour && !sameRun) {
        if (SecondOf(b) > runEnd) break;
        continue;
      }
      if (m_recorded.count(IdOf(b)) || !usable(b) || !SameTrade(a, b)) continue;
      if (codeOf(b) != 0) {
        if (!RecordHeldPair(table, a, b, symbol)) ok = false;
      } else if (!RecordPair(table, a, b, acctId, symbol)) {
        ok = false;
      }
    }
  }
  return ok;
}

bool HDuplicateFinder::RecordHeldPair(HTable& table, const HRow& reference, const HRow& duplicate,
                                      const std::string& symbol) {
  if (reference.size() < CandCellCount || duplicate.size() < CandCellCount) return false;
  const long long refKey = IdOf(reference);
  if (!m_referenceRows.count(refKey)) {
    m_referenceRows[refKey] = table.size();
    table.push_back(ResultRow(reference, symbol, true));
  }
  HRow row = ResultRow(duplicate, symbol, false);
  row[ResultIgnore] = "2";
  row[ResultDelete] = "2";
  row[ResultClear] = "2";
  std::string action = HoldingActionName(duplicate[CandId]);
  if (action.empty()) action = "a corporate action";
  row.resize(ResultCellCount + 1);
  row[ResultHeldBy] = action;
  table.push_back(std::move(row));
  m_recorded.insert(IdOf(duplicate));
  m_bFound = true;
  return true;
}

bool HDuplicateFinder::WriteAccountMarks(const DBQueryResult& rows) {
  // The stored state and reference of every marked row.
  std::map<std::string, std::pair<int, std::string>> stored;
  for (const HRow& row : rows)
    if (row.size() >= AccountCellCount && StrToInt(row[CandDup]) != 0)
      stored[row[CandId]] = {StrToInt(row[CandDup]), row[CandRef]};

  constexpr size_t kPerStatement = 500;
  HTransDAO dao;
  bool ok = true;
  // Marks: a duplicate kept earlier (state 2) keeps its state and takes the
  // reference; any other becomes state 1.
  std::vector<std::pair<std::string, std::string>> marks;
  std::set<std::string> recorded;
  for (const auto& mark : m_pendingMarks) {
    recorded.insert(mark.first);
    auto it = stored.find(mark.first);
    if (it != stored.end() && it->second.first == 1 && it->second.second == mark.second) continue;
    marks.push_back(mark);
  }
  for (size_t first = 0; first < marks.size(); first += kPerStatement) {
    const size_t last = std::min(marks.size(), first + kPerStatement);
    std::string cases, ids;
    for (size_t i = first; i < last; ++i) {
      cases += " WHEN " + marks[i].first + " THEN " + marks[i].second;
      ids += (i == first ? "" : ",") + marks[i].first;
    }
    if (!dao.UpdateWhere("trans_ref_id = CASE trans_id" + cases + " END, trans_dup = IF(trans_dup = 0, 1, trans_dup)",
                         "trans_id IN ( " + ids + " )"))
      ok = false;
  }
  // Marks of state 1 that no longer hold.
  std::vector<std::string> cleared;
  for (const auto& [id, mark] : stored) {
    std::string number;
    if (mark.first == 1 && !recorded.count(id) && transsql::WholeNumber(id, number)) cleared.push_back(number);
  }
  for (size_t first = 0; first < cleared.size(); first += kPerStatement) {
    const size_t last = std::min(cleared.size(), first + kPerStatement);
    std::string ids;
    for (size_t i = first; i < last; ++i) ids += (i == first ? "" : ",") + cleared[i];
    if (!dao.UpdateWhere("trans_dup = 0, trans_ref_id = NULL", "trans_id IN ( " + ids + " )")) ok = false;
  }
  m_pendingMarks.clear();
  return ok;
}

bool HDuplicateFinder::RecordPair(HTable& table, const HRow& reference, const HRow& duplicate,
                                  const std::string& /*acctId*/, const std::string& symbol) {
  if (reference.size() < CandCellCount || duplicate.size() < CandCellCount) return false;
  std::string referenceId, duplicateId;
  if (!transsql::WholeNumber(reference[CandId], referenceId) ||
      !transsql::WholeNumber(duplicate[CandId], duplicateId))
    return false;
  const long long refKey = IdOf(reference);
  if (!m_referenceRows.count(refKey)) {
    m_referenceRows[refKey] = table.size();
    table.push_back(ResultRow(reference, symbol, true));
  }
  table.push_back(ResultRow(duplicate, symbol, false));
  m_recorded.insert(IdOf(duplicate));
  m_bFound = true;
  m_bChanged = true;

  if (m_batchMarks) {
    m_pendingMarks.emplace_back(duplicateId, referenceId);
    return true;
  }
  std::string set = "trans_ref_id = " + referenceId;
  // A duplicate kept earlier stays kept.
  if (StrToInt(duplicate[CandDup]) == 0) set += ", trans_dup = 1";
  HTransDAO dao;
  return dao.UpdateWhere(set, "trans_id = " + duplicateId);
}

bool HDuplicateFinder::Apply(int choice, const std::string& transId, const std::string& symbol) {
  return ApplyChoice(choice, transId, symbol) == Outcome::kApplied;
}

HDuplicateFinder::Outcome HDuplicateFinder::ApplyChoice(int choice, const std::string& transId,
                                                        const std::string& symbol) {
  if (Database* db = Database::Instance()) db->SetErrorCode(0);
  std::string id;
  if (!transsql::WholeNumber(transId, id)) return Outcome::kFailed;
  HTransDAO dao;
  const std::string where = "trans_id = " + id;
  auto ran = [](bool ok) { return ok ? Outcome::kApplied : Outcome::kFailed; };
  switch (choice) {
    case ChoiceIgnore:
      return ran(dao.UpdateWhere("trans_dup = 2", where));
    case ChoiceDelete:
      if (!TransEditGuard::CanDelete(id)) return Outcome::kProtected;
      if (!dao.DeleteTransactions(id, false)) return Outcome::kFailed;
      NotifyRecordChanged(symbol);
      return Outcome::kApplied;
    case ChoiceClear:
      if (!dao.UpdateWhere("trans_dup = 0, trans_ref_id = NULL", where)) return Outcome::kFailed;
      NotifyRecordChanged(symbol);
      return Outcome::kApplied;
    case ChoiceMark:
      return ran(dao.UpdateWhere("trans_dup = 1", where));
    default:
      return Outcome::kFailed;
  }
}
