#pragma once
#include <map>
#include <string>

#include "core/HCriticalSection.h"
#include "core/HDateTime.h"
#include "core/YearLists.h"
#include "platform/OleDateTime.h"

// A report's date range as the report screens select it: a year and tax
// period, or a calendar range from one date to another.
struct ReportRangeSelection {
  // Set when the range is a tax period (year and period), clear for a
  // calendar range (from and to dates).
  bool m_bTaxPeriod = false;
  // The selected year by its value; 0 when no year is selected ("All").
  int m_nYear = 0;
  // The selected PeriodType value.
  int m_nPeriodType = 0;
  // The dates of a calendar range.
  COleDateTime m_From;
  COleDateTime m_To;
};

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
  // The security filter, a ModeType value: 0 all symbols, 1 stocks, 2 equity
  // options, 3 index options, 4 to 9 the security types 5 to 10 (9 "All
  // FOREX" is type 10, the foreign-currency contracts, never type 13), 10 type
  // 11, 11 one symbol; -1 none.
  int m_Mode = -1;
  // The screen's view choice; -1 none.
  int m_View = -1;
  // The range kind (RangeType): 1 a tax period of a year, otherwise the range
  // from m_From to m_To.
  int m_RangeType = 1;
  // The year by its value: 0 "All", else the year itself; kYearNotChosen
  // while nothing is remembered (it settles on the latest trade's year, see
  // YearOfLists). Shared by value, so it names the same year in every list.
  int m_Year = kYearNotChosen;
  // The tax period (PeriodType).
  int m_PeriodIndex = 0;
  // The calendar range: 1 January of the current year and today, each at
  // 00:00:00, when made.
  platform::COleDateTime m_From = StartOfThisYear();
  platform::COleDateTime m_To = Today();

  virtual ~HReportCriteria() = default;

  // Reads the stored fields from the current client's preferences (keys 30,
  // 29, 31, 13, 32, 33, 34, 35); a missing key gives 0 or an empty text. The
  // account is kept when it is a selector ("-1" "All", "-2" "All Taxable",
  // "-3" "All Non-Taxable") or an account of the current client, whose name it
  // takes; anything else becomes "-1", "All". The year is a year value: a
  // missing one is kYearNotChosen, and one that is no year from 1900 to the
  // current one (an older list position such as 10, a future year) is 0,
  // "All". The dates are read as "%m/%d/%Y" whatever the locale: a
  // from date outside 1900-01-01 .. today 23:59:59 becomes 1900-01-01
  // 00:00:00, a to date outside it today 23:59:59; an empty or unreadable from
  // date gives 1900-01-01 00:00:00, an empty or unreadable to date today
  // 00:00:00. Defined with the screen models; false without preferences.
  bool Load();
  // Writes the stored fields into the current client's preferences, the
  // integers as decimal text and the dates as "%m/%d/%Y". The preferences are
  // saved to the database with the client's data. False without preferences.
  bool Save() const;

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

// The support e-mail address that the program's texts and the log hand-off
// name.
inline constexpr const char* kSupportMailAddress = "support@quillmark.com";

// The program's application state, owned by the user-interface shell: its
// named values and the current report range.
class CQuillmarkApp {
 public:
  CQuillmarkApp();
  virtual ~CQuillmarkApp();
  CQuillmarkApp(const CQuillmarkApp&) = delete;
  CQuillmarkApp& operator=(const CQuillmarkApp&) = delete;

  // The value under a key; empty when the key was never set.
  std::string GetValue(const std::string& key) const;
  void SetValue(const std::string& key, const std::string& value);
  bool HasValue(const std::string& key) const;

  // The report currency code (key "rpt_cur"); empty when never set.
  std::string GetReportCurrency() const;
  void SetReportCurrency(const std::string& code);

  // The current report range, read by the print labels; it follows the
  // report criteria (SetCriteria).
  ReportRangeSelection m_ReportRange;

  // The shared selection of the screens, loaded from the client's preferences
  // at start and saved at exit; the views read it when they restore their
  // selections and change it through SetCriteria.
  const HReportCriteria& GetCriteria() const { return m_Criteria; }
  // Replaces the criteria; the report range follows them (a tax period for
  // range type 1, else the calendar range).
  void SetCriteria(const HReportCriteria& criteria);

  // The symbol and the account chosen on the screens (the Reports screen's
  // Form 6781 narrows to them); empty when none.
  std::string selectedSymbol;
  std::string selectedAccountId;

 private:
  HReportCriteria m_Criteria;
  mutable HCriticalSection m_lock;
  std::map<std::string, std::string> m_values;
};

// The program-wide application object: the one installed with
// SetQuillmarkApp, else a default instance that lives as long as the process.
CQuillmarkApp* GetQuillmarkApp();
// Installs the program-wide application object (not owned); null goes back to
// the default instance.
void SetQuillmarkApp(CQuillmarkApp* app);
