#pragma once
#include "ui/controls/GDialog.h"

class CAutoExerciseAssignExpireDlg;
class GXListCtrl;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The form of "Automatically Exercise/Assign/Expire Options": the notes, the
// candidate list with its check cells, the in-place date picker and number
// edit, and Find, Update and Close. A thin window over
// CAutoExerciseAssignExpireDlg: clicks, ticks and edits go to the model and
// its rows are shown again.
class CAutoExerciseAssignExpireForm : public GDialog {
 public:
  CAutoExerciseAssignExpireForm(CAutoExerciseAssignExpireDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;

  GXListCtrl* List() const { return m_List; }
  QDateEdit* DatePicker() const { return m_Date; }
  QLineEdit* NumberEdit() const { return m_Number; }

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnFind();
  void OnUpdate();
  void OnClose();
  void OnCellClicked(int row, int column);
  void CommitDate();
  void CommitNumber();
  void FillList();
  void ShowRow(int row);
  void ShowHeaderImages();
  void TakeHeaderTicks();
  void HideEditors();

  CAutoExerciseAssignExpireDlg& m;
  GXListCtrl* m_List;
  QDateEdit* m_Date;
  QLineEdit* m_Number;
  QPushButton* m_Find;
  QPushButton* m_Update;
  QPushButton* m_Close;
  bool m_Committing = false;
};

namespace qmui {
// Registers the form with the page host.
void RegisterAutoExerciseAssignExpireForm();
}  // namespace qmui
