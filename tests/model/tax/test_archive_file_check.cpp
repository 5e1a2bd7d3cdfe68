// The check of an archive file's tree before anything is stored: a trade the
// file marks as a corporate action's that no link row names is refused, and
// where several are, the refusal names the first of them by its id's text.
#include <gtest/gtest.h>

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
    std::vector<Row> trades = {Trade("2", TransPosOpen, "2005-01-01 10:00:00", true),
                               Trade("3", TransPosClose, "2006-06-01 10:00:00", true),
                               Trade("5", TransPosOpen, "2005-01-01 10:00:00", false, splitDay)};
    trades.insert(trades.end(), c.extraTrades.begin(), c.extraTrades.end());
    Table(root, "trans_table", trades);
    Table(root, "grp_table", {});
    Table(root, "corp_event_table",
          {{{"event_id", "7"},
            {"event_type", std::to_string(CorpEventTypeSplit)},
            {"event_date", splitDay},
            {"sym_name", "AAA"},
            {"sym_name_to", "AAA"},
            {"event_multiple", "2"},
            {"event_divisor", "1"}}});
    Table(root, "ca_trans_table",
          {{{"event_id", "7"}, {"orig_trans_id", "2"}, {"close_trans_id", "3"}, {"open_trans_id", "5"}}});
    for (const char* name : {"event_table", "m2m_event_table", "m2m_trans_table"}) Table(root, name, {});
    std::string problem;
    EXPECT_EQ(CheckArchiveTree(&root, problem), std::string(c.problem).empty());
    EXPECT_EQ(problem, c.problem);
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
    std::vector<Row> trades;
    for (int i = 0; i < kTrades; ++i) trades.push_back(plain(i));
    for (const Fault& fault : c.faults) trades[fault.at][fault.column] = fault.value;
    Table(root, "trans_table", trades);
    std::string problem;
    EXPECT_EQ(CheckArchiveTree(&root, problem), std::string(c.problem).empty());
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
