// An OFX statement whose sale is dated before an applied split while the
// lot the split made holds a sale the user designated against it: the import
// stores the sale, the split's lot stays whole under the designation, and
// the import's closing message names that lot, the designated sale, the
// imported sale that met it and what the user can do.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/accounts/HSession.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "platform/ProgressJob.h"
#include "platform/TimeZone.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "tests/import/OfxMenuImport.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

// One sale of 30 QQ at 35 on 03/01/2012.
std::string EarlierSaleStatement() {
  return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
         "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
         "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20121001120000"
         "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>"
         "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
         "<INVSTMTRS><DTASOF>20121001<CURDEF>USD<INVACCTFROM><BROKERID>example.com<ACCTID>X-151"
         "</INVACCTFROM><INVTRANLIST><DTSTART>20120101<DTEND>20121001"
         "<SELLSTOCK><INVSELL><INVTRAN><FITID>S-151<DTTRADE>20120301100000<DTSETTLE>20120305</INVTRAN>"
         "<SECID><UNIQUEID>999990151<UNIQUEIDTYPE>CUSIP</SECID><UNITS>-30<UNITPRICE>35.00<COMMISSION>0.00"
         "<TOTAL>1050.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVSELL><SELLTYPE>SELL</SELLSTOCK>"
         "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>"
         "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>999990151<UNIQUEIDTYPE>CUSIP</SECID>"
         "<SECNAME>QQ HOLDINGS<TICKER>QQ</SECINFO><STOCKTYPE>COMMON</STOCKINFO></SECLIST></SECLISTMSGSRSV1>"
         "</OFX>\n";
}

class ImportCorpMadeLotsTest : public ofxtest::OfxDatabaseTest {
 protected:
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    qmtest::ForgetProgramWide();
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Main");
    platform::SetStandardBiasOverride(0);
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('QQ', 'QQ', 0)"));
    HSymbolCache::Destroy();
    HSymbolCache::Instance(false)->LoadAll();
    TransRecord first = qmtest::TradeRecord("QQ", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
    m_first = qmtest::StoreTrade(first);
    ASSERT_TRUE(StartEngine("default"));
    CorpActionRow split = qmtest::SplitRow("QQ", "QQ", "06/01/2012", "2", "1");
    ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
    NotifyStoredChange({"QQ"});
    m_made = qmtest::ScalarOf("select open_trans_id from ca_trans_table where orig_trans_id = " + m_first);
    ASSERT_NE(m_made, "<none>");
    // A sale of 150 of the split's 200 @ 20, designated against that lot.
    TransRecord sale = qmtest::TradeRecord("QQ", TransActionSale, 150, 25, "2012-09-01 10:00:00");
    m_sale = qmtest::StoreTrade(sale);
    NotifyStoredChange({"QQ"});
    HTaxGroupPair* matched = SalePair();
    ASSERT_TRUE(matched && matched->m_Open && matched->m_Open->m_Id == m_made);
    HTaxGroupPair* designated = matched->Clone();
    designated->m_GroupType = GroupTypeManual;
    HGroupDAO groups;
    ASSERT_TRUE(groups.insert(designated));
    GetGroupManager()->AddFixedGroup(designated);
    NotifyStoredChange({"QQ"});
    m_path = qmtest::MakeTempFolder("corp-made-lots") + "/statement.ofx";
    std::ofstream(m_path, std::ios::binary) << EarlierSaleStatement();
    qmtest::Messages().Clear();
  }
  void TearDown() override {
    StopEngine();
    qmtest::ForgetProgramWide();
    platform::ClearStandardBiasOverride();
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    ofxtest::OfxDatabaseTest::TearDown();
  }

  HTaxGroupPair* SalePair() const {
    GetGroupManager()->RegroupIfDirty();
    auto range = GetGroupManager()->GetGroups()->SymbolRange("QQ");
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_Close && it->second->m_Close->m_Id == m_sale) return it->second;
    return nullptr;
  }
  // As the File menu imports: the page's Finish runs as a job.
  bool Import() {
    return ofxtest::ImportAsTheFileMenuDoes(m_path);
  }

  std::string m_first, m_made, m_sale, m_path;
};

TEST_F(ImportCorpMadeLotsTest, AnEarlierSaleLeavesTheDesignatedLotWholeAndTheSummarySaysWhy) {
  const std::string pairs = qmtest::ScalarOf(
      "select group_concat(concat(grp_type, ':', trans_id_open, '/', trans_id_close, '/', grp_qty) order by grp_id) "
      "from grp_table");
  qmtest::RecordingProgress progress;
  ASSERT_TRUE(Import());
  const std::string imported =
      qmtest::ScalarOf("select trans_id from trans_table where trans_action = 2 and trans_qty = 30000000");
  // The sale is left out: the split could not be applied again over it.
  EXPECT_EQ(imported, "<none>");

  // The lot the split made stays 200 under the designation of 150.
  EXPECT_EQ(qmtest::ScalarOf("select round(trans_qty / 1000000) from trans_table where trans_id = " + m_made), "200");
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(concat(grp_type, ':', trans_id_open, '/', trans_id_close, '/', "
                             "grp_qty) order by grp_id) from grp_table"),
            pairs);
  HTaxGroupPair* designated = SalePair();
  ASSERT_NE(designated, nullptr);
  EXPECT_EQ(designated->m_GroupType, GroupTypeManual);
  EXPECT_EQ(designated->m_Quantity, 150.0);

  const std::vector<std::string> shown = [] {
    std::vector<std::string> texts;
    for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
    return texts;
  }();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("1 entry of the statement was not imported"), std::string::npos) << shown[0];
  // The closing message names the entry left out and the action that
  // refused it, after what was stored.
  EXPECT_EQ(shown[1].rfind("0 trades imported into Main\n\n1 entry of the statement was not imported:\n  "
                           "Sell 30 QQ of 03/01/2012 at 35 (FITID S-151) - the corporate actions of QQ could not be "
                           "applied again with it: The split of QQ on 06/01/2012 "
                           "could not be applied again", 0),
            0u)
      << shown[1];
  // The file of entries not imported names it with the refusal.
  const std::string::size_type at = shown[0].find("in the file ");
  ASSERT_NE(at, std::string::npos) << shown[0];
  std::ifstream in(shown[0].substr(at + 12, shown[0].find('\n', at) - at - 12), std::ios::binary);
  const std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(listed.find("The split of QQ on 06/01/2012 could not be applied again"), std::string::npos) << listed;
  EXPECT_NE(listed.find("the lot of 200 QQ it generated (Trans. ID " + m_made + ")"), std::string::npos) << listed;
  EXPECT_NE(listed.find("the sale of 09/01/2012 (Trans. ID " + m_sale + ") designated against it"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find("Undo that designation or unlock that group"), std::string::npos) << listed;
}

}  // namespace
