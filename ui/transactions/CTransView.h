#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"
#include "screens/transactions/TransEditing.h"
#include "screens/transactions/TransViewRules.h"
#include "ui/shell/frame/GScreenView.h"
#include "ui/shell/frame/ScreenPrintFlow.h"

class CHoverButton;
class GBitmapFrame;
class GChoiceComboBox;
class GChooserButton;
class GDataListBox;
class GDateCell;
class GDisplayStatic;
class GFontButton;
class GFontStatic;
class GViewListCtrl;
class HTransactionScreen;
class QLineEdit;
class QPoint;

// The Transactions screen (view 127): the user's transactions narrowed by
// account, security type and symbol (By Symbol mode), category, display mode
// and date range, with the totals of their columns above the list.
//
// The view computes no transaction data: every choice goes to the screen
// model HTransactionScreen as page message 1 with the interface of the
// control that changed, and the model fills the lists and totals through the
// interfaces registered here. The view decides the columns and totals each
// category shows, the categories a security allows, the column order and
// sort marks (transview rules), keeps the program's report criteria in step
// with its selectors and follows them whenever it is shown.
//
// Controls are placed by pixel rectangles measured from the client area; a
// client lower than 325 pixels is laid out as 325 high.
class CTransView : public GScreenView, public ICommandTarget {
 public:
  static constexpr int kMinHeight = 325;
  // Control ids of the form.
  enum : int {
    kSecurityTypeLabel = 1026,
    kDescription = 1249,
    kViewChooser = 1212,
    kModeChooser = 1230,
    kYearChooser = 1211,
    kRangeChooser = 1206,
    kPeriodChooser = 1214,
    kToDate = 1208,
    kFromDate = 1207,
    kAccountCombo = 1942,
    kSecurityTypeCombo = 1944,
    kSearchField = 1947,
    kSearchText = 1812,
    kAccountsLabel = 1023,
    kSecurities = 1285,
    kTitle = 1019,
    kAdd = 1289,
    kModify = 1011,
    kDelete = 1005,
    kResearch = 1002,
    kCharts = 1003,
    kFindNow = 1501,
    kWithinLabel = 1808,
    kSearchLabel = 1809,
    kList = 1000,
  };
  // Commands the view takes.
  enum : int {
    kCmdDelete = 32810,
    kCmdAdjustSequence = 32822,
    kCmdAllYears = 32870,
  };
  static constexpr int kMsgDelete = 3;
  // The program setting that keeps the column order the user set.
  static constexpr const char* kColumnOrderKey = "trans_column_order";

  explicit CTransView(QWidget* parent = nullptr);
  ~CTransView() override;
  // Makes the Transactions screen the frame's screen 127 (View >
  // Transactions, F3, and the Transactions buttons of the other screens).
  static void Register(CMainFrame& frame);

  // ScreenView.
  void OnInitialUpdate() override;
  void OnActivateView(bool active) override;
  // Every screen told to refresh (a change of stored data): the shown list
  // is built again from the trades as now stored.
  void RefreshScreen() override;
  // The count of the status pane again (the shown duplicates may differ).
  void ApplyPreferences() override { UpdateStatusText(); }
  // HViewHost: the selectors follow the program's report criteria.
  void SyncFromCriteria() override;

  // ICommandTarget: printing, Edit > Delete, the commands of other screens
  // and the status pane's count.
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState& state) override;
  ScreenPrintFlow& PrintFlow() { return m_Print; }

  // The control of a dialog id; null for an id the view does not have.
  QWidget* Control(int id) const;
  HTransactionScreen* Model() const;
  GViewListCtrl* List() const { return m_List; }
  int Mode() const { return m_Mode; }
  int Category() const;
  bool IsSyncing() const { return m_Syncing; }
  const std::string& StatusText() const { return m_StatusText; }
  int LayoutHeight() const;

  // The selector handlers (also what the controls' notifications run).
  void OnAccountSelected();
  void OnSecurityTypeSelected();
  void OnSecuritySelected();
  void OnModeChanged();
  void OnViewChanged();
  void OnRangeChanged();
  void OnYearChanged();
  void OnPeriodChanged();
  void OnFromDateChanged();
  void OnToDateChanged();
  // The Delete button, the Delete key and Edit > Delete: the selected stored
  // transactions go to the model (message 3), which asks the user.
  void OnDelete();
  // Research and Charts: the research (or chart) page of the marked row's
  // symbol, or in By Symbol mode of the chosen security, on the Research screen.
  void OnResearch(bool chart);

  // Editing (CTransView_Edit.cpp). Add: the type chooser, then the dialog of
  // the chosen action (the Add button, Edit > Transaction(s) - Add/Modify and
  // the row menu).
  void OnAdd();
  // Modify: the marked row's transaction through EditTransaction; the lists
  // are rebuilt after a change (the Modify button, a double click, Enter).
  void OnModify();
  // The one entry that opens a stored transaction for modification, also
  // for the other screens; true when the caller refreshes its lists.
  bool EditTransaction(const std::string& transId, const std::string& actionText, const std::string& symbol,
                       double quantity, PackedTime tradeDate);
  // The row menu of the list at the row (-1: below the rows), shown at the
  // screen point; the chosen item runs.
  void ShowRowMenu(int row, const QPoint& globalPoint);
  // The menu's items as they would be offered for the row.
  std::vector<transedit::MenuItem> RowMenuItems(int row) const;
  void OnContextCommand(int item, int row);
  // Selects the transaction's row again after the list was rebuilt.
  void ReselectTransaction(int row, const std::string& transId);
  // Adjust Trades # Sequence (32822), and the move it makes.
  void OnAdjustSequence();
  bool AdjustSequenceEnabled() const;
  bool MoveTransactionTime(int row, bool up);
  // A test chooses the row menu's item instead of the user (0: none).
  void SetRowMenuChooser(std::function<int(const std::vector<transedit::MenuItem>&)> chooser) {
    m_RowMenuChooser = std::move(chooser);
  }

  // The steps the handlers share.
  void ApplyViewAvailability();
  void ApplyColumnPreferences();
  void FitColumns();
  void PositionTotals();
  // The total labels with their columns.
  std::vector<std::pair<QWidget*, int>> Totals();
  // After the model wrote a total: its column widened when the total needs
  // it, the totals placed again.
  void OnTotalChanged();
  void UpdateEditButtons();
  void UpdateStatusText();

 protected:
  void RegisterControls() override;
  HPage* CreatePage() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void InstallEditing();
  bool OnEditKey(int key);
  void BuildColumns();
  void FillChoosers();
  void RegisterInterfaces();
  void FillSearchFields();
  void InitSelectors();
  void SetupCategory(int view);
  void SetRangeControls(int range);
  void RunCommandChoice(int command);
  void LayoutAll();
  void LayoutList();
  bool SecurityChosen() const;
  GChooserButton* Chooser(int id) const;
  transview::SortPreferences StoredSortPreferences() const;
  void StoreColumnOrder();
  // The print job's source: the labels asked, the screen's columns, their
  // order and the totals line (null when the labels were cancelled).
  std::shared_ptr<platform::PageCountModel> MakePrintSource();

  std::map<int, QWidget*> m_Controls;
  GChoiceComboBox* m_Accounts = nullptr;
  GChoiceComboBox* m_SecurityTypes = nullptr;
  GChoiceComboBox* m_SearchFields = nullptr;
  QLineEdit* m_SearchText = nullptr;
  GDataListBox* m_Securities = nullptr;
  GDisplayStatic* m_Title = nullptr;
  GBitmapFrame* m_DescriptionLabel = nullptr;
  GBitmapFrame* m_SecurityTypeLabel = nullptr;
  GDateCell* m_From = nullptr;
  GDateCell* m_To = nullptr;
  GViewListCtrl* m_List = nullptr;
  GFontButton* m_FindNow = nullptr;
  std::map<int, CHoverButton*> m_Buttons;

  bool m_Syncing = false;
  bool m_ActivatedOnce = false;
  bool m_Active = false;
  bool m_RecountPosted = false;  // a status recount waits for the list's refill to end
  bool m_Fitting = false;
  bool m_ApplyingOrder = false;
  int m_Mode = 0;
  std::string m_StatusText;
  ScreenPrintFlow m_Print;
  HTransEditor m_Editor;
  std::function<int(const std::vector<transedit::MenuItem>&)> m_RowMenuChooser;
};
