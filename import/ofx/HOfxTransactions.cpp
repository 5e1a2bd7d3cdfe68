// The transactions of an OFX investment statement: trans_table records with
// their duplicate test, and the corporate events of its splits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "import/ofx/HOfxResponse.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQuery.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SchemaTrades.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"

namespace {

using RecordPtr = std::unique_ptr<DBData>;

// The node's children of that name. A null node or an absent name gives one shared empty list,
// static so that the returned reference stays valid, and callers can loop over the result without
// a test.
const HTag::ChildList& ChildrenOf(const HTag* node, const std::string& name) {
  static const HTag::ChildList none;
  if (!node) return none;
  const auto& groups = node->GetChildGroups();
  auto it = groups.find(name);
  return it == groups.end() ? none : it->second;
}

// Takes its text by value because UnescapeAmp changes it in place; the caller's string stays as it
// was.
std::string Unescaped(std::string text) {
  UnescapeAmp(text);
  return text;
}

std::string PackedText(PackedTime value) { return UIntToStr(static_cast<std::uint64_t>(value)); }

// The value starts at 0 and the parser's own result is not looked at, so 0 is what DateProblem and
// FixTradeTime take as a date that did not read.
PackedTime OfxDate(const std::string& text) {
  PackedTime value = 0;
  ParseOfxDateTime(value, text);
  return value;
}

// A number of the statement as the record holds it.
std::string NumberText(double value) { return FormatNumber(value, false, 6, true); }

// The year, month and day of a packed value as one comparable number.
long DayOf(PackedTime value) {
  // 15 March 2024 gives 20240315, so comparing two results compares calendar days and ignores the
  // time of day. The difference of two results is not a number of days.
  HDateTime t(value);
  return static_cast<long>(t.GetYear()) * 10000L + t.GetMonth() * 100L + t.GetDay();
}

// 64-bit FNV-1a of the text, as sixteen hexadecimal digits.
std::string ContentHash(const std::string& text) {
  // The product wraps at 64 bits, which unsigned arithmetic defines. Both constants are part of
  // the ids that ContentNoteId makes: changing either gives an entry another id than the one
  // stored for it earlier, and its duplicate is no longer found.
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  // Sixteen digits and the closing null. The leading zeros are kept, so the result has the same
  // length for every text.
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
  return buffer;
}

// Hands the record to the duplicates or the new records.
void Deliver(RecordPtr record, bool duplicate, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates) {
  (duplicate ? duplicates : newRecords).push_back(record.release());
}

// The most characters an OFX FITID has. The id column takes it with the
// ":INC" of a reinvestment's income.
constexpr size_t kFitIdMaxChars = 255;
// The four characters are those of ":INC". A longer suffix in MapReinvest or a narrower column has
// to be matched here, or the id of an income could be stored cut.
static_assert(kFitIdMaxChars + 4 <= static_cast<size_t>(kTransNoteIdChars));

// The trans_note_id column of the transaction schema (null without one).
const DBSchemaNode* NoteIdColumn() {
  // Each step allows for a missing database, schema manager or schema and ends in null, which
  // StoredNoteIdKey answers by using the id unchanged.
  Database* db = Database::Instance();
  DBSchemaMgr* schemas = db ? db->GetSchemaMgr() : nullptr;
  const DBSchemaDef* schema = schemas ? schemas->get("trans_schema") : nullptr;
  return schema ? schema->node("trans_note_id") : nullptr;
}

// A note id as it reads back once stored: its stored form, as the literal
// encoder writes it, read by the database's own reader. The ids of the rows
// already stored are read by that reader too, so an id and its stored copy
// always agree, whatever characters it holds.
std::string StoredNoteIdKey(const std::string& noteId) {
  // Both sets of ids, m_askedFitIds and m_knownFitIds, are searched by this key and not by the raw
  // id. Without a column, or when no stored form can be made, the id serves as its own key.
  const DBSchemaNode* column = NoteIdColumn();
  std::string stored;
  if (!column || !DBSchemaDef::LimitedStoredText(*column, noteId, stored)) return noteId;
  return DBQuery::ConvertValue(stored.c_str(), column, false, false, false);
}

// True when the text reads whole as a decimal number: a sign, digits with
// one decimal point (and the thousands commas the number reader drops), an
// exponent. "nan", "inf" and words are no numbers.
bool ReadsAsNumber(const std::string& text) {
  // Reads from left to right and accepts only if the end is reached. "-1,250.50" and "3e-2" pass;
  // "1.2.3" stops at its second point and "12 shares" at the blank, so both fail.
  const std::string value = Trim(text);
  std::size_t at = 0;
  if (at < value.size() && (value[at] == '+' || value[at] == '-')) ++at;
  bool digits = false, point = false;
  for (; at < value.size(); ++at) {
    const char c = value[at];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c != ',') {
      break;
    }
  }
  // A lone sign, point or comma gets this far without a digit, and so does an empty text.
  if (!digits) return false;
  if (at < value.size() && (value[at] == 'e' || value[at] == 'E')) {
    ++at;
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) ++at;
    const std::size_t first = at;
    while (at < value.size() && value[at] >= '0' && value[at] <= '9') ++at;
    // An exponent letter needs at least one digit after it: "5e" and "5e+" are refused.
    if (at == first) return false;
  }
  return at == value.size();
}

// Why the units and price of an entry cannot make a trade; empty when they
// can. A price is never below 0; the units of a purchase are never below 0
// (a sale's may be: OFX gives a sale's units with a minus sign, and some
// brokers without).
std::string AmountProblem(HTag* holder, bool purchase) {
  // An element that is missing or empty is no problem here; whether a quantity is required is left
  // to QuantityProblem. The numbers are compared with 0 only after their text has passed
  // ReadsAsNumber. The result is a part of a sentence, made to stand as m_skipReason.
  const std::string units = OfxChildText(holder, {"UNITS"});
  const std::string price = OfxChildText(holder, {"UNITPRICE"});
  if (!units.empty() && !ReadsAsNumber(units)) return "its UNITS \"" + units + "\" is not a number";
  if (!price.empty() && !ReadsAsNumber(price)) return "its UNITPRICE \"" + price + "\" is not a number";
  if (!price.empty() && StrToDouble(price) < 0) return "its UNITPRICE " + price + " is below 0";
  if (purchase && !units.empty() && StrToDouble(units) < 0) return "its UNITS " + units + " are below 0 for a purchase";
  return std::string();
}

// Why the quantity the record was given cannot make a trade (none, or below
// 0); empty when it can.
std::string QuantityProblem(const DBData& record) {
  // Looks at the quantity the record holds, not at UNITS, because SetAmounts may have taken it
  // from the total. It therefore has to run after SetAmounts.
  const std::string quantity = record.GetField("trans_qty");
  if (StrToDouble(quantity) > 0) return std::string();
  return "its quantity is " + (quantity.empty() ? std::string("missing") : quantity) + ", not above 0";
}

// Why the amounts of a trade entry make no trade (AmountProblem, then
// QuantityProblem of what the record was given); empty when they make one.
std::string TradeAmountProblem(const DBData& record, HTag* holder, bool purchase) {
  // The statement's text is judged first, so that a UNITS that is no number is named as such and
  // not reported as a quantity of 0.
  std::string problem = AmountProblem(holder, purchase);
  return problem.empty() ? QuantityProblem(record) : problem;
}

// Why a date of the statement lies outside the program's calendar; empty
// when it does not (a date that does not read is left to the store).
std::string DateProblem(const char* element, const std::string& text, PackedTime parsed) {
  if (parsed == 0) return std::string();
  const int year = HDateTime(parsed).GetYear();
  // Both limits belong to the calendar: a date in the first or the last year is accepted.
  if (year >= FirstCalendarYear() && year <= LastCalendarYear()) return std::string();
  return std::string("its ") + element + " " + text + " lies outside the years " +
         std::to_string(FirstCalendarYear()) + " to " + std::to_string(LastCalendarYear());
}

// The notes of the option events.
const char* const kExerciseNote = "Unconfirmed - Use Exercise/Assign/Expire to Complete the Exercise Event";
const char* const kAssignNote = "Unconfirmed - Use Exercise/Assign/Expire to Complete the Assign Event";

}  // namespace

// ---------------------------------------------------------------------------
// Shared steps

bool HOfxResponse::LoadKnownFitIds(HTag* tranList) {
  // Fetches the stored ids of a whole statement with one question, so that TestDuplicate need not
  // ask for each entry. Both sets are emptied together: an id still marked as asked but no longer
  // known would pass for new.
  m_knownFitIds.clear();
  m_askedFitIds.clear();
  std::set<std::string> ids;
  std::vector<const HTag*> open;
  // The tree is walked with a list of open nodes instead of recursion, so a FITID is found at
  // whatever depth its INVTRAN lies.
  if (tranList) open.push_back(tranList);
  while (!open.empty()) {
    const HTag* node = open.back();
    open.pop_back();
    for (const auto& [name, children] : node->GetChildGroups()) {
      for (const HTag* child : children) {
        if (!child) continue;
        if (name == "FITID") {
          const std::string fitId = Trim(child->GetText());
          if (fitId.empty()) continue;
          ids.insert(fitId);
          // The walk does not know which kind of entry it is in, so each FITID also asks for the
          // id that MapReinvest would give to its income.
          ids.insert(fitId + ":INC");
        } else {
          open.push_back(child);
        }
      }
    }
  }
  return AskStoredFitIds(std::vector<std::string>(ids.begin(), ids.end()));
}

// Asks the database which of these ids the account already holds and adds them to m_knownFitIds.
// An id whose key was asked before, or that repeats within the list, is dropped; with none left
// there is no query and the answer is true. The query gets the raw ids, while the sets hold their
// stored form.
bool HOfxResponse::AskStoredFitIds(const std::vector<std::string>& noteIds) {
  std::vector<std::string> asked;
  for (const std::string& id : noteIds)
    if (m_askedFitIds.insert(StoredNoteIdKey(id)).second) asked.push_back(id);
  if (asked.empty()) return true;
  DBQueryResult rows;
  HTransDAO dao;
  // The server compares as the column does (letter case aside, among
  // others), so it may give more ids than were asked: each is kept as it
  // reads back, as the id of a stored trade, and only an equal id of the
  // statement is its duplicate.
  if (!dao.GetAccountNoteIds(m_acctId, asked, rows)) return false;
  for (const auto& row : rows)
    if (!row.empty() && !row[0].empty()) m_knownFitIds.insert(row[0]);
  return true;
}

// The type and position columns follow from the action, so an action is changed through here to
// keep the three in step. A caller that wants another type or position, as MapOtherTrade does for
// cash movements, has to set it afterwards.
void HOfxResponse::SetAction(DBData& record, int action) {
  record.SetField("trans_action", action);
  record.SetField("trans_type", TransTypeOfAction(action));
  record.SetField("trans_pos", TransPosOfAction(action));
}

// Keeps the day of the trade and settlement dates and replaces their time with the given full
// hour. It reads the columns back from the record, so it has to follow ReadInvTran, which fills
// them.
void HOfxResponse::FixTradeTime(DBData& record, int hour) {
  for (const char* column : {"trans_dttrade", "trans_dtsettle"}) {
    const std::string text = record.GetField(column);
    if (text.empty()) continue;
    HDateTime t(static_cast<PackedTime>(std::strtoull(text.c_str(), nullptr, 10)));
    // A packed 0 is a date that did not read; it is left alone, as there is no day to give an hour
    // to.
    if (t.GetValue() == 0) continue;
    t.Set(t.GetYear(), t.GetMonth(), t.GetDay(), hour, 0, 0);
    record.SetField(column, PackedText(t.GetValue()));
  }
}

// Looks up the security type by the record's sym_name, so callers run ResolveSecurity first.
// Though const, it calls KnowName before the lookup and sets m_skipReason on a miss, both through
// a const_cast. On false, type is left unchanged.
bool HOfxResponse::SymbolTypeOf(const DBData& record, int& type) const {
  const_cast<HOfxResponse*>(this)->KnowName(record.GetField("sym_name"));
  auto it = m_symbolTypeByName.find(record.GetField("sym_name"));
  if (it == m_symbolTypeByName.end()) {
    const_cast<HOfxResponse*>(this)->m_skipReason = "the type of its security is not known";
    return false;
  }
  type = it->second;
  return true;
}

// Tests and registers the id in one step: the first call for an unknown id gives false, the next
// one for the same id gives true. That also catches an id used twice within one statement, but it
// means a record may be tested only once.
bool HOfxResponse::TestDuplicate(const std::string& noteId) {
  const std::string key = StoredNoteIdKey(noteId);
  // Covers ids that were not among those asked in advance, such as the ones ContentNoteId makes
  // for entries without a FITID.
  if (!m_askedFitIds.count(key)) AskStoredFitIds({noteId});
  return !m_knownFitIds.insert(key).second;
}

// Makes an id from the content of an entry that has no FITID: account, kind, trade date, security,
// units and total, joined by bars. m_entryKind has to be set by then. The numbers go through
// NumberText, so "100" and "100.00" make the same id.
std::string HOfxResponse::ContentNoteId(HTag* holder, HTag* invTran) {
  std::string key = m_acctId;
  key += '|';
  key += m_entryKind;
  key += '|';
  key += PackedText(OfxDate(OfxChildText(invTran, {"DTTRADE"})));
  key += '|';
  key += Unescaped(OfxChildText(holder, {"SECID", "UNIQUEID"}));
  key += '|';
  key += NumberText(StrToDouble(OfxChildText(holder, {"UNITS"})));
  key += '|';
  key += NumberText(StrToDouble(OfxChildText(holder, {"TOTAL"})));
  // Counted under the key as it stands before the number is added. Two equal entries thus become
  // "...#1" and "...#2" and get different ids, so the second is not taken for a duplicate of the
  // first. Each call moves the count on.
  const int count = ++m_idlessCounts[key];
  key += '#';
  key += std::to_string(count);
  return "NOFITID-" + ContentHash(key);
}

// Fills the dates, the note id and the user's note without testing for a duplicate. The checks
// come before the first SetField, so a refused entry leaves the record unchanged.
bool HOfxResponse::ReadInvTranFields(HTag* holder, DBData& record) {
  HTag* invTran = holder ? holder->GetFirstChild("INVTRAN") : nullptr;
  if (!invTran) {
    m_skipReason = "it has no INVTRAN";
    return false;
  }
  const std::string trade = OfxChildText(invTran, {"DTTRADE"});
  std::string settle = OfxChildText(invTran, {"DTSETTLE"});
  const std::string fitId = OfxChildText(invTran, {"FITID"});
  // A longer id could only be stored cut, and a replay would not find it.
  if (StoredTextLength(StoredText(fitId)) > kFitIdMaxChars) {
    m_skipReason = "its FITID is longer than " + std::to_string(kFitIdMaxChars) + " characters";
    return false;
  }
  const std::string memo = Unescaped(OfxChildText(invTran, {"MEMO"}));
  std::string note = memo;
  // Memo and FITID are joined by a blank only when both exist: "Dividend" and "A17" give "Dividend
  // A17", and either one alone stands without a stray blank.
  if (!memo.empty() && !fitId.empty()) note += ' ';
  note += fitId;
  // An entry without a settlement date settles on its trade date.
  if (settle.empty() && !trade.empty()) settle = trade;
  const PackedTime tradeTime = OfxDate(trade);
  const std::string problem = DateProblem("DTTRADE", trade, tradeTime);
  if (!problem.empty()) {
    m_skipReason = problem;
    return false;
  }
  const std::string tradeDate = PackedText(tradeTime);
  record.SetField("trans_dttrade", tradeDate);
  // The journal date starts as the trade date. MapTransfer replaces it when the entry has a
  // purchase date.
  record.SetField("trans_dtjrnl", tradeDate);
  record.SetField("trans_dtsettle", PackedText(OfxDate(settle)));
  // ContentNoteId is called only when the FITID is missing, since each call moves the count of its
  // key.
  record.SetField("trans_note_id", fitId.empty() ? ContentNoteId(holder, invTran) : fitId);
  record.SetField("trans_note_user", note);
  return true;
}

// Reads the INVTRAN and tests its id. False means that the entry cannot be read; a duplicate still
// returns true, marked in the record and in the flag, so that the caller delivers it to the list
// of duplicates.
bool HOfxResponse::ReadInvTran(HTag* holder, DBData& record, bool& duplicate) {
  duplicate = false;
  if (!ReadInvTranFields(holder, record)) return false;
  if (TestDuplicate(record.GetField("trans_note_id"))) {
    record.SetField("trans_dup", "0");
    duplicate = true;
  }
  return true;
}

// Stores units, price, fees, commission and taxes without a sign; the total gets its sign from the
// action. It refuses nothing and returns true for whatever it reads, so callers use AmountProblem
// to judge the statement's text.
bool HOfxResponse::SetAmounts(DBData& record, HTag* holder, int action) {
  const std::string commission = OfxChildText(holder, {"COMMISSION"});
  const std::string fees = OfxChildText(holder, {"FEES"});
  const std::string taxes = OfxChildText(holder, {"TAXES"});
  const std::string units = OfxChildText(holder, {"UNITS"});
  const std::string price = OfxChildText(holder, {"UNITPRICE"});
  const std::string total = OfxChildText(holder, {"TOTAL"});
  const double q = std::fabs(StrToDouble(units));
  const double p = std::fabs(StrToDouble(price));
  double t = StrToDouble(total);
  ApplyActionSign(t, action, 1);
  record.SetField("trans_misc_fee", std::fabs(StrToDouble(fees)));
  record.SetField("trans_commission", std::fabs(StrToDouble(commission)));
  record.SetField("trans_fed_tax", std::fabs(StrToDouble(taxes)));
  // UNITS of "0" count as missing and go on to the next case.
  if (!units.empty() && q != 0) {
    record.SetField("trans_qty", q);
  } else if (p == 0 && t != 0) {
    // With neither units nor price, the amount stands as the quantity: a total of 250 gives a
    // quantity of 250. The sign is kept, so a negative total gives a negative quantity, which
    // QuantityProblem refuses and MapOtherTrade reads as an expense.
    record.SetField("trans_qty", t);
  } else {
    record.SetField("trans_qty", "0");
  }
  // The price as written, without a minus sign (the action carries the
  // direction, and a price column holds no sign).
  const std::string unsignedPrice = !price.empty() && price[0] == '-' ? price.substr(1) : price;
  // The price is stored as text and not as the parsed number, which keeps the digits the statement
  // gave.
  record.SetField("trans_unitprice", !price.empty() && p != 0 ? unsignedPrice : std::string("0"));
  record.SetField("trans_total", !total.empty() && t != 0 ? NumberText(t) : std::string("0"));
  return true;
}

// Finds the action from two things: the word of the entry and the OPTTYPE of its security, looked
// up by UNIQUEID. BUYTOOPEN on a PUT gives TransActionBuyPut. On success it has already set the
// action in the record; on false neither the record nor action has changed.
bool HOfxResponse::MapOptionAction(HTag* holder, DBData& record, const std::string& word, int& action) {
  HTag* secId = holder ? holder->GetFirstChild("SECID") : nullptr;
  if (!secId) return false;
  // The id is unescaped before the lookup, because the text of the element may still hold escaped
  // characters.
  auto it = m_secNodeById.find(Unescaped(OfxChildText(secId, {"UNIQUEID"})));
  if (it == m_secNodeById.end() || !it->second) return false;
  const std::string optType = OfxChildText(it->second, {"OPTTYPE"});
  int column;
  if (optType == "CALL") {
    column = 0;
  } else if (optType == "PUT") {
    column = 1;
  } else {
    return false;
  }
  struct OptionWord {
    const char* word;
    int call;
    int put;
    const char* note;
  };
  static const OptionWord kWords[] = {
      {"BUYTOOPEN", TransActionBuyCall, TransActionBuyPut, nullptr},
      {"BUYTOCLOSE", TransActionBuyCallToClose, TransActionBuyPutToClose, nullptr},
      {"SELLTOOPEN", TransActionSaleCallToOpen, TransActionSalePutToOpen, nullptr},
      {"SELLTOCLOSE", TransActionSaleCall, TransActionSalePut, nullptr},
      {"EXPIRE", TransActionCallExpireRemind, TransActionPutExpireRemind, "Unconfirmed"},
      {"ASSIGN", TransActionCallAssignRemind, TransActionPutAssignRemind, kAssignNote},
      {"EXERCISE", TransActionCallExerciseRemind, TransActionPutExerciseRemind, kExerciseNote},
  };
  // Words are compared exactly, letter case included; a word not in the table gives false.
  for (const OptionWord& entry : kWords) {
    if (word != entry.word) continue;
    action = column == 0 ? entry.call : entry.put;
    SetAction(record, action);
    // Replaces the memo and FITID that ReadInvTran put there, so it takes effect only if this runs
    // after ReadInvTran.
    if (entry.note) record.SetField("trans_note_user", entry.note);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Families

bool HOfxResponse::MapStockTrade(HTag* entry, bool buying, std::vector<DBData*>& newRecords,
                                 std::vector<DBData*>& duplicates) {
  // The trade word lies on the entry itself, while amounts, security and INVTRAN lie in this inner
  // element. The helpers below are therefore given inner and not entry.
  HTag* inner = entry->GetFirstChild(buying ? "INVBUY" : "INVSELL");
  if (!inner) {
    m_skipReason = std::string("it has no ") + (buying ? "INVBUY" : "INVSELL");
    return false;
  }
  const std::string word = OfxChildText(entry, {buying ? "BUYTYPE" : "SELLTYPE"});
  int action;
  int hour;
  // The hour matters only for broker 9. What opens a position (BUY, SELLSHORT) gets 9 and what
  // closes one (SELL, BUYTOCOVER) gets 15, so on the same day the opening trade carries the
  // earlier time.
  if (buying && word == "BUY") {
    action = TransActionBuy;
    hour = 9;
  } else if (buying && word == "BUYTOCOVER") {
    action = TransActionBuyToCover;
    hour = 15;
  } else if (!buying && word == "SELL") {
    action = TransActionSale;
    hour = 15;
  } else if (!buying && word == "SELLSHORT") {
    action = TransActionShortSale;
    hour = 9;
  } else {
    m_skipReason = std::string(buying ? "BUYTYPE" : "SELLTYPE") + " \"" + word + "\" is not known";
    return false;
  }
  // The record is owned here until Deliver releases it into one of the lists; an early return
  // frees it.
  auto record = std::make_unique<DBData>("trans_schema");
  record->SetField("acct_id", m_acctId);
  SetAction(*record, action);
  SetAmounts(*record, inner, action);
  // An empty text means no problem, so the reason itself serves as the test.
  m_skipReason = TradeAmountProblem(*record, inner, buying);
  if (!m_skipReason.empty()) return false;
  if (!ResolveSecurity(inner, *record)) return false;
  bool duplicate = false;
  // Comes after the other checks because it registers the id as known. An entry refused above
  // leaves no id behind that would turn a later one into a duplicate.
  if (!ReadInvTran(inner, *record, duplicate)) return false;
  if (m_brokerId == 9) FixTradeTime(*record, hour);
  Deliver(std::move(record), duplicate, newRecords, duplicates);
  return true;
}

// Serves three kinds. BUYOPT and SELLOPT keep their details in an inner element, whereas a
// CLOSUREOPT holds them itself and has its word in OPTACTION.
bool HOfxResponse::MapOptionTrade(HTag* entry, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates) {
  const std::string kind = entry->GetName();
  HTag* inner = entry;
  const char* wordName = "OPTACTION";
  if (kind == "BUYOPT") {
    inner = entry->GetFirstChild("INVBUY");
    wordName = "OPTBUYTYPE";
  } else if (kind == "SELLOPT") {
    inner = entry->GetFirstChild("INVSELL");
    wordName = "OPTSELLTYPE";
  }
  if (!inner) {
    m_skipReason = "it has no INVBUY or INVSELL";
    return false;
  }
  auto record = std::make_unique<DBData>("trans_schema");
  record->SetField("acct_id", m_acctId);
  if (!ResolveSecurity(inner, *record)) return false;
  bool duplicate = false;
  // Read before MapOptionAction, whose note for an expiry, assignment or exercise has to replace
  // the one written here.
  if (!ReadInvTran(inner, *record, duplicate)) return false;
  const std::string word = OfxChildText(entry, {wordName});
  int action = 0;
  // The word and the option are judged together: an unknown word, a security that is not in the
  // statement's list and an OPTTYPE other than CALL or PUT all end in this reason.
  if (word.empty() || !MapOptionAction(inner, *record, word, action)) {
    m_skipReason = std::string(wordName) + " \"" + word + "\" does not fit its option";
    return false;
  }
  SetAmounts(*record, inner, action);
  // A closure is a reminder the user completes with the option's event: its
  // units (either sign, or none) are not its trade's quantity.
  m_skipReason = kind == "CLOSUREOPT" ? AmountProblem(inner, false) : TradeAmountProblem(*record, inner, kind == "BUYOPT");
  if (!m_skipReason.empty()) return false;
  if (kind == "CLOSUREOPT") {
    // Overwrites what SetAmounts wrote, so it has to stay below that call. A closure carries no
    // amount; an expiry has no price either, while an assignment or exercise keeps the one it was
    // given.
    record->SetField("trans_total", "0");
    if (word == "EXPIRE") record->SetField("trans_unitprice", "0");
  } else if (m_brokerId == 9) {
    FixTradeTime(*record, kind == "BUYOPT" ? 9 : 15);
  }
  Deliver(std::move(record), duplicate, newRecords, duplicates);
  return true;
}

// Maps a security moved in or out of the account. For a special broker the price counts as 0, and
// an option moved out is read as exercised or expired; for other brokers a move out becomes a
// reminder to confirm.
bool HOfxResponse::MapTransfer(HTag* entry, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates) {
  const std::string direction = OfxChildText(entry, {"TFERACTION"});
  const std::string units = OfxChildText(entry, {"UNITS"});
  const std::string price = OfxChildText(entry, {"UNITPRICE"});
  // A transfer's units carry its direction's sign, or none.
  m_skipReason = AmountProblem(entry, false);
  if (!m_skipReason.empty()) return false;
  auto record = std::make_unique<DBData>("trans_schema");
  record->SetField("acct_id", m_acctId);
  if (!ResolveSecurity(entry, *record)) return false;
  const bool special = IsSpecialBroker();
  const double q = std::fabs(StrToDouble(units));
  const double p = special ? 0.0 : StrToDouble(price);
  record->SetField("trans_commission", "0");
  record->SetField("trans_unitprice", p);
  record->SetField("trans_qty", q);
  // The total is worked out, not read: UNITS of -100 at 12.5 give a quantity of 100 and a total of
  // 1250. For a special broker it is 0.
  record->SetField("trans_total", p * q);
  int type = 0;
  if (!SymbolTypeOf(*record, type)) return false;
  int action;
  if (direction == "IN") {
    action = TransActionJournalIn;
    record->SetField("trans_jrnl_in", 1);
  } else if (direction == "OUT") {
    if (!special) {
      action = TransActionJournalOutRemind;
    } else {
      const long trade = DayOf(OfxDate(OfxChildText(entry, {"INVTRAN", "DTTRADE"})));
      const long expiry = DayOf(HSymbolCache::Instance()->GetExpirationDate(record->GetField("sym_name")));
      // Days are compared without their time, and the expiry day itself is not before expiry: a
      // trade on 20240621 against an expiry of 20240621 is taken as expired, one on 20240620 as
      // exercised.
      const bool beforeExpiry = trade < expiry;
      if (type == SecurityTypeCall || type == SecurityTypeCallIndexOption) {
        action = beforeExpiry ? TransActionExerciseCall : TransActionExpireBuyCall;
      } else if (type == SecurityTypePut || type == SecurityTypePutIndexOption) {
        action = beforeExpiry ? TransActionExercisePut : TransActionExpireBuyPut;
      } else {
        action = TransActionJournalOut;
      }
    }
  } else {
    m_skipReason = "TFERACTION \"" + direction + "\" is not known";
    return false;
  }
  // Done before SetAction, so that the type and position columns follow the adjusted action and
  // not the first choice.
  action = AdjustActionForSecurityType(action, type);
  SetAction(*record, action);
  bool duplicate = false;
  if (!ReadInvTran(entry, *record, duplicate)) return false;
  // Stands after ReadInvTran, which would otherwise overwrite it with the memo and FITID.
  if (action == TransActionJournalOutRemind) record->SetField("trans_note_user", "Unconfirmed");
  const std::string purchased = OfxChildText(entry, {"DTPURCHASE"});
  // Has to follow ReadInvTran too, since that sets the journal date to the trade date.
  if (!purchased.empty()) record->SetField("trans_dtjrnl", PackedText(OfxDate(purchased)));
  Deliver(std::move(record), duplicate, newRecords, duplicates);
  return true;
}

// Books a JRNLSEC as a journal in; no direction is read from the entry. The price is 0 and the
// units stand as the total as well, so 50 units give a quantity of 50 and a total of 50.
bool HOfxResponse::MapJournal(HTag* entry, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates) {
  m_skipReason = AmountProblem(entry, false);
  if (!m_skipReason.empty()) return false;
  const double q = std::fabs(StrToDouble(OfxChildText(entry, {"UNITS"})));
  auto record = std::make_unique<DBData>("trans_schema");
  record->SetField("acct_id", m_acctId);
  record->SetField("trans_commission", "0");
  record->SetField("trans_unitprice", "0");
  record->SetField("trans_qty", q);
  record->SetField("trans_total", q);
  if (!ResolveSecurity(entry, *record)) return false;
  int type = 0;
  if (!SymbolTypeOf(*record, type)) return false;
  // The action depends on the security type, so ResolveSecurity and SymbolTypeOf have to succeed
  // first.
  SetAction(*record, AdjustActionForSecurityType(TransActionJournalIn, type));
  record->SetField("trans_jrnl_in", 1);
  bool duplicate = false;
  if (!ReadInvTran(entry, *record, duplicate)) return false;
  Deliver(std::move(record), duplicate, newRecords, duplicates);
  return true;
}

// Unlike MapStockTrade, the action comes from the type of the security and not from a word in the
// entry, so the security is resolved before the amounts are set.
bool HOfxResponse::MapOtherTrade(HTag* entry, bool buying, std::vector<DBData*>& newRecords,
                                 std::vector<DBData*>& duplicates) {
  HTag* inner = entry->GetFirstChild(buying ? "INVBUY" : "INVSELL");
  if (!inner) return false;
  auto record = std::make_unique<DBData>("trans_schema");
  record->SetField("acct_id", m_acctId);
  if (!ResolveSecurity(inner, *record)) return false;
  int type = 0;
  if (!SymbolTypeOf(*record, type)) return false;
  const int action = AdjustActionForSecurityType(buying ? TransActionBuy : TransActionSale, type);
  SetAction(*record, action);
  SetAmounts(*record, inner, action);
  m_skipReason = AmountProblem(inner, buying);
  if (!m_skipReason.empty()) return false;
  // Read back from the record to get the values as SetAmounts left them, with the quantity
  // possibly taken from the total.
  const double qty = StrToDouble(record->GetField("trans_qty"));
  const double price = StrToDouble(record->GetField("trans_unitprice"));
  const double total = StrToDouble(record->GetField("trans_total"));
  // Broker 13 sends cash movements as sales without units or price: the
  // amount read (which then stands as the quantity too) is an income when
  // positive and an expense when negative.
  if (!buying && m_brokerId == 13 && price == 0 && qty == total && total != 0) {
    // A total of 40 becomes an income of 40 that keeps its security. A total of -40 becomes an
    // expense stored as 40 and moved to "$CASH$".
    if (total > 0) {
      SetAction(*record, TransActionIncomeDiv);
    } else {
      SetAction(*record, TransActionInvExpense);
      record->SetField("trans_total", -total);
      record->SetField("sym_name", "$CASH$");
    }
    // SetAction has just filled these two from the action, so the zeros have to come after it. The
    // quantity, which only repeated the amount, is cleared as well.
    record->SetField("trans_pos", 0);
    record->SetField("trans_type", 0);
    record->SetField("trans_qty", "0");
  } else {
    const double fees = StrToDouble(record->GetField("trans_fed_tax")) +
                        StrToDouble(record->GetField("trans_misc_fee")) +
                        StrToDouble(record->GetField("trans_commission"));
    // The total of a real trade is calculated again from quantity, price and the sum of tax, fees
    // and commission; the TOTAL of the statement is not kept.
    record->SetField("trans_total", CalcTransAmount(action, qty, price, fees, 0.0, 1.0));
    // Tested only in this branch: a cash movement has no quantity and would be refused.
    m_skipReason = QuantityProblem(*record);
    if (!m_skipReason.empty()) return false;
  }
  bool duplicate = false;
  if (!ReadInvTran(inner, *record, duplicate)) return false;
  if (m_brokerId == 9) FixTradeTime(*record, buying ? 9 : 15);
  Deliver(std::move(record), duplicate, newRecords, duplicates);
  return true;
}

namespace {

// The income action of an "INCOMETYPE" word; -1 for any other word.
int IncomeActionOf(const std::string& word) {
  // The words are matched exactly. Callers take a result below 0 as an unknown word, both for a
  // plain income and for the income of a reinvestment.
  if (word == "CGLONG") return TransActionIncomeCapGainLT;
  if (word == "CGSHORT") return TransActionIncomeCapGainST;
  if (word == "DIV") return TransActionIncomeDiv;
  if (word == "INTEREST") return TransActionIncomeInterest;
  if (word == "MISC") return TransActionIncomeMisc;
  return -1;
}

}  // namespace

// Books an income with its amount alone; quantity, price and commission are 0. The kind of income
// is settled first, since both the action and the sign of the total depend on it.
bool HOfxResponse::MapIncome(HTag* entry, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates) {
  const int action = IncomeActionOf(OfxChildText(entry, {"INCOMETYPE"}));
  if (action < 0) {
    m_skipReason = "INCOMETYPE \"" + OfxChildText(entry, {"INCOMETYPE"}) + "\" is not known";
    return false;
  }
  auto record = std::make_unique<DBData>("trans_schema");
  record->SetField("acct_id", m_acctId);
  SetAction(*record, action);
  double total = StrToDouble(OfxChildText(entry, {"TOTAL"}));
  ApplyActionSign(total, action, 1);
  record->SetField("trans_total", total);
  record->SetField("trans_commission", "0");
  record->SetField("trans_qty", "0");
  record->SetField("trans_unitprice", "0");
  if (!ResolveSecurity(entry, *record)) return false;
  bool duplicate = false;
  if (!ReadInvTran(entry, *record, duplicate)) return false;
  Deliver(std::move(record), duplicate, newRecords, duplicates);
  return true;
}

// One entry makes two records, a purchase and the income that paid for it, each with its own id
// and its own duplicate test.
bool HOfxResponse::MapReinvest(HTag* entry, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates) {
  // The purchase.
  auto purchase = std::make_unique<DBData>("trans_schema");
  purchase->SetField("acct_id", m_acctId);
  SetAction(*purchase, TransActionBuyReinvest);
  SetAmounts(*purchase, entry, TransActionBuyReinvest);
  m_skipReason = TradeAmountProblem(*purchase, entry, true);
  if (!m_skipReason.empty()) return false;
  if (!ResolveSecurity(entry, *purchase)) return false;
  bool duplicate = false;
  if (!ReadInvTran(entry, *purchase, duplicate)) return false;
  // Taken before Deliver, which leaves the pointer empty; the id of the income is built from it
  // below.
  const std::string purchaseId = purchase->GetField("trans_note_id");
  // From here on the purchase is delivered. A false further down concerns the income alone and
  // does not take the purchase back.
  Deliver(std::move(purchase), duplicate, newRecords, duplicates);

  // The income that paid for it: the purchase's amount as a positive income
  // of its kind, under the purchase's id with ":INC".
  const int action = IncomeActionOf(OfxChildText(entry, {"INCOMETYPE"}));
  if (action < 0) {
    m_skipReason = "the income of the reinvestment: INCOMETYPE \"" + OfxChildText(entry, {"INCOMETYPE"}) +
                   "\" is not known";
    return false;
  }
  auto income = std::make_unique<DBData>("trans_schema");
  income->SetField("acct_id", m_acctId);
  SetAction(*income, action);
  // The sign is turned because the total of a reinvestment is money spent: -35.20 in the statement
  // becomes an income of 35.20.
  income->SetField("trans_total", -StrToDouble(OfxChildText(entry, {"TOTAL"})));
  income->SetField("trans_commission", "0");
  income->SetField("trans_qty", "0");
  income->SetField("trans_unitprice", "0");
  if (!ResolveSecurity(entry, *income)) return false;
  // Not ReadInvTran: that would test the purchase's id a second time and find it known. Without a
  // FITID this call moves the content count once more, although its id is replaced below, so equal
  // reinvestments are numbered 1, 3 and so on.
  if (!ReadInvTranFields(entry, *income)) return false;
  const std::string incomeId = purchaseId + ":INC";
  income->SetField("trans_note_id", incomeId);
  // Tested on its own, so a purchase that is already stored can still bring a new income, and the
  // other way round.
  const bool incomeDuplicate = TestDuplicate(incomeId);
  if (incomeDuplicate) income->SetField("trans_dup", "0");
  Deliver(std::move(income), incomeDuplicate, newRecords, duplicates);
  return true;
}

// Books an amount without looking up a security: the record goes under "$CASH$" whatever SECID the
// entry has. The caller picks the action, which also decides the sign of the total.
bool HOfxResponse::MapCashEntry(HTag* entry, int action, std::vector<DBData*>& newRecords,
                                std::vector<DBData*>& duplicates) {
  auto record = std::make_unique<DBData>("trans_schema");
  record->SetField("acct_id", m_acctId);
  SetAction(*record, action);
  double total = StrToDouble(OfxChildText(entry, {"TOTAL"}));
  ApplyActionSign(total, action, 1);
  record->SetField("trans_total", total);
  record->SetField("trans_commission", "0");
  record->SetField("trans_qty", "0");
  record->SetField("trans_unitprice", "0");
  record->SetField("sym_name", "$CASH$");
  bool duplicate = false;
  if (!ReadInvTran(entry, *record, duplicate)) return false;
  Deliver(std::move(record), duplicate, newRecords, duplicates);
  return true;
}

// ---------------------------------------------------------------------------
// The statement

bool HOfxResponse::MapTransactions(HTag* tranList, std::vector<DBData*>& newRecords,
                                   std::vector<DBData*>& duplicates) {
  // A statement without a transaction list is no failure; there is just nothing to add.
  if (!tranList) return true;
  bool result = true;
  // Every entry of a family name in document order, the names in this order.
  // An entry left out is listed with its reason.
  auto each = [&](const char* name, auto&& map) {
    // ContentNoteId mixes this kind into its ids, so it has to be set before the first entry is
    // mapped. It is cleared once the family is done.
    m_entryKind = name;
    for (HTag* entry : ChildrenOf(tranList, name)) {
      // Emptied for each entry, so that one that fails without giving a reason is not listed with
      // the reason of an earlier one.
      m_skipReason.clear();
      if (!map(entry)) {
        // One entry left out makes the whole result false, but the loop goes on and the remaining
        // entries are still mapped.
        result = false;
        NoteSkipped(entry, name, m_skipReason.empty() ? "the entry could not be read" : m_skipReason);
      }
    }
    m_entryKind.clear();
  };
  auto options = [&](const char* name) {
    m_entryKind = name;
    for (HTag* entry : ChildrenOf(tranList, name)) {
      m_skipReason.clear();
      // An option entry is left out without failing its family.
      if (!MapOptionTrade(entry, newRecords, duplicates))
        NoteSkipped(entry, name, m_skipReason.empty() ? "the entry could not be read" : m_skipReason);
    }
    m_entryKind.clear();
  };
  each("BUYSTOCK", [&](HTag* e) { return MapStockTrade(e, true, newRecords, duplicates); });
  each("SELLSTOCK", [&](HTag* e) { return MapStockTrade(e, false, newRecords, duplicates); });
  // Fund trades take the same path as stock trades, with the same BUYTYPE and SELLTYPE words.
  each("BUYMF", [&](HTag* e) { return MapStockTrade(e, true, newRecords, duplicates); });
  each("SELLMF", [&](HTag* e) { return MapStockTrade(e, false, newRecords, duplicates); });
  options("BUYOPT");
  options("SELLOPT");
  options("CLOSUREOPT");
  each("TRANSFER", [&](HTag* e) { return MapTransfer(e, newRecords, duplicates); });
  each("JRNLSEC", [&](HTag* e) { return MapJournal(e, newRecords, duplicates); });
  each("BUYOTHER", [&](HTag* e) { return MapOtherTrade(e, true, newRecords, duplicates); });
  each("SELLOTHER", [&](HTag* e) { return MapOtherTrade(e, false, newRecords, duplicates); });
  each("INCOME", [&](HTag* e) { return MapIncome(e, newRecords, duplicates); });
  each("REINVEST", [&](HTag* e) { return MapReinvest(e, newRecords, duplicates); });
  each("RETOFCAP", [&](HTag* e) { return MapCashEntry(e, TransActionRetOfCapRemind, newRecords, duplicates); });
  each("INVEXPENSE", [&](HTag* e) { return MapCashEntry(e, TransActionInvExpense, newRecords, duplicates); });
  // Every other kind (BUYDEBT, SELLDEBT, INVBANKTRAN, ...) is not imported.
  NoteOtherKinds(tranList,
                 {"BUYSTOCK", "SELLSTOCK", "BUYMF", "SELLMF", "BUYOPT", "SELLOPT", "CLOSUREOPT", "TRANSFER", "JRNLSEC",
                  "BUYOTHER", "SELLOTHER", "INCOME", "REINVEST", "RETOFCAP", "INVEXPENSE", "SPLIT", "DTSTART", "DTEND",
                  "STATUS"},
                 "entries of this kind are not imported");
  // False does not mean that nothing was read: the lists hold what could be mapped, and the
  // records in them now belong to the caller.
  return result;
}

// Makes a corporate event of each SPLIT entry. There is no duplicate test here and no overall
// result; an entry left out is listed through NoteSkipped and the next one is taken.
void HOfxResponse::MapSplits(HTag* tranList, std::vector<DBData*>& events) {
  for (HTag* entry : ChildrenOf(tranList, "SPLIT")) {
    const double n = StrToDouble(OfxChildText(entry, {"NUMERATOR"}));
    const double d = StrToDouble(OfxChildText(entry, {"DENOMINATOR"}));
    auto event = std::make_unique<DBData>("corp_event_schema");
    // A numerator above the denominator is a split: 2 for 1 gives a difference of 1. With 1 for 10
    // it is -9, a reverse split. Rounding to six places keeps a tiny difference between the two
    // numbers from deciding the kind.
    event->SetField("event_type", RoundTo(n - d, 6) > 0 ? CorpEventTypeSplit : CorpEventTypeRevSplit);
    event->SetField("event_multiple", n);
    event->SetField("event_divisor", d);
    HTag* invTran = entry->GetFirstChild("INVTRAN");
    if (!invTran) {
      NoteSkipped(entry, "SPLIT", "it has no INVTRAN");
      // The event is still owned by its pointer here, so leaving the entry frees it.
      continue;
    }
    const std::string date = OfxChildText(invTran, {"DTTRADE"});
    const PackedTime eventDate = OfxDate(date);
    const std::string problem = DateProblem("DTTRADE", date, eventDate);
    if (!problem.empty()) {
      NoteSkipped(entry, "SPLIT", problem);
      continue;
    }
    event->SetField("event_date", PackedText(eventDate));
    // Cleared so that the reason listed below can only come from this ResolveSecurity call.
    m_skipReason.clear();
    if (!ResolveSecurity(entry, *event)) {
      NoteSkipped(entry, "SPLIT", m_skipReason.empty() ? "its security is not known" : m_skipReason);
      continue;
    }
    // Ownership passes to the list, and with it to the caller.
    events.push_back(event.release());
  }
}
