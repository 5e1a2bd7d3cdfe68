#pragma once
#include <vector>

#include "ui/controls/GDialog.h"

class CPropAddTransBasicPage;
class GAutoComboBox;
class GDateCell;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimeEdit;

// "Basic Info.", the first tab of the add/modify transaction sheet: action,
// account, symbol, the transacted and settled date and time, the amounts with
// their recalculation markers, the optional fees, the basis adjustments, the
// note and the list the trade goes to. A thin window over
// CPropAddTransBasicPage: each input goes to the page's handler and the
// page's state is shown again. The sheet's form embeds it as a widget.
class CPropAddTransBasicForm : public GDialog {
 public:
  explicit CPropAddTransBasicForm(CPropAddTransBasicPage& page, QWidget* parent = nullptr);
  void InitToolTips() override;
  // Before the first showing: the page's own set-up, then its state shown.
  bool OnInitDialog() override;

  // The sheet's Cancel button: leaving the symbol toward it changes nothing.
  void SetCancelButton(QWidget* cancel) { m_Cancel = cancel; }
  // Shows the page's state again (the sheet calls it after changing the page).
  void Refresh();
  // After a refusal: the refused field gets the focus, its text selected.
  void ApplyFocusRequest();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* MakeEdit(int id, bool amount);
  QLabel* MakeLabel(const QString& text, int id);
  void DateChanged(int id);
  void TimeChanged(int id);

  CPropAddTransBasicPage& m;
  QWidget* m_Cancel = nullptr;
  bool m_Refreshing = false;
  QComboBox* m_Action;
  QComboBox* m_Account;
  GAutoComboBox* m_Symbol;
  QCheckBox* m_JournalIn;
  QCheckBox* m_RiskMonitor;
  QCheckBox* m_KeepOpen;
  QRadioButton* m_TransactionList;
  QRadioButton* m_WatchList;
  GDateCell* m_TradeDate;
  GDateCell* m_SettleDate;
  QTimeEdit* m_TradeTime;
  QTimeEdit* m_SettleTime;
  std::vector<QLineEdit*> m_Edits;
  std::vector<QLineEdit*> m_AmountEdits;
  std::vector<QLabel*> m_Markers;
  std::vector<QLabel*> m_MarkLabels;
};
