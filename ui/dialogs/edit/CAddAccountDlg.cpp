/*
 * Builds the account entry form and keeps it in step with a HAccountDialog model, which holds the
 * values and decides which fields are enabled. The constructor creates the fields, fills them
 * through Refresh and only then connects their signals. Each user edit goes to the model, and
 * where other fields may depend on it, Refresh writes the model's state back. While that runs
 * m_refreshing is set, so signals raised by the form's own writes are not taken for user input. OK
 * closes the form only when the model agrees to end.
 */
#include "ui/dialogs/edit/CAddAccountDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "screens/accounts/HAccountDialog.h"
#include "ui/controls/DialogIds.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Puts two radio buttons in a container of their own with a separate button group. Both pairs of
// the form sit in the same group box, so without this choosing a Taxable answer would clear the
// Mark-to-Market one. Focus given to the container goes on to the Yes button.
QWidget* RadioPair(QRadioButton* yes, QRadioButton* no, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(yes);
  row->addWidget(no);
  row->addStretch(1);
  box->setFocusProxy(yes);
  auto* group = new QButtonGroup(box);
  group->addButton(yes);
  group->addButton(no);
  return box;
}

}  // namespace

CAddAccountDlg::CAddAccountDlg(HAccountDialog& model, QWidget* parent) : GDialog(parent), m_model(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);

  auto* inner = new QGroupBox(tr("Account Information used within QM:"), this);
  auto* innerForm = new QFormLayout(inner);
  m_name = new QLineEdit(inner);
  m_name->setMaxLength(static_cast<int>(HAccountDialog::kFieldLimit));
  m_taxId = new QLineEdit(inner);
  m_taxId->setPlaceholderText(tr("Used to associate accounts."));
  m_m2mYes = new QRadioButton(tr("Yes"), inner);
  m_m2mNo = new QRadioButton(tr("No"), inner);
  m_taxYes = new QRadioButton(tr("Yes"), inner);
  m_taxNo = new QRadioButton(tr("No"), inner);
  m_currency = new QComboBox(inner);
  m_currency->setEditable(true);
  // Pressing Enter on a typed currency must not add it to the list; the text only goes to the
  // model through editTextChanged.
  m_currency->setInsertPolicy(QComboBox::NoInsert);
  m_currency->lineEdit()->setMaxLength(3);
  for (const std::string& name : model.CurrencyNames()) m_currency->addItem(Q(name));
  m_description = new QLineEdit(inner);
  innerForm->addRow(tr("&Name The Account:"), m_name);
  innerForm->addRow(tr("Tax &ID:"), m_taxId);
  innerForm->addRow(tr("Mark-to-&Market:"), RadioPair(m_m2mYes, m_m2mNo, inner));
  innerForm->addRow(tr("&Taxable:"), RadioPair(m_taxYes, m_taxNo, inner));
  auto* currencyRow = new QHBoxLayout;
  currencyRow->addWidget(m_currency);
  currencyRow->addWidget(m_description, 1);
  // A row of two fields: the label's mnemonic goes to the currency.
  auto* currencyLabel = new QLabel(tr("&Currency:"), inner);
  currencyLabel->setBuddy(m_currency);
  innerForm->addRow(currencyLabel, currencyRow);
  // Why the currency is greyed, beneath it.
  m_currencyNote = new QLabel(inner);
  m_currencyNote->setWordWrap(true);
  // The label is disabled just for its greyed look; Refresh sets its text and hides it when there
  // is none.
  m_currencyNote->setEnabled(false);
  innerForm->addRow(QString(), m_currencyNote);
  top->addWidget(inner);

  auto* broker = new QGroupBox(tr("Broker Information:"), this);
  auto* brokerForm = new QFormLayout(broker);
  m_broker = new QComboBox(broker);
  // The list keeps the order of model.Brokers(), because the selection is passed to the model as
  // an index: picking the third entry calls SelectBroker(2). Sorting or filtering the box would
  // need a mapping.
  for (const HAccountDialog::Broker& b : model.Brokers()) m_broker->addItem(Q(b.name), Q(b.id));
  m_help = new QPushButton(tr("Click here"), broker);
  m_help->setFlat(true);
  m_help->setCursor(Qt::PointingHandCursor);
  m_help->setStyleSheet("QPushButton { color: rgb(0, 0, 255); text-decoration: underline; border: none; }");
  auto* helpRow = new QHBoxLayout;
  helpRow->addWidget(new QLabel(tr("For setup help, select a Financial Institution then - "), broker));
  helpRow->addWidget(m_help);
  helpRow->addStretch(1);
  m_number = new QLineEdit(broker);
  m_number->setMaxLength(static_cast<int>(HAccountDialog::kFieldLimit));
  m_userId = new QLineEdit(broker);
  m_userId->setMaxLength(static_cast<int>(HAccountDialog::kFieldLimit));
  m_password = new QLineEdit(broker);
  m_password->setMaxLength(static_cast<int>(HAccountDialog::kFieldLimit));
  m_password->setEchoMode(QLineEdit::Password);
  m_sync = new QCheckBox(tr("Enable &Sync Download"), broker);
  brokerForm->addRow(tr("&Financial Institution:"), m_broker);
  brokerForm->addRow(helpRow);
  brokerForm->addRow(tr("Account N&umber:"), m_number);
  brokerForm->addRow(tr("Account Username/I&D:"), m_userId);
  brokerForm->addRow(tr("Account &Password/PIN:"), m_password);
  brokerForm->addRow(m_sync);
  brokerForm->addRow(new QLabel(tr("Sync Download is available for selected Financial Institutions."), broker));
  top->addWidget(broker);

  auto* buttons = new QDialogButtonBox(this);
  m_ok = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
  m_cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
  m_ok->setDefault(true);
  top->addWidget(buttons);

  // These ids are the keys InitToolTips uses to attach its texts, so a number changed here has to
  // be changed there as well.
  SetDialogId(m_name, 1038);
  SetDialogId(m_taxId, 1945);
  SetDialogId(m_m2mYes, 1404);
  SetDialogId(m_m2mNo, 1405);
  SetDialogId(m_taxYes, 1145);
  SetDialogId(m_taxNo, 1146);
  SetDialogId(m_currency, 1906);
  SetDialogId(m_description, 1044);
  SetDialogId(m_broker, 1037);
  SetDialogId(m_help, 1317);
  SetDialogId(m_number, 1039);
  SetDialogId(m_userId, 1035);
  SetDialogId(m_password, 1036);
  SetDialogId(m_sync, 1406);
  SetDialogId(m_ok, 1);
  SetDialogId(m_cancel, 2);
  // Each call places its second widget right after its first, so the calls must run in chain
  // order. A new field needs the pair around it split into two calls.
  setTabOrder(m_name, m_taxId);
  setTabOrder(m_taxId, m_m2mYes);
  setTabOrder(m_m2mYes, m_m2mNo);
  setTabOrder(m_m2mNo, m_taxYes);
  setTabOrder(m_taxYes, m_taxNo);
  setTabOrder(m_taxNo, m_currency);
  setTabOrder(m_currency, m_description);
  setTabOrder(m_description, m_broker);
  setTabOrder(m_broker, m_help);
  setTabOrder(m_help, m_number);
  setTabOrder(m_number, m_userId);
  setTabOrder(m_userId, m_password);
  setTabOrder(m_password, m_sync);
  setTabOrder(m_sync, m_ok);
  setTabOrder(m_ok, m_cancel);

  // The first fill comes before the connects, so neither it nor the filling of the boxes above
  // reaches the model as an edit.
  Refresh();
  // textEdited fires only for typing, not for setText, so the line edits need no m_refreshing
  // check.
  connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
    m_model.SetName(text.toStdString());
    Refresh();
  });
  connect(m_taxId, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.SetTaxId(text.toStdString()); });
  // Only the Yes button is connected. Choosing No unchecks Yes, which fires toggled(false) and
  // stores false, so one connection covers both answers. The Taxable pair works the same way.
  connect(m_m2mYes, &QRadioButton::toggled, this, [this](bool on) {
    if (!m_refreshing) m_model.SetMarkToMarket(on);
  });
  connect(m_taxYes, &QRadioButton::toggled, this, [this](bool on) {
    if (!m_refreshing) m_model.SetTaxable(on);
  });
  // editTextChanged covers both typing and picking from the list, but it also fires when Refresh
  // sets the text. Without the check, Refresh would call itself through the model.
  connect(m_currency, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (m_refreshing) return;
    m_model.SetReportCurrency(text.toStdString());
    Refresh();
  });
  connect(m_description, &QLineEdit::textEdited, this, [this](const QString& text) {
    m_model.SetReportDescription(text.toStdString());
    Refresh();
  });
  // currentIndexChanged also fires for changes made by code, so the check is needed when Refresh
  // moves the box to the model's broker.
  connect(m_broker, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_refreshing) return;
    m_model.SelectBroker(index);
    Refresh();
  });
  connect(m_help, &QPushButton::clicked, this, [this] { m_model.OnHelpLink(); });
  connect(m_number, &QLineEdit::textEdited, this, [this](const QString& text) {
    m_model.SetAccountNumber(text.toStdString());
    Refresh();
  });
  connect(m_userId, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.SetUserId(text.toStdString()); });
  connect(m_password, &QLineEdit::textEdited, this,
          [this](const QString& text) { m_model.SetPassword(text.toStdString()); });
  connect(m_sync, &QCheckBox::toggled, this, [this](bool on) {
    if (m_refreshing) return;
    m_model.SetSync(on);
    Refresh();
  });
  connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
  // The model is told before the dialog closes, while the form still exists.
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    m_model.OnCancel();
    reject();
  });
  m_name->setFocus();
}

void CAddAccountDlg::InitToolTips() {
  m_ToolTips.SetToolTip(1038, "Represents Account Name that is to be added/modified.");
  m_ToolTips.SetToolTip(1404, "Select to designate account as Mark-to-Market.");
  m_ToolTips.SetToolTip(1405, "Select to designate account as not Mark-to-Market.");
  m_ToolTips.SetToolTip(1145, "Select to designate account as Taxable.");
  m_ToolTips.SetToolTip(1146, "Select to designate account as Non Taxable.");
  m_ToolTips.SetToolTip(1317, "Click to visit Online Help.");
  m_ToolTips.SetToolTip(1906, "Select/Enter Currency Name.");
  m_ToolTips.SetToolTip(1044, "Enter Description of Currency.");
  m_ToolTips.SetToolTip(1039, "Enter Account number.");
  m_ToolTips.SetToolTip(1036, "Enter Password used to connect to Broker Online.");
  m_ToolTips.SetToolTip(1035, "Enter User Name/Id used to connect to Broker Online.");
  m_ToolTips.SetToolTip(1406, "Select to enable Sync. Data for Account from selected broker.");
  m_ToolTips.SetToolTip(1037, "Select a broker.");
  m_ToolTips.SetToolTip(1, "Click to Add/Modify account.");
  m_ToolTips.SetToolTip(2, "Click to close the dialog.");
}

// Copies the whole state of the model into the form. It may run after every keystroke, so texts
// are written only where they differ. An early return would leave m_refreshing set and the guarded
// handlers deaf, so the flag must be cleared on every way out.
void CAddAccountDlg::Refresh() {
  m_refreshing = true;
  // Setting a line edit's text moves the cursor to the end and drops the undo history. When the
  // user types in the middle of a name and the model stores it unchanged, the texts are equal and
  // the cursor stays where it was.
  auto setText = [](QLineEdit* edit, const std::string& text) {
    if (edit->text().toStdString() != text) edit->setText(QString::fromStdString(text));
  };
  setText(m_name, m_model.Name());
  setText(m_taxId, m_model.TaxId());
  (m_model.MarkToMarket() ? m_m2mYes : m_m2mNo)->setChecked(true);
  (m_model.Taxable() ? m_taxYes : m_taxNo)->setChecked(true);
  // The same care for the currency box: with "US" typed and "US" in the model nothing is written,
  // and the user can go on to "USD" undisturbed.
  if (m_currency->currentText().toStdString() != m_model.ReportCurrency())
    m_currency->setEditText(QString::fromStdString(m_model.ReportCurrency()));
  m_currency->setEnabled(m_model.IsReportCurrencyEnabled());
  m_currencyNote->setText(QString::fromStdString(m_model.ReportCurrencyNote()));
  m_currencyNote->setVisible(!m_model.ReportCurrencyNote().empty());
  setText(m_description, m_model.ReportDescription());
  m_description->setEnabled(m_model.IsReportDescriptionEnabled());
  if (m_broker->currentIndex() != m_model.BrokerIndex()) m_broker->setCurrentIndex(m_model.BrokerIndex());
  m_broker->setEnabled(m_model.IsBrokerEnabled());
  setText(m_number, m_model.AccountNumber());
  setText(m_userId, m_model.UserId());
  setText(m_password, m_model.Password());
  m_userId->setEnabled(m_model.IsSignOnEnabled());
  m_password->setEnabled(m_model.IsSignOnEnabled());
  // If this changes the check mark, toggled fires at once; the handler returns because
  // m_refreshing is still set.
  m_sync->setChecked(m_model.Sync());
  m_sync->setEnabled(m_model.IsSyncEnabled());
  m_ok->setEnabled(m_model.IsOkEnabled());
  m_refreshing = false;
}

// When the model declines, the form stays open and is read back, so that anything the model
// changed during the attempt is shown.
void CAddAccountDlg::OnOk() {
  if (m_model.OnOk())
    accept();
  else
    Refresh();
}
