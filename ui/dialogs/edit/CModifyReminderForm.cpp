#include "ui/dialogs/edit/CModifyReminderForm.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "screens/edit/CModifyReminderDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CModifyReminderDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

std::function<void()>& HistoryHandler() {
  static std::function<void()> handler;
  return handler;
}
}  // namespace

CModifyReminderForm::CModifyReminderForm(CModifyReminderDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);
  m_Title = new QLabel(Q(model.TitleText()), this);
  SetDialogId(m_Title, Dlg::kTitleText);
  top->addWidget(m_Title);

  auto* box = new QGroupBox(this);
  auto* choices = new QVBoxLayout(box);
  m_First = new QRadioButton(Q(model.FirstChoiceText()), box);
  SetDialogId(m_First, Dlg::kFirstRadio);
  m_History = new QRadioButton(tr("Show Position History."), box);
  SetDialogId(m_History, Dlg::kHistoryRadio);
  m_ExpireThis = new QRadioButton(tr("Expire this Old Options Contract."), box);
  SetDialogId(m_ExpireThis, Dlg::kExpireThisRadio);
  choices->addWidget(m_First);
  choices->addWidget(m_History);
  choices->addWidget(m_ExpireThis);
  m_ExpireThis->setVisible(model.IsExpireThisShown());
  top->addWidget(box);

  auto* note = new QLabel(Q(model.NoteText()), this);
  note->setWordWrap(true);
  SetDialogId(note, Dlg::kNoteText);
  top->addWidget(note);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_Ok = buttons->button(QDialogButtonBox::Ok);
  SetDialogId(m_Ok, Dlg::kOkButton);
  SetDialogId(buttons->button(QDialogButtonBox::Cancel), Dlg::kCancelButton);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(buttons);

  Radio(model.Choice())->setChecked(true);
  for (QRadioButton* radio : {m_First, m_History, m_ExpireThis}) {
    connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
      if (on) m.SetChoice(DialogId(radio));
    });
  }
  Radio(model.Choice())->setFocus();
}

QRadioButton* CModifyReminderForm::Radio(int id) const {
  if (id == Dlg::kFirstRadio) return m_First;
  if (id == Dlg::kExpireThisRadio) return m_ExpireThis;
  return m_History;
}

void CModifyReminderForm::InitToolTips() {
  for (const auto& [id, text] : Dlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
}

void CModifyReminderForm::accept() {
  m.OnOK();
  if (m.TakeHistoryRequest()) {
    // The main window shows the history; this dialog stays open over it.
    if (HistoryHandler()) HistoryHandler()();
    return;
  }
  if (m.HasEnded()) done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

void CModifyReminderForm::reject() {
  if (!m.HasEnded()) m.OnCancel();
  QDialog::reject();
}

namespace qmui {
void RegisterModifyReminderForm() {
  RegisterPageForm(typeid(CModifyReminderDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CModifyReminderForm(static_cast<CModifyReminderDlg&>(model), parent));
  });
}

void SetPositionHistoryHandler(std::function<void()> handler) { HistoryHandler() = std::move(handler); }
}  // namespace qmui
