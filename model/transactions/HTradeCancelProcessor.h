#pragma once
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTable.h"

class Database;
class DBQueryResult;

// The setting (section "Settings") that holds the domain name of the broker
// whose accounts carry trade cancels: only accounts whose broker's OFX
// address contains it are examined. While it is empty no account is.
inline constexpr const char* g_strSettingCancelBrokerDomain = "cancel_broker_domain";

// Removes what one broker's notes mark as cancelled: a reversal (user note
// beginning "Trade Cancel ") is paired with the trade it cancels and deleted
// with that trade and the reversal's fee (note "Trade Cancel Fees", note id
// "F" + the reversal's note id); transactions whose user note begins "SD-"
// are deleted as they are. Protected transactions (edit restrictions) are
// never deleted. Everything that is deleted is first written to the
// cancelled-trades file in the data folder ("Cancelled_Trades_" + the local
// time stamp + ".csv"), which can be imported again.
//
// A short-lived object on the caller's stack; it keeps no state between
// calls.
class HTradeCancelProcessor {
 public:
  // The working sets of one pass.
  struct Pass {
    // Comma-separated id lists, each deleted in one database transaction.
    std::set<std::string> idLists;
    // The file lines of every transaction the pass will delete.
    std::ostringstream body;
    // The number of transactions written to the body.
    int count = 0;
    // Set when a transaction the pass would delete is protected for another
    // reason than a corporate action having made it.
    bool someUndeletable = false;
    // The lots a corporate action made that the pass left (the action keeps
    // them).
    int madeLotsLeft = 0;
    // The ids and symbols of the collected transactions.
    std::set<std::string> ids;
    std::set<std::string> symbols;
  };

  // Row cells of the three selects (their column order is the file's order).
  enum RowCell {
    RowDtTrade = 0,
    RowDtSettle = 1,
    RowAction = 2,
    RowQty = 3,
    RowSymbol = 4,
    RowSymDesc = 5,
    RowPrice = 6,
    RowCommission = 7,
    RowSecFee = 8,
    RowMiscFee = 9,
    RowFedTax = 10,
    RowExAssAdj = 11,
    RowBaseAdj = 12,
    RowTotal = 13,
    RowAcctName = 14,
    RowNoteId = 15,
    RowNoteUser = 16,
    RowTransId = 17,
    RowCellCount = 18,
  };

  HTradeCancelProcessor();
  ~HTradeCancelProcessor() = default;

  // The interactive entry, on the user-interface thread, for every account
  // of the current client: a job collects (all "SD-" transactions first, then
  // the cancel groups); once it ended, the user is asked (OK/Cancel) with the
  // count and the file's path; on OK a second job writes the file and then
  // deletes. Cancel writes and deletes nothing. Warning 61284 follows when a
  // transaction was protected, then "Processing Canceled Trades Finished!".
  // False when a collection, the file or a deletion failed. Without a usable
  // broker domain nothing is examined: a warning says so and why
  // (MissingDomainText), and the result is false.
  bool RemoveCanceledTradesWithProgress();

  // The silent entry (imports and sync downloads), on the caller's thread:
  // collects per account (SD rows, then cancel groups), writes the file when
  // something was collected and deletes only once the file is written. count
  // and path tell the caller what was deleted and where it is recorded (0 and
  // empty when nothing was found), so that it can tell the user. False for an
  // empty set, or when a collection, the file or a deletion failed.
  bool ProcessCanceledTrades(const std::set<std::string>& accounts, int& count, std::string& path);

  // Collections of one account; false when the select failed.
  bool CollectSdRows(const std::string& acctId, Pass& pass);
  bool CollectTradeCancels(const std::string& acctId, Pass& pass);
  // The trade a cancel row reverses among the candidates, or end().
  std::vector<HRow>::iterator FindCancelledTrade(std::vector<HRow>& candidates, const HRow& cancelRow, double fee);
  // Deletes every id list in set order, in one database transaction; false
  // when one failed (the others are still deleted). deleted, when given,
  // counts the ids of the lists that went. The deletions and the re-apply of
  // the corporate actions they call for commit together: when that re-apply
  // is refused, nothing is deleted (false, deleted untouched) and
  // Refusal() tells why.
  bool DeleteCollected(const std::set<std::string>& idLists, int* deleted = nullptr);
  // Why the last DeleteCollected deleted nothing for the corporate actions;
  // empty when it did not.
  const std::string& Refusal() const { return m_refusal; }
  // After the collecting job, on the user-interface thread: with something
  // collected asks the question and, on OK, runs the job that writes the
  // file and deletes, then shows warning 61284 when a transaction was
  // protected. True when nothing was collected or the user cancelled.
  bool ConfirmWriteAndDelete(Pass& pass);

  // Appends one file line (CR LF at its end).
  static void WriteCancelRow(const HRow& row, std::ostream& out);
  // Creates or truncates the file and writes the header line and the body;
  // false when it cannot be created or completely written.
  static bool WriteCancelFile(const std::string& body, const std::string& path);
  // The data folder, created when missing.
  static std::string GetCancelFileFolder();
  // The path of a file written now.
  static std::string MakeCancelFilePath();
  // The file's header line, without its line end.
  static const char* HeaderLine();
  // The question asked before the interactive deletion.
  static std::string QuestionText(int count, const std::string& path);
  // The configured broker domain, or empty when it is unset or holds more
  // than letters, digits, "." and "-".
  static std::string BrokerDomain();
  // Why no account can be examined: the setting is unset, or holds more than
  // a plain domain name. Empty when the domain is usable.
  static std::string MissingDomainText();

  // The three selects; false when the query fails. Without a configured
  // broker domain the first two read no rows.
  bool SelectTradeCancelRows(DBQueryResult& result, const std::string& acctId);
  bool SelectSdRows(DBQueryResult& result, const std::string& acctId);
  bool SelectCancelledTradeCandidates(DBQueryResult& result, const std::string& symbol, const std::string& acctId,
                                      PackedTime date);

 private:
  // Collects every listed account: with sdFirst all SD rows of all accounts
  // before any cancel group, otherwise account by account.
  bool CollectAll(const std::set<std::string>& accounts, bool sdFirst, Pass& pass);
  // Writes the file, then deletes; false (nothing deleted) when the file
  // cannot be written, written set to whether it was.
  bool WriteAndDelete(const Pass& pass, const std::string& path, bool& written, int& deleted);

  Database* m_db;
  std::string m_refusal;
};
