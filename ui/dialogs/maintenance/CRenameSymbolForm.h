#pragma once
#include "ui/controls/GDialog.h"

class CRenameSymbolDlg;
class QComboBox;
class QLineEdit;
class QPushButton;

// The form of "Symbol - Rename/Change Name": the account, the source symbol
// with its description, the destination (typed in upper case or chosen)
// with its description, Update and Close. A thin window over
// CRenameSymbolDlg.
class CRenameSymbolForm : public GDialog {
 public:
  CRenameSymbolForm(CRenameSymbolDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

 protected:
  void reject() override;

 private:
  void Act(void (CRenameSymbolDlg::*operation)());
  void Refresh();

  CRenameSymbolDlg& m;
  bool m_Refreshing = false;
  QComboBox* m_Account;
  QComboBox* m_From;
  QLineEdit* m_FromDescription;
  QComboBox* m_To;
  QLineEdit* m_ToDescription;
  QPushButton* m_Update;
  QPushButton* m_Close;
};

namespace qmui {
// Registers the form with the page host.
void RegisterRenameSymbolForm();
}  // namespace qmui
