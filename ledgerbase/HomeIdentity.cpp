#include "ledgerbase/HomeIdentity.h"

#include <random>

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
