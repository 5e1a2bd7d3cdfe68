#pragma once
#include "ui/controls/GDialog.h"

class HAccountSelection;
class HImportOptionsPage;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;

// The form of the account selection: the account box, and by mode the scope
// radios, the time span of a lot's fills or nothing else (compact layout).
// The same form shows the import options of a broker-layout file ("Import
// Options": the account to import into and "Automatic Import" or "Manual
// Import"), preselecting the program's current account.
class CAccountSelectionDlg : public GDialog {
 public:
  CAccountSelectionDlg(HAccountSelection& model, QWidget* parent = nullptr);
  CAccountSelectionDlg(HImportOptionsPage& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  QComboBox* AccountBox() const { return m_account; }
  QGroupBox* AccountGroup() const { return m_accountGroup; }
  QGroupBox* ScopeGroup() const { return m_scopeGroup; }
  QRadioButton* FirstRadio() const { return m_first; }
  QRadioButton* SecondRadio() const { return m_second; }
  QLabel* TimeSpanLabel() const { return m_timeLabel; }
  QTimeEdit* TimeSpan() const { return m_time; }
  QPushButton* ContinueButton() const { return m_continue; }
  QPushButton* CancelButton() const { return m_cancel; }

 private:
  void Build();
  // The window, whose layout fixes its size, made at least as wide as the
  // title bar needs to show its title whole.
  void KeepTitleWhole();
  void OnContinue();

  HAccountSelection* m_selection = nullptr;
  HImportOptionsPage* m_import = nullptr;
  QGroupBox* m_accountGroup = nullptr;
  QComboBox* m_account = nullptr;
  QGroupBox* m_scopeGroup = nullptr;
  QRadioButton* m_first = nullptr;
  QRadioButton* m_second = nullptr;
  QLabel* m_timeLabel = nullptr;
  QTimeEdit* m_time = nullptr;
  QPushButton* m_continue = nullptr;
  QPushButton* m_cancel = nullptr;
};
