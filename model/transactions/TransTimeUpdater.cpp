#include "model/transactions/TransTimeUpdater.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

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
struct PairTimes {
  bool loaded = false;
  std::multiset<PackedTime> all;
  std::map<int, std::multiset<PackedTime>> byPosition;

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
  explicit Worker(TransTimeUpdater& updater) : m_updater(updater), m_posEnum(HEnum::GetEnum("TransPos")) {}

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

 private:
  // The ids of the stored transactions that the list itself carries.
  void CollectOwnIds() {
    TransTimeUpdater& u = m_updater;
    auto take = [&]() {
      const std::string id = Trim(u.GetValue("trans_id"));
      if (!id.empty()) m_ownIds.insert(id);
    };
    if (u.m_Kind == 0 && u.m_Rows)
      for (u.m_RowIt = u.m_Rows->begin(); u.m_RowIt != u.m_Rows->end(); ++u.m_RowIt) take();
    if (u.m_Kind == 1 && u.m_Tags)
      for (u.m_TagIt = u.m_Tags->begin(); u.m_TagIt != u.m_Tags->end(); ++u.m_TagIt) take();
    if (u.m_Kind == 2 && u.m_Records)
      for (u.m_RecordIt = u.m_Records->begin(); u.m_RecordIt != u.m_Records->end(); ++u.m_RecordIt) take();
  }

  int PositionOf(const std::string& displayText) const {
    return m_posEnum ? m_posEnum->GetByFriendlyString(displayText) : std::atoi(displayText.c_str());
  }

  void LoadStored(const std::string& account, const std::string& symbol, PairTimes& times) {
    times.loaded = true;
    DBQueryResult rows;
    HTransDAO store;
    if (!store.GetAccountSymbolRows(account, symbol, rows)) return;
    for (const HRow& row : rows) {
      if (row.size() < 8) continue;
      if (m_ownIds.count(Trim(row[0]))) continue;  // counts at the record's time
      times.Add(KeyOf(StrToInt64(row[7])), PositionOf(row[2]));
    }
  }

  void Process() {
    TransTimeUpdater& u = m_updater;
    const std::string account = u.GetValue("acct_id");
    const std::string tradeText = u.GetValue("trans_dttrade");
    const std::string settleText = u.GetValue("trans_dtsettle");
    const std::string symbol = u.GetValue("sym_name");
    const std::string position = Trim(u.GetValue("trans_pos"));

    PairTimes& times = m_times[{account, symbol}];
    if (!times.loaded) LoadStored(account, symbol, times);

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
        const HDateTime moved = NextSecond(HDateTime(candidate));
        std::string text;
        DateTimeToText(text, moved.GetValue());
        u.SetValue("trans_dttrade", text);
        // A settlement date equal to the old trade time moves with it; any
        // other (a real settlement date, or none) stays.
        if (!Trim(settleText).empty() && KeyOf(ParseDateTime(settleText)) == oldTrade)
          u.SetValue("trans_dtsettle", text);
        d = KeyOf(moved.GetValue());
      }
    }
    times.Add(d, positionNumber);
  }

  TransTimeUpdater& m_updater;
  HEnum* m_posEnum;
  std::map<std::pair<std::string, std::string>, PairTimes> m_times;
  std::set<std::string> m_ownIds;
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
