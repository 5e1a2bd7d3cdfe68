// One figure everywhere: a real statement whose losses are bought back within
// 30 days, imported through the OFX page and grouped with wash sales on; the
// Reports screen's Schedule D tables, its Gain/Loss Group Details, the
// printed Schedule D (a PDF read back with pdftotext) and every tax file give
// each lot the same sales price, cost, gain and wash adjustment to the cent
// (the TaxWise file, whose amounts are whole dollars, the same to the
// dollar), and every line adds up as shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStringList>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/TransActionRules.h"
#include "screens/EngineStartup.h"
#include "screens/HViewDataModel.h"
#include "screens/framework/ControlIds.h"
#include "screens/printouts/HScheduleDPrinter.h"
#include "screens/reports/HReportsScreen.h"
#include "screens/status_summary/HStatusSummary.h"
#include "tests/model/tax/WashSaleModel.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "ui/shell/HPrintDevice.h"

namespace qmtest {
namespace {

const char* const kStatement = "/ofx/beancountimport-investment_buy_sell_income.ofx";

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "test_ui_shell";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

std::string PdfText(const std::string& path) {
  QProcess process;
  process.start("pdftotext", QStringList{"-layout", QString::fromStdString(path), "-"});
  if (!process.waitForFinished(120000) || process.exitCode() != 0) return std::string();
  return process.readAllStandardOutput().toStdString();
}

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

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string field;
  for (char c : text) {
    if (c == separator) {
      out.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  out.push_back(field);
  return out;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

bool IsDate(const std::string& text) {
  return text.size() == 10 && text[2] == '/' && text[5] == '/';
}

// An amount as a view shows it: grouping, "$" and parentheses for a minus.
bool IsAmount(const std::string& text) {
  const std::string plain = PlainAmount(text);
  if (plain.empty()) return false;
  for (char c : plain)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '(' || c == ')')) return false;
  return plain.find('.') != std::string::npos;
}

double Number(const std::string& text) {
  const std::string plain = PlainAmount(text);
  if (plain.size() > 1 && plain.front() == '(' && plain.back() == ')')
    return -StrToDouble(plain.substr(1, plain.size() - 2));
  return StrToDouble(plain);
}

bool Same(double a, double b) { return std::fabs(a - b) < 0.0005; }

// One line of a view: a lot's sale, or the wash adjustment of the sale line
// before it. Where a view shows no gain the gain is left unknown.
struct Line {
  bool wash = false;
  std::string acquired, sold;
  double sales = 0.0, cost = 0.0, gain = 0.0;
  bool hasGain = false;
};

// A lot's figures in one view: the sums over its lines.
struct Figures {
  double sales = 0.0, cost = 0.0, gain = 0.0, wash = 0.0;
};

std::string Show(const Figures& f) {
  return "sales " + FormatNumber(f.sales, false, 4, false) + ", cost " + FormatNumber(f.cost, false, 4, false) +
         ", gain " + FormatNumber(f.gain, false, 4, false) + ", wash " + FormatNumber(f.wash, false, 4, false);
}

using Lots = std::map<std::string, Figures>;  // by "acquired - sold"

// Checks that every line of the view adds up as shown and sums the lines by
// lot; a wash line belongs to the sale line before it.
Lots SumByLot(const std::string& view, const std::vector<Line>& lines) {
  Lots lots;
  std::string lot;
  for (const Line& line : lines) {
    if (!line.wash) {
      lot = line.acquired + " - " + line.sold;
      Figures& f = lots[lot];
      const double gain = line.hasGain ? line.gain : line.sales - line.cost;
      EXPECT_TRUE(Same(line.sales - line.cost, gain))
          << view << " " << lot << ": " << line.sales << " - " << line.cost << " != " << gain;
      f.sales += line.sales;
      f.cost += line.cost;
      f.gain += gain;
    } else {
      EXPECT_FALSE(lot.empty()) << view << ": a wash adjustment before any sale";
      // The adjustment is its gain; as cost it is the same amount taken off.
      if (line.hasGain) {
        EXPECT_TRUE(Same(line.cost, -line.gain)) << view << " " << lot << ": " << line.cost << " / " << line.gain;
      }
      lots[lot].wash += line.hasGain ? line.gain : -line.cost;
    }
  }
  return lots;
}

// The lines of a view summed by the date sold (each sale of the seeded table
// has its own): a wash line belongs to the sale line before it.
Lots SumBySale(const std::string& view, const std::vector<Line>& lines) {
  std::vector<Line> bySold = lines;
  std::string sold;
  for (Line& line : bySold) {
    if (!line.wash) sold = line.sold;
    line.acquired.clear();
    line.sold = sold;
  }
  Lots sales;
  for (const auto& [key, f] : SumByLot(view, bySold)) sales[key.substr(3)] = f;  // " - " and the date sold
  return sales;
}

// The rows of the gain/loss report lines (Schedule D lists, 12 cells).
std::vector<Line> ReportRowLines(const HTable& rows) {
  std::vector<Line> lines;
  for (const HRow& row : rows) {
    Line line;
    line.wash = row[1] == "Wash Adj.";
    line.acquired = row[3].empty() ? row[2] : row[3];
    line.sold = row[4];
    line.sales = line.wash ? 0.0 : Number(row[5]);
    line.cost = Number(row[6]);
    line.gain = Number(row[7]);
    line.hasGain = true;
    lines.push_back(line);
  }
  return lines;
}

// The printed Schedule D: "description, acquired, sold, sales, cost, gain"
// rows and "Wash Adj." rows with cost and gain, minus signs as parentheses.
std::vector<Line> PrintedLines(const std::string& text) {
  std::vector<Line> lines;
  for (const std::string& textLine : Lines(text)) {
    if (textLine.find("Subtotal") != std::string::npos) continue;
    const std::vector<std::string> words = Words(textLine);
    std::vector<std::string> dates;
    std::size_t after = 0;
    for (std::size_t i = 0; i < words.size(); ++i)
      if (IsDate(words[i])) {
        dates.push_back(words[i]);
        after = i + 1;
      }
    const bool wash = textLine.find("Wash Adj.") != std::string::npos;
    if (wash && dates.empty())
      for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "Wash" && words[i + 1] == "Adj.") after = i + 2;
    std::vector<double> amounts;
    for (std::size_t i = after; i < words.size(); ++i)
      if (IsAmount(words[i])) amounts.push_back(Number(words[i]));
    Line line;
    line.wash = wash;
    line.hasGain = true;
    if (wash && amounts.size() == 2) {
      line.cost = amounts[0];
      line.gain = amounts[1];
    } else if (!wash && dates.size() == 2 && amounts.size() == 3) {
      line.acquired = dates[0];
      line.sold = dates[1];
      line.sales = amounts[0];
      line.cost = amounts[1];
      line.gain = amounts[2];
    } else {
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

// TXF detail records: "P" description, "D" acquired, "D" sold, "$" cost,
// "$" sales and, in a washed lot's record of version 042, "$" the
// adjustment; a "Wash Adj." record of version 36 has the negative adjustment
// as cost, or a zero cost and the adjustment as proceeds.
std::vector<Line> TxfLines(const std::string& text) {
  std::vector<Line> lines;
  std::string description;
  std::vector<std::string> dates, amounts;
  bool detail = false;
  for (const std::string& l : Lines(text)) {
    if (l == "TD") {
      detail = true;
      description.clear();
      dates.clear();
      amounts.clear();
    } else if (l == "^") {
      if (!detail) continue;
      detail = false;
      Line line;
      if (description == "Wash Adj." && amounts.size() == 2) {
        // The adjustment as negative cost, or as proceeds after a zero cost.
        line.wash = true;
        line.cost = Number(amounts[0]) != 0.0 ? Number(amounts[0]) : -Number(amounts[1]);
        lines.push_back(line);
        continue;
      }
      EXPECT_TRUE(dates.size() == 2 && amounts.size() >= 2) << description;
      if (dates.size() != 2 || amounts.size() < 2) continue;
      line.acquired = dates[0];
      line.sold = dates[1];
      line.cost = Number(amounts[0]);
      line.sales = Number(amounts[1]);
      lines.push_back(line);
      if (amounts.size() == 3) {
        Line wash;
        wash.wash = true;
        wash.cost = -Number(amounts[2]);
        lines.push_back(wash);
      }
    } else if (detail && !l.empty()) {
      if (l[0] == 'P') description = l.substr(1);
      if (l[0] == 'D') dates.push_back(l.substr(1));
      if (l[0] == '$') amounts.push_back(l.substr(1));
    }
  }
  return lines;
}

// TaxWise entries: fields k x 10 + 1 to 5 of a page hold description,
// acquired, sold, sales and cost; an adjustment entry has sales "0" and the
// negative adjustment as cost.
std::vector<Line> TaxWiseLines(const std::string& text) {
  std::map<std::pair<int, int>, std::vector<std::string>> entries;  // (page, slot) -> fields
  for (const std::string& l : Lines(text)) {
    const std::vector<std::string> words = Split(l, ' ');
    if (words.size() < 6 || words[0] != "227" || words[3] != "0" || words[4] != "0") continue;
    const int page = std::atoi(words[1].c_str());
    const int field = std::atoi(words[2].c_str());
    std::string value = l.substr(words[0].size() + words[1].size() + words[2].size() + 7);
    auto& fields = entries[{page, (field - 1) / 10}];
    fields.resize(5);
    fields[(field - 1) % 10] = value;
  }
  std::vector<Line> lines;
  for (const auto& [slot, fields] : entries) {
    Line line;
    line.wash = fields[0] == "Wash Adj.";
    line.acquired = fields[1];
    line.sold = fields[2];
    line.sales = Number(fields[3]);
    line.cost = Number(fields[4]);
    lines.push_back(line);
  }
  return lines;
}

// UltraTax Schedule D: description, acquired, sold, sales, cost and ", ";
// an adjustment line's description ends in "Wash Adj." and its cost is the
// negative adjustment.
std::vector<Line> UltraTaxLines(const std::string& text) {
  std::vector<Line> lines;
  for (const std::string& l : Lines(text)) {
    const std::vector<std::string> cells = Split(l, ',');
    if (cells.size() < 5) continue;
    Line line;
    const std::string& description = cells[0];
    line.wash = description.size() >= 9 && description.compare(description.size() - 9, 9, "Wash Adj.") == 0;
    line.acquired = cells[1];
    line.sold = cells[2];
    line.sales = line.wash ? 0.0 : Number(cells[3]);
    line.cost = Number(cells[4]);
    lines.push_back(line);
  }
  return lines;
}

// The gain/loss CSV: quoted description, acquired, sold, sales, cost, gain.
std::vector<Line> GainLossCsvLines(const std::string& text) {
  std::vector<Line> lines;
  const std::vector<std::string> all = Lines(text);
  for (std::size_t i = 1; i < all.size(); ++i) {
    std::vector<std::string> cells = Split(all[i], ',');
    if (cells.size() != 6) continue;
    for (std::string& cell : cells)
      if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
    Line line;
    line.wash = cells[0] == "Wash Adj.";
    line.acquired = cells[1];
    line.sold = cells[2];
    line.sales = line.wash ? 0.0 : Number(cells[3]);
    line.cost = Number(cells[4]);
    line.gain = Number(cells[5]);
    line.hasGain = true;
    lines.push_back(line);
  }
  return lines;
}

const int kTotalIds[] = {ctl::kShortTermGainTotal,     ctl::kLongTermGainTotal,     ctl::kVeryLongTermGainTotal,
                         ctl::kShortTermCostTotal,     ctl::kLongTermCostTotal,     ctl::kVeryLongTermCostTotal,
                         ctl::kShortTermSalesTotal,    ctl::kLongTermSalesTotal,    ctl::kVeryLongTermSalesTotal,
                         ctl::kShortTermPostMay5Total, ctl::kLongTermPostMay5Total, ctl::kVeryLongTermPostMay5Total};

const std::vector<int> kScheduleDColumns = {kSortText,   kSortDate,   kSortDate,   kSortDate,
                                            kSortAmount, kSortAmount, kSortAmount, kSortAmount};

class TaxFiguresAgree : public ScreenEngineTest {
 protected:
  void SetUp() override {
    EnsureApplication();
    ScreenEngineTest::SetUp();
    Messages().Clear();
    m_folder = MakeTempFolder("tax_figures_agree");
  }

  void TearDown() override {
    m_page.reset();
    m_host.reset();
    ClearAppSelection();
    if (m_precisionsSet) m_precisions.Restore();
    ScreenEngineTest::TearDown();
  }

  // The statement imported into the account its number names, grouped with
  // wash sales on.
  void ImportStatement() {
    ASSERT_TRUE(AddAccountWithDefaults(1, "Brokerage"));
    ASSERT_TRUE(Exec("update accts_table set acct_num = '123456789' where acct_id = 1"));
    ASSERT_TRUE(StartEngine());
    HSession::Instance()->GetPreferences()->SetBool(ClientPrefWashSale, true);
    GetGroupManager()->SetWashSale(true);
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(std::string(QM_TESTDATA_DIR) + kStatement));
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded());
    dialog.ImportTransactions();
    HTransImporter::ReloadAllManagers();
    GetGroupManager()->ReloadAndRegroup();
    ASSERT_NE(GetGroupManager()->GetGroups(), nullptr);
  }

  // The Reports screen over fakes, for all accounts over 2018, the adjusted
  // date shown as the date acquired (as in the files).
  void MakePage() {
    m_precisions.Set(2, 6);
    m_precisionsSet = true;
    HSession::Instance()->GetPreferences()->SetBool(ClientPrefDateAcquire, false);
    m_host = std::make_unique<ScriptedPageHost>();
    m_host->AddDataControl(ctl::kAccountChooser, &m_accounts);
    m_host->AddDataControl(ctl::kModeChooser, &m_mode);
    m_host->AddDataControl(ctl::kRangeTypeChooser, &m_rangeType);
    m_host->AddDataControl(ctl::kYearChooser, &m_year);
    m_host->AddDataControl(ctl::kPeriodChooser, &m_period);
    m_host->AddDataControl(ctl::kViewChooser, &m_view);
    m_host->AddDataControl(ctl::kPartIList, &m_partI);
    m_host->AddDataControl(ctl::kPartIIList, &m_partII);
    m_host->AddDataControl(ctl::kPartIIIList, &m_partIII);
    m_host->AddDataControl(ctl::kForm4797List, &m_form4797);
    m_host->AddDataControl(ctl::kForm6781List, &m_form6781);
    m_host->AddDataControl(ctl::kGroupsList, &m_groups);
    m_host->AddDataControl(ctl::kGroupDetailsList, &m_details);
    m_host->AddDataControl(ctl::kWashSaleList, &m_wash);
    m_host->AddDateControl(ctl::kFromDate, &m_from);
    m_host->AddDateControl(ctl::kToDate, &m_to);
    for (int id : kTotalIds) m_host->AddTextControl(id, new FakeTextControl);  // the host owns them
    SetReportsChooserItems(m_mode, m_view, m_rangeType, m_period);
    m_year.SetItems({"2018"});
    for (FakeListControl* list : {&m_partI, &m_partII, &m_partIII}) {
      list->rows.SetColumns(kScheduleDColumns);
      list->rows.SetHidden(1, true);
    }
    m_page = std::make_unique<HReportsScreen>();
    m_host->SetPage(m_page.get());
    m_page->attach(m_host.get());
    m_view.SetCurSel(ReportsViewTypeIRSSchD);
    m_mode.SetCurSel(0);
    SetPageDates(*m_host, m_from, m_to, HDateTime(2018, 1, 1), HDateTime(2018, 12, 31));
    ChooseOnPage(*m_host, m_rangeType, 0);
    m_host->SendPageMessage(20, 0);
    ChooseOnPage(*m_host, m_accounts, 0);  // "All"
  }

  // The Schedule D lists' rows of the report kind, Part I to Part III.
  std::vector<Line> ScheduleDLines(int kind) {
    ChooseOnPage(*m_host, m_view, kind);
    std::vector<Line> lines;
    for (const FakeListControl* list : {&m_partI, &m_partII, &m_partIII}) {
      HTable rows;
      for (const HRow& row : ListedRows(*list)) rows.push_back(row);
      for (const Line& line : ReportRowLines(rows)) lines.push_back(line);
    }
    return lines;
  }

  // The report kind printed into a landscape Letter PDF, read back.
  std::string PrintedText(int kind) {
    ChooseOnPage(*m_host, m_view, kind);
    const std::string path =
        m_folder + "/schedule_d_" + std::to_string(kind) + "_" + std::to_string(m_reportYear) + ".pdf";
    HScheduleDViewModel model;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    {
      HPrintDevice device(&printer);
      device.SetOrientation(platform::kPrintLandscape);
      device.SetPrintModel(&model);
      if (m_page->preparePrintSchD(&device) != 0) return std::string();
      const int pages = device.GetPageCount();
      if (pages == 0 || !painter.begin(&printer)) return std::string();
      device.SetPainter(&painter);
      for (int page = 1; page <= pages; ++page) {
        if (page > 1 && !device.NewPage()) return std::string();
        EXPECT_EQ(HScheduleDPrinter().PrintPage(&device, 0, kind), 0);
        device.RestoreFont();
      }
    }
    painter.end();
    return PdfText(path);
  }

  // Every sold line of the Gain/Loss Group Details chosen in turn: its
  // closing and opening trades' group amounts are the line's sales price and
  // cost, its incremental gain the gain; the "Wash Adj." line after a washed
  // line, chosen, gives the adjustment.
  std::vector<Line> GroupDetailsLines(std::vector<std::string>* labels = nullptr) {
    ChooseOnPage(*m_host, m_view, ReportsViewTypeGroups);
    const std::vector<HRow> shown = ListedRows(m_groups);
    std::vector<Line> lines;
    bool afterSale = false;
    for (int item = 0; item < static_cast<int>(shown.size()); ++item) {
      const HRow& row = shown[item];
      if (row.size() != 14) continue;
      if (StrToInt64(row[0]) < 0) {
        if (!afterSale || row[2] != "Wash Adj.") continue;
        ChooseOnPage(*m_host, m_groups, item);
        std::string washAmount;
        for (const HRow& detail : ListedRows(m_details))
          if (detail.size() == 8 && detail[2] == "Wash Adj.") washAmount = detail[7];
        EXPECT_EQ(washAmount, row[6]) << row[1];
        Line wash;
        wash.wash = true;
        wash.gain = Number(washAmount);
        wash.cost = -wash.gain;
        wash.hasGain = true;
        lines.push_back(wash);
        continue;
      }
      afterSale = !row[5].empty();
      if (!afterSale) continue;
      ChooseOnPage(*m_host, m_groups, item);
      Line line;
      line.acquired = row[4].empty() ? row[3] : row[4];
      line.sold = row[5];
      line.gain = Number(row[6]);
      line.hasGain = true;
      bool opening = false, closing = false;
      for (const HRow& detail : ListedRows(m_details)) {
        if (detail.size() != 8) continue;
        if (detail[2] == "Opening") {
          opening = true;
          line.cost = -Number(detail[7]);
          // A lot sold whole: its group amount is the trade's amount.
          if (detail[4] == detail[6]) {
            EXPECT_EQ(detail[7], detail[5]) << row[1];
          }
        } else if (detail[2] == "Closing") {
          closing = true;
          line.sales = Number(detail[7]);
        }
      }
      EXPECT_TRUE(opening && closing) << row[1];
      // A replacement lot's basis adjustment is part of its cost.
      if (row[2] == "Basis Adj.") line.cost = line.sales - line.gain;
      lines.push_back(line);
      if (labels) labels->push_back(row[2]);
    }
    return lines;
  }

  // The file the exporter writes for the format at the precision, for all
  // accounts over 2018.
  std::string Export(int formatId, int precision) {
    HExportRequest request;
    request.m_AcctId = "-1";
    request.m_AcctName = "All Accounts";
    request.m_FilePath = m_folder + "/export_" + std::to_string(formatId) + "_" + std::to_string(precision) + "_" +
                         std::to_string(m_reportYear);
    request.m_DateFrom = HDateTime(m_reportYear, 1, 1, 0, 0, 0);
    request.m_DateTo = HDateTime(m_reportYear, 12, 31, 23, 59, 59);
    request.m_Precision = precision;
    request.m_ShowDateAcquired = false;
    HExporter exporter;
    EXPECT_EQ(exporter.Export(formatId, &request), 0) << formatId;
    return ReadText(request.m_FilePath);
  }

  // Every view's lots, compared with the first view's to the cent, each
  // line adding up; the first view's lots. With totals given, each view's
  // net gain (gains less adjustments) over all its lots.
  Lots CompareViews(std::map<std::string, double>* totals) {
    struct View {
      std::string name;
      std::function<std::vector<Line>()> lines;
    };
    const std::vector<View> views = {
        {"Schedule D on screen (IRS Schedule D-1)", [&] { return ScheduleDLines(ReportsViewTypeIRSSchD); }},
        {"Schedule D on screen (Simplified)", [&] { return ScheduleDLines(ReportsViewTypeSchD); }},
        {"Schedule D on screen (Detailed)", [&] { return ScheduleDLines(ReportsViewTypeTaxSchD); }},
        {"printed Schedule D (IRS Schedule D-1)", [&] { return PrintedLines(PrintedText(ReportsViewTypeIRSSchD)); }},
        {"printed Schedule D (Detailed)", [&] { return PrintedLines(PrintedText(ReportsViewTypeTaxSchD)); }},
        {"Gain/Loss Group Details", [&] { return GroupDetailsLines(); }},
        {"IRS (TXF)", [&] { return TxfLines(Export(38, 2)); }},
        {"IRS (TXF, alternative)", [&] { return TxfLines(Export(39, 2)); }},
        {"TurboTax (TXF)", [&] { return TxfLines(Export(34, 2)); }},
        {"TurboTax (TXF) at 4 decimals", [&] { return TxfLines(Export(34, 4)); }},
        {"UltraTax CSV", [&] { return UltraTaxLines(Export(42, 2)); }},
        {"gain/loss CSV", [&] { return GainLossCsvLines(Export(30, 2)); }},
        {"gain/loss CSV at 4 decimals", [&] { return GainLossCsvLines(Export(30, 4)); }},
    };
    Lots reference;
    std::string referenceName;
    for (const View& view : views) {
      SCOPED_TRACE(view.name);
      const std::vector<Line> lines = view.lines();
      const Lots lots = SumByLot(view.name, lines);
      EXPECT_FALSE(lots.empty()) << view.name;
      double net = 0.0;
      for (const auto& [lot, f] : lots) {
        // An adjustment is never more than the loss shown.
        EXPECT_LE(f.wash, std::max(0.0, -f.gain) + 0.0005) << view.name << " " << lot << ": " << Show(f);
        EXPECT_GE(f.wash, 0.0) << view.name << " " << lot;
        net += f.gain + f.wash;
      }
      if (totals) (*totals)[view.name] = net;
      if (reference.empty()) {
        reference = lots;
        referenceName = view.name;
        continue;
      }
      EXPECT_EQ(lots.size(), reference.size()) << view.name << " against " << referenceName;
      for (const auto& [lot, f] : reference) {
        auto it = lots.find(lot);
        if (it == lots.end()) {
          ADD_FAILURE() << view.name << " lacks the lot " << lot;
          continue;
        }
        const Figures& g = it->second;
        EXPECT_TRUE(Same(f.sales, g.sales) && Same(f.cost, g.cost) && Same(f.gain, g.gain) && Same(f.wash, g.wash))
            << lot << "\n  " << referenceName << ": " << Show(f) << "\n  " << view.name << ": " << Show(g);
      }
    }
    return reference;
  }

  // WSHX: 10.5 bought 11/01/2018 at 50 and sold 12/20/2018 at 40, 4.25
  // bought back 01/08/2019 at 38 and sold 03/15/2019 at 45, 4.95 commission
  // on each trade; regrouped with the statement's trades.
  void AddFractionalWash() {
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('WSHX', 'WSHX', " +
                     std::to_string(SecurityTypeStock) + ")"));
    const struct {
      int action;
      double quantity, price;
      const char* when;
    } trades[] = {{TransActionBuy, 10.5, 50, "2018-11-01 12:00:00"},
                  {TransActionSale, 10.5, 40, "2018-12-20 12:00:00"},
                  {TransActionBuy, 4.25, 38, "2019-01-08 12:00:00"},
                  {TransActionSale, 4.25, 45, "2019-03-15 12:00:00"}};
    for (const auto& t : trades) {
      TransRecord rec = TradeRecord("WSHX", t.action, t.quantity, t.price, t.when);
      rec.Set(TransColumnCommission, "4.95");
      rec.Set(TransColumnTotal, FormatNumber(CalcTransAmount(t.action, t.quantity, t.price, 4.95, 0.0, 1.0), false,
                                             6, true));
      ASSERT_FALSE(StoreTrade(rec).empty());
    }
    HSymbolCache::Destroy();
    HTransImporter::ReloadAllManagers();
    GetGroupManager()->ReloadAndRegroup();
    ASSERT_NE(GetGroupManager()->GetGroups(), nullptr);
  }

  // The sales of the model, by date sold, with the scenario each came from.
  using ModelSales = std::map<std::string, std::pair<washmodel::ModelSale, std::string>>;

  // The account and the engine with wash sales on, without a statement.
  void StartWithoutStatement() {
    ASSERT_TRUE(AddAccountWithDefaults(1, "Brokerage"));
    ASSERT_TRUE(StartEngine());
    HSession::Instance()->GetPreferences()->SetBool(ClientPrefWashSale, true);
    GetGroupManager()->SetWashSale(true);
  }

  // A stock symbol and its trades of 2004 (day of the year), stored through
  // the store with the commission.
  void StoreTrades(const std::string& symbol, double commission,
                   const std::vector<std::tuple<int, double, double, int>>& trades) {
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('" + symbol + "', '" + symbol +
                     "', " + std::to_string(SecurityTypeStock) + ")"));
    for (const auto& [action, quantity, price, day] : trades) {
      TransRecord rec = TradeRecord(symbol, action, quantity, price, washmodel::Day(day, false) + " 12:00:00");
      rec.Set(TransColumnQty, FormatNumber(quantity, false, 6, true));
      rec.Set(TransColumnUnitPrice, FormatNumber(price, false, 6, true));
      rec.Set(TransColumnCommission, FormatNumber(commission, false, 6, true));
      rec.Set(TransColumnTotal, FormatNumber(CalcTransAmount(action, quantity, price, commission, 0.0, 1.0), false,
                                             6, true));
      ASSERT_FALSE(StoreTrade(rec).empty()) << symbol << " " << day;
    }
  }

  // The trades of a scenario of the model.
  void StoreScenario(const washmodel::Scenario& s) {
    namespace wm = washmodel;
    std::vector<std::tuple<int, double, double, int>> trades = {
        {TransActionBuy, s.bought, s.buyPrice, wm::BuyDay(s)},
        {TransActionSale, s.bought, s.sellPrice, wm::SaleDay(s)},
        {TransActionBuy, s.rebought, s.rebuyPrice, wm::RebuyDay(s)},
        {TransActionSale, s.rebought, s.resellPrice, wm::ResaleDay(s)}};
    if (s.rebought2 > 0.0) {
      trades.emplace_back(TransActionBuy, s.rebought2, s.rebuy2Price, wm::Rebuy2Day(s));
      trades.emplace_back(TransActionSale, s.rebought2, s.resell2Price, wm::Resale2Day(s));
    }
    StoreTrades(s.symbol, s.commission, trades);
  }

  // The parts of each sale in a view (by date sold): each sale line with the
  // adjustments of the "Wash Adj." lines after it, sorted, so views that
  // list the parts in another order compare.
  struct Part {
    double sales = 0.0, cost = 0.0, gain = 0.0, wash = 0.0;
    std::string label, acquired;
    bool operator<(const Part& other) const {
      return std::tie(sales, cost, gain, wash) < std::tie(other.sales, other.cost, other.gain, other.wash);
    }
  };
  static std::map<std::string, std::vector<Part>> PartsBySale(const std::vector<Line>& lines,
                                                            const std::vector<std::string>* labels = nullptr) {
    std::map<std::string, std::vector<Part>> parts;
    std::string sold;
    std::size_t saleLine = 0;
    for (const Line& line : lines) {
      if (!line.wash) {
        sold = line.sold;
        Part part;
        part.sales = line.sales;
        part.cost = line.cost;
        part.gain = line.hasGain ? line.gain : line.sales - line.cost;
        part.acquired = line.acquired;
        if (labels && saleLine < labels->size()) part.label = (*labels)[saleLine];
        ++saleLine;
        parts[sold].push_back(part);
      } else if (!sold.empty()) {
        parts[sold].back().wash += line.hasGain ? line.gain : -line.cost;
      }
    }
    for (auto& [key, list] : parts) std::sort(list.begin(), list.end());
    return parts;
  }

  static std::string ShowParts(const std::vector<Part>& parts) {
    std::string text;
    for (const Part& p : parts)
      text += "\n    " + p.label + " sales " + FormatNumber(p.sales, false, 2, false) + ", cost " +
              FormatNumber(p.cost, false, 2, false) + ", gain " + FormatNumber(p.gain, false, 2, false) + ", wash " +
              FormatNumber(p.wash, false, 2, false);
    return text;
  }

  // The year's gain, cost and sales totals the page shows for the report
  // kind, over the three classes.
  Figures PageTotals(int kind) {
    ChooseOnPage(*m_host, m_view, kind);
    const auto text = [&](int id) { return Number(m_host->GetTextControl(id)->GetText()); };
    Figures f;
    f.gain = text(ctl::kShortTermGainTotal) + text(ctl::kLongTermGainTotal) + text(ctl::kVeryLongTermGainTotal);
    f.cost = text(ctl::kShortTermCostTotal) + text(ctl::kLongTermCostTotal) + text(ctl::kVeryLongTermCostTotal);
    f.sales =
        text(ctl::kShortTermSalesTotal) + text(ctl::kLongTermSalesTotal) + text(ctl::kVeryLongTermSalesTotal);
    return f;
  }

  // The grouping made anew and the page shown for 2004.
  void RegroupAndShow2004() {
    HSymbolCache::Destroy();
    HTransImporter::ReloadAllManagers();
    GetGroupManager()->ReloadAndRegroup();
    ASSERT_NE(GetGroupManager()->GetGroups(), nullptr);
    MakePage();
    ShowYear(2004);
  }

  // The scenarios stored on a start without a statement, the page shown for
  // 2004, and the model's sales of them by the day each was sold.
  void StoreAndShow2004(const std::vector<washmodel::Scenario>& table, ModelSales& model) {
    ASSERT_NO_FATAL_FAILURE(StartWithoutStatement());
    for (const washmodel::Scenario& s : table) ASSERT_NO_FATAL_FAILURE(StoreScenario(s));
    ASSERT_NO_FATAL_FAILURE(RegroupAndShow2004());
    for (const washmodel::Scenario& s : table)
      for (const washmodel::ModelSale& sale : washmodel::ModelSales(s)) model[sale.sold] = {sale, washmodel::Show(s)};
  }

  // On the Reports screen, in the printed Schedule D and in every tax file,
  // the lines of each sale of the model add up to its rounded sales price
  // and cost, and its adjustments to the loss it disallows (in whole
  // dollars, that loss so rounded, never above the loss the lines show).
  // A sale of the symbol on the day of 2004, with its exact figures and
  // what it disallows.
  static void AddSale(ModelSales& model, const char* symbol, int day, double shares, long double proceeds,
                      long double cost, double disallowed) {
    washmodel::ModelSale s;
    s.symbol = symbol;
    s.sold = washmodel::Day(day, true);
    s.shares = shares;
    s.exactProceeds = proceeds;
    s.exactCost = cost;
    s.disallowed = disallowed;
    model[s.sold] = {s, symbol};
  }

  void CheckEverySale(const ModelSales& model, const std::string& context) {
    struct View {
      std::string name;
      std::function<std::vector<Line>()> lines;
      int decimals;
    };
    const std::vector<View> views = {
        {"Schedule D on screen (IRS Schedule D-1)", [&] { return ScheduleDLines(ReportsViewTypeIRSSchD); }, 2},
        {"Schedule D on screen (Simplified)", [&] { return ScheduleDLines(ReportsViewTypeSchD); }, 2},
        {"Schedule D on screen (Detailed)", [&] { return ScheduleDLines(ReportsViewTypeTaxSchD); }, 2},
        {"printed Schedule D (IRS Schedule D-1)", [&] { return PrintedLines(PrintedText(ReportsViewTypeIRSSchD)); }, 2},
        {"printed Schedule D (Simplified)", [&] { return PrintedLines(PrintedText(ReportsViewTypeSchD)); }, 2},
        {"printed Schedule D (Detailed)", [&] { return PrintedLines(PrintedText(ReportsViewTypeTaxSchD)); }, 2},
        {"Gain/Loss Group Details", [&] { return GroupDetailsLines(); }, 2},
        {"IRS (TXF)", [&] { return TxfLines(Export(38, 2)); }, 2},
        {"IRS (TXF, alternative)", [&] { return TxfLines(Export(39, 2)); }, 2},
        {"TaxCut (TXF, recommended)", [&] { return TxfLines(Export(27, 4)); }, 2},
        {"TurboTax (TXF)", [&] { return TxfLines(Export(34, 2)); }, 2},
        {"TurboTax (TXF) at 4 decimals", [&] { return TxfLines(Export(34, 4)); }, 2},
        {"UltraTax CSV", [&] { return UltraTaxLines(Export(42, 2)); }, 2},
        {"gain/loss CSV", [&] { return GainLossCsvLines(Export(30, 2)); }, 2},
        {"gain/loss CSV at 4 decimals", [&] { return GainLossCsvLines(Export(30, 4)); }, 2},
        {"TaxWise", [&] { return TaxWiseLines(Export(31, 2)); }, 0},
    };
    for (const View& view : views) {
      SCOPED_TRACE(view.name);
      const Lots sales = SumBySale(view.name, view.lines());
      EXPECT_EQ(sales.size(), model.size());
      for (const auto& [sold, entry] : model) {
        const washmodel::ModelSale& sale = entry.first;
        auto it = sales.find(sold);
        if (it == sales.end()) {
          ADD_FAILURE() << view.name << " lacks the sale of " << entry.second << " on " << sold;
          continue;
        }
        const Figures& f = it->second;
        const double proceeds = sale.Proceeds(view.decimals), cost = sale.Cost(view.decimals);
        const double wash = view.decimals == 0 ? sale.Adjustment(0) : sale.disallowed;
        EXPECT_TRUE(Same(f.sales, proceeds) && Same(f.cost, cost) && Same(f.gain, proceeds - cost) &&
                    Same(f.wash, wash))
            << context << ", " << entry.second << ", sold " << sold << ": " << Show(f) << "\n  the model: proceeds "
            << proceeds << ", cost " << cost << ", disallowed " << wash;
      }
    }
  }

  // The year the page and the files are made for.
  int m_reportYear = 2018;
  void ShowYear(int year) {
    m_reportYear = year;
    m_year.SetItems({std::to_string(year)});
    SetPageDates(*m_host, m_from, m_to, HDateTime(year, 1, 1), HDateTime(year, 12, 31));
    m_page->refresh();
  }

  PrecisionsKept m_precisions;
  bool m_precisionsSet = false;
  std::unique_ptr<ScriptedPageHost> m_host;
  std::unique_ptr<HReportsScreen> m_page;
  FakeChooser m_accounts, m_mode, m_rangeType, m_year, m_period, m_view;
  FakeListControl m_partI, m_partII, m_partIII, m_form4797, m_form6781, m_groups, m_details, m_wash;
  FakeDateControl m_from, m_to;
  std::string m_folder;
};

TEST_F(TaxFiguresAgree, EveryViewGivesEachLotTheSameCentsAndEveryLineAddsUp) {
  if (!std::filesystem::is_directory(QM_TESTDATA_DIR))
    GTEST_SKIP() << "The shared test data folder " << QM_TESTDATA_DIR << " is absent; test skipped.";
  ASSERT_NO_FATAL_FAILURE(ImportStatement());
  MakePage();

  // The three sales of 2018: 11.22109 of the 07/02 lot and 21.06216 of the
  // 07/09 lot on 07/24, 8.19521 of the 07/09 lot on 08/03; the losses are
  // washed by the purchases around them.
  const Lots reference = CompareViews(nullptr);
  ASSERT_FALSE(reference.empty());

  // The TaxWise file: the same lots in whole dollars, each line's figures
  // the lot's rounded to the dollar, an adjustment never above the loss
  // written.
  {
    SCOPED_TRACE("TaxWise");
    const Lots lots = SumByLot("TaxWise", TaxWiseLines(Export(31, 2)));
    EXPECT_EQ(lots.size(), reference.size());
    for (const auto& [lot, f] : reference) {
      auto it = lots.find(lot);
      if (it == lots.end()) {
        ADD_FAILURE() << "TaxWise lacks the lot " << lot;
        continue;
      }
      const Figures& g = it->second;
      for (double figure : {g.sales, g.cost, g.wash}) EXPECT_EQ(figure, std::round(figure)) << lot << ": " << Show(g);
      EXPECT_LE(std::fabs(g.sales - f.sales), 0.505) << lot << ": " << Show(g);
      EXPECT_LE(std::fabs(g.cost - f.cost), 0.505) << lot << ": " << Show(g);
      EXPECT_LE(g.wash, std::max(0.0, g.cost - g.sales)) << lot << ": " << Show(g);
      EXPECT_LE(std::fabs(g.wash - f.wash), 1.0) << lot << ": " << Show(g);
    }
  }

  // The 8.19521 shares sold on 08/03: 84.33 against a cost of 511.47, the
  // whole loss of 427.14 washed, so the lot nets to 0.00.
  auto washed = reference.find("07/09/2018 - 08/03/2018");
  ASSERT_NE(washed, reference.end());
  EXPECT_TRUE(Same(washed->second.sales, 84.33)) << Show(washed->second);
  EXPECT_TRUE(Same(washed->second.cost, 511.47)) << Show(washed->second);
  EXPECT_TRUE(Same(washed->second.gain, -427.14)) << Show(washed->second);
  EXPECT_TRUE(Same(washed->second.wash, 427.14)) << Show(washed->second);
}

// A seeded table of sales stored without any statement (fractional lots
// partly bought back, half-cent figures, lots bought back whole or with more
// shares than were sold, gains), held against a small model written apart
// from the report's rules: on the Reports screen, in the printed Schedule D
// and in every tax file, the lines of each sale add up to the sale's rounded
// sales price and cost, and its adjustments to the loss the sale disallows.
TEST_F(TaxFiguresAgree, EverySaleOfASeededTableAddsUpOnScreenInPrintAndInEveryFile) {
  namespace wm = washmodel;
  const unsigned seed = 1812u;
  const std::vector<wm::Scenario> table = wm::SeededTable(seed, 20);
  ModelSales model;
  ASSERT_NO_FATAL_FAILURE(StoreAndShow2004(table, model));
  ASSERT_EQ(model.size(), 40u);
  CheckEverySale(model, "seed " + std::to_string(seed));
}

// Losses washed into lots that are sold at a loss and washed again, stored
// without any statement. CHAIN: 7.5 bought at 50 and sold at 40 lose 75.00,
// carried by the 7.5 bought back at 41 (382.50), which sold at 35.0001
// (262.50) lose 120.00; the 2.333333 bought back wash 37.33 of it and cost
// 121.33. TWICE: two shares each losing 10.00 carried by the two bought back
// at 30.005 (80.01), sold at 25 (50.00) and bought back whole: 30.01
// disallowed, the rest of the sale's loss its last share shows. Every view
// gives each sale these figures.
TEST_F(TaxFiguresAgree, LossesWashedAgainAddUpOnScreenInPrintAndInEveryFile) {
  namespace wm = washmodel;
  ASSERT_NO_FATAL_FAILURE(StartWithoutStatement());
  ASSERT_NO_FATAL_FAILURE(StoreTrades("CHAIN", 0.0,
                                      {{TransActionBuy, 7.5, 50.0, 5},
                                       {TransActionSale, 7.5, 40.0, 100},
                                       {TransActionBuy, 7.5, 41.0, 110},
                                       {TransActionSale, 7.5, 35.0001, 150},
                                       {TransActionBuy, 2.333333, 36.0, 160},
                                       {TransActionSale, 2.333333, 37.0, 250}}));
  ASSERT_NO_FATAL_FAILURE(StoreTrades("TWICE", 0.0,
                                      {{TransActionBuy, 1.0, 20.0, 8},
                                       {TransActionBuy, 1.0, 20.0, 9},
                                       {TransActionSale, 1.0, 10.0, 103},
                                       {TransActionSale, 1.0, 10.0, 104},
                                       {TransActionBuy, 2.0, 30.005, 113},
                                       {TransActionSale, 2.0, 25.0, 153},
                                       {TransActionBuy, 2.0, 26.0, 163},
                                       {TransActionSale, 2.0, 27.0, 253}}));
  ASSERT_NO_FATAL_FAILURE(RegroupAndShow2004());
  ModelSales model;
  const auto sale = [&](const char* symbol, int day, double shares, long double proceeds, long double cost,
                        double disallowed) { AddSale(model, symbol, day, shares, proceeds, cost, disallowed); };
  sale("CHAIN", 100, 7.5, 300.0L, 375.0L, 75.00);
  sale("CHAIN", 150, 7.5, 7.5L * 35.0001L, 307.5L + 75.0L, 37.33);
  sale("CHAIN", 250, 2.333333, 2.333333L * 37.0L, 2.333333L * 36.0L + 37.33L, 0.0);
  sale("TWICE", 103, 1.0, 10.0L, 20.0L, 10.00);
  sale("TWICE", 104, 1.0, 10.0L, 20.0L, 10.00);
  sale("TWICE", 153, 2.0, 50.0L, 60.01L + 20.0L, 30.01);
  sale("TWICE", 253, 2.0, 54.0L, 52.0L + 30.01L, 0.0);
  CheckEverySale(model, "losses washed again");
}

// 3 shares bought at 20.0017 and sold at 16.668 (50.00 against 60.01, a loss
// of 10.0011 exactly) are all bought back: the whole 10.01 the line shows is
// disallowed on screen, in print and in every file, and the shares bought
// back cost 51.00 + 10.01.
TEST_F(TaxFiguresAgree, ALossBoughtBackWholeIsDisallowedAsItsLineShowsItEverywhere) {
  ASSERT_NO_FATAL_FAILURE(StartWithoutStatement());
  ASSERT_NO_FATAL_FAILURE(StoreTrades("WHOLE", 0.0,
                                      {{TransActionBuy, 3.0, 20.0017, 5},
                                       {TransActionSale, 3.0, 16.668, 30},
                                       {TransActionBuy, 3.0, 17.0, 40},
                                       {TransActionSale, 3.0, 18.0, 120}}));
  ASSERT_NO_FATAL_FAILURE(RegroupAndShow2004());
  ModelSales model;
  AddSale(model, "WHOLE", 30, 3.0, 3.0L * 16.668L, 3.0L * 20.0017L, 10.01);
  AddSale(model, "WHOLE", 120, 3.0, 54.0L, 51.0L + 10.01L, 0.0);
  CheckEverySale(model, "a loss bought back whole");
}

// A lot of fractional shares partly bought back, with the statement's trades:
// the washed 4.25 of the 10.5 WSHX shares lose 114.90 x 4.25 / 10.5 = 46.507,
// 46.51, on every screen, printout and file, and the lot nets to -68.39
// wherever it is cut into its washed part and the rest; every view's 2018
// adds up to 79.01 (the statement's 147.40 and the lot's -68.39). In 2019 the
// replacement costs 166.45 + 46.51 = 212.96 everywhere, and the two years
// deduct the -95.05 the WSHX trades lost.
TEST_F(TaxFiguresAgree, TheWashedPartOfAFractionalLotIsOneFigureEverywhere) {
  if (!std::filesystem::is_directory(QM_TESTDATA_DIR))
    GTEST_SKIP() << "The shared test data folder " << QM_TESTDATA_DIR << " is absent; test skipped.";
  ASSERT_NO_FATAL_FAILURE(ImportStatement());
  ASSERT_NO_FATAL_FAILURE(AddFractionalWash());
  MakePage();

  std::map<std::string, double> totals2018;
  const Lots lots2018 = CompareViews(&totals2018);
  auto lot = lots2018.find("11/01/2018 - 12/20/2018");
  ASSERT_NE(lot, lots2018.end());
  EXPECT_TRUE(Same(lot->second.sales, 415.05)) << Show(lot->second);
  EXPECT_TRUE(Same(lot->second.cost, 529.95)) << Show(lot->second);
  EXPECT_TRUE(Same(lot->second.gain, -114.90)) << Show(lot->second);
  EXPECT_TRUE(Same(lot->second.wash, 46.51)) << Show(lot->second);
  for (const auto& [view, total] : totals2018) EXPECT_TRUE(Same(total, 79.01)) << view << ": " << total;

  ShowYear(2019);
  std::map<std::string, double> totals2019;
  const Lots lots2019 = CompareViews(&totals2019);
  ASSERT_EQ(lots2019.size(), 1u);
  const Figures& replacement = lots2019.begin()->second;
  EXPECT_TRUE(Same(replacement.sales, 186.30)) << Show(replacement);
  EXPECT_TRUE(Same(replacement.cost, 212.96)) << Show(replacement);
  EXPECT_TRUE(Same(replacement.wash, 0.0)) << Show(replacement);
  for (const auto& [view, total] : totals2019) {
    EXPECT_TRUE(Same(total, -26.66)) << view << ": " << total;
    // The WSHX trades over both years: the 2018 lot's -68.39 and this.
    EXPECT_TRUE(Same(totals2018[view] - 147.40 + total, -95.05)) << view;
  }
}

// A seeded table of plain washed sales and of sales that mix a portion at a
// loss, washed in part, with shares of their own at a gain: the Gain/Loss
// Group Details cut each sale into the parts the report by wash event lists,
// with the same sales price, cost, gain and adjustment per part; the Wash
// Sale Event Summary's lines of a sale add up to the gains of its portions
// and washed parts there; and the year's totals of every Schedule D view
// and of the Status Summary are the report's to the cent.
TEST_F(TaxFiguresAgree, EveryViewCutsASaleIntoTheReportsPartsAndTotalsTheYearAlike) {
  namespace wm = washmodel;
  const unsigned seed = 18121u;
  std::vector<wm::Scenario> table = wm::SeededTable(seed, 20);
  for (const wm::Scenario& s : wm::SeededMixedTable(seed + 1, 16, 20)) table.push_back(s);
  ModelSales model;
  ASSERT_NO_FATAL_FAILURE(StoreAndShow2004(table, model));
  ASSERT_EQ(model.size(), 88u);
  CheckEverySale(model, "seed " + std::to_string(seed));

  // The parts of each sale: the report by wash event's and the Group
  // Details' alike.
  const auto report = PartsBySale(ScheduleDLines(ReportsViewTypeTaxSchD));
  std::vector<std::string> labels;
  const std::vector<Line> groupLines = GroupDetailsLines(&labels);
  const auto groups = PartsBySale(groupLines, &labels);
  ASSERT_EQ(report.size(), model.size());
  int cutSales = 0;
  for (const auto& [sold, parts] : report) {
    auto it = groups.find(sold);
    if (it == groups.end()) {
      ADD_FAILURE() << "the Group Details lack the sale of " << sold;
      continue;
    }
    if (parts.size() > 1) ++cutSales;
    bool same = parts.size() == it->second.size();
    for (std::size_t i = 0; same && i < parts.size(); ++i) {
      const Part& a = parts[i];
      const Part& b = it->second[i];
      same = Same(a.sales, b.sales) && Same(a.cost, b.cost) && Same(a.gain, b.gain) && Same(a.wash, b.wash);
    }
    EXPECT_TRUE(same) << model[sold].second << ", sold " << sold << "\n  the report:" << ShowParts(parts)
                      << "\n  the Group Details:" << ShowParts(it->second);
  }
  EXPECT_GE(cutSales, 20);

  // The Wash Sale Event Summary lists a sale's portions and washed parts:
  // its lines of the sale add up to their gains in the report by wash event
  // (a portion is acquired on its tacked date, before the lot was bought).
  ChooseOnPage(*m_host, m_view, ReportsViewTypeWashSales);
  std::map<std::string, double> summaryGains;
  for (const HRow& row : ListedRows(m_wash))
    if (row.size() >= 13 && !row[6].empty()) summaryGains[row[6]] += Number(row[7]);
  int listed = 0;
  for (const auto& [sold, parts] : report) {
    double washedOrCarried = 0.0;
    bool any = false;
    for (const Part& part : parts)
      if (part.acquired != model[sold].first.bought || part.wash > 0.0) {
        washedOrCarried += part.gain;
        any = true;
      }
    if (!any) continue;
    ++listed;
    EXPECT_TRUE(Same(summaryGains[sold], washedOrCarried))
        << model[sold].second << ", sold " << sold << ": the summary " << summaryGains[sold] << ", the parts "
        << washedOrCarried << ShowParts(parts);
  }
  EXPECT_GE(listed, 40);

  // The year's totals: every Schedule D view's and the Status Summary's.
  const Figures detailed = PageTotals(ReportsViewTypeTaxSchD);
  double cost = 0, sales = 0, gain = 0, longSales = 0, priorShort = 0, currentShort = 0, openShort = 0;
  ComputeTaxReportTotals("1", HDateTime(2004, 1, 1, 0, 0, 0), HDateTime(2004, 12, 31, 23, 59, 59), cost, sales, gain,
                         longSales, priorShort, currentShort, openShort);
  Figures status;
  status.cost = cost;
  status.sales = sales;
  status.gain = gain;
  for (const auto& [name, f] : {std::pair<std::string, Figures>{"IRS Schedule D-1", PageTotals(ReportsViewTypeIRSSchD)},
                                {"Simplified", PageTotals(ReportsViewTypeSchD)},
                                {"Status Summary", status}})
    EXPECT_TRUE(Same(f.gain, detailed.gain) && Same(f.cost, detailed.cost) && Same(f.sales, detailed.sales))
        << name << ": " << Show(f) << "\n  the report by wash event: " << Show(detailed);
  // The year gains what the model's sales gain less their adjustments.
  double modelGain = 0.0;
  for (const auto& [sold, entry] : model) modelGain += entry.first.Proceeds(2) - entry.first.Cost(2) + entry.first.disallowed;
  EXPECT_TRUE(Same(detailed.gain, modelGain)) << detailed.gain << " against the model's " << modelGain;
}

}  // namespace
}  // namespace qmtest
