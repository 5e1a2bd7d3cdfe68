// The security list of an OFX response: symbol records for sym_table and the
// lookup of a transaction's security.
#include <memory>

#include "core/EnumTypes.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "import/ofx/HOfxResponse.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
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

// The program's symbol name of a "SECINFO": its ticker, else its name, in
// upper case.
std::string SymbolNameOf(const HTag* secInfo) {
  std::string ticker = Unescaped(OfxChildText(secInfo, {"TICKER"}));
  if (ticker.empty()) ticker = Unescaped(OfxChildText(secInfo, {"SECNAME"}));
  return ToUpper(ticker);
}

void DeleteAll(std::vector<DBData*>& records) {
  for (DBData* record : records) delete record;
  records.clear();
}

}  // namespace

bool HOfxResponse::LoadKnownSymbols() {
  DBQueryResult rows;
  HSymboDAO dao;
  if (!dao.GetSymbolTypes(rows)) return false;
  for (const auto& row : rows) {
    if (row.size() < 3 || row[0].empty()) continue;
    const std::string& name = row[0];
    const std::string& cusip = row[1];
    m_symbolTypeByName[name] = StrToInt(row[2]);
    if (!cusip.empty()) m_symbolByCusip.emplace(cusip, name);
  }
  return true;
}

bool HOfxResponse::FillSymbol(HTag* secInfo, DBData* record, int securityType) {
  if (!secInfo || !record) return false;
  const std::string secName = Unescaped(OfxChildText(secInfo, {"SECNAME"}));
  const std::string memo = Unescaped(OfxChildText(secInfo, {"MEMO"}));
  std::string description = secName;
  if (!memo.empty() && memo != secName) description += "; " + memo;
  const std::string name = SymbolNameOf(secInfo);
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
  if (m_symbolTypeByName.count(name) != 0) return false;
  newSymbols.push_back(record);
  m_symbolTypeByName[name] = securityType;
  const std::string cusip = record->GetField("sym_cusid");
  if (!cusip.empty()) m_symbolByCusip.emplace(cusip, name);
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
    auto it = m_symbolByCusip.find(id);
    if (it != m_symbolByCusip.end()) underlying = it->second;
  }
  if (underlying.empty()) underlying = "!STOCK!";
  return true;
}

bool HOfxResponse::MapSecurityFamily(HTag* list, const std::string& family, std::vector<DBData*>& newSymbols,
                                     std::vector<DBData*>& knownSymbols) {
  const bool special = IsSpecialBroker();
  if ((family == "OTHERINFO" || family == "DEBTINFO") && !special) return true;
  const bool optional = family == "STOCKINFO" || family == "MFINFO";
  for (HTag* entry : ChildrenOf(list, family)) {
    HTag* secInfo = entry->GetFirstChild("SECINFO");
    if (!secInfo) {
      if (optional) continue;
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
    if (!FillSymbol(secInfo, record.get(), type)) continue;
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
    auto known = id.empty() ? m_symbolByCusip.end() : m_symbolByCusip.find(id);
    if (known != m_symbolByCusip.end() && known->second != name) {
      record->SetField("sym_name", known->second);
      record->SetField("sym_research", GetResearchSymbol(known->second, type));
    }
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
  HSymbolCache* cache = HSymbolCache::Instance();
  // A failed store is not reported; what it left is freed.
  if (!newSymbols.empty() && !cache->InsertRecords(newSymbols)) DeleteAll(newSymbols);
  if (!knownSymbols.empty() && !cache->ModifyRecords(knownSymbols)) DeleteAll(knownSymbols);
  DeleteAll(newSymbols);
  DeleteAll(knownSymbols);
  return result;
}

bool HOfxResponse::ResolveSecurity(HTag* holder, DBData& record) {
  if (!holder) return false;
  HTag* secId = holder->GetFirstChild("SECID");
  if (!secId) return false;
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
  if (!secInfo) return false;
  std::string symbol = SymbolNameOf(secInfo);
  auto stored = key.empty() ? m_symbolByCusip.end() : m_symbolByCusip.find(key);
  if (stored != m_symbolByCusip.end()) symbol = stored->second;
  if (symbol.empty()) return false;
  record.SetField("sym_name", symbol);
  return true;
}
