/*
 * Fills a small form from the label model and writes the fields back to it only when the user
 * continues. Until then the edits live in the widgets alone, so cancelling passes none of them to
 * the model. The numeric dialog ids set in the constructor are the keys under which the tooltips
 * are registered, so the two lists have to change together.
 */
#include "ui/dialogs/edit/CPrintLabelsDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/accounts/HPrintLabelsDialog.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"

CPrintLabelsDlg::CPrintLabelsDlg(HPrintLabelsDialog& model, QWidget* parent) : GDialog(parent), m_model(model) {
  setWindowTitle(QString::fromStdString(model.Caption()));
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(tr("Print Labels:"), this);
  auto* form = new QFormLayout(group);
  m_date = new GDateCell(group);
  m_date->SetRange(HPrintLabelsDialog::FirstDate(), HPrintLabelsDialog::LastDate());
  m_date->SetTime(model.DatePrinted());
  // The limit is set before the text, and QLineEdit cuts a text that is over its maximum length. A
  // value longer than its limit is therefore shown cut, and Continue stores the cut form.
  auto makeEdit = [group](const std::string& text, std::size_t limit) {
    auto* edit = new QLineEdit(group);
    edit->setMaxLength(static_cast<int>(limit));
    edit->setText(QString::fromStdString(text));
    return edit;
  };
  m_broker = makeEdit(model.Broker(), HPrintLabelsDialog::kBrokerLimit);
  m_account = makeEdit(model.Account(), HPrintLabelsDialog::kAccountLimit);
  m_name = makeEdit(model.UserName(), HPrintLabelsDialog::kNameLimit);
  m_taxId = makeEdit(model.TaxId(), HPrintLabelsDialog::kTaxIdLimit);
  m_footNote = makeEdit(model.FootNote(), HPrintLabelsDialog::kFootNoteLimit);
  form->addRow(tr("&Date Printed:"), m_date);
  form->addRow(tr("&Broker Name:"), m_broker);
  form->addRow(tr("&Account:"), m_account);
  form->addRow(tr("&User/Company Name:"), m_name);
  form->addRow(tr("&Tax Reference/ID:"), m_taxId);
  form->addRow(tr("&Foot Note:"), m_footNote);
  top->addWidget(group);
  auto* buttons = new QDialogButtonBox(this);
  // Alt+O continues, Alt+C and Escape cancel; Enter is the default button.
  m_continue = buttons->addButton(tr("C&ontinue"), QDialogButtonBox::AcceptRole);
  m_cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
  m_continue->setDefault(true);
  top->addWidget(buttons);

  // Disabled fields keep showing the model's text, and Continue still writes that text back. The
  // Tab key skips them, so the chain below runs date, account, foot note in this mode.
  if (model.IsRestricted()) {
    m_broker->setEnabled(false);
    m_taxId->setEnabled(false);
    m_name->setEnabled(false);
  }
  SetDialogId(m_date, 1339);
  SetDialogId(m_broker, 1338);
  SetDialogId(m_account, 1055);
  SetDialogId(m_name, 1236);
  SetDialogId(m_taxId, 1185);
  SetDialogId(m_footNote, 1511);
  SetDialogId(m_continue, 1);
  SetDialogId(m_cancel, 2);
  setTabOrder(m_date, m_broker);
  setTabOrder(m_broker, m_account);
  setTabOrder(m_account, m_name);
  setTabOrder(m_name, m_taxId);
  setTabOrder(m_taxId, m_footNote);
  setTabOrder(m_footNote, m_continue);
  setTabOrder(m_continue, m_cancel);

  connect(m_continue, &QPushButton::clicked, this, [this] {
    m_model.SetBroker(m_broker->text().toStdString());
    m_model.SetAccount(m_account->text().toStdString());
    m_model.SetUserName(m_name->text().toStdString());
    m_model.SetTaxId(m_taxId->text().toStdString());
    m_model.SetFootNote(m_footNote->text().toStdString());
    // A cell that yields no date still has to reach the model, so an explicitly invalid date is
    // passed in place of a default one that could pass for a real day.
    COleDateTime date;
    if (!m_date->GetTime(date)) date.SetStatus(COleDateTime::invalid);
    m_model.SetDatePrinted(date);
    // Runs after all six setters, so the model sees the complete new input, and before accept()
    // ends the dialog.
    m_model.OnContinue();
    accept();
  });
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    m_model.OnCancel();
    reject();
  });
  m_date->setFocus();
}

void CPrintLabelsDlg::InitToolTips() {
  m_ToolTips.SetToolTip(1339, "Select/Change the Print Date.");
  m_ToolTips.SetToolTip(1338, "Enter broker name.");
  m_ToolTips.SetToolTip(1055, "Enter Account.");
  m_ToolTips.SetToolTip(1236, "Enter the User/Company Name.");
  m_ToolTips.SetToolTip(1185, "Enter Tax Ref. ID/SSN.");
  m_ToolTips.SetToolTip(1511, "Enter a Foot Note here.");
  m_ToolTips.SetToolTip(1, "Press to continue.");
  m_ToolTips.SetToolTip(2, "Press to close the dialog.");
}
