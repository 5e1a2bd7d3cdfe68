#pragma once
#include <vector>

#include "ui/controls/GDialog.h"

class CAddSecurityDlg;
class CEnumComboBox;
class GCheckListCtrl;
class GDateCell;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The form of "Add/Modify Security": the mode radios, the symbols list with
// its count and the equivalents list, the symbol's details, the option
// fields, the currency and contract fields, and Add, Save, Delete, Update
// All, Clear and Close. A thin window over CAddSecurityDlg: each input goes
// to the model's handler and the model's state is shown again.
class CAddSecurityForm : public GDialog {
 public:
  CAddSecurityForm(CAddSecurityDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Act(void (CAddSecurityDlg::*operation)());
  void Refresh();
  void RefreshLists();
  void ListSelectionChanged();
  QLineEdit* MakeEdit(int id, int maxLength, bool rightAligned = false);
  CEnumComboBox* MakeCombo(int id, bool editable);
  void SyncCombo(CEnumComboBox* combo, const std::vector<std::string>& items, int index, const std::string& text);

  CAddSecurityDlg& m;
  bool m_Refreshing = false;
  std::vector<std::vector<std::string>> m_ShownRows;
  std::vector<std::vector<std::string>> m_ShownEquivalents;
  QRadioButton* m_View;
  QRadioButton* m_Edit;
  QRadioButton* m_New;
  GCheckListCtrl* m_Symbols;
  GCheckListCtrl* m_Equivalents;
  QLabel* m_Count;
  CEnumComboBox* m_Type;
  CEnumComboBox* m_Underlying;
  CEnumComboBox* m_Base;
  CEnumComboBox* m_Currency;
  GDateCell* m_Expiration;
  QCheckBox* m_Leap;
  std::vector<QLineEdit*> m_Edits;
  std::vector<QLineEdit*> m_NumericEdits;
  std::vector<QPushButton*> m_Buttons;
  QPushButton* m_Research;
};

namespace qmui {
// Registers the form with the page host.
void RegisterAddSecurityForm();
}  // namespace qmui
