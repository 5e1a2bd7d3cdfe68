#pragma once
#include <string>
#include <vector>

#include "ui/controls/GDialog.h"

class CShortDiscoveryDlg;
class GXListCtrl;
class QPushButton;

// The form of "Long/Short Transaction Discovery": the instruction text, the
// list of findings with their "Ignore" and "Change" boxes (a header box ticks
// a whole column), and Find, Update, Close and Cancel. A thin window over
// CShortDiscoveryDlg.
class CShortDiscoveryForm : public GDialog {
 public:
  CShortDiscoveryForm(CShortDiscoveryDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  GXListCtrl* List() const { return m_List; }
  QPushButton* FindButton() const { return m_Find; }
  QPushButton* UpdateButton() const { return m_Update; }
  QPushButton* CloseButton() const { return m_Close; }
  QPushButton* CancelButton() const { return m_Cancel; }

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  void Act(void (CShortDiscoveryDlg::*operation)());
  // The list's boxes into the model.
  void TakeChecks();
  void Refresh();
  void FitColumns();
  // Widens the shown window, as far as the screen allows, until every
  // column of the list shows whole beside room for its scroll bar.
  void WidenToColumns();

  CShortDiscoveryDlg& m;
  std::vector<std::vector<std::string>> m_ShownRows;
  std::vector<int> m_Widths;
  GXListCtrl* m_List;
  QPushButton* m_Find;
  QPushButton* m_Update;
  QPushButton* m_Close;
  QPushButton* m_Cancel;
};

namespace qmui {
// Registers the form with the page host.
void RegisterShortDiscoveryForm();
}  // namespace qmui
