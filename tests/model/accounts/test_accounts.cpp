/*
 * Tests AccountsTable, the accessor of accts_table, and through it passwords, report methods,
 * transactions, lists, currencies and backup import. Most tests run on a real database: they call
 * the accessor, then read the outcome back with plain SQL, so that a write is not judged only by
 * the code that made it. The database fixtures derive from AccountsTest, which selects a client on
 * HSession; further fixtures add rows for deletion, lists and import. Database, HSession and
 * AcctRptPrefTable are singletons shared with the accessor, so a test changes the accessor's
 * surroundings by destroying the session, opening a transaction or dropping a table before the
 * call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolRecord.h"
#include "platform/SecretStore.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// The first cell of each row.
std::vector<std::string> FirstCells(const DBQueryResult& rows) {
  // A row without cells gives the marker "<empty>", so it shows up in a comparison instead of
  // row[0] being read out of range.
  std::vector<std::string> out;
  for (const HRow& row : rows) out.push_back(row.empty() ? "<empty>" : row[0]);
  return out;
}

std::string Cell(const DBQueryResult& rows, int row, int column) {
  if (row >= rows.size() || static_cast<size_t>(column) >= rows[row].size()) return "<none>";
  return rows[row][static_cast<size_t>(column)];
}

// Both arguments go into the statement as they stand, so they must be ready SQL, with ids already
// turned into text.
int Count(const std::string& table, const std::string& where) {
  return StrToInt(ScalarOf("select count(*) from " + table + " where " + where));
}

// Base of the database tests: it selects a current client and offers helpers that add rows, either
// through the accessor (AddAccount) or by plain SQL (AddTrans, AddBroker).
class AccountsTest : public qmtest::DatabaseTest {
 protected:
  // The base fixture runs first, so that the database is set up before a client is selected. A
  // failed ASSERT here makes GoogleTest skip the test body, so no test runs without a client.
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  }
  void TearDown() override {
    // A test that stopped inside a transaction must not leave it open.
    Database::Instance()->EndTransaction(2);
    // Some tests destroy the session themselves to work without a client, so this can be the
    // second call. Dropping it here keeps one test's client from carrying over into the next.
    HSession::Destroy();
  }

  // A column too narrow for the encrypted form (as older databases had); the
  // passwords stored already are cut as such a database held them.
  static void NarrowPasswordColumn() {
    // The values are cut before the column shrinks, because MySQL in strict mode refuses to narrow
    // a column that still holds longer values. After this, a password stored encrypted earlier is
    // damaged and can't be read back.
    ASSERT_TRUE(Exec("update accts_table set acct_pass = left(acct_pass, 30)"));
    ASSERT_TRUE(Exec("alter table accts_table modify acct_pass CHAR(30)"));
  }

  // Client 2, beside client 1 that the fixture works with. Tests use it to show which calls stop
  // at the current client's accounts and which reach further.
  static void AddSecondClient() {
    ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                     "values (2, 'second', 'second', 1)"));
  }
  // Broker 2000 has a different text in nearly every column, so a test that reads "ORG" or "0900"
  // knows which broker column arrived in which field.
  static void AddBroker() {
    ASSERT_TRUE(Exec("insert into broker_table (brok_id, brok_name, brok_ofx_url, brok_org, brok_fid, brok_bid, "
                     "brok_order, brok_appid, brok_appver, brok_ofx_ver) values (2000, 'Brk', 'https://ofx.example', "
                     "'ORG', 'FID', 'BID', 1, 'APP', '0900', 2)"));
  }
  // The caller picks the transaction id, so that tests can name it in id lists and link positions,
  // events and groups to it. The account must exist already when the table enforces its
  // references.
  static void AddTrans(int transId, int acctId) {
    ASSERT_TRUE(Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                     "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name) values (" +
                     std::to_string(transId) + ", 0, 0, 0, 1, 1, '2009-01-15', 1, " + std::to_string(acctId) +
                     ", '$CASH$')"));
  }
  // A complete row that InsertAccount accepts. AcctColId stays empty because the accessor fills it
  // in; a test that modifies an account must set it. An empty password means that none is stored.
  static AccountRow NewRow(const std::string& name, const std::string& password = "") {
    AccountRow row;
    row.Set(AcctColName, name);
    row.Set(AcctColNum, "N-" + name);
    row.Set(AcctColUsername, "user");
    row.Set(AcctColPass, password);
    row.Set(AcctColTax, "1");
    row.Set(AcctColBrokId, "1010");
    row.Set(AcctColMtoM, "0");
    row.Set(AcctColSyncable, "1");
    row.Set(AcctColTransCurName, "USD");
    row.Set(AcctColRptCurName, "USD");
    row.Set(AcctColDaysPerReq, "90");
    return row;
  }
  // Returns the new id as text, or "" when the insert is refused. EXPECT is used because ASSERT
  // can only stand in functions that return void, so the test goes on after a failure here.
  static std::string AddAccount(const std::string& name, const std::string& password = "") {
    AccountsTable accounts;
    AccountRow row = NewRow(name, password);
    EXPECT_TRUE(accounts.InsertAccount(row)) << name;
    return row.Get(AcctColId);
  }
};

// ---------------------------------------------------------------------------
// Reserved names

TEST(AccountNames, ReservedNamesMatchInAnyCaseAndOnlyWhole) {
  // One column serves both functions: a null selector means that the name is not reserved and that
  // no selector may be written. The near misses differ by one letter, a missing hyphen or a blank
  // at either end.
  const struct {
    const char* name;
    const char* selector;  // null: not reserved
  } cases[] = {
      {"all", "-1"},
      {"ALL", "-1"},
      {"All Taxable", "-2"},
      {"all non-taxable", "-3"},
      {"ALL NON-TAXABLE", "-3"},
      {"all taxables", nullptr},
      {"alltaxable", nullptr},
      {"all non taxable", nullptr},
      {"all ", nullptr},
      {" all", nullptr},
      {"Main", nullptr},
      {"", nullptr},
  };
  // Called by hand because this test has no fixture and opens no database.
  AccountsTable::InitReservedNames();
  for (const auto& c : cases) {
    EXPECT_EQ(AccountsTable::IsReservedAccountName(c.name), c.selector != nullptr) << c.name;
    // The starting text proves that GetReservedSelector leaves its output alone for a name that
    // isn't reserved.
    std::string selector = "unchanged";
    EXPECT_EQ(AccountsTable::GetReservedSelector(c.name, selector), c.selector != nullptr) << c.name;
    EXPECT_EQ(selector, c.selector ? c.selector : "unchanged") << c.name;
  }
}

TEST(AccountRowTest, HasThirtySixEmptyColumns) {
  AccountRow row;
  // The plain number pins the width of the record, which other code relies on by position. The
  // check of HasField below ties the enumeration to it: with an AcctColCount of 35, column 35
  // would still be a field and the test would fail.
  EXPECT_EQ(row.FieldCount(), 36u);
  for (int column = 0; column < AcctColCount; ++column) EXPECT_EQ(row.Get(column), "") << column;
  EXPECT_FALSE(row.HasField(AcctColCount));
}

// ---------------------------------------------------------------------------
// Adding, changing and reading one account

TEST_F(AccountsTest, NewAccountGetsDefaultsClientAndReportMethods) {
  AccountsTable accounts;
  // The name holds both kinds of quotes and the password a quote, a double quote and a backslash,
  // so a value that isn't escaped properly breaks the statement or comes back changed.
  AccountRow row = NewRow("Joe's \"IRA\"", "p'w\"d\\1");
  ASSERT_TRUE(accounts.InsertAccount(row));
  // InsertAccount writes the new id into the row it was given; this is how a caller learns it.
  const std::string id = row.Get(AcctColId);
  ASSERT_TRUE(IsSqlInteger(id)) << id;

  const std::string where = "acct_id = " + id;
  // Joining the columns checks six at once. In MySQL concat gives NULL as soon as one part is
  // NULL, so a column left without a value fails as well. The fourth part, 1, is the client taken
  // from the session, since NewRow sets none.
  EXPECT_EQ(ScalarOf("select concat(acct_value, '/', acct_cash_avail, '/', acct_sync_sch, '/', client_id, '/', "
                     "acct_days_per_req, '/', acct_syncable) from accts_table where " + where),
            "0/0/0/1/90/1");
  // The default report methods: investor rows only.
  EXPECT_EQ(Count("acct_rpt_pref_table", where), 11);
  // Of the eleven rows, eight have a sec_type up to 7 together with investor type 0 and method 0;
  // the other three differ in at least one of these.
  EXPECT_EQ(Count("acct_rpt_pref_table", where + " and invest_type = 0 and sec_type <= 7 and acct_report_mthd = 0"),
            8);
  // Inserting must fill the cache of report methods as well as the table, and Find shows that both
  // agree.
  AcctRptPrefSet* cached = nullptr;
  EXPECT_TRUE(AcctRptPrefTable::Instance()->Find(id, cached));

  // The password is stored encrypted and reads back in clear.
  const std::string stored = ScalarOf("select acct_pass from accts_table where " + where);
  EXPECT_TRUE(platform::IsEncryptedSecret(stored)) << stored;
  // Looks for the first characters of the clear password, so a value that merely had a prefix put
  // before it would be caught.
  EXPECT_EQ(stored.find("p'w"), std::string::npos);

  AccountRow back;
  // GetAccount takes the id from the row it is given and fills the other fields in place.
  back.Set(AcctColId, id);
  ASSERT_TRUE(accounts.GetAccount(back));
  EXPECT_EQ(back.Get(AcctColName), "Joe's \"IRA\"");
  EXPECT_EQ(back.Get(AcctColPass), "p'w\"d\\1");
  EXPECT_EQ(back.Get(AcctColUsername), "user");
  // NewRow uses broker 1010, which goes by the name "None" in the database.
  EXPECT_EQ(back.Get(AcctColBrokName), "None");
  EXPECT_EQ(back.Get(AcctColClientId), "1");
  EXPECT_EQ(back.Get(AcctColTransCurName), "USD");
  EXPECT_EQ(back.Get(AcctColDaysPerReq), "90");
  EXPECT_EQ(back.Get(AcctColBrokOfxVer), "");  // read but not kept

  // The name is found by itself, quotes and all.
  int found = 0;
  ASSERT_TRUE(accounts.GetAccountIdByName("Joe's \"IRA\"", found));
  EXPECT_EQ(std::to_string(found), id);
}

TEST_F(AccountsTest, LeftOutColumnsTakeTheirDefaults) {
  AccountsTable accounts;
  AccountRow row = NewRow("Plain");
  // An empty field in the row means "not given": the write leaves it to the default, here 180 days
  // and not syncable, instead of storing an empty text.
  row.Set(AcctColDaysPerReq, "");
  row.Set(AcctColSyncable, "");
  ASSERT_TRUE(accounts.InsertAccount(row));
  // The password needs IFNULL because it is stored as NULL when empty, and one NULL would turn the
  // whole concat into NULL.
  EXPECT_EQ(ScalarOf("select concat(acct_days_per_req, '/', acct_syncable, '/', IFNULL(acct_pass, 'null')) "
                     "from accts_table where acct_id = " + row.Get(AcctColId)),
            "180/0/null");
}

TEST_F(AccountsTest, ReservedOrEmptyNamesAndMissingClientAreRefused) {
  AccountsTable accounts;
  // A name of blanks counts as empty, since trailing blanks are not part of a name. The row's id
  // must stay empty, as callers may take a filled id for a stored account.
  for (const char* name : {"all", "All Taxable", "ALL NON-TAXABLE", "", "  "}) {
    AccountRow row = NewRow(name);
    EXPECT_FALSE(accounts.InsertAccount(row)) << name;
    EXPECT_EQ(row.Get(AcctColId), "");
  }
  const std::string id = AddAccount("Main");
  // Renaming goes through the same check as adding, so a stored account can't take a reserved name
  // later.
  AccountRow rename = NewRow("all");
  rename.Set(AcctColId, id);
  EXPECT_FALSE(accounts.ModifyAccount(rename));
  EXPECT_EQ(ScalarOf("select acct_name from accts_table where acct_id = " + id), "Main");

  // The insert takes the client from the session and refuses when there is none. The one row
  // counted below is "Main", added while a client was current.
  HSession::Destroy();  // no client is current
  AccountRow orphan = NewRow("Orphan");
  EXPECT_FALSE(accounts.InsertAccount(orphan));
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "1");
}

// ---------------------------------------------------------------------------
// Names up to the column's limit of 30 characters, counted as typed

// A text of n characters repeating the pieces.
std::string RepeatPieces(const std::vector<std::string>& pieces, int n) {
  // Each piece must be one character, since n counts pieces and not bytes. The pieces "'" and
  // kSmile with n = 31 give 16 quotes and 15 smileys: 31 characters, but 16 + 15 * 4 = 76 bytes in
  // UTF-8.
  std::string out;
  for (int i = 0; i < n; ++i) out += pieces[static_cast<size_t>(i) % pieces.size()];
  return out;
}

// Written as UTF-8 byte escapes, so that the texts don't depend on the encoding the compiler
// assumes for the source.
const std::string kSmile = "\xF0\x9F\x98\x80";  // 4 bytes
const std::string kCheck = "\xE2\x9C\x93";      // 3 bytes
const std::string kEAcute = "\xC3\xA9";         // 2 bytes

TEST_F(AccountsTest, NamesWithinTheLimitAreStoredWholeAndFoundByName) {
  // The last three names have exactly 30 characters but take more bytes than that once stored or
  // encoded. A limit counted in bytes would refuse or cut them.
  const std::string names[] = {
      "Joe's \"Fun\" Account",                                      // 35 bytes stored
      std::string(30, '\''),                                        // 180 bytes stored
      RepeatPieces({"\"", "'", kSmile}, 30),                        // quotes and 4-byte characters
      RepeatPieces({"R", kEAcute, "'", "\"", kCheck, kSmile}, 30),  // a bit of everything
  };
  AccountsTable accounts;
  for (const std::string& name : names) {
    AccountRow row = NewRow(name);
    ASSERT_TRUE(accounts.InsertAccount(row)) << name;
    int found = 0;
    // Searching by name must bring the name into the same stored form as the insert did, or names
    // with quotes would not be found. The read by id then has to undo that form.
    ASSERT_TRUE(accounts.GetAccountIdByName(name, found)) << name;
    EXPECT_EQ(std::to_string(found), row.Get(AcctColId)) << name;
    std::string back;
    ASSERT_TRUE(accounts.GetAccountName(found, back));
    EXPECT_EQ(back, name);
  }
  // Trailing blanks are not part of a name, as before.
  const std::string full(30, 'n');
  // With its three blanks the text is 33 characters long. It is accepted because the blanks go
  // before the length is checked, and the 30 letters alone then find the account.
  AccountRow padded = NewRow(full + "   ");
  ASSERT_TRUE(accounts.InsertAccount(padded));
  int found = 0;
  ASSERT_TRUE(accounts.GetAccountIdByName(full, found));
  EXPECT_EQ(std::to_string(found), padded.Get(AcctColId));
}

TEST_F(AccountsTest, NameOverTheLimitIsRefusedAndNothingIsStored) {
  AccountsTable accounts;
  // Each name is just one character over the limit. The third mixes one-byte and four-byte
  // characters, so that the refusal is shown to go by characters too.
  const std::string names[] = {
      std::string(31, 'a'),
      "Joe's \"Fun\" Account, the second",  // 31 characters
      RepeatPieces({"'", kSmile}, 31),
  };
  for (const std::string& name : names) {
    AccountRow row = NewRow(name);
    EXPECT_FALSE(accounts.InsertAccount(row)) << name;
    EXPECT_EQ(row.Get(AcctColId), "");
  }
  // Both tables are checked, because adding an account also writes its report methods.
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "0");
  EXPECT_EQ(ScalarOf("select count(*) from acct_rpt_pref_table"), "0");

  const std::string id = AddAccount("Main");
  AccountRow rename = NewRow(std::string(31, '\''));
  rename.Set(AcctColId, id);
  EXPECT_FALSE(accounts.ModifyAccount(rename));
  EXPECT_EQ(ScalarOf("select acct_name from accts_table where acct_id = " + id), "Main");
}

TEST_F(AccountsTest, FailedInsertLeavesNothingBehind) {
  AccountsTable accounts;
  AccountRow badBroker = NewRow("Nowhere");
  // Differs from a good row only in the broker, so the refusal can only come from there.
  badBroker.Set(AcctColBrokId, "4242");  // no such broker
  EXPECT_FALSE(accounts.InsertAccount(badBroker));

  // The report methods cannot be written: the account row is rolled back.
  ASSERT_TRUE(Exec("drop table acct_rpt_pref_table"));
  // The drop above removes the table that is written after the account row, so the insert fails
  // half-way. The id must be empty again afterwards: it may only be handed out when the whole
  // insert stands.
  AccountRow row = NewRow("Half");
  EXPECT_FALSE(accounts.InsertAccount(row));
  EXPECT_EQ(row.Get(AcctColId), "");
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "0");
}

TEST_F(AccountsTest, PasswordThatDoesNotFitTheColumnIsRefusedNotCut) {
  // Added before the column is narrowed, since no password could be stored afterwards. It gives
  // the two changing calls below an account to work on.
  const std::string id = AddAccount("Main", "first");
  NarrowPasswordColumn();  // as the column is created today
  AccountsTable accounts;
  AccountRow row = NewRow("Second", "secret");
  // The encrypted form is longer than the password itself, so even "secret" is too long for 30
  // characters. All three ways to write a password have to refuse, because a cut value could never
  // be opened again.
  EXPECT_FALSE(accounts.InsertAccount(row));
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "1");
  AccountRow change = NewRow("Main", "changed");
  change.Set(AcctColId, id);
  EXPECT_FALSE(accounts.ModifyAccount(change));
  EXPECT_FALSE(accounts.SetAccountPasswords({{StrToInt(id), "changed"}}));
  // Without a password there is nothing to encrypt.
  AccountRow none = NewRow("NoPassword");
  EXPECT_TRUE(accounts.InsertAccount(none));
}

TEST_F(AccountsTest, PasswordsStoredBeforeEncryptionReadAsTheyStand) {
  AddBroker();
  ASSERT_TRUE(qmtest::InsertAccount(7, "Old", 2000));
  ASSERT_TRUE(Exec("update accts_table set acct_pass = 'plain pw', acct_syncable = 1 where acct_id = 7"));
  // The second account holds a value with the look of an encrypted one that can't be opened, in
  // contrast to the clear text of the first. Reading the account succeeds and only the password
  // comes back empty.
  ASSERT_TRUE(qmtest::InsertAccount(8, "Foreign", 2000));
  ASSERT_TRUE(Exec("update accts_table set acct_pass = '$gcm1$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA' "
                   "where acct_id = 8"));
  AccountsTable accounts;
  AccountRow old;
  old.Set(AcctColId, "7");
  ASSERT_TRUE(accounts.GetAccount(old));
  EXPECT_EQ(old.Get(AcctColPass), "plain pw");
  // A value that cannot be opened is never handed on as a password.
  AccountRow foreign;
  ASSERT_TRUE(accounts.GetAccountWithBroker("8", foreign));
  EXPECT_EQ(foreign.Get(AcctColPass), "");

  DBQueryResult rows;
  ASSERT_TRUE(accounts.GetSyncAccounts(rows));
  // Only account 7 was made syncable, so only it is listed. Its clear password must pass through
  // the list read unchanged, just as through the single read.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(Cell(rows, 0, AcctColPass), "plain pw");
}

TEST_F(AccountsTest, ModifyAccountWritesTheDialogColumns) {
  AddBroker();
  // The account starts with another password and broker 1010, so every value checked after the
  // change differs from what was stored before.
  const std::string id = AddAccount("Main", "old");
  AccountsTable accounts;
  AccountRow row = NewRow("Renamed", "new pw");
  row.Set(AcctColId, id);
  row.Set(AcctColBrokId, "2000");
  row.Set(AcctColTax, "0");
  row.Set(AcctColMtoM, "1");
  row.Set(AcctColTransCurName, "EUR");
  ASSERT_TRUE(accounts.ModifyAccount(row));

  AccountRow back;
  // This read adds the broker's columns, which shows that the account now points to broker 2000
  // and not merely that the number was written.
  ASSERT_TRUE(accounts.GetAccountWithBroker(id, back));
  EXPECT_EQ(back.Get(AcctColName), "Renamed");
  EXPECT_EQ(back.Get(AcctColPass), "new pw");
  EXPECT_EQ(back.Get(AcctColTax), "0");
  EXPECT_EQ(back.Get(AcctColMtoM), "1");
  EXPECT_EQ(back.Get(AcctColTransCurName), "EUR");
  EXPECT_EQ(back.Get(AcctColBrokName), "Brk");
  EXPECT_EQ(back.Get(AcctColBrokOrg), "ORG");
  EXPECT_EQ(back.Get(AcctColBrokAppVer), "0900");
  EXPECT_TRUE(accounts.IsMarkToMarket(StrToInt(id)));

  // A row without an id is refused instead of being taken for a new account. The read below treats
  // a missing account and an id that isn't a number alike: both give false.
  AccountRow noId = NewRow("X");
  EXPECT_FALSE(accounts.ModifyAccount(noId));
  AccountRow missing;
  EXPECT_FALSE(accounts.GetAccountWithBroker("999", missing));
  EXPECT_FALSE(accounts.GetAccountWithBroker("1 or 1=1", missing));
}

TEST_F(AccountsTest, GetAccountShowsDatesForDisplay) {
  const std::string id = AddAccount("Main");
  AccountsTable accounts;
  AccountRow row;
  row.Set(AcctColId, id);
  ASSERT_TRUE(accounts.GetAccount(row));
  // An account that was never synchronised reads back with placeholder texts meant for display.
  // Code that needs a date must not parse these fields.
  EXPECT_EQ(row.Get(AcctColLastSync), "Never");
  EXPECT_EQ(row.Get(AcctColLastRec), "Never");
  EXPECT_EQ(row.Get(AcctColSyncDtStrt), "0/0/0");
  EXPECT_EQ(row.Get(AcctColSyncDtEnd), "0/0/0");

  // Dates are read with the month first: "1/5/2009" is 5 January, as the padded form from
  // GetSyncSchedule below confirms. The time given with the end date is left out of GetAccount's
  // display.
  ASSERT_TRUE(accounts.SetSyncRange(StrToInt(id), SyncMethodManual, "1/5/2009", "12/10/2009 13:00:00"));
  // The time of the download and the broker's end date are separate values in separate formats;
  // the second is OFX text of the form YYYYMMDDhhmmss.
  ASSERT_TRUE(accounts.SetLastSync(id, "3/4/2009 10:11:12", "20090305120000"));
  // Copies a date that the accessor wrote, so acct_last_rec holds the stored form without the test
  // having to spell it out.
  ASSERT_TRUE(Exec("update accts_table set acct_last_rec = acct_sync_dtend where acct_id = " + id));
  AccountRow shown;
  shown.Set(AcctColId, id);
  ASSERT_TRUE(accounts.GetAccount(shown));
  EXPECT_EQ(shown.Get(AcctColLastSync), "03/04/2009 10:11:12");
  EXPECT_EQ(shown.Get(AcctColSyncDtStrt), "1/5/2009");
  EXPECT_EQ(shown.Get(AcctColSyncDtEnd), "12/10/2009");
  EXPECT_EQ(shown.Get(AcctColLastRec), "12/10/2009");
  EXPECT_EQ(shown.Get(AcctColSyncMthd), "Manual");

  // The raw columns: packed values, the OFX end date as the broker sent it.
  AccountRow raw;
  ASSERT_TRUE(accounts.GetAccountWithBroker(id, raw));
  // The expected value comes from the OFX parser, so the test holds whatever that parser does
  // about time zones.
  PackedTime end = 0;
  ParseOfxDateTime(end, "20090305120000");
  EXPECT_EQ(raw.Get(AcctColLastDtEnd), std::to_string(end));
  EXPECT_EQ(raw.Get(AcctColLastSync), std::to_string(qmtest::MakePacked(2009, 3, 4, 10, 11, 12)));

  // Without an OFX end date the last download time stands for it.
  ASSERT_TRUE(accounts.SetLastSync(id, "6/7/2010 08:00:00", ""));
  ASSERT_TRUE(accounts.GetAccountWithBroker(id, raw));
  EXPECT_EQ(raw.Get(AcctColLastDtEnd), std::to_string(qmtest::MakePacked(2010, 6, 7, 8)));

  // GetSyncSchedule has a format of its own: dates padded and with their time, the method as a
  // number. GetAccount gives "1/5/2009" and "Manual" for the same columns, so the two results
  // can't be exchanged.
  AccountRow schedule;
  schedule.Set(AcctColId, id);
  ASSERT_TRUE(accounts.GetSyncSchedule(schedule));
  EXPECT_EQ(schedule.Get(AcctColLastSync), "06/07/2010 08:00:00");
  EXPECT_EQ(schedule.Get(AcctColSyncDtStrt), "01/05/2009 00:00:00");
  EXPECT_EQ(schedule.Get(AcctColSyncMthd), "1");
  EXPECT_EQ(schedule.Get(AcctColName), "Main");
}

TEST_F(AccountsTest, ReadsOfMissingAccounts) {
  AccountsTable accounts;
  AccountRow row;
  // The name is set beforehand to show that a read without a match leaves the caller's row as it
  // was.
  row.Set(AcctColId, "404");
  row.Set(AcctColName, "keep");
  EXPECT_FALSE(accounts.GetAccount(row));
  EXPECT_EQ(row.Get(AcctColName), "keep");
  EXPECT_EQ(row.Get(AcctColLastSync), "");
  // True only says that the statement ran. A caller that needs to know whether the account exists
  // must look at the fields.
  EXPECT_TRUE(accounts.GetSyncSchedule(row));  // ran; nothing stored
  EXPECT_EQ(row.Get(AcctColName), "keep");

  std::string name = "keep";
  EXPECT_FALSE(accounts.GetAccountName(0, name));
  EXPECT_FALSE(accounts.GetAccountName(404, name));
  EXPECT_EQ(name, "keep");
  // The start value -5 must survive each failed lookup, the one on an empty table included.
  int id = -5;
  EXPECT_FALSE(accounts.GetAccountIdByName("", id));
  EXPECT_FALSE(accounts.GetAccountIdByName("Nobody", id));
  EXPECT_FALSE(accounts.IsMarkToMarket(0));
  EXPECT_FALSE(accounts.IsMarkToMarket(404));
  EXPECT_FALSE(accounts.IsSyncable("404"));
  EXPECT_FALSE(accounts.GetLowestAccountId(id));
  EXPECT_EQ(id, -5);
  std::string trans = "t", rpt = "r";
  // Id 0 is refused, while 404 is a possible id that has no row: that call succeeds and leaves
  // both texts alone, so "t" and "r" still join to "tr".
  EXPECT_FALSE(accounts.GetCurrencyPair(0, trans, rpt));
  EXPECT_TRUE(accounts.GetCurrencyPair(404, trans, rpt));
  EXPECT_EQ(trans + rpt, "tr");
}

TEST_F(AccountsTest, SmallWritesOfOneAccount) {
  const std::string id = AddAccount("Main");
  AccountsTable accounts;
  const std::string where = " from accts_table where acct_id = " + id;

  // Amounts are stored as whole numbers scaled by a million: 25000.5 becomes 25000500000, a margin
  // of 3 becomes 3000000 and 1.25 becomes 1250000.
  AccountRow risk;
  risk.Set(AcctColId, id);
  risk.Set(AcctColStartCash, "25000.5");
  risk.Set(AcctColStartMargin, "3");
  risk.Set(AcctColRiskPerPos, "1.25");
  ASSERT_TRUE(accounts.SetRiskProfile(risk));
  EXPECT_EQ(ScalarOf("select concat(acct_start_cash, '/', acct_start_margin, '/', acct_risk_per_pos)" + where),
            "25000500000/3000000/1250000");

  ASSERT_TRUE(accounts.SetArchived(id, true));
  EXPECT_EQ(ScalarOf("select acct_archived" + where), "1");
  ASSERT_TRUE(accounts.SetArchived(id, false));
  EXPECT_EQ(ScalarOf("select acct_archived" + where), "0");

  ASSERT_TRUE(accounts.SetAccountCurrencies(StrToInt(id), "EUR", "GBP"));
  std::string trans, rpt;
  ASSERT_TRUE(accounts.GetCurrencyPair(StrToInt(id), trans, rpt));
  EXPECT_EQ(trans + "/" + rpt, "EUR/GBP");

  // A null record is refused rather than read.
  EXPECT_FALSE(accounts.ModifyFields(id, nullptr));
  // Allocated with new because ModifyFields takes the record over; it must not be used or deleted
  // after the call.
  auto* record = new DBData("accts_schema");
  record->SetField("acct_num", "X-1");
  // The password must be encrypted on this path too, although it arrives as one field among others
  // and not through an AccountRow.
  record->SetField("acct_pass", "by fields");
  ASSERT_TRUE(accounts.ModifyFields(id, record));  // the accessor deletes the record
  EXPECT_EQ(ScalarOf("select acct_num" + where), "X-1");
  EXPECT_TRUE(platform::IsEncryptedSecret(ScalarOf("select acct_pass" + where)));
  AccountRow back;
  ASSERT_TRUE(accounts.GetAccountWithBroker(id, back));
  EXPECT_EQ(back.Get(AcctColPass), "by fields");
  auto* reserved = new DBData("accts_schema");
  // The check for reserved names holds here as well and ignores case, so the general write is no
  // way around it.
  reserved->SetField("acct_name", "All");
  EXPECT_FALSE(accounts.ModifyFields(id, reserved));
  EXPECT_EQ(ScalarOf("select acct_name" + where), "Main");

  // Ids that are not numbers never reach a statement.
  EXPECT_FALSE(accounts.SetArchived("1 or 1=1", true));
  EXPECT_FALSE(accounts.SetLastSync("", "1/1/2009", ""));
  // The flag was last set to 0, so a refused call that still ran would show as 1.
  EXPECT_EQ(ScalarOf("select acct_archived" + where), "0");
}

// ---------------------------------------------------------------------------
// Passwords, moves and deletion

TEST_F(AccountsTest, SetAccountPasswordsStoresEveryEntryEncrypted) {
  const int a = StrToInt(AddAccount("A", "a0"));
  const int b = StrToInt(AddAccount("B", "b0"));
  const int c = StrToInt(AddAccount("C", "c0"));
  AccountsTable accounts;
  // C is left out on purpose: its password must stay "c0" while the other two change. The new ones
  // contain quotes and a backslash to test the escaping.
  ASSERT_TRUE(accounts.SetAccountPasswords({{a, "it's new"}, {b, "b\"1\\"}}));
  for (const auto& [id, expected] : std::map<int, std::string>{{a, "it's new"}, {b, "b\"1\\"}, {c, "c0"}}) {
    AccountRow row;
    ASSERT_TRUE(accounts.GetAccountWithBroker(std::to_string(id), row));
    EXPECT_EQ(row.Get(AcctColPass), expected);
    EXPECT_TRUE(platform::IsEncryptedSecret(ScalarOf("select acct_pass from accts_table where acct_id = " +
                                                     std::to_string(id))));
  }
  // An empty password clears the stored one.
  ASSERT_TRUE(accounts.SetAccountPasswords({{c, ""}}));
  EXPECT_EQ(ScalarOf("select IFNULL(acct_pass, 'none') from accts_table where acct_id = " + std::to_string(c)),
            "none");
}

TEST_F(AccountsTest, MoveTransactionsMovesTradesAndPositionsTogether) {
  const int from = StrToInt(AddAccount("From"));
  const int to = StrToInt(AddAccount("To"));
  for (int t : {101, 102, 103}) AddTrans(t, from);
  // The position belongs to transaction 101, so it has to follow when that transaction moves.
  // Otherwise it would stay with an account that no longer holds the trade.
  ASSERT_TRUE(Exec("insert into position_table (pos_date, sym_name, acct_id, pos_type, pos_ocm, trans_id) values "
                   "('2009-01-15', '$CASH$', " + std::to_string(from) + ", 0, 0, 101)"));
  AccountsTable accounts;

  // Refused are an empty list, 0 as either account, text that isn't a list of numbers, and a comma
  // with no number. The count below shows that all three transactions stayed where they were.
  const struct {
    int source, target;
    const char* list;
  } refused[] = {{from, to, ""}, {0, to, "101"}, {from, 0, "101"}, {from, to, "101) or (1=1"}, {from, to, ","}};
  for (const auto& r : refused) EXPECT_FALSE(accounts.MoveTransactions(r.source, r.target, r.list)) << r.list;
  EXPECT_EQ(Count("trans_table", "acct_id = " + std::to_string(from)), 3);

  // A blank after the comma is accepted. 102 is left out, so it must stay with the first account.
  ASSERT_TRUE(accounts.MoveTransactions(from, to, "101, 103"));
  EXPECT_EQ(ScalarOf("select group_concat(trans_id order by trans_id) from trans_table where acct_id = " +
                     std::to_string(to)),
            "101,103");
  EXPECT_EQ(ScalarOf("select acct_id from position_table where trans_id = 101"), std::to_string(to));

  // A target that does not exist: neither table changes.
  EXPECT_FALSE(accounts.MoveTransactions(from, 999, "102"));
  EXPECT_EQ(ScalarOf("select acct_id from trans_table where trans_id = 102"), std::to_string(from));

  DBQueryResult owners;
  ASSERT_TRUE(accounts.GetAccountsOfTransactions(owners, "101,102,103"));
  // A set makes the check independent of the order of the rows and of an account being listed once
  // or more.
  std::set<std::string> ids;
  for (const HRow& row : owners) ids.insert(row[0]);
  EXPECT_EQ(ids, (std::set<std::string>{std::to_string(from), std::to_string(to)}));
  EXPECT_EQ(owners[0].size(), 29u);
  EXPECT_FALSE(accounts.GetAccountsOfTransactions(owners, "1) or (1"));
}

// Two accounts with matching data in ten tables: one is deleted, the other shows that nothing
// beyond the first account was touched.
class AccountDeleteTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    m_gone = AddAccount("Gone", "pw");
    m_kept = AddAccount("Kept");
    // "Gone" needs two transactions because its group is opened by 101 and closed by 102. The
    // group of "Kept" is still open, so its closing id is NULL.
    AddTrans(101, StrToInt(m_gone));
    AddTrans(102, StrToInt(m_gone));
    AddTrans(201, StrToInt(m_kept));
    ASSERT_TRUE(Exec("insert into mutual_fund_table (trans_id) values (101), (201)"));
    ASSERT_TRUE(Exec("insert into event_table (event_type, event_date, event_qty, trans_id) values "
                     "(0, '2009-02-01', 1, 101), (0, '2009-02-01', 1, 201)"));
    ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                     "trans_id_close) values (1, 0, 0, 0, 2, 101, 102), (1, 0, 0, 0, 2, 201, NULL)"));
    for (const std::string& id : {m_gone, m_kept}) {
      ASSERT_TRUE(Exec("insert into port_table (acct_id, sym_name, port_type, port_open_qty, port_value) values (" + id +
                       ", '$CASH$', 0, 0, 0)"));
      ASSERT_TRUE(Exec("insert into acct_1099_table (acct_id, sec_type_grp) values (" + id + ", 0)"));
      ASSERT_TRUE(Exec("insert into position_table (pos_date, sym_name, acct_id, pos_type, pos_ocm) values "
                       "('2009-01-15', '$CASH$', " + id + ", 0, 0)"));
      // No columns are named, so the three values follow the table's own column order and have to
      // change with it.
      ASSERT_TRUE(Exec("insert into provider_table values (" + id + ", 0, 1)"));
    }
  }
  // How many rows of the account are in each table that holds its data.
  std::map<std::string, int> Holdings(const std::string& id) {
    // Funds, events and groups carry no account id and are found through the account's
    // transactions. Once those are gone the subquery is empty and the three counts are 0, even if
    // rows were left over; the totals in the deletion test cover events and groups for that
    // reason.
    const std::string ofAccount = "(select trans_id from trans_table where acct_id = " + id + ")";
    return {{"accts", Count("accts_table", "acct_id = " + id)},
            {"trans", Count("trans_table", "acct_id = " + id)},
            {"funds", Count("mutual_fund_table", "trans_id in " + ofAccount)},
            {"events", Count("event_table", "trans_id in " + ofAccount)},
            {"groups", Count("grp_table", "trans_id_open in " + ofAccount)},
            {"port", Count("port_table", "acct_id = " + id)},
            {"1099", Count("acct_1099_table", "acct_id = " + id)},
            {"positions", Count("position_table", "acct_id = " + id)},
            {"providers", Count("provider_table", "acct_id = " + id)},
            {"methods", Count("acct_rpt_pref_table", "acct_id = " + id)}};
  }
  std::string m_gone, m_kept;
};

TEST_F(AccountDeleteTest, DeletingAnAccountTakesEverythingItHolds) {
  const auto keptBefore = Holdings(m_kept);
  const auto goneBefore = Holdings(m_gone);
  // Makes sure that each table held something at first, since a count of 0 after the deletion
  // would otherwise prove nothing.
  for (const auto& [table, count] : goneBefore) EXPECT_GT(count, 0) << table;

  AccountsTable accounts;
  ASSERT_TRUE(accounts.DeleteAccount(m_gone));
  for (const auto& [table, count] : Holdings(m_gone)) EXPECT_EQ(count, 0) << table;
  // Counts the whole table: there were two rows, one for each account, so 1 means that the deleted
  // account's row is really gone and not just out of reach of Holdings.
  EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "1");
  EXPECT_EQ(ScalarOf("select count(*) from event_table"), "1");
  EXPECT_EQ(Holdings(m_kept), keptBefore);
  AcctRptPrefSet* cached = nullptr;
  // The cache must lose the deleted account's set and keep the other; a stale entry would go on
  // answering for an account that no longer exists.
  EXPECT_FALSE(AcctRptPrefTable::Instance()->Find(m_gone, cached));
  EXPECT_TRUE(AcctRptPrefTable::Instance()->Find(m_kept, cached));
}

TEST_F(AccountDeleteTest, FailedDeleteRemovesNothing) {
  const auto before = Holdings(m_gone);
  AccountsTable accounts;
  // Neither text is a number, so both calls must be refused before anything is deleted.
  EXPECT_FALSE(accounts.DeleteAccount("1 or 1=1"));
  EXPECT_FALSE(accounts.DeleteAccount(""));
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "2");

  // Deleting the transactions fails part-way: the work done so far (the
  // portfolio rows) is rolled back with it.
  ASSERT_TRUE(Exec("drop table event_table"));
  EXPECT_FALSE(accounts.DeleteAccount(m_gone));
  // The count of events means nothing once the table is dropped, so it is taken out on both sides.
  // All the other counts must equal those from before the call.
  auto after = Holdings(m_gone);
  after.erase("events");
  auto expected = before;
  expected.erase("events");
  EXPECT_EQ(after, expected);
  AcctRptPrefSet* cached = nullptr;
  EXPECT_TRUE(AcctRptPrefTable::Instance()->Find(m_gone, cached));
}

TEST_F(AccountDeleteTest, FailureAfterTheReportMethodsRestoresTheirCache) {
  // The account row itself cannot be deleted: the report methods, already
  // deleted and dropped from the cache, come back in both.
  ASSERT_TRUE(Exec("create trigger keep_accounts before delete on accts_table for each row "
                   "signal sqlstate '45000' set message_text = 'kept'"));
  AccountsTable accounts;
  EXPECT_FALSE(accounts.DeleteAccount(m_gone));
  EXPECT_EQ(Holdings(m_gone).at("methods"), 11);
  EXPECT_EQ(Holdings(m_gone).at("port"), 1);
  // Rolling back restores only the tables. The cache lives in memory and has to be brought back
  // separately, which this lookup checks.
  AcctRptPrefSet* cached = nullptr;
  EXPECT_TRUE(AcctRptPrefTable::Instance()->Find(m_gone, cached));
}

// ---------------------------------------------------------------------------
// Lists of accounts

class AccountListTest : public AccountsTest {
 protected:
  // Each account has its own mix of client, tax, mark-to-market, archive and sync settings, so the
  // ids in a result tell which conditions a list applies. Names and ids sort differently (Alpha is
  // 2, Zeta is 1), which makes an order by name visible.
  void SetUp() override {
    AccountsTest::SetUp();
    AddBroker();
    AddSecondClient();
    // Client 1: Zeta (taxable, synced, broker 2000), Alpha (not taxable, mark
    // to market), Beta (taxable, archived); client 2: Other.
    ASSERT_TRUE(qmtest::InsertAccount(1, "Zeta", 2000, 1));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Alpha", 1010, 1));
    ASSERT_TRUE(qmtest::InsertAccount(3, "Beta", 1010, 1));
    ASSERT_TRUE(qmtest::InsertAccount(4, "Other", 2000, 2));
    // The starting cash is in millionths: 1000000000 is 1000, 250500000 is 250.5 and 7000000000 is
    // 7000. These amounts are checked again in StartingCashOfAnAccountOrSelector.
    ASSERT_TRUE(Exec("update accts_table set acct_syncable = 1, acct_start_cash = 1000000000, "
                     "rpt_cur_name = 'USD', acct_last_sync = '2009-03-04 10:00:00' where acct_id = 1"));
    ASSERT_TRUE(Exec("update accts_table set acct_tax = 0, acct_mtom = 1, acct_start_cash = 250500000, "
                     "rpt_cur_name = 'USD' where acct_id = 2"));
    ASSERT_TRUE(Exec("update accts_table set acct_archived = 1, rpt_cur_name = 'USD' where acct_id = 3"));
    ASSERT_TRUE(Exec("update accts_table set acct_syncable = 1, acct_start_cash = 7000000000, "
                     "rpt_cur_name = 'USD' where acct_id = 4"));
    AccountsTable accounts;
    // Set through the accessor, not by SQL, so the list reads have encrypted values to open.
    ASSERT_TRUE(accounts.SetAccountPasswords({{1, "zeta pw"}, {4, "other pw"}}));
  }
};

TEST_F(AccountListTest, ClientListsHoldTheCurrentClientsAccounts) {
  AccountsTable accounts;
  using Reader = bool (AccountsTable::*)(DBQueryResult&);
  // Runs several readers of the same signature through one loop. Account 4 is syncable but belongs
  // to client 2, so it must not appear; Beta is archived and still listed. The currency list
  // starts with the name, hence names instead of ids.
  const struct {
    const char* what;
    Reader read;
    std::vector<std::string> ids;  // in the order that matters, sorted otherwise
    bool ordered;
  } cases[] = {
      {"names", &AccountsTable::GetAccountNames, {"1", "2", "3"}, false},
      {"currencies", &AccountsTable::GetAccountCurrencies, {"Alpha", "Beta", "Zeta"}, false},
      {"mark to market", &AccountsTable::GetMarkToMarketAccounts, {"2"}, false},
      {"syncable", &AccountsTable::GetSyncableAccounts, {"1"}, false},
      {"sync status", &AccountsTable::GetSyncStatus, {"2", "3", "1"}, true},
      {"risk profiles", &AccountsTable::GetRiskProfiles, {"1", "2", "3"}, false},
      {"with broker", &AccountsTable::GetClientAccountsWithBroker, {"1", "2", "3"}, false},
      {"sync rows", &AccountsTable::GetSyncAccounts, {"1"}, false},
  };
  for (const auto& c : cases) {
    DBQueryResult rows;
    ASSERT_TRUE((accounts.*c.read)(rows)) << c.what;
    std::vector<std::string> got = FirstCells(rows);
    std::vector<std::string> expected = c.ids;
    // Both sides are sorted where the order doesn't matter. Only the sync status keeps its order:
    // 2, 3, 1 is Alpha, Beta, Zeta.
    if (!c.ordered) {
      std::sort(got.begin(), got.end());
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(got, expected) << c.what;
  }

  DBQueryResult byName;
  // An empty id asks for all accounts of the current client, by name; a given id finds that
  // account even when it belongs to another client.
  ASSERT_TRUE(accounts.GetAccounts(byName, ""));
  EXPECT_EQ(FirstCells(byName), (std::vector<std::string>{"2", "3", "1"}));
  EXPECT_EQ(Cell(byName, 0, 2), "0");  // Alpha is not taxable
  DBQueryResult one;
  ASSERT_TRUE(accounts.GetAccounts(one, "4"));  // one account, of any client
  EXPECT_EQ(FirstCells(one), (std::vector<std::string>{"4"}));
  EXPECT_FALSE(accounts.GetAccounts(one, "4 or 1=1"));

  DBQueryResult archive;
  ASSERT_TRUE(accounts.GetArchiveStates(archive, "3"));
  EXPECT_EQ(Cell(archive, 0, 3), "1");

  DBQueryResult profile;
  // Here -1 stands for all accounts of the client, which gives three profiles; a real id gives
  // just its own.
  ASSERT_TRUE(accounts.GetRiskProfile(profile, -1));
  EXPECT_EQ(profile.size(), 3);
  DBQueryResult single;
  ASSERT_TRUE(accounts.GetRiskProfile(single, 2));
  EXPECT_EQ(FirstCells(single), (std::vector<std::string>{"2"}));
  ASSERT_TRUE(accounts.GetRiskProfile(single, 4));  // another client's: not found
  EXPECT_EQ(single.size(), 1);

  // The synchronisation rows carry the 36 record columns, password in clear.
  DBQueryResult sync;
  ASSERT_TRUE(accounts.GetSyncAccounts(sync));
  ASSERT_EQ(sync.size(), 1);
  ASSERT_EQ(sync[0].size(), 36u);
  EXPECT_EQ(Cell(sync, 0, AcctColPass), "zeta pw");
  EXPECT_EQ(Cell(sync, 0, AcctColBrokOrg), "ORG");
  EXPECT_EQ(Cell(sync, 0, AcctColBrokOfxVer), "2");
  HDateTime lastSync(qmtest::MakePacked(2009, 3, 4, 10));  // stored in UTC, read in local time
  lastSync.UtcToLocal();
  EXPECT_EQ(Cell(sync, 0, AcctColLastSync), std::to_string(lastSync.GetValue()));
  DBQueryResult withBroker;
  ASSERT_TRUE(accounts.GetClientAccountsWithBroker(withBroker));
  // Only account 1 has a password in this client; the others must give an empty text, not a failed
  // read.
  for (const HRow& row : withBroker) EXPECT_EQ(row[4], row[0] == "1" ? "zeta pw" : "");

  // The backup writer's rows of the other client: 29 columns, password in clear.
  DBQueryResult backup;
  // The client comes from the argument and not from the session, which is still on client 1.
  ASSERT_TRUE(accounts.GetClientAccountRows(backup, "2"));
  ASSERT_EQ(backup.size(), 1);
  EXPECT_EQ(backup[0].size(), 29u);
  EXPECT_EQ(Cell(backup, 0, 2), "Other");
  EXPECT_EQ(Cell(backup, 0, 4), "other pw");
  EXPECT_FALSE(accounts.GetClientAccountRows(backup, "2 or 1=1"));
}

TEST_F(AccountListTest, WithoutAClientSomeListsHoldAllAccountsAndOthersFail) {
  // Readers differ in what a missing client means. Names and mark-to-market accounts then cover
  // all clients, while the readers in the loop below fail and leave the result empty. A change to
  // either group alters what callers see before a client is selected.
  HSession::Destroy();
  AccountsTable accounts;
  DBQueryResult rows;
  ASSERT_TRUE(accounts.GetAccountNames(rows));
  EXPECT_EQ(rows.size(), 4);
  DBQueryResult mtom;
  ASSERT_TRUE(accounts.GetMarkToMarketAccounts(mtom));
  EXPECT_EQ(mtom.size(), 1);
  std::set<std::string> names;
  // With true the names come back in lower case, which suits comparing without regard to case;
  // ScalarReads shows them as stored when it passes false.
  ASSERT_TRUE(accounts.GetAccountNameList(names, true));
  EXPECT_EQ(names, (std::set<std::string>{"alpha", "beta", "other", "zeta"}));

  using Reader = bool (AccountsTable::*)(DBQueryResult&);
  for (Reader read : {&AccountsTable::GetAccountCurrencies, &AccountsTable::GetSyncableAccounts,
                      &AccountsTable::GetSyncStatus, &AccountsTable::GetRiskProfiles,
                      &AccountsTable::GetClientAccountsWithBroker, &AccountsTable::GetSyncAccounts}) {
    DBQueryResult none;
    EXPECT_FALSE((accounts.*read)(none));
    EXPECT_EQ(none.size(), 0);
  }
  std::set<int> dup;
  EXPECT_FALSE(accounts.GetAccountsWithDuplicates(dup));
}

TEST_F(AccountListTest, StartingCashOfAnAccountOrSelector) {
  // The selectors add up the current client's accounts: -1 gives 1000 + 250.5 + 0 = 1250.5, -2
  // only the taxable Zeta and Beta, 1000 + 0, and -3 only Alpha. An account's own id works across
  // clients, so "4" gives 7000. An unknown id succeeds with 0, whereas text that isn't a number
  // fails and leaves the -9.
  const struct {
    const char* selector;
    bool ok;
    double cash;
  } cases[] = {
      {"-1", true, 1250.5}, {"-2", true, 1000},  {"-3", true, 250.5},     {"4", true, 7000},
      {"404", true, 0},     {"abc", false, -9},  {"4 or 1=1", false, -9}, {"", false, -9},
  };
  AccountsTable accounts;
  for (const auto& c : cases) {
    double cash = -9;
    EXPECT_EQ(accounts.GetStartingCash(c.selector, cash), c.ok) << c.selector;
    EXPECT_DOUBLE_EQ(cash, c.cash) << c.selector;
  }
  // Without a current client a selector matches no account.
  HSession::Destroy();
  // The call still succeeds, so a cash of 0 doesn't tell a client without money from a missing
  // client.
  for (const char* selector : {"-1", "-2", "-3"}) {
    double cash = -9;
    EXPECT_TRUE(accounts.GetStartingCash(selector, cash)) << selector;
    EXPECT_DOUBLE_EQ(cash, 0) << selector;
  }
}

TEST_F(AccountListTest, ScalarReads) {
  AccountsTable accounts;
  std::string name;
  ASSERT_TRUE(accounts.GetAccountName(2, name));
  EXPECT_EQ(name, "Alpha");
  int id = 0;
  ASSERT_TRUE(accounts.GetAccountIdByName("Beta", id));
  EXPECT_EQ(id, 3);
  EXPECT_FALSE(accounts.GetAccountIdByName("Other", id));  // another client's
  EXPECT_FALSE(accounts.GetAccountIdByName("x' or '1'='1", id));
  EXPECT_TRUE(accounts.IsMarkToMarket(2));
  EXPECT_FALSE(accounts.IsMarkToMarket(1));
  EXPECT_TRUE(accounts.IsSyncable("1"));
  EXPECT_FALSE(accounts.IsSyncable("2"));
  EXPECT_EQ(accounts.CountAccounts(), 4);
  ASSERT_TRUE(accounts.GetLowestAccountId(id));
  EXPECT_EQ(id, 1);

  std::set<std::string> names;
  ASSERT_TRUE(accounts.GetAccountNameList(names, false));
  EXPECT_EQ(names, (std::set<std::string>{"Alpha", "Beta", "Zeta"}));

  AddTrans(101, 1);
  AddTrans(102, 1);
  AddTrans(103, 4);
  // Transactions 102 and 103 both get a reference to 101, but 103 belongs to account 4 of the
  // other client, so only account 1 is reported.
  ASSERT_TRUE(Exec("update trans_table set trans_ref_id = 101 where trans_id in (102, 103)"));
  std::set<int> dup;
  ASSERT_TRUE(accounts.GetAccountsWithDuplicates(dup));
  EXPECT_EQ(dup, (std::set<int>{1}));

  // Despite its name the result is used as yes or no: whether the account has any group at all.
  // The group added below belongs to account 1 through its transactions 101 and 102.
  EXPECT_FALSE(accounts.CountGroups("1"));
  ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                   "trans_id_close) values (1, 0, 0, 0, 2, 101, 102)"));
  EXPECT_TRUE(accounts.CountGroups("1"));
  EXPECT_FALSE(accounts.CountLockedGroups("1"));
  // Needs no condition, since the group added above is the only one in the table.
  ASSERT_TRUE(Exec("update grp_table set grp_locked = 1"));
  EXPECT_TRUE(accounts.CountLockedGroups("1"));
  EXPECT_FALSE(accounts.CountGroups("2"));
  EXPECT_FALSE(accounts.CountGroups("1 or 1=1"));
}

TEST_F(AccountListTest, SeveralReportCurrenciesAcrossAllClients) {
  AccountsTable accounts;
  // All four accounts were set to USD in SetUp.
  EXPECT_FALSE(accounts.HasSeveralReportCurrencies());
  // An account without a report currency reports in dollars.
  ASSERT_TRUE(Exec("update accts_table set rpt_cur_name = NULL where acct_id = 3"));
  EXPECT_FALSE(accounts.HasSeveralReportCurrencies());
  // The changed account belongs to client 2 while client 1 is current, so the answer is shown to
  // cover all clients.
  ASSERT_TRUE(Exec("update accts_table set rpt_cur_name = 'EUR' where acct_id = 4"));  // client 2
  EXPECT_TRUE(accounts.HasSeveralReportCurrencies());
}

// ---------------------------------------------------------------------------
// Currencies

TEST_F(AccountsTest, CurrenciesAreAddedOnceAndListed) {
  AccountsTable accounts;
  HCurrencyRecord record;
  // Only the two names are set, so the rate and the sign formats checked below are defaults:
  // 1000000 per dollar, which is 1 in millionths, with "+" and "-".
  record.Set(HCurrencyRecord::kCurName, "XYZ");
  record.Set(HCurrencyRecord::kCurFullName, "Xyz Crown");
  ASSERT_TRUE(accounts.InsertCurrency(record));
  EXPECT_EQ(ScalarOf("select concat(cur_full_name, '/', cur_per_dollar, '/', cur_pos_format, cur_neg_format) "
                     "from cur_table where cur_name = 'XYZ'"),
            "Xyz Crown/1000000/+-");
  EXPECT_FALSE(accounts.InsertCurrency(record));  // already there

  std::vector<std::pair<std::string, std::string>> currencies;
  ASSERT_TRUE(accounts.GetCurrencies(currencies));
  // Counts the pair instead of just finding it, so a second row left by the refused insert would
  // be noticed.
  EXPECT_EQ(std::count(currencies.begin(), currencies.end(), std::make_pair(std::string("XYZ"), std::string("Xyz Crown"))),
            1);
  EXPECT_NE(std::find(currencies.begin(), currencies.end(), std::make_pair(std::string("USD"), std::string("U.S. Dollar"))),
            currencies.end());
}

TEST_F(AccountsTest, ACurrencyAddedInsideTheCallersTransactionLeavesItsOutcomeToTheCaller) {
  Database* db = Database::Instance();
  AccountsTable accounts;
  auto count = [](const char* name) {
    return ScalarOf(std::string("select count(*) from cur_table where cur_name = '") + name + "'");
  };
  // Runs the same steps for both ways to end a transaction: 1 keeps the work, 2 undoes it. If
  // InsertCurrency committed or rolled back by itself, one of the two rounds would end with the
  // wrong counts.
  for (const long outcome : {1L, 2L}) {
    SCOPED_TRACE(outcome);
    HCurrencyRecord record;
    record.Set(HCurrencyRecord::kCurName, "XYZ");
    record.Set(HCurrencyRecord::kCurFullName, "Xyz Crown");
    ASSERT_TRUE(db->BeginTransaction());
    // Stands for work the caller did before the call, which a refused insert must not undo.
    ASSERT_TRUE(Exec("insert into cur_table (cur_name, cur_full_name, cur_per_dollar, cur_sym, cur_pos_format, "
                     "cur_neg_format) values ('ABC', 'Abc', 1000000, 'ABC', '+', '-')"));
    ASSERT_TRUE(accounts.InsertCurrency(record));
    // Refused: the caller's work and the first currency stand, the
    // transaction stays open.
    EXPECT_FALSE(accounts.InsertCurrency(record));
    EXPECT_TRUE(db->InTransaction());
    EXPECT_EQ(count("ABC"), "1");
    EXPECT_EQ(count("XYZ"), "1");
    ASSERT_TRUE(db->EndTransaction(outcome));
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(count("ABC"), outcome == 1 ? "1" : "0");
    EXPECT_EQ(count("XYZ"), outcome == 1 ? "1" : "0");
    // Clears the rows kept by the first round. With "XYZ" still there, the first insert of the
    // second round would be refused.
    ASSERT_TRUE(Exec("delete from cur_table where cur_name in ('ABC', 'XYZ')"));
  }
}

// ---------------------------------------------------------------------------
// Backup import

class AccountImportTest : public AccountsTest {
 protected:
  // Wraps the elements in the table tag that the import expects. The caller owns the tree, and
  // ImportFromTag changes its attributes, so a tree that was imported once no longer holds the ids
  // of the backup.
  std::unique_ptr<HTag> Table(const std::string& elements) {
    auto tree = qmtest::ReadTagText("<table name=\"accts_table\" schema=\"accts_schema\">" + elements + "</table>");
    EXPECT_TRUE(tree);
    return tree;
  }
  // The texts go into the attributes without escaping, so a name or password here must not contain
  // a double quote, "&" or "<". An apostrophe is fine inside double quotes.
  static std::string Element(int id, const std::string& name, int client, const std::string& password = "",
                             int broker = 1010) {
    return "<element acct_id=\"" + std::to_string(id) + "\" acct_name=\"" + name + "\" acct_pass=\"" + password +
           "\" acct_sync_sch=\"0\" acct_sync_mthd=\"0\" acct_tax=\"1\" brok_id=\"" + std::to_string(broker) +
           "\" client_id=\"" + std::to_string(client) + "\" acct_start_cash=\"0\" rpt_cur_name=\"USD\"></element>";
  }
};

TEST_F(AccountImportTest, NewAccountsAreAddedAndNamesakesReused) {
  AddSecondClient();
  const std::string existing = AddAccount("Existing");
  // Two accounts of one name within client 1 leave no way to tell which one the backup means.
  // "Elsewhere" exists only for client 2.
  ASSERT_TRUE(qmtest::InsertAccount(50, "Twice", 1010, 1));
  ASSERT_TRUE(qmtest::InsertAccount(51, "Twice", 1010, 1));
  ASSERT_TRUE(qmtest::InsertAccount(60, "Elsewhere", 1010, 2));

  // The elements name client 9, which doesn't exist. They can still be stored because the client
  // "1" passed to the import replaces it.
  auto table = Table(Element(5, "O'Brien", 9, "it's secret") + Element(6, "existing", 9) +
                     Element(7, "Twice", 9) + Element(8, "Elsewhere", 9));
  ASSERT_TRUE(table);
  ImportIdMap ids;
  Database* db = Database::Instance();
  // The import works inside the caller's transaction, and on success it is the caller who commits.
  ASSERT_TRUE(db->BeginTransaction());
  AccountsTable accounts;
  ASSERT_TRUE(accounts.ImportFromTag(table.get(), ids, "1"));
  ASSERT_TRUE(db->EndTransaction(1));

  ASSERT_EQ(ids.count("accts_table"), 1u);
  // Maps the ids in the backup to the ids in the database, so that tables imported later can find
  // their accounts. A skipped account has no entry.
  const auto& map = ids["accts_table"];
  ASSERT_EQ(map.count(5), 1u);
  const std::string added = std::to_string(map.at(5));
  EXPECT_EQ(map.at(6), StrToInt(existing));  // names match regardless of case
  EXPECT_EQ(map.count(7), 0u);               // two accounts of that name: skipped
  ASSERT_EQ(map.count(8), 1u);               // client 1 has no "Elsewhere": a new one
  EXPECT_NE(map.at(8), 60);

  AccountRow row;
  ASSERT_TRUE(accounts.GetAccountWithBroker(added, row));
  EXPECT_EQ(row.Get(AcctColName), "O'Brien");
  EXPECT_EQ(row.Get(AcctColClientId), "1");
  EXPECT_EQ(row.Get(AcctColPass), "it's secret");
  EXPECT_TRUE(platform::IsEncryptedSecret(ScalarOf("select acct_pass from accts_table where acct_id = " + added)));
  EXPECT_EQ(Count("acct_rpt_pref_table", "acct_id = " + added), 11);
  EXPECT_EQ(Count("acct_rpt_pref_table", "acct_id = " + existing), 11);  // unchanged

  // The elements carry the ids they now stand for.
  std::vector<std::string> elementIds;
  // Element 7 was skipped and keeps its old id; the others have been rewritten in the tree.
  for (HTag* e : table->GetChildren("element")) elementIds.push_back(e->GetAttribute("acct_id"));
  EXPECT_EQ(elementIds, (std::vector<std::string>{added, existing, "7", std::to_string(map.at(8))}));

  // A map recorded before is not replaced.
  ImportIdMap again{{"accts_table", {{1, 2}}}};
  auto empty = Table("");
  ASSERT_TRUE(accounts.ImportFromTag(empty.get(), again, "1"));
  EXPECT_EQ(again["accts_table"], (ImportIds{{1, 2}}));
}

TEST_F(AccountImportTest, ClientsComeFromTheClientMap) {
  AddSecondClient();
  ASSERT_TRUE(qmtest::InsertAccount(60, "Shared", 1010, 2));
  auto table = Table(Element(5, "Shared", 7) + Element(6, "Lost", 8));
  // The backup's client 7 is client 2 here, and 8 has no entry. The map is used because the client
  // passed to the import is empty.
  ImportIdMap ids{{"client_table", {{7, 2}}}};
  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  AccountsTable accounts;
  // Element 5 goes to client 2 and finds its namesake there; element 6 has
  // no mapped client, so it cannot be stored and the import is rolled back.
  EXPECT_FALSE(accounts.ImportFromTag(table.get(), ids, ""));
  // Rolling back the database doesn't undo the changes to the tree: the first element keeps its
  // new id and the second its "-1". The second attempt therefore builds its elements anew.
  EXPECT_EQ(table->GetChildren("element")[0]->GetAttribute("acct_id"), "60");
  EXPECT_EQ(table->GetChildren("element")[1]->GetAttribute("client_id"), "-1");
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "1");

  auto good = Table(Element(5, "Shared", 7) + Element(6, "Fresh", 7));
  // A new transaction is needed, since the failed import rolled back the first one.
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(accounts.ImportFromTag(good.get(), ids, ""));
  ASSERT_TRUE(db->EndTransaction(1));
  EXPECT_EQ(ids["accts_table"].at(5), 60);
  EXPECT_EQ(ScalarOf("select client_id from accts_table where acct_name = 'Fresh'"), "2");
}

TEST_F(AccountImportTest, FailedInsertRollsBackTheWholeImport) {
  // The good element comes first, so an account and its report methods have been written by the
  // time the second fails on its broker.
  auto table = Table(Element(5, "First", 1) + Element(6, "Broken", 1, "", 4242));
  ImportIdMap ids;
  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  AccountsTable accounts;
  EXPECT_FALSE(accounts.ImportFromTag(table.get(), ids, "1"));
  // A failed import leaves no entry in the map, so later steps can't use ids of accounts that were
  // rolled back.
  EXPECT_EQ(ids.count("accts_table"), 0u);
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "0");
  EXPECT_EQ(ScalarOf("select count(*) from acct_rpt_pref_table"), "0");
  // A missing tree and a client that isn't a number are both refused.
  EXPECT_FALSE(accounts.ImportFromTag(nullptr, ids, "1"));
  EXPECT_FALSE(accounts.ImportFromTag(table.get(), ids, "1 or 1=1"));
}

}  // namespace
