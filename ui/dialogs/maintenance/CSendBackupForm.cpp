/*
 * Collects an address and a ticket id for a CSendBackupDlg model, which decides on every change
 * what text may stay. Each edit is sent to the model, and WriteBack puts the answer into the box
 * when it differs from what was typed. Continue copies both texts to the model once more before
 * OnOK, and the window closes only if the model then says it has ended. The event filter sits in
 * front of the ticket box and stops key combinations before the box sees them.
 */
#include "ui/dialogs/maintenance/CSendBackupForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "import/sync/CSendBackupDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

QLabel* WrappedLabel(const std::string& text, QWidget* parent) {
  auto* label = new QLabel(Q(text), parent);
  label->setWordWrap(true);
  return label;
}
}  // namespace

CSendBackupForm::CSendBackupForm(CSendBackupDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);
  // The window is at least 60 average characters wide and the address box two thirds of that: with
  // 6 pixels to a character, 360 and 240.
  const int width = fontMetrics().averageCharWidth() * 60;

  top->addWidget(WrappedLabel(CSendBackupDlg::kEmailPrompt, this));
  auto* emailRow = new QFormLayout;
  m_Email = new QLineEdit(this);
  SetDialogId(m_Email, CSendBackupDlg::kIdEmail);
  m_Email->setMaxLength(CSendBackupDlg::kEmailLimit);
  m_Email->setMinimumWidth(width * 2 / 3);
  emailRow->addRow(Q(CSendBackupDlg::kEmailLabel), m_Email);
  top->addLayout(emailRow);

  top->addWidget(WrappedLabel(CSendBackupDlg::kTicketPrompt, this));
  top->addWidget(WrappedLabel(CSendBackupDlg::TicketHowTo(), this));
  top->addWidget(WrappedLabel(CSendBackupDlg::kTicketReply, this));
  auto* ticketRow = new QFormLayout;
  m_Ticket = new QLineEdit(this);
  SetDialogId(m_Ticket, CSendBackupDlg::kIdTicket);
  m_Ticket->setMaxLength(CSendBackupDlg::kTicketLimit);
  m_Ticket->installEventFilter(this);
  ticketRow->addRow(Q(CSendBackupDlg::kTicketLabel), m_Ticket);
  top->addLayout(ticketRow);

  top->addWidget(WrappedLabel(CSendBackupDlg::kContentNote, this));

  auto* buttons = new QHBoxLayout;
  m_Continue = new QPushButton(Q(CSendBackupDlg::ControlCaption(CSendBackupDlg::kIdContinue)), this);
  SetDialogId(m_Continue, CSendBackupDlg::kIdContinue);
  m_Continue->setDefault(true);
  auto* cancel = new QPushButton(Q(CSendBackupDlg::ControlCaption(CSendBackupDlg::kIdCancel)), this);
  SetDialogId(cancel, CSendBackupDlg::kIdCancel);
  cancel->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(m_Continue);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  setMinimumWidth(width);

  setTabOrder(m_Email, m_Ticket);
  setTabOrder(m_Ticket, m_Continue);
  setTabOrder(m_Continue, cancel);

  // The boxes are filled before their signals are connected, so the starting texts do not go back
  // through the model. For the same reason Continue has to be set by hand here.
  m_Email->setText(Q(m.GetAddress()));
  m_Ticket->setText(Q(m.GetTicket()));
  m_Continue->setEnabled(m.IsContinueEnabled());

  connect(m_Email, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The model must take the new text before it is asked about Continue. WriteBack comes last, as
    // it can change the box and run this handler again from the start.
    const std::string kept = m.OnEmailChanged(text.toStdString());
    m_Continue->setEnabled(m.IsContinueEnabled());
    WriteBack(m_Email, text, kept);
  });
  connect(m_Ticket, &QLineEdit::textChanged, this,
          [this](const QString& text) { WriteBack(m_Ticket, text, m.OnTicketChanged(text.toStdString())); });
  connect(m_Continue, &QPushButton::clicked, this, [this] {
    m.SetAddress(m_Email->text().toStdString());
    m.SetTicket(m_Ticket->text().toStdString());
    m.OnOK();
    // When OnOK does not end the model, the window stays open with both texts as they were.
    if (m.HasEnded()) done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    m.OnCancel();
    reject();
  });
  m_Email->setFocus();
}

void CSendBackupForm::WriteBack(QLineEdit* edit, const QString& typed, const std::string& kept) {
  // The kept text is expected to be the typed one with something taken out, so it is not longer.
  // An equal text ends the matter here, which is also what stops the repeated calls that setText
  // sets off.
  const QString text = Q(kept);
  if (text == typed) return;
  // The one removed character stood where the texts first differ.
  int removedAt = 0;
  while (removedAt < text.size() && text[removedAt] == typed[removedAt]) ++removedAt;
  // A cursor behind the removed character moves back by one. For "ab#c" with the cursor at 3 and
  // "abc" kept, the texts first differ at 2, so the cursor goes to 2, between b and c.
  int cursor = edit->cursorPosition();
  if (cursor > removedAt) --cursor;
  edit->setText(text);  // changes the box again while characters remain
  // The nested call may have shortened the box further, so the limit is the text now in the box
  // and not the one set above.
  edit->setCursorPosition(std::min<int>(cursor, static_cast<int>(edit->text().size())));
}

bool CSendBackupForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Ticket && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
      // Accepting a ShortcutOverride claims the key for the box, so no shortcut fires and Qt sends
      // it on as a key press. That key press is then swallowed by returning true. Ctrl+V therefore
      // pastes nothing here, and access keys with Alt do not work while this box has the focus.
      event->accept();
      return event->type() == QEvent::KeyPress;
    }
  }
  return GDialog::eventFilter(watched, event);
}

void CSendBackupForm::InitToolTips() {
  for (int id : {CSendBackupDlg::kIdEmail, CSendBackupDlg::kIdTicket, CSendBackupDlg::kIdCancel,
                 CSendBackupDlg::kIdContinue})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), CSendBackupDlg::ControlTooltip(id));
}

namespace qmui {
void RegisterSendBackupForm() {
  // The model type given here is what makes the downcast below valid.
  RegisterPageForm(typeid(CSendBackupDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CSendBackupForm(static_cast<CSendBackupDlg&>(model), parent));
  });
}
}  // namespace qmui
