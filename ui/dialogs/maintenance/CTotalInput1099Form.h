#pragma once
#include "ui/controls/GDialog.h"

class CTotalInput1099Dlg;
class GCheckListCtrl;
class GEditListCtrl;
class QLabel;
class QPushButton;
class QTableView;

// The form of the 1099 totals: the groups to include in the several-types
// figure, the amounts typed per group, their sum, Update and Close. A thin
// window over CTotalInput1099Dlg; while it is shown only digits, "." and "-"
// can be typed into it.
class CTotalInput1099Form : public GDialog {
 public:
  CTotalInput1099Form(CTotalInput1099Dlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  GCheckListCtrl* CheckList() const { return m_Checks; }
  GEditListCtrl* AmountList() const { return m_Amounts; }
  QLabel* Total() const { return m_Total; }
  QPushButton* UpdateButton() const { return m_Update; }

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fill();
  void FillChecks();
  void FillAmounts();
  void TakeOpenAmount();
  // Sizes the list's columns to show every heading and value whole within
  // the list's width (the first column at least firstWidth wide).
  static void FitColumns(QTableView& list, int firstWidth);
  // The width of the amounts list's names column: the widest name's.
  int AmountNamesWidth() const;

  CTotalInput1099Dlg& m;
  GCheckListCtrl* m_Checks = nullptr;
  GEditListCtrl* m_Amounts = nullptr;
  QLabel* m_Total;
  QPushButton* m_Update;
  bool m_Filtering = false;
  int m_CheckHeadingWidth = 0;
};

namespace qmui {
// Registers the form with the page host.
void RegisterTotalInput1099Form();
}  // namespace qmui
