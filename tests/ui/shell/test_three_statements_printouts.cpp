// Three real statements imported into three accounts with wash sales on, and
// what a trader prints and files from them: the Groups, Status Summary,
// Performance and Wash Sale Event Summary printouts (printed from their
// windows into PDF files and read back with pdftotext) carry their totals,
// write each column's numbers one way, print "&" once and keep every account
// name inside its column; the Wash Sale Event Summary gives a washed lot the
// loss Schedule D gives it; the TaxWise file is in whole dollars with every
// line adding up.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HGroupManager.h"
#include "performance/PerformanceControlIds.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/ReportCriteria.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFolders.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/groups/CTaxView.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/reports/CReportsView.h"
#include "ui/transactions/CTransView.h"
#include "ui/shell/frame/CAcctsView.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CWelcomeView.h"

namespace {

struct Statement {
  const char* file;
  const char* accountNumber;
  const char* accountName;
};

// Account names long enough to fill the columns that show them.
const Statement kStatements[] = {
    {"beancountimport-investment_buy_sell_income.ofx", "123456789", "Beancount Brokerage Account"},
    {"asgrimofxparser-ofxdata-google.ofx", "StockersTest", "Google Stockers Test Account"},
    {"ofxparse-fidelity.ofx", "01234567890", "Fidelity Retirement Brokerage"},
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// The numbers of the printout that are written another way than a money
// column writes them: with a grouping comma from a thousand on and two
// decimals. Counts and quantities without decimals pass; quantities with
// decimals are listed in allowed.
std::vector<std::string> OddNumbers(const std::string& text, const std::vector<std::string>& allowed) {
  static const std::regex number(R"(^\(?-?\$?[0-9][0-9,]*\.[0-9]+\)?%?$)");
  static const std::regex money(R"(^\(?-?\$?([0-9]{1,3}(,[0-9]{3})*)\.[0-9]{2}\)?$)");
  std::vector<std::string> odd;
  for (const std::string& word : Words(text)) {
    if (!std::regex_match(word, number) || word.back() == '%') continue;
    if (std::regex_match(word, money)) continue;
    if (std::find(allowed.begin(), allowed.end(), word) != allowed.end()) continue;
    odd.push_back(word);
  }
  return odd;
}

// Every word of each account name printed whole where the name appears, no
// name cut short ("..." or an ellipsis after its words), and the header's
// "Range:" label standing apart from the account before it.
void ExpectNamesNotCut(const std::string& text, const std::string& where) {
  for (const std::string& line : Lines(text)) {
    for (const char* word : {"Beancount", "Brokerage", "Google", "Stockers", "Fidelity", "Retirement"}) {
      // The word's start, wherever it is printed: the whole word must follow.
      const std::string start = std::string(word).substr(0, std::string(word).size() - 2);
      for (size_t at = line.find(start); at != std::string::npos; at = line.find(start, at + 1)) {
        const std::string rest = line.substr(at);
        const size_t size = std::string(word).size();
        EXPECT_EQ(rest.compare(0, size, word), 0) << where << ": " << word << " cut in: " << line;
        if (rest.compare(0, size, word) == 0 && rest.size() > size) {
          EXPECT_EQ(rest[size], ' ') << where << ": " << word << " runs into its neighbour: " << line;
        }
      }
    }
    const size_t range = line.find("Range:");
    if (range != std::string::npos && range > 0) {
      EXPECT_EQ(line[range - 1], ' ') << where << ": " << line;
    }
  }
}

// No two words of a page of the PDF are drawn over each other: their boxes
// (as pdftotext -bbox gives them, less 2 points of leading at top and bottom)
// do not meet.
void ExpectNoWordsOverlap(const std::string& path, const std::string& where) {
  QProcess process;
  process.start("pdftotext", {"-bbox", QString::fromStdString(path), "-"});
  ASSERT_TRUE(process.waitForFinished(120000) && process.exitCode() == 0) << where;
  const std::string html = process.readAllStandardOutput().toStdString();
  static const std::regex word(
      R"rx(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)rx");
  struct Box {
    double x0, y0, x1, y1;
    std::string text;
  };
  size_t pageAt = 0;
  int page = 0;
  while ((pageAt = html.find("<page ", pageAt)) != std::string::npos) {
    ++page;
    const size_t end = html.find("</page>", pageAt);
    const std::string body = html.substr(pageAt, end - pageAt);
    pageAt = end;
    std::vector<Box> boxes;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), word); it != std::sregex_iterator(); ++it)
      boxes.push_back({std::stod((*it)[1]), std::stod((*it)[2]) + 2.0, std::stod((*it)[3]), std::stod((*it)[4]) - 2.0,
                       (*it)[5]});
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const Box& a = boxes[i];
        const Box& b = boxes[j];
        const bool meet = a.x0 < b.x1 - 0.5 && b.x0 < a.x1 - 0.5 && a.y0 < b.y1 && b.y0 < a.y1;
        EXPECT_FALSE(meet) << where << " page " << page << ": \"" << a.text << "\" runs over \"" << b.text << "\"";
      }
  }
}

class ThreeStatementsPrintouts : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(QM_TESTDATA_DIR)) GTEST_SKIP() << "no shared test data at " << QM_TESTDATA_DIR;
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(false));
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(qmtest::AddAccountWithDefaults(i + 1, kStatements[i].accountName));
      ASSERT_TRUE(qmtest::Exec(std::string("update accts_table set acct_num = '") + kStatements[i].accountNumber +
                               "' where acct_id = " + std::to_string(i + 1)));
    }
    m_folder = qmtest::MakeTempFolder("three_statements");
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setResolution(300);
    m_printer.setPageOrientation(QPageLayout::Landscape);
    qmui::SetAppPrinter(&m_printer);
    SetWizardPageHost(&m_pages);
    m_pages.play = [](WizardPageModel& page) {
      auto* labels = dynamic_cast<HPrintLabelsDialog*>(&page);
      if (!labels) return kAnswerCancel;
      labels->OnContinue();
      return kAnswerOk;
    };
  }

  // Every screen made, the engine started with wash sales on, then the three
  // statements imported as File > Import stores them.
  void Open() {
    m_frame = std::make_unique<CMainFrame>(&m_settings);
    CAcctsView::Register(*m_frame);
    CTaxView::Register(*m_frame);
    CTransView::Register(*m_frame);
    CReportsView::Register(*m_frame);
    CPerformanceView::Register(*m_frame);
    CWelcomeView::Register(*m_frame);
    for (int screen : {CMainFrame::kAccounts, CMainFrame::kGroups, CMainFrame::kReports, CMainFrame::kPerformance,
                       CMainFrame::kTransactions})
      m_frame->SwitchView(screen);
    m_frame->SetStarted(true);
    m_frame->SwitchView(CMainFrame::kWelcome);
    m_frame->resize(1200, 760);
    m_frame->show();
    Settle();
    ASSERT_TRUE(StartEngine());
    HSession::Instance()->GetPreferences()->SetBool(ClientPrefWashSale, true);
    GetGroupManager()->SetWashSale(true);
    for (int i = 0; i < 3; ++i) {
      const Statement& s = kStatements[i];
      CImportOfxDlg dialog;
      ASSERT_TRUE(dialog.LoadFile(std::string(QM_TESTDATA_DIR) + "/ofx/" + s.file)) << s.file;
      // The statement's account number names its account.
      ASSERT_EQ(dialog.GetSelection(), i) << s.file;
      dialog.OnFinish();
      ASSERT_TRUE(dialog.HasEnded()) << s.file;
      dialog.ImportTransactions();
    }
    HTransImporter::ReloadAllManagers();
    GetGroupManager()->ReloadAndRegroup();
    ASSERT_NE(GetGroupManager()->GetGroups(), nullptr);
    NotifyAllPages();
    ApplyDateRange(COleDateTime(2010, 1, 1, 0, 0, 0), COleDateTime(2018, 12, 31, 0, 0, 0));
    Settle();
  }

  // The screen's current page printed through File > Print into the PDF;
  // its text as pdftotext lays it out.
  std::string Print(int screen, ScreenPrintFlow& flow, const std::string& name) {
    m_frame->SwitchView(screen);
    Settle();
    flow.SetPrintAsker([](QPrinter&, int, QWidget*) { return true; });
    const std::string path = m_folder + "/" + name + ".pdf";
    m_printer.setOutputFileName(QString::fromStdString(path));
    EXPECT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint)) << name;
    Settle();
    ExpectNoWordsOverlap(path, name);
    if (const char* keep = std::getenv("QM_KEEP_PRINTOUTS"))
      std::filesystem::copy_file(path, std::string(keep) + "/" + name + ".pdf",
                                 std::filesystem::copy_options::overwrite_existing);
    return shelltest::RunPdfTool("pdftotext", path);
  }

  template <class View>
  View* ViewOf(int screen) {
    m_frame->SwitchView(screen);
    Settle();
    return dynamic_cast<View*>(m_frame->GetView(screen));
  }

  static void ChooseIn(GChooserButton* chooser, int item) {
    ASSERT_NE(chooser, nullptr);
    chooser->SetCurSel(item);
    Settle();
  }
  static void ChooseAccount(GChoiceComboBox* accounts, const std::string& name) {
    const int item = accounts->findText(QString::fromStdString(name));
    ASSERT_GE(item, 0) << name;
    accounts->setCurrentIndex(item);
    accounts->activated(item);
    Settle();
  }

  // The file the exporter writes for all accounts over the years.
  std::string Export(int formatId, int precision) {
    HExportRequest request;
    request.m_AcctId = "-1";
    request.m_AcctName = "All Accounts";
    request.m_FilePath = m_folder + "/export_" + std::to_string(formatId);
    request.m_DateFrom = HDateTime(2010, 1, 1, 0, 0, 0);
    request.m_DateTo = HDateTime(2018, 12, 31, 23, 59, 59);
    request.m_Precision = precision;
    HExporter exporter;
    EXPECT_EQ(exporter.Export(formatId, &request), 0) << formatId;
    return ReadText(request.m_FilePath);
  }

  shelltest::ScriptedPages m_pages;
  QPrinter m_printer{QPrinter::HighResolution};
  std::string m_folder;
};

// The numbers of a thousand or more written without their grouping comma:
// no column of a printout writes them so (quantities and prices included).
std::vector<std::string> OddMoney(const std::string& text) {
  static const std::regex ungrouped(R"(^\(?-?\$?[0-9]{4,}\.[0-9]+\)?$)");
  std::vector<std::string> odd;
  for (const std::string& word : OddNumbers(text, {}))
    if (std::regex_match(word, ungrouped)) odd.push_back(word);
  return odd;
}

TEST_F(ThreeStatementsPrintouts, PrintoutsShowTheirTotalsInOneFormatAndWholeNames) {
  ASSERT_NO_FATAL_FAILURE(Open());

  // Groups: "Grouped - All (included in Tax Reports)" of all accounts ends
  // with the totals the screen shows under the list.
  auto* groups = ViewOf<CTaxView>(CMainFrame::kGroups);
  ASSERT_NE(groups, nullptr);
  ChooseAccount(groups->Accounts(), "All");
  ChooseIn(groups->Chooser(CTaxView::kModeChooser), 0);
  ChooseIn(groups->Chooser(CTaxView::kViewChooser), 5);
  std::vector<std::string> shownTotals;
  for (int id : {ctl::kTotalQuantity, ctl::kTotalCommission, ctl::kTotalFees, ctl::kTotalAmount}) {
    auto* label = dynamic_cast<QLabel*>(groups->Control(id));
    ASSERT_NE(label, nullptr) << id;
    shownTotals.push_back(label->text().toStdString());
  }
  const std::string groupsText = Print(CMainFrame::kGroups, groups->PrintFlow(), "groups");
  ASSERT_FALSE(groupsText.empty());
  std::string totalLine;
  for (const std::string& line : Lines(groupsText))
    if (line.find("Total:") != std::string::npos) totalLine = line;
  ASSERT_FALSE(totalLine.empty()) << groupsText;
  for (const std::string& total : shownTotals) {
    ASSERT_FALSE(total.empty());
    const std::string printed = total[0] == '-' ? total : total;
    EXPECT_NE(totalLine.find(printed), std::string::npos) << total << " in " << totalLine;
  }
  EXPECT_TRUE(OddMoney(groupsText).empty()) << ::testing::PrintToString(OddMoney(groupsText));
  // Each row's account and quantity whole: a lot taken from a larger trade
  // shows its part and the whole, each account name every word of it.
  ExpectNamesNotCut(groupsText, "groups");
  EXPECT_EQ(groupsText.find("..."), std::string::npos) << groupsText;
  EXPECT_EQ(groupsText.find("\u2026"), std::string::npos) << groupsText;
  EXPECT_NE(groupsText.find("(of 66.01722)"), std::string::npos) << groupsText;
  EXPECT_NE(groupsText.find("21.06216"), std::string::npos) << groupsText;

  // Wash Sale Event Summary of all accounts: its subtotals.
  auto* reports = ViewOf<CReportsView>(CMainFrame::kReports);
  ASSERT_NE(reports, nullptr);
  ChooseAccount(reports->Accounts(), "All");
  ChooseIn(reports->Chooser(ctl::kViewChooser), ReportsViewTypeWashSales);
  const std::string washText = Print(CMainFrame::kReports, reports->PrintFlow(), "wash_summary");
  EXPECT_NE(washText.find("Subtotal:"), std::string::npos) << washText;
  EXPECT_NE(washText.find("427.14"), std::string::npos) << washText;
  EXPECT_TRUE(OddMoney(washText).empty()) << ::testing::PrintToString(OddMoney(washText));

  // Performance: the realized gain/loss details of all accounts.
  auto* performance = ViewOf<CPerformanceView>(CMainFrame::kPerformance);
  ASSERT_NE(performance, nullptr);
  ChooseIn(dynamic_cast<GChooserButton*>(performance->Control(ctl::kPerfViewChooser)), PerfViewTypeGLDetails);
  const std::string perfText = Print(CMainFrame::kPerformance, performance->PrintFlow(), "performance");
  EXPECT_NE(perfText.find("Subtotal:"), std::string::npos) << perfText;
  EXPECT_NE(perfText.find("(427.14)"), std::string::npos) << perfText;

  // The realized gain/loss summary of all accounts: its grouped trades, and
  // each of its percentages with two decimals, never "4%" beside "33.33%".
  ChooseIn(dynamic_cast<GChooserButton*>(performance->Control(ctl::kPerfViewChooser)), PerfViewTypeGLSummary);
  const std::string summaryText = Print(CMainFrame::kPerformance, performance->PrintFlow(), "performance_summary");
  EXPECT_NE(summaryText.find("Grouped:"), std::string::npos) << summaryText;
  int percentages = 0;
  std::istringstream words(summaryText);
  for (std::string word; words >> word;) {
    if (word.find('%') == std::string::npos || word.find("(%)") != std::string::npos) continue;
    ++percentages;
    EXPECT_TRUE(std::regex_match(word, std::regex("\\(?[0-9]+\\.[0-9]{2}%\\)?"))) << word;
  }
  EXPECT_GT(percentages, 10) << summaryText;
  ChooseIn(dynamic_cast<GChooserButton*>(performance->Control(ctl::kPerfViewChooser)), PerfViewTypeGLDetails);

  // Status Summary of the beancount account over 2018: its histories write
  // every amount one way, "&" once, the Groups view by its screen name, and
  // each account name whole.
  auto record = std::make_unique<HSelectionRecord>();
  record->m_From = COleDateTime(2018, 1, 1, 0, 0, 0);
  record->m_To = COleDateTime(2018, 12, 31, 0, 0, 0);
  record->m_AcctId = 1;
  HSelectionManager::Instance()->SetCurrentSelection(std::move(record));
  auto* accounts = ViewOf<CAcctsView>(CMainFrame::kAccounts);
  ASSERT_NE(accounts, nullptr);
  const std::string statusText = Print(CMainFrame::kAccounts, accounts->PrintFlow(), "status_summary");
  ASSERT_FALSE(statusText.empty());
  EXPECT_NE(statusText.find("View = Positions & Corp. Events"), std::string::npos) << statusText;
  EXPECT_TRUE(OddMoney(statusText).empty()) << ::testing::PrintToString(OddMoney(statusText));
  // The statement's money figures as the money columns write them: two
  // decimals and grouping, never "3382.6", "71.9" or "0.5".
  for (const char* money : {"3,382.60", "71.90", "0.50", "-4,120.23"})
    EXPECT_NE(statusText.find(std::string(" ") + money + " "), std::string::npos) << money;
  for (const char* odd : {" 3382.6 ", " 71.9 ", " 0.5 "}) EXPECT_EQ(statusText.find(odd), std::string::npos) << odd;
  // The account name of the history rows, on lines of its own words.
  EXPECT_NE(statusText.find("Brokerage"), std::string::npos);
  EXPECT_EQ(statusText.find("Brokerage..."), std::string::npos) << statusText;

  // One account of a long name chosen on each screen: the headers keep the
  // name whole and apart from "Range:", the rows' names wrap whole.
  ChooseAccount(groups->Accounts(), kStatements[0].accountName);
  const std::string groupsOne = Print(CMainFrame::kGroups, groups->PrintFlow(), "groups_one");
  ExpectNamesNotCut(groupsOne, "groups of one account");
  EXPECT_NE(groupsOne.find("Total:"), std::string::npos) << groupsOne;
  ChooseAccount(reports->Accounts(), kStatements[0].accountName);
  const std::string washOne = Print(CMainFrame::kReports, reports->PrintFlow(), "wash_summary_one");
  ExpectNamesNotCut(washOne, "wash summary of one account");
  ExpectNamesNotCut(washText, "wash summary");
  auto* perfAccounts = dynamic_cast<GChoiceComboBox*>(performance->Control(ctl::kAccountChooser));
  ASSERT_NE(perfAccounts, nullptr);
  ChooseAccount(perfAccounts, kStatements[0].accountName);
  performance->OnAccountChange();
  Settle();
  const std::string perfOne = Print(CMainFrame::kPerformance, performance->PrintFlow(), "performance_one");
  ExpectNamesNotCut(perfOne, "performance of one account");
  ExpectNamesNotCut(statusText, "status summary");
  // The % Change column in one format: two decimals throughout.
  EXPECT_NE(perfText.find(" 110.30% "), std::string::npos) << perfText;
  EXPECT_EQ(perfText.find(" 110.3% "), std::string::npos) << perfText;

  for (const auto& [name, text] : {std::pair<std::string, std::string>{"groups", groupsText},
                                   {"wash summary", washText},
                                   {"performance", perfText},
                                   {"status summary", statusText}}) {
    EXPECT_EQ(text.find("&&"), std::string::npos) << name;
    EXPECT_EQ(text.find("Sales & Short Sales"), std::string::npos) << name;
    EXPECT_NE(text.find("Page 1 of"), std::string::npos) << name;
  }
  if (statusText.find("Ungrouped Sales - Summary") != std::string::npos) {
    EXPECT_NE(statusText.find("Not Grouped - Sells & Short Sells"), std::string::npos);
  }
}

// The Wash Sale Event Summary gives each washed lot the loss that Schedule D
// (by wash event) gives the same shares; the TaxWise file of the history is
// in whole dollars, each line adding up.
TEST_F(ThreeStatementsPrintouts, WashSummaryAndTaxWiseAgreeWithScheduleD) {
  ASSERT_NO_FATAL_FAILURE(Open());
  auto* reports = ViewOf<CReportsView>(CMainFrame::kReports);
  ASSERT_NE(reports, nullptr);
  ChooseAccount(reports->Accounts(), "All");

  // Schedule D by wash event: the gain of each sale line by its date sold
  // and quantity.
  ChooseIn(reports->Chooser(ctl::kViewChooser), ReportsViewTypeTaxSchD);
  // The quantities as Schedule D writes them (the screen precision): the
  // wash summary shows the places a quantity is stored with.
  const auto shares = [](const std::string& text) {
    const int decimals = g_nScreensPrecision >= 0 && g_nScreensPrecision <= 6 ? g_nScreensPrecision : 6;
    return FormatNumber(StrToDouble(qmtest::PlainAmount(text)), false, decimals, true);
  };
  std::map<std::string, std::string> scheduleD;  // "sold|quantity" -> gain
  for (int id : {ctl::kPartIList, ctl::kPartIIList, ctl::kPartIIIList}) {
    GDataListCtrl* list = reports->List(id);
    ASSERT_NE(list, nullptr);
    HRow row;
    for (int item = 0; item < list->GetCount(); ++item) {
      if (list->GetRow(item, row) < 0 || row.size() < 12 || row[1] == "Wash Adj.") continue;
      const std::vector<std::string> words = Words(row[1]);
      if (!words.empty()) scheduleD[row[4] + "|" + shares(words[0])] = row[7];
    }
  }
  ASSERT_FALSE(scheduleD.empty());

  ChooseIn(reports->Chooser(ctl::kViewChooser), ReportsViewTypeWashSales);
  GDataListCtrl* wash = reports->List(ctl::kWashSaleList);
  ASSERT_NE(wash, nullptr);
  int compared = 0;
  HRow row;
  for (int item = 0; item < wash->GetCount(); ++item) {
    if (wash->GetRow(item, row) < 0 || row.size() < 13 || row[6].empty() || row[7].empty()) continue;
    const std::string quantity = shares(Words(row[2])[0]);
    auto it = scheduleD.find(row[6] + "|" + quantity);
    if (it == scheduleD.end()) continue;
    EXPECT_EQ(row[7], it->second) << row[1] << " " << row[2] << " sold " << row[6];
    // A washed amount is never more than the loss shown.
    if (!row[10].empty()) {
      EXPECT_LE(StrToDouble(qmtest::PlainAmount(row[10])), -StrToDouble(qmtest::PlainAmount(row[7])) + 0.0005) << row[2];
    }
    ++compared;
  }
  EXPECT_GE(compared, 2);

  // TaxWise: whole dollars; an adjustment entry (sales "0") never above the
  // loss of the sale entry before it.
  std::map<std::pair<int, int>, std::vector<std::string>> entries;
  for (const std::string& line : Lines(Export(31, 2))) {
    const std::vector<std::string> words = Words(line);
    if (words.size() < 6 || words[0] != "227" || words[3] != "0" || words[4] != "0") continue;
    const int field = std::atoi(words[2].c_str());
    auto& fields = entries[{std::atoi(words[1].c_str()), (field - 1) / 10}];
    fields.resize(5);
    fields[static_cast<size_t>((field - 1) % 10)] = line.substr(line.find(" 0 0 ") + 5);
  }
  ASSERT_FALSE(entries.empty());
  double lastLoss = 0.0;
  for (const auto& [slot, fields] : entries) {
    for (int f : {3, 4}) EXPECT_EQ(fields[f].find('.'), std::string::npos) << fields[f];
    const double sales = StrToDouble(fields[3]), cost = StrToDouble(fields[4]);
    if (fields[0] == "Wash Adj.") {
      EXPECT_EQ(sales, 0.0);
      EXPECT_LE(-cost, lastLoss) << "adjustment " << -cost << " above the loss " << lastLoss;
    } else {
      lastLoss = std::max(0.0, cost - sales);
    }
  }
}

}  // namespace

namespace {

// The width a combo box needs to show an entry whole: the text and what the
// style puts around it (frame, margins, arrow).
int ComboWidthFor(const QComboBox& combo, const QString& text) {
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  const QFontMetrics metrics(combo.font());
  return combo.style()
      ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(metrics.horizontalAdvance(text), metrics.height()), &combo)
      .width();
}

// Every choice of a chooser button whole: the button is as wide as it asks
// to be, and that is its widest choice and its arrow.
void ExpectChooserWhole(QWidget* control, const std::string& where) {
  auto* chooser = dynamic_cast<GChooserButton*>(control);
  ASSERT_NE(chooser, nullptr) << where;
  EXPECT_GE(chooser->width(), chooser->sizeHint().width()) << where;
}

}  // namespace

// At the window's first size on a 1280 x 1024 screen (four fifths of it),
// each list screen shows the longest account name whole in its account
// chooser and every Display Mode and Display View choice whole; the
// Performance screen's note of unpriced lots shows whole. Pictures of the
// screens are left beside the smoke pictures.
TEST_F(ThreeStatementsPrintouts, ChoosersAndNotesShowWholeAtTheFirstWindowSize) {
  ASSERT_NO_FATAL_FAILURE(Open());
  m_frame->resize(1024, 819);
  Settle();
  struct Screen {
    int id;
    const char* name;
    int modeChooser, viewChooser;
  };
  const Screen screens[] = {
      {CMainFrame::kTransactions, "transactions", CTransView::kModeChooser, CTransView::kViewChooser},
      {CMainFrame::kGroups, "groups", CTaxView::kModeChooser, CTaxView::kViewChooser},
      {CMainFrame::kReports, "reports", ctl::kModeChooser, ctl::kViewChooser},
      {CMainFrame::kPerformance, "performance", ctl::kPerfModeChooser, ctl::kPerfViewChooser},
  };
  // Taken in the test's own folder, then left in the build folder.
  const std::string shots = qmtest::MakeTempFolder("default-size-shots");
  auto leaveShot = [&shots](QWidget* window, const std::string& name) {
    const std::string shot = shots + "/default-size-" + name + ".png";
    EXPECT_TRUE(window->grab().save(QString::fromStdString(shot)) && qmtest::LeaveForLooking(shot, QM_SMOKE_OUT))
        << name;
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    m_frame->SwitchView(s.id);
    Settle();
    auto* view = dynamic_cast<GScreenView*>(m_frame->GetView(s.id));
    ASSERT_NE(view, nullptr);
    // The account chooser: the one that lists the accounts.
    QComboBox* accounts = nullptr;
    for (auto* combo : view->findChildren<QComboBox*>())
      if (combo->findText(QString::fromLatin1(kStatements[0].accountName)) >= 0) accounts = combo;
    ASSERT_NE(accounts, nullptr);
    for (int i = 0; i < accounts->count(); ++i)
      EXPECT_GE(accounts->width(), ComboWidthFor(*accounts, accounts->itemText(i)))
          << accounts->itemText(i).toStdString();
    // The panels stay apart: the choosers begin right of the account chooser.
    for (int id : {s.modeChooser, s.viewChooser}) {
      QWidget* chooser = nullptr;
      for (auto* child : view->findChildren<GChooserButton*>())
        if (DialogId(child) == id) chooser = child;
      ASSERT_NE(chooser, nullptr) << id;
      ExpectChooserWhole(chooser, s.name);
      EXPECT_GT(chooser->x(), accounts->geometry().right()) << id;
    }
    leaveShot(view, s.name);
  }
  // The Performance screen's Unrealized Gain/Loss: the note of the lots
  // without a price whole in its place.
  auto* perf = ViewOf<CPerformanceView>(CMainFrame::kPerformance);
  ASSERT_NE(perf, nullptr);
  ChooseIn(dynamic_cast<GChooserButton*>(perf->Control(ctl::kPerfViewChooser)), PerfViewTypeUnreal);
  auto* note = dynamic_cast<QLabel*>(perf->Control(ctl::kPerfUnpricedNote));
  ASSERT_NE(note, nullptr);
  ASSERT_FALSE(note->text().isEmpty()) << "the statements leave lots without a price";
  EXPECT_TRUE(note->isVisible());
  EXPECT_GE(note->contentsRect().width(), note->fontMetrics().horizontalAdvance(note->text()))
      << note->text().toStdString();
  EXPECT_GE(note->contentsRect().height(), note->fontMetrics().height()) << note->text().toStdString();
  EXPECT_LE(note->geometry().right(), perf->width()) << note->text().toStdString();
  leaveShot(perf, "unrealized");
}
