/*
 * Builds small SGML statements from string pieces, maps them to trade and event records through
 * HOfxResponse, and compares chosen fields as text. The mapping tests go through MapStatement,
 * which runs the steps of a response in the order they depend on each other; RunFamilyCases
 * repeats that for a table of cases. SetAmounts, ReadInvTran and MapOptionAction also have tests
 * that call them directly. Mapped trades reach the database only where a test hands them to
 * HTransDAO, which is how the tests of repeated statements prepare their second pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTag.h"
#include "import/ofx/HOfxResponse.h"
#include "ledgerbase/DBData.h"
#include "model/transactions/HTransDAO.h"
#include "tests/import/OfxTestSupport.h"

namespace {

using ofxtest::FieldsOf;
using ofxtest::RecordList;

// ---------------------------------------------------------------------------
// Statement pieces

std::string Sec(const std::string& id) { return "<SECID><UNIQUEID>" + id + "<UNIQUEIDTYPE>CUSIP</SECID>"; }

// An empty id or memo leaves its element out altogether instead of writing an empty one; the tests
// of entries without FITID depend on that. The value elements have no end tags, as SGML allows.
std::string InvTran(const std::string& fitId, const std::string& date, const std::string& memo = "") {
  std::string text = "<INVTRAN>";
  if (!fitId.empty()) text += "<FITID>" + fitId;
  text += "<DTTRADE>" + date;
  if (!memo.empty()) text += "<MEMO>" + memo;
  return text + "</INVTRAN>";
}

// BUYSTOCK, SELLSTOCK, BUYMF, SELLMF, BUYOPT, SELLOPT, BUYOTHER, SELLOTHER.
std::string Trade(const std::string& aggregate, const std::string& word, const std::string& fitId,
                  const std::string& id, const std::string& units, const std::string& price,
                  const std::string& total, const std::string& date = "20200115", const std::string& extra = "") {
  // The first three letters decide between INVBUY and INVSELL and between the two type elements;
  // options then replace the type's name. BUYOPT with BUYTOOPEN becomes
  // <BUYOPT><INVBUY>...</INVBUY><OPTBUYTYPE>BUYTOOPEN</BUYOPT>.
  const bool buying = aggregate.compare(0, 3, "BUY") == 0;
  std::string wordName = buying ? "BUYTYPE" : "SELLTYPE";
  if (aggregate == "BUYOPT") wordName = "OPTBUYTYPE";
  if (aggregate == "SELLOPT") wordName = "OPTSELLTYPE";
  // The extra elements, such as a commission, go inside the inner aggregate, next to the amounts.
  // The type word below goes outside it.
  std::string text = "<" + aggregate + "><" + (buying ? "INVBUY" : "INVSELL") + ">" + InvTran(fitId, date) +
                     Sec(id) + "<UNITS>" + units + "<UNITPRICE>" + price + "<TOTAL>" + total + extra + "</" +
                     (buying ? "INVBUY" : "INVSELL") + ">";
  // The OTHER trades pass an empty word and so have no type element; one option case uses the same
  // to build an incomplete entry.
  if (!word.empty()) text += "<" + wordName + ">" + word;
  return text + "</" + aggregate + ">";
}

// One contract on 2020-04-17, with neither price nor total, so the cases built from it expect a
// total of 0. INVTRAN and SECID stand directly in the aggregate, without an inner one as in a
// trade.
std::string Closure(const std::string& word, const std::string& fitId, const std::string& id) {
  return "<CLOSUREOPT>" + InvTran(fitId, "20200417") + Sec(id) + "<OPTACTION>" + word +
         "<UNITS>1<SHPERCTRCT>100</CLOSUREOPT>";
}

// The aggregate's name can be changed to REINVEST, which gives a reinvestment without units and
// price.
std::string Income(const std::string& type, const std::string& fitId, const std::string& id,
                   const std::string& total, const std::string& aggregate = "INCOME") {
  return "<" + aggregate + ">" + InvTran(fitId, "20200601") + Sec(id) + "<INCOMETYPE>" + type + "<TOTAL>" + total +
         "</" + aggregate + ">";
}

// The date may carry a time, which the expiry cases need to come within a second of the day. The
// extra elements supply a price or a purchase date.
std::string Transfer(const std::string& direction, const std::string& fitId, const std::string& id,
                     const std::string& units, const std::string& date, const std::string& extra = "") {
  return "<TRANSFER>" + InvTran(fitId, date) + Sec(id) + "<UNITS>" + units + "<TFERACTION>" + direction + extra +
         "</TRANSFER>";
}

// The securities every statement here lists: two stocks, a call and a put
// on ACME (expiring on 2020-06-20), a fund and an other security (which
// only the special brokers file).
const std::string kSecurities =
    "<STOCKINFO><SECINFO>" + Sec("IBM1") + "<SECNAME>IBM<TICKER>ibm</SECINFO></STOCKINFO>"
    "<STOCKINFO><SECINFO>" + Sec("ACM1") + "<SECNAME>ACME<TICKER>ACME</SECINFO></STOCKINFO>"
    "<OPTINFO><SECINFO>" + Sec("C1") + "<SECNAME>ACME CALL<TICKER>ACME C30</SECINFO><OPTTYPE>CALL"
    "<STRIKEPRICE>30<DTEXPIRE>20200620<SHPERCTRCT>100" + Sec("ACM1") + "</OPTINFO>"
    "<OPTINFO><SECINFO>" + Sec("P1") + "<SECNAME>ACME PUT<TICKER>ACME P25</SECINFO><OPTTYPE>PUT"
    "<STRIKEPRICE>25<DTEXPIRE>20200620<SHPERCTRCT>100" + Sec("ACM1") + "</OPTINFO>"
    "<MFINFO><SECINFO>" + Sec("F1") + "<SECNAME>FUND<TICKER>FND</SECINFO></MFINFO>"
    "<OTHERINFO><SECINFO>" + Sec("W1") + "<SECNAME>WARRANT<TICKER>WRT</SECINFO></OTHERINFO>";

// The securities stand behind the transactions that refer to them, so they can't be resolved by
// reading the document from front to back; MapStatement files the list first. There is no sign-on
// and no status, so none of these statements reports an error of its own.
std::string Statement(const std::string& transactions) {
  return "<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><INVTRANLIST><DTSTART>20200101<DTEND>20200630" +
         transactions +
         "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST>" + kSecurities +
         "</SECLIST></SECLISTMSGSRSV1></OFX>";
}

// One statement mapped for account 1: the symbols stored, the stored FITIDs
// loaded, the transactions and splits mapped.
struct Mapped {
  // The tree stays with the response, so a test can go on using the response after the mapping.
  std::unique_ptr<HTag> tree;
  HOfxResponse response;
  RecordList added;
  RecordList duplicates;
  RecordList events;
  // What MapTransactions returned. It says nothing about the splits, whose result isn't kept.
  bool result = false;

  // One text for each record, in the order of mapping, written as "column=value; column=value".
  // The expected lists in the tests have the same form and the same order.
  std::vector<std::string> Added(std::initializer_list<const char*> columns) const { return Texts(added, columns); }
  std::vector<std::string> Duplicates(std::initializer_list<const char*> columns) const {
    return Texts(duplicates, columns);
  }
  // Static because it needs only the list it is given; Added and Duplicates share it.
  static std::vector<std::string> Texts(const RecordList& list, std::initializer_list<const char*> columns) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.size(); ++i) out.push_back(FieldsOf(list[i], columns));
    return out;
  }
};

// Does by hand what a whole response does up to the writing of trades. The default broker 1010
// stands for an ordinary one, without any of the special rules that the tests for brokers 8, 9,
// 13, 17 and 1020 look at.
std::unique_ptr<Mapped> MapStatement(const std::string& transactions, int broker = 1010) {
  auto mapped = std::make_unique<Mapped>();
  mapped->tree = ofxtest::ParseSgml(Statement(transactions));
  EXPECT_NE(mapped->tree, nullptr);
  HOfxResponse& r = mapped->response;
  // Set here because ApplyOfxResponse, which is given the account otherwise, isn't called. It has
  // to be there before the stored ids are loaded, since they belong to an account.
  r.m_acctId = "1";
  r.m_brokerId = broker;
  // The order of the steps matters: the stored symbols come before the security list that is
  // matched with them, and both the list and the stored ids come before the transactions.
  // Otherwise trades would name unknown securities, and repeated ones would look new.
  EXPECT_TRUE(r.LoadKnownSymbols());
  HTag* list = ofxtest::Find(mapped->tree.get(), {"INVSTMTMSGSRSV1", "INVSTMTTRNRS", "INVSTMTRS", "INVTRANLIST"});
  r.LoadKnownFitIds(list);
  EXPECT_TRUE(r.MapSecurityList(mapped->tree.get()));
  // The result is kept and not checked, because many cases want an entry to fail and expect false.
  mapped->result = r.MapTransactions(list, mapped->added.records, mapped->duplicates.records);
  r.MapSplits(list, mapped->events.records);
  return mapped;
}

const std::initializer_list<const char*> kActionColumns = {"trans_action", "trans_pos", "trans_type", "sym_name"};
const std::initializer_list<const char*> kAmountColumns = {"trans_qty", "trans_unitprice", "trans_total"};

class OfxTransactionTest : public ofxtest::OfxDatabaseTest {};

// ---------------------------------------------------------------------------
// Duplicates

TEST_F(OfxTransactionTest, TheFirstEntryOfAFitIdWins) {
  // Expected records are given as action, id and quantity. The quantity tells two entries with the
  // same id apart.
  struct DupCase {
    const char* name;
    std::string transactions;
    bool stored;  // B1 stored in the account before
    bool result;
    std::vector<std::string> added;       // action and note id
    std::vector<std::string> duplicates;  // the same
  };
  // The first entry to claim an id is added, and later ones are duplicates, as are all entries
  // whose id is stored. Claiming comes after the security lookup in a purchase, so the unlisted X1
  // leaves its id free for the sale. Purchases are mapped before income, so B2 goes to the
  // purchase although the dividend stands first. An option entry claims its id before its word is
  // examined: ROLL yields no record, yet the transfer with Z1 is a duplicate.
  const std::vector<DupCase> cases = {
      {"two purchases with one FITID",
       Trade("BUYSTOCK", "BUY", "B1", "IBM1", "10", "100", "-1000") +
           Trade("BUYSTOCK", "BUY", "B1", "IBM1", "20", "100", "-2000"),
       false, true, {"trans_action=0; trans_note_id=B1; trans_qty=10"},
       {"trans_action=0; trans_note_id=B1; trans_qty=20"}},
      {"a FITID stored before",
       Trade("BUYSTOCK", "BUY", "B1", "IBM1", "10", "100", "-1000") +
           Trade("BUYSTOCK", "BUY", "B1", "IBM1", "20", "100", "-2000"),
       true, true, {}, {"trans_action=0; trans_note_id=B1; trans_qty=10", "trans_action=0; trans_note_id=B1; trans_qty=20"}},
      {"an unlisted security fails before its FITID counts",
       Trade("BUYSTOCK", "BUY", "X1", "NOTLISTED", "10", "100", "-1000") +
           Trade("SELLSTOCK", "SELL", "X1", "IBM1", "5", "110", "550"),
       false, false, {"trans_action=2; trans_note_id=X1; trans_qty=5"}, {}},
      {"families in their order, not in document order",
       Income("DIV", "B2", "IBM1", "5.00") + Trade("BUYSTOCK", "BUY", "B2", "IBM1", "10", "100", "-1000"), false, true,
       {"trans_action=0; trans_note_id=B2; trans_qty=10"}, {"trans_action=27; trans_note_id=B2; trans_qty=0"}},
      {"an option entry that fails after its INVTRAN keeps its FITID",
       Closure("ROLL", "Z1", "C1") + Transfer("IN", "Z1", "IBM1", "5", "20200301"), false, true, {},
       {"trans_action=0; trans_note_id=Z1; trans_qty=5"}},
  };
  for (const DupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database, so the B1 row of one case must not be left for the next.
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    if (c.stored) {
      // The stored row has another symbol, no amounts and another date than the entries. Only its
      // account and its id agree, which shows that nothing else counts in the test for duplicates.
      ASSERT_TRUE(qmtest::Exec("insert into trans_table (acct_id, sym_name, trans_action, trans_pos, trans_type, trans_qty, "
                               "trans_unitprice, trans_total, trans_dttrade, trans_note_id) values "
                               "(1, '$CASH$', 0, 0, 0, 0, 0, 0, '2019-01-01 00:00:00', 'B1')"));
    }
    std::unique_ptr<Mapped> m = MapStatement(c.transactions);
    // Duplicates don't make the result false; only the unlisted security does.
    EXPECT_EQ(m->result, c.result);
    EXPECT_EQ(m->Added({"trans_action", "trans_note_id", "trans_qty"}), c.added);
    EXPECT_EQ(m->Duplicates({"trans_action", "trans_note_id", "trans_qty"}), c.duplicates);
    // A duplicate is marked with trans_dup 0, while an added record leaves the field unset.
    for (size_t i = 0; i < m->duplicates.size(); ++i) EXPECT_EQ(m->duplicates[i].GetField("trans_dup"), "0");
    for (size_t i = 0; i < m->added.size(); ++i) EXPECT_EQ(m->added[i].GetField("trans_dup"), "");
  }
}

TEST_F(OfxTransactionTest, EntriesWithoutFitIdAreKeptAndFoundAgain) {
  // The first two purchases are identical, and the third differs only in its date and in how its
  // total is written. Each of them is an entry in its own right and must be kept.
  const std::string transactions =
      Trade("BUYSTOCK", "BUY", "", "IBM1", "10", "100", "-1000") +
      Trade("BUYSTOCK", "BUY", "", "IBM1", "10", "100", "-1000") +
      Trade("BUYSTOCK", "BUY", "", "IBM1", "10", "100", "-1000.00", "20200116") +
      Trade("SELLSTOCK", "SELL", "", "IBM1", "10", "100", "1000") + Income("DIV", "", "IBM1", "5.00") +
      Income("DIV", "", "F1", "-5.00", "REINVEST");
  std::unique_ptr<Mapped> first = MapStatement(transactions);
  EXPECT_TRUE(first->result);
  // Six entries give seven records. The ASSERT protects the access to the first record below.
  ASSERT_EQ(first->added.size(), 7u);  // the reinvestment gives two records
  EXPECT_EQ(first->duplicates.size(), 0u);
  // The made-up ids must meet two demands: differ within a statement, even for the identical
  // purchases, and come out the same when the statement is read again. The set checks the first
  // here; comparing it with the ids of the second pass checks the other.
  std::set<std::string> ids;
  for (size_t i = 0; i < first->added.size(); ++i) {
    const std::string id = first->added[i].GetField("trans_note_id");
    EXPECT_EQ(id.compare(0, 8, "NOFITID-"), 0) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 7u);
  // The note keeps the memo only.
  EXPECT_EQ(first->added[0].GetField("trans_note_user"), "");

  // Stored, and the same statement again: every entry is found.
  std::vector<DBData*> records = first->added.records;
  // The pointers have been copied to a plain vector, and clearing the list leaves that vector as
  // their only holder before InsertRecords takes the records.
  first->added.records.clear();
  HTransDAO dao;
  EXPECT_TRUE(dao.InsertRecords(records));
  EXPECT_TRUE(records.empty());
  // Does nothing after a complete insert, which empties the vector; it frees whatever records the
  // insert left in it.
  for (DBData* record : records) delete record;
  // A new response reads the ids from the database, so what it finds was really stored.
  std::unique_ptr<Mapped> again = MapStatement(transactions);
  EXPECT_EQ(again->added.size(), 0u);
  ASSERT_EQ(again->duplicates.size(), 7u);
  std::set<std::string> againIds;
  for (size_t i = 0; i < again->duplicates.size(); ++i) againIds.insert(again->duplicates[i].GetField("trans_note_id"));
  EXPECT_EQ(againIds, ids);
}

// The duplicate test asks the database for the statement's own ids only:
// an account of many trades with other ids costs it nothing, and what it
// finds is as before (a stored id found, an id stored in other letters not
// taken for it, an entry without FITID found again).
TEST_F(OfxTransactionTest, TheDuplicateTestReadsOnlyTheStatementsIds) {
  // Large enough that reading all trades of the account would stand out clearly against reading
  // the few ids of the statement.
  constexpr int kOthers = 400;
  std::string rows;
  for (int i = 0; i < kOthers; ++i)
    rows += std::string(i ? ", " : "") + "(1, '$CASH$', 0, 0, 0, 0, 0, 0, '2019-01-01 00:00:00', 'OLD-" +
            std::to_string(i) + "')";
  // B1 agrees with an id of the statement to the letter. The c1 that follows differs from the
  // statement's C1 only in case, so C1 must still be added as new, even if the database itself
  // were to compare without regard to case.
  rows += ", (1, '$CASH$', 0, 0, 0, 0, 0, 0, '2019-01-01 00:00:00', 'B1')";
  rows += ", (1, '$CASH$', 0, 0, 0, 0, 0, 0, '2019-01-01 00:00:00', 'c1')";
  ASSERT_TRUE(qmtest::Exec("insert into trans_table (acct_id, sym_name, trans_action, trans_pos, trans_type, "
                           "trans_qty, trans_unitprice, trans_total, trans_dttrade, trans_note_id) values " + rows));
  // This entry's id is made up during the mapping, and the test can't write it into a row itself.
  // The block below therefore maps and stores the entry once in the ordinary way.
  const std::string idless = Trade("BUYSTOCK", "BUY", "", "IBM1", "10", "100", "-1000");
  {
    std::unique_ptr<Mapped> first = MapStatement(idless);
    ASSERT_EQ(first->added.size(), 1u);
    std::vector<DBData*> records = first->added.records;
    // As in the test before, the list gives up the records before the insert takes them.
    first->added.records.clear();
    HTransDAO dao;
    ASSERT_TRUE(dao.InsertRecords(records));
  }
  // Four entries for four outcomes: B1 is stored, C1 is stored only in other letters, B9 is
  // unknown, and the entry without id was stored a moment ago.
  const std::string transactions = Trade("BUYSTOCK", "BUY", "B1", "IBM1", "10", "100", "-1000") +
                                   Trade("BUYSTOCK", "BUY", "C1", "IBM1", "20", "100", "-2000") +
                                   Trade("BUYSTOCK", "BUY", "B9", "IBM1", "30", "100", "-3000") + idless;
  // Declared outside the lambda, so the mapping is still there once the rows have been counted.
  std::unique_ptr<Mapped> m;
  const long long read = qmtest::RowsTouchedBy([&] { m = MapStatement(transactions); });
  EXPECT_TRUE(m->result);
  EXPECT_EQ(m->Added({"trans_note_id", "trans_qty"}),
            (std::vector<std::string>{"trans_note_id=C1; trans_qty=20", "trans_note_id=B9; trans_qty=30"}));
  const std::vector<std::string> duplicates = m->Duplicates({"trans_note_id", "trans_qty"});
  // B1 and the entry without id. The ASSERT protects the two accesses that follow.
  ASSERT_EQ(duplicates.size(), 2u);
  EXPECT_EQ(duplicates[0], "trans_note_id=B1; trans_qty=10");
  // Only the beginning is compared, as the rest of the id is made up: 14 characters for
  // "trans_note_id=" and 8 for "NOFITID-" make 22.
  EXPECT_EQ(duplicates[1].compare(0, 22, "trans_note_id=NOFITID-"), 0) << duplicates[1];
  // The limit is 100 rows. Reading the 400 other trades would exceed it fourfold, while the
  // symbols and ids that the mapping needs leave it plenty of room. The count covers the whole of
  // MapStatement, not only the search for duplicates.
  EXPECT_LT(read, kOthers / 4) << "rows read and sent";
}

// ---------------------------------------------------------------------------
// Amounts

TEST_F(OfxTransactionTest, SetAmountsReadsQuantityPriceFeesAndTotal) {
  // The action is part of a case because the sign of a derived quantity depends on it.
  struct AmountCase {
    const char* name;
    std::string elements;
    int action;
    std::string expected;
  };
  // Quantity and total lose their sign when units are given. With neither units nor price the
  // quantity comes from the total: -500.00 turns into 500 for action 0 and stays -500 for action
  // 2. Zero units with a price of 5 stay 0. The price is kept as text, which is why 12.50 keeps
  // its last zero and the padded price its plus sign, while the other amounts are turned into
  // numbers. Text that is no number gives 0.
  const std::vector<AmountCase> cases = {
      {"negative units", "<UNITS>-100<UNITPRICE>12.5<COMMISSION>7.95<TOTAL>-1257.95", 0,
       "trans_qty=100; trans_unitprice=12.5; trans_total=1257.95; trans_commission=7.95; trans_misc_fee=0; "
       "trans_fed_tax=0"},
      {"no units, no price: the signed total", "<UNITS><UNITPRICE>0<TOTAL>-500.00", 0,
       "trans_qty=500; trans_unitprice=0; trans_total=500; trans_commission=0; trans_misc_fee=0; trans_fed_tax=0"},
      {"no units on a sale", "<TOTAL>-500.00", 2,
       "trans_qty=-500; trans_unitprice=0; trans_total=-500; trans_commission=0; trans_misc_fee=0; "
       "trans_fed_tax=0"},
      {"a negative price is kept as its text without the sign", "<UNITS>10<UNITPRICE>-12.50<TOTAL>125<FEES>-0.05<TAXES>0.10", 2,
       "trans_qty=10; trans_unitprice=12.50; trans_total=125; trans_commission=0; trans_misc_fee=0.05; "
       "trans_fed_tax=0.1"},
      {"padded numbers", "<UNITS>+0000000000100.00000<UNITPRICE>+0000000000137.16000<TOTAL>-00000000013716.0000",
       0,
       "trans_qty=100; trans_unitprice=+0000000000137.16000; trans_total=13716; trans_commission=0; "
       "trans_misc_fee=0; trans_fed_tax=0"},
      {"texts that are no numbers", "<UNITS>abc<UNITPRICE>x<TOTAL>n/a<COMMISSION>-", 0,
       "trans_qty=0; trans_unitprice=0; trans_total=0; trans_commission=0; trans_misc_fee=0; trans_fed_tax=0"},
      {"zero units with a price", "<UNITS>0<UNITPRICE>5<TOTAL>0", 0,
       "trans_qty=0; trans_unitprice=5; trans_total=0; trans_commission=0; trans_misc_fee=0; trans_fed_tax=0"},
  };
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same INVBUY holder serves sales as well, since the action passed in decides, not the
    // aggregate's name.
    std::unique_ptr<HTag> tree = ofxtest::ParseSgml("<OFX><INVBUY>" + c.elements + "</INVBUY></OFX>");
    ASSERT_NE(tree, nullptr);
    HOfxResponse response;
    DBData record("trans_schema");
    // True is expected even for texts that are no numbers. Entries with such values are
    // nevertheless left out when a whole statement is mapped, as the last test shows.
    EXPECT_TRUE(response.SetAmounts(record, tree->GetFirstChild("INVBUY"), c.action));
    EXPECT_EQ(FieldsOf(record, {"trans_qty", "trans_unitprice", "trans_total", "trans_commission",
                                "trans_misc_fee", "trans_fed_tax"}),
              c.expected);
  }
}

// Covers the part common to all entries: dates, note and id.
TEST_F(OfxTransactionTest, ReadInvTranTakesDatesNoteAndId) {
  struct InvTranCase {
    const char* name;
    std::string invTran;
    bool result;
    std::string expected;
  };
  // Without DTSETTLE the settlement takes the trade date, time included, and the journal date
  // equals the trade date in both cases. The note is the memo, a space and the FITID, or the FITID
  // alone. The memo is unescaped twice, from &amp;amp; by way of &amp; to a plain ampersand.
  // Without INVTRAN nothing is set.
  const std::vector<InvTranCase> cases = {
      {"memo and FITID", "<INVTRAN><FITID>F1<DTTRADE>20200115093000<DTSETTLE>20200117<MEMO>A &amp;amp; B</INVTRAN>",
       true,
       "trans_dttrade=2020-01-15 09:30:00; trans_dtsettle=2020-01-17 00:00:00; trans_dtjrnl=2020-01-15 09:30:00; "
       "trans_note_user=A & B F1; trans_note_id=F1"},
      {"no memo, no settle date", "<INVTRAN><FITID>F2<DTTRADE>20200115</INVTRAN>", true,
       "trans_dttrade=2020-01-15 00:00:00; trans_dtsettle=2020-01-15 00:00:00; trans_dtjrnl=2020-01-15 00:00:00; "
       "trans_note_user=F2; trans_note_id=F2"},
      {"no INVTRAN", "<FITID>F3", false,
       "trans_dttrade=; trans_dtsettle=; trans_dtjrnl=; trans_note_user=; trans_note_id="},
  };
  for (const InvTranCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<HTag> tree = ofxtest::ParseSgml("<OFX><HOLDER>" + c.invTran + "</HOLDER></OFX>");
    HOfxResponse response;
    DBData record("trans_schema");
    // Starts as true, so the check below proves that the call sets it, even when it fails.
    bool duplicate = true;
    EXPECT_EQ(response.ReadInvTran(tree->GetFirstChild("HOLDER"), record, duplicate), c.result);
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(FieldsOf(record, {"trans_dttrade", "trans_dtsettle", "trans_dtjrnl", "trans_note_user",
                                "trans_note_id"}),
              c.expected);
  }
}

// ---------------------------------------------------------------------------
// Families

struct FamilyCase {
  // The expected texts follow the order in which families are mapped, which need not be that of
  // the document.
  const char* name;
  std::string transactions;
  int broker;
  bool result;
  std::vector<std::string> added;
};

// Each case gets a response of its own and nothing is stored in between, so the cases can reuse
// short ids such as A without becoming duplicates of each other. The columns are a view of the
// caller's list, which lives until this call returns.
void RunFamilyCases(const std::vector<FamilyCase>& cases, std::initializer_list<const char*> columns) {
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Mapped> m = MapStatement(c.transactions, c.broker);
    EXPECT_EQ(m->result, c.result);
    EXPECT_EQ(m->Added(columns), c.added);
  }
}

// The expected values show the scheme: trans_pos is 1 for opening and 2 for closing, trans_type 1
// for long and 2 for short. Buying to cover thus has 2 and 2, a short sale 1 and 2. Amounts are
// stored without sign, so a total of -1007.95 becomes 1007.95 with the commission still in it. An
// unknown type word and a missing inner aggregate each make the result false.
TEST_F(OfxTransactionTest, StockAndFundTrades) {
  RunFamilyCases(
      {
          {"buy", Trade("BUYSTOCK", "BUY", "A", "IBM1", "10", "100", "-1007.95", "20200115",
                        "<COMMISSION>7.95"),
           1010, true, {"trans_action=0; trans_pos=1; trans_type=1; sym_name=IBM; trans_qty=10; "
                        "trans_unitprice=100; trans_total=1007.95"}},
          {"buy to cover", Trade("BUYSTOCK", "BUYTOCOVER", "A", "IBM1", "10", "100", "-1000"), 1010, true,
           {"trans_action=4; trans_pos=2; trans_type=2; sym_name=IBM; trans_qty=10; trans_unitprice=100; "
            "trans_total=1000"}},
          {"sell", Trade("SELLSTOCK", "SELL", "A", "ACM1", "-10", "30", "300"), 1010, true,
           {"trans_action=2; trans_pos=2; trans_type=1; sym_name=ACME; trans_qty=10; trans_unitprice=30; "
            "trans_total=300"}},
          {"short sale", Trade("SELLSTOCK", "SELLSHORT", "A", "ACM1", "-10", "30", "300"), 1010, true,
           {"trans_action=3; trans_pos=1; trans_type=2; sym_name=ACME; trans_qty=10; trans_unitprice=30; "
            "trans_total=300"}},
          {"fund purchase and sale",
           Trade("BUYMF", "BUY", "A", "F1", "2.5", "10", "-25") + Trade("SELLMF", "SELL", "B", "F1", "-1", "11", "11"),
           1010, true,
           {"trans_action=0; trans_pos=1; trans_type=1; sym_name=FND; trans_qty=2.5; trans_unitprice=10; "
            "trans_total=25",
            "trans_action=2; trans_pos=2; trans_type=1; sym_name=FND; trans_qty=1; trans_unitprice=11; "
            "trans_total=11"}},
          {"an unknown word fails", Trade("BUYSTOCK", "BUYBACK", "A", "IBM1", "10", "100", "-1000"), 1010, false,
           {}},
          {"no inner aggregate fails", "<BUYSTOCK><BUYTYPE>BUY</BUYSTOCK>", 1010, false, {}},
      },
      {"trans_action", "trans_pos", "trans_type", "sym_name", "trans_qty", "trans_unitprice", "trans_total"});
}

// The action depends on the word and on whether the security is a call or a put. A trade keeps its
// FITID as the note, whereas a closure replaces it with a text that asks the user to confirm. The
// last case shows how options differ from stocks: a word that isn't handled, a security that is no
// listed option, a missing type and a missing inner aggregate all leave the entry out without
// turning the result false.
TEST_F(OfxTransactionTest, OptionTradesAndClosures) {
  // Exercise and assignment carry the longer notes; an expiry says "Unconfirmed" alone. The two
  // texts differ only in the name of the event.
  const char* const exercise = "Unconfirmed - Use Exercise/Assign/Expire to Complete the Exercise Event";
  const char* const assign = "Unconfirmed - Use Exercise/Assign/Expire to Complete the Assign Event";
  RunFamilyCases(
      {
          {"buy to open a call", Trade("BUYOPT", "BUYTOOPEN", "A", "C1", "2", "3.10", "-620"), 1010, true,
           {"trans_action=5; sym_name=ACME C30; trans_qty=2; trans_total=620; trans_note_user=A"}},
          {"buy to close a put", Trade("BUYOPT", "BUYTOCLOSE", "A", "P1", "1", "1", "-100"), 1010, true,
           {"trans_action=12; sym_name=ACME P25; trans_qty=1; trans_total=100; trans_note_user=A"}},
          {"sell to open a call", Trade("SELLOPT", "SELLTOOPEN", "A", "C1", "-1", "2", "200"), 1010, true,
           {"trans_action=9; sym_name=ACME C30; trans_qty=1; trans_total=200; trans_note_user=A"}},
          {"sell to close a put", Trade("SELLOPT", "SELLTOCLOSE", "A", "P1", "-1", "2", "200"), 1010, true,
           {"trans_action=8; sym_name=ACME P25; trans_qty=1; trans_total=200; trans_note_user=A"}},
          {"a call expires", Closure("EXPIRE", "A", "C1"), 1010, true,
           {"trans_action=46; sym_name=ACME C30; trans_qty=1; trans_total=0; trans_note_user=Unconfirmed"}},
          {"a put is exercised", Closure("EXERCISE", "A", "P1"), 1010, true,
           {std::string("trans_action=43; sym_name=ACME P25; trans_qty=1; trans_total=0; trans_note_user=") +
            exercise}},
          {"a call is assigned", Closure("ASSIGN", "A", "C1"), 1010, true,
           {std::string("trans_action=42; sym_name=ACME C30; trans_qty=1; trans_total=0; trans_note_user=") +
            assign}},
          {"a put is assigned, a call exercised", Closure("ASSIGN", "A", "P1") + Closure("EXERCISE", "B", "C1"),
           1010, true,
           {std::string("trans_action=41; sym_name=ACME P25; trans_qty=1; trans_total=0; trans_note_user=") + assign,
            std::string("trans_action=44; sym_name=ACME C30; trans_qty=1; trans_total=0; trans_note_user=") +
                exercise}},
          {"skipped entries never fail",
           Closure("ROLL", "A", "C1") + Closure("EXPIRE", "B", "IBM1") + Closure("EXPIRE", "C", "NOTLISTED") +
               Trade("BUYOPT", "", "D", "C1", "1", "1", "-100") + "<SELLOPT><OPTSELLTYPE>SELLTOCLOSE</SELLOPT>",
           1010, true, {}},
      },
      {"trans_action", "sym_name", "trans_qty", "trans_total", "trans_note_user"});
}

// An expiry drops the price that it was sent with, 0.5 here, while an exercise keeps it. The total
// is 0 for both, even though the exercise came with -50.
TEST_F(OfxTransactionTest, ExpiredOptionsKeepNoPrice) {
  std::unique_ptr<Mapped> m = MapStatement(
      "<CLOSUREOPT>" + InvTran("A", "20200620") + Sec("C1") + "<OPTACTION>EXPIRE<UNITS>1<UNITPRICE>0.5</CLOSUREOPT>"
      "<CLOSUREOPT>" + InvTran("B", "20200620") + Sec("P1") + "<OPTACTION>EXERCISE<UNITS>1<UNITPRICE>0.5"
      "<TOTAL>-50</CLOSUREOPT>");
  EXPECT_EQ(m->Added({"trans_action", "trans_unitprice", "trans_total"}),
            (std::vector<std::string>{"trans_action=46; trans_unitprice=0; trans_total=0",
                                      "trans_action=43; trans_unitprice=0.5; trans_total=0"}));
}

// Brokers 8 and 17 report expired options as transfers out, so the date decides: from the expiry
// day on a call gets 17 and a put 19, before it 13 and 14. The entry at 23:59:59 on the day before
// is still early. A stock out has action 22 without its price at broker 1020, but 48 and a total
// of 5 x 10 = 50 at an ordinary one. A stock in is a purchase marked by trans_jrnl_in, with 200 x
// 28 = 5600. A journal of -5 units without a price has 5 as its total.
TEST_F(OfxTransactionTest, TransfersAndJournals) {
  RunFamilyCases(
      {
          {"a call out for broker 8 on its expiry day", Transfer("OUT", "A", "C1", "-1", "20200620"), 8, true,
           {"trans_action=17; sym_name=ACME C30; trans_qty=1; trans_unitprice=0; trans_total=0; "
            "trans_note_user=A; trans_jrnl_in="}},
          {"a call out for broker 8 before its expiry", Transfer("OUT", "A", "C1", "-1", "20200619235959"), 8, true,
           {"trans_action=13; sym_name=ACME C30; trans_qty=1; trans_unitprice=0; trans_total=0; "
            "trans_note_user=A; trans_jrnl_in="}},
          {"a put out for broker 17 after and before its expiry",
           Transfer("OUT", "A", "P1", "-1", "20200621") + Transfer("OUT", "B", "P1", "-1", "20200101"), 17, true,
           {"trans_action=19; sym_name=ACME P25; trans_qty=1; trans_unitprice=0; trans_total=0; "
            "trans_note_user=A; trans_jrnl_in=",
            "trans_action=14; sym_name=ACME P25; trans_qty=1; trans_unitprice=0; trans_total=0; "
            "trans_note_user=B; trans_jrnl_in="}},
          {"a stock out for a special broker", Transfer("OUT", "A", "IBM1", "-5", "20200101", "<UNITPRICE>10"), 1020,
           true,
           {"trans_action=22; sym_name=IBM; trans_qty=5; trans_unitprice=0; trans_total=0; trans_note_user=A; "
            "trans_jrnl_in="}},
          {"a stock out for an ordinary broker", Transfer("OUT", "A", "IBM1", "-5", "20200101", "<UNITPRICE>10"),
           1010, true,
           {"trans_action=48; sym_name=IBM; trans_qty=5; trans_unitprice=10; trans_total=50; "
            "trans_note_user=Unconfirmed; trans_jrnl_in="}},
          {"a stock in", Transfer("IN", "A", "ACM1", "200", "20200606", "<UNITPRICE>28.00"), 1010, true,
           {"trans_action=0; sym_name=ACME; trans_qty=200; trans_unitprice=28; trans_total=5600; "
            "trans_note_user=A; trans_jrnl_in=1"}},
          {"an unknown direction fails", Transfer("ACROSS", "A", "ACM1", "200", "20200606"), 1010, false, {}},
          {"an unlisted security fails", Transfer("IN", "A", "NOTLISTED", "200", "20200606"), 1010, false, {}},
          {"a journal between sub-accounts",
           "<JRNLSEC>" + InvTran("J", "20200608") + Sec("ACM1") + "<SUBACCTTO>MARGIN<SUBACCTFROM>CASH<UNITS>-5"
           "</JRNLSEC>",
           1010, true,
           {"trans_action=0; sym_name=ACME; trans_qty=5; trans_unitprice=0; trans_total=5; trans_note_user=J; "
            "trans_jrnl_in=1"}},
          {"a journal of an unlisted security fails", "<JRNLSEC>" + InvTran("J", "20200608") + Sec("X") + "</JRNLSEC>",
           1010, false, {}},
      },
      {"trans_action", "sym_name", "trans_qty", "trans_unitprice", "trans_total", "trans_note_user",
       "trans_jrnl_in"});
}

// The purchase date goes into the journal date only; the trade date remains the day of the
// transfer. Without DTPURCHASE the journal date is the transfer's day as well.
TEST_F(OfxTransactionTest, TransfersTakeTheJournalDateFromThePurchase) {
  std::unique_ptr<Mapped> m =
      MapStatement(Transfer("IN", "A", "ACM1", "200", "20200606", "<DTPURCHASE>20190105") +
                   Transfer("IN", "B", "ACM1", "200", "20200607"));
  EXPECT_EQ(m->Added({"trans_dttrade", "trans_dtjrnl"}),
            (std::vector<std::string>{"trans_dttrade=2020-06-06 00:00:00; trans_dtjrnl=2019-01-05 00:00:00",
                                      "trans_dttrade=2020-06-07 00:00:00; trans_dtjrnl=2020-06-07 00:00:00"}));
}

// Totals are computed here and the stated one is ignored: buying gives 10 x 5 + 1 = 51, selling 10
// x 5 - 1 = 49. For broker 13 a sale with no units and a price of 0 is really money: a dividend of
// the security when positive, an expense on $CASH$ when negative. With units it is an ordinary
// sale. Another broker keeps the sale, takes 25 as the quantity from the total, and gets 25 x 0 =
// 0 as the new total. W1 resolves only for a broker whose other securities are filed.
TEST_F(OfxTransactionTest, OtherSecuritiesAndTheSalesOfBroker13) {
  RunFamilyCases(
      {
          {"bought: the total is computed",
           Trade("BUYOTHER", "", "A", "IBM1", "10", "5", "-999", "20200115", "<COMMISSION>1"), 1010, true,
           {"trans_action=0; sym_name=IBM; trans_qty=10; trans_unitprice=5; trans_total=51; trans_pos=1"}},
          {"sold: the total is computed",
           Trade("SELLOTHER", "", "A", "IBM1", "-10", "5", "999", "20200115", "<COMMISSION>1"), 13, true,
           {"trans_action=2; sym_name=IBM; trans_qty=10; trans_unitprice=5; trans_total=49; trans_pos=2"}},
          {"broker 13: money in is a dividend", Trade("SELLOTHER", "", "A", "IBM1", "", "0", "25.00"), 13, true,
           {"trans_action=27; sym_name=IBM; trans_qty=0; trans_unitprice=0; trans_total=25; trans_pos=0"}},
          {"broker 13: money out is an expense", Trade("SELLOTHER", "", "A", "IBM1", "", "0", "-25.00"), 13, true,
           {"trans_action=38; sym_name=$CASH$; trans_qty=0; trans_unitprice=0; trans_total=25; trans_pos=0"}},
          {"another broker sells what it says", Trade("SELLOTHER", "", "A", "IBM1", "", "0", "25.00"), 1010, true,
           {"trans_action=2; sym_name=IBM; trans_qty=25; trans_unitprice=0; trans_total=0; trans_pos=2"}},
          {"an unlisted security fails", Trade("BUYOTHER", "", "A", "X", "1", "1", "-1"), 1010, false, {}},
          {"an other security is unknown to an ordinary broker", Trade("BUYOTHER", "", "A", "W1", "1", "2", "-2"),
           1010, false, {}},
          {"a special broker files it", Trade("BUYOTHER", "", "A", "W1", "1", "2", "-2"), 8, true,
           {"trans_action=0; sym_name=WRT; trans_qty=1; trans_unitprice=2; trans_total=2; trans_pos=1"}},
      },
      {"trans_action", "sym_name", "trans_qty", "trans_unitprice", "trans_total", "trans_pos"});
}

// Income keeps the sign of its total, so MISC stays at -5, whereas an expense of -25.00 is stored
// as 25. Return of capital and expenses are booked on $CASH$ although their entries name IBM1. All
// of them have a quantity of 0, not one derived from the total as a trade would have.
TEST_F(OfxTransactionTest, IncomeAndExpenses) {
  RunFamilyCases(
      {
          {"income kinds",
           Income("CGLONG", "A", "IBM1", "1") + Income("CGSHORT", "B", "IBM1", "2") + Income("DIV", "C", "IBM1", "3") +
               Income("INTEREST", "D", "F1", "4") + Income("MISC", "E", "F1", "-5"),
           1010, true,
           {"trans_action=25; sym_name=IBM; trans_qty=0; trans_total=1; trans_note_id=A",
            "trans_action=26; sym_name=IBM; trans_qty=0; trans_total=2; trans_note_id=B",
            "trans_action=27; sym_name=IBM; trans_qty=0; trans_total=3; trans_note_id=C",
            "trans_action=24; sym_name=FND; trans_qty=0; trans_total=4; trans_note_id=D",
            "trans_action=28; sym_name=FND; trans_qty=0; trans_total=-5; trans_note_id=E"}},
          {"an unknown kind fails", Income("BONUS", "A", "IBM1", "1"), 1010, false, {}},
          {"return of capital and expense on cash",
           "<RETOFCAP>" + InvTran("R", "20200604") + Sec("IBM1") + "<TOTAL>12.00</RETOFCAP><INVEXPENSE>" +
               InvTran("E", "20200605") + Sec("IBM1") + "<TOTAL>-25.00</INVEXPENSE>",
           1010, true,
           {"trans_action=40; sym_name=$CASH$; trans_qty=0; trans_total=12; trans_note_id=R",
            "trans_action=38; sym_name=$CASH$; trans_qty=0; trans_total=25; trans_note_id=E"}},
      },
      {"trans_action", "sym_name", "trans_qty", "trans_total", "trans_note_id"});
}

// One entry gives two records, the purchase with action 1 and directly after it the income with
// the action of its INCOMETYPE.
TEST_F(OfxTransactionTest, AReinvestmentIsAPurchaseAndItsIncomeOnce) {
  const std::string transactions =
      "<REINVEST>" + InvTran("R1", "20200603", "REINVEST") + Sec("F1") +
      "<INCOMETYPE>DIV<TOTAL>-100.00<UNITS>8<UNITPRICE>12.5</REINVEST>"
      "<REINVEST>" + InvTran("R2", "20200604") + Sec("F1") + "<INCOMETYPE>CGLONG<TOTAL>-20<UNITS>2<UNITPRICE>10"
      "</REINVEST>";
  const std::initializer_list<const char*> columns = {"trans_action", "sym_name", "trans_qty", "trans_unitprice",
                                                      "trans_total",  "trans_note_id", "trans_note_user"};
  // Both records carry the same total without sign: 8 x 12.5 = 100 is received and spent again.
  // The income's id is the FITID with ":INC" added, because under the purchase's own id it would
  // count as a duplicate. The note shows the plain FITID in both.
  const std::vector<std::string> expected = {
      "trans_action=1; sym_name=FND; trans_qty=8; trans_unitprice=12.5; trans_total=100; trans_note_id=R1; "
      "trans_note_user=REINVEST R1",
      "trans_action=27; sym_name=FND; trans_qty=0; trans_unitprice=0; trans_total=100; trans_note_id=R1:INC; "
      "trans_note_user=REINVEST R1",
      "trans_action=1; sym_name=FND; trans_qty=2; trans_unitprice=10; trans_total=20; trans_note_id=R2; "
      "trans_note_user=R2",
      "trans_action=25; sym_name=FND; trans_qty=0; trans_unitprice=0; trans_total=20; trans_note_id=R2:INC; "
      "trans_note_user=R2",
  };
  std::unique_ptr<Mapped> first = MapStatement(transactions);
  EXPECT_TRUE(first->result);
  EXPECT_EQ(first->Added(columns), expected);
  EXPECT_TRUE(first->duplicates.records.empty());

  std::vector<DBData*> records = first->added.records;
  // Handed over before the insert, so that the list no longer holds the records.
  first->added.records.clear();
  HTransDAO dao;
  EXPECT_TRUE(dao.InsertRecords(records));
  for (DBData* record : records) delete record;

  // Both halves must be recognised. If only the purchase were found, every repetition of the
  // statement would add its income again.
  std::unique_ptr<Mapped> again = MapStatement(transactions);
  EXPECT_TRUE(again->added.records.empty());
  EXPECT_EQ(again->Duplicates(columns), expected);

  // A purchase that fails brings no income.
  std::unique_ptr<Mapped> unlisted = MapStatement("<REINVEST>" + InvTran("R9", "20200603") + Sec("X") +
                                                  "<INCOMETYPE>DIV<TOTAL>-100.00</REINVEST>");
  // The income depends on its purchase: with the security unlisted neither record is made, and the
  // result is false.
  EXPECT_FALSE(unlisted->result);
  EXPECT_TRUE(unlisted->added.records.empty());
}

// Every entry says 10:30, so any other time in the result was set by the rule for broker 9.
TEST_F(OfxTransactionTest, Broker9TradesAtFixedTimes) {
  const std::string transactions =
      Trade("BUYSTOCK", "BUY", "A", "IBM1", "1", "1", "-1", "20200115103000") +
      Trade("BUYSTOCK", "BUYTOCOVER", "B", "IBM1", "1", "1", "-1", "20200115103000") +
      Trade("SELLSTOCK", "SELL", "C", "IBM1", "1", "1", "1", "20200115103000") +
      Trade("SELLSTOCK", "SELLSHORT", "D", "IBM1", "1", "1", "1", "20200115103000") +
      Trade("BUYOPT", "BUYTOOPEN", "E", "C1", "1", "1", "-1", "20200115103000") +
      Trade("SELLOPT", "SELLTOCLOSE", "F", "C1", "1", "1", "1", "20200115103000") +
      "<CLOSUREOPT>" + InvTran("G", "20200115103000") + Sec("C1") + "<OPTACTION>EXPIRE</CLOSUREOPT>" +
      Trade("BUYOTHER", "", "H", "IBM1", "1", "1", "-1", "20200115103000") +
      Trade("SELLOTHER", "", "I", "IBM1", "1", "1", "1", "20200115103000");
  // What opens a position is set to 09:00 and what closes one to 15:00, so on one day the opening
  // comes first. Buying to cover therefore gets the late time and selling short the early one. The
  // other securities follow the same rule, but the expiry G keeps its own time. The settlement,
  // which the entries don't state, follows the changed trade time.
  const std::vector<std::string> fixed = {
      "trans_note_id=A; trans_dttrade=2020-01-15 09:00:00; trans_dtsettle=2020-01-15 09:00:00",
      "trans_note_id=B; trans_dttrade=2020-01-15 15:00:00; trans_dtsettle=2020-01-15 15:00:00",
      "trans_note_id=C; trans_dttrade=2020-01-15 15:00:00; trans_dtsettle=2020-01-15 15:00:00",
      "trans_note_id=D; trans_dttrade=2020-01-15 09:00:00; trans_dtsettle=2020-01-15 09:00:00",
      "trans_note_id=E; trans_dttrade=2020-01-15 09:00:00; trans_dtsettle=2020-01-15 09:00:00",
      "trans_note_id=F; trans_dttrade=2020-01-15 15:00:00; trans_dtsettle=2020-01-15 15:00:00",
      "trans_note_id=G; trans_dttrade=2020-01-15 10:30:00; trans_dtsettle=2020-01-15 10:30:00",
      "trans_note_id=H; trans_dttrade=2020-01-15 09:00:00; trans_dtsettle=2020-01-15 09:00:00",
      "trans_note_id=I; trans_dttrade=2020-01-15 15:00:00; trans_dtsettle=2020-01-15 15:00:00",
  };
  std::unique_ptr<Mapped> broker9 = MapStatement(transactions, 9);
  EXPECT_EQ(broker9->Added({"trans_note_id", "trans_dttrade", "trans_dtsettle"}), fixed);
  // The first mapping stored nothing, so the same ids are new again and all nine entries are
  // added.
  std::unique_ptr<Mapped> other = MapStatement(transactions, 1010);
  ASSERT_EQ(other->added.size(), 9u);
  for (size_t i = 0; i < other->added.size(); ++i)
    EXPECT_EQ(ofxtest::DateOf(other->added[i].GetField("trans_dttrade")), "2020-01-15 10:30:00");
}

TEST_F(OfxTransactionTest, SplitsBecomeCorporateEvents) {
  // The old and new units are the same for every split, 1 and 2, so an event of 1 for 10 proves
  // that the ratio comes from NUMERATOR and DENOMINATOR. The id is made of the two numbers, and
  // INVTRAN can be left out.
  const auto split = [](const std::string& id, const std::string& n, const std::string& d, bool withInvTran = true) {
    return "<SPLIT>" + (withInvTran ? InvTran("S" + n + d, "20200610") : std::string()) + Sec(id) +
           "<OLDUNITS>1<NEWUNITS>2<NUMERATOR>" + n + "<DENOMINATOR>" + d + "</SPLIT>";
  };
  // Six splits give four events. The one without INVTRAN, and so without a date, and the one of an
  // unlisted security are left out. Numbers that are empty or unreadable become 0, and that split
  // still gives an event.
  std::unique_ptr<Mapped> m = MapStatement(split("IBM1", "2", "1") + split("ACM1", "1", "10") +
                                           split("IBM1", "1", "1") + split("IBM1", "3", "2", false) +
                                           split("X", "2", "1") + split("F1", "", "x"));
  EXPECT_EQ(ofxtest::FieldsOf(m->events[0], {"event_type"}), "event_type=0");
  std::vector<std::string> events;
  for (size_t i = 0; i < m->events.size(); ++i)
    events.push_back(ofxtest::FieldsOf(
        m->events[i], {"event_type", "event_multiple", "event_divisor", "event_date", "sym_name"}));
  // Type 0 needs a multiple above the divisor; equal values, 1 and 1 or 0 and 0, fall under type
  // 1.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "event_type=0; event_multiple=2; event_divisor=1; event_date=2020-06-10 00:00:00; sym_name=IBM",
                        "event_type=1; event_multiple=1; event_divisor=10; event_date=2020-06-10 00:00:00; "
                        "sym_name=ACME",
                        "event_type=1; event_multiple=1; event_divisor=1; event_date=2020-06-10 00:00:00; sym_name=IBM",
                        "event_type=1; event_multiple=0; event_divisor=0; event_date=2020-06-10 00:00:00; "
                        "sym_name=FND"}));
  // No transaction comes of a split.
  EXPECT_TRUE(m->added.records.empty());
}

TEST_F(OfxTransactionTest, MapOptionActionNeedsAListedOption) {
  // No transactions are needed: mapping the empty statement still files the security list, which
  // is where the response learns that C1 is a call and P1 a put.
  std::unique_ptr<Mapped> m = MapStatement("");
  struct WordCase {
    std::string id;
    std::string word;
    bool result;
    int action;
  };
  // For a trade the put's action is the call's plus 2, as with 5 and 7; for a closure it is the
  // call's minus 1, as with 46 and 45. The words are matched in upper case only, so "expire"
  // fails, as do a listed stock and an unlisted id.
  const std::vector<WordCase> cases = {
      {"C1", "BUYTOOPEN", true, 5},    {"P1", "BUYTOOPEN", true, 7},   {"C1", "BUYTOCLOSE", true, 10},
      {"P1", "BUYTOCLOSE", true, 12},  {"C1", "SELLTOOPEN", true, 9},  {"P1", "SELLTOOPEN", true, 11},
      {"C1", "SELLTOCLOSE", true, 6},  {"P1", "SELLTOCLOSE", true, 8}, {"C1", "EXPIRE", true, 46},
      {"P1", "EXPIRE", true, 45},      {"C1", "ASSIGN", true, 42},     {"P1", "ASSIGN", true, 41},
      {"C1", "EXERCISE", true, 44},    {"P1", "EXERCISE", true, 43},   {"C1", "expire", false, -1},
      {"IBM1", "EXPIRE", false, -1},   {"NONE", "EXPIRE", false, -1},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.id + " " + c.word);
    // Closures use the INVBUY holder too: the method needs an aggregate with a SECID in it, and
    // the word comes as an argument.
    std::unique_ptr<HTag> holder = ofxtest::ParseSgml("<OFX><INVBUY>" + Sec(c.id) + "</INVBUY></OFX>");
    DBData record("trans_schema");
    // No action has the number -1, so finding it again after a failure shows that the caller's
    // value wasn't touched.
    int action = -1;
    EXPECT_EQ(m->response.MapOptionAction(holder->GetFirstChild("INVBUY"), record, c.word, action), c.result);
    EXPECT_EQ(action, c.action);
  }
}

// ---------------------------------------------------------------------------
// Values no trade can hold

TEST_F(OfxTransactionTest, BadQuantitiesPricesAndDatesLeaveTheirEntryOutByName) {
  // The latest year accepted is the current one, so both the message and the date that is too late
  // are computed from the clock. Fixed years would stop being right as time passes.
  const std::string thisYear = std::to_string(HDateTime::Now().GetYear());
  const std::string nextYear = std::to_string(HDateTime::Now().GetYear() + 1);
  const std::string calendar = " lies outside the years 1900 to " + thisYear;
  // Each statement holds the bad entry (FITID "BAD") and a good purchase.
  struct BadCase {
    // The kind is the aggregate's name as it is reported, and the reason must agree word for word.
    const char* name;
    std::string entry;
    std::string kind;
    std::string reason;
  };
  // The reasons name the element and its value, with quotation marks around text that is no
  // number. Words such as nan and inf count as text here, though common number parsers accept
  // them. The entries of 0 units have a price, so no quantity is derived from their total. A
  // negative price is refused, although SetAmounts alone would just drop its sign. The dividend
  // has no units to examine, and only its date is refused.
  const std::vector<BadCase> refused = {
      {"a purchase of 0 units", Trade("BUYSTOCK", "BUY", "BAD", "ACM1", "0", "12.5", "0"), "BUYSTOCK",
       "its quantity is 0, not above 0"},
      {"a purchase of nan units", Trade("BUYSTOCK", "BUY", "BAD", "ACM1", "nan", "12.5", "-125"), "BUYSTOCK",
       "its UNITS \"nan\" is not a number"},
      {"a purchase of -10 units", Trade("BUYSTOCK", "BUY", "BAD", "ACM1", "-10", "12.5", "-125"), "BUYSTOCK",
       "its UNITS -10 are below 0 for a purchase"},
      {"a negative price", Trade("BUYSTOCK", "BUY", "BAD", "ACM1", "10", "-12.5", "-125"), "BUYSTOCK",
       "its UNITPRICE -12.5 is below 0"},
      {"a price that is no number", Trade("BUYSTOCK", "BUY", "BAD", "ACM1", "10", "inf", "-125"), "BUYSTOCK",
       "its UNITPRICE \"inf\" is not a number"},
      {"a trade in the year 1", Trade("BUYSTOCK", "BUY", "BAD", "ACM1", "10", "12.5", "-125", "00010115"),
       "BUYSTOCK", "its DTTRADE 00010115" + calendar},
      {"a trade next year", Trade("SELLSTOCK", "SELL", "BAD", "ACM1", "-10", "12.5", "125", nextYear + "0115"),
       "SELLSTOCK", "its DTTRADE " + nextYear + "0115" + calendar},
      {"a sale of 0 units", Trade("SELLSTOCK", "SELL", "BAD", "ACM1", "0", "12.5", "0"), "SELLSTOCK",
       "its quantity is 0, not above 0"},
      {"a sale at a negative price", Trade("SELLSTOCK", "SELL", "BAD", "ACM1", "-10", "-12.5", "125"), "SELLSTOCK",
       "its UNITPRICE -12.5 is below 0"},
      {"a fund purchase of -5 units", Trade("BUYMF", "BUY", "BAD", "F1", "-5", "10", "-50"), "BUYMF",
       "its UNITS -5 are below 0 for a purchase"},
      {"an option purchase of -1 contracts", Trade("BUYOPT", "BUYTOOPEN", "BAD", "C1", "-1", "2", "-200"), "BUYOPT",
       "its UNITS -1 are below 0 for a purchase"},
      {"an other security bought with units nan", Trade("BUYOTHER", "", "BAD", "ACM1", "nan", "2", "-200"),
       "BUYOTHER", "its UNITS \"nan\" is not a number"},
      {"a reinvestment of -3 units",
       "<REINVEST>" + InvTran("BAD", "20200603") + Sec("F1") + "<INCOMETYPE>DIV<TOTAL>-30<UNITS>-3<UNITPRICE>10"
       "</REINVEST>",
       "REINVEST", "its UNITS -3 are below 0 for a purchase"},
      {"a transfer of nan units", Transfer("IN", "BAD", "ACM1", "nan", "20200115"), "TRANSFER",
       "its UNITS \"nan\" is not a number"},
      {"a dividend in the year 1",
       "<INCOME>" + InvTran("BAD", "00010601") + Sec("ACM1") + "<INCOMETYPE>DIV<TOTAL>5</INCOME>", "INCOME",
       "its DTTRADE 00010601" + calendar},
  };
  // Shares the statement with each bad entry, to show that one refusal doesn't stop the entries
  // around it.
  const std::string good = Trade("BUYSTOCK", "BUY", "GOOD", "IBM1", "10", "12.5", "-125");
  for (const BadCase& c : refused) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Mapped> m = MapStatement(c.entry + good);
    // (An option entry left out does not fail its family.)
    EXPECT_EQ(m->result, c.kind == "BUYOPT");
    // Nothing of the bad entry is mapped, the good one is.
    EXPECT_EQ(m->Added({"trans_note_id"}), (std::vector<std::string>{"trans_note_id=GOOD"}));
    // A refused entry must not turn up among the duplicates either, where it would look as if it
    // had been stored before.
    EXPECT_TRUE(m->duplicates.records.empty());
    std::vector<std::string> listed;
    // (The statement's other security is not filed for this broker.)
    for (const OfxSkippedEntry& entry : m->response.m_notImported)
      if (!entry.fitId.empty()) listed.push_back(entry.kind + " " + entry.fitId + ": " + entry.reason);
    // Compared as a whole list, so the bad entry has to be reported exactly once and the good one
    // not at all.
    EXPECT_EQ(listed, (std::vector<std::string>{c.kind + " BAD: " + c.reason}));
  }

  // What a sale, an option written and a transfer out rightly carry: units
  // with a minus sign.
  std::unique_ptr<Mapped> m =
      MapStatement(Trade("SELLSTOCK", "SELL", "S1", "ACM1", "-10", "12.5", "125") +
                   Trade("SELLOPT", "SELLTOOPEN", "S2", "C1", "-1", "2", "200") +
                   Trade("SELLMF", "SELL", "S3", "F1", "4", "10", "40") +
                   Transfer("OUT", "S4", "ACM1", "-5", "20200115") + good);
  // A minus sign is refused only for purchases. S3 shows that a sale may state its units without
  // one as well.
  for (const OfxSkippedEntry& entry : m->response.m_notImported) EXPECT_TRUE(entry.fitId.empty()) << entry.reason;
  // The order is that of the families: stock purchases, stock sales, fund sales, option sales,
  // transfers. That is why GOOD comes first although it stands last in the statement, and S3 comes
  // before S2. The quantities are stored without their sign.
  EXPECT_EQ(m->Added({"trans_note_id", "trans_qty"}),
            (std::vector<std::string>{"trans_note_id=GOOD; trans_qty=10", "trans_note_id=S1; trans_qty=10",
                                      "trans_note_id=S3; trans_qty=4", "trans_note_id=S2; trans_qty=1",
                                      "trans_note_id=S4; trans_qty=5"}));
}

}  // namespace
