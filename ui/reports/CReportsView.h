#pragma once
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/shell/frame/GScreenView.h"
#include "ui/shell/frame/ScreenPrintFlow.h"

class GBitmapFrame;
class GChoiceComboBox;
class GChooserButton;
class GDataListCtrl;
class GDateCell;
class GFontStatic;
class GroupsCheckList;
class HReportHeader;
class HReportsScreen;
class HViewDataModel;
struct HReportCriteria;

// The Reports screen (view 137): the gain/loss reports of the chosen
// account(s) and period, one report kind at a time: the three Schedule D-1
// forms (Parts I, II and III), Form 4797, Form 6781, the Wash Sale Event
// Summary and the Gain/Loss Group Details.
//
// The screen model HReportsScreen builds every row and total and writes them
// into the controls registered here; the view picks the panel, the columns
// and the totals rows of the kind (the rules of screens/reports/
// ReportsViewRules.h), keeps its choices and the application's shared
// criteria in step, shows whether the report is a standard one, and prints
// the report on screen (CReportsView_Print.cpp). Layout and column fitting
// live in CReportsView_Layout.cpp.
class CReportsView : public GScreenView, public ICommandTarget {
 public:
  // Commands the view handles besides printing.
  enum : int {
    kCmdShowScheduleD = 32795,
    kCmdShowGroupDetails = 32796,
    kCmdShowWashSales = 32817,
    kCmdStandardReportFromPrefs = 32858,
    kCmdStandardReport = 32866,
    kCmdPrintDirect = 57608,
  };
  // The page message that rebuilds the report tables after the report
  // preferences changed.
  static constexpr int kMsgUpdateReportPref = 41;
  static constexpr int kMsgCheck = 12;
  // The check column of the groups list: a click left of this x toggles.
  static constexpr int kCheckClickWidth = 18;

  explicit CReportsView(QWidget* parent = nullptr);
  ~CReportsView() override;
  // Makes the Reports screen the frame's screen 137 (View > Tax Reports, F6,
  // and the Tax Reports buttons of the other screens).
  static void Register(CMainFrame& frame);

  // ScreenView.
  void OnInitialUpdate() override;
  void OnActivateView(bool active) override;
  // HViewHost: every criteria control follows the shared criteria.
  void SyncFromCriteria() override;

  // ICommandTarget: the report commands, printing and the two status panes.
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState& state) override;

  // The acquired-date preference's "Acquired" column (the main frame calls
  // it after the preferences sheet closed).
  void ApplyAcquiredDateColumn();
  // The report tables again, after the report preferences changed.
  void UpdateReportPreferences();
  // Reads the wash-sale and acquired-date preferences again: the states of
  // the two status panes, the "Acquired" column and the status text follow
  // (on activation, on a change of report kind, and after the preferences
  // sheet).
  void ApplyPreferences() override;
  // Scales the current kind's list columns to their widths, then the totals.
  void FitColumns();
  // Moves the current kind's totals rows over their columns.
  void AlignTotals();
  // One list's totals row.
  void AlignTotalsRow(int listId);
  // The right edge of the Display Mode and Display View choosers: narrower
  // on a small window, never narrower than their widest choice.
  int ChoosersRight(int w) const;
  // The width of the wash-sale summary's captions: their widest text, at
  // least 160.
  int WashCaptionWidth() const;
  // After the model wrote a text: the columns fitted again when a total
  // needs a wider column, else the totals placed again.
  void OnValueTextChanged();
  // A list's total labels with their columns.
  std::vector<std::pair<QWidget*, int>> TotalsOfList(int listId);

  // The handlers of the choices (what their notifications run).
  void OnAccountChange();
  void OnModeChange();
  void OnKindChange();
  void OnRangeTypeChange();
  void OnYearChange();
  void OnPeriodChange();
  void OnFromDateChange();
  void OnToDateChange();
  // A click in the groups list at x on the item (-1 none).
  void OnGroupsClick(int x, int item);

  // What the view shows.
  QWidget* Control(int id) const;
  GDataListCtrl* List(int id) const;
  GChooserButton* Chooser(int id) const;
  GChoiceComboBox* Accounts() const { return m_Accounts; }
  GDateCell* FromDate() const { return m_From; }
  GDateCell* ToDate() const { return m_To; }
  HReportsScreen* Model() const;
  int Kind() const { return m_Kind; }
  int Mode() const { return m_Mode; }
  int WashState() const { return m_WashState; }
  int DateState() const { return m_DateState; }
  int CalendarSpan() const { return m_CalendarSpan; }
  int TaxPeriodSpan() const { return m_TaxPeriodSpan; }
  bool PostMay5() const { return m_PostMay5; }
  bool IsSyncing() const { return m_Syncing; }
  // The status texts: 1116 (standard report) and 1482 (the explanation).
  std::string StandardText() const;
  std::string ExplanationText() const;

  // Printing (CReportsView_Print.cpp) on the shared print flow.
  // The labels dialog on the header: client, tax reference, account and
  // broker ("Several" for "All", "All Taxable", "All Non-Taxable"); false
  // when cancelled.
  bool EditPrintLabels(HReportHeader& header);
  ScreenPrintFlow& PrintFlow() { return m_Print; }
  // The current job's print model (null between jobs).
  const HViewDataModel* PrintModel() const;

  // The least room of the screen: also the Display Mode and Display View
  // choosers with their widest choice and the status text beside them, so
  // that a smaller window scrolls the screen rather than cut them.
  QSize minimumSizeHint() const override;

 protected:
  void RegisterControls() override;
  HPage* CreatePage() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A list's rows narrowed or widened (its scroll bar came or went with the
  // rows a reload brought): its columns are fitted to the room again.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildColumns();
  void FillChoosers();
  void RegisterInterfaces();
  void InitDateControls();
  void ApplyPostMay5();
  // The Schedule D, Form 4797 and Form 6781 lists' columns: their own widths,
  // then the acquired-date and post-May-5 states.
  void ApplyColumnStates();
  void ShowStatusText();
  void OnDateChange(bool fromChanged);
  void SetRangeTypeControls(int rangeType);
  // Follows the criteria's symbol and account into the application's
  // shared selection that the reports narrow to in By Symbol mode.
  void ShareSelection();
  void RedrawChecks();
  void LayoutAll();
  void SetColumnState(GDataListCtrl* list, int column, int width, bool fixed);

  // A new print model for the kind on screen with its labels edited, the
  // printer turned to landscape (after telling the user) when the kind needs
  // it; null when the report cannot be printed or the labels were cancelled
  // (the flow then leaves the printer as it was).
  std::shared_ptr<platform::PageCountModel> MakePrintSource();

  GChoiceComboBox* m_Accounts = nullptr;
  GDateCell* m_From = nullptr;
  GDateCell* m_To = nullptr;
  GroupsCheckList* m_Groups = nullptr;
  std::map<int, QWidget*> m_Controls;
  std::map<int, GDataListCtrl*> m_Lists;
  // The lists' columns as made (their widths before any fitting).
  std::map<int, std::vector<int>> m_TemplateWidths;

  int m_Kind = 0;
  int m_Mode = 0;
  bool m_Syncing = false;
  int m_WashState = -1;
  int m_DateState = -1;
  int m_CalendarSpan = 0;
  int m_TaxPeriodSpan = -1;
  bool m_WashPref = true;
  bool m_AcquiredPref = false;
  bool m_PostMay5 = false;
  bool m_Fitting = false;
  int m_GroupsSelection = -1;
  std::string m_LastSymbol;

  ScreenPrintFlow m_Print;
};
