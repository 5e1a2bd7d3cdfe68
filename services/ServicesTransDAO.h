#pragma once
#include <set>
#include <string>
#include <vector>

#include "model/transactions/HTransDAO.h"
#include "services/ServiceFields.h"

class DBData;
class DBQueryResult;

// The transaction store of the services library: the program's HTransDAO
// with the column-name table of trans_table, and the selects and the date update of the symbol recalculation, smart time and
// option expiry. Built on the stack by each job.
//
// Ids must be whole numbers: a list holding anything else, and an empty list,
// gives false before any statement is sent.
class ServicesTransDAO : public HTransDAO {
 public:
  ServicesTransDAO() = default;
  ~ServicesTransDAO() override = default;

  // The trans_table column of a TransColumn index; the empty text for any
  // other index. (Index 22, the duplicate flag, names "sym_dup", which is no
  // column: a field set under it is not written.)
  static std::string GetTransTableName(int index);

  // Id, trade date, symbol, action, quantity, price, commission, SEC fee, misc.
  // fee, federal tax, exercise/assignment and basis adjustments, exchange
  // rate, total and lock_id of every trade that is no N/A entry and no marked
  // duplicate, by symbol; dates as packed values, actions as numbers, amounts
  // as decimal texts. The result stays empty when the select fails.
  void GetAmountRows(DBQueryResult& result);

  // Id, trade date ("MM/DD/YYYY HH:MM:SS", local), symbol, action and
  // position (display texts) and account of the listed transactions, by
  // account, symbol and trade date.
  bool GetRowsByIds(DBQueryResult& result, const std::vector<std::string>& ids);

  // The 30 trans_table columns of the listed transactions whose symbol
  // expired before now, followed by sym_exp_date and sym_type; all values
  // unformatted. Expiry dates are stored in UTC and compared with the current
  // UTC time; a symbol without an expiry never counts as expired.
  bool GetExpiredOptionRows(const std::set<std::string>& ids, DBQueryResult& result);

  // Sets the trade and the settlement date of the row "trans_id" to its
  // "trans_dttrade" text and, when its "trans_note_user" is not empty, the
  // note. Runs under the library's lock.
  bool SetTradeTime(const DBData& row);
};

// The texts in set order separated by ", ", each through the literal
// encoder: a whole number as the number, any other text as a text literal;
// the empty text for an empty set.
std::string JoinWithCommas(const std::set<std::string>& texts);
