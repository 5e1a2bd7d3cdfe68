#pragma once
#include "ui/controls/GDialog.h"

class CLotDiscoveryDlg;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The form of "Original Lot(s) From Fills Discovery": the current lot's
// fills with their ticks, the navigation between lots, the preview of the
// merged fills, and Find, Update Current, Select All Lots, Update All and
// Close. Every click goes to the model; the form then shows the model's
// lists, buttons, hints and page text again.
class CLotDiscoveryForm : public GDialog {
 public:
  CLotDiscoveryForm(CLotDiscoveryDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;
  void reject() override;

  QTableView* Fills() const { return m_Fills; }
  QTableView* Preview() const { return m_Preview; }

 private:
  QPushButton* AddButton(const QString& text, int id, void (CLotDiscoveryDlg::*handler)());
  // Shows the model's lists and state.
  void Refresh();
  // Shows the model's buttons, hints and page text.
  void RefreshState();

  CLotDiscoveryDlg& m;
  QTableView* m_Fills;
  QTableView* m_Preview;
  QStandardItemModel* m_FillItems;
  QStandardItemModel* m_PreviewItems;
  QLabel* m_Page;
  QLabel* m_HintAll;
  QLabel* m_HintCurrent;
  bool m_filling = false;
};

namespace qmui {
// Registers the form with the page host.
void RegisterLotDiscoveryForm();
}  // namespace qmui
