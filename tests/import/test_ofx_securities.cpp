/*
 * Feeds small hand-made OFX security lists to HOfxResponse and checks which symbol records come
 * out. The text helpers build the entries, ParseSgml turns them into a tree, and the response
 * first loads the stored symbols and then sorts the entries into records of new and known symbols.
 * That order matters: a stored symbol's id decides under which name an entry is filed, and
 * transactions later find their symbol through the same ids. The last test maps seeded random
 * lists with symbols read on demand and again with the whole table, and compares the results as
 * text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/HTag.h"
#include "import/ofx/HOfxResponse.h"
#include "ledgerbase/DBData.h"
#include "tests/import/OfxTestSupport.h"

namespace {

using ofxtest::FieldsOf;
using ofxtest::ParseSgml;
using ofxtest::RecordList;

// The elements of a security.
std::string SecInfo(const std::string& id, const std::string& name, const std::string& ticker,
                    const std::string& extra = "") {
  // Values have no end tag, as SGML allows; the aggregates around them do. An empty name or ticker
  // leaves its element out altogether, so a case can test a missing element instead of an empty
  // one.
  std::string text = "<SECINFO><SECID><UNIQUEID>" + id + "<UNIQUEIDTYPE>CUSIP</SECID>";
  if (!name.empty()) text += "<SECNAME>" + name;
  if (!ticker.empty()) text += "<TICKER>" + ticker;
  return text + extra + "</SECINFO>";
}

std::string Stock(const std::string& id, const std::string& name, const std::string& ticker,
                  const std::string& extra = "") {
  return "<STOCKINFO>" + SecInfo(id, name, ticker, extra) + "</STOCKINFO>";
}

std::string Option(const std::string& id, const std::string& ticker, const std::string& type,
                   const std::string& underlyingId, const std::string& memo = "") {
  // The terms are the same for each option: strike 30.00, expiry 2020-06-20, 100 shares per
  // contract. The SECID after SECINFO is that of the underlying, whereas the one within SECINFO is
  // the option's own.
  return "<OPTINFO>" + SecInfo(id, ticker + " OPTION", ticker, memo.empty() ? "" : "<MEMO>" + memo) +
         "<OPTTYPE>" + type + "<STRIKEPRICE>30.00<DTEXPIRE>20200620<SHPERCTRCT>100<SECID><UNIQUEID>" +
         underlyingId + "<UNIQUEIDTYPE>CUSIP</SECID></OPTINFO>";
}

// A response document whose security list holds the entries.
std::unique_ptr<HTag> SecurityList(const std::string& entries) {
  return ParseSgml("<OFX><SECLISTMSGSRSV1><SECLIST>" + entries + "</SECLIST></SECLISTMSGSRSV1></OFX>");
}

const std::initializer_list<const char*> kSymbolColumns = {"sym_name", "sym_type", "sym_cusid", "sym_desc",
                                                           "sym_research", "sym_cur_price"};
const std::initializer_list<const char*> kOptionColumns = {"sym_name",  "sym_type",      "sym_cusid",
                                                           "sym_under", "sym_exp_date",  "sym_strike",
                                                           "sym_cont_size", "sym_research"};

// Each record becomes one text of name=value pairs in the order of the columns, so a whole list
// can be compared with one vector and its order counts too.
std::vector<std::string> Texts(const RecordList& list, std::initializer_list<const char*> columns) {
  std::vector<std::string> out;
  for (size_t i = 0; i < list.size(); ++i) out.push_back(FieldsOf(list[i], columns));
  return out;
}

class OfxSecurityTest : public ofxtest::OfxDatabaseTest {};

// FillSymbol gets the SECINFO element and the type by hand, without a family element around it.
// Its result is false when neither ticker nor name gives a symbol name, and for a null element.
TEST_F(OfxSecurityTest, FillSymbolTakesNameDescriptionResearchAndPrice) {
  struct FillCase {
    const char* name;
    std::string secInfo;
    int type;
    bool result;
    std::string fields;
  };
  // The description is the name, then the memo after a semicolon unless the two are equal. The
  // ticker, or else the name, goes into sym_name in upper case. A price of 126.00 is taken, while
  // 0 and -2 leave the field empty. For option type 1 the research symbol loses its dot and gains
  // an ending: A.B 1C becomes AB 1C.X.
  const std::vector<FillCase> cases = {
      {"ticker raised, memo after the name", SecInfo("1", "INTL BUSINESS", "ibm", "<UNITPRICE>126.00<MEMO>IBM &amp;amp; CO"),
       0, true,
       "sym_name=IBM; sym_desc=INTL BUSINESS; IBM & CO; sym_research=IBM; sym_cur_price=126.00"},
      {"memo equal to the name", SecInfo("1", "ACME WIDGETS", "ACME", "<MEMO>ACME WIDGETS"), 0, true,
       "sym_name=ACME; sym_desc=ACME WIDGETS; sym_research=ACME; sym_cur_price="},
      {"no ticker: the name in upper case", SecInfo("1", "Harbor &amp; Co", "", "<UNITPRICE>0"), 6, true,
       "sym_name=HARBOR & CO; sym_desc=Harbor & Co; sym_research=HARBOR & CO; sym_cur_price="},
      {"an option's research symbol", SecInfo("1", "A CALL", "A.B 1C", "<UNITPRICE>-2"), 1, true,
       "sym_name=A.B 1C; sym_desc=A CALL; sym_research=AB 1C.X; sym_cur_price="},
      {"neither ticker nor name", SecInfo("1", "", ""), 0, false,
       "sym_name=; sym_desc=; sym_research=; sym_cur_price="},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<HTag> tree = ParseSgml("<OFX>" + c.secInfo + "</OFX>");
    ASSERT_NE(tree, nullptr);
    HOfxResponse response;
    DBData record("sym_schema");
    EXPECT_EQ(response.FillSymbol(tree->GetFirstChild("SECINFO"), &record, c.type), c.result);
    EXPECT_EQ(FieldsOf(record, {"sym_name", "sym_desc", "sym_research", "sym_cur_price"}), c.fields);
  }
  HOfxResponse response;
  DBData record("sym_schema");
  EXPECT_FALSE(response.FillSymbol(nullptr, &record, 0));
}

TEST_F(OfxSecurityTest, TheFamiliesMapTheirEntries) {
  struct ListCase {
    const char* name;
    std::string entries;
    int broker;
    std::string url;
    bool result;
    std::vector<std::string> newSymbols;    // sym_name, sym_type
    std::vector<std::string> knownSymbols;  // the same
  };
  // The types that come out are 0 for stocks, 1 and 2 for calls and puts, 3 and 4 for index calls
  // and puts, 5 for exchange-traded funds, 6 for other funds, 7 for debt and 9 for futures. The
  // memo makes the difference for a special broker: CRUDE with future in its memo gets 9, WARRANT
  // without a memo gets 0. A family that ends early turns the result false, yet the families after
  // it are still mapped: the bad option costs the put ALP P but not the fund FND.
  const std::vector<ListCase> cases = {
      {"one of each family, ordinary broker",
       Stock("1", "ALPHA", "alp") + Option("2", "ALP C", "CALL", "1") + "<MFINFO>" + SecInfo("3", "FUND", "FND") +
           "</MFINFO><OTHERINFO>" + SecInfo("4", "OTHER", "OTH") + "</OTHERINFO><DEBTINFO>" +
           SecInfo("5", "BOND", "BND") + "</DEBTINFO>",
       1010, "", true, {"sym_name=ALP; sym_type=0", "sym_name=ALP C; sym_type=1", "sym_name=FND; sym_type=6"}, {}},
      {"special broker: other and debt securities, index options, exchange-traded funds",
       Stock("1", "ALPHA", "ALP") + Option("2", "SPX C", "CALL", "9", "INDEX OPTION") +
           Option("3", "SPX P", "PUT", "9", "INDEX") + "<MFINFO>" + SecInfo("4", "SPDR", "SPY", "<MEMO>INDEX STOCK") +
           "</MFINFO><OTHERINFO>" + SecInfo("5", "CRUDE", "CL", "<MEMO>crude future") + "</OTHERINFO><OTHERINFO>" +
           SecInfo("6", "WARRANT", "WRT") + "</OTHERINFO><DEBTINFO>" + SecInfo("7", "BOND", "BND") + "</DEBTINFO>",
       8, "", true,
       {"sym_name=ALP; sym_type=0", "sym_name=SPX C; sym_type=3", "sym_name=SPX P; sym_type=4",
        "sym_name=SPY; sym_type=5", "sym_name=CL; sym_type=9", "sym_name=WRT; sym_type=0", "sym_name=BND; sym_type=7"},
       {}},
      {"the clearing firm's address makes a broker special",
       "<OTHERINFO>" + SecInfo("5", "CRUDE", "CL", "<MEMO>FUTURE") + "</OTHERINFO>", 1010,
       "https://ofx.penson.com/ofx", true, {"sym_name=CL; sym_type=9"}, {}},
      {"a second entry of one ticker goes to the known symbols",
       Stock("1", "ALPHA", "ALP") + Stock("1", "ALPHA INC", "alp"), 1010, "", true, {"sym_name=ALP; sym_type=0"},
       {"sym_name=ALP; sym_type=0"}},
      {"a second ticker of a listed id is filed under the first",
       "<MFINFO>" + SecInfo("7", "FUND A", "FNDA") + "</MFINFO><MFINFO>" + SecInfo("7", "FUND B", "FNDB") +
           "</MFINFO>",
       1010, "", true, {"sym_name=FNDA; sym_type=6"}, {"sym_name=FNDA; sym_type=6"}},
      {"a stored symbol's id files the security under the stored name",
       Stock("111", "ACME CORP", "ACMEX") + Stock("222", "KNOWN CO", "KNOWN"), 1010, "", true, {},
       {"sym_name=ACME; sym_type=0", "sym_name=KNOWN; sym_type=0"}},
      {"OPTTYPE in lower case is skipped", Option("2", "ALP C", "call", "1") + Option("3", "ALP P", "PUT", "1"),
       1010, "", true, {"sym_name=ALP P; sym_type=2"}, {}},
      {"an option without SECINFO ends its family",
       Option("2", "ALP C", "CALL", "1") + "<OPTINFO><OPTTYPE>PUT</OPTINFO>" + Option("3", "ALP P", "PUT", "1") +
           "<MFINFO>" + SecInfo("4", "FUND", "FND") + "</MFINFO>",
       1010, "", false, {"sym_name=ALP C; sym_type=1", "sym_name=FND; sym_type=6"}, {}},
      {"stocks and funds without SECINFO are passed over",
       "<STOCKINFO><TICKER>X</STOCKINFO>" + Stock("1", "ALPHA", "ALP") + "<MFINFO></MFINFO>", 1010, "", true,
       {"sym_name=ALP; sym_type=0"}, {}},
      {"a special broker's other security without SECINFO ends its family",
       "<OTHERINFO><MEMO>X</OTHERINFO><OTHERINFO>" + SecInfo("5", "CRUDE", "CL") + "</OTHERINFO>", 17, "", false,
       {}, {}},
  };
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cusid) values "
                           "('ACME', 'ACME', 0, '111'), ('KNOWN', 'KNOWN', 0, '222')"));
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<HTag> tree = SecurityList(c.entries);
    ASSERT_NE(tree, nullptr);
    HOfxResponse response;
    response.m_brokerId = c.broker;
    response.m_brokerOfxUrl = c.url;
    // Must come before the mapping: without the stored ids, the entry with id 111 would be filed
    // as ACMEX and not as ACME.
    ASSERT_TRUE(response.LoadKnownSymbols());
    RecordList added, known;
    EXPECT_EQ(response.CollectSecurityList(tree.get(), added.records, known.records), c.result);
    EXPECT_EQ(Texts(added, {"sym_name", "sym_type"}), c.newSymbols);
    EXPECT_EQ(Texts(known, {"sym_name", "sym_type"}), c.knownSymbols);
  }
}

TEST_F(OfxSecurityTest, OptionsCarryTheirTermsAndUnderlying) {
  // C1 names the listed stock U1, P1 an id that is in no entry and P2 no id at all. The first gets
  // ACME as its underlying, the other two the placeholder !STOCK!.
  const std::string entries = Stock("U1", "ACME WIDGETS", "ACME") + Option("C1", "ACME C30", "CALL", "U1") +
                              Option("P1", "XYZ P20", "PUT", "NOTLISTED") + Option("P2", "ZZZ P20", "PUT", "");
  std::unique_ptr<HTag> tree = SecurityList(entries);
  HOfxResponse response;
  ASSERT_TRUE(response.LoadKnownSymbols());
  RecordList added, known;
  ASSERT_TRUE(response.CollectSecurityList(tree.get(), added.records, known.records));
  EXPECT_EQ(Texts(added, kOptionColumns),
            (std::vector<std::string>{
                "sym_name=ACME; sym_type=0; sym_cusid=U1; sym_under=; sym_exp_date=; sym_strike=; "
                "sym_cont_size=; sym_research=ACME",
                "sym_name=ACME C30; sym_type=1; sym_cusid=C1; sym_under=ACME; sym_exp_date=2020-06-20 00:00:00; "
                "sym_strike=30.00; sym_cont_size=100; sym_research=ACME C30.X",
                "sym_name=XYZ P20; sym_type=2; sym_cusid=P1; sym_under=!STOCK!; sym_exp_date=2020-06-20 00:00:00; "
                "sym_strike=30.00; sym_cont_size=100; sym_research=XYZ P20.X",
                "sym_name=ZZZ P20; sym_type=2; sym_cusid=P2; sym_under=!STOCK!; sym_exp_date=2020-06-20 00:00:00; "
                "sym_strike=30.00; sym_cont_size=100; sym_research=ZZZ P20.X"}));
  EXPECT_TRUE(known.records.empty());
  // An option with the placeholder counts as settled, so P1 and P2 are not named here.
  EXPECT_TRUE(response.m_optionsWithoutUnderlying.empty());
  // Every entry is remembered by its id.
  EXPECT_EQ(response.m_secNodeById.size(), 4u);
  // The node kept for an id is the family element around SECINFO, so the option's terms can be
  // reached from it.
  EXPECT_EQ(response.m_secNodeById.at("C1")->GetName(), "OPTINFO");
}

TEST_F(OfxSecurityTest, Broker13TakesTheUnderlyingFromTheMemo) {
  // U1 is in no stock entry, so the name ACME can only come from the first word of the memo. The
  // first option makes a stock record for it, placed before its own, and the second finds that
  // record and adds none. Without a memo, ZED C35 falls back to !STOCK!.
  const std::string entries = Option("C1", "ACME C30", "CALL", "U1", "ACME JUN 30 CALL") +
                              Option("C2", "ACME C35", "CALL", "U1", "ACME JUN 35 CALL") +
                              Option("C3", "ZED C35", "CALL", "U1") + "<OPTINFO><OPTTYPE>CALL</OPTINFO>";
  std::unique_ptr<HTag> tree = SecurityList(entries);
  HOfxResponse response;
  response.m_brokerId = 13;
  ASSERT_TRUE(response.LoadKnownSymbols());
  RecordList added, known;
  // The option without SECINFO ends the family.
  EXPECT_FALSE(response.CollectSecurityList(tree.get(), added.records, known.records));
  EXPECT_EQ(Texts(added, {"sym_name", "sym_type", "sym_under", "sym_desc"}),
            (std::vector<std::string>{"sym_name=ACME; sym_type=0; sym_under=; sym_desc=ACME",
                                      "sym_name=ACME C30; sym_type=1; sym_under=ACME; sym_desc=ACME C30 OPTION; "
                                      "ACME JUN 30 CALL",
                                      "sym_name=ACME C35; sym_type=1; sym_under=ACME; sym_desc=ACME C35 OPTION; "
                                      "ACME JUN 35 CALL",
                                      "sym_name=ZED C35; sym_type=1; sym_under=!STOCK!; sym_desc=ZED C35 OPTION"}));
  EXPECT_TRUE(known.records.empty());

  // Without SECINFO broker 13 cannot settle an underlying.
  std::unique_ptr<HTag> bare = ParseSgml("<OFX><OPTINFO><OPTTYPE>CALL</OPTINFO></OFX>");
  std::string underlying;
  std::vector<DBData*> none;
  EXPECT_FALSE(response.ResolveUnderlying(bare->GetFirstChild("OPTINFO"), underlying, none));
  EXPECT_FALSE(response.ResolveUnderlying(nullptr, underlying, none));
}

TEST_F(OfxSecurityTest, ResolveSecurityFindsTheProgramSymbol) {
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cusid) values ('ACME', 'ACME', 0, '111')"));
  // Three ways to a name: 459 is known from the list alone, 111 is stored as ACME whatever ticker
  // the list gives, and the third id is escaped once here but twice in the holder below. Both
  // spellings come down to A&B.
  std::unique_ptr<HTag> tree = SecurityList(Stock("111", "ACME CORP", "ACMEX") + Stock("459", "IBM", "ibm") +
                                            Stock("A&amp;B", "A AND B", "ab"));
  HOfxResponse response;
  ASSERT_TRUE(response.LoadKnownSymbols());
  RecordList added, known;
  ASSERT_TRUE(response.CollectSecurityList(tree.get(), added.records, known.records));
  struct ResolveCase {
    std::string holder;
    bool result;
    std::string symbol;
  };
  const std::vector<ResolveCase> cases = {
      {"<SECID><UNIQUEID>459<UNIQUEIDTYPE>CUSIP</SECID>", true, "IBM"},
      {"<SECID><UNIQUEID>111</SECID>", true, "ACME"},
      {"<SECID><UNIQUEID>A&amp;amp;B</SECID>", true, "AB"},
      {"<SECID><UNIQUEID>999</SECID>", false, ""},
      {"<UNITS>1", false, ""},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.holder);
    std::unique_ptr<HTag> holder = ParseSgml("<OFX><INVBUY>" + c.holder + "</INVBUY></OFX>");
    DBData record("trans_schema");
    EXPECT_EQ(response.ResolveSecurity(holder->GetFirstChild("INVBUY"), record), c.result);
    EXPECT_EQ(record.GetField("sym_name"), c.symbol);
  }

  // Broker 13 also finds a security by the first word of the memo.
  response.m_brokerId = 13;
  // The list was mapped before the broker was changed, so only the lookup differs here. The id 999
  // is in no entry; the first word of the memo, 459, is looked up as an id and leads to IBM.
  std::unique_ptr<HTag> byMemo = ParseSgml("<OFX><INVBUY><SECID><UNIQUEID>999</SECID><INVTRAN><MEMO>459 BOUGHT"
                                           "</INVTRAN></INVBUY></OFX>");
  DBData record("trans_schema");
  EXPECT_TRUE(response.ResolveSecurity(byMemo->GetFirstChild("INVBUY"), record));
  EXPECT_EQ(record.GetField("sym_name"), "IBM");
}

TEST_F(OfxSecurityTest, MapSecurityListInsertsNewAndUpdatesKnownSymbols) {
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cusid, sym_desc) values "
                           "('ACME', 'ACME', 0, '111', 'old text')"));
  // ACMEX carries the stored id 111, so it updates the row ACME and adds none of its own. The
  // option names the stock 459 as its underlying, and this appears as IBM, the name in upper case.
  std::unique_ptr<HTag> tree = SecurityList(Stock("111", "ACME CORP", "ACMEX", "<MEMO>NEW &amp;amp; TEXT") +
                                            Stock("459", "IBM", "ibm") + Option("C1", "IBM C1", "CALL", "459"));
  HOfxResponse response;
  ASSERT_TRUE(response.LoadKnownSymbols());
  EXPECT_TRUE(response.MapSecurityList(tree.get()));
  EXPECT_EQ(qmtest::ScalarOf("select sym_desc from sym_table where sym_name = 'ACME'"), "ACME CORP; NEW & TEXT");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name = 'ACMEX'"), "0");
  EXPECT_EQ(qmtest::ScalarOf("select sym_type from sym_table where sym_name = 'IBM'"), "0");
  EXPECT_EQ(qmtest::ScalarOf("select sym_under from sym_table where sym_name = 'IBM C1'"), "IBM");
  // The cache reads the new symbols back.
  EXPECT_EQ(HSymbolCache::Instance()->GetSymbolType("IBM C1"), 1);
  EXPECT_EQ(qmtest::ShowPacked(HSymbolCache::Instance()->GetExpirationDate("IBM C1")).substr(0, 10),
            qmtest::ShowPacked(qmtest::MakePacked(2020, 6, 20)).substr(0, 10));
}

TEST_F(OfxSecurityTest, StatusErrorsStopEverySymbolWrite) {
  // The list holds a good stock beside its error status, so the missing IBM row later shows that
  // the error alone stopped the write.
  std::unique_ptr<HTag> tree = ParseSgml(
      "<OFX><SECLISTMSGSRSV1><SECLIST><STATUS><CODE>12500<SEVERITY>ERROR</STATUS>" + Stock("459", "IBM", "IBM") +
      "</SECLIST></SECLISTMSGSRSV1></OFX>");
  HOfxResponse response;
  EXPECT_FALSE(response.MapSecurityList(tree.get()));
  ASSERT_EQ(response.GetErrors().size(), 1u);
  EXPECT_EQ(response.GetErrors()[0].message, "One or more securities not found");

  // An error met earlier in the response stops the writes as well.
  std::unique_ptr<HTag> clean = SecurityList(Stock("459", "IBM", "IBM"));
  // The same response is used again on purpose: its error from the first list remains, and that is
  // enough to refuse a list without errors. A new response would start with no errors.
  EXPECT_FALSE(response.MapSecurityList(clean.get()));
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name = 'IBM'"), "0");

  // Without a security list there is nothing to do.
  HOfxResponse fresh;
  std::unique_ptr<HTag> none = ParseSgml("<OFX><SIGNONMSGSRSV1><SONRS><CODE>0</SONRS></SIGNONMSGSRSV1></OFX>");
  EXPECT_TRUE(fresh.MapSecurityList(none.get()));
  EXPECT_TRUE(fresh.MapSecurityList(nullptr));
}

TEST_F(OfxSecurityTest, SpecialBrokersByIdOrByTheClearingFirmsAddress) {
  struct SpecialCase {
    int broker;
    std::string url;
    bool special;
  };
  // Ids 8, 17 and 1020 are special even with no address. For the other ids the address decides:
  // the domain counts when text stands before it, even without a dot as in the last case, but not
  // when the address begins with it.
  const std::vector<SpecialCase> byDefault = {
      {8, "", true},
      {17, "", true},
      {1020, "", true},
      {1010, "", false},
      {13, "https://ofx.example.com/", false},
      {1010, "https://ofx.penson.com/ofx", true},
      {1010, "penson.com/ofx", false},
      {1010, "xxpenson.com", true},
  };
  for (const SpecialCase& c : byDefault) {
    HOfxResponse response;
    response.m_brokerId = c.broker;
    response.m_brokerOfxUrl = c.url;
    EXPECT_EQ(response.IsSpecialBroker(), c.special) << c.broker << " " << c.url;
  }
  // The domain is a setting.
  ASSERT_TRUE(platform::SettingsStore::Instance().SetString(g_strSettingsSection, g_strSettingOfxClearingDomain,
                                                            "clearing.example"));
  HOfxResponse response;
  // Broker 1010 is not special by its id, so the address alone decides. The setting takes the
  // place of the default domain and is not added to it: the address that counted before no longer
  // does.
  response.m_brokerId = 1010;
  response.m_brokerOfxUrl = "https://ofx.clearing.example/";
  EXPECT_TRUE(response.IsSpecialBroker());
  response.m_brokerOfxUrl = "https://ofx.penson.com/ofx";
  EXPECT_FALSE(response.IsSpecialBroker());
}

TEST(OfxUnescapeTest, EveryAmpEntityBecomesAnAmpersand) {
  // An ampersand escaped two or three times over comes down to one, so a replaced entity is looked
  // at again together with the text after it. Other entities stay, and so does one without its
  // semicolon.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A &amp; B", "A & B"},        {"&amp;amp;", "&"},       {"&amp;amp;amp;x", "&x"},
      {"&lt;&amp;&gt;", "&lt;&&gt;"}, {"&am;p &amp", "&am;p &amp"}, {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    std::string value = text;
    UnescapeAmp(value);
    EXPECT_EQ(value, expected) << text;
  }
}

}  // namespace

namespace {

// What one mapping of a security list made, in words: the records of new and
// known symbols, the name each entry is filed under, what was left out, and
// how each id of the pool resolves for an entry naming it.
std::string MappingOf(HTag* tree, int broker, bool onDemand, const std::vector<std::string>& ids) {
  // The whole outcome is put into one text, so that a single comparison covers records, names,
  // result and order, and a failure prints the differing lines.
  HOfxResponse response;
  response.m_brokerId = broker;
  // With a tree, only the stored symbols its list asks about are read; null reads the whole table.
  EXPECT_TRUE(response.LoadKnownSymbols(onDemand ? tree : nullptr));
  RecordList added, known;
  const bool result = response.CollectSecurityList(tree, added.records, known.records);
  const std::initializer_list<const char*> columns = {
      "sym_name",   "sym_type",      "sym_cusid",    "sym_desc",     "sym_research",  "sym_cur_price",
      "sym_under",  "sym_exp_date",  "sym_strike",   "sym_cont_size", "sym_lot_size", "sym_multiplier"};
  std::string out = result ? "mapped\n" : "failed\n";
  for (const std::string& text : Texts(added, columns)) out += "new " + text + "\n";
  for (const std::string& text : Texts(known, columns)) out += "known " + text + "\n";
  HTag* list = tree->GetFirstChild("SECLISTMSGSRSV1")->GetFirstChild("SECLIST");
  for (const auto& [family, entries] : list->GetChildGroups())
    for (HTag* entry : entries)
      out += "entry " + family + " " + OfxChildText(entry, {"SECINFO", "SECID", "UNIQUEID"}) + " " +
             response.SettledSymbolName(entry) + "\n";
  for (const std::string& name : response.m_optionsWithoutUnderlying) out += "no underlying " + name + "\n";
  for (const std::string& id : ids) {
    std::unique_ptr<HTag> holder =
        ParseSgml("<OFX><INVPOS><SECID><UNIQUEID>" + id + "<UNIQUEIDTYPE>CUSIP</SECID></INVPOS></OFX>");
    DBData record("trans_schema");
    // A dash stands for an id that resolves to nothing. Ids absent from the list are asked about
    // too, and both ways of reading have to give the same answer for them.
    const bool resolved = response.ResolveSecurity(holder->GetFirstChild("INVPOS"), record);
    out += "resolve " + id + " " + (resolved ? record.GetField("sym_name") : std::string("-")) + "\n";
  }
  return out;
}

}  // namespace

// Seeded stored symbols (names held by other ids, ids held by several names
// and cut to the column, options with stored underlyings, names made from
// descriptions and their numbered twins) against seeded security lists: a
// mapping that reads only the symbols the list asks about maps every entry as
// one that read the whole table.
TEST_F(OfxSecurityTest, TheSymbolsReadOnDemandMapAsTheWholeTableWould) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // A fixed seed gives the same numbers in each run of a build, so a failing seed, named by the
    // trace, can be run again.
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Nothing in this loop clears sym_table between seeds. The seed in each name and id keeps one
    // round's symbols apart from those of the others.
    const std::string prefix = "S" + std::to_string(seed);
    std::vector<std::string> ids, tickers, longNames;
    for (int i = 0; i < 6; ++i) {
      ids.push_back(prefix + "I" + std::to_string(i));
      // Longer than the column: kept cut to its first ten characters.
      ids.push_back(prefix + "LONGID" + std::to_string(i) + "X");
      tickers.push_back(prefix + "T" + std::to_string(i));
      longNames.push_back(prefix + " A LONG COMPANY NAME OF THE " + std::to_string(i) + " KIND");
    }
    // With seed 12, the id S12LONGID3X has eleven characters and is stored as S12LONGID3. Seeds
    // below 10 give ten characters, which fit and lose nothing.
    auto cutId = [](const std::string& id) { return id.substr(0, 10); };
    // The digit that tells the descriptions apart comes after the thirtieth character, so all six
    // of one seed are equal when cut to 30. Cutting to 28 and adding ~2 makes a numbered twin that
    // is 30 characters long again.
    auto cutName = [](const std::string& name, std::size_t width) { return name.substr(0, width); };
    std::vector<std::string> rows;
    std::set<std::string> names;
    auto store = [&](const std::string& name, int type, const std::string& cusip, const std::string& under) {
      // The first row of a name wins; a repeated draw adds nothing, so a seed may store fewer than
      // eight rows.
      if (!names.insert(name).second) return;
      rows.push_back("('" + name + "', '" + name + "', " + std::to_string(type) + ", " +
                     (cusip.empty() ? std::string("NULL") : "'" + cusip + "'") + ", " +
                     (under.empty() ? std::string("NULL") : "'" + under + "'") + ")");
    };
    for (int i = 0; i < 8; ++i) {
      switch (pick(5)) {
        case 0:  // a ticker, its id or another's
          store(tickers[static_cast<std::size_t>(pick(6))], 0, cutId(ids[static_cast<std::size_t>(pick(12))]), "");
          break;
        case 1:  // a ticker without id
          store(tickers[static_cast<std::size_t>(pick(6))], 0, "", "");
          break;
        case 2: {  // the cut name of a description, or its numbered twin, under some id
          const std::string name = longNames[static_cast<std::size_t>(pick(6))];
          store(pick(2) ? cutName(name, 30) : cutName(name, 28) + "~2", 0, cutId(ids[static_cast<std::size_t>(pick(12))]),
                "");
          break;
        }
        case 3:  // an option with a stored underlying (a stock or another option)
          // Types 1 and 2, call and put. Two times in three the underlying is a ticker, else one
          // of four option names, possibly this option's own; it need not be stored itself.
          store(prefix + "OPT" + std::to_string(pick(4)), 1 + pick(2), cutId(ids[static_cast<std::size_t>(pick(12))]),
                pick(3) ? tickers[static_cast<std::size_t>(pick(6))] : prefix + "OPT" + std::to_string(pick(4)));
          break;
        default:  // a second name holding an id
          // TWIN names are used for no entry of the lists, so they bear only on the lookup by id.
          store(prefix + "TWIN" + std::to_string(pick(3)), pick(2) ? 0 : 5,
                cutId(ids[static_cast<std::size_t>(pick(12))]), "");
          break;
      }
    }
    if (!rows.empty()) {
      std::string sql = "insert into sym_table (sym_name, sym_research, sym_type, sym_cusid, sym_under) values ";
      for (std::size_t i = 0; i < rows.size(); ++i) sql += (i ? ", " : "") + rows[i];
      ASSERT_TRUE(qmtest::Exec(sql)) << sql;
    }
    std::string entries;
    const int count = 1 + pick(7);
    for (int i = 0; i < count; ++i) {
      const std::string& id = ids[static_cast<std::size_t>(pick(12))];
      const std::string& ticker = tickers[static_cast<std::size_t>(pick(6))];
      switch (pick(4)) {
        case 0:
          entries += Stock(id, "SOME NAME", ticker);
          break;
        case 1:  // named from its description
          // The empty ticker makes the mapping build the name from the long description, which is
          // what the cut names and twins stored above can collide with.
          entries += Stock(id, longNames[static_cast<std::size_t>(pick(6))], "");
          break;
        case 2:
          // One option in four has no underlying id, and half have a memo that starts with a
          // ticker, the word broker 13 takes the underlying from.
          entries += Option(id, prefix + "OPT" + std::to_string(pick(4)), pick(2) ? "CALL" : "PUT",
                            pick(4) ? ids[static_cast<std::size_t>(pick(12))] : std::string(),
                            pick(2) ? ticker + " JUN 30 CALL" : std::string());
          break;
        default:
          entries += "<MFINFO>" + SecInfo(id, "A FUND", pick(2) ? ticker : std::string()) + "</MFINFO>";
          break;
      }
    }
    std::unique_ptr<HTag> tree = SecurityList(entries);
    ASSERT_NE(tree, nullptr);
    // Broker 13 is included because it takes an underlying from the memo, so reading on demand has
    // to look there as well as at the ids.
    for (int broker : {0, 13}) {
      SCOPED_TRACE("broker " + std::to_string(broker) + ": " + entries);
      EXPECT_EQ(MappingOf(tree.get(), broker, true, ids), MappingOf(tree.get(), broker, false, ids));
    }
  }
}
