/*
 * Puts a CRenameSymbolDlg model on screen; the widgets only mirror what the model holds. A chosen
 * account or symbol, or typed text, goes to the model first, and Refresh then reads the lists,
 * choices and descriptions back, so one change can alter the other boxes. The two buttons run
 * through Act, which closes the window once the model has ended and refreshes it otherwise.
 * Refresh itself changes the boxes and so raises their signals; m_Refreshing keeps those from
 * reaching the model as if the user had acted.
 */
#include "ui/dialogs/maintenance/CRenameSymbolForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "screens/maintenance/CRenameSymbolDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CRenameSymbolDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Refills a combo only when its entries changed.
void Fill(QComboBox* combo, const std::vector<std::string>& texts) {
  // Clearing a combo drops its current entry and, in an editable one, the typed text, so an
  // unchanged list is left alone. The comparison covers order and duplicates as well as content.
  QStringList wanted;
  for (const std::string& text : texts) wanted << Q(text);
  QStringList shown;
  for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
  if (shown == wanted) return;
  combo->clear();
  combo->addItems(wanted);
}
}  // namespace

CRenameSymbolForm::CRenameSymbolForm(CRenameSymbolDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_Account = new QComboBox(this);
  SetDialogId(m_Account, Dlg::kAccountCombo);
  form->addRow(tr("&Account: "), m_Account);

  m_From = new QComboBox(this);
  SetDialogId(m_From, Dlg::kFromCombo);
  m_FromDescription = new QLineEdit(this);
  SetDialogId(m_FromDescription, Dlg::kFromDescription);
  m_FromDescription->setReadOnly(true);
  form->addRow(tr("&From: "), m_From);
  form->addRow(tr("Description: "), m_FromDescription);

  m_To = new QComboBox(this);
  SetDialogId(m_To, Dlg::kToCombo);
  m_To->setEditable(true);
  // Enter must not add the typed text as an entry: the list would then differ from the model's
  // destinations and Fill would rebuild it.
  m_To->setInsertPolicy(QComboBox::NoInsert);
  // What is typed stays as typed (in upper case), without completion.
  m_To->setCompleter(nullptr);
  m_ToDescription = new QLineEdit(this);
  SetDialogId(m_ToDescription, Dlg::kToDescription);
  m_ToDescription->setReadOnly(true);
  form->addRow(tr("&To: "), m_To);
  form->addRow(tr("Description: "), m_ToDescription);

  top->addLayout(form);
  top->addStretch(1);

  auto* buttons = new QDialogButtonBox(this);
  m_Update = buttons->addButton(tr("&Update"), QDialogButtonBox::ApplyRole);
  SetDialogId(m_Update, Dlg::kUpdateButton);
  m_Update->setDefault(true);
  m_Close = buttons->addButton(tr("&Close"), QDialogButtonBox::RejectRole);
  SetDialogId(m_Close, Dlg::kCloseButton);
  m_Close->setAutoDefault(false);
  top->addWidget(buttons);

  setTabOrder(m_Account, m_From);
  setTabOrder(m_From, m_FromDescription);
  setTabOrder(m_FromDescription, m_To);
  setTabOrder(m_To, m_ToDescription);
  setTabOrder(m_ToDescription, m_Update);
  setTabOrder(m_Update, m_Close);

  connect(m_Account, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    // Refresh sets this index too. Without the guard its own change would call the model and start
    // a second Refresh inside the first.
    if (m_Refreshing) return;
    m.OnAccountChange(index);
    Refresh();
  });
  connect(m_From, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (m_Refreshing) return;
    m.OnSourceChange(index);
    Refresh();
  });
  // The destination box turns what is typed to upper case as it comes.
  connect(m_To, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (m_Refreshing) return;
    m.OnDestinationChange(text.toStdString());
    Refresh();
  });
  connect(m_Update, &QPushButton::clicked, this, [this] { Act(&CRenameSymbolDlg::OnUpdate); });
  connect(m_Close, &QPushButton::clicked, this, [this] { Act(&CRenameSymbolDlg::OnClose); });

  const int unit = fontMetrics().averageCharWidth();
  resize(unit * 60, sizeHint().height());
  Refresh();
  m_Account->setFocus();
}

void CRenameSymbolForm::InitToolTips() {
  for (const auto& [id, text] : CRenameSymbolDlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
}

void CRenameSymbolForm::Act(void (CRenameSymbolDlg::*operation)()) {
  (m.*operation)();
  // The end has to be tested before Refresh: an ended model closes the window with its own result,
  // and there is nothing left to show.
  if (m.HasEnded()) {
    done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Refresh();
}

void CRenameSymbolForm::reject() {
  // Escape and the window's close box arrive here without passing the Close button, so the model
  // is told now, unless it has already ended.
  if (!m.HasEnded()) m.OnClose();
  QDialog::reject();
}

void CRenameSymbolForm::Refresh() {
  // The flag stays up until the last widget is set. A return added in between would leave it up,
  // and the handlers would ignore the user from then on.
  m_Refreshing = true;
  Fill(m_Account, m.Accounts());
  if (m_Account->currentIndex() != m.AccountIndex()) m_Account->setCurrentIndex(m.AccountIndex());
  Fill(m_From, m.Sources());
  if (m_From->currentIndex() != m.SourceIndex()) m_From->setCurrentIndex(m.SourceIndex());
  m_FromDescription->setText(Q(m.SourceDescription()));
  {
    // The typed text and its cursor stay while the list is refilled.
    const int cursor = m_To->lineEdit()->cursorPosition();
    Fill(m_To, m.Destinations());
    const QString text = Q(m.DestinationText());
    if (m_To->currentText() != text) {
      const int index = m_To->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
      // Choosing the matching entry replaces the edit text and moves the cursor, so the text and
      // cursor are set after it. If "ab" was typed with the cursor at 2 and the model answers
      // "AB", the box gets "AB" and the cursor goes back to 2. A shorter answer pulls the cursor
      // to its end.
      if (index >= 0 && m_To->currentIndex() != index) m_To->setCurrentIndex(index);
      m_To->setEditText(text);
      m_To->lineEdit()->setCursorPosition(std::min<int>(cursor, static_cast<int>(text.size())));
    }
  }
  m_ToDescription->setText(Q(m.DestinationDescription()));
  m_Refreshing = false;
}

namespace qmui {
void RegisterRenameSymbolForm() {
  // The downcast is valid because the form is registered under exactly this model type.
  RegisterPageForm(typeid(CRenameSymbolDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CRenameSymbolForm(static_cast<CRenameSymbolDlg&>(model), parent));
  });
}
}  // namespace qmui
