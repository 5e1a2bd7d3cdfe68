// The check of an archive file's tree before anything is stored: a trade the
// file marks as a corporate action's that no link row names is refused, and
// where several are, the refusal names the first of them by its id's text.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HTag.h"
#include "model/tax/ArchiveFileCheck.h"
#include "tests/support/TestDatabase.h"

namespace {

using Row = std::map<std::string, std::string>;

HTag* Table(HTag& root, const std::string& name, const std::vector<Row>& rows) {
  auto* table = new HTag("table");
  table->SetAttribute("name", name);
  for (const Row& row : rows) {
    auto* element = new HTag("element");
    for (const auto& [column, value] : row) element->SetAttribute(column, value);
    table->AddChild(element);
  }
  root.AddChild(table);
  return table;
}

// A trade of AAA in account 1: its id, position, date, whether the action's
// lock holds it and the day it was journaled in (none when empty).
Row Trade(const std::string& id, int position, const std::string& traded, bool locked,
          const std::string& journaled = "") {
  return {{"trans_id", id},
          {"acct_id", "1"},
          {"sym_name", "AAA"},
          {"trans_pos", std::to_string(position)},
          {"trans_dttrade", traded},
          {"trans_qty", "100"},
          {"trans_unitprice", "10"},
          {"lock_id", locked ? std::to_string(TransLockStatusCA) : ""},
          {"trans_jrnl_in", journaled.empty() ? "0" : "1"},
          {"trans_dtjrnl", journaled}};
}

// The split of AAA 2 for 1 on the day, as the corporate action 7.
Row SplitOfAAA(const std::string& day) {
  return {{"event_id", "7"},
          {"event_type", std::to_string(CorpEventTypeSplit)},
          {"event_date", day},
          {"sym_name", "AAA"},
          {"sym_name_to", "AAA"},
          {"event_multiple", "2"},
          {"event_divisor", "1"}};
}

// The file's check takes it when the problem expected is "" and otherwise
// refuses it, naming that problem.
void ExpectCheck(HTag& root, const std::string& expected) {
  std::string problem;
  EXPECT_EQ(CheckArchiveTree(&root, problem), expected.empty());
  EXPECT_EQ(problem, expected);
}

struct CheckCase {
  const char* name;
  std::vector<Row> extraTrades;  // beside the split's own lot, closing trade and made lot
  const char* problem;           // "" when the file holds together
};

class ArchiveFileCheckTest : public qmtest::DatabaseTest {};

TEST_F(ArchiveFileCheckTest, TheFirstUnnamedTradeOfTheActionIsNamedByItsIdsText) {
  const std::string splitDay = "2006-06-01 00:00:00";
  const CheckCase cases[] = {
      {"the split's trades alone", {}, ""},
      {"a plain lot beside them", {Trade("9", TransPosOpen, "2005-02-01 10:00:00", false)}, ""},
      {"three locked lots no link names",
       {Trade("30", TransPosOpen, "2005-02-01 10:00:00", true), Trade("4", TransPosOpen, "2005-03-01 10:00:00", true),
        Trade("12", TransPosOpen, "2005-04-01 10:00:00", true)},
       "the row of its table \"trans_table\" with trans_id \"12\" is held by a corporate action's lock, but no row "
       "of its table \"ca_trans_table\" names it"},
      {"a lot journaled in on the split's day and a locked one after it in the ids' text",
       {Trade("8", TransPosOpen, "2005-02-01 10:00:00", true),
        Trade("70", TransPosOpen, "2005-02-01 10:00:00", false, splitDay)},
       "the row of its table \"trans_table\" with trans_id \"70\" is journaled in on the date of the corporate "
       "action 7, but no row of its table \"ca_trans_table\" names it"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    HTag root("Database");
    Table(root, "accts_table", {{{"acct_id", "1"}, {"acct_name", "Main"}}});
    Table(root, "sym_table", {{{"sym_name", "AAA"}}});
    std::vector<Row> trades = {Trade("2", TransPosOpen, "2005-01-01 10:00:00", true),
                               Trade("3", TransPosClose, "2006-06-01 10:00:00", true),
                               Trade("5", TransPosOpen, "2005-01-01 10:00:00", false, splitDay)};
    trades.insert(trades.end(), c.extraTrades.begin(), c.extraTrades.end());
    Table(root, "trans_table", trades);
    Table(root, "grp_table", {});
    Table(root, "corp_event_table", {SplitOfAAA(splitDay)});
    Table(root, "ca_trans_table",
          {{{"event_id", "7"}, {"orig_trans_id", "2"}, {"close_trans_id", "3"}, {"open_trans_id", "5"}}});
    for (const char* name : {"event_table", "m2m_event_table", "m2m_trans_table"}) Table(root, name, {});
    ExpectCheck(root, c.problem);
  }
}

// The shapes the archive writes are taken, and what no writer makes is
// refused with its reason. The file: a split of AAA on 06/01/2006 (its lot,
// closing trade and made lot, each made trade carrying the split's mark), a
// spin-off of BBB from AAA on 07/01/2006 over another lot (its closing trade,
// the AAA lot kept and the BBB lot spun off, which the link row names as both
// its close and its open), and what each case changes.
TEST_F(ArchiveFileCheckTest, TheShapesTheArchiveWritesAreTakenAndWhatNoWriterMakesIsRefused) {
  const std::string splitDay = "2006-06-01 00:00:00", spinDay = "2006-07-01 00:00:00";
  auto marked = [](Row row, const char* action) {
    row["trans_made_by"] = action;
    return row;
  };
  auto with = [](Row row, const char* column, const char* value) {
    row[column] = value;
    return row;
  };
  // A change that adds a trade of 02/01/2005 with the column set to the value.
  auto addTrade = [with](const char* id, int pos, const char* column, const char* value) {
    return [=](std::vector<Row>& trades, std::vector<Row>&) {
      trades.push_back(with(Trade(id, pos, "2005-02-01 10:00:00", false), column, value));
    };
  };
  Row spun = marked(Trade("22", TransPosOpen, "2005-01-01 10:00:00", false, spinDay), "8");
  spun["sym_name"] = "BBB";
  const std::vector<Row> base = {
      Trade("2", TransPosOpen, "2005-01-01 10:00:00", true),
      marked(Trade("3", TransPosClose, "2006-06-01 10:00:00", true), "7"),
      marked(Trade("5", TransPosOpen, "2005-01-01 10:00:00", false, splitDay), "7"),
      Trade("20", TransPosOpen, "2005-01-01 10:00:00", true),
      marked(Trade("21", TransPosClose, "2006-07-01 10:00:00", true), "8"),
      marked(Trade("23", TransPosOpen, "2005-01-01 10:00:00", false, spinDay), "8"),
      spun,
  };
  const std::vector<Row> links = {
      {{"event_id", "7"}, {"orig_trans_id", "2"}, {"close_trans_id", "3"}, {"open_trans_id", "5"}},
      {{"event_id", "8"}, {"orig_trans_id", "20"}, {"close_trans_id", "21"}, {"open_trans_id", "23"}},
      {{"event_id", "8"}, {"orig_trans_id", "20"}, {"close_trans_id", "22"}, {"open_trans_id", "22"}},
  };
  struct ShapeCase {
    const char* name;
    std::function<void(std::vector<Row>& trades, std::vector<Row>& links)> change;
    const char* problem;  // "" when the file holds together
  };
  const ShapeCase cases[] = {
      {"as written", [](std::vector<Row>&, std::vector<Row>&) {}, ""},
      {"the user's lot journaled in on the split's day, bought that day",
       [&](std::vector<Row>& trades, std::vector<Row>&) {
         trades.push_back(Trade("70", TransPosOpen, "2006-06-01 10:00:00", false, splitDay));
       },
       ""},
      {"an income entry of no quantity",
       [&](std::vector<Row>& trades, std::vector<Row>&) {
         trades.push_back(with(Trade("71", TransPosNull, "2006-03-01 10:00:00", false), "trans_qty", "0"));
       },
       ""},
      {"a made lot its link row no longer names",
       [](std::vector<Row>&, std::vector<Row>& rows) { rows[1]["open_trans_id"] = ""; },
       "the row of its table \"trans_table\" with trans_id \"23\" is marked as made by the corporate action 8, but "
       "no row of its table \"ca_trans_table\" names it"},
      {"the spun-off lot named as both by a split",
       [](std::vector<Row>&, std::vector<Row>& rows) { rows[2]["event_id"] = "7"; },
       "a row of its table \"ca_trans_table\" for the corporate action 7 names close_trans_id \"22\", which is not a "
       "trade of the action's symbol that the action closed"},
      {"the spin-off's row naming a lot it did not make as both",
       [](std::vector<Row>&, std::vector<Row>& rows) {
         rows[2]["close_trans_id"] = "2";
         rows[2]["open_trans_id"] = "2";
         rows[2]["orig_trans_id"] = "";
       },
       "a row of its table \"ca_trans_table\" for the corporate action 8 names open_trans_id \"2\", which is not a "
       "lot or cash the action made on its date"},
      {"a trade of quantity 0",
       addTrade("72", TransPosOpen, "trans_qty", "0"),
       "the row of its table \"trans_table\" with trans_id \"72\" holds the trans_qty \"0\", which is no quantity of "
       "a trade (it is not above 0)"},
      {"a trade of quantity -0",
       addTrade("73", TransPosClose, "trans_qty", "-0"),
       "the row of its table \"trans_table\" with trans_id \"73\" holds the trans_qty \"-0\", which is no quantity "
       "of a trade (it is not above 0)"},
      {"a trade of a quantity the store reads as 0",
       addTrade("74", TransPosOpen, "trans_qty", "0.0000004"),
       "the row of its table \"trans_table\" with trans_id \"74\" holds the trans_qty \"0.0000004\", which is no "
       "quantity of a trade (it is not above 0)"},
      {"a price of -0",
       addTrade("75", TransPosOpen, "trans_unitprice", "-0"),
       "the row of its table \"trans_table\" with trans_id \"75\" holds the trans_unitprice \"-0\", which lies "
       "below 0"},
      {"a trade dated 12/31/9999",
       [&](std::vector<Row>& trades, std::vector<Row>&) {
         trades.push_back(Trade("76", TransPosOpen, "9999-12-31 10:00:00", false));
       },
       "its trade 76 is dated 12/31/9999, a year still to come"},
      {"a trade of a security neither the file nor the database holds",
       addTrade("77", TransPosOpen, "sym_name", "ZZZ"),
       "its trade 77 is of the security \"ZZZ\", which neither the file nor this database holds"},
  };
  // CCC is of the database only: its trades are taken.
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('CCC', 'CCC', 0)"));
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Row> trades = base, rows = links;
    trades.push_back(with(Trade("80", TransPosOpen, "2005-02-01 10:00:00", false), "sym_name", "CCC"));
    c.change(trades, rows);
    HTag root("Database");
    Table(root, "accts_table", {{{"acct_id", "1"}, {"acct_name", "Main"}}});
    Table(root, "sym_table", {{{"sym_name", "AAA"}}, {{"sym_name", "BBB"}}});
    Table(root, "trans_table", trades);
    Table(root, "grp_table", {});
    Table(root, "corp_event_table",
          {SplitOfAAA(splitDay),
           {{"event_id", "8"},
            {"event_type", std::to_string(CorpEventTypeSpinOff)},
            {"event_date", spinDay},
            {"sym_name", "AAA"},
            {"sym_name_to", "BBB"},
            {"event_multiple", "1"},
            {"event_divisor", "4"}}});
    Table(root, "ca_trans_table", rows);
    for (const char* name : {"event_table", "m2m_event_table", "m2m_trans_table"}) Table(root, name, {});
    ExpectCheck(root, c.problem);
  }
}

// A year's trades are looked at in parts side by side: where several
// trades of a large file are faulty, the refusal names the first of them in
// the file's order, whatever part it lies in and whatever fault the later
// ones have.
TEST_F(ArchiveFileCheckTest, TheFirstFaultyTradeOfALargeFileIsNamed) {
  constexpr int kTrades = 12000;
  auto plain = [](int i) { return Trade(std::to_string(100 + i), TransPosOpen, "2005-02-01 10:00:00", false); };
  struct Fault {
    int at;
    const char* column;
    const char* value;
  };
  struct LargeCase {
    const char* name;
    std::vector<Fault> faults;
    const char* problem;
  };
  const LargeCase cases[] = {
      {"no fault", {}, ""},
      {"a bad price late, an unknown account earlier",
       {{11000, "trans_unitprice", "-1"}, {5000, "acct_id", "9"}},
       "its trade 5100 names an account it does not hold"},
      {"no trade date in the first part, a bad quantity in the last",
       {{11999, "trans_qty", "x"}, {7, "trans_dttrade", ""}},
       "its trade 107 has no trade date"},
      {"a bad quantity at the end of a part, an unknown account just after it",
       {{2048, "acct_id", "9"}, {2047, "trans_qty", "nan"}},
       "the row of its table \"trans_table\" with trans_id \"2147\" holds the trans_qty \"nan\", which is not a "
       "number"},
      {"an unknown column late, a bad price early",
       {{9000, "trans_wrong", "1"}, {300, "trans_unitprice", "-1"}},
       "its table \"trans_table\" holds the column \"trans_wrong\", which this version does not know"},
      {"two unknown columns, the earlier one named",
       {{9000, "trans_later", "1"}, {4000, "trans_earlier", "1"}},
       "its table \"trans_table\" holds the column \"trans_earlier\", which this version does not know"},
  };
  for (const LargeCase& c : cases) {
    SCOPED_TRACE(c.name);
    HTag root("Database");
    Table(root, "accts_table", {{{"acct_id", "1"}, {"acct_name", "Main"}}});
    Table(root, "sym_table", {{{"sym_name", "AAA"}}});
    std::vector<Row> trades;
    for (int i = 0; i < kTrades; ++i) trades.push_back(plain(i));
    for (const Fault& fault : c.faults) trades[fault.at][fault.column] = fault.value;
    Table(root, "trans_table", trades);
    ExpectCheck(root, c.problem);
  }
}

}  // namespace
