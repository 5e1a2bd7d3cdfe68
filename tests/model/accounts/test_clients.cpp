/*
 * Runs HClientDAO and HUserDAO against the seeded test database: finding clients by name, storing
 * preferences, importing clients from a tag tree and writing the login status. The tests prepare
 * rows with SQL, call the DAO singletons, and then read the tables again to see what was really
 * stored. Clients are loaded with LoadClients before FindClient is asked for one. Ids are passed
 * as text, and several tests check that text which is not a plain number is refused.
 */
#include <gtest/gtest.h>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HClientDAO.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ReadTagText;
using qmtest::ScalarOf;

namespace {

class ClientsTest : public qmtest::DatabaseTest {
 protected:
  // Both singletons go after each test, so clients loaded by one test are not found by the next.
  void TearDown() override {
    HClientDAO::Destroy();
    HUserDAO::Destroy();
  }
  // Queries the table on every call, so the map shows what is stored at that moment. Column 1
  // holds the preference key and column 2 its value; a failed query is reported and leaves the map
  // empty.
  std::map<int, std::string> Prefs(const std::string& client) {
    DBQueryResult rows;
    EXPECT_TRUE(HClientDAO::Instance()->GetClientPreferences(rows, client));
    std::map<int, std::string> out;
    for (const auto& row : rows) out[std::stoi(row[1])] = row[2];
    return out;
  }
};

TEST_F(ClientsTest, SeededClientAndItsPreferencesLoad) {
  HClientDAO* dao = HClientDAO::Instance();
  ASSERT_TRUE(dao->LoadClients("1"));
  const HClientRecord* c = dao->FindClient("default");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Get(HClientRecord::kClientId), "1");
  EXPECT_EQ(c->Get(HClientRecord::kClientFirst), "default");
  EXPECT_EQ(c->Get(HClientRecord::kUserId), "");
  EXPECT_EQ(dao->FindClient("Default"), nullptr);  // names match exactly

  std::map<int, std::string> prefs = Prefs("1");
  EXPECT_EQ(prefs.size(), 42u);
  EXPECT_EQ(prefs[1], "fifo");
  EXPECT_EQ(prefs[3], "false");
  DBQueryResult all;
  ASSERT_TRUE(dao->GetClientPreferences(all, ""));
  // An empty client id asks for the rows of all clients; with only the seeded client present, that
  // is the same 42.
  EXPECT_EQ(all.size(), 42);
  EXPECT_FALSE(dao->LoadClients("1 or 1=1"));
}

TEST_F(ClientsTest, FirstClientOfANameWins) {
  // Both rows belong to user 1 and share a name, so only client_first tells which of them
  // FindClient returned.
  ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) values "
                   "(2, 'twin', 'first', 1), (3, 'twin', 'second', 1)"));
  ASSERT_TRUE(HClientDAO::Instance()->LoadClients("1"));
  EXPECT_EQ(HClientDAO::Instance()->FindClient("twin")->Get(HClientRecord::kClientFirst), "first");
}

TEST_F(ClientsTest, PreferencesSaveTheirExactTextAndMissingRowsAreCreated) {
  HClientDAO* dao = HClientDAO::Instance();
  // The backslash and the apostrophe both have a meaning inside an SQL string, so this path comes
  // back unchanged only if both are escaped.
  std::map<int, std::string> values = {{1, "lifo"}, {5, "C:\\Users\\o'brien\\data"}};
  ASSERT_TRUE(dao->SavePreferences(values, "1"));
  std::map<int, std::string> back = Prefs("1");
  EXPECT_EQ(back[1], "lifo");
  EXPECT_EQ(back[5], "C:\\Users\\o'brien\\data");

  // With the row gone there is nothing to update, so the save has to insert it.
  ASSERT_TRUE(Exec("delete from client_pref_table where client_id = 1 and pref_id = 3"));
  ASSERT_TRUE(dao->SavePreferences({{3, "true"}}, "1"));
  EXPECT_EQ(Prefs("1")[3], "true");

  // A key that names no preference fails the save, and nothing of it stays.
  EXPECT_FALSE(dao->SavePreferences({{1, "fifo"}, {9999, "x"}}, "1"));
  // Key 1 was sent as "fifo" together with the bad key; the earlier "lifo" shows that the whole
  // save was undone.
  EXPECT_EQ(Prefs("1")[1], "lifo");
  EXPECT_FALSE(dao->SavePreferences({{1, "x"}}, "1; drop table client_table"));
}

// The limit is 250 characters, counted neither in bytes nor in stored length. The 250 apostrophes
// take 1500 bytes when stored and still fit, and 249 letters plus the three-byte check mark are
// 252 bytes but exactly 250 characters.
TEST_F(ClientsTest, PreferenceValuesKeepTheirLimitOfCharactersAndAreCutOnlyOnAWholeOne) {
  HClientDAO* dao = HClientDAO::Instance();
  const std::string check = "\xE2\x9C\x93";  // 3 bytes
  // 250 characters, each stored as six bytes: kept whole.
  const std::string quotes(250, '\'');
  // 251 characters: the last one kept is the apostrophe, the "✓" goes.
  const std::string over = std::string(249, 'a') + "'" + check;
  // 252 characters: cut after the "✓", the apostrophe goes.
  const std::string overByTwo = std::string(249, 'a') + check + "'\"";
  ASSERT_TRUE(dao->SavePreferences({{1, quotes}, {2, over}, {3, overByTwo}}, "1"));
  std::map<int, std::string> back = Prefs("1");
  EXPECT_EQ(back[1], quotes);
  EXPECT_EQ(back[2], std::string(249, 'a') + "'");
  EXPECT_EQ(back[3], std::string(249, 'a') + check);
}

TEST_F(ClientsTest, ImportMatchesClientsByNameOrInsertsThem) {
  ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) values "
                   "(2, 'twin', 'a', 1), (3, 'twin', 'b', 1)"));
  // One element for each outcome: a name that exists once, a name that is new, and a name that two
  // clients share.
  std::unique_ptr<HTag> table = ReadTagText(
      "<table name=\"client_table\">"
      "<element client_id=\"7\" client_name=\"default\" client_first=\"x\" user_id=\"1\"></element>"
      "<element client_id=\"8\" client_name=\"O'Neil\" client_first=\"new\" user_id=\"1\"></element>"
      "<element client_id=\"9\" client_name=\"twin\" user_id=\"1\"></element>"
      "</table>");
  ASSERT_TRUE(table);
  ImportIdMap ids;
  // The test opens and closes the transaction around ImportClients itself.
  ASSERT_TRUE(Database::Instance()->BeginTransaction());
  ASSERT_TRUE(HClientDAO::Instance()->ImportClients(table.get(), ids));
  ASSERT_TRUE(Database::Instance()->EndTransaction(1));
  ImportIds& clients = ids["client_table"];
  EXPECT_EQ(clients[7], 1);
  // The new client's id is taken from the map, since the file's 8 need not be kept; it must lie
  // above 3, the highest id in use before the import.
  int newId = clients[8];
  EXPECT_GT(newId, 3);
  EXPECT_EQ(clients[9], 1);  // a name held twice is not matched
  EXPECT_EQ(ScalarOf("select client_name from client_table where client_id = " + std::to_string(newId)), "O'Neil");
  // The seeded client, the two twins and O'Neil make 4, so neither the matched nor the ambiguous
  // element added a row.
  EXPECT_EQ(ScalarOf("select count(*) from client_table"), "4");
  auto elements = table->GetChildren("element");
  // For a matched client the import also rewrites the id in the tree, here from 7 to 1. The
  // ambiguous element keeps its 9, although the map sends 9 to client 1.
  EXPECT_EQ(elements[0]->GetAttribute("client_id"), "1");
  EXPECT_EQ(elements[2]->GetAttribute("client_id"), "9");
}

TEST_F(ClientsTest, LoginStatusIsWritten) {
  // Set first and cleared afterwards, so both stored forms, 1 and 0, are seen to be written.
  ASSERT_TRUE(HUserDAO::Instance()->SetLoginStatus("1", true));
  EXPECT_EQ(ScalarOf("select user_login_status from user_table where user_id = 1"), "1");
  ASSERT_TRUE(HUserDAO::Instance()->SetLoginStatus("1", false));
  EXPECT_EQ(ScalarOf("select user_login_status from user_table where user_id = 1"), "0");
  EXPECT_FALSE(HUserDAO::Instance()->SetLoginStatus("1 or 1", false));
}

}  // namespace
