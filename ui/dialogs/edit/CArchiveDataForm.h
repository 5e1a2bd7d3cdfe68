#pragma once
#include "ui/controls/GDialog.h"

class CArchiveDataDlg;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

// The form of "Archive Prior Tax Year(s)": the account, the first day to
// keep, the spans kept and removed, Continue and Close. A thin window over
// CArchiveDataDlg.
class CArchiveDataForm : public GDialog {
 public:
  CArchiveDataForm(CArchiveDataDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  QComboBox* AccountList() const { return m_Account; }
  QDateEdit* DatePicker() const { return m_Date; }
  QLabel* RetainFrom() const { return m_RetainFrom; }
  QLabel* RetainTo() const { return m_RetainTo; }
  QLabel* RemoveFrom() const { return m_RemoveFrom; }
  QLabel* RemoveTo() const { return m_RemoveTo; }
  QPushButton* ContinueButton() const { return m_Continue; }
  QPushButton* CloseButton() const { return m_Close; }

 private:
  void ShowSpans();

  CArchiveDataDlg& m;
  QComboBox* m_Account;
  QDateEdit* m_Date;
  QLabel* m_RetainFrom;
  QLabel* m_RetainTo;
  QLabel* m_RemoveFrom;
  QLabel* m_RemoveTo;
  QPushButton* m_Continue;
  QPushButton* m_Close;
};

namespace qmui {
// Registers the form with the page host.
void RegisterArchiveDataForm();
}  // namespace qmui
