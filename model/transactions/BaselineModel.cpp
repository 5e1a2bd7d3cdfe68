/*
 * Compares, for an account and symbol, the signed quantity its transactions add up to with the
 * quantity the broker reports, and proposes or inserts transactions that close the difference. The
 * results live in one shared cache, which a refresh rebuilds for the accounts marked pending; the
 * lookups, texts, proposals and list rows all read from it. Inserting transactions leaves the
 * cached sums alone and marks the account pending, so new sums appear after the next refresh.
 * Saving a reported position writes the database first and then the cache.
 */
#include "model/transactions/BaselineModel.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HFieldRecord.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HBrokerPositions.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RunningPosition.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "model/transactions/WriteRefusal.h"
#include "platform/ProgressJob.h"

namespace {

BaselineModel* g_pBaselineModel = nullptr;

const char* const kCacheName = "BaselineModel";
const char* const kAddingText = "Adding missing Transactions....";
const char* const kPlaceholderNote = "Unconfirmed - Date/Price/Quantity";

// Cells of a row of HTransDAO::GetPositionRows.
enum PositionCell { PosId = 0, PosSymbol = 1, PosQty = 2, PosAction = 3, PosDate = 4, PosCellCount = 5 };

// The quantity text: 6 decimals, no grouping, trailing zeros trimmed.
std::string QtyText(double value) { return FormatNumber(value, false, 6, true); }

// The column of the proposal table a security type selects.
enum Column { ColumnOther, ColumnPut, ColumnCall };

// Index options share the column of plain puts and calls; any other security type, unknown ones
// included, is handled as "other".
Column ColumnOf(int securityType) {
  switch (securityType) {
    case SecurityTypeCall:
    case SecurityTypeCallIndexOption:
      return ColumnCall;
    case SecurityTypePut:
    case SecurityTypePutIndexOption:
      return ColumnPut;
    default:
      return ColumnOther;
  }
}

}  // namespace

// The first call creates the model and registers its hooks. Without refresh the caller gets the
// cache as it stands, which is empty right after creation.
BaselineModel* BaselineModel::Instance(bool refresh) {
  if (!g_pBaselineModel) {
    g_pBaselineModel = new BaselineModel();
    HAccountCacheHooks hooks;
    // The hook looks up the global pointer at each call and holds no pointer of its own, because
    // it can still be called after Destroy has deleted the model.
    hooks.m_RemoveAccount = [](int acctId) {
      if (g_pBaselineModel) g_pBaselineModel->RemoveAccount(acctId);
    };
    hooks.m_Destroy = [] { BaselineModel::Destroy(); };
    HSelectionManager::RegisterAccountCache(kCacheName, std::move(hooks));
  }
  if (refresh) g_pBaselineModel->Refresh();
  return g_pBaselineModel;
}

BaselineModel* BaselineModel::Get() { return g_pBaselineModel; }

void BaselineModel::Destroy() {
  delete g_pBaselineModel;
  g_pBaselineModel = nullptr;
}

BaselineModel::BaselineModel() = default;

BaselineModel::~BaselineModel() = default;

// Rebuilds the pending accounts alone; the others keep their cached entries. The old entries go
// first, so pointers obtained from GetAccount or FindEntry for these accounts are invalid
// afterwards.
void BaselineModel::Refresh() {
  HSelectionManager* selection = HSelectionManager::Instance();
  std::vector<int> pending;
  selection->GetBaselinePendingAccountIds(pending);
  RemoveAccounts(pending);
  for (int acctId : pending) {
    SymbolMap symbols;
    BuildAccount(acctId, symbols);
    m_accounts[acctId] = std::move(symbols);
    selection->SetBaselineCheckPending(acctId, false);
  }
}

// Sums the transactions to a signed quantity per symbol, reads the broker's quantities, and joins
// the two. It works on the caller's map and leaves the cache to Refresh.
void BaselineModel::BuildAccount(int acctId, SymbolMap& out) const {
  const std::string account = std::to_string(acctId);

  // The positions the transactions add up to.
  std::map<std::string, double> sums;
  {
    DBQueryResult rows;
    HTransDAO dao;
    if (dao.GetPositionRows(account, rows)) {
      std::string lastSymbol;
      double* sum = nullptr;
      for (const HRow& row : rows) {
        if (row.size() < PosCellCount) continue;
        // Rounding to 6 decimals here and again on the finished sum keeps floating point residue
        // from showing up as a difference.
        const double q = RoundTo(StrToDouble(row[PosQty]), 6);
        const int action = StrToInt(row[PosAction]);
        const int pos = TransPosOfAction(action);
        // Long quantities count as positive and short ones as negative. Opening 100 and closing 40
        // on the long side gives 60; opening 50 and closing 20 on the short side gives -30.
        const bool shortSide = PositionSideOf(action, row[PosId]) == TransTypeShort;
        // The pointer saves a map lookup while rows of one symbol follow each other. It stays
        // valid as further symbols are added, since map insertions do not move elements, and a
        // symbol that turns up again later finds its earlier sum.
        if (!sum || row[PosSymbol] != lastSymbol) {
          sum = &sums[row[PosSymbol]];
          lastSymbol = row[PosSymbol];
        }
        // Income, cash and the other entries without a position count on the
        // long side and add their quantity.
        if (shortSide)
          *sum += pos == TransPosClose ? q : -q;
        else
          *sum += pos == TransPosClose ? -q : q;
      }
    }
  }

  // The positions the broker reports.
  std::map<std::string, double> reported;
  {
    DBQueryResult rows;
    HPortfolioDAO positions;
    positions.GetOpenQuantities(account, rows);
    // Cell 0 is the symbol and cell 2 the quantity. If a symbol comes twice, the later row
    // replaces the earlier one.
    for (const HRow& row : rows)
      if (row.size() >= 3) reported[row[0]] = RoundTo(StrToDouble(row[2]), 6);
  }

  out.clear();
  // The transactions decide which symbols get an entry. One the broker does not report gets a
  // current quantity of 0; one found only in the broker's report gets no entry.
  for (const auto& [symbol, sum] : sums) {
    Entry entry;
    entry.calculated = RoundTo(sum, 6);
    auto it = reported.find(symbol);
    entry.current = it == reported.end() ? 0.0 : it->second;
    out.emplace(symbol, entry);
  }
}

// True when the account was cached. The next refresh does not bring it back unless the account is
// marked pending.
bool BaselineModel::RemoveAccount(int acctId) { return m_accounts.erase(acctId) != 0; }

void BaselineModel::RemoveAccounts(std::vector<int> ids) {
  for (int id : ids) m_accounts.erase(id);
}

// The pointer leads into the cache and holds until the account is removed or rebuilt, or the model
// is destroyed. Null means the account is not cached, which differs from an empty map.
const BaselineModel::SymbolMap* BaselineModel::GetAccount(int acctId) const {
  auto it = m_accounts.find(acctId);
  return it == m_accounts.end() ? nullptr : &it->second;
}

// On false the output keeps what the caller put in it, so callers pass a fresh entry.
bool BaselineModel::GetEntry(int acctId, std::string symbol, Entry& out) const {
  const SymbolMap* symbols = GetAccount(acctId);
  if (!symbols) return false;
  auto it = symbols->find(symbol);
  if (it == symbols->end()) return false;
  out = it->second;
  return true;
}

BaselineModel::Entry* BaselineModel::FindEntry(int acctId, std::string symbol) {
  auto account = m_accounts.find(acctId);
  if (account == m_accounts.end()) return nullptr;
  auto it = account->second.find(symbol);
  return it == account->second.end() ? nullptr : &it->second;
}

// A result of 0 can mean a flat position as well as an unknown account or symbol; GetEntry tells
// them apart.
double BaselineModel::GetCalculatedQty(int acctId, std::string symbol) const {
  Entry entry;
  return GetEntry(acctId, std::move(symbol), entry) ? entry.calculated : 0.0;
}

double BaselineModel::GetCurrentQty(int acctId, std::string symbol) const {
  Entry entry;
  return GetEntry(acctId, std::move(symbol), entry) ? entry.current : 0.0;
}

// Changes the cached quantity of an existing entry and creates none; SaveCurrentPosition is the
// way that also stores it.
bool BaselineModel::SetCurrentQty(int acctId, std::string symbol, double qty) {
  Entry* entry = FindEntry(acctId, std::move(symbol));
  if (!entry) return false;
  entry->current = qty;
  return true;
}

// Appends to the list without clearing it, unlike GetUnreconciledSymbols.
void BaselineModel::GetSymbols(int acctId, std::vector<std::string>& out) const {
  const SymbolMap* symbols = GetAccount(acctId);
  if (!symbols) return;
  for (const auto& item : *symbols) out.push_back(item.first);
}

// Both sides are rounded again before the exact comparison, because SetCurrentQty stores its value
// unrounded.
void BaselineModel::GetUnreconciledSymbols(int acctId, std::vector<std::string>& out) const {
  out.clear();
  const SymbolMap* symbols = GetAccount(acctId);
  if (!symbols) return;
  for (const auto& [symbol, entry] : *symbols)
    if (RoundTo(entry.calculated, 6) != RoundTo(entry.current, 6)) out.push_back(symbol);
}

int BaselineModel::CountUnreconciledSymbols(int acctId) const {
  std::vector<std::string> symbols;
  GetUnreconciledSymbols(acctId, symbols);
  return static_cast<int>(symbols.size());
}

// A quantity of 0 reads as "Long".
std::string BaselineModel::PositionText(double qty) { return qty < 0 ? "Short" : "Long"; }

// The difference is reported minus calculated. With 100 reported and 60 calculated it is 40,
// giving "Add 40 Buys or Remove 40 Sales"; a negative difference swaps the two sides. Callers
// round first, so that the test for 0 is exact.
std::string BaselineModel::ActionText(double diff) {
  if (diff == 0) return "None";
  const std::string q = QtyText(std::fabs(diff));
  if (diff > 0) return "Add " + q + " Buys or Remove " + q + " Sales";
  return "Add " + q + " Sales or Remove " + q + " Buys";
}

std::string BaselineModel::GetActionText(int acctId, std::string symbol) const {
  Entry entry;
  GetEntry(acctId, std::move(symbol), entry);
  return ActionText(RoundTo(entry.current - entry.calculated, 6));
}

// Answers for a quantity the caller supplies, leaving the cached current quantity as it is.
std::string BaselineModel::GetQtyDifference(int acctId, std::string symbol, double qty) const {
  return ActionText(RoundTo(qty - GetCalculatedQty(acctId, std::move(symbol)), 6));
}

// Fills the map with positive quantities by action, which together move the calculated position to
// the reported one. It stays empty when the two agree, and holds two actions when the position has
// to cross zero.
void BaselineModel::ProposeTransactions(int acctId, std::string symbol, Proposals& out, bool buysOnly) const {
  out.clear();
  Entry entry;
  GetEntry(acctId, symbol, entry);
  const double c = RoundTo(entry.calculated, 6);
  const double r = RoundTo(entry.current, 6);
  // The sign is the opposite of the one ActionText takes: here a positive value means the
  // transactions add up to too much.
  const double d = RoundTo(c - r, 6);
  if (d == 0) return;

  const Column column = ColumnOf(HSymbolCache::Instance()->GetSymbolType(symbol));
  // The actions of the column: buy to open, sell to close, sell to open, buy
  // to close.
  int buy = TransActionBuy, sell = TransActionSale, shortOpen = TransActionShortSale,
      cover = TransActionBuyToCover;
  if (column == ColumnPut) {
    buy = TransActionBuyPut, sell = TransActionSalePut, shortOpen = TransActionSalePutToOpen,
    cover = TransActionBuyPutToClose;
  } else if (column == ColumnCall) {
    buy = TransActionBuyCall, sell = TransActionSaleCall, shortOpen = TransActionSaleCallToOpen,
    cover = TransActionBuyCallToClose;
  }
  // With buysOnly only the buys and covers of the "other" column are kept.
  const bool keepBuys = !buysOnly || column == ColumnOther;
  // Sales and short openings both drop out with buysOnly. As the buys of puts and calls drop out
  // too, an option symbol then gets no proposal at all.
  const bool keepSales = !buysOnly;

  // Neither side is short, so one action is enough: 60 calculated and 100 reported gives a buy of
  // 40, 100 and 60 a sale of 40.
  if (c >= 0 && r >= 0) {
    if (d < 0 && keepBuys) out[buy] = -d;
    if (d > 0 && keepSales) out[sell] = d;
  } else if (c >= 0) {  // r < 0
    // From long to short takes two steps, closing the long side and then opening the short one: 30
    // calculated and -20 reported gives a sale of 30 and a short opening of 20. From 0 there is
    // nothing to close.
    if (keepSales) {
      if (c > 0) out[sell] = c;
      out[shortOpen] = -r;
    }
  } else if (r >= 0) {  // c < 0
    // The reverse crossing: -20 calculated and 50 reported gives a cover of 20 and a buy of 50.
    // With 0 reported the cover alone is enough.
    if (keepBuys) {
      out[cover] = -c;
      if (r > 0) out[buy] = r;
    }
  } else {  // both short
    // For -50 calculated and -30 reported the difference is -20, a cover of 20; for -30 and -50 it
    // is 20, a further short opening of 20.
    if (d < 0 && keepBuys) out[cover] = -d;
    if (d > 0 && keepSales) out[shortOpen] = d;
  }
}

// Appends one new record per proposal to the list. The caller owns the records and has to delete
// them.
void BaselineModel::AddMissingTransaction(std::vector<TransRecord*>& out, std::string symbol, int acctId,
                                          bool buysOnly) const {
  Proposals proposals;
  ProposeTransactions(acctId, symbol, proposals, buysOnly);
  for (const auto& [action, qty] : proposals) {
    HDateTime now = HDateTime::Now();
    const int pos = TransPosOfAction(action);
    // An opening trade gets a fixed early date so that it precedes the later trades it is meant to
    // supply, while a closing trade is dated today at 15:00.
    HDateTime when(2000, 1, 1, 9, 0, 0);
    if (pos == TransPosClose) when = HDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 15, 0, 0);
    const std::string date = UIntToStr(static_cast<std::uint64_t>(when.GetValue()));

    // The smart pointer owns the record while its fields are set, so an exception there does not
    // leak it; release then hands it to the list.
    auto record = std::make_unique<TransRecord>();
    record->Set(TransColumnAcctId, std::to_string(acctId));
    record->Set(TransColumnSymName, symbol);
    record->Set(TransColumnQty, QtyText(qty));
    record->Set(TransColumnAction, std::to_string(action));
    record->Set(TransColumnPos, std::to_string(pos));
    record->Set(TransColumnType, std::to_string(TransTypeOfAction(action)));
    // The price and amounts cannot be derived from a quantity difference, so they are stored as
    // zero and the note below marks the entry as unconfirmed.
    for (int slot : {TransColumnUnitPrice, TransColumnTotal, TransColumnCommission, TransColumnMiscFee,
                     TransColumnFedTax, TransColumnSecFee, TransColumnBaseAdj, TransColumnExAssAdj})
      record->Set(slot, "0");
    record->Set(TransColumnNoteUser, kPlaceholderNote);
    record->Set(TransColumnNoteId, "");
    record->Set(TransColumnDtTrade, date);
    record->Set(TransColumnDtSettle, date);
    record->Set(TransColumnDtJrnl, date);
    out.push_back(record.release());
  }
}

// Asks for buys only, so what is left out here is what GetGapsNotAdded lists. Clearing the list
// does not delete records already in it; pass one that owns nothing.
void BaselineModel::BuildMissingTransactions(int acctId, std::vector<TransRecord*>& out) const {
  out.clear();
  const SymbolMap* symbols = GetAccount(acctId);
  if (!symbols) return;
  for (const auto& item : *symbols) AddMissingTransaction(out, item.first, acctId, true);
}

// Inserts the records one by one, so a refused one does not stop the rest. The status and the two
// result lists describe the latest run alone.
void BaselineModel::InsertMissingTransactions(int acctId) {
  std::vector<TransRecord*> records;
  BuildMissingTransactions(acctId, records);
  m_lastAdded.clear();
  m_lastRefused.clear();
  if (records.empty()) {
    m_nStatus = StatusNothingToAdd;
    return;
  }
  size_t inserted = 0;
  HTransDAO dao;
  for (TransRecord* record : records) {
    Gap gap;
    gap.symbol = record->Get(TransColumnSymName);
    gap.action = static_cast<int>(StrToInt64(record->Get(TransColumnAction)));
    gap.qty = std::strtod(record->Get(TransColumnQty).c_str(), nullptr);
    // Resetting the code before each insert keeps an earlier record's failure from lingering when
    // this one's refusal is explained.
    if (Database* db = Database::Instance()) db->SetErrorCode(0);
    if (dao.Insert(*record)) {
      ++inserted;
      m_lastAdded.push_back(std::move(gap));
    } else {
      gap.reason = WriteRefusalText(dao);
      m_lastRefused.push_back(std::move(gap));
    }
    delete record;
  }
  // The count is taken before the list is emptied; its pointers are already deleted and must not
  // be used again.
  const size_t count = records.size();
  records.clear();
  // Of 3 records, 3 inserted means all added, 1 or 2 some, and 0 none.
  m_nStatus = inserted == count ? StatusAllAdded : inserted > 0 ? StatusSomeAdded : StatusNoneAdded;
  // The account's trades changed: its next refresh recalculates it.
  if (inserted > 0) HSelectionManager::Instance()->SetBaselineCheckPending(acctId, true);
}

// Proposes twice, with and without the buys-only limit, and lists the actions missing from the
// limited set. A stock with 60 calculated and -20 reported yields a sale of 60 and a short opening
// of 20. A buy the database refused is not listed here but in the refused list of the last insert.
void BaselineModel::GetGapsNotAdded(int acctId, std::vector<Gap>& out) const {
  out.clear();
  const SymbolMap* symbols = GetAccount(acctId);
  if (!symbols) return;
  for (const auto& item : *symbols) {
    Proposals all, added;
    ProposeTransactions(acctId, item.first, all, false);
    ProposeTransactions(acctId, item.first, added, true);
    for (const auto& [action, qty] : all)
      if (!added.count(action)) out.push_back({item.first, action, qty});
  }
}

// An action without a friendly name, or a missing enumeration, falls back to the number, as in
// "action 7".
std::string BaselineModel::GapText(const Gap& gap) {
  const HEnum* actions = HEnum::GetEnum("TransAction");
  std::string name = actions ? actions->GetFriendlyString(gap.action) : std::string();
  if (name.empty()) name = "action " + std::to_string(gap.action);
  return name + " " + QtyText(gap.qty) + " " + gap.symbol;
}

// The job captures its arguments by reference and the status is read right after it, so this
// relies on the job having ended when RunWithProgress returns.
int BaselineModel::AddMissingTransactions(int acctId) {
  platform::RunWithProgress(kAddingText, [&](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText(kAddingText);
    m_nStatus = StatusNoneAdded;
    InsertMissingTransactions(acctId);
    report.SetPercent(100);
    return true;
  });
  return m_nStatus;
}

// Replaces the stored position by deleting and inserting inside one transaction. Once begun, the
// transaction is ended on every return path, with 2 after a failed step and 1 after both succeed.
bool BaselineModel::SaveCurrentPosition(int acctId, std::string symbol, double qty) {
  Database* db = Database::Instance();
  if (!db->BeginTransaction()) return false;
  HPortfolioDAO positions;
  const std::string account = std::to_string(acctId);
  if (!positions.DeleteSymbol(account, symbol)) {
    db->EndTransaction(2);
    return false;
  }
  HFieldRecord position;
  position.AddField(0, account);
  position.AddField(1, symbol);
  // The side is stored beside a quantity that keeps its sign, so both have to come from the same
  // value; 0 is stored as long.
  position.AddField(2, std::to_string(qty < 0 ? TransTypeShort : TransTypeLong));
  position.AddField(3, QtyText(qty));
  if (!positions.InsertPosition(position)) {
    db->EndTransaction(2);
    return false;
  }
  if (!db->EndTransaction(1)) return false;
  // The cache follows only after the transaction has ended successfully, so a failed save leaves
  // the old quantity showing. A symbol without a cached entry is stored but gets no entry here.
  SetCurrentQty(acctId, symbol, qty);
  return true;
}

// Quantities are shown without sign and the side stands in its own cell: -30 becomes "30" and
// "Short".
HRow BaselineModel::ListRow(int acctId, const std::string& symbol, double calculated, double current) const {
  HRow row(ListCellCount);
  row[ListAction] = GetActionText(acctId, symbol);
  row[ListSymbol] = symbol;
  row[ListCalculatedQty] = QtyText(std::fabs(calculated));
  row[ListCalculatedPosition] = PositionText(calculated);
  row[ListCurrentQty] = QtyText(std::fabs(current));
  row[ListCurrentPosition] = PositionText(current);
  return row;
}

void BaselineModel::FillPositionList(HTable& out, int acctId) const {
  out.clear();
  const SymbolMap* symbols = GetAccount(acctId);
  if (!symbols) return;
  for (const auto& [symbol, entry] : *symbols) out.push_back(ListRow(acctId, symbol, entry.calculated, entry.current));
}

// Builds the rows with the caller's reported quantities in place of the cached ones. The cached
// symbols decide the rows: one missing from the caller's map shows 0, and one found only in that
// map gets no row.
void BaselineModel::FillSymbolRows(HTable& out, int acctId, std::map<std::string, double> reported) const {
  out.clear();
  const SymbolMap* symbols = GetAccount(acctId);
  if (!symbols) return;
  for (const auto& [symbol, entry] : *symbols) {
    auto it = reported.find(symbol);
    out.push_back(ListRow(acctId, symbol, entry.calculated, it == reported.end() ? 0.0 : it->second));
  }
}
