/*
 * Lets the user find trades with sequence errors in chosen accounts, preview the split that
 * corrects each and apply the ticked ones. The fixer does the search and the writing, while this
 * code holds its rows with one tick per row and keeps the two lists in step. A find replaces the
 * rows, and an update removes those that were written. Closing after a successful write marks the
 * accounts concerned for a later check.
 */
#include "screens/maintenance/CSequenceErrorDiscoveryDlg.h"

#include <set>

#include "core/HDateTime.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "model/accounts/HSelectionManager.h"
#include "model/events/StoreWithReapply.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RunningPosition.h"
#include "model/transactions/TransRecord.h"
#include "platform/ProgressJob.h"
#include "screens/accounts/HAccountSelection.h"

const char* const CSequenceErrorDiscoveryDlg::kCaption = "Find and Fix Sequence Errors";
const char* const CSequenceErrorDiscoveryDlg::kGroupText = "Sequence Errors Discovery";
const char* const CSequenceErrorDiscoveryDlg::kInstructionText =
    "To populate the list of sequence error candidates, select Find and choose an account. Then select a check box "
    "to indicate each transaction that QM should change.  Then choose Update.";
const char* const CSequenceErrorDiscoveryDlg::kPreviewText =
    "Select a transaction to preview how QM will correct the error. ";
const char* const CSequenceErrorDiscoveryDlg::kSearchText = "QM is Finding Sequence Errors";
const char* const CSequenceErrorDiscoveryDlg::kNothingFound = "No transactions were found";
const char* const CSequenceErrorDiscoveryDlg::kNothingTicked =
    "No change found. Please select the \"Change\" check box for the transactions to be updated.";
const char* const CSequenceErrorDiscoveryDlg::kConfirmUpdate =
    "QM is about to apply changes to the transactions \n you have designated. Select \"OK\" to proceed.";
const char* const CSequenceErrorDiscoveryDlg::kNotModified =
    "Some of the transactions were not modified as they were either Locked or were Manually Grouped. Please review "
    "the results and take appropriate actions.";
const char* const CSequenceErrorDiscoveryDlg::kFinished = "Sequence Error Discovery has finished!";

namespace {

using platform::kMbIconInformation;
using platform::kMbIconQuestion;
using platform::kMbIconWarning;
using platform::kMbOk;
using platform::kMbOkCancel;

std::string Amount6(double value) { return FormatAmount(value, 6, false); }
double Slot(const TransRecord& rec, int slot) { return StrToDouble(rec.Get(slot)); }

// One preview row of a record of the split.
HRow PreviewRow(const TransRecord& rec, const std::string& id) {
  // Sized to the full column count at the start, so each cell can be set by its column index in
  // any order.
  HRow row(CSequenceErrorDiscoveryDlg::kPrevCount);
  row[CSequenceErrorDiscoveryDlg::kPrevId] = id;
  row[CSequenceErrorDiscoveryDlg::kPrevSymbol] = rec.Get(TransColumnSymName);
  // The store reads the trade time as local time already.
  DateTimeToText(row[CSequenceErrorDiscoveryDlg::kPrevDate],
                 static_cast<PackedTime>(StrToInt64(rec.Get(TransColumnDtTrade))));
  GetEnumFriendlyString(row[CSequenceErrorDiscoveryDlg::kPrevAction], "TransAction",
                        StrToInt(rec.Get(TransColumnAction)));
  // The quantity is shown as the record holds it, while the money columns below are formatted with
  // six decimals.
  row[CSequenceErrorDiscoveryDlg::kPrevQty] = rec.Get(TransColumnQty);
  row[CSequenceErrorDiscoveryDlg::kPrevPrice] = Amount6(Slot(rec, TransColumnUnitPrice));
  row[CSequenceErrorDiscoveryDlg::kPrevCommission] = Amount6(Slot(rec, TransColumnCommission));
  // One column stands for three stored charges: 0.02, 1 and 0 show as a fee of 1.02.
  row[CSequenceErrorDiscoveryDlg::kPrevFee] =
      Amount6(Slot(rec, TransColumnSecFee) + Slot(rec, TransColumnMiscFee) + Slot(rec, TransColumnFedTax));
  row[CSequenceErrorDiscoveryDlg::kPrevAmount] = Amount6(Slot(rec, TransColumnTotal));
  return row;
}

}  // namespace

// "Pos Before" has a width of 0, so it takes no room on the screen. The position before the trade
// is still part of each row, and both the preview and the update read it from there.
const std::vector<CSequenceErrorDiscoveryDlg::Column>& CSequenceErrorDiscoveryDlg::ErrorColumns() {
  static const std::vector<Column> columns = {
      {"ID", true, 40, kSortNumber},          {"Change", false, 85, kSortText},
      {"Symbol", false, 70, kSortText},       {"Date", false, 75, kSortDate},
      {"Action", false, 80, kSortText},       {"Pos Before", true, 0, kSortNumber},
      {"Quantity", true, 70, kSortNumber},    {"Position", true, 70, kSortNumber},
      {"Price", true, 70, kSortAmount},       {"Commission", true, 70, kSortAmount},
      {"Fee", true, 70, kSortAmount},         {"Amount", true, 80, kSortAmount},
  };
  return columns;
}

const std::vector<CSequenceErrorDiscoveryDlg::Column>& CSequenceErrorDiscoveryDlg::PreviewColumns() {
  static const std::vector<Column> columns = {
      {"ID", true, 40, kSortNumber},       {"Symbol", false, 70, kSortText},     {"Date", false, 80, kSortDate},
      {"Action", false, 80, kSortText},    {"Quantity", true, 70, kSortNumber},  {"Price", true, 70, kSortAmount},
      {"Commission", true, 70, kSortAmount}, {"Fee", true, 70, kSortAmount},     {"Amount", true, 200, kSortAmount},
  };
  return columns;
}

const std::map<int, std::string>& CSequenceErrorDiscoveryDlg::ToolTips() {
  static const std::map<int, std::string> tips = {
      {kErrorList, "List of All discovered transactions having a Sequence Error."},
      {kPreviewList, "List to show the preview of QM Correction for selected transaction."},
      {kFindButton, "Click to find transactions with a Sequence Error."},
      {kUpdateButton, "Click to Update the selected transactions to fix errors."},
      {kCloseButton, "Click to close the dialog."},
  };
  return tips;
}

CSequenceErrorDiscoveryDlg::CSequenceErrorDiscoveryDlg() = default;

// Given accounts, the dialog searches as soon as it is initialised and does not ask for any.
CSequenceErrorDiscoveryDlg::CSequenceErrorDiscoveryDlg(const std::vector<std::string>& accounts)
    : m_Preset(accounts), m_AutoFind(true) {}

int CSequenceErrorDiscoveryDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

void CSequenceErrorDiscoveryDlg::OnInitDialog() {
  // The lists and flags are reset before the automatic search, not after it, because OnFind fills
  // the lists and sets m_UpdateEnabled from what it found.
  EmptyLists();
  m_Modified = false;
  m_UpdateEnabled = false;
  if (m_AutoFind) {
    OnFind();
    m_AutoFind = false;
  }
}

void CSequenceErrorDiscoveryDlg::EmptyLists() {
  m_Rows.clear();
  m_Checked.clear();
  m_Selected = -1;
  m_Preview.clear();
}

void CSequenceErrorDiscoveryDlg::OnFind() {
  // The preset accounts serve for one search only. They are used up here, so a later Find in the
  // same dialog asks the user which accounts to search.
  if (m_AutoFind) {
    m_Chosen = m_Preset;
    m_Preset.clear();
    m_AutoFind = false;
  } else {
    HAccountSelection choice(2);
    choice.Init();
    // Leaving the account choice returns before anything is cleared, so the earlier results, ticks
    // and preview remain.
    if (choice.DoModal() != platform::kIdOk) return;
    m_Chosen = choice.ChosenIds();
  }
  // A choice without any account also keeps the earlier results, and the Update button is then set
  // from those rows.
  if (!m_Chosen.empty()) {
    EmptyLists();
    const std::vector<std::string> accounts = m_Chosen;
    platform::RunWithProgress(kSearchText, [&](const platform::ProgressReport& report) {
      report.SetStatusText(kSearchText);
      // A failed read keeps the errors found before it.
      m_Fixer.FindInAccounts(accounts);
      report.SetPercent(100);
      return true;
    });
    m_Rows = m_Fixer.GetErrors();
    // Gives each row an unticked entry. Both vectors must keep the same length, since OnUpdate
    // walks the rows and reads the tick at the same index.
    m_Checked.assign(m_Rows.size(), false);
    if (m_Rows.empty()) ShowMessage(kNothingFound, kMbOk | kMbIconInformation);
  }
  m_UpdateEnabled = !m_Rows.empty();
}

bool CSequenceErrorDiscoveryDlg::IsChecked(int row) const {
  return row >= 0 && row < static_cast<int>(m_Checked.size()) && m_Checked[row];
}

void CSequenceErrorDiscoveryDlg::SetChecked(int row, bool checked) {
  if (row >= 0 && row < static_cast<int>(m_Checked.size())) m_Checked[row] = checked;
}

void CSequenceErrorDiscoveryDlg::SetAllChecked(bool checked) { m_Checked.assign(m_Rows.size(), checked); }

void CSequenceErrorDiscoveryDlg::OnSelectRow(int row) {
  // Cleared before the row is checked, so an index outside the list, or a correction that cannot
  // be built, shows an empty preview and not that of the row before.
  m_Preview.clear();
  m_Selected = row >= 0 && row < static_cast<int>(m_Rows.size()) ? row : -1;
  if (m_Selected >= 0) FillPreview(m_Rows[m_Selected]);
}

void CSequenceErrorDiscoveryDlg::FillPreview(const HRow& row) {
  if (row.size() < HSequenceFixer::CellCount) return;
  TransRecord existing, added;
  // Both records are worked out from the trade's id and the position before and after it. On
  // failure nothing is added, so the preview has either two rows or none.
  if (!m_Fixer.BuildCorrectedRecord(row[HSequenceFixer::CellId], StrToDouble(row[HSequenceFixer::CellBefore]),
                                    StrToDouble(row[HSequenceFixer::CellAfter]), existing, added))
    return;
  m_Preview.push_back(PreviewRow(existing, row[HSequenceFixer::CellId]));
  // The second record of the split has no id to show yet, so it gets "N/A".
  m_Preview.push_back(PreviewRow(added, "N/A"));
}

void CSequenceErrorDiscoveryDlg::OnUpdate() {
  bool anyTicked = false;
  for (bool ticked : m_Checked) anyTicked = anyTicked || ticked;
  if (!anyTicked) {
    ShowMessage(kNothingTicked, kMbOk | kMbIconWarning);
    return;
  }
  if (ShowMessage(kConfirmUpdate, kMbOkCancel | kMbIconQuestion) != platform::kIdOk) return;

  bool failed = false;
  std::string refusals;
  HTable kept;
  std::vector<bool> keptChecks;
  // Rows that stay are copied to new lists, and nothing is erased on the way, so the index fits
  // the old rows and ticks throughout. With A and C of three rows ticked and C refused, B and C
  // remain and C is still ticked.
  for (std::size_t i = 0; i < m_Rows.size(); ++i) {
    const HRow& row = m_Rows[i];
    // A ticked row with too few cells is not tried; it stays in the list and does not count as a
    // failure.
    if (m_Checked[i] && row.size() >= HSequenceFixer::CellCount) {
      // Each split is a database transaction of its own: one refused leaves
      // the others written.
      if (m_Fixer.Apply(row[HSequenceFixer::CellId], StrToDouble(row[HSequenceFixer::CellBefore]),
                        StrToDouble(row[HSequenceFixer::CellAfter]), row[HSequenceFixer::CellSymbol])) {
        m_Modified = true;
        // The ids gather over all updates made while the dialog is open, and OnClose uses them to
        // find the accounts that were changed.
        m_Applied.push_back(row[HSequenceFixer::CellId]);
        continue;
      }
      failed = true;
      // Each left is named with why: what holds it (a lock, a pair, an event
      // such as a split), or the refused re-apply of its corporate actions.
      std::string refusal = CommitFailureText("");
      if (refusal.empty()) refusal = RepairProtectionText(row[HSequenceFixer::CellId]);
      if (!refusal.empty())
        refusals += (refusals.empty() ? "" : "\n\n") + std::string("Trans. ID ") + row[HSequenceFixer::CellId] +
                    " was not split: " + refusal;
    }
    kept.push_back(row);
    keptChecks.push_back(m_Checked[i]);
  }
  m_Rows = std::move(kept);
  m_Checked = std::move(keptChecks);
  // The chosen index pointed into the old list and could now name another row, so the choice and
  // its preview are dropped together.
  m_Selected = -1;
  m_Preview.clear();
  if (failed) ShowMessage(refusals.empty() ? std::string(kNotModified) : kNotModified + std::string("\n\n") + refusals,
                         kMbOk | kMbIconWarning);
  // Cannot follow the warning above: a failed split leaves its row in the list, so the list is
  // empty only when every row was corrected.
  if (m_Rows.empty()) ShowMessage(kFinished, kMbOk | kMbIconInformation);
  m_UpdateEnabled = !m_Rows.empty();
}

void CSequenceErrorDiscoveryDlg::OnClose() {
  // Cancel tells the caller that nothing was written. OK is the answer as soon as one split
  // succeeded, even if others were refused.
  if (!m_Modified) {
    EndPage(kAnswerCancel);
    return;
  }
  std::string ids;
  JoinStrings(m_Applied, ids);
  // A set, so an account with several corrected trades is marked once.
  std::set<std::string> accounts;
  HTransDAO store;
  store.GetAccountsOfTransactions(ids, accounts);
  if (HSelectionManager* selection = HSelectionManager::Instance())
    for (const std::string& account : accounts) selection->SetInvalidCheckPending(StrToInt(account), true);
  EndPage(kAnswerOk);
}
