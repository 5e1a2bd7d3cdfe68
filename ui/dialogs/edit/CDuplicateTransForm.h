#pragma once
#include "ui/controls/GDialog.h"

class CDuplicateTransDlg;
class GCheckListCtrl;
class QPushButton;

// The form of "Find/Edit Duplicate Transactions": the rule's three texts,
// the list of references and their duplicates with the Ignore, Delete and
// Clear boxes, and Find, Update and Close. A thin window over
// CDuplicateTransDlg; the first find runs once the window is shown.
class CDuplicateTransForm : public GDialog {
 public:
  CDuplicateTransForm(CDuplicateTransDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  GCheckListCtrl* List() const { return m_List; }
  QPushButton* FindButton() const { return m_Find; }
  QPushButton* UpdateButton() const { return m_Update; }
  QPushButton* CloseButton() const { return m_Close; }
  // The list shown again from the model.
  void Refresh();

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  CDuplicateTransDlg& m;
  bool m_Shown = false;
  GCheckListCtrl* m_List;
  QPushButton* m_Find;
  QPushButton* m_Update;
  QPushButton* m_Close;
};

namespace qmui {
// Registers the form with the page host.
void RegisterDuplicateTransForm();
}  // namespace qmui
