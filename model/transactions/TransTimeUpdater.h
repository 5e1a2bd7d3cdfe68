#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ledgerbase/DBQueryResult.h"

class DBData;
class HTag;
namespace platform {
class ProgressReport;
}

// Gives the trades of one account and symbol distinct, ordered trade times.
// It walks a caller's list of new or changed transaction records and moves
// the trade time of each record that collides with a stored transaction of
// its account and symbol, or with an earlier record of the list, to one
// second after the latest transaction of the same position (open or close)
// from that time on the same day. The records are changed in memory only;
// storing them is the caller's job.
//
// The records are one of three kinds, chosen by m_Kind: 0 the rows of a query
// result, each holding every trans_schema column in the schema's order; 1 tag
// records with the values as attributes named like the columns; 2 DBData
// records of trans_schema. The caller sets m_Kind, the one list pointer of
// that kind and m_Count, then calls Run. The lists are not owned.
//
// A moved record's settlement date is kept as it is, unless it equals the
// record's trade date-time before the move: then it moves with it (an empty
// settlement date stays empty). A record whose trade date does not read keeps
// its text and moves no other record. A stored transaction that is itself in
// the list (its trans_id given in the record) counts only at the record's
// time.
class TransTimeUpdater {
 public:
  TransTimeUpdater();
  virtual ~TransTimeUpdater();
  TransTimeUpdater(const TransTimeUpdater&) = delete;
  TransTimeUpdater& operator=(const TransTimeUpdater&) = delete;

  // Runs the pass on a worker thread under the progress window "Updating
  // Transactions Time" and returns when it is over.
  void Run();
  // Runs the pass on the calling thread, reporting through the report of the
  // job that calls it (a worker must not open a window of its own).
  void RunWith(const platform::ProgressReport& report);

  // The same pass in steps over rows that the caller holds (each holding
  // every trans_schema column in the schema's order), for a caller that
  // stores rows while later ones are still to be moved: ReadStored reads
  // what the database holds for every account and symbol of the rows (the
  // only step that reads it), then MoveTimes moves the times of the rows
  // [first, end), the calls going through the rows in order. MoveTimes
  // touches nothing but the rows and may run on another thread than
  // ReadStored, one call after another. The rows come out as Run leaves
  // them, whatever the order of the accounts and symbols among them.
  void ReadStored(std::vector<std::vector<std::string>>& rows);
  void MoveTimes(std::size_t first, std::size_t end);

  // The current record's value of a column; an empty text for an unknown
  // kind or column.
  const std::string& GetValue(const std::string& column) const;
  // Sets the current record's value of a column.
  void SetValue(const std::string& column, const std::string& value);

  // The column's position in the database's "trans_schema"; -1 when there is
  // no such schema or column.
  static int GetTransColumnIndex(const char* column);

  int m_Kind = 0;                                   // 0 rows, 1 tags, 2 records
  std::vector<DBData*>::iterator m_RecordIt{};      // current record (kind 2)
  std::vector<DBData*>* m_Records = nullptr;        // kind 2; not owned
  DBQueryResult::iterator m_RowIt{};                // current row (kind 0)
  DBQueryResult* m_Rows = nullptr;                  // kind 0; not owned
  std::vector<HTag*>* m_Tags = nullptr;             // kind 1; not owned
  std::vector<HTag*>::iterator m_TagIt{};           // current record (kind 1)
  int m_Count = 0;                                  // records in the list, for the percent

 private:
  class Worker;
  // The pass in steps, between ReadStored and the last MoveTimes.
  std::unique_ptr<Worker> m_Steps;
  std::vector<std::vector<std::string>>* m_StepRows = nullptr;
};
