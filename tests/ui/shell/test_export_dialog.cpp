// File > Export's three save dialogs on the real database with the engine
// running: the format each file type and report method give, the version
// note of the older TXF files, the choices (accounts, report methods, dates,
// decimals), the files the commands write compared with the exporter's own
// for the same request, Cancel and an unwritable folder; and the choices
// shown inside the Qt file dialog, in their tab order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "screens/edit/CExportFileDialog.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/dialogs/edit/CExportFileForm.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/FileCommands.h"
#include "ui/shell/frame/FileDialogs.h"

namespace fs = std::filesystem;
using Dlg = CExportFileDialog;

namespace {

PackedTime Day(int y, int m, int d) { return HDateTime(y, m, d).GetValue(); }

// The entry of the year in the dialog's year list.
int YearEntry(const CExportFileDialog& dialog, int year) {
  for (size_t i = 0; i < dialog.Years().size(); ++i)
    if (dialog.Years()[i].value == year) return static_cast<int>(i);
  return -1;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file dialog played by a script that works the export choices and picks
// the type list's entry and the path; false is Cancel.
class ScriptedExportDialogs : public IFileDialogs {
 public:
  std::function<bool(Dlg& choices, int& filter, std::string& path)> script;
  std::vector<FileDialogRequest> requests;
  bool Choose(const FileDialogRequest& request, std::string& path) override {
    requests.push_back(request);
    auto* choices = dynamic_cast<Dlg*>(request.panel);
    int filter = 1;
    const bool ok = choices && script && script(*choices, filter, path);
    if (request.chosenFilter) *request.chosenFilter = ok ? filter : 0;
    return ok;
  }
};

class ExportDialogTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    clock = std::make_unique<qmtest::PinnedClock>(2010, 6, 15, 12, 0, 0);
    folder = qmtest::MakeTempFolder("export_dialog");
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('ABC', 'ABC', 0)"));
    Trade(TransActionBuy, 100, 10, "2001-02-01 10:00:00");
    Trade(TransActionSale, 100, 12, "2001-05-01 10:00:00");
    Trade(TransActionBuy, 50, 20, "2009-03-02 10:00:00");
    Trade(TransActionSale, 50, 25, "2009-06-01 10:00:00");
    Trade(TransActionBuy, 10, 5, "2009-04-02 10:00:00", 2);
    Trade(TransActionSale, 10, 4, "2009-08-03 10:00:00", 2);
    ASSERT_TRUE(StartEngine());
    HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
    criteria.m_AccountId = "-1";
    criteria.m_RangeType = 0;
    GetQuillmarkApp()->SetCriteria(criteria);
  }
  void TearDown() override {
    clock.reset();
    qmtest::ScreenEngineTest::TearDown();
    qmtest::Messages().Clear();
  }
  static void Trade(int action, double qty, double price, const std::string& when, int account = 1) {
    TransRecord rec = qmtest::TradeRecord("ABC", action, qty, price, when, account);
    qmtest::StoreTrade(rec);
  }
  // What the exporter writes for the format and the dialog's request.
  std::string Expected(int format, const Dlg& dialog, const std::string& name) {
    HExportRequest request;
    request.m_AcctId = std::to_string(dialog.AccountId());
    request.m_AcctName = dialog.AccountText();
    request.m_FilePath = folder + "/" + name;
    request.m_DateFrom = dialog.RangeStart();
    request.m_DateTo = dialog.RangeEnd();
    request.m_Precision = dialog.Precision();
    request.m_ShowDateAcquired = HSession::Instance()->GetPreferences()->GetBool(2);
    HExporter exporter;
    EXPECT_NE(exporter.Export(format, &request), -1) << format;
    return Read(request.m_FilePath);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& m : qmtest::Messages().Messages()) out.push_back(m.text);
    return out;
  }

  std::unique_ptr<qmtest::PinnedClock> clock;
  std::string folder;
  ScriptedExportDialogs dialogs;
};

// Each file type with each report method and a range starting in 2001 or
// 2002 gives its format id; the groups and the history have their own.
TEST_F(ExportDialogTest, FileTypeReportAndStartYearGiveTheFormat) {
  struct Case {
    int filter;
    int scheduleD2001, scheduleD2002, form4797;
  };
  const Case cases[] = {{1, 38, 38, 29}, {2, 39, 39, 29}, {3, 27, 27, 29}, {4, 37, 37, 29},
                        {5, 31, 31, 31}, {6, 36, 34, 33}, {7, 42, 42, 43}, {8, 36, 34, 33}};
  Dlg dialog;
  ASSERT_TRUE(dialog.SetKind(Dlg::kTaxSoftware));
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.ReportMethods().size(), 2u);
  for (const Case& c : cases)
    for (int report : {0, 1})
      for (int year : {2001, 2002}) {
        dialog.SelectRangeType(0);
        dialog.SelectReport(report);
        dialog.OnFromDateChanged(Day(year, 1, 1));
        dialog.OnToDateChanged(Day(year, 12, 31));
        dialog.SetFilterIndex(c.filter);
        dialog.ReadChoices();
        const int expected = report == 1 ? c.form4797 : year == 2001 ? c.scheduleD2001 : c.scheduleD2002;
        EXPECT_EQ(dialog.FormatId(), expected) << c.filter << " " << report << " " << year;
      }
  dialog.SetFilterIndex(9);
  EXPECT_EQ(dialog.FormatId(), -1);
  for (auto [kind, format] : {std::pair{Dlg::kHistory, 35}, std::pair{Dlg::kGroups, 30}}) {
    Dlg other;
    ASSERT_TRUE(other.SetKind(kind));
    EXPECT_EQ(other.FormatId(), format);
  }
  EXPECT_FALSE(dialog.SetKind(3));
  EXPECT_EQ(dialog.Kind(), Dlg::kTaxSoftware);
}

// "TurboTax (TXF)" from 2001 notes the older TXF version and writes its
// file; from 2002 it writes the newer one without a word; an entry beyond the
// list writes nothing.
TEST_F(ExportDialogTest, TurboTaxFilesFollowTheStartYear) {
  struct Case {
    int startYear;
    int filter;
    int format;  // -1: nothing written
    bool note;
  };
  const Case cases[] = {{2001, 6, 36, true}, {2002, 6, 34, false}, {2009, 9, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startYear);
    qmtest::Messages().Clear();
    const std::string name = "turbo" + std::to_string(c.startYear) + ".txf";
    dialogs.script = [&](Dlg& choices, int& filter, std::string& path) {
      choices.SelectRangeType(0);
      choices.OnToDateChanged(Day(2009, 12, 31));
      choices.OnFromDateChanged(Day(c.startYear, 1, 1));
      filter = c.filter;
      path = folder + "/" + name;
      return true;
    };
    Dlg dialog;
    ASSERT_EQ(dialog.DoModal(Dlg::kTaxSoftware, &dialogs), platform::kIdOk);
    EXPECT_EQ(dialog.ExportData(), c.format != -1);
    if (c.format == -1) {
      EXPECT_FALSE(fs::exists(folder + "/" + name));
      EXPECT_TRUE(Texts().empty());
      continue;
    }
    EXPECT_EQ(Texts(), c.note ? std::vector<std::string>{Dlg::kVersionNote} : std::vector<std::string>{});
    if (c.note) EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, platform::kMbIconWarning);
    const std::string written = Read(folder + "/" + name);
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, Expected(c.format, dialog, "expected_" + name));
  }
}

// With Year "All" (a range that begins long before any trade) the TurboTax
// and ProSeries files are of the TXF version of the sales in them: the newer
// one without a word when every sale is of 2002 or later, version 36 with
// its note only when a sale of 2001 is in the file.
TEST_F(ExportDialogTest, YearAllWritesTheVersionOfTheSalesInTheFile) {
  struct Case {
    const char* account;  // the "Use Account:" entry
    int filter;
    const char* version;  // the file's first line
    bool note;
  };
  const Case cases[] = {{"Second", 6, "V042", false},
                        {"Second", 8, "V042", false},
                        {"All Accounts", 6, "V36", true},
                        {"All Accounts", 8, "V36", true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.account) + " " + std::to_string(c.filter));
    qmtest::Messages().Clear();
    const std::string name = "all" + std::to_string(++n) + ".txf";
    dialogs.script = [&](Dlg& choices, int& filter, std::string& path) {
      for (size_t i = 0; i < choices.Accounts().size(); ++i)
        if (choices.Accounts()[i].text == c.account) choices.SelectAccount(static_cast<int>(i));
      choices.SelectRangeType(1);
      choices.SelectYear(0);
      EXPECT_EQ(choices.Years()[0].text, "All");
      filter = c.filter;
      path = folder + "/" + name;
      return true;
    };
    Dlg dialog;
    ASSERT_EQ(dialog.DoModal(Dlg::kTaxSoftware, &dialogs), platform::kIdOk);
    EXPECT_LE(dialog.StartYear(), 2001) << "the range begins before 2002";
    EXPECT_TRUE(dialog.ExportData());
    const std::string written = Read(folder + "/" + name);
    EXPECT_EQ(written.substr(0, written.find("\r\n")), c.version);
    EXPECT_NE(written.find("ABC"), std::string::npos);
    EXPECT_EQ(Texts(), c.note ? std::vector<std::string>{Dlg::kVersionNote} : std::vector<std::string>{});
  }
}

// A name given without an extension gets its file type's own: ".csv" for
// UltraTax, ".tw" for TaxWise, ".txf" for the TXF files; a name with one
// keeps it.
TEST_F(ExportDialogTest, EachFileTypeGivesANameItsOwnExtension) {
  struct Case {
    int filter;
    const char* given;
    const char* written;
  };
  const Case cases[] = {{7, "ultra", "ultra.csv"},      {5, "taxwise", "taxwise.tw"}, {1, "irs", "irs.txf"},
                        {6, "turbo", "turbo.txf"},      {7, "dotted.", "dotted.csv"}, {7, "kept.txt", "kept.txt"},
                        {5, "v1.2/plain", "v1.2/plain.tw"}};
  fs::create_directories(folder + "/v1.2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    dialogs.script = [&](Dlg& choices, int& filter, std::string& path) {
      choices.SelectRangeType(0);
      choices.OnFromDateChanged(Day(2009, 1, 1));
      choices.OnToDateChanged(Day(2009, 12, 31));
      filter = c.filter;
      path = folder + "/" + c.given;
      return true;
    };
    Dlg dialog;
    ASSERT_EQ(dialog.DoModal(Dlg::kTaxSoftware, &dialogs), platform::kIdOk);
    EXPECT_EQ(dialog.Path(), folder + "/" + c.written);
    EXPECT_TRUE(dialog.ExportData());
    EXPECT_TRUE(fs::exists(folder + "/" + c.written));
  }
}

// The same in the Qt save dialog: a name typed without an extension, or
// typed with the first type's before another type was chosen, gets the
// chosen type's extension.
TEST_F(ExportDialogTest, TheQtSaveDialogGivesTheChosenTypesExtension) {
  struct Case {
    int filter;
    const char* typed;
    const char* chosen;
  };
  const Case cases[] = {{7, "ultra", "ultra.csv"},
                        {5, "taxwise", "taxwise.tw"},
                        {1, "irs", "irs.txf"},
                        {7, "named.txf", "named.csv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    qmtest::WhenModal(
        [&](QWidget* w) {
          auto* dialog = qobject_cast<QFileDialog*>(w);
          auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          ASSERT_NE(name, nullptr);
          name->setText(QString::fromStdString(folder + "/" + c.typed));
          dialog->selectNameFilter(dialog->nameFilters().value(c.filter - 1));
          static_cast<QDialog*>(dialog)->accept();
        },
        [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; });
    QtFileDialogs qtDialogs(nullptr);
    qmui::RegisterExportFileForm();
    Dlg dialog;
    ASSERT_EQ(dialog.DoModal(Dlg::kTaxSoftware, &qtDialogs), platform::kIdOk);
    EXPECT_EQ(dialog.FilterIndex(), c.filter);
    EXPECT_EQ(dialog.Path(), fs::canonical(folder).string() + "/" + c.chosen);
  }
}

// The choices: the report methods of the tax files, no report for the
// groups, "All Accounts" as -1, the slider at the client's decimals, and
// the two dates kept in order.
TEST_F(ExportDialogTest, TheChoicesFollowTheirRules) {
  HSession::Instance()->GetPreferences()->SetString(9, "4");
  Dlg tax;
  ASSERT_TRUE(tax.SetKind(Dlg::kTaxSoftware));
  tax.OnInitDialog();
  std::vector<std::string> reports, accounts, ranges;
  for (const auto& e : tax.ReportMethods()) reports.push_back(e.text);
  for (const auto& e : tax.Accounts()) accounts.push_back(e.text);
  for (const auto& e : tax.RangeTypes()) ranges.push_back(e.text);
  EXPECT_EQ(reports, (std::vector<std::string>{"Schedule D", "Form 4797"}));
  EXPECT_EQ(tax.ReportIndex(), 0);
  EXPECT_EQ(accounts, (std::vector<std::string>{"All Accounts", "Main", "Second"}));
  EXPECT_EQ(ranges, (std::vector<std::string>{"From & To Dates", "Year & Tax Period"}));
  EXPECT_TRUE(tax.ShowsReport());
  EXPECT_EQ(tax.Precision(), 4);
  EXPECT_EQ(tax.Years().front().text, "All");
  EXPECT_EQ(tax.Years().back().value, 2010);
  EXPECT_EQ(tax.Years()[1].value, 2001) << "from the year of the first trade";
  tax.ReadChoices();
  EXPECT_EQ(tax.AccountId(), -1);
  EXPECT_EQ(tax.AccountText(), "All Accounts");
  tax.SelectAccount(2);
  tax.OnPrecisionScroll(2);
  tax.ReadChoices();
  EXPECT_EQ(tax.AccountId(), 2);
  EXPECT_EQ(tax.Precision(), 2);

  // From moved past To moves To; To moved before From moves From.
  tax.OnFromDateChanged(Day(2009, 1, 1));
  tax.OnToDateChanged(Day(2009, 3, 1));
  tax.OnFromDateChanged(Day(2009, 5, 5));
  EXPECT_EQ(tax.To(), Day(2009, 5, 5));
  tax.OnToDateChanged(Day(2008, 2, 2));
  EXPECT_EQ(tax.From(), Day(2008, 2, 2));
  tax.ReadChoices();
  EXPECT_EQ(tax.RangeStart(), Day(2008, 2, 2));
  EXPECT_EQ(tax.RangeEnd(), HDateTime(2008, 2, 2, 23, 59, 59).GetValue());

  // Year and tax period: the lists, the labels and the period's range.
  tax.SelectRangeType(1);
  EXPECT_EQ(tax.FromLabel(), "Year:");
  EXPECT_EQ(tax.ToLabel(), "Period:");
  tax.SelectYear(YearEntry(tax, 2009));
  ASSERT_GE(tax.Periods().size(), 1u);
  tax.SelectPeriod(0);
  tax.ReadChoices();
  PackedTime from = 0, to = 0;
  GetPeriodRange(2009, tax.Periods()[0].value, RangeEndDate(2), RangeFirstYear(2), from, to);
  EXPECT_EQ(tax.RangeStart(), from);
  EXPECT_EQ(tax.RangeEnd(), to);
  EXPECT_EQ(tax.StartYear(), 2009);

  Dlg groups;
  ASSERT_TRUE(groups.SetKind(Dlg::kGroups));
  groups.OnInitDialog();
  EXPECT_FALSE(groups.ShowsReport());
  EXPECT_TRUE(groups.ReportMethods().empty());
  EXPECT_TRUE(groups.HasPrecision());
  Dlg history;
  ASSERT_TRUE(history.SetKind(Dlg::kHistory));
  EXPECT_FALSE(history.HasPrecision());
  EXPECT_EQ(history.Title(), "Export Transaction History...");
}

class ExportCommandTest : public ExportDialogTest {
 protected:
  void SetUp() override {
    ExportDialogTest::SetUp();
    if (HasFatalFailure()) return;
    frame = std::make_unique<CMainFrame>(&settings);
    frame->FileCommands().SetFileDialogs(&dialogs);
  }
  void TearDown() override {
    frame.reset();
    ExportDialogTest::TearDown();
  }
  AppSettings settings;
  std::unique_ptr<CMainFrame> frame;
};

// Export > To Tax Software, "IRS (TXF)", tax year 2009: the exporter's file
// for format 38 and the same request. Cancel writes nothing; a folder that
// cannot be written says so.
TEST_F(ExportCommandTest, ToTaxSoftwareWritesTheExportersFile) {
  Dlg* shown = nullptr;
  PackedTime start = 0, end = 0;
  int account = 0;
  std::string accountText;
  dialogs.script = [&](Dlg& choices, int& filter, std::string& path) {
    shown = &choices;
    choices.SelectRangeType(1);
    choices.SelectYear(YearEntry(choices, 2009));
    choices.SelectPeriod(0);
    choices.ReadChoices();
    start = choices.RangeStart();
    end = choices.RangeEnd();
    account = choices.AccountId();
    accountText = choices.AccountText();
    filter = 1;
    path = folder + "/irs.txf";
    return true;
  };
  ASSERT_TRUE(frame->UpdateCommand(CFileCommands::kCmdExportTaxSoftware).enabled);
  ASSERT_TRUE(frame->RouteCommand(CFileCommands::kCmdExportTaxSoftware));
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Export As");
  EXPECT_EQ(dialogs.requests[0].filters.size(), 8u);
  EXPECT_EQ(dialogs.requests[0].filters[0].label, "IRS (TXF)");
  EXPECT_EQ(HDateTime(start).GetYear(), 2009);
  // Written: the message names the file.
  ASSERT_EQ(Texts(), std::vector<std::string>{Dlg::WrittenMessage(folder + "/irs.txf")});
  EXPECT_NE(Texts()[0].find(folder + "/irs.txf"), std::string::npos);
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, platform::kMbIconInformation);
  HExportRequest request;
  request.m_AcctId = std::to_string(account);
  request.m_AcctName = accountText;
  request.m_FilePath = folder + "/expected.txf";
  request.m_DateFrom = start;
  request.m_DateTo = end;
  request.m_Precision = HSession::Instance()->GetPreferences()->GetInt(9);
  request.m_ShowDateAcquired = HSession::Instance()->GetPreferences()->GetBool(2);
  HExporter exporter;
  ASSERT_NE(exporter.Export(38, &request), -1);
  const std::string written = Read(folder + "/irs.txf");
  EXPECT_NE(written.find("ABC"), std::string::npos);
  EXPECT_EQ(written, Read(request.m_FilePath));

  // Cancel: nothing written, nothing said.
  qmtest::Messages().Clear();
  for (int id : {CFileCommands::kCmdExportHistory, CFileCommands::kCmdExportTaxSoftware,
                 CFileCommands::kCmdExportGroups}) {
    dialogs.script = [](Dlg&, int&, std::string&) { return false; };
    const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    ASSERT_TRUE(frame->RouteCommand(id));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before) << id;
    EXPECT_TRUE(Texts().empty()) << id;
  }

  // A folder that is not there: the warning, and the database untouched.
  const std::string trades = qmtest::ScalarOf("select count(*) from trans_table");
  for (int id : {CFileCommands::kCmdExportHistory, CFileCommands::kCmdExportGroups}) {
    qmtest::Messages().Clear();
    dialogs.script = [&](Dlg&, int& filter, std::string& path) {
      filter = 1;
      path = folder + "/missing/folder/out.csv";
      return true;
    };
    ASSERT_TRUE(frame->RouteCommand(id));
    ASSERT_EQ(Texts(), std::vector<std::string>{Dlg::kExportFailedMessage}) << id;
    EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, platform::kMbIconWarning);
  }
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), trades);
}

// The choices inside the Qt file dialog: below its rows, the report row
// only for the tax files, the lists in place of the pickers for a tax
// period, and Tab going down the rows; the chosen file type comes back.
TEST_F(ExportDialogTest, TheQtFileDialogShowsTheChoicesInItsLayout) {
  HSession::Instance()->GetPreferences()->SetString(9, "3");
  for (int kind : {Dlg::kTaxSoftware, Dlg::kGroups}) {
    SCOPED_TRACE(kind);
    std::vector<QWidget*> order, expected;
    bool reportShown = true, listsShown = false, picked = false;
    int slider = -1;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog || !dialog->isVisible()) continue;
        poll.stop();
        auto* form = static_cast<CExportFileForm*>(dialog->findChild<QWidget*>(QStringLiteral("ExportChoices")));
        if (!form) {
          dialog->reject();
          return;
        }
        reportShown = form->ReportList()->isVisible();
        slider = form->PrecisionSlider() ? form->PrecisionSlider()->value() : -1;
        // Tab from the account list down the rows.
        for (QWidget* row : std::vector<QWidget*>{form->AccountList(), form->ReportList(), form->RangeTypeList(),
                                                  form->FromPicker(), form->ToPicker(), form->PrecisionSlider()})
          if (row && row->isVisible() && expected.size() < 5) expected.push_back(row);
        // The focus chain from the account list, as Tab walks it.
        order.push_back(form->AccountList());
        for (QWidget* w = form->AccountList()->nextInFocusChain(); w && w != form->AccountList() && order.size() < 5;
             w = w->nextInFocusChain())
          if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && form->isAncestorOf(w) &&
              !qobject_cast<QLineEdit*>(w))
            order.push_back(w);
        form->RangeTypeList()->setCurrentIndex(1);
        listsShown = form->YearList()->isVisible() && !form->FromPicker()->isVisible();
        if (kind == Dlg::kTaxSoftware) {
          const QStringList filters = dialog->nameFilters();
          dialog->selectNameFilter(filters.value(5));
          picked = true;
        }
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          name->setText(QString::fromStdString(folder + "/shown" + std::to_string(kind)));
        static_cast<QDialog*>(dialog)->accept();
        return;
      }
    });
    poll.start();
    QtFileDialogs qtDialogs(nullptr);
    qmui::RegisterExportFileForm();
    Dlg dialog;
    ASSERT_EQ(dialog.DoModal(kind, &qtDialogs), platform::kIdOk);
    poll.stop();
    EXPECT_EQ(reportShown, kind == Dlg::kTaxSoftware);
    EXPECT_EQ(slider, 3);
    EXPECT_TRUE(listsShown);
    EXPECT_EQ(dialog.RangeTypeIndex(), 1);
    if (picked) EXPECT_EQ(dialog.FilterIndex(), 6);
    EXPECT_EQ(dialog.Path().rfind(fs::canonical(folder).string() + "/shown", 0), 0u) << dialog.Path();
    // Account, (report,) range type, From, To, then the slider.
    EXPECT_EQ(order, expected);
  }
}

// The mnemonic letter of a label's or button's text ("&&" is no mnemonic);
// null when it has none.
QChar MnemonicOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toUpper();
  }
  return {};
}

// Every labelled field of the save dialog, its own rows and the export
// choices alike, has an Alt letter of its own: no two labels or buttons of
// the dialog share one, and the letter of each choice takes the keyboard to
// its field, typing nothing into the file name (Range Type's letter is R,
// the first). For every kind, with dates and with the year and period.
TEST_F(ExportDialogTest, EveryLabelledFieldHasItsOwnAltLetter) {
  for (int kind : {Dlg::kHistory, Dlg::kTaxSoftware, Dlg::kGroups})
    for (int range : {0, 1}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", range type " + std::to_string(range));
      std::vector<std::string> problems;
      std::vector<std::pair<Qt::Key, QWidget*>> letters;
      bool shown = false;
      qmtest::WhenModal(
          [&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            auto* form = static_cast<CExportFileForm*>(dialog->findChild<QWidget*>(QStringLiteral("ExportChoices")));
            ASSERT_NE(form, nullptr);
            shown = true;
            QApplication::setActiveWindow(dialog);
            form->RangeTypeList()->setCurrentIndex(range);
            QApplication::processEvents();
            std::map<QChar, std::string> taken;
            auto take = [&](const QString& text, const char* what) {
              const QChar letter = MnemonicOf(text);
              if (letter.isNull()) return letter;
              const auto [at, added] = taken.emplace(letter, text.toStdString());
              if (!added)
                problems.push_back(std::string(what) + " \"" + text.toStdString() + "\" shares its letter with \"" +
                                   at->second + "\"");
              return letter;
            };
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
              if (!label->isVisibleTo(dialog) || label->text().isEmpty()) continue;
              const QChar letter = take(label->text(), "label");
              // Every label names a field but the slider's digits.
              if (label->text().at(0).isDigit()) continue;
              if (letter.isNull() || !label->buddy() || !label->buddy()->isVisibleTo(dialog)) {
                problems.push_back("label \"" + label->text().toStdString() + "\" has no letter for a shown field");
                continue;
              }
              if (label->buddy() == form->RangeTypeList() && letter != QLatin1Char('R'))
                problems.push_back("Range Type's letter is not R");
              letters.emplace_back(static_cast<Qt::Key>(QKeySequence::fromString(letter)[0].key()), label->buddy());
            }
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
              if (button->isVisibleTo(dialog)) take(button->text(), "button");
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QStringLiteral("typed"));
            name->setFocus();
            for (const auto& [key, field] : letters) {
              qmtest::PressMnemonic(dialog, key);
              QWidget* focus = QApplication::focusWidget();
              if (focus != field && !field->isAncestorOf(focus))
                problems.push_back("Alt+" + QKeySequence(key).toString().toStdString() + " does not reach its field");
            }
            if (name->text() != QStringLiteral("typed"))
              problems.push_back("the letters typed \"" + name->text().toStdString() + "\" into the file name");
            dialog->reject();
          },
          [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; });
      QtFileDialogs qtDialogs(nullptr);
      qmui::RegisterExportFileForm();
      Dlg dialog;
      EXPECT_EQ(dialog.DoModal(kind, &qtDialogs), platform::kIdCancel);
      EXPECT_TRUE(shown);
      EXPECT_GE(letters.size(), 4u);
      EXPECT_TRUE(problems.empty()) << [&] {
        std::string all;
        for (const std::string& p : problems) all += p + "\n";
        return all;
      }();
    }
}

// A date typed into From or To is taken, and the first Tab after it goes on
// to the next field.
TEST_F(ExportDialogTest, TheFirstTabAfterATypedDateLeavesTheField) {
  std::vector<std::string> problems;
  qmtest::WhenModal(
      [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        auto* form = static_cast<CExportFileForm*>(dialog->findChild<QWidget*>(QStringLiteral("ExportChoices")));
        QApplication::setActiveWindow(dialog);
        form->RangeTypeList()->setCurrentIndex(0);
        struct Case {
          QWidget* field;
          const char* typed;
          QWidget* next;
        };
        for (const Case& c : {Case{form->FromPicker(), "02/01/2009", form->ToPicker()},
                              Case{form->ToPicker(), "3/3/2009", form->PrecisionSlider()},
                              Case{form->FromPicker(), "1/5/2009", form->ToPicker()}}) {
          c.field->setFocus(Qt::TabFocusReason);
          qmtest::WaitUntil([&] { return c.field->hasFocus(); });
          for (const char* k = c.typed; *k; ++k) QTest::keyClick(QApplication::focusWidget(), *k);
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
          QWidget* focus = QApplication::focusWidget();
          if (focus != c.next && !c.next->isAncestorOf(focus))
            problems.push_back(std::string(c.typed) + ": Tab went to " +
                               (focus ? focus->metaObject()->className() : std::string("nothing")));
        }
        dialog->reject();
      },
      [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; });
  QtFileDialogs qtDialogs(nullptr);
  qmui::RegisterExportFileForm();
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(Dlg::kTaxSoftware, &qtDialogs), platform::kIdCancel);
  EXPECT_TRUE(problems.empty()) << [&] {
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    return all;
  }();
}

}  // namespace
