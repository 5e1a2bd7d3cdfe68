/*
 * Removes trades that a broker has canceled, after recording them in a CSV file. For accounts of
 * the configured broker it gathers transactions whose note starts with "SD-", and pairs "Trade
 * Cancel" rows with the trade they cancel and, where there is one, its fee row. A Pass collects
 * the file text, the id lists to delete, the ids taken and the symbols touched; WriteAndDelete
 * then writes the file first and deletes second. RemoveCanceledTradesWithProgress asks the user
 * and shows messages, while ProcessCanceledTrades does the same work without dialogs and reports
 * through its arguments.
 */
#include "model/transactions/HTradeCancelProcessor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/FileUtil.h"
#include "core/HFieldRecord.h"
#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "ledgerbase/TransactionScope.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/StoreWithReapply.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransStoreSql.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "platform/SettingsStore.h"
#include "platform/StringTable.h"
#include "screens/ChangeNotification.h"

namespace {

const char* const kRemovingText = "QM is removing canceled transactions";
const char* const kFinishedJobText = "Process finished.";
const char* const kFinishedText = "Processing Canceled Trades Finished!";
const char* const kNoDomainText =
    "No transactions were examined: the broker whose accounts carry canceled trades is not set.\n\nEnter the "
    "domain name of its OFX address (for example \"broker.com\") as \"cancel_broker_domain\" in the "
    "\"Settings\" section of the settings file.";
const char* const kBadDomainPrefix = "No transactions were examined: the broker domain \"";
const char* const kBadDomainSuffix =
    "\" set as \"cancel_broker_domain\" in the \"Settings\" section of the settings file holds characters "
    "other than letters, digits, \".\" and \"-\".\n\nEnter the plain domain name of the broker's OFX address "
    "(for example \"broker.com\").";
constexpr unsigned int kStrCannotDeleteGrouped = 61284;
const char* const kCannotDeleteGrouped =
    "Some of the transactions cannot be deleted as they are being used in manual or QM managed groups.";

// At most this many ids of "SD-" transactions are deleted together.
constexpr int kSdBatch = 10;

// Rows are read by RowCell index, so this order and that enum must change together. The columns
// from quantity to user note also go to the file in this order and have to stay in step with
// HeaderLine. The transaction id comes last and is not written.
const char* const kRowColumns =
    "select t.trans_dttrade, t.trans_dtsettle, t.trans_action, t.trans_qty, "
    "t.sym_name, s.sym_desc, t.trans_unitprice, t.trans_commission, t.trans_sec_fee, "
    "t.trans_misc_fee, t.trans_fed_tax, t.trans_exassadj, t.trans_baseadj, "
    "t.trans_total, a.acct_name, t.trans_note_id, t.trans_note_user, t.trans_id ";

using Cell = HTradeCancelProcessor::RowCell;

// A date cell (packed value) as the file writes it; an absent date stays empty.
std::string FileDate(const std::string& packed) {
  const PackedTime value = StrToInt64(packed);
  return value == 0 ? std::string() : DateTimeToString(value);
}

// A value as one field of the file: a line end inside it becomes a blank.
std::string OneLine(std::string text) {
  // Characters are replaced one for one, so a CR LF pair becomes two blanks.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// Writes the file, readable by its owner only (it holds the user's trades),
// and forces it to the disk; false when any step fails.
bool WriteFileDurably(const std::string& path, const std::string& text) {
  // O_TRUNC empties a file that already exists, so the caller has to pick an unused name. With
  // O_NOFOLLOW the open fails if the last part of the path is a symbolic link. The mode counts
  // only when the file is created.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  FILE* file = ::fdopen(fd, "wb");
  // Once fdopen succeeds, the stream owns the descriptor and fclose closes it; only when it fails
  // must the descriptor be closed by hand.
  if (!file) {
    ::close(fd);
    return false;
  }
  bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The call stands before "&& ok" here and in the next two lines, so each step runs even after an
  // earlier failure and the stream gets closed. The flush must precede fsync, which does not see
  // data still in the stream's buffer.
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

}  // namespace

HTradeCancelProcessor::HTradeCancelProcessor() : m_db(Database::Instance()) {
  // Registers the built-in text only when the string table has none under this id, so an existing
  // text is kept.
  if (platform::LoadStringById(kStrCannotDeleteGrouped).empty())
    platform::RegisterStrings({{kStrCannotDeleteGrouped, kCannotDeleteGrouped}});
}

// ---------------------------------------------------------------------------
// Settings, file and texts

namespace {

// Read from the settings on each call, so a changed domain takes effect without a new processor.
// Surrounding blanks are dropped before the domain is checked.
std::string ConfiguredDomain() {
  return Trim(
      platform::SettingsStore::Instance().GetString(g_strSettingsSection, g_strSettingCancelBrokerDomain, ""));
}

// An empty domain passes this test, so callers check for that case separately.
bool IsPlainDomain(const std::string& domain) {
  for (char c : domain) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-';
    // Anything else (the pattern characters "%" and "_" above all) could
    // widen the broker test: such a domain examines no account.
    if (!plain) return false;
  }
  return true;
}

}  // namespace

// A domain with other characters is returned as empty, which makes the selects treat it like one
// that was not set.
std::string HTradeCancelProcessor::BrokerDomain() {
  const std::string domain = ConfiguredDomain();
  return IsPlainDomain(domain) ? domain : std::string();
}

// Empty exactly when BrokerDomain gives a domain. The two must keep the same conditions, or a pass
// could examine nothing without telling the user why.
std::string HTradeCancelProcessor::MissingDomainText() {
  const std::string domain = ConfiguredDomain();
  if (domain.empty()) return kNoDomainText;
  if (!IsPlainDomain(domain)) return kBadDomainPrefix + domain + kBadDomainSuffix;
  return std::string();
}

// Names the 17 fields in the order WriteCancelRow puts them out. The "ID" column holds the note
// id, not the transaction id.
const char* HTradeCancelProcessor::HeaderLine() {
  return "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,"
         "Misc. Fee,Fed. Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note";
}

std::string HTradeCancelProcessor::QuestionText(int count, const std::string& path) {
  return std::to_string(count) + " Trade Cancel Transactions found.\nQM will delete these and write them to the file: \n" +
         path +
         "\nYou can edit and import the data again if you disagree with QM\xE2\x80\x99s decisions.";
}

std::string HTradeCancelProcessor::GetCancelFileFolder() { return GetDataFolder(); }

std::string HTradeCancelProcessor::MakeCancelFilePath() {
  const std::string stem = GetCancelFileFolder() + "/Cancelled_Trades_" + DateTimeToStamp(HDateTime::Now());
  std::string path = stem + ".csv";
  // A second pass within the same second keeps the first one's record.
  for (int n = 2; FindFileExists(path); ++n) path = stem + "_" + std::to_string(n) + ".csv";
  return path;
}

void HTradeCancelProcessor::WriteCancelRow(const HRow& row, std::ostream& out) {
  // A row with too few cells is skipped without a line, so the indexes below stay in range.
  if (row.size() < RowCellCount) return;
  std::vector<std::string> fields{FileDate(row[RowDtTrade]), FileDate(row[RowDtSettle])};
  std::string action;
  GetEnumFriendlyString(action, "TransAction", StrToInt(row[RowAction]));
  fields.push_back(action);
  // Relies on the cells from RowQty to RowNoteUser being consecutive and in header order; a cell
  // added between them would shift the later columns of the file.
  for (int cell = RowQty; cell <= RowNoteUser; ++cell) fields.push_back(OneLine(row[cell]));
  // Through the field writer of files a spreadsheet opens: a note or symbol
  // that would read as a formula is written as text.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out << ',';
    WriteCsvExportField(out, fields[i], ',');
  }
  out << "\r\n";
}

// The body must consist of finished lines, as WriteCancelRow makes them; only the header is added
// here.
bool HTradeCancelProcessor::WriteCancelFile(const std::string& body, const std::string& path) {
  return WriteFileDurably(path, std::string(HeaderLine()) + "\r\n" + body);
}

// ---------------------------------------------------------------------------
// Selects

bool HTradeCancelProcessor::SelectTradeCancelRows(DBQueryResult& result, const std::string& acctId) {
  std::string account;
  // The account id goes into the SQL without quotes, so it is used only in the form WholeNumber
  // accepts.
  if (!m_db || !transsql::WholeNumber(acctId, account)) return false;
  // Without a configured broker no account is examined.
  const std::string domain = BrokerDomain();
  // Counts as success with no rows, so a missing domain does not look like a database error to the
  // collectors.
  if (domain.empty()) return true;
  // The pattern also finds the "Trade Cancel Fees" rows, which CollectTradeCancels sorts out. The
  // domain may stand anywhere in the broker's OFX address. Transactions without a matching
  // account, symbol or broker row drop out through the joins.
  return m_db->Select(std::string(kRowColumns) +
                          "from trans_table t, accts_table a, sym_table s, broker_table b "
                          "where t.acct_id = " +
                          account +
                          " and t.trans_note_user like 'Trade Cancel %' "
                          "and t.acct_id = a.acct_id and t.sym_name = s.sym_name "
                          "and b.brok_id = a.brok_id and b.brok_ofx_url like " +
                          SqlText("%" + domain + "%") + " order by t.sym_name, t.trans_dttrade",
                      result, false, false, false);
}

bool HTradeCancelProcessor::SelectSdRows(DBQueryResult& result, const std::string& acctId) {
  std::string account;
  if (!m_db || !transsql::WholeNumber(acctId, account)) return false;
  // Without a configured broker no account is examined.
  const std::string domain = BrokerDomain();
  if (domain.empty()) return true;
  // Grouping by transaction id gives each transaction once, so it is neither written nor counted
  // twice.
  return m_db->Select(std::string(kRowColumns) +
                          "from trans_table t, accts_table a, sym_table s, broker_table b "
                          "where t.acct_id = " +
                          account +
                          " and t.trans_note_user like 'SD-%' "
                          "and t.acct_id = a.acct_id and t.sym_name = s.sym_name "
                          "and b.brok_id = a.brok_id and b.brok_ofx_url like " +
                          SqlText("%" + domain + "%") + " group by t.trans_id order by t.sym_name, t.trans_dttrade",
                      result, false, false, false);
}

bool HTradeCancelProcessor::SelectCancelledTradeCandidates(DBQueryResult& result, const std::string& symbol,
                                                           const std::string& acctId, PackedTime date) {
  std::string account;
  if (!m_db || !transsql::WholeNumber(acctId, account)) return false;
  // A trade without a user note is a candidate too.
  return m_db->Select(std::string(kRowColumns) +
                          "from trans_table t, accts_table a, sym_table s "
                          "where t.acct_id = " +
                          account + " and t.sym_name = " + SqlText(symbol) +
                          " and (t.trans_note_user is null or t.trans_note_user not like 'Trade Cancel %') "
                          "and t.trans_dttrade <= " +
                          SqlText(HDateTimeToSqlUtc(HDateTime(date))) +
                          " and t.acct_id = a.acct_id and t.sym_name = s.sym_name "
                          "order by t.trans_dttrade",
                      result, false, false, false);
}

// ---------------------------------------------------------------------------
// Collections

bool HTradeCancelProcessor::CollectSdRows(const std::string& acctId, Pass& pass) {
  // Each row is either left because of its edit restriction or taken whole: written to the body,
  // counted, and entered in the id, symbol and batch collections. A failed select returns before
  // the pass is touched.
  DBQueryResult rows;
  if (!SelectSdRows(rows, acctId)) return false;
  std::string batch;
  int n = 0;
  for (const HRow& row : rows) {
    if (row.size() < RowCellCount) continue;
    const std::string& id = row[RowTransId];
    // A nonzero restriction keeps the trade. Lots made by an action are counted and other refusals
    // set a flag, because ConfirmWriteAndDelete words the two cases differently.
    if (const int code = TransEditGuard::GetRestriction(id)) {
      if (code == kTransEditMadeByAction)
        ++pass.madeLotsLeft;
      else
        pass.someUndeletable = true;
      continue;
    }
    WriteCancelRow(row, pass.body);
    ++pass.count;
    pass.ids.insert(id);
    pass.symbols.insert(row[RowSymbol]);
    if (!batch.empty()) batch += ",";
    batch += id;
    // A full batch is closed and a new one begun, so 23 rows give lists of 10, 10 and 3 ids; the
    // last one is added after the loop.
    if (++n == kSdBatch) {
      pass.idLists.insert(batch);
      batch.clear();
      n = 0;
    }
  }
  if (!batch.empty()) pass.idLists.insert(batch);
  return true;
}

bool HTradeCancelProcessor::CollectTradeCancels(const std::string& acctId, Pass& pass) {
  DBQueryResult rows;
  if (!SelectTradeCancelRows(rows, acctId)) return false;

  std::map<std::string, HRow> fees;              // by note id; the first one wins
  std::multimap<std::string, HRow> cancels;      // by symbol, in query order
  std::map<std::string, PackedTime> latestDate;  // of each symbol's cancel rows
  for (const HRow& row : rows) {
    if (row.size() < RowCellCount) continue;
    // Fee rows cancel nothing themselves. They are kept aside until the cancel row they belong to
    // is handled.
    if (row[RowNoteUser].find("Trade Cancel Fees") != std::string::npos) {
      fees.emplace(row[RowNoteId], row);
      continue;
    }
    cancels.emplace(row[RowSymbol], row);
    // A symbol's first cancel row creates the entry with 0, so the maximum works from the start.
    PackedTime& latest = latestDate[row[RowSymbol]];
    latest = std::max(latest, static_cast<PackedTime>(StrToInt64(row[RowDtTrade])));
  }

  std::vector<HRow> candidates;
  const std::string* currentSymbol = nullptr;
  // The multimap brings the cancel rows of one symbol together, so candidates are read once per
  // symbol. The pointer to the key stays valid because the map is not changed in this loop.
  for (const auto& [symbol, cancel] : cancels) {
    if (!currentSymbol || *currentSymbol != symbol) {
      DBQueryResult read;
      // Reads up to the symbol's latest cancel date so that one select serves all its cancel rows;
      // FindCancelledTrade then applies each row's own date. On failure, groups collected earlier
      // remain in the pass.
      if (!SelectCancelledTradeCandidates(read, symbol, acctId, latestDate[symbol])) return false;
      candidates.clear();
      // A trade this pass already takes (an "SD-" row) is not taken twice.
      for (const HRow& row : read)
        if (row.size() >= RowCellCount && !pass.ids.count(row[RowTransId])) candidates.push_back(row);
      currentSymbol = &symbol;
    }
    // A fee row has the cancel row's note id with an "F" before it: a cancel with id 123 looks for
    // F123. Without such a row the fee is 0.
    auto feeRow = fees.find("F" + cancel[RowNoteId]);
    const double fee = feeRow != fees.end() ? RoundTo(StrToDouble(feeRow->second[RowTotal]), 6) : 0.0;
    auto trade = FindCancelledTrade(candidates, cancel, fee);
    // A cancel row without a matching trade is neither written nor deleted.
    if (trade == candidates.end()) continue;

    const std::string& tradeId = (*trade)[RowTransId];
    const std::string& cancelId = cancel[RowTransId];
    std::vector<std::string> asked = {tradeId, cancelId};
    if (feeRow != fees.end()) asked.push_back(feeRow->second[RowTransId]);
    int made = 0;
    bool refused = false;
    // One restricted member holds back the whole group, since deleting a trade without its cancel
    // row, or the reverse, would leave half of the pair in the account.
    for (const std::string& id : asked)
      if (const int code = TransEditGuard::GetRestriction(id)) {
        refused = true;
        if (code == kTransEditMadeByAction) ++made;
      }
    if (refused) {
      // Left alone; the trade stays available to later cancel rows.
      pass.madeLotsLeft += made;
      // If at least one refusal is a lot made by an action, the group is reported through that
      // count alone.
      if (made == 0) pass.someUndeletable = true;
      continue;
    }
    std::string list;
    if (feeRow != fees.end()) {
      WriteCancelRow(feeRow->second, pass.body);
      list = feeRow->second[RowTransId] + ",";
    }
    WriteCancelRow(*trade, pass.body);
    WriteCancelRow(cancel, pass.body);
    list += tradeId + "," + cancelId;
    // The ids of a group share one list, so they go to the same delete call.
    pass.idLists.insert(list);
    pass.count += feeRow != fees.end() ? 3 : 2;
    pass.ids.insert(tradeId);
    pass.ids.insert(cancelId);
    if (feeRow != fees.end()) pass.ids.insert(feeRow->second[RowTransId]);
    pass.symbols.insert(symbol);
    // Keeps a second cancel row from claiming the same trade. This has to come after the last use
    // of tradeId, which refers into the erased row. The fee row is used up in the same way.
    candidates.erase(trade);
    if (feeRow != fees.end()) fees.erase(feeRow);
  }
  return true;
}

// Returns the first candidate, in the given order, that agrees in date limit, quantity, price,
// action, symbol and amount, or end() if there is none. The iterator points into the caller's
// vector, which uses it to erase the trade.
std::vector<HRow>::iterator HTradeCancelProcessor::FindCancelledTrade(std::vector<HRow>& candidates,
                                                                      const HRow& cancelRow, double fee) {
  if (cancelRow.size() < RowCellCount) return candidates.end();
  const PackedTime date = StrToInt64(cancelRow[RowDtTrade]);
  const double total = StrToDouble(cancelRow[RowTotal]);
  const int action = StrToInt(cancelRow[RowAction]);
  const std::string& symbol = cancelRow[RowSymbol];

  std::set<int> acceptable;
  GetPairingActions(action, HSymbolCache::Instance()->GetSymbolType(symbol), acceptable);

  // The total with the fee taken back: t - fee for a buying action, t + fee
  // for a selling one.
  double adjusted = total;
  ApplyActionSign(adjusted, action, 1);
  adjusted = RoundTo(adjusted + fee, 6);
  ApplyActionSign(adjusted, action, 1);

  for (auto it = candidates.begin(); it != candidates.end(); ++it) {
    const HRow& c = *it;
    if (c.size() < RowCellCount) continue;
    if (StrToInt64(c[RowDtTrade]) > date) continue;
    // Compared as the text read from the same columns, without converting or rounding.
    if (c[RowQty] != cancelRow[RowQty] || c[RowPrice] != cancelRow[RowPrice]) continue;
    if (!acceptable.count(StrToInt(c[RowAction]))) continue;
    if (c[RowSymbol] != symbol) continue;
    const double candidateTotal = RoundTo(StrToDouble(c[RowTotal]), 6);
    // A trade without an amount matches no cancel.
    if (candidateTotal == 0.0) continue;
    const double r = 1.0 / candidateTotal;
    // Comparing the ratio makes the tolerance relative to the size of the trade: against 1000, a
    // total of 1000.0004 still rounds to 1 and 1000.001 does not. Amounts of opposite sign give -1
    // and never match. The cancel's total may fit either as it stands or with the fee taken back.
    if (RoundTo(r * total, 6) == 1.0 || RoundTo(r * adjusted, 6) == 1.0) return it;
  }
  return candidates.end();
}

// In both orders an account's "SD-" rows are collected before its cancel rows, because
// CollectTradeCancels leaves out trades whose ids the pass already holds. A failing account does
// not stop the others, and what was found stays in the pass.
bool HTradeCancelProcessor::CollectAll(const std::set<std::string>& accounts, bool sdFirst, Pass& pass) {
  bool ok = true;
  if (sdFirst) {
    // The file lists every "SD-" transaction before the cancel groups; a
    // failed SD select only collects nothing.
    for (const std::string& account : accounts) CollectSdRows(account, pass);
    for (const std::string& account : accounts)
      if (!CollectTradeCancels(account, pass)) ok = false;
    return ok;
  }
  for (const std::string& account : accounts) {
    if (!CollectSdRows(account, pass)) ok = false;
    if (!CollectTradeCancels(account, pass)) ok = false;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Deletion and entries

bool HTradeCancelProcessor::DeleteCollected(const std::set<std::string>& idLists, int* deleted) {
  m_refusal.clear();
  bool ok = true;
  int count = 0;
  TransactionScope unit(Database::Instance());
  if (!unit.IsOpen()) return false;
  HTransDAO dao;
  for (const std::string& list : idLists) {
    // A list that fails does not undo the others: the loop goes on, the remaining deletions are
    // still committed, and the result is false.
    if (!dao.DeleteTransactions(list, true)) {
      ok = false;
      continue;
    }
    // A list has one id more than it has commas, so "12,15,18" counts as 3.
    count += 1 + static_cast<int>(std::count(list.begin(), list.end(), ','));
  }
  // The caller's counter is raised only after the commit, so a failed commit reports no deletions.
  // The refusal text is kept for ConfirmWriteAndDelete to show.
  if (!unit.Commit()) {
    m_refusal = CommitFailureText("The transactions could not be deleted: nothing was deleted.");
    return false;
  }
  if (deleted) *deleted += count;
  return ok;
}

bool HTradeCancelProcessor::WriteAndDelete(const Pass& pass, const std::string& path, bool& written, int& deleted) {
  written = WriteCancelFile(pass.body.str(), path);
  // Nothing is deleted unless the file is on the disk, as it is the user's means of importing the
  // trades again. The separate flag lets a caller tell a failed write from a failed deletion.
  if (!written) return false;
  return DeleteCollected(pass.idLists, &deleted);
}

bool HTradeCancelProcessor::ConfirmWriteAndDelete(Pass& pass) {
  // What the pass left is told even when it found nothing else to delete.
  const auto tellLeft = [&pass] {
    std::string text;
    if (pass.someUndeletable) text = platform::LoadStringById(kStrCannotDeleteGrouped);
    if (pass.madeLotsLeft > 0) text += (text.empty() ? "" : "\n\n") + MadeLotsLeftText(pass.madeLotsLeft);
    if (!text.empty()) ShowMessage(text, platform::kMbIconWarning);
  };
  if (pass.count <= 0) {
    tellLeft();
    return true;
  }
  const std::string path = MakeCancelFilePath();
  // Declining is not an error: the result is true, and neither the file nor the transactions are
  // touched.
  if (ShowMessage(QuestionText(pass.count, path), platform::kMbOkCancel | platform::kMbIconQuestion) !=
      platform::kIdOk)
    return true;
  bool written = false;
  int deleted = 0;
  const bool ok = platform::RunWithProgress(kRemovingText, [&](const platform::ProgressReport& report) {
    report.SetStatusText(kRemovingText);
    const bool done = WriteAndDelete(pass, path, written, deleted);
    report.SetStatusText(kFinishedJobText);
    report.SetPercent(100);
    return done;
  });
  // Once something was deleted, the symbols of the whole pass are announced, even if some of the
  // lists failed.
  if (deleted > 0)
    for (const std::string& symbol : pass.symbols) NotifyRecordChanged(symbol);
  if (!m_refusal.empty()) ShowMessage(m_refusal, platform::kMbIconWarning);
  tellLeft();
  return ok;
}

bool HTradeCancelProcessor::RemoveCanceledTradesWithProgress() {
  // Without the broker's domain no account can be examined: say so rather
  // than report a pass that looked at nothing.
  const std::string missing = MissingDomainText();
  if (!missing.empty()) {
    ShowMessage(missing, platform::kMbIconWarning);
    return false;
  }
  std::set<std::string> accounts;
  {
    AccountsTable table;
    DBQueryResult rows;
    // The set drops repeated account ids. If the read fails it stays empty, and the job below then
    // returns false without collecting.
    if (table.GetAccountCurrencies(rows))
      for (const HRow& row : rows)
        if (row.size() > 1) accounts.insert(row[1]);
  }
  Pass pass;
  bool result = platform::RunWithProgress(kRemovingText, [&](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText(kRemovingText);
    if (accounts.empty()) return false;
    const bool ok = CollectAll(accounts, true, pass);
    report.SetPercent(100);
    return ok;
  });
  // The question, the writing and the warnings follow on this thread.
  if (!ConfirmWriteAndDelete(pass)) result = false;
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  ShowMessage(kFinishedText, platform::kMbIconInformation);
  return result;
}

bool HTradeCancelProcessor::ProcessCanceledTrades(const std::set<std::string>& accounts, int& count,
                                                  std::string& path) {
  count = 0;
  path.clear();
  if (accounts.empty()) return false;
  Pass pass;
  bool ok = CollectAll(accounts, false, pass);
  // With nothing collected no file is made and the path stays empty, while a failed select still
  // shows in the result.
  if (pass.count <= 0) return ok;
  const std::string file = MakeCancelFilePath();
  bool written = false;
  int deleted = 0;
  if (!WriteAndDelete(pass, file, written, deleted)) ok = false;
  if (written) path = file;
  // Reports the transactions really deleted, which can be fewer than were collected. The path is
  // set as soon as the file was written, even if deleting failed afterwards.
  count = deleted;
  return ok;
}
