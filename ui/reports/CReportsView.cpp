/*
 * Runs the tax reports screen: the user's choices of account, mode, view and range on one side,
 * the report lists and totals of the screen model on the other. A choice handler usually stores
 * the choice in the application's shared criteria, tells the model through SendSelChange, then
 * refreshes status text, columns or layout. SyncFromCriteria goes the other way when the screen is
 * activated, moving the controls to the shared criteria with m_Syncing set so that the handlers
 * don't write them back. Set-up has a fixed order: controls first, then their rows and columns,
 * then their registration for the model, and last the starting values.
 */
#include "ui/reports/CReportsView.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <set>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "screens/HViewDataModel.h"
#include "screens/PageRegistry.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/PeriodFilter.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/framework/YearChoice.h"
#include "screens/reports/HReportsScreen.h"
#include "screens/reports/ReportsViewRules.h"
#include "ui/controls/ColourStatics.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/LinkButtons.h"
#include "ui/reports/GroupsCheckList.h"
#include "ui/shell/frame/ScreenSelection.h"
#include "ui/shell/frame/ScreenViewParts.h"

using namespace reportsview;

namespace {

const QColor kPanelColour(222, 223, 165);
const QColor kRed(255, 0, 0);

struct TextInfo {
  int id;
  const char* text;
};

// The criteria labels.
constexpr TextInfo kLabels[] = {{1267, "Display Mode:"}, {1114, "Display View:"}, {1261, "Date Range Type:"},
                                {1259, "From:"},         {1260, "To:"},           {1106, "Year:"},
                                {1109, "Period:"}};
// The caption frames of the report lists.
constexpr TextInfo kFrames[] = {{1022, "Part I Short-Term Gains/(Losses)"},
                                {1025, "Part II Long-Term Gains/(Losses)"},
                                {1027, "Part III Very Long-Term Gains/(Losses)"},
                                {1030, "Part II Ordinary Gain/(Losses)"},
                                {1366, "Part I Section 1256, Mark to Market"},
                                {1355, "Washed Transactions"},
                                {1481, "Groups"},
                                {1078, "Group Details"}};
// The wash-sale summary's caption and value pairs.
constexpr std::pair<TextInfo, int> kWashPairs[] = {{{1352, "Beginning Carried Loss:"}, 1353},
                                                   {{1349, "Basis Adj. Carried In:"}, 1348},
                                                   {{1493, "Wash Adj. in this Range:"}, 1357},
                                                   {{1351, "Ending Carried Loss:"}, 1350},
                                                   {{1066, "Basis Adj. in this Range:"}, 1354},
                                                   {{1494, "Deferred Loss in this Range:"}, 1356}};
// The totals and value texts the screen model writes.
constexpr int kValueTexts[] = {1086, 1087, 1088, 1091, 1092, 1093, 1096, 1097, 1098, 1101,
                               1102, 1105, 1099, 1089, 1094, 1050, 1357, 1356, 1354, 1353,
                               1350, 1348, 1368, 1369, 1370, 1412, 1410, 1411};
// Each of these ids becomes a list in BuildControls and is handed to the model's side in
// RegisterInterfaces. Only the groups list is of a class of its own.
constexpr int kListIds[] = {1187, 1082, 1079, 1075, 1076, 1077, 1347, 1367};
constexpr int kChooserIds[] = {ctl::kModeChooser, ctl::kRangeTypeChooser, ctl::kYearChooser, ctl::kPeriodChooser,
                               ctl::kViewChooser};

constexpr TextInfo kToolTips[] = {
    {1115, "Switches the view to the Reports screen."},
    {1268, "View by All Securities or a particular Security."},
    {1262, "Select Range Type By Date or By Year && Period."},
    {1942, "Select an Account."},
    {1080, "Select All or a particular Year."},
    {1095, "Select All or a particular Period."},
    {1265, "Select Start Date to specify Range."},
    {1266, "Select End Date to specify Range."},
    {1075, "List to Show Short Term Gain/Loss."},
    {1076, "List to Show Long Term Gain/Loss."},
    {1077, "List to Show Very Long Term Gain/Loss."},
    {1079, "List to Show Group Details."},
    {1082, "List to Show Records for For 4797."},
    {1367, "List to Show Records for 6781 Contracts."},
    {1187, "List to Show Groups."}};

// A column of a report list: heading, alignment, width in pixels, sort kind.
struct ColumnInfo {
  // Alignment and sort kind are independent: a date column may be right aligned and still sort as
  // a date.
  const char* heading;
  bool right;
  int width;
  int kind;
};
// Columns are addressed by position elsewhere, so their order matters. Columns 1 and 2 share a
// heading; which of them has a width is decided by the column states applied later.
const std::vector<ColumnInfo> kScheduleDColumns = {
    {"Description", false, 200, kSortText}, {"Acquired", false, 80, kSortDate},
    {"Acquired", false, 80, kSortDate},     {"Sold", false, 80, kSortDate},
    {"Sales", true, 100, kSortNumber},      {"Cost", true, 100, kSortNumber},
    {"Gain/(Loss)", true, 80, kSortNumber}, {"Post May 5 Gain/(Loss)", true, 80, kSortNumber}};
const std::vector<ColumnInfo> kGroupsColumns = {
    {"Description", false, 200, kSortText}, {"Adjustment", false, 90, kSortText},
    {"Opening", true, 80, kSortDate},       {"Adj. Date", true, 80, kSortDate},
    {"Closing", true, 80, kSortDate},       {"Incremental Gain/(Loss)", true, 95, kSortNumber},
    {"Term", false, 30, kSortText},         {"Account", false, 70, kSortText}};
const std::vector<ColumnInfo> kDetailColumns = {
    {"Trans Id", false, 90, kSortText},         {"Transaction", false, 150, kSortText},
    {"Event Date", true, 80, kSortDate},        {"Original Quantity", true, 100, kSortNumber},
    {"Original Amount", true, 90, kSortNumber}, {"Group Quantity", true, 120, kSortNumber},
    {"Group Amount", true, 100, kSortNumber}};
const std::vector<ColumnInfo> kWashColumns = {
    {"Security", false, 80, kSortText},         {"Quantity", true, 90, kSortInteger},
    {"Opened", false, 80, kSortDate},           {"Basis Adj.", true, 90, kSortNumber},
    {"Account", false, 80, kSortText},          {"Closed", false, 80, kSortDate},
    {"Gain/(Loss)", true, 90, kSortNumber},     {"Wash Trigger", false, 80, kSortDate},
    {"Trigger Account", false, 90, kSortText},  {"Washed Amount", true, 100, kSortNumber},
    {"Actual Deferred Loss", true, 125, kSortNumber}};
const std::vector<ColumnInfo> kForm6781Columns = {
    {"Identification of Account", false, 160, kSortText},   {"Gain/(Loss)", true, 100, kSortNumber},
    {"Gain/(Loss) (Post May 5)", true, 140, kSortNumber},   {"40% Short Term", true, 120, kSortNumber},
    {"40% Short Term (Post May 5)", true, 140, kSortNumber}, {"60% Long Term", true, 120, kSortNumber},
    {"60% Long Term (Post May 5)", true, 140, kSortNumber}};

// The place in the vector becomes the column's index in the list, the number that column states
// and template widths refer to.
void InsertColumns(GDataListCtrl* list, const std::vector<ColumnInfo>& columns) {
  for (size_t c = 0; c < columns.size(); ++c)
    list->InsertColumn(static_cast<int>(c), QString::fromLatin1(columns[c].heading),
                       columns[c].right ? Qt::AlignRight : Qt::AlignLeft, columns[c].width, columns[c].kind);
}

// Exactly the text "true" counts as on; other text, or having no preferences, counts as off.
bool PreferenceOn(CClientPreferences* prefs, int key) { return prefs && prefs->GetString(key) == "true"; }

}  // namespace

// The print flow is given a function that makes the print source, not a ready source, so the
// source can be made from the screen as it stands when asked for.
CReportsView::CReportsView(QWidget* parent)
    : GScreenView(CMainFrame::kReports, parent),
      m_Print(*this, [this] { return MakePrintSource(); }, reportsview::kLandscapeMessage,
              ScreenPrintFlow::AfterJob::kBackToPortrait, ScreenPrintFlow::Landscape::kWhenSourceAsks) {
  setObjectName(QStringLiteral("ReportsView"));
  UseWhiteBackground();
}

// The print flow, with its print model, goes before the screen model.
CReportsView::~CReportsView() = default;

// The frame receives a factory and can create the screen later, under the parent it passes.
void CReportsView::Register(CMainFrame& frame) {
  frame.RegisterScreen(CMainFrame::kReports, [](QWidget* parent) { return new CReportsView(parent); });
}

QWidget* CReportsView::Control(int id) const { return FindViewControl(m_Controls, id); }
GDataListCtrl* CReportsView::List(int id) const { return FindViewControl(m_Lists, id); }
// Gives null when the id belongs to a control of another kind.
GChooserButton* CReportsView::Chooser(int id) const { return dynamic_cast<GChooserButton*>(Control(id)); }
// Null when there is no page or the page isn't a reports screen; ApplyPostMay5 tests for that.
HReportsScreen* CReportsView::Model() const { return dynamic_cast<HReportsScreen*>(GetPage()); }

std::string CReportsView::StandardText() const {
  // isVisibleTo asks whether the label would show if this view did. The text is therefore still
  // given while the whole screen is hidden, and an empty string when the label itself is hidden.
  // ExplanationText works the same way.
  auto* label = dynamic_cast<QLabel*>(Control(1116));
  return label && label->isVisibleTo(this) ? label->text().toStdString() : std::string();
}

std::string CReportsView::ExplanationText() const {
  auto* label = dynamic_cast<QLabel*>(Control(1482));
  return label && label->isVisibleTo(this) ? label->text().toStdString() : std::string();
}

// ---------------------------------------------------------------- set-up

void CReportsView::RegisterControls() {
  // The order matters: FillChoosers, BuildColumns and RegisterInterfaces look controls up by id in
  // the maps that BuildControls fills.
  BuildControls();
  for (const auto& [id, text] : kScreenButtonTips) m_ToolTips.SetToolTip(static_cast<unsigned int>(id), text);
  for (const TextInfo& t : kToolTips) m_ToolTips.SetToolTip(static_cast<unsigned int>(t.id), t.text);
  FillChoosers();
  BuildColumns();
  RegisterInterfaces();
}

HPage* CReportsView::CreatePage() { return new HReportsScreen(); }

// The starting values are set after the base class has done its part, and the layout follows once
// they are in place.
void CReportsView::OnInitialUpdate() {
  GScreenView::OnInitialUpdate();
  InitDateControls();
  LayoutAll();
}

void CReportsView::BuildControls() {
  // Records a control under its id, both on the widget and in m_Controls. Control(id) and the
  // casts built on it depend on this, so a control that skips keep can't be found by id. The
  // widgets are children of the view, and Qt deletes them with it.
  auto keep = [this](QWidget* control, int id) {
    SetDialogId(control, id);
    m_Controls[id] = control;
    return control;
  };

  // The screen buttons across the black strip; Tax Reports looks chosen and
  // does nothing.
  AddListScreenButtons(1100, keep);

  keep(new GBitmapFrame(QStringLiteral("Account(s)"), this), 1103);
  m_Accounts = new GChoiceComboBox(this);
  keep(m_Accounts, ctl::kAccountChooser);

  QFont small = font();
  small.setPointSizeF(8);
  for (const TextInfo& l : kLabels) {
    auto* label = new GFontStatic(this);
    label->setFont(small);
    label->setText(QString::fromLatin1(l.text));
    label->SetColors(kPanelColour, Qt::black);
    keep(label, l.id);
  }
  const TextInfo choosers[] = {{ctl::kModeChooser, "Display Mode"},
                               {ctl::kViewChooser, "Display View"},
                               {ctl::kRangeTypeChooser, "Date Range Type"},
                               {ctl::kYearChooser, "Year"},
                               {ctl::kPeriodChooser, "Period"}};
  for (const TextInfo& c : choosers) {
    auto* chooser = new GChooserButton(this);
    chooser->setAccessibleName(QString::fromLatin1(c.text));
    keep(chooser, c.id);
  }
  m_From = new GDateCell(this);
  keep(m_From, ctl::kFromDate);
  m_To = new GDateCell(this);
  keep(m_To, ctl::kToDate);

  auto* standard = new GFontStatic(this);
  standard->setFont(small);
  standard->setText(QStringLiteral("Full Year"));
  standard->SetColors(kPanelColour, Qt::black);
  keep(standard, 1116);
  auto* explanation = new GFontStatic(this);
  explanation->setFont(small);
  explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  explanation->SetColors(kPanelColour, kRed);
  explanation->setWordWrap(true);
  keep(explanation, 1482);
  // Hidden until ShowStatusText decides between this label and the "Full Year" one; they take
  // turns.
  explanation->hide();

  for (const TextInfo& f : kFrames) keep(new GBitmapFrame(QString::fromLatin1(f.text), this), f.id);

  for (int id : kListIds) {
    // m_Groups and the entry in m_Lists are the same object: one gives the check list's own
    // methods, the other lets the shared loops treat it as a plain list.
    GDataListCtrl* list = id == ctl::kGroupsList ? (m_Groups = new GroupsCheckList(kCheckClickWidth, this))
                                                 : new GDataListCtrl(this);
    keep(list, id);
    m_Lists[id] = list;
  }

  // This loop also makes the value texts of the wash-sale summary, which is why the loop over
  // kWashPairs adds just the captions.
  for (int id : kValueTexts) {
    auto* text = new GFontStatic(this);
    text->SetColors(kPanelColour, Qt::black);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    keep(text, id);
  }
  for (const auto& [caption, value] : kWashPairs) {
    auto* text = new GFontStatic(this);
    text->setText(QString::fromLatin1(caption.text));
    text->SetColors(kPanelColour, Qt::black);
    keep(text, caption.id);
  }

  // Typing reaches only the accounts box and the two dates.
  AllowTyping(m_Accounts);
  AllowTyping(m_From);
  AllowTyping(m_To);

  // The notifications.
  m_Accounts->SetSelChangeHandler([this](int) { OnAccountChange(); });
  Chooser(ctl::kModeChooser)->SetChangedHandler([this] { OnModeChange(); });
  Chooser(ctl::kViewChooser)->SetChangedHandler([this] { OnKindChange(); });
  Chooser(ctl::kRangeTypeChooser)->SetChangedHandler([this] { OnRangeTypeChange(); });
  Chooser(ctl::kYearChooser)->SetChangedHandler([this] { OnYearChange(); });
  Chooser(ctl::kPeriodChooser)->SetChangedHandler([this] { OnPeriodChange(); });
  // Each date reports both a change and the closing of its calendar to the same handler, so
  // OnFromDateChange and OnToDateChange must cope with being called again for an unchanged date.
  m_From->SetOnChange([this] { OnFromDateChange(); });
  m_From->SetOnCloseUp([this] { OnFromDateChange(); });
  m_To->SetOnChange([this] { OnToDateChange(); });
  m_To->SetOnCloseUp([this] { OnToDateChange(); });
  // Only a selection that changed reaches the model (a fill ends with one
  // that may not have).
  m_Groups->SetSelectionHandler([this] {
    const int item = m_Groups->GetCurSel();
    if (item == m_GroupsSelection) return;
    // Stored before the message goes out, so that a notice for the same row raised while the model
    // handles it is dropped by the test above.
    m_GroupsSelection = item;
    SendSelChange(m_Groups);
  });
  m_Groups->SetCheckedHandler([this](int item) { SendPageMessage(kMsgCheck, item); });
  // The hooks shared by the report lists. A list stays hidden until OnKindChange shows the panel
  // it belongs to.
  for (const auto& [id, list] : m_Lists) {
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->horizontalHeader()->setSectionsMovable(true);
    list->hide();
    // Every reload lays the columns out again for the values it brought:
    // a report filled after the choice that asked for it (another account,
    // another mode) shows its widest value whole.
    list->SetFilledHandler([this] {
      // The guard keeps a fill reported during a fit from starting another fit.
      if (!m_Fitting) FitColumns();
    });
    // Mouse and paint events of a scroll area arrive at its viewport, so the filter has to be
    // installed there and not on the list.
    list->viewport()->installEventFilter(this);
    // A list without totals has no row to keep aligned and needs none of the hooks below.
    if (TotalsOf(id).empty()) continue;
    // A plain copy, because a name from a structured binding can't be captured by a lambda before
    // C++20.
    const int listId = id;
    list->SetScrolledHandler([this, listId] { AlignTotalsRow(listId); });
    // The totals follow a column the user resized or moved.
    connect(list->horizontalHeader(), &QHeaderView::sectionResized, this, [this, listId] {
      // Widths set by code raise this signal as a user's drag does. Those that come while
      // m_Fitting is set are skipped, which saves an alignment for every column during a fit.
      if (!m_Fitting) AlignTotalsRow(listId);
    });
    connect(list->horizontalHeader(), &QHeaderView::sectionMoved, this, [this, listId] { AlignTotalsRow(listId); });
  }
  m_Groups->SetStandardClick();
  // All panels start hidden. Choosing a view shows the controls of one of them.
  for (int id : AllPanelControls()) Control(id)->hide();

  // Each labelled chooser and date has an Alt letter that takes the keyboard
  // to it (Tab reaches them too, in the layout's order).
  GiveLetter(Control(1267), Chooser(ctl::kModeChooser), 'M');
  GiveLetter(Control(1114), Chooser(ctl::kViewChooser), 'W');
  GiveLetter(Control(1261), Chooser(ctl::kRangeTypeChooser), 'D');
  GiveLetter(Control(1259), m_From, 'R');
  GiveLetter(Control(1260), m_To, 'O');
  GiveLetter(Control(1106), Chooser(ctl::kYearChooser), 'Y');
  GiveLetter(Control(1109), Chooser(ctl::kPeriodChooser), 'P');
}

void CReportsView::BuildColumns() {
  // The four lists share one set of columns; the differences between them are made through column
  // states, not separate tables.
  for (int id : {1075, 1076, 1077, 1082}) InsertColumns(List(id), kScheduleDColumns);
  // Form 4797 has one "Acquired" column.
  SetColumnState(List(1082), 2, 0, true);
  InsertColumns(m_Groups, kGroupsColumns);
  InsertColumns(List(1079), kDetailColumns);
  InsertColumns(List(1347), kWashColumns);
  InsertColumns(List(1367), kForm6781Columns);
  // Remembers the starting widths, from which ApplyColumnStates begins each time. The widths are
  // appended, so this must run once per view; a second run would double the entries and address
  // columns that don't exist.
  for (int id : {1075, 1076, 1077, 1082, 1367}) {
    QHeaderView* header = List(id)->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) m_TemplateWidths[id].push_back(header->sectionSize(c));
  }
}

void CReportsView::FillChoosers() {
  // The rows come from named enumerations, and the handlers use the row index directly as the
  // value, for example range type 0 for dates. The year chooser differs: its rows are years,
  // translated by EntryOfYear and YearAtEntry.
  Chooser(ctl::kModeChooser)->FillFromEnum("ModeType");
  GChooserButton* kind = Chooser(ctl::kViewChooser);
  kind->FillFromEnum("ReportsViewType");
  for (int c : {3, 4, 5}) kind->AddSeparator(c);
  Chooser(ctl::kRangeTypeChooser)->FillFromEnum("RangeType");
  FillYearChooser(*Chooser(ctl::kYearChooser));
  GChooserButton* period = Chooser(ctl::kPeriodChooser);
  period->FillFromEnum("PeriodType");
  for (int c : {1, 5}) period->AddSeparator(c);
}

void CReportsView::RegisterInterfaces() {
  // A total placed over its column shows only when its new text fits there.
  for (int id : kValueTexts) AddText(id, Control(id), [this] { OnValueTextChanged(); });
  // Registration ties the ids to the controls on the model's side, so lists, choosers and dates
  // must exist by now.
  for (int id : kListIds) AddDataControl(id, List(id));
  AddDataControl(ctl::kAccountChooser, m_Accounts);
  for (int id : kChooserIds) AddDataControl(id, Chooser(id));
  AddDateControl(ctl::kFromDate, m_From);
  AddDateControl(ctl::kToDate, m_To);
}

void CReportsView::InitDateControls() {
  // A copy, because handlers that run during this method may write to the shared criteria while
  // the values below still have to be the starting ones.
  const HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  const COleDateTime last = DayEnd(2);
  m_From->SetRange(COleDateTime(1900, 1, 1, 0, 0, 0), last);
  m_To->SetRange(COleDateTime(1900, 1, 1, 0, 0, 0), last);
  // A negative range type means that none is stored; year and period, type 1, is then the choice.
  const int rangeType = criteria.m_RangeType < 0 ? 1 : criteria.m_RangeType;
  Chooser(ctl::kRangeTypeChooser)->SetCurSel(rangeType);
  const COleDateTime now = GDateCell::NowValue();
  const COleDateTime from = CriteriaDate(criteria.m_From, now, last);
  const COleDateTime to = CriteriaDate(criteria.m_To, now, last);
  const int year = EntryOfYear(*Chooser(ctl::kYearChooser), criteria.m_Year);
  const int period = std::max(0, criteria.m_PeriodIndex);
  // The pair that the range type uses is set last. For type 1 that is year and period; otherwise
  // it is the two dates, whose handlers are then called so that the calendar span and the model
  // follow them.
  if (rangeType == 1) {
    m_From->SetTime(from);
    m_To->SetTime(to);
    Chooser(ctl::kYearChooser)->SetCurSel(year);
    Chooser(ctl::kPeriodChooser)->SetCurSel(period);
  } else {
    Chooser(ctl::kYearChooser)->SetCurSel(year);
    Chooser(ctl::kPeriodChooser)->SetCurSel(period);
    m_From->SetTime(from);
    m_To->SetTime(to);
    OnFromDateChange();
    OnToDateChange();
  }
  // A negative stored mode counts as mode 0.
  Chooser(ctl::kModeChooser)->SetCurSel(std::max(0, criteria.m_Mode));
  // Every start of the screen shows the IRS Schedule D-1.
  Chooser(ctl::kViewChooser)->SetCurSel(ReportsViewTypeIRSSchD);
}

// ---------------------------------------------------------------- messages

void CReportsView::ShareSelection() {
  // Copies symbol and account from the criteria to the application's own selection. It has to run
  // after the criteria are stored, and before ShowStatusText, which reads selectedSymbol.
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  CQuillmarkApp* app = GetQuillmarkApp();
  app->selectedSymbol = criteria.m_Symbol;
  app->selectedAccountId = criteria.m_AccountId;
}

// The page is activated before the controls are moved, so the messages sent by the handlers during
// the sync reach an active page. Preferences are applied in both directions, as they may have
// changed since the last time.
void CReportsView::OnActivateView(bool active) {
  if (active) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is pushed on a stack, so the restore below must be reached exactly once for
    // each push.
    SendPageMessage(PageMsgActivatePage, 0);
    SyncFromCriteria();
    QGuiApplication::restoreOverrideCursor();
  } else {
    SendPageMessage(PageMsgDeactivatePage, 0);
  }
  ApplyPreferences();
}

// ---------------------------------------------------------------- commands

bool CReportsView::OnCommand(int id) {
  switch (id) {
    case kCmdShowScheduleD:
      Chooser(ctl::kViewChooser)->SetCurSel(ReportsViewTypeIRSSchD);
      return true;
    case kCmdShowGroupDetails:
      Chooser(ctl::kViewChooser)->SetCurSel(ReportsViewTypeGroups);
      return true;
    case kCmdShowWashSales:
      // When the wash sales row is disabled the command still counts as handled; the view just
      // stays as it is.
      if (!Chooser(ctl::kViewChooser)->IsDisabled(ReportsViewTypeWashSales))
        Chooser(ctl::kViewChooser)->SetCurSel(ReportsViewTypeWashSales);
      return true;
    case kCmdStandardReportFromPrefs:
    case kCmdStandardReport:
      // The sync comes first because it may set the mode from the criteria; mode 0 and Schedule D
      // are then chosen on top of it.
      SyncFromCriteria();
      Chooser(ctl::kModeChooser)->SetCurSel(0);
      Chooser(ctl::kViewChooser)->SetCurSel(ReportsViewTypeIRSSchD);
      return true;
    case kCmdPrintDirect:
      m_Print.Print();
      return true;
    default:
      // Commands not listed here, other ways of printing among them, are offered to the print
      // flow.
      return m_Print.OnCommand(id);
  }
}

// Supplies the texts of two status panes from the states ApplyPreferences last computed, and
// enables the commands this screen handles itself. What it doesn't know is left to the print flow.
bool CReportsView::OnUpdateCommand(int id, CommandState& state) {
  switch (id) {
    case CMainFrame::kPaneWashSale:
      state.enabled = true;
      state.text = WashPaneText(m_WashState);
      return true;
    case CMainFrame::kPaneDatePrefs:
      state.enabled = true;
      state.text = DatePaneText(m_DateState);
      return true;
    case kCmdShowScheduleD:
    case kCmdShowGroupDetails:
    case kCmdShowWashSales:
    case kCmdStandardReportFromPrefs:
    case kCmdStandardReport:
      state.enabled = true;
      return true;
    case kCmdPrintDirect:
      // Direct printing takes the state of the ordinary print command, so the two are enabled and
      // disabled together.
      return ScreenPrintFlow::OnUpdateCommand(CMainFrame::kCmdPrint, state);
    default:
      return ScreenPrintFlow::OnUpdateCommand(id, state);
  }
}

// Passes the news of changed report preferences on to the model; the view's own states are
// refreshed by ApplyPreferences.
void CReportsView::UpdateReportPreferences() { SendPageMessage(kMsgUpdateReportPref, 0); }

// ---------------------------------------------------------------- choices

void CReportsView::OnAccountChange() {
  const int index = m_Accounts->GetCurSel();
  // No row is selected, for example in an empty box: neither the criteria nor the model are
  // touched.
  if (index < 0) return;
  HRow row;
  m_Accounts->GetRowAt(index, row);
  // The first cell of the row is the account's id and the second its name. Missing cells count as
  // empty text.
  const std::string id = row.empty() ? std::string() : row[0];
  const std::string text = row.size() > 1 ? row[1] : std::string();
  // A row without a name isn't stored, so the criteria keep the account they had.
  if (!m_Syncing && !text.empty()) {
    StoreCriteria([&](HReportCriteria& c) {
      c.m_AccountId = id;
      c.m_AccountName = text;
    });
  }
  // Runs after the store above, since it copies the account from the criteria.
  ShareSelection();
  SendSelChange(m_Accounts);
  // Rows disabled earlier become selectable again, after the message about the new account has
  // been sent.
  Chooser(ctl::kViewChooser)->SetDisabledRows({});
  FitColumns();
}

void CReportsView::OnModeChange() {
  int mode = Chooser(ctl::kModeChooser)->GetCurSel();
  if (mode < 0) return;
  if (mode == kModeBySymbol && GetQuillmarkApp()->GetCriteria().m_Symbol.empty()) {
    // No screen has chosen a symbol, and this one has no list to choose one
    // from: rather than a report of nothing, the report of every symbol, as
    // the chooser then says.
    mode = 0;
    Chooser(ctl::kModeChooser)->SetCurSel(mode);
  }
  m_Mode = mode;
  // During a sync the criteria stay as they are, even when the mode has just fallen back to 0. The
  // shared symbol mode is thus kept for other screens, and this one falls back again at the next
  // sync if there is still no symbol.
  if (!m_Syncing) StoreCriteria([&](HReportCriteria& c) { c.m_Mode = mode; });
  // Has to come before ShowStatusText, which names the symbol from the application's selection.
  ShareSelection();
  SendSelChange(Chooser(ctl::kModeChooser));
  ShowStatusText();
  FitColumns();
}

void CReportsView::OnKindChange() {
  const int kind = Chooser(ctl::kViewChooser)->GetCurSel();
  // Rows outside the known kinds are ignored, so PanelOf below is asked for a valid kind only.
  if (kind < 0 || kind >= kKindCount) return;
  update();
  m_Kind = kind;
  // Everything is hidden before the chosen panel is shown, which gives the right result for
  // controls that belong to more than one panel.
  for (int id : AllPanelControls()) Control(id)->hide();
  const Panel& panel = PanelOf(kind);
  for (const auto* part : {&panel.lists, &panel.frames, &panel.texts})
    for (int id : *part) Control(id)->show();
  // Must follow the loop above, which shows all texts of the panel; this hides again those that
  // don't apply to the range.
  if (kind <= ReportsViewType1256) ApplyPostMay5();
  // Stored without looking at m_Syncing, unlike the other choices. SyncFromCriteria doesn't move
  // the view chooser, so there is no value coming back that this could overwrite.
  StoreCriteria([&](HReportCriteria& c) { c.m_View = kind; });
  SendSelChange(Chooser(ctl::kViewChooser));
  LayoutAll();
  // The wash and date states depend on the kind, so they are worked out again for the new view.
  ApplyPreferences();
}

// Shows either the two dates or year and period, with their labels. Type 0 means dates; any other
// value, a missing selection (-1) included, shows year and period.
void CReportsView::SetRangeTypeControls(int rangeType) {
  const bool dates = rangeType == 0;
  for (int id : {1259, 1260}) Control(id)->setVisible(dates);
  m_From->setVisible(dates);
  m_To->setVisible(dates);
  for (int id : {1106, 1109, ctl::kYearChooser, ctl::kPeriodChooser}) Control(id)->setVisible(!dates);
}

void CReportsView::OnRangeTypeChange() {
  GChooserButton* chooser = Chooser(ctl::kRangeTypeChooser);
  const int rangeType = chooser->GetCurSel();
  if (!m_Syncing) StoreCriteria([&](HReportCriteria& c) { c.m_RangeType = rangeType; });
  SetRangeTypeControls(rangeType);
  // Sent before ApplyPostMay5, which asks the model whether the extra columns are needed; the
  // model must know the new range type by then.
  SendSelChange(chooser);
  ShowStatusText();
  ApplyPostMay5();
}

void CReportsView::OnYearChange() {
  GChooserButton* chooser = Chooser(ctl::kYearChooser);
  const int year = chooser->GetCurSel();
  if (year < 0) return;
  // The span depends on year and period together, so OnPeriodChange computes it as well, from the
  // same two rows.
  m_TaxPeriodSpan = TaxPeriodSpanState(year, Chooser(ctl::kPeriodChooser)->GetCurSel());
  // The year itself is stored and not its row, because the rows move when the list starts at
  // another year. EntryOfYear finds the row again.
  if (!m_Syncing) StoreCriteria([&](HReportCriteria& c) { c.m_Year = YearAtEntry(*chooser, year); });
  std::set<int> blocked;
  // The periods on offer follow the year, so they are refilled before the model hears of the
  // change.
  FillPeriodChoices(chooser, Chooser(ctl::kPeriodChooser), blocked, true);
  SendSelChange(chooser);
  ShowStatusText();
  ApplyPostMay5();
  FitColumns();
}

void CReportsView::OnPeriodChange() {
  GChooserButton* chooser = Chooser(ctl::kPeriodChooser);
  const int period = chooser->GetCurSel();
  if (period < 0) return;
  // The row index is stored as it is; the list of periods comes from an enumeration and doesn't
  // shift as the years do.
  if (!m_Syncing) StoreCriteria([&](HReportCriteria& c) { c.m_PeriodIndex = period; });
  m_TaxPeriodSpan = TaxPeriodSpanState(Chooser(ctl::kYearChooser)->GetCurSel(), period);
  SendSelChange(chooser);
  ShowStatusText();
  ApplyPostMay5();
}

void CReportsView::OnFromDateChange() { OnDateChange(true); }
void CReportsView::OnToDateChange() { OnDateChange(false); }

// Serves both date cells; fromChanged tells which one moved. The order of work is to settle the
// range, store it, compute the span and then inform the model.
void CReportsView::OnDateChange(bool fromChanged) {
  COleDateTime from, to;
  const bool haveFrom = m_From->GetTime(from);
  const bool haveTo = m_To->GetTime(to);
  // Needs both dates, since a range with one end can't be out of order. It runs before the store
  // below so that the criteria are written after the range has been settled.
  if (haveFrom && haveTo) ::KeepRangeInOrder(*m_From, *m_To, fromChanged, !m_Syncing, from, to);
  if (!m_Syncing) {
    StoreCriteria([&](HReportCriteria& c) {
      // A cell without a readable date leaves the stored one alone. The calendar span below is
      // likewise kept until both dates are there.
      if (haveFrom) c.m_From = from;
      if (haveTo) c.m_To = to;
    });
  }
  if (haveFrom && haveTo) m_CalendarSpan = CalendarSpanState(from, to);
  // The message names the cell that changed and not the pair.
  SendSelChange(fromChanged ? static_cast<IControl*>(m_From) : static_cast<IControl*>(m_To));
  ShowStatusText();
  ApplyPostMay5();
}

void CReportsView::OnGroupsClick(int x, int item) { m_Groups->ClickAt(x, item); }

// Moves the controls to the shared criteria. Each one is compared first, and its handler is called
// only on a difference, so coming back to an unchanged screen sends no selection messages. The
// view chooser isn't part of this.
void CReportsView::SyncFromCriteria() {
  m_Syncing = true;
  // A copy taken once, so that later steps compare with the same values whatever the handlers do
  // in between.
  const HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  // The account: the criteria's text, exactly; else the first entry.
  const int account = FoundOrFirst(
      criteria.m_AccountName.empty() ? -1
                                     : m_Accounts->findText(QString::fromStdString(criteria.m_AccountName), Qt::MatchExactly),
      m_Accounts->count());
  if (account >= 0 && account != m_Accounts->GetCurSel()) {
    m_Accounts->SetCurSel(account);
    OnAccountChange();
  }
  // The mode, and the symbol it narrows to.
  const int mode = std::max(0, criteria.m_Mode);
  GChooserButton* modes = Chooser(ctl::kModeChooser);
  // With the mode unchanged, a new symbol alone is enough to reload. Both branches remember the
  // symbol before calling the handler, so the same symbol doesn't count as new next time.
  if (mode != modes->GetCurSel()) {
    modes->SetCurSel(mode);
    m_LastSymbol = criteria.m_Symbol;
    OnModeChange();
  } else if (criteria.m_Symbol != m_LastSymbol) {
    m_LastSymbol = criteria.m_Symbol;
    OnModeChange();
  }
  // Range type, year and period.
  const int rangeType = criteria.m_RangeType < 0 ? 1 : criteria.m_RangeType;
  // A missing range type has become 1 by here, the same default as in InitDateControls.
  if (rangeType != Chooser(ctl::kRangeTypeChooser)->GetCurSel()) {
    Chooser(ctl::kRangeTypeChooser)->SetCurSel(rangeType);
    OnRangeTypeChange();
  }
  // The years run from the earliest trade's, which new data may move; the
  // shared year is found again by its value.
  FillYearChooser(*Chooser(ctl::kYearChooser));
  const int year = EntryOfYear(*Chooser(ctl::kYearChooser), criteria.m_Year);
  if (year != Chooser(ctl::kYearChooser)->GetCurSel()) {
    Chooser(ctl::kYearChooser)->SetCurSel(year);
    OnYearChange();
  }
  // Follows the year because OnYearChange refills the periods; the comparison below then sees the
  // chooser as it stands after that.
  const int period = std::max(0, criteria.m_PeriodIndex);
  if (period != Chooser(ctl::kPeriodChooser)->GetCurSel()) {
    Chooser(ctl::kPeriodChooser)->SetCurSel(period);
    OnPeriodChange();
  }
  // The dates: an invalid one is now, one after the last day the last day.
  const COleDateTime now = GDateCell::NowValue();
  const COleDateTime last = DayEnd(2);
  // FollowDate's result decides whether the handler runs, so a date that already agrees causes no
  // message.
  if (FollowDate(*m_From, CriteriaDate(criteria.m_From, now, last))) OnDateChange(true);
  if (FollowDate(*m_To, CriteriaDate(criteria.m_To, now, last))) OnDateChange(false);
  // Must be reached on every path. A return added above without clearing the flag would leave
  // later choices of the user unstored.
  m_Syncing = false;
}

// ---------------------------------------------------------------- preferences and states

void CReportsView::ApplyPreferences() {
  HSession* session = HSession::Instance();
  // Without a session there are no preferences, and both settings then count as off.
  CClientPreferences* prefs = session ? session->GetPreferences() : nullptr;
  m_WashPref = PreferenceOn(prefs, ClientPrefWashSale);
  m_AcquiredPref = PreferenceOn(prefs, ClientPrefDateAcquire);
  // The states depend on the view's kind as well as on the two preferences, which is why
  // OnKindChange ends by coming here.
  const PreferenceStates states = PreferenceStatesOf(m_Kind, m_WashPref, m_AcquiredPref);
  m_WashState = states.wash;
  m_DateState = states.date;
  // Reads the date preference again on its own, so it also works when called without this method.
  ApplyAcquiredDateColumn();
  ShowStatusText();
  // The pane texts come from OnUpdateCommand, which reads the two states, so the frame is told
  // after they are set. A view without a frame skips this.
  if (CMainFrame* frame = Frame()) frame->UpdateAllCommands();
}

void CReportsView::ApplyAcquiredDateColumn() {
  HSession* session = HSession::Instance();
  m_AcquiredPref = PreferenceOn(session ? session->GetPreferences() : nullptr, ClientPrefDateAcquire);
  ApplyColumnStates();
  FitColumns();
}

void CReportsView::ApplyColumnStates() {
  // From the lists' own widths, so that a column shown again takes its share
  // and not a share of widths already scaled.
  for (int id : {1075, 1076, 1077, 1082, 1367}) {
    // Widths go back to the template before any state is applied. Locked columns are left out, so
    // a column held at a fixed width isn't opened by the reset.
    GDataListCtrl* list = List(id);
    const std::vector<int>& widths = m_TemplateWidths[id];
    for (size_t c = 0; c < widths.size(); ++c)
      if (!list->Header()->IsColumnLocked(static_cast<int>(c))) list->setColumnWidth(static_cast<int>(c), widths[c]);
  }
  // The acquired-date states go to the three Part lists only; the Form 4797 list had its second
  // date column closed for good in BuildColumns.
  for (int id : {1075, 1076, 1077})
    for (const ColumnState& c : AcquiredColumns(m_AcquiredPref)) SetColumnState(List(id), c.column, c.width, c.fixed);
  for (int id : {1075, 1076, 1077, 1082, 1367})
    for (const ColumnState& c : PostMay5Columns(id, m_PostMay5)) SetColumnState(List(id), c.column, c.width, c.fixed);
}

void CReportsView::ShowStatusText() {
  // By Symbol names the symbol the report is of.
  const StatusText status = StatusOf(m_Mode, Chooser(ctl::kRangeTypeChooser)->GetCurSel(), m_CalendarSpan,
                                     m_TaxPeriodSpan, m_WashState, GetQuillmarkApp()->selectedSymbol);
  // A combination without a valid status leaves the labels showing what they showed before.
  if (!status.valid) return;
  // The plain cast holds because BuildControls creates both ids as GFontStatic.
  auto* standard = static_cast<GFontStatic*>(Control(1116));
  auto* explanation = static_cast<GFontStatic*>(Control(1482));
  // One label is shown and the other hidden, which StandardText and ExplanationText rely on when
  // they report an empty text for the hidden one.
  if (status.standard) {
    standard->SetText(QString::fromLatin1(kStandardReport));
    standard->show();
    explanation->hide();
  } else {
    explanation->SetText(QString::fromStdString(status.text));
    explanation->show();
    standard->hide();
  }
}

// Takes the model's answer about the extra May 5 figures and brings columns and totals into line
// with it. Handlers call it after the model has been told of a new range.
void CReportsView::ApplyPostMay5() {
  HReportsScreen* model = Model();
  // Without a model the extra columns stay off.
  m_PostMay5 = model && model->GetShowPostMay5();
  const bool shown = m_Kind <= ReportsViewType1256;
  ApplyColumnStates();
  // Holds the texts that should be visible: those of the current kind when the figures apply,
  // otherwise none.
  const std::vector<int> ownTexts = shown && m_PostMay5 ? PostMay5Texts(m_Kind) : std::vector<int>();
  // Goes through the texts of all kinds up to the last one that has them, so those left from
  // another view are hidden. Testing against the current kind's list, and not the loop's kind,
  // keeps a text shared by two kinds visible.
  for (int kind = 0; kind <= ReportsViewType1256; ++kind)
    for (int id : PostMay5Texts(kind))
      Control(id)->setVisible(std::find(ownTexts.begin(), ownTexts.end(), id) != ownTexts.end());
  // Comes last, since the column states set above have put the lists back to their template
  // widths.
  FitColumns();
}
