/*
 * Applies an exercise or assignment to an option by tying it to stock trades that are either
 * generated or picked from a filtered list. OnOK runs a stage through ApplyStage, which has the
 * trade completed in a sheet; StoreStage then saves and filters it in one transaction, and
 * RecordEvent passes it to the event processor. A bought put or a call sold to open takes two
 * stages, the delivered buy and then the sale, repeated while shares remain. Reloading the lists
 * recomputes the shared share counts, so counts needed later must be copied first.
 */
#include "screens/edit/CExerciseAssignExpire2Dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymboDAO.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/LotSharesOpen.h"
#include "screens/edit/StoredChangeFollowUp.h"

namespace {

using Dlg = CExerciseAssignExpire2Dlg;

constexpr unsigned kWarning = platform::kMbOk | platform::kMbIconWarning;
const std::string kEmpty;

// The option rows (the client's trades with their ungrouped quantity).
enum { kOptId = 0, kOptDate = 1, kOptAction = 2, kOptSymbol = 3, kOptStrike = 4, kOptPrice = 5, kOptQty = 6,
       kOptTotal = 7, kOptAcct = 14, kOptOpen = 15 };
// The eligible stock trades.
enum { kElId = 0, kElDate = 1, kElAction = 2, kElSymbol = 3, kElPrice = 4, kElOpen = 5, kElQty = 6, kElAdj = 8 };

// A row shorter than expected gives the shared empty string, so a missing column reads as blank
// instead of indexing past the end. The result is a reference into the row and lasts only as long
// as the row does.
const std::string& Cell(const HRow& row, size_t column) { return column < row.size() ? row[column] : kEmpty; }
double Number(const HRow& row, size_t column) { return StrToDouble(Cell(row, column)); }
PackedTime Packed(const HRow& row, size_t column) { return HDateTime(Trim(Cell(row, column))).GetValue(); }
std::string Six(double value) { return FormatNumber(value, false, 6, true); }

PackedTime AtTime(PackedTime value, int hour, int minute, int second) {
  const HDateTime d(value);
  return HDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), hour, minute, second).GetValue();
}
PackedTime AtFifteen(PackedTime value) { return AtTime(value, 15, 0, 0); }
// The first and the last moment of the value's day: the date range of the
// eligible trades is whole days, so that a trade of the event's day is
// offered at any time of day (a statement's trades stand at midnight).
PackedTime DayStart(PackedTime value) { return AtTime(value, 0, 0, 0); }
PackedTime DayEnd(PackedTime value) { return AtTime(value, 23, 59, 59); }

const char* const kBuyLine = "\tOnly show Buy Transactions in the same account as the selected option";
const char* const kOpeningRangeLine =
    "\n\tOnly show Transactions that are in the date range of Opening Event and Expiration Event";
const char* const kStrikeLine = "\n\tOnly show Transactions where the Price = Strike Price of Option";
const char* const kSaleLine = "\tOnly show Sale Transactions in the same account as the selected option";
const char* const kEventRangeLine =
    "\n\tOnly show Transactions that are in the date range of Event Date and Expiration Date";
const char* const kCoveredBuyText = "Choose \xE2\x80\x93 Select a Buy from the list of Eligible transactions.";
const char* const kBuyGroupText = "Eligible Stock Transactions \xE2\x80\x93 Show Buys.";

}  // namespace

const char* const Dlg::kFilterMessage =
    "Transaction does not satisfy the filters. \nPlease Review the Date/Time and Price while Adding the Transaction.";
const char* const Dlg::kLessThanOneContractMessage =
    "Selected Quantities will result an event on less than 1 contract.\nOperation on less than one contract is not "
    "allowed.";
// ChangeCoveringTrade fills the four %d with the selected sale shares, their contracts, the buy
// shares and the selected shares again, all cast to int. Wording and argument order must change
// together.
const char* const Dlg::kCoverQuantityFormat =
    "The Assigned quantity of %d (%d Contracts) is smaller than the selected Covering quantity of %d.  QM will "
    "change this into a Cover quantity of %d to complete this transaction.  Use this process again for any "
    "remainder Contracts.";
const char* const Dlg::kUnfinishedBuyNotStoredFormat =
    "The %s on %s was not finished: the Buy of %s %s @ %s generated for it was not stored.";
// StoreStage supplies seven strings in this order: event name, event date, sale ID, then the buy's
// quantity, symbol, price and ID.
const char* const Dlg::kSaleAloneFormat =
    "The %s on %s was recorded for the Sale alone (Trans. ID. %s): it could not be linked to the Buy of %s %s @ %s "
    "generated for it, which was stored beside it as a trade of its own (Trans. ID. %s).";

CExerciseAssignExpire2Dlg::CExerciseAssignExpire2Dlg() = default;
CExerciseAssignExpire2Dlg::~CExerciseAssignExpire2Dlg() = default;

void CExerciseAssignExpire2Dlg::SetOptionId(const std::string& id) {
  m_OptionId = Trim(id);
  m_IdSet = true;
}

// Must run before DoModal, since the loads use these values. The event date is moved to 15:00 of
// its day, or of today when no date is given, and a generated trade is proposed with that same
// moment.
void CExerciseAssignExpire2Dlg::Init(const std::string& optionTradeId, const PackedTime* eventDate, int contracts,
                                     const std::string& underlying, int optionAction, int actionPosition,
                                     const PackedTime* allowedEnd) {
  SetOptionId(optionTradeId);
  m_EventDate = AtFifteen(eventDate ? *eventDate : GetNowValue());
  m_Contracts = contracts;
  m_Underlying = underlying;
  m_OptionAction = optionAction;
  m_ActionPosition = actionPosition;
  m_AllowedEnd = allowedEnd ? *allowedEnd : 0;
}

// The inner block bounds the hold: it ends before DataChanged runs, so follow-ups asked for by the
// stages are released first. DropUnstoredBuy stays inside the block because it needs the state
// left by the page.
int CExerciseAssignExpire2Dlg::DoModal() {
  ResetEnd();
  int answer = kAnswerCancel;
  {
    // The follow-ups the stages ask for wait until the dialog has closed.
    ChangeFollowUpHold hold;
    OnInitDialog();
    answer = RunPage();
    // However the dialog ended, a generated delivered buy without its event
    // was never stored: the user is told.
    DropUnstoredBuy();
  }
  DataChanged();
  return answer;
}

const std::map<int, std::string>& CExerciseAssignExpire2Dlg::ToolTips() {
  static const std::map<int, std::string> tips = {
      {kNakedRadio,
       "Select this if you want QM to generate a new transaction of underlying for selected event."},
      {kCoveredRadio,
       "Select this if you want QM to associate an existing transaction of underlying for selected event."},
      {kOptionList, "This list shows Option Transaction on which the event will be applied."},
      {kEligibleList,
       "This list shows Available transactions of underlying security that can be associated with the event\nOnly "
       "Transactions satisfying the above mentioned rules can appear in this list."},
      {kOkButton, "Click to continue with the event."},
      {kCloseButton, "Click to close the dialog without any operation."},
  };
  return tips;
}

// These are the two cases in which the event sells the underlying: exercising a bought put, or
// being assigned on a sold call. The shares delivered have to be designated as a buy before the
// sale can be recorded against them.
bool CExerciseAssignExpire2Dlg::IsTwoStage() const {
  return m_OptionAction == TransActionBuyPut || m_OptionAction == TransActionSaleCallToOpen;
}

const std::string& CExerciseAssignExpire2Dlg::Text(int id) const {
  const auto it = m_Texts.find(id);
  return it == m_Texts.end() ? kEmpty : it->second;
}

// A control that was never switched on or off has no entry and counts as enabled, so only the
// exceptions need to be set.
bool CExerciseAssignExpire2Dlg::IsEnabled(int id) const {
  const auto it = m_Enabled.find(id);
  return it == m_Enabled.end() ? true : it->second;
}

// ---------------------------------------------------------------- stages

void CExerciseAssignExpire2Dlg::ShowEventLabel(PackedTime date) {
  const bool assign = m_OptionAction == TransActionSaleCallToOpen || m_OptionAction == TransActionSalePutToOpen;
  m_Texts[kEventLabel] = std::string(assign ? "Assign" : "Exercise") + " on " + DateToText(date);
}

void CExerciseAssignExpire2Dlg::ShowSelected(double shares) {
  m_Texts[kSelectedLabel] = Six(shares) + " Shares Selected.";
}

// The first pass also disables OK and the option list and sets the event label. Later passes
// follow a finished sale stage and change only texts and labels; OnOK calls OnNaked afterwards to
// set the buttons. The strike line is left out for two-stage events because LoadEligibleTrades
// does not hold their buys to the strike price.
void CExerciseAssignExpire2Dlg::SetupBuyStage(bool firstPass) {
  m_Texts[kSaleLabel] = "Sale";
  m_Texts[kBuyLabel] = "Buy";
  m_Texts[kCoveredRadio] = kCoveredBuyText;
  m_Texts[kEligibleGroup] = kBuyGroupText;
  m_Shown[kBuyLabel] = true;
  m_Shown[kSaleLabel] = false;
  if (firstPass) {
    m_Enabled[kOkButton] = false;
    m_Enabled[kOptionList] = false;
    ShowEventLabel(m_EventDate);
    m_Caption = "Exercise/Assign/Expire Options - Part 2 (Designate & Associate the Stock Buys Event)";
    m_Texts[kNakedRadio] = "Generate \xE2\x80\x93 QM will Add a new Buy Event with the correct Strike Price if applicable.";
    m_Texts[kFilterText] = std::string(kBuyLine) + kOpeningRangeLine + (IsTwoStage() ? "" : kStrikeLine);
  } else {
    m_Caption = "Exercise/Assign/Expire Options - Part 2 (Designate & Associate the Stock Buy Event)";
    m_Texts[kNakedRadio] = "Generate \xE2\x80\x93 QM will Add a new Buy Event with the correct Strike Price.";
    m_Texts[kFilterText] = std::string(kBuyLine) + kOpeningRangeLine;
  }
}

// Changes texts and labels only. OnOK has by then set m_SaleStage and reloaded the lists, which is
// what makes the list show sales.
void CExerciseAssignExpire2Dlg::SetupSaleStage() {
  m_Caption = "Exercise/Assign/Expire Options - Part 2 (Designate & Associate the Stock Sale Event)";
  m_Texts[kNakedRadio] = "Generate \xE2\x80\x93 QM will Add a new Sale Event with the correct Strike Price if applicable.";
  m_Texts[kCoveredRadio] = "Choose \xE2\x80\x93 Select a Sale from the list of Eligible transactions.";
  m_Texts[kEligibleGroup] = "Eligible Stock Transactions \xE2\x80\x93 Show Sales.";
  m_Texts[kFilterText] = std::string(kSaleLine) + kEventRangeLine + kStrikeLine;
  m_Shown[kBuyLabel] = false;
  m_Shown[kSaleLabel] = true;
}

namespace {
// Brings the grouping up to date before the lots are measured against it
// (what each lot has open on the event date). Not while a stage is being
// stored: the grouping then already holds what the stage changed, and the
// trades the stage wrote are not committed yet.
void RegroupBeforeMeasuring() {
  Database* db = Database::Instance();
  if (db && db->InTransaction()) return;
  if (HGroupManager* manager = GetGroupManager()) manager->RegroupIfDirty();
}
}  // namespace

// The load order matters: LoadOptionRow takes the contract size from the symbols, and
// LoadEligibleTrades filters by the account, strike and option date that LoadOptionRow sets. The
// counts are taken once more at the end because they depend on m_Naked, which is set only after
// the loads.
void CExerciseAssignExpire2Dlg::OnInitDialog() {
  SetupBuyStage(true);
  RegroupBeforeMeasuring();
  LoadSymbols();
  LoadOptionRow();
  LoadEligibleTrades();
  NotifyAllPages();
  m_Naked = true;
  m_Enabled[kEligibleList] = false;
  if (m_OptionRow >= 0) UpdateShareCounts();
}

void CExerciseAssignExpire2Dlg::OnWindowShown() {
  if (m_IdSet && !m_OptionRows.empty()) OnOptionRowChanged(0);
}

// ---------------------------------------------------------------- lists

void CExerciseAssignExpire2Dlg::LoadSymbols() {
  m_Symbols.clear();
  m_SymbolRows.clear();
  HSymboDAO symbols;
  if (!symbols.GetClientSymbols(m_Symbols)) m_Symbols.clear();
  // Maps a symbol name to its row so that LoadOptionRow can find the contract size. Should a name
  // occur twice, the later row wins.
  for (int i = 0; i < static_cast<int>(m_Symbols.size()); ++i)
    if (!Cell(m_Symbols[i], 0).empty()) m_SymbolRows[m_Symbols[i][0]] = i;
}

void CExerciseAssignExpire2Dlg::LoadOptionRow() {
  m_OptionSet.clear();
  m_OptionRows.clear();
  HTransDAO store;
  if (!store.GetUngroupedLots(m_OptionSet)) {
    m_OptionSet.clear();
    return;
  }
  for (HRow& row : m_OptionSet) {
    // Rows too short to hold the open quantity, the highest column read below, are skipped; the
    // first full row with the wanted ID ends the search.
    if (row.size() <= kOptOpen || Trim(row[kOptId]) != m_OptionId) continue;
    m_TotalContracts = Number(row, kOptQty);
    char text[96];
    // Shows open against total contracts without decimals: 3 open out of 5 reads "3 of 5".
    std::snprintf(text, sizeof text, "%0.f of %0.f", Number(row, kOptOpen), m_TotalContracts);
    m_OptionRows.push_back({m_OptionId, DateToText(Packed(row, kOptDate)), row[kOptAction], row[kOptSymbol],
                            Six(Number(row, kOptStrike)), Six(Number(row, kOptPrice)), text});
    m_AccountId = Trim(row[kOptAcct]);
    m_OptionTotal = Number(row, kOptTotal);
    m_Strike = Number(row, kOptStrike);
    m_OptionDate = Packed(row, kOptDate);
    const auto found = m_SymbolRows.find(row[kOptSymbol]);
    // Column 5 of the symbol row is the contract size. An unknown symbol or a size of zero or less
    // becomes 1, which keeps the later divisions by m_ContractSize defined.
    m_ContractSize = found != m_SymbolRows.end() ? Number(m_Symbols[found->second], 5) : 1.0;
    if (m_ContractSize <= 0) m_ContractSize = 1.0;
    break;
  }
  // Selecting the row recounts the shares while the eligible list still holds its previous
  // content. Callers therefore clear m_EligibleRow beforehand, so that the count does not rest on
  // a row about to be replaced.
  if (!m_OptionRows.empty()) OnOptionRowChanged(0);
}

void CExerciseAssignExpire2Dlg::LoadEligibleTrades() {
  m_Eligible.clear();
  m_EligibleRows.clear();
  m_EligibleIndex.clear();
  m_Available.clear();
  HTransDAO store;
  DBQueryResult consumedRows;
  if (!store.GetEventGeneratedQuantities(consumedRows, m_Underlying)) return;
  std::map<std::string, double> consumed;
  // One trade may have served several events, so its quantities are summed. A lot with 300 open of
  // which events used 100 and 50 has 150 left to offer.
  for (const HRow& row : consumedRows) consumed[Trim(Cell(row, 0))] += Number(row, 1);
  if (!store.GetEventLots(m_Eligible, m_Underlying, m_SaleStage ? TransActionSale : TransActionBuy, m_AccountId)) {
    m_Eligible.clear();
    return;
  }
  // Closings before the event date: a packed value one below the day's start
  // lies at or after every earlier moment.
  const HDateTime eventDay(m_EventDate);
  const PackedTime dayBefore =
      HDateTime(eventDay.GetYear(), eventDay.GetMonth(), eventDay.GetDay(), 0, 0, 0).GetValue() - 1;
  for (int i = 0; i < static_cast<int>(m_Eligible.size()); ++i) {
    const HRow& row = m_Eligible[i];
    if (row.size() <= kElAdj) continue;
    const std::string id = Trim(row[kElId]);
    const auto used = consumed.find(id);
    double available = Number(row, kElOpen) - (used != consumed.end() ? used->second : 0.0);
    if (available <= 0) continue;
    const PackedTime date = Packed(row, kElDate);
    // A held lot offers only the shares still open on the event date: shares
    // sold before that day belong to a sale already matched (as Journal Out
    // counts them). A sale on the day itself may be the one that delivers.
    if (!m_SaleStage) available = std::min(available, LotSharesOpenAfter(id, Number(row, kElQty), dayBefore));
    if (available <= 0) continue;
    // True for a trade at the strike price, dated from the option's own trade up to the end of the
    // last allowed day. The tolerance absorbs floating-point noise in prices read from text: with
    // a strike of 50, a trade at 50.000000 passes and one at 49.99 does not.
    const bool p = std::fabs(Number(row, kElPrice) - m_Strike) < 1e-7 && date >= m_OptionDate &&
                   date <= DayEnd(m_AllowedEnd);
    // Three rules apply. A sale must meet the price and date test and also not precede the event's
    // day; the buy of a two-stage event may be a lot bought at another price or before the option;
    // the buy of a one-stage event must meet the price and date test.
    bool listed;
    if (m_SaleStage)
      listed = p && date >= DayStart(m_EventDate);
    else
      listed = IsTwoStage() || p;
    if (!listed) continue;
    char text[96];
    std::snprintf(text, sizeof text, "%0.f of %s", available, Six(Number(row, kElQty)).c_str());
    // m_EligibleRows, m_EligibleIndex and m_Available are filled together and share the list row
    // as index. m_EligibleIndex leads back to the full row in m_Eligible, which also contains the
    // trades the filters left out.
    m_EligibleRows.push_back({id, DateToText(date), row[kElAction], row[kElSymbol], Six(Number(row, kElPrice)), text});
    m_EligibleIndex.push_back(i);
    m_Available.push_back(available);
  }
}

// The pointer leads into m_Eligible and is invalid after the next LoadEligibleTrades. Callers copy
// the trade ID out before storing a stage, because storing reloads the list.
const HRow* CExerciseAssignExpire2Dlg::EligibleRow(int row) const {
  if (row < 0 || row >= static_cast<int>(m_EligibleIndex.size())) return nullptr;
  return &m_Eligible[m_EligibleIndex[row]];
}

std::string CExerciseAssignExpire2Dlg::EligibleTradeId(int row) const {
  const HRow* r = EligibleRow(row);
  return r ? Trim(Cell(*r, kElId)) : std::string();
}

// The -1 matters to StoreStage: a trade just saved but absent from the list is one that fails the
// filters.
int CExerciseAssignExpire2Dlg::FindEligibleRow(const std::string& tradeId) const {
  for (int i = 0; i < static_cast<int>(m_EligibleRows.size()); ++i)
    if (EligibleTradeId(i) == tradeId) return i;
  return -1;
}

// ---------------------------------------------------------------- counters

void CExerciseAssignExpire2Dlg::UpdateShareCounts() {
  if (m_OptionRow < 0) return;
  const double s = m_ContractSize;
  // The sale stage has to match exactly the shares designated in the buy stage. Otherwise the need
  // is what earlier passes left over: 3 contracts of 100 with 100 shares handled leave 100 * 3 -
  // 100 = 200.
  m_Needed = m_SaleStage ? m_BuyShares : s * m_Contracts - m_Handled;
  m_Selected = m_Naked ? m_Needed : 0;
  m_Texts[kNeededLabel] = Six(m_Needed) + " Shares are needed to finish this event.";
  if (const HRow* row = EligibleRow(m_EligibleRow)) {
    const double available = m_Available[m_EligibleRow];
    m_Selected = available / s < m_Contracts ? available : m_Needed;
    ShowSelected(m_Selected);
    m_Adjustment = Number(*row, kElAdj);
  } else if (m_Naked) {
    ShowSelected(m_Needed);
  } else {
    m_Texts[kSelectedLabel] = "0 Shares Selected.";
  }
}

// Splits the option's total amount in proportion to the contracts covered. With a total of 600 for
// 3 contracts of 100, 200 shares are 2 contracts and take 600 * 2 / 3 = 400. The sign is reversed
// for puts, so the same figures give -400 there.
double CExerciseAssignExpire2Dlg::PremiumShare(double shares) const {
  if (m_ContractSize == 0 || m_TotalContracts == 0) return 0;
  const double share = m_OptionTotal * (shares / m_ContractSize) / m_TotalContracts;
  return m_OptionAction == TransActionBuyPut || m_OptionAction == TransActionSalePutToOpen ? -share : share;
}

// ---------------------------------------------------------------- selections

void CExerciseAssignExpire2Dlg::OnOptionRowChanged(int row) {
  if (row < 0 || row >= static_cast<int>(m_OptionRows.size())) {
    m_OptionRow = -1;
    m_Enabled[kOkButton] = false;
    return;
  }
  m_OptionRow = row;
  m_Enabled[kOptionList] = false;
  UpdateShareCounts();
  m_Enabled[kOkButton] = m_EligibleRow >= 0 || m_Naked;
}

void CExerciseAssignExpire2Dlg::OnEligibleRowChanged(int row) {
  const HRow* r = EligibleRow(row);
  if (!r) {
    m_EligibleRow = -1;
    m_Enabled[kOkButton] = false;
    if (!m_Naked) {
      ShowEventLabel(m_EventDate);
      m_Texts[kSelectedLabel] = "0 Shares Selected.";
    }
    return;
  }
  // Must be set before UpdateShareCounts, which reads the selected row to work out m_Selected and
  // to pick up the adjustment the trade already has.
  m_EligibleRow = row;
  m_Touched = true;
  UpdateShareCounts();
  m_Enabled[kOkButton] = m_OptionRow >= 0;
  // Outside the buy stage of a two-stage event the label shows the trade's own date, because
  // StoreStage makes that date the event date.
  ShowEventLabel(IsTwoStageBuy() ? m_EventDate : Packed(*r, kElDate));
}

void CExerciseAssignExpire2Dlg::OnNaked() {
  m_Naked = true;
  m_Enabled[kEligibleList] = false;
  m_EligibleRow = -1;
  // Relies on m_Needed from the last UpdateShareCounts, so a change of stage has to reload the
  // lists before it calls this.
  m_Selected = m_Needed;
  ShowSelected(m_Selected);
  ShowEventLabel(m_EventDate);
  m_Enabled[kOkButton] = true;
}

void CExerciseAssignExpire2Dlg::OnCovered() {
  m_Naked = false;
  m_Enabled[kEligibleList] = true;
  m_Enabled[kOkButton] = false;
  m_Selected = 0;
  m_Texts[kSelectedLabel] = "0 Shares Selected.";
}

void CExerciseAssignExpire2Dlg::ResetSelection() {
  m_OptionRow = -1;
  m_EligibleRow = -1;
  m_Touched = false;
}

void CExerciseAssignExpire2Dlg::ReloadAll() {
  // After a stored stage: a regroup or refresh that fails leaves the stage
  // stored, is told, and the grouping is rebuilt on its next use.
  const bool regrouped = FollowStoredChange("", [] { RegroupBeforeMeasuring(); });
  LoadSymbols();
  LoadOptionRow();
  LoadEligibleTrades();
  if (regrouped) FollowStoredRefresh("");
}

// ---------------------------------------------------------------- the stage

bool CExerciseAssignExpire2Dlg::GenerateTrade() {
  // The test is on contracts, not shares: with a size of 100, 50 shares give 0.5 and are refused,
  // while 150 give 1.5 and pass.
  if (m_Selected / m_ContractSize < 1) {
    ShowMessage(kLessThanOneContractMessage, kWarning);
    return false;
  }
  TransRecord row;
  row.Set(TransColumnSymName, m_Underlying);
  row.Set(TransColumnAcctId, m_AccountId);
  row.Set(TransColumnDtTrade, UIntToStr(static_cast<std::uint64_t>(m_EventDate)));
  row.Set(TransColumnPos, std::to_string(m_SaleStage ? TransPosClose : TransPosOpen));
  row.Set(TransColumnAction, std::to_string(m_SaleStage ? TransActionSale : TransActionBuy));
  row.Set(TransColumnQty, Six(m_Selected));
  row.Set(TransColumnFx, "1.0");
  // The delivered buy of a two-stage event gets no premium; the sale stored in the second stage
  // carries it. In a one-stage event the buy carries it itself.
  if (!IsTwoStageBuy()) row.Set(TransColumnExAssAdj, Six(PremiumShare(m_Selected)));
  row.Set(TransColumnUnitPrice, Six(m_Strike));
  auto sheet = std::make_unique<CAddTransPropDlg>();
  sheet->SetMode(6);
  sheet->SetTransactionRow(&row);
  // Price and date are locked where the filters demand the strike price and a date in range. The
  // delivered buy of a two-stage event may have been bought at another price, so there they stay
  // open.
  sheet->lockPriceAndDate = !IsTwoStageBuy();
  sheet->SetDeferredSave(true);
  if (sheet->DoModal() != kAnswerOk) return false;
  const bool delivered = IsTwoStageBuy();
  // On failure the sheet is destroyed with its unique_ptr, so a buy that was refused cannot be
  // left waiting in m_BuySheet.
  if (!StoreStage(*sheet, true, "")) return false;
  // The delivered buy waits in its sheet for the sale stage's event.
  if (delivered) m_BuySheet = std::move(sheet);
  return true;
}

bool CExerciseAssignExpire2Dlg::ChangeCoveringTrade() {
  const HRow* chosen = EligibleRow(m_EligibleRow);
  if (!chosen) return false;
  const std::string rowId = Trim(Cell(*chosen, kElId));
  // A sale smaller than the designated buy is accepted only by cutting the cover down to it. With
  // 300 shares designated, a sale of 200 and a size of 100, the user is asked about 200 shares (2
  // contracts) against 300, and OK lowers m_BuyShares to 200. ApplyStage puts the 300 back if the
  // stage fails afterwards.
  if (m_SaleStage && m_Selected < m_BuyShares) {
    char text[1024];
    std::snprintf(text, sizeof text, kCoverQuantityFormat, static_cast<int>(m_Selected),
                  static_cast<int>(m_Selected / m_ContractSize), static_cast<int>(m_BuyShares),
                  static_cast<int>(m_Selected));
    if (ShowMessage(text, platform::kMbOkCancel | platform::kMbIconWarning) != platform::kIdOk) return false;
    m_BuyShares = m_Selected;
  }
  if (m_Selected / m_ContractSize < 1) {
    ShowMessage(kLessThanOneContractMessage, kWarning);
    return false;
  }
  CAddTransPropDlg sheet;
  sheet.SetMode(7, rowId);
  // The premium share is added to the adjustment the trade already has, so an earlier one is kept:
  // 25 stored plus a share of 400 gives 425. The delivered buy keeps its adjustment unchanged.
  sheet.SetExerciseAssignAdjustment(IsTwoStageBuy() ? m_Adjustment : m_Adjustment + PremiumShare(m_Selected));
  sheet.SetDeferredSave(true);
  if (sheet.DoModal() != kAnswerOk) return false;
  return StoreStage(sheet, false, rowId);
}

// Saves the sheet's trade, looks it up in the freshly filtered list and records the event, all in
// one transaction, so that trade and event are kept or dropped together. It ends in one of three
// ways: a checked buy rolled back but left waiting, a failure rolled back with the lists reloaded,
// or a commit.
bool CExerciseAssignExpire2Dlg::StoreStage(CAddTransPropDlg& sheet, bool generated, const std::string& coveringId) {
  Database* db = Database::Instance();
  if (!db || !db->BeginTransaction()) return false;
  // The delivered buy generated in the buy stage is only checked against the
  // filters here: stored, found and taken back with the transaction. The
  // sheet keeps it for the sale stage, which stores it with its event.
  const bool checkOnly = IsTwoStageBuy() && generated;
  bool filtered = false, stored = false;
  // RecordEvent changes m_Handled and m_DeliveredBuy before the transaction has ended. The copies
  // let a rollback or a failed commit undo those changes in memory too.
  const double handledBefore = m_Handled;
  std::string rowId;
  const std::string deliveredBefore = m_DeliveredBuy;
  {
    // The sale stage stores the waiting delivered buy first, in the same
    // transaction as the sale and the event.
    bool buyStored = true;
    if (m_SaleStage && m_BuySheet) {
      // This buy may be stored more than once: if the sale stage fails, m_BuySheet stays waiting
      // and the next OK stores it again under a new ID, which is why m_DeliveredBuy is taken
      // afresh here.
      const std::string buyId = Trim(m_BuySheet->SaveKept(true));
      buyStored = !buyId.empty();
      if (buyStored) m_DeliveredBuy = buyId;
    }
    if (buyStored) rowId = Trim(sheet.SaveKept(checkOnly));
    // An edited trade is looked up under the ID the user picked; the result of the save only tells
    // whether it succeeded.
    if (!generated && !rowId.empty()) rowId = coveringId;
    if (!rowId.empty()) {
      // The eligible trades as they are now, inside the transaction.
      m_EligibleRow = -1;
      LoadEligibleTrades();
      const int row = FindEligibleRow(rowId);
      if (row < 0) {
        filtered = true;
      } else {
        // Selecting the row again recounts m_Selected from the trade as it was saved, since its
        // quantity may have been changed in the sheet. RecordEvent uses that count.
        OnEligibleRowChanged(row);
        const HRow& listed = *EligibleRow(row);
        const PackedTime tradeDate = Packed(listed, kElDate);
        // The event takes the date of its stock trade, except when the delivered buy is no later
        // than the option's own trade. Shares bought in January for an option traded in March and
        // exercised in June leave the event in June.
        if (!(IsTwoStageBuy() && tradeDate <= m_OptionDate)) m_EventDate = tradeDate;
        m_StageMade = generated;
        // The rollback below removes this buy from the database, so its quantity, price and date
        // are copied now for the messages of StoreStage and DropUnstoredBuy.
        if (checkOnly) {
          m_UnfinishedBuyShares = Six(Number(listed, kElQty));
          m_UnfinishedBuyPrice = FormatNumber(Number(listed, kElPrice), true, 6, true);
          m_UnfinishedBuyDate = tradeDate;
        }
        stored = RecordEvent(rowId);
      }
    }
  }
  if (!stored || checkOnly) {
    // Here 2 takes the transaction back, while the 1 further down commits it. Messages follow only
    // after this call, so no transaction stays open while a box waits for the user.
    db->EndTransaction(2);
    m_Handled = handledBefore;
    m_DeliveredBuy = deliveredBefore;
    if (stored) {
      // The delivered buy passed the filters: it waits in its sheet.
      m_DeliveredBuy.clear();
      m_DeliveredBuyMade = true;
      return true;
    }
    ResetSelection();
    ReloadAll();
    if (filtered) ShowMessage(kFilterMessage, kWarning);
    else if (rowId.empty()) ShowMessage(CAddTransPropDlg::kSaveFailedMessage, platform::kMbOk | platform::kMbIconError);
    return false;
  }
  if (!db->EndTransaction(1)) {
    m_Handled = handledBefore;
    m_DeliveredBuy = deliveredBefore;
    // The pairs the event added to the grouping were not stored.
    if (HGroupManager* manager = GetGroupManager()) manager->LoadGroups();
    ResetSelection();
    ReloadAll();
    return false;
  }
  if (m_SaleStage && m_BuySheet) {
    // The generated delivered buy is stored with the event, or, where the
    // event could only be recorded for the sale alone, beside it.
    m_BuySheet.reset();
    if (!m_CoverRecorded) {
      char text[1024];
      std::snprintf(text, sizeof text, kSaleAloneFormat, EventName().c_str(), DateToText(m_EventDate).c_str(),
                    rowId.c_str(), m_UnfinishedBuyShares.c_str(), m_Underlying.c_str(), m_UnfinishedBuyPrice.c_str(),
                    m_DeliveredBuy.c_str());
      ShowMessage(text, kWarning);
    }
  }
  if (HSelectionManager* selection = HSelectionManager::Get()) selection->MarkAccountChanged(StrToInt(m_AccountId));
  return true;
}

// Assumes StoreStage's open transaction and the event date it has set. The buy stage of a
// two-stage event only remembers the buy. The sale stage first tries the event with that buy as
// cover, and if this is refused, goes on to record it for the sale alone; m_CoverRecorded tells
// StoreStage which of the two happened.
bool CExerciseAssignExpire2Dlg::RecordEvent(const std::string& rowId) {
  const double s = m_ContractSize;
  m_CoverRecorded = false;
  if (IsTwoStageBuy()) {
    m_DeliveredBuy = rowId;
    m_DeliveredBuyMade = m_StageMade;
    return true;
  }
  if (m_SaleStage) {
    HOptionEventProcessor processor;
    processor.SetStockTrade(m_BuyShares, rowId);
    processor.SetStockTradeMade(m_StageMade);
    processor.SetCoverLot(m_DeliveredBuy);
    processor.SetCoverLotMade(m_DeliveredBuyMade);
    if (processor.SetEvent(EventType(), HDateTime(m_EventDate), nullptr, m_OptionId, m_BuyShares / s, 0.0)) {
      m_StageShares = m_BuyShares;
      m_CoverRecorded = true;
      return true;
    }
  }
  // A fresh processor is used so that no cover lot from the refused attempt carries over.
  HOptionEventProcessor processor;
  processor.SetStockTrade(m_Selected, rowId);
  processor.SetStockTradeMade(m_StageMade);
  if (!processor.SetEvent(EventType(), HDateTime(m_EventDate), nullptr, m_OptionId, m_Selected / s, 0.0))
    return false;
  m_StageShares = m_Selected;
  // The sale stage is left out because OnOK adds m_StageShares itself once that stage is through;
  // adding here as well would count the shares twice.
  if (!m_SaleStage) m_Handled += m_Selected;
  return true;
}

bool CExerciseAssignExpire2Dlg::ApplyStage() {
  // StoreStage may move m_EventDate to the date of the stock trade. A failed or one-stage pass
  // gets the original date back, while a designated buy keeps the moved date for the sale stage
  // that follows.
  const PackedTime eventDate = m_EventDate;
  const double buyShares = m_BuyShares;
  m_StageShares = 0;
  const bool ok = m_Naked ? GenerateTrade() : ChangeCoveringTrade();
  if (!ok) {
    m_BuyShares = buyShares;
    if (m_Naked)
      OnNaked();
    else
      OnCovered();
    m_EventDate = eventDate;
    return false;
  }
  if (IsTwoStageBuy()) {
    // The delivered buy is designated; the lists show it as stored.
    const std::string buy = m_DeliveredBuy;
    const PackedTime kept = m_EventDate;
    ResetSelection();
    ReloadAll();
    // Reloading in the choosing mode sets m_Selected to 0. Selecting the designated lot again
    // restores the count, which OnOK then copies into m_BuyShares.
    OnEligibleRowChanged(FindEligibleRow(buy));
    m_EventDate = kept;
    return true;
  }
  ResetSelection();
  ReloadAll();
  m_EventDate = eventDate;
  if (!m_SaleStage && m_Needed <= 0) m_Selected = 0;
  return true;
}

void CExerciseAssignExpire2Dlg::OnOK() {
  if (!ApplyStage()) return;
  HSelectionManager* selection = HSelectionManager::Get();
  const auto markAccount = [&] {
    if (selection) selection->MarkAccountChanged(StrToInt(m_AccountId));
  };
  if (IsTwoStage() && !m_SaleStage) {
    // Both counts must be saved before the reload, because in the sale stage m_Needed becomes
    // m_BuyShares. m_SaleStage is also set first, so that the reload lists sales. For 3 contracts
    // of 100 and a lot of 100 shares, m_BuyShares is 100 and m_SaleNeeded 300.
    m_BuyShares = m_Selected;
    m_SaleNeeded = m_Needed;
    m_Selected = 0;
    m_SaleStage = true;
    ResetSelection();
    ReloadAll();
    markAccount();
    SetupSaleStage();
    OnNaked();
    return;
  }
  if (IsTwoStage()) {
    // The shares of the event just recorded (the reload recounted X).
    if (m_SaleNeeded - m_StageShares <= 0) {
      markAccount();
      EndPage(kAnswerOk);
      return;
    }
    m_Handled += m_StageShares;
    m_BuyShares = m_Selected = m_SaleNeeded = 0;
    m_SaleStage = false;
    ResetSelection();
    ReloadAll();
    markAccount();
    SetupBuyStage(false);
    OnNaked();
    return;
  }
  if (m_Needed - m_Selected == 0) {
    markAccount();
    m_Handled = 0;
    EndPage(kAnswerOk);
    return;
  }
  // A one-stage event with shares still open goes round again: the lists are rebuilt without the
  // shares just used, and OK is set anew because SetupBuyStage(true) turns it off.
  ResetSelection();
  ReloadAll();
  markAccount();
  SetupBuyStage(true);
  m_Enabled[kOkButton] = m_Naked || m_EligibleRow >= 0;
}

std::string CExerciseAssignExpire2Dlg::EventName() const {
  // This is the same test as in ShowEventLabel, so that messages and label name the event alike;
  // change both together.
  const bool assign = m_OptionAction == TransActionSaleCallToOpen || m_OptionAction == TransActionSalePutToOpen;
  return assign ? "Assign" : "Exercise";
}

void CExerciseAssignExpire2Dlg::DropUnstoredBuy() {
  // After a committed sale stage m_BuySheet is already empty and nothing is said. Otherwise the
  // user left between the two stages, and the message is built from the values StoreStage copied.
  if (!m_BuySheet) return;
  m_BuySheet.reset();
  char text[1024];
  std::snprintf(text, sizeof text, kUnfinishedBuyNotStoredFormat, EventName().c_str(),
                DateToText(m_UnfinishedBuyDate).c_str(), m_UnfinishedBuyShares.c_str(), m_Underlying.c_str(),
                m_UnfinishedBuyPrice.c_str());
  ShowMessage(text, platform::kMbOk | platform::kMbIconInformation);
}
