// Whole statements: the two written for these tests (one account's
// statement as OFX 1.02 SGML and as OFX 2.11 XML) and the real-world files of
// the shared test data.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/HTag.h"
#include "import/ofx/HOfxResponse.h"
#include "import/ofx/HOfxSgmlReader.h"
#include "ledgerbase/DBData.h"
#include "model/transactions/HTransDAO.h"
#include "platform/TimeZone.h"
#include "tests/import/OfxTestSupport.h"

namespace {

using ofxtest::CountOf;
using ofxtest::DumpTree;
using ofxtest::FieldsOf;
using ofxtest::Find;
using ofxtest::RecordList;

// The mapping tests tell the two forms apart by comparing a loop variable with these pointers, so
// the loops have to run over the constants themselves and not over equal string literals.
const char* const kSgmlFile = "statement-102.ofx";
const char* const kXmlFile = "statement-211.ofx";

// Gives one text per record in list order, with the fields in the order of the columns. Comparing
// the whole vector with an expected one therefore checks the number of records, their order and
// each listed field at once.
std::vector<std::string> Texts(const RecordList& list, std::initializer_list<const char*> columns) {
  std::vector<std::string> out;
  for (size_t i = 0; i < list.size(); ++i) out.push_back(FieldsOf(list[i], columns));
  return out;
}

// Gives the list inside the tree, which stays owned by the tree and is valid only as long as the
// tree is. The result is null when a step of the path is missing, as in a bank statement.
HTag* TranList(HTag* root) {
  return Find(root, {"INVSTMTMSGSRSV1", "INVSTMTTRNRS", "INVSTMTRS", "INVTRANLIST"});
}

// ---------------------------------------------------------------------------
// The two fixture statements

const std::initializer_list<const char*> kSymbolColumns = {
    "sym_name", "sym_type",  "sym_cusid",    "sym_desc",   "sym_research",
    "sym_cur_price", "sym_under", "sym_exp_date", "sym_strike", "sym_cont_size"};

// Securities the database does not hold before the statement is read. An option name carries its
// terms: ACME 200620C30 is the call expiring on 2020-06-20 with strike 30.00, type 1, while the P
// in XYZ 200417P20 goes with type 2. The ACME call names ACME, which is in this list, as its
// underlying. XYZ is in neither list, and its put has !STOCK! there instead. Fields without a
// value are expected as empty text.
const std::vector<std::string> kNewSymbols = {
    "sym_name=IBM; sym_type=0; sym_cusid=459200101; sym_desc=INTL BUSINESS MACHINES; IBM & CO. COMMON; "
    "sym_research=IBM; sym_cur_price=126.00; sym_under=; sym_exp_date=; sym_strike=; sym_cont_size=",
    "sym_name=ACME; sym_type=0; sym_cusid=000886101; sym_desc=ACME WIDGETS; sym_research=ACME; sym_cur_price=; "
    "sym_under=; sym_exp_date=; sym_strike=; sym_cont_size=",
    "sym_name=ACME 200620C30; sym_type=1; sym_cusid=ACME200C1; sym_desc=ACME JUN 20 2020 30 CALL; "
    "sym_research=ACME 200620C30.X; sym_cur_price=4.00; sym_under=ACME; sym_exp_date=2020-06-20 00:00:00; "
    "sym_strike=30.00; sym_cont_size=100",
    "sym_name=XYZ 200417P20; sym_type=2; sym_cusid=IBM0200P1; sym_desc=XYZ APR 17 2020 20 PUT; "
    "sym_research=XYZ 200417P20.X; sym_cur_price=; sym_under=!STOCK!; sym_exp_date=2020-04-17 00:00:00; "
    "sym_strike=20.00; sym_cont_size=100",
};

// The fund is stored already under another name with the same CUSIP.
const std::vector<std::string> kKnownSymbols = {
    "sym_name=HBFND; sym_type=6; sym_cusid=411511108; sym_desc=HARBOR BOND FUND \xE2\x80\x93 INSTITUTIONAL; "
    "sym_research=HBFND; sym_cur_price=11.30; sym_under=; sym_exp_date=; sym_strike=; sym_cont_size=",
};

// The order has to match the text built by Trans(), because the rows are compared as whole
// strings. A column added here needs its counterpart at the same place there.
const std::initializer_list<const char*> kTransColumns = {
    "trans_action",  "trans_pos",      "trans_type",     "trans_qty",     "trans_unitprice", "trans_commission",
    "trans_misc_fee", "trans_total",   "trans_dttrade",  "trans_dtsettle", "trans_dtjrnl",   "trans_note_user",
    "trans_note_id", "sym_name",       "trans_jrnl_in",  "acct_id"};

// Builds one expected row in the text form that FieldsOf gives for kTransColumns. The account is
// fixed to 1, the m_acctId that the tests set on the response. The journal-in flag is empty by
// default and is passed only for the rows T-1014 and J-1016.
std::string Trans(const std::string& action, const std::string& pos, const std::string& type, const std::string& qty,
                  const std::string& price, const std::string& commission, const std::string& fee,
                  const std::string& total, const std::string& trade, const std::string& settle,
                  const std::string& journal, const std::string& note, const std::string& noteId,
                  const std::string& symbol, const std::string& journalIn = "") {
  return "trans_action=" + action + "; trans_pos=" + pos + "; trans_type=" + type + "; trans_qty=" + qty +
         "; trans_unitprice=" + price + "; trans_commission=" + commission + "; trans_misc_fee=" + fee +
         "; trans_total=" + total + "; trans_dttrade=" + trade + "; trans_dtsettle=" + settle +
         "; trans_dtjrnl=" + journal + "; trans_note_user=" + note + "; trans_note_id=" + noteId +
         "; sym_name=" + symbol + "; trans_jrnl_in=" + journalIn + "; acct_id=1";
}

// Stands for a date without a time of day, which is stored as midnight. Of the expected rows only
// B-1001 has a time of its own.
std::string Day(const std::string& date) { return date + " 00:00:00"; }

// Both fixture files must map to exactly these 17 rows in this order. The order is not that of the
// ids: the transfers T-1014 to J-1016 come before the income rows from I-1009 on. One
// reinvestment, R-1011, gives two rows, the purchase and the income that paid for it, and the
// second has ":INC" added to its id so that the two ids differ.
const std::vector<std::string>& ExpectedTransactions() {
  // Totals follow from the other numbers of the row. A purchase adds the commission, 100 * 120.50
  // + 7.95 = 12057.95, and a sale takes off commission and fee, 50 * 30.00 - 5 - 0.02 = 1494.98.
  // Options count 100 shares a contract: 2 * 3.10 * 100 + 2.5 = 622.5 when buying and 1 * 4.00 *
  // 100 - 1.25 = 398.75 when selling.
  static const std::vector<std::string> rows = {
      Trans("0", "1", "1", "100", "120.50", "7.95", "0", "12057.95", "2020-01-15 09:30:00", Day("2020-01-17"),
            "2020-01-15 09:30:00", "BOUGHT IBM B-1001", "B-1001", "IBM"),
      Trans("3", "1", "2", "50", "30.00", "5", "0.02", "1494.98", Day("2020-02-10"), Day("2020-02-10"),
            Day("2020-02-10"), "SHORT ACME S-1002", "S-1002", "ACME"),
      Trans("2", "2", "1", "40", "125.00", "7.95", "0", "4992.05", Day("2020-03-01"), Day("2020-03-01"),
            Day("2020-03-01"), "SOLD IBM S-1003", "S-1003", "IBM"),
      Trans("0", "1", "1", "10.5", "11.20", "0", "0", "117.6", Day("2020-03-05"), Day("2020-03-05"),
            Day("2020-03-05"), "M-1004", "M-1004", "HBFND"),
      Trans("5", "1", "1", "2", "3.10", "2.5", "0", "622.5", Day("2020-03-10"), Day("2020-03-10"), Day("2020-03-10"),
            "BTO ACME CALL O-1005", "O-1005", "ACME 200620C30"),
      Trans("6", "2", "1", "1", "4.00", "1.25", "0", "398.75", Day("2020-03-20"), Day("2020-03-20"),
            Day("2020-03-20"), "STC ACME CALL O-1006", "O-1006", "ACME 200620C30"),
      Trans("45", "2", "3", "1", "0", "0", "0", "0", Day("2020-04-17"), Day("2020-04-17"), Day("2020-04-17"),
            "Unconfirmed", "C-1007", "XYZ 200417P20"),
      Trans("44", "2", "1", "1", "0", "0", "0", "0", Day("2020-05-15"), Day("2020-05-15"), Day("2020-05-15"),
            "Unconfirmed - Use Exercise/Assign/Expire to Complete the Exercise Event", "C-1008", "ACME 200620C30"),
      Trans("0", "1", "1", "200", "28", "0", "", "5600", Day("2020-06-06"), Day("2020-06-06"), Day("2019-01-05"),
            "ACAT IN T-1014", "T-1014", "ACME", "1"),
      Trans("48", "2", "1", "10", "0", "0", "", "0", Day("2020-06-07"), Day("2020-06-07"), Day("2020-06-07"),
            "Unconfirmed", "T-1015", "IBM"),
      Trans("0", "1", "1", "5", "0", "0", "", "5", Day("2020-06-08"), Day("2020-06-08"), Day("2020-06-08"),
            "TO MARGIN J-1016", "J-1016", "ACME", "1"),
      Trans("27", "0", "0", "0", "0", "0", "", "33", Day("2020-06-01"), Day("2020-06-01"), Day("2020-06-01"),
            "DIVIDEND & EXTRA I-1009", "I-1009", "IBM"),
      Trans("24", "0", "0", "0", "0", "0", "", "4.25", Day("2020-06-02"), Day("2020-06-02"), Day("2020-06-02"),
            "I-1010", "I-1010", "HBFND"),
      Trans("1", "1", "1", "2.5", "11.30", "0", "0", "28.25", Day("2020-06-03"), Day("2020-06-03"),
            Day("2020-06-03"), "REINVEST R-1011", "R-1011", "HBFND"),
      Trans("27", "0", "0", "0", "0", "0", "", "28.25", Day("2020-06-03"), Day("2020-06-03"), Day("2020-06-03"),
            "REINVEST R-1011", "R-1011:INC", "HBFND"),
      Trans("40", "0", "0", "0", "0", "0", "", "12", Day("2020-06-04"), Day("2020-06-04"), Day("2020-06-04"),
            "RC-1012", "RC-1012", "$CASH$"),
      Trans("38", "0", "0", "0", "0", "0", "", "25", Day("2020-06-05"), Day("2020-06-05"), Day("2020-06-05"),
            "ADR FEE E-1013", "E-1013", "$CASH$"),
  };
  return rows;
}

// Splits are expected from MapSplits as events and do not appear among the transactions. Type 0
// goes with a ratio above one, here 2 for 1, and type 1 with a ratio below one, here 1 for 10.
const std::vector<std::string> kEvents = {
    "event_type=0; event_multiple=2; event_divisor=1; event_date=2020-06-10 00:00:00; sym_name=IBM",
    "event_type=1; event_multiple=1; event_divisor=10; event_date=2020-06-11 00:00:00; sym_name=ACME",
};

// Puts one fund into the symbol table before each test, so that the statements meet both a
// security already stored and securities that are new.
class OfxStatementTest : public ofxtest::OfxDatabaseTest {
 protected:
  // The base class has to set up first, since the insert needs its database. A failed assertion
  // here is fatal, and the test body is then not run.
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    // Only the CUSIP has to agree with the statement. The description is deliberately a different
    // one, so that a later test can see it replaced by the statement's text.
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cusid, sym_desc) "
                             "values ('HBFND', 'HBFND', 6, '411511108', 'Harbor bond')"));
  }
};

// Reads each of the two files with the readers of two brokers and compares the four dumps. The
// first dump becomes the reference, so a difference is reported against the SGML file read for
// broker 1010.
TEST_F(OfxStatementTest, BothFormsReadIntoOneTreeWhicheverReaderReadsThem) {
  const std::string sgml = ofxtest::ReadBytes(ofxtest::FixturePath(kSgmlFile));
  const std::string xml = ofxtest::ReadBytes(ofxtest::FixturePath(kXmlFile));
  ASSERT_FALSE(sgml.empty());
  ASSERT_FALSE(xml.empty());
  std::string reference;
  // These two broker ids are used throughout to get a reader from CreateOfxReader, so that each
  // text goes through both choices.
  for (const char* broker : {"1010", "9"}) {
    for (const std::string* text : {&sgml, &xml}) {
      std::unique_ptr<HOfxSgmlReader> reader(CreateOfxReader(broker));
      std::unique_ptr<HTag> tree = ofxtest::ParseWith(*reader, *text);
      ASSERT_NE(tree, nullptr) << broker;
      const std::string dump = DumpTree(tree.get());
      // Empty only on the first pass, so the later three trees are compared with the first one.
      if (reference.empty()) reference = dump;
      EXPECT_EQ(dump, reference) << "broker " << broker << (text == &sgml ? " SGML" : " XML");
      // Positions and balances are read with the rest.
      HTag* statement = Find(tree.get(), {"INVSTMTMSGSRSV1", "INVSTMTTRNRS", "INVSTMTRS"});
      EXPECT_EQ(CountOf(Find(statement, {"INVPOSLIST"}), "POSSTOCK"), 1u);
      EXPECT_EQ(CountOf(Find(statement, {"INVPOSLIST"}), "POSOPT"), 1u);
      EXPECT_EQ(OfxChildText(statement, {"INVBAL", "AVAILCASH"}), "1520.33");
      std::string code;
      EXPECT_TRUE(GetSignOnStatusCode(tree.get(), code));
      EXPECT_EQ(code, "0");
      // The header of either form, read by either reader.
      const auto& header = reader->GetHeader();
      // The count is asked first because at() throws for a missing key. A missing header entry
      // then shows up as a failed comparison with empty text and does not end the test with an
      // exception.
      EXPECT_EQ(header.count("VERSION") ? header.at("VERSION") : "", text == &sgml ? "102" : "211");
      if (text == &sgml) {
        EXPECT_EQ(header.count("CHARSET") ? header.at("CHARSET") : "", "1252");
      }
    }
  }
  // The Windows-1252 byte of the SGML file reads as the en dash.
  EXPECT_NE(reference.find("HARBOR BOND FUND \xE2\x80\x93 INSTITUTIONAL"), std::string::npos);
  // The dump has the ampersand still as an entity, whereas the mapped description in kNewSymbols
  // has a plain "&".
  EXPECT_NE(reference.find("MEMO=IBM &amp; CO. COMMON"), std::string::npos);

}

// Maps each form on its own and compares the results with the same expected tables, so the forms
// cannot drift apart even if both readers change. Nothing may be stored on the way: the second
// pass expects the same symbols to be new and no transaction to be a duplicate.
TEST_F(OfxStatementTest, BothFormsMapToTheSameRecords) {
  for (const char* file : {kSgmlFile, kXmlFile}) {
    SCOPED_TRACE(file);
    // This compares addresses, which works because the loop variable holds one of the two
    // constants. The XML file goes to the reader of broker 9 and the SGML file to that of broker
    // 1010.
    std::unique_ptr<HOfxSgmlReader> reader(CreateOfxReader(file == kXmlFile ? "9" : "1010"));
    std::unique_ptr<HTag> tree = ofxtest::ParseWith(*reader, ofxtest::ReadBytes(ofxtest::FixturePath(file)));
    ASSERT_NE(tree, nullptr);
    HOfxResponse response;
    response.m_acctId = "1";
    // The response keeps the same broker for both files, although their readers are made for
    // different ones, so a difference in the records can only come from the trees.
    response.m_brokerId = 1010;
    // What the database already holds is loaded before the mapping, because the split into new and
    // known symbols, and into new and duplicate transactions, is made against it.
    ASSERT_TRUE(response.LoadKnownSymbols());
    ASSERT_TRUE(response.LoadKnownFitIds(TranList(tree.get())));
    RecordList added, known;
    // The stored fund has to land in the known list although its stored description differs, and
    // the other four securities in the new one.
    EXPECT_TRUE(response.CollectSecurityList(tree.get(), added.records, known.records));
    EXPECT_EQ(Texts(added, kSymbolColumns), kNewSymbols);
    EXPECT_EQ(Texts(known, kSymbolColumns), kKnownSymbols);

    RecordList transactions, duplicates, events;
    EXPECT_TRUE(response.MapTransactions(TranList(tree.get()), transactions.records, duplicates.records));
    response.MapSplits(TranList(tree.get()), events.records);
    EXPECT_EQ(Texts(transactions, kTransColumns), ExpectedTransactions());
    EXPECT_TRUE(duplicates.records.empty());
    EXPECT_EQ(Texts(events, {"event_type", "event_multiple", "event_divisor", "event_date", "sym_name"}), kEvents);
    EXPECT_FALSE(response.HasErrors());
  }
}

// Checks that duplicates are recognised across the two file forms: the first half stores the SGML
// statement, the second reads the XML one against that database.
TEST_F(OfxStatementTest, AStoredStatementIsFoundAgainInTheOtherForm) {
  // The SGML statement stored...
  {
    // The block ends the life of the first tree, response and lists. The second half can therefore
    // know about the stored rows only through the database.
    std::unique_ptr<HTag> tree = ofxtest::ParseSgml(ofxtest::ReadBytes(ofxtest::FixturePath(kSgmlFile)));
    HOfxResponse response;
    response.m_acctId = "1";
    ASSERT_TRUE(response.LoadKnownSymbols());
    response.LoadKnownFitIds(TranList(tree.get()));
    // Unlike CollectSecurityList in the other tests, this call is expected to bring the symbol
    // table up to date, which the queries on sym_table below confirm.
    ASSERT_TRUE(response.MapSecurityList(tree.get()));
    RecordList transactions, duplicates;
    ASSERT_TRUE(response.MapTransactions(TranList(tree.get()), transactions.records, duplicates.records));
    // The pointers move to a local vector and the list is cleared, so that the records are not
    // held in two places when InsertRecords takes them.
    std::vector<DBData*> records = transactions.records;
    transactions.records.clear();
    HTransDAO dao;
    // InsertRecords is expected to empty the vector as it takes the records over. These two checks
    // do not stop the test, so the loop below still frees whatever is left after a failure.
    EXPECT_TRUE(dao.InsertRecords(records));
    EXPECT_TRUE(records.empty());
    for (DBData* record : records) delete record;
  }
  // The count covers both rows of the reinvestment, 17 in all.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1"),
            std::to_string(ExpectedTransactions().size()));
  // The row inserted by SetUp had the description "Harbor bond", so this shows that a known symbol
  // is updated and not just skipped.
  EXPECT_EQ(qmtest::ScalarOf("select sym_desc from sym_table where sym_name = 'HBFND'"),
            "HARBOR BOND FUND \xE2\x80\x93 INSTITUTIONAL");
  EXPECT_EQ(qmtest::ScalarOf("select sym_under from sym_table where sym_name = 'ACME 200620C30'"), "ACME");

  // ... and the XML statement of the same account then holds only duplicates.
  std::unique_ptr<HTag> tree = ofxtest::ParseXml(ofxtest::ReadBytes(ofxtest::FixturePath(kXmlFile)));
  // A fresh response starts without symbols or ids and has to load both again from the database.
  HOfxResponse response;
  response.m_acctId = "1";
  ASSERT_TRUE(response.LoadKnownSymbols());
  ASSERT_TRUE(response.LoadKnownFitIds(TranList(tree.get())));
  RecordList added, known;
  EXPECT_TRUE(response.CollectSecurityList(tree.get(), added.records, known.records));
  EXPECT_TRUE(added.records.empty());
  // The four symbols added by the first half and the fund that was there from the start.
  EXPECT_EQ(known.size(), 5u);
  RecordList transactions, duplicates;
  EXPECT_TRUE(response.MapTransactions(TranList(tree.get()), transactions.records, duplicates.records));
  EXPECT_TRUE(transactions.records.empty());
  // Each stored row is found again by itself, the ":INC" row of the reinvestment included.
  EXPECT_EQ(duplicates.size(), ExpectedTransactions().size());
}

// ---------------------------------------------------------------------------
// Real-world statements

struct RealFile {
  // Name below the "ofx/" directory of the shared test data.
  const char* file;
  std::map<std::string, size_t> transactions;  // INVTRANLIST children by name (first statement)
  std::map<std::string, size_t> securities;    // SECLIST children by name
};

// The maps are compared whole, so a name that is not listed means that the file must not contain
// it. An empty map means that no transactions, or no securities, are expected.
const std::vector<RealFile>& RealFiles() {
  static const std::vector<RealFile> files = {
      {"ofxparse-fidelity.ofx", {{"BUYSTOCK", 8}, {"INCOME", 4}, {"SELLSTOCK", 2}, {"INVBANKTRAN", 3}},
       {{"STOCKINFO", 7}}},
      {"ofxparse-fidelity-brokerage.ofx", {{"BUYMF", 1}, {"SELLMF", 1}, {"INVBANKTRAN", 2}}, {{"MFINFO", 1}}},
      {"ofxparse-vanguard.ofx", {{"SELLMF", 1}}, {{"MFINFO", 2}}},
      {"ofxparse-vanguard401k.ofx", {{"BUYMF", 4}, {"TRANSFER", 1}}, {{"MFINFO", 1}}},
      {"ofxparse-investment_401k.ofx", {{"BUYMF", 1}, {"TRANSFER", 2}}, {{"MFINFO", 3}}},
      {"ofxparse-td_ameritrade.ofx", {}, {{"STOCKINFO", 1}, {"DEBTINFO", 1}}},
      {"ofxparse-tiaacref.ofx", {{"TRANSFER", 1}}, {{"OTHERINFO", 6}}},
      {"ofxparse-investment_medium.ofx", {{"INVBANKTRAN", 3}}, {}},
      {"ledgerautosync-fidelity_fee.ofx", {{"SELLSTOCK", 1}, {"SELLOPT", 1}, {"INVBANKTRAN", 3}}, {{"STOCKINFO", 7}}},
      {"ledgerautosync-cusip.ofx", {{"BUYMF", 1}, {"INCOME", 1}}, {{"MFINFO", 1}}},
      {"ledgerautosync-income.ofx", {{"INCOME", 1}}, {}},
      {"beancountimport-fidelity-ira.ofx", {{"SELLOPT", 5}, {"TRANSFER", 4}, {"BUYOPT", 1}}, {{"OPTINFO", 5}}},
      {"beancountimport-fidelity_treasury.ofx", {{"BUYDEBT", 1}, {"INVBANKTRAN", 1}, {"SELLOTHER", 1}},
       {{"DEBTINFO", 1}}},
      {"beancountimport-vanguard_roth_ira.ofx", {{"REINVEST", 1}}, {{"MFINFO", 1}}},
      {"beancountimport-vanguard_xfer_in.ofx", {{"TRANSFER", 2}}, {{"MFINFO", 4}}},
      {"beancountimport-investment_buy_sell_income.ofx",
       {{"BUYMF", 5}, {"BUYSTOCK", 1}, {"INCOME", 10}, {"SELLMF", 2}, {"SELLSTOCK", 1}, {"INVBANKTRAN", 1}},
       {{"MFINFO", 4}, {"STOCKINFO", 12}}},
      {"redsimporters-etrade_09092023.qfx", {{"BUYSTOCK", 2}, {"INVEXPENSE", 1}, {"INCOME", 1}}, {{"STOCKINFO", 2}}},
      {"redsimporters-OfxDownload-401k.qfx", {{"BUYMF", 2}, {"TRANSFER", 3}}, {{"MFINFO", 1}}},
      {"redsimporters-OfxDownload.qfx", {{"BUYMF", 1}, {"SELLMF", 1}}, {}},
      {"ofxgo-401k_v203.ofx", {{"BUYMF", 7}}, {{"MFINFO", 1}}},
      {"ofxgo-ira_v202.ofx",
       {{"BUYMF", 6},
        {"BUYSTOCK", 2},
        {"INCOME", 1},
        {"REINVEST", 39},
        {"SELLMF", 4},
        {"SELLSTOCK", 3},
        {"TRANSFER", 4},
        {"INVBANKTRAN", 1}},
       {{"STOCKINFO", 2}, {"MFINFO", 7}}},
      {"ofxtools-invstmtrs.ofx", {{"BUYSTOCK", 1}, {"INVBANKTRAN", 1}}, {{"STOCKINFO", 2}, {"OPTINFO", 1}}},
      {"libofx-ofx-2.1.1-sect-13.12.ofx", {{"BUYSTOCK", 1}, {"INVBANKTRAN", 1}}, {{"STOCKINFO", 2}, {"OPTINFO", 1}}},
      {"libofx-ofx-2.1.1-sect-16.5.6.2.ofx", {{"BUYMF", 1}}, {{"MFINFO", 1}}},
      {"libofx-another-example.ofx", {{"INCOME", 1}}, {}},
      {"asgrimofxparser-ofxdata-schwab-brokerage.ofx",
       {{"BUYOTHER", 2}, {"INCOME", 2}, {"BUYSTOCK", 3}, {"INVBANKTRAN", 1}},
       {{"STOCKINFO", 6}}},
      {"asgrimofxparser-ofxdata-investments-xml.ofx",
       {{"BUYMF", 1}, {"BUYSTOCK", 1}, {"INCOME", 1}, {"REINVEST", 1}, {"SELLMF", 1}, {"INVBANKTRAN", 1}},
       {}},
      {"asgrimofxparser-ofxdata-investments-multiple-accounts-xml.ofx", {{"BUYSTOCK", 1}}, {}},
      {"asgrimofxparser-ofxdata-investments-oneline-xml.ofx", {{"BUYSTOCK", 1}}, {}},
      {"asgrimofxparser-ofxdata-google.ofx", {{"BUYSTOCK", 2}, {"SELLSTOCK", 1}}, {{"STOCKINFO", 1}}},
  };
  return files;
}

// Counts the children of a list by name. A null node gives an empty map, the same as a list
// without entries. DTSTART and DTEND are left out because they give the period of the list and are
// not transactions.
std::map<std::string, size_t> ChildCounts(const HTag* node) {
  std::map<std::string, size_t> out;
  if (!node) return out;
  for (const auto& [name, children] : node->GetChildGroups())
    if (!children.empty() && name != "DTSTART" && name != "DTEND") out[name] = children.size();
  return out;
}

// Reads each file with both readers and checks only the structure: sign-on status, transaction
// counts and security counts. The mapping of the same files is tested further down.
TEST(OfxRealStatementTest, InvestmentStatementsReadWithTheirTransactionsAndSecurities) {
  QM_REQUIRE_TESTDATA();
  for (const RealFile& f : RealFiles()) {
    SCOPED_TRACE(f.file);
    const std::string text = ofxtest::ReadBytes(ofxtest::TestDataPath(std::string("ofx/") + f.file));
    ASSERT_FALSE(text.empty());
    for (const char* broker : {"1010", "9"}) {
      std::unique_ptr<HOfxSgmlReader> reader(CreateOfxReader(broker));
      std::unique_ptr<HTag> tree = ofxtest::ParseWith(*reader, text);
      ASSERT_NE(tree, nullptr) << broker;
      std::string code;
      EXPECT_TRUE(GetSignOnStatusCode(tree.get(), code));
      EXPECT_EQ(code, "0");
      HTag* list = TranList(tree.get());
      // Needed before the counts are compared, since a missing list would count as empty and pass
      // for a file such as ofxparse-td_ameritrade.ofx, whose list is present but holds no
      // transactions.
      ASSERT_NE(list, nullptr) << broker;
      EXPECT_EQ(ChildCounts(list), f.transactions) << broker;
      // No check for null here: a file without a security list gives an empty map, which is what
      // the table has for it.
      EXPECT_EQ(ChildCounts(Find(tree.get(), {"SECLISTMSGSRSV1", "SECLIST"})), f.securities) << broker;
    }
  }
}

// Covers an error in the sign-on reply and one in a statement reply behind a successful sign-on.
TEST(OfxRealStatementTest, StatusErrorsOfRealReplies) {
  QM_REQUIRE_TESTDATA();
  {
    std::unique_ptr<HTag> tree =
        ofxtest::ParseSgml(ofxtest::ReadBytes(ofxtest::TestDataPath("ofx/ofxparse-signon_fail.ofx")));
    ASSERT_NE(tree, nullptr);
    std::string code;
    ASSERT_TRUE(GetSignOnStatusCode(tree.get(), code));
    EXPECT_EQ(code, "15500");
    HOfxResponse response;
    // A status that reports an error makes CheckStatus return false and leaves one entry with the
    // server's message in the error list.
    EXPECT_FALSE(response.CheckStatus(Find(tree.get(), {"SIGNONMSGSRSV1", "SONRS"})));
    ASSERT_EQ(response.GetErrors().size(), 1u);
    EXPECT_EQ(response.GetErrors()[0].message, "Invalid Username or Password");
  }
  {
    std::unique_ptr<HTag> tree =
        ofxtest::ParseXml(ofxtest::ReadBytes(ofxtest::TestDataPath("ofx/ofxparse-error_message.ofx")));
    ASSERT_NE(tree, nullptr);
    HOfxResponse response;
    // The sign-on passes and must add no error, so the single entry counted below comes from the
    // bank reply alone.
    EXPECT_TRUE(response.CheckStatus(Find(tree.get(), {"SIGNONMSGSRSV1", "SONRS"})));
    EXPECT_FALSE(response.CheckStatus(Find(tree.get(), {"BANKMSGSRSV1", "STMTTRNRS"})));
    ASSERT_EQ(response.GetErrors().size(), 1u);
    EXPECT_EQ(response.GetErrors()[0].code, 2000);
  }
}

// A bank or card statement has to read as a normal tree while TranList finds nothing in it.
TEST(OfxRealStatementTest, BankStatementsReadWithoutInvestmentData) {
  QM_REQUIRE_TESTDATA();
  for (const char* file : {"ofxparse-checking.ofx", "ofxparse-suncorp.ofx", "ofxparse-chase_cc.qfx",
                           "ofxgo-wellsfargo.qfx", "ofxgo-bmo_v102__no_header_newline.qfx"}) {
    SCOPED_TRACE(file);
    const std::string text = ofxtest::ReadBytes(ofxtest::TestDataPath(std::string("ofx/") + file));
    for (const char* broker : {"1010", "9"}) {
      std::unique_ptr<HOfxSgmlReader> reader(CreateOfxReader(broker));
      std::unique_ptr<HTag> tree = ofxtest::ParseWith(*reader, text);
      ASSERT_NE(tree, nullptr);
      EXPECT_EQ(tree->GetName(), "OFX");
      EXPECT_EQ(TranList(tree.get()), nullptr);
      HTag* bank = Find(tree.get(), {"BANKMSGSRSV1", "STMTTRNRS", "STMTRS", "BANKTRANLIST"});
      HTag* card = Find(tree.get(), {"CREDITCARDMSGSRSV1", "CCSTMTTRNRS", "CCSTMTRS", "BANKTRANLIST"});
      // The files hold either a bank or a credit card statement, which sit under different message
      // sets, so one of the two paths is enough.
      EXPECT_TRUE(bank != nullptr || card != nullptr);
      EXPECT_GT(CountOf(bank ? bank : card, "STMTTRN"), 0u);
    }
  }
}

// The files are too damaged to give a statement. The loop accepts a tree as long as it has neither
// transactions nor securities; the two checks after it ask for no tree at all.
TEST(OfxRealStatementTest, MalformedFilesGiveNoStatement) {
  QM_REQUIRE_TESTDATA();
  for (const char* file : {"libofx-heap-buffer-overflow-2.ofx", "libofx-null-ptr-deref-1.ofx",
                           "libofx-failing-ofx-file1.ofx"}) {
    SCOPED_TRACE(file);
    const std::string text = ofxtest::ReadBytes(ofxtest::TestDataPath(std::string("ofx/") + file));
    ASSERT_FALSE(text.empty());
    for (const char* broker : {"1010", "9"}) {
      std::unique_ptr<HOfxSgmlReader> reader(CreateOfxReader(broker));
      std::unique_ptr<HTag> tree = ofxtest::ParseWith(*reader, text);
      // The tree is not checked for null first, so both lookups rely on Find accepting a null root
      // and giving null back.
      EXPECT_EQ(TranList(tree.get()), nullptr);
      EXPECT_EQ(Find(tree.get(), {"SECLISTMSGSRSV1"}), nullptr);
    }
  }
  EXPECT_EQ(ofxtest::ParseSgml(ofxtest::ReadBytes(ofxtest::TestDataPath("ofx/libofx-heap-buffer-overflow-2.ofx"))),
            nullptr);
  EXPECT_EQ(ofxtest::ParseSgml(ofxtest::ReadBytes(ofxtest::TestDataPath("ofx/libofx-failing-ofx-file1.ofx"))),
            nullptr);
}

TEST(OfxRealStatementTest, EveryCutOfAStatementReadsWithoutHarm) {
  QM_REQUIRE_TESTDATA();
  // Each prefix of a real statement reads to a tree or to none; a prefix
  // that holds the sign-on reply keeps it.
  const std::string text = ofxtest::ReadBytes(ofxtest::TestDataPath("ofx/ledgerautosync-cusip.ofx"));
  ASSERT_FALSE(text.empty());
  const size_t signOnEnd = text.find("</SIGNONMSGSRSV1>");
  ASSERT_NE(signOnEnd, std::string::npos);
  // Steps of 7 bytes keep the number of parses down while the cuts still fall at varying places
  // within tags and values. The first cut is the empty text.
  for (size_t cut = 0; cut <= text.size(); cut += 7) {
    std::unique_ptr<HTag> tree = ofxtest::ParseSgml(text.substr(0, cut));
    // The closing tag is 17 characters long, so from here on the prefix holds the whole sign-on
    // reply and has to give a tree with its status. Shorter prefixes only have to be read without
    // a crash.
    if (cut > signOnEnd + 17) {
      ASSERT_NE(tree, nullptr) << cut;
      std::string code;
      EXPECT_TRUE(GetSignOnStatusCode(tree.get(), code)) << cut;
    }
  }
}

// Runs 200 damaged texts per file through both readers and on into the mapping. Apart from the
// root name nothing is expected of the results; the test fails on a crash or an exception.
TEST_F(OfxStatementTest, DamagedStatementsNeverHarmTheReadersOrTheMapping) {
  // Bytes of the two fixture statements changed, dropped and doubled at
  // places drawn by a fixed generator: every result is a tree or none, and
  // a tree maps into records or failures.
  std::uint32_t state = 20200630u;
  // A linear congruential generator whose 32-bit unsigned arithmetic wraps around by definition.
  // The low bits of such a generator repeat after short periods, so the lowest 8 are dropped
  // before the callers take remainders. The state is shared by both files, so one more or one
  // fewer draw changes all the damage that follows.
  const auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  // Mostly characters that mean something to the syntax, with a zero byte and the Windows-1252 en
  // dash added. It is a plain array without a terminator, so sizeof gives the 11 entries and the
  // zero byte can be drawn like the others.
  const char kBytes[] = {'<', '>', '/', '!', '?', '-', '&', '\0', '\x96', '\r', 'A'};
  for (const char* file : {kSgmlFile, kXmlFile}) {
    const std::string original = ofxtest::ReadBytes(ofxtest::FixturePath(file));
    ASSERT_FALSE(original.empty());
    for (int round = 0; round < 200; ++round) {
      std::string text = original;
      // Between 1 and 8 changes: round 0 makes one, round 7 makes eight, and round 8 starts again
      // with one.
      for (int change = 0; change < 1 + round % 8; ++change) {
        // The remainder needs a text that is not empty, which the last line of this loop
        // guarantees for the next change.
        const size_t at = next() % text.size();
        switch (next() % 3) {
          case 0: text[at] = kBytes[next() % sizeof kBytes]; break;
          // Drops 1 to 40 bytes; erase stops at the end of the text if fewer are left.
          case 1: text.erase(at, 1 + next() % 40); break;
          // Copies 1 to 60 bytes from another place into this one. substr makes a copy first, so
          // inserting the text into itself is well defined.
          default: text.insert(at, text.substr(next() % text.size(), 1 + next() % 60)); break;
        }
        // An erase may have removed everything, and the next change would then divide by zero.
        if (text.empty()) text = "<";
      }
      for (const char* broker : {"1010", "9"}) {
        std::unique_ptr<HOfxSgmlReader> reader(CreateOfxReader(broker));
        std::unique_ptr<HTag> tree = ofxtest::ParseWith(*reader, text);
        // Having no tree is an accepted result for a damaged text.
        if (!tree) continue;
        EXPECT_EQ(tree->GetName(), "OFX");
        HOfxResponse response;
        response.m_acctId = "1";
        RecordList added, known, transactions, duplicates, events;
        response.CollectSecurityList(tree.get(), added.records, known.records);
        // The results are not checked, because damaged entries may fail. TranList may also give
        // null here, which the mapping has to take.
        response.MapTransactions(TranList(tree.get()), transactions.records, duplicates.records);
        response.MapSplits(TranList(tree.get()), events.records);
      }
    }
  }
}

// Uses the database without the fund that OfxStatementTest inserts, so the symbols come from the
// real statements alone.
class OfxRealMappingTest : public ofxtest::OfxDatabaseTest {};

TEST_F(OfxRealMappingTest, AReinvestmentOfARealStatement) {
  QM_REQUIRE_TESTDATA();
  // The override is in minutes, 300 being five hours behind UTC. It applies beyond this test's own
  // objects and is therefore cleared at the end.
  platform::SetStandardBiasOverride(300);  // the statement's own zone, so its times stay
  std::unique_ptr<HTag> tree =
      ofxtest::ParseSgml(ofxtest::ReadBytes(ofxtest::TestDataPath("ofx/beancountimport-vanguard_roth_ira.ofx")));
  ASSERT_NE(tree, nullptr);
  HOfxResponse response;
  response.m_acctId = "1";
  ASSERT_TRUE(response.LoadKnownSymbols());
  response.LoadKnownFitIds(TranList(tree.get()));
  EXPECT_TRUE(response.MapSecurityList(tree.get()));
  RecordList added, duplicates;
  EXPECT_TRUE(response.MapTransactions(TranList(tree.get()), added.records, duplicates.records));
  // One REINVEST entry gives a purchase and an income row, as R-1011 does in the fixtures. Both
  // carry the same total, 31.704 * 2.94 = 93.20976, and the income row has no quantity or price.
  EXPECT_EQ(Texts(added, {"trans_action", "trans_qty", "trans_unitprice", "trans_total", "trans_dttrade",
                          "trans_note_id", "sym_name"}),
            (std::vector<std::string>{
                "trans_action=1; trans_qty=31.704; trans_unitprice=2.94; trans_total=93.20976; "
                "trans_dttrade=2018-06-21 16:00:00; trans_note_id=7c9254b784a.a9bd.edcfa27b.b; sym_name=TYCDT",
                "trans_action=27; trans_qty=0; trans_unitprice=0; trans_total=93.20976; "
                "trans_dttrade=2018-06-21 16:00:00; trans_note_id=7c9254b784a.a9bd.edcfa27b.b:INC; "
                "sym_name=TYCDT"}));
  platform::ClearStandardBiasOverride();
}

// The symbols stored for one file stay in the database for the next, so later files also meet
// securities that are already known. The transactions are only mapped and not inserted.
TEST_F(OfxRealMappingTest, EveryRealStatementMapsWithoutHarm) {
  QM_REQUIRE_TESTDATA();
  // Mapping the real statements one after the other into one account: every
  // record is complete enough to be stored.
  for (const RealFile& f : RealFiles()) {
    SCOPED_TRACE(f.file);
    std::unique_ptr<HTag> tree =
        ofxtest::ParseSgml(ofxtest::ReadBytes(ofxtest::TestDataPath(std::string("ofx/") + f.file)));
    ASSERT_NE(tree, nullptr);
    HOfxResponse response;
    response.m_acctId = "1";
    // Loaded anew for each file, because the response is new and the files before it may have
    // added symbols.
    ASSERT_TRUE(response.LoadKnownSymbols());
    response.LoadKnownFitIds(TranList(tree.get()));
    response.MapSecurityList(tree.get());
    RecordList added, duplicates, events;
    // Single entries may fail to map, so the result is not checked; the loop below looks only at
    // the records that were made.
    response.MapTransactions(TranList(tree.get()), added.records, duplicates.records);
    response.MapSplits(TranList(tree.get()), events.records);
    for (size_t i = 0; i < added.size(); ++i) {
      // Entries without a security are no exception: cash rows carry the name $CASH$, as the
      // expected fixture rows show.
      EXPECT_FALSE(added[i].GetField("sym_name").empty());
      EXPECT_FALSE(added[i].GetField("trans_note_id").empty());
      // A trade date of "0" stands for one that was never set.
      EXPECT_NE(added[i].GetField("trans_dttrade"), "0");
    }
  }
}

}  // namespace
