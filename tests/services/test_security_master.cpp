// The security-master update against a loopback service: the client's
// exchange, the request and reply forms, and the update's steps and
// failures as the user sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "platform/TimeZone.h"
#include "services/QmServices.h"
#include "services/SecurityMasterClient.h"
#include "services/SecurityMasterReply.h"
#include "services/SecurityMasterRequest.h"
#include "services/ServicesSymboDAO.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

const char* const kPath = "/security_master";

// The content type is JSON whatever the body holds, so the cases with an HTML-like or plain text
// body differ from good replies in the body alone.
qmtest::PeerReply Reply(int status, const std::string& body) {
  qmtest::PeerReply reply;
  reply.status = status;
  reply.body = body;
  reply.headers = {{"Content-Type", "application/json"}};
  return reply;
}

// What the update reported through its callback.
std::vector<std::string> g_progress;
// A free function has no state of its own, so the reports go to the global g_progress, which the
// update fixture clears before each test. A report reads "text|value", which lets one comparison
// check wording, value and order.
bool RecordProgress(std::string text, int value) {
  g_progress.push_back(text + "|" + std::to_string(value));
  return true;
}

// With a proxy set in the environment, requests to the loopback peer could go to the proxy and
// never arrive. Both spellings are set because HTTP libraries differ in which one they read, and
// the 1 overwrites a value already there.
void KeepProxyAway() {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

class SecurityMasterClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KeepProxyAway();
    m_folder = qmtest::MakeTempFolder("sm-client");
  }
  std::string m_folder;
};

// The local symbols of the update's tests: a traded stock, an untraded one,
// a symbol of the service, three placeholders and an eight-character pair.
class SecurityMasterUpdateTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    // Dates are read as local time: pin the zone so the request reads alike
    // everywhere.
    platform::SetStandardBiasOverride(0);
    KeepProxyAway();
    g_progress.clear();
    m_folder = qmtest::MakeTempFolder("sm-update");
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    // Symbols no trade uses are removed first, so that rows already in the database do not turn up
    // in the request, which is compared as exact text.
    ASSERT_TRUE(qmtest::Exec("delete from sym_table where sym_name not in (select sym_name from trans_table)"));
    // The rows differ in why they are sent or left out. GLOBEX has no trade but carries the
    // service's source and record id 77; IDLE has neither. USD/JPYX is one character too long for
    // a placeholder pair, so it counts as an ordinary symbol.
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_cusid, sym_type, sym_desc, sym_leap, sym_source, "
        "sym_qm_sym, sm_record_id, sym_last_update, cur_name) values "
        "('ACME', 'ACME', '123456789', 0, 'Acme Inc.', 0, NULL, NULL, NULL, NULL, 'USD'), "
        "('IDLE', 'IDLE', NULL, 0, 'Idle Corp', 0, 'Manual', NULL, NULL, NULL, 'USD'), "
        "('GLOBEX', 'GLOBEX', NULL, 0, 'Globex', 1, 'Security Master', 'GLOBEX', 77, "
        "'2020-03-04 05:06:07', 'USD'), "
        "('!STOCK!', '!STOCK!', NULL, 0, NULL, 0, NULL, NULL, NULL, NULL, 'USD'), "
        "('$CASH$', '$CASH$', NULL, 0, NULL, 0, NULL, NULL, NULL, NULL, 'USD'), "
        "('USD/JPY', 'USD/JPY', NULL, 10, NULL, 0, NULL, NULL, NULL, NULL, 'USD'), "
        "('USD/JPYX', 'USD/JPYX', NULL, 10, 'Yen pair', 1, 'Broker', NULL, NULL, NULL, 'USD')"));
    // IDLE and GLOBEX stay without a trade. The three placeholders get one, so their absence from
    // the request comes from their names and not from a lack of trades.
    for (const char* symbol : {"ACME", "!STOCK!", "$CASH$", "USD/JPY", "USD/JPYX"}) AddTrade(symbol);
  }

  static void AddTrade(const std::string& symbol) {
    // Amounts are in millionths and agree with each other: 10 units at 12.5 make a total of 125.
    ASSERT_TRUE(qmtest::Exec(
        "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
        "trans_dttrade, trans_total, acct_id, sym_name) values (0, 1, 1, 10000000, 12500000, "
        "'2020-01-06 15:00:00', 125000000, 1, '" + symbol + "')"));
  }

  // The zone override outlives the test object, so it is taken back here; otherwise later tests in
  // the same process would read dates with a bias of 0.
  void TearDown() override { platform::ClearStandardBiasOverride(); }

  // The symbol, archive and transaction tables as one text.
  static std::string Snapshot() {
    // concat_ws skips NULL, so ifnull puts a dash in its place; without it a value that moved from
    // one nullable column to the next would give the same text. The order by clauses keep the text
    // independent of the order in which rows are read. Of the archive table just the row count is
    // included.
    return qmtest::ScalarOf(
               "select group_concat(concat_ws(',', sym_name, sym_research, sym_type, ifnull(sym_qm_sym, '-'), "
               "ifnull(sym_source, '-'), ifnull(sm_record_id, '-'), ifnull(sym_lot_size, '-')) order by sym_name "
               "separator ';') from sym_table") +
           "#" + qmtest::ScalarOf("select count(*) from inactive_sym_table") + "#" +
           qmtest::ScalarOf("select group_concat(concat_ws(',', trans_id, sym_name, trans_total) order by trans_id "
                            "separator ';') from trans_table");
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }

  std::string m_folder;
};

}  // namespace

TEST(SecurityMasterPlaceholders, PseudoSymbolsAndSevenCharacterPairs) {
  struct Case {
    const char* name;
    bool placeholder;
  };
  // A pseudo symbol needs its mark at both ends: "!ACME" lacks the closing one, and "$" is too
  // short to have two. A pair needs both the slash and the length of seven: "USDJPY1" has the
  // length but no slash, "USD/JPYX" has the slash but eight characters.
  const Case cases[] = {
      {"!STOCK!", true}, {"$CASH$", true},  {"USD/JPY", true},  {"EUR/USD", true}, {"USD/JPYX", false},
      {"ACME", false},   {"!ACME", false},  {"$", false},       {"USDJPY1", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlaceholderSymbol(c.name), c.placeholder) << c.name;
}

TEST(SecurityMasterReplyForm, FieldTablesConversionsAndFirstElementWins) {
  SecurityMasterReply reply;
  ASSERT_TRUE(reply.Parse(
      "/* comment */ {\"BrokerSecurityDetails\": ["
      " {\"broker_symbol\": \"XYZ1\", \"id\": 42, \"security\": {\"qm_symbol\": \"XYZ\", \"security_type\": "
      "\"Call Option (Equity)\", \"leap_year_or_not\": \"y\", \"verified\": \"TRUE\", \"contract_lot_size\": 100,"
      " \"lot_size\": null, \"multiplier\": 2.5, \"cusip\": \"C1\", \"updated_at\": \"2021-01-02 03:04:05\"}},"
      " {\"broker_symbol\": \"XYZ1\", \"id\": \"9\", \"security\": {\"qm_symbol\": \"OTHER\"}},"
      " {\"broker_symbol\": \"XYZ2\", \"id\": \"8\", \"security\": {\"qm_symbol\": \"XYZ\", \"cusip\": \"C2\"}}],"
      " \"GlobalSecurityRecords\": [{\"security\": {\"qm_symbol\": \"GLB\", \"security_type\": \"Nonsense\","
      " \"leap_year_or_not\": \"N\", \"verified\": false}}]}"));
  const auto& master = reply.MasterMap();
  // Four elements give three masters. The second element repeats the broker symbol XYZ1, yet its
  // security OTHER is new and is kept; the third repeats XYZ and adds no master. GLB comes from
  // the global list.
  ASSERT_EQ(master.size(), 3u);
  const SymbolFields& xyz = master.at("XYZ");
  EXPECT_EQ(xyz.at(SymColumnName), "XYZ");
  EXPECT_EQ(xyz.at(SymColumnQmSym), "XYZ");
  // Values are stored as text after conversion: the type name becomes its number, and "y" and
  // "TRUE" become "1" in either letter case. The numbers 100 and 2.5 keep their written form.
  EXPECT_EQ(xyz.at(SymColumnType), "1");
  EXPECT_EQ(xyz.at(SymColumnLeap), "1");
  EXPECT_EQ(xyz.at(SymColumnVerified), "1");
  EXPECT_EQ(xyz.at(SymColumnContSize), "100");
  // A null member leaves an empty text under its key, unlike the current price below, which the
  // reply does not name and which has no key at all.
  EXPECT_EQ(xyz.at(SymColumnLotSize), "");
  EXPECT_EQ(xyz.at(SymColumnMultiplier), "2.5");
  EXPECT_EQ(xyz.at(SymColumnCusid), "C1");  // the first element of a symbol counts
  EXPECT_EQ(xyz.at(SymColumnSource), "Security Master");
  EXPECT_EQ(xyz.at(SymColumnLastUpdate), "2021-01-02 03:04:05");
  EXPECT_EQ(xyz.count(SymColumnCurPrice), 0u);
  const SymbolFields& glb = master.at("GLB");
  // An unknown type name does not fail the parse; it is stored as -1.
  EXPECT_EQ(glb.at(SymColumnType), "-1");
  EXPECT_EQ(glb.at(SymColumnLeap), "0");
  EXPECT_EQ(glb.at(SymColumnVerified), "0");

  const auto& broker = reply.BrokerMap();
  // Broker entries are keyed by broker symbol, so XYZ1 and XYZ2 both stand although they share the
  // security XYZ. A global element has no broker symbol and goes in under its qm_symbol.
  ASSERT_EQ(broker.size(), 3u);
  // The whole map is compared, so an extra field would fail the test. Key 0 holds the broker
  // symbol, 25 the qm_symbol and 26 the id of the element; GLB has no 26 because its element gives
  // no id.
  EXPECT_EQ(broker.at("XYZ1"), (SymbolFields{{0, "XYZ1"}, {25, "XYZ"}, {26, "42"}}));  // first of a name counts
  EXPECT_EQ(broker.at("XYZ2"), (SymbolFields{{0, "XYZ2"}, {25, "XYZ"}, {26, "8"}}));
  EXPECT_EQ(broker.at("GLB"), (SymbolFields{{0, "GLB"}, {25, "GLB"}}));
}

TEST(SecurityMasterReplyForm, UnreadableRepliesAndMalformedElements) {
  struct Case {
    const char* name;
    const char* text;
    bool parsed;
    size_t masters;
  };
  // Parse fails on a bad element inside a list, not on a text without usable lists: HTML, a bare
  // array or a list of the wrong kind gives true and no records. Reading goes on past a bad
  // element, so [7, B] still yields B. A broker element with a missing symbol or an unusable id
  // still leaves its security in the master map, which is why a failed parse can come with one
  // master.
  const Case cases[] = {
      {"empty object", "{}", true, 0},
      {"not JSON", "<html>Service down</html>", true, 0},
      {"an array", "[1, 2]", true, 0},
      {"lists that are no arrays", "{\"BrokerSecurityDetails\": 5, \"GlobalSecurityRecords\": {}}", true, 0},
      {"element without security", "{\"GlobalSecurityRecords\": [{\"qm_symbol\": \"A\"}]}", false, 0},
      {"security that is text", "{\"GlobalSecurityRecords\": [{\"security\": \"A\"}]}", false, 0},
      {"empty qm_symbol", "{\"GlobalSecurityRecords\": [{\"security\": {\"qm_symbol\": \"\"}}]}", false, 0},
      {"element that is no object", "{\"GlobalSecurityRecords\": [7, {\"security\": {\"qm_symbol\": \"B\"}}]}",
       false, 1},
      {"broker without broker_symbol",
       "{\"BrokerSecurityDetails\": [{\"id\": \"1\", \"security\": {\"qm_symbol\": \"A\"}}]}", false, 1},
      {"array where text is expected",
       "{\"GlobalSecurityRecords\": [{\"security\": {\"qm_symbol\": \"A\", \"cusip\": [1]}}]}", false, 0},
      {"object as broker id",
       "{\"BrokerSecurityDetails\": [{\"broker_symbol\": \"A1\", \"id\": {}, \"security\": {\"qm_symbol\": "
       "\"A\"}}]}",
       false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecurityMasterReply reply;
    EXPECT_EQ(reply.Parse(c.text), c.parsed);
    EXPECT_EQ(reply.MasterMap().size(), c.masters);
  }
}

TEST_F(SecurityMasterClientTest, ProbeHeadersStatusRuleAndWholeReplies) {
  qmtest::LoopbackPeer peer;
  // Replies are handed out in the order they are set. The first answers the probe that the
  // client's constructor sends, the other three answer the posts below.
  peer.SetReply("POST", kPath, Reply(200, "{}"));
  // 399 is the highest status that still counts as success, and 400 below is the first that fails.
  // The bodies of 4096 and 4097 bytes would show a reply cut off or padded around that length.
  peer.SetReply("POST", kPath, Reply(399, std::string(4096, 'a')));
  peer.SetReply("POST", kPath, Reply(200, std::string(4097, 'b')));
  peer.SetReply("POST", kPath, Reply(400, "{\"error\": 1}"));
  ASSERT_TRUE(peer.Start(m_folder));

  SecurityMasterClient client(peer.Url(kPath));
  ASSERT_TRUE(client.IsConnected());
  std::string out;
  EXPECT_TRUE(client.Post("{\"a\":\"1\"}\n"));
  EXPECT_TRUE(client.ReadReply(out));
  EXPECT_EQ(out, std::string(4096, 'a'));
  EXPECT_TRUE(client.Post("second"));
  // The first body is cleared so that the next comparison rests on the second reply alone.
  out.clear();
  EXPECT_TRUE(client.ReadReply(out));
  EXPECT_EQ(out, std::string(4097, 'b'));
  EXPECT_FALSE(client.Post("third"));

  const auto requests = peer.Requests();
  // One probe and three posts: reading a reply sends nothing, and the post answered with 400 is
  // not repeated.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].body, "{\"global_security_records\":[],\"broker_security_details\":[]}");
  EXPECT_EQ(requests[1].body, "{\"a\":\"1\"}\n");
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, kPath);
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("Accept"), "application/json");
  }
}

TEST_F(SecurityMasterClientTest, UnconnectedClientsSendNothing) {
  qmtest::LoopbackPeer peer;
  peer.SetReply("POST", kPath, Reply(404, "not here"));
  ASSERT_TRUE(peer.Start(m_folder));
  const std::string port = std::to_string(peer.Port());
  struct Case {
    const char* name;
    std::string url;
    size_t requests;
  };
  // Just the first address reaches the peer, and its one request is the probe. The other three are
  // turned down before anything is sent, although two of them carry the peer's real port.
  const Case cases[] = {
      {"probe answered 404", peer.Url(kPath), 1},
      {"another scheme", "ftp://127.0.0.1:" + port + kPath, 0},
      {"no scheme", "127.0.0.1:" + port + kPath, 0},
      {"no server", "http:///security_master", 0},
  };
  // The peer keeps its list of requests across the cases, so the expected count is a running sum:
  // it becomes 1 with the first case and stays there. A Post on an unconnected client would raise
  // it.
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecurityMasterClient client(c.url);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.Post("{}"));
    seen += c.requests;
    EXPECT_EQ(peer.Requests().size(), seen);
  }
}

TEST_F(SecurityMasterClientTest, HttpsIsVerified) {
  qmtest::TestCertificates certs;
  ASSERT_TRUE(qmtest::MakeTestCertificates(qmtest::MakeTempFolder("sm-certs"), certs));
  qmtest::LoopbackPeer peer;
  peer.SetReply("POST", kPath, Reply(200, "{}"));
  ASSERT_TRUE(peer.Start(m_folder, certs.certFile, certs.keyFile));
  // Makes sure that the peer really serves TLS; over plain HTTP the first client would connect and
  // the test would say nothing about certificates.
  ASSERT_EQ(peer.Url(kPath).rfind("https://", 0), 0u);

  // Without the test authority's file the peer's certificate cannot be verified, so the probe
  // fails and the client stays unconnected. The second client differs in extraCaFile alone and
  // gets through.
  SecurityMasterClient untrusted(peer.Url(kPath));
  EXPECT_FALSE(untrusted.IsConnected());
  platform::HttpOptions options;
  options.extraCaFile = certs.caFile;
  SecurityMasterClient trusted(peer.Url(kPath), options);
  EXPECT_TRUE(trusted.IsConnected());
  EXPECT_TRUE(trusted.Post("{}"));
  const auto requests = peer.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(requests.back().tls);
}

TEST_F(SecurityMasterUpdateTest, RequestIsTheGoldenTextAndProgressFollowsTheSteps) {
  qmtest::LoopbackPeer peer;
  peer.SetReply("POST", kPath, Reply(200, "{}"));
  peer.SetReply("POST", kPath,
                Reply(200,
                      "{\"BrokerSecurityDetails\": [{\"broker_symbol\": \"ACME\", \"id\": \"5\", \"security\": "
                      "{\"qm_symbol\": \"ACME\", \"security_type\": \"Stock\", \"cusip\": \"000000001\", "
                      "\"id\": \"5\"}}]}"));
  ASSERT_TRUE(peer.Start(m_folder));

  EXPECT_TRUE(QmServices::UpdateSymbols(peer.Url(kPath), RecordProgress));
  EXPECT_TRUE(MessageTexts().empty());

  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The probe is compared as exact text too; it puts the global list first, while the real request
  // puts the broker list first.
  EXPECT_EQ(requests[0].body, "{\"global_security_records\":[],\"broker_security_details\":[]}");
  // Keys are in alphabetical order, values are text even for numbers, NULL becomes an empty text
  // and a line feed ends the request. The type goes out by name and the leap flag as Y or N.
  // GLOBEX sends three members, with its date turned from 2020-03-04 to 03/04/2020.
  const std::string golden =
      "{\"broker_security_details\":["
      "{\"count_trans_table\":\"1\",\"cur_name\":\"USD\",\"cur_name2\":\"\",\"sm_record_id\":\"\","
      "\"sym_cont_size\":\"\",\"sym_cur_conv_rate\":\"\",\"sym_cusid\":\"123456789\",\"sym_desc\":\"Acme Inc.\","
      "\"sym_exp_date\":\"\",\"sym_last_update\":\"\",\"sym_leap\":\"N\",\"sym_lot_size\":\"\","
      "\"sym_multiplier\":\"\",\"sym_name\":\"ACME\",\"sym_qm_sym\":\"\",\"sym_research\":\"ACME\","
      "\"sym_source\":\"RIZAzuror\",\"sym_strike\":\"\",\"sym_type\":\"Stock\",\"sym_under\":\"\","
      "\"sym_verified\":\"0\"},"
      "{\"count_trans_table\":\"1\",\"cur_name\":\"USD\",\"cur_name2\":\"\",\"sm_record_id\":\"\","
      "\"sym_cont_size\":\"\",\"sym_cur_conv_rate\":\"\",\"sym_cusid\":\"\",\"sym_desc\":\"Yen pair\","
      "\"sym_exp_date\":\"\",\"sym_last_update\":\"\",\"sym_leap\":\"Y\",\"sym_lot_size\":\"\","
      "\"sym_multiplier\":\"\",\"sym_name\":\"USD/JPYX\",\"sym_qm_sym\":\"\",\"sym_research\":\"USD/JPYX\","
      "\"sym_source\":\"Broker\",\"sym_strike\":\"\",\"sym_type\":\"FOREX (Foreign Currency Contract)\",\"sym_under\":\"\","
      "\"sym_verified\":\"0\"}],"
      "\"global_security_records\":[{\"sm_record_id\":\"77\",\"sym_last_update\":\"03/04/2020 05:06:07\","
      "\"sym_qm_sym\":\"GLOBEX\"}]}\n";
  EXPECT_EQ(requests[1].body, golden);
  for (const auto& request : requests) {
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("Accept"), "application/json");
  }

  // The local symbols are read before the server is contacted, so an update with nothing to send
  // can end without a connection. The 3 counts both lists: ACME and USD/JPYX as broker symbols,
  // GLOBEX as a global one.
  const std::vector<std::string> expected = {
      "Connecting to your QM database...|0",
      "Reading symbols from your QM database...|0",
      "Connecting to Security Master server...|0",
      "Requesting update for 3 symbols...|0",
      "Reading Security Master data...|0",
      "Parsing Security Master data...|0",
      "Updating your QM database with new data...|0",
      "Recalculating transaction amounts...|0",
  };
  EXPECT_EQ(g_progress, expected);
  // The service's record went over the local one in place.
  EXPECT_EQ(qmtest::ScalarOf("select concat_ws(',', sym_cusid, sym_qm_sym, sym_source, sm_record_id) "
                             "from sym_table where sym_name = 'ACME'"),
            "000000001,ACME,Security Master,5");
  // The trade still belongs to ACME, so the update did not drop or rename the symbol under it.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where sym_name = 'ACME'"), "1");
}

TEST_F(SecurityMasterUpdateTest, FailuresShowTheirMessageAndChangeNothing) {
  struct Case {
    const char* name;
    std::vector<qmtest::PeerReply> replies;  // the probe's, then the request's
    bool serverDown;
    const char* message;
    size_t requests;
  };
  const std::string malformed = "{\"GlobalSecurityRecords\": [{\"qm_symbol\": \"ACME\"}]}";
  // The security in this reply is well formed, so its master record is read although the parse
  // fails. The snapshot check then shows that such a half-read reply is not written to the
  // database.
  const std::string noBrokerSymbol =
      "{\"BrokerSecurityDetails\": [{\"id\": \"1\", \"security\": {\"qm_symbol\": \"ACME\"}}]}";
  const std::string noQmSymbol =
      "{\"BrokerSecurityDetails\": [{\"broker_symbol\": \"ACME\", \"security\": {\"cusip\": \"1\"}}]}";
  // A failed step names itself in the message, while a reply without records counts as "current".
  // UpdateSymbols returns false in both situations, so the message is what tells them apart.
  const Case cases[] = {
      {"server down", {}, true, "Error Connecting to Security Master server.", 0},
      {"probe answered 404", {Reply(404, "")}, false, "Error Connecting to Security Master server.", 1},
      {"request answered 400", {Reply(200, "{}"), Reply(400, "")}, false, "Error Requesting update for 3 symbols.",
       2},
      {"empty object", {Reply(200, "{}"), Reply(200, "{}")}, false,
       "Security Master found all symbols to be current.", 2},
      {"not JSON", {Reply(200, "{}"), Reply(200, "Internal trouble, try later")}, false,
       "Security Master found all symbols to be current.", 2},
      {"element without security", {Reply(200, "{}"), Reply(200, malformed)}, false,
       "Error Parsing Security Master data.", 2},
      {"element without broker_symbol", {Reply(200, "{}"), Reply(200, noBrokerSymbol)}, false,
       "Error Parsing Security Master data.", 2},
      {"security without qm_symbol", {Reply(200, "{}"), Reply(200, noQmSymbol)}, false,
       "Error Parsing Security Master data.", 2},
  };
  // Taken once before the loop: the cases share one database, and a change made by one of them
  // would also fail those after it.
  const std::string before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    qmtest::LoopbackPeer peer;
    for (const auto& reply : c.replies) peer.SetReply("POST", kPath, reply);
    ASSERT_TRUE(peer.Start(qmtest::MakeTempFolder(std::string("sm-fail"))));
    // The address is read while the peer still runs, so the case with the server down uses a port
    // where nothing listens any more.
    const std::string url = peer.Url(kPath);
    if (c.serverDown) peer.Stop();
    EXPECT_FALSE(QmServices::UpdateSymbols(url, nullptr));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
    // Fatal, because the next line reads the first message, and the comparison above lets the test
    // go on when there is none.
    ASSERT_FALSE(qmtest::Messages().Messages().empty());
    EXPECT_EQ(qmtest::Messages().Messages()[0].caption, "QMPro Symbol Update");
    EXPECT_EQ(peer.Requests().size(), c.requests);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(SecurityMasterUpdateTest, NothingToSendAndNoSymbols) {
  // Without trades ACME and USD/JPYX no longer need sending, and the next delete takes GLOBEX
  // away. IDLE and the placeholders remain, so the table is not empty and the first message
  // applies, not the second.
  ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
  ASSERT_TRUE(qmtest::Exec("delete from sym_table where sym_source = 'Security Master'"));
  // No peer is started. If the update tried to connect, the message would be the connection error
  // instead of the expected one.
  EXPECT_FALSE(QmServices::UpdateSymbols("http://127.0.0.1:9/unused", nullptr));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Symbols do not require updating."});

  qmtest::Messages().Clear();
  ASSERT_TRUE(qmtest::Exec("delete from sym_table"));
  EXPECT_FALSE(QmServices::UpdateSymbols("http://127.0.0.1:9/unused", nullptr));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"There are no symbols in your QM database."});
}

TEST_F(SecurityMasterUpdateTest, NumericMembersReadAsTheirText) {
  qmtest::LoopbackPeer peer;
  peer.SetReply("POST", kPath, Reply(200, "{}"));
  peer.SetReply("POST", kPath,
                Reply(200,
                      "{\"BrokerSecurityDetails\": [{\"broker_symbol\": \"ACME\", \"id\": 12, \"security\": "
                      "{\"qm_symbol\": \"ACME\", \"security_type\": \"Stock\", \"id\": 12, \"lot_size\": 1}}]}"));
  ASSERT_TRUE(peer.Start(m_folder));
  EXPECT_TRUE(QmServices::UpdateSymbols(peer.Url(kPath), nullptr));
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(qmtest::ScalarOf("select sm_record_id from sym_table where sym_name = 'ACME'"), "12");
}
