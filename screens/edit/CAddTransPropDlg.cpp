/*
 * Drives the sheet that adds, changes or shows one trade and the risk position tied to it; a mode
 * from 0 to 14 decides what is loaded, which fields are open and what is stored. SetMode, the row
 * and the other options come first, and OnInitDialog then reads them to fill the basic page and
 * the table of details. The basic page holds texts, choices and parsed amounts; the sheet passes
 * price and side from it to the risk page before asking for risk results. OnOK checks the input,
 * builds the records and stores them through StoreWhole in one database transaction, or keeps them
 * for SaveKept when saving is deferred. Loaders must set securityType before they fill the action
 * and symbol lists, since both are chosen by it.
 */
#include "screens/edit/CAddTransPropDlg.h"

#include "screens/EditDialogs.h"

#include <algorithm>
#include <cstdlib>

#include "core/EnumTypes.h"
#include "core/AppState.h"
#include "core/HFieldRecord.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSecurityTypeRule.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/events/CoverGroupRefresh.h"
#include "import/prices/PriceUpdateDlg.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditRestriction.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CAddSecurityDlg.h"
#include "screens/edit/StoredChangeFollowUp.h"

using Page = CPropAddTransBasicPage;
using Sheet = CAddTransPropDlg;

const char* const Sheet::kNoAccountMessage =
    "Before adding transactions you must first create an account. Select Edit - Add Account.";
const char* const Sheet::kNoSymbolMessage =
    "There are no security symbols defined. You may proceed and QM will guide you to add each new symbol. Or use "
    "Edit \xE2\x80\x93 Add/Modify Security to add symbols.";

// Used when symbols of other types exist, so that the message can name the one type that has none;
// kNoSymbolMessage covers an empty symbol table and a type without a name.
std::string Sheet::NoSymbolMessage(const std::string& typeName) {
  return "There are no " + typeName +
         " symbols defined. You may proceed and QM will guide you to add each new symbol. Or use Edit \xE2\x80\x93 "
         "Add/Modify Security to add symbols.";
}
const char* const Sheet::kSaveFailedMessage = "The transaction could not be saved.";
const char* const Sheet::kSaveOutOfMemoryMessage =
    "The transaction could not be saved: there was not enough memory. Nothing was changed.";
const char* const Sheet::kZeroTotalMessage = "Total should be a valid non zero value";
const char* const Sheet::kZeroQuantityMessage = "Quantity should be greater than 0";

namespace {

constexpr unsigned kWarning = platform::kMbOk | platform::kMbIconWarning;

bool InModes(int mode, std::initializer_list<int> modes) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// Gives an empty name when the enum is not registered, so an action item can still be listed by
// its value.
std::string ActionName(int action) {
  HEnum* actions = HEnum::GetEnum("TransAction");
  return actions ? actions->GetFriendlyString(action) : std::string();
}

// A date-time as the stores and the callers' rows give it: the packed value
// in decimal or a date text.
PackedTime PackedOf(const std::string& text) { return text.empty() ? 0 : HDateTime(text).GetValue(); }

// The inputs of the entry page that mode 14 and an undefined type lock.
const int kInputs[] = {Page::kQuantityEdit,  Page::kPriceEdit,     Page::kCommissionEdit,  Page::kSecEdit,
                       Page::kFedTaxEdit,    Page::kMiscEdit,      Page::kTotalEdit,       Page::kBasisAdjEdit,
                       Page::kQuantityMarker, Page::kPriceMarker,  Page::kCommissionMarker, Page::kTotalMarker,
                       Page::kMiscMarker,    Page::kAccountCombo,  Page::kActionCombo,     Page::kSymbolCombo,
                       Page::kTradeDate,     Page::kTradeTime,     Page::kSettleDate,      Page::kSettleTime,
                       Page::kJournalInCheck, Page::kTransactionListRadio, Page::kWatchListRadio,
                       Page::kRiskMonitorCheck, Page::kFxEdit,     Page::kNoteEdit};

}  // namespace

// The entries are indexed by mode, so their order is part of the contract. The two flags tell
// whether the mode changes a stored record and whether it deals with risk details; the last value
// steers StoreWhole. Mode 10, for example, reads kSaveInsertUpdatePosition: a new trade is
// inserted and an existing position is changed. A mode outside the table gets the entry of mode 0.
const Sheet::ModeInfo& Sheet::InfoOf(int mode) {
  static const ModeInfo modes[kModeCount] = {
      {"Add Transactions", "Add", false, false, kSaveInsert},
      {"Modify Transactions", "Modify", true, false, kSaveUpdate},
      {"Add Transactions", "Add", false, false, kSaveInsertPosition},
      {"Modify Risk Details", "Modify", true, true, kSaveUpdate},
      {"Add Transactions", "Add", false, false, kSavePositionOnly},
      {"Modify Risk Details", "Modify", true, true, kSavePositionUpdate},
      {"Add Transactions", "Add", false, false, kSaveInsert},
      {"Modify Transactions", "OK", true, false, kSaveUpdate},
      {"Add Transactions", "Add", false, false, kSaveInsert},
      {"Add Transactions", "Add", false, false, kSaveInsert},
      {"Add Transactions", "Add", false, false, kSaveInsertUpdatePosition},
      {"Add Transactions", "Add", false, false, kSaveInsertUpdatePosition},
      {"Add Transactions", "Add", false, false, kSaveInsert},
      {"Add Transactions", "Add", false, false, kSaveInsert},
      {"Modify Transactions", "Modify", true, false, kSaveNever},
  };
  return modes[mode >= 0 && mode < kModeCount ? mode : 0];
}

// A sheet opened this way counts as a plain add, which is what lets InitSheet tick "keep open" in
// mode 0. The account found here is only a preset: FillAccountCombo uses it when no account name
// was given.
CAddTransPropDlg::CAddTransPropDlg() : m_Basic(*this), m_PlainAdd(true) {
  // The account the screens show (the shared selection, which the screen that
  // opens the sheet keeps) is preselected; with "All" chosen there, the one
  // the tax reports last chose.
  if (CQuillmarkApp* app = GetQuillmarkApp()) {
    const int shown = StrToInt(app->GetCriteria().m_AccountId);
    m_PresetAccountId = shown > 0 ? shown : StrToInt(app->selectedAccountId);
  }
}

CAddTransPropDlg::CAddTransPropDlg(const std::string& account, const std::string& symbol)
    : m_Basic(*this), m_Account(account), m_Symbol(symbol) {}

CAddTransPropDlg::~CAddTransPropDlg() = default;

// The key means different things by mode: a transaction id for 1, 7 and 14, a position id for 3,
// 5, 10 and 11. In the other modes it is ignored. An unknown mode becomes 0, a normal add. Call it
// before OnInitDialog, which picks its loader from the mode.
void Sheet::SetMode(int mode, const std::string& key) {
  m_Mode = mode >= 1 && mode <= 14 ? mode : 0;
  if (InModes(m_Mode, {1, 7, 14})) m_TransKey = key;
  if (InModes(m_Mode, {3, 5, 10, 11})) m_PosKey = key;
}

// The row is copied, so the caller's may go away afterwards. Passing null drops it, and the modes
// that start from a row (6, 8, 9, 12, 13) then open with the plain add defaults instead.
void Sheet::SetTransactionRow(const TransRecord* row) {
  m_Row = row ? std::make_unique<TransRecord>(*row) : nullptr;
}

// Takes effect in mode 7 alone, when LoadTransaction reads the trade, so it has to be set before
// the sheet is initialised. The separate flag lets an override of 0 count as a real value.
void Sheet::SetExerciseAssignAdjustment(double value) {
  m_ExAssOverride = value;
  m_HasExAssOverride = true;
}

// The answer depends on whether something was saved, not on how the page was closed. A user who
// adds two trades with "keep open" ticked and then cancels still gives kAnswerOk, so the caller
// knows to refresh.
int Sheet::DoModal() {
  ResetEnd();
  m_Saved = false;
  const int answer = RunPage();
  return m_Saved ? kAnswerOk : (answer == kAnswerOk && m_Saved ? kAnswerOk : kAnswerCancel);
}

std::string Sheet::Detail(const std::string& name) const {
  const auto it = m_Details.find(name);
  return it == m_Details.end() ? std::string() : it->second;
}

// "N/A" is what the sheet shows while a trade has no id yet; callers get an empty key for it,
// never the placeholder.
std::string Sheet::GetFirstKey() const { return m_TransKey == "N/A" ? std::string() : m_TransKey; }

// Reads the figure back from the shown detail, so it is the displayed text that counts and an
// empty detail gives whatever StrToDouble makes of an empty text.
double Sheet::GetExerciseAssignAdjustment() const { return StrToDouble(Detail("Exercise/Assign Adj.")); }

// The result says whether the field holds any text, not whether that text is a number. The value
// is written in both cases.
bool Sheet::ParsedText(int id, double& value) const {
  const std::string& text = m_Basic.Text(id);
  value = StrToDouble(text);
  return !text.empty();
}

// ---------------------------------------------------------------------------
// Set-up

bool Sheet::OnInitDialog() {
  // The page sets itself up first, because InitSheet fills its lists, texts and checks and would
  // otherwise be overwritten.
  m_Basic.OnInitDialog();
  return InitSheet();
}

// Puts neutral figures in the details, then loads by mode. It returns false when the add path has
// already ended the page, which happens when there is no account to book on.
bool Sheet::InitSheet() {
  m_RecalcEnabled = true;
  // The risk figures before anything is computed.
  for (const char* name : {"Initial Cash at Risk (IR)", "Current Cash at Risk", "Purchase Price", "Current Price",
                           "Cash in Use", "Margin in Use"})
    m_Details[name] = "$0.00";
  m_Details["% of Risk Profile (Risk/RP)"] = "0%";
  for (const char* name : {"Goal/Risk", "Current Position Size", "Max. Position within Risk"}) m_Details[name] = "0.00";
  const ModeInfo& info = InfoOf(m_Mode);
  m_OkCaption = info.okCaption;
  if (info.modify) {
    InitModify();
  } else {
    InitAdd();
    if (HasEnded()) return false;
  }
  // Only a plain add in mode 0 starts with the box ticked. OnOK looks at the same mode, so in the
  // other modes the sheet closes after a save.
  m_Basic.SetCheck(Page::kKeepOpenCheck, m_PlainAdd && m_Mode == 0);
  // Mode 14 just shows a trade. The two flags are set last because the loading above may have
  // turned them on.
  if (m_Mode == 14) {
    m_OkEnabled = false;
    m_RecalcEnabled = false;
  }
  return true;
}

// Picks the loader by mode: a ready row for 8, a prefilled row for 6, 9, 12 and 13, a stored
// position for 10, the opening trade of a position for 11, and plain defaults for the rest or when
// the row is absent. The action change and the field rules run after loading, as both depend on
// the type, action and list choice that the loader set.
void Sheet::InitAdd() {
  m_Title = "Add Transactions";
  m_TransKey = "N/A";
  m_Details["QM Transaction ID"] = "N/A";
  if (m_Mode == 8 && m_Row) {
    LoadGeneratedRow();
  } else if (InModes(m_Mode, {6, 9, 12, 13}) && m_Row) {
    LoadPrefilledRow();
  } else if (InModes(m_Mode, {10, 11})) {
    if (m_Mode == 10) {
      LoadPosition();
    } else {
      LoadTransaction();
      // In mode 11 the action list holds closing actions, while the loaded trade opened the
      // position. The first closing action is therefore chosen, and the recalculation makes the
      // total follow it.
      if (!m_Basic.ActionItems().empty()) m_Basic.SelectActionValue(m_Basic.ActionItems()[0].second);
      Recalculate();
    }
    m_Basic.SetCheck(Page::kTransactionListRadio, true);
    m_RiskChecked = true;
    m_Basic.OnRiskMonitor();
    m_Basic.SetCheck(Page::kWatchListRadio, false);
    m_Details["Broker's Transaction ID"] = "";
    // LoadTransaction left the id of the opening trade here. The sheet is about to add a new
    // trade, so the key goes back to "N/A"; otherwise GetFirstKey would hand out the old trade's
    // id.
    m_TransKey = "N/A";
    m_Details["QM Transaction ID"] = "N/A";
  } else {
    InitAddDefaults();
    if (HasEnded()) return;
  }
  if (m_Basic.ActionIndex() >= 0) m_Basic.OnActionChange(m_Basic.ActionIndex());
  ApplyFieldRules();
}

// The order matters: the type chooses the actions and symbols, the account list must exist before
// an account can be preselected, and SetAddDefaults reads the chosen symbol to find its conversion
// rate. Without a type set by the caller, stock is used.
void Sheet::InitAddDefaults() {
  if (securityType < 0) securityType = SecurityTypeStock;
  FillActionCombo();
  // With no account nothing can be booked, so the user is told and the page is cancelled. InitAdd
  // and InitSheet test HasEnded for this case and do no more set-up.
  if (!FillAccountCombo()) {
    m_Basic.Enable(Page::kAccountCombo, false);
    ShowMessage(kNoAccountMessage, platform::kMbOk | platform::kMbIconInformation);
    OnCancel();
    return;
  }
  // Missing symbols are no reason to stop: the user is warned and the sheet opens with an empty
  // symbol list.
  if (!FillSymbolCombo(true)) {
    // Other symbols defined: only those of this type are missing, and the
    // message says which.
    const bool others = HSymboDAO().HasRealSymbols();
    ShowMessage(others && !m_TypeName.empty() ? NoSymbolMessage(m_TypeName) : std::string(kNoSymbolMessage), kWarning);
  }
  SetAddDefaults();
  // Mode 2 starts with risk monitoring on and mode 4 on the watch list. This choice later decides
  // in StoreWhole whether a trade, a position or both are written.
  if (m_Mode == 2) {
    m_RiskChecked = true;
    m_Basic.OnRiskMonitor();
  } else if (m_Mode == 4) {
    m_Basic.SetCheck(Page::kTransactionListRadio, false);
    m_Basic.OnWatchList();
  }
  // Selecting the account again through the handler brings in its tax type and default stop, which
  // filling the list alone does not show.
  const int account = GetSelectedAccountId();
  if (account >= 0) OnAccountSelected(account);
  UpdateOkButton();
}

// Takes quantity, price, rate and exercise/assign adjustment from the row. The fees and the basis
// adjustment are set to zero, so a caller that wants one of them from the row has to set it
// afterwards, as LoadPrefilledRow does.
void Sheet::ShowRowAmounts(const TransRecord& row) {
  m_Basic.SetText(Page::kQuantityEdit, FormatNumber(StrToDouble(row.Get(TransColumnQty)), true, 6, true));
  m_Basic.SetText(Page::kPriceEdit, FormatNumber(StrToDouble(row.Get(TransColumnUnitPrice)), false, 6, true));
  // A row without a rate, or with 0, is shown at 1.0, so that the amounts are not multiplied away.
  const double fx = StrToDouble(row.Get(TransColumnFx));
  m_Basic.SetText(Page::kFxEdit, fx == 0 ? std::string("1.0") : FormatNumber(fx, false, 6, true));
  for (int id : {Page::kCommissionEdit, Page::kMiscEdit, Page::kSecEdit, Page::kFedTaxEdit, Page::kBasisAdjEdit})
    m_Basic.SetText(id, "0.00");
  const double exAss = StrToDouble(row.Get(TransColumnExAssAdj));
  m_Details["Exercise/Assign Adj."] = FormatAmount(exAss, 2, false);
  m_Basic.SetText(Page::kExAssAdjEdit, FormatAmount(exAss, 2, false));
  m_Details["Current Position Size"] = m_Basic.Text(Page::kQuantityEdit);
  // The numbers the page calculates with are parsed from the texts, so this loop has to follow the
  // last SetText above. It covers every amount, including the total, which the caller then
  // replaces through ComputeTotal.
  for (int field = 0; field < Page::kAmountCount; ++field) {
    const auto amount = static_cast<Page::Amount>(field);
    m_Basic.SetValue(amount, StrToDouble(m_Basic.Text(Page::AmountControl(amount))));
  }
  if (fx == 0) m_Basic.SetValue(Page::kFx, 1.0);
}

// When the page cannot work out a total, the text and value already there are left as they were.
void Sheet::ComputeTotal() {
  double total = 0;
  if (m_Basic.CalcTotalAmount(total)) {
    m_Basic.SetValue(Page::kTotal, total);
    m_Basic.SetText(Page::kTotalEdit, FormatAmount(total, 2, false));
  }
}

// Mode 8: the trade was made up elsewhere, so the account, symbol and action lists are cut down to
// the single entry the row names. The settle date and time are set equal to the trade's.
void Sheet::LoadGeneratedRow() {
  const TransRecord& row = *m_Row;
  const int acct = StrToInt(row.Get(TransColumnAcctId));
  // If the row's account is not among the stored ones, FillAccountComboById selects the first
  // account and the filter below leaves an empty list, so no account is chosen and OK stays
  // disabled for such a trade.
  if (acct > 0 && FillAccountComboById(acct)) {
    Page::Items only;
    for (const auto& item : m_Basic.AccountItems())
      if (item.second == acct) only.push_back(item);
    m_Basic.SetAccountItems(only);
    m_Basic.SelectAccountId(acct);
  }
  SetSingleSymbol(row.Get(TransColumnSymName));
  COleDateTime date, time;
  Page::SplitDateTime(date, time, PackedOf(row.Get(TransColumnDtTrade)));
  for (int id : {Page::kTradeDate, Page::kSettleDate}) m_Basic.OnDateTimeChange(id, date);
  for (int id : {Page::kTradeTime, Page::kSettleTime}) m_Basic.OnDateTimeChange(id, time);
  ShowRowAmounts(row);
  const int rowAction = StrToInt(row.Get(TransColumnAction));
  // The list is built from the row's own action and not from the type's rule, so the row can carry
  // an action that FillActionCombo would not offer.
  m_Basic.SetActionItems({{ActionName(rowAction), rowAction}});
  m_Basic.SelectActionValue(rowAction);
  m_Basic.OnActionChange(m_Basic.ActionIndex());
  ComputeTotal();
  const int account = GetSelectedAccountId();
  if (account >= 0) OnAccountSelected(account);
  ShowBasisDate();
  UpdateOkButton();
}

// Modes 6, 9, 12 and 13. The symbol goes first because SetSingleSymbol also sets securityType,
// which FillActionCombo needs. Unlike mode 8, the user sees the type's action list, with the row's
// action chosen if it is there and otherwise the first one.
void Sheet::LoadPrefilledRow() {
  const TransRecord& row = *m_Row;
  SetSingleSymbol(row.Get(TransColumnSymName));
  FillActionCombo();
  const int rowAction = StrToInt(row.Get(TransColumnAction));
  m_Basic.SelectActionValue(rowAction);
  if (m_Basic.ActionIndex() < 0 && !m_Basic.ActionItems().empty())
    m_Basic.SelectActionValue(m_Basic.ActionItems()[0].second);
  FillAccountComboById(StrToInt(row.Get(TransColumnAcctId)));
  ShowRowAmounts(row);
  // ShowRowAmounts has just set the basis adjustment to zero, so the row's own figure is put in
  // here, as text and as value.
  m_Basic.SetText(Page::kBasisAdjEdit, FormatAmount(StrToDouble(row.Get(TransColumnBaseAdj)), 2, false));
  m_Basic.SetValue(Page::kBasisAdj, StrToDouble(row.Get(TransColumnBaseAdj)));
  const HDateTime traded(PackedOf(row.Get(TransColumnDtTrade)));
  // The row's day is kept but its time is replaced: 15:00 for a closing row (position code 2),
  // 9:00 for the others. A closing row traded at 10:42 opens as 15:00, later than an opening trade
  // entered with the defaults on the same day.
  const int hour = StrToInt(row.Get(TransColumnPos)) == 2 ? 15 : 9;
  const COleDateTime day(traded.GetYear(), traded.GetMonth(), traded.GetDay(), hour, 0, 0);
  for (int id : {Page::kTradeDate, Page::kTradeTime, Page::kSettleDate, Page::kSettleTime})
    m_Basic.OnDateTimeChange(id, day);
  m_Basic.SetText(Page::kNoteEdit, row.Get(TransColumnNoteUser));
  if (m_Basic.ActionIndex() >= 0) m_Basic.OnActionChange(m_Basic.ActionIndex());
  ComputeTotal();
  const int account = GetSelectedAccountId();
  if (account >= 0) OnAccountSelected(account);
  ShowBasisDate();
  UpdateOkButton();
}

// The copy in m_RiskRow is what OnOK starts from when it builds the position record, so figures
// that the pages do not edit survive a save.
void Sheet::ShowPosition(const HPerfRow& position) {
  m_RiskRow = position;
  m_Adv.ShowPosition(position);
}

// Fills the sheet from a position alone, for modes 5 and 10. When the position is not found it
// returns false before touching the pages. A position has no fees, note or rate of its own here,
// so those fields get neutral values.
bool Sheet::LoadPosition() {
  HPositionDAO positions;
  HPerfRow position;
  if (!positions.GetPositionById(position, m_PosKey)) return false;
  m_TransKey = "N/A";
  const std::string symbol = position.Get(HPerfRow::kSymName);
  securityType = HSymbolCache::Instance()->GetSymbolType(symbol);
  FillActionCombo();
  FillSymbolCombo(false);
  FillAccountComboById(StrToInt(position.Get(HPerfRow::kAcctId)));
  // OnOK compares this with the saved symbol, so that a changed trade refreshes both the old and
  // the new symbol.
  m_StartSymbol = symbol;
  SelectSymbol(symbol);
  // SelectSymbol leaves the text alone for a symbol that is not in the list, so the name is set
  // here in any case.
  m_Basic.SetText(Page::kSymbolCombo, symbol);
  // FillActionCombo offers nothing for an undefined type, so Buy is supplied as the single action.
  if (securityType == SecurityTypeUndefined) {
    m_Basic.SetActionItems({{ActionName(TransActionBuy), TransActionBuy}});
    m_Basic.SelectActionValue(TransActionBuy);
  } else {
    // The side may be given as the code "2" or the word "Short"; both lead to a short sale,
    // anything else to a buy.
    const bool shortSide = position.Get(HPerfRow::kPosType) == "2" || position.Get(HPerfRow::kPosType) == "Short";
    m_Basic.SelectActionValue(shortSide ? TransActionShortSale : TransActionBuy);
    if (m_Basic.ActionIndex() < 0 && !m_Basic.ActionItems().empty())
      m_Basic.SelectActionValue(m_Basic.ActionItems()[0].second);
  }
  COleDateTime date, time;
  Page::SplitDateTime(date, time, PackedOf(position.Get(HPerfRow::kPosDate)));
  for (int id : {Page::kTradeDate, Page::kSettleDate}) m_Basic.OnDateTimeChange(id, date);
  for (int id : {Page::kTradeTime, Page::kSettleTime}) m_Basic.OnDateTimeChange(id, time);
  m_Basic.SetText(Page::kQuantityEdit, FormatNumber(StrToDouble(position.Get(HPerfRow::kPosSize)), true, 6, true));
  m_Basic.SetText(Page::kPriceEdit,
                  FormatNumber(StrToDouble(position.Get(HPerfRow::kPosEntryPrice)), false, 6, true));
  for (int id : {Page::kCommissionEdit, Page::kMiscEdit, Page::kSecEdit, Page::kFedTaxEdit, Page::kBasisAdjEdit})
    m_Basic.SetText(id, "0.00");
  m_Basic.SetText(Page::kFxEdit, "1.00");
  m_Basic.SetText(Page::kNoteEdit, "");
  for (int field = 0; field < Page::kAmountCount; ++field) {
    const auto amount = static_cast<Page::Amount>(field);
    m_Basic.SetValue(amount, StrToDouble(m_Basic.Text(Page::AmountControl(amount))));
  }
  ComputeTotal();
  ShowPosition(position);
  ShowBasisDate();
  return true;
}

// Fills the fields of an empty add: action, zero amounts, the symbol's rate and today's date. It
// runs after the lists are filled, because it selects from them and reads the symbol that
// FillSymbolCombo chose.
void Sheet::SetAddDefaults() {
  int wanted = action;
  bool journalIn = false;
  // Journal In is shown as a buying action with the Journal In box ticked, not as an action of its
  // own. For a put, TransActionJournalIn becomes TransActionBuyPut plus the tick; for a stock it
  // becomes TransActionBuy plus the tick.
  if (wanted == TransActionJournalIn) {
    journalIn = true;
    switch (securityType) {
      case SecurityTypeCall:
      case 3:
        wanted = TransActionBuyCall;
        break;
      case SecurityTypePut:
      case 4:
        wanted = TransActionBuyPut;
        break;
      default:
        wanted = TransActionBuy;
    }
  }
  m_Basic.SetCheck(Page::kJournalInCheck, journalIn);
  m_Basic.OnJournalIn();
  m_Basic.SelectActionValue(wanted);
  // The wanted action may be missing from the list, since mode and type both filter it. The first
  // entry is then taken, so that a non-empty list always has a choice.
  if (m_Basic.ActionIndex() < 0 && !m_Basic.ActionItems().empty()) m_Basic.SelectActionValue(m_Basic.ActionItems()[0].second);
  if (m_Basic.ActionIndex() >= 0) m_Basic.OnActionChange(m_Basic.ActionIndex());
  for (int id : {Page::kCommissionEdit, Page::kFedTaxEdit, Page::kBasisAdjEdit, Page::kMiscEdit, Page::kSecEdit})
    m_Basic.SetText(id, "0.00");
  m_Basic.SetText(Page::kFxEdit, "1.00");
  m_Basic.SetText(Page::kTotalEdit, "");
  // The values are cleared separately because SetText is not relied on to change them. The rate
  // must be put back to 1 straight after, as a zero rate would spoil the total.
  for (int field = 0; field < Page::kAmountCount; ++field) m_Basic.SetValue(static_cast<Page::Amount>(field), 0.0);
  m_Basic.SetValue(Page::kFx, 1.0);
  // Stays at 1 when the cache has no rate for the symbol.
  double rate = 1.0;
  const std::string symbol = m_Basic.Text(Page::kSymbolCombo);
  if (!symbol.empty() && HSymbolCache::Instance()->GetConversionRate(symbol, rate)) {
    m_Basic.SetValue(Page::kFx, rate);
    m_Basic.SetText(Page::kFxEdit, FormatNumber(rate, false, 6, true));
  }
  m_Details["Broker's Transaction ID"] = "";
  const COleDateTime now = COleDateTime::GetCurrentTime();
  // Depends on the action selected above. Opening trades default to 9:00 and closing ones to
  // 15:00, so a buy and a sell entered on the same day come in the right order.
  const bool closing = TransPosOfAction(m_Basic.GetAction()) == 2;
  const COleDateTime today(now.GetYear(), now.GetMonth(), now.GetDay(), closing ? 15 : 9, 0, 0);
  for (int id : {Page::kTradeDate, Page::kTradeTime, Page::kSettleDate, Page::kSettleTime})
    m_Basic.OnDateTimeChange(id, today);
  ShowBasisDate();
  m_Details["Exercise/Assign Adj."] = "0.00";
  m_Basic.SetText(Page::kExAssAdjEdit, "0.00");
}

// Loads the stored record, applies the field rules and then the action once more, since the
// account and field rules may have changed what the action's handling looks at. In mode 5 there is
// no trade to load, just a position, which is shown as a watch-list entry.
void Sheet::InitModify() {
  m_Title = InModes(m_Mode, {3, 5}) ? "Modify Risk Details" : "Modify Transactions";
  if (m_Mode == 5) {
    LoadPosition();
    m_Basic.SetCheck(Page::kTransactionListRadio, false);
    m_Basic.OnWatchList();
  } else {
    LoadTransaction();
  }
  // The event's own trade is locked by its action's rules: the loaded action
  // is taken before they are applied.
  if (m_Mode == 7 && m_Basic.ActionIndex() >= 0) m_Basic.OnActionChange(m_Basic.ActionIndex());
  ApplyFieldRules();
  const int account = GetSelectedAccountId();
  if (account >= 0) OnAccountSelected(account);
  UpdateOkButton();
  if (m_Basic.ActionIndex() >= 0) m_Basic.OnActionChange(m_Basic.ActionIndex());
  // Comes last, so that nothing the action change opened stays open in the view-only mode.
  if (m_Mode == 14) EnableAll(false);
}

// Reads a stored trade, and its position when there is one, into both pages. Modes 3 and 11 know
// the position and look up its trade; the others know the trade and look up its position. It
// returns false before any field is filled when the trade is not found.
bool Sheet::LoadTransaction() {
  TransRecord row;
  HTransDAO store;
  HPositionDAO positions;
  HPerfRow position;
  if (InModes(m_Mode, {3, 11})) {
    if (!store.GetPositionTransaction(m_PosKey, row, position, false) || row.Get(TransColumnId).empty()) return false;
    m_TransKey = row.Get(TransColumnId);
    // The position is read again by its id, and an empty row takes its place if that fails, so no
    // half-filled position is shown.
    if (!positions.GetPositionById(position, m_PosKey)) position = HPerfRow();
  } else {
    if (!store.GetTransaction(m_TransKey, row) || row.Get(TransColumnId).empty()) return false;
    // A trade without a position leaves m_PosKey as it was. The key matters later: StoreWhole
    // changes a position only if it is not empty.
    if (positions.GetPositionByTrans(position, m_TransKey)) m_PosKey = position.Get(HPerfRow::kPosId);
  }
  if (!m_PosKey.empty()) ShowPosition(position);
  const std::string symbol = row.Get(TransColumnSymName);
  securityType = HSymbolCache::Instance()->GetSymbolType(symbol);
  FillActionCombo();
  FillSymbolCombo(false);
  FillAccountComboById(StrToInt(row.Get(TransColumnAcctId)));
  m_StartSymbol = symbol;
  SelectSymbol(symbol);
  m_Basic.SetText(Page::kSymbolCombo, symbol);
  m_Basic.SetText(Page::kPriceEdit, FormatNumber(StrToDouble(row.Get(TransColumnUnitPrice)), false, 6, true));
  m_StartTrade = PackedOf(row.Get(TransColumnDtTrade));
  COleDateTime date, time;
  Page::SplitDateTime(date, time, m_StartTrade);
  m_Basic.OnDateTimeChange(Page::kTradeDate, date);
  m_Basic.OnDateTimeChange(Page::kTradeTime, time);
  // A cash trade shows its trade date as settle date too; the others take the stored journal date.
  if (securityType != SecurityTypeCash) Page::SplitDateTime(date, time, PackedOf(row.Get(TransColumnDtJrnl)));
  m_Basic.OnDateTimeChange(Page::kSettleDate, date);
  m_Basic.OnDateTimeChange(Page::kSettleTime, time);
  m_Basic.SetText(Page::kQuantityEdit, FormatNumber(StrToDouble(row.Get(TransColumnQty)), true, 6, true));
  m_Basic.SetCheck(Page::kJournalInCheck, row.Get(TransColumnJrnlIn) == "1");
  ShowBasisDate();
  m_Details["Current Position Size"] = m_Basic.Text(Page::kQuantityEdit);
  const std::pair<int, TransColumn> amounts[] = {
      {Page::kCommissionEdit, TransColumnCommission}, {Page::kFxEdit, TransColumnFx},
      {Page::kSecEdit, TransColumnSecFee},            {Page::kMiscEdit, TransColumnMiscFee},
      {Page::kFedTaxEdit, TransColumnFedTax},         {Page::kBasisAdjEdit, TransColumnBaseAdj},
      {Page::kTotalEdit, TransColumnTotal}};
  // The stored amounts read as typed: no trailing zeros ("5", not
  // "5.000000"), as on the sheet that added them.
  for (const auto& [id, column] : amounts)
    m_Basic.SetText(id, FormatAmount(StrToDouble(row.Get(column)), 6, true));
  // A stored rate of 0 (or none) is counted as 1: the sheet shows what counts,
  // so saving the trade again is not refused for a rate the user never typed.
  if (StrToDouble(row.Get(TransColumnFx)) <= 0) m_Basic.SetText(Page::kFxEdit, FormatAmount(1.0, 6, true));
  const int rowAction = StrToInt(row.Get(TransColumnAction));
  // The action list of an undefined type is empty, so the trade's own action is added to have
  // something to select.
  if (securityType == SecurityTypeUndefined) {
    Page::Items items = m_Basic.ActionItems();
    items.emplace_back(ActionName(rowAction), rowAction);
    m_Basic.SetActionItems(items);
  }
  m_Basic.SelectActionValue(rowAction);
  // The adjustment given by the caller replaces the stored one in mode 7 alone.
  const double exAss = m_Mode == 7 && m_HasExAssOverride ? m_ExAssOverride : StrToDouble(row.Get(TransColumnExAssAdj));
  m_Details["Exercise/Assign Adj."] = FormatAmount(exAss, 2, false);
  m_Basic.SetText(Page::kExAssAdjEdit, FormatAmount(exAss, 2, false));
  m_Basic.SetText(Page::kNoteEdit, row.Get(TransColumnNoteUser));
  m_Details["Broker's Transaction ID"] = row.Get(TransColumnNoteId);
  m_Details["QM Transaction ID"] = m_TransKey;
  double journaledOut = 0;
  if (store.GetJournalOutQuantity(m_TransKey, journaledOut))
    m_Details["Journaled Out"] = FormatNumber(journaledOut, true, 6, true);
  for (int field = 0; field < Page::kAmountCount; ++field) {
    const auto amount = static_cast<Page::Amount>(field);
    m_Basic.SetValue(amount, StrToDouble(m_Basic.Text(Page::AmountControl(amount))));
  }
  // The trade as stored, unless the sheet was opened to give it another
  // exercise/assign adjustment: its total then follows at once, so the sheet
  // opens consistent with the adjustment it shows.
  if (!(m_Mode == 7 && m_HasExAssOverride && RoundTo(exAss - StrToDouble(row.Get(TransColumnExAssAdj)), 6) != 0.0)) {
    m_Basic.KeepStoredFigures();
  } else {
    // Reached when the override differs from the stored adjustment at six decimals. With 12.5
    // stored and 12.5 given, the stored figures are kept; with 20 given, the total is worked out
    // again from the values parsed just above.
    double total = 0.0;
    if (m_Basic.CalcTotalAmount(total)) {
      m_Basic.SetValue(Page::kTotal, total);
      m_Basic.SetText(Page::kTotalEdit, FormatAmount(total, 6, true));
    }
  }
  if (!m_PosKey.empty() && InModes(m_Mode, {1, 3, 7, 10})) {
    m_RiskChecked = true;
    m_Basic.OnRiskMonitor();
  }
  // Runs after the box, the amounts and the action are in place, so the page reacts to the loaded
  // state and not to its initial one.
  m_Basic.OnJournalIn();
  return true;
}

// ---------------------------------------------------------------------------
// Lists

bool Sheet::FillAccountCombo() {
  // Rebuilds m_Accounts, which also serves the tax type, default stop and risk profile, together
  // with the page's list. It returns false when the query fails or gives no usable row; rows with
  // fewer than seven columns are skipped.
  DBQueryResult rows;
  AccountsTable accounts;
  m_Accounts.clear();
  if (!accounts.GetRiskProfile(rows, -1)) return false;
  Page::Items items;
  for (const HRow& row : rows) {
    if (row.size() < 7) continue;
    m_Accounts.push_back({StrToInt(row[0]), row[1], row[3], StrToDouble(row[4]), StrToDouble(row[5]),
                          StrToDouble(row[6])});
    items.emplace_back(row[1], StrToInt(row[0]));
  }
  if (m_Accounts.empty()) return false;
  m_Basic.SetAccountItems(items);
  // The default is read back from the page's list, because the page may hold the items in another
  // order than they were added. An account name set by the caller wins, the preset id counts only
  // without a name, and with no match the first entry stays selected.
  int selected = m_Basic.AccountItems()[0].second;
  for (const auto& [name, id] : m_Basic.AccountItems())
    if ((!m_Account.empty() && name == m_Account) || (m_Account.empty() && id == m_PresetAccountId)) selected = id;
  m_Basic.SelectAccountId(selected);
  return true;
}

// Refills the list and selects by id. The caller's account name is blanked meanwhile, so that it
// cannot steer the choice, and is put back for later fills. An id that is not listed falls back to
// the first account; a negative id changes nothing and returns false.
bool Sheet::FillAccountComboById(int acctId) {
  if (acctId < 0) return false;
  const std::string keep = m_Account;
  m_Account.clear();
  const bool filled = FillAccountCombo();
  m_Account = keep;
  if (!filled) return false;
  m_Basic.SelectAccountId(acctId);
  if (m_Basic.AccountIndex() < 0) m_Basic.SelectAccountId(m_Basic.AccountItems()[0].second);
  return true;
}

int Sheet::GetSelectedAccountId() const {
  const int index = m_Basic.AccountIndex();
  return index >= 0 && index < static_cast<int>(m_Basic.AccountItems().size()) ? m_Basic.AccountItems()[index].second
                                                                                : -1;
}

// Reads the symbols of the current securityType into m_Symbols and the page's list. It returns
// false for an empty list. With selectFirst false the symbol text is left to the caller, which is
// how the loaders keep a stored name that is not in the list.
bool Sheet::FillSymbolCombo(bool selectFirst) {
  HSymbolCache::Instance();
  m_Symbols.clear();
  DBQueryResult rows;
  HSymboDAO symbols;
  symbols.GetSymbolsOfType(securityType, rows, m_Mode != 1);
  std::vector<std::string> names;
  for (const HRow& row : rows) {
    if (row.size() < 11) continue;
    SymbolRow& entry = m_Symbols[row[0]];
    entry.cusip = row[1];
    // An empty or zero contract size counts as 1, so that multiplying by it never wipes out an
    // amount.
    entry.contSize = std::max(1, StrToInt(row[5]));
    entry.price = FormatAmount(StrToDouble(row[7]), 6, false);
    entry.desc = row[10];
    names.push_back(row[0]);
  }
  m_Basic.SetSymbolItems(names);
  if (names.empty()) return false;
  if (selectFirst) {
    // The caller's symbol is selected if this type has it; otherwise the first of the page's list
    // is shown and also becomes the start symbol.
    if (m_Symbol.empty() || !m_Symbols.count(m_Symbol)) {
      const std::string first = m_Basic.SymbolItems().front();
      m_StartSymbol = first;
      m_Basic.SetText(Page::kSymbolCombo, first);
      ShowSymbolDetails(first);
    } else {
      SelectSymbol(m_Symbol);
    }
  }
  return true;
}

// Shows what the list knows of the symbol. A name that is not listed clears the description and
// CUSIP, so the previous symbol's do not stand beside it.
void Sheet::ShowSymbolDetails(const std::string& name) {
  const auto it = m_Symbols.find(name);
  if (it == m_Symbols.end()) {
    m_Basic.SetText(Page::kDescriptionEdit, "");
    m_Details["CUSIP"] = "";
    return;
  }
  m_Basic.SetText(Page::kDescriptionEdit, it->second.desc);
  m_Details["CUSIP"] = it->second.cusip;
  m_Details["Current Price"] = it->second.price;
  m_Details["Security Type"] = m_TypeName;
  m_ContractSize = it->second.contSize;
}

// Reduces the list to one symbol and takes securityType from it, so callers must fill the action
// list afterwards. If the store does not return exactly one row, the list is emptied and the type
// stays as it was.
void Sheet::SetSingleSymbol(const std::string& symbol) {
  DBQueryResult rows;
  HSymboDAO symbols;
  m_Symbols.clear();
  if (!symbols.GetSymbol(rows, symbol) || rows.size() != 1) {
    m_Basic.SetSymbolItems({});
    return;
  }
  const HRow& row = rows[0];
  HSymbolCache* cache = HSymbolCache::Instance();
  SymbolRow& entry = m_Symbols[symbol];
  entry.desc = cache->GetDescription(symbol);
  entry.contSize = std::max(1, static_cast<int>(cache->GetContractSize(symbol)));
  (void)row;
  m_Basic.SetSymbolItems({symbol});
  m_Basic.SetText(Page::kSymbolCombo, symbol);
  m_StartSymbol = symbol;
  securityType = cache->GetSymbolType(symbol);
  // The type name has to be set before ShowSymbolDetails, which copies it into the details.
  if (HSecurityTypeRule* rule = HSecurityTypeRules::Instance()->GetRule(securityType)) m_TypeName = rule->GetName();
  ShowSymbolDetails(symbol);
}

// For a name that is not listed it returns false and does not change the symbol text, so what the
// user typed or the loader needs stays.
bool Sheet::SelectSymbol(const std::string& name) {
  if (!m_Symbols.count(name)) {
    m_Basic.SetText(Page::kDescriptionEdit, "");
    m_Details["CUSIP"] = "";
    return false;
  }
  m_Basic.SetText(Page::kSymbolCombo, name);
  ShowSymbolDetails(name);
  return true;
}

bool Sheet::IsKnownSymbol(const std::string& name) const { return m_Symbols.count(name) != 0; }

// Re-reads the symbols without losing the typed name; the caller selects it again if the details
// must follow.
void Sheet::LoadSymbols() {
  const std::string keep = m_Basic.Text(Page::kSymbolCombo);
  FillSymbolCombo(false);
  m_Basic.SetText(Page::kSymbolCombo, keep);
}

// Offers the actions of the type's rule that suit the mode. The wanted position code is 1 for
// modes that open a position, 2 for mode 11 which closes one, the row's own code for modes 6 and
// 9, and -1 for no filter. The item order is that of the rule, which matters because callers fall
// back on the first entry.
void Sheet::FillActionCombo() {
  Page::Items items;
  HSecurityTypeRule* rule = HSecurityTypeRules::Instance()->GetRule(securityType);
  if (rule) {
    m_TypeName = rule->GetName();
    m_Details["Security Type"] = m_TypeName;
  }
  int wanted = -1;
  if (InModes(m_Mode, {6, 9}) && m_Row) wanted = StrToInt(m_Row->Get(TransColumnPos));
  else if (InModes(m_Mode, {2, 3, 4, 5, 10})) wanted = 1;
  else if (m_Mode == 11) wanted = 2;
  if (rule && securityType != SecurityTypeUndefined) {
    std::vector<int> actions;
    rule->GetEntryActions(actions);
    for (int value : actions) {
      // These three codes are never offered here, even if the rule lists them.
      if (value == 45 || value == 46 || value == 48) continue;
      if (wanted >= 0 && TransPosOfAction(value) != wanted) continue;
      items.emplace_back(ActionName(value), value);
    }
  }
  m_Basic.SetActionItems(items);
}

// ---------------------------------------------------------------------------
// Rules

void Sheet::OnAccountSelected(int accountId) {
  // Cleared first, so an account that is not in the list shows no tax type instead of the previous
  // account's.
  m_Details["Tax Type"] = "";
  const auto it = std::find_if(m_Accounts.begin(), m_Accounts.end(), [&](const AccountRow& a) { return a.id == accountId; });
  if (it == m_Accounts.end()) return;
  m_Details["Tax Type"] = it->tax != "0" ? "Taxable" : "Non-Taxable";
  m_Details["QM Transaction ID"] = m_TransKey;
  // Remembered for later, because ApplyDefaultStopLoss runs again when the risk page is shown. It
  // is applied at once only in modes that add, so a loaded trade under modification keeps its own
  // stop.
  m_DefaultStop = it->startMargin;
  if (InModes(m_Mode, {0, 2, 4, 6, 10})) ApplyDefaultStopLoss();
}

// m_AllLocked outlives this call: while it is set, UpdateOkButton keeps OK disabled whatever the
// fields contain. EnableAll(true) lifts it.
void Sheet::EnableAll(bool on) {
  for (int id : kInputs) m_Basic.Enable(id, on);
  m_RecalcEnabled = on;
  m_OkEnabled = on;
  m_AllLocked = !on;
}

// Opens and closes fields to suit an action, using its type code (0 for none, 2 for the short
// side) and its position code (1 opens, 2 closes). A negative value means that no action is
// chosen, and nothing changes. ApplyFieldRules locks further fields by mode, so where both run,
// the later one wins.
void Sheet::ApplyAction(int value) {
  if (value < 0) return;
  // The trade's class: its side and whether it opens or closes.
  std::string cls;
  if (HEnum* types = HEnum::GetEnum("TransType"); types && TransTypeOfAction(value) > 0)
    cls = types->GetFriendlyString(TransTypeOfAction(value));
  if (HEnum* positions = HEnum::GetEnum("TransPos"); positions && TransPosOfAction(value) > 0)
    cls += (cls.empty() ? "" : " ") + positions->GetFriendlyString(TransPosOfAction(value));
  m_Details["Transaction Class"] = cls;
  const int mode = m_Mode;
  const int listChoice = m_Basic.GetListChoice();
  // Modes 7 and 9 deal with trades whose inputs are mostly fixed, so the general opening of fields
  // below is kept away from them.
  if (!InModes(mode, {7, 9})) {
    // An action without a type has no quantity or price; the user enters the total. The inputs are
    // locked, set to 0 and 1.00, and recalculation is switched off so that it cannot overwrite the
    // total. Mode 1 skips the setting, so a stored trade keeps its figures.
    if (TransTypeOfAction(value) == 0) {
      m_Basic.SetCheck(Page::kJournalInCheck, false);
      m_Basic.Enable(Page::kJournalInCheck, false);
      for (int id : {Page::kQuantityEdit, Page::kPriceEdit, Page::kCommissionEdit, Page::kSecEdit, Page::kFedTaxEdit,
                     Page::kMiscEdit, Page::kQuantityMarker, Page::kTotalMarker, Page::kPriceMarker,
                     Page::kCommissionMarker, Page::kMiscMarker})
        m_Basic.Enable(id, false);
      if (mode != 1) {
        m_Basic.SetText(Page::kQuantityEdit, "0");
        m_Basic.SetValue(Page::kQuantity, 0);
        m_Basic.SetText(Page::kPriceEdit, "1.00");
        m_Basic.SetValue(Page::kPrice, 1);
        for (int id : {Page::kCommissionEdit, Page::kSecEdit, Page::kMiscEdit, Page::kFedTaxEdit})
          m_Basic.SetText(id, "0.00");
      }
      m_RecalcEnabled = false;
    } else if (mode != 14) {
      m_Basic.Enable(Page::kQuantityEdit, mode != 12);
      m_Basic.Enable(Page::kQuantityMarker, mode != 12);
      // A watched position has no trade behind it that could be journaled in, so the box is closed
      // in modes 4 and 5 and while the watch list is chosen.
      m_Basic.Enable(Page::kJournalInCheck, !InModes(mode, {4, 5}) && listChoice != Page::kWatchList);
      for (int id : {Page::kPriceEdit, Page::kCommissionEdit, Page::kSecEdit, Page::kFedTaxEdit, Page::kMiscEdit,
                     Page::kTotalMarker, Page::kPriceMarker, Page::kCommissionMarker, Page::kMiscMarker})
        m_Basic.Enable(id, true);
      m_RecalcEnabled = true;
    }
  }
  // An action that does not open a position can be neither monitored nor watched, so the choice is
  // forced to the transaction list and the risk box is unticked. OnOK relies on this when it
  // decides whether to build a position.
  if (TransPosOfAction(value) != 1) {
    m_Basic.SetCheck(Page::kTransactionListRadio, true);
    m_Basic.Enable(Page::kTransactionListRadio, false);
    m_Basic.OnTransactionList();
    m_RiskChecked = false;
    m_Basic.SetCheck(Page::kRiskMonitorCheck, false);
    m_Basic.SetListChoice(Page::kTransactionList);
    m_RiskEnabled = false;
    m_Basic.SetCheck(Page::kWatchListRadio, false);
    m_Basic.Enable(Page::kWatchListRadio, false);
    // In the modes listed, and for cash, the list choice was settled when the sheet was opened:
    // the controls are locked but their state is kept.
    if (mode == 14) m_Basic.Enable(Page::kJournalInCheck, false);
  } else if (InModes(mode, {1, 3, 5, 6, 7, 10, 11, 14}) || securityType == SecurityTypeCash) {
    m_Basic.Enable(Page::kTransactionListRadio, false);
    m_RiskEnabled = false;
    m_Basic.Enable(Page::kWatchListRadio, false);
  } else {
    m_Basic.Enable(Page::kTransactionListRadio, true);
    m_Basic.Enable(Page::kWatchListRadio, true);
    // Monitoring goes with a stored trade, so it is offered while the transaction list is the
    // chosen one.
    m_RiskEnabled = m_Basic.IsChecked(Page::kTransactionListRadio);
  }
  const bool settle = !InModes(mode, {7, 9, 14});
  m_Basic.Enable(Page::kSettleDate, settle);
  m_Basic.Enable(Page::kSettleTime, settle);
  // A basis adjustment needs both a side and a position code. For other actions text and value are
  // reset, so a figure typed under the previous action is not carried into this one.
  if (TransPosOfAction(value) > 0 && TransTypeOfAction(value) > 0) {
    m_Basic.Enable(Page::kBasisAdjEdit, mode != 14);
  } else {
    m_Basic.SetText(Page::kBasisAdjEdit, "0.00");
    m_Basic.SetValue(Page::kBasisAdj, 0);
    m_Basic.Enable(Page::kBasisAdjEdit, false);
  }
  UpdateOkButton();
}

// Works in two stages: first by security type, then by mode and action. The second stage comes
// later so that its locks override fields the first has opened. It ends with the OK button, whose
// state depends on texts that may have been cleared here.
void Sheet::ApplyFieldRules() {
  const int type = securityType;
  const int mode = m_Mode;
  const int act = m_Basic.GetAction();
  if ((type >= 0 && type <= 5) || (type >= 8 && type <= 10)) {
    if (mode == 14) {
      EnableAll(false);
    } else {
      for (int id : {Page::kPriceEdit, Page::kCommissionEdit, Page::kSecEdit, Page::kFedTaxEdit, Page::kMiscEdit,
                     Page::kPriceMarker, Page::kCommissionMarker})
        m_Basic.Enable(id, true);
    }
  } else if (type == SecurityTypeMutualFund || type == SecurityTypeBond) {
    // An action with neither side nor position code has no price or fees, so a fund or bond shows
    // 1.00 and zeros with the fields locked. Any other action opens the same fields.
    const bool plain = TransPosOfAction(act) <= 0 && TransTypeOfAction(act) <= 0;
    if (plain) {
      m_Basic.SetText(Page::kPriceEdit, "1.00");
      for (int id : {Page::kCommissionEdit, Page::kSecEdit, Page::kMiscEdit, Page::kFedTaxEdit}) m_Basic.SetText(id, "0.00");
    }
    for (int id : {Page::kPriceEdit, Page::kCommissionEdit, Page::kSecEdit, Page::kFedTaxEdit, Page::kPriceMarker,
                   Page::kCommissionMarker, Page::kMiscEdit})
      m_Basic.Enable(id, !plain);
  } else if (type == SecurityTypeCash) {
    // A new cash entry consists of its total: the other amounts are emptied and locked.
    // UpdateOkButton matches this by asking for the total alone when the type is cash. In mode 1
    // the stored figures are left as loaded.
    if (mode != 1) {
      for (int id : {Page::kQuantityEdit, Page::kPriceEdit, Page::kCommissionEdit, Page::kFxEdit, Page::kSecEdit,
                     Page::kMiscEdit, Page::kFedTaxEdit, Page::kBasisAdjEdit, Page::kExAssAdjEdit})
        m_Basic.SetText(id, "");
      m_Details["Exercise/Assign Adj."] = "";
      for (int id : {Page::kQuantityEdit, Page::kPriceEdit, Page::kCommissionEdit, Page::kFxEdit,
                     Page::kQuantityMarker, Page::kTotalMarker, Page::kPriceMarker, Page::kCommissionMarker})
        m_Basic.Enable(id, false);
      m_Basic.SetText(Page::kQuantityMarker, "(*)");
      m_Basic.SetText(Page::kTotalMarker, "( )");
      for (int id : {Page::kSecEdit, Page::kFedTaxEdit, Page::kMiscEdit}) m_Basic.Enable(id, false);
      m_Basic.SetCheck(Page::kJournalInCheck, false);
      m_Basic.Enable(Page::kJournalInCheck, false);
    }
  } else if (type == SecurityTypeUndefined) {
    for (int id : {Page::kActionCombo, Page::kPriceEdit, Page::kQuantityEdit, Page::kCommissionEdit, Page::kSecEdit,
                   Page::kFedTaxEdit, Page::kMiscEdit, Page::kTradeDate, Page::kTradeTime, Page::kTotalEdit,
                   Page::kNoteEdit, Page::kSymbolCombo, Page::kAccountCombo})
      m_Basic.Enable(id, false);
  }
  // Without a chosen action there is nothing for the second stage to decide.
  if (act >= 0) {
    const auto lock = [&](std::initializer_list<int> ids) {
      for (int id : ids) m_Basic.Enable(id, false);
    };
    const auto clearJournal = [&] {
      m_Basic.SetCheck(Page::kJournalInCheck, false);
      m_Basic.Enable(Page::kJournalInCheck, false);
    };
    // Set by a branch that has dealt with the Journal In box itself. If it is still false at the
    // end, the box is unticked and opened for every type but cash.
    bool done = false;
    if (mode == 9) {
      lock({Page::kSymbolCombo, Page::kAccountCombo, Page::kTradeDate, Page::kQuantityEdit, Page::kQuantityMarker,
            Page::kSettleDate, Page::kSettleTime});
      clearJournal();
    }
    // The order of this chain counts, since the first match wins. Modes 12 and 13, for instance,
    // are settled before the Journal In test, so their box is left as it was loaded.
    if (mode == 12) {
      lock({Page::kSymbolCombo, Page::kAccountCombo, Page::kQuantityEdit, Page::kQuantityMarker});
      done = true;
    } else if (mode == 13) {
      lock({Page::kSymbolCombo, Page::kAccountCombo});
      done = true;
    } else if (InModes(mode, {4, 5})) {
      clearJournal();
      done = true;
    } else if ((act == TransActionJournalIn || m_Basic.IsJournalIn()) && InModes(mode, {0, 1, 2, 3})) {
      m_Basic.SetCheck(Page::kJournalInCheck, true);
      // When the action itself is Journal In the tick cannot be removed; when a buying action was
      // merely marked as journaled in, the user may still untick it.
      m_Basic.Enable(Page::kJournalInCheck, act != TransActionJournalIn);
      done = true;
    } else if (mode == 6) {
      lock({Page::kActionCombo, Page::kSymbolCombo, Page::kAccountCombo, Page::kQuantityEdit, Page::kQuantityMarker,
            Page::kSettleDate, Page::kSettleTime});
      // The caller decides through lockPriceAndDate whether the price and trade date of such a row
      // are fixed as well.
      if (lockPriceAndDate) lock({Page::kPriceEdit, Page::kPriceMarker, Page::kTradeDate});
      clearJournal();
      done = true;
    } else if (mode == 7) {
      lock({Page::kActionCombo, Page::kJournalInCheck, Page::kSymbolCombo, Page::kAccountCombo, Page::kTradeDate,
            Page::kTradeTime, Page::kSettleDate, Page::kSettleTime, Page::kQuantityEdit, Page::kPriceEdit,
            Page::kQuantityMarker, Page::kPriceMarker});
      m_OkCaption = "OK";
      done = true;
    } else if (mode == 8) {
      lock({Page::kActionCombo, Page::kJournalInCheck, Page::kSymbolCombo, Page::kAccountCombo, Page::kTradeDate,
            Page::kSettleDate, Page::kSettleTime, Page::kQuantityEdit, Page::kQuantityMarker});
      // These action codes carry no quantity or price, so the inputs are locked and, outside mode
      // 1, set to the neutral 0 and 1.00 that ApplyAction uses too.
      done = true;
    } else if ((act >= 24 && act <= 33) || act == 38) {
      clearJournal();
      lock({Page::kQuantityEdit, Page::kPriceEdit, Page::kCommissionEdit, Page::kSecEdit, Page::kFedTaxEdit,
            Page::kMiscEdit, Page::kQuantityMarker, Page::kTotalMarker, Page::kPriceMarker, Page::kCommissionMarker,
            Page::kMiscMarker});
      if (mode != 1) {
        m_Basic.SetText(Page::kQuantityEdit, "0");
        m_Basic.SetText(Page::kPriceEdit, "1.00");
        for (int id : {Page::kCommissionEdit, Page::kSecEdit, Page::kMiscEdit, Page::kFedTaxEdit})
          m_Basic.SetText(id, "0.00");
      }
      done = true;
    } else if (mode == 14) {
      EnableAll(false);
      done = true;
    }
    if (!done) {
      m_Basic.SetCheck(Page::kJournalInCheck, false);
      m_Basic.Enable(Page::kJournalInCheck, type != SecurityTypeCash);
    }
    // Called once the tick is final, so the page adapts to the state just decided.
    m_Basic.OnJournalIn();
  }
  UpdateOkButton();
}

// Tests whether the needed texts are there, not what they say: a quantity of "0" enables OK and is
// refused later by OnOK. Every method that changes or clears a needed field should call this
// afterwards.
void Sheet::UpdateOkButton() {
  if (m_Mode == 14 || m_AllLocked) {
    m_OkEnabled = false;
    return;
  }
  const auto filled = [&](int id) { return !m_Basic.Text(id).empty(); };
  const bool chosen = m_Basic.AccountIndex() >= 0 && m_Basic.ActionIndex() >= 0;
  if (securityType == SecurityTypeCash) {
    m_OkEnabled = filled(Page::kTotalEdit);
    return;
  }
  m_OkEnabled = securityType != SecurityTypeUndefined && filled(Page::kPriceEdit) && filled(Page::kSymbolCombo) &&
                filled(Page::kQuantityEdit) && filled(Page::kCommissionEdit) && filled(Page::kFxEdit) &&
                filled(Page::kTotalEdit) && chosen;
}

// Works out the trade's amounts and then, for a watched or monitored trade, its risk and reward.
// It returns false for an action without a type, whose total is typed and must not be replaced,
// and when the total or a risk figure is refused.
bool Sheet::Recalculate() {
  if (TransTypeOfAction(m_Basic.GetAction()) == 0) return false;
  if (m_Basic.ValidateAllButTotal()) {
    m_Basic.Recalculate();
    if (!m_Basic.ValidateTotalAmount()) return false;
  }
  UpdateOkButton();
  // A trade that is merely listed has no risk figures. For the others the risk page gets the
  // current price and side first, and reward is calculated only after risk succeeded; on a refusal
  // the page names the field to focus.
  if (m_Basic.GetListChoice() != Page::kTransactionList) {
    PrepareRiskPage();
    if (!m_Adv.CalcRisk() || !m_Adv.CalcReward()) {
      m_Focus = m_Adv.TakeFocusRequest();
      return false;
    }
    UpdateRiskDetails();
  }
  UpdateOkButton();
  return true;
}

// Gathers quantity, total, contract units and the account's risk profile, and lets the risk page
// turn them into the texts of the details table. It reads the field texts, so call it after they
// are up to date.
void Sheet::UpdateRiskDetails() {
  CPropAddTransAdvPage::RiskInputs in;
  in.quantity = StrToDouble(m_Basic.Text(Page::kQuantityEdit));
  in.total = StrToDouble(m_Basic.Text(Page::kTotalEdit));
  const std::string symbol = m_Basic.Text(Page::kSymbolCombo);
  in.units = symbol.empty() ? 1.0 : HSymbolCache::Instance()->GetContractUnits(symbol);
  // Units of 0 would make every figure 0, so an unknown size counts as one unit.
  if (in.units == 0) in.units = 1.0;
  const int account = GetSelectedAccountId();
  for (const AccountRow& row : m_Accounts)
    if (row.id == account) in.riskProfile = row.startCash * row.riskPerPos * 0.01;
  for (const auto& [name, value] : CPropAddTransAdvPage::RiskDetails(m_Adv, in)) m_Details[name] = value;
}

bool Sheet::SaveRiskRewardHistory() {
  HFieldRecord row;
  // The fields 0 to 20 are created up front, since the basic page and then the risk page each fill
  // in their own part of the same row.
  for (int id = 0; id < 21; ++id) row.AddField(id);
  if (!m_Basic.FillHistoryRecord(row)) return false;
  m_Adv.FillHistoryRecord(row, Detail("QM Transaction ID"), Detail("Current Price"));
  HPositionDAO positions;
  return positions.ExportRiskRewardHistory(row);
}

bool Sheet::OnRecalculate() { return Recalculate(); }

// Lets the user update the symbol's price. The stored symbols are then read again and the symbol
// selected anew, because the price in the details comes from m_Symbols and would otherwise stay
// old.
bool Sheet::OnUpdatePrice() {
  const std::string symbol = m_Basic.Text(Page::kSymbolCombo);
  if (symbol.empty()) return false;
  PriceUpdateDlg prices(0);
  prices.AddSymbols({symbol});
  if (prices.DoModal() != platform::kIdOk) return false;
  LoadSymbols();
  SelectSymbol(symbol);
  UpdateRiskDetails();
  return true;
}

// Pressing the button also records a risk and reward history row, which OnRecalculate does not.
// That happens only after a successful calculation of a trade that is watched or monitored.
void Sheet::OnRecalculateButton() {
  if (!m_RecalcEnabled) return;
  if (Recalculate() && m_Basic.GetListChoice() != Page::kTransactionList) SaveRiskRewardHistory();
}

// Hands the basic page's price to the risk page, with true for a short trade (type code 2) and
// whether an action is chosen. It has to run before each use of the risk page, which otherwise
// works with the price of the previous call.
void Sheet::PrepareRiskPage() {
  const int act = m_Basic.GetAction();
  m_Adv.SetTrade(StrToDouble(m_Basic.Text(Page::kPriceEdit)), TransTypeOfAction(act) == 2, m_Basic.Value(Page::kPrice),
                 act >= 0);
}

// The price may have changed since the account was selected, so the default stop is applied again
// when the page comes up, in the modes that start a new trade.
void Sheet::OnRiskPageShown() {
  if (m_Basic.GetListChoice() == Page::kTransactionList) return;
  if (InModes(m_Mode, {0, 2, 4, 6})) ApplyDefaultStopLoss();
}

// Opens the risk profile of the sheet's account. It returns false, before changing anything, when
// the app, the command handler or an account is lacking.
bool Sheet::OnViewRiskProfile() {
  CQuillmarkApp* app = GetQuillmarkApp();
  const auto& open = EditDialogs().frameCommand;
  const int account = GetSelectedAccountId();
  if (!app || !open || account < 0) return false;
  // The account is passed through the app's shared criteria, which the other screens use as well.
  // They are therefore saved here and put back right after the command returns.
  const HReportCriteria saved = app->GetCriteria();
  HReportCriteria chosen = saved;
  chosen.m_AccountId = std::to_string(account);
  for (const AccountRow& row : m_Accounts)
    if (row.id == account) chosen.m_AccountName = row.name;
  app->SetCriteria(chosen);
  open(32820);
  app->SetCriteria(saved);
  // The profile may have changed: the account's values are read again.
  FillAccountComboById(account);
  OnAccountSelected(account);
  PrepareRiskPage();
  UpdateRiskDetails();
  return true;
}

// The default stop depends on price and side, so these are handed over first.
void Sheet::ApplyDefaultStopLoss() {
  PrepareRiskPage();
  m_Adv.ApplyDefaultStop(m_DefaultStop);
}

void Sheet::ShowPurchasePrice() { m_Details["Purchase Price"] = m_Basic.Text(Page::kPriceEdit); }
void Sheet::ShowPositionSize() { m_Details["Current Position Size"] = m_Basic.Text(Page::kQuantityEdit); }
// Both parts must be valid, since either one alone does not make a date-time; otherwise a fixed
// text shows that the date cannot be read.
void Sheet::ShowBasisDate() {
  const COleDateTime& date = m_Basic.DateTime(Page::kTradeDate);
  const COleDateTime& time = m_Basic.DateTime(Page::kTradeTime);
  m_Details["Basis Date"] =
      date.IsValid() && time.IsValid() ? OleDateTimeToDisplayText(date, time) : std::string("Invalid DateTime");
}

// ---------------------------------------------------------------------------
// Saving

bool Sheet::StoreWhole(TransRecord& record, HPerfRow* position, bool modify) {
  // Writes the trade and its position in one database transaction, so that neither is stored
  // without the other. What is written depends on the mode's save kind and on the list choice,
  // both read at the time of the call. It fills ids into the record and the position, which is why
  // SaveKept passes copies.
  const SaveKind save = InfoOf(m_Mode).save;
  const int listChoice = m_Basic.GetListChoice();
  Database* db = Database::Instance();
  if (!db) return false;
  // What the failure below was is read from the statement that failed.
  db->SetErrorCode(0);
  if (!db->BeginTransaction()) return false;
  HTransDAO store;
  HPositionDAO positions;
  bool ok = true;
  if (modify) {
    record.Set(TransColumnId, m_TransKey);
    // A watched position has no trade to change, and mode 5 edits the position alone.
    if (listChoice != Page::kWatchList && save != kSavePositionUpdate) ok = store.ModifyTransaction(record);
    if (ok && position && !m_PosKey.empty() && listChoice != Page::kTransactionList) {
      position->Set(HPerfRow::kPosId, m_PosKey);
      ok = positions.ModifyPosition(*position);
    }
    // A trade of an option event: the cover pairs holding it take its edited
    // fees and adjustments, in the same transaction as the trade.
    if (ok && m_Mode == 7) ok = RefreshCoverGroups(record);
  } else if (save == kSaveInsertUpdatePosition) {
    // The trade goes first because storing it gives the record its new id, which the position then
    // takes as its trade id. Modes 10 and 11 change the position they were opened on, hence
    // m_PosKey.
    ok = store.Insert(record);
    if (ok && position) {
      position->Set(HPerfRow::kTransId, record.Get(TransColumnId));
      position->Set(HPerfRow::kPosId, m_PosKey);
      if (m_Mode == 11) position->Set(HPerfRow::kPosOcm, "2");
      // When m_FailPosition is set the position step counts as failed, and the trade inserted just
      // before is given up with it.
      ok = !m_FailPosition && positions.ModifyPosition(*position);
    }
  } else {
    // The watch list stores a position only, the transaction list a trade only, and a monitored
    // trade stores both. Only in the last case is there a new trade id to link the position to.
    if (listChoice != Page::kWatchList) ok = store.Insert(record);
    if (ok && position) {
      if (listChoice == Page::kRiskMonitored) position->Set(HPerfRow::kTransId, record.Get(TransColumnId));
      ok = !m_FailPosition && positions.InsertPosition(*position);
    }
  }
  if (!ok) {
    // A failure in any step ends the transaction with 2, where success ends it with 1 and returns
    // whether that worked.
    db->EndTransaction(2);
    return false;
  }
  return db->EndTransaction(1);
}

// Runs the checks from cheap to costly: zero amounts, the page's own validation, the risk page,
// the currency pair, and trades made by corporate actions. False means that nothing was stored and
// the sheet stays open. A successful save closes the page unless "keep open" is ticked in mode 0.
bool Sheet::OnOK() {
  if (!m_OkEnabled) return false;
  const int act = m_Basic.GetAction();
  double total = 0, quantity = 0;
  ParsedText(Page::kTotalEdit, total);
  ParsedText(Page::kQuantityEdit, quantity);
  const auto refuse = [&](int id, const char* message) {
    ShowMessage(message, kWarning);
    m_Focus = id;
    return false;
  };
  // An action without a type lives by its total alone: quantity 0 with a total of 25 passes,
  // quantity 0 with total 0 is refused here. For other actions the next test demands a quantity
  // above 0.
  if (TransTypeOfAction(act) == 0 && total == 0) return refuse(Page::kTotalEdit, kZeroTotalMessage);
  if (quantity <= 0 && !(TransTypeOfAction(act) == 0 && total != 0))
    return refuse(Page::kQuantityEdit, kZeroQuantityMessage);

  TransRecord record;
  if (!m_Basic.BuildTransactionRecord(record)) return false;
  const int listChoice = m_Basic.GetListChoice();
  std::unique_ptr<HPerfRow> position;
  // A position is needed when a trade that does not close is watched or monitored, and always in
  // modes 10 and 11, which change an existing one.
  if ((TransPosOfAction(act) != 2 && listChoice != Page::kTransactionList) || InModes(m_Mode, {10, 11})) {
    // A loaded position keeps its risk figures; an opening trade under
    // monitoring or watched takes the second page's.
    position = std::make_unique<HPerfRow>(m_RiskRow);
    if (TransPosOfAction(act) != 2 && listChoice != Page::kTransactionList) {
      PrepareRiskPage();
      if (!m_Adv.FillPositionRecord(*position)) {
        m_Focus = m_Adv.TakeFocusRequest();
        return false;
      }
    }
    position->Set(HPerfRow::kPosType, StrToInt(record.Get(TransColumnType)) == 2 ? "2" : "1");
    position->Set(HPerfRow::kAcctId, record.Get(TransColumnAcctId));
    position->Set(HPerfRow::kSymName, record.Get(TransColumnSymName));
    // For a new trade the key is still empty at this point; StoreWhole puts in the real id after
    // the insert. A watched position gets the state "0" and no trade id.
    if (listChoice == Page::kRiskMonitored) {
      position->Set(HPerfRow::kPosOcm, "1");
      position->Set(HPerfRow::kTransId, GetFirstKey());
    } else {
      position->Set(HPerfRow::kPosOcm, "0");
    }
    position->Set(HPerfRow::kPosDate, record.Get(TransColumnDtTrade));
    position->Set(HPerfRow::kPosEntryPrice, record.Get(TransColumnUnitPrice));
    position->Set(HPerfRow::kPosSize, record.Get(TransColumnQty));
    // Fields left blank get a number, so that each of them is stored as one. Figures that were
    // loaded or filled in by the risk page are not touched.
    for (int id : {HPerfRow::kPosEntryLoss, HPerfRow::kPosCurrStop, HPerfRow::kPosPriceGoal, HPerfRow::kPosPoints,
                   HPerfRow::kPosRiskChange, HPerfRow::kPosGoalChange, HPerfRow::kPosInitStop})
      if (position->Get(id).empty()) position->Set(id, "0");
    if (position->Get(HPerfRow::kPosMargin).empty()) position->Set(HPerfRow::kPosMargin, "100");
  }
  const bool modify = InModes(m_Mode, {1, 3, 5, 7});
  const std::string symbol = record.Get(TransColumnSymName);
  // A new trade in a foreign currency needs a conversion pair to the reporting currency. The user
  // may define it on the spot, but OK still returns false, so the trade has to be confirmed again
  // with the pair in place. Trades already stored are not asked about this.
  if (!modify && act != TransActionCash && !symbol.empty()) {
    std::string currency, report;
    if (!HSymbolCache::Instance()->HasPairSymbol(symbol, currency, report) && !currency.empty() &&
        currency != report) {
      const int answer = ShowMessage("This transaction is not possible until a Currency Conversion (" + currency + "/" +
                                         report + ") is defined\nusing Edit -> Symbol(s) - Add Modify....",
                                     platform::kMbOkCancel | platform::kMbIconWarning);
      if (answer == kAnswerOk) {
        CAddSecurityDlg dialog;
        dialog.DoModalForCurrencyPair(currency, report);
        m_Basic.OnInitDialog();
      }
      return false;
    }
  }
  if (m_Mode == 14) return false;
  // A lot a corporate action made keeps its date, quantity, price, action
  // and symbol: the action would make them again.
  if (modify && listChoice != Page::kWatchList) {
    // The check needs the id of the stored trade, which is put into a copy so that the record to
    // be saved stays as it was built.
    TransRecord changed(record);
    changed.Set(TransColumnId, m_TransKey);
    if (const unsigned refusal = MadeLotChangeMessage(changed)) {
      ShowTransEditRefusal(m_TransKey, refusal);
      return false;
    }
  }
  // Comes after the last check, so a kept trade has passed the same tests as a stored one. The
  // page ends with OK although nothing has been written yet; SaveKept does that later.
  if (m_Deferred) {
    m_KeptTrade = std::make_unique<TransRecord>(record);
    m_KeptPosition = std::move(position);
    m_KeptModify = modify;
    m_Saved = true;
    EndPage(kAnswerOk);
    return true;
  }
  // The change and the corporate actions applied again over it land
  // together: a refused re-apply leaves nothing stored, and the sheet stays
  // open with what the user typed.
  bool writeFailed = false;
  // The flag tells the two kinds of failure apart: a message is shown here only if the write
  // itself failed.
  if (!StoreChangeWithReapply([&] { return StoreWhole(record, position.get(), modify); }, &writeFailed)) {
    if (writeFailed) {
      const Database* db = Database::Instance();
      ShowMessage(db && db->LastErrorIsOutOfMemory() ? kSaveOutOfMemoryMessage : kSaveFailedMessage,
                  platform::kMbOk | platform::kMbIconError);
    }
    return false;
  }
  // Only a newly inserted trade has an id to report; a watch-list entry creates none.
  if (!modify && listChoice != Page::kWatchList) m_SavedId = StrToInt(record.Get(TransColumnId));
  m_Saved = true;

  // What follows the commit: the account and the symbols are marked changed,
  // the symbols regrouped and every screen refreshed.
  if (HSelectionManager* selection = HSelectionManager::Instance())
    selection->MarkAccountChanged(StrToInt(record.Get(TransColumnAcctId)));
  std::set<std::string> changed = {symbol};
  // If the user changed the trade's symbol, the old one lost a trade and has to be regrouped as
  // well.
  if (modify && !m_StartSymbol.empty() && m_StartSymbol != symbol) changed.insert(m_StartSymbol);
  const char* stored = modify                             ? "The transaction was changed."
                       : listChoice == Page::kWatchList ? "The position was added to the watch list."
                                                        : "The transaction was added.";
  FollowStoredSymbols(stored, changed);

  if (m_Mode == 0 && m_Basic.IsChecked(Page::kKeepOpenCheck)) {
    ClearForNext();
    return true;
  }
  EndPage(kAnswerOk);
  return true;
}

// Stores what a deferred OK kept and returns the trade's id, or an empty text when nothing is kept
// or the store failed. With keep true the records stay, so the call can be repeated. StoreWhole
// reads the mode, the keys and the list choice again, so the sheet must not be set up anew between
// OK and this call.
std::string Sheet::SaveKept(bool keep) {
  if (!m_KeptTrade) return "";
  // The store writes the new id into what it stores: a kept trade stays as
  // OK kept it.
  TransRecord trade(*m_KeptTrade);
  std::unique_ptr<HPerfRow> position = m_KeptPosition ? std::make_unique<HPerfRow>(*m_KeptPosition) : nullptr;
  if (!StoreWhole(trade, position.get(), m_KeptModify)) return "";
  const std::string id = trade.Get(TransColumnId);
  if (!m_KeptModify) m_SavedId = StrToInt(id);
  std::set<std::string> changed = {trade.Get(TransColumnSymName)};
  NotifyStoredChange(changed);
  if (!keep) {
    m_KeptTrade.reset();
    m_KeptPosition.reset();
  }
  return id;
}

// For callers that collect the trade first and store it later. Mode 0 is turned into 8, so the
// sheet shows the row given through Load and not an empty add. Both calls must come before
// OnInitDialog.
void Sheet::Prepare(int mode, const std::string& text) {
  SetMode(mode == 0 ? 8 : mode, text);
  SetDeferredSave(true);
}

void Sheet::Load(const TransRecord& trade, const TransRecord&) { SetTransactionRow(&trade); }

// Gets the sheet ready for another add after a save. Account, action, symbol and dates stay, so
// that similar trades are quick to enter; amounts, note and ids are cleared. An action without a
// type gets its neutral 0 and 1.00 back instead of blanks, since those fields are locked for the
// user.
void Sheet::ClearForNext() {
  const bool untyped = TransTypeOfAction(m_Basic.GetAction()) == 0;
  m_Basic.SetText(Page::kQuantityEdit, untyped ? "0" : "");
  m_Basic.SetText(Page::kPriceEdit, untyped ? "1.00" : "");
  m_Basic.SetValue(Page::kQuantity, 0);
  m_Basic.SetValue(Page::kPrice, untyped ? 1 : 0);
  m_Details["Current Position Size"] = "";
  m_Details["Broker's Transaction ID"] = "";
  m_Basic.SetText(Page::kNoteEdit, "");
  m_Basic.SetText(Page::kTotalEdit, "");
  m_Basic.SetValue(Page::kTotal, 0);
  for (int id : {Page::kCommissionEdit, Page::kExAssAdjEdit, Page::kBasisAdjEdit, Page::kMiscEdit, Page::kSecEdit,
                 Page::kFedTaxEdit})
    m_Basic.SetText(id, "0.00");
  m_Details["Exercise/Assign Adj."] = "0.00";
  // With the total now empty, this disables OK until the next trade has been filled in.
  UpdateOkButton();
  m_TransKey = "N/A";
  m_Details["QM Transaction ID"] = "N/A";
  m_Focus = Page::kSymbolCombo;
}
