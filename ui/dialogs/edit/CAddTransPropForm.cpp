/*
 * Shows a transaction sheet with two tabs and passes what the user does to CAddTransPropDlg, which
 * keeps the data and the rules. The constructor builds both tabs and the buttons and connects
 * their signals, and OnInitDialog then lets the model fill the sheet before the first Refresh.
 * From there the path is the same for typing, ticks and buttons: a handler calls the model or one
 * of its two pages, and Refresh copies the model's state back to the widgets. The entry tab is a
 * form of its own with its own Refresh, which runs before the sheet's where both are needed.
 */
#include "ui/dialogs/edit/CAddTransPropForm.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/MessageBox.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/NumberFieldGuard.h"
#include "ui/controls/ReadOnlyLook.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/edit/CAddSecurityForm.h"
#include "ui/dialogs/edit/CPropAddTransBasicForm.h"

using Page = CPropAddTransBasicPage;
using Adv = CPropAddTransAdvPage;

namespace {
// Converts UTF-8 model text for Qt.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The sheet's Add, Modify or OK button takes its first letter with Alt
// (no other control of the sheet uses A, M or O).
QString WithLetter(const std::string& caption) { return caption.empty() ? QString() : "&" + Q(caption); }

// The detail entries of the second page, in their groups.
const std::pair<const char*, std::vector<const char*>> kDetailGroups[] = {
    {"Adjustments", {"Basis Date", "Exercise/Assign Adj.", "Journaled Out"}},
    {"ID", {"QM Transaction ID", "Broker's Transaction ID", "Transaction Class"}},
    {"Symbol", {"Security Type", "CUSIP", "Tax Type"}},
    {"Risk Details",
     {"Initial Cash at Risk (IR)", "Current Cash at Risk", "% of Risk Profile (Risk/RP)", "Goal/Risk",
      "Current Position Size", "Max. Position within Risk", "Purchase Price", "Current Price", "Cash in Use",
      "Margin in Use"}},
};
}  // namespace

// The order of the steps matters. The entry page comes first, so its own connections are made
// before the sheet's and run before them. The tab handler is connected after both tabs are added,
// so adding them does not call Refresh while the buttons do not exist yet. Nothing is read from
// the model here but the caption and its pages; the rest waits for OnInitDialog.
CAddTransPropForm::CAddTransPropForm(CAddTransPropDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(m.Caption()));
  auto* top = new QVBoxLayout(this);
  m_Tabs = new QTabWidget(this);
  m_Basic = new CPropAddTransBasicForm(m.BasicPage(), m_Tabs);
  m_Tabs->addTab(m_Basic, tr("&Basic Info."));

  auto* risk = new QWidget(m_Tabs);
  auto* riskLayout = new QVBoxLayout(risk);
  m_RiskMonitor = new QCheckBox(tr("Enable &Risk Monitor"), risk);
  SetDialogId(m_RiskMonitor, Page::kRiskMonitorCheck);
  riskLayout->addWidget(m_RiskMonitor);
  riskLayout->addWidget(BuildRiskControls(risk));
  m_Details = new QTreeWidget(risk);
  m_Details->setColumnCount(2);
  m_Details->setHeaderLabels({tr("Transaction Detail"), tr("Value")});
  m_Details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  for (const auto& [group, names] : kDetailGroups) {
    auto* item = new QTreeWidgetItem(m_Details, {tr(group)});
    // The name goes in untranslated, unlike the group title, because Refresh reads column 0 back
    // and uses it as the key for the model's Detail. Translating or rewording it here would break
    // that lookup.
    for (const char* name : names) new QTreeWidgetItem(item, {Q(name), QString()});
    item->setExpanded(true);
  }
  riskLayout->addWidget(m_Details);
  m_Tabs->addTab(risk, tr("&Diary && Risk Manager"));
  HostDialogPages(m_Tabs);
  top->addWidget(m_Tabs);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_Ok = new QPushButton(this);
  m_Ok->setDefault(true);
  SetDialogId(m_Ok, CAddTransPropDlg::kOkButton);
  m_Recalculate = new QPushButton(tr("Re&calculate"), this);
  SetDialogId(m_Recalculate, CAddTransPropDlg::kRecalculateButton);
  m_Close = new QPushButton(tr("Close"), this);
  SetDialogId(m_Close, CAddTransPropDlg::kCancelButton);
  buttons->addWidget(m_Ok);
  buttons->addWidget(m_Recalculate);
  buttons->addWidget(m_Close);
  buttons->addStretch();
  top->addLayout(buttons);
  m_Basic->SetCancelButton(m_Close);

  // Escape on the embedded page closes the sheet, not the page alone.
  m_Basic->installEventFilter(this);
  connect(m_Ok, &QPushButton::clicked, this, [this] { OkClicked(); });
  // The recalculation can change values on both tabs, so the entry page is shown again and takes
  // its focus request before the sheet follows.
  connect(m_Recalculate, &QPushButton::clicked, this, [this] {
    m.OnRecalculateButton();
    m_Basic->Refresh();
    m_Basic->ApplyFocusRequest();
    Refresh();
  });
  connect(m_Close, &QPushButton::clicked, this, [this] { reject(); });
  // The clicked signal comes from the user only, not from setChecked, so Refresh can set the box
  // without sending the value back to the model. The tick is stored before the two page handlers
  // run, so they find the new state.
  connect(m_RiskMonitor, &QCheckBox::clicked, this, [this](bool on) {
    m.SetRiskMonitorCheck(on);
    m.BasicPage().OnRiskMonitor();
    m.OnRiskPageShown();
    m_Basic->Refresh();
    Refresh();
  });
  // Index 1 is the risk tab. The model is told before the refresh, so that what it prepares for
  // the page is what gets shown.
  connect(m_Tabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (index != 1) return;
    m.OnRiskPageShown();
    Refresh();
  });
  // The entry page's form handles each input first; the sheet's buttons and
  // details are shown again after it.
  for (auto* edit : m_Basic->findChildren<QLineEdit*>())
    connect(edit, &QLineEdit::textChanged, this, [this] { Refresh(); });
  // These loops reach the widgets that exist now, at any depth, including the line edits inside
  // combos and date pickers. An entry created on the page later would need its own connection, or
  // the sheet's buttons and details would lag behind it.
  for (auto* edit : m_Basic->findChildren<QLineEdit*>())
    connect(edit, &QLineEdit::editingFinished, this, [this] { Refresh(); });
  for (auto* combo : m_Basic->findChildren<QComboBox*>())
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  for (auto* button : m_Basic->findChildren<QAbstractButton*>())
    connect(button, &QAbstractButton::clicked, this, [this] { Refresh(); });
  for (auto* picker : m_Basic->findChildren<QDateTimeEdit*>())
    connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this] { Refresh(); });
}

// Passing this as the receiver also removes the lambda connections, since each was made with the
// form as its context object. The widgets themselves are deleted later, by the base class.
CAddTransPropForm::~CAddTransPropForm() {
  // The window closing under a field that has the focus makes the field
  // lose it while the base class hides the window: by then this form's own
  // part is gone, so nothing of it may answer the field's signals.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

// Makes one risk entry and ties it to the risk page by its id. Typing is stored at once, while the
// page's work on a finished value waits until the edit ends. The diary is plain text with a length
// limit: it gets neither the number guard nor the OnKillFocus call. The entry is also put in
// m_RiskEdits, through which Refresh fills and enables it.
QLineEdit* CAddTransPropForm::RiskEdit(int id, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  SetDialogId(edit, id);
  if (id != Adv::kDiaryEdit) {
    edit->setAlignment(Qt::AlignRight);
    edit->installEventFilter(this);
    // Every key reaches the field; what it does not take is refused with the
    // risk page's message and the field's range when the user leaves it.
    NumberFieldGuard::Rule rule{true, false, 0};
    // Empty text gives an empty refusal without asking the page, so a field can be left blank.
    rule.check = [this, id](const std::string& text) {
      return text.empty() ? std::string() : m.RiskPage().FieldRefusal(id, text);
    };
    NumberFieldGuard::Watch(edit, rule);
  } else {
    edit->setMaxLength(static_cast<int>(Adv::kDiaryLimit));
  }
  // textEdited is not emitted by setText, so values written by Refresh do not come back to the
  // model as if typed.
  connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
    m.RiskPage().SetText(id, text.toStdString());
  });
  // OnKillFocus runs first, so Refresh shows whatever the page worked out from the new value.
  // Enter also ends an edit but leaves the focus in the field, and Refresh then leaves that
  // field's own text alone.
  connect(edit, &QLineEdit::editingFinished, this, [this, id] {
    if (id != Adv::kDiaryEdit) m.RiskPage().OnKillFocus(id);
    Refresh();
  });
  m_RiskEdits.push_back(edit);
  return edit;
}

// Builds the two triples of radio and entry, the margin box, the initial stop, the diary and the
// two link buttons. Both triples come from one table, whose base of 0 or 10 tells them apart
// later.
QWidget* CAddTransPropForm::BuildRiskControls(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  const struct {
    const char* group;
    const char* labels[3];
    int radios[3];
    int edits[3];
    int base;
  } groups[] = {{"Risk/Stop-Loss:",
                 {"Stop &Loss:", "Points:", "% Change:"},
                 {Adv::kStopLossRadio, Adv::kRiskPointsRadio, Adv::kRiskChangeRadio},
                 {Adv::kStopLossEdit, Adv::kRiskPointsEdit, Adv::kRiskChangeEdit},
                 0},
                {"Reward/Goal:",
                 {"Price &Goal:", "Points:", "% Change:"},
                 {Adv::kPriceGoalRadio, Adv::kGoalPointsRadio, Adv::kGoalChangeRadio},
                 {Adv::kPriceGoalEdit, Adv::kGoalPointsEdit, Adv::kGoalChangeEdit},
                 10}};
  int column = 0;
  for (const auto& group : groups) {
    // Radio buttons exclude each other among the children of one parent. Each triple therefore
    // needs its own frame, or choosing a goal form would clear the stop form.
    auto* frame = new QGroupBox(tr(group.group), box);
    auto* layout = new QGridLayout(frame);
    for (int i = 0; i < 3; ++i) {
      auto* radio = new QRadioButton(tr(group.labels[i]), frame);
      SetDialogId(radio, group.radios[i]);
      layout->addWidget(radio, i, 0);
      layout->addWidget(RiskEdit(group.edits[i], frame), i, 1);
      // One number holds both the triple and the row. The third goal row gives 10 + 2 = 12, and
      // the click handler turns it back into form 2 for SetGoalForm. The row is cast to Adv::Form,
      // so the order of rows in the table must match the values of that enum.
      const int form = group.base + i;
      m_FormRadios.emplace_back(radio, form);
      connect(radio, &QRadioButton::clicked, this, [this, form] {
        if (form < 10) m.RiskPage().SetStopForm(static_cast<Adv::Form>(form));
        else m.RiskPage().SetGoalForm(static_cast<Adv::Form>(form - 10));
        Refresh();
      });
    }
    grid->addWidget(frame, 0, column++);
  }
  auto* margin = new QGroupBox(tr("Margin:"), box);
  auto* marginLayout = new QGridLayout(margin);
  m_NoMargin = new QRadioButton(tr("100% Cash, &No Margin."), margin);
  SetDialogId(m_NoMargin, Adv::kNoMarginRadio);
  m_Margin = new QRadioButton(margin);
  SetDialogId(m_Margin, Adv::kMarginRadio);
  marginLayout->addWidget(m_NoMargin, 0, 0, 1, 3);
  marginLayout->addWidget(m_Margin, 1, 0);
  marginLayout->addWidget(RiskEdit(Adv::kMarginEdit, margin), 1, 1);
  marginLayout->addWidget(new QLabel(tr("of the Total Amount, in cash."), margin), 1, 2);
  connect(m_NoMargin, &QRadioButton::clicked, this, [this] {
    m.RiskPage().SetMargin(false);
    Refresh();
  });
  connect(m_Margin, &QRadioButton::clicked, this, [this] {
    m.RiskPage().SetMargin(true);
    Refresh();
  });
  grid->addWidget(margin, 1, 0);
  auto* initial = new QWidget(box);
  auto* initialLayout = new QHBoxLayout(initial);
  initialLayout->addWidget(new QLabel(tr("Initial Stop-Loss:"), initial));
  initialLayout->addWidget(RiskEdit(Adv::kInitialStopEdit, initial));
  grid->addWidget(initial, 1, 1);
  grid->addWidget(new QLabel(tr("Trade Diary Notes:"), box), 2, 0);
  grid->addWidget(RiskEdit(Adv::kDiaryEdit, box), 3, 0, 1, 2);
  auto* links = new QHBoxLayout;
  m_UpdatePrice = new QPushButton(tr("To &Update Price: Click Here"), box);
  SetDialogId(m_UpdatePrice, kUpdatePriceButton);
  m_RiskProfile = new QPushButton(tr("To View Risk &Profile (RP): Click Here"), box);
  SetDialogId(m_RiskProfile, kRiskProfileButton);
  links->addWidget(m_UpdatePrice);
  links->addWidget(m_RiskProfile);
  links->addStretch();
  grid->addLayout(links, 4, 0, 1, 2);
  // The model returns whether there is something new to show; on false the sheet stays as it is.
  // The risk profile button below works the same way.
  connect(m_UpdatePrice, &QPushButton::clicked, this, [this] {
    if (m.OnUpdatePrice()) Refresh();
  });
  connect(m_RiskProfile, &QPushButton::clicked, this, [this] {
    if (m.OnViewRiskProfile()) Refresh();
  });
  return box;
}

// When InitSheet fails, the rest is skipped and the close is queued, because calling done before
// the dialog's loop runs would not end that loop. On success the caption is read again, as the
// model may have changed it while filling the sheet. Opening on the risk tab goes through the
// currentChanged handler, so OnRiskPageShown runs there too.
bool CAddTransPropForm::OnInitDialog() {
  GDialog::OnInitDialog();
  // The page sets itself up first (its tab is shown with the sheet), then
  // the sheet fills and rules it.
  m_Basic->setVisible(true);
  if (!m.InitSheet()) {
    // Closed once the dialog's own loop runs (no account to add to).
    QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
    return true;
  }
  setWindowTitle(Q(m.Caption()));
  m_Basic->Refresh();
  if (m.OpensOnRiskPage()) m_Tabs->setCurrentIndex(1);
  Refresh();
  if (QWidget* symbol = FindDialogControl(m_Basic, Page::kSymbolCombo)) symbol->setFocus();
  return true;
}

void CAddTransPropForm::InitToolTips() {
  m_UpdatePrice->setToolTip(tr("Update price of Symbol from Internet."));
  m_RiskProfile->setToolTip(tr("Click to View/Edit risk profile."));
  m_Ok->setToolTip(tr("Click to Add/Modify the Transaction."));
  m_Close->setToolTip(tr("Click to Close the Dialog."));
  m_Recalculate->setToolTip(tr("Click to Recalculate the selected value to balance the Equation."));
}

// Copies the model's state to the sheet's own widgets, not to the entry page. The flag stops
// nested calls: disabling a field that has the focus can end its edit, and that signal leads back
// here.
void CAddTransPropForm::Refresh() {
  if (m_Refreshing) return;
  m_Refreshing = true;
  m_Ok->setText(WithLetter(m.OkCaption()));
  m_Ok->setEnabled(m.IsOkEnabled());
  m_Recalculate->setEnabled(m.IsRecalculateEnabled());
  m_RiskMonitor->setChecked(m.IsRiskMonitorChecked());
  m_RiskMonitor->setEnabled(m.IsRiskMonitorEnabled());
  m_UpdatePrice->setEnabled(m.IsUpdatePriceEnabled());
  // The risk fields: editable while the trade is monitored or watched, the
  // chosen form of each triple writable.
  Adv& risk = m.RiskPage();
  // Every list choice but the plain transaction list turns the risk fields on.
  const bool riskOn = m.BasicPage().GetListChoice() != Page::kTransactionList;
  for (QLineEdit* edit : m_RiskEdits) {
    const int id = DialogId(edit);
    // A field with the focus keeps its text, so a refresh caused by another signal does not
    // overwrite half-typed input or move the cursor.
    if (!edit->hasFocus()) edit->setText(Q(risk.Text(id)));
    edit->setEnabled(riskOn);
  }
  m_NoMargin->setEnabled(riskOn);
  m_Margin->setEnabled(riskOn);
  for (auto& [radio, form] : m_FormRadios) {
    radio->setEnabled(riskOn);
    // Codes below 10 are compared with the stop form and the others with the goal form less 10, so
    // a radio with code 11 is checked when GoalForm() is 1.
    radio->setChecked(form < 10 ? risk.StopForm() == form : risk.GoalForm() == form - 10);
  }
  const std::pair<Adv::Form, int> stopEdits[] = {
      {Adv::kPrice, Adv::kStopLossEdit}, {Adv::kPoints, Adv::kRiskPointsEdit}, {Adv::kChange, Adv::kRiskChangeEdit}};
  const std::pair<Adv::Form, int> goalEdits[] = {
      {Adv::kPrice, Adv::kPriceGoalEdit}, {Adv::kPoints, Adv::kGoalPointsEdit}, {Adv::kChange, Adv::kGoalChangeEdit}};
  for (const auto& [form, id] : stopEdits)
    if (auto* edit = qobject_cast<QLineEdit*>(FindDialogControl(this, id)))
      SetReadOnlyLook(edit, risk.StopForm() != form);
  for (const auto& [form, id] : goalEdits)
    if (auto* edit = qobject_cast<QLineEdit*>(FindDialogControl(this, id)))
      SetReadOnlyLook(edit, risk.GoalForm() != form);
  m_NoMargin->setChecked(!risk.IsMargin());
  m_Margin->setChecked(risk.IsMargin());
  if (auto* edit = qobject_cast<QLineEdit*>(FindDialogControl(this, Adv::kMarginEdit)))
    SetReadOnlyLook(edit, !risk.IsMargin());
  // Column 0 holds the key and column 1 takes the value, so adding a name to kDetailGroups is
  // enough to have it asked for here.
  for (int group = 0; group < m_Details->topLevelItemCount(); ++group) {
    QTreeWidgetItem* item = m_Details->topLevelItem(group);
    for (int i = 0; i < item->childCount(); ++i)
      item->child(i)->setText(1, Q(m.Detail(item->child(i)->text(0).toStdString())));
  }
  m_Refreshing = false;
}

// The model decides whether the sheet closes. If it has ended, its result becomes the dialog's
// result; if not, the sheet stays open, both forms are shown again and the focus goes to the field
// the model asks for.
void CAddTransPropForm::OkClicked() {
  // Focus leaves the field being typed, so its handler has run.
  m_Ok->setFocus();
  m.OnOK();
  if (m.HasEnded()) {
    done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  m_Basic->Refresh();
  m_Basic->ApplyFocusRequest();
  Refresh();
  // Zero means that no field was asked for. A field outside the entry page sits on the risk tab,
  // which has to be in front before the field can take the keyboard. Its text is selected so that
  // typing replaces it.
  if (const int id = m.TakeFocusRequest()) {
    if (QWidget* field = FindDialogControl(this, id)) {
      if (!m_Basic->isAncestorOf(field)) m_Tabs->setCurrentIndex(1);
      field->setFocus();
      if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    }
  }
}

// A key that a field does not use travels up to its parents, so Escape pressed in an entry arrives
// at m_Basic. Returning true keeps it from the page's own dialog handling, which would hide the
// page and leave an empty tab.
bool CAddTransPropForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Basic && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  return GDialog::eventFilter(watched, event);
}

// OnClose is called only while the model is still open, so a model that has already ended is not
// closed twice. OkClicked leaves through done and does not pass here.
void CAddTransPropForm::reject() {
  if (!m.HasEnded()) m.OnClose();
  QDialog::reject();
}

namespace qmui {
// The cast is unchecked and relies on the host using this factory just for models of the
// registered type.
void RegisterAddTransPropForm() {
  RegisterPageForm(typeid(CAddTransPropDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CAddTransPropForm(static_cast<CAddTransPropDlg&>(model), parent));
  });
}
}  // namespace qmui
