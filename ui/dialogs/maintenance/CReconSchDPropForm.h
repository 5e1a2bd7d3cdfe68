#pragma once
#include <array>
#include <vector>

#include <QPointer>

#include "ui/controls/GPropertySheet.h"

class CReconSchDPropDlg;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QShortcut;
class QTabWidget;
class QTextEdit;

// The gain/loss reconciliation wizard's window: a sheet in wizard mode with
// the account page and the status page, whose seven tabs carry the steps'
// coloured squares. Everything shown comes from the sheet's model; the form
// passes the user's choices in and shows the model again. It is shown
// modeless: a detail's rows on the main window's screens can be opened and
// changed while the wizard stays open beside it.
class QWindow;

class CReconSchDPropForm : public GPropertySheet {
 public:
  CReconSchDPropForm(CReconSchDPropDlg& model, QWidget* parent = nullptr);
  ~CReconSchDPropForm() override;

  // Shows the model as it is now.
  void Sync();

  QTabWidget* StepTabs() const { return m_steps; }
  QPushButton* ContinueButton() const { return m_continue; }
  QPushButton* BackButton() const { return m_back; }
  QPushButton* PrintButton() const { return m_print; }
  QPushButton* CloseButton() const { return m_close; }
  QComboBox* AccountCombo() const { return m_account; }
  QComboBox* RangeTypeCombo() const { return m_rangeType; }
  QComboBox* YearCombo() const { return m_year; }
  QComboBox* PeriodCombo() const { return m_period; }
  // A row's "Show Details" on the account page (0 a to 12 m).
  QPushButton* DetailButton(int row) const { return m_details.at(static_cast<size_t>(row)); }
  // The step page's button of the id; null when it has none.
  QPushButton* StepButton(int step, int id) const;

  void reject() override;

  // True while the wizard is folded to its strip beside a detail's rows.
  bool IsFolded() const { return m_folded; }
  // The strip's button that shows the wizard whole again.
  QPushButton* UnfoldButton() const { return m_unfold; }
  // The wizard shown whole again, where it was before it folded; nothing
  // when it is whole. Coming back to the wizard (it takes the keyboard) does
  // the same.
  void Unfold();
  // Brings the open wizard back whole and to the front, with the keyboard
  // (Tools > Reconcile Gain/Loss while it is open, and Alt+R, the letter of
  // its strip's button, in the main window); false when none is open.
  static bool BringBack();

 protected:
  // Coming back to the wizard after a detail shows the data as it is now.
  bool event(QEvent* event) override;

 private:
  void BuildAccountPage(GPropertyPage* page);
  void BuildStatusPage(GPropertyPage* page);
  void DatesChanged(bool fromChanged);
  void ShowStatusPage(bool show);
  // A detail shown on the main window: the wizard moves where it covers
  // least of that window (beside it when the screen has room), so that the
  // rows it asked for are in sight. Where it would still lie over much of
  // that window (a main window that fills the screen), it folds to a small
  // strip with a button that brings it back, placed where it covers least.
  void MoveAside();
  // The place of the given size, from the wizard's own, that covers least
  // of the main window, kept on the screen; the area it covers.
  QPoint LeastCovering(const QSize& size, long long& covered) const;

  CReconSchDPropDlg& m;
  QComboBox* m_account = nullptr;
  QComboBox* m_rangeType = nullptr;
  QComboBox* m_year = nullptr;
  QComboBox* m_period = nullptr;
  QLabel* m_fromLabel = nullptr;
  QLabel* m_toLabel = nullptr;
  std::array<QPushButton*, 13> m_details{};
  std::array<std::vector<QPushButton*>, 7> m_stepButtons{};
  QLabel* m_exportLabel = nullptr;
  QPushButton* m_exportButton = nullptr;
  QDateEdit* m_from = nullptr;
  QDateEdit* m_to = nullptr;
  std::array<QLabel*, 13> m_rows{};
  QLabel* m_square = nullptr;
  QLabel* m_overall = nullptr;
  QTabWidget* m_steps = nullptr;
  std::array<QLabel*, 7> m_stepTexts{};
  // Each step page's rows: a square, the label and the value.
  std::array<std::vector<std::array<QLabel*, 3>>, 7> m_stepRows{};
  QLabel* m_washSale = nullptr;
  QTextEdit* m_notes = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_continue = nullptr;
  QPushButton* m_print = nullptr;
  QPushButton* m_close = nullptr;
  bool m_syncing = false;
  QWidget* m_strip = nullptr;
  QPushButton* m_unfold = nullptr;
  bool m_folded = false;
  QRect m_wholeGeometry;
  // The last window other than this one that had the keyboard.
  QPointer<QWindow> m_keysBefore;
  // Alt+R in the main window while the wizard is open.
  QPointer<QShortcut> m_returnKey;
};

namespace qmui {
// Registers the wizard's form with the page host.
void RegisterReconcileWizardForm();
}  // namespace qmui
