/*
 * Finds repeated transactions in chosen accounts, lists them with Ignore, Delete and Clear boxes,
 * and stores the user's choice for each row. A search asks for accounts, scans them inside one
 * transaction, works out which symbols had their marks changed, and then fills the rows. An update
 * applies the choices in one outer transaction with a nested one per row, and alters the rows in
 * memory only after the outer commit succeeds. Both paths announce the affected symbols so that
 * other views follow. The changed flag gathers over searches and updates and decides whether
 * closing triggers a refresh.
 */
#include "screens/edit/CDuplicateTransDlg.h"

#include <algorithm>

#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/StoreWithReapply.h"
#include "model/transactions/HDuplicateFinder.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransEditRestriction.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/edit/StoredChangeFollowUp.h"

const char* const CDuplicateTransDlg::kRuleText =
    "QM will \"Hide\" the duplicates shown below, except for those you choose to Ignore. Use \"Clear\" to cancel an "
    "Ignore selections or \"Delete\" to remove duplicate transactions. After selecting Ignore, Delete or Clear use "
    "\"Update\" to apply your selection.";
const char* const CDuplicateTransDlg::kDefinitionText =
    "Duplicate transactions have the same Date, Action, Quantity, Symbol, Price and Hour.  QM ignores the Minutes "
    "and Seconds because they are changed by the sequencing process to order transactions for the same symbol "
    "imported with the same date and no time.";
const char* const CDuplicateTransDlg::kIgnoreText =
    "Ignore means to leave the transaction in QM.  To avoid a nuisance QM excludes it from the basic duplicate "
    "search.  Ignored duplicate transactions are included in QM views and reports.";
const char* const CDuplicateTransDlg::kDeleteRefusedMessage =
    "Some of the transactions cannot be deleted as they are being used in manual or QM managed groups.";
const char* const CDuplicateTransDlg::kRowsNotUpdatedMessage =
    "These transactions were not updated and are still listed:";
const char* const CDuplicateTransDlg::kNoneFoundMessage = "No duplicate transactions were found.";
// Serves as the heading of a list: HeldRepeatsText appends one indented line per held row.
const char* const CDuplicateTransDlg::kHeldRepeatsMessage =
    "These repeated transactions are held by a corporate action, so they are listed but not hidden. Each can be "
    "deleted only after the action that holds it is undone: delete that action in Edit/Symbol(s) - Corporate "
    "Actions, then use Find again to delete the repeat.";
// Shown when the commit was refused because corporate actions could not be applied again;
// kUpdateFailedMessage covers the database's own errors.
const char* const CDuplicateTransDlg::kUpdateRefusedMessage =
    "The update was not stored: the corporate actions of its trades could not be applied again to it.";
const char* const CDuplicateTransDlg::kUpdateFailedMessage =
    "The update could not be saved; nothing was changed. The database reported:";

namespace {

// The marks (trans_dup, trans_ref_id) of the marked transactions of the
// accounts, by id, with their symbols.
struct Mark {
  std::string symbol, state, reference;
  bool operator==(const Mark& o) const { return symbol == o.symbol && state == o.state && reference == o.reference; }
};
// Fills out with the transactions whose trans_dup is not 0, keyed by transaction id. Returns false
// only when there is no database or the select fails; RunFind then falls back to the symbols of
// the found rows.
bool ReadMarks(const std::vector<std::string>& accounts, std::map<std::string, Mark>& out) {
  out.clear();
  std::string list;
  for (const std::string& account : accounts) {
    std::string id;
    // Only ids that parse as whole numbers reach the SQL text; others are skipped without failing
    // the read.
    if (!SqlWholeNumber(account, id)) continue;
    list += (list.empty() ? "" : ", ") + id;
  }
  // An empty list would produce "in ()", which is not valid SQL. No accounts therefore counts as a
  // successful read with no marks.
  if (list.empty()) return true;
  Database* db = Database::Instance();
  if (!db) return false;
  return db->SelectEach(
      "select trans_id, sym_name, trans_dup, trans_ref_id from trans_table where trans_dup <> 0 and acct_id in (" +
          list + ")",
      [&out](const HRow& row) {
        if (row.size() < 4) return;
        out[row[0]] = Mark{row[1], row[2], row[3]};
      },
      false, false, false);
}

}  // namespace

CDuplicateTransDlg::CDuplicateTransDlg() = default;
CDuplicateTransDlg::~CDuplicateTransDlg() = default;

// The order must match the kCol constants, since cells and check boxes are addressed by those
// indexes.
const std::vector<CDuplicateTransDlg::ColumnInfo>& CDuplicateTransDlg::Columns() {
  static const std::vector<ColumnInfo> columns = {
      {"ID", true, 50},       {"Ignore", false, 70},   {"Delete", false, 70},     {"Clear", false, 70},
      {"Description", false, 70}, {"Date", false, 78}, {"Action", false, 50},     {"Quantity", true, 54},
      {"Symbol", false, 65},  {"Price", true, 70},     {"Commission", true, 70},  {"Amount", true, 80},
  };
  return columns;
}

const std::map<std::string, std::string>& CDuplicateTransDlg::ToolTips() {
  static const std::map<std::string, std::string> tips = {
      {"list", "This list shows all the duplicate transactions."},
      {"find", "Select to find Duplicate Transactions."},
      {"update", "Click to Update the transactions according to selected operation."},
      {"close", "Click to close the dialog."},
  };
  return tips;
}

// Asks for the accounts and the search mode and leaves both in members for the next RunFind. A
// cancelled choice returns false and leaves the members as they were.
bool CDuplicateTransDlg::ChooseAccounts() {
  HAccountSelection selection(0);
  selection.Init();
  if (selection.DoModal() != kAnswerOk) return false;
  m_Accounts = selection.ChosenIds();
  // The second choice: "... except those previously ignored".
  m_ExceptIgnored = !selection.IsAutomaticImport();
  return true;
}

// The accounts are chosen before the page runs; cancelling that choice means the page never opens.
// The search itself waits for OnShowWindow.
int CDuplicateTransDlg::DoModal() {
  if (!ChooseAccounts()) return kAnswerCancel;
  ResetEnd();
  return RunPage();
}

// Uses up the choice made in DoModal. The list is moved out and the member cleared, because a
// moved-from vector has no guaranteed content.
void CDuplicateTransDlg::OnShowWindow() {
  const std::vector<std::string> accounts = std::move(m_Accounts);
  m_Accounts.clear();
  RunFind(accounts, m_ExceptIgnored);
  m_ExceptIgnored = false;
}

void CDuplicateTransDlg::OnFind() {
  if (!ChooseAccounts()) return;
  // FillRows appends, so the old rows must go first. This happens after the account choice, so
  // cancelling it keeps the current list and its ticks.
  m_Rows.clear();
  const std::vector<std::string> accounts = std::move(m_Accounts);
  m_Accounts.clear();
  RunFind(accounts, m_ExceptIgnored);
}

// Runs the scan under a progress display, then stores the flags, fills the list, announces changed
// symbols and shows messages, in that order. Returns the scan's own result; finding nothing is
// still a success.
bool CDuplicateTransDlg::RunFind(const std::vector<std::string>& accounts, bool exceptIgnored) {
  HTable found;
  std::set<std::string> changedSymbols;
  bool found_ = m_Found, changed = m_Changed;
  const bool ok = platform::RunWithProgress("Finding Duplicate Transactions", [&](const platform::ProgressReport&
                                                                                      progress) {
    Database* db = Database::Instance();
    std::map<std::string, Mark> before, after;
    const bool read = ReadMarks(accounts, before);
    const bool began = db && db->BeginTransaction();
    HDuplicateFinder finder;
    const bool scanned = finder.Scan(found, accounts, exceptIgnored, found_, changed);
    if (began) db->EndTransaction(1);
    // The symbols whose marks the find changed.
    if (read && ReadMarks(accounts, after)) {
      // Two passes are needed. The first catches marks that were removed or altered, the second
      // those that are new or altered. For example, if transaction 17 is marked before and absent
      // after, only the first pass sees it. The set absorbs symbols found by both.
      for (const auto& [id, mark] : before) {
        auto it = after.find(id);
        if (it == after.end() || !(it->second == mark)) changedSymbols.insert(mark.symbol);
      }
      for (const auto& [id, mark] : after) {
        auto it = before.find(id);
        if (it == before.end() || !(it->second == mark)) changedSymbols.insert(mark.symbol);
      }
    } else if (changed) {
      // Without both snapshots there is nothing to compare, so each symbol in the result is taken
      // as changed. That may announce too many symbols.
      for (const HRow& row : found)
        if (row.size() > kColSymbol) changedSymbols.insert(row[kColSymbol]);
    }
    progress.SetStatusText("Populating Duplicate Transactions");
    progress.SetPercent(100);
    return scanned;
  });
  m_Found = found_;
  m_Changed = changed;
  FillRows(found);
  if (!changedSymbols.empty())
    FollowStoredSymbols("The duplicate marks that the search changed were stored.", changedSymbols);
  // Tied to ok so that a failed scan is not reported as "none found".
  if (ok && found.size() == 0) ShowMessage(kNoneFoundMessage, platform::kMbOk | platform::kMbIconInformation);
  const std::string held = HeldRepeatsText(m_Rows);
  if (!held.empty()) ShowMessage(held, platform::kMbOk | platform::kMbIconWarning);
  return ok;
}

// Returns an empty text when no row is held, which RunFind takes as "show no message". Relies on
// FillRows having sized each row's cells to the full column count.
std::string CDuplicateTransDlg::HeldRepeatsText(const std::vector<Row>& rows) {
  std::string text;
  for (const Row& row : rows) {
    if (!row.IsHeld()) continue;
    text += "\n  Trans. ID " + row.cells[kColId] + ": " + row.cells[kColAction] + " " + row.cells[kColQuantity] +
            " " + row.cells[kColSymbol] + " on " + row.cells[kColDate] + ", held by " + row.heldBy;
  }
  return text.empty() ? text : kHeldRepeatsMessage + text;
}

void CDuplicateTransDlg::FillRows(const HTable& found) {
  m_Rows.reserve(m_Rows.size() + found.size());
  for (const HRow& cells : found) {
    Row row;
    row.cells = cells;
    // Taken before the resize below, which can cut this extra result cell off.
    if (row.cells.size() > HDuplicateFinder::ResultHeldBy) row.heldBy = row.cells[HDuplicateFinder::ResultHeldBy];
    row.cells.resize(kColumnCount);
    // The three box columns are consecutive from kColIgnore, so checks[0] is Ignore, checks[1]
    // Delete and checks[2] Clear. "0" gives an empty box, "1" a ticked one, and any other text no
    // box at all.
    for (int c = 0; c < 3; ++c) {
      const std::string& text = row.cells[static_cast<size_t>(kColIgnore + c)];
      row.checks[c] = text == "0" ? kUnticked : text == "1" ? kTicked : kNoBox;
    }
    // Remembers the mark the database holds: 0 none, 1 duplicate, 2 ignored. OnUpdate compares
    // against it, so that a row whose mark stays the same is not counted as changed.
    if (!row.IsReference() && !row.IsHeld()) row.stored = row.checks[0] == kTicked ? 2 : 1;
    m_Rows.push_back(std::move(row));
  }
}

// Returns false for an index out of range or a cell without a box. Ticking one box does not untick
// the others in the row; OnUpdate settles such a combination by precedence.
bool CDuplicateTransDlg::SetCheck(int row, int column, bool ticked) {
  if (row < 0 || row >= static_cast<int>(m_Rows.size()) || column < kColIgnore || column > kColClear) return false;
  Row& r = m_Rows[static_cast<size_t>(row)];
  if (r.checks[column - kColIgnore] == kNoBox) return false;
  r.checks[column - kColIgnore] = ticked ? kTicked : kUnticked;
  return true;
}

int CDuplicateTransDlg::GetCheck(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(m_Rows.size()) || column < kColIgnore || column > kColClear) return kNoBox;
  return m_Rows[static_cast<size_t>(row)].checks[column - kColIgnore];
}

// Returns true only when the update was committed and no row was refused. A false result can still
// mean that other rows were stored, since a refusal that concerns one row does not undo the rest.
bool CDuplicateTransDlg::OnUpdate() {
  Database* db = Database::Instance();
  // Only shows the message and returns false. It does not roll back, so once the outer transaction
  // is open the caller must end it first.
  auto failWhole = [this](const std::string& reason) {
    ShowMessage(std::string(kUpdateFailedMessage) + "\n" + reason, platform::kMbOk | platform::kMbIconWarning);
    return false;
  };
  if (!db) return failWhole("no database");
  if (!db->BeginTransaction()) return failWhole(db->LastErrorText());
  // What each row's choice did; the rows themselves change only once the
  // whole update is committed.
  enum class Done { kNothing, kCleared, kDeleted, kIgnored, kMarked };
  // done and failures run parallel to m_Rows by index, so no row may be erased until both have
  // been read after the commit.
  std::vector<Done> done(m_Rows.size(), Done::kNothing);
  std::vector<std::string> failures(m_Rows.size());
  HDuplicateFinder finder;
  bool protectedDelete = false;
  // Deletions refused because a corporate action made the lot.
  int madeLotsLeft = 0;
  // A non-empty text stops the loop and undoes the whole update, unlike an entry in failures,
  // which concerns a single row.
  std::string serverFailure;
  for (size_t i = 0; i < m_Rows.size() && serverFailure.empty(); ++i) {
    const Row& row = m_Rows[i];
    // A held repeat offers no choice: its action must go first.
    if (row.IsReference() || row.IsHeld()) continue;
    const std::string& id = row.cells[kColId];
    const std::string& symbol = row.cells[kColSymbol];
    // A row without a tick is marked as a duplicate. With several ticks, Clear wins over Delete
    // and Delete over Ignore, so a row ticked for both Clear and Delete is kept.
    int choice = HDuplicateFinder::ChoiceMark;
    Done outcome = Done::kMarked;
    if (row.checks[2] == kTicked) {
      choice = HDuplicateFinder::ChoiceClear;
      outcome = Done::kCleared;
    } else if (row.checks[1] == kTicked) {
      choice = HDuplicateFinder::ChoiceDelete;
      outcome = Done::kDeleted;
    } else if (row.checks[0] == kTicked) {
      choice = HDuplicateFinder::ChoiceIgnore;
      outcome = Done::kIgnored;
    }
    // Each row's writes are a level of their own: a row refused halfway
    // leaves nothing of itself.
    if (!db->BeginTransaction()) {
      serverFailure = db->LastErrorText();
      break;
    }
    const HDuplicateFinder::Outcome result = finder.ApplyChoice(choice, id, symbol);
    if (result == HDuplicateFinder::Outcome::kApplied) {
      if (!db->EndTransaction(1)) {
        serverFailure = db->LastErrorText();
        break;
      }
      done[i] = outcome;
      continue;
    }
    // Separates a refusal that concerns this row alone from a failure of the database. Protected
    // transactions, an id that is no number (error code 0) and errors the database attributes to
    // the row let the loop go on.
    const bool rowsOwn = result == HDuplicateFinder::Outcome::kProtected || db->GetErrorCode() == 0 ||
                         db->LastErrorIsRowsOwn();
    // The error text is read before the row's rollback, so that the rollback cannot replace it.
    const std::string reason = result == HDuplicateFinder::Outcome::kProtected ? std::string(kDeleteRefusedMessage)
                               : db->GetErrorCode() == 0 ? std::string("the transaction's id is not a number")
                                                         : db->LastErrorText();
    db->EndTransaction(2);
    if (!rowsOwn) {
      serverFailure = reason;
      break;
    }
    if (result == HDuplicateFinder::Outcome::kProtected) {
      // Lots made by a corporate action are counted apart, because they get their own closing text
      // instead of the general refusal about groups.
      if (TransEditGuard::GetRestriction(id) == kTransEditMadeByAction)
        ++madeLotsLeft;
      else
        protectedDelete = true;
    }
    failures[i] = reason;
  }
  if (!serverFailure.empty()) {
    db->EndTransaction(2);
    return failWhole(serverFailure);
  }
  if (!db->EndTransaction(1)) {
    // The commit applies the corporate actions again: refused, nothing of
    // the choices is stored, and the refusal is told with the trades the
    // update changed, not as the database's own error.
    const StoredChange outcome = TakeCommitOutcome();
    // Also read ahead of the rollback. If the outcome says the change was stored, the corporate
    // actions were not what refused it, and this database error is shown instead.
    const std::string serverReason = db->LastErrorText();
    db->EndTransaction(2);
    if (outcome.Stored()) return failWhole(serverReason);
    std::string changed;
    for (size_t i = 0; i < m_Rows.size(); ++i)
      if (done[i] == Done::kDeleted)
        changed += std::string(changed.empty() ? "" : ", ") + "Trans. ID " + m_Rows[i].cells[kColId] + " (" +
                   m_Rows[i].cells[kColAction] + " " + m_Rows[i].cells[kColQuantity] + " " + m_Rows[i].cells[kColSymbol] +
                   " on " + m_Rows[i].cells[kColDate] + ")";
    ShowMessage(std::string(kUpdateRefusedMessage) + (changed.empty() ? "" : " It deleted " + changed + ".") +
                    "\n\n" + outcome.RefusalText(),
                platform::kMbOk | platform::kMbIconWarning);
    return false;
  }

  // Committed: the list follows what was stored.
  std::set<size_t> removed;
  std::set<std::string> symbols;
  std::string notUpdated;
  int deleted = 0, ignored = 0, cleared = 0, marked = 0;
  for (size_t i = 0; i < m_Rows.size(); ++i) {
    Row& row = m_Rows[i];
    if (row.IsReference() || row.IsHeld()) continue;
    row.failure = failures[i];
    const std::string& symbol = row.cells[kColSymbol];
    switch (done[i]) {
      case Done::kCleared:
        // Counts only a real change: a row that was already cleared does not raise the number in
        // the summary.
        if (row.stored != 0) ++cleared;
        row.stored = 0;
        row.checks[2] = kUnticked;
        symbols.insert(symbol);
        break;
      case Done::kDeleted:
        ++deleted;
        removed.insert(i);
        symbols.insert(symbol);
        break;
      case Done::kIgnored:
        if (row.stored != 2) {
          symbols.insert(symbol);
          ++ignored;
        }
        row.stored = 2;
        // Ignored rows leave the list just as deleted ones do, though the transaction itself stays
        // stored.
        removed.insert(i);
        break;
      case Done::kMarked:
        if (row.stored != 1) {
          symbols.insert(symbol);
          ++marked;
        }
        row.stored = 1;
        break;
      case Done::kNothing:
        break;
    }
    if (done[i] != Done::kNothing) m_Changed = true;
    // Refused deletions are left out here because they are reported once for all rows further
    // down; the other failures are listed one by one with their id.
    if (!row.failure.empty() && row.failure != kDeleteRefusedMessage)
      notUpdated += "\n" + row.cells[kColId] + " " + symbol + ": " + row.failure;
  }

  // Erases from the highest index down so that the remaining indexes stay valid: with 2 and 5 to
  // remove, erasing 5 first leaves row 2 in place.
  for (auto it = removed.rbegin(); it != removed.rend(); ++it)
    m_Rows.erase(m_Rows.begin() + static_cast<std::ptrdiff_t>(*it));
  // A "Reference" row that no "Duplicate" row follows goes too.
  bool followed = false;
  // Walks backwards, so followed tells whether a non-reference row stands between this reference
  // and the next one. With Reference, Duplicate, Reference, the last row is erased and the first
  // is kept.
  for (size_t i = m_Rows.size(); i-- > 0;) {
    if (!m_Rows[i].IsReference()) {
      followed = true;
      continue;
    }
    if (!followed) m_Rows.erase(m_Rows.begin() + static_cast<std::ptrdiff_t>(i));
    followed = false;
  }
  // One message: what the update changed (and what failed after it was
  // stored), then what it could not do.
  std::string said = UpdateSummary(deleted, ignored, cleared, marked);
  bool followUpFailed = false;
  if (!symbols.empty())
    said = FollowStoredChangeText(said, [&symbols] { NotifyStoredChange(symbols); }, &followUpFailed);
  if (protectedDelete) said += std::string("\n\n") + kDeleteRefusedMessage;
  if (madeLotsLeft > 0) said += "\n\n" + MadeLotsLeftText(madeLotsLeft);
  if (!notUpdated.empty()) said += std::string("\n\n") + kRowsNotUpdatedMessage + notUpdated;
  // A failed follow-up changes the icon to a warning but not the result, because the choices
  // themselves are already committed.
  const bool clean = !protectedDelete && madeLotsLeft == 0 && notUpdated.empty();
  const unsigned icon = clean && !followUpFailed ? platform::kMbIconInformation : platform::kMbIconWarning;
  ShowMessage(said, platform::kMbOk | icon);
  return clean;
}

// Builds the first sentence of the closing message from the four counts. With 2 deleted and 1
// ignored it starts "Update: 3 transactions changed (", followed by the joined parts; a total of 1
// uses the singular.
std::string CDuplicateTransDlg::UpdateSummary(int deleted, int ignored, int cleared, int marked) {
  const std::string parts = JoinCounts({{deleted, "deleted"},
                                        {ignored, "ignored"},
                                        {cleared, "no longer marked as duplicates"},
                                        {marked, "marked as duplicates"}});
  if (parts.empty()) return "Update: nothing was changed.";
  const int count = deleted + ignored + cleared + marked;
  return "Update: " + std::to_string(count) + (count == 1 ? " transaction changed (" : " transactions changed (") +
         parts + ").";
}

void CDuplicateTransDlg::OnClose() {
  // The refresh is skipped when neither a search nor an update changed stored marks. It runs
  // before the page ends.
  if (m_Changed) FollowStoredRefresh("");
  EndPage(kAnswerOk);
}
