// Request building of the Sync Download: header and body per broker and
// version, escaping, password changes and the masked log copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/HDateTime.h"
#include "import/sync/OfxSyncRequest.h"
#include "platform/TimeZone.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/import/SyncTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::MakePacked;

std::string GoldenPath(const std::string& name) { return ofxtest::FixturePath("ofx_requests/" + name + ".txt"); }

// The clock is pinned to 2008-03-04 15:16:17 UTC and the time zone to a bias of 300 minutes, five
// hours behind UTC, so the dates in a request can be compared as fixed text. Both settings outlive
// the test object, which is why TearDown takes them back.
class OfxRequestTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    platform::SetStandardBiasOverride(300);
    HDateTime::PinNowUtc(MakePacked(2008, 3, 4, 15, 16, 17));
  }
  void TearDown() override {
    HDateTime::PinNowUtc(0);
    platform::ClearStandardBiasOverride();
  }

  // A manual account of the broker with the window 2007-01-01 00:00:00 to
  // 2007-06-30 23:59:59 (local).
  HRow Row(int acctId, int brokId, int ofxVer) {
    // The values go into the row the builder reads, while the broker and the account are also
    // stored in the database. The checks are EXPECT and not ASSERT because an ASSERT cannot stand
    // in a function that returns a value.
    HRow row(AcctColCount);
    row[AcctColId] = std::to_string(acctId);
    row[AcctColName] = "Acct" + std::to_string(acctId);
    row[AcctColNum] = "123456789";
    row[AcctColUsername] = "trader";
    row[AcctColPass] = "s3cret";
    row[AcctColBrokId] = std::to_string(brokId);
    row[AcctColBrokOfxUrl] = "https://127.0.0.1/ofx";
    row[AcctColSyncDtStrt] = std::to_string(MakePacked(2007, 1, 1));
    row[AcctColSyncDtEnd] = std::to_string(MakePacked(2007, 6, 30, 23, 59, 59));
    row[AcctColSyncMthd] = "1";
    row[AcctColBrokOrg] = "ORG";
    row[AcctColBrokFid] = "FID";
    row[AcctColBrokBid] = "broker.example";
    row[AcctColBrokAppId] = "QWIN";
    row[AcctColBrokAppVer] = "2500";
    row[AcctColBrokOfxVer] = std::to_string(ofxVer);
    EXPECT_TRUE(synctest::UpsertBroker(brokId, row[AcctColBrokOfxUrl], ofxVer));
    EXPECT_TRUE(qmtest::InsertAccount(acctId, row[AcctColName], brokId));
    return row;
  }

  // The reference time is set before the build, from the pinned clock, so DTCLIENT and the end of
  // an automatic window are known in advance. A failed build is recorded as a test failure, yet
  // the text is still returned.
  std::string Build(OfxSyncRequest& request, const HRow& row) {
    request.SetReferenceTime(HDateTime::NowUtc());
    std::string text;
    EXPECT_TRUE(request.BuildRequest(text, row, false));
    return text;
  }
};

// The golden name serves three times: as the trace label, as the name of the expected file and as
// the name under which a differing text is written.
struct GoldenCase {
  const char* golden;
  int brokId;
  int ofxVer;
  const char* org;
  const char* fid;
  const char* appId;
  const char* appVer;
  const char* password;
  const char* newPassword;  // null: no password change
};

TEST_F(OfxRequestTest, RequestTextsEqualTheGoldenFiles) {
  const GoldenCase cases[] = {
      {"v1_with_fi", 8, 1, "ORG", "FID", "QWIN", "2500", "s3cret", nullptr},
      {"v1_without_fi", 8, 1, "ORG", "", "QWIN", "2500", "s3cret", nullptr},
      {"v2", 9, 2, "ORG", "FID", "QWIN", "2500", "s3cret", nullptr},
      {"broker2", 2, 1, "ORG", "FID", "QWIN", "2500", "s3cret", nullptr},
      {"broker17", 17, 1, "ORG", "FID", "QWIN", "2500", "s3cret", nullptr},
      {"empty_app", 13, 0, "ORG", "FID", "", "", "s3cret", nullptr},
      {"password_entities", 8, 2, "ORG", "FID", "QWIN", "2500", "a&<b>", nullptr},
      {"password_change", 8, 1, "ORG", "FID", "QWIN", "2500", "s3cret", "n3w&<pass"},
  };
  // QM_GOLDEN_OUT names a folder that receives the texts that differ.
  const char* outEnv = std::getenv("QM_GOLDEN_OUT");
  const std::string out = outEnv ? std::string(outEnv) : qmtest::MakeTempFolder("ofx_request_golden");
  int acctId = 10;
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.golden);
    HRow row = Row(++acctId, c.brokId, c.ofxVer);
    row[AcctColBrokOrg] = c.org;
    row[AcctColBrokFid] = c.fid;
    row[AcctColBrokAppId] = c.appId;
    row[AcctColBrokAppVer] = c.appVer;
    row[AcctColPass] = c.password;
    std::unique_ptr<OfxSyncRequest> request = c.newPassword
                                                  ? std::make_unique<OfxSyncRequest>(nullptr, 0, c.newPassword)
                                                  : std::make_unique<OfxSyncRequest>(nullptr, 0);
    std::vector<std::string> guids;
    // GUIDs differ from run to run, so they are taken out before the comparison and kept aside to
    // be checked for repeats.
    const std::string text = synctest::WithoutGuids(Build(*request, row), &guids);
    const std::string expected = ofxtest::ReadBytes(GoldenPath(c.golden));
    // Binary mode keeps the line ends as they were built; the comparison is byte for byte, so a
    // translated line end would count as a difference.
    if (text != expected) std::ofstream(out + "/" + c.golden + ".txt", std::ios::binary) << text;
    EXPECT_EQ(text, expected) << "actual text in " << out;
    // Every GUID of a request is drawn afresh.
    EXPECT_EQ(std::set<std::string>(guids.begin(), guids.end()).size(), guids.size());
    // The log copy never holds a credential.
    const std::string& log = request->LogText();
    EXPECT_EQ(log.rfind("*** Ofx Query ***\n", 0), 0u);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find("trader"), std::string::npos);
    EXPECT_EQ(log.find("123456789"), std::string::npos);
    EXPECT_NE(log.find("*****6789"), std::string::npos);
    if (c.newPassword) {
      EXPECT_EQ(log.find("n3w"), std::string::npos);
      EXPECT_EQ(synctest::ElementValues(log, "NEWUSERPASS"), std::vector<std::string>{"*******"});
    }
    // Seven stars stand for the six characters of s3cret as well as for the five of the password
    // with entities, so the mask does not give away the length.
    EXPECT_EQ(synctest::ElementValue(log, "USERPASS"), "*******");
  }
}

TEST_F(OfxRequestTest, Broker17PrefixesTheUserIdOnce) {
  for (const char* user : {"trader", "07-trader"}) {
    HRow row = Row(user[0] == 't' ? 31 : 32, 17, 1);
    row[AcctColUsername] = user;
    OfxSyncRequest request(nullptr, 0);
    const std::string text = Build(request, row);
    EXPECT_EQ(synctest::ElementValue(text, "USERID"), "07-trader") << user;
    EXPECT_EQ(synctest::ElementValue(request.LogText(), "USERID"), "*******");
  }
}

// A time of 0 in a case is written to the account as empty text. Method 1 takes the window from
// the account's start and end, method 0 works it out from the last statement end or the last sync.
TEST_F(OfxRequestTest, WindowsFollowTheMethod) {
  struct Case {
    const char* name;
    const char* method;
    PackedTime start, end, lastSync, lastDtEnd;
    const char* dtStart;
    const char* dtEnd;
  };
  // The missing start is counted from the pinned year and not from the end of the window: 2008
  // less five is 2003, while 2007 would give 2002. The shift is five hours in June as in January,
  // as no daylight saving time is applied.
  const Case cases[] = {
      // Local start of day and 23:59:59, five hours behind UTC.
      {"manual", "1", MakePacked(2007, 1, 1), MakePacked(2007, 6, 30, 23, 59, 59), 0, 0, "20070101050000",
       "20070701045959"},
      // A start after the end is moved to the end.
      {"manual reversed", "1", MakePacked(2007, 7, 1), MakePacked(2007, 6, 30), 0, 0, "20070630050000",
       "20070630050000"},
      // Automatic: from the last statement end, else the last sync, else 1995, to now.
      {"automatic dtend", "0", 0, 0, MakePacked(2008, 1, 5), MakePacked(2008, 1, 2), "20080102050000",
       "20080304151617"},
      {"automatic last sync", "0", 0, 0, MakePacked(2008, 1, 5), 0, "20080105050000", "20080304151617"},
      {"automatic never", "0", 0, 0, 0, 0, "19950101050000", "20080304151617"},
      // A manual window without a start begins on January 1, five years back.
      {"manual no start", "1", 0, MakePacked(2007, 6, 30), 0, 0, "20030101050000", "20070630050000"},
  };
  int acctId = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HRow row = Row(++acctId, 8, 1);
    row[AcctColSyncMthd] = c.method;
    row[AcctColSyncDtStrt] = c.start ? std::to_string(c.start) : "";
    row[AcctColSyncDtEnd] = c.end ? std::to_string(c.end) : "";
    row[AcctColLastSync] = c.lastSync ? std::to_string(c.lastSync) : "";
    row[AcctColLastDtEnd] = c.lastDtEnd ? std::to_string(c.lastDtEnd) : "";
    OfxSyncRequest request(nullptr, 0);
    const std::string text = Build(request, row);
    EXPECT_EQ(synctest::ElementValue(text, "DTSTART"), c.dtStart);
    EXPECT_EQ(synctest::ElementValue(text, "DTEND"), c.dtEnd);
    // The pinned time is already UTC, so DTCLIENT shows it without the five hours.
    EXPECT_EQ(synctest::ElementValue(text, "DTCLIENT"), "20080304151617");
  }
}

TEST(OfxGuid, GuidsAreRandomUpperCaseUuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string guid = CreateGuidString();
    // Text that is one whole GUID shrinks to the word GUID, so this checks the form; as an ASSERT
    // it also stops the test before a short string is indexed below.
    ASSERT_EQ(synctest::WithoutGuids(guid), "GUID") << guid;
    // In the 8-4-4-4-12 form index 14 opens the third group, where a random UUID carries its
    // version, 4.
    EXPECT_EQ(guid[14], '4');
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 2000u);
}

TEST(OfxServerErrors, TextsOfTheStatusCodes) {
  EXPECT_EQ(ServerErrorText(400), "Invalid OFX query");
  EXPECT_EQ(ServerErrorText(500), "Server is not running");
  // Codes without a text of their own, redirects such as 302 included, get the general message
  // with the number added.
  EXPECT_EQ(ServerErrorText(404), "Unknown server error: 404");
  EXPECT_EQ(ServerErrorText(302), "Unknown server error: 302");
}

}  // namespace
