#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "import/wizard/WizardPage.h"
#include "platform/OleDateTime.h"

class DBQueryResult;
class HTextLogFile;
class TransFilter;

// "Reconcile - Best Fit": two automatic corrections that bring the grouping
// of sells and buys closer to the broker's, in this order: smart time (a buy
// that follows a sell on the same day moves before it) over the trades of a
// not-grouped view, and the expiry of option trades whose contracts have
// expired. The services library does both; this model only chooses the
// transactions, hands them over and reloads the groups once after either
// step succeeded. It ends with IDOK after Start, whatever the steps gave.
//
// It takes the program-wide best-fit log at construction (that empties
// "QMPro.log" once per run) and writes nothing to it.
class CReconBestGuessDlg : public WizardPageModel {
 public:
  enum Control {
    kSmartTime = 1862,
    kExpireOptions = 1965,
    kZeroCrossing = 1963,
    kLongShort = 1964,
    kAccounts = 1153,
    kGrouping = 1155,
    kStartDate = 1961,
    kEndDate = 1962,
    kSymbols = 1154,
    kStart = 1,
    kCancel = 2,
  };

  static const char* const kCaption;
  // Shown when the grouping, waiting for its rebuild, cannot be rebuilt.
  static const char* const kGroupsNotRebuilt;
  static const char* const kOrderText;
  static const char* const kSeeAlsoText;

  // preselection: -1 none, 0 smart time, 1 zero crossing, 2 long vs. short,
  // 3 expire options, 4 all four.
  explicit CReconBestGuessDlg(int preselection = -1);
  virtual ~CReconBestGuessDlg() = default;

  int DoModal();
  void OnInitDialog();
  std::string Caption() const override { return kCaption; }
  static std::string Text(int id);
  static std::string ControlTooltip(int id);
  // The two boxes the dialog shows (the other two stay hidden).
  static bool IsShown(int id) { return id != kZeroCrossing && id != kLongShort; }

  bool IsChecked(int id) const;
  // A box clicked: its state, then which inputs are enabled.
  void OnCheck(int id, bool checked);
  bool IsEnabled(int id) const;

  // "All" (-1) and the client's accounts: (id, name).
  const std::vector<std::pair<std::string, std::string>>& Accounts() const { return m_accounts; }
  int AccountIndex() const { return m_accountIndex; }
  void SelectAccount(int index);
  // "All" and the symbols with transactions of the chosen account.
  const std::vector<std::string>& Symbols() const { return m_symbols; }
  int SymbolIndex() const { return m_symbolIndex; }
  void SelectSymbol(int index);
  // The not-grouped views 0 to 4 by their display texts.
  const std::vector<std::string>& Groupings() const { return m_groupings; }
  int GroupingIndex() const { return m_groupingIndex; }
  void SelectGrouping(int index);

  const platform::COleDateTime& RangeFirst() const { return m_rangeFirst; }
  const platform::COleDateTime& RangeLast() const { return m_rangeLast; }
  const platform::COleDateTime& StartDate() const { return m_start; }
  const platform::COleDateTime& EndDate() const { return m_end; }
  bool SetStartDate(const platform::COleDateTime& day);
  bool SetEndDate(const platform::COleDateTime& day);

  // Applies the checked steps and ends with IDOK; nothing without a chosen
  // account.
  void OnStart();

  // The option trades handed to the expiry: transaction id (first column)
  // -> quantity text (sixth column) of every row whose quantity is not 0, a
  // later row replacing an earlier one of the same id.
  static std::map<std::string, std::string> ExpiryQuantities(const DBQueryResult& rows);

  HTextLogFile* Log() const { return m_log; }

 protected:
  // The steps of Start, each true when the services library said so.
  virtual bool ApplySmartTime(const TransFilter& criteria);
  virtual bool ExpireOptions(const TransFilter& criteria);
  // Reloads every group (the group manager's LoadGroups).
  virtual void ReloadGroups();

 private:
  void FillSymbols();

  int m_preselection;
  HTextLogFile* m_log;
  bool m_checked[4] = {false, false, false, false};
  bool m_startEnabled = true;
  bool m_inputsEnabled = true;
  bool m_accountEnabled = true;
  std::vector<std::pair<std::string, std::string>> m_accounts;
  int m_accountIndex = -1;
  int m_lastAccount = -1;
  std::vector<std::string> m_symbols;
  int m_symbolIndex = -1;
  std::vector<std::string> m_groupings;
  int m_groupingIndex = -1;
  platform::COleDateTime m_rangeFirst, m_rangeLast, m_start, m_end;
};
