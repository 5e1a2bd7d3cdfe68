#pragma once
#include <string>
#include <vector>

#include "ui/controls/GDialog.h"

class CExerciseAssignExpire2Dlg;
class GCheckListCtrl;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The form of "Exercise/Assign/Expire Options - Part 2": Naked or Covered,
// the option trade, the eligible stock trades with their filters, the stage
// labels and share counts, and OK and Close. A thin window over
// CExerciseAssignExpire2Dlg.
class CExerciseAssignExpire2Form : public GDialog {
 public:
  CExerciseAssignExpire2Form(CExerciseAssignExpire2Dlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  void Act(void (CExerciseAssignExpire2Dlg::*operation)());
  void Refresh();

  CExerciseAssignExpire2Dlg& m;
  bool m_Refreshing = false;
  bool m_Shown = false;
  std::vector<std::vector<std::string>> m_ShownOption;
  std::vector<std::vector<std::string>> m_ShownEligible;
  QRadioButton* m_Naked;
  QRadioButton* m_Covered;
  GCheckListCtrl* m_Option;
  GCheckListCtrl* m_Eligible;
  QGroupBox* m_Group;
  QLabel* m_Filter;
  QLabel* m_Buy;
  QLabel* m_Sale;
  QLabel* m_EventLabel;
  QLabel* m_Selected;
  QLabel* m_Needed;
  QPushButton* m_Ok;
};
