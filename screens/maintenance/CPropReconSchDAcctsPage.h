#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"

#include "screens/maintenance/CPropReconSchDStatusPage.h"

class CReconSchDPropDlg;

// The wizard's first page: the account and range, and the summary of counts
// and totals (rows a to m) with the reconciliation's overall status.
//
// The range is either the two dates ("From & To Dates") or a year and tax
// period ("Year & Tax Period", "From Date & Period"); the chosen range and
// account are kept in the application's report criteria, so that the screens
// the detail buttons show list the same trades.
class CPropReconSchDAcctsPage {
 public:
  using Choice = std::pair<int, std::string>;  // item data, text

  static constexpr int kRowCount = 13;
  static const char* const kRowLabels[kRowCount];
  static const char* const kCompleteText;  // "Gain/Loss Reconciliation is complete."
  static const char* const kReviewText;    // "To Review the Reconciliation steps, Click on Continue."
  static constexpr ReconColour kGreen{0, 255, 0};
  static constexpr ReconColour kYellow{255, 241, 72};

  // The range types.
  enum RangeKind { kFromToDates = 0, kYearAndPeriod = 1, kFromDateAndPeriod = 2 };

  // The "Show Details" buttons of rows a to m, and what each shows.
  enum DetailScreen { kTransactionsScreen, kGroupsScreen, kReportsScreen };
  struct Detail {
    int button;   // the button's id
    int screen;   // DetailScreen
    int command;  // the command the screen then runs
    const char* tip;
  };
  // The detail of row index 0 (a) to 12 (m).
  static const Detail& RowDetail(int row);

  explicit CPropReconSchDAcctsPage(CReconSchDPropDlg& sheet) : m_sheet(sheet) {}

  // The page's start: the pickers' span and dates from the report criteria,
  // the lists (FillCombos), the range type's and the account's handlers and
  // the range read into the sheet.
  void OnInitPage();
  // Fills the accounts, range types, years and periods and chooses those of
  // the report criteria.
  void FillCombos();
  // Refills the periods for the chosen year: the one chosen stays when still
  // offered, else the criteria's period is chosen.
  void FillPeriods();
  // The page's range into the sheet: the pickers' dates for "From & To
  // Dates", else the year's and period's span.
  void ReadDateRange();
  // The page into the application's report criteria.
  void SaveCriteria();

  // An account chosen (its id as text): the wizard is refreshed once the
  // sheet is initialised, and Continue comes on.
  void OnAccountChosen(const std::string& acctId);
  // An account chosen by its index in Accounts().
  void OnAccountIndexChosen(int index);
  void OnRangeTypeChosen(int index);
  void OnYearChosen(int index);
  void OnPeriodChosen(int index);
  // A date picker changed: a from date after the to date moves the other
  // picker to the date just changed; with an account the wizard is
  // refreshed. The range as corrected is written back.
  void OnDatesChanged(HDateTime& from, HDateTime& to, bool fromChanged);
  // A row's "Show Details": the criteria saved, the row's screen shown
  // running its command. The wizard stays open.
  void OnShowDetails(int row);

  // Reloads the sheet's totals and display values and fills rows a to m.
  void Refresh();
  // Fills rows a to m from the sheet as it is.
  void FillRows();
  // The overall status: complete and green when every step is done, else
  // the prompt to continue and yellow.
  void SetOverallStatus(bool allDone);

  const std::string& Row(int index) const { return m_rows.at(static_cast<size_t>(index)); }
  const std::string& OverallStatusText() const { return m_statusText; }
  ReconColour SquareColour() const { return m_square; }

  const std::vector<Choice>& Accounts() const { return m_accounts; }
  int AccountIndex() const { return m_accountIndex; }
  const std::vector<Choice>& RangeTypes() const { return m_rangeTypes; }
  int RangeTypeIndex() const { return m_rangeType; }
  const std::vector<Choice>& Years() const { return m_years; }
  int YearIndex() const { return m_yearIndex; }
  const std::vector<Choice>& Periods() const { return m_periods; }
  int PeriodIndex() const { return m_periodIndex; }
  // The year and period lists are shown for every range type but the first;
  // the pickers otherwise.
  bool ShowsPeriods() const { return m_rangeType != kFromToDates; }
  bool IsPeriodEnabled() const { return m_yearIndex != 0; }
  std::string FromLabel() const { return ShowsPeriods() ? "Year: " : "From: "; }
  std::string ToLabel() const { return ShowsPeriods() ? "Period:" : "To:"; }
  // The pickers' dates and the span they allow.
  const HDateTime& PickerFrom() const { return m_pickFrom; }
  const HDateTime& PickerTo() const { return m_pickTo; }
  const HDateTime& PickerFirst() const { return m_pickFirst; }
  const HDateTime& PickerLast() const { return m_pickLast; }

 private:
  // Refreshes the wizard when it is initialised and an account is chosen,
  // and turns Continue on.
  void RefreshIfAccount();

  CReconSchDPropDlg& m_sheet;
  std::array<std::string, kRowCount> m_rows;
  std::string m_statusText = kReviewText;
  ReconColour m_square = kYellow;
  std::vector<Choice> m_accounts;
  int m_accountIndex = -1;
  std::vector<Choice> m_rangeTypes;
  int m_rangeType = kFromToDates;
  std::vector<Choice> m_years;
  int m_yearIndex = 0;
  std::vector<Choice> m_periods;
  int m_periodIndex = 0;
  HDateTime m_pickFrom;
  HDateTime m_pickTo;
  HDateTime m_pickFirst;
  HDateTime m_pickLast;
  bool m_ready = false;
};
