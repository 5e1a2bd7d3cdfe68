#include "ledgerbase/Database.h"

#include "core/HeapReuse.h"

#include "ledgerbase/ServerOptions.h"
#include "ledgerbase/StatementThread.h"

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <chrono>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "core/FileUtil.h"
#include "core/WorkerThreads.h"
#include "ledgerbase/DBConnection.h"
#include "ledgerbase/DBCreator.h"
#include "ledgerbase/DBQuery.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/DBTableRegistry.h"
#include "ledgerbase/DatabaseIndexes.h"
#include "ledgerbase/DatabaseKeyWidth.h"
#include "ledgerbase/SqlLiteral.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"
#include "platform/TerminationWatch.h"

Database* Database::m_this = nullptr;
DBConnection* Database::m_pConn = nullptr;
bool Database::m_bServerRunning = false;
std::string Database::ms_strDBname;

// How long the server's end waits for other threads that use it (seconds).
extern "C" unsigned int my_thread_end_wait_time;

namespace {
std::recursive_mutex g_instanceMutex;
// The embedded server runs once per process: started by the first init and
// ended only by close_db, after which it cannot be started again.
bool g_serverStarted = false;
bool g_serverEnded = false;
// Committed data is flushed to disk unless a throw-away database asks otherwise.
bool g_durable = true;
// The home this process works on; held from the server start to the end.
platform::InstanceLock g_homeLock;

// Every thread that talks to the embedded server needs its thread state.
struct ThreadState {
  bool ready = false;
  ~ThreadState() {
    if (ready) mysql_thread_end();
  }
  void Ensure() {
    if (!ready) {
      mysql_thread_init();
      ready = true;
    }
  }
};
thread_local ThreadState t_threadState;
// Whether this thread holds the open transaction (kept beside the owner,
// which only the lock guards, for reads without it).
thread_local bool t_holdsTransaction = false;
}  // namespace

Database* Database::Instance() {
  std::lock_guard<std::recursive_mutex> guard(g_instanceMutex);
  if (!m_this) {
    m_this = new Database;
    RegisterSchemas(*m_this->m_schemaMgr);
    RegisterTables(*m_this->m_tableMgr);
  }
  return m_this;
}

void Database::Destruct() {
  std::lock_guard<std::recursive_mutex> guard(g_instanceMutex);
  delete m_this;
  m_this = nullptr;
}

Database::Database()
    : m_tableMgr(new DBTableMgr),
      m_schemaMgr(new DBSchemaMgr),
      m_connectionMgr(DBConnectionMgr::Instance()),
      m_lastHandle(0),
      m_lastError(0),
      m_transactionOpen(false),
      m_transactionDepth(0) {}

namespace {
// The result of a large read is freed beside the work that goes on with
// what was read from it: nothing waits for its memory to go back. One at a
// time; the server's end waits for the last one.
std::mutex g_letGoLock;
std::unique_ptr<SideWork> g_letGo;

void LetGoOfResult(MYSQL_RES* res, std::size_t rows) {
  constexpr std::size_t kAside = 10000;
  if (rows < kAside) {
    mysql_free_result(res);
    return;
  }
  std::lock_guard<std::mutex> lock(g_letGoLock);
  g_letGo.reset();
  g_letGo = std::make_unique<SideWork>([res] {
    mysql_thread_init();
    mysql_free_result(res);
    mysql_thread_end();
  });
}

void WaitForResultsLetGo() {
  std::lock_guard<std::mutex> lock(g_letGoLock);
  g_letGo.reset();
}
}  // namespace

Database::~Database() {
  delete m_tableMgr;
  m_tableMgr = nullptr;
  delete m_schemaMgr;
  m_schemaMgr = nullptr;
  for (auto& [id, query] : m_queries) delete query;
  m_queries.clear();
  DBConnectionMgr::Destruct();
  m_connectionMgr = nullptr;
  m_pConn = nullptr;
  m_bServerRunning = false;
}

namespace {
// The last lines the server wrote while it started, kept for the caller.
std::string ServerMessages(const std::string& logPath) {
  std::ifstream in(logPath);
  std::string line, errors, all;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    all += line + "\n";
    if (line.find("[ERROR]") != std::string::npos) errors += line + "\n";
  }
  return errors.empty() ? all : errors;
}

// The server's first start in a folder lays out its system space and keeps
// its first pages in memory for a while. A process ended before they reached
// the disk leaves a system space of zeros that no later start can open, and
// nothing in the folder can be read back. Such a folder is moved aside whole
// (to "data.unfinished", replacing an earlier one) so the next start begins
// afresh; anything that was written to the disk is kept there.
constexpr std::streamsize kSystemPageSize = 16384;

bool IsUnwrittenSystemSpace(const std::string& data) {
  std::ifstream in(data + "/ibdata1", std::ios::binary);
  if (!in) return false;
  std::vector<char> page(kSystemPageSize, 0);
  in.read(page.data(), kSystemPageSize);
  for (std::streamsize i = 0; i < in.gcount(); ++i)
    if (page[i] != 0) return false;
  return true;
}

// The server's page cache. A trader's 100,000 trades with their groups and
// indexes fit in 128 MB; with less, every read of them evicts pages it needs
// again and every large write syncs evicted pages one by one. A machine with
// little memory gives it an eighth of what it has (never under 16 MB).
constexpr long long kBufferPoolMegabytes = 128;
constexpr long long kSmallestBufferPoolMegabytes = 16;
// The redo log: a large import's changes fit in it between two checkpoints,
// so the server does not stop to write pages out in the middle of one.
constexpr long long kRedoLogMegabytes = 96;
// A throw-away database's (tests'): small histories, no flushing to disk.
constexpr long long kThrowAwayRedoLogMegabytes = 16;
// The shared tablespace grows by this much when full (the server's default
// of 64 MB made a new home's file 77 MB for 3 MB of rows).
constexpr long long kTablespaceStepMegabytes = 8;
constexpr long long kOtherKindKeyCacheBytes = 64 * 1024;

long long BufferPoolMegabytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return kBufferPoolMegabytes;
  const long long physicalMegabytes = static_cast<long long>(pages) * pageSize / (1024 * 1024);
  return std::clamp(physicalMegabytes / 8, kSmallestBufferPoolMegabytes, kBufferPoolMegabytes);
}

// A first start marks its folder until its new store is written out: a
// process ended in between (while the server lays out its files) may leave
// files that no later start can open, and nothing of the user's in them. A
// start that finds the mark moves the folder aside and begins afresh.
std::string FirstStartMark(const std::string& base) { return base + "/first-start.pending"; }
std::string g_firstStartMark;

bool SetFirstStartMark(const std::string& base) {
  const std::string mark = FirstStartMark(base);
  const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  const int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return synced;
}

bool MoveUnfinishedFolderAside(const std::string& data, std::string& error) {
  std::error_code ec;
  std::string aside = data + ".unfinished";
  std::filesystem::remove_all(aside, ec);
  std::filesystem::rename(data, aside, ec);
  if (!ec) std::filesystem::create_directories(data, ec);
  if (ec) {
    error = "The data folder " + data + " holds a database whose first start was cut short, and it cannot be moved aside: " +
            ec.message() + ".";
    return false;
  }
  return true;
}

// Runs f with the process's standard error going to a file (the embedded
// server writes its start-up messages there); the messages are returned.
template <typename F>
std::string CaptureStandardError(const std::string& logPath, F f) {
  std::fflush(stderr);
  int saved = ::dup(2);
  int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (saved >= 0 && fd >= 0) ::dup2(fd, 2);
  f();
  std::fflush(stderr);
  if (saved >= 0) {
    ::dup2(saved, 2);
    ::close(saved);
  }
  if (fd >= 0) ::close(fd);
  return ServerMessages(logPath);
}
}  // namespace

const platform::InstanceLock& Database::HomeLock() { return g_homeLock; }

void Database::SetDurable(bool durable) { g_durable = durable; }

std::vector<std::string> DatabaseServerOptions(const std::string& base) {
  std::string messages = "/usr/share/mysql";
  if (const char* env = std::getenv("QUILLMARK_MYSQL_MESSAGES"); env && *env) messages = env;

  std::vector<std::string> args = {
      platform::ExecutablePath(),
      "--no-defaults",
      "--basedir=" + base,
      "--datadir=" + base + "/data",
      "--lc-messages-dir=" + messages,
      "--tmpdir=" + base + "/tmp",
      "--skip-networking",
      "--skip-grant-tables",
      "--default-storage-engine=InnoDB",
      "--character-set-server=latin1",
      "--collation-server=latin1_swedish_ci",
      "--innodb-file-per-table=0",
      "--innodb-buffer-pool-size=" + std::to_string(BufferPoolMegabytes()) + "M",
      "--innodb-log-file-size=" + std::to_string(g_durable ? kRedoLogMegabytes : kThrowAwayRedoLogMegabytes) + "M",
      "--innodb-autoextend-increment=" + std::to_string(kTablespaceStepMegabytes),
      "--innodb-log-buffer-size=16M",
      // Every table is an InnoDB table: the cache of the older table kind's
      // index blocks (128 MB by default, cleared at every start) is kept
      // at its least.
      "--key-buffer-size=" + std::to_string(kOtherKindKeyCacheBytes),
      // The rows of one multi-row insert get consecutive generated keys.
      "--innodb-autoinc-lock-mode=1",
      "--tmp-table-size=64M",
      "--max-heap-table-size=64M",
      "--sort-buffer-size=32M",
      "--log-warnings=0",
  };
#if defined(__SANITIZE_THREAD__)
  // The thread sanitizer's build leaves no room for the address range the
  // buffer pool reserves to grow into by default (terabytes): it may not
  // grow there. Its statements take several times the stack the server
  // allows them by default (threads have 8 MB).
  args.push_back("--innodb-buffer-pool-size-max=" + std::to_string(BufferPoolMegabytes()) + "M");
  args.push_back("--thread-stack=4M");
#endif
  if (!g_durable) {
    // Throw-away databases (tests): no flushing to disk.
    args.push_back("--innodb-flush-log-at-trx-commit=0");
    args.push_back("--innodb-flush-method=nosync");
    args.push_back("--innodb-doublewrite=0");
  }
  return args;
}

bool Database::StartServer() {
  if (g_serverStarted) return true;
  KeepFreedHeapForReuse();
  if (g_serverEnded) {
    m_startError = "The database was closed and cannot be opened again in this run.";
    return false;
  }
  // Paths are absolute, so the server's recorded paths never depend on the
  // current folder.
  std::error_code ec;
  std::string home = std::filesystem::absolute(GetProgramFolder(), ec).lexically_normal().string();
  if (!home.empty() && home.size() > 1 && home.back() == '/') home.pop_back();
  std::filesystem::create_directories(home, ec);
  // One process per home, decided before the server touches its files.
  if (!g_homeLock.Acquire(home, m_startError)) return false;

  std::string base = home + "/mysql";
  std::string data = base + "/data";
  std::filesystem::create_directories(data, ec);
  if (ec) {
    m_startError = "The data folder " + data + " cannot be made: " + ec.message() + ".";
    return false;
  }
  if (::access(data.c_str(), W_OK | X_OK) != 0) {
    m_startError = "The data folder " + data + " cannot be written: " + std::strerror(errno) + ".";
    return false;
  }
  const bool cutShort = std::filesystem::exists(FirstStartMark(base), ec);
  if ((cutShort || IsUnwrittenSystemSpace(data)) && !MoveUnfinishedFolderAside(data, m_startError)) return false;
  // The server's temporary tables hold the user's data: they stay in the
  // home, in a folder of the owner's alone, emptied at each start (a killed
  // process leaves its files there).
  const std::string temporary = base + "/tmp";
  std::filesystem::remove_all(temporary, ec);
  std::filesystem::create_directories(temporary, ec);
  if (ec || ::chmod(temporary.c_str(), 0700) != 0) {
    m_startError = "The database's temporary folder " + temporary + " cannot be made.";
    return false;
  }
  // A first start lays out the system space; its pages are written out
  // before anything is built on them.
  m_freshStore = !std::filesystem::exists(data + "/ibdata1", ec);
  g_firstStartMark = FirstStartMark(base);
  if (m_freshStore && !SetFirstStartMark(base)) {
    m_startError = "The data folder " + data + " cannot be written: " + std::strerror(errno) + ".";
    return false;
  }
  std::vector<std::string> args = DatabaseServerOptions(base);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* groups[] = {"embedded", "server", "qm_db_libmysql_SERVER", nullptr};
  // Ordinary ends close the server: the end of main and the stop signals.
  // The signals are taken in hand before the server starts its threads, so
  // none of them receives one.
  static std::once_flag exitHook;
  std::call_once(exitHook, [] {
    std::atexit([] { Database::CloseAtExit(); });
    platform::WatchTermination([](int) { Database::CloseAtExit(); });
  });
  // The server sets the process's file mode mask for its own files; the
  // program's files keep the mask the program started with.
  mode_t mask = ::umask(022);
  ::umask(mask);
  int rc = 0;
  std::string log = CaptureStandardError(base + "/server-start.log", [&] {
    rc = mysql_server_init(static_cast<int>(args.size()), argv.data(), const_cast<char**>(groups));
  });
  ::umask(mask);
  if (rc != 0) {
    m_startError = "The database server could not start in " + data + ".";
    if (!log.empty()) m_startError += "\n" + log;
    return false;
  }
  g_serverStarted = true;
  return true;
}

void Database::CloseAtExit() {
  std::lock_guard<std::recursive_mutex> guard(g_instanceMutex);
  if (!g_serverStarted) return;
  // At the end of main this thread's state may be gone already (thread
  // locals end before exit handlers run): it is made again, and never ended.
  mysql_thread_init();
  // Threads still running end with the process; the server need not wait
  // for them.
  my_thread_end_wait_time = 0;
  if (!m_this) {
    // The database object went first (the program's ordinary exit): the
    // server still runs and must end before the library's own clean-up,
    // which frees what the server's threads are still using.
    EndServer();
    return;
  }
  // A thread inside a long transaction is given a few seconds; past that the
  // process ends without closing, and the next start recovers the data.
  for (int i = 0; i < 500; ++i) {
    if (m_this->m_lock.TryLock()) {
      m_this->close_db();
      m_this->m_lock.Unlock();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool Database::init(const char* database, const char* host, const char* user, const char* password,
                    int port, bool& created) {
  created = false;
  HLockGuard guard(m_lock);
  t_threadState.Ensure();
  bool wasStarted = g_serverStarted;
  if (!wasStarted) m_startError.clear();
  // Without our server no handle is made: the client library would start
  // one of its own with the default (system) data folder.
  if (!StartServer()) return false;
  m_pConn = m_connectionMgr->GetConnection();
  if (!m_pConn) return false;
  m_bServerRunning = true;
  m_pConn->SetOption(MYSQL_READ_DEFAULT_GROUP, "client");
  if (m_pConn->IsConnected()) return true;

  m_pConn = m_connectionMgr->Connect(host, database, user, password, static_cast<unsigned>(port), nullptr, 0);
  if (m_pConn) {
    // What a re-creation cut short left beside the database: the server has
    // already finished or undone its switch, so these are never the data.
    DropLeftovers();
    // A creation cut short (the process ended part-way) leaves a database
    // with no data in any table: it is made again whole.
    if (IsUnfinishedCreation()) {
      DBCreator creator;
      if (!creator.drop() || !creator.create()) {
        m_startError = "The database could not be created: " + LastServerText();
        return false;
      }
      created = true;
    }
    if (!ConvertFixedWidthKeys(*this)) {
      m_startError = "The database's symbol columns could not be converted: " + LastServerText();
      return false;
    }
    if (!AddLaterIndexes(*this)) {
      m_startError = "The database's indexes could not be brought up to date: " + LastServerText();
      return false;
    }
    return CheckTables() && MarkCommits();
  }

  // The named database is missing: connect to the server alone and create it.
  m_pConn = m_connectionMgr->GetConnection();
  if (!m_pConn) return false;
  m_bServerRunning = true;
  m_pConn->SetOption(MYSQL_READ_DEFAULT_GROUP, "client");
  if (!connect_db(m_pConn, nullptr, host, user, password, port)) {
    m_startError = "The database server does not answer.";
    return false;
  }
  DropLeftovers();
  if (m_freshStore && !WriteOutFreshStore()) {
    m_startError = "The new database could not be written to the disk: " + LastServerText();
    return false;
  }
  if (m_freshStore) {
    std::error_code ec;
    std::filesystem::remove(g_firstStartMark, ec);
  }
  if (!DBCreator().create()) {
    m_startError = "The database could not be created: " + LastServerText();
    return false;
  }
  created = true;
  return CheckTables() && MarkCommits();
}

bool Database::WriteOutFreshStore() {
  long long rows = 0;
  auto run = [this](const std::string& sql) {
    DBQuery query;
    int error = 0;
    bool ok = query.Execute(*m_pConn, sql, error);
    if (MYSQL_RES* res = query.TakeResult()) mysql_free_result(res);
    return ok;
  };
  const char* dirtyPages =
      "select variable_value from information_schema.global_status "
      "where variable_name = 'INNODB_BUFFER_POOL_PAGES_DIRTY'";
  // The server's checkpoint, asked for now: it writes every changed page
  // and syncs the files in this thread, in a few milliseconds.
  if (run("set global innodb_log_checkpoint_now = 1")) {
    m_checkValue.clear();
    if (CheckRows(dirtyPages, rows) && m_checkValue == "0") return true;
  }
  // A server without that checkpoint: every changed page goes to the disk
  // through its page cleaner, then the usual allowance of unwritten pages
  // comes back.
  m_checkValue.clear();
  if (!CheckRows("select @@global.innodb_max_dirty_pages_pct", rows) || m_checkValue.empty()) return false;
  std::string allowance = m_checkValue;
  if (allowance.find_first_not_of("0123456789.") != std::string::npos) return false;
  if (!run("set global innodb_max_dirty_pages_pct = 0")) return false;
  // The page cleaner writes at most the server's input/output allowance per
  // second; for these few hundred pages it is raised for the moment, so they
  // go in one round rather than over seconds.
  m_checkValue.clear();
  std::string capacity = "200", capacityMax = "2000";
  if (CheckRows("select @@global.innodb_io_capacity", rows) && !m_checkValue.empty()) capacity = m_checkValue;
  m_checkValue.clear();
  if (CheckRows("select @@global.innodb_io_capacity_max", rows) && !m_checkValue.empty()) capacityMax = m_checkValue;
  const bool raised = capacity.find_first_not_of("0123456789") == std::string::npos &&
                      capacityMax.find_first_not_of("0123456789") == std::string::npos &&
                      run("set global innodb_io_capacity_max = 100000") && run("set global innodb_io_capacity = 100000");
  bool clean = false;
  for (int i = 0; i < 1000 && !clean; ++i) {
    m_checkValue.clear();
    if (!CheckRows(dirtyPages, rows)) break;
    clean = m_checkValue == "0";
    if (!clean) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run("set global innodb_max_dirty_pages_pct = " + allowance);
  if (raised) {
    run("set global innodb_io_capacity = " + capacity);
    run("set global innodb_io_capacity_max = " + capacityMax);
  }
  return clean;
}

namespace {
// Whether the connection's kept text tells the last failure. The connection
// keeps the text of the last statement the server refused; a failure that
// never reached the server (an allocation failure on the way, a COMMIT's
// among them) leaves the text of an earlier one, which says nothing of it.
bool TellsLastError(const DBConnection* connection, int lastError) {
  return connection && !connection->GetErrorText().empty() && connection->GetErrorNumber() == lastError;
}
}  // namespace

std::string Database::LastServerText() const {
  if (TellsLastError(m_pConn, m_lastError)) return m_pConn->GetErrorText();
  return "error " + std::to_string(m_lastError);
}



bool Database::CheckRows(const std::string& sql, long long& rows) {
  // Runs outside the handle numbering: the start-up checks leave no trace
  // in what callers see.
  rows = -1;
  if (!m_pConn) return false;
  DBQuery query;
  int error = 0;
  if (!query.Execute(*m_pConn, sql, error)) {
    if (error != 0) m_lastError = error;
    return false;
  }
  MYSQL_RES* res = query.TakeResult();
  if (!res) return false;
  rows = static_cast<long long>(mysql_num_rows(res));
  MYSQL_ROW row = mysql_fetch_row(res);
  if (row && mysql_num_fields(res) == 1 && row[0]) m_checkValue = row[0];
  mysql_free_result(res);
  return true;
}

bool Database::IsUnfinishedCreation() {
  long long rows = 0;
  std::set<std::string> present;
  {
    DBQuery query;
    int error = 0;
    if (!query.Execute(*m_pConn, "show tables", error)) return false;
    MYSQL_RES* res = query.TakeResult();
    if (!res) return false;
    while (MYSQL_ROW row = mysql_fetch_row(res))
      if (row[0]) present.insert(row[0]);
    mysql_free_result(res);
  }
  bool complete = true;
  for (const std::string& name : DBCreator::CreationOrder())
    if (!present.count(name)) complete = false;
  // Seed rows land in one transaction as the last step of a creation.
  if (complete) {
    m_checkValue.clear();
    if (!CheckRows("select count(*) from pref_table", rows)) return false;
    if (m_checkValue != "0") return false;
  }
  // Every table there is empty: nothing can be lost by making it again.
  for (const std::string& name : present) {
    std::string quoted;
    for (char c : name) quoted += (c == '`') ? std::string("``") : std::string(1, c);
    if (!CheckRows("select 1 from `" + quoted + "` limit 1", rows)) return false;
    if (rows != 0) return false;
  }
  return true;
}

bool Database::CheckTables() {
  for (const std::string& name : DBCreator::CreationOrder()) {
    long long rows = 0;
    if (!CheckRows("select * from " + name + " limit 1", rows)) {
      m_startError = "The table " + name + " of the database cannot be read: " + LastServerText();
      return false;
    }
  }
  return true;
}

bool Database::connect_db(DBConnection*& connection, const char* database, const char* host,
                          const char* user, const char* password, int port) {
  if (connection && connection->IsConnected()) return true;
  connection = m_connectionMgr->Connect(host, database, user, password, static_cast<unsigned>(port), nullptr, 0);
  return connection != nullptr;
}

void Database::disconnect_db(DBConnection*& connection) {
  HLockGuard guard(m_lock);
  if (connection == m_pConn) m_pConn = nullptr;
  m_connectionMgr->Close(connection);
}

bool Database::close_db() {
  HLockGuard guard(m_lock);
  if (m_bServerRunning) {
    if (m_pConn) m_connectionMgr->Close(m_pConn);
    m_pConn = nullptr;
    for (auto& [id, query] : m_queries) delete query;
    m_queries.clear();
    m_rollbackOwed = false;
    EndServer();
    m_bServerRunning = false;
  }
  return true;
}

void Database::EndServer() {
  if (!g_serverStarted) return;
  WaitForResultsLetGo();
  statementthread::Stop();
  mysql_server_end();
  g_serverStarted = false;
  g_serverEnded = true;
  g_homeLock.Release();
}

namespace {
std::string QuotedName(const std::string& name) {
  std::string quoted = "`";
  for (char c : name) quoted += (c == '`') ? std::string("``") : std::string(1, c);
  return quoted + "`";
}
}  // namespace

bool Database::DropLeftovers() {
  // Outside the handle numbering, as the start-up checks are.
  if (!m_pConn) return false;
  bool ok = true;
  for (const char* name : {DBCreator::StagingName(), DBCreator::ReplacedName()}) {
    DBQuery query;
    int error = 0;
    if (!query.Execute(*m_pConn, std::string("drop database if exists ") + name, error)) {
      if (error != 0) m_lastError = error;
      ok = false;
    }
  }
  return ok;
}

bool Database::ReCreateDB() { return ReCreateDB(nullptr); }

bool Database::ReCreateDB(const std::function<bool()>& fill) {
  HLockGuard guard(m_lock);
  if (!m_pConn || !m_pConn->IsConnected()) return false;
  const std::string live = DBCreator::DatabaseName();
  const std::string staging = DBCreator::StagingName();
  const std::string replaced = DBCreator::ReplacedName();
  // Without a database there is nothing to replace.
  if (!Execute("use " + live)) return false;
  std::set<std::string> oldTables;
  if (!GetTables(oldTables) || !DropLeftovers()) return false;

  // Puts the live database back as the current one and removes the new
  // tables; the error of the step that failed stays the last error.
  auto abandon = [&] {
    DBErrors error = m_lastError;
    Execute("use " + live);
    DropLeftovers();
    m_lastError = error;
    return false;
  };
  // The new database, complete, under the staging name. Until the switch the
  // live database is untouched: a process ending here leaves it as it was,
  // and the next start drops the staging database.
  if (!DBCreator(staging).create()) return abandon();
  // A fill that throws (an allocation failure) fails as one that returns
  // false: the live database stays.
  bool filled = true;
  if (fill) {
    try {
      filled = fill();
    } catch (...) {
      filled = false;
    }
  }
  if (!filled) return abandon();
  if (!Execute("use " + live)) return abandon();
  // Triggers and views cannot move to another database; the program makes
  // none, and a new database has none, so they go first.
  DBQueryResult triggers, views;
  if (!Select("select trigger_name from information_schema.triggers where trigger_schema = '" + live + "'",
              triggers, false, false, false) ||
      !Select("select table_name from information_schema.views where table_schema = '" + live + "'", views,
              false, false, false))
    return abandon();
  for (const HRow& row : triggers)
    if (row.empty() || !Execute("drop trigger " + live + "." + QuotedName(row[0]))) return abandon();
  for (const HRow& row : views) {
    if (row.empty() || !Execute("drop view " + live + "." + QuotedName(row[0]))) return abandon();
    oldTables.erase(row[0]);
  }
  if (!Execute("create database " + replaced + " character set latin1")) return abandon();

  // One statement moves every old table aside and every new one in. The
  // server logs a multi-table rename before it runs it and, after a crash,
  // finishes or reverses it whole at its next start.
  std::string rename;
  for (const std::string& name : oldTables)
    rename += (rename.empty() ? "" : ", ") + live + "." + QuotedName(name) + " to " + replaced + "." +
              QuotedName(name);
  for (const std::string& name : DBCreator::CreationOrder())
    rename += (rename.empty() ? "" : ", ") + staging + "." + QuotedName(name) + " to " + live + "." +
              QuotedName(name);
  DBCreator::ReportStep("switch");
  if (!Execute("rename table " + rename)) return abandon();
  DBCreator::ReportStep("switched");

  // The old tables and the empty staging database go; a process that ends
  // before this leaves them to the next start.
  DropLeftovers();
  return EndTransaction(1);
}

namespace {
// The savepoint that marks the start of a nested level (2 for the first
// level inside the outermost transaction).
std::string LevelSavepoint(int depth) { return "qm_level_" + std::to_string(depth); }

// Whether a statement may change stored data: anything but a read, a
// session setting and the statements that shape the transaction itself.
bool MayChangeData(const std::string& sql) {
  std::size_t start = 0;
  while (start < sql.size() && std::isspace(static_cast<unsigned char>(sql[start]))) ++start;
  std::size_t end = start;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  std::string word = sql.substr(start, end - start);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const char* const kKeepsData[] = {"select", "show", "set", "begin", "savepoint", "release",
                                           "rollback", "commit"};
  for (const char* keeps : kKeepsData)
    if (word == keeps) return false;
  return true;
}

// Where each commit's mark is kept: a database of its own beside the
// program's data, so that the data's tables, dumps and checks never meet it.
const char* const kCommitMarks = "qm_marks.commit_mark";
}  // namespace

bool Database::Query(int& id, const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount) {
  HLockGuard guard(m_lock);
  id = -1;
  if (!m_pConn || sql.size() < 5) return false;
  t_threadState.Ensure();
  if (m_rollbackOwed && !SettleOwedRollback()) return false;
  if (!m_transactionWrote && HoldsTransaction() && MayChangeData(sql)) m_transactionWrote = true;
  // Owned here until the handle map holds it: whatever throws on the way
  // (the statement, its result, the map) frees it.
  auto query = std::make_unique<DBQuery>();
  query->m_fmtDate = fmtDate;
  query->m_enumText = enumText;
  query->m_fmtAmount = fmtAmount;
  int error = 0;
  if (!query->Execute(*m_pConn, sql, error)) {
    if (error != 0) m_lastError = error;
    return false;
  }
  const int handle = m_lastHandle + 1;
  m_queries.emplace(handle, query.get());
  query.release();
  m_lastHandle = handle;
  id = handle;
  return true;
}

bool Database::SettleOwedRollback() {
  // A transaction whose end never reached the server is still open there:
  // it is rolled back before any other statement, which would otherwise
  // join it (and a BEGIN commit it).
  DBQuery rollback;
  int error = 0;
  if (!rollback.Execute(*m_pConn, "ROLLBACK", error)) {
    if (error != 0) m_lastError = error;
    return false;
  }
  m_rollbackOwed = false;
  return true;
}

// The schema column of each field of a result (null where the field is no
// stored column), in field order; the field names go to names. A field is
// found by the table and column the server reports it was read from, whatever
// alias, join or derived table the statement reached it through, so every
// stored column reads back by one rule. Only where the server names no table
// of origin is the field's own table name resolved through the statement's
// from-list.
std::vector<const DBSchemaNode*> Database::ResultColumns(DBQuery* query, MYSQL_RES* res,
                                                         std::vector<std::string>& names) {
  const unsigned int fieldCount = mysql_num_fields(res);
  names.clear();
  mysql_field_seek(res, 0);
  std::vector<const DBSchemaNode*> columns(fieldCount, nullptr);
  std::string lastTable;
  const DBSchemaDef* schema = nullptr;
  bool first = true;
  for (unsigned int i = 0; i < fieldCount; ++i) {
    MYSQL_FIELD* field = mysql_fetch_field(res);
    if (!field) break;
    names.push_back(field->name ? field->name : "");
    const bool hasOrigin = field->org_table && field->org_table_length > 0;
    std::string table;
    std::string column = field->name ? field->name : "";
    if (hasOrigin) {
      table = field->org_table;
      if (field->org_name && field->org_name_length > 0) column = field->org_name;
    } else if (field->table && *field->table) {
      table = query->ResolveTable(field->table);
    }
    if (first || table != lastTable) {
      first = false;
      lastTable = table;
      schema = nullptr;
      if (!table.empty()) {
        DBTableBase* t = m_tableMgr->get(table);
        if (t) schema = t->getSchema();
      }
    }
    if (schema) columns[i] = schema->node(column);
  }
  return columns;
}

bool Database::GetQueryResult(int id, DBQueryResult& result) {
  HLockGuard guard(m_lock);
  auto it = m_queries.find(id);
  if (it == m_queries.end()) return false;
  DBQuery* query = it->second;
  if (!query->HasResult()) return false;
  t_threadState.Ensure();
  MYSQL_RES* res = query->TakeResult();
  unsigned long long rows = mysql_num_rows(res);
  unsigned int fieldCount = mysql_num_fields(res);
  result.reserve(static_cast<int>(rows));
  const std::vector<const DBSchemaNode*> columns = ResultColumns(query, res, query->m_fields);

  MYSQL_ROW row;
  while ((row = mysql_fetch_row(res)) != nullptr) {
    std::vector<std::string> values;
    values.reserve(fieldCount);
    for (unsigned int i = 0; i < fieldCount; ++i)
      values.push_back(DBQuery::ConvertValue(row[i], columns[i], query->m_fmtDate, query->m_enumText,
                                             query->m_fmtAmount));
    result.addData(std::move(values));
  }
  result.addFields(query->m_fields);
  mysql_free_result(res);
  return true;
}

st_mysql_res* Database::SelectForRows(const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount,
                                     std::vector<const DBSchemaNode*>& columns) {
  int id = -1;
  if (!Query(id, sql, fmtDate, enumText, fmtAmount)) return nullptr;
  auto it = m_queries.find(id);
  if (it == m_queries.end() || !it->second->HasResult()) {
    DeleteQuery(id);
    return nullptr;
  }
  t_threadState.Ensure();
  // The result is taken from the handle, which is then released: the
  // caller may run statements of its own while the rows are walked.
  DBQuery* query = it->second;
  MYSQL_RES* res = query->TakeResult();
  std::vector<std::string> names;
  columns = ResultColumns(query, res, names);
  DeleteQuery(id);
  return res;
}

bool Database::SelectEach(const std::string& sql, const std::function<void(const HRow&)>& onRow, bool fmtDate,
                          bool enumText, bool fmtAmount) {
  // One run, walked on this thread: onRow may run statements of its own.
  return SelectEachInParts(sql, 1, [&](std::size_t, const HRow& row) { onRow(row); }, fmtDate, enumText, fmtAmount);
}

bool Database::SelectEachInParts(const std::string& sql, std::size_t parts,
                                 const std::function<void(std::size_t, const HRow&)>& onRow, bool fmtDate,
                                 bool enumText, bool fmtAmount) {
  // Each run converts its own rows into a row of its own.
  std::vector<HRow> values(std::max<std::size_t>(1, parts));
  return WalkInParts(sql, fmtDate, enumText, fmtAmount, parts, nullptr,
                     [&](std::size_t part, const char* const* cells, const std::vector<const DBSchemaNode*>& columns) {
                       HRow& row = values[part];
                       if (row.size() != columns.size()) row.assign(columns.size(), std::string());
                       for (std::size_t i = 0; i < columns.size(); ++i)
                         row[i] = DBQuery::ConvertValue(cells[i], columns[i], fmtDate, enumText, fmtAmount);
                       onRow(part, row);
                     });
}

bool Database::SelectCellsInParts(const std::string& sql, std::size_t parts,
                                  const std::function<void(std::size_t part, std::size_t rows)>& onPart,
                                  const CellRow& onRow) {
  return WalkInParts(sql, false, false, false, parts, onPart, onRow);
}

bool Database::WalkInParts(const std::string& sql, bool fmtDate, bool enumText, bool fmtAmount, std::size_t parts,
                           const std::function<void(std::size_t part, std::size_t rows)>& onPart,
                           const CellRow& onRow) {
  HLockGuard guard(m_lock);
  std::vector<const DBSchemaNode*> columns;
  MYSQL_RES* res = SelectForRows(sql, fmtDate, enumText, fmtAmount, columns);
  if (!res) return false;
  // The rows are all held by the result: only their places are gathered
  // here, and each run walks its own.
  std::vector<MYSQL_ROW> rows;
  rows.reserve(static_cast<size_t>(mysql_num_rows(res)));
  while (MYSQL_ROW row = mysql_fetch_row(res)) rows.push_back(row);
  parts = std::max<std::size_t>(1, std::min(parts, rows.size()));
  try {
    RunOnWorkers(parts, WorkersFor(parts), [&](std::size_t, std::size_t part) {
      const std::size_t first = rows.size() * part / parts;
      const std::size_t end = rows.size() * (part + 1) / parts;
      if (onPart) onPart(part, end - first);
      for (std::size_t r = first; r < end; ++r) onRow(part, rows[r], columns);
    });
  } catch (...) {
    mysql_free_result(res);
    throw;
  }
  LetGoOfResult(res, rows.size());
  return true;
}

bool Database::GetQueryResultFields(int id, std::vector<std::string>& fields) {
  HLockGuard guard(m_lock);
  auto it = m_queries.find(id);
  if (it == m_queries.end()) return false;
  fields = it->second->m_fields;
  return true;
}

bool Database::DeleteQuery(int id) {
  HLockGuard guard(m_lock);
  if (id < 0) return false;
  auto it = m_queries.find(id);
  if (it == m_queries.end()) return false;
  delete it->second;
  m_queries.erase(it);
  return true;
}

bool Database::Select(const std::string& sql, DBQueryResult& result, bool fmtDate, bool enumText,
                      bool fmtAmount) {
  HLockGuard guard(m_lock);
  int id = -1;
  if (!Query(id, sql, fmtDate, enumText, fmtAmount)) return false;
  bool ok = GetQueryResult(id, result);
  DeleteQuery(id);
  return ok;
}

bool Database::Execute(const std::string& sql) {
  HLockGuard guard(m_lock);
  int id = -1;
  bool ok = Query(id, sql, true, true, true);
  if (ok) DeleteQuery(id);
  return ok;
}

bool Database::InsertAndGetId(const std::string& sql, unsigned long long& id) {
  HLockGuard guard(m_lock);
  id = 0;
  if (!Execute(sql)) return false;
  id = m_pConn && m_pConn->Handle() ? mysql_insert_id(m_pConn->Handle()) : 0;
  return true;
}

std::string Database::LastErrorText() const {
  if (TellsLastError(m_pConn, m_lastError)) return m_pConn->GetErrorText();
  if (m_lastError == CR_OUT_OF_MEMORY)
    return "there was not enough memory for the statement (error " + std::to_string(m_lastError) + ")";
  return "the database refused it (error " + std::to_string(m_lastError) + ")";
}

bool Database::LastErrorIsRowsOwn() const {
  switch (m_lastError) {
    case 1048:  // a column cannot be NULL
    case 1062:  // a duplicate key
    case 1216:  // a foreign key: no parent row
    case 1217:  // a foreign key: the row is referenced
    case 1263:  // NULL given to a NOT NULL column
    case 1264:  // a value out of range for its column
    case 1265:  // data cut for a column
    case 1292:  // an incorrect date or number value
    case 1300:  // an invalid character string
    case 1364:  // a column without a default was given no value
    case 1366:  // an incorrect value for a column
    case 1367:  // an illegal value found while parsing
    case 1406:  // data too long for a column
    case 1411:  // an incorrect value for a function's type
    case 1451:  // a foreign key: the row is referenced
    case 1452:  // a foreign key: no parent row
    case 1644:  // a trigger refused the row
    case 1690:  // a computed value out of range
    case 1918:  // an illegal value for a conversion
    case 4025:  // a CHECK constraint failed
      return true;
    default:
      return false;
  }
}

bool Database::LastErrorEndsTransaction() const { return m_lastError != 0 && !LastErrorIsRowsOwn(); }

bool Database::LastErrorIsOutOfMemory() const {
  // The client library's number (DBQuery gives it to an allocation failure
  // too), then the server's ER_OUTOFMEMORY and ER_OUT_OF_SORTMEMORY.
  return m_lastError == CR_OUT_OF_MEMORY || m_lastError == 1037 || m_lastError == 1038;
}

bool Database::HoldsTransaction() const {
  return m_transactionOpen && m_transactionOwner == std::this_thread::get_id();
}

bool Database::InTransaction() {
  HLockGuard guard(m_lock);
  return HoldsTransaction();
}

bool Database::ThreadHoldsTransaction() { return t_holdsTransaction; }

void Database::SetCommitStep(std::function<bool()> step) {
  HLockGuard guard(m_lock);
  m_commitStep = std::move(step);
}

bool Database::RunCommitStep() {
  if (!m_commitStep || m_inCommitStep || !HoldsTransaction() || m_transactionDoomed) return true;
  m_inCommitStep = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_inCommitStep};
  // A copy: the step may replace itself.
  const std::function<bool()> step = m_commitStep;
  try {
    return step();
  } catch (...) {
    return false;
  }
}

void Database::ReleaseTransaction() {
  t_holdsTransaction = false;
  m_transactionOpen = false;
  m_transactionDepth = 0;
  m_lock.Unlock();
}


bool Database::BeginTransaction() {
  m_lock.Lock();  // kept until this level ends
  if (HoldsTransaction()) {
    // Inside this thread's open transaction: the new level is a savepoint of
    // it, so its end takes back or keeps only its own statements and the
    // transaction (and the lock) stays with the outermost level.
    if (!Execute("SAVEPOINT " + LevelSavepoint(m_transactionDepth + 1))) {
      m_lock.Unlock();
      return false;
    }
    ++m_transactionDepth;
    return true;
  }
  m_transactionOpen = true;
  m_transactionDepth = 1;
  m_transactionDoomed = false;
  m_transactionWrote = false;
  m_transactionOwner = std::this_thread::get_id();
  t_holdsTransaction = true;
  if (!Execute("BEGIN")) {
    ReleaseTransaction();
    return false;
  }
  return true;
}

bool Database::EndTransaction(const long& mode) {
  if (mode != 1 && mode != 2) return false;
  HLockGuard guard(m_lock);
  if (HoldsTransaction() && m_transactionDepth > 1) {
    // A nested level: its savepoint is released, after a rollback to it when
    // the level failed. The transaction goes on.
    const std::string savepoint = LevelSavepoint(m_transactionDepth);
    bool ok = true;
    bool takenBack = true;
    if (mode == 2) ok = takenBack = Execute("ROLLBACK TO SAVEPOINT " + savepoint);
    if (!Execute("RELEASE SAVEPOINT " + savepoint)) {
      // A release that failed (perhaps before it reached the server) is no
      // kept level: what the level did is taken back, as its caller is told.
      if (ok) takenBack = Execute("ROLLBACK TO SAVEPOINT " + savepoint) && Execute("RELEASE SAVEPOINT " + savepoint);
      ok = false;
    }
    // Statements of a failed level that could not be taken back stay in the
    // transaction: it must not commit them, so its end rolls back whole.
    if (!takenBack) m_transactionDoomed = true;
    --m_transactionDepth;
    m_lock.Unlock();  // the hold this level's begin took
    return ok;
  }
  // What the change must land with runs first, inside it: refused, the
  // change is rolled back whole.
  const bool stepRefused = mode == 1 && !RunCommitStep();
  const bool doomed = mode == 1 && HoldsTransaction() && (m_transactionDoomed || stepRefused);
  bool ok = !doomed && (mode == 1 ? CommitOutermost() : Execute("ROLLBACK"));
  if (!ok && (doomed || mode == 2)) {
    // A ROLLBACK that failed, above all one that never reached the server
    // (an allocation failure on the way, the client library's own error),
    // leaves the transaction open there, and the next statement would join
    // it. It is rolled back now, before the failure is told, or, when that
    // fails too, before the next statement is sent: nothing of it lands
    // later.
    const DBErrors failure = m_lastError;
    if (!Execute("ROLLBACK")) m_rollbackOwed = true;
    m_lastError = failure;
  }
  const bool held = HoldsTransaction();
  if (held) m_transactionDoomed = false;
  if (held) m_transactionWrote = false;
  if (held) ReleaseTransaction();
  if (held && !m_atOutermostEnd.empty()) {
    std::vector<std::function<void(bool)>> calls;
    calls.swap(m_atOutermostEnd);
    for (const auto& call : calls) call(mode == 1 && ok);
  }
  return ok;
}

bool Database::CommitOutermost() {
  // A transaction that changed nothing (or outside one) commits without a
  // mark: whatever its COMMIT's fate, nothing was to be stored.
  const bool marked = HoldsTransaction() && m_transactionWrote && m_commitMarksReady;
  const long long mark = m_commitMark + 1;
  if (marked) {
    // Taken whether or not this commit lands: no later commit writes the
    // same number, so reading it back tells of this commit alone.
    m_commitMark = mark;
    if (!Execute("update " + std::string(kCommitMarks) + " set mark = " + std::to_string(mark) + " where id = 1")) {
      const DBErrors failure = m_lastError;
      if (!Execute("ROLLBACK")) m_rollbackOwed = true;
      m_lastError = failure;
      return false;
    }
  }
  if (Execute("COMMIT")) return true;
  // COMMIT failed: before it reached the server (the transaction is still
  // open there), or after, with its answer lost (it may have committed). The
  // rollback ends it in the first case and does nothing in the second; when
  // it cannot be sent now, it is sent before the next statement, the mark's
  // read below included, so that read never sees the transaction's own
  // uncommitted mark.
  const DBErrors failure = m_lastError;
  if (!Execute("ROLLBACK")) m_rollbackOwed = true;
  m_lastError = failure;
  if (!marked) return false;
  DBQueryResult result;
  if (!Select("select mark from " + std::string(kCommitMarks) + " where id = 1", result, false, false, false) ||
      result.size() != 1 || result[0].empty()) {
    // Not known whether it landed: told as the commit's failure.
    m_lastError = failure;
    return false;
  }
  if (result[0][0] != std::to_string(mark)) {
    m_lastError = failure;
    return false;
  }
  // It committed: only its answer was lost.
  m_lastError = 0;
  return true;
}

bool Database::MarkCommits() {
  if (PrepareCommitMarks()) return true;
  m_startError = "The database's record of its commits could not be prepared: " + LastServerText();
  return false;
}

bool Database::PrepareCommitMarks() {
  // Outside the handle numbering, as the other start-up steps.
  auto run = [this](const std::string& sql) {
    DBQuery query;
    int error = 0;
    if (!query.Execute(*m_pConn, sql, error)) {
      if (error != 0) m_lastError = error;
      return false;
    }
    return true;
  };
  const std::string marks = kCommitMarks;
  long long rows = 0;
  m_checkValue.clear();
  m_commitMarksReady =
      m_pConn && run("create database if not exists " + marks.substr(0, marks.find('.')) + " character set latin1") &&
      run("create table if not exists " + marks + " (id tinyint not null primary key, mark bigint not null) "
          "engine=InnoDB") &&
      run("insert ignore into " + marks + " (id, mark) values (1, 0)") &&
      CheckRows("select mark from " + marks + " where id = 1", rows) && rows == 1 && !m_checkValue.empty();
  if (m_commitMarksReady) m_commitMark = std::strtoll(m_checkValue.c_str(), nullptr, 10);
  return m_commitMarksReady;
}

void Database::AtOutermostEnd(std::function<void(bool committed)> call) {
  if (!call) return;
  {
    HLockGuard guard(m_lock);
    if (HoldsTransaction()) {
      m_atOutermostEnd.push_back(std::move(call));
      return;
    }
  }
  call(true);
}

bool Database::LockTable(const std::string& table, const long& mode) {
  std::string sql = "lock tables " + table;
  if (mode == 0) sql += " read;";
  else if (mode == 1) sql += " write;";
  return Execute(sql);
}

bool Database::UnLockTable() { return Execute("unlock tables;"); }

bool Database::LockTransactions(const std::string& table, const std::string& where, const long& mode) {
  if (!BeginTransaction()) return false;
  std::string sql = "select * from " + table + " where " + where;
  if (mode == 0) sql += " for update;";
  else if (mode == 1) sql += " Lock in share mode;";
  if (!Execute(sql)) {
    // Do not leave the transaction begun here open (and its lock held).
    EndTransaction(2);
    return false;
  }
  return true;
}

bool Database::UnLockTransactions() { return EndTransaction(1); }

bool Database::GetLastID(unsigned long& id) {
  HLockGuard guard(m_lock);
  id = (m_pConn && m_pConn->Handle()) ? static_cast<unsigned long>(mysql_insert_id(m_pConn->Handle())) : 0;
  return true;
}

bool Database::GetTables(std::set<std::string>& names) {
  HLockGuard guard(m_lock);
  int id = -1;
  if (!Query(id, "show tables", true, true, true)) return false;
  DBQueryResult result;
  GetQueryResult(id, result);
  DeleteQuery(id);
  for (const auto& row : result)
    if (!row.empty()) names.insert(row[0]);
  return true;
}
