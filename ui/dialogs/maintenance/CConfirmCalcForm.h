#pragma once
#include <array>

#include "ui/controls/GDialog.h"

class CConfirmCalcDlg;
class QLabel;
class QPushButton;
class QRadioButton;
class QSortFilterProxyModel;
class QTableView;

namespace confirmcalcform {
class CandidateRows;
class PreviewRow;
}  // namespace confirmcalcform

// The form of "Recalculate Missing or Inconsistent Data Fields": the
// explanation and Find, the five alternatives, the candidates list with its
// check cells (sortable by column), the preview of the selected trade, Update
// and Close. Every action goes to the model; the lists show its rows.
class CConfirmCalcForm : public GDialog {
 public:
  CConfirmCalcForm(CConfirmCalcDlg& model, QWidget* parent = nullptr);
  ~CConfirmCalcForm() override;
  void InitToolTips() override;
  void reject() override;

  QTableView* Candidates() const { return m_Candidates; }
  QTableView* PreviewList() const { return m_Preview; }
  QRadioButton* Radio(int alternative) const { return m_Radios[alternative]; }
  QPushButton* FindButton() const { return m_Find; }
  QPushButton* UpdateButton() const { return m_Update; }
  QLabel* Hint() const { return m_Hint; }
  // The model's row of a row of the (sorted) view.
  int ModelRow(int viewRow) const;

 private:
  void ShowRows();
  void ShowPreview();

  CConfirmCalcDlg& m;
  QTableView* m_Candidates;
  QTableView* m_Preview;
  confirmcalcform::CandidateRows* m_Rows;
  QSortFilterProxyModel* m_Sorted;
  confirmcalcform::PreviewRow* m_PreviewRow;
  std::array<QRadioButton*, 5> m_Radios{};
  QLabel* m_AlternativeText;
  QLabel* m_Hint;
  QPushButton* m_Find;
  QPushButton* m_Update;
};

namespace qmui {
void RegisterConfirmCalcForm();
}  // namespace qmui
