/*
 * Lists the client's transactions, narrowed by account, security type, security, mode, view and
 * date range. A selector's handler normally stores its value in the application's shared criteria
 * and then tells the page model with SendSelChange, so that the list follows. SyncFromCriteria
 * goes the other way when the screen is shown: it moves the selectors to the shared criteria with
 * m_Syncing set, which keeps the handlers from writing most values back. Column widths, their
 * order and the totals placed over them are worked out again after such changes. The controls have
 * to be built before anything looks them up by id.
 */
#include "ui/transactions/CTransView.h"

#include <QAbstractItemModel>
#include <QTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <set>
#include <vector>

#include "core/AppState.h"
#include "core/ProgramGlobals.h"
#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/transactions/HTransDAO.h"
#include "platform/SettingsStore.h"
#include "screens/EditDialogs.h"
#include "screens/HViewDataModel.h"
#include "screens/framework/ColumnWidths.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/PeriodFilter.h"
#include "screens/framework/YearChoice.h"
#include "screens/transactions/HTransactionScreen.h"
#include "screens/transactions/TransViewRules.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/ColourStatics.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/controls/LinkButtons.h"
#include "ui/research/CResearchView.h"
#include "ui/shell/frame/ListTotals.h"
#include "ui/shell/frame/ScreenSelection.h"
#include "ui/shell/frame/ScreenViewParts.h"

using namespace transview;

namespace {

const QColor kFieldColour(222, 223, 165);

constexpr int kMsgSelChange = 1;
constexpr int kMsgActivate = 20;
constexpr int kMsgDeactivate = 21;

// Pairs a control's id with a text, which serves as a caption, a tool tip or an accessible name
// depending on the table it stands in.
struct StaticInfo {
  int id;
  const char* caption;
};
constexpr StaticInfo kLabels[] = {{1216, "Year:"},   {1215, "Display View:"}, {1210, "To:"},
                                  {1213, "Date Range Type:"}, {1217, "Period:"}, {1223, "Display Mode:"},
                                  {1209, "From:"}};
// Building, zeroing, registering and hiding the totals all walk this list, so an id added here
// passes through each of those steps. The column a total stands over comes from kTotalColumns,
// which has to know it as well.
constexpr int kTotalIds[] = {kTotalBasisAdj, kTotalAmount, kTotalQuantity, kTotalFees, kTotalCommission, kTotalPosition};

constexpr StaticInfo kToolTips[] = {
    {1009, "Switches the view to the Research screen."},
    {1230, "View by All Securities or a particular Security."},
    {1212, "View Transactions by Transaction Type."},
    {1206, "Select Range Type By Date or By Year && Period."},
    {1942, "Select an Account."},
    {1211, "Select All or a particular Year."},
    {1214, "Select All or a particular Period."},
    {1207, "Select Start Date to specify Range."},
    {1208, "Select End Date to specify Range."},
    {1944, "Select Security Type to show a particular type Securities."},
    {1285, "Select Security to view related records."},
    {1289, "Add Transaction(s)."},
    {1011, "Modify selected Transaction."},
    {1005, "Delete selected Transaction(s)."},
    {1002, "Go to Internet for Research about selected Symbol."},
    {1003, "Go to Internet for progress chart about selected Symbol."},
    {1000, "Transactions List, Shows all records available according to selected Filter."},
};

// The entry of a list whose text begins with the text; the first when none
// does (-1 when the list is empty).
template <class TextOf>
int FirstBeginningWith(int count, const std::string& text, TextOf textOf) {
  // Only the beginning is compared and the first hit wins: with the entries "AB" and "A", the text
  // "A" gives 0, not 1. An empty text begins every entry and so gives 0 too, the same as the
  // fallback.
  for (int i = 0; i < count; ++i)
    if (textOf(i).rfind(text, 0) == 0) return i;
  return count > 0 ? 0 : -1;
}

}  // namespace

// The print flow gets a callback and not a finished source, so MakePrintSource reads the columns
// and totals as they stand when it is called.
CTransView::CTransView(QWidget* parent)
    : GScreenView(CMainFrame::kTransactions, parent), m_Print(*this, [this] { return MakePrintSource(); }) {
  setObjectName(QStringLiteral("TransactionsView"));
  UseWhiteBackground();
  QueueSelChangesInTurn();
}

CTransView::~CTransView() = default;

void CTransView::Register(CMainFrame& frame) {
  frame.RegisterScreen(CMainFrame::kTransactions, [](QWidget* parent) { return new CTransView(parent); });
}

QWidget* CTransView::Control(int id) const { return FindViewControl(m_Controls, id); }
// The cast gives null for a control of another type as well as for a null pointer. Category relies
// on that to answer -1 while there is no view chooser.
GChooserButton* CTransView::Chooser(int id) const { return dynamic_cast<GChooserButton*>(Control(id)); }
HTransactionScreen* CTransView::Model() const { return dynamic_cast<HTransactionScreen*>(GetPage()); }
int CTransView::Category() const { return Chooser(kViewChooser) ? Chooser(kViewChooser)->GetCurSel() : -1; }
// A window lower than kMinHeight is laid out as if it had that height: the bottom controls are
// then cut off by the window's edge instead of moving up over those above them.
int CTransView::LayoutHeight() const { return std::max(height(), kMinHeight); }
bool CTransView::SecurityChosen() const { return m_Securities && m_Securities->GetCurSel() >= 0; }

// ---------------------------------------------------------------- set-up

void CTransView::RegisterControls() {
  // This comes first because the calls below use the control pointers or find the controls by id.
  // FillChoosers and RegisterInterfaces would meet null pointers otherwise.
  BuildControls();
  // Id 1002 is skipped here and gets its tip from kToolTips in the next loop.
  for (const auto& [id, text] : kScreenButtonTips)
    if (id != 1002) m_ToolTips.SetToolTip(static_cast<unsigned int>(id), text);
  for (const StaticInfo& t : kToolTips) m_ToolTips.SetToolTip(static_cast<unsigned int>(t.id), t.caption);
  BuildColumns();
  m_Title->RefreshText();
  m_Securities->SetCaption("Securities");
  m_Securities->SetColumnWidth(1, 80);
  FillChoosers();
  RegisterInterfaces();
  // An over-long title ends in an ellipsis.
  m_Title->m_Format |= GDisplayStatic::kSingleLine;
}

HPage* CTransView::CreatePage() { return new HTransactionScreen(); }

void CTransView::OnInitialUpdate() {
  GScreenView::OnInitialUpdate();
  // The order counts: InitSelectors picks the first security, and OnSecuritySelected then sets the
  // title, the available views and the list for it. LayoutAll comes last, when the widths and
  // visibility it works with have been set.
  FillSearchFields();
  InitSelectors();
  for (int id : kTotalIds)
    if (auto* total = dynamic_cast<GFontStatic*>(Control(id))) total->SetText(QStringLiteral("0.00"));
  OnSecuritySelected();
  UpdateEditButtons();
  LayoutAll();
}

void CTransView::BuildControls() {
  // Each control goes through here to get its dialog id and its place in m_Controls under the same
  // number. Control(id) and the loops over ids depend on that entry, so a control made without it
  // cannot be placed, shown or hidden by id.
  auto keep = [this](QWidget* control, int id) {
    SetDialogId(control, id);
    m_Controls[id] = control;
    return control;
  };
  AddListScreenButtons(1006, keep, kResearchScreenButton);

  QFont small = font();
  small.setPointSizeF(8);
  m_SecurityTypeLabel = new GBitmapFrame(QStringLiteral("Security Type"), this);
  keep(m_SecurityTypeLabel, kSecurityTypeLabel);
  m_DescriptionLabel = new GBitmapFrame(QString(), this);
  keep(m_DescriptionLabel, kDescription);
  for (int id : kTotalIds) {
    auto* total = new GFontStatic(this);
    total->setFont(small);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->SetColors(kFieldColour, Qt::black);
    keep(total, id);
  }
  const StaticInfo choosers[] = {{kViewChooser, "View List"},
                                 {kModeChooser, "Mode List"},
                                 {kYearChooser, "Year List"},
                                 {kRangeChooser, "Range Type List"},
                                 {kPeriodChooser, "Period List"}};
  for (const StaticInfo& c : choosers) {
    auto* chooser = new GChooserButton(this);
    chooser->setAccessibleName(QString::fromLatin1(c.caption));
    keep(chooser, c.id);
  }
  m_To = new GDateCell(this);
  keep(m_To, kToDate);
  m_From = new GDateCell(this);
  keep(m_From, kFromDate);
  m_To->SetFieldName("To");
  m_From->SetFieldName("From");
  for (const StaticInfo& l : kLabels) {
    auto* label = new GFontStatic(this);
    label->setFont(small);
    label->setText(QString::fromLatin1(l.caption));
    label->SetColors(kFieldColour, Qt::black);
    keep(label, l.id);
  }
  m_Accounts = new GChoiceComboBox(this);
  keep(m_Accounts, kAccountCombo);
  m_SecurityTypes = new GChoiceComboBox(this);
  keep(m_SecurityTypes, kSecurityTypeCombo);
  m_SearchFields = new GChoiceComboBox(this);
  keep(m_SearchFields, kSearchField);
  m_SearchText = new QLineEdit(this);
  keep(m_SearchText, kSearchText);
  keep(new GBitmapFrame(QStringLiteral("Account(s)"), this), kAccountsLabel);
  m_Securities = new GDataListBox(this);
  keep(m_Securities, kSecurities);
  m_Title = new GDisplayStatic(this);
  m_Title->AttachToItem(QStringLiteral("TITLE"));
  keep(m_Title, kTitle);
  const StaticInfo buttons[] = {
      {kAdd, "Add"}, {kModify, "Modify"}, {kDelete, "Delete"}, {kResearch, "Research"}, {kCharts, "Charts"}};
  for (const StaticInfo& b : buttons) {
    auto* button = new CHoverButton(QString::fromLatin1(b.caption), this);
    keep(button, b.id);
    m_Buttons[b.id] = button;
  }
  m_FindNow = new GFontButton(80, this);
  m_FindNow->setText(QStringLiteral("Find Now"));
  m_FindNow->SetTextBkColor(kFieldColour);
  keep(m_FindNow, kFindNow);
  for (const StaticInfo& l : {StaticInfo{kWithinLabel, "Within:"}, StaticInfo{kSearchLabel, "Search:"}}) {
    auto* label = new GFontStatic(this);
    label->setFont(small);
    label->setText(QString::fromLatin1(l.caption));
    label->SetColors(kFieldColour, Qt::black);
    keep(label, l.id);
  }
  m_List = new GViewListCtrl(this);
  keep(m_List, kList);
  // The status pane counts the rows shown: it follows every refill of the
  // list, once per refill however many rows it brings.
  const auto recount = [this] {
    // Only the first signal of a refill posts a count; the others return here. A reset followed by
    // 500 single insertions sends 501 signals and counts once.
    if (m_RecountPosted) return;
    m_RecountPosted = true;
    // The zero delay puts the count after the running refill, once the event loop has its turn.
    // With this view as the timer's context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
      // Cleared before counting, so that a change of rows during the count can post another one.
      m_RecountPosted = false;
      UpdateStatusText();
    });
  };
  // The connections hold for the model the list has now. If the list were given another model
  // later, they would have to be made again, or the status text would stop following the rows.
  connect(m_List->model(), &QAbstractItemModel::modelReset, this, recount);
  connect(m_List->model(), &QAbstractItemModel::rowsInserted, this, recount);
  connect(m_List->model(), &QAbstractItemModel::rowsRemoved, this, recount);

  // Typing reaches only the account combo, the pickers and the Find fields.
  for (QWidget* w : {static_cast<QWidget*>(m_Accounts), static_cast<QWidget*>(m_From),
                     static_cast<QWidget*>(m_To), static_cast<QWidget*>(m_SearchText),
                     static_cast<QWidget*>(m_SearchFields)})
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
  m_From->SetOnChange([this] { OnFromDateChanged(); });
  m_From->SetOnCloseUp([this] { OnFromDateChanged(); });
  m_To->SetOnChange([this] { OnToDateChanged(); });
  m_To->SetOnCloseUp([this] { OnToDateChanged(); });
  // Find Now has no handler of its own: it sets up the current view again and sends its selection
  // change, as if the view had just been chosen.
  connect(m_FindNow, &QAbstractButton::clicked, this, [this] { OnViewChanged(); });
  connect(m_Buttons[kDelete], &QAbstractButton::clicked, this, [this] { OnDelete(); });
  connect(m_Buttons[kResearch], &QAbstractButton::clicked, this, [this] { OnResearch(false); });
  connect(m_Buttons[kCharts], &QAbstractButton::clicked, this, [this] { OnResearch(true); });
  m_List->SetSelectionHandler([this] { UpdateEditButtons(); });
  m_List->SetScrolledHandler([this] { PositionTotals(); });
  m_List->SetFilledHandler([this] { FitColumns(); });
  // FitColumns sets the widths one at a time and places the totals itself at the end. Without the
  // m_Fitting test they would be moved once for each column on the way.
  connect(m_List->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    if (!m_Fitting) PositionTotals();
  });
  // m_ApplyingOrder tells the moves made by ApplyColumnPreferences from those of the user. Without
  // it, applying the stored order would write each half-finished order back to the settings.
  connect(m_List->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
    // A column the user moved keeps its place, also after a restart.
    if (!m_ApplyingOrder) StoreColumnOrder();
    PositionTotals();
  });
  m_List->installEventFilter(this);
  for (int id : {kModify, kResearch, kCharts}) m_Buttons[id]->setEnabled(false);
  InstallEditing();

  // Tab follows the layout: the screen buttons; the account panel; the
  // selector panel's left column (Display Mode, Display View), then its
  // right (Date Range Type, From and To or Year and Period); below them the
  // security-type box, the Find row, the list and the buttons under it.
  SetTabOrder({Control(1290), Control(1006), Control(1008), Control(1007), Control(1100),
               Control(kResearchScreenButton), m_Accounts, Chooser(kModeChooser), Chooser(kViewChooser),
               Chooser(kRangeChooser), m_From, m_To, Chooser(kYearChooser), Chooser(kPeriodChooser), m_SecurityTypes,
               m_Securities, m_SearchFields, m_SearchText, m_FindNow, m_List, m_Buttons[kAdd], m_Buttons[kModify],
               m_Buttons[kDelete], m_Buttons[kResearch], m_Buttons[kCharts]});
  // Each labelled field's Alt letter.
  GiveLetter(Control(1223), Chooser(kModeChooser), 'M');
  GiveLetter(Control(1215), Chooser(kViewChooser), 'W');
  GiveLetter(Control(1213), Chooser(kRangeChooser), 'D');
  GiveLetter(Control(1209), m_From, 'R');
  GiveLetter(Control(1210), m_To, 'O');
  GiveLetter(Control(1216), Chooser(kYearChooser), 'Y');
  GiveLetter(Control(1217), Chooser(kPeriodChooser), 'P');
  GiveLetter(Control(kWithinLabel), m_SearchFields, 'I');
  GiveLetter(Control(kSearchLabel), m_SearchText, 'C');
}

void CTransView::BuildColumns() {
  for (int c = 0; c < kColumnCount; ++c) {
    // The place in kColumns is the column's logical number. The kCol constants and the stored
    // column order count on it, so a new entry in the middle shifts the meaning of the orders
    // already stored.
    const ColumnInfo& info = kColumns[static_cast<size_t>(c)];
    m_List->InsertColumn(c, QString::fromLatin1(info.heading), info.right ? Qt::AlignRight : Qt::AlignLeft,
                         info.width, info.kind);
  }
  m_List->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_List->SetMultiSelect(true);
  m_List->SetStandardClick();
  m_List->horizontalHeader()->setSectionsMovable(true);
  m_List->SetNumberColumn(kColNo);
  // Excluded columns stay out of the printout; SetupCategory changes this for each view. The type
  // column is also locked and given no width, so its values are in the list without being seen.
  m_List->ExcludeColumn(kColBasisAdj);
  m_List->ExcludeColumn(kColType);
  m_List->LockColumn(kColType);
  m_List->setColumnWidth(kColType, 0);
}

// The handlers store the entry's position as the mode, view, range or period, so the order of
// these enums is part of what the shared criteria mean. The year is the exception: it is stored by
// value.
void CTransView::FillChoosers() {
  GChooserButton* mode = Chooser(kModeChooser);
  mode->FillFromEnum("ModeType");
  GChooserButton* view = Chooser(kViewChooser);
  view->FillFromEnum("TransViewType");
  for (int c : {4, 5, 8, 11, 15, 20}) view->AddSeparator(c);
  GChooserButton* period = Chooser(kPeriodChooser);
  period->FillFromEnum("PeriodType");
  for (int c : {1, 5}) period->AddSeparator(c);
  Chooser(kRangeChooser)->FillFromEnum("RangeType");
  FillYearChooser(*Chooser(kYearChooser));
}

void CTransView::RegisterInterfaces() {
  // A total the model writes may need its column wider, and moves its
  // label.
  for (int id : kTotalIds) AddText(id, Control(id), [this] { OnTotalChanged(); });
  AddText(kSearchText, m_SearchText);
  AddDataControl(kAccountCombo, m_Accounts);
  AddDataControl(kSecurityTypeCombo, m_SecurityTypes);
  AddDataControl(kSearchField, m_SearchFields);
  AddDataControl(kList, m_List);
  AddDataControl(kSecurities, m_Securities);
  for (int id : {kModeChooser, kViewChooser, kRangeChooser, kYearChooser, kPeriodChooser})
    AddDataControl(id, Chooser(id));
  AddDateControl(kFromDate, m_From);
  AddDateControl(kToDate, m_To);
}

void CTransView::FillSearchFields() {
  HTable rows;
  if (const HEnum* fields = HEnum::GetEnum("TransSearchFields")) {
    // Asks for the values 0 to 3 by number. Without the enum no rows are made, and the combo ends
    // up cleared with nothing selected.
    for (int value = 0; value < 4; ++value) {
      std::string text = fields->GetFriendlyString(value);
      // A doubled "&" is how a caption writes a single one, and here one of each pair is dropped.
      // In "A && B" the pair is found at 2, one sign is erased and "A & B" remains. The search
      // goes on at 3, behind the sign that was kept, so "&&&&" becomes "&&" and not "&".
      for (size_t at = text.find("&&"); at != std::string::npos; at = text.find("&&", at + 1)) text.erase(at, 1);
      rows.push_back({std::to_string(value), text});
    }
  }
  m_SearchFields->Clear();
  m_SearchFields->SetData(rows);
  m_SearchFields->SetCurSel(rows.empty() ? -1 : 0);
}

void CTransView::InitSelectors() {
  // This is a copy: the date handlers at the end of the other branch may store new values in the
  // shared criteria while these are still in use.
  const HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  m_From->SetRange(DayStart(1), DayEnd(1));
  m_To->SetRange(DayStart(1), DayEnd(1));
  // An unset range counts as 1, which goes by year and period. SetRangeControls agrees, as it
  // shows the dates for 0 only.
  const int range = criteria.m_RangeType < 0 ? 1 : criteria.m_RangeType;
  Chooser(kRangeChooser)->SetCurSel(range);
  const COleDateTime from = criteria.m_From.IsValid() ? criteria.m_From : GDateCell::NowValue();
  const COleDateTime to = criteria.m_To.IsValid() ? criteria.m_To : GDateCell::NowValue();
  const int year = EntryOfYear(*Chooser(kYearChooser), criteria.m_Year);
  const int period = criteria.m_PeriodIndex < 0 ? 0 : criteria.m_PeriodIndex;
  // For range 1 the dates are only filled in and no handler runs. Otherwise the dates are what
  // limits the list, so they are set last and their handlers put them in order and send them to
  // the model.
  if (range == 1) {
    m_From->SetTime(from);
    m_To->SetTime(to);
    Chooser(kYearChooser)->SetCurSel(year);
    Chooser(kPeriodChooser)->SetCurSel(period);
  } else {
    Chooser(kYearChooser)->SetCurSel(year);
    Chooser(kPeriodChooser)->SetCurSel(period);
    m_From->SetTime(from);
    m_To->SetTime(to);
    // Both pickers have their value before either handler runs, because KeepRangeInOrder looks at
    // the two together and would otherwise compare the new From with an old To.
    OnFromDateChanged();
    OnToDateChanged();
  }
  m_Securities->SetCurSel(m_Securities->GetCount() > 0 ? 0 : -1);
  Chooser(kModeChooser)->SetCurSel(criteria.m_Mode < 0 ? 0 : criteria.m_Mode);
  // A new screen starts on "Transactions - All", whatever the criteria hold.
  Chooser(kViewChooser)->SetCurSel(kViewAll);
}

// ---------------------------------------------------------------- messages

void CTransView::RefreshScreen() {
  // A hidden screen builds its list when shown again.
  if (!m_Active || !m_ActivatedOnce) return;
  // The model has refilled its selectors; the list follows them and the
  // data (a list already built for them since is not built twice).
  SendSelChange(Chooser(kViewChooser));
  UpdateStatusText();
}

void CTransView::OnActivateView(bool active) {
  // Set before the rest, since UpdateStatusText returns without counting while the view is not
  // active.
  m_Active = active;
  if (active) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The model hears of the activation first, so that the selectors hold its current entries when
    // SyncFromCriteria looks for the shared account, type and security in them.
    SendPageMessage(kMsgActivate, 0);
    SyncFromCriteria();
    // The list follows the selectors as they now are, also those the model
    // could not hear of while the screen was hidden.
    SendSelChange(Chooser(kViewChooser));
    UpdateStatusText();
    QGuiApplication::restoreOverrideCursor();
    // Set only at the end: RefreshScreen does nothing until the first activation is over, so a
    // refresh arriving during it does not send the view a second time.
    m_ActivatedOnce = true;
  } else if (SecurityChosen()) {
    // Leaving the screen puts its security into the shared criteria, where the other screens can
    // find it. With no security chosen the shared symbol stays as it was, and the model gets no
    // deactivation message either.
    const std::string symbol = m_Securities->GetText(m_Securities->GetCurSel());
    StoreCriteria([&](HReportCriteria& c) { c.m_Symbol = symbol; });
    ApplyColumnPreferences();
    SendPageMessage(kMsgDeactivate, 0);
  }
  PositionTotals();
}

bool CTransView::OnCommand(int id) {
  if (m_Print.OnCommand(id)) return true;
  if (id == kCmdDelete) {
    OnDelete();
    return true;
  }
  if (id == CMainFrame::kCmdAddTransaction) {
    OnAdd();
    return true;
  }
  if (id == kCmdAdjustSequence) {
    OnAdjustSequence();
    return true;
  }
  // The lookup here only tests whether the id is one of these commands. RunCommandChoice takes the
  // id and looks the choice up again for itself.
  CommandChoice choice;
  if (CommandChoiceOf(id, choice)) {
    RunCommandChoice(id);
    return true;
  }
  return false;
}

// The result says whether this view has a rule for the id; whether the command can be used is in
// state.enabled. A known command that is switched off therefore still returns true.
bool CTransView::OnUpdateCommand(int id, CommandState& state) {
  if (ScreenPrintFlow::OnUpdateCommand(id, state)) return true;
  CommandChoice choice;
  if (CommandChoiceOf(id, choice)) {
    state.enabled = true;
    return true;
  }
  switch (id) {
    case CMainFrame::kPaneTotal:
      state.enabled = true;
      // Hands out the text UpdateStatusText made last, so that asking for the pane's state does
      // not count in the database.
      state.text = m_StatusText;
      return true;
    case kCmdDelete: {
      std::vector<int> selected;
      m_List->GetSelection(selected);
      state.enabled = !selected.empty();
      return true;
    }
    case CMainFrame::kCmdAddTransaction:
      // The same rule as the Add button's in UpdateEditButtons. The two have to change together,
      // or the menu and the button would disagree.
      state.enabled = EditDialogs().chooseTransactionType || EditDialogs().transactionSheet;
      return true;
    case kCmdAdjustSequence:
      state.enabled = AdjustSequenceEnabled();
      return true;
    default:
      return false;
  }
}

void CTransView::RunCommandChoice(int command) {
  CommandChoice choice;
  if (!CommandChoiceOf(command, choice)) return;
  // The selectors are brought to the shared criteria first and the command's choices are laid over
  // them. In the other order the sync would undo those choices.
  SyncFromCriteria();
  Chooser(kModeChooser)->SetCurSel(choice.mode);
  // A negative view leaves the view chooser where it stands.
  if (choice.view >= 0) Chooser(kViewChooser)->SetCurSel(choice.view);
  if (choice.allYears) {
    Chooser(kRangeChooser)->SetCurSel(1);
    Chooser(kYearChooser)->SetCurSel(0);
    Chooser(kPeriodChooser)->SetCurSel(0);
  }
  if (choice.selectSymbol) {
    const std::string symbol = GetQuillmarkApp()->GetCriteria().m_Symbol;
    // A shared symbol that is not in the list gives the first security. OnSecuritySelected then
    // stores that one as the shared symbol.
    m_Securities->SetCurSel(FirstBeginningWith(m_Securities->GetCount(), symbol,
                                               [this](int i) { return m_Securities->GetText(i); }));
    OnSecuritySelected();
  }
}

// ---------------------------------------------------------------- selectors

void CTransView::OnAccountSelected() {
  // A choice here runs down the selectors: the account picks a security type,
  // OnSecurityTypeSelected picks a security, and OnSecuritySelected ends the chain. At each step
  // the model is told before the next list is searched, so that this list can already hold the
  // entries of the new choice.
  const int index = m_Accounts->currentIndex();
  if (index < 0) return;
  HRow row;
  m_Accounts->GetRowAt(index, row);
  // The id and name are copied out before the model is told, so the values stored below are those
  // of the row the user chose even if the combo is refilled meanwhile.
  const std::string id = row.size() > 0 ? row[0] : std::string();
  const std::string name = row.size() > 1 ? row[1] : std::string();
  SendSelChange(m_Accounts);
  // During a sync the chain stops here, because SyncFromCriteria picks the type and the security
  // itself from the shared criteria.
  if (!m_Syncing && !name.empty()) {
    StoreCriteria([&](HReportCriteria& c) {
      c.m_AccountId = id;
      c.m_AccountName = name;
    });
    SetAccountCurrencies(id);
    const std::string type = GetQuillmarkApp()->GetCriteria().m_SecurityType;
    m_SecurityTypes->SetCurSel(FirstBeginningWith(m_SecurityTypes->count(), type, [this](int i) {
      return m_SecurityTypes->itemText(i).toStdString();
    }));
    OnSecurityTypeSelected();
  }
  FitColumns();
}

void CTransView::OnSecurityTypeSelected() {
  // Read before the message for the same reason as the account's row: a refill in answer to it
  // could change the current text.
  const std::string text = m_SecurityTypes->currentText().toStdString();
  SendSelChange(m_SecurityTypes);
  if (m_Syncing || text.empty()) return;
  StoreCriteria([&](HReportCriteria& c) { c.m_SecurityType = text; });
  const std::string symbol = GetQuillmarkApp()->GetCriteria().m_Symbol;
  m_Securities->SetCurSel(
      FirstBeginningWith(m_Securities->GetCount(), symbol, [this](int i) { return m_Securities->GetText(i); }));
  OnSecuritySelected();
}

void CTransView::OnSecuritySelected() {
  const int current = m_Securities->GetCurSel();
  std::string symbol, description;
  // With no security chosen both strings stay empty: the title is cleared, and the shared symbol
  // is not overwritten.
  if (current >= 0) {
    symbol = m_Securities->GetText(current);
    HRow row;
    if (m_Securities->GetRowAt(current, row) && row.size() > 3) description = row[3];
  }
  m_Title->SetText(QString::fromStdString(description));
  if (!m_Syncing && !symbol.empty()) StoreCriteria([&](HReportCriteria& c) { c.m_Symbol = symbol; });
  // Comes before the message because it may move the view chooser to "All", and the list should be
  // built for a view that suits this security.
  ApplyViewAvailability();
  SendSelChange(m_Securities);
  const int view = Category();
  // These two views keep their rows in the order they came in.
  if (view != kViewPositions && view != kViewReconciliation) m_List->Sort();
  UpdateStatusText();
  FitColumns();
}

void CTransView::OnModeChanged() {
  update();
  const int mode = Chooser(kModeChooser)->GetCurSel();
  if (mode < 0) return;
  // Set before the calls below, since the layout, the column preferences, the available views, the
  // status text and SetupCategory all read m_Mode and not the chooser.
  m_Mode = mode;
  const bool bySymbol = mode == kModeBySymbol;
  if (!m_Syncing) {
    const std::string symbol = SecurityChosen() ? m_Securities->GetText(m_Securities->GetCurSel()) : std::string();
    StoreCriteria([&](HReportCriteria& c) {
      c.m_Mode = mode;
      if (bySymbol && !symbol.empty()) c.m_Symbol = symbol;
    });
  }
  for (QWidget* w : {static_cast<QWidget*>(m_SecurityTypeLabel), static_cast<QWidget*>(m_SecurityTypes),
                     static_cast<QWidget*>(m_Securities), static_cast<QWidget*>(m_Title)})
    w->setVisible(bySymbol);
  m_DescriptionLabel->setVisible(!bySymbol);
  // By symbol, the rows belong to the one chosen security, so the symbol column is closed and
  // locked. In the other modes it is opened again at 80.
  if (bySymbol) {
    m_List->LockColumn(kColSymbol);
    m_List->setColumnWidth(kColSymbol, 0);
  } else {
    m_List->UnlockColumn(kColSymbol);
    m_List->setColumnWidth(kColSymbol, 80);
  }
  LayoutList();
  FitColumns();
  ApplyColumnPreferences();
  // Has to run before OnViewChanged, which reads the view chooser: a view this mode does not offer
  // has been replaced by then.
  ApplyViewAvailability();
  UpdateStatusText();
  OnViewChanged();
}

void CTransView::SetupCategory(int view) {
  // The rules come from the free function of the same name, and this method applies them to the
  // controls. The qualifier is needed, as the plain name would find this method itself.
  const CategorySetup setup = transview::SetupCategory(view, m_Mode == kModeBySymbol);
  for (int c = 0; c < kColumnCount; ++c) {
    // Zero closes and locks the column, a positive width unlocks and sets it, and a negative one
    // leaves the column as it is. So 0 hides a column, 70 shows it at 70, and -1 changes nothing.
    const int width = setup.widths[static_cast<size_t>(c)];
    if (width == 0) {
      m_List->LockColumn(c);
      m_List->setColumnWidth(c, 0);
    } else if (width > 0) {
      m_List->UnlockColumn(c);
      m_List->setColumnWidth(c, width);
    }
  }
  for (int c : setup.printIncluded) m_List->IncludeColumn(c);
  for (int c : setup.printExcluded) m_List->ExcludeColumn(c);
  if (setup.sorting)
    m_List->EnableSorting();
  else
    m_List->DisableSorting();
  // This also settles what is printed over the columns, because MakePrintSource leaves out the
  // totals that are hidden.
  for (int id : kTotalIds) Control(id)->setVisible(!setup.hiddenTotals.count(id));
  for (int id : {kWithinLabel, kSearchLabel, kSearchField, kSearchText, kFindNow})
    Control(id)->setVisible(setup.findControls);
  m_DescriptionLabel->SetCaption(QString::fromStdString(setup.description));
}

void CTransView::OnViewChanged() {
  const int view = Category();
  SetupCategory(view);
  // A category shows other totals and columns: the screen is painted again whole.
  update();
  FitColumns();
  m_DescriptionLabel->update();
  // Stored even while the shared selection is being followed.
  StoreCriteria([&](HReportCriteria& c) { c.m_View = view; });
  // Sent once the columns, the sorting rule and the stored view are in place, so that the rows it
  // brings meet the set-up of the new category.
  SendSelChange(Chooser(kViewChooser));
  ApplyColumnPreferences();
}

void CTransView::SetRangeControls(int range) {
  const bool dates = range == 0;
  // The labels go with their fields: 1209 and 1210 are "From:" and "To:", 1216 and 1217 are
  // "Year:" and "Period:".
  for (int id : {1209, 1210, int(kFromDate), int(kToDate)}) Control(id)->setVisible(dates);
  for (int id : {1216, 1217, int(kYearChooser), int(kPeriodChooser)}) Control(id)->setVisible(!dates);
}

void CTransView::OnRangeChanged() {
  GChooserButton* chooser = Chooser(kRangeChooser);
  const int range = chooser->GetCurSel();
  if (range < 0) return;
  if (!m_Syncing) StoreCriteria([&](HReportCriteria& c) { c.m_RangeType = range; });
  SetRangeControls(range);
  SendSelChange(chooser);
}

void CTransView::OnYearChanged() {
  GChooserButton* chooser = Chooser(kYearChooser);
  const int year = chooser->GetCurSel();
  if (year < 0) return;
  // The year itself is stored, not its place in the list. The list begins with the earliest
  // trade's year, so an entry's number can shift when data is added, while 2021 stays 2021.
  if (!m_Syncing) StoreCriteria([&](HReportCriteria& c) { c.m_Year = YearAtEntry(*chooser, year); });
  std::set<int> blocked;
  // The periods on offer depend on the year, so they are refilled before the model hears of the
  // change. The empty set blocks none of them.
  FillPeriodChoices(chooser, Chooser(kPeriodChooser), blocked, false);
  SendSelChange(chooser);
}

void CTransView::OnPeriodChanged() {
  GChooserButton* chooser = Chooser(kPeriodChooser);
  const int period = chooser->GetCurSel();
  if (period < 0) return;
  if (!m_Syncing) StoreCriteria([&](HReportCriteria& c) { c.m_PeriodIndex = period; });
  SendSelChange(chooser);
}

void CTransView::OnFromDateChanged() {
  COleDateTime from, to;
  // The true names From as the end that was changed; OnToDateChanged passes false. Both ends are
  // stored, since putting them in order may change the other one as well. The model is told below
  // even when nothing is stored.
  if (KeepRangeInOrder(*m_From, *m_To, true, !m_Syncing, from, to) && !m_Syncing)
    StoreCriteria([&](HReportCriteria& c) {
      c.m_From = from;
      c.m_To = to;
    });
  SendSelChange(m_From);
}

void CTransView::OnToDateChanged() {
  COleDateTime from, to;
  if (KeepRangeInOrder(*m_From, *m_To, false, !m_Syncing, from, to) && !m_Syncing)
    StoreCriteria([&](HReportCriteria& c) {
      c.m_From = from;
      c.m_To = to;
    });
  SendSelChange(m_To);
}

void CTransView::SyncFromCriteria() {
  if (!m_Accounts) return;
  // A copy, because handlers called below can write to the shared criteria: OnModeChanged ends in
  // OnViewChanged, which stores the view even during a sync. The view is not followed here at all;
  // it goes only from this screen into the criteria.
  const HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  // While this is set the handlers still move their controls and tell the model, but they do not
  // pick in the next list. It is cleared on the last line, so a return added in between would
  // leave the user's later choices unstored.
  m_Syncing = true;
  // The account; one that is gone selects the first.
  const int account = FoundOrFirst(
      criteria.m_AccountName.empty() ? -1 : m_Accounts->findText(QString::fromStdString(criteria.m_AccountName)),
      m_Accounts->count());
  // A combo filled by the model shows its first entry before the model has
  // taken any: what the model took counts too.
  auto keyOf = [](GChoiceComboBox* combo, int item) {
    HRow row;
    return combo->GetRowAt(item, row) && !row.empty() ? row[0] : std::string();
  };
  HTransactionScreen* model = Model();
  bool accountChanged = false;
  if (account >= 0 && (account != m_Accounts->currentIndex() ||
                       (model && model->GetAccountKey() != keyOf(m_Accounts, account)))) {
    m_Accounts->SetCurSel(account);
    OnAccountSelected();
    // Makes the type and the security be selected again even if their positions have not changed:
    // after a change of account, entry 2 may be a different security.
    accountChanged = true;
  }
  const int type = FoundOrFirst(criteria.m_SecurityType.empty()
                                    ? -1
                                    : m_SecurityTypes->findText(QString::fromStdString(criteria.m_SecurityType)),
                                m_SecurityTypes->count());
  if (type >= 0 && (type != m_SecurityTypes->currentIndex() || accountChanged ||
                    (model && model->GetSecurityTypeKey() != keyOf(m_SecurityTypes, type)))) {
    m_SecurityTypes->SetCurSel(type);
    OnSecurityTypeSelected();
  }
  const int security = FoundOrFirst(criteria.m_Symbol.empty() ? -1 : m_Securities->FindStringExact(criteria.m_Symbol),
                                    m_Securities->GetCount());
  // A negative position is not held back here as it is for the account and the type. Selecting
  // nothing then clears the title through OnSecuritySelected.
  if (security != m_Securities->GetCurSel() || accountChanged) {
    m_Securities->SetCurSel(security);
    OnSecuritySelected();
  }
  // Each chooser that differs is moved; its notification runs its handler.
  auto follow = [this](int id, int value) {
    GChooserButton* chooser = Chooser(id);
    // A chooser that already agrees is left alone, which spares the costly handlers: OnModeChanged
    // alone lays out the list and sets up its columns again.
    if (chooser->GetCurSel() == value) return;
    chooser->SetCurSel(value);
    switch (id) {
      case kModeChooser: OnModeChanged(); break;
      case kRangeChooser: OnRangeChanged(); break;
      case kYearChooser: OnYearChanged(); break;
      // Stands for the period: the calls below pass the mode, range, year and period choosers and
      // no other.
      default: OnPeriodChanged(); break;
    }
  };
  follow(kModeChooser, criteria.m_Mode < 0 ? 0 : criteria.m_Mode);
  follow(kRangeChooser, criteria.m_RangeType < 0 ? 1 : criteria.m_RangeType);
  // The years run from the earliest trade's, which new data may move; the
  // shared year is found again by its value.
  FillYearChooser(*Chooser(kYearChooser));
  follow(kYearChooser, EntryOfYear(*Chooser(kYearChooser), criteria.m_Year));
  follow(kPeriodChooser, criteria.m_PeriodIndex < 0 ? 0 : criteria.m_PeriodIndex);
  // The dates; one that is not valid counts as now.
  if (FollowDate(*m_From, criteria.m_From)) OnFromDateChanged();
  if (FollowDate(*m_To, criteria.m_To)) OnToDateChanged();
  ApplyColumnPreferences();
  m_Syncing = false;
}

// ---------------------------------------------------------------- list

void CTransView::ApplyViewAvailability() {
  GChooserButton* views = Chooser(kViewChooser);
  if (!views) return;
  // Stays -1 when no security is chosen or its row is too short to hold a type in cell 2.
  int type = -1;
  if (SecurityChosen()) {
    HRow row;
    if (m_Securities->GetRowAt(m_Securities->GetCurSel(), row) && row.size() > 2) type = StrToInt(row[2]);
  }
  const std::set<int> unavailable = UnavailableCategories(m_Mode == kModeBySymbol, SecurityChosen(), type);
  const int current = views->GetCurSel();
  // The chooser is moved off an unavailable view before the rows are disabled, so that it does not
  // stand on a disabled entry.
  if (current >= 0 && AvailableCategory(current, unavailable) != current) views->SetCurSel(kViewAll);
  views->SetDisabledRows(unavailable);
}

void CTransView::ApplyColumnPreferences() {
  const SortPreferences prefs = StoredSortPreferences();
  const ColumnOrder order = transview::ApplyColumnPreferences(
      Category(), m_Mode == kModeBySymbol, prefs,
      platform::SettingsStore::Instance().GetString(g_strSettingsSection, kColumnOrderKey));
  m_List->SetColumnKind(kColTransacted, order.transactedAsText ? kKindText : kKindDate);
  GFlatHeaderCtrl* header = m_List->Header();
  m_ApplyingOrder = true;
  // Fills the places from left to right, so those already passed are final and one pass is enough.
  // For the order 2, 0, 1 and columns standing 0, 1, 2, the first step moves column 2 from place 2
  // to place 0, which gives 2, 0, 1, and the other steps find nothing to move. A column the header
  // does not know gives -1 and is skipped.
  for (int visual = 0; visual < static_cast<int>(order.order.size()); ++visual) {
    const int from = header->visualIndex(order.order[static_cast<size_t>(visual)]);
    if (from != visual && from >= 0) header->moveSection(from, visual);
  }
  m_ApplyingOrder = false;
  header->SetSortColumn(order.second, order.secondAscending);
  header->SetSortColumn(order.first, order.firstAscending);
  if (order.resort) m_List->Sort();
  m_List->viewport()->update();
  PositionTotals();
}

SortPreferences CTransView::StoredSortPreferences() const {
  SortPreferences prefs;
  // Without stored preferences the values SortPreferences starts with are used.
  if (CClientPreferences* stored = HSession::Instance()->GetPreferences()) {
    prefs.firstColumn = stored->GetInt(ClientPrefTrans1stCol);
    prefs.secondColumn = stored->GetInt(ClientPrefTrans2ndCol);
    prefs.firstSort = stored->GetInt(ClientPrefTrans1stSort);
    prefs.secondSort = stored->GetInt(ClientPrefTrans2ndSort);
  }
  return prefs;
}

void CTransView::StoreColumnOrder() {
  GFlatHeaderCtrl* header = m_List->Header();
  std::vector<int> order;
  // Lists the logical column numbers from left to right, the form ApplyColumnPreferences reads
  // back from the same key. Dragging column 3 to the front of 0, 1, 2, 3 gives 3, 0, 1, 2.
  for (int visual = 0; visual < header->count(); ++visual) order.push_back(header->logicalIndex(visual));
  platform::SettingsStore::Instance().SetString(g_strSettingsSection, kColumnOrderKey,
                                                transview::FormatStoredColumnOrder(order, StoredSortPreferences()));
}

std::shared_ptr<platform::PageCountModel> CTransView::MakePrintSource() {
  std::shared_ptr<platform::PageCountModel> source = ScreenPrintFlow::ListSourceWithLabels();
  auto* model = dynamic_cast<HViewDataModel*>(source.get());
  // A source of another kind is returned as it came, without the screen's column order and totals.
  if (!model || !m_List) return source;
  // The printout follows the screen: its columns in its order, and the
  // totals shown over them.
  model->listColumns = m_List->CopiedColumnsInOrder();
  for (const TotalColumn& t : kTotalColumns) {
    auto* total = dynamic_cast<GFontStatic*>(Control(t.total));
    // isHidden asks about the label's own state, whereas isVisible would also be false whenever a
    // parent is not shown. So the totals of the current view are printed even if the screen itself
    // is not showing.
    if (total && !total->isHidden()) model->listTotals.emplace_back(t.column, total->text().toStdString());
  }
  return source;
}

void CTransView::FitColumns() {
  if (!m_List) return;
  QHeaderView* header = m_List->horizontalHeader();
  std::vector<int> widths;
  for (int c = 0; c < header->count(); ++c) widths.push_back(header->sectionSize(c));
  // An empty answer means the widths can stay; then only the totals are placed.
  std::vector<int> fitted = transview::FitColumns(widths, m_List->viewport()->width());
  // No heading, value, date or total is cut.
  if (!fitted.empty()) {
    std::vector<int> minimums = m_List->WholeWidths();
    KeepRoomForTotals(minimums, Totals());
    columnwidths::KeepMinimums(fitted, minimums);
  }
  if (!fitted.empty()) {
    // Keeps the sectionResized handler and OnTotalChanged quiet while the widths are set, so that
    // fitting neither places the totals for each column nor starts itself again.
    m_Fitting = true;
    m_List->setUpdatesEnabled(false);
    for (int c = 0; c < static_cast<int>(fitted.size()); ++c)
      if (widths[static_cast<size_t>(c)] != fitted[static_cast<size_t>(c)])
        m_List->setColumnWidth(c, fitted[static_cast<size_t>(c)]);
    m_List->setUpdatesEnabled(true);
    m_Fitting = false;
  }
  PositionTotals();
}

std::vector<std::pair<QWidget*, int>> CTransView::Totals() {
  std::vector<std::pair<QWidget*, int>> totals;
  for (const TotalColumn& t : kTotalColumns) totals.emplace_back(Control(t.total), t.column);
  return totals;
}

// The totals are children of the view and not of the list, so they do not move with its columns.
// That is why this runs after scrolling, resizing, moving a column and changing the view.
void CTransView::PositionTotals() {
  if (!m_List) return;
  PlaceTotalsOverColumns(*this, *m_List, Totals(), 131, 14);
}

void CTransView::OnTotalChanged() {
  if (!m_List || m_Fitting) return;
  if (TotalsNeedWiderColumns(*m_List, Totals()))
    FitColumns();
  else
    PositionTotals();
}

void CTransView::UpdateEditButtons() {
  if (!m_List) return;
  std::vector<int> selected;
  m_List->GetSelection(selected);
  const int mark = m_List->GetCurSel();
  HRow row;
  // A row whose first cell is empty has no transaction key and does not count as a marked
  // transaction.
  const bool markedHasKey = mark >= 0 && m_List->GetRow(mark, row) >= 0 && !row.empty() && !row[0].empty();
  const EditButtons buttons =
      transview::UpdateEditButtons(static_cast<int>(selected.size()), markedHasKey, m_Mode == kModeBySymbol,
                                   SecurityChosen());
  m_Buttons[kDelete]->setEnabled(buttons.remove);
  m_Buttons[kResearch]->setEnabled(buttons.research);
  m_Buttons[kCharts]->setEnabled(buttons.research);
  // Add and Modify need their dialogs.
  const EditDialogSet& dialogs = EditDialogs();
  m_Buttons[kAdd]->setEnabled(dialogs.chooseTransactionType || dialogs.transactionSheet);
  m_Buttons[kModify]->setEnabled(buttons.modify && static_cast<bool>(dialogs.transactionSheet));
}

void CTransView::OnResearch(bool chart) {
  std::string symbol;
  if (m_Mode == kModeBySymbol) {
    if (!SecurityChosen()) return;
    // By symbol the shared criteria name the security, which OnSecuritySelected stored there. In
    // the other modes the symbol comes from the marked row, and without one nothing happens.
    symbol = GetQuillmarkApp()->GetCriteria().m_Symbol;
  } else {
    const int mark = m_List->GetCurSel();
    HRow row;
    if (mark < 0 || m_List->GetRow(mark, row) < 0 || row.size() <= kTransCellSymbol) return;
    symbol = row[kTransCellSymbol];
  }
  if (symbol.empty()) return;
  CMainFrame* frame = Frame();
  if (!frame) return;
  // The screen is shown before its view is asked for, because a view is made only when its screen
  // is first shown.
  frame->ShowResearchView();
  auto* research = dynamic_cast<CResearchView*>(frame->GetView(CMainFrame::kResearch));
  if (!research) return;
  if (chart)
    research->ShowChartPage(symbol);
  else
    research->ShowResearchPage(symbol);
}

void CTransView::UpdateStatusText() {
  // Counted for the shown screen only; activation counts again.
  if (!m_Active) return;
  // Each call counts in the database, which is why refills are gathered into one posted count and
  // the pane reads the finished text.
  HTransDAO store;
  // Stays 0 when the mode is by symbol and no security is chosen.
  int count = 0;
  if (m_Mode != kModeBySymbol)
    count = store.CountTransactions();
  else if (SecurityChosen())
    count = store.CountByAccount("", GetQuillmarkApp()->GetCriteria().m_Symbol);
  // The rows the list shows beside the total: an account, a period or a
  // view shows fewer than the client holds.
  const int shown = m_List ? m_List->GetCount() : -1;
  m_StatusText = transview::StatusText(shown, std::max(0, count));
}

void CTransView::OnDelete() {
  std::vector<int> selected;
  m_List->GetSelection(selected);
  // Keyed by the transaction's key, so two rows of the same transaction make one entry, and the
  // later row's symbol and action are kept. Rows without a key are passed over, and if nothing is
  // left no message is sent.
  TransactionSelection chosen;
  for (int item : selected) {
    HRow row;
    if (!m_List->GetRowAt(item, row) || row.empty() || row[0].empty()) continue;
    SelectedTransaction& entry = chosen[row[0]];
    entry.symbol = row.size() > kTransCellSymbol ? row[kTransCellSymbol] : std::string();
    entry.action = row.size() > kTransCellAction ? row[kTransCellAction] : std::string();
  }
  if (chosen.empty()) return;
  // The message carries the address of a local map, so the receiver has to be done with it before
  // this call returns. Posting it for later would leave the address pointing at a map that is
  // gone.
  SendPageMessage(kMsgDelete, reinterpret_cast<std::intptr_t>(&chosen));
}

bool CTransView::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl with the menu key is the list's heading menu, not the row menu.
  if (watched == m_List && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Menu &&
      (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier))
    return GScreenView::eventFilter(watched, event);
  // The key is consumed here and does not reach the list as well. The test for Ctrl with the menu
  // key has to stay above the general one below, or that key would be offered to OnEditKey.
  if (watched == m_List && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    OnDelete();
    return true;
  }
  if (watched == m_List && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift+F10 is the menu key of a keyboard without one; Ctrl+Shift+F10
    // stays the heading menu, as Ctrl+Menu does.
    const bool shiftF10 = key->key() == Qt::Key_F10 &&
                          (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
                              Qt::ShiftModifier;
    // The modifiers must be Shift alone among Shift, Ctrl and Alt for F10 to count as the menu
    // key. A key that OnEditKey does not take goes on to the base class.
    if (OnEditKey(shiftF10 ? Qt::Key_Menu : key->key())) return true;
  }
  return GScreenView::eventFilter(watched, event);
}

// ---------------------------------------------------------------- layout

void CTransView::LayoutList() {
  const int w = width();
  const int h = LayoutHeight();
  const bool bySymbol = m_Mode == kModeBySymbol;
  Place(m_List, bySymbol ? 160 : 11, 145, w - 11, h - 51);
  const int ids[] = {kAdd, kModify, kDelete, kResearch, kCharts};
  for (int i = 0; i < 5; ++i) {
    // By symbol the buttons start at the list's left edge. Otherwise they are centred: five
    // buttons of 80 at steps of 100 span 480, so they begin 240 left of the middle. At a width of
    // 1000 they run from 260 to 740.
    const int left = bySymbol ? 160 + 100 * i : w / 2 - 240 + 100 * i;
    Place(Control(ids[i]), left, h - 41, left + 80, h - 11);
  }
}

void CTransView::LayoutAll() {
  const int w = width();
  const int h = LayoutHeight();
  PlaceListScreenButtons([this](int id) { return Control(id); }, kResearchScreenButton);
  PlaceAccountPanel(Control(kAccountsLabel), m_Accounts, 62);
  Place(m_SecurityTypeLabel, 15, 105, 125, 126);
  Place(m_SecurityTypes, 20, 132, 130, 150);
  Place(m_Securities, 10, 160, 145, h - 10);
  Place(m_DescriptionLabel, 15, 105, 260, 126);
  // The title and the Find row share one band and are measured from the right edge, so only the
  // title grows with the window. At a width of 1000 the title runs from 160 to 600, the "Within:"
  // label starts at 610 and the Find button ends at 985.
  Place(m_Title, 160, 100, w - 400, 130);
  Place(Control(kWithinLabel), w - 390, 109, w - 350, 125);
  Place(m_SearchFields, w - 345, 105, w - 225, 127);
  Place(Control(kSearchLabel), w - 220, 108, w - 180, 125);
  Place(m_SearchText, w - 175, 105, w - 65, 125);
  Place(m_FindNow, w - 60, 107, w - 15, 122);
  PlaceSelectorPanel(w,
                     {1223, kModeChooser, 1215, kViewChooser, 1213, kRangeChooser, 1209, kFromDate, 1210, kToDate,
                      1216, kYearChooser, 1217, kPeriodChooser},
                     [this](int id) { return Control(id); });
  LayoutList();
  // Columns that no longer fill the list are fitted to it.
  QHeaderView* header = m_List->horizontalHeader();
  // The list already has its new place by now, which matters because FitColumns works from the
  // width of its viewport. FitColumns places the totals itself, so either way they are placed.
  int sum = 0;
  for (int c = 0; c < header->count(); ++c) sum += header->sectionSize(c);
  if (sum < 600)
    FitColumns();
  else
    PositionTotals();
}

void CTransView::resizeEvent(QResizeEvent* event) {
  GScreenView::resizeEvent(event);
  // A resize can come before the controls are built; the account combo stands for all of them
  // here.
  if (m_Accounts) LayoutAll();
}

void CTransView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Gets the same height and mode as the layout uses, so that the painted panels lie behind the
  // controls placed by LayoutAll.
  PaintListScreen(painter, width(), LayoutHeight(), m_Mode == kModeBySymbol, true);
}
