#pragma once
#include "ui/controls/GDialog.h"

class GDateCell;
class HPrintLabelsDialog;
class QLineEdit;
class QPushButton;

// The form of the print labels: the date printed and the five texts, limited
// to their lengths; in restricted mode broker, tax reference and
// user/company are disabled.
class CPrintLabelsDlg : public GDialog {
 public:
  CPrintLabelsDlg(HPrintLabelsDialog& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  GDateCell* DatePrinted() const { return m_date; }
  QLineEdit* BrokerEdit() const { return m_broker; }
  QLineEdit* AccountEdit() const { return m_account; }
  QLineEdit* UserNameEdit() const { return m_name; }
  QLineEdit* TaxIdEdit() const { return m_taxId; }
  QLineEdit* FootNoteEdit() const { return m_footNote; }
  QPushButton* ContinueButton() const { return m_continue; }

 private:
  HPrintLabelsDialog& m_model;
  GDateCell* m_date;
  QLineEdit* m_broker;
  QLineEdit* m_account;
  QLineEdit* m_name;
  QLineEdit* m_taxId;
  QLineEdit* m_footNote;
  QPushButton* m_continue;
  QPushButton* m_cancel;
};
