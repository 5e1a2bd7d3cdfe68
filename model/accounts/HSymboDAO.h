#pragma once
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"
#include "model/accounts/HCurrencyRateHandler.h"
#include "model/accounts/HSymbolRecord.h"

class Database;
class DBData;
class DBQueryResult;
class HFieldRecord;
class HTag;

// The accessor of sym_table, inactive_sym_table and cur_table. Made on the
// caller's stack for one or a few calls; it holds the database object only.
//
// Every symbol, currency and description text enters a statement through the
// database library's literal encoder, and every number that is spliced into
// a statement is checked to be a number first; an operation given a text
// that is not a number where one is needed writes nothing and returns false.
// Reads return true when the statement ran (unless noted) and fill the
// caller's result.
class HSymboDAO {
 public:
  // A condition of GetSymbols: a column id and the value it must equal (the
  // plain value, which is encoded by the column's kind).
  using Condition = std::pair<int, std::string>;

  HSymboDAO();
  virtual ~HSymboDAO();
  HSymboDAO(const HSymboDAO&) = delete;
  HSymboDAO& operator=(const HSymboDAO&) = delete;

  // ------------------------------------------------------------------ reads
  // sym_name of every symbol.
  bool GetSymbolNames(DBQueryResult& result);
  // cur_name, cur_full_name, cur_per_dollar of every currency.
  bool GetCurrencies(DBQueryResult& result);
  // sym_name, sym_cusid, sym_type of every symbol.
  bool GetSymbolTypes(DBQueryResult& result);
  // sym_name, sym_type, sym_desc of every symbol.
  bool GetSymbolList(DBQueryResult& result);
  // The symbol's row (contract size 1 when missing); true only when exactly
  // one row came back.
  bool GetSymbol(DBQueryResult& result, const std::string& symbol);
  // The symbols of one security type, without the pseudo-symbols on request.
  bool GetSymbolsOfType(int type, DBQueryResult& result, bool excludePseudo);
  // Whether any symbol is defined other than the pseudo-symbols and the
  // FOREX contracts every database is seeded with; false also when the table
  // cannot be read.
  bool HasRealSymbols();
  // sym_name, sym_type, sym_desc, sym_name of the stocks and options other
  // than the pseudo-symbols; true only when at least one row came back.
  bool GetStockAndOptionSymbols(DBQueryResult& result);
  // sym_name, sym_cur_price, sym_fee of the listed symbols (all when the list
  // is empty), FOREX contracts left out.
  bool GetPricesAndFees(DBQueryResult& result, const std::vector<std::string>& symbols);
  // Name, type, description, expiry, underlying and contract size (1 when
  // missing) of every symbol traded in an account of the current client
  // (the session's), or of the given client; each symbol once.
  bool GetClientSymbols(DBQueryResult& result);
  bool GetClientSymbols(DBQueryResult& result, const std::string& clientId);
  // The symbol-details rows, each joined with its underlying's description
  // (followed by the symbol's expiration date).
  bool GetSymbolDetails(DBQueryResult& result);
  // Columns 0 to 23 of the symbols of the listed transactions (ids joined by
  // commas) and of their underlyings.
  bool GetSymbolsOfTransactions(DBQueryResult& result, const std::string& transIds);
  // The same columns of the named symbols and of their underlyings; an empty
  // set reads nothing.
  bool GetSymbolsNamed(DBQueryResult& result, const std::set<std::string>& names);
  // True when the symbol has an expiry (returned in expiry) and the reference
  // date lies strictly after it.
  bool IsExpiredBefore(const std::string& symbol, PackedTime reference, PackedTime& expiry);
  // The underlying of an equity option; false when there is none.
  bool GetUnderlying(const std::string& symbol, std::string& underlying);
  // Options with their underlyings, prices and return percentages; one option
  // when a symbol is given, only those shown when onlyShown is set.
  bool GetOptionRoi(DBQueryResult& result, const std::string& optionSymbol, bool onlyShown);
  // The given columns (ids without a name are skipped) of the rows matching
  // every condition.
  bool GetSymbols(DBQueryResult& result, const int* columnIds, int count,
                  const std::vector<Condition>* conditions = nullptr);
  // Every symbol with its count of transactions ("count_trans_table"); with
  // an account id only the symbols that have transactions in that account.
  bool GetSymbolsWithTrans(DBQueryResult& result, const std::string& accountFilter);
  // Every inactive symbol with a count column of 0; with an account id only
  // those that have transactions in that account.
  bool GetInactiveSymbols(DBQueryResult& result, const std::string& accountFilter);
  // The symbol cache's 13 columns, of every symbol or of the listed ones.
  bool GetCacheRows(DBQueryResult& result, const std::set<std::string>& symbols);
  // The sym_table column of a field id; empty for any other id.
  static std::string GetColumnName(int columnId);

  // ------------------------------------------------------- statement helpers
  // "SELECT columns FROM from tail".
  bool SelectFrom(DBQueryResult& result, const std::string& from, const std::string& columns,
                  const std::string& tail);
  // "left join right ON left.key = right.key condition GROUP BY key".
  static std::string BuildJoin(const std::string& join, const std::string& left, const std::string& right,
                               const std::string& key, const std::string& condition);
  // " prefix sym_name NOT IN ('!INDEX!', '!STOCK!')" from the symbol cache's
  // pseudo-symbols; nothing when there are none.
  static void AppendPseudoSymbolFilter(std::ostream& out, const std::string& prefix);

  // ----------------------------------------------------------------- writes
  // Inserts the record; a new Stock or Cash symbol also gets its tax family
  // and root event, and when those cannot be written the symbol is taken out
  // again, so the result is all or nothing.
  bool InsertSymbol(const HSymbolRecord& record);
  // Rewrites the row of the record's sym_name; false for an empty name.
  bool UpdateSymbol(const HSymbolRecord& record);
  // Batch insert of "sym_schema" records under SymbolRecordsLock: each record
  // that went in (with its root event for Stock and Cash) is freed and
  // removed; those that failed stay in the vector. True when all went in.
  bool InsertRecords(std::vector<DBData*>& records);
  // The same for updates of the rows with the records' sym_name.
  bool ModifyRecords(std::vector<DBData*>& records);
  // Deletes the symbol; rows that refer to it go with it.
  bool DeleteSymbol(const std::string& symbol);
  // Sets the price (only when it is above 0) and the verified flag of the
  // symbol's row.
  bool SetPriceVerified(const std::string& priceText, const std::string& symbol);
  // The same, and the description.
  bool SetPriceVerifiedDesc(const std::string& symbol, const std::string& priceText,
                            const std::string& description);
  // Price (id 1) and fee (id 2) of the symbol in id 0; false, writing
  // nothing, for a negative price or fee.
  bool SetPriceAndFee(const HFieldRecord& priceRow);
  // The least conversion rate stored is above this one.
  static constexpr double kLeastConversionRate = 0.00001;
  static constexpr const char* kLeastConversionRateText = "0.00001";
  // The conversion rate and the verified flag; false, writing nothing, for a
  // rate at or below kLeastConversionRate.
  bool SetConversionRate(const std::string& symbol, const std::string& rateText);
  bool SetShowRoi(bool show, const std::string& symbol);
  // cur_per_dollar of the currency.
  bool SetCurrencyRate(const std::string& code, double rate);
  // Inserts the "element" children of a sym_table tag whose symbols are new,
  // inside the caller's transaction (rolled back when an insert fails), then
  // reloads the symbol cache.
  bool ImportFromTag(HTag* table);
  // Writes the tax family and the root corporate event of a new Stock or Cash
  // symbol; false when either cannot be written.
  static bool AddRootEvent(const std::string& symbol);

 private:
  // Runs a read and fills the result; true when the statement ran.
  bool Read(DBQueryResult& result, const std::string& sql, bool fmtDate = false, bool enumText = false,
            bool fmtAmount = false);
  // Inserts one sym_table record and, for Stock and Cash, its root event;
  // removes the symbol again when the root event cannot be written.
  bool InsertWithRootEvent(const DBData& record, const std::string& symbol, int type);
  // Writes the price-verified fields of the symbol's row.
  bool WritePriceVerified(const std::string& symbol, const std::string& priceText, const std::string* description);

  Database* m_db;
};
