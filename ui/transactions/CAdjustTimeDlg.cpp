/*
 * Two radio buttons ask for a direction, and a bool of the dialog's own keeps the answer for the
 * caller to read once it closes. The position state, given before opening, decides which buttons
 * are enabled and which direction is preset. Opening applies the state again and then checks and
 * focuses the button of that direction.
 */
#include "ui/transactions/CAdjustTimeDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "screens/transactions/TransEditing.h"

CAdjustTimeDlg::CAdjustTimeDlg(QWidget* parent) : GDialog(parent) {
  setWindowTitle(tr("Adjust Trades # Sequence"));
  setObjectName(QStringLiteral("AdjustTimeDlg"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(tr("Adjust Trade #:"), this);
  auto* inner = new QVBoxLayout(group);
  auto* text = new QLabel(
      tr("Use this dialog to adjust the sequential order of transactions. Select a Transaction then choose Up or "
         "Down."),
      group);
  text->setWordWrap(true);
  inner->addWidget(text);
  m_MoveUp = new QRadioButton(tr("Move &Up"), group);
  m_MoveDown = new QRadioButton(tr("Move &Down"), group);
  inner->addWidget(m_MoveUp);
  inner->addWidget(m_MoveDown);
  layout->addWidget(group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Qt emits clicked for a user's press but not for setChecked, so the check made in OnInitDialog
  // leaves m_Up as the state set it.
  connect(m_MoveUp, &QRadioButton::clicked, this, [this] { m_Up = true; });
  connect(m_MoveDown, &QRadioButton::clicked, this, [this] { m_Up = false; });
}

void CAdjustTimeDlg::SetPositionState(int state) {
  m_State = state;
  const transedit::SequenceChoice choice = transedit::SequenceChoiceOf(state);
  m_MoveUp->setEnabled(choice.upEnabled);
  m_MoveDown->setEnabled(choice.downEnabled);
  m_Up = choice.up;
}

bool CAdjustTimeDlg::OnInitDialog() {
  if (!GDialog::OnInitDialog()) return false;
  // Without an earlier call m_State is still -2, and SequenceChoiceOf decides for that value too.
  SetPositionState(m_State);
  (m_Up ? m_MoveUp : m_MoveDown)->setChecked(true);
  (m_Up ? m_MoveUp : m_MoveDown)->setFocus();
  return true;
}
