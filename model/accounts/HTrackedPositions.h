#pragma once
#include <map>
#include <string>
#include <utility>

#include "core/ImportIdMap.h"
#include "performance/HPerfRow.h"

class Database;
class DBQueryResult;
class HFieldRecord;
class HTag;
struct HReportCriteria;

// The accessor of position_table: the positions a user tracks with their risk
// and reward plan (entry price, stop-loss at entry, current stop, price goal,
// size; watched, open or closed). A position travels as an HPerfRow whose
// field i holds the table's i-th column. Made on the caller's stack; it keeps
// the database object only.
//
// Ids and account texts are checked to be whole numbers and symbols go through
// the database library's literal encoder before they enter a statement; an
// operation given a text that is not a number where one is needed runs
// nothing and returns false. Failures show no message and leave the caller's
// rows and results untouched.
class HPositionDAO {
 public:
  HPositionDAO();
  HPositionDAO(const HPositionDAO&) = delete;
  HPositionDAO& operator=(const HPositionDAO&) = delete;

  // Inserts the row as a new position; on success field 0 holds its new id.
  // The side and the state may be numbers or their display texts.
  bool InsertPosition(HPerfRow& row);
  // Rewrites every column of the position whose id is in field 0.
  bool ModifyPosition(HPerfRow& row);
  bool DeletePosition(const std::string& positionId);

  // Fill the row from the one position with that id, or the one position of
  // that transaction; false (row untouched) when the id is empty or not a
  // number, or when no position or several match. By position id: dates as
  // packed values, the side and the state as display texts, plain numbers.
  // By transaction id: dates and amounts as display texts too.
  bool GetPositionById(HPerfRow& row, const std::string& positionId);
  bool GetPositionByTrans(HPerfRow& row, const std::string& transId);

  // The positions in a state (0 watched, 1 open, 2 closed) for the
  // performance and risk screens: pos_id, pos_date, sym_name, pos_type,
  // pos_size, pos_entry_price, pos_price_goal, pos_entry_loss, sym_cur_price,
  // pos_curr_stop, acct_id, pos_ocm, trans_id and, unless the security filter
  // is one symbol (11), the contract size (1 when unset). Selected by the
  // criteria's account selector, date range (whole days) and security filter;
  // open positions also by their transaction, leaving duplicates out unless
  // they are shown. Ordered by date, then symbol.
  bool GetOpenPositions(DBQueryResult& result, const HReportCriteria& criteria, const int& state);

  // The sum over the account's open positions of entry price minus stop-loss
  // at entry (negated for a short position), once per position whatever its
  // size. Left untouched when the statement fails.
  bool GetOpenRisk(const std::string& accountId, double& risk);

  // Per account of the selector ("-1" every account of the current client,
  // "-2" its taxable, "-3" its non-taxable ones, else one account id): the most
  // money one position may risk (starting cash times risk per position
  // percent / 100) and the risk per position in percent. The map is emptied
  // and filled; untouched when the statement fails.
  bool GetMaxPositionRisk(std::map<int, std::pair<double, double>>& risks, const std::string& selector);

  // The current client's positions that are not closed, every column in the
  // table's order with the plain values of a table dump, ordered by date: the
  // rows a client backup writes under "position_table".
  bool SelectPositionsForBackup(DBQueryResult& result);

  // Inserts the "element" children of an imported position_table tag with
  // new position ids and their accounts and transactions renumbered through
  // the "accts_table" and "trans_table" maps; an element whose account, or
  // whose given transaction, is not in its map is skipped. Without both maps
  // nothing is imported (true). A failed insert rolls the caller's transaction
  // back and gives false. Records old position id to 0 under
  // "position_table".
  bool ImportFromTag(HTag* tag, ImportIdMap& idMaps);

  // Appends the 21 values of a risk/reward history row as one line to
  // "risk_reward_history.csv" in the data folder, after a header line when
  // the file is new. Values holding a comma, a double quote or a line end are
  // quoted. False when the file cannot be opened or written.
  bool ExportRiskRewardHistory(const HFieldRecord& row);

  // The data folder, created when missing.
  static std::string GetDataFolder();

 private:
  Database* m_db;
};

// The gain per unit of a position from two prices (current price minus entry
// price): first minus second for a long position (side 1), negated for every
// other side.
double PositionGainDelta(const double& first, const double& second, int side);

// The risk per unit of a position from two prices (entry price minus current
// stop): first minus second, negated for a short position (side 2) only.
double PositionPriceDelta(const double& first, const double& second, int side);
