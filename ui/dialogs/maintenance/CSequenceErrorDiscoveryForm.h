#pragma once
#include <string>
#include <vector>

#include "ui/controls/GDialog.h"

class CSequenceErrorDiscoveryDlg;
class GCheckListCtrl;
class GXListCtrl;
class QPushButton;
class QTableView;

// The form of "Find and Fix Sequence Errors": the error list with its Change
// boxes (1621, sorted by a heading click, a header box ticking the whole
// column), the preview of the selected row's correction (1620), and Find,
// Update and Close. A thin window over CSequenceErrorDiscoveryDlg.
class CSequenceErrorDiscoveryForm : public GDialog {
 public:
  CSequenceErrorDiscoveryForm(CSequenceErrorDiscoveryDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  GCheckListCtrl* ErrorList() const { return m_Errors; }
  GXListCtrl* PreviewList() const { return m_Preview; }
  QPushButton* FindButton() const { return m_Find; }
  QPushButton* UpdateButton() const { return m_Update; }
  QPushButton* CloseButton() const { return m_Close; }

 protected:
  void reject() override;

 private:
  void Act(void (CSequenceErrorDiscoveryDlg::*operation)());
  // The list's boxes into the model.
  void TakeChecks();
  void Refresh();
  void ShowPreview();
  void FitColumns(QTableView* list, std::vector<int>& widths);

  CSequenceErrorDiscoveryDlg& m;
  bool m_Refreshing = false;
  std::vector<std::vector<std::string>> m_ShownRows;
  std::vector<int> m_ErrorWidths, m_PreviewWidths;
  GCheckListCtrl* m_Errors;
  GXListCtrl* m_Preview;
  QPushButton* m_Find;
  QPushButton* m_Update;
  QPushButton* m_Close;
};

namespace qmui {
// Registers the form with the page host.
void RegisterSequenceErrorDiscoveryForm();
}  // namespace qmui
