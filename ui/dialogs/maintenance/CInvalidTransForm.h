#pragma once
#include <array>

#include "screens/maintenance/CInvalidTransDlg.h"
#include "ui/controls/GDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The form of "Invalid Baseline Transaction": the case's description, the
// five choices (radios), the apply-to-all check, OK and Cancel. Every click
// goes to the model; the form then shows the model's case again and closes
// once the model has ended.
class CInvalidTransForm : public GDialog {
 public:
  CInvalidTransForm(CInvalidTransDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;
  void reject() override;

  QRadioButton* Radio(int choice) const { return m_Radios[choice]; }
  QCheckBox* ApplyAll() const { return m_ApplyAll; }
  QLabel* Description() const { return m_Description; }
  QPushButton* Ok() const { return m_Ok; }

 private:
  // Shows the model's case, choices and check.
  void ShowModel();
  void CloseWhenEnded();

  CInvalidTransDlg& m;
  QLabel* m_Description;
  std::array<QRadioButton*, CInvalidTransDlg::kChoiceCount> m_Radios{};
  QCheckBox* m_ApplyAll;
  QPushButton* m_Ok;
};

namespace qmui {
void RegisterInvalidTransForm();
}  // namespace qmui
