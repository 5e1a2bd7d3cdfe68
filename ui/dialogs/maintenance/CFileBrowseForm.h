#pragma once
#include "ui/controls/GDialog.h"

class QLineEdit;
class QPushButton;

namespace qmconvert {
class CFileBrowseDlg;
}

// The form of "Select Import Location": where the previous version's data
// lies (a file or a folder, with the Browse button the mode leaves shown)
// and where its broker list file is, then Import or Cancel. A thin window
// over CFileBrowseDlg: what the user types goes into the model, every button
// runs the model's operation and the fields show the model's texts again;
// Import closes the form once the model ended.
class CFileBrowseForm : public GDialog {
 public:
  CFileBrowseForm(qmconvert::CFileBrowseDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

 private:
  void Act(void (qmconvert::CFileBrowseDlg::*operation)());
  void Refresh();
  QPushButton* MakeButton(int id);

  qmconvert::CFileBrowseDlg& m;
  QLineEdit* m_Database;
  QLineEdit* m_Broker;
};

namespace qmui {
// Registers the form with the page host.
void RegisterFileBrowseForm();
}  // namespace qmui
