#pragma once
#include "ui/controls/GDialog.h"

class HAccountDialog;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The form of the account dialog (add or modify): the fields of the model in
// the layout of the form, every edit passed to the model and the enabled
// states read back from it. OK asks the model to save; the form closes once
// the model ended.
class CAddAccountDlg : public GDialog {
 public:
  CAddAccountDlg(HAccountDialog& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* TaxIdEdit() const { return m_taxId; }
  QRadioButton* MarkToMarketYes() const { return m_m2mYes; }
  QRadioButton* MarkToMarketNo() const { return m_m2mNo; }
  QRadioButton* TaxableYes() const { return m_taxYes; }
  QRadioButton* TaxableNo() const { return m_taxNo; }
  QComboBox* ReportCurrencyBox() const { return m_currency; }
  QLabel* ReportCurrencyNote() const { return m_currencyNote; }
  QLineEdit* ReportDescriptionEdit() const { return m_description; }
  QComboBox* BrokerBox() const { return m_broker; }
  QPushButton* HelpLink() const { return m_help; }
  QLineEdit* AccountNumberEdit() const { return m_number; }
  QLineEdit* UserIdEdit() const { return m_userId; }
  QLineEdit* PasswordEdit() const { return m_password; }
  QCheckBox* SyncBox() const { return m_sync; }
  QPushButton* OkButton() const { return m_ok; }

 private:
  void Refresh();
  void OnOk();

  HAccountDialog& m_model;
  bool m_refreshing = false;
  QLineEdit* m_name;
  QLineEdit* m_taxId;
  QRadioButton* m_m2mYes;
  QRadioButton* m_m2mNo;
  QRadioButton* m_taxYes;
  QRadioButton* m_taxNo;
  QComboBox* m_currency;
  QLabel* m_currencyNote;
  QLineEdit* m_description;
  QComboBox* m_broker;
  QPushButton* m_help;
  QLineEdit* m_number;
  QLineEdit* m_userId;
  QLineEdit* m_password;
  QCheckBox* m_sync;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};
