#pragma once
#include <string>
#include <vector>

#include "ui/controls/GDialog.h"

class CMarkToMarketDlg;
class GCheckListCtrl;
class GEditListCtrl;
class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;

// The form of "Mark-to-Market Adjustments": the account and the tax
// period's last day with Refresh, the price source with Import, the symbols
// with their open shares and typed prices, the existing events with Delete,
// and Apply and Close. A thin window over CMarkToMarketDlg; while it is
// shown, a printable key typed outside the date picker is taken only when it
// is a digit or a point.
class CMarkToMarketForm : public GDialog {
 public:
  CMarkToMarketForm(CMarkToMarketDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  GEditListCtrl* SymbolList() const { return m_Symbols; }
  GCheckListCtrl* EventList() const { return m_Events; }

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Act(void (CMarkToMarketDlg::*operation)());
  void Refresh();

  CMarkToMarketDlg& m;
  bool m_Refreshing = false;
  bool m_Filtering = false;
  std::vector<std::vector<std::string>> m_ShownSymbols;
  std::vector<std::vector<std::string>> m_ShownEvents;
  QComboBox* m_Account;
  QDateEdit* m_Date;
  QPushButton* m_Refresh;
  QRadioButton* m_User;
  QRadioButton* m_Internet;
  QPushButton* m_Import;
  GEditListCtrl* m_Symbols;
  GCheckListCtrl* m_Events;
  QPushButton* m_Delete;
  QPushButton* m_Apply;
  QPushButton* m_Close;
};

namespace qmui {
// Registers the form with the page host.
void RegisterMarkToMarketForm();
}  // namespace qmui
