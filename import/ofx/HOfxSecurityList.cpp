// The security list of an OFX response: symbol records for sym_table and the
// lookup of a transaction's security.
#include <map>
#include <memory>

#include "core/EnumTypes.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "import/ofx/HOfxResponse.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HSymbolRecord.h"

namespace {

const HTag::ChildList& ChildrenOf(const HTag* node, const std::string& name) {
  static const HTag::ChildList none;
  if (!node) return none;
  const auto& groups = node->GetChildGroups();
  auto it = groups.find(name);
  return it == groups.end() ? none : it->second;
}

// The first word of the text (up to the first blank).
std::string FirstWord(const std::string& text) {
  const std::size_t blank = text.find(' ');
  return blank == std::string::npos ? text : text.substr(0, blank);
}

std::string Unescaped(std::string text) {
  UnescapeAmp(text);
  return text;
}

// The symbol name a "SECINFO" asks for: its ticker, else its name, in upper
// case; the second value tells whether it came from the name.
std::pair<std::string, bool> RawSymbolNameOf(const HTag* secInfo) {
  std::string ticker = Unescaped(OfxChildText(secInfo, {"TICKER"}));
  const bool fromName = ticker.empty();
  if (fromName) ticker = Unescaped(OfxChildText(secInfo, {"SECNAME"}));
  return {ToUpper(ticker), fromName};
}

// The text cut to the column on a character boundary, without the blanks
// the column would drop at its end.
std::string CutToColumn(const std::string& text, int limit) {
  std::string out = Utf8Left(text, static_cast<size_t>(limit > 0 ? limit : 0));
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  return out;
}

// A security id as the symbol table keeps it: cut to the width of its
// column, so a long id stored once is found again.
std::string CusipKey(const std::string& id) {
  static const size_t width = [] {
    DBData probe("sym_schema");
    const DBSchemaDef* schema = probe.GetSchema();
    const int size = schema ? schema->fieldSize("sym_cusid") : 0;
    return static_cast<size_t>(size > 0 ? size : 10);
  }();
  return id.size() > width ? id.substr(0, width) : id;
}

bool IsOptionType(int type) {
  return type == SecurityTypeCall || type == SecurityTypePut || type == SecurityTypeCallIndexOption ||
         type == SecurityTypePutIndexOption;
}

void DeleteAll(std::vector<DBData*>& records) {
  for (DBData* record : records) delete record;
  records.clear();
}

// Which of the known symbols' records the stored rows already hold, every
// value as the update would write it: writing them would change nothing. A
// symbol met twice (in any case), a value that is no literal of its column or
// a failed read leaves its records to be written.
std::vector<bool> AlreadyStored(const std::vector<DBData*>& records) {
  std::vector<bool> stored(records.size(), false);
  Database* db = Database::Instance();
  if (!db || records.empty()) return stored;
  std::map<std::string, int> met;
  for (const DBData* record : records)
    if (record) ++met[ToUpper(Trim(record->GetField("sym_name")))];
  std::string sql;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const DBData* record = records[i];
    const DBSchemaDef* schema = record ? record->GetSchema() : nullptr;
    const std::string name = record ? record->GetField("sym_name") : std::string();
    if (!schema || name.empty() || met[ToUpper(Trim(name))] != 1) continue;
    // The row the update names, each of its columns compared with the
    // literal the update would write: texts byte for byte, numbers and dates
    // as the server compares them.
    std::string where = "sym_name = " + SqlText(name);
    bool literal = true;
    for (const auto& [field, value] : *record) {
      const DBSchemaNode* column = schema->node(field);
      if (!column) continue;
      std::string text = value, columns;
      if (!schema->translate(column, text, columns, false)) {
        literal = false;
        break;
      }
      where += column->m_type == eText ? " and binary " + field + " <=> binary " + text
                                       : " and " + field + " <=> " + text;
    }
    if (!literal) continue;
    sql += (sql.empty() ? "" : " union all ") + ("select " + std::to_string(i) + " from sym_table where " + where);
  }
  DBQueryResult rows;
  if (sql.empty() || !db->Select(sql, rows, false, false, false)) return stored;
  for (const auto& row : rows) {
    const std::size_t at = row.empty() ? records.size() : static_cast<std::size_t>(StrToInt(row[0]));
    if (at < stored.size()) stored[at] = true;
  }
  return stored;
}

}  // namespace

bool HOfxResponse::LoadKnownSymbols(HTag* root) {
  m_symbolsOnDemand = false;
  m_askedNames.clear();
  m_askedCusips.clear();
  if (!root) {
    // One read of the symbol table gives the names, ids and types, and the
    // underlyings of the stored options, which a statement that does not
    // settle them leaves as they are.
    return ReadStoredSymbols("1", std::string());
  }
  // Only the symbols the security list names are read now: by the names its
  // entries ask for and by their ids (an option's underlying among them).
  m_symbolsOnDemand = true;
  std::vector<std::string> names, ids;
  HTag* messages = root->GetFirstChild("SECLISTMSGSRSV1");
  HTag* list = messages ? messages->GetFirstChild("SECLIST") : nullptr;
  for (const char* family : {"STOCKINFO", "OPTINFO", "MFINFO", "OTHERINFO", "DEBTINFO"}) {
    for (HTag* entry : ChildrenOf(list, family)) {
      HTag* secInfo = entry->GetFirstChild("SECINFO");
      if (secInfo) {
        const std::string name = CutToColumn(RawSymbolNameOf(secInfo).first, SymbolNameLimit());
        if (!name.empty()) names.push_back(name);
        const std::string id = Unescaped(OfxChildText(secInfo, {"SECID", "UNIQUEID"}));
        if (!id.empty()) ids.push_back(CusipKey(id));
        const std::string word = FirstWord(Unescaped(OfxChildText(secInfo, {"MEMO"})));
        if (m_brokerId == 13 && !word.empty()) names.push_back(word);
      }
      const std::string underlying = Unescaped(OfxChildText(entry, {"SECID", "UNIQUEID"}));
      if (!underlying.empty()) ids.push_back(CusipKey(underlying));
    }
  }
  return AskStoredSymbols(names, ids);
}

bool HOfxResponse::AskStoredSymbols(const std::vector<std::string>& names, const std::vector<std::string>& ids) {
  std::vector<std::string> newNames, newIds;
  for (const std::string& name : names)
    if (!name.empty() && m_askedNames.insert(name).second) newNames.push_back(name);
  for (const std::string& id : ids)
    if (!id.empty() && m_askedCusips.insert(id).second) newIds.push_back(id);
  if (newNames.empty() && newIds.empty()) return true;
  // A row met by its id says so, so that an id keeps the first name (in
  // name order) of every row that holds it, whichever way a row came first.
  const std::string byId = newIds.empty() ? std::string("0") : "sym_cusid in (" + SqlTextList(newIds) + ")";
  std::string where;
  if (!newNames.empty()) where = "sym_name in (" + SqlTextList(newNames) + ")";
  if (!newIds.empty()) where += (where.empty() ? "" : " or ") + byId;
  return ReadStoredSymbols(byId, where);
}

bool HOfxResponse::ReadStoredSymbols(const std::string& byId, const std::string& where) {
  Database* db = Database::Instance();
  DBQueryResult rows;
  if (!db || !db->Select("select sym_name, sym_cusid, sym_type, sym_under, " + byId + " from sym_table" +
                             (where.empty() ? std::string() : " where " + where) + " order by sym_name",
                         rows, false, false, false))
    return false;
  for (const auto& row : rows) {
    if (row.size() < 5 || row[0].empty()) continue;
    const std::string& name = row[0];
    const std::string& cusip = row[1];
    const int type = StrToInt(row[2]);
    m_askedNames.insert(name);
    m_symbolTypeByName[name] = type;
    if (!cusip.empty()) {
      m_cusipByName[name] = cusip;
      if (row[4] == "1") {
        m_symbolByCusip.emplace(cusip, name);
        m_askedCusips.insert(cusip);
      }
    }
    if (!row[3].empty() && type >= 1 && type <= 4) m_storedUnderlying[name] = row[3];
  }
  return true;
}

void HOfxResponse::KnowName(const std::string& name) {
  if (!m_symbolsOnDemand || name.empty() || m_askedNames.count(name)) return;
  AskStoredSymbols({name}, {});
}

void HOfxResponse::KnowCusip(const std::string& id) {
  if (!m_symbolsOnDemand || id.empty() || m_askedCusips.count(id)) return;
  AskStoredSymbols({}, {id});
}

int HOfxResponse::SymbolNameLimit() {
  static const int limit = [] {
    DBData probe("sym_schema");
    const DBSchemaDef* schema = probe.GetSchema();
    const DBSchemaNode* column = schema ? schema->node("sym_name") : nullptr;
    return column && column->m_maxChars > 0 ? column->m_maxChars : 30;
  }();
  return limit;
}

std::string HOfxResponse::SettledSymbolName(HTag* entry) {
  if (!entry) return std::string();
  auto settled = m_nameByEntry.find(entry);
  if (settled != m_nameByEntry.end()) return settled->second;
  HTag* secInfo = entry->GetFirstChild("SECINFO");
  if (!secInfo) return std::string();
  const auto [raw, fromName] = RawSymbolNameOf(secInfo);
  const int limit = SymbolNameLimit();
  std::string name = CutToColumn(raw, limit);
  const bool cut = name != raw;
  // A name made from a security's description (or cut) may be held by
  // another security: the names differ by a short suffix then.
  const std::string id = Unescaped(OfxChildText(secInfo, {"SECID", "UNIQUEID"}));
  auto heldByOther = [&](const std::string& candidate) {
    KnowName(candidate);
    if (m_symbolTypeByName.count(candidate) == 0) return false;
    auto cusip = m_cusipByName.find(candidate);
    return !id.empty() && cusip != m_cusipByName.end() && !cusip->second.empty() && cusip->second != CusipKey(id);
  };
  if (!name.empty() && (fromName || cut) && heldByOther(name)) {
    for (int n = 2; n < 1000; ++n) {
      const std::string suffix = "~" + std::to_string(n);
      const std::string candidate = CutToColumn(raw, limit - static_cast<int>(suffix.size())) + suffix;
      if (!heldByOther(candidate)) {
        name = candidate;
        break;
      }
    }
  }
  m_nameByEntry[entry] = name;
  return name;
}

bool HOfxResponse::FillSymbol(HTag* secInfo, DBData* record, int securityType) {
  if (!secInfo || !record) return false;
  const std::string secName = Unescaped(OfxChildText(secInfo, {"SECNAME"}));
  const std::string memo = Unescaped(OfxChildText(secInfo, {"MEMO"}));
  std::string description = secName;
  if (!memo.empty() && memo != secName) description += "; " + memo;
  std::string name;
  for (const auto& [entry, settled] : m_nameByEntry)
    if (entry && entry->GetFirstChild("SECINFO") == secInfo) name = settled;
  if (name.empty()) name = CutToColumn(RawSymbolNameOf(secInfo).first, SymbolNameLimit());
  if (name.empty()) return false;
  record->SetField("sym_name", name);
  record->SetField("sym_desc", description);
  record->SetField("sym_research", GetResearchSymbol(name, securityType));
  const std::string price = OfxChildText(secInfo, {"UNITPRICE"});
  if (!price.empty() && StrToDouble(price) > 0) record->SetField("sym_cur_price", price);
  return true;
}

bool HOfxResponse::QueueSymbol(std::vector<DBData*>& newSymbols, DBData* record, int securityType) {
  if (!record) return false;
  const std::string name = record->GetField("sym_name");
  KnowName(name);
  if (m_symbolTypeByName.count(name) != 0) return false;
  const std::string cusip = record->GetField("sym_cusid");
  KnowCusip(CusipKey(cusip));
  newSymbols.push_back(record);
  m_symbolTypeByName[name] = securityType;
  if (!cusip.empty()) {
    m_symbolByCusip.emplace(CusipKey(cusip), name);
    m_cusipByName.emplace(name, CusipKey(cusip));
  }
  return true;
}

bool HOfxResponse::ResolveUnderlying(HTag* optInfo, std::string& underlying, std::vector<DBData*>& newSymbols) {
  if (!optInfo) return false;
  underlying.clear();
  // The underlying's id is the SECID directly under OPTINFO, not the
  // option's own id inside SECINFO.
  const std::string id = Unescaped(OfxChildText(optInfo, {"SECID", "UNIQUEID"}));
  if (m_brokerId == 13) {
    HTag* secInfo = optInfo->GetFirstChild("SECINFO");
    if (!secInfo) return false;
    const std::string word = FirstWord(Unescaped(OfxChildText(secInfo, {"MEMO"})));
    if (!word.empty()) {
      auto record = std::make_unique<DBData>("sym_schema");
      record->SetField("sym_name", word);
      record->SetField("sym_research", GetResearchSymbol(word, SecurityTypeStock));
      record->SetField("sym_desc", word);
      record->SetField("sym_type", static_cast<int>(SecurityTypeStock));
      if (QueueSymbol(newSymbols, record.get(), SecurityTypeStock)) record.release();
      underlying = word;
    }
  } else if (!id.empty()) {
    KnowCusip(CusipKey(id));
    auto it = m_symbolByCusip.find(CusipKey(id));
    // An option is never an underlying: a statement that gives the option's
    // own id here names no underlying.
    if (it != m_symbolByCusip.end()) {
      auto type = m_symbolTypeByName.find(it->second);
      if (type == m_symbolTypeByName.end() || !IsOptionType(type->second)) underlying = it->second;
    }
  }
  if (underlying.empty()) {
    // The underlying stored for the option (set by the user, or by an
    // earlier statement) stays.
    std::string self = SettledSymbolName(optInfo);
    const std::string ownId = Unescaped(OfxChildText(optInfo, {"SECINFO", "SECID", "UNIQUEID"}));
    KnowCusip(CusipKey(ownId));
    auto known = ownId.empty() ? m_symbolByCusip.end() : m_symbolByCusip.find(CusipKey(ownId));
    if (known != m_symbolByCusip.end()) self = known->second;
    KnowName(self);
    auto stored = m_storedUnderlying.find(self);
    if (stored != m_storedUnderlying.end()) {
      KnowName(stored->second);
      auto type = m_symbolTypeByName.find(stored->second);
      if (type == m_symbolTypeByName.end() || !IsOptionType(type->second)) underlying = stored->second;
    }
  }
  if (underlying.empty()) underlying = "!STOCK!";
  return true;
}

bool HOfxResponse::MapSecurityFamily(HTag* list, const std::string& family, std::vector<DBData*>& newSymbols,
                                     std::vector<DBData*>& knownSymbols) {
  const bool special = IsSpecialBroker();
  if ((family == "OTHERINFO" || family == "DEBTINFO") && !special) {
    // Not read for this broker: the securities and every entry naming them
    // are left out, and listed.
    for (HTag* entry : ChildrenOf(list, family)) {
      const std::string id = Unescaped(OfxChildText(entry, {"SECINFO", "SECID", "UNIQUEID"}));
      if (!id.empty()) m_unmappedIds.emplace(id, "its security (" + family + ") is not imported");
      NoteSkipped(entry, family, "securities of this kind are not imported");
    }
    return true;
  }
  const bool optional = family == "STOCKINFO" || family == "MFINFO";
  const auto& entries = ChildrenOf(list, family);
  for (auto at = entries.begin(); at != entries.end(); ++at) {
    HTag* entry = *at;
    HTag* secInfo = entry->GetFirstChild("SECINFO");
    if (!secInfo) {
      NoteSkipped(entry, family, "the security has no SECINFO");
      if (optional) continue;
      for (auto rest = std::next(at); rest != entries.end(); ++rest)
        NoteSkipped(*rest, family, "the security list could not be read past an entry without SECINFO");
      return false;
    }
    const std::string memo = Unescaped(OfxChildText(secInfo, {"MEMO"}));
    int type = SecurityTypeStock;
    if (family == "OPTINFO") {
      const std::string optType = OfxChildText(entry, {"OPTTYPE"});
      const bool index = special && memo.find("INDEX") != std::string::npos;
      if (optType == "CALL") {
        type = index ? SecurityTypeCallIndexOption : SecurityTypeCall;
      } else if (optType == "PUT") {
        type = index ? SecurityTypePutIndexOption : SecurityTypePut;
      } else {
        const std::string id = Unescaped(OfxChildText(secInfo, {"SECID", "UNIQUEID"}));
        if (!id.empty()) m_unmappedIds.emplace(id, "its option type \"" + optType + "\" is not known");
        NoteSkipped(entry, family, "option type \"" + optType + "\" is not known");
        continue;
      }
    } else if (family == "MFINFO") {
      const bool traded = special && memo.find("INDEX") != std::string::npos && memo.find("STOCK") != std::string::npos;
      type = traded ? SecurityTypeETF : SecurityTypeMutualFund;
    } else if (family == "OTHERINFO") {
      type = ToUpper(memo).find("FUTURE") != std::string::npos ? SecurityTypeNonStockFuture : SecurityTypeStock;
    } else if (family == "DEBTINFO") {
      type = SecurityTypeBond;
    }

    const std::string id = Unescaped(OfxChildText(secInfo, {"SECID", "UNIQUEID"}));
    auto record = std::make_unique<DBData>("sym_schema");
    record->SetField("sym_cusid", id);
    record->SetField("sym_type", type);
    SettledSymbolName(entry);
    if (!FillSymbol(secInfo, record.get(), type)) {
      if (!id.empty()) m_unmappedIds.emplace(id, "its security has neither ticker nor name");
      NoteSkipped(entry, family, "the security has neither ticker nor name");
      continue;
    }
    const std::string name = record->GetField("sym_name");
    if (!id.empty()) m_secNodeById[id] = entry;

    if (family == "STOCKINFO" && m_brokerId == 13) {
      const std::string word = FirstWord(memo);
      if (!word.empty()) m_secNodeById.emplace(word, entry);
    } else if (family == "OPTINFO") {
      PackedTime expiry = 0;
      ParseOfxDateTime(expiry, OfxChildText(entry, {"DTEXPIRE"}));
      std::string underlying;
      if (!ResolveUnderlying(entry, underlying, newSymbols)) {
        m_optionsWithoutUnderlying.insert(name);
        if (!id.empty()) m_unmappedIds.emplace(id, "its option has no underlying");
        continue;
      }
      if (expiry != 0) record->SetField("sym_exp_date", UIntToStr(static_cast<std::uint64_t>(expiry)));
      record->SetField("sym_cont_size", OfxChildText(entry, {"SHPERCTRCT"}));
      record->SetField("sym_strike", OfxChildText(entry, {"STRIKEPRICE"}));
      record->SetField("sym_under", underlying);
    } else if (family == "OTHERINFO" && type == SecurityTypeNonStockFuture) {
      record->SetField("sym_lot_size", "1");
      record->SetField("sym_multiplier", "1");
    }

    // A security whose id is stored (or listed before) under another name
    // is that symbol: its record updates the symbol of that name.
    KnowCusip(CusipKey(id));
    auto known = id.empty() ? m_symbolByCusip.end() : m_symbolByCusip.find(CusipKey(id));
    if (known != m_symbolByCusip.end() && known->second != name) {
      record->SetField("sym_name", known->second);
      record->SetField("sym_research", GetResearchSymbol(known->second, type));
    }
    // Every later look-up of the entry gives the name it is filed under.
    m_nameByEntry[entry] = record->GetField("sym_name");
    if (QueueSymbol(newSymbols, record.get(), type)) {
      record.release();
    } else {
      knownSymbols.push_back(record.release());
    }
  }
  return true;
}

bool HOfxResponse::CollectSecurityList(HTag* root, std::vector<DBData*>& newSymbols,
                                       std::vector<DBData*>& knownSymbols) {
  HTag* messages = root ? root->GetFirstChild("SECLISTMSGSRSV1") : nullptr;
  HTag* list = messages ? messages->GetFirstChild("SECLIST") : nullptr;
  if (!list) return true;
  if (!CheckStatus(list)) return false;
  bool result = true;
  for (const char* family : {"STOCKINFO", "OPTINFO", "MFINFO", "OTHERINFO", "DEBTINFO"})
    if (!MapSecurityFamily(list, family, newSymbols, knownSymbols)) result = false;
  return result;
}

bool HOfxResponse::MapSecurityList(HTag* root) {
  std::vector<DBData*> newSymbols;
  std::vector<DBData*> knownSymbols;
  const bool result = CollectSecurityList(root, newSymbols, knownSymbols);
  if (HasErrors()) {
    DeleteAll(newSymbols);
    DeleteAll(knownSymbols);
    return false;
  }
  // A symbol the database refuses is reported and left out.
  WriteSymbols(newSymbols, true);
  WriteSymbols(knownSymbols, false);
  return result;
}

void HOfxResponse::WriteSymbols(std::vector<DBData*>& records, bool insert) {
  HSymbolCache* cache = HSymbolCache::Instance();
  Database* db = Database::Instance();
  // A known symbol the statement gives as it is stored is not written again:
  // the symbol cache then keeps it as it is.
  const std::vector<bool> unchanged = insert ? std::vector<bool>(records.size(), false) : AlreadyStored(records);
  for (std::size_t at = 0; at < records.size(); ++at) {
    DBData*& record = records[at];
    if (!record) continue;
    if (unchanged[at]) {
      delete record;
      record = nullptr;
      continue;
    }
    const std::string name = record->GetField("sym_name");
    const std::string id = record->GetField("sym_cusid");
    std::vector<DBData*> one{record};
    record = nullptr;
    // Each symbol as a nested level of the response's transaction, so a
    // refused one leaves nothing of itself behind.
    const bool marked = db && db->BeginTransaction();
    if (db) db->SetErrorCode(0);
    const bool written = insert ? cache->InsertRecords(one) : cache->ModifyRecords(one);
    // Only a refusal of the symbol itself leaves it out; any other failure
    // of the server fails the whole response.
    const bool serverFailed = !written && db && db->LastErrorEndsTransaction();
    if (serverFailed) NoteWriteFailed();
    if (marked) db->EndTransaction(written ? 1 : 2);
    if (serverFailed) {
      DeleteAll(one);
      continue;
    }
    if (!written) {
      OfxSkippedEntry skipped;
      skipped.statement = m_statementName;
      skipped.kind = "SECINFO";
      skipped.security = id.empty() ? name : id;
      skipped.reason = "the security \"" + name + "\" could not be stored";
      m_notImported.push_back(skipped);
      // A symbol that exists already still takes the entries that name it.
      if (insert) m_unstoredNames.insert(name);
    }
    DeleteAll(one);
  }
  records.clear();
}

bool HOfxResponse::ResolveSecurity(HTag* holder, DBData& record) {
  if (!holder) return false;
  HTag* secId = holder->GetFirstChild("SECID");
  if (!secId) {
    m_skipReason = "it names no security";
    return false;
  }
  const std::string key = Unescaped(OfxChildText(secId, {"UNIQUEID"}));
  HTag* entry = nullptr;
  auto it = key.empty() ? m_secNodeById.end() : m_secNodeById.find(key);
  if (it != m_secNodeById.end()) {
    entry = it->second;
  } else if (m_brokerId == 13) {
    const std::string word = FirstWord(Unescaped(OfxChildText(holder, {"INVTRAN", "MEMO"})));
    auto byWord = word.empty() ? m_secNodeById.end() : m_secNodeById.find(word);
    if (byWord != m_secNodeById.end()) entry = byWord->second;
  }
  HTag* secInfo = entry ? entry->GetFirstChild("SECINFO") : nullptr;
  if (!secInfo) {
    auto unmapped = key.empty() ? m_unmappedIds.end() : m_unmappedIds.find(key);
    m_skipReason = unmapped != m_unmappedIds.end() ? unmapped->second
                                                   : "its security is not in the statement's security list";
    return false;
  }
  std::string symbol = SettledSymbolName(entry);
  KnowCusip(CusipKey(key));
  auto stored = key.empty() ? m_symbolByCusip.end() : m_symbolByCusip.find(CusipKey(key));
  if (stored != m_symbolByCusip.end()) symbol = stored->second;
  if (symbol.empty()) {
    m_skipReason = "its security has neither ticker nor name";
    return false;
  }
  if (m_unstoredNames.count(symbol) != 0) {
    m_skipReason = "its security \"" + symbol + "\" could not be stored";
    return false;
  }
  record.SetField("sym_name", symbol);
  return true;
}
