#include "ledgerbase/HomeIdentity.h"

#include <map>
#include <random>
#include <set>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"

namespace {

// The preference key that holds it, far above the program's own keys. Its
// name says what it is and its description is the identity: the schema
// takes 30 characters of a name and 100 of a description, and a row it
// would not take could not be dumped and loaded again (an upgrade, a safety
// copy).
const char* const kIdentityKey = "255";
const char* const kIdentityName = "home identity";
// The identities the home took, one to a key below its own, under a name
// of their own.
constexpr int kFirstTakenKey = 224;
constexpr int kLastTakenKey = 254;
const char* const kTakenName = "data identity";

std::string NewIdentity() {
  std::random_device device;
  std::string text;
  const char* const digits = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    const unsigned value = device();
    for (int shift = 0; shift < 32; shift += 8) text += digits[(value >> shift) & 0xF];
  }
  return text;
}

}  // namespace

bool ReadHomeIdentity(Database& db, std::string& identity) {
  identity.clear();
  DBQueryResult rows;
  if (!db.Select(std::string("select pref_name, pref_desc from pref_table where pref_id = ") + kIdentityKey, rows,
                 false, false, false))
    return false;
  if (rows.size() == 0 || rows[0].size() < 2) return true;
  const std::string description = Trim(rows[0][1]);
  if (Trim(rows[0][0]) == kIdentityName && IsHomeIdentity(description)) identity = description;
  return true;
}

bool MakeHomeIdentity(Database& db, std::string& identity) {
  if (!ReadHomeIdentity(db, identity)) return false;
  if (!identity.empty()) return true;
  const std::string made = NewIdentity();
  // Only hexadecimal digits go into the statement.
  if (!db.Execute(std::string("insert into pref_table (pref_id, pref_name, pref_desc) values (") + kIdentityKey +
                  ", '" + kIdentityName + "', '" + made + "')"))
    return false;
  identity = made;
  return true;
}

bool IsHomeIdentity(const std::string& identity) {
  if (identity.empty() || identity.size() > 64) return false;
  return identity.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool AdoptHomeIdentity(Database& db, const std::string& identity) {
  if (!IsHomeIdentity(identity)) return false;
  std::string current;
  if (!ReadHomeIdentity(db, current)) return false;
  if (current == identity) return true;
  // Only hexadecimal digits go into the statements.
  return db.Execute(std::string("delete from pref_table where pref_id = ") + kIdentityKey) &&
         db.Execute(std::string("insert into pref_table (pref_id, pref_name, pref_desc) values (") + kIdentityKey +
                    ", '" + kIdentityName + "', '" + identity + "')");
}

namespace {

// The identities taken, by key.
bool ReadTaken(Database& db, std::map<int, std::string>& taken) {
  taken.clear();
  DBQueryResult rows;
  if (!db.Select("select pref_id, pref_name, pref_desc from pref_table where pref_id BETWEEN " +
                     std::to_string(kFirstTakenKey) + " AND " + std::to_string(kLastTakenKey),
                 rows, false, false, false))
    return false;
  for (const HRow& row : rows) {
    if (row.size() < 3) continue;
    const std::string identity = Trim(row[2]);
    // A key of the range the program gave another meaning is passed over.
    if (Trim(row[1]) == kTakenName && IsHomeIdentity(identity)) taken[StrToInt(row[0])] = identity;
  }
  return true;
}

}  // namespace

bool ReadDataIdentities(Database& db, std::set<std::string>& identities) {
  identities.clear();
  std::string own;
  std::map<int, std::string> taken;
  if (!ReadHomeIdentity(db, own) || !ReadTaken(db, taken)) return false;
  if (!own.empty()) identities.insert(own);
  for (const auto& [key, identity] : taken) identities.insert(identity);
  return true;
}

bool ReadTakenIdentities(Database& db, std::string& text) {
  text.clear();
  std::map<int, std::string> taken;
  if (!ReadTaken(db, taken)) return false;
  for (const auto& [key, identity] : taken) text += (text.empty() ? "" : " ") + identity;
  return true;
}

bool TakeDataIdentity(Database& db, const std::string& identity) {
  if (!IsHomeIdentity(identity)) return false;
  std::string own;
  if (!ReadHomeIdentity(db, own)) return false;
  if (own.empty()) return AdoptHomeIdentity(db, identity);
  std::map<int, std::string> taken;
  if (!ReadTaken(db, taken)) return false;
  if (own == identity) return true;
  for (const auto& [key, known] : taken)
    if (known == identity) return true;
  // The first key free; when every one holds an identity, the lowest key's
  // gives way. A key the program gave another meaning is never taken.
  DBQueryResult used;
  if (!db.Select("select pref_id from pref_table where pref_id BETWEEN " + std::to_string(kFirstTakenKey) + " AND " +
                     std::to_string(kLastTakenKey),
                 used, false, false, false))
    return false;
  std::set<int> busy;
  for (const HRow& row : used)
    if (!row.empty()) busy.insert(StrToInt(row[0]));
  int key = 0;
  for (int candidate = kFirstTakenKey; candidate <= kLastTakenKey && key == 0; ++candidate)
    if (!busy.count(candidate)) key = candidate;
  if (key == 0) {
    if (taken.empty()) return false;
    key = taken.begin()->first;
    if (!db.Execute("delete from pref_table where pref_id = " + std::to_string(key))) return false;
  }
  // Only hexadecimal digits go into the statement.
  return db.Execute("insert into pref_table (pref_id, pref_name, pref_desc) values (" + std::to_string(key) + ", '" +
                    kTakenName + "', '" + identity + "')");
}

const char* TakenIdentityName() { return kTakenName; }
