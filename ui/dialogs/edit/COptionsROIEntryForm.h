#pragma once
#include "ui/controls/GDialog.h"

class CEnumComboBox;
class COptionsROIEntryDlg;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The form of "Add/Modify Option Estimate Entry": the option symbol (an
// editable, sorted, upper-case combo box), the option's details, the price
// source and the two prices, and Update, Add/Modify and Close. A thin window
// over COptionsROIEntryDlg: every action runs the model's operation and shows
// its state again; the window closes once the model ended.
class COptionsROIEntryForm : public GDialog {
 public:
  COptionsROIEntryForm(COptionsROIEntryDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  CEnumComboBox* SymbolCombo() const { return m_Symbol; }
  QLineEdit* Edit(int id) const;

 protected:
  void reject() override;

 private:
  void Act(void (COptionsROIEntryDlg::*operation)());
  void Refresh();
  QLineEdit* MakeEdit(int id, bool readOnly);

  COptionsROIEntryDlg& m;
  CEnumComboBox* m_Symbol;
  QLineEdit* m_OptionDescription;
  QLineEdit* m_OptionPrice;
  QLineEdit* m_Strike;
  QLineEdit* m_Underlying;
  QLineEdit* m_UnderlyingDescription;
  QLineEdit* m_StockPrice;
  QRadioButton* m_User;
  QRadioButton* m_Internet;
  QPushButton* m_Update;
  QPushButton* m_AddModify;
  QPushButton* m_Close;
};

namespace qmui {
// Registers the form with the page host.
void RegisterOptionsRoiForm();
}  // namespace qmui
