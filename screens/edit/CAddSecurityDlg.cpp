/*
 * Runs the model of a dialog that adds, edits, deletes and bulk-updates securities, with control
 * texts and states held in maps keyed by control id. DoModal reads the symbol and currency rows,
 * fills the lists and runs the page; the selection, type and typing handlers then rewrite texts
 * and refresh the control states. Saving goes from OnAddOrSave through AddOrModifySymbol, which
 * builds a record, to WriteSymbol, which stores it in a transaction and mirrors it into the rows
 * in memory. To open on a given symbol or pair, a Prepare call must come before DoModal.
 */
#include "screens/edit/CAddSecurityDlg.h"

#include "screens/edit/AmountText.h"
#include "screens/research/ResearchRules.h"

#include <algorithm>
#include <cctype>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/NumberText.h"
#include "core/TextConv.h"
#include "import/ImportFollowUp.h"
#include "import/prices/ServiceUrls.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HSymbolRecord.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "platform/Process.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "services/QmServices.h"
#include "screens/edit/StoredChangeFollowUp.h"

namespace {

using Dlg = CAddSecurityDlg;
using Rec = HSymbolRecord;

const unsigned int kWarning = platform::kMbOk | platform::kMbIconWarning;
const unsigned int kInformation = platform::kMbOk | platform::kMbIconInformation;

// The column of the transaction count after the 28 sym_table columns.
constexpr size_t kCountColumn = Rec::kFieldCount;
// The currency rows: name, full name, rate per dollar.
constexpr size_t kCurName = 0, kCurFullName = 1, kCurPerDollar = 2;

// Cell and Text return references to this string, so it must outlive their callers and cannot be a
// local or a temporary.
const std::string kEmpty;

// A range test: it relies on the option types being numbered in one run from SecurityTypeCall to
// SecurityTypePutIndexOption, so a type inserted between them would count as an option.
bool IsOption(int t) { return t >= SecurityTypeCall && t <= SecurityTypePutIndexOption; }
bool IsEquityOption(int t) { return t == SecurityTypeCall || t == SecurityTypePut; }
bool IsIndexOption(int t) { return t == SecurityTypeCallIndexOption || t == SecurityTypePutIndexOption; }
bool IsFuture(int t) { return t == SecurityTypeStockFuture || t == SecurityTypeNonStockFuture; }
bool IsForex(int t) { return t == SecurityTypeForCurContract; }
bool IsCash(int t) { return t == SecurityTypeCash; }
bool IsIndex(int t) { return t == SecurityTypeIndex; }

// A column beyond the end of a short row reads as empty, like an empty cell. The reference points
// into the row and must not be used once the rows are refilled.
const std::string& Cell(const HRow& row, size_t column) { return column < row.size() ? row[column] : kEmpty; }

// The text cut to the limit on a character boundary.
std::string CutText(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // The size check above keeps text[end] inside the string. With limit 4 and "abc" followed by a
  // two-byte character, byte 4 is a continuation byte, so end moves back to 3 and the result is
  // "abc".
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The security-master update's progress reaches the window of the worker that
// called the services library.
thread_local const platform::ProgressReport* t_UpdateReport = nullptr;

// The callback has no parameter for its report, so it finds it through the thread-local pointer
// that OnUpdateAll sets around the library call. Without a pointer, or with a value other than 0,
// the text is dropped.
bool SymbolUpdateProgress(std::string text, int value) {
  if (value == 0 && t_UpdateReport) t_UpdateReport->SetStatusText(text);
  return false;
}

}  // namespace

const char* const CAddSecurityDlg::kAddFailedMessage =
    "Unable to Add the Symbol. Please check the related information. Also ensure that a Symbol with the same name "
    "does not already exist";
const char* const CAddSecurityDlg::kModifyFailedMessage =
    "Unable to Modify the Symbol. Please check the related information.";
const char* const CAddSecurityDlg::kDeleteRefusedMessage =
    "Some of the symbols could not be deleted, please make sure they are not Default or Underlying symbols. Also "
    "the Quantity must be zero.  There should be no transaction(s)/Events defined against them.";
const char* const CAddSecurityDlg::kSelectToDeleteMessage = "Please select the Symbol(s) you want to delete";
const char* const CAddSecurityDlg::kNoServiceMessage = "Unable to get security_update URL.";
const char* const CAddSecurityDlg::kUpdatedMessage = "Symbols successfully updated.";

CAddSecurityDlg::CAddSecurityDlg() { HSymbolCache::Instance(false); }

CAddSecurityDlg::~CAddSecurityDlg() = default;

// ----------------------------------------------------------------- entries

bool CAddSecurityDlg::PrepareForSymbol(const std::string& symbol, int securityType) {
  // An empty symbol is refused before a member is set, so a failed call leaves the dialog as it
  // was.
  if (symbol.empty()) return false;
  m_EntrySymbol = symbol;
  m_EntryType = securityType;
  m_OneSymbol = true;
  // m_OneSymbol alone makes OnInitDialog prefill the symbol; this flag also keeps the name through
  // the first type change and brings the notice in OnWindowShown.
  m_ForSymbol = true;
  return true;
}

// The mode is set before OnInitDialog runs, which then leaves it alone. In this mode
// FillSymbolList lists just the entry symbol, and OnModeClicked refuses to leave the mode.
bool CAddSecurityDlg::PrepareModifySymbol(const std::string& symbol) {
  if (symbol.empty()) return false;
  m_Mode = kModeOneSymbol;
  m_EntrySymbol = symbol;
  m_OneSymbol = true;
  return true;
}

// The first currency belongs to the base combo and the second to the currency combo: "EUR" and
// "JPY" give the entry symbol "EUR/JPY". Both must be non-empty.
bool CAddSecurityDlg::PrepareForCurrencyPair(const std::string& first, const std::string& second) {
  if (first.empty() || second.empty()) return false;
  m_EntrySymbol = first + "/" + second;
  m_First = first;
  m_Second = second;
  m_OneSymbol = true;
  m_ForPair = true;
  m_EntryType = SecurityTypeForCurContract;
  return true;
}

// OnWindowClosed runs whatever the page answered, because symbols may have been stored or deleted
// before the user cancelled.
int CAddSecurityDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  const int result = RunPage();
  OnWindowClosed();
  return result;
}

int CAddSecurityDlg::DoModalForSymbol(const std::string& symbol, int securityType) {
  if (!PrepareForSymbol(symbol, securityType)) return kAnswerCancel;
  DoModal();
  // The page's own answer is ignored. In New mode the dialog stays open after a save, so only
  // these flags tell whether something was stored or deleted.
  return m_Saved || m_Deleted ? kAnswerOk : kAnswerCancel;
}

int CAddSecurityDlg::DoModalModifySymbol(const std::string& symbol) {
  if (!PrepareModifySymbol(symbol)) return kAnswerCancel;
  DoModal();
  return m_Saved ? kAnswerOk : kAnswerCancel;
}

int CAddSecurityDlg::DoModalForCurrencyPair(std::string first, std::string second) {
  if (!PrepareForCurrencyPair(first, second)) return kAnswerCancel;
  DoModal();
  // The answer tells only that both currencies were given; it does not depend on how the page was
  // closed or on whether the pair was stored.
  return kAnswerOk;
}

// m_Shown limits the notice to one per dialog object, however often the window reports that it is
// shown.
void CAddSecurityDlg::OnWindowShown() {
  if (m_Shown) return;
  m_Shown = true;
  if (m_ForSymbol && !IsForex(m_EntryType))
    ShowMessage("Symbol " + m_EntrySymbol + " needs to be defined", kWarning);
}

void CAddSecurityDlg::OnWindowClosed() {
  if (m_Saved || m_Deleted) CorpEventTable::Reload();
}

const std::map<int, std::string>& CAddSecurityDlg::ToolTips() {
  static const std::map<int, std::string> tips = {
      {kSymbolList, "This list shows existing symbols.\nSelect a symbol to Modify."},
      {kViewRadio, "Select to make the symbols view-only.\nSymbols cannot be edited/deleted in this mode."},
      {kEditRadio, "Select to allow the symbols to be edited."},
      {kNewRadio, "Select to define a new Symbol in QM."},
      {kSymbolEdit, "Presents Name of symbol to Add/Modify."},
      {kResearchEdit, "Research Symbol to Add/Modify."},
      {kResearchButton, "Click to use Internet for Research Symbol."},
      {kTypeCombo, "Select a Symbol Type."},
      {kDescriptionEdit, "Add/Edit description for a Symbol."},
      {kCusipEdit, "Add/Edit CUSIP for a Symbol."},
      {kUnderlyingCombo, "Select an underlying symbol for an Option type Security."},
      {kUnderlyingDescEdit, "Shows description of underlying symbol for Option."},
      {kExpirationDate, "Change Expiration Date for Option."},
      {kStrikeEdit, "Specify/Edit Strike Price for Option Symbol."},
      {kContractSizeEdit, "Specify/Edit Contract Size for Option Symbol."},
      {kLeapCheck, "Select to mention if Expiration is more than one year."},
      {kLotSizeEdit, "Specify/Edit Lot Size for Symbol."},
      {kMultiplierEdit, "Specify/Edit Multiplier for Symbol."},
      {kCurrencyCombo, "Specify Currency to be used by Symbol."},
      {kCurrencyDescEdit, "Shows description of selected currency."},
      {kConversionRateEdit, "Specify/Edit Conversion Rate for selected currency."},
      {kUpdateAllButton, "Click to verify symbol using Internet."},
      {kAddButton, "Click to Add Symbol."},
      {kCloseButton, "Click to Close the Dialog."},
      {kSaveButton, "Click to apply Modification for Symbol."},
      {kDeleteButton, "Delete the selected Symbol."},
      {kClearButton, "Click to Clear the selection."},
  };
  return tips;
}

// ----------------------------------------------------------------- state

const std::string& CAddSecurityDlg::Text(int id) const {
  // The result may point into m_Texts and then shows later changes of that entry.
  // AddOrModifySymbol therefore takes copies of the two currency texts before it calls
  // SelectCurrency.
  const auto it = m_Texts.find(id);
  return it == m_Texts.end() ? kEmpty : it->second;
}

// A control without an entry counts as enabled; IsReadOnly takes the opposite default, so an
// untouched control can be edited.
bool CAddSecurityDlg::IsEnabled(int id) const {
  const auto it = m_Enabled.find(id);
  return it == m_Enabled.end() || it->second;
}

bool CAddSecurityDlg::IsReadOnly(int id) const {
  const auto it = m_ReadOnlyState.find(id);
  return it != m_ReadOnlyState.end() && it->second;
}

// Turns the combo's position into a SecurityType value; -1 when the position lies outside the
// items.
int CAddSecurityDlg::SelectedType() const {
  if (m_TypeIndex < 0 || static_cast<size_t>(m_TypeIndex) >= m_TypeItems.size()) return -1;
  return m_TypeItems[static_cast<size_t>(m_TypeIndex)].first;
}

// Reading the request clears it, so one refusal moves the focus once. 0 stands for no request.
int CAddSecurityDlg::TakeFocusRequest() {
  const int id = m_FocusRequest;
  m_FocusRequest = 0;
  return id;
}

// The type column of the symbol rows holds this friendly text and not the number, which is why
// listed types are compared by text.
std::string CAddSecurityDlg::TypeText(int type) const {
  HEnum* types = HEnum::GetEnum("SecurityType");
  return types ? types->GetFriendlyString(type) : std::string();
}

bool CAddSecurityDlg::IsDefaultSymbol(const std::string& name) const {
  HSymbolCache* cache = HSymbolCache::Instance(true);
  return cache && cache->IsSpecialSymbol(name);
}

// Compares the exact name, case included. The pointer goes into m_SymbolRows, so fetch it again
// after rows are read, added or removed.
const HRow* CAddSecurityDlg::FindSymbolRow(const std::string& name) const {
  for (const HRow& row : m_SymbolRows)
    if (!row.empty() && row[Rec::kSymName] == name) return &row;
  return nullptr;
}

const HRow* CAddSecurityDlg::FindCurrencyRow(const std::string& name) const {
  for (const HRow& row : m_CurrencyRows)
    if (!row.empty() && row[kCurName] == name) return &row;
  return nullptr;
}

int CAddSecurityDlg::GetListedSymbolType(const std::string& name) const {
  // Looked up among all symbol rows: the one-symbol mode lists only its own,
  // while its underlying is another symbol.
  const HRow* row = FindSymbolRow(name);
  if (!row) return -1;
  // The combo's own items are tried first; the enum lookup serves types whose text is not among
  // them.
  for (const auto& [type, text] : m_TypeItems)
    if (text == Cell(*row, Rec::kSymType)) return type;
  HEnum* types = HEnum::GetEnum("SecurityType");
  return types ? types->GetByFriendlyString(Cell(*row, Rec::kSymType)) : -1;
}

bool CAddSecurityDlg::IsUnderlyingOfAny(const std::string& name) const {
  for (const HRow& row : m_SymbolRows)
    if (Cell(row, Rec::kSymUnder) == name) return true;
  return false;
}

// ----------------------------------------------------------------- opening

bool CAddSecurityDlg::ReadData() {
  HSymboDAO dao;
  m_SymbolRows.clear();
  m_InactiveRows.clear();
  m_CurrencyRows.clear();
  // The inactive symbols are not read when the first query fails, and their list then stays empty.
  const bool ok = dao.GetSymbolsWithTrans(m_SymbolRows, "") && dao.GetInactiveSymbols(m_InactiveRows, "");
  // The currency query stands left of && so that it runs even after a failed symbol query; in the
  // other order short-circuiting would leave the currency combos empty.
  return dao.GetCurrencies(m_CurrencyRows) && ok;
}

// The type items and the rows come before the list and combos that are built from them.
// m_Initialised is still false meanwhile, so OnListSelection ignores selection events that arrive
// during the filling.
void CAddSecurityDlg::OnInitDialog() {
  m_TypeItems.clear();
  for (int type = SecurityTypeStock; type <= SecurityTypeIndex; ++type)
    m_TypeItems.emplace_back(type, TypeText(type));
  ReadData();
  FillSymbolList();
  FillCurrencyCombos();
  m_Expiry = HDateTime::Now().GetValue();
  if (m_Mode != kModeOneSymbol) SetModeRadios(kModeNew);
  for (int id : {kViewRadio, kEditRadio, kNewRadio}) Enable(id, true);
  for (int id : {kSymbolEdit, kResearchEdit, kDescriptionEdit, kCusipEdit}) Enable(id, true);
  m_TypeIndex = 0;
  if (m_OneSymbol && m_Mode == kModeOneSymbol) {
    SetText(kSymbolEdit, m_EntrySymbol);
    m_Initialised = true;
    // The list holds at most the entry symbol's own rows here, so this selects it and loads its
    // fields. Without such a row only the name stays prefilled.
    for (size_t i = 0; i < m_ListRows.size(); ++i)
      if (m_ListRows[i][kColSymbol] == m_EntrySymbol) {
        m_SelectedRows = {static_cast<int>(i)};
        SelectRow(static_cast<int>(i), false);
        break;
      }
  } else if (m_OneSymbol) {
    SetText(kSymbolEdit, CutText(m_EntrySymbol, kSymbolLimit));
    SetText(kResearchEdit, CutText(GetResearchSymbol(m_EntrySymbol, m_EntryType), kResearchLimit));
    // The type value serves directly as the combo position, which holds as long as
    // SecurityTypeStock is 0 and the types follow without gaps.
    if (m_EntryType >= 0 && static_cast<size_t>(m_EntryType) < m_TypeItems.size()) m_TypeIndex = m_EntryType;
    SetText(kUnderlyingCombo, "");
  }
  // DoModalForSymbol keeps its symbol through the first pass; a FOREX pair
  // without currencies waits for the user to choose both.
  m_KeepEntrySymbol = m_ForSymbol;
  m_AwaitPair = m_ForSymbol && IsForex(m_EntryType);
  OnTypeChanged();
  // Dropped right after the first pass: from here on a type or currency chosen by the user clears
  // and rebuilds the symbol as usual.
  m_KeepEntrySymbol = false;
  m_Initialised = true;
}

void CAddSecurityDlg::SetModeRadios(int mode) { m_Mode = mode; }

std::vector<std::string> CAddSecurityDlg::ListRowOf(const HRow& row) const {
  std::vector<std::string> cells(kListColumns);
  const std::string& name = Cell(row, Rec::kSymName);
  if (IsDefaultSymbol(name))
    cells[kColVerified] = "   N/A";
  else
    cells[kColVerified] = StrToInt(Cell(row, Rec::kSymVerified)) == 1 ? "   Yes" : "   No";
  cells[kColSymbol] = name;
  cells[kColSource] = Cell(row, Rec::kSymSource);
  cells[kColType] = Cell(row, Rec::kSymType);
  cells[kColDescription] = Cell(row, Rec::kSymDesc);
  cells[kColCusip] = Cell(row, Rec::kSymCusid);
  // A missing or empty count shows as 0. OnDeleteSymbols reads this cell back as a number to
  // decide whether the symbol may go.
  cells[kColQty] = Cell(row, kCountColumn).empty() ? "0" : Cell(row, kCountColumn);
  cells[kColQmSymbol] = Cell(row, Rec::kSymQmSym);
  return cells;
}

void CAddSecurityDlg::FillSymbolList() {
  m_ListRows.clear();
  // The selection holds positions in the list, which mean nothing once the list is rebuilt, so it
  // is cleared along with the rows.
  m_SelectedRows.clear();
  m_SelectedRow = -1;
  m_ListRows.reserve(static_cast<size_t>(m_SymbolRows.size()));
  for (const HRow& row : m_SymbolRows) {
    if (row.empty()) continue;
    if (m_Mode == kModeOneSymbol && row[Rec::kSymName] != m_EntrySymbol) continue;
    m_ListRows.push_back(ListRowOf(row));
  }
  UpdateSymbolCount();
}

void CAddSecurityDlg::UpdateSymbolCount() { SetText(kCountText, std::to_string(m_ListRows.size()) + " symbols"); }

void CAddSecurityDlg::FillEquivalentList(const std::string& key) {
  m_EquivalentRows.clear();
  // Without this check an empty key would match the inactive rows that have no key themselves and
  // list them as equivalents.
  if (key.empty()) return;
  for (const HRow& row : m_InactiveRows)
    if (Cell(row, Rec::kSymQmSym) == key)
      m_EquivalentRows.push_back({Cell(row, Rec::kSymName), Cell(row, Rec::kSymSource), Cell(row, Rec::kSymDesc),
                                  Cell(row, Rec::kSymCusid)});
}

void CAddSecurityDlg::FillUnderlyingCombo() {
  m_UnderlyingItems.clear();
  for (const HRow& row : m_SymbolRows) {
    if (row.empty()) continue;
    const int type = GetListedSymbolType(row[Rec::kSymName]);
    // Forex, cash and SecurityTypeCurConv symbols are not offered as underlyings; a symbol whose
    // type is unknown (-1) still is.
    if (IsForex(type) || IsCash(type) || type == SecurityTypeCurConv) continue;
    m_UnderlyingItems.push_back(row[Rec::kSymName]);
  }
  std::sort(m_UnderlyingItems.begin(), m_UnderlyingItems.end());
}

void CAddSecurityDlg::FillCurrencyCombos() {
  m_CurrencyItems.clear();
  for (const HRow& row : m_CurrencyRows)
    if (!row.empty()) m_CurrencyItems.push_back(row[kCurName]);
  std::sort(m_CurrencyItems.begin(), m_CurrencyItems.end());
  // Filling and sorting may move the items, so positions held in m_CurrencySel and m_BaseSel no
  // longer fit and are dropped with their texts.
  ClearCurrencySelection();
}

void CAddSecurityDlg::ClearCurrencySelection() {
  m_CurrencySel = m_BaseSel = -1;
  SetText(kCurrencyCombo, "");
  SetText(kBaseCurrencyCombo, "");
}

// Selects by exact name and blanks the combo when the name is not listed. A caller that holds a
// currency not yet listed must skip the call to keep its text, as AddOrModifySymbol does.
bool CAddSecurityDlg::SelectCurrency(int id, const std::string& name) {
  const auto it = std::find(m_CurrencyItems.begin(), m_CurrencyItems.end(), name);
  const int index = it == m_CurrencyItems.end() ? -1 : static_cast<int>(it - m_CurrencyItems.begin());
  (id == kCurrencyCombo ? m_CurrencySel : m_BaseSel) = index;
  SetText(id, index < 0 ? std::string() : name);
  return index >= 0;
}

// ------------------------------------------------------------- selection

void CAddSecurityDlg::OnListSelection(const std::set<int>& rows, int current) {
  if (!m_Initialised) return;
  std::set<int> valid;
  for (int row : rows)
    if (row >= 0 && static_cast<size_t>(row) < m_ListRows.size()) valid.insert(row);
  // The former selection shows which row is new. A row is loaded when it becomes selected, so a
  // repeated event for a row already selected does not overwrite the fields.
  const std::set<int> before = m_SelectedRows;
  m_SelectedRows = valid;
  if (current >= 0 && valid.count(current) && !before.count(current)) {
    SelectRow(current, true);
    return;
  }
  // A row became selected without becoming current (a range), or rows lost
  // their selection.
  for (int row : valid)
    if (!before.count(row)) {
      SelectRow(row, true);
      return;
    }
  // Only lost or unchanged selections get this far. Going from rows 2 and 5 to row 5 alone makes 5
  // the selected row and loads it, because nothing was shown while two rows were selected.
  m_SelectedRow = valid.empty() ? -1 : *valid.begin();
  if (valid.size() != before.size() && valid.size() == 1) {
    LoadSelectedSymbol();
    return;
  }
  UpdateButtons();
}

void CAddSecurityDlg::SelectRow(int row, bool byClick) {
  m_SelectedRow = row;
  for (int id : {kViewRadio, kEditRadio, kNewRadio}) Enable(id, true);
  if (m_Mode != kModeOneSymbol) {
    // A default symbol forces View mode, and a click on it locks the three radios until the loop
    // above opens them for the next row. LoadSelectedSymbol still reopens Edit for a forex pair.
    if (IsDefaultSymbol(m_ListRows[static_cast<size_t>(row)][kColSymbol])) {
      m_Mode = kModeView;
      UpdateControlStates();
      for (int id : {kViewRadio, kEditRadio, kNewRadio})
        if (byClick || id == kEditRadio) Enable(id, false);
    } else if (m_Mode == kModeNew) {
      // Choosing a listed symbol ends New mode, since the fields now show an existing one. Edit
      // mode is kept, so symbols can be edited one after another.
      m_Mode = kModeView;
      UpdateControlStates();
    }
  }
  LoadSelectedSymbol();
}

void CAddSecurityDlg::LoadSelectedSymbol() {
  ClearFields();
  // Several rows have no common symbol to show: the fields stay blank and only the buttons are
  // refreshed.
  if (m_SelectedRows.size() > 1) {
    UpdateButtons();
    return;
  }
  if (m_SelectedRow < 0 || static_cast<size_t>(m_SelectedRow) >= m_ListRows.size()) {
    UpdateControlStates();
    return;
  }
  const auto& listed = m_ListRows[static_cast<size_t>(m_SelectedRow)];
  // A row with a kColQmSymbol value loads the symbol named there: "ABC" with the key "XYZ" shows,
  // and later saves, "XYZ". Deleting goes by the listed name instead.
  const std::string key = listed[kColQmSymbol].empty() ? listed[kColSymbol] : listed[kColQmSymbol];
  const HRow* found = FindSymbolRow(key);
  if (!found) {
    UpdateControlStates();
    return;
  }
  const HRow& row = *found;
  SetText(kSymbolEdit, key);
  FillEquivalentList(Cell(row, Rec::kSymQmSym));
  SetText(kResearchEdit, Cell(row, Rec::kSymResearch));
  SetText(kDescriptionEdit, Cell(row, Rec::kSymDesc));
  SetText(kCusipEdit, Cell(row, Rec::kSymCusid));
  // A type text that is not among the items leaves position 0, which ClearFields has set.
  for (size_t i = 0; i < m_TypeItems.size(); ++i)
    if (m_TypeItems[i].second == Cell(row, Rec::kSymType)) m_TypeIndex = static_cast<int>(i);
  const int type = SelectedType();
  if (IsOption(type)) FillUnderlyingCombo();
  if (IsForex(type)) {
    Enable(kEditRadio, true);
    Enable(kDeleteButton, false);
  }
  const std::string& under = Cell(row, Rec::kSymUnder);
  SetText(kUnderlyingCombo, under);
  if (!under.empty())
    if (const HRow* underRow = FindSymbolRow(under)) SetText(kUnderlyingDescEdit, Cell(*underRow, Rec::kSymDesc));
  const std::string& expiry = Cell(row, Rec::kSymExpDate);
  // An empty or all-zero expiry is no date, so the picker gets today at midnight in its place.
  if (expiry.empty() || expiry == "00/00/0000 00:00:00" || expiry == "00/00/0000") {
    const HDateTime now = HDateTime::Now();
    m_Expiry = HDateTime(now.GetYear(), now.GetMonth(), now.GetDay()).GetValue();
  } else {
    m_Expiry = HDateTime(expiry).GetValue();
  }
  SetText(kStrikeEdit, Cell(row, Rec::kSymStrike));
  SetText(kContractSizeEdit, Cell(row, Rec::kSymContSize));
  SetText(kLotSizeEdit, Cell(row, Rec::kSymLotSize));
  SetText(kMultiplierEdit, Cell(row, Rec::kSymMultiplier));
  m_Leap = StrToInt(Cell(row, Rec::kSymLeap)) != 0;
  const std::string& currency = Cell(row, Rec::kCurName);
  if (currency.empty()) {
    SelectCurrency(kCurrencyCombo, "USD");
    CurrencySelected();
  } else {
    if (!SelectCurrency(kCurrencyCombo, currency)) SetText(kCurrencyCombo, currency);
    const HRow* curRow = FindCurrencyRow(currency);
    SetText(kCurrencyDescEdit, curRow ? Cell(*curRow, kCurFullName) : std::string());
  }
  const std::string& base = Cell(row, Rec::kCurName2);
  SelectCurrency(kBaseCurrencyCombo, base.empty() ? "USD" : base);
  // Set after the currency handling, because CurrencySelected above would overwrite the symbol's
  // own rate with that of the currency row.
  SetText(kConversionRateEdit, Cell(row, Rec::kSymCurConvRate));
  UpdateControlStates();
}

void CAddSecurityDlg::ClearFields() {
  // The texts remembered for a type change go too; otherwise the next change in New mode could
  // bring them back into cleared fields.
  m_Typed = {};
  for (int id : {kSymbolEdit, kResearchEdit, kDescriptionEdit, kCusipEdit, kStrikeEdit, kContractSizeEdit,
                 kLotSizeEdit, kMultiplierEdit, kConversionRateEdit, kUnderlyingCombo, kUnderlyingDescEdit,
                 kCurrencyDescEdit})
    SetText(id, "");
  m_TypeIndex = 0;
  m_Expiry = HDateTime::Now().GetValue();
  m_Leap = false;
  ClearCurrencySelection();
  m_EquivalentRows.clear();
}

void CAddSecurityDlg::OnClear() {
  m_SelectedRows.clear();
  m_SelectedRow = -1;
  ClearFields();
  UpdateControlStates();
}

void CAddSecurityDlg::OnModeClicked(int mode) {
  if (m_Mode == kModeOneSymbol || (mode != kModeView && mode != kModeEdit && mode != kModeNew)) return;
  m_Mode = mode;
  m_Typed = {};
  // New mode starts without a selection, and UpdateControlStates blanks its texts. View and Edit
  // keep the selected rows, since they work on a listed symbol.
  if (mode == kModeNew) {
    m_SelectedRows.clear();
    m_SelectedRow = -1;
    m_EquivalentRows.clear();
  }
  UpdateControlStates();
}

// ------------------------------------------------------------ type change

void CAddSecurityDlg::OnTypeSelected(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_TypeItems.size()) return;
  m_TypeIndex = index;
  // Choosing a type by hand ends the wait for both currencies, so the currency defaults apply
  // again.
  m_AwaitPair = false;
  OnTypeChanged();
}

// Refills what depends on the type: it remembers the typed texts, sets or clears the option, lot
// and currency fields, then calls UpdateControlStates. In New mode that call blanks the name,
// description and CUSIP, so the remembered texts are put back last.
void CAddSecurityDlg::OnTypeChanged() {
  const int t = SelectedType();
  // Forex and cash symbols take their names from the currencies, so a name shown under these types
  // was not typed and is neither remembered nor restored.
  const auto namedByUser = [](int type) { return type >= 0 && !IsForex(type) && !IsCash(type); };
  // A new symbol typed before the type is chosen stays through the change.
  const bool keepTyped = m_Mode == kModeNew && m_Initialised && !m_KeepEntrySymbol;
  // m_ShownType is still the former type here. "ABC" typed under Stock survives a detour through
  // Cash: leaving Stock stores it, leaving Cash does not overwrite it, and the next type named by
  // the user brings it back.
  if (keepTyped && namedByUser(m_ShownType))
    m_Typed = {Text(kSymbolEdit), Text(kDescriptionEdit), Text(kCusipEdit)};
  const HRow* listed = FindSymbolRow(Text(kSymbolEdit));
  const std::string typeText = t < 0 ? std::string() : m_TypeItems[static_cast<size_t>(m_TypeIndex)].second;
  const bool changed = listed && Cell(*listed, Rec::kSymType) != typeText;
  const bool same = listed && !changed;
  // fresh asks for default values, same for those of the listed row: a type changed in Edit mode
  // gets defaults, an unchanged one what is stored.
  const bool fresh = m_Mode == kModeNew || (m_Mode == kModeEdit && changed);
  auto clearUnderlying = [&] {
    m_Expiry = HDateTime::Now().GetValue();
    SetText(kUnderlyingCombo, "");
    SetText(kUnderlyingDescEdit, "");
    SetText(kStrikeEdit, "");
    SetText(kContractSizeEdit, "");
    m_Leap = false;
  };
  if (IsOption(t)) {
    if (fresh) SetText(kContractSizeEdit, "100");
    if (same) SetText(kContractSizeEdit, Cell(*listed, Rec::kSymContSize));
    if (m_Mode != kModeOneSymbol) FillUnderlyingCombo();
    if (m_Mode == kModeNew || m_Mode == kModeEdit) {
      // A new or edited option starts from !STOCK! or !INDEX!, by its kind. A description appears
      // only when a symbol of that name is listed.
      SetText(kUnderlyingCombo, IsEquityOption(t) ? "!STOCK!" : "!INDEX!");
      SetText(kUnderlyingDescEdit, "");
      if (const HRow* under = FindSymbolRow(Text(kUnderlyingCombo)))
        SetText(kUnderlyingDescEdit, Cell(*under, Rec::kSymDesc));
    }
    SetText(kLotSizeEdit, "");
    SetText(kMultiplierEdit, "");
    ClearCurrencySelection();
    SetText(kCurrencyDescEdit, "");
    SetText(kConversionRateEdit, "");
  } else if (IsFuture(t) || IsForex(t) || IsCash(t)) {
    clearUnderlying();
    if (fresh) {
      // Futures and forex start with 1, the lowest lot size and multiplier NumberRuleOf accepts;
      // cash leaves both empty.
      SetText(kLotSizeEdit, IsCash(t) ? "" : "1");
      SetText(kMultiplierEdit, IsCash(t) ? "" : "1");
      FillCurrencyCombos();
      if (m_ForPair && IsForex(t)) {
        SelectCurrency(kCurrencyCombo, m_Second);
        SelectCurrency(kBaseCurrencyCombo, m_First);
      }
    } else if (same) {
      SetText(kLotSizeEdit, Cell(*listed, Rec::kSymLotSize));
      SetText(kMultiplierEdit, Cell(*listed, Rec::kSymMultiplier));
      SelectCurrency(kCurrencyCombo, Cell(*listed, Rec::kCurName));
      SelectCurrency(kBaseCurrencyCombo, Cell(*listed, Rec::kCurName2));
    }
    CurrencySelected();
    // CurrencySelected has just filled in the currency's rate, and only a forex pair keeps one.
    if (!IsForex(t)) SetText(kConversionRateEdit, "");
  } else if (IsIndex(t)) {
    clearUnderlying();
    for (int id : {kLotSizeEdit, kMultiplierEdit, kConversionRateEdit}) SetText(id, "");
    if (fresh) SelectCurrency(kCurrencyCombo, "USD");
    if (same) SelectCurrency(kCurrencyCombo, Cell(*listed, Rec::kCurName));
  } else {
    clearUnderlying();
    SetText(kLotSizeEdit, "");
    SetText(kMultiplierEdit, "");
  }
  // The research symbol depends on the type and is derived again. One-symbol mode keeps the stored
  // one, and the first pass of DoModalForSymbol keeps the one OnInitDialog has worked out.
  if (m_Mode != kModeOneSymbol && !(m_KeepEntrySymbol && !Text(kResearchEdit).empty()))
    SetText(kResearchEdit, CutText(GetResearchSymbol(Text(kSymbolEdit), t), kResearchLimit));
  UpdateControlStates();
  if (keepTyped && namedByUser(t) &&
      !(m_Typed.symbol.empty() && m_Typed.description.empty() && m_Typed.cusip.empty())) {
    SetText(kSymbolEdit, m_Typed.symbol);
    SetText(kResearchEdit, CutText(GetResearchSymbol(m_Typed.symbol, t), kResearchLimit));
    SetText(kDescriptionEdit, m_Typed.description);
    SetText(kCusipEdit, m_Typed.cusip);
    // The buttons were last set while the fields were blank, so they are worked out again for the
    // restored texts.
    UpdateButtons();
  }
}

// -------------------------------------------------------------- currencies

void CAddSecurityDlg::OnCurrencySelected(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_CurrencyItems.size()) return;
  SelectCurrency(kCurrencyCombo, m_CurrencyItems[static_cast<size_t>(index)]);
  // The wait ends once both combos have a selection. Until then CurrencySelected and BaseSelected
  // leave the symbol and research texts alone.
  if (m_AwaitPair && m_BaseSel >= 0) m_AwaitPair = false;
  CurrencySelected();
}

void CAddSecurityDlg::OnBaseSelected(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_CurrencyItems.size()) return;
  SelectCurrency(kBaseCurrencyCombo, m_CurrencyItems[static_cast<size_t>(index)]);
  if (m_AwaitPair && m_CurrencySel >= 0) m_AwaitPair = false;
  BaseSelected();
}

// Follows a choice from the list: takes over the currency's full name and rate, then rebuilds the
// names made from currencies. With base EUR and currency JPY a forex pair becomes "EUR/JPY" and
// its research symbol "EURJPY". Without a list selection it does nothing.
void CAddSecurityDlg::CurrencySelected() {
  if (m_CurrencySel < 0) return;
  const int t = SelectedType();
  const std::string& q = Text(kCurrencyCombo);
  const std::string& b = Text(kBaseCurrencyCombo);
  if (const HRow* row = FindCurrencyRow(q)) {
    SetText(kCurrencyDescEdit, Cell(*row, kCurFullName));
    ReadOnly(kCurrencyDescEdit, true);
    SetText(kConversionRateEdit, Cell(*row, kCurPerDollar));
  } else {
    SetText(kCurrencyDescEdit, "");
    SetText(kConversionRateEdit, "");
  }
  // A new symbol's name may stem from the former currency, so it is dropped before it is rebuilt,
  // except while an entry symbol is kept or a pair is awaited.
  if (m_Mode == kModeNew && !m_KeepEntrySymbol && !m_AwaitPair) {
    SetText(kSymbolEdit, "");
    SetText(kResearchEdit, "");
  }
  // Cash is named after its currency. In Edit mode only the research symbol follows, because the
  // name identifies the stored symbol.
  if (IsCash(t)) {
    if (m_Mode == kModeNew) SetText(kSymbolEdit, q);
    if (m_Mode == kModeNew || m_Mode == kModeEdit) SetText(kResearchEdit, q);
  }
  if (m_BaseSel >= 0 && IsForex(t) && !m_AwaitPair) {
    SetText(kSymbolEdit, b + "/" + q);
    SetText(kResearchEdit, b + q);
  }
  // The rate of a currency against itself is not for the user to type, so the field is locked
  // while both combos hold the same text.
  ReadOnly(kConversionRateEdit, q == b);
  UpdateButtons();
}

// The counterpart for the base combo. Description and rate still come from the currency combo's
// row, so nothing happens until a currency is selected there.
void CAddSecurityDlg::BaseSelected() {
  if (m_CurrencySel < 0) return;
  const int t = SelectedType();
  const std::string& q = Text(kCurrencyCombo);
  const std::string& b = Text(kBaseCurrencyCombo);
  if (const HRow* row = FindCurrencyRow(q)) {
    SetText(kCurrencyDescEdit, Cell(*row, kCurFullName));
    SetText(kConversionRateEdit, Cell(*row, kCurPerDollar));
  } else {
    SetText(kCurrencyDescEdit, "");
    SetText(kConversionRateEdit, "");
  }
  if (m_BaseSel >= 0 && !m_AwaitPair) {
    SetText(kSymbolEdit, "");
    SetText(kResearchEdit, "");
    if (IsForex(t) && (m_Mode == kModeNew || m_Mode == kModeEdit)) {
      SetText(kSymbolEdit, b + "/" + q);
      SetText(kResearchEdit, b + q);
    }
  }
  ReadOnly(kConversionRateEdit, q == b);
  UpdateButtons();
}

// Follows a typed currency, which may be unfinished or unknown. A listed one brings its full name,
// locked; an unlisted one opens the name and the rate for typing, since WriteSymbol creates the
// currency with that full name.
void CAddSecurityDlg::CurrencyTyped() {
  const int t = SelectedType();
  const std::string& q = Text(kCurrencyCombo);
  const std::string& b = Text(kBaseCurrencyCombo);
  std::string report = GetQuillmarkApp()->GetReportCurrency();
  if (report.empty()) report = "USD";
  if (const HRow* row = FindCurrencyRow(q)) {
    SetText(kCurrencyDescEdit, Cell(*row, kCurFullName));
    ReadOnly(kCurrencyDescEdit, true);
    // The report currency, and a pair of two equal currencies, have the fixed rate 1.00. With USD
    // as report currency, typing "USD" sets and locks it.
    if (q == report || (IsForex(t) && q == b)) {
      SetText(kConversionRateEdit, "1.00");
      ReadOnly(kConversionRateEdit, true);
    }
  } else {
    SetText(kCurrencyDescEdit, "");
    ReadOnly(kCurrencyDescEdit, false);
    ReadOnly(kConversionRateEdit, false);
    if (q == report || ((IsForex(t) || IsCash(t)) && q == b)) {
      SetText(kConversionRateEdit, "1.00");
      ReadOnly(kConversionRateEdit, true);
    }
  }
  if (m_Mode == kModeNew && !m_AwaitPair) {
    SetText(kSymbolEdit, "");
    SetText(kResearchEdit, "");
  }
  if (IsCash(t)) {
    if (m_Mode == kModeNew) SetText(kSymbolEdit, q);
    if (m_Mode == kModeNew || m_Mode == kModeEdit) SetText(kResearchEdit, q);
  }
  if (IsForex(t) && !m_AwaitPair) {
    SetText(kSymbolEdit, b + "/" + q);
    SetText(kResearchEdit, b + q);
  }
  UpdateButtons();
}

void CAddSecurityDlg::BaseTyped() {
  const int t = SelectedType();
  if (m_Mode == kModeNew && !m_AwaitPair) {
    SetText(kSymbolEdit, "");
    SetText(kResearchEdit, "");
  }
  // The pair follows the text even before it names a listed currency: "EU" beside "USD" gives
  // "EU/USD" and "EUUSD".
  if (IsForex(t) && !m_AwaitPair) {
    SetText(kSymbolEdit, Text(kBaseCurrencyCombo) + "/" + Text(kCurrencyCombo));
    SetText(kResearchEdit, Text(kBaseCurrencyCombo) + Text(kCurrencyCombo));
  }
  UpdateButtons();
}

// ------------------------------------------------------------------ typing

void CAddSecurityDlg::OnTextEdited(int id, const std::string& typed) {
  // Each call carries the control's whole text. Cases that can change whether the required fields
  // are filled refresh the buttons; the description and CUSIP are not required and skip that.
  switch (id) {
    case kSymbolEdit: {
      // Kept whole as typed: a symbol over its limit is refused when saved,
      // never cut.
      const std::string text = ToUpper(typed);
      SetText(id, text);
      // The research symbol follows the symbol as it is typed in New mode.
      if (m_Mode == kModeNew) SetText(kResearchEdit, CutText(text, kResearchLimit));
      UpdateButtons();
      return;
    }
    case kResearchEdit:
      SetText(id, CutText(ToUpper(typed), kResearchLimit));
      UpdateButtons();
      return;
    case kDescriptionEdit:
      SetText(id, CutText(typed, kDescriptionLimit));
      return;
    case kCusipEdit:
      SetText(id, CutText(typed, kCusipLimit));
      return;
    case kUnderlyingCombo:
      OnUnderlyingSelected(typed);
      return;
    case kCurrencyCombo:
    case kBaseCurrencyCombo: {
      // Typing gives up the list selection, even when the text equals a listed name.
      // AddOrModifySymbol looks the name up again when saving.
      SetText(id, CutText(ToUpper(typed), kCurrencyLimit));
      (id == kCurrencyCombo ? m_CurrencySel : m_BaseSel) = -1;
      if (id == kCurrencyCombo)
        CurrencyTyped();
      else
        BaseTyped();
      return;
    }
    case kCurrencyDescEdit:
      SetText(id, typed);
      return;
    case kStrikeEdit:
    case kContractSizeEdit:
    case kLotSizeEdit:
    case kMultiplierEdit:
    case kConversionRateEdit:
      // Kept as typed, because a number is often incomplete while it is being entered; CheckValue
      // judges and reformats it later.
      SetText(id, typed);
      UpdateButtons();
      return;
    default:
      return;
  }
}

void CAddSecurityDlg::OnUnderlyingSelected(const std::string& text) {
  SetText(kUnderlyingCombo, CutText(ToUpper(text), kSymbolLimit));
  if (const HRow* row = FindSymbolRow(Text(kUnderlyingCombo))) SetText(kUnderlyingDescEdit, Cell(*row, Rec::kSymDesc));
  UpdateButtons();
}

void CAddSecurityDlg::OnSymbolFocusLost() {
  if (m_Mode != kModeNew) return;
  SetText(kSymbolEdit, Trim(Text(kSymbolEdit)));
  const int t = SelectedType();
  // While typing, the research symbol is a plain copy of the name; on leaving the field it is
  // derived for the selected type.
  SetText(kResearchEdit,
          CutText(t < 0 ? Text(kSymbolEdit) : GetResearchSymbol(Text(kSymbolEdit), t), kResearchLimit));
  UpdateButtons();
}

void CAddSecurityDlg::OnResearchFocusLost() {
  SetText(kResearchEdit, Trim(Text(kResearchEdit)));
  UpdateButtons();
}

// ---------------------------------------------------------- control states

void CAddSecurityDlg::UpdateControlStates() {
  // USD is the fallback currency, except while a forex pair waits for the user's own choice.
  if (m_CurrencySel < 0 && !m_AwaitPair) SelectCurrency(kCurrencyCombo, "USD");
  const int t = SelectedType();
  // Controls that depend on the type are closed and old read-only marks lifted first, because the
  // branches below only set what their mode and type need. The method also clears and defaults
  // texts, so a caller that wants to keep some must put them back afterwards.
  for (int id : {kTypeCombo, kUnderlyingCombo, kUnderlyingDescEdit, kExpirationDate, kStrikeEdit, kContractSizeEdit,
                 kLeapCheck, kLotSizeEdit, kMultiplierEdit, kCurrencyCombo, kBaseCurrencyCombo, kCurrencyDescEdit,
                 kConversionRateEdit})
    Enable(id, false);
  for (int id : {kSymbolEdit, kResearchEdit, kDescriptionEdit, kCusipEdit, kStrikeEdit, kContractSizeEdit,
                 kLotSizeEdit, kMultiplierEdit, kCurrencyDescEdit, kConversionRateEdit, kExpirationDate})
    ReadOnly(id, false);
  if (m_Mode != kModeOneSymbol) Enable(kSymbolEdit, true);

  // The ending shared by the types without a base currency: base and rate are emptied, the rate is
  // locked, and the full name of USD cannot be edited.
  auto commonEnd = [&] {
    m_BaseSel = -1;
    SetText(kBaseCurrencyCombo, "");
    SetText(kConversionRateEdit, "");
    ReadOnly(kConversionRateEdit, true);
    if (Trim(Text(kCurrencyCombo)) == "USD") ReadOnly(kCurrencyDescEdit, true);
  };

  if (m_Mode == kModeView) {
    for (int id : {kSymbolEdit, kResearchEdit, kDescriptionEdit, kCusipEdit}) ReadOnly(id, true);
    if (IsOption(t)) {
      Enable(kUnderlyingDescEdit, true);
      Enable(kExpirationDate, true);
      ReadOnly(kExpirationDate, true);
      for (int id : {kStrikeEdit, kContractSizeEdit}) {
        Enable(id, true);
        ReadOnly(id, true);
      }
    } else if (IsFuture(t) || IsForex(t) || IsCash(t)) {
      for (int id : {kLotSizeEdit, kMultiplierEdit}) {
        Enable(id, true);
        ReadOnly(id, true);
      }
      if (IsForex(t) || IsCash(t))
        for (int id : {kCurrencyDescEdit, kConversionRateEdit}) {
          Enable(id, true);
          ReadOnly(id, true);
        }
    } else if (IsIndex(t)) {
      Enable(kCurrencyDescEdit, true);
      ReadOnly(kCurrencyDescEdit, true);
      Enable(kConversionRateEdit, false);
    }
    // LoadSelectedSymbol fills the base and the rate whatever the type; outside forex they have no
    // meaning and are blanked here.
    if (!IsForex(t)) {
      SetText(kConversionRateEdit, "");
      m_BaseSel = -1;
      SetText(kBaseCurrencyCombo, "");
    }
  } else if (m_Mode == kModeOneSymbol) {
    ReadOnly(kSymbolEdit, true);
    ReadOnly(kResearchEdit, false);
    if (IsOption(t)) {
      // For an option this mode leaves only the underlying open: the expiry is shown but locked,
      // and research symbol, description and CUSIP cannot be changed.
      for (int id : {kViewRadio, kEditRadio, kNewRadio}) Enable(id, false);
      Enable(kUnderlyingCombo, true);
      Enable(kExpirationDate, true);
      ReadOnly(kExpirationDate, true);
      ReadOnly(kResearchEdit, true);
      Enable(kResearchButton, false);
      for (int id : {kDescriptionEdit, kCusipEdit}) {
        Enable(id, false);
        ReadOnly(id, true);
      }
    }
  } else {
    for (int id : {kSymbolEdit, kCurrencyCombo, kCurrencyDescEdit}) Enable(id, true);
    if (m_Mode == kModeNew) {
      // A new symbol starts blank, but the first pass of DoModalForSymbol must not lose the name
      // it was opened with. A currency pair needs no exception, as the forex branch below sets its
      // name again.
      if (!m_KeepEntrySymbol)
        for (int id : {kSymbolEdit, kResearchEdit, kDescriptionEdit, kCusipEdit, kStrikeEdit, kContractSizeEdit})
          SetText(id, "");
      ReadOnly(kCurrencyDescEdit, true);
      ReadOnly(kConversionRateEdit, true);
      if (!m_AwaitPair) {
        SelectCurrency(kCurrencyCombo, "USD");
        CurrencySelected();
      }
      if (!IsForex(t)) SetText(kConversionRateEdit, "");
      Enable(kTypeCombo, true);
      ReadOnly(kSymbolEdit, false);
      ReadOnly(kResearchEdit, false);
    } else {
      // Editing finds the stored symbol by its name, so the name is fixed. The type can change
      // only while exactly one row is selected.
      ReadOnly(kSymbolEdit, true);
      Enable(kTypeCombo, m_SelectedRows.size() == 1);
    }
    if (IsOption(t)) {
      for (int id : {kUnderlyingCombo, kExpirationDate, kStrikeEdit, kContractSizeEdit, kUnderlyingDescEdit,
                     kLeapCheck})
        Enable(id, true);
      commonEnd();
    } else if (IsFuture(t)) {
      Enable(kLotSizeEdit, true);
      Enable(kMultiplierEdit, true);
      commonEnd();
    } else if (IsForex(t)) {
      // The name of a pair is made of its currencies, so they are locked for a stored pair and
      // opened again below for a new one.
      for (int id : {kSymbolEdit, kCurrencyCombo, kBaseCurrencyCombo, kCurrencyDescEdit}) Enable(id, false);
      Enable(kLotSizeEdit, true);
      Enable(kMultiplierEdit, true);
      if (m_Mode == kModeNew)
        for (int id : {kCurrencyCombo, kBaseCurrencyCombo, kCurrencyDescEdit}) Enable(id, true);
      ReadOnly(kCurrencyDescEdit, true);
      Enable(kConversionRateEdit, true);
      ReadOnly(kConversionRateEdit, Text(kSymbolEdit) == "USD/USD");
      if (m_Mode == kModeNew) {
        // A pair given to the dialog gets its currencies back after the blanking above; other new
        // pairs start at USD/USD unless the user is still to choose both.
        if (m_ForPair) {
          SelectCurrency(kCurrencyCombo, m_Second);
          SelectCurrency(kBaseCurrencyCombo, m_First);
          SetText(kSymbolEdit, m_First + "/" + m_Second);
          SetText(kResearchEdit, m_First + m_Second);
        } else if (!m_AwaitPair) {
          SelectCurrency(kCurrencyCombo, "USD");
          SelectCurrency(kBaseCurrencyCombo, "USD");
          SetText(kSymbolEdit, "USD/USD");
          SetText(kResearchEdit, "USDUSD");
        }
        CurrencySelected();
      }
    } else if (IsCash(t)) {
      if (m_Mode == kModeNew) {
        SelectCurrency(kCurrencyCombo, "USD");
        SetText(kSymbolEdit, "USD");
        SetText(kResearchEdit, "USD");
        CurrencySelected();
        SetText(kConversionRateEdit, "");
      }
      commonEnd();
    } else if (IsIndex(t)) {
      for (int id : {kCurrencyDescEdit, kConversionRateEdit, kCurrencyCombo}) Enable(id, true);
      if (Trim(Text(kCurrencyCombo)) == "USD") ReadOnly(kCurrencyDescEdit, true);
      commonEnd();
    } else {
      commonEnd();
    }
  }
  // The next OnTypeChanged needs the type under which the present texts were typed, to tell
  // whether they are worth remembering.
  m_ShownType = t;
  UpdateButtons();
}

void CAddSecurityDlg::UpdateButtons() {
  auto set = [&](bool add, bool save, bool del, bool clear) {
    Enable(kAddButton, add);
    Enable(kSaveButton, save);
    Enable(kDeleteButton, del);
    Enable(kClearButton, clear);
  };
  switch (m_Mode) {
    case kModeView:
      set(false, false, false, false);
      break;
    case kModeEdit:
      // Without a selected row there is nothing to save or delete. A forex pair can be saved but
      // not deleted here.
      if (m_SelectedRow < 0)
        set(false, false, false, true);
      else
        set(false, AreRequiredFieldsFilled(), !IsForex(SelectedType()), true);
      break;
    case kModeNew:
      set(AreRequiredFieldsFilled(), false, false, true);
      break;
    case kModeOneSymbol:
      set(false, true, false, false);
      Enable(kUpdateAllButton, false);
      break;
  }
}

// Checks presence only; ranges are left to the Validate methods. It also trims the symbol and
// research texts in place, so each refresh of the buttons in New mode can change what these fields
// show.
bool CAddSecurityDlg::AreRequiredFieldsFilled() {
  SetText(kSymbolEdit, Trim(Text(kSymbolEdit)));
  SetText(kResearchEdit, Trim(Text(kResearchEdit)));
  if (Text(kSymbolEdit).empty() || Text(kResearchEdit).empty()) return false;
  const int t = SelectedType();
  auto filled = [&](int id) { return !Text(id).empty(); };
  if (IsOption(t)) return filled(kStrikeEdit) && filled(kContractSizeEdit);
  if (IsForex(t))
    return filled(kConversionRateEdit) && filled(kCurrencyCombo) && filled(kBaseCurrencyCombo) &&
           filled(kLotSizeEdit) && filled(kMultiplierEdit);
  if (IsFuture(t)) return filled(kLotSizeEdit) && filled(kMultiplierEdit);
  return true;
}

// ------------------------------------------------------------------ checks

PackedTime CAddSecurityDlg::MakeExpiryValue(PackedTime date) {
  const HDateTime day(date);
  // A zero or impossible date, such as month 13, becomes the value whose date fields are all ones.
  if (date == 0 || day.GetYear() == 0 || day.GetMonth() < 1 || day.GetMonth() > 12 || day.GetDay() < 1 ||
      day.GetDay() > 31)
    return HDateTime(0xFFFF, 0xFF, 0xFF, 23, 59, 59).GetValue();
  // An option lasts through its last day: 2030-06-21 at 10:15:00 becomes 2030-06-21 23:59:59.
  return HDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 23, 59, 59).GetValue();
}

// The focus is only requested here; TakeFocusRequest hands the control's id to whoever moves it.
void CAddSecurityDlg::Refuse(int id, const std::string& message) {
  ShowMessage(message, kWarning);
  m_FocusRequest = id;
}

namespace {
// The check of one number field of the dialog: whether it is a money text
// (a "$" may stand before it, an empty one is 0), its range and messages.
struct NumberRule {
  int id;
  bool amount;
  // Both bounds are accepted values: the tests refuse only what lies above high or below low.
  double low, high;
  const char* invalid;
  const char* tooHigh;
  // Null where the lower bound needs no test: a strike starts at 0, and a negative text is already
  // refused as invalid.
  const char* tooLow;
};

// Null for a control that is not a number field; FieldRefusal and CheckValue then find nothing to
// refuse.
const NumberRule* NumberRuleOf(int id) {
  using Dlg = CAddSecurityDlg;
  static const NumberRule rules[] = {
      {Dlg::kStrikeEdit, true, 0.0, 1000000.0, "Invalid Strike Price", "Strike Price can not be greater than 1000,000.00",
       nullptr},
      {Dlg::kContractSizeEdit, false, 1.0, 1000000.0, "Invalid Contract Size",
       "Contract Size can not be greater than 1,000,000.00", "Contract Size can never be less than 1"},
      {Dlg::kLotSizeEdit, false, 1.0, 1000000.0, "Invalid Lot Size", "Lot Size can not be greater than 1,000,000",
       "Lot Size can never be less than 1"},
      {Dlg::kMultiplierEdit, false, 1.0, 1000000.0, "Invalid PIP/Multiplier",
       "PIP/Multiplier can not be greater than 1,000,000", "PIP/Multiplier can never be less than 1"},
      {Dlg::kConversionRateEdit, false, 0.00001, 1000.0, "Invalid Conversion Rate",
       "Conversion Rate can not be greater than 1,000", "Conversion Rate can never be less than 0.00001"},
  };
  for (const NumberRule& rule : rules)
    if (rule.id == id) return &rule;
  return nullptr;
}

// The refusal of a number field's text with the range the field takes, or
// empty with the value the text holds.
std::string NumberRefusal(const NumberRule& rule, const std::string& typed, double& value) {
  // An amount may be written with a "$"; no value here is negative.
  const NumberText::Form form = rule.amount ? NumberText::Money(false) : NumberText::Bare(false);
  if (NumberText::Read(typed, form) != NumberText::Fault::kNone)
    return WithAmountRange(rule.invalid, rule.low, rule.high);
  value = StrToDouble(NumberText::Plain(typed));
  // For a lot size of "2000000" the value exceeds 1000000, and the refusal reads "Lot Size can not
  // be greater than 1,000,000. It takes 1 to 1,000,000."
  if (value > rule.high) return WithAmountRange(rule.tooHigh, rule.low, rule.high);
  if (rule.tooLow && value < rule.low) return WithAmountRange(rule.tooLow, rule.low, rule.high);
  return {};
}
}  // namespace

// Judges a text without touching the dialog: no message, no focus request and no reformatting,
// unlike CheckValue.
std::string CAddSecurityDlg::FieldRefusal(int id, const std::string& text) {
  const NumberRule* rule = NumberRuleOf(id);
  double value = 0;
  return rule ? NumberRefusal(*rule, text, value) : std::string();
}

bool CAddSecurityDlg::CheckValue(int id) {
  const NumberRule* rule = NumberRuleOf(id);
  if (!rule) return true;
  double value = 0;
  const std::string refusal = NumberRefusal(*rule, Text(id), value);
  if (!refusal.empty()) {
    Refuse(id, refusal);
    return false;
  }
  // An accepted text is replaced by its formatted value. The record is later built from the
  // control texts, so it gets the same spelling however the number was typed.
  SetText(id, rule->amount ? FormatAmount(value, 6, false) : FormatNumber(value, true, 6, true));
  return true;
}

bool CAddSecurityDlg::ValidateStrikePrice() { return CheckValue(kStrikeEdit); }
bool CAddSecurityDlg::ValidateContractSize() { return CheckValue(kContractSizeEdit); }
bool CAddSecurityDlg::ValidateLotSize() { return CheckValue(kLotSizeEdit); }
bool CAddSecurityDlg::ValidateMultiplier() { return CheckValue(kMultiplierEdit); }
bool CAddSecurityDlg::ValidateConversionRate() { return CheckValue(kConversionRateEdit); }

// ------------------------------------------------------------------ saving

void CAddSecurityDlg::OnAddOrSave() {
  if (!AreRequiredFieldsFilled()) return;
  if (Text(kSymbolEdit).size() > kSymbolLimit) {
    Refuse(kSymbolEdit, "The Symbol field takes at most " + std::to_string(kSymbolLimit) +
                            " characters; the text typed has " + std::to_string(Text(kSymbolEdit).size()) +
                            ". Please shorten it.");
    return;
  }
  const int t = SelectedType();
  // Two pairings are refused: an index under an equity option and a stock under an index option.
  // An empty underlying, or one whose type is unknown, goes on.
  if (IsOption(t) && !Text(kUnderlyingCombo).empty()) {
    const int underType = GetListedSymbolType(Text(kUnderlyingCombo));
    if (IsEquityOption(t) && underType == SecurityTypeIndex) {
      ShowMessage("Underlying cannot be of type Index for Security type Call & Put option", kWarning);
      return;
    }
    if (IsIndexOption(t) && underType == SecurityTypeStock) {
      ShowMessage("Underlying cannot be of type Stock for Security type Call Index & Put Index option", kWarning);
      return;
    }
  }
  // The || stops at the first field that fails, so the user gets one message and the focus goes to
  // that field.
  if (IsOption(t) && (!ValidateStrikePrice() || !ValidateContractSize())) return;
  if (IsFuture(t) && !ValidateMultiplier()) return;
  if (IsForex(t) && (!ValidateLotSize() || !ValidateMultiplier() || !ValidateConversionRate())) return;
  if (!AddOrModifySymbol()) return;
  m_Saved = true;
  // One-symbol mode is finished after its save and closes; the other modes clear the fields and
  // stay open for the next symbol.
  if (m_Mode == kModeOneSymbol) {
    EndPage(kAnswerOk);
    return;
  }
  m_SelectedRows.clear();
  m_SelectedRow = -1;
  ClearFields();
  UpdateControlStates();
  m_FocusRequest = kSymbolEdit;
  UpdateSymbolCount();
}

// Builds the record from the control texts. It returns false without a message when the type or a
// currency cannot be settled; failures of the store are reported by WriteSymbol.
bool CAddSecurityDlg::AddOrModifySymbol() {
  const int t = SelectedType();
  if (t < 0) return false;
  if (m_Mode == kModeView) return true;
  HSymbolRecord record;
  record.Set(Rec::kSymName, Text(kSymbolEdit));
  record.Set(Rec::kSymResearch, Text(kResearchEdit));
  record.Set(Rec::kSymDesc, Text(kDescriptionEdit));
  // The record carries the type as a number, while the rows in memory hold the friendly text;
  // SyncSymbolRow translates.
  record.Set(Rec::kSymType, std::to_string(t));
  record.Set(Rec::kSymCusid, Text(kCusipEdit));

  const std::string q = Text(kCurrencyCombo);
  const std::string b = Text(kBaseCurrencyCombo);
  // A currency text without a row is a new currency, which WriteSymbol inserts together with the
  // symbol. SelectCurrency must be skipped for it, as it would blank the combo.
  const bool newCurrency = !q.empty() && !FindCurrencyRow(q);
  if (!newCurrency) SelectCurrency(kCurrencyCombo, q);
  if (IsForex(t)) SelectCurrency(kBaseCurrencyCombo, b);
  if (!newCurrency && m_CurrencySel < 0) return false;
  record.Set(Rec::kCurName, q);
  // The rate is 1 for all types but forex, which overwrites it below.
  record.Set(Rec::kSymCurConvRate, "1");

  if (IsOption(t)) {
    record.Set(Rec::kSymUnder, Text(kUnderlyingCombo));
    record.Set(Rec::kSymExpDate, UIntToStr(static_cast<std::uint64_t>(MakeExpiryValue(m_Expiry))));
    record.Set(Rec::kSymStrike, Text(kStrikeEdit));
    record.Set(Rec::kSymContSize, Text(kContractSizeEdit));
    record.Set(Rec::kSymLeap, m_Leap ? "1" : "0");
  } else {
    record.Set(Rec::kSymLeap, "0");
  }
  if (IsFuture(t) || IsForex(t) || IsCash(t)) {
    record.Set(Rec::kSymLotSize, Text(kLotSizeEdit));
    record.Set(Rec::kSymMultiplier, Text(kMultiplierEdit));
  }
  if (IsIndex(t) && q.empty()) return false;
  if (IsForex(t)) {
    // Only the currency combo may introduce a new currency; the base must be listed already.
    if (m_BaseSel < 0 && !FindCurrencyRow(b)) return false;
    record.Set(Rec::kCurName2, b);
    record.Set(Rec::kSymCurConvRate, Text(kConversionRateEdit));
  }

  const bool isNew = m_Mode == kModeNew;
  HSymbolRecord inverse;
  const HSymbolRecord* inversePtr = nullptr;
  // A new pair brings its mirror image: EUR/USD at 1.25 also yields USD/EUR at 1 / 1.25 = 0.8,
  // with the two currencies swapped and the other fields copied. The test for a rate above 0 keeps
  // the division defined.
  if (isNew && IsForex(t)) {
    inverse = record;
    inverse.Set(Rec::kSymName, q + "/" + b);
    inverse.Set(Rec::kSymResearch, q + b);
    inverse.Set(Rec::kCurName, b);
    inverse.Set(Rec::kCurName2, q);
    const double rate = StrToDouble(Text(kConversionRateEdit));
    inverse.Set(Rec::kSymCurConvRate, FormatNumber(rate > 0.0 ? 1.0 / rate : 0.0, false, 6, true));
    inversePtr = &inverse;
  }
  if (!isNew) {
    // The dialog does not edit the source and the unification key; the store
    // writes both, so they keep the values of the symbol's row.
    if (const HRow* row = FindSymbolRow(record.Get(Rec::kSymName))) {
      record.Set(Rec::kSymSource, Cell(*row, Rec::kSymSource));
      record.Set(Rec::kSymQmSym, Cell(*row, Rec::kSymQmSym));
    }
  }
  return WriteSymbol(record, isNew, newCurrency, inversePtr);
}

// Stores the new currency, the symbol and the inverse pair in one transaction. The currency goes
// in before the symbol that names it, and the symbol rows in memory are changed only after the
// transaction has ended well.
bool CAddSecurityDlg::WriteSymbol(const HSymbolRecord& record, bool isNew, bool newCurrency,
                                  const HSymbolRecord* inverse) {
  HSymbolCache* cache = HSymbolCache::Instance(true);
  Database* db = Database::Instance();
  const char* failure = isNew ? kAddFailedMessage : kModifyFailedMessage;
  if (!cache || !db || !db->BeginTransaction()) {
    ShowMessage(failure, kWarning);
    return false;
  }
  bool ok = true;
  if (newCurrency) {
    HCurrencyRecord currency;
    currency.Set(HCurrencyRecord::kCurName, record.Get(Rec::kCurName));
    currency.Set(HCurrencyRecord::kCurFullName, Text(kCurrencyDescEdit));
    AccountsTable accounts;
    ok = accounts.InsertCurrency(currency);
  }
  ok = ok && (isNew ? cache->SaveSymbol(record) : cache->UpdateSymbol(record));
  bool inverseSaved = false;
  if (ok && inverse) {
    // The inverse pair is a savepoint of its own: when it exists already it
    // is left alone and the first pair is kept.
    if (db->BeginTransaction()) {
      inverseSaved = cache->SaveSymbol(*inverse);
      // 1 keeps what was written since the matching BeginTransaction and 2 undoes it. The result
      // is not merged into ok, so a refused inverse does not undo the first pair.
      db->EndTransaction(inverseSaved ? 1 : 2);
    }
  }
  // EndTransaction stands first so that the transaction is closed even when ok is already false;
  // if the closing itself fails, the save counts as failed.
  ok = db->EndTransaction(ok ? 1 : 2) && ok;
  if (!ok) {
    // Nothing of the save stays: the cache follows the store again.
    cache->LoadAll();
    if (newCurrency) {
      HSymboDAO dao;
      m_CurrencyRows.clear();
      dao.GetCurrencies(m_CurrencyRows);
    }
    ShowMessage(failure, kWarning);
    return false;
  }
  if (newCurrency) {
    HSymboDAO dao;
    m_CurrencyRows.clear();
    dao.GetCurrencies(m_CurrencyRows);
    // This drops the selection and texts of both combos. That is possible here because the record
    // already holds the currencies.
    FillCurrencyCombos();
  }
  // Must come before the list is extended: the code below dereferences what FindSymbolRow returns,
  // which is null until this call has added the row.
  SyncSymbolRow(record, isNew);
  if (isNew) {
    // A new row is not verified, whatever its name.
    m_ListRows.push_back(ListRowOf(*FindSymbolRow(record.Get(Rec::kSymName))));
    m_ListRows.back()[kColVerified] = "   No";
    if (inverseSaved) {
      SyncSymbolRow(*inverse, true);
      m_ListRows.push_back(ListRowOf(*FindSymbolRow(inverse->Get(Rec::kSymName))));
      m_ListRows.back()[kColVerified] = "   No";
    }
    return true;
  }
  FollowStoredSymbols("The symbol was changed.", {record.Get(Rec::kSymName)});
  // The list row is patched in place, so the positions of the other rows stay valid. An edit also
  // sets the verified mark back to No.
  for (auto& row : m_ListRows)
    if (row[kColSymbol] == record.Get(Rec::kSymName)) {
      row[kColVerified] = "   No";
      row[kColDescription] = record.Get(Rec::kSymDesc);
      row[kColCusip] = record.Get(Rec::kSymCusid);
      row[kColType] = TypeText(StrToInt(record.Get(Rec::kSymType)));
    }
  return true;
}

// Brings a record into the form of the queried rows: the type as friendly text, the expiry as date
// text and a count behind the symbol columns. A new row is appended with the count 0; an existing
// row takes over the edited columns and keeps its count.
void CAddSecurityDlg::SyncSymbolRow(const HSymbolRecord& record, bool isNew) {
  HRow values(kCountColumn + 1);
  for (int i = 0; i < Rec::kFieldCount; ++i) values[static_cast<size_t>(i)] = record.Get(i);
  values[Rec::kSymType] = TypeText(StrToInt(record.Get(Rec::kSymType)));
  const std::string& expiry = record.Get(Rec::kSymExpDate);
  if (!expiry.empty()) values[Rec::kSymExpDate] = DateTimeToString(HDateTime(expiry).GetValue());
  values[kCountColumn] = "0";
  if (isNew) {
    m_SymbolRows.addData(std::move(values));
    return;
  }
  for (HRow& row : m_SymbolRows)
    if (!row.empty() && row[Rec::kSymName] == record.Get(Rec::kSymName)) {
      // The columns the dialog does not write keep their values.
      for (int i : {Rec::kSymName, Rec::kSymResearch, Rec::kSymCusid, Rec::kSymType, Rec::kSymExpDate,
                    Rec::kSymStrike, Rec::kSymContSize, Rec::kSymUnder, Rec::kSymDesc, Rec::kSymLeap,
                    Rec::kSymLotSize, Rec::kSymMultiplier, Rec::kCurName, Rec::kSymCurConvRate, Rec::kCurName2})
        if (static_cast<size_t>(i) < row.size()) row[static_cast<size_t>(i)] = values[static_cast<size_t>(i)];
      return;
    }
}

bool CAddSecurityDlg::RemoveSymbolRow(const std::string& name) {
  for (auto it = m_SymbolRows.begin(); it != m_SymbolRows.end(); ++it)
    if (!it->empty() && (*it)[Rec::kSymName] == name) {
      // The loop has to end with the erase, because the iterator cannot be advanced afterwards.
      m_SymbolRows.erase(it);
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- deleting

void CAddSecurityDlg::OnDeleteSymbols() {
  if (m_SelectedRows.empty()) {
    ShowMessage(kSelectToDeleteMessage, kWarning);
    return;
  }
  HSymbolCache* cache = HSymbolCache::Instance(true);
  CorpEventTable* events = CorpEventTable::Instance();
  bool kept = false;
  std::set<int> deleted;
  // Each selected symbol is judged by itself: one that must stay does not hold up the others, and
  // a single message at the end covers those kept.
  for (int index : m_SelectedRows) {
    const auto& row = m_ListRows[static_cast<size_t>(index)];
    const std::string name = row[kColSymbol];
    // Looked up before RemoveSymbolRow takes the row away, since the type is needed again after
    // the deletion.
    const int type = GetListedSymbolType(name);
    const bool stockOrIndex = type == SecurityTypeStock || type == SecurityTypeIndex;
    // DeleteSymbol stands last in the chain, so the store is touched only after the other tests
    // have let the symbol pass. Without a cache the symbol is kept; without an event table just
    // the event test is skipped.
    if (StrToInt(row[kColQty]) > 0 || IsDefaultSymbol(name) || (events && events->CountEventsOfSymbol(name) > 0) ||
        (stockOrIndex && IsUnderlyingOfAny(name)) || !cache || !cache->DeleteSymbol(name)) {
      kept = true;
      continue;
    }
    // Removed at once, so that a deleted option no longer counts as using its underlying. When
    // both are selected and the option comes first in the list, the stock can go in the same pass.
    RemoveSymbolRow(name);
    deleted.insert(index);
    if (stockOrIndex) m_UnderlyingItems.erase(std::remove(m_UnderlyingItems.begin(), m_UnderlyingItems.end(), name),
                                              m_UnderlyingItems.end());
  }
  if (!deleted.empty()) {
    // Erased from the highest position down so that the remaining positions stay right: of rows 2
    // and 5, erasing 2 first would move row 5 to position 4.
    for (auto it = deleted.rbegin(); it != deleted.rend(); ++it) m_ListRows.erase(m_ListRows.begin() + *it);
    FollowStoredRefresh(deleted.size() == 1 ? "The symbol was deleted."
                                            : std::to_string(deleted.size()) + " symbols were deleted.");
    m_Deleted = true;
  }
  UpdateSymbolCount();
  if (kept) ShowMessage(kDeleteRefusedMessage, kWarning);
  m_SelectedRows.clear();
  m_SelectedRow = -1;
  ClearFields();
  UpdateControlStates();
  m_FocusRequest = kSymbolEdit;
}

// -------------------------------------------------------------- Update All

void CAddSecurityDlg::OnUpdateAll() {
  std::string url;
  if (!GetServiceUrl("security_update", &url) || url.empty()) {
    ShowMessageCaption(kNoServiceMessage, "Error", kInformation);
    return;
  }
  // What fails after the symbols were stored (the regroup) leaves them stored.
  std::string followUp;
  const bool ok = platform::RunWithProgress("Symbol Update", [this, url, &followUp](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText("Starting Symbol Update...");
    t_UpdateReport = &report;
    const bool updated = QmServices::UpdateSymbols(url, &SymbolUpdateProgress);
    // Cleared directly after the call, so a later callback on this thread cannot reach a report
    // that is gone.
    t_UpdateReport = nullptr;
    if (updated) {
      report.SetStatusText("Refreshing local symbols...");
      report.SetPercent(80);
      // The rows are reread while the progress window is up; the visible list is rebuilt from them
      // only after RunWithProgress has returned.
      HSymboDAO dao;
      m_SymbolRows.clear();
      dao.GetSymbolsWithTrans(m_SymbolRows, "");
      m_InactiveRows.clear();
      dao.GetInactiveSymbols(m_InactiveRows, "");
      followUp = RunAfterStoring([] {
        // The cache is reloaded first, so it holds the updated symbols by the time the groups are
        // rebuilt.
        if (HSymbolCache* cache = HSymbolCache::Instance(true)) cache->LoadAll();
        if (HGroupManager* groups = GetGroupManager()) groups->ReloadAndRegroup();
      });
    }
    report.SetPercent(100);
    return updated;
  });
  // After a failed update the symbol rows were not reread, so the list and the selection stay as
  // they are.
  if (!ok) return;
  FillSymbolList();
  if (!followUp.empty()) {
    ShowMessage(StoredThenFailedMessage(kUpdatedMessage, followUp, false), platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  ShowMessage(kUpdatedMessage, kInformation);
}

// ---------------------------------------------------------------- research

std::string CAddSecurityDlg::ResearchAddress(const std::string& pattern, const std::string& research) {
  // Eight characters cover the longer of the two prefixes, lower-casing accepts them in capitals,
  // and rfind with position 0 tests only the start. An empty pattern or another scheme gives an
  // empty address.
  const std::string lower = ToLower(pattern.substr(0, 8));
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return std::string();
  return research::SymbolAddress(pattern, research);
}

// The address pattern comes from the client's preferences. Without a session, preferences or an
// accepted pattern nothing is opened and the result is false.
bool CAddSecurityDlg::OnResearchSymbol() {
  std::string pattern;
  if (HSession* session = HSession::Instance())
    if (CClientPreferences* prefs = session->GetPreferences()) pattern = prefs->GetString(ClientPrefURLTransResearch);
  const std::string address = ResearchAddress(Trim(pattern), Text(kResearchEdit));
  return !address.empty() && platform::OpenUrl(address);
}
