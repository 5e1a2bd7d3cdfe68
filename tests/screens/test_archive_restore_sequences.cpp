// Restore is a set operation on the trades the user entered. Over seeded
// random sequences of archives (of one year or another, into files of their
// own), full backups opened, client backups appended into an emptied home
// (a new computer's, whose trades are numbered anew, one that knows data of
// its own, or back into the home the data first came from), corporate actions
// entered, corrected or deleted while years are archived, restores of any
// file in any order and any number of times, and starts, the home after
// each restore and each start equals a fresh application of today's actions
// to the trades the user entered that it holds: every trade once, every
// action as the user left it. At the end every file is restored, and the
// home holds every trade the user entered, once.
//
// The fresh application is made in the same database: the home is saved by
// a full backup, emptied, the user's trades entered in date order, today's
// actions entered and applied, its trades and gain/loss lines read, and the
// home opened again from its backup.
//
// A few seeds run by default; QM_ARCHIVE_SEQUENCE_SEEDS gives another
// number of them, and QM_ARCHIVE_SEQUENCE_FIRST the first seed;
// QM_ARCHIVE_SEQUENCE_LOG=1 prints each seed's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HomeIdentity.h"
#include "model/accounts/HDataManager.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HArchiveSettings.h"
#include "model/transactions/HTranItem.h"
#include "platform/MessageBox.h"
#include "tests/screens/GainLossReport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// A trade the user entered: a buy or a sale of AAA.
struct UserTrade {
  int action = TransActionBuy;
  double quantity = 0;
  double price = 0;
  std::string when;  // "YYYY-MM-DD HH:MM:SS"
  // How the store gives it back: day, quantity and price.
  std::string Key() const {
    return when.substr(0, 10) + " " + std::to_string(action) + " " + FormatNumber(quantity, false, 4, true) + " @ " +
           FormatNumber(price, false, 4, true);
  }
};

// A corporate action of AAA as the user left it.
struct Action {
  int type = CorpEventTypeSplit;
  std::string day;  // "MM/DD/YYYY"
  std::string multiple = "0", divisor = "0", price;
  bool added = false;  // entered after the history (may be deleted again)
  std::string Key() const {
    return std::to_string(type) + " " + day + " " + multiple + "/" + divisor + " " + price;
  }
  CorpActionRow Row() const {
    CorpActionRow row = qmtest::SplitRow("AAA", "AAA", day, multiple, divisor);
    row.Set(CorpActionRow::kEventType, std::to_string(type));
    if (!price.empty()) {
      row.Set(CorpActionRow::kEventPrice, price);
      row.Set(CorpActionRow::kEventRemPrice, price);
    }
    return row;
  }
};

// The action with its numbers as the store gives them back.
Action Normalized(Action action) {
  action.multiple = FormatNumber(StrToDouble(action.multiple), false, 6, true);
  action.divisor = FormatNumber(StrToDouble(action.divisor), false, 6, true);
  if (!action.price.empty()) action.price = FormatNumber(StrToDouble(action.price), false, 6, true);
  return action;
}

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

class ArchiveRestoreSequences : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  static void NextStart() {
    qmtest::ForgetProgramWide();
    ASSERT_TRUE(StartEngine());
    ApplyDataChanges();
  }

  // An empty home with the account and the symbol.
  static void EmptyHome() {
    HDataManager* data = HDataManager::Instance();
    ASSERT_TRUE(data->ClearDatabase());
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    if (ScalarOf("select count(*) from sym_table where sym_name = 'AAA'") == "0")
      ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0)"));
    NextStart();
  }

  static void Store(const UserTrade& trade) {
    TransRecord record = qmtest::TradeRecord("AAA", trade.action, trade.quantity, trade.price, trade.when);
    qmtest::StoreTrade(record);
    ApplyDataChanges();
  }
  static void Enter(const Action& action) {
    CorpActionRow row = action.Row();
    ASSERT_TRUE(CorpEventTable::Instance()->insert(row)) << action.Key();
    ApplyDataChanges();
  }
  // The stored id of the action as the model knows it.
  static std::string IdOf(const Action& action) {
    std::string id;
    Each(action, [&](const std::string& found) { id = found; });
    return id;
  }
  static void Each(const Action& action, const std::function<void(const std::string&)>& take) {
    DBQueryResult rows;
    ASSERT_TRUE(Database::Instance()->Select(
        "select event_id, event_type, cast(date(event_date) as char), event_multiple, event_divisor, "
        "event_price from corp_event_table where event_type is not null",
        rows, false, false, false));
    for (const HRow& row : rows)
      if (KeyOfRow(row) == action.Key()) take(row[0]);
  }
  // An action row as Action::Key writes it.
  static std::string KeyOfRow(const HRow& row) {
    const std::string iso = Trim(row[2]);
    const std::string day = iso.size() >= 10 ? iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4) : iso;
    const auto number = [](const std::string& text) {
      const double value = StrToDouble(Trim(text));
      return FormatNumber(value, false, 6, true);
    };
    return Trim(row[1]) + " " + day + " " + number(row[3]) + "/" + number(row[4]) + " " +
           (StrToDouble(Trim(row[5])) != 0 ? number(row[5]) : "");
  }

  // The home as lines: every trade (symbol, action, day, quantity, price,
  // basis adjustment), the gain/loss lines of each year and the actions.
  struct Home {
    std::vector<std::string> trades;
    std::string reports;
    std::multiset<std::string> actions;
    bool operator==(const Home& other) const {
      return trades == other.trades && reports == other.reports && actions == other.actions;
    }
  };
  Home Read() const {
    Home home;
    DBQueryResult rows;
    EXPECT_TRUE(Database::Instance()->Select(
        "select sym_name, trans_action, cast(date(trans_dttrade) as char), round(trans_qty / 1e6, 4), "
        "round(trans_unitprice / 1e6, 4), round(ifnull(trans_baseadj, 0) / 1e6, 2) from trans_table",
        rows, false, false, false));
    for (const HRow& row : rows) {
      std::string line;
      for (const std::string& value : row) line += Trim(value) + " ";
      home.trades.push_back(line);
    }
    std::sort(home.trades.begin(), home.trades.end());
    for (int year = 2012; year <= 2014; ++year) home.reports += qmtest::GainLossCsv(m_folder, year);
    DBQueryResult actions;
    EXPECT_TRUE(Database::Instance()->Select(
        "select event_id, event_type, cast(date(event_date) as char), event_multiple, event_divisor, "
        "event_price from corp_event_table where event_type is not null",
        actions, false, false, false));
    for (const HRow& row : actions) home.actions.insert(KeyOfRow(row));
    return home;
  }
  static std::string Text(const Home& home) {
    std::string text;
    for (const std::string& line : home.trades) text += "  " + line + "\n";
    text += home.reports;
    for (const std::string& action : home.actions) text += "  action " + action + "\n";
    return text;
  }

  // The user's trades the home holds (what no action made), by key.
  static std::vector<std::string> UserTradesHeld() {
    DBQueryResult rows;
    EXPECT_TRUE(Database::Instance()->Select(
        "select cast(date(trans_dttrade) as char), trans_action, trans_qty / 1e6, trans_unitprice / 1e6 from "
        "trans_table where trans_made_by is null and sym_name = 'AAA'",
        rows, false, false, false));
    std::vector<std::string> keys;
    for (const HRow& row : rows) {
      UserTrade trade;
      trade.when = Trim(row[0]);
      trade.action = StrToInt(row[1]);
      trade.quantity = StrToDouble(row[2]);
      trade.price = StrToDouble(row[3]);
      keys.push_back(trade.Key());
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  // The home against a fresh application of today's actions to the user's
  // trades it holds; the home is as it was after.
  void CompareWithFresh(const std::string& when) {
    SCOPED_TRACE(when);
    const Home home = Read();
    const std::vector<std::string> held = UserTradesHeld();
    // Every trade the user entered at most once, and none other.
    std::map<std::string, int> count;
    for (const std::string& key : held) ++count[key];
    for (const auto& [key, times] : count) {
      EXPECT_EQ(times, 1) << key << "\n" << Text(home);
      EXPECT_TRUE(m_entered.count(key)) << key;
    }
    // Every action as the user left it.
    std::multiset<std::string> actions;
    for (const Action& action : m_actions) actions.insert(action.Key());
    EXPECT_EQ(home.actions, actions);
    HDataManager* data = HDataManager::Instance();
    ASSERT_TRUE(data->Backup(m_folder, "compare.bk", false));
    ASSERT_NO_FATAL_FAILURE(EmptyHome());
    std::vector<UserTrade> trades;
    for (const std::string& key : held) trades.push_back(m_entered.at(key));
    std::stable_sort(trades.begin(), trades.end(),
                     [](const UserTrade& a, const UserTrade& b) { return a.when < b.when; });
    for (const UserTrade& trade : trades) Store(trade);
    for (const Action& action : m_actions) ASSERT_NO_FATAL_FAILURE(Enter(action));
    ApplyDataChanges();
    const Home fresh = Read();
    EXPECT_TRUE(home == fresh) << "the home:\n" << Text(home) << "a fresh application:\n" << Text(fresh)
                               << "after:\n" << m_log;
    ASSERT_TRUE(data->ClearDatabase());
    ASSERT_TRUE(data->Restore(m_folder + "/compare.bk"));
    NextStart();
    EXPECT_TRUE(Read() == home) << "the home opened again from its backup";
  }

  // One seed's history: each year a buy or two before the year's action
  // and a sale after it of what the year's buys became; 2014's lot stays.
  void History(std::mt19937& random) {
    m_entered.clear();
    m_actions.clear();
    for (int year = 2012; year <= 2014; ++year) {
      const std::string y = std::to_string(year);
      double bought = 100;
      UserTrade first{TransActionBuy, 100, 20.0 + static_cast<double>(random() % 200) / 10.0, y + "-01-10 10:00:00"};
      Store(first);
      m_entered[first.Key()] = first;
      if (random() % 2) {
        UserTrade second{TransActionBuy, 50, 25.0 + static_cast<double>(random() % 200) / 10.0,
                         y + "-03-15 10:00:00"};
        Store(second);
        m_entered[second.Key()] = second;
        bought += 50;
      }
      double factor = 1;
      switch (random() % 3) {
        case 0: break;
        case 1: {
          Action split{CorpEventTypeSplit, "06/01/" + y, "2", "1", ""};
          ASSERT_NO_FATAL_FAILURE(Enter(split));
          m_actions.push_back(Normalized(split));
          factor = 2;
          break;
        }
        default: {
          Action roc{CorpEventTypeReturnCapital, "06/01/" + y, "0", "0", std::to_string(1 + random() % 3)};
          ASSERT_NO_FATAL_FAILURE(Enter(roc));
          m_actions.push_back(Normalized(roc));
          break;
        }
      }
      if (year == 2014) continue;
      UserTrade sale{TransActionSale, bought * factor, 30.0 + static_cast<double>(random() % 100) / 10.0,
                     y + "-10-01 15:00:00"};
      Store(sale);
      m_entered[sale.Key()] = sale;
    }
  }

  // An action entered, corrected or deleted: never fewer shares than the
  // history's own actions make of a year's buys.
  void ChangeAnAction(std::mt19937& random) {
    const int year = 2012 + static_cast<int>(random() % 3);
    const std::string y = std::to_string(year);
    switch (random() % 5) {
      case 0: {
        Action roc{CorpEventTypeReturnCapital, "0" + std::to_string(4 + random() % 5) + "/15/" + y, "0", "0",
                   std::to_string(1 + random() % 3), true};
        for (const Action& action : m_actions)
          if (action.day == roc.day) return;
        m_log += "  a return of capital of " + roc.price + " entered on " + roc.day + "\n";
        ASSERT_NO_FATAL_FAILURE(Enter(roc));
        m_actions.push_back(Normalized(roc));
        return;
      }
      case 1: {
        Action split{CorpEventTypeSplit, "07/15/" + y, "2", "1", "", true};
        for (const Action& action : m_actions)
          if (action.day == split.day) return;
        m_log += "  a split 2:1 entered on " + split.day + "\n";
        ASSERT_NO_FATAL_FAILURE(Enter(split));
        m_actions.push_back(Normalized(split));
        return;
      }
      default: break;
    }
    if (m_actions.empty()) return;
    Action& action = m_actions[random() % m_actions.size()];
    const std::string id = IdOf(action);
    ASSERT_FALSE(id.empty()) << action.Key();
    const int how = static_cast<int>(random() % 3);
    // The store refuses to delete an action a later one stands on; the
    // user leaves it then.
    const auto erase = [&](const char* what) {
      std::string notices;
      const bool erased = CorpEventTable::Instance()->erase(StrToInt(id), &notices);
      ApplyDataChanges();
      m_log += "  " + action.Key() + (erased ? what : " could not be deleted: " + notices) + "\n";
      if (!erased) EXPECT_EQ(IdOf(action), id) << m_log;
      return erased;
    };
    if (how == 0 && (action.added || action.type == CorpEventTypeReturnCapital)) {
      if (!erase(" deleted")) return;
      m_actions.erase(m_actions.begin() + (&action - m_actions.data()));
      return;
    }
    if (how == 1) {
      if (!erase(" deleted and entered again alike")) return;
      ASSERT_NO_FATAL_FAILURE(Enter(action));
      return;
    }
    Action corrected = action;
    if (action.type == CorpEventTypeReturnCapital) {
      corrected.price = std::to_string(1 + random() % 3) + ".5";
    } else {
      // The same shares in other numbers, or more.
      const std::string numbers[][2] = {{"4", "2"}, {"3", "1"}, {"6", "2"}};
      const double ratio = StrToDouble(action.multiple) / StrToDouble(action.divisor);
      const auto& pick = numbers[random() % 3];
      if (StrToDouble(pick[0]) / StrToDouble(pick[1]) + 1e-9 < ratio) return;
      corrected.multiple = pick[0];
      corrected.divisor = pick[1];
    }
    // An applied action is corrected as the Corporate Actions window lets
    // the user: deleted and entered again with its new numbers.
    if (!erase((" corrected to " + Normalized(corrected).Key()).c_str())) return;
    ASSERT_NO_FATAL_FAILURE(Enter(corrected));
    action = Normalized(corrected);
  }

  // Restores the file; a Yes to the question whether to restore the rest.
  void RestoreFile(const std::string& file) {
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(platform::kIdYes);
    HArchiveSettings restore;
    const bool restored = restore.Restore(m_folder + "/" + file);
    ApplyDataChanges();
    m_log += "  " + file + " restored: " + (restored ? restore.RestoredMessage() : "nothing (" +
                                                                                   restore.GetMessage() + ")") +
             "\n";
    EXPECT_TRUE(restored || restore.NothingWasLeft()) << restore.GetMessage() << "\n" << m_log;
    qmtest::Messages().Clear();
  }

  // Where a client's backup is appended.
  enum class Into {
    kNeverWroteAFile,   // a home that never wrote a file
    kOwnData,           // a home that knows data of its own
    kNewComputer,       // a new computer's home: its trades numbered from 1
    kFirstHome,         // back into the home the data first came from
  };
  // The client's backup appended into the home emptied as named.
  void AppendInto(Into into) {
    static const char* const kNames[] = {"that never wrote a file", "with data of its own",
                                         "of a new computer", "the data first came from"};
    m_log += std::string("  the client's backup appended into a home ") + kNames[static_cast<int>(into)] + "\n";
    HDataManager* data = HDataManager::Instance();
    ASSERT_TRUE(data->BackupClient(m_folder, "client.bk"));
    ASSERT_TRUE(Exec("delete from pref_table where pref_id between 224 and 255"));
    ASSERT_TRUE(data->ClearDatabase());
    if (into == Into::kOwnData)
      ASSERT_TRUE(Exec("insert into pref_table (pref_id, pref_name, pref_desc) values (255, 'home identity', "
                       "'0123abcd')"));
    if (into == Into::kFirstHome && !m_firstHome.empty())
      ASSERT_TRUE(Exec("insert into pref_table (pref_id, pref_name, pref_desc) values (255, 'home identity', '" +
                       m_firstHome + "')"));
    if (into == Into::kNewComputer) ASSERT_TRUE(Exec("alter table trans_table auto_increment = 1"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(data->ImportFile(m_folder + "/client.bk"));
    NextStart();
  }

  // The home's trades numbered apart from the order they are held in:
  // trades entered and deleted first.
  static void NumberApart(int trades = 1) {
    for (int i = 0; i < trades; ++i) Store(UserTrade{TransActionBuy, 1, 1, "2011-01-03 10:00:00"});
    ASSERT_TRUE(Exec("delete from trans_table"));
    NextStart();
  }

  // Archives the year into the file; whether it did.
  bool ArchiveYear(int year, const std::string& file) {
    HArchiveSettings archive;
    const bool archived = archive.Archive(HDateTime(year, 12, 31, 23, 59, 59), m_folder, file);
    ApplyDataChanges();
    m_log += "  " + std::to_string(year) + " archived into " + file + ": " +
             (archived ? std::to_string(archive.ArchivedCount()) + " trades" : archive.GetMessage()) + "\n";
    return archived;
  }

  // moving: the home's trades numbered apart from their order, its first
  // year archived and restored before anything else (its trades carry their
  // marks), the data moved once early by a client's backup, most of the time
  // into a new computer's home (whose trades are numbered anew), then years
  // archived and files restored; at the end the data moves back into the
  // home it first came from, where every file is restored again.
  void RunSeed(unsigned seed, bool moving = false) {
    m_log = "seed " + std::to_string(seed) + "\n";
    std::mt19937 random(seed);
    ASSERT_NO_FATAL_FAILURE(EmptyHome());
    // The home's trades numbered apart from their order: a trade entered
    // and deleted first.
    if (moving)
      ASSERT_NO_FATAL_FAILURE(NumberApart(1 + static_cast<int>(random() % 8)));
    else if (random() % 2)
      ASSERT_NO_FATAL_FAILURE(NumberApart());
    ASSERT_TRUE(MakeHomeIdentity(*Database::Instance(), m_firstHome));
    ASSERT_NO_FATAL_FAILURE(History(random));
    CompareWithFresh("the history");
    if (HasFatalFailure()) return;
    std::vector<std::string> files;
    std::map<std::string, int> yearOf;
    // A year just restored is archived again at the next step, half the
    // time: a second file of the year restored beside the first.
    int again = 0;
    HDataManager* data = HDataManager::Instance();
    if (moving && ArchiveYear(2012, "first.ar")) {
      files.push_back("first.ar");
      yearOf["first.ar"] = 2012;
      RestoreFile("first.ar");
    }
    const int steps = 16;
    const int moveAt = moving ? static_cast<int>(random() % 4) : -1;
    for (int step = 0; step < steps && !HasFailure(); ++step) {
      int kind = 0;
      if (!moving) {
        kind = static_cast<int>(random() % 8);
      } else if (step == moveAt) {
        kind = 3;
      } else {
        const int pick = static_cast<int>(random() % 10);
        kind = pick < 4 ? 0 : pick < 8 ? 6 : pick == 8 ? 4 : 7;
      }
      if (again != 0 && step != moveAt && random() % 2) kind = 0;
      if (kind <= 1) {
        const int year = again != 0 ? again : 2012 + static_cast<int>(random() % 2);
        again = 0;
        const std::string file = "f" + std::to_string(files.size()) + ".ar";
        const std::string before = ScalarOf("select count(*) from trans_table");
        const bool archived = ArchiveYear(year, file);
        if (archived) {
          files.push_back(file);
          yearOf[file] = year;
        }
        else
          EXPECT_EQ(ScalarOf("select count(*) from trans_table"), before) << m_log;
      } else if (kind == 2) {
        m_log += "  a full backup opened\n";
        ASSERT_TRUE(data->Backup(m_folder, "full.bk", false));
        ASSERT_TRUE(data->ClearDatabase());
        ASSERT_TRUE(data->Restore(m_folder + "/full.bk"));
        NextStart();
        CompareWithFresh("after a full backup was opened");
      } else if (kind == 3) {
        Into into = static_cast<Into>(random() % 4);
        if (moving && random() % 3) into = Into::kNewComputer;
        ASSERT_NO_FATAL_FAILURE(AppendInto(into));
        CompareWithFresh("after the client's backup was appended");
      } else if (kind <= 5) {
        ASSERT_NO_FATAL_FAILURE(ChangeAnAction(random));
      } else if (kind == 6 && !files.empty()) {
        const std::string& file = files[random() % files.size()];
        RestoreFile(file);
        again = yearOf[file];
        CompareWithFresh("after a restore");
      } else {
        m_log += "  a start\n";
        NextStart();
        CompareWithFresh("after a start");
      }
    }
    if (HasFailure()) return;
    // Every file restored, in an order of the seed's own: the home holds
    // every trade the user entered, once.
    std::shuffle(files.begin(), files.end(), random);
    for (const std::string& file : files) {
      RestoreFile(file);
      CompareWithFresh("after the last restores");
      if (HasFailure()) return;
    }
    std::vector<std::string> all;
    for (const auto& [key, trade] : m_entered) all.push_back(key);
    EXPECT_EQ(UserTradesHeld(), all) << m_log;
    if (!moving || HasFailure()) return;
    // And back where the data came from: every file restores to nothing new.
    ASSERT_NO_FATAL_FAILURE(AppendInto(Into::kFirstHome));
    std::shuffle(files.begin(), files.end(), random);
    for (const std::string& file : files) {
      RestoreFile(file);
      CompareWithFresh("after the restores where the data came from");
      if (HasFailure()) return;
    }
    EXPECT_EQ(UserTradesHeld(), all) << m_log;
  }

  std::string m_folder;
  std::string m_firstHome;  // the identity of the home the data first came from
  std::map<std::string, UserTrade> m_entered;
  std::vector<Action> m_actions;
  std::string m_log;
};

// Data moved by a client's backup into a new computer's home, whose trades
// are numbered anew, carrying trades restored where it came from: there a
// year archived, restored, archived again, the next year archived, and the
// three files restored in either order. Every restore brings back what the
// home lacks, and nothing twice; then the data goes back into the home it
// came from, where the first home's own files restore too.
TEST_F(ArchiveRestoreSequences, DataMovedByAppendRestoresWholeInEitherOrder) {
  std::mt19937 random(11);
  m_log = "moved data\n";
  ASSERT_NO_FATAL_FAILURE(EmptyHome());
  ASSERT_NO_FATAL_FAILURE(NumberApart());
  ASSERT_TRUE(MakeHomeIdentity(*Database::Instance(), m_firstHome));
  ASSERT_NO_FATAL_FAILURE(History(random));
  // Where the data came from: 2012 archived and restored, so its trades
  // carry their marks; 2013 archived there into a file of its own.
  ASSERT_TRUE(ArchiveYear(2012, "first-2012.ar"));
  RestoreFile("first-2012.ar");
  ASSERT_NO_FATAL_FAILURE(AppendInto(Into::kNewComputer));
  CompareWithFresh("after the move");
  ASSERT_TRUE(ArchiveYear(2012, "a.ar"));
  RestoreFile("a.ar");
  CompareWithFresh("after the first file was restored");
  ASSERT_TRUE(ArchiveYear(2012, "b.ar"));
  ASSERT_TRUE(ArchiveYear(2013, "c.ar"));
  HDataManager* data = HDataManager::Instance();
  ASSERT_TRUE(data->Backup(m_folder, "archived.bk", false));
  std::vector<std::string> all;
  for (const auto& [key, trade] : m_entered) all.push_back(key);
  const std::vector<std::vector<std::string>> orders = {{"a.ar", "b.ar", "c.ar"}, {"b.ar", "a.ar", "c.ar"},
                                                        {"c.ar", "b.ar", "first-2012.ar", "a.ar"}};
  for (const auto& order : orders) {
    std::string named;
    for (const std::string& file : order) named += file + " ";
    SCOPED_TRACE(named);
    m_log += "  restored in the order " + named + "\n";
    ASSERT_TRUE(data->ClearDatabase());
    ASSERT_TRUE(data->Restore(m_folder + "/archived.bk"));
    NextStart();
    for (const std::string& file : order) {
      RestoreFile(file);
      CompareWithFresh("after " + file + " was restored");
    }
    EXPECT_EQ(UserTradesHeld(), all) << m_log;
    if (HasFailure()) break;
  }
  // And back: the data appended into the home it first came from, where
  // every file restores once more to nothing new.
  ASSERT_NO_FATAL_FAILURE(AppendInto(Into::kFirstHome));
  CompareWithFresh("after the move back");
  for (const std::string& file : {"first-2012.ar", "a.ar", "b.ar", "c.ar"}) {
    RestoreFile(file);
    CompareWithFresh("after " + std::string(file) + " was restored at home");
  }
  EXPECT_EQ(UserTradesHeld(), all) << m_log;
  if (HasFailure()) ADD_FAILURE() << m_log;
}

TEST_F(ArchiveRestoreSequences, EveryTradeOnceEveryActionAsTheUserLeftIt) {
  const int first = EnvNumber("QM_ARCHIVE_SEQUENCE_FIRST", 3);
  const int seeds = EnvNumber("QM_ARCHIVE_SEQUENCE_SEEDS", 2);
  for (int seed = first; seed < first + seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunSeed(static_cast<unsigned>(seed));
    // QM_ARCHIVE_SEQUENCE_LOG=1 prints what each seed did.
    if (std::getenv("QM_ARCHIVE_SEQUENCE_LOG")) std::cout << m_log;
    if (HasFailure()) {
      ADD_FAILURE() << m_log;
      return;
    }
  }
}


// The same where the data moves by client backups again and again, mostly
// into new computers' homes and back into the home it first came from.
// QM_ARCHIVE_MOVE_SEEDS and QM_ARCHIVE_MOVE_FIRST give the seeds.
TEST_F(ArchiveRestoreSequences, DataMovedByAppendEveryTradeOnce) {
  const int first = EnvNumber("QM_ARCHIVE_MOVE_FIRST", 1);
  const int seeds = EnvNumber("QM_ARCHIVE_MOVE_SEEDS", 3);
  for (int seed = first; seed < first + seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunSeed(static_cast<unsigned>(seed), true);
    if (std::getenv("QM_ARCHIVE_SEQUENCE_LOG")) std::cout << m_log;
    if (HasFailure()) {
      ADD_FAILURE() << m_log;
      return;
    }
  }
}

}  // namespace
