#pragma once
#include <string>
#include <vector>

#include "ui/controls/GDialog.h"

class CExerciseAssignExpireDlg;
class GCheckListCtrl;
class GDateCell;
class NumberFieldGuard;
class QComboBox;
class QLineEdit;
class QPushButton;

// The form of "Exercise/Assign/Expire Options - Part 1": the option trades,
// the events of the selected one, the event's date, action and contracts,
// and Add, Delete, Clear and Close. A thin window over
// CExerciseAssignExpireDlg: each input goes to the model's handler and the
// model's state is shown again.
class CExerciseAssignExpireForm : public GDialog {
 public:
  CExerciseAssignExpireForm(CExerciseAssignExpireDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  void Act(void (CExerciseAssignExpireDlg::*operation)());
  void Refresh();
  void SyncList(GCheckListCtrl* list, const std::vector<std::vector<std::string>>& rows,
                std::vector<std::vector<std::string>>& shown, int selected);
  int SelectedRow(GCheckListCtrl* list) const;
  void FollowFocusRequest();

  CExerciseAssignExpireDlg& m;
  bool m_Refreshing = false;
  bool m_Shown = false;
  std::vector<std::vector<std::string>> m_ShownOptions;
  std::vector<std::vector<std::string>> m_ShownEvents;
  GCheckListCtrl* m_Options;
  GCheckListCtrl* m_Events;
  GDateCell* m_Date;
  QComboBox* m_Action;
  QLineEdit* m_Quantity;
  NumberFieldGuard* m_QuantityGuard;
  QString m_ShownQuantity;
  QLineEdit* m_Shares;
  QLineEdit* m_TransId;
  std::vector<QPushButton*> m_Buttons;
};

namespace qmui {
// Registers the forms of both option event dialogs with the page host.
void RegisterOptionEventForms();
}  // namespace qmui
