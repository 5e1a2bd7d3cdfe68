/*
 * Follows the session singleton from its start without a client through selecting, changing,
 * saving and switching clients. Selecting a client by name loads its record, preferences and
 * account report choices, and copies some preferences into global settings. A selection that
 * succeeds first saves the preferences of the client selected before, so a change made in memory
 * reaches client_pref_table then or through SaveClientData. A selection that fails leaves the
 * session, the preferences and the table as they were.
 */
#include <gtest/gtest.h>

#include "core/EnumTypes.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HClientDAO.h"
#include "model/accounts/HSession.h"
#include "tests/support/TestDatabase.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// Reads the table past the session, so a test can tell what was saved from what is merely held in
// memory.
std::string StoredPref(int client, int key) {
  return ScalarOf("select pref_value from client_pref_table where client_id = " + std::to_string(client) +
                  " and pref_id = " + std::to_string(key));
}

class SessionTest : public qmtest::DatabaseTest {
 protected:
  // The session is a singleton. Without this the client selected by one test would still be
  // selected in the next.
  void TearDown() override { HSession::Destroy(); }

  // A second client of the user, with a copy of the first client's preference
  // rows and a different matching method.
  static void AddSecondClient() {
    ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                     "values (2, 'second', 'second', 1)"));
    ASSERT_TRUE(Exec("insert into client_pref_table (client_id, pref_id, pref_value) "
                     "select 2, pref_id, pref_value from client_pref_table where client_id = 1"));
    // Two values are made to differ from the copied rows: key 1, the matching method, and key 8,
    // the screens precision. They show whose preferences are loaded after a switch.
    ASSERT_TRUE(Exec("update client_pref_table set pref_value = 'lifo' where client_id = 2 and pref_id = 1"));
    ASSERT_TRUE(Exec("update client_pref_table set pref_value = '4' where client_id = 2 and pref_id = 8"));
  }
  // A failed ASSERT returns from this helper alone. The calling test goes on, although it is
  // already marked as failed.
  static void AddAccount(int acctId, int clientId) {
    ASSERT_TRUE(Exec("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, "
                     "brok_id, client_id, acct_start_cash) values (" +
                     std::to_string(acctId) + ", 'a" + std::to_string(acctId) + "', 0, 0, 1, 1010, " +
                     std::to_string(clientId) + ", 0)"));
  }
};

TEST_F(SessionTest, StartsWithTheFixedUserAndNoClient) {
  HSession* session = HSession::Instance();
  EXPECT_EQ(HSession::Instance(), session);
  EXPECT_EQ(session->GetUserId(), "1");
  EXPECT_EQ(session->GetUserName(), "admin");
  EXPECT_FALSE(session->HasClient());
  EXPECT_EQ(session->GetClientId(), "");
  EXPECT_EQ(session->GetCurrentClient(), nullptr);
  // The preferences object exists before a client does, so setting a value on it works. Saving is
  // what gets refused.
  ASSERT_NE(session->GetPreferences(), nullptr);
  EXPECT_EQ(session->GetClientDAO(), HClientDAO::Instance());
  EXPECT_EQ(session->GetUserDAO(), HUserDAO::Instance());
  EXPECT_EQ(session->GetAcctRptPrefs(), AcctRptPrefTable::Instance());
  // Nothing to save before a client is selected.
  session->GetPreferences()->SetString(ClientPrefGroupMethod, "lifo");
  EXPECT_FALSE(session->SaveClientData());
  EXPECT_EQ(StoredPref(1, ClientPrefGroupMethod), "fifo");
}

TEST_F(SessionTest, SelectingTheDefaultClientLoadsItsData) {
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = '3' where client_id = 1 and pref_id = 8"));
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = '5' where client_id = 1 and pref_id = 10"));
  AddAccount(7, 1);
  ASSERT_TRUE(Exec("insert into acct_rpt_pref_table values (7, 1, 0, 1)"));
  // The globals start with values that the selection has to overwrite. -1 is none of the expected
  // 3, 2 and 5, and both flags start as the opposite of what is expected, so a value that was not
  // copied would show.
  g_nScreensPrecision = g_nExportsPrecision = g_nDefaultPrecision = -1;
  g_bShowDuplicates = false;
  g_bTradeSequenceNotByTime = true;

  HSession* session = HSession::Instance();
  ASSERT_TRUE(session->SelectClient("default"));
  EXPECT_TRUE(session->HasClient());
  EXPECT_EQ(session->GetClientName(), "default");
  EXPECT_EQ(session->GetClientId(), "1");
  ASSERT_NE(session->GetCurrentClient(), nullptr);
  EXPECT_EQ(session->GetCurrentClient()->Get(HClientRecord::kClientId), "1");

  CClientPreferences* prefs = session->GetPreferences();
  EXPECT_EQ(prefs->GetClientId(), "1");
  EXPECT_EQ(prefs->GetString(ClientPrefGroupMethod), "fifo");
  EXPECT_EQ(prefs->GetValues().size(), 42u);
  EXPECT_EQ(g_nScreensPrecision, 3);
  // The exports precision was not updated above, so this is the value from the test database,
  // unlike the 3 and 5 written for keys 8 and 10.
  EXPECT_EQ(g_nExportsPrecision, 2);
  EXPECT_EQ(g_nDefaultPrecision, 5);
  EXPECT_TRUE(g_bShowDuplicates);
  EXPECT_FALSE(g_bTradeSequenceNotByTime);

  // The account report choices of the client are loaded with it.
  AcctRptPrefSet* set = nullptr;
  ASSERT_TRUE(session->GetAcctRptPrefs()->Find("7", set));
  std::set<int> types;
  EXPECT_TRUE(set->GetSecurityTypes(InvestorTypesTrader, ReportMethodMtoM, types));
  EXPECT_EQ(types, std::set<int>{0});
}

TEST_F(SessionTest, AChangedPreferenceSavesAndReloads) {
  HSession* session = HSession::Instance();
  ASSERT_TRUE(session->SelectClient("default"));
  session->GetPreferences()->SetInt(ClientPrefExportsPrecision, 4);
  ASSERT_TRUE(session->SaveClientData());
  EXPECT_EQ(StoredPref(1, ClientPrefExportsPrecision), "4");

  // Destroying the session drops the preferences held in memory, so the 4 found after the next
  // selection must come from the table. The old pointer is dead from here on and is fetched again.
  HSession::Destroy();
  session = HSession::Instance();
  EXPECT_EQ(session->GetCurrentClient(), nullptr);
  EXPECT_FALSE(session->HasClient());
  ASSERT_TRUE(session->SelectClient("default"));
  EXPECT_EQ(session->GetPreferences()->GetInt(ClientPrefExportsPrecision), 4);
  EXPECT_EQ(g_nExportsPrecision, 4);
}

TEST_F(SessionTest, AnUnknownClientNameLeavesTheSessionAsItWas) {
  HSession* session = HSession::Instance();
  // Before any client: still none afterwards.
  EXPECT_FALSE(session->SelectClient("nobody"));
  EXPECT_FALSE(session->HasClient());
  EXPECT_EQ(session->GetClientName(), "");

  ASSERT_TRUE(session->SelectClient("default"));
  CClientPreferences* prefs = session->GetPreferences();
  // The unsaved "lifo" reveals two mistakes: a failed selection that saves would write it to the
  // table, and one that reloads would bring back "fifo".
  prefs->SetString(ClientPrefGroupMethod, "lifo");  // unsaved change
  // A name has to match exactly. "Default" with a capital letter finds nothing, and quotes are
  // taken as part of the name.
  for (const std::string name : {"nobody", "Default", "", "default' or '1'='1"}) {
    EXPECT_FALSE(session->SelectClient(name)) << name;
    EXPECT_EQ(session->GetClientName(), "default") << name;
    EXPECT_EQ(session->GetClientId(), "1") << name;
    ASSERT_NE(session->GetCurrentClient(), nullptr) << name;
    EXPECT_EQ(session->GetPreferences(), prefs);
    EXPECT_EQ(prefs->GetClientId(), "1");
    EXPECT_EQ(prefs->GetString(ClientPrefGroupMethod), "lifo") << name;
  }
  // Nothing was written for the failed selections.
  EXPECT_EQ(StoredPref(1, ClientPrefGroupMethod), "fifo");
}

TEST_F(SessionTest, SwitchingClientsSavesThePreviousOne) {
  AddSecondClient();
  AddAccount(7, 1);
  AddAccount(8, 2);
  // Each client has one account with a report choice. Find succeeds for 7 or for 8 depending on
  // the selected client, so the choices of the previous client must be dropped on a switch.
  ASSERT_TRUE(Exec("insert into acct_rpt_pref_table values (7, 0, 0, 0), (8, 0, 0, 2)"));

  HSession* session = HSession::Instance();
  ASSERT_TRUE(session->SelectClient("default"));
  AcctRptPrefSet* set = nullptr;
  EXPECT_TRUE(session->GetAcctRptPrefs()->Find("7", set));
  EXPECT_FALSE(session->GetAcctRptPrefs()->Find("8", set));
  // No SaveClientData follows, so the switch itself has to write this value.
  session->GetPreferences()->SetBool(ClientPrefWashSale, true);

  ASSERT_TRUE(session->SelectClient("second"));
  EXPECT_EQ(StoredPref(1, ClientPrefWashSale), "true");  // the previous client's values were saved
  EXPECT_EQ(session->GetClientId(), "2");
  EXPECT_EQ(session->GetPreferences()->GetString(ClientPrefGroupMethod), "lifo");
  // The rows of the second client were copied before the change above, so false is its own value
  // and not a leftover.
  EXPECT_FALSE(session->GetPreferences()->GetBool(ClientPrefWashSale));
  EXPECT_EQ(g_nScreensPrecision, 4);
  EXPECT_FALSE(session->GetAcctRptPrefs()->Find("7", set));
  EXPECT_TRUE(session->GetAcctRptPrefs()->Find("8", set));

  // Selecting the current client again saves and reloads it.
  session->GetPreferences()->SetString(ClientPrefGroupMethod, "hifo");
  // The save has to come before the reload. The other way round, the stored "lifo" would replace
  // "hifo".
  ASSERT_TRUE(session->SelectClient("second"));
  EXPECT_EQ(StoredPref(2, ClientPrefGroupMethod), "hifo");
  EXPECT_EQ(session->GetPreferences()->GetString(ClientPrefGroupMethod), "hifo");
}

}  // namespace
