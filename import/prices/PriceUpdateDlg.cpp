/*
 * Loads a list of securities or currency pairs, lets their values be edited or filled from a
 * download, and stores them row by row. m_Mode decides at each step: 0 works on prices and fees, 1
 * on conversion rates. OnInitDialog fills m_Rows; EditCell, DownloadPrices and UpdateRates change
 * only those rows, and OnApply alone writes them back. keepStoredValue connects these steps:
 * MarkNotFound sets it, a new value clears it, and OnApply reads it to tell a displayed 0 from a
 * real one.
 */
#include "import/prices/PriceUpdateDlg.h"

#include <map>

#include "core/EnumTypes.h"
#include "core/HFieldRecord.h"
#include "core/HTable.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/prices/HWebRequestManager.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HSymbolRecord.h"
#include "platform/StringTable.h"

namespace {

constexpr unsigned int kStrPriceTooLarge = 61276;
constexpr unsigned int kStrFeeTooLarge = 61301;
// Both limits are compared with >, so exactly 200000 or 100000 is still accepted.
constexpr double kMaxPrice = 200000.0;
constexpr double kMaxFee = 100000.0;
const unsigned int kWarning = platform::kMbOk | platform::kMbIconWarning;

// Only the price text is looked up to decide, so the two texts must be registered together.
void RegisterDialogStrings() {
  if (!platform::LoadStringById(kStrPriceTooLarge).empty()) return;
  platform::RegisterStrings(
      {{kStrPriceTooLarge, "The price is too large."}, {kStrFeeTooLarge, "The estimated fee is too large."}});
}

}  // namespace

const char* const PriceUpdateDlg::kAllowedChars = "0123456789.";

// The 11 covers the ten digits and the point without the terminating zero; it must change together
// with kAllowedChars.
PriceUpdateDlg::PriceUpdateDlg(int mode) : m_AllowedChars(kAllowedChars, kAllowedChars + 11) { SetMode(mode); }

PriceUpdateDlg::~PriceUpdateDlg() = default;

void PriceUpdateDlg::SetMode(int mode) { m_Mode = mode == 1 ? 1 : 0; }

void PriceUpdateDlg::AddSymbols(const std::vector<std::string>& symbols) {
  m_Symbols.insert(m_Symbols.end(), symbols.begin(), symbols.end());
}

std::string PriceUpdateDlg::Caption() const {
  return m_Mode == 1 ? "Update QM Currency Conversion Rates" : "Update Market Prices";
}

int PriceUpdateDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

std::vector<std::string> PriceUpdateDlg::ColumnHeadings() const {
  std::vector<std::string> headings = {"Status", "Symbol", "Market Rate"};
  if (m_Mode == 0) headings.push_back("Fee");
  return headings;
}

// The list is emptied first, so a failed query leaves it empty instead of showing rows of an
// earlier run. The source goes back to the user's own input, which makes IsUpdateEnabled false.
void PriceUpdateDlg::OnInitDialog() {
  m_Rows.clear();
  m_UserSource = true;
  HSymboDAO dao;
  DBQueryResult result;
  if (m_Mode == 0) {
    if (!dao.GetPricesAndFees(result, m_Symbols)) return;
    HSymbolCache* cache = HSymbolCache::Instance();
    for (const HRow& row : result) {
      // Three columns are read below, so shorter rows are skipped. Without a cache no symbol
      // counts as special.
      if (row.size() < 3 || (cache && cache->IsSpecialSymbol(row[0]))) continue;
      Row added;
      added.symbol = row[0];
      // The loaded texts are kept twice: value and fee change with editing, while storedValue and
      // storedFee stay for OnApply to compare with and fall back on.
      added.value = added.storedValue = row[1];
      added.fee = added.storedFee = row[2];
      m_Rows.push_back(std::move(added));
    }
  } else {
    const int columns[] = {HSymbolRecord::kSymName, HSymbolRecord::kSymCurConvRate};
    const std::vector<HSymboDAO::Condition> conditions = {
        {HSymbolRecord::kSymType, std::to_string(SecurityTypeForCurContract)}};
    if (!dao.GetSymbols(result, columns, 2, &conditions)) return;
    for (const HRow& row : result) {
      // A currency quoted against itself is always 1, so this pair is not offered for editing.
      if (row.size() < 2 || row[0] == "USD/USD") continue;
      Row added;
      added.symbol = row[0];
      added.value = added.storedValue = row[1];
      m_Rows.push_back(std::move(added));
    }
  }
}

// Control codes such as backspace (8) pass; '7' (55) is kept and 'a' (97) is swallowed.
bool PriceUpdateDlg::AcceptsChar(int code) const {
  if (code < 32 || code > 127) return true;
  return m_AllowedChars.count(static_cast<char>(code)) != 0;
}

// An edited value counts as the user's own and ends the keeping of the stored one. A fee edit
// leaves keepStoredValue alone, so a row not found can take a new fee together with its stored
// price.
bool PriceUpdateDlg::EditCell(size_t row, int column, const std::string& text) {
  if (row >= m_Rows.size()) return false;
  if (column == kValue) {
    m_Rows[row].value = text;
    m_Rows[row].keepStoredValue = false;
    return true;
  }
  if (column == kFee && m_Mode == 0) {
    m_Rows[row].fee = text;
    return true;
  }
  return false;
}

// The filtered text replaces the whole cell and is not appended: "1a2.5" gives "12.5".
bool PriceUpdateDlg::TypeIntoCell(size_t row, int column, const std::string& typed) {
  std::string kept;
  for (char c : typed)
    if (AcceptsChar(static_cast<unsigned char>(c))) kept += c;
  return EditCell(row, column, kept);
}

bool PriceUpdateDlg::PasteIntoCell(size_t row, int column, const std::string& text) {
  return EditCell(row, column, text);
}

// Symbols must match exactly, letter case included. The pointer goes into m_Rows and holds only
// until rows are added or erased.
PriceUpdateDlg::Row* PriceUpdateDlg::FindRow(const std::string& symbol) {
  for (Row& row : m_Rows)
    if (row.symbol == symbol) return &row;
  return nullptr;
}

// Only the shown value becomes 0; storedValue is untouched, and the flag makes OnApply use it.
void PriceUpdateDlg::MarkNotFound(Row& row) {
  row.highlighted = true;
  row.status = "!";
  row.value = FormatAmount(0.0, 4, false);
  row.keepStoredValue = true;
}

bool PriceUpdateDlg::DownloadPrices() {
  std::vector<std::string> symbols;
  for (const Row& row : m_Rows)
    if (!row.symbol.empty()) symbols.push_back(row.symbol);
  HWebRequestManager* manager = HWebRequestManager::Instance();
  // With saving off the download only fills the table; what gets stored is decided in OnApply.
  manager->SetSaveResults(false);
  HTable table;
  std::string refDate;
  if (!manager->DownloadEodPrices(&table, &symbols, &refDate, nullptr)) {
    // Cancel on the provider's notice asked for nothing: no error to tell.
    if (!manager->NoticeCancelled()) ShowMessage("Error importing price.", kWarning);
    return false;
  }
  ShowMessage("Prices imported successfully", platform::kMbOk | platform::kMbIconInformation);
  bool anyMissing = false;
  // List rows that the reply does not mention keep their value and status.
  for (const HRow& result : table) {
    if (result.size() < 3) continue;
    Row* row = FindRow(result[0]);
    if (!row) continue;
    if (ToLower(result[2]) == "error") {
      MarkNotFound(*row);
      anyMissing = true;
      continue;
    }
    row->status = "OK";
    row->keepStoredValue = false;
    row->value = FormatAmount(StrToDouble(result[1]), 4, false);
  }
  if (anyMissing)
    ShowMessage("One or more symbols could not be found.\nPlease review the results and choose a solution.",
                kWarning);
  return true;
}

void PriceUpdateDlg::UpdateRates() {
  HWebRequestManager* manager = HWebRequestManager::Instance();
  if (!manager->IsIdle()) return;
  // The rates are shown here and stored only by Apply.
  manager->SetSaveResults(false);
  std::map<std::string, std::string> currencies;
  {
    HSymboDAO dao;
    DBQueryResult result;
    // Every currency is asked for against USD. An entry for USD itself does no harm, because an
    // entry equal to its key gives no request line.
    if (dao.GetCurrencies(result))
      for (const HRow& row : result)
        if (!row.empty()) currencies[row[0]] = "USD";
  }
  HTable table;
  if (!manager->DownloadCurrencyRates(&table, &currencies, nullptr)) {
    // Cancel on the provider's notice asked for nothing: no error to tell.
    if (!manager->NoticeCancelled()) ShowMessage("Error in importing currency rates.", kWarning);
    return;
  }
  // cur_schema order: cur_name (to), cur_full_name, cur_per_dollar (rate), cur_sym (from).
  for (const HRow& result : table) {
    if (result.size() < 4) continue;
    const std::string& to = result[0];
    const std::string& rateText = result[2];
    const std::string& from = result[3];
    const double rate = StrToDouble(rateText);
    // A rate of 0 or none leaves both rows not found instead of dividing by zero.
    if (!(rate > 0.0)) continue;
    // The reply row may serve the pair in both directions. With to "EUR", from "USD" and rate 0.8,
    // the row "EUR/USD" gets 1 / 0.8 = 1.25 and the row "USD/EUR" gets 0.8.
    if (Row* row = FindRow(to + "/" + from)) {
      row->status = "OK";
      row->keepStoredValue = false;
      row->value = ReformatAmountText(FormatNumber(1.0 / rate, false, 6, false), 4, false);
    }
    if (Row* row = FindRow(from + "/" + to)) {
      row->status = "OK";
      row->keepStoredValue = false;
      row->value = ReformatAmountText(rateText, 4, false);
    }
  }
  bool anyMissing = false;
  for (Row& row : m_Rows) {
    // A status that is still empty means that no usable reply row matched this pair in either
    // direction.
    if (!row.status.empty()) continue;
    MarkNotFound(row);
    anyMissing = true;
  }
  if (anyMissing)
    ShowMessage("One or more currency rates could not be found.\nPlease review the results and choose a solution.",
                kWarning);
}

void PriceUpdateDlg::OnUpdate() {
  if (m_Mode == 0)
    DownloadPrices();
  else
    UpdateRates();
}

void PriceUpdateDlg::OnApply() {
  RegisterDialogStrings();
  HSymbolCache* cache = HSymbolCache::Instance();
  std::set<std::string> rateSymbols;
  std::vector<std::string> refused;
  bool stopped = false;
  // The walk runs from the last row to the first and erases each finished row, so erasing never
  // shifts a row still to be visited.
  for (size_t index = m_Rows.size(); index-- > 0;) {
    const Row& row = m_Rows[index];
    // A row the download did not cover shows 0; unless the user typed a
    // value into it, the stored price or rate stays as it is.
    if (row.keepStoredValue && (m_Mode == 1 || row.fee == row.storedFee)) {
      m_Rows.erase(m_Rows.begin() + static_cast<long>(index));
      continue;
    }
    // keepStoredValue is set here only when the fee was changed in mode 0: a row showing 0 with a
    // stored price of 42.5 is written with 42.5 and the new fee.
    const std::string& valueSource = row.keepStoredValue ? row.storedValue : row.value;
    const double value = StrToDouble(valueSource);
    const double fee = m_Mode == 0 ? StrToDouble(row.fee) : 0.0;
    // The limit guards what the user typed; a kept stored price is not his.
    // The refusals name the row and the range it takes.
    const auto refuse = [&row](unsigned int id, double limit) {
      std::string text = platform::LoadStringById(id);
      const size_t at = text.find(" is too large");
      if (at != std::string::npos) text.insert(at, " of " + row.symbol);
      ShowMessage(text + " It takes 0 to " + FormatNumber(limit, true, 0, true) + ".", kWarning);
    };
    if (value > kMaxPrice && !row.keepStoredValue) {
      refuse(kStrPriceTooLarge, kMaxPrice);
      stopped = true;
      break;
    }
    // A negative number can come in by pasting and is stored as 0; other text goes on as entered.
    const std::string valueText = value < 0 ? std::string("0") : valueSource;
    if (fee > kMaxFee) {
      refuse(kStrFeeTooLarge, kMaxFee);
      stopped = true;
      break;
    }
    const std::string feeText = fee < 0 ? std::string("0") : row.fee;
    if (m_Mode == 0) {
      HPriceRow priceRow;
      priceRow.Set(0, row.symbol);
      priceRow.Set(1, valueText);
      priceRow.Set(2, feeText);
      if (!cache || !cache->SetPrice(priceRow)) {
        ShowMessage("Error updating price!", kWarning);
        stopped = true;
        break;
      }
    } else {
      HSymboDAO dao;
      if (!dao.SetConversionRate(row.symbol, valueText)) {
        // The store takes no rate at or below its least one: the row stays
        // listed with its reason, and the stored rate stays as it was.
        Row& refusedRow = m_Rows[index];
        const std::string reason = StrToDouble(valueText) > HSymboDAO::kLeastConversionRate
                                       ? "not stored"
                                       : "a rate must be above " + std::string(HSymboDAO::kLeastConversionRateText);
        refusedRow.status = "Refused";
        refusedRow.highlighted = true;
        // The walk runs backwards, so inserting at the front lists the refusals in the order of
        // the rows.
        refused.insert(refused.begin(), row.symbol + " " + valueText + ": " + reason);
        continue;
      }
      // row refers into m_Rows, so its symbol must be taken before the erase below.
      rateSymbols.insert(row.symbol);
    }
    m_Rows.erase(m_Rows.begin() + static_cast<long>(index));
    m_Applied = true;
  }
  // The changed pairs are reloaded once after the loop; prices of mode 0 have already gone through
  // the cache.
  if (m_Mode == 1 && !rateSymbols.empty()) HSymbolCache::Invalidate(SymbolReloadListed, rateSymbols);
  // Refused rates keep the page open for correction, but the other screens must still learn of the
  // rates already stored.
  if (!refused.empty()) {
    if (m_Applied) HTransImporter::NotifyScreens();
    std::string list;
    for (const std::string& line : refused) list += "\n" + line;
    ShowMessage("These rates were not applied; their stored rates stay as they were:" + list +
                    "\nCorrect them and choose Apply again, or Close.",
                kWarning);
    return;
  }
  if (m_Mode == 0 && stopped) return;
  HTransImporter::NotifyScreens();
  EndPage(kAnswerOk);
}

// Closing after an Apply that stored some rows and then stopped still answers OK, because stored
// data has changed.
void PriceUpdateDlg::OnClose() { EndPage(m_Applied ? kAnswerOk : kAnswerCancel); }
