#pragma once
#include <functional>

#include "ui/controls/GDialog.h"

class CModifyReminderDlg;
class QLabel;
class QPushButton;
class QRadioButton;

// The form of "Apply Reminder": the reminder's title, the three choices, the
// note, OK and Cancel. A thin window over CModifyReminderDlg; when the model
// asks for the position history, the form has the main window show it and
// stays open.
class CModifyReminderForm : public GDialog {
 public:
  CModifyReminderForm(CModifyReminderDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  QRadioButton* Radio(int id) const;
  QPushButton* OkButton() const { return m_Ok; }

 protected:
  void accept() override;
  void reject() override;

 private:
  CModifyReminderDlg& m;
  QLabel* m_Title;
  QRadioButton* m_First;
  QRadioButton* m_History;
  QRadioButton* m_ExpireThis;
  QPushButton* m_Ok;
};

namespace qmui {
// Registers the form with the page host.
void RegisterModifyReminderForm();
// What shows the position history of the criteria's symbol (the main
// window: the Transactions screen and its position-history command); empty
// while there is none.
void SetPositionHistoryHandler(std::function<void()> handler);
}  // namespace qmui
