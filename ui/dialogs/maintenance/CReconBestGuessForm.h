#pragma once
#include "ui/controls/GDialog.h"

class CReconBestGuessDlg;
class GDateCell;
class QCheckBox;
class QComboBox;
class QPushButton;

// The form of "Reconcile - Best Fit": the two step boxes, the account,
// dates, symbol and grouping, the two texts, Start and Cancel. Every choice
// goes to the model; the inputs follow the model's enable rules.
class CReconBestGuessForm : public GDialog {
 public:
  CReconBestGuessForm(CReconBestGuessDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

 private:
  void FillSymbols();
  void RefreshState();
  void CloseWhenEnded();

  CReconBestGuessDlg& m;
  QComboBox* m_Accounts;
  QComboBox* m_Symbols;
  QComboBox* m_Grouping;
  GDateCell* m_Start;
  GDateCell* m_End;
  QPushButton* m_StartButton;
  bool m_filling = false;
};

namespace qmui {
// Registers the form with the page host.
void RegisterReconBestGuessForm();
}  // namespace qmui
