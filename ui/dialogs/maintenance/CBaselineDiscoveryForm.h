#pragma once
#include <functional>

#include "ui/controls/GDialog.h"

class CBaselineDiscoveryDlg;
class CBaselineDiscActReqDlg;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;

namespace baselineform {
class CurrentEditors;
class PositionRows;
class StatusLight;
}  // namespace baselineform

// The form of "Reconcile an Account (Missing Position Discovery)": the
// account box and explanation, the status light beside the status text, the
// three steps with the resets and the download link (shown while
// reconciliation is required), the position list with its Current editors
// (a typed quantity, refused by name when it is no number; "Long"/"Short"
// chosen), and the buttons. Every action goes to the model; the form then
// shows it again.
class CBaselineDiscoveryForm : public GDialog {
 public:
  CBaselineDiscoveryForm(CBaselineDiscoveryDlg& model, QWidget* parent = nullptr);
  ~CBaselineDiscoveryForm() override;
  void InitToolTips() override;
  void reject() override;

  QComboBox* AccountBox() const { return m_Accounts; }
  QTableView* List() const { return m_List; }
  QLabel* StatusText() const { return m_Status; }
  QWidget* Light() const;
  QRadioButton* ZeroRadio() const { return m_Zero; }
  QRadioButton* CalculatedRadio() const { return m_Calculated; }
  QRadioButton* BrokerRadio() const { return m_Broker; }
  QPushButton* Link() const { return m_Link; }
  QPushButton* RecalculateButton() const { return m_Recalculate; }
  QPushButton* SaveButton() const { return m_Save; }
  QWidget* Steps() const { return m_Steps; }

  // How the download link downloads (the sync download by default); tests
  // replace it.
  static std::function<void()>& DownloadRunner();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowModel();
  // Commits an open Current editor to the model; false when its quantity is
  // refused (the user is told and the editor stays). While the form is being
  // dismissed a refused quantity is let go instead.
  bool CommitEdits(bool dismissing = false);
  // Selects the Current cell of the row the model refused.
  void ShowRefused();

  CBaselineDiscoveryDlg& m;
  QComboBox* m_Accounts;
  QLabel* m_LastSync;
  QLabel* m_Status;
  baselineform::StatusLight* m_Light;
  QWidget* m_Steps;
  QRadioButton* m_Zero;
  QRadioButton* m_Calculated;
  QRadioButton* m_Broker;
  QPushButton* m_Link;
  QTableView* m_List;
  baselineform::PositionRows* m_Rows;
  baselineform::CurrentEditors* m_Editors;
  QPushButton* m_Recalculate;
  QPushButton* m_Save;
};

// The form of "Action Required: Add/Review Transactions".
class CBaselineDiscActReqForm : public GDialog {
 public:
  CBaselineDiscActReqForm(CBaselineDiscActReqDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  QRadioButton* AddRadio() const { return m_Add; }
  QRadioButton* HistoryRadio() const { return m_History; }

 private:
  CBaselineDiscActReqDlg& m;
  QRadioButton* m_Add;
  QRadioButton* m_History;
};

namespace qmui {
void RegisterBaselineDiscoveryForms();
}  // namespace qmui
