/*
 * Asks for one number under a prompt and keeps the text the user confirms. The constructor takes
 * the first text from the model, OnInitDialog puts it into the field, and accept() copies the
 * field back to m_Text only when the model's check refuses nothing. Text() and Value() read
 * m_Text, so typing that is refused or cancelled does not show through them.
 */
#include "ui/controls/CGenericInputDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/MessageBox.h"
#include "ui/controls/DialogIds.h"

CGenericInputDialog::CGenericInputDialog(double value, QWidget* parent) : GDialog(parent), m_model(value) {
  setWindowTitle(QString::fromUtf8(GenericInputModel::kCaption));
  m_Text = m_model.InitialText();

  auto* group = new QGroupBox(this);
  m_prompt = new QLabel(QString::fromUtf8(GenericInputModel::kPrompt), group);
  m_prompt->setWordWrap(true);
  m_prompt->setTextFormat(Qt::PlainText);
  SetDialogId(m_prompt, kIdPrompt);
  m_edit = new QLineEdit(group);
  m_edit->setAlignment(Qt::AlignRight);
  SetDialogId(m_edit, kIdEdit);
  // As the field's buddy, the prompt passes the focus to it when an underlined letter in the
  // prompt is pressed.
  m_prompt->setBuddy(m_edit);

  auto* field = new QHBoxLayout;
  field->addStretch(1);
  field->addWidget(m_edit, 2);
  field->addStretch(1);
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(m_prompt);
  inner->addLayout(field);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setCenterButtons(true);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setDefault(true);
  SetDialogId(ok, 1);
  SetDialogId(buttons->button(QDialogButtonBox::Cancel), 2);
  connect(buttons, &QDialogButtonBox::accepted, this, &CGenericInputDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CGenericInputDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
  m_edit->setFocus();
}

void CGenericInputDialog::SetPrompt(const std::string& prompt) { m_prompt->setText(QString::fromStdString(prompt)); }

void CGenericInputDialog::InitToolTips() {
  for (const auto& [id, text] : GenericInputModel::HelpTexts()) m_ToolTips.SetToolTip(id, text);
}

bool CGenericInputDialog::OnInitDialog() {
  GDialog::OnInitDialog();
  // Overwrites whatever the field held with m_Text and selects it whole, so the first key typed
  // replaces it.
  m_edit->setText(QString::fromStdString(m_Text));
  m_edit->selectAll();
  m_edit->setFocus();
  return true;
}

void CGenericInputDialog::accept() {
  const std::string text = m_edit->text().toStdString();
  // An empty result means the text is accepted; otherwise it is the message to show, and m_Text
  // keeps its earlier value.
  const std::string refused = GenericInputModel::Check(text);
  if (!refused.empty()) {
    platform::PresentMessage(refused, platform::ApplicationTitle(), platform::kMbOk | platform::kMbIconWarning);
    m_edit->setFocus();
    return;
  }
  // Stored before the base's accept, so anything run by the closing already reads the new text.
  m_Text = text;
  GDialog::accept();
}
