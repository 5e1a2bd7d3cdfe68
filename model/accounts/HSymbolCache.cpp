/*
 * Keeps the symbols of sym_table in memory, one entry per sym_name, so that questions about type,
 * price, contract factors and currency conversion are answered without a statement. Single writes
 * go through HSymboDAO first and change the entry after the store has accepted them; batch writes
 * mark names instead, and the next Instance(false) call reads those rows again. Instance() makes
 * the one shared object and is also where pending reloads run. The entries, the reload mode and
 * the names to reload share m_Lock, which is taken after the database's lock and released before a
 * statement runs. A full reload rebuilds the entries, a listed one replaces the named ones.
 */
#include "model/accounts/HSymbolCache.h"

#include <mutex>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/HFieldRecord.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolRecord.h"

namespace {

// Owned here: null until the first Instance() and again after Destroy(), which leaves pointers
// handed out earlier dangling.
HSymbolCache* g_symbolCache = nullptr;
// Guards the making and freeing of the cache (never held over a statement).
std::mutex g_symbolCacheLife;

// A number of a record, 1.0 when it is not above 0.
double PositiveOrOne(const std::string& text) {
  double value = StrToDouble(text);
  return value > 0 ? value : 1.0;
}

// Entries filled by StoreRows hold the stored number even when it is 0, so the readers apply the
// fallback when they answer. ApplyRecord has applied it already through PositiveOrOne.
double PositiveOr(double value, double fallback) { return value > 0 ? value : fallback; }

// The built-in currency pairs X/Y: priced in Y (cur_name), X in cur_name2.
struct BuiltInPair {
  // The rate is the price of one unit of the first currency in the second: USD/JPY at 118.035
  // means 1 USD is 118.035 JPY, and JPY/USD at 0.008472 is about 1 / 118.035. It is text because
  // HSymbolRecord fields are set as text.
  const char* name;
  const char* research;
  const char* desc;
  const char* curName;
  const char* rate;
  const char* curName2;
};

// The rates are starting values, used when a pair is missing from the store. Each pair has USD on
// at least one side, so converting EUR to GBP, for example, needs a EUR/GBP symbol that does not
// come from this table.
const BuiltInPair kBuiltInPairs[] = {
    {"USD/USD", "USDUSD", "USD to USD", "USD", "1", "USD"},
    {"AUD/USD", "AUDUSD", "AUD to USD", "USD", "0.764800", "AUD"},
    {"CAD/USD", "CADUSD", "CAD to USD", "USD", "0.877200", "CAD"},
    {"EUR/USD", "EURUSD", "EUR to USD", "USD", "1.282800", "EUR"},
    {"GBP/USD", "GBPUSD", "GBP to USD", "USD", "1.889400", "GBP"},
    {"JPY/USD", "JPYUSD", "JPY to USD", "USD", "0.008472", "JPY"},
    {"USD/AUD", "USDAUD", "USD to AUD", "AUD", "1.307400", "USD"},
    {"USD/CAD", "USDCAD", "USD to CAD", "CAD", "1.140000", "USD"},
    {"USD/EUR", "USDEUR", "USD to EUR", "EUR", "0.779600", "USD"},
    {"USD/GBP", "USDGBP", "USD to GBP", "GBP", "0.529300", "USD"},
    {"USD/JPY", "USDJPY", "USD to JPY", "JPY", "118.035000", "USD"},
};

// A currency pair trades in lots of 500,000 units of its first currency, as
// the database creation seeds them.
const char* const kPairLotSize = "500000";

// The columns of HSymboDAO::GetCacheRows.
enum CacheColumn {
  // The values index a result row, so their order must follow the order of the columns that
  // GetCacheRows selects. kCacheColumnCount comes last and so equals 13, the width StoreRows
  // requires.
  kColName = 0,
  kColType,
  kColResearch,
  kColPrice,
  kColContSize,
  kColLotSize,
  kColMultiplier,
  kColConvRate,
  kColFee,
  kColDesc,
  kColCurName,
  kColCurName2,
  kColExpDate,
  kCacheColumnCount,
};

}  // namespace

// The numbers are kept as given, without a fallback for 0; only the expiry is converted, from text
// to packed time. The parameter order differs from CacheColumn, so the arguments in StoreRows have
// to be matched by meaning and not by position.
HSymbolCacheEntry::HSymbolCacheEntry(double contSize, int symType, double curPrice, double fee,
                                     const std::string& research, double lotSize, double multiplier,
                                     double convRate, const std::string& desc, const std::string& curName,
                                     const std::string& curName2, const std::string& expDate)
    : m_ContSize(contSize),
      m_SymType(symType),
      m_CurPrice(curPrice),
      m_Research(research),
      m_LotSize(lotSize),
      m_Multiplier(multiplier),
      m_ConvRate(convRate),
      m_Fee(fee),
      m_Desc(desc),
      m_CurName(curName),
      m_CurName2(curName2),
      m_ExpDate(ParseDateTime(expDate)) {}

// ---------------------------------------------------------------- life cycle

HSymbolCache::HSymbolCache() : m_ReloadMode(SymbolReloadNone) {}

HSymbolCache::~HSymbolCache() = default;

// Returns the shared cache, making it on the first call. With noReload set it runs no statement,
// which lets Invalidate mark names without setting off the very reload it asks for.
HSymbolCache* HSymbolCache::Instance(bool noReload) {
  HSymbolCache* cache = nullptr;
  bool made = false;
  {
    // The name sets are filled inside this block, so no other thread can get the cache before they
    // are complete.
    std::lock_guard<std::mutex> life(g_symbolCacheLife);
    if (!g_symbolCache) {
      g_symbolCache = new HSymbolCache;
      g_symbolCache->FillPseudoSymbols();
      g_symbolCache->FillSpecialSymbols();
      made = true;
    }
    cache = g_symbolCache;
  }
  // Loading waits until the life mutex is released. That mutex is not recursive, so a nested
  // Instance() call on this thread during the load must not find it held.
  if (made) {
    if (!noReload) cache->LoadAll();
    return cache;
  }
  if (noReload || cache->GetReloadMode() == SymbolReloadNone) return cache;
  // Missing pairs are inserted before the reload so that the rows it reads include them.
  cache->EnsureCurrencyPairs();
  // The mode is asked again because another thread may have finished the reload or widened it from
  // listed to full meanwhile. If it is now SymbolReloadNone, neither branch runs.
  const int mode = cache->GetReloadMode();
  if (mode == SymbolReloadAll)
    cache->LoadAll();
  else if (mode == SymbolReloadListed)
    cache->ReloadListed();
  return cache;
}

// Only records the request; the rows are read by the next Instance() call that allows a reload.
void HSymbolCache::Invalidate(int mode, std::set<std::string> symbols) {
  Instance(true)->MarkDirty(mode, symbols);
}

// No thread may still be using a pointer from Instance() when this runs. A later Instance() call
// makes a new cache.
void HSymbolCache::Destroy() {
  std::lock_guard<std::mutex> life(g_symbolCacheLife);
  delete g_symbolCache;
  g_symbolCache = nullptr;
}

int HSymbolCache::GetReloadMode() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_ReloadMode;
}

// Both names are in the special symbols as well, so a change here usually concerns
// FillSpecialSymbols too.
void HSymbolCache::FillPseudoSymbols() {
  m_PseudoSymbols.insert("!INDEX!");
  m_PseudoSymbols.insert("!STOCK!");
}

// Holds five reserved names and the eleven pairs of kBuiltInPairs; the two lists of pairs have to
// be kept in step by hand.
void HSymbolCache::FillSpecialSymbols() {
  static const char* const kNames[] = {"$CASH$",  "$INT$",   "$MISC$",  "!INDEX!", "!STOCK!", "AUD/USD",
                                       "CAD/USD", "EUR/USD", "GBP/USD", "JPY/USD", "USD/AUD", "USD/CAD",
                                       "USD/EUR", "USD/GBP", "USD/JPY", "USD/USD"};
  for (const char* name : kNames) m_SpecialSymbols.insert(name);
}

// The caller holds m_Lock. A name that is present already gets a new entry and the old one is
// freed, so a pointer from Find must not outlive the lock. Names absent from the rows are left
// alone; dropping them is the caller's job.
void HSymbolCache::StoreRows(const DBQueryResult& rows) {
  for (const HRow& row : rows) {
    // Indexes up to kColExpDate (12) are read below, so a shorter row would be read past its end.
    if (row.size() < kCacheColumnCount) continue;
    m_Entries[row[kColName]] = std::make_unique<HSymbolCacheEntry>(
        StrToDouble(row[kColContSize]), StrToInt(row[kColType]), StrToDouble(row[kColPrice]),
        StrToDouble(row[kColFee]), row[kColResearch], StrToDouble(row[kColLotSize]),
        StrToDouble(row[kColMultiplier]), StrToDouble(row[kColConvRate]), row[kColDesc], row[kColCurName],
        row[kColCurName2], row[kColExpDate]);
  }
}

// The statements run without the cache's lock (it is only ever taken after
// the database's, never before); the entries change under it. A reload holds
// the database's lock from its read to the change of the entries, so a
// symbol another thread stores meanwhile is either in what it read or added
// to the cache after it: a reload never drops it.
bool HSymbolCache::LoadAll() {
  HLockGuard database(Database::Instance()->GetLock());
  DBQueryResult rows;
  HSymboDAO dao;
  // The empty set asks for every symbol.
  const bool read = dao.GetCacheRows(rows, std::set<std::string>());
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // Cleared before the result of the read is looked at: after a failed read the cache is empty
  // rather than stale, and a pending reload mode stays set, so a later Instance() call tries
  // again.
  m_Entries.clear();
  if (!read) return false;
  StoreRows(rows);
  m_ReloadMode = SymbolReloadNone;
  m_ReloadSymbols.clear();
  return true;
}

// Replaces the entries of the marked names only. With A and B marked and B deleted from the table,
// A gets its new row and B disappears, because both are erased before the rows are stored.
bool HSymbolCache::ReloadListed() {
  HLockGuard database(Database::Instance()->GetLock());
  std::set<std::string> listed;
  {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Copied so that m_Lock can be released before the statement runs.
    listed = m_ReloadSymbols;
  }
  DBQueryResult rows;
  HSymboDAO dao;
  const bool read = dao.GetCacheRows(rows, listed);
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  for (const auto& name : listed) m_Entries.erase(name);
  // As in LoadAll, a failed read leaves the mode and names pending; the listed entries are gone
  // until a reload succeeds.
  if (!read) return false;
  StoreRows(rows);
  m_ReloadMode = SymbolReloadNone;
  m_ReloadSymbols.clear();
  return true;
}

// Merges a request into the pending one, and never narrows it. Listed {A} followed by listed {B}
// gives {A, B}; listed followed by full gives full. Names left over in the full case do no harm,
// since LoadAll ignores and clears them.
void HSymbolCache::MarkDirty(int mode, const std::set<std::string>& symbols) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  switch (m_ReloadMode) {
    case SymbolReloadNone:
      m_ReloadMode = mode;
      m_ReloadSymbols = symbols;
      break;
    case SymbolReloadListed:
      if (mode == SymbolReloadAll)
        m_ReloadMode = SymbolReloadAll;
      else if (mode == SymbolReloadListed)
        m_ReloadSymbols.insert(symbols.begin(), symbols.end());
      break;
    default:
      // A full reload is pending: it covers every request.
      break;
  }
}

// Inserts the built-in pairs that the store lacks. One record serves them all: the four fields set
// first are common to every pair, and the loop overwrites the other six each time, so a new field
// that differs by pair must be set in the loop.
void HSymbolCache::EnsureCurrencyPairs() {
  HSymbolRecord record;
  record.Set(HSymbolRecord::kSymType, IntToStr(SecurityTypeForCurContract, false));
  record.Set(HSymbolRecord::kSymLeap, "0");
  record.Set(HSymbolRecord::kSymLotSize, kPairLotSize);
  record.Set(HSymbolRecord::kSymMultiplier, "1");
  // The pairs sym_table holds already are asked in one statement; only the
  // others are inserted (an insert of a held pair would fail anyway). When
  // the question fails, every pair is tried.
  std::set<std::string> pairNames;
  for (const BuiltInPair& pair : kBuiltInPairs) pairNames.insert(pair.name);
  std::set<std::string> held;
  DBQueryResult rows;
  HSymboDAO dao;
  if (dao.GetCacheRows(rows, pairNames))
    for (const HRow& row : rows)
      if (!row.empty()) held.insert(row[kColName]);
  for (const BuiltInPair& pair : kBuiltInPairs) {
    // A held pair is skipped, so a rate stored since then is not put back to the built-in one.
    if (held.count(pair.name)) continue;
    record.Set(HSymbolRecord::kSymName, pair.name);
    record.Set(HSymbolRecord::kSymResearch, pair.research);
    record.Set(HSymbolRecord::kSymDesc, pair.desc);
    record.Set(HSymbolRecord::kCurName, pair.curName);
    record.Set(HSymbolRecord::kSymCurConvRate, pair.rate);
    record.Set(HSymbolRecord::kCurName2, pair.curName2);
    // Fails, changing nothing, for a pair that sym_table holds already.
    SaveSymbol(record);
  }
}

// ----------------------------------------------------------------- questions

const HSymbolCacheEntry* HSymbolCache::Find(const std::string& name) const {
  // Both overloads expect the caller to hold m_Lock, and the pointer is good only while it is
  // held. The const one serves the questions, the other the writers that change an entry in place.
  auto it = m_Entries.find(name);
  return it == m_Entries.end() ? nullptr : it->second.get();
}

HSymbolCacheEntry* HSymbolCache::Find(const std::string& name) {
  auto it = m_Entries.find(name);
  return it == m_Entries.end() ? nullptr : it->second.get();
}

bool HSymbolCache::HasSymbol(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return Find(name) != nullptr;
}

// An unknown symbol gives -1 here, whereas GetMultiplierInfo reports type 0 for it.
int HSymbolCache::GetSymbolType(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const HSymbolCacheEntry* e = Find(name);
  return e ? e->m_SymType : -1;
}

bool HSymbolCache::GetResearchSymbol(const std::string& name, std::string& research) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const HSymbolCacheEntry* e = Find(name);
  if (!e) {
    research.clear();
    return false;
  }
  research = e->m_Research;
  return true;
}

// 0.0 means either an unknown symbol or a price of 0; GetPriceAndFee tells the two apart by its
// result.
double HSymbolCache::GetPrice(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const HSymbolCacheEntry* e = Find(name);
  return e ? e->m_CurPrice : 0.0;
}

// Reads both numbers under one lock, so they come from the same SetPrice call and not from two
// different ones.
bool HSymbolCache::GetPriceAndFee(const std::string& name, double& price, double& fee) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const HSymbolCacheEntry* e = Find(name);
  price = e ? e->m_CurPrice : 0.0;
  fee = e ? e->m_Fee : 0.0;
  return e != nullptr;
}

std::string HSymbolCache::GetDescription(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const HSymbolCacheEntry* e = Find(name);
  return e ? e->m_Desc : std::string();
}

void HSymbolCache::GetExpirationDate(const std::string& name, PackedTime& expiry) const {
  expiry = GetExpirationDate(name);
}

// An unknown symbol gives 0.
PackedTime HSymbolCache::GetExpirationDate(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const HSymbolCacheEntry* e = Find(name);
  return e ? e->m_ExpDate : 0;
}

double HSymbolCache::GetContractSize(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const HSymbolCacheEntry* e = Find(name);
  if (!e) return 1.0;
  // The range test relies on the order of the security type enumeration: a type inserted between
  // these two would count as an option. An option stored with size 100 gives 100, one stored with
  // 0 gives 1, and a symbol of a type outside the range gives 1 whatever its row holds.
  if (e->m_SymType >= SecurityTypeCall && e->m_SymType <= SecurityTypePutIndexOption)
    return PositiveOr(e->m_ContSize, 1.0);
  return 1.0;
}

double HSymbolCache::GetSymMultiplier(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const HSymbolCacheEntry* e = Find(name);
  if (!e) return 1.0;
  // This range depends on the enumeration's order too, and it takes in Cash, which
  // GetContractUnits answers with 1.
  if (e->m_SymType >= SecurityTypeStockFuture && e->m_SymType <= SecurityTypeCash)
    return PositiveOr(e->m_Multiplier, 1.0);
  return 1.0;
}

// Picks one factor by type: contract size for options, multiplier for futures, lot size for
// currency pairs. GetMultiplierInfo combines two of them instead, so a future with lot size 5 and
// multiplier 10 gives 10 here and 50 there. An empty name gives 0, an unknown one 1.
double HSymbolCache::GetContractUnits(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (name.empty()) return 0.0;
  const HSymbolCacheEntry* e = Find(name);
  if (!e) return 1.0;
  switch (e->m_SymType) {
    case SecurityTypeCall:
    case SecurityTypePut:
    case SecurityTypeCallIndexOption:
    case SecurityTypePutIndexOption:
      return PositiveOr(e->m_ContSize, 1.0);
    case SecurityTypeStockFuture:
    case SecurityTypeNonStockFuture:
      return PositiveOr(e->m_Multiplier, 1.0);
    case SecurityTypeForCurContract:
      return PositiveOr(e->m_LotSize, 1.0);
    default:
      return 1.0;
  }
}

// The result tells whether the factor can be relied on; false with a factor of 1 means the symbol
// is unknown or its stored sizes are not above 0. For an empty name type and factor are not
// written, so the caller must set them beforehand.
bool HSymbolCache::GetMultiplierInfo(const std::string& name, int& type, double& factor) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (name.empty()) return false;
  const HSymbolCacheEntry* e = Find(name);
  if (!e) {
    type = 0;
    factor = 1.0;
    return false;
  }
  type = e->m_SymType;
  switch (e->m_SymType) {
    case SecurityTypeCall:
    case SecurityTypePut:
    case SecurityTypeCallIndexOption:
    case SecurityTypePutIndexOption:
      if (e->m_ContSize > 0) {
        factor = e->m_ContSize;
        return true;
      }
      factor = 1.0;
      return false;
    case SecurityTypeStockFuture:
    case SecurityTypeNonStockFuture:
    case SecurityTypeForCurContract:
      // Both numbers must be above 0, or neither is used: lot size 500000 with multiplier 0 gives
      // 1 and false, not 500000. A built-in pair gives 500000 * 1 = 500000.
      if (e->m_LotSize > 0 && e->m_Multiplier > 0) {
        factor = e->m_LotSize * e->m_Multiplier;
        return true;
      }
      factor = 1.0;
      return false;
    default:
      factor = 1.0;
      return true;
  }
}

// The starting values matter: they are what an empty name returns, since GetMultiplierInfo leaves
// them untouched then.
double HSymbolCache::GetMultiplier(const std::string& name) const {
  int type = 0;
  double factor = 1.0;
  GetMultiplierInfo(name, type, factor);
  return factor;
}

// Finds the factor that turns an amount in the symbol's currency into the report currency. The
// rate comes from the pair symbol, not from the symbol's own entry: for a symbol priced in EUR
// with USD reports, "EUR/USD" at 1.2828 turns 100 into 128.28. An empty name leaves rate
// unwritten; the other failures leave it at 1.
bool HSymbolCache::GetConversionRate(const std::string& name, double& rate) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (name.empty()) return false;
  rate = 1.0;
  const HSymbolCacheEntry* e = Find(name);
  if (!e) return false;
  // The report currency is "USD" until the user chooses another.
  std::string reportCurrency = GetQuillmarkApp()->GetReportCurrency();
  if (reportCurrency.empty()) reportCurrency = "USD";
  // The same currency needs no pair, so this succeeds with rate 1 even if "USD/USD" is not in the
  // cache.
  if (e->m_CurName == reportCurrency) return true;
  const HSymbolCacheEntry* pair = Find(e->m_CurName + "/" + reportCurrency);
  if (!pair) return false;
  rate = pair->m_ConvRate;
  return true;
}

// Both currency names are filled for any known symbol, even when the result is false, so the
// caller can tell which pair is lacking. Unlike GetConversionRate it has no shortcut for equal
// currencies: a USD symbol with USD reports needs the "USD/USD" entry.
bool HSymbolCache::HasPairSymbol(const std::string& name, std::string& currency,
                                 std::string& reportCurrency) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (name.empty()) return false;
  const HSymbolCacheEntry* e = Find(name);
  if (!e) return false;
  currency = e->m_CurName;
  reportCurrency = GetQuillmarkApp()->GetReportCurrency();
  if (reportCurrency.empty()) reportCurrency = "USD";
  return Find(currency + "/" + reportCurrency) != nullptr;
}

// -------------------------------------------------------------------- writes

void HSymbolCache::ApplyRecord(HSymbolCacheEntry& entry, const HSymbolRecord& record) {
  // Price and fee are not touched here, so editing a symbol keeps the ones the entry has; they
  // change through SetPrice and the price updates. An entry that is already in the map may be
  // passed only with m_Lock held.
  entry.m_ContSize = PositiveOrOne(record.Get(HSymbolRecord::kSymContSize));
  entry.m_SymType = StrToInt(record.Get(HSymbolRecord::kSymType));
  entry.m_Research = record.Get(HSymbolRecord::kSymResearch);
  entry.m_LotSize = PositiveOrOne(record.Get(HSymbolRecord::kSymLotSize));
  entry.m_Multiplier = PositiveOrOne(record.Get(HSymbolRecord::kSymMultiplier));
  entry.m_ConvRate = PositiveOrOne(record.Get(HSymbolRecord::kSymCurConvRate));
  entry.m_Desc = record.Get(HSymbolRecord::kSymDesc);
  entry.m_CurName = record.Get(HSymbolRecord::kCurName);
  entry.m_CurName2 = record.Get(HSymbolRecord::kCurName2);
  // The store wrote the record's expiry; the entry keeps the same.
  entry.m_ExpDate = ParseDateTime(record.Get(HSymbolRecord::kSymExpDate));
}

// The store comes first: when it refuses the record, the cache stays as it was. The new entry
// starts with price and fee 0.
bool HSymbolCache::SaveSymbol(const HSymbolRecord& record) {
  HSymboDAO dao;
  if (!dao.InsertSymbol(record)) return false;
  auto entry = std::make_unique<HSymbolCacheEntry>(1.0, 0, 0.0, 0.0, "", 1.0, 1.0, 1.0, "", "", "", "");
  ApplyRecord(*entry, record);
  // Taken only after the statement is done, which keeps the lock order of the reloads: database
  // first, cache second.
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_Entries[record.Get(HSymbolRecord::kSymName)] = std::move(entry);
  return true;
}

bool HSymbolCache::UpdateSymbol(const HSymbolRecord& record) {
  HSymboDAO dao;
  if (!dao.UpdateSymbol(record)) return false;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // A symbol the cache does not hold is not added; the result is still true because the row was
  // written.
  if (HSymbolCacheEntry* e = Find(record.Get(HSymbolRecord::kSymName))) ApplyRecord(*e, record);
  return true;
}

// Builds a minimal record priced in USD with rate 1 and the name as its own research symbol. Lot
// size and multiplier are set for Cash alone.
bool HSymbolCache::AddNewSymbol(const std::string& name, int securityType) {
  HSymbolRecord record;
  record.Set(HSymbolRecord::kSymName, name);
  record.Set(HSymbolRecord::kSymResearch, name);
  record.Set(HSymbolRecord::kSymType, IntToStr(securityType, false));
  record.Set(HSymbolRecord::kSymLeap, "0");
  if (securityType == SecurityTypeCash) {
    record.Set(HSymbolRecord::kSymLotSize, "1");
    record.Set(HSymbolRecord::kSymMultiplier, "1");
  }
  record.Set(HSymbolRecord::kCurName, "USD");
  record.Set(HSymbolRecord::kSymCurConvRate, "1");
  record.Set(HSymbolRecord::kCurName2, "USD");
  return SaveSymbol(record);
}

bool HSymbolCache::SetPrice(const HFieldRecord& priceRow) {
  HSymboDAO dao;
  if (!dao.SetPriceAndFee(priceRow)) return false;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // Field 0 is the symbol, 1 the price and 2 the fee, as SetPriceAndFee expects them. A price of 0
  // is taken over here, whereas ApplyPrice ignores it.
  if (HSymbolCacheEntry* e = Find(priceRow.Get(0))) {
    e->m_CurPrice = StrToDouble(priceRow.Get(1));
    e->m_Fee = StrToDouble(priceRow.Get(2));
  }
  return true;
}

bool HSymbolCache::DeleteSymbol(const std::string& name) {
  HSymboDAO dao;
  if (!dao.DeleteSymbol(name)) return false;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // Erased only after the store has deleted the row, so a refused delete leaves the symbol usable.
  m_Entries.erase(name);
  return true;
}

bool HSymbolCache::UpdatePriceVerifiedDesc(const std::string& symbol, const std::string& priceText,
                                           const std::string& description) {
  HSymboDAO dao;
  if (!dao.SetPriceVerifiedDesc(symbol, priceText, description)) return false;
  ApplyPriceDesc(symbol, StrToDouble(priceText), description);
  return true;
}

// Takes the price text first and the symbol second, the reverse of UpdatePriceVerifiedDesc. Both
// are strings, so a swapped call still compiles.
bool HSymbolCache::UpdatePriceVerified(const std::string& priceText, const std::string& symbol) {
  HSymboDAO dao;
  if (!dao.SetPriceVerified(priceText, symbol)) return false;
  ApplyPrice(symbol, StrToDouble(priceText));
  return true;
}

bool HSymbolCache::UpdateConversionRate(const std::string& rateText, const std::string& symbol) {
  HSymboDAO dao;
  // The store's writer takes the symbol first, this method the rate first. A rate the store
  // refuses does not reach the entry.
  if (!dao.SetConversionRate(symbol, rateText)) return false;
  ApplyRate(symbol, StrToDouble(rateText));
  return true;
}

// A batch that wrote some of its records but not all still changed the
// store, so any batch that wrote something marks its symbols for reload: the
// store writes each record to the row of its sym_name, and the reload reads
// the rows of those names with the same comparison. A batch with a record
// without a name marks a full reload.
void HSymbolCache::MarkWritten(const std::set<std::string>& names, bool anyUnnamed) {
  // Without names a listed reload would have nothing to select by, and GetCacheRows treats an
  // empty set as every symbol, so a full reload is asked for outright.
  if (anyUnnamed || names.empty())
    MarkDirty(SymbolReloadAll, {});
  else
    MarkDirty(SymbolReloadListed, names);
}

namespace {

// The sym_name of each record; true when one has none.
bool RecordNames(const std::vector<DBData*>& records, std::set<std::string>& names) {
  // Null records are skipped and do not count as unnamed.
  bool unnamed = false;
  for (const DBData* record : records) {
    if (!record) continue;
    const std::string name = record->GetField("sym_name");
    if (name.empty())
      unnamed = true;
    else
      names.insert(name);
  }
  return unnamed;
}

}  // namespace

// The names are collected before the store call because it frees and removes the records it wrote;
// afterwards they could not be asked.
bool HSymbolCache::InsertRecords(std::vector<DBData*>& records) {
  size_t before = records.size();
  std::set<std::string> names;
  const bool unnamed = RecordNames(records, names);
  HSymboDAO dao;
  bool ok = dao.InsertRecords(records);
  // A smaller vector shows a partial write: three records of which one failed leave one, so ok is
  // false but the names are still marked. The names of the failed records are marked too, which
  // costs only a needless read.
  if (ok || records.size() != before) MarkWritten(names, unnamed);
  return ok;
}

// Works as InsertRecords does: the entries keep their old values until the marked reload runs.
bool HSymbolCache::ModifyRecords(std::vector<DBData*>& records) {
  size_t before = records.size();
  std::set<std::string> names;
  const bool unnamed = RecordNames(records, names);
  HSymboDAO dao;
  bool ok = dao.ModifyRecords(records);
  if (ok || records.size() != before) MarkWritten(names, unnamed);
  return ok;
}

// The store's price and rate writers change the row whose sym_name equals
// the text, so the cache changes the entry of that name.
bool HSymbolCache::ApplyPriceDesc(const std::string& symbol, double price, const std::string& description) {
  if (symbol.empty()) return false;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (HSymbolCacheEntry* e = Find(symbol)) {
    // Follows the store's rule that a price is written only when above 0; the description is
    // replaced either way, even by an empty one.
    if (price > 0) e->m_CurPrice = price;
    e->m_Desc = description;
  }
  return true;
}

bool HSymbolCache::ApplyPrice(const std::string& symbol, double price) {
  if (symbol.empty()) return false;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // True is returned below even if the symbol has no entry or the price was ignored; false means
  // an empty name.
  if (HSymbolCacheEntry* e = Find(symbol))
    if (price > 0) e->m_CurPrice = price;
  return true;
}

bool HSymbolCache::ApplyRate(const std::string& symbol, double rate) {
  if (symbol.empty()) return false;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // No check of the rate here: UpdateConversionRate gets this far only with a rate that
  // SetConversionRate accepted, which is above kLeastConversionRate. Another caller has to ensure
  // that itself.
  if (HSymbolCacheEntry* e = Find(symbol)) e->m_ConvRate = rate;
  return true;
}
