#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/tax/ExporterFixture.h"
#include "tests/model/tax/PairTestSupport.h"
#include "tests/support/TestHelpers.h"

using qmtest::MakeItem;
using qmtest::MakePacked;

namespace {

struct GoldenCase {
  int id;
  const char* file;
};

// Every format id over the fixture at 4 decimals, byte for byte.
const std::vector<GoldenCase> kGoldenCases = {
    {27, "export_27.txf"}, {28, "export_28.txf"}, {29, "export_29.txf"}, {30, "export_30.csv"},
    {31, "export_31.tw"},  {32, "export_32.txt"}, {33, "export_33.txf"}, {34, "export_34.txf"},
    {36, "export_36.txf"}, {37, "export_37.txf"}, {38, "export_38.txf"}, {39, "export_39.txf"},
    {42, "export_42.csv"}, {43, "export_43.csv"},
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every line of the text ends in CR LF and nothing else ends a line.
bool EndsEveryLineWithCrLf(const std::string& text) {
  if (!text.empty() && text.back() != '\n') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
  }
  return true;
}

class Exporter : public qmtest::ExporterTest {
 protected:
  // The file the id writes from the request; "<failed>" when Export fails.
  std::string Write(int id, HExportRequest request) {
    HExporter exporter;
    if (exporter.Export(id, &request) != 0) return "<failed>";
    return ReadFile(request.m_FilePath);
  }

  // A pair of CALLX (2 contracts closed 08/20/2004 in account 1) of the type,
  // closed by the action, added to the current grouping.
  void AddOptionPair(double quantity, int groupType, int closeAction) {
    auto* pair = new HTaxGroupPair("CALLX");
    pair->m_Quantity = quantity;
    pair->m_GroupType = groupType;
    pair->SetClose(MakeItem("9001", closeAction, quantity, 1.0, MakePacked(2004, 8, 20, 12), "CALLX"));
    pair->SetOpen(MakeItem("9000", TransActionBuyCall, quantity, 1.5, MakePacked(2004, 7, 1, 12), "CALLX"));
    m_manager->GetGroups()->Add(pair);
  }
};

TEST_F(Exporter, EveryFormatMatchesItsGoldenFile) {
  BuildFixture();
  for (const GoldenCase& c : kGoldenCases) {
    const std::string written = Write(c.id, Request(c.file));
    const std::string expected = ReadFile(std::string(QM_TAX_GOLDEN) + "/" + c.file);
    ASSERT_NE(expected, "<missing>") << c.file;
    EXPECT_EQ(written, expected) << "id " << c.id;
    EXPECT_TRUE(EndsEveryLineWithCrLf(written)) << "id " << c.id;
    // The future reports on Form 6781: in no file.
    EXPECT_FALSE(Contains(written, "ESF")) << "id " << c.id;
    // The trader account's stock only on Form 4797.
    const bool form4797 = c.id == 29 || c.id == 33 || c.id == 43;
    EXPECT_EQ(Contains(written, "MTM"), form4797) << "id " << c.id;
    EXPECT_EQ(Contains(written, "AAA"), !form4797) << "id " << c.id;
  }
}

// The points the golden files show, spelled out.
TEST_F(Exporter, TheGoldenFilesShowTheWashedLot) {
  BuildFixture();
  // Version 042: the washed lot is one record of format 5.
  EXPECT_TRUE(Contains(Write(28, Request("28.txf")),
                       "TD\r\nN321\r\nC1\r\nL1\r\nP100 CCC sh.\r\nD03/01/2004\r\nD06/01/2004\r\n"
                       "$5000.00\r\n$4000.00\r\n$1000.00\r\n^\r\n"));
  EXPECT_EQ(Write(28, Request("28b.txf")).substr(0, 6), "V042\r\n");
  // Version 36: a separate adjustment record, as proceeds (27) or as cost (37).
  EXPECT_TRUE(Contains(Write(27, Request("27.txf")), "PWash Adj.\r\nD03/01/2004\r\nD06/01/2004\r\n$0.00\r\n$1000\r\n^"));
  EXPECT_TRUE(
      Contains(Write(37, Request("37.txf")), "PWash Adj.\r\nD03/01/2004\r\nD06/01/2004\r\n$-1000.00\r\n$0.00\r\n^"));
  // Form 4797 keeps version 39.
  EXPECT_EQ(Write(29, Request("29.txf")).substr(0, 5), "V39\r\n");
  // TaxWise: the washed lot in slot 3, its adjustment in slot 4.
  const std::string taxWise = Write(31, Request("31.tw"));
  EXPECT_TRUE(Contains(taxWise, "227 1 31 0 0 100 CCC sh.\r\n"));
  EXPECT_TRUE(Contains(taxWise, "227 1 41 0 0 Wash Adj.\r\n227 1 42 0 0 03/01/2004\r\n"));
  EXPECT_TRUE(Contains(taxWise, "227 1 44 0 0 0\r\n227 1 45 0 0 -1000\r\n"));
  // UltraTax: the adjustment line names the lot.
  EXPECT_TRUE(Contains(Write(42, Request("42.csv")), "\r\n100 CCC sh. Wash Adj.,03/01/2004,06/01/2004,,-1000.0000, \r\n"));
}

// A replacement lot sold within a year of its own purchase but more than a
// year after the date its washed shares were first held: every tax file
// gives it the tacked date, and its term code agrees with that date.
TEST_F(Exporter, AReplacementLotIsReportedFromItsTackedDate) {
  AddSymbol("LNG", SecurityTypeStock);
  // Held 388 days at a loss of 1,000; bought again 8 days later, so the new
  // lot is held from 01/18/2003.
  for (const auto& [action, price, day] : {std::tuple{TransActionBuy, 50.0, "2003-01-10"},
                                           std::tuple{TransActionSale, 40.0, "2004-02-02"},
                                           std::tuple{TransActionBuy, 41.0, "2004-02-10"},
                                           std::tuple{TransActionSale, 45.0, "2004-08-01"}})
    ASSERT_FALSE(Trade("LNG", action, 100, price, std::string(day) + " 12:00:00").empty());
  BuildFixture();

  EXPECT_TRUE(Contains(Write(28, Request("28.txf")),
                       "TD\r\nN323\r\nC1\r\nL1\r\nP100 LNG sh.\r\nD01/18/2003\r\nD08/01/2004\r\n$5100.00\r\n"
                       "$4500.00\r\n^\r\n"));
  EXPECT_TRUE(Contains(Write(27, Request("27.txf")), "TD\r\nN323\r\nC1\r\nL1\r\nP100 LNG sh.\r\nD01/18/2003\r\n"));
  const std::string taxWise = Write(31, Request("31.tw"));
  EXPECT_TRUE(Contains(taxWise, " 01/18/2003\r\n"));
  EXPECT_FALSE(Contains(taxWise, " 02/10/2004\r\n"));
  HExportRequest shown = Request("42.csv");
  shown.m_ShowDateAcquired = true;
  EXPECT_TRUE(Contains(Write(42, shown), "\r\n100 LNG sh.,01/18/2003,08/01/2004,4500.0000,5100.0000, \r\n"));
  EXPECT_TRUE(Contains(Write(32, Request("32.txt")), "100 LNG sh.    0118200308012004"));
}

// A loss whose proceeds end in half a cent: 12.5 bought at 20.00 and sold at
// 10.01 bring 125.125, shown as 125.13 against a cost of 250.00, a loss of
// 124.87; the 20 bought back within the window take the whole loss. The
// disallowed amount is the loss as shown, never the cent more the exact
// loss rounds to: 124.87 in the grouping, in the replacement's basis
// (210.00 + 124.87 = 334.87), on every report line and in the TXF file.
TEST_F(Exporter, AWashedLossEndingInHalfACentIsTheLossShownEverywhere) {
  AddSymbol("HALF", SecurityTypeStock);
  for (const auto& [action, quantity, price, day] :
       {std::tuple{TransActionBuy, 12.5, 20.0, "2012-01-10"}, std::tuple{TransActionSale, 12.5, 10.01, "2012-03-01"},
        std::tuple{TransActionBuy, 20.0, 10.5, "2012-03-10"}, std::tuple{TransActionSale, 20.0, 12.0, "2013-01-15"}})
    ASSERT_FALSE(Trade("HALF", action, quantity, price, std::string(day) + " 12:00:00").empty());
  BuildFixture();

  const HTaxGroupPair* loss = nullptr;
  const HTaxGroupPair* replacement = nullptr;
  for (const auto& entry : *m_manager->GetGroups()) {
    const HTaxGroupPair* pair = entry.second;
    if (pair->m_Equity != "HALF" || !pair->m_Close) continue;
    (HDateTime(pair->m_Close->m_TradeDate).GetYear() == 2012 ? loss : replacement) = pair;
  }
  ASSERT_NE(loss, nullptr);
  ASSERT_NE(replacement, nullptr);
  ASSERT_EQ(loss->m_WashSubGroups.size(), 1u);
  EXPECT_EQ(FormatNumber(loss->m_WashSubGroups[0].m_fWashDollars, false, 6, false), "124.870000");
  EXPECT_EQ(FormatNumber(loss->m_WashAdj.Total(), false, 6, false), "124.870000");
  ASSERT_EQ(replacement->m_BasisSubGroups.size(), 1u);
  EXPECT_EQ(FormatNumber(replacement->m_BasisSubGroups[0].m_fBasisAdjShares, false, 6, false), "12.500000");
  EXPECT_EQ(FormatNumber(replacement->m_BasisSubGroups[0].m_fBasisAdjDollars, false, 6, false), "124.870000");

  // The report's lines of both lots: the loss nets to zero, the replacement
  // costs 334.87 in one line or 256.12 and 78.75 in its washed part and the
  // rest.
  const auto lines = [](const HTaxGroupPair& pair, bool byWashEvent) {
    HTable rows;
    HReportTotals totals(&rows);
    totals.m_bKeepFormatting = false;
    totals.m_nDecimals = 2;
    if (byWashEvent)
      HGainLossLines::BuildByWashEvent(totals, pair);
    else
      HGainLossLines::BuildDetail(totals, pair);
    std::vector<std::string> out;
    for (const HRow& row : rows) out.push_back(row[1] + " " + row[5] + " " + row[6] + " " + row[7]);
    return out;
  };
  EXPECT_EQ(lines(*loss, false),
            (std::vector<std::string>{"12.5 HALF sh. 125.13 250.00 -124.87", "Wash Adj.  -124.87 124.87"}));
  EXPECT_EQ(lines(*replacement, false), (std::vector<std::string>{"20 HALF sh. 240.00 334.87 -94.87"}));
  EXPECT_EQ(lines(*replacement, true), (std::vector<std::string>{"12.5 HALF sh. 150.00 256.12 -106.12",
                                                                 "7.5 HALF sh. 90.00 78.75 11.25"}));

  // The TXF files of both years.
  HExportRequest year2012 = Request("2012.txf");
  year2012.m_DateFrom = HDateTime(2012, 1, 1, 0, 0, 0);
  year2012.m_DateTo = HDateTime(2012, 12, 31, 23, 59, 59);
  EXPECT_TRUE(Contains(Write(28, year2012), "P12.5 HALF sh.\r\nD01/10/2012\r\nD03/01/2012\r\n$250.00\r\n$125.13\r\n"
                                            "$124.87\r\n^\r\n"));
  HExportRequest year2013 = Request("2013.txf");
  year2013.m_DateFrom = HDateTime(2013, 1, 1, 0, 0, 0);
  year2013.m_DateTo = HDateTime(2013, 12, 31, 23, 59, 59);
  const std::string file2013 = Write(28, year2013);
  EXPECT_TRUE(Contains(file2013, "P12.5 HALF sh.\r\nD01/19/2012\r\nD01/15/2013\r\n$256.12\r\n$150.00\r\n^\r\n"))
      << file2013;
  EXPECT_TRUE(Contains(file2013, "P7.5 HALF sh.\r\nD03/10/2012\r\nD01/15/2013\r\n$78.75\r\n$90.00\r\n^\r\n"))
      << file2013;
}

// A closing trade (AAA, sold 03/10/2004 12:00:00) exactly at either bound is
// exported; a second outside either is not.
TEST_F(Exporter, TheDateBoundsAreInclusive) {
  BuildFixture();
  struct Case {
    HDateTime from;
    HDateTime to;
    bool exported;
  };
  const HDateTime sold(2004, 3, 10, 12, 0, 0);
  const std::vector<Case> cases = {
      {sold, HDateTime(2004, 12, 31, 23, 59, 59), true},
      {HDateTime(2004, 3, 10, 12, 0, 1), HDateTime(2004, 12, 31, 23, 59, 59), false},
      {HDateTime(2004, 1, 1, 0, 0, 0), sold, true},
      {HDateTime(2004, 1, 1, 0, 0, 0), HDateTime(2004, 3, 10, 11, 59, 59), false},
  };
  for (const Case& c : cases) {
    HExportRequest request = Request("bounds.csv");
    request.m_DateFrom = c.from;
    request.m_DateTo = c.to;
    EXPECT_EQ(Contains(Write(30, request), "\"100 AAA sh.\""), c.exported)
        << qmtest::ShowPacked(c.from.GetValue()) << " - " << qmtest::ShowPacked(c.to.GetValue());
  }
}

// "Open Only", journal-out and corporate-action pairs, automatic pairs closed
// by a journal-out and option pairs closed by exercise or assignment are left
// out; option pairs closed by expiry or by automatic exercise are written.
TEST_F(Exporter, PairsLeftOutOfTaxFiles) {
  BuildFixture();
  struct Case {
    double quantity;
    int groupType;
    int closeAction;
    bool written;
  };
  const std::vector<Case> cases = {
      {11, GroupTypeOpenOnly, TransActionSaleCall, false},
      {12, GroupTypeQMManagedJournalOut, TransActionSaleCall, false},
      {13, GroupTypeQMManagedCA, TransActionSaleCall, false},
      {14, GroupTypeAuto, 48, false},
      {15, GroupTypeQMManagedOption, TransActionExerciseCall, false},
      {16, GroupTypeQMManagedOption, TransActionExercisePut, false},
      {17, GroupTypeQMManagedOption, TransActionAssignCall, false},
      {18, GroupTypeQMManagedOption, TransActionAssignPut, false},
      {19, GroupTypeQMManagedOption, TransActionExpireBuyCall, true},
      {20, GroupTypeQMManagedOption, TransActionAutoExerciseCall, true},
      {21, GroupTypeQMManagedOption, TransActionAutoAssignPut, true},
      {22, GroupTypeAuto, TransActionSaleCall, true},
  };
  for (const Case& c : cases) AddOptionPair(c.quantity, c.groupType, c.closeAction);
  const std::string csv = Write(30, Request("left_out.csv"));
  const std::string txf = Write(34, Request("left_out.txf"));
  for (const Case& c : cases) {
    const std::string description = FormatNumber(c.quantity, false, 0, true) + " CALLX";
    EXPECT_EQ(Contains(csv, "\"" + description), c.written) << description;
    EXPECT_EQ(Contains(txf, "P" + description), c.written) << description;
  }
}

// Each account is filtered by its own report choices; one account's export
// holds that account only.
TEST_F(Exporter, EachAccountByItsOwnReportTypes) {
  BuildFixture();
  struct Case {
    const char* acctId;
    const char* acctName;
    int id;
    bool hasAAA;
    bool hasMTM;
  };
  const std::vector<Case> cases = {
      {"-1", "All Accounts", 30, true, false}, {"-1", "", 30, true, false},     {"-1", "All Accounts", 43, false, true},
      {"1", "Main", 30, true, false},          {"1", "Main", 43, false, false}, {"2", "Ira", 30, false, false},
      {"2", "Ira", 43, false, true},           {"2", "Ira", 29, false, true},
  };
  for (const Case& c : cases) {
    HExportRequest request = Request("accounts.csv");
    request.m_AcctId = c.acctId;
    request.m_AcctName = c.acctName;
    const std::string written = Write(c.id, request);
    EXPECT_EQ(Contains(written, "AAA"), c.hasAAA) << c.acctName << " " << c.id;
    EXPECT_EQ(Contains(written, "MTM"), c.hasMTM) << c.acctName << " " << c.id;
  }
}

TEST_F(Exporter, NoRequestOrNoWriterGivesMinusOneAndNoFile) {
  BuildFixture();
  HExporter exporter;
  EXPECT_EQ(exporter.Export(30, nullptr), -1);
  for (int id : {0, 26, 40, 41, 44}) {
    HExportRequest request = Request("none_" + std::to_string(id) + ".txt");
    EXPECT_EQ(HExporter().Export(id, &request), -1) << id;
    EXPECT_FALSE(std::filesystem::exists(request.m_FilePath)) << id;
  }
}

// A file that cannot be created, or whose writing fails, is a failure.
TEST_F(Exporter, AFileThatCannotBeWrittenGivesMinusOne) {
  BuildFixture();
  for (const GoldenCase& c : kGoldenCases) {
    for (const std::string& path : {m_folder + "/no/such/folder/" + c.file, std::string("/dev/full")}) {
      HExportRequest request = Request(c.file);
      request.m_FilePath = path;
      EXPECT_EQ(HExporter().Export(c.id, &request), -1) << c.id << " " << path;
    }
  }
}

// A failed write never destroys the file the export would replace, and only
// a regular file is ever replaced.
TEST_F(Exporter, AFailedExportLeavesTheEarlierFileAsItWas) {
  BuildFixture();
  const std::string earlier = "the earlier export\r\n";
  for (const GoldenCase& c : kGoldenCases) {
    HExportRequest request = Request(c.file);
    {
      std::ofstream(request.m_FilePath, std::ios::binary) << earlier;
    }
    // The account has no report preferences: the export fails midway.
    request.m_AcctId = "abc";
    request.m_AcctName = "Nothing";
    EXPECT_EQ(HExporter().Export(c.id, &request), -1) << c.id;
    EXPECT_EQ(ReadFile(request.m_FilePath), earlier) << c.id;
    // A link at the path is refused and left pointing where it pointed.
    const std::string link = m_folder + "/link_" + c.file;
    std::filesystem::create_symlink(request.m_FilePath, link);
    HExportRequest linked = Request(c.file);
    linked.m_FilePath = link;
    EXPECT_EQ(HExporter().Export(c.id, &linked), -1) << c.id;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.id;
    EXPECT_EQ(ReadFile(request.m_FilePath), earlier) << c.id;
  }
  // Nothing but the files themselves is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(m_folder))
    EXPECT_NE(entry.path().filename().string().rfind(".", 0), 0u) << entry.path();
}

// An account without report preferences reports as a new account would (its
// stocks on Schedule D, its futures on Form 6781): its own export and the
// export of every account succeed, and the all-accounts files are those of
// the golden files, the bare account holding no trade. An id that is no
// account fails and leaves no file.
TEST_F(Exporter, AnAccountWithoutReportPreferencesHasTheDefaults) {
  BuildFixture();
  ASSERT_TRUE(qmtest::InsertAccount(5, "Bare"));
  for (const GoldenCase& c : kGoldenCases) {
    const std::string expected = ReadFile(std::string(QM_TAX_GOLDEN) + "/" + c.file);
    EXPECT_EQ(Write(c.id, Request(c.file)), expected) << c.id;
    HExportRequest bare = Request(std::string("bare_") + c.file);
    bare.m_AcctId = "5";
    bare.m_AcctName = "Bare";
    EXPECT_NE(Write(c.id, bare), "<failed>") << c.id;
    HExportRequest nothing = Request(std::string("nothing_") + c.file);
    nothing.m_AcctId = "abc";
    nothing.m_AcctName = "Nothing";
    EXPECT_EQ(HExporter().Export(c.id, &nothing), -1) << c.id;
    EXPECT_EQ(ReadFile(nothing.m_FilePath), "<missing>") << c.id;
  }
  // A stock sale of the bare account is on its gain/loss file.
  ASSERT_FALSE(Trade("AAA", TransActionBuy, 10, 10, "2004-01-05 12:00:00", 0.0, 5).empty());
  ASSERT_FALSE(Trade("AAA", TransActionSale, 10, 11, "2004-02-05 12:00:00", 0.0, 5).empty());
  m_manager->ReloadAndRegroup();
  HExportRequest bare = Request("bare.csv");
  bare.m_AcctId = "5";
  bare.m_AcctName = "Bare";
  const std::string csv = Write(30, bare);
  EXPECT_NE(csv.find("10 AAA"), std::string::npos) << csv;
  EXPECT_NE(csv.find("02/05/2004"), std::string::npos) << csv;
}

// Without any pair in the dates: TXF files hold their header, the gain/loss
// CSV its header line, the other files nothing.
TEST_F(Exporter, NoSelectedPairs) {
  BuildFixture();
  for (const GoldenCase& c : kGoldenCases) {
    HExportRequest request = Request(c.file);
    request.m_DateFrom = HDateTime(2010, 1, 1, 0, 0, 0);
    request.m_DateTo = HDateTime(2010, 12, 31, 23, 59, 59);
    const std::string written = Write(c.id, request);
    if (c.id == 30)
      EXPECT_EQ(written, "Description,Date Acquired,Date Sold,Sales Price,Cost,Gain/Loss\r\n");
    else if (c.id == 31)
      EXPECT_EQ(written, "36 1 0 0 0\r\n");
    else if (c.id == 32 || c.id == 42 || c.id == 43)
      EXPECT_EQ(written, "") << c.id;
    else
      EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 4) << c.id;
  }
}

}  // namespace

namespace {

// The "date_acq" choice picks the date column of the CSV files: the
// replacement CCC lot was bought 06/15/2004 and carries the date 03/15/2004.
// Form 4797 rows have no adjusted date, so that file writes the date acquired
// either way.
TEST_F(Exporter, TheAcquiredDateChoiceSwapsTheCsvDateColumnNotTheTaxDate) {
  BuildFixture();
  struct Case {
    int id;
    bool showDateAcquired;
    const char* line;
  };
  const std::vector<Case> cases = {
      {30, true, "\"100 CCC sh.\",\"06/15/2004\",\"09/01/2004\",\"5500.0000\",\"5200.0000\",\"300.0000\"\r\n"},
      {30, false, "\"100 CCC sh.\",\"03/15/2004\",\"09/01/2004\",\"5500.0000\",\"5200.0000\",\"300.0000\"\r\n"},
      // The UltraTax file always writes the date the lot's term runs from:
      // for this replacement lot the tacked date.
      {42, true, "\r\n100 CCC sh.,03/15/2004,09/01/2004,5500.0000,5200.0000, \r\n"},
      {42, false, "\r\n100 CCC sh.,03/15/2004,09/01/2004,5500.0000,5200.0000, \r\n"},
      {43, true, "10 MTM sh.,02/10/2004,05/10/2004,1100.0000,1000.0000, \r\n"},
      {43, false, "10 MTM sh.,02/10/2004,05/10/2004,1100.0000,1000.0000, \r\n"},
  };
  for (const Case& c : cases) {
    HExportRequest request = Request("date_acq.csv");
    request.m_ShowDateAcquired = c.showDateAcquired;
    EXPECT_TRUE(Contains(Write(c.id, request), c.line)) << c.id << " " << c.showDateAcquired;
  }
}

}  // namespace
