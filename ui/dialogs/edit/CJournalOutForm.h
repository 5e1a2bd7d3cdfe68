#pragma once
#include <string>
#include <vector>

#include "ui/controls/GDialog.h"

class CJournalOutDlg;
class GCheckListCtrl;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The form of "Journal Out Events": the ungrouped opening trades, the
// existing events, the Event Date, Transaction ID and Quantity, and Journal,
// Delete and Close. A thin window over CJournalOutDlg: each input goes to
// the model's handler and the model's state is shown again.
class CJournalOutForm : public GDialog {
 public:
  CJournalOutForm(CJournalOutDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  GCheckListCtrl* LotList() const { return m_Lots; }
  GCheckListCtrl* EventList() const { return m_Events; }

 protected:
  void reject() override;

 private:
  void Act(void (CJournalOutDlg::*operation)());
  void Refresh();
  void ReadInput();
  void LotSelectionChanged();
  void EventSelectionChanged();

  CJournalOutDlg& m;
  bool m_Refreshing = false;
  std::vector<std::vector<std::string>> m_ShownLots;
  std::vector<std::vector<std::string>> m_ShownEvents;
  GCheckListCtrl* m_Lots;
  GCheckListCtrl* m_Events;
  QDateEdit* m_Date;
  QLineEdit* m_TransId;
  QLineEdit* m_Quantity;
  QPushButton* m_Journal;
  QPushButton* m_Delete;
  QPushButton* m_Close;
};

namespace qmui {
// Registers the form with the page host.
void RegisterJournalOutForm();
}  // namespace qmui
