#pragma once
#include "ui/controls/GDialog.h"

class CUndoEventDlg;
class GDateCell;
class QComboBox;
class QPushButton;
class QRadioButton;

// The form of "Undo Exercise/Assign/Expire Events": the account and the
// event type, "All" or a date range with its two date cells (read-only while
// "All" is chosen), OK and Cancel. A thin window over CUndoEventDlg.
class CUndoEventForm : public GDialog {
 public:
  CUndoEventForm(CUndoEventDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  GDateCell* FromCell() const { return m_From; }
  GDateCell* ToCell() const { return m_To; }

 protected:
  void reject() override;

 private:
  void Refresh();

  CUndoEventDlg& m;
  bool m_Refreshing = false;
  QComboBox* m_Account;
  QComboBox* m_Event;
  QRadioButton* m_All;
  QRadioButton* m_Range;
  GDateCell* m_From;
  GDateCell* m_To;
  QPushButton* m_Ok;
  QPushButton* m_Cancel;
};

namespace qmui {
// Registers the form with the page host.
void RegisterUndoEventForm();
}  // namespace qmui
