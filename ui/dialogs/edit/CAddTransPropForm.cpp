#include "ui/dialogs/edit/CAddTransPropForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHBoxLayout>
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
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/edit/CPropAddTransBasicForm.h"

using Page = CPropAddTransBasicPage;

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The detail entries of the second page, in their groups.
const std::pair<const char*, std::vector<const char*>> kDetailGroups[] = {
    {"Transaction Details",
     {"QM Transaction ID", "Broker's Transaction ID", "Basis Date", "Exercise/Assign Adj.", "Journaled Out"}},
    {"Account Details", {"Tax Type"}},
    {"Security Details", {"Security Type", "CUSIP", "Current Price"}},
    {"Risk Details", {"Purchase Price", "Current Position Size"}},
};
}  // namespace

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
  m_Details = new QTreeWidget(risk);
  m_Details->setColumnCount(2);
  m_Details->setHeaderLabels({tr("Property"), tr("Value")});
  m_Details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  for (const auto& [group, names] : kDetailGroups) {
    auto* item = new QTreeWidgetItem(m_Details, {tr(group)});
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
  connect(m_Recalculate, &QPushButton::clicked, this, [this] {
    m.OnRecalculateButton();
    m_Basic->Refresh();
    m_Basic->ApplyFocusRequest();
    Refresh();
  });
  connect(m_Close, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_RiskMonitor, &QCheckBox::clicked, this, [this](bool on) {
    m.SetRiskMonitorCheck(on);
    m.BasicPage().OnRiskMonitor();
    m_Basic->Refresh();
    Refresh();
  });
  // The entry page's form handles each input first; the sheet's buttons and
  // details are shown again after it.
  for (auto* edit : m_Basic->findChildren<QLineEdit*>())
    connect(edit, &QLineEdit::textChanged, this, [this] { Refresh(); });
  for (auto* edit : m_Basic->findChildren<QLineEdit*>())
    connect(edit, &QLineEdit::editingFinished, this, [this] { Refresh(); });
  for (auto* combo : m_Basic->findChildren<QComboBox*>())
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  for (auto* button : m_Basic->findChildren<QAbstractButton*>())
    connect(button, &QAbstractButton::clicked, this, [this] { Refresh(); });
  for (auto* picker : m_Basic->findChildren<QDateTimeEdit*>())
    connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this] { Refresh(); });
}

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
  m_Ok->setToolTip(tr("Click to Add/Modify the Transaction."));
  m_Close->setToolTip(tr("Click to Close the Dialog."));
  m_Recalculate->setToolTip(tr("Click to Recalculate the selected value to balance the Equation."));
}

void CAddTransPropForm::Refresh() {
  if (m_Refreshing) return;
  m_Refreshing = true;
  m_Ok->setText(Q(m.OkCaption()));
  m_Ok->setEnabled(m.IsOkEnabled());
  m_Recalculate->setEnabled(m.IsRecalculateEnabled());
  m_RiskMonitor->setChecked(m.IsRiskMonitorChecked());
  m_RiskMonitor->setEnabled(m.IsRiskMonitorEnabled());
  for (int group = 0; group < m_Details->topLevelItemCount(); ++group) {
    QTreeWidgetItem* item = m_Details->topLevelItem(group);
    for (int i = 0; i < item->childCount(); ++i)
      item->child(i)->setText(1, Q(m.Detail(item->child(i)->text(0).toStdString())));
  }
  m_Refreshing = false;
}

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
  if (const int id = m.TakeFocusRequest()) {
    if (QWidget* field = FindDialogControl(m_Basic, id)) {
      field->setFocus();
      if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    }
  }
}

bool CAddTransPropForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Basic && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  return GDialog::eventFilter(watched, event);
}

void CAddTransPropForm::reject() {
  if (!m.HasEnded()) m.OnClose();
  QDialog::reject();
}

namespace qmui {
void RegisterAddTransPropForm() {
  RegisterPageForm(typeid(CAddTransPropDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CAddTransPropForm(static_cast<CAddTransPropDlg&>(model), parent));
  });
}
}  // namespace qmui
