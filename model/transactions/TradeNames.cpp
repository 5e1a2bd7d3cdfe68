/*
 * Turns trade ids into readable lines for messages to the user. NameTrades looks up the ids that
 * are whole numbers in one select, keeps the descriptions by id, then walks the caller's list
 * again, so order and repeated ids survive. TradeNamesText joins those lines and cuts the list to
 * a limit.
 */
#include "model/transactions/TradeNames.h"

#include <map>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/transactions/TransStoreSql.h"

bool NameTrades(const std::vector<std::string>& ids, bool withTime, std::vector<std::string>& names) {
  names.clear();
  std::vector<std::string> numbers;
  for (const std::string& id : ids) {
    std::string number;
    if (SqlWholeNumber(Trim(id), number)) numbers.push_back(number);
  }
  std::map<std::string, std::string> byId;
  // Stays true when no id is a whole number: nothing is queried, and that does not count as a
  // failed read.
  bool read = true;
  std::string list;
  if (!numbers.empty() && SqlNumberList(numbers, list)) {
    DBQueryResult rows;
    Database* db = Database::Instance();
    // The quantity is stored in millionths: 2500000 comes back as 2.5.
    read = db && db->Select("select trans_id, trans_action, round(trans_qty/1000000,6), sym_name, trans_dttrade "
                            "from trans_table where trans_id in (" + list + ")",
                            rows, false, false, false);
    const HEnum* actions = HEnum::GetEnum("TransAction");
    if (read)
      for (const HRow& row : rows) {
        if (row.size() < 5) continue;
        // Without the enum the action shows as its stored number.
        const std::string action = actions ? actions->GetFriendlyString(StrToInt(row[1])) : row[1];
        const PackedTime date = transsql::DateValue(row[4]);
        std::string when;
        if (withTime)
          DateTimeToText(when, date);
        else
          when = DateToText(date);
        byId[row[0]] = action + " " + FormatNumber(StrToDouble(row[2]), false, 6, true) + " " +
                       ReadStoredText(row[3]) + " on " + when;
      }
  }
  for (const std::string& id : ids) {
    std::string number;
    // An id with no row found, including each one after a failed read, falls back to the bare id.
    const auto found = SqlWholeNumber(Trim(id), number) ? byId.find(number) : byId.end();
    names.push_back("Trans. ID " + Trim(id) + (found == byId.end() ? std::string() : ": " + found->second));
  }
  return read;
}

std::string TradeNamesText(const std::vector<std::string>& ids, bool withTime, std::size_t shown) {
  std::vector<std::string> names;
  NameTrades(ids, withTime, names);
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < shown; ++i) {
    if (!text.empty()) text += "\n";
    text += names[i];
  }
  // With 12 names and a limit of 10, ten lines are followed by "and 2 more".
  if (names.size() > shown) text += "\nand " + std::to_string(names.size() - shown) + " more";
  return text;
}
