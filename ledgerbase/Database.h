#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/HCriticalSection.h"

class DBConnection;
class DBConnectionMgr;
class DBData;
class DBQuery;
class DBQueryResult;
class DBSchemaMgr;
struct DBSchemaNode;
class DBTableMgr;
class HTable;
class HTag;
namespace platform {
class InstanceLock;
}
struct st_mysql_res;
using HRow = std::vector<std::string>;

// The server's error number of the last refused statement.
typedef int DBErrors;

// The one object through which every deliverable reaches the data: the
// embedded server, the one shared connection, statements by handle,
// transactions, and the record, dump and load operations of the tables.
class Database {
 public:
  static Database* Instance();
  static void Destruct();

  bool init(const char* database, const char* host, const char* user, const char* password, int port,
            bool& created);
  bool connect_db(DBConnection*& connection, const char* database, const char* host, const char* user,
                  const char* password, int port);
  void disconnect_db(DBConnection*& connection);
  bool close_db();
  // Why the last init failed (the lock of the home, the server's own
  // messages, a table that cannot be read); empty when it did not.
  const std::string& GetStartError() const { return m_startError; }
  // Off for throw-away databases (tests): committed data is not flushed to
  // disk. Takes effect at the server start.
  static void SetDurable(bool durable);
  // Closes the server at an ordinary end of the process (exit, stop signals).
  static void CloseAtExit();
  static const platform::InstanceLock& HomeLock();
  // Replaces the database with a new one of the current schema and its seed
  // rows, all or nothing: the new tables are built (and, with fill, filled)
  // under another database name and then take the place of the old ones by
  // one RENAME TABLE, which the server completes or undoes as a whole even
  // when the process ends in the middle of it. A process that ends at any
  // point leaves the old database or the complete new one; a failure leaves
  // the old one. fill runs with the new database current, after its seeds,
  // on this thread, and gives false to keep the old database. False without
  // a database to replace.
  bool ReCreateDB();
  bool ReCreateDB(const std::function<bool()>& fill);

  bool Query(int& id, const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount);
  bool Query(int& id, const std::string& sql) { return Query(id, sql, true, true, true); }
  bool GetQueryResult(int id, DBQueryResult& result);
  bool GetQueryResultFields(int id, std::vector<std::string>& fields);
  bool DeleteQuery(int id);

  // Runs a select, appends its rows to result and releases the handle; false
  // when the statement fails or keeps no result.
  bool Select(const std::string& sql, DBQueryResult& result, bool fmtDate = true, bool enumText = true,
              bool fmtAmount = true);
  // Runs a select and hands its rows, converted as Select converts them, to
  // onRow one at a time and in order; only the row being handed over is held
  // as text, so a large result never is whole. onRow may run statements of
  // its own. False when the statement fails or keeps no result.
  bool SelectEach(const std::string& sql, const std::function<void(const HRow&)>& onRow, bool fmtDate = true,
                  bool enumText = true, bool fmtAmount = true);
  // Runs a select and converts its rows as Select converts them on several
  // threads: the result is cut into `parts` runs of rows that follow one
  // another (fewer when there are fewer rows), and each run's rows go to
  // onRow in order, with the run's number, on one thread. With more than
  // one run, runs are handed over at the same time on different threads, so
  // onRow must take that, and it must run no statement; one run is walked
  // on the calling thread. False when the statement fails or keeps no
  // result.
  bool SelectEachInParts(const std::string& sql, std::size_t parts,
                         const std::function<void(std::size_t part, const HRow&)>& onRow, bool fmtDate = true,
                         bool enumText = true, bool fmtAmount = true);
  // The same with each row's values as the server sent them (null for
  // NULL), unconverted, beside the schema column of each (null where the
  // value is no stored column), for readers that convert only what they
  // read (DBQuery::ConvertNumber and the like).
  // Before its rows, each run's number and its count of rows go to onPart.
  using CellRow = std::function<void(std::size_t part, const char* const* cells,
                                     const std::vector<const DBSchemaNode*>& columns)>;
  bool SelectCellsInParts(const std::string& sql, std::size_t parts,
                          const std::function<void(std::size_t part, std::size_t rows)>& onPart,
                          const CellRow& onRow);
  // Runs a statement that keeps no result and releases its handle.
  bool Execute(const std::string& sql);
  // Runs an insert and reads the key it generated, with no other thread's
  // statement in between.
  bool InsertAndGetId(const std::string& sql, unsigned long long& id);

  // A transaction belongs to the thread that began it: other threads' statements
  // wait until it is committed or rolled back. A begin inside the same
  // thread's open transaction opens a nested level, a savepoint of it: the
  // level's end with mode 2 takes back only the statements since its begin,
  // with mode 1 keeps them in the transaction; only the end of the outermost
  // level commits or rolls back. Every begin that succeeded is ended once.
  bool BeginTransaction();
  bool EndTransaction(const long& mode);
  // Runs call on this thread once the outermost level of this thread's open
  // transaction has ended (committed or rolled back; true when the commit
  // was reported done); at once, with true, when the thread holds none.
  void AtOutermostEnd(std::function<void(bool committed)> call);
  // True when the calling thread holds an open transaction.
  bool InTransaction();
  // The same without the lock: safe on any thread, also while another
  // thread holds a transaction.
  static bool ThreadHoldsTransaction();
  // The step that runs at the outermost commit of every transaction, on the
  // committing thread, before the commit is sent and with the transaction
  // still open (the work that a change must land with: the store's re-apply
  // of the corporate actions it queued). When it returns false, or throws,
  // the transaction is rolled back in place of the commit and the end
  // returns false. One step at a time; an empty one removes it.
  void SetCommitStep(std::function<bool()> step);
  bool LockTable(const std::string& table, const long& mode);
  bool UnLockTable();
  bool LockTransactions(const std::string& table, const std::string& where, const long& mode);
  bool UnLockTransactions();
  bool GetLastID(unsigned long& id);
  bool GetTables(std::set<std::string>& names);
  DBErrors GetErrorCode() const { return m_lastError; }
  void SetErrorCode(int code) { m_lastError = code; }
  // The server's message for the last failed statement ("error N" when it
  // gave none), for naming a refused row to the user.
  std::string LastErrorText() const;
  // True when the last failed statement was refused for what its row holds:
  // a value out of range, too long or of the wrong type, or a constraint
  // (a duplicate key, a missing reference, a NULL, a trigger's refusal).
  // Such a row is named and the rest of a store goes on.
  bool LastErrorIsRowsOwn() const;
  // True when the last failed statement failed for any other reason: the
  // server lost the transaction (connection, deadlock, lock wait) or could
  // not store anything (disk or table full, a storage-engine error, an
  // interrupted statement). The store it belongs to fails whole and is
  // rolled back; nothing more is stored in that transaction.
  bool LastErrorEndsTransaction() const;
  // True when the last failed statement failed for want of memory (the
  // client library's, an allocation failure on the way, or the server's).
  bool LastErrorIsOutOfMemory() const;

  DBSchemaMgr* GetSchemaMgr() const { return m_schemaMgr; }
  DBTableMgr* GetTableMgr() const { return m_tableMgr; }
  DBConnectionMgr* GetConnectionMgr() const { return m_connectionMgr; }
  // The lock under which statements run; held by a transaction's thread.
  HCriticalSection& GetLock() { return m_lock; }

  // Records, dump and load through the table objects.
  bool insert(const DBData& record, const std::string& table, bool replace);
  bool insert(HTag* tag, const std::string& table, bool replace);
  bool modify(const DBData& record, const std::string& table, const std::string& where);
  bool erase(const DBData& record, const std::string& table);
  bool clear(const std::vector<std::string>& tables);
  bool clear(int group);
  bool load(HTable& rows, const std::string& table);
  // Row by row: a row the table refuses goes to refused (its position, the
  // reason) and the others are stored; false only when the table is unknown
  // or the open transaction was lost on the way.
  bool load(HTable& rows, const std::string& table,
            const std::function<void(size_t row, const std::string& reason)>& refused);
  // A tree of tables, one table after the other; goOn (when given) is asked
  // before each table, and false stops the load there (false returned).
  bool load(HTag* tree, const std::function<bool()>& goOn = {});
  bool loadBrokerData(HTag* tree);
  bool getSchemaName(const std::string& table, std::string& schemaName);
  bool dump(std::ostream& out, DBQueryResult& result, const std::string& table);
  bool dump(std::ostream& out, const std::string& table);
  void dumpTable(std::ostream& out, const std::string& table);
  bool dumpTables(std::ostream& out, const std::vector<std::string>& tables);
  void dumpTables(std::ostream& out, int indent);
  void dump(std::ostream& out, int indent);

  static Database* m_this;
  static DBConnection* m_pConn;
  static bool m_bServerRunning;
  static std::string ms_strDBname;

 private:
  // Ends the embedded server for good: the statement thread first, then the
  // server, then the hold on the home.
  static void EndServer();
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool StartServer();
  bool IsUnfinishedCreation();
  // Writes every page of a store the server has just laid out to the disk.
  bool WriteOutFreshStore();
  bool CheckTables();
  bool CheckRows(const std::string& sql, long long& rows);
  std::string LastServerText() const;
  bool CreateDatabase();
  // Drops what a re-creation cut short left under the other names.
  bool DropLeftovers();
  bool HoldsTransaction() const;
  void ReleaseTransaction();
  // Sends the rollback a failed transaction end left owed; false (the last
  // error set) when it fails too. The caller holds the lock.
  bool SettleOwedRollback();
  // Runs the commit step (SetCommitStep) for the outermost end of the
  // calling thread's transaction; true when there is none or it let the
  // commit go on. The caller holds the lock.
  bool RunCommitStep();
  // The commit of the outermost level. A transaction that wrote marks its
  // commit with a number of its own, in the same transaction, just before
  // COMMIT: when COMMIT fails, the transaction is rolled back (a no-op when
  // it had committed) and the mark is read back. The commit landed exactly
  // when the mark did; true then, whatever the client library said about
  // COMMIT's answer. False (the last error kept) when it did not land, or
  // when the mark cannot be read (the failure told as it was).
  bool CommitOutermost();
  // Makes the table of the commit marks and reads the last mark (at the
  // start, outside any transaction).
  bool PrepareCommitMarks();
  // The same at a start, its failure the start's error.
  bool MarkCommits();
  std::vector<const DBSchemaNode*> ResultColumns(DBQuery* query, st_mysql_res* res, std::vector<std::string>& names);
  // Runs a select and takes its whole result, which the caller frees, with
  // the columns' descriptions; null when the statement fails or keeps no
  // result. The caller holds the lock.
  st_mysql_res* SelectForRows(const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount,
                              std::vector<const DBSchemaNode*>& columns);
  // Runs a select and hands its rows, as the server sent them, to onRow in
  // `parts` runs side by side (see SelectCellsInParts).
  bool WalkInParts(const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount, std::size_t parts,
                   const std::function<void(std::size_t part, std::size_t rows)>& onPart, const CellRow& onRow);

  DBTableMgr* m_tableMgr;
  DBSchemaMgr* m_schemaMgr;
  DBConnectionMgr* m_connectionMgr;
  std::map<int, DBQuery*> m_queries;
  int m_lastHandle;
  HCriticalSection m_lock;
  DBErrors m_lastError;
  // The calls waiting for the end of the open transaction (AtOutermostEnd).
  std::vector<std::function<void(bool)>> m_atOutermostEnd;
  // The commit step and whether it runs now (it never runs inside itself).
  std::function<bool()> m_commitStep;
  bool m_inCommitStep = false;
  // The thread holding the open transaction, if any (guarded by m_lock).
  bool m_transactionOpen;
  // Levels open in it: 1 for the outermost, one more for each nested begin.
  int m_transactionDepth;
  std::thread::id m_transactionOwner;
  // A nested level failed and its statements could not be taken back: the
  // open transaction rolls back at its end, whatever the end asks.
  bool m_transactionDoomed = false;
  // The end of a transaction failed and so did the rollback after it: the
  // transaction may still be open at the server, and is rolled back before
  // the next statement.
  bool m_rollbackOwed = false;
  // The open transaction has run a statement that may change data.
  bool m_transactionWrote = false;
  // The number of the last commit mark written (landed or not); each
  // transaction that writes one takes the next.
  long long m_commitMark = 0;
  bool m_commitMarksReady = false;
  std::string m_startError;
  std::string m_checkValue;
  // The server laid out its store in this start.
  bool m_freshStore = false;
};
