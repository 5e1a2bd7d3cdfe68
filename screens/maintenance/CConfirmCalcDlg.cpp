/*
 * Finds trades whose stored figures do not agree, previews one of them with a field recalculated,
 * and rewrites the checked ones through the recalculation engine. OnFind fills the candidate rows,
 * OnSelect and OnAlternative rebuild the preview, and OnUpdate applies the chosen alternative and
 * takes the rewritten rows out of the list. The rows, their check marks and the selected index
 * describe the same list and have to change together. Ids of rewritten trades collect across
 * updates until OnClose, which refreshes the screens and marks the owning accounts.
 */
#include "screens/maintenance/CConfirmCalcDlg.h"

#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSelectionManager.h"
#include "model/transactions/HRecalcEngine.h"
#include "screens/ChangeNotification.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/edit/StoredChangeFollowUp.h"

const char* const CConfirmCalcDlg::kCaption = "Recalculate Missing or Inconsistent Data Fields";
const char* const CConfirmCalcDlg::kHintFind = "Select Find to locate and display mathematically inconsistent transactions.";
const char* const CConfirmCalcDlg::kHintUpdate =
    "Use check marks to indicate recalculation candidates then select Update to apply the Recalculation "
    "Alternative. Select Find to locate and display mathematically inconsistent transactions.";
const char* const CConfirmCalcDlg::kNoneFound = "No transactions were found";
const char* const CConfirmCalcDlg::kNoChange =
    "No change found. Please select the \"Change\" check box for the transactions to be updated.";
const char* const CConfirmCalcDlg::kQuestion =
    "QM is about to apply changes to the transactions \n you have designated. Select \"OK\" to proceed.";

namespace {

struct AlternativeInfo {
  int radio;
  const char* caption;
  const char* description;
};

// The position in this table is the alternative number handed to the engine for the preview and
// for Apply, so entries cannot be reordered on their own. The radio ids do not follow that order:
// alternative 1 is radio 1822 while alternative 2 is radio 1817, which is why each entry names its
// id.
const AlternativeInfo kAlternatives[] = {
    {CConfirmCalcDlg::kAmountRadio, "Amount ", "Recalculate the Amount (using Qty, Price, Commission & Fees)."},
    {CConfirmCalcDlg::kQuantityRadio, "Quantity", "Recalculate the Quantity (using Price, Commission, Fees & Amount)."},
    {CConfirmCalcDlg::kPriceRadio, "Price", "Recalculate the Price (using Qty, Commission, Fees & Amount)."},
    {CConfirmCalcDlg::kCommissionRadio, "Commission",
     "Recalculate the Commission (using Qty, Price, Fees & Amount)."},
    {CConfirmCalcDlg::kMiscRadio, "MISC",
     "Recalculate the MISC (using Qty, Price, Commission, SEC, Fed Tax & Amount)."},
};
// Has to equal the number of entries above: it bounds the lookups into the table, and
// OnAlternative refuses numbers from here up.
constexpr int kAlternativeCount = 5;

// One width per column, in the order of Headings. The Dummy column gets no width but keeps index
// 0, so headings, widths and row cells share their indexes.
const int kWidths[CConfirmCalcDlg::kColumnCount] = {0, 70, 40, 65, 70, 70, 55, 65, 65, 65, 65, 65, 65, 80};

}  // namespace

CConfirmCalcDlg::CConfirmCalcDlg() : m_Engine(std::make_unique<HRecalcEngine>()) {}
// Defined here because the header only forward-declares HRecalcEngine, and unique_ptr needs the
// complete type to delete it.
CConfirmCalcDlg::~CConfirmCalcDlg() = default;

int CConfirmCalcDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  RunPage();
  // The answer depends on what was stored, not on how the page ended: one rewritten trade is
  // enough for OK.
  return m_Rewritten.empty() ? kAnswerCancel : kAnswerOk;
}

void CConfirmCalcDlg::OnInitDialog() {
  m_Alternative = 0;
  m_AlternativeText = AlternativeDescription(0);
  m_Hint = m_Rows.empty() ? kHintFind : kHintUpdate;
}

void CConfirmCalcDlg::OnFind() {
  HAccountSelection selection(3);
  selection.Init();
  if (selection.DoModal() != kAnswerOk) return;
  // A cancelled selection has returned by now with the old list intact. Rows, checks, selection
  // and preview are emptied together before the window is told, so it finds no check or preview
  // belonging to a row that has gone.
  m_Rows.clear();
  m_Checked.clear();
  m_Selected = -1;
  m_Preview.clear();
  TellRowsChanged();
  // One chosen account narrows the search; "All" (or nothing) is every
  // account of the client.
  std::string account;
  const int index = selection.Selection();
  const bool all = index >= 0 && index < static_cast<int>(selection.Items().size()) &&
                   selection.Items()[index] == HAccountSelection::kAll;
  if (!all && selection.ChosenIds().size() == 1) account = selection.ChosenIds().front();
  // The scan fills a table of its own on its worker while the window shows
  // the emptied list.
  HTable found;
  m_Engine->Run(&found, account);
  m_Rows = std::move(found);
  // Exactly one entry per row, since OnUpdate indexes the checks by row without testing the range.
  // An Update straight after Find therefore takes the whole list unless marks were removed.
  m_Checked.assign(m_Rows.size(), true);
  TellRowsChanged();
  if (!m_Rows.empty()) {
    m_Hint = kHintUpdate;
  } else {
    m_Hint = kHintFind;
    ShowMessage(kNoneFound, platform::kMbIconInformation);
  }
}

void CConfirmCalcDlg::TellRowsChanged() {
  if (m_RowsChanged) m_RowsChanged();
}

void CConfirmCalcDlg::OnSelect(int row) {
  // An index outside the list becomes -1, which lets OnUpdate read the selected row after testing
  // no more than its sign.
  m_Selected = row >= 0 && row < static_cast<int>(m_Rows.size()) ? row : -1;
  BuildPreview();
}

void CConfirmCalcDlg::SetChecked(int row, bool checked) {
  if (row >= 0 && row < static_cast<int>(m_Checked.size())) m_Checked[row] = checked;
}

void CConfirmCalcDlg::OnAlternative(int alternative) {
  if (alternative < 0 || alternative >= kAlternativeCount) return;
  m_Alternative = alternative;
  m_AlternativeText = AlternativeDescription(alternative);
  BuildPreview();
}

void CConfirmCalcDlg::BuildPreview() {
  m_Preview.clear();
  if (m_Selected < 0 || m_Selected >= static_cast<int>(m_Rows.size())) return;
  HRow row;
  // The preview was cleared first, so it stays empty when the engine cannot produce the row,
  // instead of showing the previous trade or alternative.
  if (m_Engine->GetAlternativeRow(StrToInt(m_Rows[m_Selected][kColId]), m_Alternative, row)) m_Preview = row;
}

void CConfirmCalcDlg::OnUpdate() {
  // A set, so that a trade counts once even if two rows carried its id; the comparison of sizes
  // after Apply depends on that.
  std::set<int> ids;
  for (size_t i = 0; i < m_Rows.size(); ++i)
    if (m_Checked[i]) ids.insert(StrToInt(m_Rows[i][kColId]));
  if (ids.empty()) {
    ShowMessage(kNoChange, platform::kMbIconWarning);
    return;
  }
  if (ShowMessage(kQuestion, platform::kMbOkCancel | platform::kMbIconQuestion) == platform::kIdOk) {
    std::set<int> failed;
    const int status = m_Engine->Apply(ids, m_Alternative, failed);
    // Equal sizes mean that no requested trade was rewritten, and the list stays as it is. With 5
    // checked and 2 failed, three rows leave the list and the two failed ones remain, still
    // checked for another try.
    if (failed.size() != ids.size()) {
      m_Changed = true;
      // The selection is remembered by id because indexes shift as rows drop out. With three rows
      // and the last selected, taking out the first moves the selection from 2 to 1. If the
      // selected trade itself was rewritten, the selection ends as -1. The id must be read before
      // m_Rows is replaced.
      const int selectedId = m_Selected >= 0 ? StrToInt(m_Rows[m_Selected][kColId]) : -1;
      std::set<std::string> symbols;
      HTable kept;
      std::vector<bool> keptChecks;
      m_Selected = -1;
      size_t changed = 0;
      for (size_t i = 0; i < m_Rows.size(); ++i) {
        const int id = StrToInt(m_Rows[i][kColId]);
        if (m_Checked[i] && !failed.count(id)) {
          ++changed;
          m_Rewritten.insert(id);
          symbols.insert(m_Rows[i][kColSymbol]);
          continue;
        }
        if (id == selectedId) m_Selected = static_cast<int>(kept.size());
        kept.push_back(m_Rows[i]);
        keptChecks.push_back(m_Checked[i]);
      }
      m_Rows = std::move(kept);
      m_Checked = std::move(keptChecks);
      // The list shows the rows left before the follow-up's job and the
      // messages run their loops.
      TellRowsChanged();
      FollowStoredSymbols(changed == 1 ? "1 transaction was recalculated."
                                       : std::to_string(changed) + " transactions were recalculated.",
                          symbols);
    }
    // Told after the stored trades were followed up, so a partly refused update reports both its
    // success and its failures. A blank line parts the status from the refusals, and no box
    // appears when both are empty.
    std::string message = HRecalcEngine::StatusMessage(status);
    if (!m_Engine->Refusals().empty()) message += (message.empty() ? "" : "\n\n") + m_Engine->Refusals();
    if (!message.empty()) ShowMessage(message, platform::kMbIconWarning);
    // The selected trade may have left the list or moved to another index; a selection of -1
    // clears the preview.
    BuildPreview();
  }
  m_Hint = m_Rows.empty() ? kHintFind : kHintUpdate;
}

void CConfirmCalcDlg::OnClose() {
  if (m_Rewritten.empty()) {
    EndPage(kAnswerCancel);
    return;
  }
  FollowStoredRefresh("");
  std::set<std::string> ids;
  for (int id : m_Rewritten) ids.insert(std::to_string(id));
  std::string joined;
  JoinSet(ids, joined);
  DBQueryResult accounts;
  // The ids are joined into one text so that a single query finds the owning accounts. A failed
  // query marks no account, but the page still ends with OK because trades were stored.
  if (AccountsTable().GetAccountsOfTransactions(accounts, joined)) {
    HSelectionManager* selection = HSelectionManager::Instance();
    for (const HRow& row : accounts)
      if (!row.empty()) selection->MarkAccountChanged(StrToInt(row[0]));
  }
  EndPage(kAnswerOk);
}

std::string CConfirmCalcDlg::Explanation() {
  return std::string("A math error is confirmed when QM calculates an Amount using the information") +
         " provided but the calculated amount does not match the provided amount. This is" +
         " typically caused when the imported data does not include enough digits of accuracy" +
         " in the quantity and price fields or when the original data is incorrect.";
}

std::string CConfirmCalcDlg::AlternativeCaption(int alternative) {
  return alternative >= 0 && alternative < kAlternativeCount ? kAlternatives[alternative].caption : "";
}

std::string CConfirmCalcDlg::AlternativeDescription(int alternative) {
  return alternative >= 0 && alternative < kAlternativeCount ? kAlternatives[alternative].description : "";
}

int CConfirmCalcDlg::AlternativeRadio(int alternative) {
  return alternative >= 0 && alternative < kAlternativeCount ? kAlternatives[alternative].radio : 0;
}

const std::vector<std::string>& CConfirmCalcDlg::Headings() {
  static const std::vector<std::string> headings = {
      "Dummy", "Select", "ID",   "Date",           "Symbol",     "Action", "Quantity",
      "Price", "Commission", "FX", "Fees", "Ex./Assign Adj.", "Basis Adj.", "Amount"};
  return headings;
}

int CConfirmCalcDlg::ColumnWidth(int column) {
  return column >= 0 && column < kColumnCount ? kWidths[column] : 0;
}

bool CConfirmCalcDlg::IsRightAligned(int column) { return column >= 6; }

std::string CConfirmCalcDlg::ShownText(int column, const std::string& cell) {
  // Commission, Fees, Ex./Assign Adj., Basis Adj. and Amount; the price and
  // the rate keep their places.
  const bool money = column == 8 || (column >= 10 && column < kColumnCount);
  // A cell without a digit, such as an empty one, is returned unchanged, so a missing value is not
  // turned into an amount.
  if (!money || cell.find_first_of("0123456789") == std::string::npos) return cell;
  return ReformatAmountText(cell, 2, false);
}

std::string CConfirmCalcDlg::ControlTooltip(int id) {
  // The radios are answered from the table, so a new alternative gets its tooltip without a case
  // in the switch.
  for (const AlternativeInfo& info : kAlternatives)
    if (info.radio == id) return std::string("Select to ") + info.description;
  switch (id) {
    case kFind:
      return "Click to Find Mathematically Inconsistent transactions.";
    case kUpdate:
      return "Click to Update the selected transactions.";
    case kClose:
      return "Click to close the dialog.";
    case kCandidates:
      return "List of Mathematically Inconsistent Transactions.";
    case kPreview:
      return "Recalculation Results of Selected Transaction.";
    default:
      return std::string();
  }
}
