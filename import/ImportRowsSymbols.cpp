// The new symbols of an import: template records per security type, and
// storing the symbols the user classified.
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HSymbolRecord.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"

namespace {

constexpr int kTypeCash = 11;
constexpr int kTypeIndex = 12;
constexpr int kTypeCurConv = 13;
constexpr int kTypeUndefined = 14;
const char* const kCashSymbol = "$CASH$";

// sym_table cells of a symbol row.
enum SymCell {
  // Positions in the row, not a running count: the gaps are cells this code does not fill. The
  // highest one, 21, sets the least length a row needs before it is completed.
  SymName = 0,
  SymResearch = 1,
  SymType = 3,
  SymExpDate = 4,
  SymStrike = 5,
  SymContSize = 6,
  SymUnder = 7,
  SymDesc = 12,
  SymLeap = 13,
  SymLotSize = 15,
  SymMultiplier = 16,
  CurName = 19,
  SymCurConvRate = 21,
};

}  // namespace

const char* const HTransImporter::kSymbolLeftUndefined = "Symbol left undefined";

// Builds the reason written behind a dropped row. An action without a display text is shown by its
// number, and an unknown security type gets its own wording instead of an empty name.
std::string HTransImporter::ActionDoesNotFit(int action, int securityType) {
  std::string actionText, typeText;
  GetEnumFriendlyString(actionText, "TransAction", action);
  GetEnumFriendlyString(typeText, "SecurityType", securityType);
  if (actionText.empty()) actionText = std::to_string(action);
  std::string reason;
  // The test uses the action as adjusted for the security type, while the text names the action
  // that was passed in.
  const int adjusted = AdjustActionForSecurityType(action, securityType);
  if (adjusted >= TransActionExerciseCall && adjusted <= TransActionExpireSalePutOpen)
    reason = "Action " + actionText + " is an option event the program records itself";
  else if (typeText.empty())
    reason = "Action " + actionText + " has no security type to fit";
  else
    reason = "Action " + actionText + " does not fit security type " + typeText;
  // The line's fields are parted by commas: the reason holds none.
  for (char& c : reason)
    if (c == ',') c = ';';
  return reason;
}

// Fills one record per type from 0 to 11. Types 12 to 14 get none, so SaveNewSymbols completes no
// rows for them.
void HTransImporter::InitSymbolTemplates() {
  m_SymbolTemplates.clear();
  auto add = [&](int type) -> DBData& {
    auto& slot = m_SymbolTemplates[type];
    slot = std::make_unique<DBData>("sym_schema");
    return *slot;
  };
  for (int type : {0, 5, 6, 7}) add(type);
  for (int type = 1; type <= 4; ++type) {
    DBData& record = add(type);
    // Types 1 and 2 get the stock placeholder as underlying, types 3 and 4 the index one.
    record.SetField("sym_under", type <= 2 ? "!STOCK!" : "!INDEX!");
    record.SetField("sym_exp_date", "12/31/2009 23:59");
    record.SetField("sym_strike", 1);
    record.SetField("sym_cont_size", 100);
  }
  // Type 11 has to be here although its values are never copied into a row: SaveNewSymbols walks
  // the templates, and only by meeting type 11 does it collect the cash rows it must keep out of
  // sym_table.
  for (int type = 8; type <= 11; ++type) {
    DBData& record = add(type);
    record.SetField("sym_lot_size", 1);
    record.SetField("sym_multiplier", 1);
    record.SetField("sym_contract", 1);
    record.SetField("cur_name", "USD");
    record.SetField("sym_cur_conv_rate", "1");
  }
}

// The result tells only whether the symbols were stored; true also when there was nothing to
// store. The import rows are filtered and adjusted in either case.
bool HTransImporter::SaveNewSymbols(std::map<int, std::set<std::string>>& classification) {
  // 1. Symbols the database holds already are neither stored nor changed.
  std::map<std::string, std::size_t> firstRow;
  {
    std::vector<HRow>& rows = m_SymbolRows.m_Rows;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // This filter must run before the classified names join m_KnownSymbols, or every newly
      // classified symbol would be taken for one the database holds and be discarded.
      if (rows[i].empty() || m_KnownSymbols.count(rows[i][SymName])) continue;
      if (kept != i) rows[kept] = std::move(rows[i]);
      // Records the index after compaction, so it stays valid once the tail is erased. For a
      // repeated name emplace keeps the first row.
      firstRow.emplace(rows[kept][SymName], kept);
      ++kept;
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
  }

  // 2. Every classified name but the undefined ones counts as known now.
  for (const auto& [type, names] : classification)
    if (type != kTypeUndefined) m_KnownSymbols.insert(names.begin(), names.end());

  // 3. Complete the records from the type's template.
  std::set<std::size_t> cashRows;
  const std::set<std::string>* cashNames = nullptr;
  if (auto it = classification.find(kTypeCash); it != classification.end()) cashNames = &it->second;
  for (const auto& [type, record] : m_SymbolTemplates) {
    auto names = classification.find(type);
    if (names == classification.end()) continue;
    for (const std::string& name : names->second) {
      auto at = firstRow.find(name);
      // A classified name may have no row left, for example because it was known already; there is
      // nothing to complete then.
      if (at == firstRow.end()) continue;
      if (type == kTypeCash) {
        cashRows.insert(at->second);
        continue;
      }
      HRow& row = m_SymbolRows[at->second];
      // Makes cells up to 21 addressable; a row that is already longer than 28 keeps its length.
      row.resize(std::max<std::size_t>(row.size(), 28));
      row[SymResearch] = GetResearchSymbol(name, type);
      row[SymType] = std::to_string(type);
      auto description = m_NewSymbolDescriptions.find(name);
      row[SymDesc] = description != m_NewSymbolDescriptions.end() ? description->second : std::string();
      row[SymUnder] = record->GetField("sym_under");
      row[SymContSize] = record->GetField("sym_cont_size");
      row[SymStrike] = record->GetField("sym_strike");
      row[SymLotSize] = record->GetField("sym_lot_size");
      row[SymMultiplier] = record->GetField("sym_multiplier");
      row[CurName] = record->GetField("cur_name");
      row[SymCurConvRate] = record->GetField("sym_cur_conv_rate");
      row[SymLeap] = "0";
      const std::string& expiry = record->GetField("sym_exp_date");
      row[SymExpDate] = expiry.empty() ? "0" : expiry;
    }
  }

  // 4. One record per known, non-cash name, in row order.
  HTable toStore;
  std::set<std::string> collected;
  for (std::size_t i = 0; i < m_SymbolRows.size(); ++i) {
    const HRow& row = m_SymbolRows[i];
    if (cashRows.count(i) || !m_KnownSymbols.count(row[SymName])) continue;
    // The first row of a name wins, the same one firstRow led to above, so a duplicate that was
    // never completed is not stored.
    if (!collected.insert(row[SymName]).second) continue;
    toStore.push_back(row);
  }

  // 5. One transaction for the symbols.
  bool stored = true;
  if (!toStore.empty()) {
    Database* db = Database::Instance();
    stored = db->BeginTransaction();
    if (stored) {
      stored = db->load(toStore, "sym_table");
      // A transaction that began is ended on both paths, with 1 after a successful load and 2
      // after a failed one. A failing end also counts as not stored.
      if (!db->EndTransaction(stored ? 1 : 2)) stored = false;
      // Comes before the pass over the import rows, which looks up symbol types in this cache and
      // needs those just stored.
      if (stored) HSymbolCache::Invalidate(SymbolReloadAll, {});
    }
  }

  // 6.-7. Rows of names left undefined are not imported; cash names become
  // the cash symbol; each row's action is fitted to its symbol's type. A row
  // that leaves the import is written with its reason, as the file gave it.
  m_Dropped.str(std::string());
  // Setting an empty text does not reset the stream's state flags; clear() does.
  m_Dropped.clear();
  m_DropCount = 0;
  m_NewSymbols.clear();
  // From here to the end of the method m_NewSymbols holds just the names left undefined, as the
  // filter for the rows below.
  if (auto it = classification.find(kTypeUndefined); it != classification.end()) m_NewSymbols = it->second;
  std::vector<HRow>& rows = m_Rows.m_Rows;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    HRow& row = rows[i];
    if (row.size() < TransColumnCount) row.resize(TransColumnCount);
    if (m_NewSymbols.count(row[TransColumnSymName])) {
      DropRow(row, kSymbolLeftUndefined);
      continue;
    }
    // Copied before the name may be replaced by the cash symbol, so that a dropped row can still
    // show the file's own name.
    const std::string symbol = row[TransColumnSymName];
    // The replacement precedes AdjustImportAction, so the action is fitted to the cash symbol and
    // not to the name in the file.
    if (cashNames && cashNames->count(symbol)) row[TransColumnSymName] = kCashSymbol;
    if (!AdjustImportAction(row)) {
      HSymbolCache* cache = HSymbolCache::Instance();
      const int type = cache ? cache->GetSymbolType(row[TransColumnSymName]) : -1;
      HRow asGiven = row;
      asGiven[TransColumnSymName] = symbol;
      DropRow(asGiven, ActionDoesNotFit(StrToInt(row[TransColumnAction]), type));
      continue;
    }
    // Kept rows close up in their original order; the test avoids moving a row onto itself.
    if (kept != i) rows[kept] = std::move(row);
    ++kept;
  }
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());

  // 8.
  m_NewSymbols.clear();
  return stored;
}
