#pragma once
#include <string>

#include "platform/OleDateTime.h"

// The report criteria: the selection of account, securities and date range
// that the screens and reports share. The application object holds the
// current one; screens also fill short-lived ones of their own.
struct HReportCriteria {
  // The account selector: an account id, or "-1" all accounts, "-2" all
  // taxable accounts, "-3" all non-taxable accounts.
  std::string m_AccountId;
  // The text shown for the account selector.
  std::string m_AccountName;
  // The security-type text last chosen.
  std::string m_SecurityType;
  // The chosen symbol, and whether a symbol is chosen.
  std::string m_Symbol;
  bool m_bSymbolChosen = false;
  // The security filter, a ModeType value: 1 stocks, 2 equity options, 3 index
  // options, 4 to 10 the security types 5, 6, 7, 8, 9, 13 and 11, 11 one
  // symbol; -1 none.
  int m_Mode = -1;
  // The screen's view choice; -1 none.
  int m_View = -1;
  // The range kind (RangeType): 1 a tax period of a year, otherwise the range
  // from m_From to m_To.
  int m_RangeType = 1;
  // The year: 0 none, else a 1-based index into the year list that starts at
  // FirstYear().
  int m_YearIndex = 10;
  // The tax period (PeriodType).
  int m_PeriodIndex = 0;
  // The calendar range: 1 January of the current year and today, each at
  // 00:00:00, when made.
  platform::COleDateTime m_From = StartOfThisYear();
  platform::COleDateTime m_To = Today();

  static platform::COleDateTime Today() {
    platform::COleDateTime now = platform::COleDateTime::GetCurrentTime();
    platform::COleDateTime day;
    day.SetDate(now.GetYear(), now.GetMonth(), now.GetDay());
    return day;
  }
  static platform::COleDateTime StartOfThisYear() {
    platform::COleDateTime day;
    day.SetDate(platform::COleDateTime::GetCurrentTime().GetYear(), 1, 1);
    return day;
  }
};
