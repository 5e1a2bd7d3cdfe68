/*
 * Lists open option positions and turns the ticked ones into exercise, assign or expire events.
 * OnFind queries the chosen accounts in a progress job, and BuildRows turns the result into m_Rows
 * with proposed ticks and dates. Clicks then change the ticks or open one cell editor at a time,
 * whose state lies in the m_Edit members and points into m_Rows by index. OnUpdate validates the
 * rows, builds events from them, has them processed, and only then removes the closed rows and
 * reports the outcome. Code that replaces or shortens m_Rows therefore also ends the edit.
 */
#include "screens/edit/CAutoExerciseAssignExpireDlg.h"

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSession.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/transactions/HTransDAO.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/edit/StoredChangeFollowUp.h"

using Dlg = CAutoExerciseAssignExpireDlg;

const char* const Dlg::kTitle = "Automatically Exercise/Assign/Expire Options";
const char* const Dlg::kWorkingCaption = "Quillmark is Working";
const char* const Dlg::kFinishedText = "Process finished.";
const char* const Dlg::kNoAccountMessage = "You first need to add an account. Select Edit - Add Account";
const char* const Dlg::kQueryFailedMessage = "Failed to retrieve data from database!";
const char* const Dlg::kNothingTickedMessage = "Please make a check box selection and try again.";
const char* const Dlg::kProcessingFailedMessage = "Error occurred in processing. Try Re-opening the dialog";
const char* const Dlg::kCheckboxMessage = "Checkbox not selected.  Please fix and reply.";

namespace {

constexpr unsigned kWarning = platform::kMbOk | platform::kMbIconWarning;
// Cell and Text return references to this string when there is no cell, so it has to outlive their
// calls.
const std::string kEmpty;

// The cells of a fetched option row.
enum Fetched {
  kFetchedId = 0,
  kFetchedDate = 1,
  kFetchedSymbol = 2,
  kFetchedAction = 3,
  kFetchedQty = 5,
  kFetchedPrice = 6,
  kFetchedTotal = 9,
  kFetchedStrike = 14,
  kFetchedExpiry = 15,
  kFetchedType = 16,
};

// A row that is shorter than expected yields empty text instead of a read beyond its end.
const std::string& Cell(const std::vector<std::string>& row, size_t column) {
  return column < row.size() ? row[column] : kEmpty;
}

// Looks the display text up in the "TransAction" enum first. A missing enum or an unknown text
// gives a negative value, and the text is then read as a number.
int ActionValue(const std::string& text) {
  HEnum* actions = HEnum::GetEnum("TransAction");
  const int value = actions ? actions->GetByFriendlyString(Trim(text)) : -1;
  // A number where the store gave no display text.
  return value >= 0 ? value : StrToInt(text);
}

bool IsBought(int action) { return action == TransActionBuyCall || action == TransActionBuyPut; }
bool IsSold(int action) { return action == TransActionSaleCallToOpen || action == TransActionSalePutToOpen; }
bool IsIndex(int type) { return type == SecurityTypeCallIndexOption || type == SecurityTypePutIndexOption; }
bool IsEquity(int type) { return type == SecurityTypeCall || type == SecurityTypePut; }
bool IsCheckColumn(int column) { return column == Dlg::kExpire || column == Dlg::kAssign || column == Dlg::kExer; }

// The day of a cell's "MM/DD/YYYY" text at 00:00:00.
PackedTime DayOf(const std::string& text) {
  const HDateTime date(ParseDateTime(Trim(text)));
  // A zero date is returned as zero at once, rather than being taken apart into a year, month and
  // day and rebuilt.
  if (date.GetValue() == 0) return 0;
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay()).GetValue();
}

}  // namespace

CAutoExerciseAssignExpireDlg::CAutoExerciseAssignExpireDlg() = default;
CAutoExerciseAssignExpireDlg::~CAutoExerciseAssignExpireDlg() = default;

const std::array<Dlg::ColumnDef, Dlg::kColumns>& Dlg::Columns() {
  // Built on the first call and shared afterwards, so callers may hold on to the reference.
  static const std::array<ColumnDef, kColumns> columns = {{
      {"No.", true, 30, 1},
      {"Expire/As", false, 80, 0},
      {"Expire", false, 66, 2},
      {"Assign", false, 66, 2},
      {"Exercise", false, 80, 0},
      {"Exer", false, 57, 2},
      {"Strike", true, 55, 1},
      {"Price", true, 70, 4},
      {"Settled", true, 55, 1},
      {"Type", false, 50, 2},
      {"Symbol", false, 48, 2},
      {"Opened", true, 70, 1},
      {"Action", false, 84, 2},
      {"Qty", true, 35, 1},
      {"Amount", true, 70, 4},
      {"Trans. ID", true, 57, 4},
  }};
  return columns;
}

const std::map<int, std::string>& Dlg::ToolTips() {
  static const std::map<int, std::string> texts = {
      {kList, "List of transactions that can be exercised/assigned/expired."},
      {kFindButton, "Click to find the Transactions that can be exercised/assigned/expired."},
      {kUpdateButton, "Click to Update the transactions according to selected operation."},
      {kCloseButton, "Click to close the dialog."},
  };
  return texts;
}

const std::map<int, std::string>& Dlg::Texts() {
  // Some literals are split right after an escape because a hex escape takes in every hex digit
  // that follows. Joined up, the "0" of "0.00" or the "F" of "Find" would become part of \x9C.
  static const std::map<int, std::string> texts = {
      {kGroupBox, "Automatically Exercise/Assign/Expire Options."},
      {kFindText, "Select Find to search for candidates."},
      {kStep1Text, "1. Select \xE2\x80\x9C" "Find\xE2\x80\x9D to search for candidates."},
      {kStep2Text,
       "2. Review the settled values: MINIs can settle at \xE2\x80\x9C" "0.00\xE2\x80\x9D, Index Options settle at "
       "the market price."},
      {kStep3Text, "3. Review the Exer (Exercise), As (Assign) or Exp (Expire) check boxes for each position."},
      {kStep4Text, "4. To change a date field or a settle value, click on it."},
      {kNoteText,
       "Note: When finished, select \xE2\x80\x9CUpdate\xE2\x80\x9D to generate closing transactions.  For Equity "
       "Options the closing trade Amount = \xE2\x80\x9C" "0.00\xE2\x80\x9D resulting in recognition of a gain/loss."},
      {kManualText,
       "To defer recognition and transfer the option premium to an underlying equity, use Tools/Options "
       "\xE2\x80\x93 Manual Exercise/Assign/Expire."},
      {0,
       "Or, while in the Transaction Screen, select Right Mouse while focused on an option and follow the menu.  You "
       "can also manually apply a Basis Adjustment to any trade by selecting Modify while in the Transaction "
       "Screen."},
  };
  return texts;
}

int Dlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

// The list starts empty at every opening; rows come only from OnFind.
void Dlg::OnInitDialog() {
  m_Rows.clear();
  EndEdit();
}

// -------------------------------------------------------------------- the list

const std::string& Dlg::Text(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(m_Rows.size()) || column < 0 || column >= kColumns) return kEmpty;
  return m_Rows[row].text[column];
}

// Returns 1 for ticked, 0 for open but unticked, and -1 for a box that can't be used. A position
// outside the list also gives -1, which lets ToggleCheck do without a bounds test of its own.
int Dlg::Check(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(m_Rows.size()) || column < 0 || column >= kColumns) return -1;
  return m_Rows[row].check[column];
}

// Returns 0 for a column without boxes, 2 when every row is ticked and 1 otherwise. A single
// unusable box (-1) is enough to keep the header at 1, and so is an empty list.
int Dlg::HeaderImage(int column) const {
  if (!IsCheckColumn(column)) return 0;
  if (m_Rows.empty()) return 1;
  for (const Row& row : m_Rows)
    if (row.check[column] != 1) return 1;
  return 2;
}

// Works only on its arguments, so the job in OnFind can run it without touching m_Rows. The
// current time decides which boxes are proposed, and today's date is only used as the exercise
// date of options that have not expired.
std::vector<Dlg::Row> Dlg::BuildRows(const std::vector<std::vector<std::string>>& fetched, PackedTime nowUtc,
                                     PackedTime today) {
  std::vector<Row> rows;
  const std::string todayText = DateToText(today);
  for (const std::vector<std::string>& data : fetched) {
    // A row with no quantity left is dropped before numbering. The number comes from the rows kept
    // so far, so the list counts 1, 2, 3 without gaps.
    if (StrToInt(Cell(data, kFetchedQty)) == 0) continue;
    Row row;
    row.text[kNo] = "  " + std::to_string(rows.size() + 1);
    row.text[kOpened] = Cell(data, kFetchedDate);
    row.text[kAction] = Cell(data, kFetchedAction);
    row.text[kQty] = Cell(data, kFetchedQty);
    row.text[kSymbol] = Cell(data, kFetchedSymbol);
    row.text[kExpireAs] = Cell(data, kFetchedExpiry);
    row.text[kAmount] = Cell(data, kFetchedTotal);
    row.text[kPrice] = Cell(data, kFetchedPrice);
    row.text[kStrike] = Cell(data, kFetchedStrike);
    row.text[kTransId] = Trim(Cell(data, kFetchedId));
    row.securityType = StrToInt(Cell(data, kFetchedType));
    row.action = ActionValue(Cell(data, kFetchedAction));
    // All three boxes start open and unticked; the branches below then close or tick some of them.
    row.check[kExer] = row.check[kAssign] = row.check[kExpire] = 0;
    const bool index = IsIndex(row.securityType);
    row.text[kType] = index ? "Index" : "Equity";

    // The proposals by the expiry.
    const PackedTime expiry = ParseDateTime(Trim(row.text[kExpireAs]));
    const bool bought = IsBought(row.action), sold = IsSold(row.action);
    // Before the expiry nothing is ticked: a bought option can only be exercised, with today
    // proposed as the date, and a sold one can only be assigned. From the expiry on, expiring is
    // ticked, and exercising a bought option or assigning a sold one stays open as the
    // alternative. A bought equity call that expired on 01/19/2024 thus gets Expire ticked, Assign
    // closed and 01/19/2024 as its exercise date.
    if (nowUtc < expiry) {
      if (bought) {
        row.check[kAssign] = row.check[kExpire] = -1;
        row.text[kExercise] = todayText;
      } else if (sold) {
        row.check[kExer] = row.check[kExpire] = -1;
      }
    } else {
      if (bought) {
        row.check[kAssign] = -1;
        row.text[kExercise] = row.text[kExpireAs];
      } else if (sold) {
        row.check[kExer] = -1;
      }
      row.check[kExpire] = 1;
    }
    // Comes after the expiry branches because it overrides them: an index row ends with Expire
    // open and unticked, whichever branch ran. The "0.00" is a starting value that can be edited
    // in the Settled column.
    if (index) {
      row.text[kSettled] = "0.00";
      row.check[kExpire] = 0;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// ------------------------------------------------------------------------ Find

void Dlg::OnFind() {
  HAccountSelection chooser(5);
  chooser.Init();
  if (chooser.DoModal() != kAnswerOk) return;
  const std::vector<std::string>& ids = chooser.ChosenIds();
  if (ids.empty()) {
    ShowMessage(kNoAccountMessage, kWarning);
    return;
  }
  // Several chosen accounts are passed to the query as the single filter "-1"; one account is
  // passed by its own id.
  m_Filter = ids.size() > 1 ? "-1" : ids.front();
  const std::string filter = m_Filter;
  const std::string client = HSession::Instance()->GetClientId();
  // The open editor refers to a row by index, so it is closed before the rows are replaced.
  EndEdit();

  // The rows are built in the job and listed after it; a failing query ends
  // the job, which closes its progress window.
  std::vector<Row> found;
  bool queried = false;
  platform::RunWithProgress(kWorkingCaption, [&](const platform::ProgressReport& report) {
    report.SetPercent(0);
    DBQueryResult fetched;
    HTransDAO store;
    queried = store.GetOptionTransactions(fetched, filter, client);
    if (queried) {
      std::vector<std::vector<std::string>> data(fetched.begin(), fetched.end());
      found = BuildRows(data, HDateTime::NowUtc().GetValue(), HDateTime::Now().GetValue());
    }
    report.SetStatusText(kFinishedText);
    report.SetPercent(100);
    return queried;
  });
  // After a failed query "found" is still empty, so the old rows disappear as well and the error
  // message stands over an empty list.
  m_Rows = std::move(found);
  if (!queried)
    ShowMessage(kQueryFailedMessage, platform::kMbOk | platform::kMbIconError);
  else if (m_Rows.empty())
    ShowMessage("No open option positions were found; nothing to exercise, assign or expire.",
                platform::kMbOk | platform::kMbIconInformation);
}

// ---------------------------------------------------------------- the checks

void Dlg::ToggleCheck(int row, int column) {
  // Check returns -1 both for a closed box and for a row outside the list, so m_Rows[row] below is
  // valid.
  if (!IsCheckColumn(column) || Check(row, column) == -1) return;
  std::array<int, kColumns>& checks = m_Rows[row].check;
  // Ticking a box clears the first other ticked one. One is enough as long as the row had at most
  // one tick, which holds for rows from BuildRows changed by toggling alone. Unticking leaves the
  // other boxes as they are.
  checks[column] = checks[column] == 0 ? 1 : 0;
  if (checks[column] == 1)
    for (int other = 0; other < kColumns; ++other)
      if (other != column && checks[other] == 1) {
        checks[other] = 0;
        break;
      }
}

// Sets the state as given: unlike ToggleCheck it can change a closed box and does not clear the
// other ticks of the row.
void Dlg::SetCheck(int row, int column, int state) {
  if (row < 0 || row >= static_cast<int>(m_Rows.size()) || !IsCheckColumn(column)) return;
  m_Rows[row].check[column] = state;
}

// --------------------------------------------------------------- cell editing

Dlg::Editor Dlg::OnListClick(int row, int column) {
  // A click drops any edit still open without storing it; a value has to be committed before the
  // next click.
  EndEdit();
  if (row < 0 || row >= static_cast<int>(m_Rows.size())) return kNoEditor;
  const Row& r = m_Rows[row];
  Editor editor = kNoEditor;
  switch (column) {
    case kExercise:
      // An exercise date can be edited only where the Exer box is usable; such a cell then shares
      // the date editor with the two cases below.
      if (r.check[kExer] == -1) break;
      [[fallthrough]];
    case kExpireAs:
    case kOpened:
      editor = kDateEditor;
      // The limits are taken from the row itself, from its opening day to its expiry day,
      // whichever of the three date cells is being edited.
      m_EditMin = DayOf(r.text[kOpened]);
      m_EditMax = DayOf(r.text[kExpireAs]);
      m_EditDate = DayOf(r.text[column]);
      break;
    case kSettled:
      // The settled value can be edited for index options only. Equity rows get no editor here.
      if (r.text[kType] != "Index") break;
      [[fallthrough]];
    case kStrike:
    case kAmount:
      editor = kNumberEditor;
      m_EditText = r.text[column];
      break;
    default:
      break;
  }
  if (editor != kNoEditor) {
    // Editor, row and column are set together, so whenever an editor is open the row and column
    // are valid, non-negative positions. The commit methods rely on that and test only the upper
    // bound of the row.
    m_Editor = editor;
    m_EditRow = row;
    m_EditColumn = column;
  }
  return editor;
}

void Dlg::CommitDate(PackedTime date) {
  if (m_Editor == kDateEditor && m_EditRow < static_cast<int>(m_Rows.size()))
    m_Rows[m_EditRow].text[m_EditColumn] = DateToText(date);
  EndEdit();
}

// The text in m_EditText is parsed and formatted anew, so the cell receives a normalised number
// and not the characters as typed. Without an open number editor nothing is stored.
void Dlg::CommitNumber() {
  if (m_Editor == kNumberEditor && m_EditRow < static_cast<int>(m_Rows.size()))
    m_Rows[m_EditRow].text[m_EditColumn] = FormatNumber(StrToDouble(m_EditText), true, 6, true);
  EndEdit();
}

// Resets the edit state without writing to the list; the commit methods store their value before
// they call it.
void Dlg::EndEdit() {
  m_Editor = kNoEditor;
  m_EditRow = m_EditColumn = -1;
  m_EditMin = m_EditMax = m_EditDate = 0;
  m_EditText.clear();
}

void Dlg::OnClose() {
  // With a number editor open, closing only stores the number and the dialog stays; the next close
  // ends the page. An open date edit is dropped instead.
  if (m_Editor == kNumberEditor) {
    CommitNumber();
    return;
  }
  EndEdit();
  EndPage(kAnswerCancel);
}

// ---------------------------------------------------------------------- Update

void Dlg::ValidateRows(std::vector<bool>& valid, std::map<int, int>& errors) {
  // Every row starts as not valid and has to earn its place. The errors are keyed by row index and
  // say which rows had a box ticked that doesn't suit their action.
  valid.assign(m_Rows.size(), false);
  errors.clear();
  for (size_t i = 0; i < m_Rows.size(); ++i) {
    Row& row = m_Rows[i];
    // Index rows are accepted as they are, without the box test below.
    if (IsIndex(row.securityType)) {
      valid[i] = true;
      continue;
    }
    // A type that is neither index nor equity ends the pass: this row and the ones below it keep
    // false, and BuildEvents leaves them out.
    if (!IsEquity(row.securityType)) break;
    valid[i] = true;
    int wrong = -1;
    // A bought option can't be assigned and a sold one can't be exercised. Such a tick is removed
    // from the row and the row is held back, so a bought row with Assign ticked yields no event in
    // this update and has to be ticked again.
    if (IsBought(row.action) && row.check[kAssign] == 1) wrong = kAssign;
    if (IsSold(row.action) && row.check[kExer] == 1) wrong = kExer;
    if (wrong >= 0) {
      row.check[wrong] = 0;
      valid[i] = false;
      errors[static_cast<int>(i)] = 2;
    }
  }
}

std::vector<AutoOptionEvent> Dlg::BuildEvents(const std::vector<bool>& valid) const {
  std::vector<AutoOptionEvent> events;
  for (size_t i = 0; i < m_Rows.size() && i < valid.size(); ++i) {
    if (!valid[i]) continue;
    const Row& row = m_Rows[i];
    int kind = 0;
    // The first tick in the order exercise, assign, expire decides, so a row yields one event at
    // most even if SetCheck has ticked several boxes. A row without a tick keeps kind 0 and is
    // skipped.
    if (row.check[kExer] == 1)
      kind = EventTypeExercise;
    else if (row.check[kAssign] == 1)
      kind = EventTypeAssign;
    else if (row.check[kExpire] == 1)
      kind = EventTypeExpire;
    if (!kind) continue;
    // An exercise is dated by the Exercise cell, which the user may have changed; the other two
    // kinds take the Expire/As cell.
    const std::string& date = kind == EventTypeExercise ? row.text[kExercise] : row.text[kExpireAs];
    const std::string settled = Trim(row.text[kSettled]);
    events.emplace_back(kind, Trim(row.text[kTransId]), Trim(row.text[kQty]), Trim(date),
                        settled.empty() ? 0.0 : StrToDouble(settled));
  }
  return events;
}

void Dlg::OnUpdate() {
  std::vector<bool> valid;
  std::map<int, int> errors;
  ValidateRows(valid, errors);
  const std::vector<AutoOptionEvent> events = BuildEvents(valid);
  // Nothing ticked ends here, but a wrongly ticked box goes on, since it has a message of its own
  // below.
  if (events.empty() && errors.empty()) {
    ShowMessage(kNothingTickedMessage, kWarning);
    return;
  }
  if (!events.empty()) {
    HOptionEventProcessor processor;
    // On failure the method returns before any row is removed, so the list still shows the
    // positions.
    if (!processor.ProcessAutoEvents(events)) {
      ShowMessage(kProcessingFailedMessage, kWarning);
      return;
    }
    // Runs from the last row to the first, because an erase shifts only the rows after it and
    // valid[i] therefore still matches m_Rows[i]. The condition picks the same rows for which
    // BuildEvents made an event.
    for (int i = static_cast<int>(m_Rows.size()) - 1; i >= 0; --i) {
      const Row& row = m_Rows[i];
      if (valid[i] && (row.check[kExer] == 1 || row.check[kAssign] == 1 || row.check[kExpire] == 1))
        m_Rows.erase(m_Rows.begin() + i);
    }
    // Rows have moved, so an edit position kept from before could point to another row.
    EndEdit();
    FollowStoredRefresh("The option events were stored.");
  }
  bool wrongBox = false;
  // Only the values of the errors are used here; their row indexes may no longer fit the shortened
  // list.
  for (const auto& entry : errors)
    if (entry.second == 2) wrongBox = true;
  // One message says what the update recorded, and what it left.
  std::string said;
  if (!events.empty()) {
    int exercised = 0, assigned = 0, expired = 0;
    // Counted from the events, because the rows they came from have been removed by now.
    for (const AutoOptionEvent& event : events) {
      if (event.m_Kind == EventTypeExercise) ++exercised;
      if (event.m_Kind == EventTypeAssign) ++assigned;
      if (event.m_Kind == EventTypeExpire) ++expired;
    }
    const std::string parts = JoinCounts({{exercised, "exercised"}, {assigned, "assigned"}, {expired, "expired"}});
    const size_t count = events.size();
    said = std::to_string(count) + (count == 1 ? " option position" : " option positions") + " closed: " + parts + ".";
  }
  // The checkbox text follows the counts after a blank line, or stands alone when no event was
  // stored. In both cases the message box becomes a warning.
  if (wrongBox) said += (said.empty() ? "" : "\n\n") + std::string(kCheckboxMessage);
  if (!said.empty()) ShowMessage(said, wrongBox ? kWarning : platform::kMbOk | platform::kMbIconInformation);
}
