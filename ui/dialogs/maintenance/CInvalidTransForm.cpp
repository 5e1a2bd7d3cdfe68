/*
 * Asks what to do with one invalid transaction and leaves the decision to a CInvalidTransDlg. The
 * widgets hold no state of their own that counts: a click is passed to the model, then ShowModel
 * writes the texts, enabled states and checks back from it. OK may leave the model running, in
 * which case the same window goes on with what the model now holds; CloseWhenEnded closes it once
 * the model is done.
 */
#include "ui/dialogs/maintenance/CInvalidTransForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "ui/controls/DialogIds.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Indexed by the choice number, so the order must match the model's numbering of choices; a radio
// in the wrong place would carry another one's id and tooltip.
const int kRadioIds[CInvalidTransDlg::kChoiceCount] = {CInvalidTransDlg::kAddRadio, CInvalidTransDlg::kChangeRadio,
                                                         CInvalidTransDlg::kModifyRadio, CInvalidTransDlg::kRemoveRadio,
                                                         CInvalidTransDlg::kHistoryRadio};
}  // namespace

CInvalidTransForm::CInvalidTransForm(CInvalidTransDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(m.Caption()));
  auto* top = new QVBoxLayout(this);
  m_Description = new QLabel(this);
  m_Description->setWordWrap(true);
  SetDialogId(m_Description, CInvalidTransDlg::kDescription);
  top->addWidget(m_Description);

  auto* group = new QButtonGroup(this);
  for (int c = 0; c < CInvalidTransDlg::kChoiceCount; ++c) {
    m_Radios[c] = new QRadioButton(this);
    SetDialogId(m_Radios[c], kRadioIds[c]);
    group->addButton(m_Radios[c], c);
    top->addWidget(m_Radios[c]);
    // clicked reacts to the user but not to setChecked, so ShowModel can set the radios without
    // calling OnChoice again.
    connect(m_Radios[c], &QRadioButton::clicked, this, [this, c] {
      m.OnChoice(c);
      ShowModel();
    });
  }
  m_ApplyAll = new QCheckBox(tr("A&pply this decision to all subsequent cases."), this);
  SetDialogId(m_ApplyAll, CInvalidTransDlg::kApplyAll);
  top->addWidget(m_ApplyAll);
  connect(m_ApplyAll, &QCheckBox::clicked, this, [this](bool on) {
    m.SetApplyAll(on);
    ShowModel();
  });

  auto* buttons = new QDialogButtonBox(this);
  m_Ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
  SetDialogId(m_Ok, CInvalidTransDlg::kOk);
  m_Ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  SetDialogId(cancel, CInvalidTransDlg::kCancel);
  cancel->setAutoDefault(false);
  top->addWidget(buttons);
  connect(m_Ok, &QPushButton::clicked, this, [this] {
    m.OnOK();
    ShowModel();
    // Comes after ShowModel, so if the model has not ended the window already shows its current
    // state.
    CloseWhenEnded();
  });
  connect(cancel, &QPushButton::clicked, this, &CInvalidTransForm::reject);

  const int unit = fontMetrics().averageCharWidth();
  setMinimumWidth(unit * 80);
  ShowModel();
  // ShowModel has run by now, so the focus falls on the radio that is checked.
  m_Radios[m.GetChoice()]->setFocus();
}

void CInvalidTransForm::ShowModel() {
  m_Description->setText(Q(m.Description()));
  for (int c = 0; c < CInvalidTransDlg::kChoiceCount; ++c) {
    // Each choice's first letter is its mnemonic (A, C, M, R, S); the
    // case's texts may hold "&".
    QString text = Q(m.ChoiceText(c));
    // The replacement has to come before the mnemonic is added, or that "&" would be doubled too.
    // "Add A&B" becomes "&Add A&&B", which shows as "Add A&B" with A as its key.
    text.replace("&", "&&");
    m_Radios[c]->setText("&" + text);
    m_Radios[c]->setEnabled(m.IsChoiceEnabled(c));
    // In an exclusive group, unchecking the checked radio has no effect; it is released when the
    // loop checks the chosen one. The result is right whichever of the two comes first.
    m_Radios[c]->setChecked(m.GetChoice() == c);
  }
  m_ApplyAll->setEnabled(m.IsApplyAllEnabled());
  m_ApplyAll->setChecked(m.IsApplyAll());
}

// Cancel, Esc and the window's close button come here. The model is told only if it has not ended,
// so it does not get a second ending.
void CInvalidTransForm::reject() {
  if (!m.HasEnded()) m.OnCancel();
  QDialog::reject();
}

// Uses done, which does not pass through reject, so OnCancel is not called for a model that ended
// by itself.
void CInvalidTransForm::CloseWhenEnded() {
  if (m.HasEnded()) done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

void CInvalidTransForm::InitToolTips() {
  for (int id : {CInvalidTransDlg::kAddRadio, CInvalidTransDlg::kChangeRadio, CInvalidTransDlg::kModifyRadio,
                 CInvalidTransDlg::kRemoveRadio, CInvalidTransDlg::kHistoryRadio, CInvalidTransDlg::kApplyAll,
                 CInvalidTransDlg::kOk, CInvalidTransDlg::kCancel})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), CInvalidTransDlg::ControlTooltip(id));
}

namespace qmui {

void RegisterInvalidTransForm() {
  RegisterPageForm(typeid(CInvalidTransDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CInvalidTransForm(static_cast<CInvalidTransDlg&>(model), parent));
  });
}

}  // namespace qmui
