#pragma once
#include "ui/controls/GDialog.h"

class QLineEdit;
class QPushButton;
class CSendBackupDlg;

// The form of "Send Backup Preferences": the recipient's address and the
// ticket id, each filtered by the model as it is typed or pasted, Continue
// (enabled while an address is given) and Cancel. Ctrl and Alt keys do
// nothing in the ticket box.
class CSendBackupForm : public GDialog {
 public:
  CSendBackupForm(CSendBackupDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Writes the model's answer back into the box, keeping the cursor where
  // the removed character stood.
  static void WriteBack(QLineEdit* edit, const QString& typed, const std::string& kept);

  CSendBackupDlg& m;
  QLineEdit* m_Email;
  QLineEdit* m_Ticket;
  QPushButton* m_Continue;
};

namespace qmui {
// Registers the form with the page host.
void RegisterSendBackupForm();
}  // namespace qmui
