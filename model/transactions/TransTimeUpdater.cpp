#include "model/transactions/TransTimeUpdater.h"

#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory_resource>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/transactions/HTransDAO.h"
#include "platform/ProgressJob.h"

namespace {

const std::string kEmpty;
const char kCaption[] = "Updating Transactions Time";

// The packed value with its lowest, reserved byte cleared.
PackedTime KeyOf(PackedTime value) {
  return static_cast<PackedTime>(static_cast<std::uint64_t>(value) & ~static_cast<std::uint64_t>(0xFF));
}

bool IsRealDate(const HDateTime& date) {
  return date.GetYear() > 0 && date.GetMonth() >= 1 && date.GetMonth() <= 12 && date.GetDay() >= 1 &&
         date.GetDay() <= HDateTime::DaysInMonth(date.GetMonth(), date.GetYear()) && date.GetHour() < 24 &&
         date.GetMinute() < 60 && date.GetSecond() < 60;
}

// One second later; 23:59:59 stays as it is, so the day never changes.
HDateTime NextSecond(const HDateTime& time) {
  int hour = time.GetHour(), minute = time.GetMinute(), second = time.GetSecond();
  if (hour == 23 && minute == 59 && second == 59) return time;
  if (++second == 60) {
    second = 0;
    if (++minute == 60) {
      minute = 0;
      ++hour;
    }
  }
  return HDateTime(time.GetYear(), time.GetMonth(), time.GetDay(), hour, minute, second);
}

// The trade times of one account and symbol: every time taken, and the
// times of each position (open or close) on their own. Each is searched
// where it is needed, so the pass stays linear in the rows however many
// other symbols share a time or a day.
// Their nodes come from the pass's own arena: a pass over a large list makes
// two for every record, and taking them from a few large blocks (all given
// back when the pass ends) spares the heap that many small pieces.
struct PairTimes {
  explicit PairTimes(std::pmr::memory_resource* arena) : all(arena), byPosition(arena) {}
  bool loaded = false;
  std::pmr::multiset<PackedTime> all;
  std::pmr::map<int, std::pmr::multiset<PackedTime>> byPosition;

  void Add(PackedTime time, int position) {
    all.insert(time);
    byPosition[position].insert(time);
  }
};

// The first packed value of the day after the one of `time` (the day is the
// upper half: year, month and day).
PackedTime NextDayStart(PackedTime time) {
  return static_cast<PackedTime>(((static_cast<std::uint64_t>(time) >> 32) + 1) << 32);
}

}  // namespace

// The pass itself, run on the worker thread.
class TransTimeUpdater::Worker {
 public:
  explicit Worker(TransTimeUpdater& updater) : m_updater(updater), m_posEnum(HEnum::GetEnum("TransPos")) {
    // The columns read for every record, found once.
    for (int i = 0; i < kReadCount; ++i) m_column[i] = GetTransColumnIndex(kRead[i]);
  }

  bool Run(const platform::ProgressReport& report) {
    report.SetStatusText(kCaption);
    CollectOwnIds();
    int i = 0;
    TransTimeUpdater& u = m_updater;
    auto step = [&]() {
      report.SetPercent(u.m_Count > 0 ? i * 100 / u.m_Count : 0);
      Process();
      ++i;
    };
    switch (u.m_Kind) {
      case 0:
        if (u.m_Rows)
          for (u.m_RowIt = u.m_Rows->begin(); u.m_RowIt != u.m_Rows->end(); ++u.m_RowIt) step();
        break;
      case 1:
        if (u.m_Tags)
          for (u.m_TagIt = u.m_Tags->begin(); u.m_TagIt != u.m_Tags->end(); ++u.m_TagIt) step();
        break;
      case 2:
        if (u.m_Records)
          for (u.m_RecordIt = u.m_Records->begin(); u.m_RecordIt != u.m_Records->end(); ++u.m_RecordIt) step();
        break;
      default:
        break;
    }
    report.SetPercent(100);
    return true;
  }

  // The reading step of the pass in steps: the ids the rows carry, then
  // what is stored for each account and symbol among them.
  void ReadStoredFor(std::vector<HRow>& rows) {
    CollectOwnIds();
    for (HRow& row : rows) {
      m_stepRow = &row;
      PairTimes& times = TimesOf(Read(kAccount), Read(kSymbol));
      if (!times.loaded) LoadStored(Read(kAccount), Read(kSymbol), times);
    }
    m_stepRow = nullptr;
  }

  // One row of the pass in steps.
  void ProcessRow(HRow& row) {
    m_stepRow = &row;
    Process();
    m_stepRow = nullptr;
  }

 private:
  // The ids of the stored transactions that the list itself carries, and
  // the symbols of each of its accounts.
  void CollectOwnIds() {
    TransTimeUpdater& u = m_updater;
    auto takeText = [&](const std::string& text) {
      // Most lists repeat one id text (new rows all say "NULL"): only a text
      // unlike the one before is trimmed and entered.
      if (!m_lastIdText.empty() && text == m_lastIdText) return;
      m_lastIdText = text;
      const std::string id = Trim(text);
      if (!id.empty()) m_ownIds.insert(id);
    };
    // Rows come grouped by account and symbol: only a pair unlike the one
    // before is entered.
    const std::string* lastAccount = nullptr;
    const std::string* lastSymbol = nullptr;
    auto takePair = [&](const std::string& account, const std::string& symbol) {
      if (lastAccount && *lastAccount == account && *lastSymbol == symbol) return;
      m_listSymbols[account].insert(symbol);
      lastAccount = &m_listSymbols.find(account)->first;
      lastSymbol = &*m_listSymbols[account].find(symbol);
    };
    auto take = [&]() {
      takeText(u.GetValue("trans_id"));
      takePair(u.GetValue(kRead[kAccount]), u.GetValue(kRead[kSymbol]));
    };
    // Rows are read at the columns found once.
    const int idColumn = GetTransColumnIndex("trans_id");
    auto cell = [](const HRow& row, int column) -> const std::string& {
      return column >= 0 && static_cast<std::size_t>(column) < row.size() ? row[column] : kEmpty;
    };
    auto takeRows = [&](const auto& rows) {
      for (const HRow& row : rows) {
        takeText(cell(row, idColumn));
        takePair(cell(row, m_column[kAccount]), cell(row, m_column[kSymbol]));
      }
    };
    if (u.m_StepRows) {
      takeRows(*u.m_StepRows);
      return;
    }
    if (u.m_Kind == 0 && u.m_Rows) takeRows(*u.m_Rows);
    if (u.m_Kind == 1 && u.m_Tags)
      for (u.m_TagIt = u.m_Tags->begin(); u.m_TagIt != u.m_Tags->end(); ++u.m_TagIt) take();
    if (u.m_Kind == 2 && u.m_Records)
      for (u.m_RecordIt = u.m_Records->begin(); u.m_RecordIt != u.m_Records->end(); ++u.m_RecordIt) take();
  }

  int PositionOf(const std::string& displayText) const {
    return m_posEnum ? m_posEnum->GetByFriendlyString(displayText) : std::atoi(displayText.c_str());
  }

  // The symbol names of an account's stored trades, by a key that two names
  // the server takes as equal share (letter case and trailing blanks
  // dropped). A name of other characters than those marks the account as
  // one whose every symbol is looked up.
  struct StoredNames {
    bool read = false;
    bool lookUpAll = false;
    std::set<std::string> keys;
  };

  // The key of a plain name; false for a name of characters beyond plain
  // letters, digits and signs, whose equals the key cannot tell.
  static bool NameKey(const std::string& name, std::string& key) {
    key.clear();
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] == ' ') --end;
    for (std::size_t i = 0; i < end; ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (c <= 0x20 || c >= 0x7F || c == '\'' || c == '"' || c == '&' || c == '\\') return false;
      key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
    }
    return true;
  }

  // True unless the account's stored trades surely carry no trade of the
  // symbol: then there is nothing to read. The names are read once an
  // account, only among the symbols the list holds for it (by the symbol
  // column's index), so the look costs what the list's symbols cost however
  // many trades the account holds.
  bool MayHaveStored(const std::string& account, const std::string& symbol) {
    const auto listed = m_listSymbols.find(account);
    if (listed == m_listSymbols.end() || !listed->second.count(symbol)) return true;
    StoredNames& names = m_storedNames[account];
    if (!names.read) {
      names.read = true;
      DBQueryResult rows;
      HTransDAO store;
      if (!store.GetAccountSymbolNames(account, std::vector<std::string>(listed->second.begin(), listed->second.end()),
                                       rows)) {
        names.lookUpAll = true;
      } else {
        std::string key;
        for (const HRow& row : rows) {
          if (row.empty() || !NameKey(row[0], key)) {
            names.lookUpAll = true;
            break;
          }
          names.keys.insert(key);
        }
      }
    }
    if (names.lookUpAll) return true;
    std::string key;
    return !NameKey(symbol, key) || names.keys.count(key) != 0;
  }

  void LoadStored(const std::string& account, const std::string& symbol, PairTimes& times) {
    times.loaded = true;
    // One look at the account's names spares a query for each of its
    // symbols that it never traded before (a new file's usual case).
    if (!MayHaveStored(account, symbol)) return;
    DBQueryResult rows;
    HTransDAO store;
    if (!store.GetAccountSymbolRows(account, symbol, rows)) return;
    for (const HRow& row : rows) {
      if (row.size() < 8) continue;
      if (m_ownIds.count(Trim(row[0]))) continue;  // counts at the record's time
      times.Add(KeyOf(StrToInt64(row[7])), PositionOf(row[2]));
    }
  }

  // The record's value of one of the columns read (as GetValue gives it).
  const std::string& Read(int which) const {
    TransTimeUpdater& u = m_updater;
    const int index = m_column[which];
    if (m_stepRow) return index >= 0 && static_cast<size_t>(index) < m_stepRow->size() ? (*m_stepRow)[index] : kEmpty;
    if (u.m_Kind != 0) return u.GetValue(kRead[which]);
    if (!u.m_Rows || index < 0 || static_cast<size_t>(index) >= u.m_RowIt->size()) return kEmpty;
    return (*u.m_RowIt)[index];
  }

  void Process() {
    TransTimeUpdater& u = m_updater;
    const std::string& account = Read(kAccount);
    const std::string& symbol = Read(kSymbol);
    PairTimes& times = TimesOf(account, symbol);
    // The pass in steps has read every pair of its rows before; it never
    // reads the database itself.
    if (!times.loaded) {
      if (m_stepRow) times.loaded = true;
      else LoadStored(account, symbol, times);
    }
    // The texts are read where they stand, before any of them changes.
    const std::string& tradeText = Read(kTrade);
    const std::string position = Trim(Read(kPosition));

    PackedTime d = KeyOf(ParseDateTime(tradeText));
    // A date that does not read keeps its text and takes no part.
    if (!IsRealDate(HDateTime(d))) return;
    const PackedTime oldTrade = d;
    const int positionNumber = std::atoi(position.c_str());

    // A time already taken in the account and symbol moves to one second
    // after the latest time of the same position from it on, that day.
    if (times.all.count(d) != 0 && std::to_string(positionNumber) == position) {
      PackedTime candidate = 0;
      auto same = times.byPosition.find(positionNumber);
      if (same != times.byPosition.end()) {
        auto it = same->second.lower_bound(NextDayStart(d));
        if (it != same->second.begin() && *std::prev(it) >= d) candidate = *std::prev(it);
      }
      if (candidate != 0) {
        // A settlement date equal to the old trade time moves with it; any
        // other (a real settlement date, or none) stays.
        const std::string& settleText = Read(kSettle);
        const bool settleMoves = !Trim(settleText).empty() && KeyOf(ParseDateTime(settleText)) == oldTrade;
        const HDateTime moved = NextSecond(HDateTime(candidate));
        std::string text;
        DateTimeToText(text, moved.GetValue());
        Write(kTrade, text);
        if (settleMoves) Write(kSettle, text);
        d = KeyOf(moved.GetValue());
      }
    }
    times.Add(d, positionNumber);
  }

  // The times of an account and symbol. Records often come grouped by the
  // pair: the pair of the record before is looked up again only when the
  // pair changes.
  PairTimes& TimesOf(const std::string& account, const std::string& symbol) {
    if (m_lastTimes && account == m_lastPair->first && symbol == m_lastPair->second) return *m_lastTimes;
    auto it = m_times.find(std::pair<const std::string&, const std::string&>(account, symbol));
    if (it == m_times.end()) it = m_times.try_emplace(std::make_pair(account, symbol), &m_arena).first;
    m_lastPair = &it->first;
    m_lastTimes = &it->second;
    return it->second;
  }

  // Sets the record's value of one of the columns read.
  void Write(int which, const std::string& value) {
    if (!m_stepRow) {
      m_updater.SetValue(kRead[which], value);
      return;
    }
    const int index = m_column[which];
    if (index < 0) return;
    if (static_cast<size_t>(index) >= m_stepRow->size()) m_stepRow->resize(index + 1);
    (*m_stepRow)[index] = value;
  }

  // The columns every record is read at.
  enum { kAccount, kTrade, kSettle, kSymbol, kPosition, kReadCount };
  static constexpr const char* kRead[kReadCount] = {"acct_id", "trans_dttrade", "trans_dtsettle", "sym_name",
                                                    "trans_pos"};
  int m_column[kReadCount] = {};
  const std::pair<std::string, std::string>* m_lastPair = nullptr;
  PairTimes* m_lastTimes = nullptr;
  HRow* m_stepRow = nullptr;  // the row of the pass in steps being handled

  TransTimeUpdater& m_updater;
  HEnum* m_posEnum;
  // Before the times, which it holds.
  std::pmr::monotonic_buffer_resource m_arena;
  // Looked up by a pair of references too, so that a row's texts are not
  // copied to find their pair.
  struct PairLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      const int first = a.first.compare(b.first);
      return first != 0 ? first < 0 : a.second < b.second;
    }
  };
  std::map<std::pair<std::string, std::string>, PairTimes, PairLess> m_times;
  std::map<std::string, StoredNames> m_storedNames;
  // The symbols of the list, by account.
  std::map<std::string, std::set<std::string>> m_listSymbols;
  std::set<std::string> m_ownIds;
  std::string m_lastIdText;
};

TransTimeUpdater::TransTimeUpdater() = default;
TransTimeUpdater::~TransTimeUpdater() = default;

void TransTimeUpdater::Run() {
  Worker worker(*this);
  platform::RunWithProgress(kCaption, [&](const platform::ProgressReport& report) { return worker.Run(report); });
}

void TransTimeUpdater::RunWith(const platform::ProgressReport& report) {
  Worker worker(*this);
  worker.Run(report);
}

void TransTimeUpdater::ReadStored(std::vector<std::vector<std::string>>& rows) {
  m_Kind = 0;
  m_StepRows = &rows;
  m_Steps = std::make_unique<Worker>(*this);
  m_Steps->ReadStoredFor(rows);
}

void TransTimeUpdater::MoveTimes(std::size_t first, std::size_t end) {
  if (!m_Steps || !m_StepRows) return;
  std::vector<HRow>& rows = *m_StepRows;
  for (std::size_t i = first; i < end && i < rows.size(); ++i) m_Steps->ProcessRow(rows[i]);
}

const std::string& TransTimeUpdater::GetValue(const std::string& column) const {
  switch (m_Kind) {
    case 0: {
      if (!m_Rows) return kEmpty;
      const int index = GetTransColumnIndex(column.c_str());
      if (index < 0 || static_cast<size_t>(index) >= m_RowIt->size()) return kEmpty;
      return (*m_RowIt)[index];
    }
    case 1:
      return m_Tags && *m_TagIt ? (*m_TagIt)->GetAttribute(column) : kEmpty;
    case 2:
      return m_Records && *m_RecordIt ? (*m_RecordIt)->GetField(column) : kEmpty;
    default:
      return kEmpty;
  }
}

void TransTimeUpdater::SetValue(const std::string& column, const std::string& value) {
  switch (m_Kind) {
    case 0: {
      if (!m_Rows) return;
      const int index = GetTransColumnIndex(column.c_str());
      if (index < 0) return;
      if (static_cast<size_t>(index) >= m_RowIt->size()) m_RowIt->resize(index + 1);
      (*m_RowIt)[index] = value;
      break;
    }
    case 1:
      if (m_Tags && *m_TagIt) (*m_TagIt)->SetAttribute(column, value);
      break;
    case 2:
      if (m_Records && *m_RecordIt) (*m_RecordIt)->SetField(column, value);
      break;
    default:
      break;
  }
}

int TransTimeUpdater::GetTransColumnIndex(const char* column) {
  Database* db = Database::Instance();
  if (!db || !db->GetSchemaMgr() || !column) return -1;
  const DBSchemaDef* schema = db->GetSchemaMgr()->get("trans_schema");
  if (!schema) return -1;
  return schema->getNodeNum(column);
}
