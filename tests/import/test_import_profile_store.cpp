// The import-profile store on the embedded database: saving, loading and
// deleting profiles and their action words, and the stored text forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "core/HDateTime.h"
#include "import/profiles/HImportProfileStore.h"
#include "ledgerbase/DBQueryResult.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

// The seeded state already holds two profiles, "QM 2.X file" and "QM 3.X file", which is why
// whole-table counts below expect 2 when a test has left nothing of its own. Results are read back
// by plain SQL or by a load from the tables, so a value that only lived in the saving store would
// not pass.
class ImportProfileStoreTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
  }
  // Runs even when an ASSERT ended the test early, so cleanup belongs here and not at the end of a
  // test. "if exists" covers the tests that made no trigger or dropped it themselves.
  void TearDown() override {
    HDateTime::PinNowUtc(0);
    // Triggers are no part of the seeded state the next test starts from.
    Exec("drop trigger if exists refuse_words");
    Exec("drop trigger if exists keep_profiles");
  }

  // A profile that saves as it stands; tests change single fields of it. Later numbers come from
  // here: two action words, heading row 2, data row 1, five columns.
  static HImportProfile Swing(const std::string& name = "swing") {
    HImportProfile p;
    p.imp_profile_name = name;
    p.imp_heading_row = 2;
    p.imp_heading_col = 0;
    p.imp_data_row = 1;
    p.imp_data_col = 0;
    p.imp_seperator = ',';
    p.imp_col_order = {"trans_dttrade", "trans_action", "sym_name", "trans_qty", "trans_unitprice"};
    p.action_words = {{"BOT", "Buy"}, {"SLD", "Sell"}};
    p.imp_brok_id = 1010;
    return p;
  }

  // The store is thrown away after the save, so a later load by another store can get its values
  // only from the database.
  static bool SaveProfile(const HImportProfile& profile) {
    HImportProfileStore store;
    store.Profile() = profile;
    return store.Save();
  }

  // The name goes into the SQL text unescaped, so pass plain names only. The count comes back as
  // text: compare it with "0", not 0.
  static std::string Count(const std::string& table, const std::string& name) {
    return ScalarOf("select count(*) from " + table + " where imp_profile_name = '" + name + "'");
  }
};

TEST_F(ImportProfileStoreTest, NewProfileTakesOneTimeForBothDatesAndAnUpdateKeepsTheCreation) {
  HDateTime::PinNowUtc(qmtest::MakePacked(2026, 3, 4, 10, 20, 30));
  ASSERT_TRUE(SaveProfile(Swing()));
  const std::string created = ScalarOf("select imp_dtcreated from imp_profile_table where imp_profile_name='swing'");
  EXPECT_EQ(created, ScalarOf("select imp_dtlastused from imp_profile_table where imp_profile_name='swing'"));
  EXPECT_NE(created, "<none>");

  // A second pinned time makes the change of the last-used date certain, however fast the test
  // runs.
  HDateTime::PinNowUtc(qmtest::MakePacked(2026, 5, 6, 11, 0, 0));
  HImportProfileStore store;
  ASSERT_TRUE(store.Load("swing"));
  store.Profile().action_words["buy to open"] = "Buy to Cover";
  store.Profile().action_words["BOT"] = "Sell";
  store.Profile().imp_data_row = 3;
  ASSERT_TRUE(store.Save());

  EXPECT_EQ(created, ScalarOf("select imp_dtcreated from imp_profile_table where imp_profile_name='swing'"));
  EXPECT_NE(created, ScalarOf("select imp_dtlastused from imp_profile_table where imp_profile_name='swing'"));
  EXPECT_EQ("3", ScalarOf("select imp_data_row from imp_profile_table where imp_profile_name='swing'"));
  // BOT and SLD plus the new "buy to open" make 3. BOT was changed, not added: a second row for it
  // would give 4.
  EXPECT_EQ("3", Count("imp_transtype_table", "swing"));

  HImportProfileStore again;
  ASSERT_TRUE(again.Load("swing"));
  const std::map<std::string, std::string> words = {{"BOT", "Sell"}, {"SLD", "Sell"}, {"buy to open", "Buy to Cover"}};
  EXPECT_EQ(words, again.Profile().action_words);
}

TEST_F(ImportProfileStoreTest, StoredFormsReadBack) {
  HImportProfile p = Swing();
  p.imp_heading_row = -1;
  p.imp_heading_col = -1;
  p.imp_seperator = '\t';
  p.imp_col_order = {"trans_dttrade", "extra Notes", "trans_qty"};
  p.imp_org_col_order = {};
  p.ignored_cols = {"trans_unitprice", "trans_commission"};
  p.imp_prec_kword = "Trades";
  p.imp_end_kword = "Total";
  ASSERT_TRUE(SaveProfile(p));

  // The -1 set above is stored as 0, so it also loads as 0 and not as -1.
  EXPECT_EQ("0", ScalarOf("select imp_heading_row from imp_profile_table where imp_profile_name='swing'"));
  // The separator is stored as its character code in decimal: a tab is 9.
  EXPECT_EQ("9", ScalarOf("select imp_seperator from imp_profile_table where imp_profile_name='swing'"));
  EXPECT_EQ("trans_dttrade,extra Notes,trans_qty",
            ScalarOf("select imp_col_order from imp_profile_table where imp_profile_name='swing'"));
  // Ignored columns are stored in alphabetical order although trans_unitprice was given first; the
  // column order above keeps the order it was given, since there the position matters.
  EXPECT_EQ("trans_commission,trans_unitprice",
            ScalarOf("select imp_ignored_cols from imp_profile_table where imp_profile_name='swing'"));

  HImportProfileStore store;
  ASSERT_TRUE(store.Load("swing"));
  const HImportProfile& loaded = store.Profile();
  EXPECT_EQ(0, loaded.imp_heading_row);
  EXPECT_EQ(0, loaded.imp_heading_col);
  EXPECT_EQ(2 - 1, loaded.imp_data_row);
  EXPECT_EQ('\t', loaded.imp_seperator);
  EXPECT_EQ(p.imp_col_order, loaded.imp_col_order);
  // An empty list does not come back empty: it loads as one empty heading, so code that asks
  // whether headings were stored cannot go by the size alone.
  EXPECT_EQ(std::vector<std::string>{""}, loaded.imp_org_col_order);
  EXPECT_EQ(p.ignored_cols, loaded.ignored_cols);
  EXPECT_EQ("Trades", loaded.imp_prec_kword);
  EXPECT_EQ("Total", loaded.imp_end_kword);
  EXPECT_EQ(1010, loaded.imp_brok_id);
  EXPECT_EQ(p.action_words, loaded.action_words);
}

TEST_F(ImportProfileStoreTest, LoadOfAnUnknownNameKeepsTheRecordAndEmptiesTheActionWords) {
  ASSERT_TRUE(SaveProfile(Swing()));
  HImportProfileStore store;
  ASSERT_TRUE(store.Load("swing"));
  ASSERT_FALSE(store.Profile().action_words.empty());
  // True here does not mean that the profile was found. The same store is used on purpose: its
  // record still shows "swing", so a caller has to compare the name to notice the miss.
  EXPECT_TRUE(store.Load("nobody"));
  EXPECT_EQ("swing", store.Profile().imp_profile_name);
  EXPECT_EQ(2, store.Profile().imp_heading_row);
  EXPECT_TRUE(store.Profile().action_words.empty());
}

TEST_F(ImportProfileStoreTest, NamesAndWordsWithQuotesAndPercentSaveLoadAndDelete) {
  struct Case {
    std::string name;
    std::string word;
  };
  // The pairs cover single quotes, double quotes, percent signs and a backslash, in the name and
  // in the word. The last word would change the meaning of a query if it were joined in without
  // escaping.
  const std::vector<Case> cases = {
      {"O'Brien's", "it's bought"},
      {"say \"hi\"", "\"SOLD\""},
      {"100% swing", "5% div"},
      {"a'b\"c%d\\e", "x' or '1'='1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HImportProfile p = Swing(c.name);
    p.imp_prec_kword = c.word;
    p.action_words = {{c.word, "Buy"}};
    ASSERT_TRUE(SaveProfile(p));
    // A second save finds the stored row again.
    ASSERT_TRUE(SaveProfile(p));

    HImportProfileStore store;
    ASSERT_TRUE(store.Load(c.name));
    EXPECT_EQ(c.name, store.Profile().imp_profile_name);
    EXPECT_EQ(c.word, store.Profile().imp_prec_kword);
    EXPECT_EQ((std::map<std::string, std::string>{{c.word, "Buy"}}), store.Profile().action_words);

    DBQueryResult names;
    ASSERT_TRUE(store.GetProfileNames(names));
    int found = 0;
    // The comparison adds 1 for each match, so a second save that inserted instead of updating
    // would give 2.
    for (const HRow& row : names) found += row[0] == c.name;
    EXPECT_EQ(1, found);

    ASSERT_TRUE(store.Delete(c.name));
    // Load succeeds for a name that is gone, so the emptied action words are what shows the
    // deletion.
    ASSERT_TRUE(store.Load(c.name));
    EXPECT_TRUE(store.Profile().action_words.empty());
  }
  EXPECT_EQ("2", ScalarOf("select count(*) from imp_profile_table"));
  // Words left behind under a case's name would count in the total but not among the "QM" names,
  // and the two counts would differ.
  EXPECT_EQ(ScalarOf("select count(*) from imp_transtype_table where imp_profile_name like 'QM %'"),
            ScalarOf("select count(*) from imp_transtype_table"));
}

TEST_F(ImportProfileStoreTest, AnActionTextThatIsNoActionReadsBackEmpty) {
  HImportProfile p = Swing();
  // "Teleport" saves without complaint but loads as empty text, while "bUY" is matched regardless
  // of case and loads as "Buy".
  p.action_words = {{"XFER", "Teleport"}, {"buy", "bUY"}};
  ASSERT_TRUE(SaveProfile(p));
  HImportProfileStore store;
  ASSERT_TRUE(store.Load("swing"));
  EXPECT_EQ("", store.Profile().action_words["XFER"]);
  EXPECT_EQ("Buy", store.Profile().action_words["buy"]);
}

TEST_F(ImportProfileStoreTest, ASaveThatWouldCutAListFailsAndWritesNothing) {
  HImportProfile p = Swing();
  // 24 columns headed by long unknown headings: far over the column.
  for (int i = 0; i < 24; ++i) p.imp_col_order.push_back("extra Unrecognised heading " + std::to_string(i));
  // Joined by commas, the five columns of Swing take 61 characters and the 24 headings bring the
  // list to 771.
  EXPECT_FALSE(SaveProfile(p));
  EXPECT_EQ("0", Count("imp_profile_table", "swing"));
  EXPECT_EQ("0", Count("imp_transtype_table", "swing"));

  // The same list within the column saves whole.
  p.imp_col_order.resize(5 + 3);
  // With three of the long headings left the list is 148 characters, so it was the total length
  // that failed and not the headings themselves.
  ASSERT_TRUE(SaveProfile(p));
  HImportProfileStore store;
  ASSERT_TRUE(store.Load("swing"));
  EXPECT_EQ(p.imp_col_order, store.Profile().imp_col_order);

  HImportProfile wide = p;
  // 40 headings of 19 characters with 39 commas make 799. This time the row exists already, so the
  // refusal must also leave the earlier values in place.
  wide.imp_org_col_order.assign(40, "A heading of a file");
  EXPECT_FALSE(SaveProfile(wide));
  ASSERT_TRUE(store.Load("swing"));
  EXPECT_EQ(std::vector<std::string>{""}, store.Profile().imp_org_col_order);
}

TEST_F(ImportProfileStoreTest, AProfileWithoutANameOrBrokerIsNotSaved) {
  // A name of blanks only counts as no name.
  HImportProfile unnamed = Swing("  ");
  EXPECT_FALSE(SaveProfile(unnamed));
  HImportProfile noBroker = Swing();
  noBroker.imp_brok_id = 4711;
  EXPECT_FALSE(SaveProfile(noBroker));
  EXPECT_EQ("2", ScalarOf("select count(*) from imp_profile_table"));
}

TEST_F(ImportProfileStoreTest, AFailedWriteLeavesNoHalfProfile) {
  // The server refuses every new action word: the profile row goes with them.
  ASSERT_TRUE(Exec("create trigger refuse_words before insert on imp_transtype_table for each row "
                   "signal sqlstate '45000' set message_text = 'refused'"));
  // The trigger fires per inserted word, so this relies on Swing having action words; without them
  // the save would meet no refusal.
  EXPECT_FALSE(SaveProfile(Swing()));
  EXPECT_EQ("0", Count("imp_profile_table", "swing"));
  EXPECT_EQ("0", Count("imp_transtype_table", "swing"));
}

TEST_F(ImportProfileStoreTest, DeleteRemovesBothOrNeither) {
  ASSERT_TRUE(SaveProfile(Swing()));
  // Only the profile row is protected, so the two words must still be there after the failed call,
  // whichever table is handled first.
  ASSERT_TRUE(Exec("create trigger keep_profiles before delete on imp_profile_table for each row "
                   "signal sqlstate '45000' set message_text = 'kept'"));
  HImportProfileStore store;
  EXPECT_FALSE(store.Delete("swing"));
  EXPECT_EQ("1", Count("imp_profile_table", "swing"));
  EXPECT_EQ("2", Count("imp_transtype_table", "swing"));

  ASSERT_TRUE(Exec("drop trigger keep_profiles"));
  // The same store deletes again, which shows that the failed attempt left nothing behind that
  // blocks it.
  EXPECT_TRUE(store.Delete("swing"));
  EXPECT_EQ("0", Count("imp_profile_table", "swing"));
  EXPECT_EQ("0", Count("imp_transtype_table", "swing"));
}

TEST_F(ImportProfileStoreTest, ListQueries) {
  ASSERT_TRUE(SaveProfile(Swing()));
  // The broker has to exist first, because a save with an unknown broker id is refused.
  ASSERT_TRUE(Exec("insert into broker_table (brok_id, brok_name) values (4242, 'Gone Broker')"));
  HImportProfile other = Swing("other broker");
  other.imp_brok_id = 4242;
  ASSERT_TRUE(SaveProfile(other));

  HImportProfileStore store;
  DBQueryResult names;
  ASSERT_TRUE(store.GetNamesForBroker(names, "1010"));
  // Collecting the names in a set leaves the order of the query untested.
  std::set<std::string> forNone;
  for (const HRow& row : names) forNone.insert(row[0]);
  EXPECT_EQ((std::set<std::string>{"QM 2.X file", "QM 3.X file", "swing"}), forNone);
  // Blanks around the id are accepted, and the result replaces the three names from the call
  // before.
  ASSERT_TRUE(store.GetNamesForBroker(names, " 4242 "));
  ASSERT_EQ(1, names.size());
  EXPECT_EQ("other broker", names[0][0]);
  // A broker id that is no number never reaches the server.
  EXPECT_FALSE(store.GetNamesForBroker(names, "1010 or 1=1"));
  // The one row of the previous query is gone too, so a refused call does not leave old names to
  // be taken for an answer.
  EXPECT_EQ(0, names.size());

  DBQueryResult list;
  ASSERT_TRUE(store.GetProfileList(list));
  // The two seeded profiles plus "swing" and "other broker" make 4.
  EXPECT_EQ(4, list.size());
  for (const HRow& row : list) {
    ASSERT_EQ(4u, row.size());
    if (row[0] == "other broker") {
      // The fourth column carries the broker's name from broker_table, not the id 4242 kept in the
      // profile.
      EXPECT_EQ("Gone Broker", row[3]);
    }
  }
}

}  // namespace
