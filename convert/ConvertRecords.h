#pragma once
#include <map>
#include <string>

class HTag;

namespace qmconvert {

// The rows of the previous version's tables (as the old database exports
// them) turned into rows of the current tables: one "element" per converted
// source row, appended to the caller's target "table" tag in source order,
// its attributes set in the current table's column order. Old values come
// across as text (taken as UTF-8, Windows-1252 bytes converted); a missing
// source tag converts as an empty table.

// Symbol text -> security type, filled by the trade converters and read by
// the symbol converter; one per data set (per client).
using SymbolTypeMap = std::map<std::string, int>;
// Old integer id -> new id of one table.
using IdMap = std::map<long long, int>;
// Per client: the id maps by table name ("accts_table", "trans_table",
// "grp_table").
using ClientIdMaps = std::map<std::string, IdMap>;

// The security type of a symbol that no converted trade names: Undefined.
inline constexpr int kUndefinedSecurityType = 14;

// The old symbol with spaces, line feeds, carriage returns and tabs removed at
// both ends.
std::string TrimSymbol(const std::string& text);
// The old type code: the leading integer of the text after ",", "$" and "%"
// are dropped (blanks before it skipped); false when no integer leads.
bool ReadOldCode(const std::string& text, int& code);

// Writes trans_action, trans_pos and trans_type for the old code (and a zero
// trans_total for the expired-option reminders); a text without a code, or
// an unknown code, writes none of them. Always true.
bool SetTradeFields(HTag* row, const std::string& code);
// Records the symbol's security type from the trade's old code unless the
// symbol has one already; a code that says nothing records nothing.
void RecordSymbolType(SymbolTypeMap& types, const std::string& symbol, const std::string& code);
// The fixed option columns of a call or put symbol (types 1 and 2).
void SetOptionDefaults(HTag* row, int type);

bool ConvertBrokers(HTag* target, const HTag* source);
// Account rows end with acct_start_cash "0": the current accounts table
// needs the opening cash, which the old version did not keep.
bool ConvertAccounts(HTag* target, const HTag* source, int clientId);
// Returns the next free account id; the old -> new map is registered as
// "accts_table" (an old id given twice keeps its first new id).
int ConvertAccountsRenumbered(HTag* target, const HTag* source, int nextId, ClientIdMaps& maps, int clientId);
bool ConvertTransactions(HTag* target, const HTag* source, SymbolTypeMap& types);
// Converts nothing without the client's account map; returns the next free
// trade id and registers "trans_table".
int ConvertTransactionsRenumbered(HTag* target, const HTag* source, SymbolTypeMap& types, int nextId,
                                  ClientIdMaps& maps);
void ConvertSymbols(HTag* target, const HTag* source, const SymbolTypeMap& types);
bool ConvertGroups(HTag* target, const HTag* source);
// Converts nothing without the client's trade map; returns the next free
// group id and registers "grp_table".
int ConvertGroupsRenumbered(HTag* target, const HTag* source, int nextId, ClientIdMaps& maps);
// One client_table row from the client list's element; -1 (nothing added)
// when the target or the source is missing, else 1.
int ConvertClient(HTag* target, const HTag* source, int clientId, const std::string& userId);

}  // namespace qmconvert
