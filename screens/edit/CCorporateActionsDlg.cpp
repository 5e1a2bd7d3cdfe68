#include "screens/edit/CCorporateActionsDlg.h"

#include "screens/edit/AmountText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>

#include "core/EnumTypes.h"
#include "core/FileUtil.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/ImportFollowUp.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpActionWork.h"
#include "model/events/CorpEventTable.h"
#include "model/events/CorpEventUndoGuard.h"
#include "platform/Process.h"
#include "platform/ProgressJob.h"
#include "platform/StringTable.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/HelpPages.h"

namespace {

using Dlg = CCorporateActionsDlg;
using Row = CorpActionRow;

const unsigned int kWarning = platform::kMbOk | platform::kMbIconWarning;
const unsigned int kInformation = platform::kMbOk | platform::kMbIconInformation;
const unsigned int kError = platform::kMbOk | platform::kMbIconError;
const unsigned int kQuestion = platform::kMbYesNo | platform::kMbIconQuestion;

constexpr unsigned int kStrPriceInvalid = 61250;
constexpr unsigned int kStrPriceTooLarge = 61276;

const std::string kEmpty;

// Whether the event's row is still stored (true when that cannot be read).
bool CorpEventStored(int id) {
  Database* db = Database::Instance();
  DBQueryResult rows;
  if (!db || !db->Select("select count(*) from corp_event_table where event_id = " + std::to_string(id), rows, false,
                         false, false) ||
      rows.size() != 1 || rows[0].empty())
    return true;
  return StrToInt(rows[0][0]) != 0;
}

// The columns of the event table's select for one symbol.
enum SelectColumn {
  kSelId = 0,
  kSelDate,
  kSelSeq,
  kSelCaNum,
  kSelApplied,
  kSelType,
  kSelDivisor,
  kSelSymbol,
  kSelOldBasis,
  kSelMultiple,
  kSelSymbolTo,
  kSelNewBasis,
  kSelFraction,
  kSelRemPrice,
  kSelRecordDate,
  kSelChangeDate,
  kSelNote,
  kSelColumns
};

const std::string& Cell(const std::vector<std::string>& row, size_t column) {
  return column < row.size() ? row[column] : kEmpty;
}

bool IsSplitType(int type) { return type == CorpEventTypeSplit || type == CorpEventTypeRevSplit; }

std::string EnumText(const char* enumName, int value) {
  HEnum* names = HEnum::GetEnum(enumName);
  return names ? names->GetFriendlyString(value) : std::to_string(value);
}

std::string Quantity(const std::string& text) { return FormatNumber(StrToDouble(text), false, 6, true); }
std::string Amount4(const std::string& text) { return FormatAmount(StrToDouble(text), 4, false); }
std::string DateCell(const std::string& packed) {
  const PackedTime value = StrToInt64(packed);
  return value > 0 ? DateToText(value) : std::string();
}

// The day of a packed value, at 00:00:00.
PackedTime DayOf(PackedTime value) {
  const HDateTime date(value);
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay()).GetValue();
}

// "2008-3-5 00:00:00": year, month and day without leading zeros.
std::string MessageDate(const HDateTime& date) {
  return std::to_string(date.GetYear()) + "-" + std::to_string(date.GetMonth()) + "-" +
         std::to_string(date.GetDay()) + " 00:00:00";
}

std::string PackedText(PackedTime value) { return UIntToStr(static_cast<std::uint64_t>(value)); }

// The text cut to the limit on a character boundary.
std::string CutText(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void RegisterDialogStrings() {
  if (!platform::LoadStringById(kStrPriceInvalid).empty()) return;
  platform::RegisterStrings(
      {{kStrPriceInvalid, "The price is not a valid number."}, {kStrPriceTooLarge, "The price is too large."}});
}

}  // namespace

const char* const CCorporateActionsDlg::kMakeSelection = "Make Selection";
const char* const CCorporateActionsDlg::kInstructionText =
    "To add a new CA (Corporate Action), select a Symbol from the Summary List then select an Action from "
    "Add/Modify Details and complete the required fields.  To edit a CA, select from the Details list.  When CA "
    "occur on the same date Seq. # determines the order of application.";
const char* const CCorporateActionsDlg::kHelpTopic = "Corporate_Events";
const char* const CCorporateActionsDlg::kSaveFailedMessage = "The corporate action could not be saved.";

CCorporateActionsDlg::CCorporateActionsDlg()
    : m_OpenUrl([](const std::string& url) { return platform::OpenUrl(url); }) {
  RegisterDialogStrings();
  HSymbolCache::Instance(false);
}

CCorporateActionsDlg::~CCorporateActionsDlg() = default;

int CCorporateActionsDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

const std::map<int, std::string>& CCorporateActionsDlg::ToolTips() {
  static const std::map<int, std::string> tips = {
      {kSummaryList, "The list of Symbols on which Corporate Actions are/can be applied."},
      {kDetailsList, "The List of already applied Corporate Actions against selected Symbol."},
      {kCaDate, "Select/Change the Action Date."},
      {kActionCombo, "Select/Change the type of Corporate Action."},
      {kNoteEdit, "Enter a Note for the Action."},
      {kOldQtyEdit, "Enter the old quantity."},
      {kNewQtyEdit, "Enter the new Quantity."},
      {kOldSymbolCombo, "Select the Source symbol for Merge/Spin-Off/Equivalent."},
      {kNewSymbolCombo, "Select the Destination/New symbol for Merge/Spin-Off/Equivalent."},
      {kClearButton, "Click to Clear the fields/selection."},
      {kAddButton, "Click to apply the action."},
      {kDeleteButton, "Click to delete the selected action."},
      {kModifyButton, "Click to Modify the selected action."},
      {kCloseButton, "Click to close the Dialog."},
      {kHelpLink, "Click access the help against Corporate Actions."},
      {kApplyButton, "Click to apply Corporate Actions."},
  };
  return tips;
}

// ----------------------------------------------------------------- state

const std::string& CCorporateActionsDlg::Text(int id) const {
  const auto it = m_Texts.find(id);
  return it == m_Texts.end() ? kEmpty : it->second;
}

bool CCorporateActionsDlg::IsEnabled(int id) const {
  const auto it = m_Enabled.find(id);
  return it == m_Enabled.end() || it->second;
}

int CCorporateActionsDlg::TakeFocusRequest() {
  const int id = m_FocusRequest;
  m_FocusRequest = 0;
  return id;
}

int CCorporateActionsDlg::SelectedActionValue() const {
  if (m_ActionIndex < 0 || m_ActionIndex >= static_cast<int>(m_ActionItems.size())) return -1;
  return m_ActionItems[static_cast<size_t>(m_ActionIndex)].first;
}

int CCorporateActionsDlg::SelectedFractionValue() const {
  if (m_FractionIndex < 0 || m_FractionIndex >= static_cast<int>(m_FractionItems.size())) return -1;
  return m_FractionItems[static_cast<size_t>(m_FractionIndex)].first;
}

std::string CCorporateActionsDlg::OldSymbol() const {
  if (m_OldSymbolIndex < 0 || m_OldSymbolIndex >= static_cast<int>(m_SymbolItems.size())) return std::string();
  return m_SymbolItems[static_cast<size_t>(m_OldSymbolIndex)];
}

int CCorporateActionsDlg::SymbolIndexOf(const std::string& symbol) const {
  const auto it = std::find(m_SymbolItems.begin(), m_SymbolItems.end(), symbol);
  return it == m_SymbolItems.end() ? -1 : static_cast<int>(it - m_SymbolItems.begin());
}

bool CCorporateActionsDlg::IsEditable() const { return m_MayModify || m_ActionId == -1; }

void CCorporateActionsDlg::Refuse(int id, const std::string& message) {
  ShowMessage(message, kWarning);
  m_FocusRequest = id;
}

// ----------------------------------------------------------------- set-up

void CCorporateActionsDlg::OnInitDialog() {
  SetText(kInstruction, kInstructionText);
  Enable(kApplyButton, false);
  Enable(kAddButton, false);
  Enable(kDeleteButton, false);
  Enable(kModifyButton, false);
  // The display forms of the dates: the last day is today.
  m_FirstDate = OleDateToHDateTime(DayStart(1));
  m_LastDate = OleDateToHDateTime(DayEnd(1));
  FillSymbolList();

  m_ActionItems.clear();
  for (int type : {CorpEventTypeSplit, CorpEventTypeRevSplit})
    m_ActionItems.emplace_back(type, EnumText("CorpEventType", type));
  m_ActionItems.emplace_back(-1, kMakeSelection);
  m_ActionIndex = static_cast<int>(m_ActionItems.size()) - 1;

  m_FractionItems.clear();
  for (int type : {FractMgmtRetainFractions, FractMgmtSellFractions, FractMgmtCloseAtPrice})
    m_FractionItems.emplace_back(type, EnumText("FractMgmtType", type));
  m_FractionIndex = 0;

  m_HelpUrl.clear();
  GetHelpPageUrl(kHelpTopic, &m_HelpUrl);

  m_OldSymbolIndex = m_NewSymbolIndex = m_SymbolItems.empty() ? -1 : 0;
  SetText(kOldQtyEdit, "");
  SetText(kNewQtyEdit, "");
  m_CaDate = m_RecordDate = HDateTime::Now().GetValue();
  SetText(kSeqEdit, "1");
  SetText(kCaNumEdit, "0");
  UpdateFieldsForAction();
}

void CCorporateActionsDlg::FillSymbolList() {
  m_SummaryRows.clear();
  m_SymbolItems.clear();
  DBQueryResult rows;
  HSymboDAO dao;
  dao.GetStockAndOptionSymbols(rows);
  HSymbolCache* cache = HSymbolCache::Instance(false);
  CorpEventTable* events = CorpEventTable::Instance();
  std::set<std::string> names;
  for (int i = 0; i < rows.size(); ++i) {
    const HRow& row = rows[i];
    const std::string& symbol = Cell(row, 0);
    if (symbol.empty() || (cache && cache->GetSymbolType(symbol) == SecurityTypeCash)) continue;
    std::vector<std::string> cells(kSummaryColumns);
    cells[kSumCount] = std::to_string(events->CountEventsOfSymbol(symbol));
    cells[kSumSymbol] = symbol;
    cells[kSumType] = EnumText("SecurityType", StrToInt(Cell(row, 1)));
    cells[kSumDescription] = Cell(row, 2);
    m_SummaryRows.push_back(std::move(cells));
    names.insert(symbol);
  }
  m_SymbolItems.assign(names.begin(), names.end());
  RefreshAppliedFlags();
}

// ----------------------------------------------------------------- lists

std::vector<std::string> CCorporateActionsDlg::DetailCells(const std::vector<std::string>& row) const {
  std::vector<std::string> cells(kDetailColumns);
  const int type = StrToInt(Cell(row, kSelType));
  const int fraction = StrToInt(Cell(row, kSelFraction));
  cells[kDetDate] = DateCell(Cell(row, kSelDate));
  cells[kDetSeq] = Cell(row, kSelSeq);
  cells[kDetCaNum] = Cell(row, kSelCaNum);
  cells[kDetApplied] = StrToInt(Cell(row, kSelApplied)) != 0 ? "Yes" : "No";
  cells[kDetAction] = EnumText("CorpEventType", type);
  cells[kDetOldSymbol] = Cell(row, kSelSymbol);
  cells[kDetFraction] = EnumText("FractMgmtType", fraction);
  if (fraction == FractMgmtCloseAtPrice) cells[kDetPrice] = Amount4(Cell(row, kSelRemPrice));
  cells[kDetRecordDate] = DateCell(Cell(row, kSelRecordDate));
  cells[kDetChangeDate] = DateCell(Cell(row, kSelChangeDate));
  cells[kDetNote] = Cell(row, kSelNote);
  switch (type) {
    case CorpEventTypeSplit:
    case CorpEventTypeRevSplit:
      cells[kDetOldQty] = Quantity(Cell(row, kSelDivisor));
      cells[kDetNewQty] = Quantity(Cell(row, kSelMultiple));
      break;
    case CorpEventTypeMerge:
      cells[kDetOldQty] = Quantity(Cell(row, kSelDivisor));
      cells[kDetNewQty] = Quantity(Cell(row, kSelMultiple));
      cells[kDetNewSymbol] = Cell(row, kSelSymbolTo);
      break;
    case CorpEventTypeSpinOff:
      cells[kDetOldQty] = Quantity(Cell(row, kSelDivisor));
      cells[kDetNewQty] = Quantity(Cell(row, kSelMultiple));
      cells[kDetNewSymbol] = Cell(row, kSelSymbolTo);
      cells[kDetOldBasis] = Quantity(Cell(row, kSelOldBasis));
      cells[kDetNewBasis] = Quantity(Cell(row, kSelNewBasis));
      cells[kDetPrice] = Amount4(Cell(row, kSelRemPrice));
      break;
    case CorpEventTypeLiquidation:
      cells[kDetOldQty] = Quantity(Cell(row, kSelDivisor));
      cells[kDetNewSymbol] = "N/A";
      cells[kDetPrice] = Amount4(Cell(row, kSelRemPrice));
      break;
    case CorpEventTypeEquivalentSymbols:
      cells[kDetOldQty] = Quantity(Cell(row, kSelDivisor));
      cells[kDetNewSymbol] = Cell(row, kSelSymbolTo);
      break;
    case CorpEventTypeReturnCapital:
      cells[kDetPrice] = Amount4(Cell(row, kSelRemPrice));
      break;
    default:
      break;
  }
  return cells;
}

void CCorporateActionsDlg::FillActionList() {
  m_DetailRows.clear();
  m_DetailRow = -1;
  m_ActionId = -1;
  if (m_Symbol.empty()) return;
  DBQueryResult rows;
  CorpEventTable::Instance()->SelectForSymbol(rows, m_Symbol);
  // The latest action first.
  for (int i = rows.size() - 1; i >= 0; --i) {
    const HRow& row = rows[i];
    DetailRow detail;
    detail.eventId = StrToInt(Cell(row, kSelId));
    detail.type = StrToInt(Cell(row, kSelType));
    detail.seq = StrToInt(Cell(row, kSelSeq));
    detail.date = StrToInt64(Cell(row, kSelDate));
    detail.cells = DetailCells(row);
    m_DetailRows.push_back(std::move(detail));
  }
}

void CCorporateActionsDlg::RefreshAppliedFlags() {
  CorpEventTable* events = CorpEventTable::Instance();
  m_AllApplied = true;
  for (DetailRow& row : m_DetailRows) row.cells[kDetApplied] = events->IsApplied(row.eventId) ? "Yes" : "No";
  for (auto& row : m_SummaryRows) {
    if (events->AllOfSymbolApplied(row[kSumSymbol])) {
      row[kSumApplied] = "Yes";
    } else {
      row[kSumApplied] = "No";
      m_AllApplied = false;
    }
  }
  Enable(kApplyButton, !m_AllApplied);
}

void CCorporateActionsDlg::RefreshActionCounts() {
  CorpEventTable* events = CorpEventTable::Instance();
  for (auto& row : m_SummaryRows) {
    const int count = events->CountEventsOfSymbol(row[kSumSymbol]);
    row[kSumCount] = std::to_string(count);
    if (count == 0) row[kSumApplied] = "Yes";
  }
}

// ----------------------------------------------------------------- fields

void CCorporateActionsDlg::ClearFields() {
  m_MayModify = m_MayDelete = false;
  m_LoadedSymbol.clear();
  m_ActionIndex = static_cast<int>(m_ActionItems.size()) - 1;
  m_FractionIndex = m_FractionItems.empty() ? -1 : 0;
  // The symbol chosen in the Summary stays the one the next action is for.
  const int chosen = m_Symbol.empty() ? -1 : SymbolIndexOf(m_Symbol);
  m_OldSymbolIndex = m_NewSymbolIndex = chosen >= 0 ? chosen : (m_SymbolItems.empty() ? -1 : 0);
  for (int id : {kOldQtyEdit, kNewQtyEdit, kPriceEdit, kNoteEdit, kOldPercentEdit, kNewPercentEdit})
    SetText(id, "");
  m_CaDate = m_RecordDate = HDateTime::Now().GetValue();
  SetText(kCaNumEdit, "0");
  SetText(kSeqEdit, "1");
  Enable(kApplyButton, !m_AllApplied);
  Enable(kAddButton, false);
  Enable(kDeleteButton, false);
  Enable(kModifyButton, false);
  for (int id : {kActionCombo, kSeqEdit, kCaDate, kRecordDate, kNoteEdit, kOldSymbolCombo}) Enable(id, true);
  UpdateFieldsForAction();
}

void CCorporateActionsDlg::UpdateFieldsForAction() {
  const bool editable = IsEditable();
  for (int id : {kOldQtyEdit, kNewQtyEdit, kNewSymbolCombo, kOldPercentEdit, kNewPercentEdit, kFractionCombo,
                 kPriceEdit})
    Enable(id, false);
  if (IsSplitType(SelectedActionValue())) {
    // The fraction choice goes with the quantities: without it "Close
    // Fractions @ Price" could never be chosen.
    for (int id : {kOldQtyEdit, kNewQtyEdit, kFractionCombo}) Enable(id, editable);
    OnFractionChanged();
    return;
  }
  UpdateButtons();
}

void CCorporateActionsDlg::OnFractionChanged() {
  if (m_FractionIndex >= 0) {
    const bool atPrice = SelectedFractionValue() == FractMgmtCloseAtPrice;
    if (IsEditable() && atPrice && IsSplitType(SelectedActionValue())) {
      Enable(kPriceEdit, true);
    } else {
      Enable(kPriceEdit, false);
      // A stored action's price stays in view.
      if (!atPrice || IsEditable()) SetText(kPriceEdit, "");
    }
  }
  UpdateButtons();
}

void CCorporateActionsDlg::UpdateButtons() {
  Enable(kApplyButton, !m_AllApplied);
  if (m_ActionId != -1) {
    Enable(kDeleteButton, m_MayDelete);
    Enable(kModifyButton, m_MayModify);
    Enable(kAddButton, false);
    return;
  }
  Enable(kModifyButton, false);
  Enable(kDeleteButton, false);
  if (IsSplitType(SelectedActionValue())) {
    const int fraction = SelectedFractionValue();
    const bool fractionOk = fraction == FractMgmtRetainFractions || fraction == FractMgmtSellFractions ||
                            (fraction == FractMgmtCloseAtPrice && !Text(kPriceEdit).empty());
    Enable(kAddButton, !Text(kOldQtyEdit).empty() && m_OldSymbolIndex >= 0 && !Text(kNewQtyEdit).empty() &&
                           fraction >= 0 && fractionOk);
  }
}

bool CCorporateActionsDlg::DecideEditRights(int row) {
  m_MayDelete = false;
  m_UsedBy.clear();
  m_OwnPairsLocked = false;
  m_DesignatedSales.clear();
  m_HoldsTrades = true;
  if (row < 0 || row >= static_cast<int>(m_DetailRows.size())) return false;
  const DetailRow& detail = m_DetailRows[static_cast<size_t>(row)];
  if (detail.cells[kDetApplied] == "No") {
    m_MayDelete = true;
    // Only the two types this dialog enters can be given their type again.
    return IsSplitType(detail.type);
  }
  HDateTime latest;
  int nextSeq = 1;
  if (CorpEventTable::Instance()->GetLatestEvent(detail.cells[kDetOldSymbol], latest, nextSeq))
    m_MayDelete = DayOf(detail.date) == DayOf(latest.GetValue()) && detail.seq == nextSeq - 1;
  // Another event that uses a lot it made, read with the other rights here,
  // so that Delete can say so before asking anything.
  if (m_MayDelete)
    if (Database* db = Database::Instance()) {
      DescribeEventTradesUse(*db, detail.eventId, m_UsedBy);
      EventGroupsLocked(*db, detail.eventId, m_OwnPairsLocked);
      DescribeDesignatedSales(*db, detail.eventId, m_DesignatedSales);
      if (!EventHoldsTrades(*db, detail.eventId, m_HoldsTrades)) m_HoldsTrades = true;
    }
  return false;
}

void CCorporateActionsDlg::LoadAction(int row) {
  m_MayModify = DecideEditRights(row);
  Row record;
  if (m_ActionId != -1 && CorpEventTable::Instance()->GetEventRecord(m_ActionId, record)) {
    const std::string& symbol = record.Get(Row::kSymName);
    if (symbol != m_Symbol &&
        ShowMessage("This action was originally defined on \"" + symbol +
                        "\". Do you want to view the original action?",
                    kQuestion) == platform::kIdNo) {
      m_ActionId = -1;
      m_DetailRow = -1;
      m_MayModify = m_MayDelete = false;
      return;
    }
    m_LoadedSymbol = symbol;
    m_CaDate = ParseDateTime(record.Get(Row::kEventDate));
    m_RecordDate = ParseDateTime(record.Get(Row::kCaRecordDate));
    const int type = StrToInt(record.Get(Row::kEventType));
    m_ActionIndex = static_cast<int>(m_ActionItems.size()) - 1;
    for (size_t i = 0; i < m_ActionItems.size(); ++i)
      if (m_ActionItems[i].first == type && type >= 0) m_ActionIndex = static_cast<int>(i);
    SetText(kNoteEdit, record.Get(Row::kEventDesc));
    if (type != CorpEventTypeReturnCapital) {
      SetText(kOldQtyEdit, Quantity(record.Get(Row::kEventDivisor)));
      SetText(kNewQtyEdit, Quantity(record.Get(Row::kEventMultiple)));
    }
    m_OldSymbolIndex = SymbolIndexOf(symbol);
    m_NewSymbolIndex = SymbolIndexOf(record.Get(Row::kSymNameTo));
    const int fraction = StrToInt(record.Get(Row::kFracMgmtType));
    for (size_t i = 0; i < m_FractionItems.size(); ++i)
      if (m_FractionItems[i].first == fraction) m_FractionIndex = static_cast<int>(i);
    SetText(kPriceEdit, Amount4(record.Get(Row::kEventRemPrice)));
    SetText(kSeqEdit, record.Get(Row::kCaSeqNum));
    SetText(kCaNumEdit, record.Get(Row::kCaNum));
    if (type == CorpEventTypeSpinOff) {
      SetText(kOldPercentEdit, Amount4(record.Get(Row::kOldBasis)));
      SetText(kNewPercentEdit, Amount4(record.Get(Row::kNewBasis)));
    }
  }
  const bool editable = IsEditable();
  for (int id : {kCaDate, kRecordDate, kSeqEdit, kOldSymbolCombo, kActionCombo, kNoteEdit}) Enable(id, editable);
  UpdateFieldsForAction();
}

// ----------------------------------------------------------------- handlers

void CCorporateActionsDlg::OnSummarySelected(int row) {
  if (row < 0 || row >= static_cast<int>(m_SummaryRows.size())) {
    m_SummaryRow = -1;
    m_Symbol.clear();
    m_DetailRows.clear();
    m_DetailRow = -1;
    m_ActionId = -1;
    ClearFields();
    UpdateButtons();
    return;
  }
  m_SummaryRow = row;
  m_Symbol = m_SummaryRows[static_cast<size_t>(row)][kSumSymbol];
  const bool hadAction = m_ActionId != -1;
  FillActionList();
  // The action shown lost its selection with the list.
  if (hadAction) ClearFields();
  // A split's new shares are of the symbol split: both choosers name it.
  m_OldSymbolIndex = m_NewSymbolIndex = SymbolIndexOf(m_Symbol);
  UpdateButtons();
}

void CCorporateActionsDlg::OnDetailSelected(int row) {
  if (row < 0 || row >= static_cast<int>(m_DetailRows.size())) {
    m_DetailRow = -1;
    m_ActionId = -1;
    ClearFields();
    UpdateButtons();
    return;
  }
  m_DetailRow = row;
  m_ActionId = m_DetailRows[static_cast<size_t>(row)].eventId;
  ClearFields();
  LoadAction(row);
  UpdateButtons();
}

void CCorporateActionsDlg::OnActionSelected(int index) {
  if (index >= 0 && index < static_cast<int>(m_ActionItems.size())) m_ActionIndex = index;
  UpdateFieldsForAction();
}

void CCorporateActionsDlg::OnFractionSelected(int index) {
  if (index >= 0 && index < static_cast<int>(m_FractionItems.size())) m_FractionIndex = index;
  OnFractionChanged();
}

void CCorporateActionsDlg::OnOldSymbolSelected(int index) {
  // The dialog enters splits and reverse splits, whose new shares are of the
  // same symbol.
  if (index >= 0 && index < static_cast<int>(m_SymbolItems.size())) m_OldSymbolIndex = m_NewSymbolIndex = index;
  UpdateButtons();
}

void CCorporateActionsDlg::OnNewSymbolSelected(int index) {
  if (index >= 0 && index < static_cast<int>(m_SymbolItems.size())) m_NewSymbolIndex = index;
  UpdateButtons();
}

void CCorporateActionsDlg::OnTextEdited(int id, const std::string& text) {
  switch (id) {
    case kOldQtyEdit:
    case kNewQtyEdit: {
      const std::string typed = CutText(text, kQuantityLimit);
      std::string message;
      if (!IsQuantityTextValid(typed, message)) {
        SetText(id, "");
        Refuse(id, message);
        // Add follows the emptied field: the refusal is the one message the
        // refused value brings.
        UpdateButtons();
        return;
      }
      SetText(id, typed);
      UpdateButtons();
      return;
    }
    case kPriceEdit: {
      unsigned int messageId = 0;
      if (!IsPriceTextValid(text, messageId)) {
        SetText(id, "");
        ShowMessage(PriceRefusal(messageId), kWarning);
        m_FocusRequest = id;
        return;
      }
      SetText(id, text);
      UpdateButtons();
      return;
    }
    case kSeqEdit: {
      std::string digits;
      for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
      SetText(id, digits.substr(0, 9));
      return;
    }
    case kNoteEdit:
      SetText(id, CutText(text, kNoteLimit));
      return;
    default:
      return;
  }
}

void CCorporateActionsDlg::OnSeqFocusLost() {
  const int seq = StrToInt(Text(kSeqEdit));
  if (seq < 1 || seq > 999) Refuse(kSeqEdit, "Sequence number must be between 1 and 999.");
}

void CCorporateActionsDlg::OnPriceFocusLost() {
  unsigned int messageId = 0;
  if (!IsPriceTextValid(Text(kPriceEdit), messageId)) {
    SetText(kPriceEdit, "");
    ShowMessage(PriceRefusal(messageId), kWarning);
    m_FocusRequest = kPriceEdit;
    return;
  }
  SetText(kPriceEdit, ReformatAmountText(Text(kPriceEdit), 4, false));
  UpdateButtons();
}

void CCorporateActionsDlg::OnClear() {
  OnSummarySelected(m_SummaryRows.empty() ? -1 : 0);
  m_DetailRow = -1;
  m_ActionId = -1;
  ClearFields();
}

std::string CCorporateActionsDlg::DeleteQuestion() const {
  const DetailRow* detail = nullptr;
  if (m_DetailRow >= 0 && m_DetailRow < static_cast<int>(m_DetailRows.size()) &&
      m_DetailRows[static_cast<size_t>(m_DetailRow)].eventId == m_ActionId)
    detail = &m_DetailRows[static_cast<size_t>(m_DetailRow)];
  if (!detail) return "Delete the selected corporate action?";
  std::string question = "Delete " + ActionWords() + "?";
  if (detail->cells[kDetApplied] == "Yes" && !m_HoldsTrades) {
    // Its trades were archived (or it found none): nothing here changes.
    question += "\nNo trade it changed or made is here now (they were archived, or none was held on its date): "
                "deleting it changes no trade.";
  } else if (detail->cells[kDetApplied] == "Yes") {
    question += "\nThe trades it changed are restored.";
    // A liquidation only closes lots; every other action makes some.
    if (Trim(detail->cells[kDetAction]) != "Liquidation")
      question += " The lots it made are deleted, with their moves to other accounts and their notes.";
    // A sale the user designated against a lot it made loses that
    // designation with the lot.
    const std::vector<std::string>& sales = m_DesignatedSales;
    if (!sales.empty()) {
      std::string named;
      for (size_t i = 0; i < sales.size(); ++i)
        named += (i == 0 ? "" : i + 1 == sales.size() ? " and " : ", ") + sales[i];
      named[0] = 'T';
      question += "\n" + named +
                  (sales.size() == 1 ? " is designated against a lot it made and loses that designation."
                                     : " are designated against lots it made and lose those designations.");
    }
  }
  return question;
}

std::string CCorporateActionsDlg::ActionWords() const {
  const DetailRow* detail = nullptr;
  if (m_DetailRow >= 0 && m_DetailRow < static_cast<int>(m_DetailRows.size()) &&
      m_DetailRows[static_cast<size_t>(m_DetailRow)].eventId == m_ActionId)
    detail = &m_DetailRows[static_cast<size_t>(m_DetailRow)];
  if (!detail) return "the selected corporate action";
  const std::vector<std::string>& cells = detail->cells;
  std::string action = Trim(cells[kDetAction]);
  if (action.empty()) action = "corporate action";
  std::string symbols = cells[kDetOldSymbol];
  const std::string& to = cells[kDetNewSymbol];
  // A liquidation has no target: its cell only says so.
  if (!to.empty() && to != symbols && to != "N/A") symbols += " into " + to;
  return "the " + action + " of " + symbols + " on " + cells[kDetDate];
}

void CCorporateActionsDlg::OnDelete() {
  if (!m_MayDelete) {
    ShowMessage("Cannot delete event. Only the event with latest date can be deleted.", kInformation);
    return;
  }
  // A lot it made that another event uses keeps it: the user is told which
  // event, once, before anything is asked.
  if (!m_UsedBy.empty()) {
    std::string words = ActionWords();
    words[0] = 'T';
    ShowMessage("Cannot delete event.\n" + words + " made a lot that " + m_UsedBy +
                    " uses.\nDelete that event first, then this action.",
                kInformation);
    return;
  }
  // A locked pair among its own (a liquidation stores its pairs locked)
  // refuses the delete: said before anything is asked.
  if (m_OwnPairsLocked) {
    ShowMessage(kCorpEventLockedRefusal, kInformation);
    return;
  }
  if (ShowMessage(DeleteQuestion(), kQuestion | platform::kMbDefButton2) != platform::kIdYes) return;
  // An applied action takes its generated trades and pairs with it, which
  // for a symbol of many lots is long work: it runs behind the progress
  // dialog. A refusal of a locked pair reaches the user from the worker
  // through the message interface.
  const int id = m_ActionId;
  // What fails after the delete was committed (the regroup of its symbols)
  // does not undo it: the event is gone when its row is.
  std::string followUp, refusal;
  const bool deleted = platform::RunWithProgress(
      "Deleting Corporate Action", [id, &followUp, &refusal](const platform::ProgressReport& report) {
        report.SetStatusText("Deleting the corporate action...");
        bool erased = false;
        followUp = RunAfterStoring(
            [id, &erased, &refusal] { erased = CorpEventTable::Instance()->erase(id, &refusal); });
        if (!followUp.empty()) erased = !CorpEventStored(id);
        return erased;
      });
  if (!deleted) {
    // A refusal says why in its own one box.
    if (!refusal.empty())
      ShowMessage(refusal, kInformation);
    else
      ShowMessage("Unable to delete event. ", kError);
    return;
  }
  if (!followUp.empty())
    ShowMessage(StoredThenFailedMessage("The corporate action was deleted.", followUp, false), kWarning);
  RefreshActionCounts();
  FillActionList();
  RefreshAppliedFlags();
  m_Modified = true;
  ClearFields();
  UpdateButtons();
}

void CCorporateActionsDlg::OnApplyCA() {
  CorpActionEngine* engine = CorpActionEngine::Instance();
  bool applied = false;
  if (engine) {
    applied = platform::RunWithProgress("Applying Corporate Actions",
                                        [engine](const platform::ProgressReport&) { return engine->ApplyAll(); });
    // The engine changed trades and pairs: the screens follow once the
    // dialog has closed.
    m_Modified = true;
  }
  RefreshAppliedFlags();
  // What the engine could not apply, and which trades it brought up to date,
  // is told with the outcome.
  const std::string outcome =
      applied ? "Corporate Action(s) applied successfully." : "Error applying in one or more Corporate Action(s).";
  bool told = false;
  const std::string closing = WithCorporateActionNotices(outcome, &told);
  ShowMessage(closing, applied && !told ? kInformation : kWarning);
}

bool CCorporateActionsDlg::OnHelpLink() {
  const std::string url = Trim(m_HelpUrl);
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  return m_OpenUrl && m_OpenUrl(url);
}

// ----------------------------------------------------------------- rules

bool CCorporateActionsDlg::IsQuantityTextValid(const std::string& text, std::string& message) {
  int digitsBefore = 0;
  int digitsAfter = 0;
  bool point = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      // Once, after one to three digits.
      if (point || i < 1 || i > 3) {
        message = "Invalid Quantity";
        return false;
      }
      point = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      message = "Invalid Quantity";
      return false;
    }
    if (point) {
      // Zeros past the sixth place leave the value as it is ("1.00000000").
      if (++digitsAfter > 6 && c != '0') {
        message = "Decimal part cannot be more than 6 digits";
        return false;
      }
    } else if (++digitsBefore > 3) {
      message = "Quantity cannot be greater than 999.999999";
      return false;
    }
  }
  return true;
}

// The price's refusal (its string) with the range the price takes.
std::string CCorporateActionsDlg::PriceRefusal(unsigned int messageId) {
  return WithAmountRange(platform::LoadStringById(messageId), 0, kMaxPrice);
}

bool CCorporateActionsDlg::IsPriceTextValid(const std::string& text, unsigned int& messageId) {
  std::string checked = text;
  if (!IsValidAmountText(checked, false)) {
    messageId = kStrPriceInvalid;
    return false;
  }
  if (StrToDouble(checked) > kMaxPrice) {
    messageId = kStrPriceTooLarge;
    return false;
  }
  return true;
}

bool CCorporateActionsDlg::ValidateRatios() {
  const int type = SelectedActionValue();
  if (!IsSplitType(type)) return true;
  const double oldQty = StrToDouble(Text(kOldQtyEdit));
  const double newQty = StrToDouble(Text(kNewQtyEdit));
  if (!(oldQty > 0)) {
    Refuse(kOldQtyEdit, "Divisor should be greater than 0.");
    return false;
  }
  if (!(newQty > 0)) {
    Refuse(kNewQtyEdit, "Numerator should be greater than 0.");
    return false;
  }
  if (type == CorpEventTypeSplit && !(newQty > oldQty)) {
    Refuse(kNewQtyEdit, "\"New Quantity\" should be greater than \"Old Quantity\".");
    return false;
  }
  if (type == CorpEventTypeRevSplit && !(newQty < oldQty)) {
    Refuse(kNewQtyEdit, "\"New Quantity\" should be less than \"Old Quantity\".");
    return false;
  }
  if (!CorpActionWork::RatioWithinBounds(newQty, oldQty)) {
    Refuse(kNewQtyEdit, CorpActionWork::RatioBoundsMessage());
    return false;
  }
  if (SelectedFractionValue() == FractMgmtCloseAtPrice && !(StrToDouble(Text(kPriceEdit)) > 0)) {
    Refuse(kPriceEdit, "Price of the Remaining Shares should be greater than 0.");
    return false;
  }
  return true;
}

void CCorporateActionsDlg::SelectSummaryRowOf(const std::string& symbol) {
  for (size_t i = 0; i < m_SummaryRows.size(); ++i) {
    if (m_SummaryRows[i][kSumSymbol] != symbol) continue;
    m_SummaryRows[i][kSumApplied] = "No";
    OnSummarySelected(static_cast<int>(i));
    return;
  }
}

bool CCorporateActionsDlg::SaveAction(bool isAdd) {
  const HDateTime picked(m_CaDate);
  const HDateTime caDate(picked.GetYear(), picked.GetMonth(), picked.GetDay());
  const int type = SelectedActionValue();
  if (!IsSplitType(type)) return false;
  if (!isAdd && (m_ActionId == -1 || !m_MayModify)) return false;
  if (!ValidateRatios()) return false;
  const int seq = StrToInt(Text(kSeqEdit));
  // A number refused when the field was left is never stored.
  if (seq < 1 || seq > 999) {
    Refuse(kSeqEdit, "Sequence number must be between 1 and 999.");
    return false;
  }
  const std::string symbol = OldSymbol();
  const std::string idText = isAdd ? std::string("-1") : std::to_string(m_ActionId);
  CorpEventTable* events = CorpEventTable::Instance();
  if (events->IsMergedBefore(symbol, caDate, idText)) {
    Refuse(kOldSymbolCombo,
           "The Symbol " + symbol + " has already been removed due to a \"Merge\" action before this date");
    return false;
  }
  if (events->HasConflictingEvent(symbol, caDate, seq, idText)) {
    Refuse(kOldSymbolCombo,
           "This CA is not possible.  An applied CA exists after the requested CA date.\nFirst delete all CAs "
           "after the date of the requested CA.");
    return false;
  }
  if (events->IsSequenceTaken(symbol, caDate, seq, idText)) {
    Refuse(kSeqEdit, "The sequence number must be unique for the symbol " + symbol + " and date " +
                         MessageDate(caDate));
    return false;
  }

  auto number = [](const std::string& text) { return FormatNumber(StrToDouble(text), false, 6, true); };
  Row row;
  row.Set(Row::kEventDivisor, number(Text(kOldQtyEdit)));
  row.Set(Row::kEventMultiple, number(Text(kNewQtyEdit)));
  row.Set(Row::kEventDate, PackedText(caDate.GetValue()));
  row.Set(Row::kCaRecordDate, PackedText(m_RecordDate));
  row.Set(Row::kEventPrice, number(Text(kPriceEdit)));
  row.Set(Row::kEventRemPrice, number(Text(kPriceEdit)));
  row.Set(Row::kSymNameRoot, symbol);
  row.Set(Row::kSymName, symbol);
  row.Set(Row::kSymNameTo, symbol);
  row.Set(Row::kEventType, std::to_string(type));
  row.Set(Row::kEventDesc, Text(kNoteEdit));
  row.Set(Row::kFracMgmtType, std::to_string(SelectedFractionValue()));
  row.Set(Row::kOldBasis, "0");
  row.Set(Row::kNewBasis, "0");
  row.Set(Row::kCaSeqNum, std::to_string(seq));
  row.Set(Row::kCaChangeDate, PackedText(HDateTime::Now().GetValue()));
  if (isAdd) {
    row.Set(Row::kCaRange, "1");
    row.Set(Row::kCaBranch, "1");
    const int caNum = events->CountEventsOfSymbol(symbol) + 1;
    row.Set(Row::kCaNum, std::to_string(caNum));
    SetText(kCaNumEdit, std::to_string(caNum));
    row.Set(Row::kCaEndDate, PackedText(OleDateToHDateTime(DayEnd(1))));
  } else {
    row.Set(Row::kEventId, std::to_string(m_ActionId));
    row.Set(Row::kCaNum, Text(kCaNumEdit));
  }
  const std::string formerSymbol = m_LoadedSymbol;
  // Storing the action and, with the engine running, applying it to the
  // symbol's lots and regrouping them (so that the lists show what the table
  // holds rather than a state that is already gone) is long work for a
  // symbol of many lots: it runs as a job behind the progress dialog, as the
  // delete does, and the form takes no input meanwhile. What the change asks
  // to follow on the screens (their refresh, the engine's notices) is held
  // back on the job's worker and follows here, once the job has ended.
  bool stored = false;
  std::string followUp;
  platform::RunWithProgress(isAdd ? "Adding Corporate Action" : "Modifying Corporate Action",
                            [&](const platform::ProgressReport& report) {
                              report.SetStatusText("Applying the corporate action...");
                              ChangeFollowUpHold hold;
                              stored = isAdd ? events->insert(row) : events->modify(row);
                              if (!stored) return false;
                              // What fails after the action was stored (its
                              // apply or regroup) leaves it stored: the next
                              // change's follow-up applies it.
                              followUp = RunAfterStoring([&] {
                                NotifyRecordChanged(symbol);
                                // A changed action moved to another symbol
                                // leaves that symbol's trades too.
                                if (!isAdd && !formerSymbol.empty() && formerSymbol != symbol)
                                  NotifyRecordChanged(formerSymbol);
                                if (IsEngineStarted()) ApplyDataChanges();
                              });
                              return true;
                            });
  if (!stored) {
    // Nothing was stored: every field stays as typed.
    if (isAdd) SetText(kCaNumEdit, "0");
    ShowMessage(kSaveFailedMessage, platform::kMbOk | platform::kMbIconError);
    return false;
  }
  // The screens follow the change. The job's application was the one run
  // of the action: what it could not apply (the engine's notices) is told in
  // the closing message, with what failed after the action was stored.
  {
    CorporateActionNoticesHold notices;
    DataChanged();
  }
  const std::string whatStored = isAdd ? "The corporate action was added." : "The corporate action was changed.";
  const std::string closing =
      WithCorporateActionNotices(followUp.empty() ? std::string() : StoredThenFailedMessage(whatStored, followUp, false));
  if (!closing.empty()) ShowMessage(closing, kWarning);

  RefreshActionCounts();
  SelectSummaryRowOf(symbol);
  RefreshAppliedFlags();
  m_Modified = true;
  m_ActionId = -1;
  ClearFields();
  UpdateButtons();
  return true;
}
