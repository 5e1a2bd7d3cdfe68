#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/shell/frame/GScreenView.h"
#include "ui/shell/frame/ScreenPrintFlow.h"

class CHoverButton;
class GBitmapFrame;
class GChoiceComboBox;
class GChooserButton;
class GDataListBox;
class GDataListCtrl;
class GDateCell;
class GDisplayStatic;
class GFontStatic;
class GViewListCtrl;
class HManualLotsScreen;

// The Groups screen (view 129): how the user's opening and closing trades
// were matched into gain/loss groups, and what is left unmatched.
//
// The list face (views 0 to 13) shows one category of trades with the
// totals of its columns above the list and Add, Modify and Delete; the
// manual face (view 14, "Change Groups - Manual Groups") is a workbench of
// four lists (ungrouped opens and closes, the groups and the trades of the
// chosen group) with Group, Ungroup, Lock, Unlock and Clear.
//
// The view computes nothing about groups: every choice goes to the screen
// model HManualLotsScreen as a page message with the interface of the
// control that changed, and the model fills the lists, the totals, the
// panel labels and the buttons' states through the interfaces registered
// here. The view keeps the program's report criteria in step with its
// selectors and follows them whenever it is shown.
class CTaxView : public GScreenView, public ICommandTarget {
 public:
  // Control ids of the form.
  enum : int {
    kDescription = 1249,
    kTotalAmount = 1253,
    kTotalQuantity = 1250,
    kTotalFees = 1252,
    kTotalCommission = 1251,
    kViewChooser = 1378,
    kModeChooser = 1376,
    kYearChooser = 1391,
    kRangeChooser = 1385,
    kPeriodChooser = 1393,
    kToDate = 1388,
    kFromDate = 1387,
    kSecurityTypeCombo = 1119,
    kSecurityTypeLabel = 1034,
    kOpenShowLabel = 1247,
    kCloseShowLabel = 1248,
    kOpenChooser = 1246,
    kCloseChooser = 1245,
    kGroupsChooser = 1073,
    kAccountCombo = 1942,
    kAccountsLabel = 1028,
    kGroupsViewLabel = 1090,
    kCloseQuantityLabel = 1068,
    kTermsLabel = 1070,
    kOpenQuantityLabel = 1069,
    kClear = 1016,
    kOpenList = 1031,
    kCloseList = 1029,
    kDetailsLabel = 1024,
    kTradesList = 1033,
    kGroupsList = 1032,
    kTransactionsLabel = 1021,
    kGroupsLabel = 1481,
    kTitle = 1019,
    kUngroup = 1015,
    kGroup = 1014,
    kSecurities = 1013,
    kLock = 1017,
    kUnlock = 1479,
    kList = 1395,
    kModify = 1011,
    kDelete = 1005,
    kAdd = 1289,
  };
  // Commands the view takes.
  enum : int {
    kCmdManualGroups = 32807,
    kCmdReviewUnmatched = 32857,
    kCmdDelete = 32810,
  };
  // Page messages of the screen.
  enum : int {
    kMsgSelChange = 1,
    kMsgDelete = 3,
    kMsgGroup = 4,
    kMsgUngroup = 5,
    kMsgClear = 8,
    kMsgFocusChange = 14,
    kMsgLock = 18,
    kMsgUnlock = 19,
  };

  explicit CTaxView(QWidget* parent = nullptr);
  ~CTaxView() override;
  // Makes the Groups screen the frame's screen 129 (View > Groups, F5, and
  // the Groups buttons of the other screens).
  static void Register(CMainFrame& frame);

  // ScreenView.
  void OnInitialUpdate() override;
  void OnActivateView(bool active) override;
  // HViewHost: the selectors follow the program's report criteria.
  void SyncFromCriteria() override;

  // ICommandTarget: printing, Edit > Delete and the commands of other
  // screens.
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState& state) override;
  ScreenPrintFlow& PrintFlow() { return m_Print; }

  // The control of a dialog id; null for an id the view does not have.
  QWidget* Control(int id) const;
  GChooserButton* Chooser(int id) const;
  GDataListCtrl* List(int id) const;
  GViewListCtrl* LotList() const { return m_List; }
  GChoiceComboBox* Accounts() const { return m_Accounts; }
  GChoiceComboBox* SecurityTypes() const { return m_SecurityTypes; }
  GDataListBox* Securities() const { return m_Securities; }
  GDateCell* FromDate() const { return m_From; }
  GDateCell* ToDate() const { return m_To; }
  GDisplayStatic* Title() const { return m_Title; }
  HManualLotsScreen* Model() const;
  int Mode() const { return m_Mode; }
  int View() const { return m_View; }
  bool IsManualFace() const;
  bool IsSyncing() const { return m_Syncing; }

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
  // The list face's buttons: Add opens the add dialogs of the Transactions
  // screen without leaving this one; Modify hands the marked trade to the
  // Transactions screen's modification; Delete (also Edit > Delete and the
  // Delete key) sends the selected trades to the model.
  void OnAdd();
  void OnModify();
  void OnDelete();
  // The commands of other screens: the workbench on "Manual Groups"; the
  // unmatched sales of every year.
  void OnManualGroups();
  void OnReviewUnmatched();

  // The workbench.
  void OnGroupsListChanged();
  void OnCloseListChanged();
  void OnOpenListChanged();
  void OnClear();
  void OnGroup();
  void OnUngroup();
  void OnLock();
  void OnUnlock();

  // The steps the handlers share.
  void ApplyColumnPreferences();
  void FitColumns();
  void PositionTotals();
  // The total labels with their columns.
  std::vector<std::pair<QWidget*, int>> Totals();
  // After the model wrote a total: its column widened when the total needs
  // it, the totals placed again.
  void OnTotalChanged();
  void UpdateEditButtons();
  // The manual lists' widths for the account chosen.
  void SetManualWidths();
  // File > Print and Print Preview ask this first: false on the workbench
  // (the user is told).
  bool CanPrint();

 protected:
  void RegisterControls() override;
  HPage* CreatePage() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void BuildColumns();
  void FillChoosers();
  void RegisterInterfaces();
  void InitSelectors();
  void ShowManualFace(bool manual);
  void SetRangeControls(int range);
  void LayoutAll();
  void LayoutList();
  void LayoutManual();
  void ClearManualSelections();
  void FitManualColumns();
  // Gives the list the focus when it lacks it and tells the model.
  void FocusList(GDataListCtrl* list);
  // A list's selection as last seen; true when it changed (and, for
  // onlyGained, when it gained an item).
  bool SelectionChanged(GDataListCtrl* list, bool onlyGained);
  void RunGroupAction(int message, const char* failure);
  bool SecurityChosen() const;

  std::map<int, QWidget*> m_Controls;
  GChoiceComboBox* m_Accounts = nullptr;
  GChoiceComboBox* m_SecurityTypes = nullptr;
  GDataListBox* m_Securities = nullptr;
  GDisplayStatic* m_Title = nullptr;
  GBitmapFrame* m_DescriptionLabel = nullptr;
  GDateCell* m_From = nullptr;
  GDateCell* m_To = nullptr;
  GViewListCtrl* m_List = nullptr;
  std::map<int, CHoverButton*> m_Buttons;
  std::map<const GDataListCtrl*, std::vector<int>> m_SeenSelections;

  bool m_Syncing = false;
  bool m_Coordinating = false;
  bool m_ActivatedOnce = false;
  bool m_Fitting = false;
  int m_Mode = 0;
  int m_View = 0;
  int m_Range = 0;
  ScreenPrintFlow m_Print;
};
