/*
 * Shows a window with two path fields, for a database location and a broker file, and keeps them
 * in step with a CFileBrowseDlg. Typing goes into the model at once. The browse buttons and Import
 * run through Act, which hands over both texts, calls one operation of the model, shows the
 * model's texts again and closes the form if the model has ended. Refresh is the way back from the
 * model to the fields, in the constructor as well as after an operation.
 */
#include "ui/dialogs/maintenance/CFileBrowseForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "convert/CFileBrowseDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/QtPageHost.h"

using qmconvert::CFileBrowseDlg;

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

CFileBrowseForm::CFileBrowseForm(CFileBrowseDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);

  top->addWidget(new QLabel(Q(CFileBrowseDlg::kDatabaseLabel), this));
  auto* databaseRow = new QHBoxLayout;
  m_Database = new QLineEdit(this);
  SetDialogId(m_Database, CFileBrowseDlg::kIdDatabaseEdit);
  m_Database->setMinimumWidth(fontMetrics().averageCharWidth() * 48);
  QPushButton* browseFolder = MakeButton(CFileBrowseDlg::kIdBrowseFolder);
  QPushButton* browseDatabase = MakeButton(CFileBrowseDlg::kIdBrowseDatabase);
  databaseRow->addWidget(m_Database, 1);
  databaseRow->addWidget(browseFolder);
  databaseRow->addWidget(browseDatabase);
  top->addLayout(databaseRow);

  top->addWidget(new QLabel(Q(CFileBrowseDlg::kBrokerLabel), this));
  auto* brokerRow = new QHBoxLayout;
  m_Broker = new QLineEdit(this);
  SetDialogId(m_Broker, CFileBrowseDlg::kIdBrokerEdit);
  QPushButton* browseBroker = MakeButton(CFileBrowseDlg::kIdBrowseBroker);
  brokerRow->addWidget(m_Broker, 1);
  brokerRow->addWidget(browseBroker);
  top->addLayout(brokerRow);

  auto* buttons = new QHBoxLayout;
  QPushButton* import = MakeButton(CFileBrowseDlg::kIdImport);
  import->setDefault(true);
  QPushButton* cancel = MakeButton(CFileBrowseDlg::kIdCancel);
  buttons->addStretch(1);
  buttons->addWidget(import);
  buttons->addWidget(cancel);
  top->addLayout(buttons);

  // The control the mode names stays hidden.
  for (QPushButton* button : {browseFolder, browseDatabase, browseBroker})
    button->setVisible(m.IsControlVisible(DialogId(button)));

  // The chain follows the layout from the database field to Cancel. A hidden browse button may
  // stay in it, since Tab passes over hidden widgets.
  setTabOrder(m_Database, browseFolder);
  setTabOrder(browseFolder, browseDatabase);
  setTabOrder(browseDatabase, m_Broker);
  setTabOrder(m_Broker, browseBroker);
  setTabOrder(browseBroker, import);
  setTabOrder(import, cancel);

  // textEdited fires for the user's typing but not for setText, so Refresh can fill the fields
  // without writing the same text back into the model.
  connect(m_Database, &QLineEdit::textEdited, this,
          [this](const QString& text) { m.SetDatabaseLocation(text.toStdString()); });
  connect(m_Broker, &QLineEdit::textEdited, this,
          [this](const QString& text) { m.SetBrokerFilePath(text.toStdString()); });
  connect(browseFolder, &QPushButton::clicked, this, [this] { Act(&CFileBrowseDlg::OnBrowseFolder); });
  connect(browseDatabase, &QPushButton::clicked, this, [this] { Act(&CFileBrowseDlg::OnBrowseDatabase); });
  connect(browseBroker, &QPushButton::clicked, this, [this] { Act(&CFileBrowseDlg::OnBrowseBroker); });
  connect(import, &QPushButton::clicked, this, [this] { Act(&CFileBrowseDlg::OnImport); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Refresh();
  m_Database->setFocus();
}

// Expects an id that ControlCaption knows and makes the form the button's parent. With autoDefault
// off, a focused browse button or Cancel does not take over Enter from Import, which the
// constructor makes the default.
QPushButton* CFileBrowseForm::MakeButton(int id) {
  auto* button = new QPushButton(Q(CFileBrowseDlg::ControlCaption(id)), this);
  button->setAutoDefault(false);
  SetDialogId(button, id);
  return button;
}

void CFileBrowseForm::InitToolTips() {
  for (int id : {CFileBrowseDlg::kIdDatabaseEdit, CFileBrowseDlg::kIdBrowseFolder, CFileBrowseDlg::kIdBrowseDatabase,
                 CFileBrowseDlg::kIdBrokerEdit, CFileBrowseDlg::kIdBrowseBroker, CFileBrowseDlg::kIdImport,
                 CFileBrowseDlg::kIdCancel})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), CFileBrowseDlg::ControlTooltip(id));
}

// The operation is passed as a member pointer, so the four buttons share one sequence and none can
// leave out a step.
void CFileBrowseForm::Act(void (CFileBrowseDlg::*operation)()) {
  // The fields' texts first, whatever changed them.
  m.SetDatabaseLocation(m_Database->text().toStdString());
  m.SetBrokerFilePath(m_Broker->text().toStdString());
  (m.*operation)();
  // A browse operation may have set a new path in the model, so the fields are filled again before
  // the form decides whether to close.
  Refresh();
  // An operation that does not end the model leaves the form open for another try.
  if (m.HasEnded()) done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

// The text is set only where it differs, because setText moves the cursor to the end and clears
// the field's undo history.
void CFileBrowseForm::Refresh() {
  if (m_Database->text() != Q(m.GetDatabaseLocation())) m_Database->setText(Q(m.GetDatabaseLocation()));
  if (m_Broker->text() != Q(m.GetBrokerFilePath())) m_Broker->setText(Q(m.GetBrokerFilePath()));
}

namespace qmui {
// The factory's cast is unchecked and relies on the host passing a model of exactly the registered
// type.
void RegisterFileBrowseForm() {
  RegisterPageForm(typeid(CFileBrowseDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CFileBrowseForm(static_cast<CFileBrowseDlg&>(model), parent));
  });
}
}  // namespace qmui
