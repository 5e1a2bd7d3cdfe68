#include "model/transactions/TransEditGuard.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransStoreSql.h"

namespace {

std::mutex g_checkMutex;
std::shared_ptr<const TransEditGuard::Check> g_check;

std::shared_ptr<const TransEditGuard::Check> InstalledCheck() {
  std::lock_guard<std::mutex> guard(g_checkMutex);
  return g_check;
}

// Ids per statement of the stored-data answer.
constexpr size_t kIdsPerStatement = 1000;

// What the stored rows say of one transaction.
struct Links {
  bool locked = false;
  bool markToMarket = false;
  long long firstGroup = -1;  // grp_id of its first group
  int firstGroupType = -1;
  bool generatedByEvent = false;  // exercise, assignment or expiry
  bool coverEvent = false;        // covered call or put
  bool madeByAction = false;      // a lot a standing corporate action made
};

int CodeOf(const Links& links) {
  TransEditFacts facts;
  facts.locked = links.locked;
  facts.markToMarket = links.markToMarket;
  facts.fixedGroupType = links.firstGroupType;
  facts.generatedByEvent = links.generatedByEvent;
  facts.coverEvent = links.coverEvent;
  facts.madeByAction = links.madeByAction;
  return TransEditRestrictionCode(facts);
}

// The links of the trades named by the condition (" IN ( ... )" after each
// trade column) as rows: kind (1 group, 2 mark-to-market, 3 generated or
// covered by an event, 4 covered by an event, 5 made by a corporate action),
// trade id, group or event type,
// group lock, group or event id.
bool SelectLinks(const std::string& in, DBQueryResult& rows) {
  Database* db = Database::Instance();
  if (!db) return false;
  const std::string sql =
      "select 1, trans_id_open, grp_type, grp_locked, grp_id from grp_table where trans_id_open" + in +
      " union all select 1, trans_id_close, grp_type, grp_locked, grp_id from grp_table where trans_id_close" + in +
      " union all select 2, open_trans_id, 0, 0, 0 from m2m_trans_table where open_trans_id" + in +
      " union all select 2, close_trans_id, 0, 0, 0 from m2m_trans_table where close_trans_id" + in +
      " union all select 3, gen_trans_id, event_type, 0, event_id from event_table where event_type IN (2,3,4,5,6) "
      "and gen_trans_id" + in +
      " union all select 4, trans_id, event_type, 0, event_id from event_table where event_type IN (2,3) and trans_id" +
      in + " union all select 5, open_trans_id, 0, 0, event_id from ca_trans_table where open_trans_id" + in;
  return db->Select(sql, rows, false, false, false);
}

// Adds the rows of SelectLinks to the links of their trades; with addMissing
// a trade without an entry gets one, otherwise its rows are skipped.
void AddLinks(const DBQueryResult& rows, std::map<std::string, Links>& links, bool addMissing) {
  for (const HRow& row : rows) {
    if (row.size() < 5) continue;
    auto it = links.find(row[1]);
    if (it == links.end()) {
      if (!addMissing) continue;
      it = links.emplace(row[1], Links()).first;
    }
    Links& link = it->second;
    const int kind = StrToInt(row[0]);
    const int type = StrToInt(row[2]);
    if (kind == 1) {
      if (StrToInt(row[3]) != 0) link.locked = true;
      const long long group = std::strtoll(row[4].c_str(), nullptr, 10);
      if (link.firstGroup < 0 || group < link.firstGroup) {
        link.firstGroup = group;
        link.firstGroupType = type;
      }
    } else if (kind == 2) {
      link.markToMarket = true;
    } else if (kind == 3 && type >= 4) {
      link.generatedByEvent = true;
    } else if (kind == 3 || kind == 4) {
      link.coverEvent = true;
    } else if (kind == 5) {
      link.madeByAction = true;
    }
  }
}

// Reads the links of one list of checked ids (joined by commas) into links;
// false when they cannot be read.
bool ReadLinks(const std::string& list, std::map<std::string, Links>& links) {
  DBQueryResult rows;
  if (!SelectLinks(" IN ( " + list + " )", rows)) return false;
  AddLinks(rows, links, false);
  return true;
}

}  // namespace

void TransEditGuard::Install(Check check) {
  std::lock_guard<std::mutex> guard(g_checkMutex);
  g_check = check ? std::make_shared<const Check>(std::move(check)) : nullptr;
}

int TransEditGuard::GetRestriction(const std::string& transId) {
  if (auto check = InstalledCheck()) return (*check)(transId);
  std::map<std::string, int> codes;
  StoredRestrictions({transId}, codes);
  auto it = codes.find(transId);
  return it == codes.end() ? 0 : it->second;
}

void TransEditGuard::GetRestrictions(const std::vector<std::string>& transIds, std::map<std::string, int>& codes) {
  if (auto check = InstalledCheck()) {
    for (const std::string& id : transIds) codes[id] = (*check)(id);
    return;
  }
  StoredRestrictions(transIds, codes);
}

bool TransEditGuard::GetAccountRestrictions(const std::string& acctId, std::map<std::string, int>& codes) {
  std::string account;
  if (InstalledCheck() || !transsql::WholeNumber(acctId, account)) return false;
  DBQueryResult rows;
  if (!SelectLinks(" IN ( select trans_id from trans_table where acct_id = " + account + " )", rows)) return false;
  std::map<std::string, Links> links;
  AddLinks(rows, links, true);
  for (const auto& [id, link] : links)
    if (const int code = CodeOf(link)) codes[id] = code;
  return true;
}

void TransEditGuard::StoredRestrictions(const std::vector<std::string>& transIds,
                                        std::map<std::string, int>& codes) {
  // The ids as the server gives them back (plain decimal), each with the
  // texts it was asked by.
  std::map<std::string, std::set<std::string>> asked;
  for (const std::string& id : transIds) {
    codes[id] = 0;
    std::string number;
    if (!transsql::WholeNumber(id, number)) continue;
    // "007" comes back as "7".
    const long long value = std::strtoll(number.c_str(), nullptr, 10);
    if (value <= 0) continue;
    asked[std::to_string(value)].insert(id);
  }
  std::map<std::string, Links> links;
  // The ids whose links could not be read: a lock is not known to be off.
  std::set<std::string> unread;
  std::vector<std::string> inList;
  auto flush = [&]() {
    if (inList.empty()) return;
    std::string list;
    for (const std::string& number : inList) list += (list.empty() ? "" : ",") + number;
    if (!ReadLinks(list, links)) unread.insert(inList.begin(), inList.end());
    inList.clear();
  };
  for (const auto& entry : asked) {
    links.emplace(entry.first, Links());
    inList.push_back(entry.first);
    if (inList.size() == kIdsPerStatement) flush();
  }
  flush();
  for (const auto& [number, link] : links) {
    const int code = unread.count(number) ? kTransEditGroupsUnread : CodeOf(link);
    for (const std::string& id : asked[number]) codes[id] = code;
  }
}
