/*
 * Feeds short OFX texts, whole and damaged, to the SGML and the XML reader and compares the trees
 * they build, written out as one-line strings. Most cases sit in tables whose rows run in a loop,
 * with the row's name traced so that a failure points to its text. Further tests look at what a
 * reader keeps beside the tree, namely header fields and the name sets of its pre-scan. The status
 * tests then parse small replies and check how error codes are collected, worded and read from the
 * sign-on path.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/HTag.h"
#include "import/ofx/HOfxError.h"
#include "import/ofx/HOfxResponse.h"
#include "import/ofx/HOfxSgmlReader.h"
#include "import/ofx/HOfxXmlReader.h"
#include "tests/import/OfxTestSupport.h"

namespace {

using ofxtest::DumpTree;
using ofxtest::ParseSgml;
using ofxtest::ParseXml;

struct ReaderCase {
  const char* name;
  std::string text;
  std::string sgmlTree;  // the tree of both readers ...
  std::string xmlTree;   // ... unless this is set
};

// Shows the notation of the expected trees: braces hold the children of an aggregate, = precedes
// the text of a leaf and commas part siblings. An element with neither text nor children appears
// as its bare name, as MEMO does in the row of the leaf never closed.
const std::string kStatusTree = "OFX{SIGNONMSGSRSV1{SONRS{STATUS{CODE=0,SEVERITY=INFO}}}}";

// Wraps a CODE leaf without end tag in the given number of AGG aggregates. Deep(2) gives
// <OFX><AGG><AGG><CODE>0</AGG></AGG></OFX>, so OFX itself adds one more open aggregate than the
// argument says. The table uses Deep(200) as too deep, so that number has to grow if kMaxDepth is
// ever raised past 200.
std::string Deep(int levels) {
  std::string text = "<OFX>";
  for (int i = 0; i < levels; ++i) text += "<AGG>";
  text += "<CODE>0";
  for (int i = 0; i < levels; ++i) text += "</AGG>";
  return text + "</OFX>";
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A new row is read by both readers without further code.
const std::vector<ReaderCase>& ReaderCases() {
  static const std::vector<ReaderCase> cases = {
      {"status leaves without end tags",
       "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS></SONRS></SIGNONMSGSRSV1></OFX>",
       kStatusTree, ""},
      {"status leaves with end tags",
       "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS></SONRS>"
       "</SIGNONMSGSRSV1></OFX>",
       kStatusTree, ""},
      {"code closed in one status and open in the next",
       "<OFX><A><STATUS><CODE>0</CODE><SEVERITY>INFO</STATUS></A><B><STATUS><CODE>1<SEVERITY>WARN</STATUS></B>"
       "</OFX>",
       "OFX{A{STATUS{CODE=0,SEVERITY=INFO}},B{STATUS{CODE=1,SEVERITY=WARN}}}", ""},
      {"a name closed in one security and open in the next",
       "<OFX><SECLIST><SECINFO><NAME>Alpha</NAME><TICKER>AA</SECINFO><SECINFO><NAME>Beta<TICKER>BB</SECINFO>"
       "</SECLIST></OFX>",
       "OFX{SECLIST{SECINFO{NAME=Alpha,TICKER=AA},SECINFO{NAME=Beta,TICKER=BB}}}", ""},
      {"empty elements written with /> are passed over",
       "<OFX><STATUS><CODE>0<MEMO/><SEVERITY>INFO<DESC /></STATUS></OFX>", "OFX{STATUS{CODE=0,SEVERITY=INFO}}", ""},
      {"what follows the end of OFX is ignored", "<OFX><A>1</OFX><B>2</B><OFX><C>3</OFX>", "OFX{A=1}", ""},
      {"texts are trimmed and entities stay", "<OFX><MEMO> \t A &amp; B &lt;C&gt;\r\n <CODE>0</OFX>",
       "OFX{MEMO=A &amp; B &lt;C&gt;,CODE=0}", ""},
      {"an end tag that closes nothing open is passed over",
       "<OFX><STATUS><CODE>0</SEVERITY></FOO><SEVERITY>ERROR</STATUS><NEXT>1</OFX>",
       "OFX{STATUS{CODE=0,SEVERITY=ERROR},NEXT=1}", ""},
      {"an end tag closes the unclosed aggregates inside",
       "<OFX><A><B><C>1</A><D>2<B></B></OFX>", "OFX{A{B{C=1}},D=2,B}", ""},
      {"an empty leaf never closed", "<OFX><INVTRAN><FITID>1<MEMO><DTTRADE>20200101</INVTRAN></OFX>",
       "OFX{INVTRAN{FITID=1,MEMO,DTTRADE=20200101}}", ""},
      {"a known leaf is never an aggregate in XML",
       "<OFX><STATUS><CODE><SEVERITY>ERROR</STATUS><X><CODE>1</CODE></X></OFX>",
       "OFX{STATUS{CODE{SEVERITY=ERROR}},X{CODE=1}}", "OFX{STATUS{CODE,SEVERITY=ERROR},X{CODE=1}}"},
      {"comments, declarations and instructions are passed over",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\"?>\n<!DOCTYPE x><OFX><!-- a > b --><A>1<!-- c -->"
       "</A></OFX>",
       "OFX{A=1}", ""},
      {"a Windows-1252 byte becomes UTF-8", "<OFX><NAME>A \x96 B</NAME><CITY>Z\xFCrich</OFX>",
       "OFX{NAME=A \xE2\x80\x93 B,CITY=Z\xC3\xBCrich}", ""},
      {"UTF-8 stays as it is", "<OFX><NAME>A \xE2\x80\x93 B</NAME></OFX>", "OFX{NAME=A \xE2\x80\x93 B}", ""},
      {"a statement cut short gives the tree read so far",
       "OFXHEADER:100\r\n\r\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</STATUS></SONRS></SIGNONMSGSRSV1>"
       "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<INVSTMTRS><DTASOF>2020",
       "OFX{SIGNONMSGSRSV1{SONRS{STATUS{CODE=0}}},INVSTMTMSGSRSV1{INVSTMTTRNRS{TRNUID=1,INVSTMTRS{DTASOF=2020}}}}",
       ""},
      {"a tag without > ends the reading", "<OFX><A><B>1</A></OFX", "OFX{A{B=1}}", ""},
      {"a text that ends inside an element", "<OFX><A><B>1</A><C>", "OFX{A{B=1}}", ""},
      {"a stray < is text", "<OFX><A>1 <<B>2</OFX>", "OFX{A=1,B=2}", ""},
      // No tree.
      {"an empty text", "", "<none>", ""},
      {"header lines only", "OFXHEADER:100\r\nDATA:OFXSGML\r\n", "<none>", ""},
      {"plain text", "this is totally not an ofx file", "<none>", ""},
      {"an HTML error page",
       "<HTML><HEAD><TITLE>Error</TITLE></HEAD><BODY><H1>503</H1>Service unavailable</BODY></HTML>", "<none>", ""},
      {"a leaf before any aggregate", "<CODE>0<OFX><A>1</A></OFX>", "<none>", ""},
      {"an aggregate other than OFX first", "<SONRS><STATUS><CODE>0</STATUS></SONRS>", "<none>", ""},
      {"nesting beyond the limit", Deep(200), "<none>", ""},
  };
  return cases;
}

// Uses EXPECT rather than ASSERT, so one failing row does not hide the results of the rows after
// it.
TEST(OfxReaderTest, BothReadersReadTheTableOfDocuments) {
  for (const ReaderCase& c : ReaderCases()) {
    SCOPED_TRACE(c.name);
    // The temporary tree lives until the whole check has been evaluated, which is why a raw
    // pointer to it may be passed on here.
    EXPECT_EQ(DumpTree(ParseSgml(c.text).get()), c.sgmlTree);
    EXPECT_EQ(DumpTree(ParseXml(c.text).get()), c.xmlTree.empty() ? c.sgmlTree : c.xmlTree);
  }
}

TEST(OfxReaderTest, NestingUpToTheLimitReads) {
  // OFX takes up one level of the limit, so kMaxDepth - 1 nested AGG elements make exactly
  // kMaxDepth open aggregates, the deepest text that must still give a tree.
  const int levels = static_cast<int>(HOfxSgmlReader::kMaxDepth) - 1;
  std::unique_ptr<HTag> tree = ParseSgml(Deep(levels));
  ASSERT_NE(tree, nullptr);
  HTag* node = tree.get();
  // Steps down one AGG per round. If a level is missing, node becomes null and stays null, so the
  // check after the loop fails instead of the loop crashing.
  for (int i = 0; i < levels; ++i) node = node ? node->GetFirstChild("AGG") : nullptr;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetChildText("CODE"), "0");
}

// Each text carries the same three fields with other line ends, among them a lone CR and a doubled
// CR before LF. Blanks around a value must go too: "VERSION: 102 " is read as 102.
TEST(OfxReaderTest, HeaderFieldsAreReadWhateverTheLineEnds) {
  struct HeaderCase {
    const char* name;
    std::string text;
  };
  const std::vector<HeaderCase> cases = {
      {"CR LF", "OFXHEADER:100\r\nVERSION: 102 \r\nCHARSET:1252\r\n\r\n<OFX><A>1</OFX>"},
      {"LF", "OFXHEADER:100\nVERSION:102\nCHARSET:1252\n\n<OFX><A>1</OFX>"},
      {"CR", "OFXHEADER:100\rVERSION:102\rCHARSET: 1252\r\r<OFX><A>1</OFX>"},
      {"CR CR LF", "OFXHEADER:100\r\r\nVERSION:102\r\r\nCHARSET:1252\r\r\n<OFX><A>1</OFX>"},
      {"byte-order mark", "\xEF\xBB\xBFOFXHEADER:100\r\nVERSION:102\r\nCHARSET:1252\r\n<OFX><A>1</OFX>"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader is a named object because the header is asked of it after the parse; the tree
    // alone does not carry those fields.
    HOfxSgmlReader reader;
    std::unique_ptr<HTag> tree = ofxtest::ParseWith(reader, c.text);
    EXPECT_EQ(DumpTree(tree.get()), "OFX{A=1}");
    // Asks count() first because at() throws on a missing key. A missing field thus compares as an
    // empty text and fails as an ordinary check.
    EXPECT_EQ(reader.GetHeader().count("OFXHEADER") ? reader.GetHeader().at("OFXHEADER") : "", "100");
    EXPECT_EQ(reader.GetHeader().count("VERSION") ? reader.GetHeader().at("VERSION") : "", "102");
    EXPECT_EQ(reader.GetHeader().count("CHARSET") ? reader.GetHeader().at("CHARSET") : "", "1252");
  }

  // The 2.x header is the OFX processing instruction after the declaration.
  HOfxXmlReader xml;
  // VERSION stands in single quotes and the other two fields in double quotes, and both forms must
  // be read. The version="1.0" of the XML declaration must not end up as the header's VERSION,
  // which is 211.
  std::unique_ptr<HTag> tree = ofxtest::ParseWith(
      xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?OFX OFXHEADER=\"200\" VERSION='211' SECURITY=\"NONE\"?>"
           "\r\n<OFX><A>1</A></OFX>");
  EXPECT_EQ(DumpTree(tree.get()), "OFX{A=1}");
  // Ends the test here if the field is missing, before at() could throw.
  ASSERT_EQ(xml.GetHeader().count("VERSION"), 1u);
  EXPECT_EQ(xml.GetHeader().at("VERSION"), "211");
  EXPECT_EQ(xml.GetHeader().at("OFXHEADER"), "200");
  EXPECT_EQ(xml.GetHeader().at("SECURITY"), "NONE");
}

// Of these ids only "9" gets the XML reader. An empty id, one that is no number and a longer
// number all fall back to the SGML reader.
TEST(OfxReaderTest, CreateOfxReaderPicksTheReaderByBroker) {
  struct PickCase {
    std::string brokerId;
    bool xml;
  };
  for (const PickCase& c : std::vector<PickCase>{{"9", true}, {"", false}, {"abc", false}, {"1010", false}}) {
    SCOPED_TRACE(c.brokerId);
    std::unique_ptr<HOfxSgmlReader> reader(CreateOfxReader(c.brokerId));
    ASSERT_NE(reader, nullptr);
    // The pointer has the SGML reader's type in either case, so only the cast tells the two apart:
    // it gives null unless the object is an XML reader.
    EXPECT_EQ(dynamic_cast<HOfxXmlReader*>(reader.get()) != nullptr, c.xml);
    EXPECT_EQ(reader->GetFirstCounter(), 0);
    EXPECT_EQ(reader->GetSecondCounter(), 0);
  }
}

TEST(OfxReaderTest, KnownLeavesAreMatchedWithoutCase) {
  for (const char* name : {"CODE", "severity", "DtServer", "LANGUAGE", "org", "FID"}) EXPECT_TRUE(IsKnownOfxLeaf(name));
  // CODES shows that the whole name has to match, not just its beginning, and the empty name is no
  // leaf either.
  for (const char* name : {"STATUS", "MESSAGE", "CODES", ""}) EXPECT_FALSE(IsKnownOfxLeaf(name));
}

// Both readers scan the same text, in which CODE has an end tag and SEVERITY has none. The SGML
// reader goes by the end tags: CODE joins OFX and STATUS, and only SEVERITY counts as a leaf.
TEST(OfxReaderTest, PreScanClassifiesTheNamesOfTheDocument) {
  HOfxSgmlReader sgml;
  sgml.PreScan("<OFX><STATUS><CODE>0</CODE><SEVERITY>INFO</STATUS></OFX>");
  EXPECT_EQ(sgml.GetEndTagNames(), (std::set<std::string>{"CODE", "OFX", "STATUS"}));
  EXPECT_EQ(sgml.GetLeafNames(), (std::set<std::string>{"SEVERITY"}));
  EXPECT_EQ(sgml.GetTextNames(), (std::set<std::string>{"CODE", "SEVERITY"}));
  HOfxXmlReader xml;
  xml.PreScan("<OFX><STATUS><CODE>0</CODE><SEVERITY>INFO</STATUS></OFX>");
  // Here CODE moves to the leaves in spite of its end tag, as it is one of the known leaf names.
  // This is what keeps a CODE left open from swallowing the SEVERITY after it in XML.
  EXPECT_EQ(xml.GetEndTagNames(), (std::set<std::string>{"OFX", "STATUS"}));
  EXPECT_EQ(xml.GetLeafNames(), (std::set<std::string>{"CODE", "SEVERITY"}));
}

// ---------------------------------------------------------------------------
// Status

struct StatusCase {
  const char* name;
  std::string statuses;  // STATUS aggregates under one holder each
  // Holds one result per STATUS, whereas codes and messages hold one entry per recorded error and
  // run in parallel. Two statuses with code 15500 give two results but a single code.
  std::vector<bool> results;
  std::vector<int> codes;
  std::vector<std::string> messages;
};

// A status that repeats a code still returns false, yet adds no second entry. Blanks around code
// and severity do not matter, and a code without a message of its own is recorded as -1.
TEST(OfxStatusTest, CheckStatusRecordsEachErrorCodeOnce) {
  const std::vector<StatusCase> cases = {
      {"information", "<STATUS><CODE>0<SEVERITY>INFO</STATUS>", {true}, {}, {}},
      {"warning", "<STATUS><CODE>2000<SEVERITY>WARN</STATUS>", {true}, {}, {}},
      {"lower-case error", "<STATUS><CODE>2000<SEVERITY>error</STATUS>", {true}, {}, {}},
      {"two statuses with one code",
       "<STATUS><CODE>15500<SEVERITY>ERROR</STATUS><STATUS><CODE> 15500 <SEVERITY> ERROR </STATUS>",
       {false, false},
       {15500},
       {"Invalid Username or Password"}},
      {"two codes",
       "<STATUS><CODE>2003<SEVERITY>ERROR</STATUS><STATUS><CODE>12250<SEVERITY>ERROR</STATUS>",
       {false, false},
       {2003, 12250},
       {"Account Not Found", "Transaction Downloads Not Supported"}},
      {"unknown code", "<STATUS><CODE>99999<SEVERITY>ERROR</STATUS>", {false}, {-1}, {"Unknown Ofx Error"}},
      {"no status", "<OTHER>1", {true}, {}, {}},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each STATUS stands under an aggregate of its own.
    std::string text = "<OFX>";
    std::string rest = c.statuses;
    size_t holders = 0;
    while (!rest.empty()) {
      // Cuts the row's text after each end tag; the 9 is the length of </STATUS>. Text without
      // that tag, as in the row "no status", goes into one holder whole, which also ends the loop.
      size_t end = rest.find("</STATUS>");
      std::string one = end == std::string::npos ? rest : rest.substr(0, end + 9);
      rest = end == std::string::npos ? "" : rest.substr(end + 9);
      text += "<HOLDER>" + one + "</HOLDER>";
      ++holders;
    }
    text += "</OFX>";
    std::unique_ptr<HTag> tree = ParseSgml(text);
    ASSERT_NE(tree, nullptr);
    // One response takes all statuses of a row, since repeated codes can only be noticed among
    // errors it has already recorded.
    HOfxResponse response;
    std::vector<bool> results;
    for (HTag* holder : tree->GetChildren("HOLDER")) results.push_back(response.CheckStatus(holder));
    EXPECT_EQ(results, c.results);
    // Must stop the test on a wrong size, because the loop below indexes the recorded errors by
    // the expected count.
    ASSERT_EQ(response.GetErrors().size(), c.codes.size());
    EXPECT_EQ(response.HasErrors(), !c.codes.empty());
    for (size_t i = 0; i < c.codes.size(); ++i) {
      EXPECT_EQ(response.GetErrors()[i].code, c.codes[i]);
      EXPECT_EQ(response.GetErrors()[i].message, c.messages[i]);
      // Only the unknown error, code -1, carries a detail text.
      EXPECT_EQ(response.GetErrors()[i].detail, c.codes[i] == -1 ? "default msg" : "");
    }
    response.ClearErrors();
    EXPECT_FALSE(response.HasErrors());
  }
  HOfxResponse response;
  // A null holder counts like one without a STATUS: no error, result true.
  EXPECT_TRUE(response.CheckStatus(nullptr));
}

TEST(OfxStatusTest, EveryListedCodeHasItsMessage) {
  const std::vector<std::pair<int, std::string>> table = {
      {2000, "General OFX Error"},
      {2002, "General Account Error"},
      {2003, "Account Not Found"},
      {2004, "Account Has Been Closed"},
      {2005, "Account Not Authorized"},
      {2019, "Duplicate Request"},
      {2020, "Invalid Date Sent To Server"},
      {2027, "Invalid Date Range Sent To Server"},
      {12250, "Transaction Downloads Not Supported"},
      {12251, "Position Downloads Not Supported"},
      {12252, "Positions not available for date"},
      {12253, "Open Order Downloads Not Supported"},
      {12254, "Balance Downloads Not Supported"},
      {12500, "One or more securities not found"},
      {15000, "Must change PIN"},
      {15500, "Invalid Username or Password"},
      {15503, "Could not change PIN"},
  };
  // The constructor takes the code as text, as it stands in a reply, so each number is turned into
  // a string first.
  for (const auto& [code, message] : table) {
    HOfxError error(std::to_string(code));
    EXPECT_EQ(error.code, code);
    EXPECT_EQ(error.message, message);
    EXPECT_EQ(error.detail, "");
  }
  // Texts that are no number and numbers outside the table end alike in code -1. Even "0" does,
  // and 2001 shows that a gap between listed codes is not filled by its neighbours.
  for (const char* text : {"0", "", "abc", "2001"}) {
    HOfxError error(text);
    EXPECT_EQ(error.code, -1) << text;
    EXPECT_EQ(error.message, "Unknown Ofx Error");
  }
}

TEST(OfxStatusTest, SignOnStatusCodeIsReadFromItsPath) {
  // The marker text reveals whether the call wrote to its output argument. On success it is
  // replaced by the trimmed code, " 15500 " becoming "15500".
  std::string code = "unchanged";
  std::unique_ptr<HTag> ok = ofxtest::ParseSgml(
      "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE> 15500 <SEVERITY>ERROR</STATUS></SONRS></SIGNONMSGSRSV1></OFX>");
  ASSERT_TRUE(GetSignOnStatusCode(ok.get(), code));
  EXPECT_EQ(code, "15500");
  // This sign-on reply has a SONRS but no STATUS in it, so the path breaks off halfway. The call
  // must then return false and leave the caller's string alone.
  std::unique_ptr<HTag> missing = ofxtest::ParseSgml("<OFX><SIGNONMSGSRSV1><SONRS><DTSERVER>1</SONRS></OFX>");
  code = "unchanged";
  EXPECT_FALSE(GetSignOnStatusCode(missing.get(), code));
  EXPECT_EQ(code, "unchanged");
  EXPECT_FALSE(GetSignOnStatusCode(nullptr, code));
}

}  // namespace
