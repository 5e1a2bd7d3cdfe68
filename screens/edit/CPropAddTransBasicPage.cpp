/*
 * Holds the state of the transaction form in maps keyed by control id and turns it into a
 * transaction record. Typed texts become numbers when a field is left or validated, and the
 * equation tying quantity, price, fees and total works on those numbers, not on the texts. One of
 * five cells is marked as the one to compute: Recalculate overwrites it and CheckConsistency
 * compares with it. Changes that concern other pages or the security type are passed to the sheet.
 * BuildTransactionRecord validates everything, checks the equation and then fills the record for
 * saving.
 */
#include "screens/edit/CPropAddTransBasicPage.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <set>

#include "core/EnumTypes.h"
#include "core/HFieldRecord.h"
#include "core/Messages.h"
#include "core/NumberText.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "screens/edit/AmountText.h"
#include "screens/edit/CAddSecurityDlg.h"
#include "screens/edit/CTransSheet.h"

using Page = CPropAddTransBasicPage;

const char* const Page::kMarked = "(*):";
const char* const Page::kUnmarked = "( ):";
const char* const Page::kInconsistentMessage =
    "The values entered are not mathematically consistent.\nPlease change the values or use Recalculate.";
const char* const Page::kOtherTypeMessage =
    "This Symbol is used by another Security type.  Use Add/Modify Security Symbol for more details.";

namespace {

// Lets Text return a reference for a control that has no text yet.
const std::string kEmpty;
constexpr unsigned kWarning = platform::kMbOk | platform::kMbIconWarning;
constexpr unsigned kInformation = platform::kMbOk | platform::kMbIconInformation;

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count) {
  // Counts only bytes that start a character; those of the form 10xxxxxx continue one. The cut
  // therefore never splits a character: of a two-byte letter followed by "1", a count of 1 keeps
  // both bytes of the letter.
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

int ActionOfText(const std::string& text) {
  HEnum* actions = HEnum::GetEnum("TransAction");
  // -1 stands for no action here and in m_Action.
  return actions ? actions->GetByFriendlyString(text) : -1;
}

bool InModes(int mode, std::initializer_list<int> modes) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

bool IsPicker(int id) {
  return id == Page::kTradeDate || id == Page::kTradeTime || id == Page::kSettleDate || id == Page::kSettleTime;
}

// Types that are defined at once, with default details, when a new symbol is
// typed for them.
bool DefinedWithoutDialog(int type) {
  return type == SecurityTypeStock || type == SecurityTypeETF || type == SecurityTypeMutualFund ||
         type == SecurityTypeBond || type == SecurityTypeCash || type == SecurityTypeIndex;
}

}  // namespace

// The check of one amount field: its control, whether it is a money text,
// whether "-" may stand in it, its range, its messages and its format.
struct CPropAddTransBasicPage::AmountRule {
  // Decides how an accepted value is written back: grouped and plain through FormatNumber, money
  // through FormatAmount.
  enum Format { kGrouped, kPlain, kMoney };
  int id;
  bool money;
  bool minus;
  double low, high;
  const char* invalid;
  const char* tooHigh;
  const char* tooLow;
  Format format;
};

// The table is indexed by the Amount value, so its rows must keep the order of that enumeration. A
// null tooLow means the lower bound is not tested; those fields refuse a minus through their
// number form.
const CPropAddTransBasicPage::AmountRule& Page::RuleOf(Amount field) {
  static const AmountRule rules[kAmountCount] = {
      {kQuantityEdit, false, false, 0, 1e9, "The quantity that you entered is invalid.", "The quantity is too large.",
       nullptr, AmountRule::kGrouped},
      {kPriceEdit, false, false, 0, 200000, "The price is not a valid number.", "The price is too large.", nullptr,
       AmountRule::kPlain},
      {kCommissionEdit, true, false, 0, 100000, "Commission is not a valid number.", "The commission is too large.",
       nullptr, AmountRule::kMoney},
      // A rate of 0 would be read as 1 everywhere the trade is counted: it is
      // refused rather than stored as something else than it means.
      {kFxEdit, true, false, 0.000001, 1000, "FX is not a valid number.", "FX is not a valid number.",
       "FX must be more than 0.", AmountRule::kMoney},
      {kTotalEdit, true, false, 0, 1e9, "Total amount is not valid.", "The total amount is too large.", nullptr,
       AmountRule::kMoney},
      {kMiscEdit, true, false, 0, 100000, "MISC Fee is not a valid number.", "The MISC Fee is too large.", nullptr,
       AmountRule::kMoney},
      {kSecEdit, true, false, 0, 100000, "SEC Fee is not a valid number.", "The SEC Fee is too large.", nullptr,
       AmountRule::kMoney},
      {kFedTaxEdit, true, false, 0, 100000, "Fed. Tax is not a valid number.", "The Fed. Tax is too large.", nullptr,
       AmountRule::kMoney},
      {kBasisAdjEdit, true, true, -100000, 100000, "Basis Adjustment is not a valid number.",
       "The Basis Adjusted can not be greater than 100,000.00.", "Basis Adjustment can not be less than -100,000.00.",
       AmountRule::kMoney},
  };
  return rules[field];
}

int Page::AmountControl(Amount field) { return RuleOf(field).id; }

int Page::CellMarker(Cell cell) {
  // Indexed by Cell, so the order must match that enumeration. A cell outside the range gives 0,
  // which is no control.
  static const int markers[kCellCount] = {kQuantityMarker, kPriceMarker, kCommissionMarker, kTotalMarker,
                                          kMiscMarker};
  return cell >= 0 && cell < kCellCount ? markers[cell] : 0;
}

const std::map<int, std::string>& Page::ToolTips() {
  static const std::map<int, std::string> tips = {
      {kActionCombo, "Select/Modify the Action for Transaction."},
      {kJournalInCheck, "Select if Transaction is a Journal In."},
      {kAccountCombo, "Select the Account to which the Transaction will be Added."},
      {kTransactionListRadio, "Select if Transaction is to be added to the Transaction List."},
      {kWatchListRadio, "Select if Transaction is to be added to the Watch List."},
      {kRiskMonitorCheck, "Select If Transaction is to be monitored for Risk."},
      {kSymbolCombo, "Select/Modify the Symbol for Transaction."},
      {kDescriptionEdit, "Shows the description of selected Symbol."},
      {kTradeDate, "Select Date for Transaction."},
      {kTradeTime, "Select Time for Transaction."},
      {kSettleDate, "Select Settled/Journal Out Date for Transaction."},
      {kSettleTime, "Select Settled/Journal Out Time for Transaction."},
      {kQuantityEdit, "Specify/Modify Quantity for Transaction."},
      {kPriceEdit, "Specify/Modify Price for Transaction."},
      {kCommissionEdit, "Specify/Modify Commission for Transaction."},
      {kFxEdit, "Specify/Modify FX for Transaction."},
      {kTotalEdit, "Specify/Modify Total Amount for Transaction."},
      {kMiscEdit, "Specify/Modify Misc. Fee for Transaction."},
      {kSecEdit, "Specify/Modify Sec. Fee for Transaction."},
      {kFedTaxEdit, "Specify/Modify Federal Tax for Transaction."},
      {kBasisAdjEdit, "Specify/Modify Basis Adjustment for Transaction."},
      {kExAssAdjEdit, "Display Ex/Assign Adjustment for Transaction."},
      {kNoteEdit, "Specify/Modify a Note for Transaction."},
      {kQuantityMarker, "Double Click to select Quantity to be Recalculated."},
      {kPriceMarker, "Double Click to select Price to be Recalculated."},
      {kCommissionMarker, "Double Click to select Commission to be Recalculated."},
      {kTotalMarker, "Double Click to select Total Amount to be Recalculated."},
      {kMiscMarker, "Double Click to select Misc. Fee to be Recalculated."},
  };
  return tips;
}

// ---------------------------------------------------------------------------
// Construction and state

CPropAddTransBasicPage::CPropAddTransBasicPage(CTransSheet& sheet) : m_Sheet(sheet) {
  // One reading of the clock serves all four pickers, so the trade and settlement moments start
  // out equal.
  const COleDateTime now = COleDateTime::GetCurrentTime();
  for (int id : {kTradeDate, kTradeTime, kSettleDate, kSettleTime}) m_DateTimes[id] = now;
  for (int cell = 0; cell < kCellCount; ++cell) m_Texts[CellMarker(static_cast<Cell>(cell))] = kUnmarked;
}

const std::string& Page::Text(int id) const {
  const auto it = m_Texts.find(id);
  return it == m_Texts.end() ? kEmpty : it->second;
}

void Page::SetText(int id, const std::string& text) { m_Texts[id] = text; }

bool Page::IsEnabled(int id) const {
  const auto it = m_Enabled.find(id);
  // A control that was never switched counts as enabled, whereas a check box that was never set
  // counts as unchecked.
  return it == m_Enabled.end() || it->second;
}

bool Page::IsChecked(int id) const {
  const auto it = m_Checked.find(id);
  return it != m_Checked.end() && it->second;
}

const COleDateTime& Page::DateTime(int id) const {
  // A default-made value stands in for an id that has no picker, so the reference returned stays
  // valid.
  static const COleDateTime none;
  const auto it = m_DateTimes.find(id);
  return it == m_DateTimes.end() ? none : it->second;
}

void Page::SetActionItems(Items items) {
  m_ActionItems = std::move(items);
  // The index pointed into the old list. The caller has to select again, or the trade counts as
  // having no action.
  m_ActionSel = -1;
}

void Page::SetAccountItems(Items items) {
  // Sorted as pairs, by name and then by id, so accounts sharing a name keep a fixed order.
  // Indexes held from before the sort are void, hence the reset below.
  std::sort(items.begin(), items.end());
  m_AccountItems = std::move(items);
  m_AccountSel = -1;
}

void Page::SetSymbolItems(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  m_SymbolItems = std::move(items);
}

// The mark has no field of its own: it is the "*" in a marker's text. Changing the marker texts
// therefore changes which cell is computed.
Page::Cell Page::MarkedCell() const {
  for (int cell = 0; cell < kCellCount; ++cell)
    if (Text(CellMarker(static_cast<Cell>(cell))).find('*') != std::string::npos) return static_cast<Cell>(cell);
  return kNoCell;
}

int Page::TakeFocusRequest() {
  const int id = m_FocusRequest;
  m_FocusRequest = 0;
  return id;
}

// ---------------------------------------------------------------------------
// Handlers

void Page::OnInitDialog() {
  // The list choice must be set before this runs, as it decides which checks are made and which
  // handler is called.
  SetText(kExAssAdjEdit, "0.00");
  switch (m_ListChoice) {
    case kRiskMonitored:
      SetCheck(kTransactionListRadio, true);
      SetCheck(kRiskMonitorCheck, true);
      SetCheck(kWatchListRadio, false);
      // Takes the state from the sheet's own check box, so the choice falls back to the plain
      // transaction list if that box is off.
      OnRiskMonitor();
      break;
    case kWatchList:
      SetCheck(kTransactionListRadio, false);
      SetCheck(kRiskMonitorCheck, false);
      SetCheck(kWatchListRadio, true);
      OnWatchList();
      break;
    default:
      SetCheck(kTransactionListRadio, true);
      SetCheck(kRiskMonitorCheck, false);
      SetCheck(kWatchListRadio, false);
      m_Sheet.EnableRiskMonitor(true);
      Enable(kJournalInCheck, true);
      break;
  }
  const COleDateTime today = COleDateTime::GetCurrentTime();
  m_MinDate = COleDateTime(1900, 1, 1, 0, 0, 0);
  // The end of today, so a later day is refused by OnDateTimeChange.
  m_MaxDate = COleDateTime(today.GetYear(), today.GetMonth(), today.GetDay(), 23, 59, 59);
  // A cell has to be marked from the start: with none marked, Recalculate does nothing and
  // CheckConsistency fails.
  OnMarkTotal();
  m_JournalIn = IsChecked(kJournalInCheck);
  // Whatever the action, also for Cash.
  if (!Text(kSymbolCombo).empty()) ApplyConversionRate(Text(kSymbolCombo));
}

// The action comes from the selected entry's text and not from the number stored beside it.
// Methods that depend on m_Action call this first, because the selection can change without it.
void Page::ReadAction() {
  m_Action = m_ActionSel >= 0 && m_ActionSel < static_cast<int>(m_ActionItems.size())
                 ? ActionOfText(m_ActionItems[m_ActionSel].first)
                 : -1;
}

std::string Page::ActionText() const {
  return m_ActionSel >= 0 && m_ActionSel < static_cast<int>(m_ActionItems.size()) ? m_ActionItems[m_ActionSel].first
                                                                                  : std::string();
}

void Page::OnActionChange(int index) {
  if (index < 0 || index >= static_cast<int>(m_ActionItems.size())) return;
  m_ActionSel = index;
  // Read before the sheet is told, since the new action is what it is given.
  ReadAction();
  m_Sheet.ApplyAction(m_Action);
}

// Moves the selection alone; m_Action keeps its old value until the next ReadAction. An action
// that is not in the list leaves nothing selected, and of several equal ones the last is taken.
void Page::SelectActionValue(int action) {
  m_ActionSel = -1;
  for (size_t i = 0; i < m_ActionItems.size(); ++i)
    if (m_ActionItems[i].second == action) m_ActionSel = static_cast<int>(i);
}

void Page::OnAccountChange(int index) {
  if (index < 0 || index >= static_cast<int>(m_AccountItems.size())) return;
  m_AccountSel = index;
  m_Sheet.OnAccountSelected(m_AccountItems[index].second);
}

// Unlike OnAccountChange this does not tell the sheet. An id that is not in the list leaves no
// account selected, and BuildTransactionRecord then returns false.
void Page::SelectAccountId(int accountId) {
  m_AccountSel = -1;
  for (size_t i = 0; i < m_AccountItems.size(); ++i)
    if (m_AccountItems[i].second == accountId) m_AccountSel = static_cast<int>(i);
}

void Page::OnSymbolEditChange(const std::string& typed) {
  // Kept whole as typed: a symbol over its limit is refused when the field
  // is left, never cut.
  SetText(kSymbolCombo, ToUpper(typed));
  m_Sheet.UpdateOkButton();
}

// Sets number and text together so the equation and the form agree. A symbol without a known rate
// gets 1.
void Page::ApplyConversionRate(const std::string& symbol) {
  double rate = 1.0;
  if (HSymbolCache::Instance()->GetConversionRate(symbol, rate)) {
    m_Values[kFx] = rate;
    SetText(kFxEdit, FormatNumber(rate, false, 6, true));
  } else {
    m_Values[kFx] = 1.0;
    SetText(kFxEdit, "1.00");
  }
}

void Page::OnSymbolSelChange(const std::string& text) {
  if (text.empty()) return;
  SetText(kSymbolCombo, text);
  // Whether a rate applies depends on the action, so without one the FX field is left alone. A
  // Cash trade keeps the rate it has.
  if (m_ActionSel < 0) return;
  ReadAction();
  if (m_Action != TransActionCash) ApplyConversionRate(text);
}

void Page::OnSymbolKillFocus(bool towardCancel) {
  const std::string symbol = Trim(Text(kSymbolCombo));
  if (symbol.empty()) {
    SetText(kSymbolCombo, "");
    // The description belongs to the symbol and is cleared with it, also when the text was nothing
    // but blanks.
    SetText(kDescriptionEdit, "");
    return;
  }
  // The user is leaving the dialog, so no lookup is started for a symbol that will not be used.
  if (towardCancel) return;
  // A symbol the sheet can't select stays in the field, trimmed; BuildTransactionRecord may define
  // it later.
  if (!m_Sheet.SelectSymbol(symbol)) SetText(kSymbolCombo, symbol);
  if (m_ActionSel < 0) return;
  ReadAction();
  if (m_Action != TransActionCash) ApplyConversionRate(symbol);
}

void Page::OnTextChange(int id, const std::string& text) {
  if (id == kNoteEdit) {
    // The note is the one text shortened while typing. Amounts are kept as typed, and their
    // numbers change when the field is left or validated.
    SetText(id, FirstCharacters(text, kNoteLimit));
    return;
  }
  SetText(id, text);
  if (id == kQuantityEdit || id == kPriceEdit || id == kCommissionEdit || id == kFxEdit || id == kTotalEdit)
    m_Sheet.UpdateOkButton();
}

// Runs when a field is left and gives no message. A value outside the range is accepted here and
// refused later by Validate.
void Page::ParseAndReformat(Amount field) {
  const AmountRule& rule = RuleOf(field);
  const double value = StrToDouble(Text(rule.id));
  m_Values[field] = value;
  switch (rule.format) {
    case AmountRule::kGrouped:
      SetText(rule.id, FormatNumber(value, true, 6, true));
      break;
    case AmountRule::kPlain:
      SetText(rule.id, FormatNumber(value, false, 6, true));
      break;
    case AmountRule::kMoney:
      SetText(rule.id, FormatAmount(value, 6, true));
      break;
  }
}

void Page::OnQuantityKillFocus() {
  ParseAndReformat(kQuantity);
  m_Sheet.ShowPositionSize();
  m_Sheet.UpdateOkButton();
}

void Page::OnPriceKillFocus() {
  ParseAndReformat(kPrice);
  m_Sheet.ShowPurchasePrice();
  m_Sheet.UpdateOkButton();
}

void Page::OnCommissionKillFocus() { OnAmountKillFocus(kCommissionEdit); }

void Page::OnAmountKillFocus(int id) {
  // Quantity and price have handlers of their own because the sheet shows them elsewhere as well.
  if (id == kQuantityEdit) return OnQuantityKillFocus();
  if (id == kPriceEdit) return OnPriceKillFocus();
  for (int field = 0; field < kAmountCount; ++field)
    if (RuleOf(static_cast<Amount>(field)).id == id) {
      ParseAndReformat(static_cast<Amount>(field));
      m_Sheet.UpdateOkButton();
      return;
    }
}

void Page::Mark(Cell cell) {
  // A Cash security can't have its price or commission computed; the request is ignored and the
  // earlier mark stays.
  if ((cell == kCellPrice || cell == kCellCommission) && m_Sheet.GetSecurityType() == SecurityTypeCash) return;
  // Rewrites all the markers in one pass, which keeps at most one cell marked.
  for (int other = 0; other < kCellCount; ++other)
    SetText(CellMarker(static_cast<Cell>(other)), other == cell ? kMarked : kUnmarked);
}

// False means the picker keeps its old value, so the form has to show that again.
bool Page::OnDateTimeChange(int id, const COleDateTime& value) {
  if (!IsPicker(id) || !value.IsValid()) return false;
  const bool isDate = id == kTradeDate || id == kSettleDate;
  if (isDate) {
    // The three moments are reduced to midnight, so the time of day can't push a date on the first
    // or last allowed day out of range.
    const COleDateTime day(value.GetYear(), value.GetMonth(), value.GetDay(), 0, 0, 0);
    const COleDateTime first(m_MinDate.GetYear(), m_MinDate.GetMonth(), m_MinDate.GetDay(), 0, 0, 0);
    const COleDateTime last(m_MaxDate.GetYear(), m_MaxDate.GetMonth(), m_MaxDate.GetDay(), 0, 0, 0);
    if (m_MaxDate.IsValid() && (day < first || day > last)) return false;
  }
  m_DateTimes[id] = value;
  if (id == kTradeDate || id == kTradeTime) {
    // The settlement follows the trade, date with date and time with time. For a Journal In those
    // pickers hold a moment of their own and are not touched.
    if (!m_JournalIn) m_DateTimes[id == kTradeDate ? kSettleDate : kSettleTime] = value;
    m_Sheet.ShowBasisDate();
  }
  return true;
}

void Page::RereadPrice() {
  m_Values[kPrice] = StrToDouble(Text(kPriceEdit));
  SetText(kPriceEdit, FormatAmount(m_Values[kPrice], 6, true));
  m_Sheet.ShowPurchasePrice();
  m_Sheet.UpdateOkButton();
  // Comes last because the default stop is a percentage of the purchase price, which has just been
  // reread and shown.
  m_Sheet.ApplyDefaultStopLoss();
}

void Page::OnTransactionList() {
  m_ListChoice = kTransactionList;
  SetCheck(kTransactionListRadio, true);
  SetCheck(kWatchListRadio, false);
  m_Sheet.EnableRiskMonitor(true);
  Enable(kJournalInCheck, true);
}

// The sheet's check box is the source and this page's is a copy of it. Switching it off returns
// the choice to the transaction list.
void Page::OnRiskMonitor() {
  const bool on = m_Sheet.IsRiskMonitorChecked();
  SetCheck(kRiskMonitorCheck, on);
  if (!on) {
    m_ListChoice = kTransactionList;
    return;
  }
  m_ListChoice = kRiskMonitored;
  if (!InModes(m_Sheet.GetMode(), {3, 10})) RereadPrice();
}

void Page::OnWatchList() {
  m_ListChoice = kWatchList;
  SetCheck(kWatchListRadio, true);
  SetCheck(kTransactionListRadio, false);
  SetCheck(kRiskMonitorCheck, false);
  m_Sheet.SetRiskMonitorCheck(false);
  m_Sheet.EnableRiskMonitor(false);
  SetCheck(kJournalInCheck, false);
  Enable(kJournalInCheck, false);
  // This flag, not the check box, is what the record and the date pickers go by. With it cleared,
  // the settlement follows the trade date again.
  m_JournalIn = false;
  if (!InModes(m_Sheet.GetMode(), {5, 10})) RereadPrice();
}

void Page::OnJournalIn() { m_JournalIn = IsChecked(kJournalInCheck); }

// ---------------------------------------------------------------------------
// Validation

void Page::Refuse(int id, const std::string& message) {
  ShowMessage(message, kWarning);
  m_FocusRequest = id;
}

// Changes nothing on the page. Tests run in a fixed order: number form, upper bound, lower bound.
// An FX of "0" passes the first two and is refused as below 0.000001; a basis adjustment of
// -150,000 is refused as below -100,000. The value is to be used only when the result is empty.
std::string Page::Refusal(Amount field, const std::string& typed, double& value) {
  const AmountRule& rule = RuleOf(field);
  // A quantity and a price are bare numbers; the other fields are money,
  // written with a "$" or without. A minus is kept where the field takes one
  // and refused elsewhere, never dropped.
  const NumberText::Form form = rule.money ? NumberText::Money(rule.minus) : NumberText::Bare(false);
  if (NumberText::Read(typed, form) != NumberText::Fault::kNone)
    return WithAmountRange(rule.invalid, rule.low, rule.high);
  value = StrToDouble(NumberText::Plain(typed));
  if (value > rule.high) return WithAmountRange(rule.tooHigh, rule.low, rule.high);
  // An emptied field is left without a word (the sheet waits for it before
  // it saves); a 0 typed where the field takes only more is refused.
  if (rule.tooLow && value < rule.low && !(rule.low > 0 && typed.empty()))
    return WithAmountRange(rule.tooLow, rule.low, rule.high);
  return {};
}

// Checks a text without storing it or showing a message; an id that is no amount field gets an
// empty answer.
std::string Page::AmountRefusal(int id, const std::string& text) {
  for (int field = 0; field < kAmountCount; ++field)
    if (RuleOf(static_cast<Amount>(field)).id == id) {
      double value = 0;
      return Refusal(static_cast<Amount>(field), text, value);
    }
  return {};
}

bool Page::Validate(Amount field) {
  const AmountRule& rule = RuleOf(field);
  double value = 0;
  const std::string refusal = Refusal(field, Text(rule.id), value);
  // On a refusal both the text and the number last accepted stay as they were.
  if (!refusal.empty()) {
    Refuse(rule.id, refusal);
    return false;
  }
  // This is the number the equation uses, so a field has to pass here before Calc can rely on it.
  m_Values[field] = value;
  // Zero is written as "0.00" whatever the field's format.
  if (value == 0.0) {
    SetText(rule.id, "0.00");
  } else if (rule.format == AmountRule::kGrouped) {
    SetText(rule.id, FormatNumber(value, true, 6, true));
  } else if (rule.format == AmountRule::kPlain) {
    SetText(rule.id, FormatNumber(value, false, 6, true));
  } else {
    SetText(rule.id, FormatAmount(value, 6, true));
  }
  return true;
}

bool Page::ValidateQuantity() { return Validate(kQuantity); }
bool Page::ValidatePrice() { return Validate(kPrice); }
bool Page::ValidateCommission() { return Validate(kCommission); }
bool Page::ValidateFx() { return Validate(kFx); }
bool Page::ValidateTotalAmount() { return Validate(kTotal); }
bool Page::ValidateMiscFee() { return Validate(kMisc); }
bool Page::ValidateSecFee() { return Validate(kSec); }
bool Page::ValidateFedTax() { return Validate(kFedTax); }
bool Page::ValidateBasisAdjustment() { return Validate(kBasisAdj); }

bool Page::ValidateAllButTotal() {
  // Stops at the first refusal, so the user sees one message and the focus goes to that field;
  // fields later in the list are not yet checked or rewritten.
  for (Amount field : {kQuantity, kPrice, kCommission, kFx, kMisc, kSec, kFedTax, kBasisAdj})
    if (!Validate(field)) return false;
  return true;
}

bool Page::ValidateAll() {
  for (int field = 0; field < kAmountCount; ++field)
    if (!Validate(static_cast<Amount>(field))) return false;
  return true;
}

// ---------------------------------------------------------------------------
// The equation

double Page::Multiplier() const {
  // One factor covers both the symbol's multiplier and the exchange rate. It follows the symbol
  // text at the moment of the call, so a changed symbol changes the equation at once.
  return HSymbolCache::Instance()->GetMultiplier(Text(kSymbolCombo)) * TransAmountRate(m_Values[kFx]);
}

// Kept apart from the fees because the adjustment can be negative and is passed to the equation as
// its own term.
double Page::Adjustments() const { return m_Sheet.GetExerciseAssignAdjustment() + m_Values[kBasisAdj]; }

// Solves the trade equation for one cell from the stored numbers; fields must be validated first
// or older numbers are used. It returns false, leaving the output alone, when no action is
// selected or the cell is not one of the five.
bool Page::Calc(Cell cell, double& out) {
  ReadAction();
  if (m_Action < 0) return false;
  const double m = Multiplier();
  const double adj = Adjustments();
  const double* v = m_Values;
  // The sums are split so that a fee being solved for is not among its own inputs. With tax 1, SEC
  // fee 2, misc 3 and commission 10, the commission is solved with other fees of 6, quantity,
  // price and total with 16, and the misc fee with 10 and 3 passed separately.
  const double otherFees = v[kFedTax] + v[kSec] + v[kMisc];
  const double fees = otherFees + v[kCommission];
  switch (cell) {
    case kCellQuantity:
      out = CalcTransQuantity(m_Action, fees, v[kPrice], v[kTotal], adj, m);
      return true;
    case kCellPrice:
      out = CalcTransPrice(m_Action, v[kQuantity], v[kTotal], fees, adj, m);
      return true;
    case kCellCommission:
      out = CalcTransCommission(m_Action, v[kQuantity], v[kPrice], v[kTotal], otherFees, adj, m);
      return true;
    case kCellTotal:
      out = CalcTransAmount(m_Action, v[kQuantity], v[kPrice], fees, adj, m);
      return true;
    case kCellMisc:
      out = CalcTransMiscFee(m_Action, v[kQuantity], v[kPrice], v[kTotal], v[kCommission], v[kFedTax] + v[kSec],
                             adj, m);
      return true;
    default:
      return false;
  }
}

bool Page::CalcQuantity(double& out) { return Calc(kCellQuantity, out); }
bool Page::CalcUnitPrice(double& out) { return Calc(kCellPrice, out); }
bool Page::CalcCommission(double& out) { return Calc(kCellCommission, out); }
bool Page::CalcTotalAmount(double& out) { return Calc(kCellTotal, out); }
bool Page::CalcMiscFee(double& out) { return Calc(kCellMisc, out); }

// Used where the commission is an input, so a field left blank enters the equation as 0 and not as
// the number parsed earlier.
void Page::EmptyCommissionToZero() {
  if (!Text(kCommissionEdit).empty()) return;
  m_Values[kCommission] = 0.0;
  SetText(kCommissionEdit, "0.00");
}

// The marked field is not validated, since its text is about to be replaced. If an input is
// refused, its message has been shown and the marked field stays as it was.
void Page::Recalculate() {
  const Cell cell = MarkedCell();
  bool ok = false;
  switch (cell) {
    case kCellQuantity:
      // The comma operator runs the commission default once the price has passed and throws its
      // result away; ValidateFx alone decides how the chain goes on.
      ok = ValidatePrice() && (EmptyCommissionToZero(), ValidateFx()) && ValidateTotalAmount();
      break;
    case kCellPrice:
      ok = ValidateQuantity() && (EmptyCommissionToZero(), ValidateFx()) && ValidateTotalAmount();
      break;
    case kCellCommission:
      ok = ValidateQuantity() && ValidatePrice() && ValidateFx() && ValidateTotalAmount();
      break;
    case kCellTotal:
      ok = ValidateQuantity() && ValidatePrice() && (EmptyCommissionToZero(), ValidateFx());
      break;
    case kCellMisc:
      ok = ValidateQuantity() && ValidatePrice() && (EmptyCommissionToZero(), ValidateFx()) && ValidateTotalAmount();
      break;
    default:
      break;
  }
  double value = 0.0;
  // With no cell marked ok is still false, so the table below is never read with an index outside
  // it.
  if (!ok || !Calc(cell, value)) return;
  // Translates a cell to its amount field, because the two enumerations are numbered differently.
  // CheckConsistency uses the same order.
  static const Amount fieldOf[kCellCount] = {kQuantity, kPrice, kCommission, kTotal, kMisc};
  const Amount field = fieldOf[cell];
  // The result is not tested against the field's range here; ValidateAll does that when the trade
  // is saved.
  m_Values[field] = value;
  SetText(RuleOf(field).id, field == kQuantity ? FormatNumber(value, true, 6, true) : FormatAmount(value, 6, true));
}

bool Page::CheckConsistency() {
  static const Amount fieldOf[kCellCount] = {kQuantity, kPrice, kCommission, kTotal, kMisc};
  const Cell cell = MarkedCell();
  double computed = 0.0;
  // The difference is rounded to 6 decimals before the test, so 1005.0000001 against 1005 counts
  // as equal and leftovers of floating-point arithmetic don't block a save.
  if (cell != kNoCell && Calc(cell, computed) && RoundTo(m_Values[fieldOf[cell]] - computed, 6) == 0.0) return true;
  // A stored trade may hold figures that don't satisfy the equation. It is let through as long as
  // nothing entering the equation has changed since KeepStoredFigures.
  if (m_HasStoredFigures && cell != kNoCell) {
    ReadAction();
    // Compared exactly, without rounding: one changed figure, action or adjustment brings the
    // normal check back.
    bool asStored = m_Action == m_StoredAction && Adjustments() == m_StoredAdjustments;
    for (int field = 0; asStored && field < kAmountCount; ++field)
      asStored = m_Values[field] == m_StoredValues[field];
    if (asStored) return true;
  }
  ShowMessage(kInconsistentMessage, kWarning);
  return false;
}

// Must run once the stored trade's numbers are in place, because it copies what is there at that
// moment. The action is read first so that the copy matches the selection.
void Page::KeepStoredFigures() {
  ReadAction();
  std::copy(std::begin(m_Values), std::end(m_Values), std::begin(m_StoredValues));
  m_StoredAction = m_Action;
  m_StoredAdjustments = Adjustments();
  m_HasStoredFigures = true;
}

// ---------------------------------------------------------------------------
// Saving

PackedTime Page::PackDateTime(const COleDateTime& date, const COleDateTime& time) {
  // A part that stays all ones marks an invalid date or time.
  std::uint64_t year = 0xFFFF, month = 0xFF, day = 0xFF, hour = 0xFF, minute = 0xFF, second = 0xFF;
  if (date.IsValid()) {
    year = static_cast<std::uint64_t>(date.GetYear()) & 0xFFFF;
    month = static_cast<std::uint64_t>(date.GetMonth());
    day = static_cast<std::uint64_t>(date.GetDay());
  }
  if (time.IsValid()) {
    hour = static_cast<std::uint64_t>(time.GetHour());
    minute = static_cast<std::uint64_t>(time.GetMinute());
    second = static_cast<std::uint64_t>(time.GetSecond());
  }
  // Year in the top 16 bits, then one byte each for month, day, hour, minute and second, with the
  // lowest byte 0. 2024-03-05 14:30:00 becomes 0x07E803050E1E0000. With the year on top, a later
  // valid moment is a larger number.
  return static_cast<PackedTime>(year << 48 | month << 40 | day << 32 | hour << 24 | minute << 16 | second << 8);
}

// Reverse of PackDateTime: one packed moment is spread over a date picker and a time picker.
void Page::SplitDateTime(COleDateTime& date, COleDateTime& time, PackedTime packed) {
  const HDateTime value(packed);
  date.SetDate(value.GetYear(), value.GetMonth(), value.GetDay());
  time.SetTime(value.GetHour(), value.GetMinute(), value.GetSecond());
}

// True means the record is complete. False can come after a message or silently, and the later
// checks run when some columns are already set, so a record from a failed call must not be stored.
// A new symbol defined on the way stays defined even if the trade is refused afterwards.
bool Page::BuildTransactionRecord(TransRecord& record) {
  const PackedTime traded = PackDateTime(DateTime(kTradeDate), DateTime(kTradeTime));
  const PackedTime settled = PackDateTime(DateTime(kSettleDate), DateTime(kSettleTime));
  const std::string symbol = Text(kSymbolCombo);
  const int mode = m_Sheet.GetMode();
  const int type = m_Sheet.GetSecurityType();
  HSymbolCache* cache = HSymbolCache::Instance();

  if (InModes(mode, {1, 3, 5})) {
    std::set<std::string> pseudo;
    cache->GetPseudoSymbols(pseudo);
    // A trade that was loaded with such a symbol may keep it; choosing one anew is refused.
    if (pseudo.count(symbol) && symbol != m_Sheet.GetLoadedSymbol()) {
      ShowMessage("'" + symbol + "' cannot be used to define transaction", kWarning);
      return false;
    }
  }
  // No symbol is defined without a name.
  if (symbol.empty()) return false;
  if (!m_Sheet.IsKnownSymbol(symbol)) {
    // The symbol exists but not among those of the sheet's security type, so defining it again is
    // not offered.
    if (cache->HasSymbol(symbol)) {
      ShowMessage(kOtherTypeMessage, kInformation);
      return false;
    }
    // The symbol list has to be loaded again before the new symbol can be selected; if that fails,
    // the text is at least kept in the field.
    const auto selectNew = [&] {
      m_Sheet.LoadSymbols();
      if (!m_Sheet.SelectSymbol(symbol)) SetText(kSymbolCombo, symbol);
    };
    if (DefinedWithoutDialog(type)) {
      if (cache->AddNewSymbol(symbol, type)) selectNew();
    } else {
      // These types need details from the user. The save ends here even after OK, with the figures
      // recalculated, and the user has to start it again.
      CAddSecurityDlg dialog;
      if (dialog.DoModalForSymbol(symbol, type) == kAnswerOk) selectNew();
      m_Sheet.OnRecalculate();
      return false;
    }
  }
  if (InModes(mode, {1, 3, 5}) && m_Sheet.GetFirstKey().empty()) return false;
  // Has to precede both the consistency check, which compares the stored numbers, and the copying
  // below, which takes the rewritten texts.
  if (!ValidateAll()) return false;
  if (m_AccountSel < 0 || m_AccountSel >= static_cast<int>(m_AccountItems.size())) return false;
  ReadAction();
  // Actions of type 0 are saved without the equation being checked.
  if (TransTypeOfAction(m_Action) != 0 && !CheckConsistency()) return false;
  const int accountId = m_AccountItems[m_AccountSel].second;
  // An action that was not found, or that has no position, can't be stored.
  if (m_Action < 0 || TransPosOfAction(m_Action) < 0) return false;

  record.Set(TransColumnSymName, symbol);
  record.Set(TransColumnUnitPrice, Text(kPriceEdit));
  record.Set(TransColumnQty, Text(kQuantityEdit));
  record.Set(TransColumnCommission, Text(kCommissionEdit));
  record.Set(TransColumnFx, Text(kFxEdit));
  record.Set(TransColumnTotal, Text(kTotalEdit));
  record.Set(TransColumnAcctId, std::to_string(accountId));

  if (CorpEventTable::Instance()->IsMergedBefore(symbol, HDateTime(traded), "-1")) {
    ShowMessage("QM can not accept a transaction with the date '" +
                    OleDateTimeToDisplayText(DateTime(kTradeDate), DateTime(kTradeTime)) + "' and symbol '" + symbol +
                    "' because a subsequent Corporate Action exists that prevents this. For example if a corporate "
                    "action results in the removal of a Symbol then further transactions against that symbol are "
                    "prohibited.",
                kWarning);
    return false;
  }
  // The range test relies on the option types being numbered next to each other. Both dates are
  // tested because a Journal In can settle on a different day from the trade.
  if (type >= SecurityTypeCall && type <= SecurityTypePutIndexOption && mode != 8) {
    HSymboDAO dao;
    PackedTime expiry = 0;
    if (dao.IsExpiredBefore(symbol, traded, expiry)) {
      ShowMessage("Date transacted should be before the option's expiration date (" + DateToText(expiry) +
                      ") . Either change the Date transacted or use Add/Modify Security dialog and change the "
                      "Expiration date for this option.",
                  kWarning);
      return false;
    }
    if (dao.IsExpiredBefore(symbol, settled, expiry)) {
      ShowMessage("Settled/Journal In Date should be before the option's expiration date (" + DateToText(expiry) +
                      ") . Either change the Journal In Date or use Add/Modify Security dialog and change the "
                      "Expiration date for this option.",
                  kWarning);
      return false;
    }
  }

  record.Set(TransColumnDtTrade, UIntToStr(static_cast<std::uint64_t>(traded)));
  record.Set(TransColumnDtSettle, UIntToStr(static_cast<std::uint64_t>(settled)));
  // The settlement pickers serve two purposes, so their moment goes into both columns; the journal
  // flag further down tells a Journal In from an ordinary trade.
  record.Set(TransColumnDtJrnl, UIntToStr(static_cast<std::uint64_t>(settled)));
  // For types outside this range the three fee columns are not set and keep what the record held.
  if (type >= SecurityTypeStock && type <= SecurityTypeForCurContract) {
    record.Set(TransColumnSecFee, Text(kSecEdit));
    record.Set(TransColumnMiscFee, Text(kMiscEdit));
    record.Set(TransColumnFedTax, Text(kFedTaxEdit));
  }
  record.Set(TransColumnAction, std::to_string(m_Action));
  record.Set(TransColumnPos, std::to_string(TransPosOfAction(m_Action)));
  record.Set(TransColumnType, std::to_string(TransTypeOfAction(m_Action)));
  record.Set(TransColumnNoteId, m_Sheet.GetBrokerTransactionId());
  record.Set(TransColumnNoteUser, Text(kNoteEdit));
  record.Set(TransColumnBaseAdj, Text(kBasisAdjEdit));
  // Taken from the sheet, as the equation does, and not from the text of the display field.
  record.Set(TransColumnExAssAdj, FormatAmount(m_Sheet.GetExerciseAssignAdjustment(), 6, false));
  record.Set(TransColumnJrnlIn, m_JournalIn ? "1" : "0");
  record.Set(TransColumnRecon, "0");
  return true;
}

// Works from the texts as they stand and validates nothing. Without an action or a symbol it
// returns false before setting a column.
bool Page::FillHistoryRecord(HFieldRecord& record) {
  // The numbers missing here, 13 to 16, 18 and 20, belong to the risk page, which fills them in
  // the same kind of record.
  enum {
    kSymbol = 0,
    kUpdated = 1,
    kTransacted = 2,
    kAction = 3,
    kQty = 4,
    kDescription = 5,
    kPriceCol = 6,
    kCommissionCol = 7,
    kSecCol = 8,
    kMiscCol = 9,
    kFedTaxCol = 10,
    kExAssCol = 11,
    kAmountCol = 12,
    kAccountCol = 17,
    kNoteCol = 19,
  };
  // A missing account gives an empty name and does not stop the row from being written.
  const std::string account =
      m_AccountSel >= 0 && m_AccountSel < static_cast<int>(m_AccountItems.size()) ? m_AccountItems[m_AccountSel].first
                                                                                  : std::string();
  const std::string action = ActionText();
  if (action.empty()) return false;
  const std::string symbol = Text(kSymbolCombo);
  if (symbol.empty()) return false;
  // Writes amounts without grouping or currency dressing, so the history holds plain numbers
  // whatever format the form shows.
  const auto number = [](const std::string& text) { return FormatNumber(StrToDouble(text), false, 6, true); };
  record.Set(kSymbol, symbol);
  record.Set(kDescription, Text(kDescriptionEdit));
  // The history takes both moments as text, while the transaction record stores the packed number.
  record.Set(kTransacted, DateTimeToString(PackDateTime(DateTime(kTradeDate), DateTime(kTradeTime))));
  record.Set(kUpdated, DateTimeToString(HDateTime::Now()));
  record.Set(kAction, action);
  record.Set(kNoteCol, Text(kNoteEdit));
  record.Set(kAccountCol, account);
  record.Set(kPriceCol, number(Text(kPriceEdit)));
  record.Set(kQty, number(Text(kQuantityEdit)));
  record.Set(kCommissionCol, number(Text(kCommissionEdit)));
  record.Set(kAmountCol, number(Text(kTotalEdit)));
  record.Set(kExAssCol, FormatNumber(m_Sheet.GetExerciseAssignAdjustment(), false, 6, true));
  const int type = m_Sheet.GetSecurityType();
  if (type >= SecurityTypeStock && type <= SecurityTypeForCurContract) {
    record.Set(kMiscCol, number(Text(kMiscEdit)));
    record.Set(kFedTaxCol, number(Text(kFedTaxEdit)));
    record.Set(kSecCol, number(Text(kSecEdit)));
  }
  return true;
}
