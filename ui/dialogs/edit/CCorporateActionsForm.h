#pragma once
#include <vector>

#include "ui/controls/GDialog.h"

class CCorporateActionsDlg;
class GCheckListCtrl;
class GDateCell;
class GFontButton;
class QComboBox;
class QLineEdit;
class QPushButton;

// The form of "Corporate Actions": the Summary list of symbols, the Details
// list of the selected symbol's actions, the entry fields of a split or
// reverse split, the help link and Clear, Add, Modify, Apply CA, Delete and
// Close. A thin window over CCorporateActionsDlg: each input goes to the
// model's handler and the model's state is shown again.
class CCorporateActionsForm : public GDialog {
 public:
  CCorporateActionsForm(CCorporateActionsDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Act(void (CCorporateActionsDlg::*operation)());
  void AfterInput();
  void Refresh();
  void RefreshLists();
  void SummarySelectionChanged();
  void DetailSelectionChanged();
  QLineEdit* MakeEdit(int id, int maxLength, bool rightAligned);
  QComboBox* MakeCombo(int id);

  CCorporateActionsDlg& m;
  bool m_Refreshing = false;
  std::vector<std::vector<std::string>> m_ShownSummary;
  std::vector<std::vector<std::string>> m_ShownDetails;
  GCheckListCtrl* m_Summary;
  GCheckListCtrl* m_Details;
  GDateCell* m_CaDate;
  GDateCell* m_RecordDate;
  QComboBox* m_Action;
  QComboBox* m_OldSymbol;
  QComboBox* m_NewSymbol;
  QComboBox* m_Fraction;
  GFontButton* m_Help;
  std::vector<QLineEdit*> m_Edits;
  std::vector<QPushButton*> m_Buttons;
};

namespace qmui {
// Registers the form with the page host.
void RegisterCorporateActionsForm();
}  // namespace qmui
