/*
 * Lets the user pick an option symbol, edit or download its price and that of its underlying, and
 * store both together. LoadEntries fills m_Entries (texts by symbol), m_Items (the sorted list)
 * and m_Skipped; ShowEntry copies one entry into m_Fields, from which the checks and StorePrices
 * read. OnUpdate puts downloaded prices into the entry and the fields only, while OnAddModify
 * checks the fields and writes them in one transaction. Both send an unlisted symbol through
 * AddNewOptionSymbol, whose reload replaces the entries and clears the typed symbol.
 */
#include "performance/COptionsROIEntryDlg.h"

#include <algorithm>

#include "core/EnumTypes.h"
#include "core/HFieldRecord.h"
#include "core/HTable.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/prices/HWebRequestManager.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "performance/PerfEditDialogs.h"

namespace {

const unsigned int kWarning = platform::kMbOk | platform::kMbIconWarning;
const unsigned int kInformation = platform::kMbOk | platform::kMbIconInformation;

// The columns of an option ROI row that the dialog keeps, in entry order.
constexpr size_t kRoiColumns[] = {0, 1, 2, 3, 4, 8, 9};

const std::string kEmpty;

std::string PriceText(double price) { return FormatNumber(price, false, 6, true); }

}  // namespace

const char* const COptionsROIEntryDlg::kNumericMessage = "Price Filed(s) must have an appropriate Numeric Value";
const char* const COptionsROIEntryDlg::kRangeMessage = "The Price is not Valid. Price must be between 0 and 200000";
const char* const COptionsROIEntryDlg::kNotFoundMessage =
    "One or more symbols could not be found.\nPlease review the results and chose a solution.";

COptionsROIEntryDlg::COptionsROIEntryDlg() = default;
COptionsROIEntryDlg::~COptionsROIEntryDlg() = default;

std::string COptionsROIEntryDlg::Caption() const { return "Add/Modify Option Estimate Entry "; }

int COptionsROIEntryDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

const std::map<int, std::string>& COptionsROIEntryDlg::HelpTexts() {
  static const std::map<int, std::string> texts = {
      {kSymbolCombo, "Select an Option Symbol."},
      {kOptionDescriptionEdit, "Displays the Descriptions of Selected Option Symbol."},
      {kUserRadio, "Select to update the price(s) manually."},
      {kInternetRadio, "Select to update the price(S) from Internet."},
      {kOptionPriceEdit, "Market Price of Option Symbol."},
      {kStockPriceEdit, "Market Price of Underlying Symbol."},
      {kStrikeEdit, "Strike Price of Option Symbol."},
      {kUnderlyingEdit, "Displays Underlying Symbol for selected Option."},
      {kUnderlyingDescriptionEdit, "Displays the description of Underlying Symbol."},
      {kUpdateButton, "Click to Update the Price(s) from Internet."},
      {kAddModifyButton, "Click to perform the Operation."},
      {kCloseButton, "Click to Close the Dialog."},
  };
  return texts;
}

const std::string& COptionsROIEntryDlg::Field(int controlId) const {
  const auto it = m_Fields.find(controlId);
  return it == m_Fields.end() ? kEmpty : it->second;
}

void COptionsROIEntryDlg::SetField(int controlId, const std::string& text) { m_Fields[controlId] = text; }

// Runs at each DoModal, so a dialog opened again starts from the stored rows. A preset symbol that
// has no entry leaves the fields empty.
void COptionsROIEntryDlg::OnInitDialog() {
  m_Fields.clear();
  m_UserSource = false;
  LoadEntries();
  if (!m_PresetSymbol.empty()) {
    ShowEntry(m_PresetSymbol);
    m_AddModifyText = "Modify";
    return;
  }
  if (!m_Items.empty()) OnSelChangeSymbol(0);
  m_AddModifyText = "Add";
}

// Drops the typed symbol, the selection and any prices held only in memory; when the read fails
// the list stays empty.
void COptionsROIEntryDlg::LoadEntries() {
  m_Items.clear();
  m_Selected = -1;
  m_SymbolText.clear();
  m_Caret = 0;
  m_Entries.clear();
  m_Skipped.clear();
  HSymboDAO dao;
  DBQueryResult rows;
  if (!dao.GetOptionRoi(rows, "", false)) return;
  HSymbolCache* cache = HSymbolCache::Instance();
  for (const HRow& row : rows) {
    if (row.size() <= kRoiColumns[kEntryTexts - 1]) continue;
    // These rows stay out of the list but are remembered, so that AddNewOptionSymbol offers to
    // modify the symbol rather than define it.
    if (cache && cache->IsSpecialSymbol(row[2])) {
      m_Skipped.insert(row[0]);
      continue;
    }
    std::vector<std::string> texts;
    for (size_t column : kRoiColumns) texts.push_back(row[column]);
    // The first row of a symbol wins; a repeated one adds neither an entry nor a list item.
    if (m_Entries.emplace(row[0], std::move(texts)).second) m_Items.push_back(row[0]);
  }
  std::sort(m_Items.begin(), m_Items.end());
}

// Does nothing for a symbol without an entry, so the fields then keep what they showed before.
void COptionsROIEntryDlg::ShowEntry(const std::string& symbol) {
  const auto it = m_Entries.find(symbol);
  if (it == m_Entries.end()) return;
  const std::vector<std::string>& texts = it->second;
  // A prefix match suffices because the items are sorted: ABC stands before ABCD, so the first hit
  // for ABC is ABC itself.
  for (size_t i = 0; i < m_Items.size(); ++i)
    if (m_Items[i].compare(0, texts[kOptionSymbol].size(), texts[kOptionSymbol]) == 0) {
      m_Selected = static_cast<int>(i);
      m_SymbolText = m_Items[i];
      m_Caret = m_SymbolText.size();
      break;
    }
  SetField(kOptionPriceEdit, texts[kOptionPrice]);
  SetField(kUnderlyingEdit, texts[kUnderlying]);
  SetField(kStockPriceEdit, texts[kUnderlyingPrice]);
  SetField(kStrikeEdit, texts[kStrike]);
  SetField(kOptionDescriptionEdit, texts[kOptionDescription]);
  SetField(kUnderlyingDescriptionEdit, texts[kUnderlyingDescription]);
}

void COptionsROIEntryDlg::OnSelChangeSymbol(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_Items.size()) return;
  ShowEntry(m_Items[static_cast<size_t>(index)]);
}

// Typing changes only the symbol, caret and selection; the other fields are not refilled before
// ShowEntry runs.
void COptionsROIEntryDlg::OnEditChangeSymbol(const std::string& text, size_t caret) {
  m_SymbolText = ToUpper(text);
  m_Caret = std::min(caret, m_SymbolText.size());
  if (m_SymbolText.size() > kMaxSymbolLength) {
    m_SymbolText.resize(kMaxSymbolLength);
    m_Caret = kMaxSymbolLength;
  }
  const auto it = std::find(m_Items.begin(), m_Items.end(), m_SymbolText);
  m_Selected = it == m_Items.end() ? -1 : static_cast<int>(it - m_Items.begin());
}

void COptionsROIEntryDlg::SetOptionPriceText(const std::string& text) { SetField(kOptionPriceEdit, text); }
void COptionsROIEntryDlg::SetStockPriceText(const std::string& text) { SetField(kStockPriceEdit, text); }

// Takes digits with at most one point that is not last: 12.5 and .5 pass, while 5., -1, 1,000 and
// an empty text fail.
bool COptionsROIEntryDlg::IsPriceText(const std::string& text) {
  if (text.empty() || text.back() == '.') return false;
  int points = 0;
  for (char c : text) {
    if (c == '.') {
      if (++points > 1) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// Opens the security dialog for a symbol outside the list and returns true only when the reloaded
// list then holds it. A callback that is not set counts as a cancel.
bool COptionsROIEntryDlg::AddNewOptionSymbol(const std::string& symbol) {
  HSymbolCache* cache = HSymbolCache::Instance();
  const bool skipped = IsSkipped(symbol);
  if (cache && cache->HasSymbol(symbol) && !skipped) {
    ShowMessage("This Symbol is used by another Security type.  Use Add/Modify Security Symbol for more details.",
                kInformation);
    return false;
  }
  const PerfEditDialogs& dialogs = PerformanceEditDialogs();
  int answer = kAnswerCancel;
  if (skipped) {
    ShowMessage("Underlying for Symbol " + symbol + " needs to be modified", kWarning);
    if (dialogs.modifySecurity) answer = dialogs.modifySecurity(symbol);
  } else if (dialogs.defineSecurity) {
    answer = dialogs.defineSecurity(symbol, SecurityTypeCall);
  }
  if (answer != kAnswerOk) return false;
  LoadEntries();
  if (HasEntry(symbol)) {
    ShowEntry(symbol);
    return true;
  }
  m_SymbolText.clear();
  m_Caret = 0;
  m_Selected = -1;
  return false;
}

// Hands back the names it asked for, so that the caller can match the rows. The cancelled flag is
// set only when the download itself fails and the manager reports a cancelled notice.
bool COptionsROIEntryDlg::DownloadPrices(HTable& result, std::string& symbol, std::string& underlying,
                                         bool& cancelled) {
  cancelled = false;
  symbol = m_SymbolText;
  underlying = Field(kUnderlyingEdit);
  if (!HasEntry(symbol)) {
    if (symbol.empty() || !AddNewOptionSymbol(symbol)) return false;
    symbol = m_SymbolText;
    underlying = Field(kUnderlyingEdit);
  }
  std::vector<std::string> symbols = {symbol};
  if (!underlying.empty()) symbols.push_back(underlying);
  HWebRequestManager* manager = HWebRequestManager::Instance();
  manager->SetSaveResults(false);
  std::string refDate;
  const bool priced = manager->DownloadEodPrices(&result, &symbols, &refDate, nullptr);
  cancelled = !priced && manager->NoticeCancelled();
  return priced;
}

void COptionsROIEntryDlg::OnUpdate() {
  // Refills the fields from the entry, so the underlying sent with a typed symbol is its own and
  // not that of the option shown before.
  ShowEntry(m_SymbolText);
  HTable result;
  std::string symbol, underlying;
  bool cancelled = false;
  if (!DownloadPrices(result, symbol, underlying, cancelled)) {
    if (!cancelled) ShowMessage("Error importing price.", kWarning);
    return;
  }
  // A symbol the reply does not price, or prices at 0 or less, is not found
  // and shows 0.
  double optionPrice = 0.0, stockPrice = 0.0;
  for (const HRow& row : result) {
    if (row.size() < 2) continue;
    const double price = StrToDouble(row[1]);
    if (row[0] == symbol && price > 0.0) optionPrice = price;
    if (row[0] == underlying && price > 0.0) stockPrice = price;
  }
  // The new prices go into the entry too, or choosing the symbol again would bring back the old
  // ones.
  std::vector<std::string>& texts = m_Entries[symbol];
  texts.resize(kEntryTexts);
  texts[kOptionPrice] = PriceText(optionPrice);
  texts[kUnderlyingPrice] = PriceText(stockPrice);
  SetField(kOptionPriceEdit, texts[kOptionPrice]);
  SetField(kStockPriceEdit, texts[kUnderlyingPrice]);
  // One missing price is enough for the warning: an option at 2.5 with its stock at 0 shows both
  // values and still counts as not found.
  if (optionPrice > 0.0 && stockPrice > 0.0)
    ShowMessage("Prices imported successfully", kInformation);
  else
    ShowMessage(kNotFoundMessage, kWarning);
}

bool COptionsROIEntryDlg::StorePrices(const std::string& symbol, const std::string& underlying) {
  HSymbolCache* cache = HSymbolCache::Instance();
  Database* db = Database::Instance();
  if (!cache || !db || !db->BeginTransaction()) return false;
  double price = 0.0, optionFee = 0.0, stockFee = 0.0;
  // Only the fee is wanted here: it is written back beside the new price, as 0 when the lookup
  // fails.
  if (!cache->GetPriceAndFee(symbol, price, optionFee)) optionFee = 0.0;
  if (!cache->GetPriceAndFee(underlying, price, stockFee)) stockFee = 0.0;
  HPriceRow optionRow;
  optionRow.Set(0, symbol);
  optionRow.Set(1, Field(kOptionPriceEdit));
  optionRow.Set(2, PriceText(optionFee));
  HPriceRow stockRow;
  stockRow.Set(0, underlying);
  stockRow.Set(1, Field(kStockPriceEdit));
  stockRow.Set(2, PriceText(stockFee));
  HSymboDAO dao;
  // Each step runs only if the one before succeeded, with the commit last; a failed commit also
  // falls through to the undo below.
  if (cache->SetPrice(optionRow) && cache->SetPrice(stockRow) && dao.SetShowRoi(true, symbol) &&
      db->EndTransaction(1))
    return true;
  if (db->InTransaction()) db->EndTransaction(2);
  // The cache may hold a price that was taken back: it reads both again.
  HSymbolCache::Invalidate(SymbolReloadListed, {symbol, underlying});
  return false;
}

void COptionsROIEntryDlg::OnAddModify() {
  // A copy is needed: AddNewOptionSymbol takes a reference, and the reload inside it clears
  // m_SymbolText.
  const std::string symbol = m_SymbolText;
  // An unlisted symbol is only added and shown by this press; its prices are stored by a later
  // one.
  if (!HasEntry(symbol)) {
    if (!symbol.empty()) AddNewOptionSymbol(symbol);
    return;
  }
  const std::string& stockText = Field(kStockPriceEdit);
  const std::string& optionText = Field(kOptionPriceEdit);
  // The form is checked first, so StrToDouble below sees nothing but digits and a point.
  if (!IsPriceText(stockText) || !IsPriceText(optionText)) {
    ShowMessage(kNumericMessage, kWarning);
    return;
  }
  for (const std::string* text : {&optionText, &stockText}) {
    const double value = StrToDouble(*text);
    if (value < 0.0 || value > kMaxPrice) {
      ShowMessage(kRangeMessage, kWarning);
      return;
    }
  }
  // Taken from the entry, not from the field, which may belong to another symbol after typing.
  const std::string underlying = m_Entries[symbol][kUnderlying];
  if (!StorePrices(symbol, underlying)) {
    ShowMessage("Error updating price!", kWarning);
    return;
  }
  EndPage(kAnswerOk);
}
