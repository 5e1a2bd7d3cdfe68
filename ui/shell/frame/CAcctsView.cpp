/*
 * Builds the accounts screen and keeps its account box in step with the program's report criteria.
 * A choice in the box runs OnAccountChanged, which writes the account to the criteria, updates the
 * title and buttons and then tells the page; activation goes the other way through
 * SyncFromCriteria, with m_syncing set so that nothing is written back. The links and the Sync
 * button send commands to the main frame, and UpdateLinks enables them by what the frame and its
 * screens report. RegisterControls has to run first, because the other methods use the controls it
 * creates without checking for them. Printing asks MakeStatusSummarySource for its data, after the
 * user has confirmed the labels.
 */
#include "ui/shell/frame/CAcctsView.h"

#include <QApplication>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppState.h"
#include "core/Messages.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HClientDAO.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/transactions/HTransDAO.h"
#include "platform/MessageBox.h"
#include "screens/ChangeNotification.h"
#include "screens/HViewDataModel.h"
#include "screens/PageRegistry.h"
#include "screens/accounts/HAccountDialog.h"
#include "screens/accounts/HAccountsScreen.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/LinkButtons.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/dialogs/ScreenPrint.h"
#include "ui/shell/HPrintDevice.h"
#include "ui/shell/frame/ScreenSelection.h"
#include "ui/shell/frame/ScreenViewParts.h"

namespace {

const QColor kPanelBorder(0xC0, 0xC0, 0xC0);
const QColor kPanelFill(0xDE, 0xDF, 0xA5);
const QColor kTitleBack(0x6B, 0x61, 0x63);

// A panel of the screen: light grey with the pale fill 2 pixels in.
class PanelFrame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), kPanelBorder);
    painter.fillRect(rect().adjusted(2, 2, -2, -2), kPanelFill);
  }
};

QLabel* PanelTitle(const QString& text, QWidget* parent) {
  auto* title = new QLabel(text, parent);
  // A label doesn't paint its palette's Window colour by itself; without this the white text would
  // stand on the pale background of the screen.
  title->setAutoFillBackground(true);
  QPalette palette = title->palette();
  palette.setColor(QPalette::Window, kTitleBack);
  palette.setColor(QPalette::WindowText, Qt::white);
  title->setPalette(palette);
  QFont font = title->font();
  font.setBold(true);
  font.setPointSizeF(14.0);
  title->setFont(font);
  title->setContentsMargins(6, 2, 6, 2);
  return title;
}

// The value fields handed to AddText at the end of RegisterControls. Each id here must also stand
// in that method's labels table, which creates the label behind it.
constexpr int kValueFields[] = {1048, 1049, 1141, 1142, 1144, 1534, 1535, 1536, 1537, 1611, 1612, 1613};

struct LinkInfo {
  int id;
  const char* text;
};
// The order here is both the order on the screen and the tab order. A new entry also needs a case
// in OnLink and a line in UpdateLinks, or its click does nothing and its enabled state is never
// set.
const LinkInfo kLinks[] = {{CAcctsView::kLinkWashSale, "View Wash Sale Results"},
                           {CAcctsView::kLinkSyncRange, "Change Sync Date Range or Choose Automatic"},
                           {CAcctsView::kLinkReconcile, "Reconcile Gain/Loss"},
                           {CAcctsView::kLinkAllGroups, "View All Groups"},
                           {CAcctsView::kLinkScheduleD, "View Schedule D"},
                           {CAcctsView::kLinkManualGroups, "Manually Group Transactions"},
                           {CAcctsView::kLinkAddTransaction, "Add a New Transaction"},
                           {CAcctsView::kLinkReportPrefs, "Change Report Preferences"}};

}  // namespace

CAcctsView::CAcctsView(QWidget* parent)
    : GScreenView(CMainFrame::kAccounts, parent),
      // The status summary stays in landscape after its job.
      m_Print(*this, [this] { return MakeStatusSummarySource(); }, kPortraitWarning,
              ScreenPrintFlow::AfterJob::kStayLandscape) {
  // paintEvent fills the background white itself.
  setAutoFillBackground(false);
}

CAcctsView::~CAcctsView() = default;

void CAcctsView::Register(CMainFrame& frame) {
  frame.RegisterScreen(CMainFrame::kAccounts, [](QWidget* parent) { return new CAcctsView(parent); });
}

QAbstractButton* CAcctsView::Button(int id) const { return FindViewControl(m_buttons, id); }

QLabel* CAcctsView::Field(int id) const { return FindViewControl(m_fields, id); }

// Creates the controls from top to bottom and enters them in m_buttons and m_fields under their
// ids. OnAccountChanged and UpdateLinks index m_buttons directly, so an id they use must be
// entered here.
void CAcctsView::RegisterControls() {
  auto* root = new QVBoxLayout(this);
  // The screen buttons sit in their row at the foot, so the page starts at
  // the top without the other screens' strip.
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(10);

  // The account choice and the chosen account's title, each on a panel.
  auto* top = new QHBoxLayout;
  auto* left = new PanelFrame(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(8, 6, 8, 6);
  auto* accountsLabel = new QLabel(tr("Account(s)"), left);
  QFont bold = accountsLabel->font();
  bold.setBold(true);
  accountsLabel->setFont(bold);
  m_box = new GChoiceComboBox(left);
  m_box->setMinimumContentsLength(18);
  // The box grows with its longest account name (the title's panel beside it
  // gives the room), so a chosen account reads whole.
  m_box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  accountsLabel->setBuddy(m_box);
  leftLayout->addWidget(accountsLabel);
  leftLayout->addWidget(m_box);
  auto* right = new PanelFrame(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(12, 6, 12, 6);
  m_title = new QLabel(right);
  QFont big = m_title->font();
  big.setBold(true);
  // Scales with the default font: a 10 point default gives an 18 point title.
  big.setPointSizeF(big.pointSizeF() * 1.8);
  m_title->setFont(big);
  rightLayout->addWidget(m_title);
  top->addWidget(left, 0);
  top->addWidget(right, 1);
  root->addLayout(top);
  SetDialogId(accountsLabel, kAccountsLabel);
  SetDialogId(m_box, kAccountBox);
  SetDialogId(m_title, kAccountTitle);

  // Account information and common tasks.
  auto* middle = new QHBoxLayout;
  auto* info = new QVBoxLayout;
  auto* infoTitle = PanelTitle(tr("Account Information"), this);
  SetDialogId(infoTitle, kInfoTitle);
  info->addWidget(infoTitle);
  auto* fields = new QFormLayout;
  // Rows with shown set to false are still created and registered, because OnInitialUpdate and
  // OnAccountChanged write to them by id. OnAccountChanged does so without a null check, so a row
  // can be hidden here but not simply dropped.
  const struct {
    int id;
    const char* label;
    bool shown;
  } labels[] = {{1048, "Broker:", true},
                {1049, "Last Sync Request:", true},
                {1141, "Sync Date Range:", true},
                {1144, "Transactions in this Account:", true},
                {1142, "Last Account Reconciliation:", false},
                {1534, "Total Cash at Risk:", false},
                {1535, "% of Account at Risk:", false},
                {1536, "Total Cash in Use:", false},
                {1537, "Total Margin in Use:", false},
                {1611, "Last Sync Cash Available:", false},
                {1612, "Last Sync Margin Balance:", false},
                {1613, "Last Sync Short Balance:", false}};
  for (const auto& l : labels) {
    auto* caption = new QLabel(tr(l.label), this);
    auto* value = new QLabel(this);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetDialogId(value, l.id);
    m_fields[l.id] = value;
    fields->addRow(caption, value);
    // Caption and value are hidden together; otherwise a caption would stand alone in the form.
    caption->setVisible(l.shown);
    value->setVisible(l.shown);
  }
  info->addLayout(fields);
  info->addStretch(1);
  middle->addLayout(info, 1);

  auto* tasks = new QVBoxLayout;
  auto* tasksTitle = PanelTitle(tr("Common Tasks"), this);
  SetDialogId(tasksTitle, kTasksTitle);
  tasks->addWidget(tasksTitle);
  for (const LinkInfo& link : kLinks) {
    auto* button = new GFontButton(100, this);
    button->setText(tr(link.text));
    button->setFocusPolicy(Qt::StrongFocus);
    SetDialogId(button, link.id);
    // Links, account buttons and screen buttons share this one map, so an id may occur in only one
    // of the three tables. A second use would replace the first button's pointer.
    m_buttons[link.id] = button;
    const int id = link.id;
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnLink(id); });
    tasks->addWidget(button, 0, Qt::AlignLeft);
  }
  tasks->addStretch(1);
  middle->addLayout(tasks, 1);
  root->addLayout(middle, 1);

  // The account buttons in one row, in the middle.
  auto* accountButtons = new QHBoxLayout;
  accountButtons->addStretch(1);
  const struct {
    int id;
    const char* text;
  } actions[] = {{kAdd, "&Add"}, {kModify, "&Modify"}, {kDelete, "&Delete"}, {kSync, "S&ync"}};
  for (const auto& a : actions) {
    auto* button = new QPushButton(tr(a.text), this);
    button->setMinimumWidth(DialogUnits(80, 14).width());
    SetDialogId(button, a.id);
    m_buttons[a.id] = button;
    accountButtons->addWidget(button);
    AddButton(a.id, button);
  }
  accountButtons->addStretch(1);
  root->addLayout(accountButtons);
  connect(m_buttons[kAdd], &QAbstractButton::clicked, this, [this] { OnAdd(); });
  connect(m_buttons[kModify], &QAbstractButton::clicked, this, [this] { OnModify(); });
  connect(m_buttons[kDelete], &QAbstractButton::clicked, this, [this] { OnDelete(); });
  // Syncing has no code of its own here: the click sends the frame's download command, the same
  // one whose state decides in OnAccountChanged and UpdateLinks whether the button is enabled.
  connect(m_buttons[kSync], &QAbstractButton::clicked, this, [this] {
    if (CMainFrame* frame = Frame()) frame->RouteCommand(CMainFrame::kCmdSyncDownload);
  });

  // The screen buttons.
  auto* screens = new QHBoxLayout;
  const struct {
    int id;
    const char* text;
  } screenButtons[] = {{1100, "Tax Reports"}, {1006, "Transactions"}, {1002, "Research"},
                       {1008, "Performance"}, {1007, "Groups"},       {1290, "Accounts"}};
  for (const auto& s : screenButtons) {
    auto* button = new QPushButton(tr(s.text), this);
    button->setFlat(true);
    m_buttons[s.id] = button;
    // This button stands for the screen being shown, so it stays pressed and switches nowhere. A
    // click on a checkable button toggles it off, and the handler turns it on again at once.
    if (s.id == 1290) {
      SetDialogId(button, 1290);
      button->setCheckable(true);
      button->setChecked(true);
      connect(button, &QAbstractButton::clicked, button, [button] { button->setChecked(true); });
    } else {
      ConnectScreenButton(button, s.id);
    }
    screens->addWidget(button);
  }
  screens->addStretch(1);
  root->addLayout(screens);

  for (int id : kValueFields) AddText(id, m_fields[id]);
  AddDataControl(kAccountBox, m_box);
  AllowTyping(m_box);
  m_box->SetSelChangeHandler([this](int) { OnAccountChanged(); });

  const std::pair<int, const char*> tips[] = {
      {1942, "Select an Account."},
      {1289, "Add an Account."},
      {1291, "Modify selected Account."},
      {1010, "Delete selected Account."},
      {1286, "Sync. account with Broker Data."},
      {1140, "Change Date Range for Sync."},
      {1148, "Reconcile Gain Loss."},
      {1126, "View/Change Transaction grouping for selected Account."},
      {1134, "Add Transaction(s) for selected Account."},
      {1143, "View Wash Sale Results for selected Account."},
      {1124, "View Schedule D for selected Account."},
      {1125, "View All Groups for selected Account."},
      {1451, "Customize Report Preferences for selected Account."}};
  for (const auto& [id, text] : kScreenButtonTips) m_ToolTips.SetToolTip(static_cast<unsigned int>(id), text);
  for (const auto& [id, text] : tips) m_ToolTips.SetToolTip(static_cast<unsigned int>(id), text);

  // The tab chain runs from the box through the links to Add, Modify, Delete and Sync. It is
  // seeded with the wash sale link, so the loop skips that one rather than chaining it to itself.
  setTabOrder(m_box, m_buttons[kLinkWashSale]);
  QWidget* previous = m_buttons[kLinkWashSale];
  for (const LinkInfo& link : kLinks) {
    if (m_buttons[link.id] == previous) continue;
    setTabOrder(previous, m_buttons[link.id]);
    previous = m_buttons[link.id];
  }
  for (int id : {kAdd, kModify, kDelete, kSync}) {
    setTabOrder(previous, m_buttons[id]);
    previous = m_buttons[id];
  }
}

HPage* CAcctsView::CreatePage() { return new HAccountsScreen(); }

// Gives the amount fields a starting text, since OnAccountChanged resets them only when no account
// is chosen. The links come last, as the state of Sync depends on the entry chosen just before.
void CAcctsView::OnInitialUpdate() {
  GScreenView::OnInitialUpdate();
  for (int id : {1534, 1536, 1537, 1611, 1612, 1613})
    if (ITextControl* text = GetTextControl(id)) text->SetText("$0.00");
  if (ITextControl* text = GetTextControl(1535)) text->SetText("0%");
  // The first entry; the program's choice is not touched while syncing.
  m_box->SetCurSel(0);
  OnAccountChanged();
  UpdateLinks();
}

// Only stores the text; the frame fetches it through OnUpdateCommand for kPaneTotal. A count of 12
// reads "12 Transactions Total".
void CAcctsView::SetStatusCount(int count) { m_statusText = std::to_string(count) + " Transactions Total"; }

// Works in two halves: first the box's choice is written to the program's criteria, unless
// m_syncing says that it came from there, then the buttons, title and page follow the choice. Code
// here that moves the box with SetCurSel calls this method itself afterwards.
void CAcctsView::OnAccountChanged() {
  const int chosen = m_box->GetCurSel();
  if (!m_syncing) {
    // A copy is changed and applied as a whole, so the criteria other than the account keep their
    // values.
    HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
    const std::string text = m_box->currentText().toStdString();
    if (!text.empty()) {
      HRow row;
      if (chosen >= 0 && m_box->GetRowAt(chosen, row) && !row.empty()) criteria.m_AccountId = row[0];
      criteria.m_AccountName = text;
      ApplyAppCriteria(criteria);
      SetAccountCurrencies(criteria.m_AccountId);
    } else {
      // An empty box text stands for no single account: id "-1" with the name "All".
      criteria.m_AccountId = "-1";
      criteria.m_AccountName = "All";
      ApplyAppCriteria(criteria);
    }
  }
  for (int id : {kModify, kDelete}) m_buttons[id]->setEnabled(chosen >= 0);
  // Sync needs both a chosen account and an enabled download command. Without a frame, the default
  // CommandState decides the second part.
  CommandState sync;
  if (CMainFrame* frame = Frame()) sync = frame->UpdateCommand(CMainFrame::kCmdSyncDownload);
  m_buttons[kSync]->setEnabled(chosen >= 0 && sync.enabled);
  // With nothing chosen the remembered account and the fields are cleared and the page gets no
  // message, so the code below can count on a valid index.
  if (chosen < 0) {
    m_chosenName.clear();
    m_chosenId = 0;
    for (int id : {1048, 1049, 1141, 1142}) GetTextControl(id)->SetText("");
    GetTextControl(1535)->SetText("0%");
    for (int id : {1534, 1536, 1537, 1611, 1612, 1613}) GetTextControl(id)->SetText("$0.00");
    SetStatusCount(0);
    m_title->setText(tr(kNoAccountTitle));
    return;
  }
  // Column 0 of a row is the account's id and column 1 its name: a row {"7", "Savings"} gives
  // m_chosenId 7 and the title "Savings". A missing column gives 0 or an empty title.
  HRow row;
  m_box->GetRowAt(chosen, row);
  m_chosenName = row.size() > 1 ? row[1] : std::string();
  m_chosenId = row.empty() ? 0 : std::atoi(row[0].c_str());
  m_title->setText(QString::fromStdString(m_chosenName));
  // The box is cast to HDataControl* before it becomes a number, because a base class can lie at
  // another address than the whole object. A receiver that turns the number back into an
  // HDataControl* needs exactly that address. Keep the inner cast, here and in OnDelete.
  SendPageMessage(PageMsgSelChange, reinterpret_cast<std::intptr_t>(static_cast<HDataControl*>(m_box)));
}

// Sets the box from the criteria. m_syncing stays set until OnAccountChanged has returned, so that
// an entry shown only as a fallback doesn't replace the program's choice.
void CAcctsView::SyncFromCriteria() {
  m_syncing = true;
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  const std::string name = criteria.m_AccountName;
  const int id = std::atoi(criteria.m_AccountId.c_str());
  // The pane counts the client's transactions whichever account is chosen,
  // also when the one named is gone (deleted a moment ago).
  SetStatusCount(HTransDAO().CountTransactions());
  // Only a named account with a positive id is looked up. For "All" with id "-1" found is -1, so
  // the box shows its first entry while the criteria stay at "All".
  const int found = !name.empty() && id > 0 ? m_box->findText(QString::fromStdString(name), Qt::MatchStartsWith) : -1;
  m_box->SetCurSel(found >= 0 ? found : 0);
  OnAccountChanged();
  m_syncing = false;
}

// The page is activated before the box is set from the criteria, and the links are judged last,
// when the account is settled. The count is also renewed on leaving the screen.
void CAcctsView::OnActivateView(bool active) {
  SetStatusCount(HTransDAO().CountTransactions());
  if (active) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SendPageMessage(PageMsgActivatePage, 0);
    SyncFromCriteria();
    QApplication::restoreOverrideCursor();
    UpdateLinks();
  } else {
    SendPageMessage(PageMsgDeactivatePage, 0);
  }
}

void CAcctsView::RefreshScreen() { UpdateLinks(); }

void CAcctsView::UpdateLinks() {
  CMainFrame* frame = Frame();
  // Both helpers answer false without a frame, so the controls that depend on them are then
  // disabled rather than left as they were.
  auto handled = [frame](int command) { return frame && frame->UpdateCommand(command).enabled; };
  auto screen = [frame](int view) { return frame && frame->HasScreen(view); };
  m_buttons[kLinkWashSale]->setEnabled(screen(CMainFrame::kReports));
  m_buttons[kLinkScheduleD]->setEnabled(screen(CMainFrame::kReports));
  m_buttons[kLinkAllGroups]->setEnabled(screen(CMainFrame::kReports));
  m_buttons[kLinkManualGroups]->setEnabled(screen(CMainFrame::kGroups));
  // Adding a trade: what the Transactions screen says of Edit > Transaction(s)
  // - Add/Modify, whether or not it is the shown screen.
  auto transactions = [frame](int command) {
    auto* target = frame ? dynamic_cast<ICommandTarget*>(frame->GetView(CMainFrame::kTransactions)) : nullptr;
    CommandState state;
    // The view must exist, take the command and report it enabled; if one of these fails, the link
    // is disabled.
    return target && target->OnUpdateCommand(command, state) && state.enabled;
  };
  m_buttons[kLinkAddTransaction]->setEnabled(transactions(kCmdTransactionsAdd));
  m_buttons[kLinkReconcile]->setEnabled(handled(kCmdReconcileGainLoss));
  m_buttons[kLinkSyncRange]->setEnabled(handled(kCmdSyncDateRange));
  m_buttons[kLinkReportPrefs]->setEnabled(handled(kCmdReportPreferences));
  // 1290 is left out because it is this screen's own button, which has no other screen to look
  // for.
  for (int id : {1100, 1006, 1002, 1008, 1007}) m_buttons[id]->setEnabled(screen(ScreenOfButton(id)));
  // A link that leads nowhere yet is drawn faded.
  for (const LinkInfo& link : kLinks) {
    QAbstractButton* button = m_buttons[link.id];
    // Passing nullptr also deletes the old effect, which the button owns. The check in the other
    // branch keeps an effect that is already there, so repeated refreshes don't build a new one
    // each time.
    if (button->isEnabled()) {
      button->setGraphicsEffect(nullptr);
    } else if (!button->graphicsEffect()) {
      auto* faded = new QGraphicsOpacityEffect(button);
      faded->setOpacity(0.45);
      button->setGraphicsEffect(faded);
    }
  }
  // The same rule as in OnAccountChanged, applied again because the download command's state can
  // change while the account stays the same.
  const bool chosen = m_box && m_box->GetCurSel() >= 0;
  m_buttons[kSync]->setEnabled(chosen && handled(CMainFrame::kCmdSyncDownload));
}

void CAcctsView::OnLink(int id) {
  CMainFrame* frame = Frame();
  if (!frame) return;
  // The screen is switched first, so that the command is sent with its screen already showing. A
  // command of 0 only switches.
  auto switchAndSend = [frame](int view, int command) {
    frame->SwitchView(view);
    if (command) frame->RouteCommand(command);
  };
  switch (id) {
    case kLinkAddTransaction:
      switchAndSend(CMainFrame::kTransactions, kCmdTransactionsAdd);
      break;
    case kLinkReconcile:
      frame->RouteCommand(kCmdReconcileGainLoss);
      break;
    case kLinkScheduleD:
      switchAndSend(CMainFrame::kReports, kCmdShowScheduleD);
      break;
    case kLinkAllGroups:
      switchAndSend(CMainFrame::kReports, kCmdShowGroupDetails);
      break;
    case kLinkWashSale:
      // An id of -1 does nothing. A positive id is checked first, and a mark-to-market account
      // gets the message instead of the report. With no account chosen the id is 0, which skips
      // the check and opens the report.
      if (m_chosenId == -1) break;
      if (m_chosenId > 0 && AccountsTable().IsMarkToMarket(m_chosenId)) {
        ShowMessage(kWashSaleNotForM2M, platform::kMbOk | platform::kMbIconWarning);
        break;
      }
      switchAndSend(CMainFrame::kReports, kCmdShowWashSales);
      break;
    case kLinkManualGroups:
      switchAndSend(CMainFrame::kGroups, kCmdManualGrouping);
      break;
    case kLinkSyncRange:
      // When the frame reports the command as handled, the box and fields are set again from the
      // criteria.
      if (frame->RouteCommand(kCmdSyncDateRange)) SyncFromCriteria();
      break;
    case kLinkReportPrefs:
      frame->RouteCommand(kCmdReportPreferences);
      break;
    default:
      break;
  }
}

// Moves the box to the first entry that begins with the name and leaves it alone when there is
// none. It doesn't pass the choice on; callers follow it with OnAccountChanged.
void CAcctsView::SelectName(const std::string& name) {
  const int found = m_box->findText(QString::fromStdString(name), Qt::MatchStartsWith);
  if (found >= 0) m_box->SetCurSel(found);
}

// Leaving the dialog without OK changes nothing. Otherwise the new account also becomes the
// program's choice, through OnAccountChanged.
void CAcctsView::OnAdd() {
  HAccountDialog dialog;
  if (!dialog.Init() || dialog.DoModal() != kAnswerOk) return;
  // The box takes the new account before it is chosen.
  if (auto* page = dynamic_cast<HAccountsScreen*>(GetPage())) page->refresh();
  SelectName(dialog.GetAccountName());
  OnAccountChanged();
}

// The id and the old name are read before the dialog opens, because the rename steps need the old
// name next to the new one. After OK the order is rename, page refresh, choice, and last the
// follow-up for the stored change.
void CAcctsView::OnModify() {
  const int chosen = m_box->GetCurSel();
  HRow row;
  if (chosen < 0 || !m_box->GetRowAt(chosen, row) || row.empty()) return;
  const std::string acctId = row[0];
  const std::string oldName = m_box->currentText().toStdString();
  HAccountDialog dialog;
  dialog.SetModifyMode(true);
  dialog.SetAccountId(acctId);
  if (!dialog.Init() || dialog.DoModal() != kAnswerOk) return;
  // The symbols' notice and the change in the groups are needed only for a new name. Other changes
  // go straight to the refresh below.
  if (dialog.WasRenamed()) {
    std::string name;
    bool markToMarket = false;
    dialog.GetResult(name, markToMarket);
    HAccountsScreen::NotifyAccountSymbols(acctId);
    RenameAccountInGroups(oldName, name, markToMarket);
  }
  if (auto* page = dynamic_cast<HAccountsScreen*>(GetPage())) page->refresh();
  SelectName(dialog.GetAccountName());
  // The program's choice takes the account's new name.
  OnAccountChanged();
  FollowStoredRefresh("");
}

void CAcctsView::OnDelete() {
  const std::string text = m_box->currentText().toStdString();
  if (m_box->GetCurSel() < 0) return;
  // An account that cannot go is refused before the user is asked.
  if (auto* page = dynamic_cast<HAccountsScreen*>(GetPage()); page && page->RefuseDelete()) return;
  // No is the default button, so a hasty Enter keeps the account.
  if (ShowMessage("Are you sure you want to remove account " + text + "?",
                  platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) != platform::kIdYes)
    return;
  // Any result but 0 means that the page did not delete; the box and the criteria then stay as
  // they are. After a deletion the first entry is chosen, and OnAccountChanged moves the criteria
  // off the deleted account.
  if (SendPageMessage(PageMsgDelete, reinterpret_cast<std::intptr_t>(static_cast<HDataControl*>(m_box))) != 0) return;
  if (auto* page = dynamic_cast<HAccountsScreen*>(GetPage())) page->refresh();
  m_box->SetCurSel(0);
  OnAccountChanged();
}

// Takes the add command itself and leaves the rest to the print flow, whose result tells the
// caller whether the command was handled.
bool CAcctsView::OnCommand(int id) {
  if (id == CMainFrame::kCmdAddAccount) {
    OnAdd();
    return true;
  }
  return m_Print.OnCommand(id);
}

// Answers for the same commands as OnCommand, and also supplies the text of the total pane. Adding
// an account needs a client in the session.
bool CAcctsView::OnUpdateCommand(int id, CommandState& state) {
  switch (id) {
    case CMainFrame::kCmdAddAccount:
      state.enabled = HSession::Instance()->HasClient();
      return true;
    case CMainFrame::kPaneTotal:
      state.enabled = true;
      state.text = m_statusText;
      return true;
    default:
      return ScreenPrintFlow::OnUpdateCommand(id, state);
  }
}

// --- printing the Gain/Loss Status Summary

bool CAcctsView::EditStatusSummaryLabels(HReportHeader& header) {
  HSelectionManager* selection = HSelectionManager::Instance();
  const HSelectionRecord current = selection ? selection->GetCurrentSelection() : HSelectionRecord();
  // Ids from -3 to -1 name no single account, so -2 gives "Several" for both account and broker,
  // while 7 is looked up in the table. If that lookup fails, both labels keep what the header
  // already held.
  if (current.m_AcctId >= -3 && current.m_AcctId <= -1) {
    header.account = header.broker = "Several";
  } else {
    AccountRow row;
    if (AccountsTable().GetAccountWithBroker(std::to_string(current.m_AcctId), row)) {
      header.account = row.Get(AcctColName);
      header.broker = row.Get(AcctColBrokName);
    }
  }
  if (const HClientRecord* client = HSession::Instance()->GetCurrentClient()) {
    header.name = client->Get(HClientRecord::kClientName);
    header.taxId = client->Get(HClientRecord::kClientSsn);
  }
  header.period = "Range: " + current.m_From.Format(std::string("%B %d, %Y")) + " - " +
                  current.m_To.Format(std::string("%B %d, %Y"));
  HPrintLabelsDialog labels(header, 0);
  if (labels.DoModal() != kAnswerOk) return false;
  labels.GetLabels(header, 1);
  return true;
}

// Runs from the callback given to m_Print in the constructor. The labels are confirmed before the
// model is handed over; a null result means that the user backed out.
std::shared_ptr<platform::PageCountModel> CAcctsView::MakeStatusSummarySource() {
  auto source = std::make_shared<HStatusSummaryViewModel>();
  if (!EditStatusSummaryLabels(source->header)) return nullptr;
  return source;
}

// The white must go down before the base class paints, or it would cover what that draws.
void CAcctsView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  GScreenView::paintEvent(event);
}
