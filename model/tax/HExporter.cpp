#include "model/tax/HExporter.h"

#include <algorithm>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "screens/ChangeNotification.h"

namespace {

const char* const kAllAccounts = "All Accounts";

// The ids whose files are built from the pairs (all but the transaction
// history).
bool BuiltFromPairs(int formatId) {
  switch (formatId) {
    case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34:
    case 36: case 37: case 38: case 39: case 42: case 43:
      return true;
    default:
      return false;
  }
}
// The closing action of a journal-out trade.
constexpr int kActionJournalOut = 48;

}  // namespace

const char* const HExporter::kNoGroupings =
    "The gain/loss pairs are not loaded, so there is nothing to export. Open the data set and try again.";

HExporter::~HExporter() { m_ReportTypes.clear(); }

bool HExporter::HasGroupings() {
  HGroupManager* manager = GetGroupManager();
  if (manager && manager->GetGroups()) return true;
  m_Message = kNoGroupings;
  return false;
}

int HExporter::Export(int formatId, HExportRequest* request) {
  m_pRequest = request;
  m_Message.clear();
  if (!request) return -1;
  // Every file but the transaction history is built from the pairs: without
  // them nothing is written, not even a header.
  if (BuiltFromPairs(formatId) && !HasGroupings()) {
    m_pRequest = nullptr;
    return -1;
  }
  const int capped = std::min(request->m_Precision, 2);
  int result = -1;
  switch (formatId) {
    case 27: result = WriteTxfScheduleD36(capped, true); break;
    case 28: result = WriteTxfScheduleD42(2); break;
    case 29:
    case 33: result = WriteTxfForm4797(request->m_Precision); break;
    case 30: result = WriteGainLossCsv(); break;
    case 31: result = WriteTaxWise(); break;
    case 32: result = WriteFixedWidth(); break;
    case 34: result = WriteTxfScheduleD42(request->m_Precision); break;
    case 35: result = WriteTransactionHistory(); break;
    case 36:
    case 39: result = WriteTxfScheduleD36(request->m_Precision, true); break;
    case 37: result = WriteTxfScheduleD36(capped, false); break;
    case 38: result = WriteTxfScheduleD36(request->m_Precision, false); break;
    case 42: result = WriteUltraTaxScheduleD(); break;
    case 43: result = WriteUltraTaxForm4797(); break;
    default:
      // No writer for the id (the transaction history has its own exporter).
      m_pRequest = nullptr;
      return -1;
  }
  return result;
}

bool HExporter::BuildReportRows(HTable& rows, int formKind, int precision, bool summary) {
  return BuildRows(rows, formKind, precision, summary, nullptr);
}

bool HExporter::BuildReportRows(int formKind, int precision, bool summary, const RowSink& sink) {
  HTable rows;
  return BuildRows(rows, formKind, precision, summary, &sink);
}

template <class Visit>
bool HExporter::ForEachSelectedPair(int formKind, Visit&& visit) {
  if (!m_pRequest || !HasGroupings()) return false;
  // The pairs follow every change made so far: the queued corporate actions
  // applied, the dirty symbols regrouped.
  ApplyDataChanges();
  HGroupManager* manager = GetGroupManager();
  const HExportRequest& request = *m_pRequest;
  const bool oneAccount = !request.m_AcctName.empty() && request.m_AcctName != kAllAccounts;
  if (oneAccount ? !LoadAccountReportTypes(formKind, request.m_AcctId) : !LoadAllReportTypes(formKind)) return false;

  HTaxGroup* groups = manager->GetGroups();
  if (!groups) return false;
  std::string reportedSymbol, reportedAcct;
  bool reportedKnown = false, reported = false;
  for (const auto& entry : *groups) {
    const HTaxGroupPair* pair = entry.second;
    if (!pair || !pair->m_Close) continue;
    const HTranItem& close = *pair->m_Close;
    const int type = pair->m_GroupType;
    if (type == GroupTypeOpenOnly || type == GroupTypeQMManagedJournalOut || type == GroupTypeQMManagedCA) continue;
    if (type == GroupTypeAuto && close.m_ActionType == kActionJournalOut) continue;
    // Options closed by exercise or assignment go into the stock trade;
    // automatic exercise and assignment (53 to 56) move no premium there, so
    // those pairs stay.
    if (type == GroupTypeQMManagedOption && close.m_ActionType >= TransActionExerciseCall &&
        close.m_ActionType <= TransActionAssignPut)
      continue;
    const HDateTime closed(close.m_TradeDate);
    if (closed < request.m_DateFrom || closed > request.m_DateTo) continue;
    if (oneAccount && close.m_strAcctId != request.m_AcctId) continue;
    // The pairs come by symbol: the answer for the last symbol and account
    // is kept.
    if (!reportedKnown || pair->m_Equity != reportedSymbol || close.m_strAcctId != reportedAcct) {
      reportedSymbol = pair->m_Equity;
      reportedAcct = close.m_strAcctId;
      reported = IsReportedType(reportedSymbol, reportedAcct);
      reportedKnown = true;
    }
    if (!reported) continue;
    visit(*pair);
  }
  return true;
}

bool HExporter::BuildRows(HTable& rows, int formKind, int precision, bool summary, const RowSink* sink,
                          int sharePrecision) {
  // Rows collected before a batch goes to the sink: few enough to stay in the
  // processor's caches, each batch's rows made in the memory of the last.
  constexpr std::size_t kBatchRows = 256;
  HReportTotals totals(&rows);
  totals.m_bKeepFormatting = false;
  totals.m_nDecimals = precision;
  totals.m_nRoundPrecision = sharePrecision >= 0 ? sharePrecision : precision;
  if (sink) rows.m_Rows.reserve(kBatchRows + 16);
  const auto handOver = [&](bool last) {
    const std::size_t done = std::min((*sink)(rows, last), rows.size());
    rows.m_Rows.erase(rows.m_Rows.begin(), rows.m_Rows.begin() + static_cast<std::ptrdiff_t>(done));
  };
  const bool selected = ForEachSelectedPair(formKind, [&](const HTaxGroupPair& pair) {
    if (formKind == ReportMethodMtoM)
      HGainLossLines::BuildOrdinary(totals, pair);
    else if (summary)
      HGainLossLines::BuildSummary(totals, pair);
    else
      HGainLossLines::BuildByWashEvent(totals, pair);
    if (sink && rows.size() >= kBatchRows) handOver(false);
  });
  if (!selected) return false;
  if (sink) handOver(true);
  return true;
}

bool HExporter::FirstSaleYear(HExportRequest* request, int formKind, int& year) {
  year = 0;
  m_Message.clear();
  m_pRequest = request;
  const bool read = ForEachSelectedPair(formKind, [&year](const HTaxGroupPair& pair) {
    const int closed = HDateTime(pair.m_Close->m_TradeDate).GetYear();
    if (year == 0 || closed < year) year = closed;
  });
  m_pRequest = nullptr;
  return read;
}

bool HExporter::LoadAccountReportTypes(int formKind, const std::string& acctId) {
  AcctRptPrefTable* table = AcctRptPrefTable::Instance();
  if (!table) return false;
  // An account without choices of its own reports as a new account would.
  std::set<int> types;
  if (!table->GetReportedTypes(acctId, formKind, types)) return false;
  m_ReportTypes.emplace(acctId, std::move(types));
  return true;
}

bool HExporter::LoadAllReportTypes(int formKind) {
  m_ReportTypes.clear();
  AccountsTable accounts;
  DBQueryResult names;
  if (!accounts.GetAccountNames(names)) return false;
  bool ok = true;
  for (const HRow& row : names) {
    if (row.empty()) continue;
    if (!LoadAccountReportTypes(formKind, row[0])) ok = false;
  }
  return ok;
}

bool HExporter::IsReportedType(const std::string& symbol, const std::string& acctId) const {
  HSymbolCache* cache = HSymbolCache::Instance();
  if (!cache) return false;
  auto it = m_ReportTypes.find(acctId);
  if (it == m_ReportTypes.end()) return false;
  return it->second.count(cache->GetSymbolType(symbol)) > 0;
}
