/*
 * Finds the closing transactions that precede the first opening of their symbol in an account,
 * keeps them in memory and repairs them on request. FindInvalid reads the pending accounts and
 * fills two maps that must stay in step: m_accounts holds the ids by account and symbol, and
 * m_records holds the row kept for each id. FixWithProgress turns a selector into accounts and
 * runs Fix, which writes through HTransDAO, drops the lists of those accounts and marks them
 * pending again. What is still invalid after a repair therefore shows only after another pass.
 */
#include "model/transactions/InvalidTransFinder.h"

#include <set>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RunningPosition.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "model/transactions/WriteRefusal.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"

namespace {

InvalidTransFinder* g_pInvalidTransFinder = nullptr;

const char* const kCacheName = "InvalidTransFinder";
const char* const kFindingText = "Finding Invalid Transactions...";
const char* const kFixingText = "Fixing Invalid Transactions...";
const char* const kUnconfirmedNote = "Unconfirmed.  Added during Baseline Review.";

// Cells of a row of HTransDAO::GetInvalidCheckRows.
enum SourceCell {
  SrcId = 0,
  SrcDate = 1,
  SrcAction = 2,
  SrcQty = 3,
  SrcSymbol = 4,
  SrcPrice = 5,
  SrcCommission = 6,
  SrcFees = 7,
  SrcTotal = 8,
  SrcAdjustments = 9,
  SrcAcctId = 10,
  // One past the last index, so FindInvalid can use it as the least width of a row before reading
  // cells by these numbers.
  SrcCellCount = 11,
};

// The kept record of a candidate row.
std::unique_ptr<TransRecord> RecordFromRow(const HRow& row, int action) {
  auto rec = std::make_unique<TransRecord>();
  rec->Set(TransColumnId, row[SrcId]);
  // Position and type are derived from the action number that the pass resolved, not read from the
  // row, so the record agrees with the test that listed it.
  rec->Set(TransColumnAction, std::to_string(action));
  rec->Set(TransColumnPos, std::to_string(TransPosOfAction(action)));
  rec->Set(TransColumnType, std::to_string(TransTypeOfAction(action)));
  rec->Set(TransColumnQty, row[SrcQty]);
  rec->Set(TransColumnUnitPrice, row[SrcPrice]);
  rec->Set(TransColumnCommission, row[SrcCommission]);
  rec->Set(TransColumnDtTrade, DateTimeToString(StrToInt64(row[SrcDate])));
  rec->Set(TransColumnSecFee, row[SrcFees]);
  rec->Set(TransColumnTotal, row[SrcTotal]);
  rec->Set(TransColumnBaseAdj, row[SrcAdjustments]);
  rec->Set(TransColumnAcctId, row[SrcAcctId]);
  rec->Set(TransColumnSymName, row[SrcSymbol]);
  return rec;
}

// The opening actions for a reminder that no security-type rule pairs.
int ReminderOpening(int action) {
  // An assignment closes a short position, so its reminder pairs with a sale to open; exercise and
  // expiry close a long one and pair with a buy. The -1 tells AddUnconfirmed that there is no
  // fallback either.
  switch (action) {
    case TransActionPutAssignRemind:
      return TransActionSalePutToOpen;
    case TransActionCallAssignRemind:
      return TransActionSaleCallToOpen;
    case TransActionPutExerciseRemind:
    case TransActionPutExpireRemind:
      return TransActionBuyPut;
    case TransActionCallExerciseRemind:
    case TransActionCallExpireRemind:
      return TransActionBuyCall;
    default:
      return -1;
  }
}

// Relies on the order of the enumeration: the option types must stay together between these two
// values.
bool IsOptionType(int securityType) { return securityType >= SecurityTypeCall && securityType <= SecurityTypePutIndexOption; }

}  // namespace

InvalidTransFinder* InvalidTransFinder::Instance(bool run) {
  if (!g_pInvalidTransFinder) {
    g_pInvalidTransFinder = new InvalidTransFinder();
    HAccountCacheHooks hooks;
    // Destroy does not take the hooks back, so they can be called when no finder exists. That is
    // why this one tests the global pointer instead of capturing the finder.
    hooks.m_RemoveAccount = [](int acctId) {
      if (g_pInvalidTransFinder) g_pInvalidTransFinder->RemoveAccount(acctId);
    };
    hooks.m_Destroy = [] { InvalidTransFinder::Destroy(); };
    HSelectionManager::RegisterAccountCache(kCacheName, std::move(hooks));
  }
  if (run) g_pInvalidTransFinder->RunWithProgress();
  return g_pInvalidTransFinder;
}

InvalidTransFinder* InvalidTransFinder::Get() { return g_pInvalidTransFinder; }

void InvalidTransFinder::Destroy() {
  // Pointers obtained from Instance, Get or GetRecord dangle after this. Clearing the global lets
  // the next Instance call create a new, empty finder.
  delete g_pInvalidTransFinder;
  g_pInvalidTransFinder = nullptr;
}

InvalidTransFinder::InvalidTransFinder() : m_db(Database::Instance()) {}

InvalidTransFinder::~InvalidTransFinder() = default;

std::string InvalidTransFinder::ExpiredWarning() {
  return std::string(
             "As a result of operation, Some newly created transaction(s) crossed the expiration date limit for the "
             "security.") +
         "\n" + "Such transactions are skipped and may result into any remaining Invalid Transaction(s).";
}

void InvalidTransFinder::RunWithProgress() {
  platform::RunWithProgress(kFindingText, [this](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText(kFindingText);
    FindInvalid();
    report.SetPercent(100);
    return true;
  });
}

void InvalidTransFinder::FindInvalid() {
  HSelectionManager* selection = HSelectionManager::Instance();
  std::vector<std::string> pending;
  selection->GetInvalidCheckPendingAccounts(pending);
  // The old lists go first, so that a symbol that has become valid since the last pass does not
  // linger. An account whose select then fails is left without lists until a later pass succeeds.
  RemoveAccounts(pending);

  HTransDAO dao;
  ActionTextCache actions;
  for (const std::string& account : pending) {
    DBQueryResult rows;
    // A failed select or an account without rows: no lists, still pending.
    if (!dao.GetInvalidCheckRows(account, rows) || rows.size() == 0) continue;
    const int acctId = StrToInt(account);
    // This creates the account's entry even if nothing turns out to be invalid; the check after
    // the loop over the rows removes it again when it stays empty.
    SymbolLists& symbols = m_accounts[acctId];
    std::set<std::string> seen;
    std::string current;
    std::vector<PackedTime> dates;  // the trade dates of the current list
    for (const HRow& row : rows) {
      if (row.size() < SrcCellCount) continue;
      const std::string& symbol = row[SrcSymbol];
      // The pass needs the rows of a symbol together and in order of time: a symbol met again
      // after another one, with no opening seen yet, would have its list cleared and started anew.
      if (symbol != current) {
        // Every row after a symbol's first opening is skipped.
        if (seen.count(symbol)) continue;
        current = symbol;
        symbols[symbol].clear();
        dates.clear();
      }
      const int id = StrToInt(row[SrcId]);
      const int action = actions.ValueOf(row[SrcAction]);
      const PackedTime date = StrToInt64(row[SrcDate]);
      // Any position other than TransPosClose counts as an opening below. The dates vector grows
      // in step with the symbol's list, so that the same index gives the id and its time.
      if (TransPosOfAction(action) == TransPosClose) {
        symbols[symbol].push_back(id);
        dates.push_back(date);
        m_records[id] = RecordFromRow(row, action);
        continue;
      }
      // The symbol's first opening: closings at exactly its time are valid.
      seen.insert(symbol);
      auto it = symbols.find(symbol);
      if (it != symbols.end()) {
        // Closings at times 10, 20 and 20 followed by an opening at 20 leave only the first one
        // listed. A symbol that starts with its opening has the empty list made above, so its
        // entry is erased here.
        std::vector<int> kept;
        for (size_t i = 0; i < it->second.size(); ++i) {
          if (dates[i] == date)
            m_records.erase(it->second[i]);
          else
            kept.push_back(it->second[i]);
        }
        if (kept.empty())
          symbols.erase(it);
        else
          it->second = std::move(kept);
      }
      // Forgetting the current symbol sends its next row through the seen test above; otherwise
      // later, valid closings would be added to the list.
      current.clear();
      dates.clear();
    }
    if (symbols.empty()) m_accounts.erase(acctId);
    // Reached only when rows were read, so the flag is cleared for examined accounts alone,
    // whether or not they had invalid transactions.
    selection->SetInvalidCheckPending(acctId, false);
  }
}

std::vector<int> InvalidTransFinder::AccountsOf(int acctSelector) {
  // The current client's accounts, with their tax flags.
  std::map<int, std::string> client;
  for (const HRow& row : HSelectionManager::Instance()->GetAccountList()) {
    if (row.size() <= HSelectionManager::ColAcctTax) continue;
    client[StrToInt(row[HSelectionManager::ColAcctId])] = row[HSelectionManager::ColAcctTax];
  }
  std::vector<int> accounts;
  for (const auto& [acctId, symbols] : m_accounts) {
    if (symbols.empty()) continue;
    auto it = client.find(acctId);
    // Applies to a plain id as well: an account outside the current client's list is never
    // returned, even when it is named directly.
    if (it == client.end()) continue;
    // The tax flag is compared as text. An account whose flag is neither "1" nor "0" is reached by
    // its own id or by a selector such as -1, but not by -2 or -3.
    if (acctSelector >= 0) {
      if (acctId == acctSelector) accounts.push_back(acctId);
    } else if (acctSelector == -2) {
      if (it->second == "1") accounts.push_back(acctId);
    } else if (acctSelector == -3) {
      if (it->second == "0") accounts.push_back(acctId);
    } else {
      accounts.push_back(acctId);
    }
  }
  return accounts;
}

bool InvalidTransFinder::Contains(int acctId) {
  // A plain id is looked up without the client check that AccountsOf makes, so lists kept for
  // another client's account are still found this way. CollectIds treats a plain id alike.
  if (acctId >= 0) {
    auto it = m_accounts.find(acctId);
    return it != m_accounts.end() && !it->second.empty();
  }
  return !AccountsOf(acctId).empty();
}

void InvalidTransFinder::CollectIds(int acctId, std::vector<int>& out) {
  std::vector<int> accounts;
  if (acctId >= 0)
    accounts.push_back(acctId);
  else
    accounts = AccountsOf(acctId);
  for (int account : accounts) {
    auto it = m_accounts.find(account);
    if (it == m_accounts.end()) continue;
    for (const auto& [symbol, ids] : it->second) out.insert(out.end(), ids.begin(), ids.end());
  }
}

void InvalidTransFinder::GetInvalidIds(int acctId, std::vector<std::string>& out) {
  std::vector<int> ids;
  CollectIds(acctId, ids);
  for (int id : ids) out.push_back(std::to_string(id));
}

void InvalidTransFinder::GetRecord(int transId, TransRecord*& out) {
  auto it = m_records.find(transId);
  // The finder keeps ownership: the pointer is good only until the record is removed, by a
  // removal, a repair, a new pass over its account or Destroy.
  out = it == m_records.end() ? nullptr : it->second.get();
}

bool InvalidTransFinder::RemoveTransaction(int transId) {
  auto record = m_records.find(transId);
  if (record == m_records.end()) return false;
  // The record's own account and symbol lead to its list. If a caller changes either through
  // GetRecord, the id is no longer found there and the removal returns false.
  const int acctId = StrToInt(record->second->Get(TransColumnAcctId));
  const std::string symbol = record->second->Get(TransColumnSymName);
  auto account = m_accounts.find(acctId);
  if (account == m_accounts.end()) return false;
  auto list = account->second.find(symbol);
  if (list == account->second.end()) return false;
  std::vector<int>& ids = list->second;
  for (auto it = ids.begin(); it != ids.end(); ++it) {
    if (*it != transId) continue;
    ids.erase(it);
    // Erasing the list invalidates both ids and the loop's iterator, so the function must return
    // from here and not go on looping.
    if (ids.empty()) account->second.erase(list);
    if (account->second.empty()) m_accounts.erase(account);
    m_records.erase(record);
    return true;
  }
  return false;
}

void InvalidTransFinder::RemoveAccount(int acctId) {
  auto account = m_accounts.find(acctId);
  if (account == m_accounts.end()) return;
  // The records go before the lists, because the lists are what tells which ids belong to the
  // account.
  for (const auto& [symbol, ids] : account->second)
    for (int id : ids) m_records.erase(id);
  m_accounts.erase(account);
}

void InvalidTransFinder::RemoveAccounts(const std::vector<std::string>& acctIds) {
  for (const std::string& id : acctIds) RemoveAccount(StrToInt(id));
}

void InvalidTransFinder::Reset() {
  m_accounts.clear();
  m_records.clear();
  // Accounts that are not pending at this point stay without lists until something marks them
  // pending and another pass runs.
  FindInvalid();
}

bool InvalidTransFinder::FlipTransaction(int transId) {
  std::string why;
  return Flip(transId, why);
}

bool InvalidTransFinder::Flip(int transId, std::string& why) {
  why.clear();
  auto record = m_records.find(transId);
  // An unlisted id returns false with an empty reason; Fix puts a general text in its place.
  if (record == m_records.end()) return false;
  const std::string id = std::to_string(transId);
  if (IsRepairProtected(id)) {
    why = RepairProtectionText(id);
    return false;
  }
  const int action = StrToInt(record->second->Get(TransColumnAction));
  HTransDAO dao;
  // Clears what an earlier statement may have left, so that a code found after the write belongs
  // to this write.
  if (Database* db = Database::Instance()) db->SetErrorCode(0);
  // The kept record is not updated. A second call before a new pass starts from the same old
  // action and stores the same result, rather than flipping the transaction back.
  if (dao.SetActionTypePos(id, FlipActionDirection(action))) return true;
  why = WriteRefusalText(dao);
  return false;
}

namespace {

// A trade as a refusal names it: "Buy 100 CS on 02/28/2012".
std::string TradeWords(const TransRecord& rec) {
  std::string action;
  GetEnumFriendlyString(action, "TransAction", StrToInt(rec.Get(TransColumnAction)));
  const std::string& date = rec.Get(TransColumnDtTrade);
  // Two forms of date arrive here: kept records hold the text from DateTimeToString, while
  // openings built by AddUnconfirmed hold a packed number. A slash marks the text, whose first ten
  // characters are the day, as in "02/28/2012".
  const bool packed = !date.empty() && date.find('/') == std::string::npos;
  return action + " " + FormatNumber(StrToDouble(rec.Get(TransColumnQty)), false, 6, true) + " " +
         rec.Get(TransColumnSymName) + " on " + (packed ? DateToText(StrToInt64(date)) : date.substr(0, 10));
}

}  // namespace

void InvalidTransFinder::AddUnconfirmed(TransRecord& out, int transId) {
  auto record = m_records.find(transId);
  if (record == m_records.end()) return;
  const TransRecord& r = *record->second;
  const std::string& symbol = r.Get(TransColumnSymName);
  const int action = StrToInt(r.Get(TransColumnAction));

  std::set<int> openings;
  GetPairingActions(action, HSymbolCache::Instance()->GetSymbolType(symbol), openings);
  // The reminder table is asked only when the rules for the security type give no opening, so
  // those rules take precedence.
  if (openings.empty() && ReminderOpening(action) >= 0) openings.insert(ReminderOpening(action));

  HDateTime date(r.Get(TransColumnDtTrade));
  // The day before at 9:00 lies ahead of the closing whatever its time of day: a closing on
  // 03/01/2012 at 14:30 gets an opening on 02/29/2012 at 9:00.
  date.Subtract(0, 0, 1, 0, 0, 0);
  date.Set(date.GetYear(), date.GetMonth(), date.GetDay(), 9, 0, 0);
  // Kept as a packed number in text form, because Fix reads it back with StrToInt64 to compare it
  // with the option's expiry.
  const std::string dateText = UIntToStr(static_cast<std::uint64_t>(date.GetValue()));

  out.Set(TransColumnQty, r.Get(TransColumnQty));
  out.Set(TransColumnAcctId, r.Get(TransColumnAcctId));
  out.Set(TransColumnSymName, symbol);
  for (int slot : {TransColumnUnitPrice, TransColumnSecFee, TransColumnBaseAdj, TransColumnExAssAdj,
                   TransColumnCommission, TransColumnFedTax, TransColumnMiscFee, TransColumnTotal})
    out.Set(slot, "0.00");
  // Without an opening that pairs with the action there is nothing to add:
  // the action stays empty and the repair skips the record.
  if (!openings.empty()) {
    // The set is sorted, so when several openings pair with the action, the one with the lowest
    // number is taken.
    const int opening = *openings.begin();
    out.Set(TransColumnAction, std::to_string(opening));
    out.Set(TransColumnPos, std::to_string(TransPosOpen));
    out.Set(TransColumnType, std::to_string(TransTypeOfAction(opening)));
  }
  out.Set(TransColumnNoteUser, kUnconfirmedNote);
  out.Set(TransColumnDtTrade, dateText);
  out.Set(TransColumnDtSettle, dateText);
}

int InvalidTransFinder::Fix(const std::vector<int>& accounts, int action, std::vector<std::string>& refusals) {
  bool changed = false;
  int skipped = 0;
  HSelectionManager* selection = HSelectionManager::Instance();
  HTransDAO dao;
  Database* db = Database::Instance();
  // Each refused repair is named with the case it was for and why, read
  // here, on the thread that wrote.
  auto refused = [&](int id, const std::string& what, const std::string& why) {
    auto record = m_records.find(id);
    const std::string invalid = record == m_records.end() ? std::string() : TradeWords(*record->second);
    refusals.push_back(what + " (for " + invalid + ", Trans. ID " + std::to_string(id) + ") was not stored: " + why);
  };
  for (int acctId : accounts) {
    auto account = m_accounts.find(acctId);
    if (account != m_accounts.end()) {
      // Working on a copy also keeps this loop valid if the lists change while NotifyRecordChanged
      // announces a symbol.
      const SymbolLists symbols = account->second;  // the lists stay until the account is done
      for (const auto& [symbol, ids] : symbols) {
        for (int id : ids) {
          if (action == 1) {
            std::string why;
            if (Flip(id, why))
              changed = true;
            else
              refused(id, "The change of its action", why.empty() ? "the store refused it." : why);
          } else if (action == 0) {
            TransRecord rec;
            AddUnconfirmed(rec, id);
            // No opening pairs with this action. The transaction is passed over without counting
            // as skipped or being named as a refusal.
            if (rec.Get(TransColumnAction).empty()) continue;
            HSymbolCache* cache = HSymbolCache::Instance();
            if (IsOptionType(cache->GetSymbolType(symbol))) {
              const PackedTime expiry = cache->GetExpirationDate(symbol);
              // An expiry of 0 does not block the opening. An option that expired on 02/17/2012
              // with a closing on 03/01/2012 would be opened on 02/29/2012, after its expiry, so
              // it is counted and left alone.
              if (expiry != 0 && expiry < StrToInt64(rec.Get(TransColumnDtTrade))) {
                ++skipped;
                continue;
              }
            }
            if (db) db->SetErrorCode(0);
            if (dao.Insert(rec))
              changed = true;
            else
              refused(id, "The opening " + TradeWords(rec), WriteRefusalText(dao));
          }
        }
        if (changed) NotifyRecordChanged(symbol);
      }
    }
    // This must wait until the account's symbols are done, since Flip, AddUnconfirmed and the
    // refusal text look the ids up in m_records. It happens even when repairs were refused or
    // skipped; the pending mark lets the next pass list again what is still invalid.
    RemoveAccount(acctId);
    selection->SetInvalidCheckPending(acctId, true);
  }
  // Set on each run, so a run that stores nothing turns IsChanged back to false.
  m_bChanged = changed;
  return skipped;
}

bool InvalidTransFinder::FixWithProgress(int acctSelector, int action) {
  // The selector is resolved before the job starts, into a list of its own, so Fix can remove
  // accounts from m_accounts while it walks through them.
  const std::vector<int> accounts = AccountsOf(acctSelector);
  int skipped = 0;
  // The refusals come back with the job, to the thread that started it.
  std::vector<std::string> refusals;
  platform::RunWithProgress(kFixingText, [&](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText(kFixingText);
    skipped = Fix(accounts, action, refusals);
    report.SetPercent(100);
    return skipped == 0;
  });
  // Replaces the refusals of the previous run, so LastRefusals does not add up over several
  // repairs.
  m_lastRefusals = std::move(refusals);
  // Shown once the job is over, on this (the user-interface) thread.
  if (skipped > 0) ShowMessage(ExpiredWarning(), platform::kMbIconWarning);
  return true;
}
