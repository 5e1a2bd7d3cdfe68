/*
 * Tests the converters that turn rows of the old tables into rows of the new ones. Source tables
 * are built from column and text pairs, a converter appends its rows to a target tag, and the
 * tests compare attributes, often including their order. Two maps carry results from one converter
 * to the next: symbol types go from the trades to the symbols, and the id maps go from accounts to
 * trades to groups. The converters that share a map must therefore run in that order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/ConvertRecords.h"
#include "core/HTag.h"

using namespace qmconvert;

namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// A source table of rows given as (column, text) pairs.
std::unique_ptr<HTag> Source(std::initializer_list<Attrs> rows) {
  auto table = std::make_unique<HTag>("table");
  for (const Attrs& r : rows) {
    auto* e = new HTag("element");
    for (const auto& [k, v] : r) e->SetAttribute(k, v);
    table->AddChild(e);
  }
  return table;
}

// A row's attributes in the order they were set.
Attrs Ordered(const HTag& row) {
  // The document order lists more than attributes, so entries are filtered by kind; comparing the
  // result with an expected list checks names, texts and order at once.
  Attrs out;
  for (const auto& [name, kind] : row.GetDocumentOrder())
    if (kind == HTag::kOrderAttribute && row.HasAttribute(name)) out.emplace_back(name, row.GetAttribute(name));
  return out;
}

// The list is a copy, but its pointers lead to the rows inside the table, so they hold only while
// the table lives.
std::vector<HTag*> Rows(HTag& table) { return table.GetChildren("element"); }

// Gives a full old trade row; only the id, symbol, code, account and total vary. The old column is
// spelled "commision", while the converted one is "trans_commission".
Attrs Trade(const std::string& id, const std::string& symbol, const std::string& code, const std::string& acct = "1",
            const std::string& total = "100.5") {
  return {{"trans_id", id},     {"trans_type", code}, {"stock_sym", symbol}, {"acct_id", acct},
          {"quantity", "10"},   {"unitprice", "2.5"}, {"commision", "1"},    {"total", total},
          {"dttrade", "12345"}, {"dtsettle", "67890"}};
}

TEST(ConvertRecords, EveryOldCodeGivesItsActionPositionAndType) {
  struct Case {
    std::string code;
    int action, pos, type;
  };
  // Each old code maps to a fixed triple: code 5, for instance, gives action 10, position 2 and
  // type 2. The new action does not follow the old number, so every code is listed.
  const std::vector<Case> cases = {{"0", 0, 1, 1},  {"1", 2, 2, 1},  {"2", 3, 1, 2},   {"3", 4, 2, 2},  {"4", 5, 1, 1},
                                   {"5", 10, 2, 2}, {"6", 9, 1, 2},  {"7", 6, 2, 1},   {"8", 7, 1, 1},  {"9", 12, 2, 2},
                                   {"10", 11, 1, 2}, {"11", 8, 2, 1}, {"12", 46, 2, 1}, {"13", 45, 2, 1}};
  for (const Case& c : cases) {
    auto source = Source({Trade("5", "IBM", c.code)});
    HTag target("table");
    // Target and type map are new for each code, so row 0 is the row of this code and no earlier
    // trade has set a type for IBM.
    SymbolTypeMap types;
    ASSERT_TRUE(ConvertTransactions(&target, source.get(), types));
    ASSERT_EQ(Rows(target).size(), 1u) << c.code;
    const HTag& row = *Rows(target)[0];
    EXPECT_EQ(row.GetAttribute("trans_action"), std::to_string(c.action)) << c.code;
    EXPECT_EQ(row.GetAttribute("trans_pos"), std::to_string(c.pos)) << c.code;
    EXPECT_EQ(row.GetAttribute("trans_type"), std::to_string(c.type)) << c.code;
    // Codes 12 and 13 drop the total of the source: 100.5 goes in and "0" comes out.
    const bool expired = c.code == "12" || c.code == "13";
    EXPECT_EQ(row.GetAttribute("trans_total"), expired ? "0" : "100.5") << c.code;
  }
}

TEST(ConvertRecords, TradeRowsCarryTheColumnsInOrderAndAnUnreadableCodeLeavesTheTradeFieldsOut) {
  // One trade has a known code and a symbol with blanks around it. The other codes fail in
  // different ways: empty, not a number, and a number outside the table.
  auto source = Source({Trade("7", " MSFT\t", "12"), Trade("8", "IBM", ""), Trade("9", "IBM", "x1"),
                        Trade("10", "IBM", "77")});
  HTag target("table");
  SymbolTypeMap types;
  ConvertTransactions(&target, source.get(), types);
  ASSERT_EQ(Rows(target).size(), 4u);
  // The symbol is trimmed to "MSFT", the total becomes 0 because of code 12, and the journal date,
  // which the source lacks, repeats the trade date 12345.
  EXPECT_EQ(Ordered(*Rows(target)[0]), (Attrs{{"sym_name", "MSFT"},
                                              {"trans_id", "7"},
                                              {"trans_total", "0"},
                                              {"trans_action", "46"},
                                              {"trans_pos", "2"},
                                              {"trans_type", "1"},
                                              {"trans_qty", "10"},
                                              {"trans_unitprice", "2.5"},
                                              {"trans_commission", "1"},
                                              {"trans_dttrade", "12345"},
                                              {"trans_dtsettle", "67890"},
                                              {"trans_dtjrnl", "12345"},
                                              {"acct_id", "1"}}));
  // A trade with an unreadable code is still converted, with its total and account kept; just the
  // three fields derived from the code are absent, rather than filled with a default.
  for (int i = 1; i < 4; ++i) {
    const HTag& row = *Rows(target)[i];
    for (const char* column : {"trans_action", "trans_pos", "trans_type"}) EXPECT_FALSE(row.HasAttribute(column)) << i;
    EXPECT_EQ(row.GetAttribute("trans_total"), "100.5");
    EXPECT_EQ(row.GetAttribute("acct_id"), "1");
  }
  // A code that says nothing lets no type be recorded.
  EXPECT_EQ(types, (SymbolTypeMap{{"MSFT", 1}}));
}

TEST(ConvertRecords, SymbolTypesComeFromTheFirstTradeThatSaysAndUntradedSymbolsAreUndefined) {
  // P1 takes its type from trade 1 with code 9, and trade 2 comes too late to change it. S1 gets
  // nothing from the empty code of trade 3, so trade 4 decides. Trade 5 has a blank symbol and is
  // dropped.
  auto trades = Source({Trade("1", "P1", "9"), Trade("2", "P1", "0"), Trade("3", "S1", ""), Trade("4", "S1", "1"),
                        Trade("5", "   ", "0"), Trade("6", "C1", "12")});
  auto portfolio = Source({{{"stock_sym", "P1"}, {"price", "3"}, {"high_52", "4"}, {"low_52", "1"}},
                           {{"stock_sym", "S1"}, {"price", "7"}},
                           {{"stock_sym", "  IBM\t"}, {"price", "9"}},
                           {{"stock_sym", " \t "}, {"price", "1"}},
                           {{"stock_sym", "C1"}}});
  HTag transTarget("table");
  HTag symTarget("table");
  SymbolTypeMap types;
  ConvertTransactions(&transTarget, trades.get(), types);
  // Must follow the conversion of the trades, which fills the type map that the symbols are looked
  // up in.
  ConvertSymbols(&symTarget, portfolio.get(), types);
  // The trade of a blank symbol is not converted.
  ASSERT_EQ(Rows(transTarget).size(), 5u);
  for (HTag* row : Rows(transTarget)) EXPECT_NE(row->GetAttribute("trans_id"), "5");

  // Five portfolio rows give four symbols, since the row whose symbol is only blanks is left out.
  ASSERT_EQ(Rows(symTarget).size(), 4u);
  // P1 has type 2 and so also gets the columns from sym_under to sym_cont_size, with fixed values
  // that its portfolio row does not hold.
  EXPECT_EQ(Ordered(*Rows(symTarget)[0]), (Attrs{{"sym_name", "P1"},
                                                 {"sym_research", "P1"},
                                                 {"sym_type", "2"},
                                                 {"sym_under", "!STOCK!"},
                                                 {"sym_exp_date", "12/31/2005"},
                                                 {"sym_strike", "1"},
                                                 {"sym_cont_size", "100"},
                                                 {"sym_cur_price", "3"},
                                                 {"sym_high_52", "4"},
                                                 {"sym_low_52", "1"},
                                                 {"sym_leap", "0"}}));
  struct Case {
    std::string symbol, type;
    bool option;
  };
  // IBM was never traded and gets 14. The symbol type is not the trans_type of the trade: code 1
  // gives a trade type 1, but S1 gets symbol type 0.
  const std::vector<Case> cases = {{"S1", "0", false}, {"IBM", "14", false}, {"C1", "1", true}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Row 0 is P1, compared in full above, so the cases start at row 1.
    const HTag& row = *Rows(symTarget)[i + 1];
    EXPECT_EQ(row.GetAttribute("sym_name"), cases[i].symbol);
    EXPECT_EQ(row.GetAttribute("sym_research"), cases[i].symbol);
    EXPECT_EQ(row.GetAttribute("sym_type"), cases[i].type) << cases[i].symbol;
    EXPECT_EQ(row.HasAttribute("sym_under"), cases[i].option) << cases[i].symbol;
  }
}

TEST(ConvertRecords, BrokersAccountsGroupsAndClientsInTheirColumnOrder) {
  struct Case {
    std::string name;
    // The converters take different arguments, so each case wraps its own in a common signature;
    // the client one also checks the returned 1.
    std::function<void(HTag*, const HTag*)> convert;
    Attrs source;
    Attrs expected;
  };
  // The broker name arrives with the single byte E9 and leaves as the UTF-8 pair C3 A9. Columns
  // missing from the source come out empty or with a default, and brok_appid is dropped. The
  // account's sync schedule 3 is reset to 0, and its client id is the argument 1. The group's open
  // quantity repeats its quantity 10.
  const std::vector<Case> cases = {
      {"broker", [](HTag* t, const HTag* s) { ConvertBrokers(t, s); },
       {{"brok_id", "3"}, {"brok_name", "Caf\xE9"}, {"brok_order", "2"}, {"brok_appid", "x"}},
       {{"brok_id", "3"}, {"brok_name", "Caf\xC3\xA9"}, {"brok_ofx_url", ""}, {"brok_org", ""}, {"brok_fid", ""},
        {"brok_bid", ""}, {"brok_order", "2"}, {"brok_ofx_ver", "1"}}},
      {"account", [](HTag* t, const HTag* s) { ConvertAccounts(t, s, 1); },
       {{"acct_id", "7"}, {"acct_num", "A-7"}, {"acct_name", "Main"}, {"acct_pass", "pw"}, {"acct_sync_sch", "3"},
        {"brok_id", "1010"}},
       {{"acct_id", "7"}, {"acct_num", "A-7"}, {"acct_name", "Main"}, {"acct_username", ""}, {"acct_pass", "pw"},
        {"acct_value", ""}, {"acct_cash_avail", ""}, {"acct_last_sync", ""}, {"acct_syncable", "0"},
        {"acct_sync_sch", "0"}, {"acct_sync_mthd", "0"}, {"acct_tax", "1"}, {"brok_id", "1010"},
        {"client_id", "1"}, {"undo_id", "0"}, {"acct_mtom", "0"}, {"trans_cur_name", "USD"},
        {"rpt_cur_name", "USD"}, {"acct_days_per_req", ""}, {"acct_start_cash", "0"}}},
      {"group", [](HTag* t, const HTag* s) { ConvertGroups(t, s); },
       {{"grp_id", "4"}, {"grp_qty", "10"}, {"grp_st_gl", "1.5"}, {"grp_lt_gl", "0"}, {"grp_vlt_gl", "0"},
        {"trans_id_open", "1"}, {"trans_id_close", "2"}, {"grp_type", "0"}},
       {{"grp_id", "4"}, {"grp_qty", "10"}, {"grp_open_qty", "10"}, {"grp_st_gl", "1.5"}, {"grp_lt_gl", "0"},
        {"grp_vlt_gl", "0"}, {"grp_type", "0"}, {"trans_id_open", "1"}, {"trans_id_close", "2"},
        {"grp_locked", "0"}}},
      {"client", [](HTag* t, const HTag* s) { EXPECT_EQ(ConvertClient(t, s->GetFirstChild("element"), 2, "u9"), 1); },
       {{"username", "ann"}, {"FirstName", "Ann"}, {"LastName", "Lee"}, {"SSN", "123"}},
       {{"client_id", "2"}, {"user_id", "u9"}, {"client_first", "Ann"}, {"client_last", "Lee"},
        {"client_ssn", "123"}, {"client_name", "ann"}}},
  };
  for (const Case& c : cases) {
    auto source = Source({c.source});
    HTag target("table");
    c.convert(&target, source.get());
    ASSERT_EQ(Rows(target).size(), 1u) << c.name;
    EXPECT_EQ(Ordered(*Rows(target)[0]), c.expected) << c.name;
  }
  HTag target("table");
  // ConvertClient needs both the target and the row; with either one null it returns -1 and adds
  // nothing.
  EXPECT_EQ(ConvertClient(&target, nullptr, 0, "u"), -1);
  EXPECT_EQ(ConvertClient(nullptr, &target, 0, "u"), -1);
  EXPECT_TRUE(Rows(target).empty());
  // A missing source converts as an empty table.
  ConvertAccounts(&target, nullptr, 1);
  EXPECT_TRUE(Rows(target).empty());
}

TEST(ConvertRecords, RenumberingFollowsEachClientsOwnIdsAndLeavesOutWhatWasNotConverted) {
  // Two accounts share the old id 1, trade 11 has a blank symbol, and trade 13 names an account 9
  // that does not exist. Group 5 closes with the trade that gets dropped.
  auto accounts = Source({{{"acct_id", "1"}, {"acct_name", "First"}}, {{"acct_id", "1"}, {"acct_name", "Twin"}},
                          {{"acct_id", "2"}, {"acct_name", "Other"}}});
  auto trades = Source({Trade("10", "IBM", "0", "1"), Trade("11", "  ", "1", "1"), Trade("12", "IBM", "1", "2"),
                        Trade("13", "IBM", "1", "9")});
  auto groups = Source({{{"grp_id", "5"}, {"trans_id_open", "10"}, {"trans_id_close", "11"}},
                        {{"grp_id", "6"}, {"trans_id_open", "10"}, {"trans_id_close", "12"}}});
  HTag acctTarget("table"), transTarget("table"), grpTarget("table");
  ClientIdMaps maps;
  SymbolTypeMap types;
  // Each call takes the first number to hand out and returns the next free one: three accounts
  // from 4 give 7. Of four trades from 20, three are converted, so 10, 12 and 13 become 20, 21 and
  // 22 and the result is 23; the skipped trade uses up no number. The maps filled by one call are
  // read by the next.
  EXPECT_EQ(ConvertAccountsRenumbered(&acctTarget, accounts.get(), 4, maps, 3), 7);
  EXPECT_EQ(ConvertTransactionsRenumbered(&transTarget, trades.get(), types, 20, maps), 23);
  EXPECT_EQ(ConvertGroupsRenumbered(&grpTarget, groups.get(), 1, maps), 3);

  std::vector<std::string> acctIds, clientIds;
  for (HTag* r : Rows(acctTarget)) {
    acctIds.push_back(r->GetAttribute("acct_id"));
    clientIds.push_back(r->GetAttribute("client_id"));
    EXPECT_FALSE(r->HasAttribute("trans_cur_name"));
    EXPECT_FALSE(r->HasAttribute("acct_days_per_req"));
  }
  // Both accounts with the old id 1 get a number of their own, 4 and 5.
  EXPECT_EQ(acctIds, (std::vector<std::string>{"4", "5", "6"}));
  EXPECT_EQ(clientIds, (std::vector<std::string>{"3", "3", "3"}));

  ASSERT_EQ(Rows(transTarget).size(), 3u);
  const HTag& first = *Rows(transTarget)[0];
  // Here the id comes first and the symbol last, unlike the plain trade conversion, which starts
  // with the symbol and ends with the account.
  EXPECT_EQ(Ordered(first).front(), (std::pair<std::string, std::string>{"trans_id", "20"}));
  EXPECT_EQ(Ordered(first).back(), (std::pair<std::string, std::string>{"sym_name", "IBM"}));
  EXPECT_EQ(first.GetAttribute("acct_id"), "4");  // the first account of the old id
  EXPECT_EQ(Rows(transTarget)[1]->GetAttribute("trans_id"), "21");
  EXPECT_EQ(Rows(transTarget)[1]->GetAttribute("acct_id"), "6");
  EXPECT_FALSE(Rows(transTarget)[2]->HasAttribute("acct_id"));  // old account 9 was never converted

  ASSERT_EQ(Rows(grpTarget).size(), 2u);
  const HTag& skippedClose = *Rows(grpTarget)[0];
  EXPECT_EQ(skippedClose.GetAttribute("grp_id"), "1");
  EXPECT_EQ(skippedClose.GetAttribute("trans_id_open"), "20");
  // Old trade 11 has no new id, so the reference is left out instead of pointing at a wrong trade;
  // the group itself stays.
  EXPECT_FALSE(skippedClose.HasAttribute("trans_id_close"));
  EXPECT_EQ(Rows(grpTarget)[1]->GetAttribute("trans_id_close"), "21");
  EXPECT_EQ(maps.at("grp_table"), (IdMap{{5, 1}, {6, 2}}));

  // Without the maps of the tables they follow, trades and groups convert nothing.
  ClientIdMaps none;
  HTag empty("table");
  // With nothing converted, the starting number comes back unchanged, so a caller can go on
  // numbering from it.
  EXPECT_EQ(ConvertTransactionsRenumbered(&empty, trades.get(), types, 50, none), 50);
  EXPECT_EQ(ConvertGroupsRenumbered(&empty, groups.get(), 8, none), 8);
  EXPECT_TRUE(Rows(empty).empty());
}

}  // namespace
