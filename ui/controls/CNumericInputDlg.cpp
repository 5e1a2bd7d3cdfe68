/*
 * Asks for one number and hands it back through GetValue. The caller sets the value, the prompt
 * and whether negatives are refused before the dialog shows; OnInitDialog copies value and prompt
 * into the widgets, and accept() stores the number only once the model's check has passed.
 */
#include "ui/controls/CNumericInputDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/MessageBox.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/InputModels.h"

CNumericInputDlg::CNumericInputDlg(QWidget* parent) : GDialog(parent) {
  setWindowTitle(QString::fromUtf8(NumericInputModel::kCaption));

  auto* group = new QGroupBox(this);
  m_label = new QLabel(QString::fromUtf8(NumericInputModel::kDefaultLabel), group);
  m_label->setTextFormat(Qt::PlainText);
  SetDialogId(m_label, kIdLabel);
  m_edit = new QLineEdit(group);
  m_edit->setAlignment(Qt::AlignRight);
  // The limit also cuts text set by the program, so the formatted value in OnInitDialog must fit
  // it.
  m_edit->setMaxLength(NumericInputModel::kMaxLength);
  SetDialogId(m_edit, kIdEdit);
  m_label->setBuddy(m_edit);
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(m_label);
  inner->addWidget(m_edit);

  auto* buttons = new QDialogButtonBox(this);
  buttons->setCenterButtons(true);
  QPushButton* go = buttons->addButton(tr("&Continue"), QDialogButtonBox::AcceptRole);
  go->setDefault(true);
  SetDialogId(go, 1);
  // There is no Cancel button here, so only the accepted signal is connected.
  connect(buttons, &QDialogButtonBox::accepted, this, &CNumericInputDlg::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
}

void CNumericInputDlg::InitToolTips() {
  for (const auto& [id, text] : NumericInputModel::HelpTexts()) m_ToolTips.SetToolTip(id, text);
}

bool CNumericInputDlg::OnInitDialog() {
  GDialog::OnInitDialog();
  // Label and value are read here, so a later SetValue or change of m_Label does not reach the
  // widgets.
  m_label->setText(QString::fromStdString(NumericInputModel::Prompt(m_Label)));
  m_edit->setText(QString::fromStdString(NumericInputModel::Format(m_Value)));
  m_edit->selectAll();
  m_edit->setFocus();
  return true;
}

void CNumericInputDlg::accept() {
  // The check works on a copy: after SetValue(12), a refused entry followed by Escape leaves
  // GetValue() at 12.
  double value = m_Value;
  // The last argument is the reverse of m_NonNegative: true lets negative values through.
  const std::string refused = NumericInputModel::Check(m_edit->text().toStdString(), value, !m_NonNegative);
  if (!refused.empty()) {
    platform::PresentMessage(refused, platform::ApplicationTitle(), platform::kMbOk | platform::kMbIconWarning);
    m_edit->setFocus();
    return;
  }
  m_Value = value;
  GDialog::accept();
}
