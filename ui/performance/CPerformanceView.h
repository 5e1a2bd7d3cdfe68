#pragma once
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "performance/HPerformanceActions.h"
#include "ui/shell/frame/GScreenView.h"
#include "ui/shell/frame/ScreenPrintFlow.h"

class CGainLossChartWnd;
class CHoverButton;
class CHoverButton2;
class GBitmapButton;
class GBitmapFrame;
class GChoiceComboBox;
class GChooserButton;
class GDataListBox;
class GDataListCtrl;
class GDateCell;
class GDisplayStatic;
class GFontStatic;
class GViewListCtrl;
class HPerformanceScreen;
struct HReportCriteria;

// The Performance screen (view 130): the selection panel across the top
// (display mode, view kind, date range), the account and security selectors
// at the left, one of six tables or the chart window in the content area with
// its totals row above and its buttons below.
//
// The view computes nothing: every selection change goes to the screen model
// HPerformanceScreen as page message 1 with the interface of the control that
// changed, and the model fills the lists, totals and charts through the
// interfaces registered here. The view keeps the application's report
// criteria (the selection shared with the other screens) in step with its
// controls, and brings its controls in line with them whenever it is shown.
//
// Controls are placed by pixel rectangles measured from the client area; a
// client lower than its least room is laid out as high as that.
class CPerformanceView : public GScreenView, public ICommandTarget {
 public:
  static constexpr int kMinHeight = 340;
  static constexpr int kBySymbolMode = 11;
  static constexpr int kMarketTimingView = 15;
  static constexpr int kFromDateAndPeriod = 2;

  explicit CPerformanceView(QWidget* parent = nullptr);
  ~CPerformanceView() override;
  // Makes the Performance screen the frame's screen 130 (View > Performance,
  // F4, and the Performance buttons of the other screens).
  static void Register(CMainFrame& frame);

  // ScreenView.
  void OnInitialUpdate() override;
  void OnActivateView(bool active) override;
  // HViewHost: the controls follow the application's report criteria.
  void SyncFromCriteria() override { SyncFromSession(); }

  // The control of a dialog id; null for an id the view does not have.
  QWidget* Control(int id) const;
  HPerformanceScreen* Model() const;
  int DisplayMode() const { return m_DisplayMode; }
  int DisplayView() const { return m_DisplayView; }
  int DateRangeType() const { return m_DateRangeType; }
  // The table of a view kind (views 0 to 8); null for the chart views.
  GDataListCtrl* TableOf(int view) const;
  // The table of the current view kind; null for the chart views.
  GDataListCtrl* CurrentTable() const { return TableOf(m_DisplayView); }
  // The title of a view kind; empty for a value out of range.
  static std::string TitleOf(int view);
  // The client height the layout works with (at least kMinHeight).
  int LayoutHeight() const;
  // The least room of the screen: at least kMinHeight, and high enough for
  // the chart's least height between the view controls and the buttons, so
  // that a lower window scrolls the screen rather than cut the chart.
  QSize minimumSizeHint() const override;

  // Printing: File > Print (32812), File > Print Preview (57609) and the
  // preview's Print (57607), enabled with the program's printer, in
  // landscape, from a list source with the labels the user edited.
  static constexpr int kCmdPrintFromPreview = 57607;
  static constexpr const char* kLandscapeMessage = ScreenPrintFlow::kLandscapeMessage;
  bool OnCommand(int id) override { return m_Print.OnCommand(id) || OnEditCommand(id); }
  bool OnUpdateCommand(int id, CommandState& state) override {
    return ScreenPrintFlow::OnUpdateCommand(id, state) || OnUpdateEditCommand(id, state);
  }
  ScreenPrintFlow& PrintFlow() { return m_Print; }

  // The selection handlers (also what the controls' notifications run).
  void OnAccountChange();
  void OnSecurityTypeChange();
  void OnSecurityChange();
  void OnModeChange();
  void OnViewChange();
  void OnRangeTypeChange();
  void OnYearChange();
  void OnPeriodChange();
  void OnPeriodValueChange();
  void OnFromDateChange();
  void OnToDateChange();
  void OnPreviousPeriod();
  void OnNextPeriod();
  // The range from the From date and the span of the Period Value chooser.
  void SetRangeFromPeriodValue();
  // Outside From Date & Period: ends that cross are closed on the end just
  // moved (the other end takes its day), and the range is stored.
  void KeepRangeInOrder(bool fromMoved);
  // Stores the range in the report criteria unless the session is being read.
  void StoreRange(const COleDateTime& from, const COleDateTime& to);
  // Moves the From date into the period before or after and sets the range.
  void StepPeriod(bool forward);
  // Brings the controls in line with the application's report criteria.
  void SyncFromSession();

  // Tables and totals.
  void FitColumns();
  void FitSummaryColumns();
  void AlignTotals();
  void SetOptionColumns();
  void SetDetailColumns();
  void ApplyUnrealizedOrder();
  // The Add, Delete and Modify buttons follow the current table's selection.
  void UpdateButtons();

  // Editing from the screen (CPerformanceView_Edit.cpp): the buttons, the
  // lists' double click, Delete key and context menus run the actions.
  HPerformanceActions* Actions() const { return m_Actions.get(); }
  // The Edit menu's "Position Monitor - Add/Modify" (32821) and "Watch List
  // - Add/Modify" (32819); false for another id.
  bool OnEditCommand(int id);
  // Their update rule: enabled while the transaction type chooser and the
  // transaction sheet exist.
  bool OnUpdateEditCommand(int id, CommandState& state);
  // Shows a list's context menu at the screen point and runs the command
  // chosen. Tests set a chooser that picks from the items instead of the user.
  void ShowEditMenu(int tableId, const QPoint& globalPoint);
  void SetEditMenuChooser(std::function<int(const std::vector<HPerformanceActions::MenuItem>&)> chooser) {
    m_EditMenuChooser = std::move(chooser);
  }

 protected:
  void RegisterControls() override;
  HPage* CreatePage() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  void BuildColumns();
  void InitToolTips();
  void FillChoosers();
  // The year chooser's entries, "All" and the years of the lists
  // (FillYearChooser); false when they are so already.
  bool FillYears();
  void RegisterInterfaces();
  void RestoreSelections();
  void LayoutTopControls(int width);
  void LayoutLists(int width, int height);
  // Places the controls of the current view kind (tables, totals label, chart,
  // the view frame and the button row).
  void PlaceViewControls();
  void LayoutAll();
  void FitCurrentTable();
  void SetRangeTypeControls(int rangeType);
  void RedrawChartCaption();

  GChooserButton* Chooser(int id) const;
  GFontStatic* Static(int id) const;

  GChoiceComboBox* m_Accounts = nullptr;
  GChoiceComboBox* m_SecurityTypes = nullptr;
  GDataListBox* m_Securities = nullptr;
  GDisplayStatic* m_Description = nullptr;
  GDisplayStatic* m_ChartCaption = nullptr;
  GBitmapFrame* m_AccountsFrame = nullptr;
  GBitmapFrame* m_SecurityTypeFrame = nullptr;
  GBitmapFrame* m_ViewFrame = nullptr;
  GDateCell* m_From = nullptr;
  GDateCell* m_To = nullptr;
  CHoverButton2* m_Previous = nullptr;
  CHoverButton2* m_Next = nullptr;
  CHoverButton* m_Add = nullptr;
  CHoverButton* m_Delete = nullptr;
  CHoverButton* m_Modify = nullptr;
  CHoverButton* m_UpdatePrice = nullptr;
  CGainLossChartWnd* m_Chart = nullptr;
  GViewListCtrl* m_Unrealized = nullptr;
  GDataListCtrl* m_Risk = nullptr;
  GDataListCtrl* m_Roi = nullptr;
  GDataListCtrl* m_Options = nullptr;
  GDataListCtrl* m_Details = nullptr;
  GDataListCtrl* m_Summary = nullptr;
  std::map<int, QWidget*> m_Controls;

  ScreenPrintFlow m_Print;

  bool m_SuppressSession = false;
  int m_DisplayMode = 0;
  int m_DisplayView = 9;
  int m_DateRangeType = 0;
  bool m_Fitting = false;
  // The Unrealized table's order from the preferences.
  int m_FirstSort = 0, m_SecondSort = 0, m_FirstColumn = 0, m_SecondColumn = 1;

  // Editing (CPerformanceView_Edit.cpp).
  void InstallEditing();
  // Add, Modify and Delete follow the actions' rules for the selection.
  void UpdateEditButtons();
  bool MarketTimingRange(COleDateTime& from, COleDateTime& to);
  std::unique_ptr<HPerformanceActions> m_Actions;
  std::function<int(const std::vector<HPerformanceActions::MenuItem>&)> m_EditMenuChooser;
};
