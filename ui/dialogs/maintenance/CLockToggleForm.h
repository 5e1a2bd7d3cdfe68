#pragma once
#include "ui/controls/GDialog.h"

class CLockToggleDialog;
class GDateCell;
class QComboBox;
class QPushButton;
class QRadioButton;

// The form of "Lock/Unlock Groups" and "Smart Time": the intro text, the
// lock and unlock radios beside their dates (mode 0) or the account and the
// start and end dates (mode 1), OK and Cancel. Every choice goes to the
// model; the form closes once the model ended.
class CLockToggleForm : public GDialog {
 public:
  CLockToggleForm(CLockToggleDialog& model, QWidget* parent = nullptr);
  void InitToolTips() override;

 private:
  void ShowDates();
  void CloseWhenEnded();

  CLockToggleDialog& m;
  QRadioButton* m_Lock;
  QRadioButton* m_Unlock;
  GDateCell* m_First;
  GDateCell* m_Second;
  QComboBox* m_Accounts;
  QPushButton* m_Ok;
};

namespace qmui {
// Registers the form with the page host.
void RegisterLockToggleForm();
}  // namespace qmui
