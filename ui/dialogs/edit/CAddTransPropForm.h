#pragma once
#include <utility>
#include <vector>

#include "ui/controls/GDialog.h"

class CAddTransPropDlg;
class CPropAddTransBasicForm;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace qmui {
// Registers the sheet's form with the page host.
void RegisterAddTransPropForm();
}  // namespace qmui

// The add/modify transaction sheet: the "Basic Info." tab, the "Diary & Risk
// Manager" tab, and OK, Recalculate and Close under them. A thin window over
// CAddTransPropDlg: after every input the sheet's state is shown again.
class CAddTransPropForm : public GDialog {
 public:
  enum Control { kUpdatePriceButton = 1543, kRiskProfileButton = 1865 };
  explicit CAddTransPropForm(CAddTransPropDlg& model, QWidget* parent = nullptr);
  ~CAddTransPropForm() override;
  bool OnInitDialog() override;
  void InitToolTips() override;

  CPropAddTransBasicForm* BasicForm() const { return m_Basic; }
  QPushButton* OkButton() const { return m_Ok; }
  QPushButton* RecalculateButton() const { return m_Recalculate; }
  QTreeWidget* DetailList() const { return m_Details; }
  QTabWidget* Tabs() const { return m_Tabs; }

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void OkClicked();
  QWidget* BuildRiskControls(QWidget* parent);
  QLineEdit* RiskEdit(int id, QWidget* parent);

  CAddTransPropDlg& m;
  bool m_Refreshing = false;
  QTabWidget* m_Tabs;
  CPropAddTransBasicForm* m_Basic;
  QCheckBox* m_RiskMonitor;
  QTreeWidget* m_Details;
  std::vector<QLineEdit*> m_RiskEdits;
  std::vector<std::pair<QRadioButton*, int>> m_FormRadios;  // radio, form (stop: 0..2, goal: 10..12)
  QRadioButton* m_NoMargin = nullptr;
  QRadioButton* m_Margin = nullptr;
  QPushButton* m_UpdatePrice = nullptr;
  QPushButton* m_RiskProfile = nullptr;
  QPushButton* m_Ok;
  QPushButton* m_Recalculate;
  QPushButton* m_Close;
};
