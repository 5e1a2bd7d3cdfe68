#pragma once
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"

class DBData;
class DBQueryResult;
class HFieldRecord;
class HSymbolRecord;

// What a symbol cache has to reload at its next use.
enum SymbolReloadMode {
  SymbolReloadNone = 0,
  SymbolReloadAll = 1,
  SymbolReloadListed = 2,
};

// One cached security.
class HSymbolCacheEntry {
 public:
  // The expiry is text: a date ("01/20/2024") or the decimal packed value.
  HSymbolCacheEntry(double contSize, int symType, double curPrice, double fee, const std::string& research,
                    double lotSize, double multiplier, double convRate, const std::string& desc,
                    const std::string& curName, const std::string& curName2, const std::string& expDate);

  double m_ContSize;
  int m_SymType;
  double m_CurPrice;
  std::string m_Research;
  double m_LotSize;
  double m_Multiplier;
  double m_ConvRate;
  double m_Fee;
  std::string m_Desc;
  std::string m_CurName;
  std::string m_CurName2;
  PackedTime m_ExpDate;
};

// The program's one in-memory copy of sym_table, keyed by sym_name. Questions
// are answered from memory; writes go to the store (HSymboDAO) first and
// change the cache only when the store reports success, so the cache holds
// what the store holds. Reload requests are merged and applied at the next
// Instance(false). The cache has a lock of its own, so the download workers
// may ask, insert and reload at the same time; it is only ever taken after
// the database's lock, never before (no statement runs while it is held).
class HSymbolCache {
 public:
  // The cache; the first call makes it (and, without noReload, loads every
  // symbol). A later call without noReload applies a pending reload.
  static HSymbolCache* Instance(bool noReload = false);
  // Records a reload request (mode 1 all, 2 the listed symbols).
  static void Invalidate(int mode, std::set<std::string> symbols);
  // Frees the cache; a later Instance makes a new one.
  static void Destroy();

  // Full reload; false (map empty, mode kept) when the statement fails.
  bool LoadAll();
  // Reload of the listed symbols (all when none are listed).
  bool ReloadListed();
  // Merges a reload request into the pending one.
  void MarkDirty(int mode, const std::set<std::string>& symbols);
  // Inserts the built-in currency pairs that sym_table lacks.
  void EnsureCurrencyPairs();

  // ---------------------------------------------------------------- questions
  bool HasSymbol(const std::string& name) const;
  int GetSymbolType(const std::string& name) const;
  bool GetResearchSymbol(const std::string& name, std::string& research) const;
  double GetPrice(const std::string& name) const;
  bool GetPriceAndFee(const std::string& name, double& price, double& fee) const;
  std::string GetDescription(const std::string& name) const;
  void GetExpirationDate(const std::string& name, PackedTime& expiry) const;
  PackedTime GetExpirationDate(const std::string& name) const;
  double GetContractSize(const std::string& name) const;
  double GetSymMultiplier(const std::string& name) const;
  double GetContractUnits(const std::string& name) const;
  bool GetMultiplierInfo(const std::string& name, int& type, double& factor) const;
  double GetMultiplier(const std::string& name) const;
  bool GetConversionRate(const std::string& name, double& rate) const;
  bool HasPairSymbol(const std::string& name, std::string& currency, std::string& reportCurrency) const;
  void GetPseudoSymbols(std::set<std::string>& out) const { out = m_PseudoSymbols; }
  bool IsSpecialSymbol(const std::string& name) const { return m_SpecialSymbols.count(name) != 0; }

  // ------------------------------------------------------------------- writes
  bool SaveSymbol(const HSymbolRecord& record);
  bool UpdateSymbol(const HSymbolRecord& record);
  bool AddNewSymbol(const std::string& name, int securityType);
  // Price row: id 0 the symbol, 1 the price text, 2 the fee text.
  bool SetPrice(const HFieldRecord& priceRow);
  bool DeleteSymbol(const std::string& name);
  bool UpdatePriceVerifiedDesc(const std::string& symbol, const std::string& priceText,
                               const std::string& description);
  bool UpdatePriceVerified(const std::string& priceText, const std::string& symbol);
  bool UpdateConversionRate(const std::string& rateText, const std::string& symbol);
  bool InsertRecords(std::vector<DBData*>& records);
  bool ModifyRecords(std::vector<DBData*>& records);

  // The cache side of the price and rate writers: the entry of the symbol
  // takes the price (only when above 0, as the store keeps its old price
  // otherwise) and description, or the rate. False for an empty symbol.
  bool ApplyPriceDesc(const std::string& symbol, double price, const std::string& description);
  bool ApplyPrice(const std::string& symbol, double price);
  bool ApplyRate(const std::string& symbol, double rate);

  int GetReloadMode() const;
  const std::set<std::string>& GetReloadSymbols() const { return m_ReloadSymbols; }

  virtual ~HSymbolCache();
  HSymbolCache(const HSymbolCache&) = delete;
  HSymbolCache& operator=(const HSymbolCache&) = delete;

 private:
  HSymbolCache();
  void FillPseudoSymbols();
  void FillSpecialSymbols();
  const HSymbolCacheEntry* Find(const std::string& name) const;
  HSymbolCacheEntry* Find(const std::string& name);
  // Makes and stores the entries of GetCacheRows rows.
  void StoreRows(const DBQueryResult& rows);
  // Marks the reload after a batch write of the named records.
  void MarkWritten(const std::set<std::string>& names, bool anyUnnamed);
  // Copies the record's descriptive fields into an entry.
  static void ApplyRecord(HSymbolCacheEntry& entry, const HSymbolRecord& record);

  std::set<std::string> m_PseudoSymbols;
  std::set<std::string> m_SpecialSymbols;
  std::map<std::string, std::unique_ptr<HSymbolCacheEntry>> m_Entries;
  int m_ReloadMode;
  std::set<std::string> m_ReloadSymbols;
  mutable std::recursive_mutex m_Lock;
};
