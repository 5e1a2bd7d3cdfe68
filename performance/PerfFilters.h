#pragma once
#include <string>
#include <unordered_set>

#include "core/AppState.h"
#include "core/HDateTime.h"

class HDataControl;

// The filters every list and chart of the Performance screen applies to the
// items it shows: the display mode (a ModeType), the date window of the
// criteria and the account selector.

// Whether an item of the security type and symbol passes the display mode:
// 0 every item; 1 stocks; 2 equity options (types 1, 2); 3 index options
// (3, 4); 4 to 8 the types 5 to 9; 9 "All FOREX", the foreign-currency
// contracts (type 10); 10 "All Cash" nothing; 11 the items of the chosen
// symbol (byte for byte; nothing when none is chosen); any other mode every
// item.
bool PerfModePasses(int mode, int securityType, const std::string& symbol, const std::string& chosenSymbol);

// The date window of a criteria record, both ends inclusive: a date passes
// unless it lies before the start or after the end. An end that is not a
// valid date lets every date pass on its side.
class PerfDateWindow {
 public:
  PerfDateWindow() = default;
  explicit PerfDateWindow(const HReportCriteria& criteria);
  PerfDateWindow(const COleDateTime& start, const COleDateTime& end);

  bool Contains(PackedTime date) const {
    return (!m_hasStart || date >= m_start) && (!m_hasEnd || date <= m_end);
  }
  bool Contains(const COleDateTime& date) const;

 private:
  PackedTime m_start = 0;
  PackedTime m_end = 0;
  bool m_hasStart = false;
  bool m_hasEnd = false;
};

// The account filter of one build, read once from the account chooser: its
// selected row decides which account ids pass. No row selected, or "-1"
// ("All"): every account when the all-accounts flag is set, none otherwise;
// "-2" ("All Taxable") and "-3" ("All Non-Taxable"): the chooser's accounts
// whose third cell (acct_tax) is 1, resp. 0; any other key: that account id
// alone.
class PerfAccountMatcher {
 public:
  PerfAccountMatcher() = default;
  PerfAccountMatcher(const HDataControl* accountChooser, bool allAccounts);

  bool Matches(const std::string& accountId) const;

 private:
  enum class Kind { All, None, Set, One };
  Kind m_kind = Kind::None;
  std::string m_key;
  std::unordered_set<std::string> m_ids;
};
