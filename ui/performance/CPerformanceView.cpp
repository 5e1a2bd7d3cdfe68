/*
 * Builds and runs the performance screen: selectors at the top, then one of several tables or a
 * chart, with totals and a row of buttons. Widgets are registered under numeric ids in m_Controls,
 * and layout, visibility and the links to the screen model look them up by those ids. A user's
 * choice enters an On...Change handler, which stores it in the shared report criteria and notifies
 * the model; account leads on to security type and then to security, and mode leads on to view.
 * SyncFromSession takes the other direction on activation, with m_SuppressSession holding back
 * most of the stores. RegisterControls has to run before OnInitialUpdate, because restoring and
 * layout use the widgets directly.
 */
#include "ui/performance/CPerformanceView.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <set>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/Messages.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "performance/HPerformanceScreen.h"
#include "performance/PerformanceControlIds.h"
#include "screens/framework/PeriodFilter.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/framework/YearChoice.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/ColourStatics.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/GFlatHeaderCtrl.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/controls/LinkButtons.h"
#include "ui/performance/CGainLossChartWnd.h"
#include "ui/shell/frame/ListTotals.h"
#include "ui/shell/frame/ScreenSelection.h"
#include "ui/shell/frame/ScreenViewParts.h"

namespace {

// The message of a date field whose typed text is no date.
const QColor kLabelColour(222, 223, 165);
const QColor kCaptionText(107, 97, 99);

constexpr int kMsgSelChange = 1;
// Activation and deactivation codes that OnActivateView sends to the page.
constexpr int kMsgActivate = 20;
constexpr int kMsgDeactivate = 21;

// The labels and totals statics: (id, caption).
struct StaticInfo {
  // The same pair also serves the tool tips, the choosers and the editing buttons, so the caption
  // may be a tip or an accessible name instead of visible text.
  int id;
  const char* caption;
};
// SetRangeTypeControls shows and hides the range labels by these same ids, so a changed id has to
// be changed there and in PlaceViewControls or LayoutTopControls too.
constexpr StaticInfo kLabels[] = {{1219, "Display Mode:"}, {1233, "Display View:"}, {1231, "Date Range Type:"},
                                  {1227, "From:"},         {1228, "To:"},           {1234, "Year:"},
                                  {1235, "Period:"},       {1237, "Span of Time Period:"}};
// A static added here also belongs in kAllTotals, or OnViewChange would leave it on screen after a
// switch to another view kind. TotalsOf decides which kinds show it, and AlignedTotalsOf which
// column it follows.
constexpr StaticInfo kTotals[] = {{1240, "Qty"},
                                  {1241, "Cost"},
                                  {1242, "GAIN/LOSS"},
                                  {1243, "Sells"},
                                  {1244, "Change"},
                                  {1955, "Stock GAIN/LOSS"},
                                  {1845, "Stock+OptionGL"},
                                  {1484, "Total Cash Loss at Risk:"},
                                  {1487, "$0.00"},
                                  {1485, "0%"},
                                  {1486, "(% of Portfolio)"},
                                  {1492, "$0.00"},
                                  {ctl::kPerfUnpricedNote, ""}};
// The totals the screen model writes, each through a text adapter.
constexpr int kTextIds[] = {1243, 1240, 1242, 1955, 1845, 1244, 1241, 1487, 1485, 1492, ctl::kPerfUnpricedNote};
// Every totals static, hidden before a view kind shows its own.
constexpr int kAllTotals[] = {1240, 1241, 1242, 1243, 1244, 1955, 1845, 1484, 1487, 1485, 1486, 1492,
                              ctl::kPerfUnpricedNote};

// The screen's own tool tips, after those of the screen buttons.
constexpr StaticInfo kToolTips[] = {
    {1218, "View by All Securities or a particular Security."},
    {1220, "View Gain Losses,Summary,Charts etc."},
    {1224, "Select Range Type By Date or By Year && Period."},
    {1942, "Select an Account."},
    {1229, "Select All or a particular Year."},
    {1232, "Select All or a particular Period."},
    {1225, "Select Start Date to specify Range."},
    {1226, "Select End Date to specify Range."},
    {1238, "Select a Span of Time Period."},
    {1121, "Select Security Type to show a particular type Securities."},
    {1012, "Select Security to view related records."},
    {1483, "List to Show all Monitored or Watch based Transactions."},
    {1316, "Performance List, Shows Summary of Gain/Loss for All or Selected Symbol."},
    {1051, "Open Position List, Shows Transactions with Open Positions."},
    {1493, "List to display data for Option and Underlying Transactions."},
    {1488, "List to ROI entries for Option Symbols."},
    {1494, "List to show G/L Details for Groups."},
    {1489, "Add Transaction(s)."},
    {1491, "Modify selected Transaction."},
    {1490, "Delete selected Transaction(s)."},
    {1107, "Update Price from Internet."},
    {1314, "Switch to Next."},
    {1315, "Switch to Previous."},
};

// A column of a table: heading, alignment, width in pixels, kind.
struct ColumnInfo {
  const char* heading;
  bool right;
  int width;
  // Handed to the table unchanged by InsertColumn.
  int kind;
};

// Positions in this list are used as column numbers elsewhere. AlignedTotalsOf puts totals under 2
// (Qty), 4 (Qty * Price), 6 (Mkt. Value), 7 (Gain/Loss) and 8 (% Change), and ApplyUnrealizedOrder
// treats 6 specially, so inserting a column means renumbering both.
const std::vector<ColumnInfo> kUnrealizedColumns = {
    {"Symbol", false, 70, 2},     {"Description", false, 100, 2}, {"Qty", true, 80, 4},
    {"Price", true, 80, 4},       {"Qty * Price", true, 100, 4},  {"Mkt. Price", true, 80, 4},
    {"Mkt. Value", true, 100, 4}, {"Gain/Loss", true, 80, 4},     {"% Change", true, 80, 3},
    {"(G/L)/RP", true, 80, 4}};
// Gain/Loss has to stay at position 8, where AlignedTotalsOf places total 1492.
const std::vector<ColumnInfo> kRiskColumns = {
    {"Symbol", false, 70, 2}, {"Description", false, 100, 2}, {"Qty", true, 70, 4},       {"Stop", true, 80, 4},
    {"Entry", true, 70, 4},   {"Mkt.", true, 80, 4},          {"Goal", true, 70, 4},      {"Moved", true, 80, 4},
    {"Gain/Loss", true, 80, 4}, {"(G/L)/RP", true, 80, 4},    {"% Risk Used", true, 80, 1}};
// Shared by the unrealized and the realized summary options views. SetOptionColumns swaps position
// 0 (Date Closed) against 5 and 6 (Price and Mkt.) and hides 3 (Action), while the totals follow 7
// to 10.
const std::vector<ColumnInfo> kOptionColumns = {
    {"Date Closed", true, 70, 0}, {"Symbol", false, 70, 2},      {"Description", false, 100, 2},
    {"Action", false, 0, 2},      {"Qty", true, 70, 4},          {"Price", true, 70, 4},
    {"Mkt.", true, 70, 4},        {"Sales", true, 70, 4},        {"Cost", true, 70, 4},
    {"Stock (G/L)", true, 70, 4}, {"Option (G/L)", true, 70, 4}, {"% Change", true, 70, 4},
    {"(G/L)/RP", true, 70, 4}};
const std::vector<ColumnInfo> kRoiColumns = {
    {"Option", false, 70, 2},           {"Description", false, 100, 2}, {"Option Price", true, 70, 4},
    {"Underlying Stock", false, 70, 2}, {"Stock Price", true, 70, 4},   {"Strike", true, 70, 4},
    {"ROI (if expired)", true, 70, 1},  {"ROI (if assigned)", true, 70, 1}};
// FitSummaryColumns hides position 1 (Symbol) in By Symbol mode.
const std::vector<ColumnInfo> kSummaryColumns = {
    {"", false, 140, 2},      {"Symbol", false, 80, 2},  {"Date Closed", false, 80, 0},   {"Qty", true, 80, 2},
    {"Sales", true, 110, 4},  {"Cost", true, 110, 4},    {"Comm.", true, 100, 4},         {"Comm. (%)", true, 70, 3},
    {"Gain/Loss ($)", true, 110, 4}, {"Gain/Loss (%)", true, 80, 3}, {"ID", false, 70, 2}};
// Shared by both realized details views: position 12 (Gain/Loss) gives way to 13 and 14 (the stock
// and option parts) in the options view. BuildColumns also excludes 1, 3 and 7 by number.
const std::vector<ColumnInfo> kDetailColumns = {
    {"Symbol", false, 80, 2},     {"Description", false, 90, 2}, {"Qty", true, 60, 3},
    {"Sales Action", false, 80, 2}, {"Sales", true, 60, 4},      {"Sales Date", false, 60, 0},
    {"Sales ID", true, 50, 1},    {"Cost Action", false, 80, 2}, {"Cost", true, 60, 4},
    {"Cost Date", false, 60, 0},  {"Cost ID", true, 50, 1},      {"Comm.", true, 60, 4},
    {"Gain/Loss", true, 70, 4},   {"Stock (G/L)", true, 80, 4},  {"Option (G/L)", true, 80, 4},
    {"% Change", true, 50, 3},    {"(G/L)/RP", true, 50, 4}};

void InsertColumn(GDataListCtrl* table, int at, const ColumnInfo& c) {
  table->InsertColumn(at, QString::fromLatin1(c.heading), c.right ? Qt::AlignRight : Qt::AlignLeft, c.width, c.kind);
}

void InsertColumns(GDataListCtrl* table, const std::vector<ColumnInfo>& columns) {
  for (size_t c = 0; c < columns.size(); ++c) InsertColumn(table, static_cast<int>(c), columns[c]);
}

// The titles of the view kinds (the view frame's caption).
constexpr const char* kTitles[] = {"Risk Monitor (Open Positions) - Table",
                                   "Risk Monitor (Watch List) - Table",
                                   "Options Return on Investment (ROI) - Table",
                                   "Unrealized Gain/Loss - Table",
                                   "Unrealized Gain/Loss, Options View - Table",
                                   "Realized Gain/Loss Summary - Table",
                                   "Realized Gain/Loss Details - Table",
                                   "Realized Gain/Loss Summary, Options View",
                                   "Realized Gain/Loss Details, Options View",
                                   "Bar Chart (Realized Gain/Loss)",
                                   "Bar Chart (Sells - Buys)",
                                   "Pie Chart (Realized Gain/Loss)",
                                   "Pie Chart (Sells - Buys)",
                                   "Pie Chart ($ Invested Gain/Loss/Flat Returns)",
                                   "Pie Chart (# Trades Gain/Loss/Flat Trades)",
                                   "Market Timing - Chart"};
// Has to equal the number of entries in kTitles, since TitleOf and OnViewChange check a view
// against it before indexing that array; the last valid view is 15.
constexpr int kViewCount = 16;

// The totals a view kind shows (3 adds 1240 in By Symbol mode).
std::vector<int> TotalsOf(int view) {
  // Kinds 2 and 5 and the charts from 9 on fall to the default and show no totals.
  switch (view) {
    case 0:
    case 1:
      return {1484, 1487, 1485, 1492};
    case 3:
      return {1244, 1241, 1242, 1243, ctl::kPerfUnpricedNote};
    case 4:
    case 7:
    case 8:
      return {1241, 1242, 1955, 1845, 1243};
    case 6:
      return {1241, 1242, 1243};
    default:
      return {};
  }
}

// The statics placed under the columns of a view kind's table: (column, id).
std::vector<std::pair<int, int>> AlignedTotalsOf(int view) {
  // Only totals that follow a column are listed. Totals such as 1484, 1487, 1485 and 1845 get
  // fixed places in PlaceViewControls instead. The numbers are positions in the column lists
  // above, not places on screen, so they still hold after the user drags a column.
  switch (view) {
    case 0:
    case 1:
      return {{8, 1492}};
    case 3:
      return {{2, 1240}, {4, 1241}, {6, 1243}, {7, 1242}, {8, 1244}, {9, ctl::kPerfUnpricedNote}};
    case 4:
    case 7:
      return {{7, 1243}, {8, 1241}, {9, 1955}, {10, 1242}};
    case 6:
      return {{4, 1243}, {8, 1241}, {12, 1242}};
    case 8:
      return {{4, 1243}, {8, 1241}, {13, 1955}, {14, 1242}};
    default:
      return {};
  }
}

// The chart description's text for the screen model: the read-out panel
// shows what is set.
class DisplayStaticText : public ITextControl {
 public:
  explicit DisplayStaticText(GDisplayStatic* control) : m_Control(control) {}
  std::string GetText() const override { return m_Control ? m_Control->Text().toStdString() : std::string(); }
  void SetText(const std::string& text) override {
    if (m_Control) m_Control->SetText(QString::fromStdString(text));
  }

 private:
  // The guarded pointer turns null when the widget is destroyed, so a model that outlives the
  // widget reads an empty text and its writes are dropped.
  QPointer<GDisplayStatic> m_Control;
};

}  // namespace

CPerformanceView::CPerformanceView(QWidget* parent)
    : GScreenView(CMainFrame::kPerformance, parent), m_Print(*this, ScreenPrintFlow::ListSourceWithLabels) {
  setObjectName(QStringLiteral("PerformanceView"));
  UseWhiteBackground();
}

CPerformanceView::~CPerformanceView() = default;

void CPerformanceView::Register(CMainFrame& frame) {
  frame.RegisterScreen(CMainFrame::kPerformance, [](QWidget* parent) { return new CPerformanceView(parent); });
}

QWidget* CPerformanceView::Control(int id) const { return FindViewControl(m_Controls, id); }

// The cast gives null when the id belongs to a control of another class. Many callers use the
// result unchecked, which relies on BuildControls having made that id with the expected class.
GChooserButton* CPerformanceView::Chooser(int id) const { return dynamic_cast<GChooserButton*>(Control(id)); }
GFontStatic* CPerformanceView::Static(int id) const { return dynamic_cast<GFontStatic*>(Control(id)); }

HPerformanceScreen* CPerformanceView::Model() const { return dynamic_cast<HPerformanceScreen*>(GetPage()); }

// Layout and painting use this height instead of the widget's own. In a window shorter than the
// minimum the lower part is cut off, and the button row does not climb over the tables.
int CPerformanceView::LayoutHeight() const { return std::max(height(), minimumSizeHint().height()); }

QSize CPerformanceView::minimumSizeHint() const {
  const QSize least = GScreenView::minimumSizeHint();
  // The chart lies from y 202 to 51 pixels above the bottom.
  const int chart = m_Chart ? 202 + m_Chart->minimumHeight() + 51 : 0;
  // The chart needs its own minimum plus the strips above and below it: a minimum of 300 gives 202
  // + 300 + 51 = 553. Before BuildControls has made the chart its share is 0.
  return QSize(least.width(), std::max({least.height(), kMinHeight, chart}));
}

// A view outside 0 to 15 gives an empty title, so the array is not read past its end.
std::string CPerformanceView::TitleOf(int view) { return view >= 0 && view < kViewCount ? kTitles[view] : ""; }

// Some kinds share one table: 4 and 7 use the options table, 6 and 8 the details table.
// OnViewChange therefore sets the columns again on each switch to one of them. The charts have no
// table, so callers have to expect null.
GDataListCtrl* CPerformanceView::TableOf(int view) const {
  switch (view) {
    case 0:
    case 1:
      return m_Risk;
    case 2:
      return m_Roi;
    case 3:
      return m_Unrealized;
    case 4:
    case 7:
      return m_Options;
    case 5:
      return m_Summary;
    case 6:
    case 8:
      return m_Details;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------- set-up

void CPerformanceView::RegisterControls() {
  // The order matters: the later steps use the widgets through members and ids that BuildControls
  // sets, and RegisterInterfaces hands those same widgets to the model's side.
  BuildControls();
  InitToolTips();
  BuildColumns();
  // The securities list box.
  m_Securities->SetCaption("Securities");
  m_Securities->SetColumnWidth(1, 80);
  // The chart description.
  m_ChartCaption->SetColors(Qt::white, kCaptionText);
  m_ChartCaption->SetFontHeight(100);
  m_ChartCaption->m_Format = GDisplayStatic::kCenter | GDisplayStatic::kVCenter | GDisplayStatic::kSingleLine;
  FillChoosers();
  RegisterInterfaces();
  // A description too long for its field ends in an ellipsis.
  m_Description->m_Format |= GDisplayStatic::kSingleLine;
}

HPage* CPerformanceView::CreatePage() { return new HPerformanceScreen(); }

void CPerformanceView::OnInitialUpdate() {
  GScreenView::OnInitialUpdate();
  for (int id : {1243, 1240, 1242, 1955, 1845, 1241})
    if (GFontStatic* total = Static(id)) total->SetText(QStringLiteral("$0.0000"));
  if (GFontStatic* change = Static(1244)) change->SetText(QStringLiteral("%0.00"));
  // Runs after the base class's initial update and before LayoutAll, so the first layout already
  // sees the restored selections.
  RestoreSelections();
  m_Previous->SetTextAlign(Qt::AlignRight);
  m_Previous->setText(QStringLiteral("Previous Period"));
  m_Next->SetTextAlign(Qt::AlignLeft);
  m_Next->setText(QStringLiteral("Next Period"));
  m_Description->RefreshText();
  m_ViewFrame->update();
  LayoutAll();
}

void CPerformanceView::BuildControls() {
  // Gives a widget its dialog id and enters it in m_Controls. A widget that skips this cannot be
  // found by Control(), and so would be missed by the code that shows, hides and places widgets by
  // id.
  auto keep = [this](QWidget* control, int id) {
    SetDialogId(control, id);
    m_Controls[id] = control;
    return control;
  };

  // The screen buttons across the black strip; Performance looks chosen and
  // does nothing.
  AddListScreenButtons(1008, keep);

  m_AccountsFrame = new GBitmapFrame(QStringLiteral("Account(s)"), this);
  keep(m_AccountsFrame, 1023);
  m_Accounts = new GChoiceComboBox(this);
  keep(m_Accounts, ctl::kAccountChooser);
  m_SecurityTypeFrame = new GBitmapFrame(QStringLiteral("Security Type"), this);
  keep(m_SecurityTypeFrame, 1120);
  m_SecurityTypes = new GChoiceComboBox(this);
  keep(m_SecurityTypes, ctl::kPerfSecurityTypeChooser);
  m_Securities = new GDataListBox(this);
  keep(m_Securities, ctl::kPerfSecurityList);
  m_Description = new GDisplayStatic(this);
  m_Description->AttachToItem(QStringLiteral("TITLE"));
  keep(m_Description, 1019);

  // The labels in a small face, so that they fit their places.
  QFont small = font();
  small.setPointSizeF(8);
  for (const StaticInfo& l : kLabels) {
    auto* label = new GFontStatic(this);
    label->setFont(small);
    label->setText(QString::fromLatin1(l.caption));
    label->SetColors(kLabelColour, Qt::black);
    keep(label, l.id);
  }
  const StaticInfo choosers[] = {{ctl::kPerfModeChooser, "Mode List"},
                                 {ctl::kPerfViewChooser, "View List"},
                                 {ctl::kPerfRangeTypeChooser, "Range Type List"},
                                 {ctl::kPerfYearChooser, "Year List"},
                                 {ctl::kPerfPeriodChooser, "Period List"},
                                 {ctl::kPerfPeriodValueChooser, "Period Value List"}};
  for (const StaticInfo& c : choosers) {
    auto* chooser = new GChooserButton(this);
    chooser->setAccessibleName(QString::fromLatin1(c.caption));
    keep(chooser, c.id);
  }
  m_From = new GDateCell(this);
  keep(m_From, ctl::kPerfFromDate);
  m_To = new GDateCell(this);
  keep(m_To, ctl::kPerfToDate);
  m_Previous = new CHoverButton2(this);
  keep(m_Previous, 1315);
  m_Next = new CHoverButton2(this);
  keep(m_Next, 1314);

  m_ViewFrame = new GBitmapFrame(QStringLiteral("ChartType"), this);
  keep(m_ViewFrame, 1312);
  m_ChartCaption = new GDisplayStatic(this);
  m_ChartCaption->AttachToItem(QStringLiteral("Chart Description"));
  keep(m_ChartCaption, ctl::kPerfChartCaption);
  m_Chart = new CGainLossChartWnd(this);
  keep(m_Chart, ctl::kPerfChart);

  // Each labelled chooser's Alt letter, as on the other list screens.
  GiveLetter(Control(1219), Chooser(ctl::kPerfModeChooser), 'M');
  GiveLetter(Control(1233), Chooser(ctl::kPerfViewChooser), 'W');
  GiveLetter(Control(1231), Chooser(ctl::kPerfRangeTypeChooser), 'D');
  GiveLetter(Control(1227), m_From, 'R');
  GiveLetter(Control(1228), m_To, 'O');
  GiveLetter(Control(1234), Chooser(ctl::kPerfYearChooser), 'Y');
  GiveLetter(Control(1235), Chooser(ctl::kPerfPeriodChooser), 'P');
  GiveLetter(Control(1237), Chooser(ctl::kPerfPeriodValueChooser), 'N');

  m_Unrealized = new GViewListCtrl(this);
  keep(m_Unrealized, ctl::kPerfUnrealizedList);
  m_Risk = new GDataListCtrl(this);
  keep(m_Risk, ctl::kPerfRiskList);
  m_Roi = new GDataListCtrl(this);
  keep(m_Roi, ctl::kPerfRoiList);
  m_Options = new GDataListCtrl(this);
  keep(m_Options, ctl::kPerfOptionsList);
  m_Details = new GDataListCtrl(this);
  keep(m_Details, ctl::kPerfDetailsList);
  m_Summary = new GDataListCtrl(this);
  keep(m_Summary, ctl::kPerfSummaryList);

  for (const StaticInfo& t : kTotals) {
    auto* total = new GFontStatic(this);
    total->setText(QString::fromLatin1(t.caption));
    total->SetColors(kLabelColour, Qt::black);
    // A total placed over a column of figures ends where its figures end.
    bool overColumn = false;
    // Looks through the view kinds until one places this total over a column. Total 1241, for
    // example, is found in kind 3 at column 4 and is aligned right, whereas 1845 is in no list and
    // keeps the default alignment.
    for (int view = 0; view < kViewCount && !overColumn; ++view)
      for (const auto& [column, id] : AlignedTotalsOf(view))
        if (id == t.id && id != ctl::kPerfUnpricedNote) overColumn = true;
    if (overColumn) total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    keep(total, t.id);
    // Totals start hidden; OnViewChange shows those of the chosen kind.
    total->hide();
  }
  // The note of the lots the unrealized totals leave out reads as a remark
  // beside them, not as a figure.
  Static(ctl::kPerfUnpricedNote)->SetColors(Qt::white, Qt::black);

  const StaticInfo buttons[] = {{1489, "Add"}, {1490, "Delete"}, {1491, "Modify"}, {1107, "Update Price"}};
  for (const StaticInfo& b : buttons) {
    auto* button = new CHoverButton(QString::fromLatin1(b.caption), this);
    keep(button, b.id);
  }
  // The static casts hold because the loop just above made these four ids as CHoverButton objects.
  m_Add = static_cast<CHoverButton*>(Control(1489));
  m_Delete = static_cast<CHoverButton*>(Control(1490));
  m_Modify = static_cast<CHoverButton*>(Control(1491));
  m_UpdatePrice = static_cast<CHoverButton*>(Control(1107));

  // Typing reaches only the accounts box and the two dates; Space presses
  // the editing buttons when they have the focus.
  AllowTyping(m_Accounts);
  AllowTyping(m_From);
  AllowTyping(m_To);
  for (QWidget* button : {m_Add, m_Modify, m_Delete, m_UpdatePrice}) AllowTyping(button);

  // The notifications.
  m_Accounts->SetSelChangeHandler([this](int) { OnAccountChange(); });
  m_SecurityTypes->SetSelChangeHandler([this](int) { OnSecurityTypeChange(); });
  m_Securities->SetOnSelChange([this] { OnSecurityChange(); });
  Chooser(ctl::kPerfModeChooser)->SetChangedHandler([this] { OnModeChange(); });
  Chooser(ctl::kPerfViewChooser)->SetChangedHandler([this] { OnViewChange(); });
  Chooser(ctl::kPerfRangeTypeChooser)->SetChangedHandler([this] { OnRangeTypeChange(); });
  Chooser(ctl::kPerfYearChooser)->SetChangedHandler([this] { OnYearChange(); });
  Chooser(ctl::kPerfPeriodChooser)->SetChangedHandler([this] { OnPeriodChange(); });
  Chooser(ctl::kPerfPeriodValueChooser)->SetChangedHandler([this] { OnPeriodValueChange(); });
  // A change in the cell and the closing of its calendar lead to the same handler, for both dates.
  m_From->SetOnChange([this] { OnFromDateChange(); });
  m_From->SetOnCloseUp([this] { OnFromDateChange(); });
  m_To->SetOnChange([this] { OnToDateChange(); });
  m_To->SetOnCloseUp([this] { OnToDateChange(); });
  // Typed text that is no date is refused, naming the field; the range stays.
  m_From->SetFieldName("From");
  m_To->SetFieldName("To");
  connect(m_Previous, &QAbstractButton::clicked, this, [this] { OnPreviousPeriod(); });
  connect(m_Next, &QAbstractButton::clicked, this, [this] { OnNextPeriod(); });
  // The cast gives the braced list one element type: m_Unrealized is declared as a derived class,
  // and the loop could not deduce a type from mixed pointers. The same pattern returns in the
  // other loops over the tables.
  for (GDataListCtrl* table : {static_cast<GDataListCtrl*>(m_Unrealized), m_Risk, m_Roi, m_Options, m_Details,
                               m_Summary}) {
    table->SetSelectionHandler([this] { UpdateButtons(); });
    table->SetScrolledHandler([this] { AlignTotals(); });
    // The totals follow a column the user resized or moved.
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
      // Fitting resizes column after column, and each resize raises this signal. The flag skips
      // those calls, and FitColumns aligns the totals once at its end.
      if (!m_Fitting) AlignTotals();
    });
    connect(table->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { AlignTotals(); });
    table->hide();
  }
  m_Chart->hide();
  m_ChartCaption->hide();
  Control(1486)->hide();
  InstallEditing();
}

void CPerformanceView::BuildColumns() {
  InsertColumns(m_Unrealized, kUnrealizedColumns);
  InsertColumns(m_Risk, kRiskColumns);
  InsertColumns(m_Roi, kRoiColumns);
  InsertColumns(m_Summary, kSummaryColumns);
  InsertColumns(m_Details, kDetailColumns);
  // The options table takes its columns in the order 0 to 5, 7, 8, 6, 9 to
  // 12, which gives the table's order from left to right.
  for (int c : {0, 1, 2, 3, 4, 5, 7, 8, 6, 9, 10, 11, 12})
    InsertColumn(m_Options, c, kOptionColumns[static_cast<size_t>(c)]);

  for (GDataListCtrl* table : {static_cast<GDataListCtrl*>(m_Unrealized), m_Risk, m_Roi, m_Options, m_Details,
                               m_Summary}) {
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->SetStandardClick();
  }
  // These are the tables whose columns the user may drag, which is why totals are placed by a
  // column's own index and not by its visible position.
  for (GDataListCtrl* table : {static_cast<GDataListCtrl*>(m_Unrealized), m_Risk, m_Options, m_Roi})
    table->horizontalHeader()->setSectionsMovable(true);
  for (GDataListCtrl* table : {m_Summary, m_Details, m_Options}) table->DisableSorting();
  // These are Description, Sales Action and Cost Action.
  for (int c : {1, 3, 7}) m_Details->ExcludeColumn(c);
}

void CPerformanceView::InitToolTips() {
  for (const auto& [id, text] : kScreenButtonTips) m_ToolTips.SetToolTip(static_cast<unsigned int>(id), text);
  for (const StaticInfo& t : kToolTips) m_ToolTips.SetToolTip(static_cast<unsigned int>(t.id), t.caption);
}

void CPerformanceView::FillChoosers() {
  GChooserButton* mode = Chooser(ctl::kPerfModeChooser);
  // The handlers take the entry number of a chooser directly as mode, view, period or range type,
  // so the entry order has to agree with the constants the code compares against.
  mode->FillFromEnum("ModeType");
  GChooserButton* view = Chooser(ctl::kPerfViewChooser);
  view->FillFromEnum("PerfViewType");
  // In kTitles these numbers are where a new group of kinds begins: 2 is the ROI table, 3 the
  // unrealized tables, 5 the realized tables, 9 the bar and pie charts and 15 market timing.
  for (int c : {2, 3, 5, 9, 15}) view->AddSeparator(c);
  GChooserButton* period = Chooser(ctl::kPerfPeriodChooser);
  period->FillFromEnum("PeriodType");
  for (int c : {1, 5}) period->AddSeparator(c);
  GChooserButton* rangeType = Chooser(ctl::kPerfRangeTypeChooser);
  // Two enums fill this one chooser, and their order fixes the entry numbers that
  // SetRangeTypeControls tests.
  rangeType->FillFromEnum("RangeType");
  rangeType->FillFromEnum("RangeTypeChart");
  FillYears();
  Chooser(ctl::kPerfPeriodValueChooser)->FillFromEnum("PeriodValue");
}

// Called at set-up and again from SyncFromSession, which afterwards has to look up the entry of
// the selected year anew.
bool CPerformanceView::FillYears() { return FillYearChooser(*Chooser(ctl::kPerfYearChooser)); }

void CPerformanceView::RegisterInterfaces() {
  // A total placed over its column shows only when its new text fits there.
  for (int id : kTextIds) AddText(id, Control(id), [this] { AlignTotals(); });
  AddTextControl(ctl::kPerfChartCaption, new DisplayStaticText(m_ChartCaption));
  AddDataControl(ctl::kPerfSecurityList, m_Securities);
  AddDataControl(ctl::kPerfUnrealizedList, m_Unrealized);
  AddDataControl(ctl::kPerfRiskList, m_Risk);
  AddDataControl(ctl::kPerfOptionsList, m_Options);
  AddDataControl(ctl::kPerfRoiList, m_Roi);
  AddDataControl(ctl::kPerfSummaryList, m_Summary);
  AddDataControl(ctl::kPerfDetailsList, m_Details);
  AddDataControl(ctl::kPerfSecurityTypeChooser, m_SecurityTypes);
  AddDataControl(ctl::kAccountChooser, m_Accounts);
  for (int id : {ctl::kPerfModeChooser, ctl::kPerfViewChooser, ctl::kPerfRangeTypeChooser, ctl::kPerfYearChooser,
                 ctl::kPerfPeriodChooser, ctl::kPerfPeriodValueChooser})
    AddDataControl(id, Chooser(id));
  AddDateControl(ctl::kPerfFromDate, m_From);
  AddDateControl(ctl::kPerfToDate, m_To);
  AddDrawingControl(ctl::kPerfChart, m_Chart);
}

void CPerformanceView::RestoreSelections() {
  // A copy, not a reference: the date handlers called below may store into the shared criteria,
  // and the values still to be read here must not change under them.
  const HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  m_From->SetRange(DayStart(1), DayEnd(1));
  m_To->SetRange(DayStart(1), DayEnd(1));
  Chooser(ctl::kPerfPeriodValueChooser)->SetCurSel(0);
  // A negative stored type counts as not chosen and becomes 1, the year and period type.
  const int rangeType = criteria.m_RangeType < 0 ? 1 : criteria.m_RangeType;
  Chooser(ctl::kPerfRangeTypeChooser)->SetCurSel(rangeType);
  // A remembered date that is not valid becomes now.
  const COleDateTime from = criteria.m_From.IsValid() ? criteria.m_From : GDateCell::NowValue();
  const COleDateTime to = criteria.m_To.IsValid() ? criteria.m_To : GDateCell::NowValue();
  // The criteria hold the year itself, not its entry number, because the list of years can change
  // between visits.
  const int year = EntryOfYear(*Chooser(ctl::kPerfYearChooser), criteria.m_Year);
  const int period = criteria.m_PeriodIndex < 0 ? 0 : criteria.m_PeriodIndex;
  // Both branches set the same four controls. With type 1 the dates are not in use and are merely
  // filled in; with another type the date handlers also run, which puts the range in order and
  // tells the model about it.
  if (rangeType == 1) {
    m_From->SetTime(from);
    m_To->SetTime(to);
    Chooser(ctl::kPerfYearChooser)->SetCurSel(year);
    Chooser(ctl::kPerfPeriodChooser)->SetCurSel(period);
  } else {
    Chooser(ctl::kPerfYearChooser)->SetCurSel(year);
    Chooser(ctl::kPerfPeriodChooser)->SetCurSel(period);
    m_From->SetTime(from);
    m_To->SetTime(to);
    OnFromDateChange();
    OnToDateChange();
  }
  Chooser(ctl::kPerfModeChooser)->SetCurSel(criteria.m_Mode < 0 ? 0 : criteria.m_Mode);
  // Every new view starts on the realized bar chart.
  Chooser(ctl::kPerfViewChooser)->SetCurSel(PerfViewTypeGLChartGrp);
}

// ---------------------------------------------------------------- messages

void CPerformanceView::RedrawChartCaption() { m_ChartCaption->update(); }

// On activation the page hears the message first and then receives the selection changes that
// SyncFromSession sends. On leaving, the current symbol is stored before the page is told to
// deactivate.
void CPerformanceView::OnActivateView(bool active) {
  if (active) {
    // Qt keeps override cursors on a stack, so each one set needs its own restore. A return added
    // between the two would leave the wait cursor on for the whole application.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    SendPageMessage(kMsgActivate, 0);
    SyncFromSession();
    QGuiApplication::restoreOverrideCursor();
    return;
  }
  // Leaving the screen always lets the model go quiet; only the symbol needs
  // a current security.
  const int current = m_Securities->GetCurSel();
  if (current >= 0) {
    const std::string symbol = m_Securities->GetText(current);
    StoreCriteria([&](HReportCriteria& c) { c.m_Symbol = symbol; });
  }
  // Puts the unrealized table's columns back in the preferred order, undoing what the user
  // dragged; with another view kind showing it does nothing.
  ApplyUnrealizedOrder();
  SendPageMessage(kMsgDeactivate, 0);
}

// ---------------------------------------------------------------- selection

void CPerformanceView::OnAccountChange() {
  const int index = m_Accounts->currentIndex();
  if (index < 0) return;
  HRow row;
  // The id and name are read before SendSelChange, while the chosen row is certainly still there.
  // A row with fewer than two fields leaves the name empty, and then nothing is stored.
  m_Accounts->GetRowAt(index, row);
  const std::string id = row.size() > 0 ? row[0] : std::string();
  const std::string name = row.size() > 1 ? row[1] : std::string();
  SendSelChange(m_Accounts);
  // While the shared selection is being followed this part is skipped, because SyncFromSession
  // selects the type itself afterwards.
  if (!m_SuppressSession && !name.empty()) {
    StoreCriteria([&](HReportCriteria& c) {
      c.m_AccountId = id;
      c.m_AccountName = name;
    });
    const QString type = QString::fromStdString(GetQuillmarkApp()->GetCriteria().m_SecurityType);
    int item = 0;
    // Takes the first type whose text begins with the remembered one; without a match the first
    // entry is used.
    for (int i = 0; i < m_SecurityTypes->count(); ++i)
      if (m_SecurityTypes->itemText(i).startsWith(type)) {
        item = i;
        break;
      }
    m_SecurityTypes->SetCurSel(item);
    OnSecurityTypeChange();
  }
  FitCurrentTable();
}

void CPerformanceView::OnSecurityTypeChange() {
  const std::string text = m_SecurityTypes->currentText().toStdString();
  // Sent before the symbol is looked up below, since the securities follow the type and the search
  // has to run over the new list.
  SendSelChange(m_SecurityTypes);
  // While following the session the handler ends here, and SyncFromSession picks the security
  // itself.
  if (m_SuppressSession || text.empty()) return;
  StoreCriteria([&](HReportCriteria& c) { c.m_SecurityType = text; });
  const int found = m_Securities->FindStringExact(GetQuillmarkApp()->GetCriteria().m_Symbol);
  // The remembered symbol keeps its selection if the list still has it. Otherwise a list of five
  // securities falls back to entry 0 and an empty list to -1, meaning no selection.
  m_Securities->SetCurSel(found < 0 ? (m_Securities->GetCount() > 0 ? 0 : -1) : found);
  OnSecurityChange();
}

// Last link of the chain. With no selection the description is cleared and the model is still
// notified, so it can react to an empty choice.
void CPerformanceView::OnSecurityChange() {
  const int current = m_Securities->GetCurSel();
  std::string symbol, description;
  if (current >= 0) {
    symbol = m_Securities->GetText(current);
    HRow row;
    // The description is the fourth field of the row; shorter rows leave it empty.
    if (m_Securities->GetRowAt(current, row) && row.size() > 3) description = row[3];
  }
  m_Description->SetText(QString::fromStdString(description));
  // An empty list does not overwrite the shared symbol, so the symbol can be found again once a
  // list contains it.
  if (!m_SuppressSession && !symbol.empty()) StoreCriteria([&](HReportCriteria& c) { c.m_Symbol = symbol; });
  SendSelChange(m_Securities);
  RedrawChartCaption();
  FitCurrentTable();
}

// Sorts the range controls into three sets. Type 0 shows the two dates, type 1 shows year and
// period, and the From Date & Period type shows the two dates plus the span chooser and the two
// step buttons.
void CPerformanceView::SetRangeTypeControls(int rangeType) {
  const bool fromTo = rangeType == 0 || rangeType == kFromDateAndPeriod;
  const bool yearPeriod = rangeType == 1;
  const bool span = rangeType == kFromDateAndPeriod;
  for (int id : {1227, 1225, 1228, 1226}) Control(id)->setVisible(fromTo);
  for (int id : {1234, 1229, 1235, 1232}) Control(id)->setVisible(yearPeriod);
  for (int id : {1238, 1237, 1315, 1314}) Control(id)->setVisible(span);
  // With a span the end date is calculated by SetRangeFromPeriodValue, so the user may not edit
  // it.
  m_To->SetReadOnly(span);
}

void CPerformanceView::OnRangeTypeChange() {
  GChooserButton* chooser = Chooser(ctl::kPerfRangeTypeChooser);
  const int choice = chooser->GetCurSel();
  if (choice < 0) return;
  // SyncFromSession compares the stored type with this member. Because the From Date & Period type
  // is not stored, the next activation finds a difference and returns to the stored type.
  m_DateRangeType = choice;
  // The From Date & Period type is never stored in the shared selection.
  if (!m_SuppressSession && choice != kFromDateAndPeriod)
    StoreCriteria([&](HReportCriteria& c) { c.m_RangeType = choice; });
  SetRangeTypeControls(choice);
  // The span's dates are worked out and sent before the model hears of the new range type.
  if (choice == kFromDateAndPeriod) OnFromDateChange();
  SendSelChange(chooser);
  RedrawChartCaption();
  PlaceViewControls();
}

void CPerformanceView::OnYearChange() {
  GChooserButton* chooser = Chooser(ctl::kPerfYearChooser);
  const int choice = chooser->GetCurSel();
  if (choice < 0) return;
  // The year is stored by value, as its entry number would point to another year once the list
  // grows.
  if (!m_SuppressSession) StoreCriteria([&](HReportCriteria& c) { c.m_Year = YearAtEntry(*chooser, choice); });
  // Required by FillPeriodChoices as an argument; its contents are not read afterwards.
  std::set<int> blocked;
  FillPeriodChoices(chooser, Chooser(ctl::kPerfPeriodChooser), blocked, false);
  SendSelChange(chooser);
  RedrawChartCaption();
}

void CPerformanceView::OnPeriodChange() {
  GChooserButton* chooser = Chooser(ctl::kPerfPeriodChooser);
  const int choice = chooser->GetCurSel();
  if (choice < 0) return;
  if (!m_SuppressSession) StoreCriteria([&](HReportCriteria& c) { c.m_PeriodIndex = choice; });
  SendSelChange(chooser);
  RedrawChartCaption();
}

void CPerformanceView::OnPeriodValueChange() {
  // The span has no effect in the other range types. Here the change goes through the From
  // handler, which calculates both dates again and notifies the model.
  if (Chooser(ctl::kPerfRangeTypeChooser)->GetCurSel() == kFromDateAndPeriod) OnFromDateChange();
}

void CPerformanceView::OnFromDateChange() {
  // With a span both dates are derived from the start date. Otherwise the user sets them
  // separately and they only need to be kept in order, with true saying that From is the one that
  // moved.
  if (Chooser(ctl::kPerfRangeTypeChooser)->GetCurSel() == kFromDateAndPeriod)
    SetRangeFromPeriodValue();
  else
    KeepRangeInOrder(true);
  SendSelChange(m_From);
  RedrawChartCaption();
}

void CPerformanceView::OnToDateChange() {
  if (Chooser(ctl::kPerfRangeTypeChooser)->GetCurSel() != kFromDateAndPeriod) KeepRangeInOrder(false);
  SendSelChange(m_To);
  RedrawChartCaption();
}

void CPerformanceView::KeepRangeInOrder(bool fromMoved) {
  COleDateTime from, to;
  // The leading colons are needed: the member function of the same name hides the free one, and
  // without them the call would look for a matching member. The free function fills from and to,
  // and its result decides whether they are stored.
  if (::KeepRangeInOrder(*m_From, *m_To, fromMoved, !m_SuppressSession, from, to)) StoreRange(from, to);
}

void CPerformanceView::StoreRange(const COleDateTime& from, const COleDateTime& to) {
  // The check belongs here because SetRangeFromPeriodValue stores its dates without looking at the
  // flag.
  if (m_SuppressSession) return;
  StoreCriteria([&](HReportCriteria& c) {
    c.m_From = from;
    c.m_To = to;
  });
}

// Widens the From date to the whole day, week, month, quarter or year around it, sets both cells
// and stores the pair. Without a readable From date or a chosen span nothing changes.
void CPerformanceView::SetRangeFromPeriodValue() {
  COleDateTime from;
  if (!m_From->GetTime(from)) return;
  COleDateTime to = from;
  switch (Chooser(ctl::kPerfPeriodValueChooser)->GetCurSel()) {
    case 0:  // 1 Day
      to = from;
      break;
    case 1:  // 1 Week, Sunday to Saturday
      // Days of the week count from 1 for Sunday. A Wednesday is 4, so the start goes back 3 days
      // to Sunday, and 6 days on from there is Saturday.
      from.AddDays(-(from.GetDayOfWeek() - 1));
      to = from;
      to.AddDays(6);
      break;
    case 2: {  // 1 Month
      // The 15th goes back 14 days to the 1st.
      from.AddDays(-(from.GetDay() - 1));
      to = from;
      // From the 1st, 31 days on is in the next month whatever the month's length, and taking off
      // the day number reached gives the last day of the month before. February 1 in a common year
      // goes to March 4, and 4 days back is February 28; January 1 goes to February 1, and 1 day
      // back is January 31.
      to.AddDays(31);
      to.AddDays(-to.GetDay());
      break;
    }
    case 3: {  // 1 Quarter
      // Integer division finds the quarter's first month: August gives 3 * (7 / 3) + 1 = 7, so
      // July.
      from = COleDateTime(from.GetYear(), 3 * ((from.GetMonth() - 1) / 3) + 1, 1, 0, 0, 0);
      to = from;
      // A quarter has at most 92 days, so 93 days from its start is in the next one, still in that
      // quarter's first month. July 1 goes to October 2, and 2 days back is September 30.
      to.AddDays(93);
      to.AddDays(-to.GetDay());
      break;
    }
    case 4:  // 1 Year
      from = COleDateTime(from.GetYear(), 1, 1, 0, 0, 0);
      to = COleDateTime(from.GetYear(), 12, 31, 0, 0, 0);
      break;
    default:
      return;
  }
  // The pickers take no day after today: a period that has not ended yet
  // ends today.
  const QDate last = m_To->RangeLast();
  // Each day is packed into one number, so March 5, 2024 becomes 20240305 and plain comparison
  // follows the calendar. The time of day is left out, and the shortened end keeps the time it
  // had.
  if (to.GetYear() * 10000 + to.GetMonth() * 100 + to.GetDay() > last.year() * 10000 + last.month() * 100 + last.day())
    to = COleDateTime(last.year(), last.month(), last.day(), to.GetHour(), to.GetMinute(), to.GetSecond());
  m_From->SetTime(from);
  m_To->SetTime(to);
  StoreRange(from, to);
}

void CPerformanceView::OnPreviousPeriod() { StepPeriod(false); }

void CPerformanceView::OnNextPeriod() { StepPeriod(true); }

// Moves the From date into the neighbouring span and lets SetRangeFromPeriodValue round it to
// whole limits. This relies on From standing at the start of its span, where that method leaves
// it.
void CPerformanceView::StepPeriod(bool forward) {
  // Back one day lands in the period before; forward, a step of the span's
  // longest length lands in the period after.
  static constexpr int kSteps[] = {1, 7, 31, 93, 366};
  const int span = Chooser(ctl::kPerfPeriodValueChooser)->GetCurSel();
  COleDateTime from;
  // The range check protects the index into kSteps, which has one entry for each of the five
  // spans.
  if (span >= 0 && span <= 4 && m_From->GetTime(from)) {
    // With a month starting April 1, forward gives May 2, which is rounded to May 1 to 31. Back
    // gives March 31, which is rounded to March 1 to 31.
    from.AddDays(forward ? kSteps[span] : -1);
    m_From->SetTime(from);
  }
  SetRangeFromPeriodValue();
  SendSelChange(m_From);
  RedrawChartCaption();
}

// Brings the controls in line with the shared criteria and runs a handler where its control had to
// change. The order follows the dependencies: account before type before security, and year before
// period, because the year's handler also works on the period chooser.
void CPerformanceView::SyncFromSession() {
  // A copy, so that a store made by one of the handlers below cannot alter the values still to be
  // compared.
  const HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  // Has to be set until the end of the method. Otherwise a handler run for an early control would
  // write intermediate choices over the criteria being followed. An early return would leave it
  // set and stop later user choices from being stored.
  m_SuppressSession = true;

  // The account.
  const int account = FoundOrFirst(
      criteria.m_AccountName.empty() ? -1 : m_Accounts->findText(QString::fromStdString(criteria.m_AccountName)),
      m_Accounts->count());
  bool accountChanged = false;
  if (account != m_Accounts->currentIndex() && account < m_Accounts->count()) {
    m_Accounts->SetCurSel(account);
    OnAccountChange();
    accountChanged = true;
  }
  // The security type.
  int type = criteria.m_SecurityType.empty() ? -1 : m_SecurityTypes->findText(QString::fromStdString(criteria.m_SecurityType));
  if (type < 0) type = 0;
  // A new account refilled the types: the securities follow them again.
  if ((type != m_SecurityTypes->currentIndex() || accountChanged) && type < m_SecurityTypes->count()) {
    m_SecurityTypes->SetCurSel(type);
    OnSecurityTypeChange();
  }
  // The security; one that is gone selects the first.
  int security = criteria.m_Symbol.empty() ? -1 : m_Securities->FindStringExact(criteria.m_Symbol);
  if (security < 0) security = 0;
  // With an empty list the first entry does not exist either, so the wanted selection becomes -1.
  if (security >= m_Securities->GetCount()) security = -1;
  // After a change of account the handler runs even if the entry number is the same, since the
  // same number may now stand for another security.
  if (security != m_Securities->GetCurSel() || accountChanged) {
    m_Securities->SetCurSel(security);
    OnSecurityChange();
  }
  // The mode.
  const int mode = criteria.m_Mode < 0 ? 0 : criteria.m_Mode;
  if (Chooser(ctl::kPerfModeChooser)->GetCurSel() != mode) {
    Chooser(ctl::kPerfModeChooser)->SetCurSel(mode);
    OnModeChange();
  }
  // The range type, year and period.
  const int rangeType = criteria.m_RangeType < 0 ? 1 : criteria.m_RangeType;
  if (rangeType != m_DateRangeType) {
    Chooser(ctl::kPerfRangeTypeChooser)->SetCurSel(rangeType);
    OnRangeTypeChange();
  }
  // The years run from the earliest trade, which new data may have moved;
  // the shared year is found again by its value.
  FillYears();
  const int year = EntryOfYear(*Chooser(ctl::kPerfYearChooser), criteria.m_Year);
  if (Chooser(ctl::kPerfYearChooser)->GetCurSel() != year) {
    Chooser(ctl::kPerfYearChooser)->SetCurSel(year);
    OnYearChange();
  }
  const int period = criteria.m_PeriodIndex < 0 ? 0 : criteria.m_PeriodIndex;
  if (Chooser(ctl::kPerfPeriodChooser)->GetCurSel() != period) {
    Chooser(ctl::kPerfPeriodChooser)->SetCurSel(period);
    OnPeriodChange();
  }
  // The dates; one that is not valid becomes now.
  const bool fromSet = FollowDate(*m_From, criteria.m_From);
  const bool toSet = FollowDate(*m_To, criteria.m_To);
  // The handlers wait until both cells have been updated. Run earlier, the From handler would
  // compare the new start with the old end and could move one of them.
  if (fromSet) OnFromDateChange();
  if (toSet) OnToDateChange();

  // Applied again here, as the column preferences may have been changed since the last visit.
  ApplyUnrealizedOrder();
  m_SuppressSession = false;
}

// ---------------------------------------------------------------- kinds

void CPerformanceView::OnModeChange() {
  update();
  const int mode = Chooser(ctl::kPerfModeChooser)->GetCurSel();
  if (mode < 0) return;
  m_DisplayMode = mode;
  if (!m_SuppressSession) StoreCriteria([&](HReportCriteria& c) { c.m_Mode = mode; });
  const bool bySymbol = mode == kBySymbolMode;
  for (QWidget* w : {static_cast<QWidget*>(m_SecurityTypeFrame), static_cast<QWidget*>(m_SecurityTypes),
                     static_cast<QWidget*>(m_Securities), static_cast<QWidget*>(m_Description)})
    w->setVisible(bySymbol);
  // The view frame and the security's description occupy the same strip, so one is hidden when the
  // other is shown.
  m_ViewFrame->setVisible(!bySymbol);
  if (!bySymbol) {
    Control(1240)->hide();
    // The market-timing chart needs one security.
    if (m_DisplayView == kMarketTimingView) Chooser(ctl::kPerfViewChooser)->SetCurSel(PerfViewTypeOpenRisk);
  }
  // Uses the m_DisplayMode set above: the tables' left edge moves between 11 and 160.
  LayoutLists(width(), LayoutHeight());
  OnViewChange();
}

// Sets the screen up for one view kind: hides all that belongs to any kind, shows what this one
// needs, sets its columns, and then sends the security type and the range type to the model again.
// A missing or unknown choice leaves the screen as it is.
void CPerformanceView::OnViewChange() {
  const int view = Chooser(ctl::kPerfViewChooser)->GetCurSel();
  if (view < 0 || view >= kViewCount) return;
  m_DisplayView = view;
  if (!m_SuppressSession) StoreCriteria([&](HReportCriteria& c) { c.m_View = view; });

  // Hiding everything first means that a switch need not know which kind was showing before.
  m_Chart->hide();
  m_ChartCaption->hide();
  for (GDataListCtrl* table : {static_cast<GDataListCtrl*>(m_Unrealized), m_Risk, m_Roi, m_Options, m_Details,
                               m_Summary})
    table->hide();
  for (int id : kAllTotals) Control(id)->hide();
  for (QWidget* button : {m_UpdatePrice, m_Add, m_Delete, m_Modify}) button->hide();

  if (GDataListCtrl* table = TableOf(view)) table->show();
  for (int id : TotalsOf(view)) Control(id)->show();
  if (view == PerfViewTypeUnreal && m_DisplayMode == kBySymbolMode) Control(1240)->show();
  // These comparisons depend on the enum's order: the kinds up to PerfViewTypeOptionRisk have the
  // editing buttons, and those from PerfViewTypeGLChartGrp on are charts. A new kind has to be
  // added on the proper side.
  if (view <= PerfViewTypeOptionRisk) {
    for (QWidget* button : {m_UpdatePrice, m_Add, m_Delete, m_Modify}) button->show();
    m_Add->setEnabled(true);
  }
  if (view >= PerfViewTypeGLChartGrp) {
    m_Chart->show();
    m_ChartCaption->show();
  }
  if (view == kMarketTimingView) m_UpdatePrice->show();

  switch (view) {
    case PerfViewTypeUnreal: {
      const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
      if (criteria.m_From.IsValid()) m_From->SetTime(criteria.m_From);
      if (criteria.m_To.IsValid()) m_To->SetTime(criteria.m_To);
      ApplyUnrealizedOrder();
      break;
    }
    case PerfViewTypeOptionRisk:
    case PerfViewTypeOptionGLSummary:
      SetOptionColumns();
      break;
    case PerfViewTypeGLDetails:
    case PerfViewTypeOptionGLDetails:
      SetDetailColumns();
      break;
    case kMarketTimingView:
      // The market-timing chart needs one security.
      if (m_DisplayMode != kBySymbolMode) Chooser(ctl::kPerfModeChooser)->SetCurSel(kBySymbolMode);
      break;
    default:
      break;
  }
  // Needs the new m_DisplayView, which decides whether Delete and Modify can apply at all.
  UpdateButtons();

  m_ViewFrame->SetCaption(QString::fromLatin1(kTitles[view]));
  m_ViewFrame->update();
  RedrawChartCaption();
  m_Description->update();
  PlaceViewControls();
  // Outside a session sync this also selects the remembered security again and runs its handler.
  // The range type's handler follows, and it shows the range controls that fit the type.
  OnSecurityTypeChange();
  OnRangeTypeChange();
  update();
  FitCurrentTable();
  // Stored even while the shared selection is being followed.
  StoreCriteria([&](HReportCriteria& c) { c.m_View = view; });
}

void CPerformanceView::UpdateButtons() {
  GDataListCtrl* table = CurrentTable();
  // Delete and Modify need a selected row in one of the kinds with editing buttons. A chart has no
  // table, and the null check then disables both.
  const bool selected = table && m_DisplayView <= PerfViewTypeOptionRisk && table->GetCurSel() >= 0;
  m_Delete->setEnabled(selected);
  m_Modify->setEnabled(selected);
  UpdateEditButtons();
}

// ---------------------------------------------------------------- columns

namespace {
// Width 0 is also the mark by which FitToRoom recognises a hidden column and leaves it out when
// sharing the room.
void HideColumn(GDataListCtrl* table, int column) {
  table->LockColumn(column);
  table->setColumnWidth(column, 0);
}
void ShowColumn(GDataListCtrl* table, int column, int width) {
  // The lock set by HideColumn is taken off before the width is set.
  table->UnlockColumn(column);
  table->setColumnWidth(column, width);
}
// The width the table's rows have for their columns.
int AvailableWidth(const GDataListCtrl* table) {
  int width = table->maximumViewportSize().width();
  // Visibility is asked relative to the table, so the answer also holds while the table or the
  // whole screen is not yet shown.
  if (table->verticalHeader()->isVisibleTo(table)) width -= table->verticalHeader()->width();
  if (table->verticalScrollBar()->isVisibleTo(table)) width -= table->verticalScrollBar()->width();
  return std::max(0, width);
}
// Fills the room with the shown columns in proportion to their widths, yet
// none narrower than its heading or the widest of its shown values (with room
// for a sort triangle in every heading while that fits); when those alone
// need more than the room, the table scrolls sideways.
void FitToRoom(GDataListCtrl* table, int available) {
  QHeaderView* header = table->horizontalHeader();
  const int count = header->count();
  // Indexed by the column's own number: the least width a column can do with, and its present
  // width, which sets its share of the spare room.
  std::vector<int> need(static_cast<size_t>(count), 0), now(static_cast<size_t>(count), 0);
  long long total = 0, needed = 0;
  int last = -1;
  // The first pass counts room for a sort triangle in the headings. If the columns then need more
  // than the room, the second pass measures again without it.
  for (bool sortRoom : {true, false}) {
    total = needed = 0;
    for (int c = 0; c < count; ++c) {
      now[c] = header->isSectionHidden(c) ? 0 : header->sectionSize(c);
      if (now[c] == 0) continue;
      need[c] = std::max(table->Header()->HeadingWidth(c, sortRoom), table->ValueWidth(c));
      total += now[c];
      needed += need[c];
      last = c;
    }
    if (needed <= available) break;
  }
  // With no column shown there is nothing to share, and the division by total below would be by
  // zero.
  if (total == 0 || last < 0) return;
  // Stays 0 when the needs exceed the room; the columns then get exactly their least widths.
  const long long extra = std::max<long long>(0, available - needed);
  int used = 0;
  for (int c = 0; c < count; ++c) {
    if (now[c] == 0) continue;
    // With 500 pixels of room, needs of 100 and 200 and present widths of 100 and 300, the spare
    // room is 200. The first column gets 100 + 200 * 100 / 400 = 150. The product is formed in
    // long long, so it cannot overflow an int.
    int width = need[c] + static_cast<int>(extra * now[c] / total);
    // The last shown column takes what rounding down has left, less one pixel: in the same example
    // 500 - 1 - 150 = 349, which makes 499 in total.
    if (c == last && extra > 0) width = std::max(need[c], available - 1 - used);
    table->setColumnWidth(c, width);
    used += width;
  }
}
// Shows either the column single or the columns pair and pair + 1 (70
// pixels wide each), hiding the other.
void ShowSingleOrPair(GDataListCtrl* table, int single, int pair, bool showPair) {
  if (showPair) {
    HideColumn(table, single);
    ShowColumn(table, pair, 70);
    ShowColumn(table, pair + 1, 70);
  } else {
    ShowColumn(table, single, 70);
    HideColumn(table, pair);
    HideColumn(table, pair + 1);
  }
}
}  // namespace

void CPerformanceView::SetOptionColumns() {
  HideColumn(m_Options, 3);
  // Open options show Price and Mkt. (5 and 6) in place of Date Closed (0); the realized summary
  // shows the reverse.
  ShowSingleOrPair(m_Options, 0, 5, m_DisplayView == PerfViewTypeOptionRisk);
}

void CPerformanceView::SetDetailColumns() {
  // The options view splits the gain into its stock and option parts at 13 and 14. AlignedTotalsOf
  // puts its totals under 12 or under 13 and 14 to match.
  ShowSingleOrPair(m_Details, 12, 13, m_DisplayView == PerfViewTypeOptionGLDetails);
}

void CPerformanceView::FitCurrentTable() {
  if (m_DisplayView == PerfViewTypeGLSummary)
    FitSummaryColumns();
  else
    FitColumns();
}

void CPerformanceView::FitColumns() {
  GDataListCtrl* table = CurrentTable();
  // The summary is fitted by FitSummaryColumns and has no totals under its columns, and a chart
  // has no columns at all.
  if (!table || table == m_Summary) {
    AlignTotals();
    return;
  }
  const int available = AvailableWidth(table);
  if (available == 0 || table->horizontalHeader()->count() == 0) {
    AlignTotals();
    return;
  }
  // Silences the resize signals until the fit is done. Together with the suspended updates it
  // saves a realignment and a repaint for each column.
  m_Fitting = true;
  table->setUpdatesEnabled(false);
  FitToRoom(table, available);
  table->setUpdatesEnabled(true);
  m_Fitting = false;
  AlignTotals();
}

void CPerformanceView::FitSummaryColumns() {
  // Set before the Symbol column is shown or hidden, because that already resizes a column. Both
  // ways out of the method have to clear it again.
  m_Fitting = true;
  if (m_DisplayMode == kBySymbolMode)
    HideColumn(m_Summary, 1);
  else
    ShowColumn(m_Summary, 1, 65);
  const int available = AvailableWidth(m_Summary);
  if (available == 0 || m_Summary->horizontalHeader()->count() == 0) {
    m_Fitting = false;
    return;
  }
  m_Summary->setUpdatesEnabled(false);
  FitToRoom(m_Summary, available);
  m_Summary->setUpdatesEnabled(true);
  m_Fitting = false;
}

void CPerformanceView::AlignTotals() {
  GDataListCtrl* table = CurrentTable();
  if (table && table != m_Summary) {
    // The same left edge that LayoutLists gives the tables, so no note starts over the security
    // list.
    const int x0 = m_DisplayMode == kBySymbolMode ? 160 : 11;
    const int limit = width() - 10;
    QHeaderView* header = table->horizontalHeader();
    std::vector<std::pair<QWidget*, int>> totals;
    for (const auto& [column, id] : AlignedTotalsOf(m_DisplayView)) {
      // Skips a total whose column does not exist, as is the case before BuildColumns has filled
      // the table.
      if (column >= header->count()) continue;
      if (id != ctl::kPerfUnpricedNote) {
        totals.emplace_back(Control(id), column);
        continue;
      }
      // The note of the unpriced lots begins at its column and may run on to
      // the right edge; when it needs more room than that, it ends at the
      // edge, on the line above the totals if it would reach over theirs.
      QWidget* note = Control(id);
      // The header's position already reflects scrolling and dragging; mapping it gives the
      // coordinates of this view, in which the totals are placed.
      const int left = header->mapTo(this, QPoint(header->sectionViewportPosition(column), 0)).x();
      // The inner max keeps the upper bound from falling below the lower one in a very narrow
      // window, where std::clamp would be undefined.
      int l = std::clamp(left, x0, std::max(x0, limit));
      const QSize needed = note->sizeHint();
      int top = 131;
      // In a view 900 wide the limit is 890. A note 200 wide and 14 high whose column begins at
      // 800 would end at 1000, so it starts at 690 instead. As that is left of its column, it
      // moves up to 131 - 14 - 1 = 116 and clears the totals beside it.
      if (l + needed.width() > limit) {
        l = std::max(x0, limit - needed.width());
        if (l < left) top = 131 - std::max(14, needed.height()) - 1;
      }
      Place(note, l, top, std::max(l, limit), top + std::max(14, needed.height()));
    }
    // Each total over its column, by the column's own index wherever the
    // user dragged it: whole, or not shown while its column is mostly out of
    // view.
    PlaceTotalsOverColumns(*this, *table, totals, 131, 14);
  }
  update();
}

// Moves the two preferred columns of the unrealized table to the front, lets the rest follow in
// their own order, and sorts by the preferred two.
void CPerformanceView::ApplyUnrealizedOrder() {
  if (m_DisplayView != PerfViewTypeUnreal) return;
  // Without preferences the members keep the values they had.
  if (CClientPreferences* prefs = HSession::Instance()->GetPreferences()) {
    m_FirstColumn = prefs->GetInt(ClientPrefPerf1stCol);
    m_SecondColumn = prefs->GetInt(ClientPrefPerf2ndCol);
    m_FirstSort = prefs->GetInt(ClientPrefPerf1stSort);
    m_SecondSort = prefs->GetInt(ClientPrefPerf2ndSort);
  }
  int first = m_FirstColumn, second = m_SecondColumn;
  // In By Symbol mode a preferred Mkt. Value column (6) is replaced by the default for its place,
  // 0 for the first and 1 for the second.
  if (m_DisplayMode == kBySymbolMode) {
    if (first == 6) first = 0;
    if (second == 6) second = 1;
  }
  GFlatHeaderCtrl* header = m_Unrealized->Header();
  const int count = header->count();
  // The two have to be different, existing columns. A preference of 6 and 0 in By Symbol mode
  // becomes 0 and 0 above, so it ends here as 0 and 1.
  if (first < 0 || second < 0 || first == second || first >= count || second >= count) {
    first = 0;
    second = 1;
  }
  std::vector<int> order = {first, second};
  for (int c = 0; c < count; ++c)
    if (c != first && c != second) order.push_back(c);
  for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
    // The places are filled from the left. The wanted column is then at its place or to the right
    // of it, so moving it does not disturb those already set.
    const int from = header->visualIndex(order[static_cast<size_t>(visual)]);
    if (from != visual) header->moveSection(from, visual);
  }
  // A stored sort value of 0 is passed as true. The first column is set last, after the second.
  header->SetSortColumn(second, m_SecondSort == 0);
  header->SetSortColumn(first, m_FirstSort == 0);
  m_Unrealized->Sort();
  AlignTotals();
}

// ---------------------------------------------------------------- layout

void CPerformanceView::LayoutTopControls(int w) {
  PlaceSelectorPanel(w,
                     {1219, ctl::kPerfModeChooser, 1233, ctl::kPerfViewChooser, 1231, ctl::kPerfRangeTypeChooser, 1227,
                      ctl::kPerfFromDate, 1228, ctl::kPerfToDate, 1234, ctl::kPerfYearChooser, 1235,
                      ctl::kPerfPeriodChooser},
                     [this](int id) { return Control(id); });
  // Measured from the right edge: in a view 1000 wide the label runs from 770 to 875 and its
  // chooser from 885 to 985.
  PlaceLabel(Control(1237), w - 230, 105, w - 125, 119);
  Place(Control(ctl::kPerfPeriodValueChooser), w - 115, 105, w - 15, 121);
}

void CPerformanceView::LayoutLists(int w, int h) {
  const int x0 = m_DisplayMode == kBySymbolMode ? 160 : 11;
  // The hidden tables are placed too, so whichever one is shown next already has the right size.
  for (GDataListCtrl* table : {static_cast<GDataListCtrl*>(m_Unrealized), m_Risk, m_Roi, m_Options, m_Details,
                               m_Summary})
    Place(table, x0, 145, w - 11, h - 51);
  if (m_DisplayMode == kBySymbolMode)
    Place(m_Chart, 160, 201, w - 11, h - 51);
  else
    Place(m_Chart, 11, 202, w - 11, h - 51);
}

// Places what depends on the mode or the view kind. Some totals share a spot, such as 1484 and
// 1845, which is possible because TotalsOf does not show both for one kind.
void CPerformanceView::PlaceViewControls() {
  const int w = width();
  const int h = LayoutHeight();
  const bool bySymbol = m_DisplayMode == kBySymbolMode;
  if (bySymbol) {
    Place(m_ViewFrame, 174, 105, 479, 130);
    Place(Control(1484), 174, 130, 292, 144);
    Place(Control(1487), 297, 130, 377, 144);
    Place(Control(1485), 387, 130, 511, 144);
    Place(Control(1845), 164, 130, 414, 144);
    Place(m_ChartCaption, 160, 131, w - 11, 201);
  } else {
    Place(m_ViewFrame, 15, 105, 360, 126);
    Place(Control(1484), 15, 131, 133, 145);
    Place(Control(1487), 138, 131, 218, 145);
    Place(Control(1485), 228, 131, 352, 145);
    Place(Control(1845), 15, 131, 265, 145);
    Place(m_ChartCaption, 11, 132, w - 11, 202);
  }
  LayoutLists(w, h);

  // The button row.
  const int top = h - 41, bottom = h - 11;
  int x;
  std::vector<std::pair<QWidget*, int>> row;
  if (m_DisplayView <= PerfViewTypeOptionRisk) {
    x = bySymbol ? 160 : w / 2 - 240;
    row = {{m_Add, 80}, {m_Modify, 80}, {m_Delete, 80}, {m_UpdatePrice, 100}, {m_Previous, 80}, {m_Next, 80}};
  } else {
    x = bySymbol ? (w + 160) / 2 - 210 : w / 2 - 240;
    row = {{m_UpdatePrice, 100}, {m_Previous, 80}, {m_Next, 80}};
  }
  // A button is never narrower than its caption needs.
  for (const auto& [button, size] : row) {
    // In By Symbol mode Add runs from 160 to 240 and Modify starts at 260. If Add's caption needed
    // 95 pixels, it would end at 255 and Modify would start at 275. A hidden button still takes up
    // its place, so the others do not shift when the step buttons appear.
    const int across = std::max(size, button->sizeHint().width());
    Place(button, x, top, x + across, bottom);
    x += across + 20;
  }
  // Comes last because the totals are placed from the tables' positions set above.
  AlignTotals();
}

void CPerformanceView::LayoutAll() {
  const int w = width();
  const int h = LayoutHeight();
  PlaceListScreenButtons([this](int id) { return Control(id); });
  PlaceAccountPanel(m_AccountsFrame, m_Accounts, 58);
  LayoutTopControls(w);
  Place(m_SecurityTypeFrame, 15, 105, 125, 126);
  Place(m_SecurityTypes, 20, 128, 130, 150);
  Place(m_Securities, 10, 160, 145, h - 10);
  Place(m_Description, 160, 100, w - 230, 135);
  PlaceViewControls();
  // Has to follow PlaceViewControls, since fitting measures the room of the table as it was just
  // placed.
  FitCurrentTable();
}

void CPerformanceView::resizeEvent(QResizeEvent* event) {
  GScreenView::resizeEvent(event);
  // A resize can arrive before BuildControls has run, when there are no widgets to place yet.
  if (m_Accounts) LayoutAll();
}

void CPerformanceView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Painted for the same height the controls are laid out in, so that the background matches them
  // in a window below the minimum height.
  PaintListScreen(painter, width(), LayoutHeight(), m_DisplayMode == kBySymbolMode, false);
}
