/*
 * Runs the screen that groups trades, which has two faces: a trade list with totals above its
 * columns, and a manual face with lists of ungrouped trades, groups and one group's trades.
 * Widgets are filed by dialog id, and the page model reaches them under the same ids. A selector's
 * handler usually writes the choice to the application's shared criteria and then tells the model,
 * which refills the lists. On activation SyncFromCriteria runs the other way, with m_Syncing
 * raised to hold back most of that writing. The controls must be built before columns, choosers
 * and interfaces, which look them up by id.
 */
#include "ui/groups/CTaxView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <set>

#include "core/AppState.h"
#include "core/HDateTime.h"
#include "core/Messages.h"
#include "platform/MessageBox.h"
#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "performance/PerfEditDialogs.h"
#include "screens/ChangeNotification.h"
#include "screens/framework/ColumnWidths.h"
#include "screens/framework/PeriodFilter.h"
#include "screens/framework/YearChoice.h"
#include "screens/groups/GroupsViewRules.h"
#include "screens/groups/HManualLotsScreen.h"
#include "screens/transactions/TransactionRemoval.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/ColourStatics.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/controls/LinkButtons.h"
#include "ui/groups/GroupImages.h"
#include "ui/groups/WorkbenchList.h"
#include "ui/shell/frame/ListTotals.h"
#include "ui/shell/frame/ScreenSelection.h"
#include "ui/shell/frame/ScreenViewParts.h"

using namespace groupsview;

namespace {

const QColor kFieldColour(222, 223, 165);

constexpr int kMsgActivate = 20;
constexpr int kMsgDeactivate = 21;

struct StaticInfo {
  int id;
  const char* caption;
};
// These ids are bare numbers that SetRangeControls and the Alt letters at the end of BuildControls
// repeat, so a changed id must be changed there too.
constexpr StaticInfo kSelectorLabels[] = {{1392, "Year:"},   {1373, "Display View:"}, {1390, "To:"},
                                          {1386, "Date Range Type:"}, {1394, "Period:"}, {1377, "Display Mode:"},
                                          {1389, "From:"}};
constexpr int kTotalIds[] = {CTaxView::kTotalAmount, CTaxView::kTotalQuantity, CTaxView::kTotalFees,
                             CTaxView::kTotalCommission};

constexpr StaticInfo kToolTips[] = {
    {1292, "Switches the view to the Reports screen."},
    {1376, "View by All Securities or a particular Security."},
    {1378, "View UnGrouped or Grouped data."},
    {1385, "Select Range Type By Date or By Year && Period."},
    {1942, "Select an Account."},
    {1391, "Select All or a particular Year."},
    {1393, "Select All or a particular Period."},
    {1387, "Select Start Date to specify Range."},
    {1388, "Select End Date to specify Range."},
    {1073, "Select View."},
    {1063, "Select View."},
    {1061, "Select View."},
    {1119, "Select Security Type to show a particular type Securities."},
    {1013, "Select Security to view related records."},
    {1289, "Add Transaction(s)."},
    {1011, "Modify selected Transaction."},
    {1005, "Delete selected Transaction(s)."},
    {1029, "List to Show all Ungrouped Closing Transactions."},
    {1032, "List to Show all GROUPS."},
    {1031, "List to Show all Ungrouped Open Transactions."},
    {1395, "List to Show Transaction Records for Grouping."},
    {1033, "List to Show all Transactions Participating in Group."},
    {1014, "Group Transactions into Manual Group."},
    {1015, "UnGroup Transactions of selected Manual Group."},
    {1017, "Lock Selected Group."},
    {1479, "Unlock Selected Group."},
    {1016, "Clear Selection."},
};

// Where each total stands: Total Quantity over "Quantity", Total Comm. over
// "Commission", Total Fees over "Fees", Total Amount over "Amount".
constexpr std::pair<int, int> kTotalColumns[] = {{CTaxView::kTotalQuantity, kColQuantity},
                                                 {CTaxView::kTotalCommission, kColCommission},
                                                 {CTaxView::kTotalFees, kColFees},
                                                 {CTaxView::kTotalAmount, kColAmount}};

// A chooser's text as the label shows it: "&&" stands for one "&".
QString ShownText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
  return shown;
}

}  // namespace

CTaxView::CTaxView(QWidget* parent)
    : GScreenView(CMainFrame::kGroups, parent),
      m_Print(*this, [this]() -> std::shared_ptr<platform::PageCountModel> {
        // CanPrint has already told the user the reason when it returns false, so the null source
        // needs no message of its own.
        if (!CanPrint()) return nullptr;
        return ScreenPrintFlow::ListSourceWithLabels();
      }, groupsview::kLandscapeMessage) {
  setObjectName(QStringLiteral("GroupsView"));
  UseWhiteBackground();
  QueueSelChangesInTurn();
}

CTaxView::~CTaxView() = default;

void CTaxView::Register(CMainFrame& frame) {
  frame.RegisterScreen(CMainFrame::kGroups, [](QWidget* parent) { return new CTaxView(parent); });
}

QWidget* CTaxView::Control(int id) const { return FindViewControl(m_Controls, id); }
// The cast gives null for an id that names another kind of control. Callers here use the result
// without a test, so the id must be one that BuildControls made as a chooser.
GChooserButton* CTaxView::Chooser(int id) const { return dynamic_cast<GChooserButton*>(Control(id)); }
GDataListCtrl* CTaxView::List(int id) const { return dynamic_cast<GDataListCtrl*>(Control(id)); }
// May be null, and SyncFromCriteria therefore tests it before each use.
HManualLotsScreen* CTaxView::Model() const { return dynamic_cast<HManualLotsScreen*>(GetPage()); }
// Reads the view that OnViewChanged last recorded, not what the chooser shows at this moment.
bool CTaxView::IsManualFace() const { return m_View == kViewManual; }
bool CTaxView::SecurityChosen() const { return m_Securities && m_Securities->GetCurSel() >= 0; }

// ---------------------------------------------------------------- set-up

void CTaxView::RegisterControls() {
  // Comes first because the steps below fetch controls by id or through the members set here.
  // BuildColumns must in turn precede the first filling of the lists, since rows are shown through
  // those columns.
  BuildControls();
  for (const auto& [id, text] : kScreenButtonTips) m_ToolTips.SetToolTip(static_cast<unsigned int>(id), text);
  for (const StaticInfo& t : kToolTips) m_ToolTips.SetToolTip(static_cast<unsigned int>(t.id), t.caption);
  BuildColumns();
  m_Securities->SetCaption("Securities");
  m_Securities->SetColumnWidth(1, 80);
  FillChoosers();
  RegisterInterfaces();
  // These start disabled and are handed to the model by RegisterInterfaces, so the model can
  // switch them on when an action becomes possible.
  for (int id : {kClear, kUngroup, kGroup, kLock, kUnlock}) m_Buttons[id]->setEnabled(false);
  for (int id : {kCloseQuantityLabel, kTermsLabel, kOpenQuantityLabel})
    dynamic_cast<GFontStatic*>(Control(id))->SetText(QString());
  for (int id : kTotalIds) dynamic_cast<GFontStatic*>(Control(id))->SetText(QStringLiteral("$0.00"));
  // An over-long title ends in an ellipsis.
  m_Title->m_Format |= GDisplayStatic::kSingleLine;
}

HPage* CTaxView::CreatePage() { return new HManualLotsScreen(); }

void CTaxView::OnInitialUpdate() {
  GScreenView::OnInitialUpdate();
  InitSelectors();
  m_Title->RefreshText();
  // The two ungrouped choosers get a definite entry even though the next line hides them, because
  // they stay registered with the model as data controls.
  for (int id : {kOpenChooser, kCloseChooser, kGroupsChooser}) Chooser(id)->SetCurSel(0);
  for (int id : {kOpenChooser, kCloseChooser, kOpenShowLabel, kCloseShowLabel}) Control(id)->hide();
  UpdateEditButtons();
  LayoutAll();
}

void CTaxView::BuildControls() {
  // Gives a widget its dialog id and files it under the same id, which is how Control, Chooser and
  // List find it. Filing a second widget under an id would replace the first, so ids must be
  // unique on the screen.
  auto keep = [this](QWidget* control, int id) {
    SetDialogId(control, id);
    m_Controls[id] = control;
    return control;
  };
  // The shared screen buttons are filed through keep as well, which lets the tab order below fetch
  // them by id.
  AddListScreenButtons(1007, keep);

  QFont small = font();
  small.setPointSizeF(8);
  auto label = [&](int id, const char* caption) {
    auto* l = new GFontStatic(this);
    l->setFont(small);
    l->setText(QString::fromLatin1(caption));
    l->SetColors(kFieldColour, Qt::black);
    keep(l, id);
    return l;
  };
  m_DescriptionLabel = new GBitmapFrame(QString(), this);
  keep(m_DescriptionLabel, kDescription);
  for (int id : kTotalIds) {
    GFontStatic* total = label(id, "");
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  const StaticInfo choosers[] = {{kViewChooser, "View List"},       {kModeChooser, "Mode List"},
                                 {kYearChooser, "Year List"},       {kRangeChooser, "Range Type List"},
                                 {kPeriodChooser, "Period List"},   {kOpenChooser, "Open Trades Shown"},
                                 {kCloseChooser, "Close Trades Shown"}, {kGroupsChooser, "Groups Shown"}};
  for (const StaticInfo& c : choosers) {
    auto* chooser = new GChooserButton(this);
    chooser->setAccessibleName(QString::fromLatin1(c.caption));
    keep(chooser, c.id);
  }
  m_To = new GDateCell(this);
  keep(m_To, kToDate);
  m_From = new GDateCell(this);
  keep(m_From, kFromDate);
  for (const StaticInfo& l : kSelectorLabels) label(l.id, l.caption);
  m_SecurityTypes = new GChoiceComboBox(this);
  keep(m_SecurityTypes, kSecurityTypeCombo);
  keep(new GBitmapFrame(QStringLiteral("Security Type"), this), kSecurityTypeLabel);
  label(kOpenShowLabel, "Show:");
  label(kCloseShowLabel, "Show:");
  m_Accounts = new GChoiceComboBox(this);
  keep(m_Accounts, kAccountCombo);
  keep(new GBitmapFrame(QStringLiteral("Account(s)"), this), kAccountsLabel);
  label(kGroupsViewLabel, "View:");
  for (int id : {kCloseQuantityLabel, kTermsLabel, kOpenQuantityLabel}) label(id, "");
  const StaticInfo buttons[] = {{kClear, "Clear"},   {kUngroup, "Ungroup"}, {kGroup, "Group"},  {kLock, "Lock"},
                                {kUnlock, "Unlock"}, {kModify, "Modify"},   {kDelete, "Delete"}, {kAdd, "Add"}};
  for (const StaticInfo& b : buttons) {
    auto* button = new CHoverButton(QString::fromLatin1(b.caption), this);
    keep(button, b.id);
    // The buttons are also kept by their own type, so enabling and connecting them needs no cast.
    m_Buttons[b.id] = button;
  }
  for (int id : {kOpenList, kCloseList, kTradesList, kGroupsList}) keep(new WorkbenchList(this), id);
  keep(new GBitmapFrame(QStringLiteral("Group Details"), this), kDetailsLabel);
  keep(new GBitmapFrame(QStringLiteral("Transactions"), this), kTransactionsLabel);
  keep(new GBitmapFrame(QStringLiteral("Groups"), this), kGroupsLabel);
  m_Title = new GDisplayStatic(this);
  m_Title->AttachToItem(QStringLiteral("TITLE"));
  keep(m_Title, kTitle);
  m_Securities = new GDataListBox(this);
  keep(m_Securities, kSecurities);
  m_List = new GViewListCtrl(this);
  keep(m_List, kList);

  // Typing reaches only the account combo and the two pickers.
  for (QWidget* w : {static_cast<QWidget*>(m_Accounts), static_cast<QWidget*>(m_From), static_cast<QWidget*>(m_To)})
    AllowTyping(w);

  // The notifications.
  m_Accounts->SetSelChangeHandler([this](int) { OnAccountSelected(); });
  m_SecurityTypes->SetSelChangeHandler([this](int) { OnSecurityTypeSelected(); });
  m_Securities->SetOnSelChange([this] { OnSecuritySelected(); });
  Chooser(kModeChooser)->SetChangedHandler([this] { OnModeChanged(); });
  Chooser(kViewChooser)->SetChangedHandler([this] { OnViewChanged(); });
  Chooser(kRangeChooser)->SetChangedHandler([this] { OnRangeChanged(); });
  Chooser(kYearChooser)->SetChangedHandler([this] { OnYearChanged(); });
  Chooser(kPeriodChooser)->SetChangedHandler([this] { OnPeriodChanged(); });
  for (int id : {kOpenChooser, kCloseChooser, kGroupsChooser})
    Chooser(id)->SetChangedHandler([this, id] { SendSelChange(Chooser(id)); });
  m_From->SetOnChange([this] { OnFromDateChanged(); });
  // Change and close-up share one handler, so it has to give the same result when it runs twice
  // for one choice.
  m_From->SetOnCloseUp([this] { OnFromDateChanged(); });
  m_To->SetOnChange([this] { OnToDateChanged(); });
  m_To->SetOnCloseUp([this] { OnToDateChanged(); });
  connect(m_Buttons[kAdd], &QAbstractButton::clicked, this, [this] { OnAdd(); });
  connect(m_Buttons[kModify], &QAbstractButton::clicked, this, [this] { OnModify(); });
  connect(m_Buttons[kDelete], &QAbstractButton::clicked, this, [this] { OnDelete(); });
  connect(m_Buttons[kClear], &QAbstractButton::clicked, this, [this] { OnClear(); });
  connect(m_Buttons[kGroup], &QAbstractButton::clicked, this, [this] { OnGroup(); });
  connect(m_Buttons[kUngroup], &QAbstractButton::clicked, this, [this] { OnUngroup(); });
  connect(m_Buttons[kLock], &QAbstractButton::clicked, this, [this] { OnLock(); });
  connect(m_Buttons[kUnlock], &QAbstractButton::clicked, this, [this] { OnUnlock(); });
  m_List->SetSelectionHandler([this] { UpdateEditButtons(); });
  m_List->SetScrolledHandler([this] { PositionTotals(); });
  connect(m_List, &QAbstractItemView::doubleClicked, this, [this] {
    // OnModify works on the list's current row alone, so a double-click while several rows are
    // selected is ignored rather than changing one of them.
    std::vector<int> selected;
    m_List->GetSelection(selected);
    if (selected.size() == 1) OnModify();
  });
  // The totals follow a column divider the user finished dragging.
  connect(m_List->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    // FitColumns resizes many columns in a row and places the totals once at its end; the flag
    // keeps each of those steps from moving them as well.
    if (!m_Fitting) PositionTotals();
  });
  connect(m_List->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { PositionTotals(); });
  List(kGroupsList)->SetSelectionHandler([this] { OnGroupsListChanged(); });
  List(kCloseList)->SetSelectionHandler([this] { OnCloseListChanged(); });
  List(kOpenList)->SetSelectionHandler([this] { OnOpenListChanged(); });
  // New values fit the columns again, so that none is cut.
  m_List->SetFilledHandler([this] { FitColumns(); });
  for (int id : {kCloseList, kOpenList, kGroupsList, kTradesList})
    List(id)->SetFilledHandler([this] { FitColumns(); });
  // Tab follows the layout: the screen buttons; the account panel; the
  // selector panel's left column (Display Mode, Display View), then its
  // right (Date Range Type, From and To or Year and Period); below them the
  // security-type box, then the list face (the list, Add, Modify, Delete) or
  // the manual face (the two ungrouped lists, the group's buttons, its
  // trades, the groups chooser and the groups list).
  SetTabOrder({Control(1290), Control(1006), Control(1008), Control(1007), Control(1100), Control(1002), m_Accounts,
               Chooser(kModeChooser), Chooser(kViewChooser), Chooser(kRangeChooser), m_From, m_To,
               Chooser(kYearChooser), Chooser(kPeriodChooser), m_SecurityTypes, m_Securities, m_List, m_Buttons[kAdd],
               m_Buttons[kModify], m_Buttons[kDelete], Chooser(kOpenChooser), List(kOpenList), Chooser(kCloseChooser),
               List(kCloseList), m_Buttons[kLock], m_Buttons[kUnlock], m_Buttons[kGroup], m_Buttons[kUngroup],
               m_Buttons[kClear], List(kTradesList), Chooser(kGroupsChooser), List(kGroupsList)});
  // Each labelled field's Alt letter.
  GiveLetter(Control(1377), Chooser(kModeChooser), 'M');
  GiveLetter(Control(1373), Chooser(kViewChooser), 'W');
  GiveLetter(Control(1386), Chooser(kRangeChooser), 'D');
  GiveLetter(Control(1389), m_From, 'R');
  GiveLetter(Control(1390), m_To, 'O');
  GiveLetter(Control(1392), Chooser(kYearChooser), 'Y');
  GiveLetter(Control(1394), Chooser(kPeriodChooser), 'P');
  GiveLetter(Control(kGroupsViewLabel), Chooser(kGroupsChooser), 'I');
}

void CTaxView::BuildColumns() {
  for (int c = 0; c < kColumnCount; ++c) {
    const ColumnInfo& info = kColumns[static_cast<size_t>(c)];
    m_List->InsertColumn(c, QString::fromLatin1(info.heading), info.right ? Qt::AlignRight : Qt::AlignLeft,
                         info.width, info.kind);
  }
  m_List->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_List->SetMultiSelect(true);
  m_List->SetStandardClick();
  m_List->horizontalHeader()->setSectionsMovable(true);
  m_List->SetNumberColumn(kColNo);

  // The same names exist twice. Unqualified, they are this class's control ids; with groupsview::
  // they are the list kinds that ManualColumns takes.
  const std::pair<int, ManualList> lists[] = {
      {kOpenList, groupsview::kOpenList}, {kCloseList, groupsview::kCloseList},
      {kGroupsList, groupsview::kGroupsList}, {kTradesList, groupsview::kTradesList}};
  for (const auto& [id, which] : lists) {
    GDataListCtrl* list = List(id);
    if (which == groupsview::kGroupsList) {
      // Cell 1 of a group's row names its picture.
      list->SetImageColumn();
      list->SetImageList(GroupImages());
    }
    const std::vector<ColumnInfo>& columns = ManualColumns(which);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
      const ColumnInfo& info = columns[static_cast<size_t>(c)];
      list->InsertColumn(c, QString::fromLatin1(info.heading), info.right ? Qt::AlignRight : Qt::AlignLeft,
                         info.width, info.kind);
    }
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The trades of a group are shown for reading one at a time, while the other three lists allow
    // several rows to be selected.
    list->SetMultiSelect(which != groupsview::kTradesList);
    list->SetStandardClick();
    list->horizontalHeader()->setSectionsMovable(true);
  }
}

void CTaxView::FillChoosers() {
  GChooserButton* mode = Chooser(kModeChooser);
  mode->FillFromEnum("ModeType");
  // "All Cash" has no groups: shown greyed, never chosen.
  mode->SetDisabledRows({kModeCash});
  GChooserButton* view = Chooser(kViewChooser);
  view->FillFromEnum("GroupsViewType");
  // These positions depend on the order of the enum's entries, as do the fixed entries selected
  // elsewhere, such as view 1 in InitSelectors and view 2 in OnReviewUnmatched. Inserting an entry
  // means adjusting them together.
  for (int c : {5, 11, 14}) view->AddSeparator(c);
  GChooserButton* period = Chooser(kPeriodChooser);
  period->FillFromEnum("PeriodType");
  for (int c : {1, 5}) period->AddSeparator(c);
  Chooser(kRangeChooser)->FillFromEnum("RangeType");
  FillYearChooser(*Chooser(kYearChooser));
  Chooser(kOpenChooser)->FillFromEnum("UngroupedView");
  Chooser(kCloseChooser)->FillFromEnum("UngroupedView");
  Chooser(kGroupsChooser)->FillFromEnum("GroupedView");
}

// Registers the controls with the model by kind: texts it writes, buttons it enables, data
// controls it fills and dates it reads. The ids are those used in m_Controls, so one number means
// the same control on both sides.
void CTaxView::RegisterInterfaces() {
  // A total the model writes may need its column wider, and moves its
  // label.
  for (int id : kTotalIds) AddText(id, Control(id), [this] { OnTotalChanged(); });
  for (int id : {kCloseQuantityLabel, kTermsLabel, kOpenQuantityLabel}) AddText(id, Control(id));
  for (int id : {kClear, kUngroup, kGroup, kLock, kUnlock}) AddButton(id, Control(id));
  AddDataControl(kAccountCombo, m_Accounts);
  AddDataControl(kSecurityTypeCombo, m_SecurityTypes);
  AddDataControl(kSecurities, m_Securities);
  AddDataControl(kList, m_List);
  for (int id : {kOpenList, kCloseList, kGroupsList, kTradesList}) AddDataControl(id, List(id));
  for (int id : {kModeChooser, kViewChooser, kRangeChooser, kYearChooser, kPeriodChooser, kOpenChooser, kCloseChooser,
                 kGroupsChooser})
    AddDataControl(id, Chooser(id));
  AddDateControl(kFromDate, m_From);
  AddDateControl(kToDate, m_To);
}

// Sets the selectors from the shared criteria when the screen is first shown. SyncFromCriteria
// repeats this on later activations, but moves only what differs.
void CTaxView::InitSelectors() {
  const HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  m_From->SetRange(DayStart(1), DayEnd(1));
  m_To->SetRange(DayStart(1), DayEnd(1));
  // A negative stored value means nothing was chosen yet, and the screen then starts on 1, the
  // year and period pair.
  const int range = criteria.m_RangeType < 0 ? 1 : criteria.m_RangeType;
  Chooser(kRangeChooser)->SetCurSel(range);
  m_Range = range;
  SetRangeControls(range);
  const COleDateTime from = criteria.m_From.IsValid() ? criteria.m_From : GDateCell::NowValue();
  const COleDateTime to = criteria.m_To.IsValid() ? criteria.m_To : GDateCell::NowValue();
  // The criteria hold the year itself and not its place in the list, because the list's first year
  // can move as trades are added.
  const int year = EntryOfYear(*Chooser(kYearChooser), criteria.m_Year);
  const int period = criteria.m_PeriodIndex < 0 ? 0 : criteria.m_PeriodIndex;
  Chooser(kYearChooser)->SetCurSel(year);
  Chooser(kPeriodChooser)->SetCurSel(period);
  m_From->SetTime(from);
  m_To->SetTime(to);
  // With year and period in use the date pickers are hidden and their handlers are not needed.
  // Otherwise both run, so that the stored dates are checked, put in order and sent to the model.
  if (range != 1) {
    OnFromDateChanged();
    OnToDateChanged();
  }
  Chooser(kModeChooser)->SetCurSel(criteria.m_Mode < 0 ? 0 : criteria.m_Mode);
  // A new screen starts on "Not Grouped - Sells && Buys to Cover", whatever
  // the criteria hold.
  Chooser(kViewChooser)->SetCurSel(1);
}

// ---------------------------------------------------------------- messages

void CTaxView::OnActivateView(bool active) {
  if (active) {
    // Override cursors stack, so this call must be matched by the restore below. A return added
    // between the two would leave the wait cursor on.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    SendPageMessage(kMsgActivate, 0);
    SyncFromCriteria();
    QGuiApplication::restoreOverrideCursor();
    m_ActivatedOnce = true;
  } else {
    // With no security chosen the shared symbol stays as it was, so leaving an empty screen does
    // not wipe the remembered one.
    if (SecurityChosen()) {
      ApplyColumnPreferences();
      const std::string symbol = m_Securities->GetText(m_Securities->GetCurSel());
      StoreCriteria([&](HReportCriteria& c) { c.m_Symbol = symbol; });
    }
    SendPageMessage(kMsgDeactivate, 0);
  }
  PositionTotals();
}

bool CTaxView::OnCommand(int id) {
  // Printing commands are offered to the print flow first. False means the command was not handled
  // here.
  if (m_Print.OnCommand(id)) return true;
  switch (id) {
    case kCmdDelete:
      OnDelete();
      return true;
    case kCmdManualGroups:
      OnManualGroups();
      return true;
    case kCmdReviewUnmatched:
      OnReviewUnmatched();
      return true;
    default:
      return false;
  }
}

bool CTaxView::OnUpdateCommand(int id, CommandState& state) {
  if (ScreenPrintFlow::OnUpdateCommand(id, state)) return true;
  switch (id) {
    case kCmdManualGroups:
    case kCmdReviewUnmatched:
      state.enabled = true;
      return true;
    case kCmdDelete: {
      std::vector<int> selected;
      // On the manual face the selection stays empty and Delete is greyed, which agrees with
      // OnDelete refusing to run there.
      if (!IsManualFace()) m_List->GetSelection(selected);
      state.enabled = !selected.empty();
      return true;
    }
    default:
      return false;
  }
}

void CTaxView::OnManualGroups() {
  // The mode is set before the view because the manual face works by symbol; in the other order
  // OnViewChanged would have to correct the mode itself.
  Chooser(kModeChooser)->SetCurSel(kModeBySymbol);
  Chooser(kViewChooser)->SetCurSel(kViewManual);
  Chooser(kGroupsChooser)->SetCurSel(1);
}

void CTaxView::OnReviewUnmatched() {
  // The criteria are followed first, because this call moves the same choosers to their stored
  // values. The lines below then replace those values: view 2, the first mode, year and period,
  // and range 1, which shows year and period instead of dates.
  SyncFromCriteria();
  Chooser(kViewChooser)->SetCurSel(2);
  Chooser(kModeChooser)->SetCurSel(0);
  Chooser(kYearChooser)->SetCurSel(0);
  Chooser(kPeriodChooser)->SetCurSel(0);
  Chooser(kRangeChooser)->SetCurSel(1);
}

// ---------------------------------------------------------------- selectors

void CTaxView::OnAccountSelected() {
  const int index = m_Accounts->currentIndex();
  // Cell 0 of the row is the account's id and cell 1 its name. Both are copied before the model is
  // told, since the model may then refill the controls; a shorter row gives empty texts.
  HRow row;
  const bool exists = index >= 0 && m_Accounts->GetRowAt(index, row);
  const std::string id = row.size() > 0 ? row[0] : std::string();
  const std::string name = row.size() > 1 ? row[1] : std::string();
  ClearManualSelections();
  // The model offers the account's security types first.
  SendSelChange(m_Accounts);
  // A choice by the user runs down a chain: account, then security type, then security, each step
  // looking for the remembered value in the new list. During a sync the chain stops here, because
  // SyncFromCriteria takes those steps itself.
  if (!m_Syncing && exists) {
    StoreCriteria([&](HReportCriteria& c) {
      c.m_AccountId = id;
      c.m_AccountName = name;
    });
    SetAccountCurrencies(id);
    const std::string type = GetQuillmarkApp()->GetCriteria().m_SecurityType;
    m_SecurityTypes->SetCurSel(
        FoundOrFirst(type.empty() ? -1 : m_SecurityTypes->findText(QString::fromStdString(type)),
                     m_SecurityTypes->count()));
    OnSecurityTypeSelected();
  }
  SetManualWidths();
  FitColumns();
}

void CTaxView::OnSecurityTypeSelected() {
  const std::string text = m_SecurityTypes->currentText().toStdString();
  ClearManualSelections();
  SendSelChange(m_SecurityTypes);
  // The model has been told by this point even when the text is empty. What follows stores the
  // type and picks a security, which makes no sense without a type and is done by SyncFromCriteria
  // during a sync.
  if (m_Syncing || text.empty()) return;
  StoreCriteria([&](HReportCriteria& c) { c.m_SecurityType = text; });
  // The remembered symbol is searched for after the model has answered with the new type's
  // securities. If it is not among them, the first one is taken.
  const std::string symbol = GetQuillmarkApp()->GetCriteria().m_Symbol;
  m_Securities->SetCurSel(
      FoundOrFirst(symbol.empty() ? -1 : m_Securities->FindStringExact(symbol), m_Securities->GetCount()));
  OnSecuritySelected();
}

void CTaxView::OnSecuritySelected() {
  const int current = m_Securities->GetCurSel();
  std::string symbol, description;
  // With nothing selected both texts stay empty: the title is cleared and the shared symbol is
  // kept, yet the model is still told, so that it can follow the empty selection.
  if (current >= 0) {
    symbol = m_Securities->GetText(current);
    HRow row;
    if (m_Securities->GetRowAt(current, row) && row.size() > 3) description = row[3];
  }
  m_Title->SetText(QString::fromStdString(description));
  if (!m_Syncing && !symbol.empty()) StoreCriteria([&](HReportCriteria& c) { c.m_Symbol = symbol; });
  ClearManualSelections();
  SendSelChange(m_Securities);
  FitColumns();
}

void CTaxView::OnModeChanged() {
  const int mode = Chooser(kModeChooser)->GetCurSel();
  if (mode < 0) return;
  update();
  // Set before the calls below, because ShowManualFace and ApplyColumnPreferences read m_Mode and
  // not the chooser.
  m_Mode = mode;
  const bool bySymbol = mode == kModeBySymbol;
  if (!m_Syncing) {
    const std::string symbol = SecurityChosen() ? m_Securities->GetText(m_Securities->GetCurSel()) : std::string();
    StoreCriteria([&](HReportCriteria& c) {
      c.m_Mode = mode;
      // The symbol is shared only when this mode uses one and one is chosen, so switching to
      // another mode keeps the last symbol for later.
      if (bySymbol && !symbol.empty()) c.m_Symbol = symbol;
    });
  }
  for (int id : {int(kSecurityTypeLabel), int(kSecurityTypeCombo), int(kSecurities), int(kTitle)})
    Control(id)->setVisible(bySymbol);
  Control(kTotalQuantity)->setVisible(bySymbol && !IsManualFace());
  m_DescriptionLabel->setVisible(!bySymbol && !IsManualFace());
  if (bySymbol) {
    // With one security on screen the Symbol column adds nothing, so it is locked and closed.
    // FitColumns skips columns of width 0, which keeps it closed when the others are fitted again.
    m_List->LockColumn(kColSymbol);
    m_List->setColumnWidth(kColSymbol, 0);
  } else {
    // The lock has to go before the column can get a width again. The check below it and the one
    // in OnViewChanged work as a pair: leaving by-symbol mode leaves the manual face, and choosing
    // the manual face brings by-symbol mode back.
    m_List->UnlockColumn(kColSymbol);
    m_List->setColumnWidth(kColSymbol, 80);
    // The workbench works on one security at a time.
    if (IsManualFace()) Chooser(kViewChooser)->SetCurSel(0);
  }
  SendSelChange(Chooser(kModeChooser));
  LayoutAll();
  FitColumns();
  ApplyColumnPreferences();
}

void CTaxView::ShowManualFace(bool manual) {
  const bool bySymbol = m_Mode == kModeBySymbol;
  // Total Quantity needs both the list face and by-symbol mode. In another mode the list face
  // therefore shows three totals, and the description label appears as well.
  for (int id : kTotalIds) Control(id)->setVisible(!manual && (id != kTotalQuantity || bySymbol));
  m_List->setVisible(!manual);
  m_DescriptionLabel->setVisible(!manual && !bySymbol);
  for (int id : {kAdd, kModify, kDelete}) m_Buttons[id]->setVisible(!manual);
  for (int id : {kGroupsChooser, kGroupsViewLabel, kCloseQuantityLabel, kTermsLabel, kOpenQuantityLabel, kClear,
                 kOpenList, kCloseList, kGroupsList, kTradesList, kDetailsLabel, kTransactionsLabel, kGroupsLabel,
                 kUngroup, kGroup, kLock, kUnlock})
    Control(id)->setVisible(manual);
  // The two ungrouped choosers and their labels stay hidden on both faces.
  for (int id : {kOpenChooser, kCloseChooser, kOpenShowLabel, kCloseShowLabel}) Control(id)->hide();
}

void CTaxView::OnViewChanged() {
  const int view = Chooser(kViewChooser)->GetCurSel();
  if (view < 0) return;
  // Recorded before anything else because ApplyColumnPreferences and FitColumns ask IsManualFace,
  // which reads it. Set later, they would work on the face being left.
  m_View = view;
  if (view == kViewManual) {
    ShowManualFace(true);
    if (m_Mode != kModeBySymbol) Chooser(kModeChooser)->SetCurSel(kModeBySymbol);
  } else {
    ShowManualFace(false);
    // The chooser's text doubles the ampersand, so an entry such as "Sells && Buys to Cover" is
    // turned into "Sells & Buys to Cover" before it becomes the caption.
    m_DescriptionLabel->SetCaption(ShownText(Chooser(kViewChooser)->GetText()));
    ApplyColumnPreferences();
  }
  // Stored even while the shared selection is being followed.
  StoreCriteria([&](HReportCriteria& c) { c.m_View = view; });
  SendSelChange(Chooser(kViewChooser));
  LayoutAll();
  FitColumns();
  // The two faces paint different panels below the top: the whole screen is
  // painted again, so nothing of the face before stays above Group Details.
  update();
}

void CTaxView::SetRangeControls(int range) {
  // Range 0 shows the two dates and range 1 the year and period. Another value leaves the controls
  // as they are, so one of the two pairs stays visible.
  if (range != 0 && range != 1) return;
  const bool dates = range == 0;
  for (int id : {1389, 1390, int(kFromDate), int(kToDate)}) Control(id)->setVisible(dates);
  for (int id : {1392, 1394, int(kYearChooser), int(kPeriodChooser)}) Control(id)->setVisible(!dates);
}

void CTaxView::OnRangeChanged() {
  GChooserButton* chooser = Chooser(kRangeChooser);
  const int range = chooser->GetCurSel();
  if (range < 0) return;
  // Recorded during a sync too, since it describes this screen; only the write to the shared
  // criteria is held back.
  m_Range = range;
  if (!m_Syncing) StoreCriteria([&](HReportCriteria& c) { c.m_RangeType = range; });
  SetRangeControls(range);
  SendSelChange(chooser);
}

void CTaxView::OnYearChanged() {
  GChooserButton* chooser = Chooser(kYearChooser);
  const int year = chooser->GetCurSel();
  if (year >= 0) {
    // Stores the year's value instead of its position, the counterpart of EntryOfYear in
    // InitSelectors and SyncFromCriteria.
    if (!m_Syncing) StoreCriteria([&](HReportCriteria& c) { c.m_Year = YearAtEntry(*chooser, year); });
    std::set<int> blocked;
    // The period choices depend on the year, so they are brought up to date before the model hears
    // of the change.
    FillPeriodChoices(chooser, Chooser(kPeriodChooser), blocked, false);
  }
  SendSelChange(chooser);
}

void CTaxView::OnPeriodChanged() {
  GChooserButton* chooser = Chooser(kPeriodChooser);
  const int period = chooser->GetCurSel();
  if (period >= 0 && !m_Syncing) StoreCriteria([&](HReportCriteria& c) { c.m_PeriodIndex = period; });
  SendSelChange(chooser);
}

void CTaxView::OnFromDateChanged() {
  COleDateTime from;
  // A picker that yields no date leaves an empty value here, and FromFallback decides what to put
  // in its place.
  if (!m_From->GetTime(from)) from = COleDateTime();
  const COleDateTime fixed = FromFallback(from, RangeFirstYear(1), TaxYearForRange(1));
  // Written back only when the fallback changed it, so a date that was already acceptable is not
  // set again while the user is editing.
  if (!(fixed == from)) m_From->SetTime(fixed);
  COleDateTime start, end;
  // The flag true names From as the end that was changed; OnToDateChanged passes false. Both ends
  // are stored together, because keeping them in order can involve the other one too.
  if (KeepRangeInOrder(*m_From, *m_To, true, !m_Syncing, start, end) && !m_Syncing)
    StoreCriteria([&](HReportCriteria& c) {
      c.m_From = start;
      c.m_To = end;
    });
  SendSelChange(m_From);
}

void CTaxView::OnToDateChanged() {
  COleDateTime to;
  if (!m_To->GetTime(to)) to = COleDateTime();
  // Mirrors OnFromDateChanged with the fallback for the end of the range, so a change to one
  // handler usually needs the same change in the other.
  const COleDateTime fixed = ToFallback(to, RangeFirstYear(1), TaxYearForRange(1));
  if (!(fixed == to)) m_To->SetTime(fixed);
  COleDateTime start, end;
  if (KeepRangeInOrder(*m_From, *m_To, false, !m_Syncing, start, end) && !m_Syncing)
    StoreCriteria([&](HReportCriteria& c) {
      c.m_From = start;
      c.m_To = end;
    });
  SendSelChange(m_To);
}

void CTaxView::SyncFromCriteria() {
  // There is nothing to move before the controls are built.
  if (!m_Accounts) return;
  // A copy, because handlers called below may still write to the shared criteria: OnViewChanged
  // stores the view even during a sync. The comparisons must all use the values as they were at
  // the start.
  const HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  // Stays raised until the last line of this method. A return in between would leave it set, and
  // later choices by the user would no longer be stored.
  m_Syncing = true;
  // Each selector that differs is moved and its handler runs; a remembered
  // text that is not listed selects the first entry.
  auto keyOf = [](GChoiceComboBox* combo, int item) {
    HRow row;
    return combo->GetRowAt(item, row) && !row.empty() ? row[0] : std::string();
  };
  HManualLotsScreen* model = Model();
  const int account = FoundOrFirst(
      criteria.m_AccountName.empty()
          ? -1
          : m_Accounts->findText(QString::fromStdString(criteria.m_AccountName)),
      m_Accounts->count());
  bool accountChanged = false;
  // A combo filled by the model shows its first entry before the model has
  // taken any: what the model took counts too.
  if (account >= 0 && (account != m_Accounts->currentIndex() ||
                       (model && model->GetAccountKey() != keyOf(m_Accounts, account)))) {
    // The handler is called by hand after the selection is set. As m_Syncing is raised, it tells
    // the model about the account but does not go on to the type and the security, which follow
    // below in that order.
    m_Accounts->SetCurSel(account);
    OnAccountSelected();
    accountChanged = true;
  }
  const int type = FoundOrFirst(
      criteria.m_SecurityType.empty()
          ? -1
          : m_SecurityTypes->findText(QString::fromStdString(criteria.m_SecurityType)),
      m_SecurityTypes->count());
  // The securities are the model's answer to a security type, asked for
  // again every time: symbols come with an import, go with a deletion and
  // change their names with a rename.
  if (type >= 0) {
    m_SecurityTypes->SetCurSel(type);
    OnSecurityTypeSelected();
  }
  // Looked up only now, because the security type's handler has just had the list filled again and
  // earlier row numbers may no longer fit.
  const int security = FoundOrFirst(criteria.m_Symbol.empty() ? -1 : m_Securities->FindStringExact(criteria.m_Symbol),
                                    m_Securities->GetCount());
  // The model takes the symbol chosen again when the list no longer holds
  // the one it shows.
  const std::string listed = security >= 0 ? m_Securities->GetText(security) : std::string();
  // A changed account counts even when the row number stays the same, since row 0 can stand for
  // different trades under the new account.
  if (security != m_Securities->GetCurSel() || accountChanged || (model && model->GetSymbol() != listed)) {
    m_Securities->SetCurSel(security);
    OnSecuritySelected();
  }
  // Moves a chooser and runs its handler only when the value differs. A chooser already on 2 with
  // 2 in the criteria is left alone, which spares the model a needless refill.
  auto follow = [this](int id, int value, const std::function<void()>& handler) {
    GChooserButton* chooser = Chooser(id);
    if (chooser->GetCurSel() == value) return;
    chooser->SetCurSel(value);
    handler();
  };
  // The layout depends on the mode: the view's handler runs after it.
  follow(kModeChooser, criteria.m_Mode < 0 ? 0 : criteria.m_Mode, [this] {
    OnModeChanged();
    OnViewChanged();
  });
  follow(kRangeChooser, criteria.m_RangeType < 0 ? 1 : criteria.m_RangeType, [this] { OnRangeChanged(); });
  // The years run from the earliest trade's, which new data may move; the
  // shared year is found again by its value.
  FillYearChooser(*Chooser(kYearChooser));
  follow(kYearChooser, EntryOfYear(*Chooser(kYearChooser), criteria.m_Year), [this] { OnYearChanged(); });
  follow(kPeriodChooser, criteria.m_PeriodIndex < 0 ? 0 : criteria.m_PeriodIndex, [this] { OnPeriodChanged(); });
  // The dates; one that is not valid counts as now.
  if (FollowDate(*m_From, criteria.m_From)) OnFromDateChanged();
  if (FollowDate(*m_To, criteria.m_To)) OnToDateChanged();
  ApplyColumnPreferences();
  ClearManualSelections();
  m_Syncing = false;
}

// ---------------------------------------------------------------- list face

void CTaxView::ApplyColumnPreferences() {
  // The preferences concern the trade list, which is hidden on the manual face.
  if (IsManualFace()) return;
  SortPreferences prefs;
  // Without stored preferences the defaults of SortPreferences are used.
  if (CClientPreferences* stored = HSession::Instance()->GetPreferences()) {
    prefs.firstColumn = stored->GetInt(ClientPrefGroup1stCol);
    prefs.secondColumn = stored->GetInt(ClientPrefGroup2ndCol);
    prefs.firstSort = stored->GetInt(ClientPrefGroup1stSort);
    prefs.secondSort = stored->GetInt(ClientPrefGroup2ndSort);
  }
  // The qualifier is needed: the plain name would find this method itself and not the function
  // that works out the order.
  const ColumnOrder order = groupsview::ApplyColumnPreferences(m_Mode == kModeBySymbol, prefs);
  if (!order.apply) return;
  GFlatHeaderCtrl* header = m_List->Header();
  // Places columns from left to right, so each move leaves the positions already settled
  // untouched. If the order wanted is 2, 0, 1 and the header shows 0, 1, 2, column 2 moves from
  // place 2 to 0, and columns 0 and 1 are then already in place. A column the header does not know
  // gives -1 and is passed over.
  for (int visual = 0; visual < static_cast<int>(order.order.size()); ++visual) {
    const int from = header->visualIndex(order.order[static_cast<size_t>(visual)]);
    if (from != visual && from >= 0) header->moveSection(from, visual);
  }
  // The second sort column is set before the first, so that the first is the latest one set when
  // the list is sorted.
  header->SetSortColumn(order.second, order.secondAscending);
  header->SetSortColumn(order.first, order.firstAscending);
  m_List->Sort();
  m_List->viewport()->update();
  PositionTotals();
}

void CTaxView::FitColumns() {
  if (!m_List) return;
  if (IsManualFace()) {
    FitManualColumns();
    return;
  }
  QHeaderView* header = m_List->horizontalHeader();
  std::vector<int> widths;
  // A hidden column counts as 0, which also marks it as one to leave alone when the new widths are
  // applied.
  for (int c = 0; c < header->count(); ++c) widths.push_back(header->isSectionHidden(c) ? 0 : header->sectionSize(c));
  std::vector<int> fitted = groupsview::FitColumns(widths, m_List->viewport()->width());
  // No heading, value, date or total is cut.
  if (!fitted.empty()) {
    // The minimums start from what the cells and headings need and are then raised for the totals,
    // before they are applied to the fitted widths. The result can therefore be wider than the
    // viewport.
    std::vector<int> minimums = m_List->WholeWidths();
    KeepRoomForTotals(minimums, Totals());
    columnwidths::KeepMinimums(fitted, minimums);
  }
  if (!fitted.empty()) {
    // Tells the resize handler and OnTotalChanged to keep still while the widths are being set;
    // without it they would react to half-finished widths.
    m_Fitting = true;
    m_List->setUpdatesEnabled(false);
    // Only visible columns whose width differs are set. With widths 80, 0, 120 and fitted 90, 40,
    // 120, the first becomes 90, the second stays closed and the third is not touched.
    for (int c = 0; c < static_cast<int>(fitted.size()); ++c)
      if (widths[static_cast<size_t>(c)] != fitted[static_cast<size_t>(c)] && widths[static_cast<size_t>(c)] > 0)
        m_List->setColumnWidth(c, fitted[static_cast<size_t>(c)]);
    m_List->setUpdatesEnabled(true);
    m_Fitting = false;
  }
  PositionTotals();
}

// Pairs each total's label with the column it stands over, in the form the placing and fitting
// helpers take.
std::vector<std::pair<QWidget*, int>> CTaxView::Totals() {
  std::vector<std::pair<QWidget*, int>> totals;
  for (const auto& [id, column] : kTotalColumns) totals.emplace_back(Control(id), column);
  return totals;
}

void CTaxView::PositionTotals() {
  if (!m_List) return;
  PlaceTotalsOverColumns(*this, *m_List, Totals(), 131, 14);
}

void CTaxView::OnTotalChanged() {
  // During a fit nothing is done, because FitColumns finishes by placing the totals itself.
  if (!m_List || m_Fitting) return;
  if (!IsManualFace() && TotalsNeedWiderColumns(*m_List, Totals()))
    FitColumns();
  else
    PositionTotals();
}

void CTaxView::UpdateEditButtons() {
  if (!m_List) return;
  std::vector<int> selected;
  m_List->GetSelection(selected);
  // Delete takes any number of rows, Modify exactly one. With two rows selected Delete is on and
  // Modify off.
  m_Buttons[kDelete]->setEnabled(!selected.empty());
  // Changing a trade is the Transactions screen's modification.
  m_Buttons[kModify]->setEnabled(selected.size() == 1 &&
                                 static_cast<bool>(PerformanceEditDialogs().modifyTransaction));
}

void CTaxView::OnAdd() {
  CMainFrame* frame = Frame();
  if (!frame) return;
  // The Transactions screen opens its add dialogs when it takes the
  // command; otherwise the frame's transaction sheet does. This screen
  // stays.
  auto* transactions = dynamic_cast<ICommandTarget*>(frame->GetView(CMainFrame::kTransactions));
  // The frame gets the command when the Transactions view does not exist, takes no commands or
  // declines this one.
  if (!transactions || !transactions->OnCommand(CMainFrame::kCmdAddTransaction))
    frame->OnCommand(CMainFrame::kCmdAddTransaction);
  FollowStoredRefresh("");
}

void CTaxView::OnModify() {
  // Takes the current row, so callers make sure that a single row is selected: UpdateEditButtons
  // through the button's state, the double-click handler by counting.
  const int mark = m_List->GetCurSel();
  if (mark < 0) return;
  HRow row;
  // Cell 0 holds the trade's id, which is what the hook needs to find the trade. A row without one
  // cannot be modified and is skipped.
  if (m_List->GetRow(mark, row) < 0 || row.empty() || row[0].empty()) return;
  const auto& modify = PerformanceEditDialogs().modifyTransaction;
  // The hook may be empty, so it is tested here too and not just when the button is enabled.
  if (!modify) return;
  // The id in cell 0 shifts the visible columns by one, so column 0 is found in cell 1. A row too
  // short for the column gives empty text.
  auto cell = [&row](int column) {
    const size_t at = static_cast<size_t>(column) + 1;
    return at < row.size() ? row[at] : std::string();
  };
  const double quantity = StrToDouble(cell(kColQuantity));
  const PackedTime date = ParseDateTime(cell(kColDate));
  // When the hook reports success, the account is selected again. That reloads the lists and
  // brings back the remembered security type and symbol.
  if (modify(row[0], cell(kColAction), cell(kColSymbol), quantity, date)) OnAccountSelected();
}

void CTaxView::OnDelete() {
  if (IsManualFace() || !m_List) return;
  std::vector<int> selected;
  m_List->GetSelection(selected);
  TransactionSelection chosen;
  // The selection names stored rows.
  for (int stored : selected) {
    HRow row;
    if (!m_List->GetRowAt(stored, row) || row.empty() || row[0].empty()) continue;
    // Entries are keyed by trade id, so two selected rows with the same id become one entry, and
    // the later row's action and symbol are kept.
    SelectedTransaction& entry = chosen[row[0]];
    entry.action = row.size() > kColAction + 1 ? row[kColAction + 1] : std::string();
    entry.symbol = row.size() > kColSymbol + 1 ? row[kColSymbol + 1] : std::string();
  }
  if (chosen.empty()) return;
  // The message carries the address of a local variable, so the receiver may use the selection
  // only during this call and must copy what it needs later.
  SendPageMessage(kMsgDelete, reinterpret_cast<std::intptr_t>(&chosen));
  // The selection is dropped afterwards, since the rows it named may be gone, and the buttons are
  // then set to match.
  m_List->ClearSelection();
  UpdateEditButtons();
}

bool CTaxView::eventFilter(QObject* watched, QEvent* event) {
  // The Delete key deletes the selected trades wherever the focus is on the
  // screen (once per press: where the key arrives).
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only the widget that has the focus in this window counts, so a press seen again on its way
    // through parent widgets does not delete twice. The event still goes on to the base class.
    if (widget && widget->window() == window() && widget == QApplication::focusWidget()) OnDelete();
  }
  return GScreenView::eventFilter(watched, event);
}

void CTaxView::keyPressEvent(QKeyEvent* event) {
  // Covers the case where the screen itself has the focus. A press that comes up from a child is
  // left to eventFilter.
  if (event->key() == Qt::Key_Delete && QApplication::focusWidget() == this) {
    OnDelete();
    event->accept();
    return;
  }
  GScreenView::keyPressEvent(event);
}

// Asks and answers in one step: on the manual face it shows the refusal and returns false, so
// calling it merely to test would bring up the message.
bool CTaxView::CanPrint() {
  if (IsManualFace()) {
    ShowMessage(kPrintRefused, platform::kMbOk | platform::kMbIconInformation);
    return false;
  }
  return true;
}
