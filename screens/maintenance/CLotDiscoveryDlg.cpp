/*
 * Works on one set of lots held in m_lots: OnFind fills it, OnTick and OnSelectAll write ticks
 * into its rows, and the update handlers merge the ticked fills. m_current is the index of the lot
 * on screen, -1 for none, and FillRows and TickedIds read through it. Moving to a lot goes through
 * ShowLot, which also renews the preview. Handlers that change lots, ticks or position finish with
 * UpdateState, which derives buttons, hints and page text; without it the form would show the old
 * state. m_changed records a merge and decides the answer in OnClose.
 */
#include "screens/maintenance/CLotDiscoveryDlg.h"

#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransRecord.h"
#include "screens/accounts/HAccountSelection.h"

const char* const CLotDiscoveryDlg::kCaption = "Original Lot(s) From Fills Discovery";
const char* const CLotDiscoveryDlg::kFindText =
    "To populate the list, select \"Find\".  Complete the account and scope selection dialog.  Select check boxes "
    "to indicate the Fills for each Lot.  Then choose \"Update\" .";
const char* const CLotDiscoveryDlg::kViewText =
    "Select \"View Result\" to preview your selection.  Use the arrow keys to preview the next or previous Lot.";
const char* const CLotDiscoveryDlg::kNothingFound = "No transactions were found.";
const char* const CLotDiscoveryDlg::kRefusedCurrent =
    "Some of the transactions were not modified as they were either Locked or Manually Grouped. Please review the "
    "results and take appropriate actions.";

namespace {

// FillRows returns a reference, so it needs an object that outlives the call when no lot is
// current.
const std::vector<HRow> kNoRows;

double Value(const TransRecord& rec, int slot) { return StrToDouble(rec.Get(slot)); }

std::string ActionName(const std::string& action) {
  const HEnum* actions = HEnum::GetEnum("TransAction");
  // Falls back to the stored action value when the enumeration is not available.
  return actions ? actions->GetFriendlyString(StrToInt(action)) : action;
}

}  // namespace

int CLotDiscoveryDlg::DoModal() {
  OnInitDialog();
  return RunPage();
}

std::string CLotDiscoveryDlg::ControlTooltip(int id) {
  switch (id) {
    case kFind:
      return "Click to Find Lots and respective Fills.";
    case kUpdateCurrent:
      return "Click to Update the Current Lot/Fills.";
    case kSelectAll:
      return "Click to Select all Lots.";
    case kUpdateAll:
      return "Click to Update All Lot/Fills.";
    case kClose:
      return "Click to close the dialog.";
    case kFirst:
      return "Navigate to First Lot.";
    case kPrevious:
      return "Move to Previous Lot.";
    case kNext:
      return "Move to Next Lot.";
    case kLast:
      return "Navigate to Last Lot.";
    case kViewResult:
      return "Click to view the result for selected Fills of Lot.";
    case kFills:
      return "This list shows the possible Fills of a Lot.";
    case kPreview:
      return "This list shows the Preview of result for selected Fills.";
    default:
      return "";
  }
}

void CLotDiscoveryDlg::OnInitDialog() {
  ResetEnd();
  m_lots.ClearGroups();
  m_current = -1;
  m_allSelected = false;
  m_changed = false;
  m_preview.clear();
  m_pageText = "No Page";
  UpdateState();
}

const std::vector<HRow>& CLotDiscoveryDlg::FillRows() const {
  if (m_current < 0 || m_current >= LotCount()) return kNoRows;
  // The reference points into m_lots, so it must not be kept across a Find or an update.
  return m_lots.GetGroups()[static_cast<size_t>(m_current)].m_Rows;
}

std::vector<std::string> CLotDiscoveryDlg::TickedIds() const {
  std::vector<std::string> ids;
  // Rows without the full number of cells are skipped, since the tick and id cells are read by
  // index. The ids keep the row order.
  for (const HRow& row : FillRows())
    if (row.size() == HLotDiscovery::FillCellCount && row[HLotDiscovery::FillSelected] == "1")
      ids.push_back(row[HLotDiscovery::FillId]);
  return ids;
}

void CLotDiscoveryDlg::UpdateState() {
  const size_t ticked = TickedIds().size();
  // A merge needs at least two fills; OnViewResult and OnUpdateCurrent check the same limit
  // themselves.
  m_viewEnabled = m_updateCurrentEnabled = ticked >= 2;
  m_headerEmpty = ticked == 0;
  if (ticked >= 2)
    m_hintCurrent = "Choose \"Update Current\" to create one Lot from the selected Fills";
  else if (LotCount() > 0)
    m_hintCurrent = "Select one or more Fills from the list above or choose \"Select All Lots\" to choose all Fills "
                    "for all Lots";
  else
    m_hintCurrent.clear();

  // Paging makes sense from two lots on. m_current counts from 0, so index 0 of three lots reads
  // "1 of 3". With fewer lots the page text is left as it was and only hidden.
  if (LotCount() >= 2) {
    m_pageShown = true;
    m_pageText = std::to_string(m_current + 1) + " of " + std::to_string(LotCount());
    m_selectAllEnabled = true;
    m_hintAll.clear();
  } else {
    m_pageShown = false;
    m_selectAllEnabled = false;
  }

  // Counts the lots that have two or more ticks. Lots with 2, 1 and 3 ticked fills give ready = 2,
  // which enables "Update All"; a single such lot is left to "Update Current".
  int ready = 0;
  for (const HTable& lot : m_lots.GetGroups()) {
    int n = 0;
    for (const HRow& row : lot)
      if (row.size() == HLotDiscovery::FillCellCount && row[HLotDiscovery::FillSelected] == "1") ++n;
    if (n >= 2) ++ready;
  }
  m_updateAllEnabled = ready >= 2;
  if (m_updateAllEnabled)
    m_hintAll = "Or choose \"Update All\" to create one Lot for each set of selected Fills";
  else
    m_hintAll.clear();
}

bool CLotDiscoveryDlg::IsEnabled(int id) const {
  switch (id) {
    case kViewResult:
      return m_viewEnabled;
    case kUpdateCurrent:
      return m_updateCurrentEnabled;
    case kSelectAll:
      return m_selectAllEnabled;
    case kUpdateAll:
      return m_updateAllEnabled;
    case kFirst:
    case kPrevious:
      // At index 0 there is nothing before the lot, and with -1 all four arrows are off.
      return m_current >= 1;
    case kNext:
    case kLast:
      return m_current >= 0 && m_current + 1 < LotCount();
    default:
      return true;
  }
}

void CLotDiscoveryDlg::OnTick(int row, bool ticked) {
  if (m_current < 0 || m_current >= LotCount()) return;
  HTable& lot = m_lots.GetGroups()[static_cast<size_t>(m_current)];
  // The row comes from the form, so it is checked against the current lot before it is used as an
  // index.
  if (row < 0 || static_cast<size_t>(row) >= lot.size()) return;
  HRow& cells = lot.m_Rows[static_cast<size_t>(row)];
  if (cells.size() == HLotDiscovery::FillCellCount) cells[HLotDiscovery::FillSelected] = ticked ? "1" : "0";
  UpdateState();
}

void CLotDiscoveryDlg::ShowLot(int index) {
  // Cleared first because OnViewResult returns early with fewer than two ticks and would otherwise
  // leave the previous lot's preview standing.
  m_preview.clear();
  m_current = index >= 0 && index < LotCount() ? index : -1;
  OnViewResult();
}

void CLotDiscoveryDlg::OnFind() {
  HAccountSelection selection(4);
  selection.Init();
  // Leaving the selection without OK keeps the lots and ticks of the last search.
  if (selection.DoModal() != kAnswerOk) {
    UpdateState();
    return;
  }
  m_preview.clear();
  m_lots.ClearGroups();
  m_allSelected = false;
  m_current = -1;
  // The clamp comes before the cast: -1 cast to unsigned would turn into a huge time span instead
  // of 0.
  m_lots.SetTimeSpan(static_cast<unsigned int>(std::max(0, selection.GetTimeSpanSeconds())));
  m_lots.RunDiscovery(selection.ChosenIds());
  if (LotCount() > 0) ShowLot(0);
  // Covers both no lots at all, where m_current is still -1, and a first lot without rows.
  if (FillRows().empty()) ShowMessage(kNothingFound, platform::kMbOk | platform::kMbIconInformation);
  UpdateState();
}

void CLotDiscoveryDlg::OnViewResult() {
  const std::vector<std::string> ids = TickedIds();
  if (ids.size() < 2) return;
  TransRecord lot;
  // If the merged record cannot be loaded, the preview stays as it was.
  if (!m_lots.LoadFillRecord(ids, lot)) return;
  // The preview has one fee column, so three fee fields are added up: 0.02, 0.10 and 0 show as
  // 0.12.
  const double fee =
      Value(lot, TransColumnSecFee) + Value(lot, TransColumnMiscFee) + Value(lot, TransColumnFedTax);
  // The cells follow the column order of the preview list. The quantity is shown without its sign;
  // the action tells the direction.
  m_preview.assign(1, HRow{lot.Get(TransColumnId), lot.Get(TransColumnSymName),
                           DateToText(ParseDateTime(lot.Get(TransColumnDtTrade))),
                           ActionName(lot.Get(TransColumnAction)),
                           FormatNumber(std::abs(Value(lot, TransColumnQty)), false, 6, true),
                           FormatAmount(Value(lot, TransColumnUnitPrice), 2, false),
                           FormatAmount(Value(lot, TransColumnCommission), 2, false), FormatAmount(fee, 2, false),
                           FormatAmount(Value(lot, TransColumnTotal), 2, false)});
}

void CLotDiscoveryDlg::OnFirst() {
  // The arrow handlers repeat the conditions of IsEnabled, so a call at the end of the list moves
  // nothing.
  if (m_current >= 1) ShowLot(0);
  UpdateState();
}

void CLotDiscoveryDlg::OnPrevious() {
  if (m_current >= 1) ShowLot(m_current - 1);
  UpdateState();
}

void CLotDiscoveryDlg::OnNext() {
  if (m_current >= 0 && m_current + 1 < LotCount()) ShowLot(m_current + 1);
  UpdateState();
}

void CLotDiscoveryDlg::OnLast() {
  if (m_current >= 0 && m_current + 1 < LotCount()) ShowLot(LotCount() - 1);
  UpdateState();
}

void CLotDiscoveryDlg::OnSelectAll() {
  // One flag drives all lots: the first click ticks every fill, the next clears them, whatever
  // single ticks were set in between.
  m_allSelected = !m_allSelected;
  for (HTable& lot : m_lots.GetGroups())
    for (HRow& row : lot.m_Rows)
      if (row.size() == HLotDiscovery::FillCellCount) row[HLotDiscovery::FillSelected] = m_allSelected ? "1" : "0";
  // Shows the same lot again so that its preview follows the new ticks.
  ShowLot(m_current);
  UpdateState();
}

void CLotDiscoveryDlg::OnUpdateCurrent() {
  const std::vector<std::string> ids = TickedIds();
  if (ids.size() < 2) {
    UpdateState();
    return;
  }
  TransRecord lot;
  // The manager of lots keeps a running count, so the value from before the call is subtracted
  // below to get the fills left by this call alone.
  const int madeBefore = m_lots.MadeLotsLeft();
  if (!m_lots.ApplyLotToFills(ids, lot)) {
    // Fills a corporate action made are the action's lots: told how many and
    // why. Another hold is named with the fill it holds.
    const int made = m_lots.MadeLotsLeft() - madeBefore;
    const std::string named = m_lots.RefusedFillText();
    std::string text = made > 0 ? MadeLotsLeftText(made) : std::string(kRefusedCurrent);
    if (made == 0 && !named.empty()) text += "\n\n" + named;
    ShowMessage(text, platform::kMbOk | platform::kMbIconWarning);
    UpdateState();
    return;
  }
  m_changed = true;
  const int index = m_current;
  // Must be worked out before UpdateGroupAfterConvert changes the rows: 3 ids of 3 rows use up the
  // lot, 2 of 3 leave a fill behind.
  const bool whole = ids.size() == FillRows().size();
  m_lots.UpdateGroupAfterConvert(whole, lot, index);
  m_preview.clear();
  // A partly merged lot stays on screen; after a whole one the view goes to the first lot that
  // remains.
  if (!whole) {
    ShowLot(index);
  } else if (LotCount() > 0) {
    ShowLot(0);
  } else {
    m_current = -1;
    m_pageText = "0";
  }
  UpdateState();
}

void CLotDiscoveryDlg::OnUpdateAll() {
  bool any = false;
  m_lots.RunConversion(any);
  // Only ever set here, never cleared, so a later run that merges nothing does not undo an earlier
  // merge's answer.
  if (any) m_changed = true;
  m_preview.clear();
  // The lot list may have shrunk, so the old index is not reused.
  if (LotCount() > 0)
    ShowLot(0);
  else
    m_current = -1;
  UpdateState();
}

void CLotDiscoveryDlg::OnClose() { EndPage(m_changed ? kAnswerOk : kAnswerCancel); }
