/*
 * Turns rows of the old tables into rows of the new ones, adding an "element" child to the target
 * for each row kept. Plain converters carry the old ids over, while the Renumbered forms hand out
 * new ids from nextId and record old-to-new pairs in ClientIdMaps. Renumbering must go accounts,
 * then transactions, then groups, because each step looks up ids the one before registered.
 * Transactions also collect each symbol's security type, which ConvertSymbols reads, so symbols
 * come after them.
 */
#include "convert/ConvertRecords.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>

#include "core/HTag.h"
#include "core/OutsideText.h"
#include "core/TextConv.h"

namespace qmconvert {

namespace {

// The source's rows in order; none for a missing source.
const HTag::ChildList& Rows(const HTag* source) {
  // Static, because the function returns a reference that must outlive the call.
  static const HTag::ChildList kNone;
  if (source == nullptr) return kNone;
  const auto& groups = source->GetChildGroups();
  const auto found = groups.find("element");
  return found == groups.end() ? kNone : found->second;
}

// The row is attached to the target before it is filled, so callers must decide whether to skip a
// source row before calling this.
HTag* NewRow(HTag* target) {
  auto* row = new HTag("element");
  target->AddChild(row);
  return row;
}

// The old column's text as UTF-8 (empty when the row lacks it).
std::string Text(const HTag& source, const std::string& column) {
  return OutsideTextToUtf8(source.GetAttribute(column));
}

// A column missing from the old row is still written, as an empty value.
void Copy(HTag* row, const std::string& column, const HTag& source, const std::string& oldColumn) {
  row->SetAttribute(column, Text(source, oldColumn));
}

// An old id read by the shared number-text reader.
long long OldId(const HTag& source, const std::string& column) { return StrToInt(source.GetAttribute(column)); }

// emplace does not replace a map already registered under that table, so another client's ids need
// a ClientIdMaps of their own.
void Register(ClientIdMaps& maps, const std::string& table, IdMap&& map) { maps.emplace(table, std::move(map)); }

// Null means that the table's converter has not registered its ids, which is different from a
// registered map that is empty.
const IdMap* MapOf(const ClientIdMaps& maps, const std::string& table) {
  const auto found = maps.find(table);
  return found == maps.end() ? nullptr : &found->second;
}

// What one old transaction code becomes. The first three fields go to trans_action, trans_pos and
// trans_type; zeroTotal forces trans_total to "0"; securityType goes to the symbol, not to the
// trade. Old code 4, for example, gives action 5, pos 1, type 1 and security type 1.
struct TradeCode {
  int action;
  int pos;
  int type;
  bool zeroTotal;
  int securityType;
};

// By old code 0..13.
constexpr TradeCode kCodes[] = {
    {0, 1, 1, false, 0},  {2, 2, 1, false, 0},  {3, 1, 2, false, 0},  {4, 2, 2, false, 0},
    {5, 1, 1, false, 1},  {10, 2, 2, false, 1}, {9, 1, 2, false, 1},  {6, 2, 1, false, 1},
    {7, 1, 1, false, 2},  {12, 2, 2, false, 2}, {11, 1, 2, false, 2}, {8, 2, 1, false, 2},
    {46, 2, 1, true, 1},  {45, 2, 1, true, 2},
};

// Null for text without a number and for codes outside the table. The upper limit 13 is the last
// index of kCodes and must move with the table's length.
const TradeCode* FindCode(const std::string& text) {
  int code = 0;
  if (!ReadOldCode(text, code) || code < 0 || code > 13) return nullptr;
  return &kCodes[code];
}

// The trade's columns from trans_total up to trans_dtjrnl, the same in both
// forms of the trade converter.
void TradeBody(HTag* row, const HTag& source) {
  // The total must be copied before SetTradeFields runs, since codes 12 and 13 overwrite it with
  // "0"; in the other order the old total would come back.
  Copy(row, "trans_total", source, "total");
  SetTradeFields(row, source.GetAttribute("trans_type"));
  Copy(row, "trans_qty", source, "quantity");
  Copy(row, "trans_unitprice", source, "unitprice");
  Copy(row, "trans_commission", source, "commision");
  Copy(row, "trans_dttrade", source, "dttrade");
  Copy(row, "trans_dtsettle", source, "dtsettle");
  // The old transaction schema has no column for this date, so dttrade fills it as well.
  Copy(row, "trans_dtjrnl", source, "dttrade");
}

}  // namespace

// The result is both the sym_name of the rows and the key of SymbolTypeMap, so trades and symbols
// must both pass through here to match.
std::string TrimSymbol(const std::string& text) { return OutsideTextToUtf8(Trim(text)); }

// Reads a code as a number after dropping commas, dollar and percent signs: "$1,2" becomes "12"
// and gives 12. Empty text, a lone sign or text starting with a letter returns false and leaves
// code unchanged.
bool ReadOldCode(const std::string& text, int& code) {
  std::string cleaned;
  for (const char c : text)
    if (c != ',' && c != '$' && c != '%') cleaned += c;
  // The cast to unsigned char is needed because isspace and isdigit are undefined for negative
  // char values, which bytes above 127 can be.
  std::size_t i = 0;
  while (i < cleaned.size() && std::isspace(static_cast<unsigned char>(cleaned[i]))) ++i;
  // Looks past one optional sign only to check that a digit follows; the conversion below starts
  // at i, so the sign is kept. A negative code is thus accepted here and refused by FindCode.
  std::size_t digits = i;
  if (digits < cleaned.size() && (cleaned[digits] == '-' || cleaned[digits] == '+')) ++digits;
  if (digits >= cleaned.size() || !std::isdigit(static_cast<unsigned char>(cleaned[digits]))) return false;
  code = StrToInt(cleaned.substr(i));
  return true;
}

// An unknown code sets nothing and still returns true, so the row then lacks these attributes but
// keeps its copied total.
bool SetTradeFields(HTag* row, const std::string& code) {
  const TradeCode* c = FindCode(code);
  if (c == nullptr) return true;
  row->SetAttribute("trans_action", c->action);
  row->SetAttribute("trans_pos", c->pos);
  row->SetAttribute("trans_type", c->type);
  if (c->zeroTotal) row->SetAttribute("trans_total", "0");
  return true;
}

// The first known code of a symbol decides its type: code 0 followed by code 4 leaves it at 0. An
// unknown code stores nothing, so a later trade can still set the type.
void RecordSymbolType(SymbolTypeMap& types, const std::string& symbol, const std::string& code) {
  if (types.count(symbol) != 0) return;
  const TradeCode* c = FindCode(code);
  if (c != nullptr) types.emplace(symbol, c->securityType);
}

// Only types 1 and 2 get these attributes. The values are fixed defaults, not taken from the old
// row.
void SetOptionDefaults(HTag* row, int type) {
  if (type != 1 && type != 2) return;
  row->SetAttribute("sym_under", "!STOCK!");
  row->SetAttribute("sym_exp_date", "12/31/2005");
  row->SetAttribute("sym_strike", 1);
  row->SetAttribute("sym_cont_size", 100);
}

// These columns have the same names in both versions, so one list serves for both sides. Broker
// ids are kept, which lets the accounts' brok_id be copied unchanged.
bool ConvertBrokers(HTag* target, const HTag* source) {
  for (const HTag* s : Rows(source)) {
    HTag* row = NewRow(target);
    for (const char* column : {"brok_id", "brok_name", "brok_ofx_url", "brok_org", "brok_fid", "brok_bid", "brok_order"})
      Copy(row, column, *s, column);
    row->SetAttribute("brok_ofx_ver", 1);
  }
  return true;
}

namespace {

// The part shared by both account converters; the caller writes acct_id, which is either kept or
// new. The sync settings are reset to 0 here, even though the old schema has an acct_sync_sch of
// its own.
void AccountRow(HTag* row, const HTag& s, int clientId) {
  for (const char* column : {"acct_num", "acct_name", "acct_username", "acct_pass", "acct_value", "acct_cash_avail",
                             "acct_last_sync"})
    Copy(row, column, s, column);
  row->SetAttribute("acct_syncable", 0);
  row->SetAttribute("acct_sync_sch", 0);
  row->SetAttribute("acct_sync_mthd", 0);
  row->SetAttribute("acct_tax", "1");
  Copy(row, "brok_id", s, "brok_id");
  row->SetAttribute("client_id", clientId);
  row->SetAttribute("undo_id", "0");
  row->SetAttribute("acct_mtom", "0");
}

}  // namespace

bool ConvertAccounts(HTag* target, const HTag* source, int clientId) {
  for (const HTag* s : Rows(source)) {
    HTag* row = NewRow(target);
    Copy(row, "acct_id", *s, "acct_id");
    AccountRow(row, *s, clientId);
    row->SetAttribute("trans_cur_name", "USD");
    row->SetAttribute("rpt_cur_name", "USD");
    Copy(row, "acct_days_per_req", *s, "acct_days_per_req");
    row->SetAttribute("acct_start_cash", "0");
  }
  return true;
}

// With nextId 10 and two rows, the accounts become 10 and 11 and the function returns 12, the
// first free id for the next call. If an old id occurs twice, both rows get new ids but the map
// keeps the first.
int ConvertAccountsRenumbered(HTag* target, const HTag* source, int nextId, ClientIdMaps& maps, int clientId) {
  IdMap ids;
  for (const HTag* s : Rows(source)) {
    HTag* row = NewRow(target);
    const int id = nextId++;
    row->SetAttribute("acct_id", id);
    ids.emplace(OldId(*s, "acct_id"), id);
    AccountRow(row, *s, clientId);
    row->SetAttribute("acct_start_cash", "0");
  }
  Register(maps, "accts_table", std::move(ids));
  return nextId;
}

bool ConvertTransactions(HTag* target, const HTag* source, SymbolTypeMap& types) {
  for (const HTag* s : Rows(source)) {
    const std::string symbol = TrimSymbol(s->GetAttribute("stock_sym"));
    // Trades without a symbol are left out; the check precedes NewRow so that no empty row stays
    // in the target.
    if (symbol.empty()) continue;
    HTag* row = NewRow(target);
    row->SetAttribute("sym_name", symbol);
    Copy(row, "trans_id", *s, "trans_id");
    TradeBody(row, *s);
    Copy(row, "acct_id", *s, "acct_id");
    RecordSymbolType(types, symbol, s->GetAttribute("trans_type"));
  }
  return true;
}

int ConvertTransactionsRenumbered(HTag* target, const HTag* source, SymbolTypeMap& types, int nextId,
                                  ClientIdMaps& maps) {
  const IdMap* accounts = MapOf(maps, "accts_table");
  // Without the account map no trade is added and no "trans_table" map is registered, so
  // ConvertGroupsRenumbered then adds nothing either.
  if (accounts == nullptr) return nextId;
  IdMap ids;
  for (const HTag* s : Rows(source)) {
    const std::string symbol = TrimSymbol(s->GetAttribute("stock_sym"));
    // A skipped trade uses up no new id and gets no map entry, so a group that refers to it finds
    // no match.
    if (symbol.empty()) continue;
    HTag* row = NewRow(target);
    const int id = nextId++;
    row->SetAttribute("trans_id", id);
    ids.emplace(OldId(*s, "trans_id"), id);
    TradeBody(row, *s);
    // Old ids are read with OldId both here and when the map was filled, so the keys agree. A
    // trade whose account is not in the map is kept, but without acct_id.
    const auto account = accounts->find(OldId(*s, "acct_id"));
    if (account != accounts->end()) row->SetAttribute("acct_id", account->second);
    row->SetAttribute("sym_name", symbol);
    RecordSymbolType(types, symbol, s->GetAttribute("trans_type"));
  }
  Register(maps, "trans_table", std::move(ids));
  return nextId;
}

void ConvertSymbols(HTag* target, const HTag* source, const SymbolTypeMap& types) {
  for (const HTag* s : Rows(source)) {
    const std::string symbol = TrimSymbol(s->GetAttribute("stock_sym"));
    if (symbol.empty()) continue;
    HTag* row = NewRow(target);
    row->SetAttribute("sym_name", symbol);
    row->SetAttribute("sym_research", symbol);
    const auto found = types.find(symbol);
    // A symbol for which no known trade code was recorded gets kUndefinedSecurityType.
    const int type = found == types.end() ? kUndefinedSecurityType : found->second;
    row->SetAttribute("sym_type", type);
    SetOptionDefaults(row, type);
    Copy(row, "sym_cur_price", *s, "price");
    Copy(row, "sym_high_52", *s, "high_52");
    Copy(row, "sym_low_52", *s, "low_52");
    row->SetAttribute("sym_leap", "0");
  }
}

namespace {

// The old grp_qty fills both the quantity and the open quantity.
void GroupAmounts(HTag* row, const HTag& s) {
  Copy(row, "grp_qty", s, "grp_qty");
  Copy(row, "grp_open_qty", s, "grp_qty");
  Copy(row, "grp_st_gl", s, "grp_st_gl");
  Copy(row, "grp_lt_gl", s, "grp_lt_gl");
  Copy(row, "grp_vlt_gl", s, "grp_vlt_gl");
  row->SetAttribute("grp_type", 0);
}

}  // namespace

bool ConvertGroups(HTag* target, const HTag* source) {
  for (const HTag* s : Rows(source)) {
    HTag* row = NewRow(target);
    Copy(row, "grp_id", *s, "grp_id");
    GroupAmounts(row, *s);
    Copy(row, "trans_id_open", *s, "trans_id_open");
    Copy(row, "trans_id_close", *s, "trans_id_close");
    row->SetAttribute("grp_locked", "0");
  }
  return true;
}

// Needs the "trans_table" map and returns nextId unchanged without it. With old trade 5 mapped to
// 40, a trans_id_open of 5 becomes 40.
int ConvertGroupsRenumbered(HTag* target, const HTag* source, int nextId, ClientIdMaps& maps) {
  const IdMap* trades = MapOf(maps, "trans_table");
  if (trades == nullptr) return nextId;
  IdMap ids;
  for (const HTag* s : Rows(source)) {
    HTag* row = NewRow(target);
    const int id = nextId++;
    row->SetAttribute("grp_id", id);
    ids.emplace(OldId(*s, "grp_id"), id);
    GroupAmounts(row, *s);
    for (const char* column : {"trans_id_open", "trans_id_close"}) {
      const auto found = trades->find(OldId(*s, column));
      // A reference with no match leaves the attribute out instead of keeping the old id, which
      // could belong to another trade after renumbering.
      if (found != trades->end()) row->SetAttribute(column, found->second);
    }
    row->SetAttribute("grp_locked", "0");
  }
  Register(maps, "grp_table", std::move(ids));
  return nextId;
}

// Here source is itself the client record, not a parent of rows, so its attributes are read
// directly. Returns 1 after adding one row, or -1 with nothing added when either pointer is null.
int ConvertClient(HTag* target, const HTag* source, int clientId, const std::string& userId) {
  if (target == nullptr || source == nullptr) return -1;
  HTag* row = NewRow(target);
  row->SetAttribute("client_id", clientId);
  row->SetAttribute("user_id", OutsideTextToUtf8(userId));
  Copy(row, "client_first", *source, "FirstName");
  Copy(row, "client_last", *source, "LastName");
  Copy(row, "client_ssn", *source, "SSN");
  Copy(row, "client_name", *source, "username");
  return 1;
}

}  // namespace qmconvert
