/*
 * Turns the service's JSON reply into two maps: master records by service symbol, and local names
 * pointing at those symbols. Parse walks the broker list and then the global list through
 * ParseList, which stores an element's master record before its name entry. Since the name entry
 * uses the key just stored, every service symbol in the broker map also has a master record. A
 * malformed element makes the result false but does not stop the walk.
 */
#include "services/SecurityMasterReply.h"

#include <json/reader.h>

#include <cstdio>
#include <memory>

#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"

namespace {

// How a master-record member becomes a column's text.
enum class Conversion { None, SecurityType, Leap, Verified };

struct MasterField {
  int column;
  const char* member;
  Conversion conversion;
};

// Maps reply members to symbol columns. "qm_symbol" appears twice because a master record's own
// name and its service symbol are the same text.
const MasterField kMasterFields[] = {
    {SymColumnName, "qm_symbol", Conversion::None},
    {SymColumnResearch, "qm_client_research_symbol", Conversion::None},
    {SymColumnCusid, "cusip", Conversion::None},
    {SymColumnType, "security_type", Conversion::SecurityType},
    {SymColumnExpDate, "option_expiration_date", Conversion::None},
    {SymColumnStrike, "option_strike_price", Conversion::None},
    {SymColumnContSize, "contract_lot_size", Conversion::None},
    {SymColumnUnder, "option_underlying_symbol", Conversion::None},
    {SymColumnLeap, "leap_year_or_not", Conversion::Leap},
    {SymColumnLotSize, "lot_size", Conversion::None},
    {SymColumnMultiplier, "multiplier", Conversion::None},
    {SymColumnVerified, "verified", Conversion::Verified},
    {SymColumnCurName, "currency", Conversion::None},
    {SymColumnCurConvRate, "conversion_rate", Conversion::None},
    {SymColumnCurName2, "currency_x", Conversion::None},
    {SymColumnQmSym, "qm_symbol", Conversion::None},
    {SymColumnSmRecordId, "id", Conversion::None},
    {SymColumnLastUpdate, "updated_at", Conversion::None},
};

// A member's value as text: a string as it is, a missing member or null as
// the empty text, true and false as "true" and "false", a number as its
// decimal text. False for an array or an object, which hold no text.
bool ReadText(const Json::Value& object, const char* member, std::string& text) {
  text.clear();
  const Json::Value* value = object.find(member, member + std::char_traits<char>::length(member));
  if (!value || value->isNull()) return true;
  if (value->isString()) {
    text = value->asString();
    return true;
  }
  if (value->isBool()) {
    text = value->asBool() ? "true" : "false";
    return true;
  }
  // The integer tests must come before the double test: isDouble also accepts integers, and 15
  // digits would turn 1234567890123456789 into 1.23456789012346e+18. A whole-valued real such as
  // 100.0 is taken here too and gives "100".
  if (value->isInt64()) {
    text = std::to_string(value->asInt64());
    return true;
  }
  if (value->isUInt64()) {
    text = std::to_string(value->asUInt64());
    return true;
  }
  if (value->isDouble()) {
    char buffer[64];
    // Fifteen significant digits keep decimal input as written: 0.1 stays "0.1", where 17 digits
    // would give 0.10000000000000001.
    std::snprintf(buffer, sizeof(buffer), "%.15g", value->asDouble());
    text = buffer;
    return true;
  }
  return false;
}

std::string Convert(Conversion conversion, const std::string& text) {
  switch (conversion) {
    case Conversion::SecurityType: {
      static HEnum* const types = HEnum::GetEnum("SecurityType");
      // Stores the enumeration's number as text, or "-1" when the enumeration itself is not
      // available.
      return std::to_string(types ? types->GetByFriendlyString(text) : -1);
    }
    case Conversion::Leap:
      return text == "Y" || text == "y" ? "1" : "0";
    case Conversion::Verified:
      // Works for a JSON true, which ReadText has already made "true", and for a string such as
      // "True". A missing member gives "0".
      return ToLower(text) == "true" ? "1" : "0";
    case Conversion::None:
      break;
  }
  return text;
}

// A list member of the reply: a missing member counts as an empty list;
// anything but an array is no list and is left unread.
const Json::Value* ListOf(const Json::Value& root, const char* member) {
  const Json::Value* value = root.find(member, member + std::char_traits<char>::length(member));
  if (!value || !value->isArray()) return nullptr;
  return value;
}

}  // namespace

bool SecurityMasterReply::Parse(const std::string& text) {
  // Both maps are emptied first, so an object used again holds nothing from an earlier reply.
  m_master.clear();
  m_broker.clear();
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return true;
  if (!root.isObject()) return true;
  // Separate flags let the second list be read even when the first held a malformed element.
  bool brokers = true, globals = true;
  // The order of the lists matters when both name a symbol. The first master record stays, so the
  // broker list's wins; but a global element overwrites the name entry, while a broker element
  // never replaces one.
  if (const Json::Value* list = ListOf(root, "BrokerSecurityDetails")) brokers = ParseList(*list, false);
  if (const Json::Value* list = ListOf(root, "GlobalSecurityRecords")) globals = ParseList(*list, true);
  return brokers && globals;
}

bool SecurityMasterReply::ParseList(const Json::Value& list, bool global) {
  bool result = true;
  for (const Json::Value& element : list) {
    if (!element.isObject()) {
      result = false;
      continue;
    }
    const Json::Value* security = element.find("security", "security" + 8);
    if (!security || !security->isObject()) {
      result = false;
      continue;
    }
    std::string key;
    // The master record goes in first. If AddBrokerRecord then refuses the element, the record
    // stays in the master map with no name entry made from it.
    if (!AddMasterRecord(*security, key)) {
      result = false;
      continue;
    }
    if (global) {
      SymbolFields entry;
      entry[SymColumnName] = key;
      entry[SymColumnQmSym] = key;
      m_broker[key] = entry;
    } else if (!AddBrokerRecord(element, key)) {
      result = false;
    }
  }
  return result;
}

bool SecurityMasterReply::AddMasterRecord(const Json::Value& security, std::string& key) {
  if (!ReadText(security, "qm_symbol", key) || key.empty()) return false;
  SymbolFields record;
  // Every listed column is set, with empty text converted like any other when the member is
  // missing. An array or object in one member rejects the whole record before anything reaches the
  // map.
  for (const MasterField& field : kMasterFields) {
    std::string text;
    if (!ReadText(security, field.member, text)) return false;
    record[field.column] = Convert(field.conversion, text);
  }
  // The same text that SecurityMasterRequest::AddSymbol compares a row's source with when it picks
  // the global form.
  record[SymColumnSource] = "Security Master";
  m_master.emplace(key, record);  // the first element of a symbol stays
  return true;
}

bool SecurityMasterReply::AddBrokerRecord(const Json::Value& element, const std::string& key) {
  std::string name, id;
  if (!ReadText(element, "broker_symbol", name) || name.empty()) return false;
  if (!ReadText(element, "id", id)) return false;
  // A repeated local name is not an error: the first mapping stays and the element counts as read.
  if (m_broker.count(name)) return true;
  SymbolFields entry;
  entry[SymColumnName] = name;
  entry[SymColumnQmSym] = key;
  entry[SymColumnSmRecordId] = id;
  m_broker.emplace(name, entry);
  return true;
}
