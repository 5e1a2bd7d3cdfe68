// Fixture pieces the screen tests share: the reset of the program-wide engine
// objects between tests, a trade written through the store, accounts with
// the built-in report choices, the 2010 selection the printouts read, and
// the screen precisions kept across a test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/HPageData.h"
#include "screens/PageRegistry.h"
#include "screens/framework/ControlInterfaces.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace qmtest {

// Stops the engine and drops every program-wide object it and the screens
// build, so nothing is left from an earlier test.
inline void ForgetProgramWide() {
  StopEngine();
  DestroyPageData();
  DestroyGroupManager();
  HGroupLocker::DestroyInstance();
  CorpActionEngine::Install(nullptr);
  CorpActionEngine::DestroyInstance();
  CorpEventTable::DestroyInstance();
  HSymbolCache::Destroy();
  HSelectionManager::Destroy();
  HSession::Destroy();
}

// A fresh database with no engine and nothing program-wide set up; after the
// test the engine is stopped, the change hooks cleared and everything
// program-wide dropped.
class ScreenEngineTest : public DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    DatabaseTest::SetUp();
    Forget();
  }

  void TearDown() override {
    StopEngine();
    SetRefreshHooks(nullptr, nullptr);
    SetChangeFollowUpPoster(nullptr);
    Forget();
  }

  static void Forget() { ForgetProgramWide(); }
};

// The record of a trade of the account: action, position and type from the
// action, the quantity and price, the trade time ("YYYY-MM-DD HH:MM:SS",
// local) and the amount quantity * price.
inline TransRecord TradeRecord(const std::string& symbol, int action, double qty, double price,
                               const std::string& when, int account = 1) {
  TransRecord rec;
  rec.Set(TransColumnAction, std::to_string(action));
  rec.Set(TransColumnPos, std::to_string(TransPosOfAction(action)));
  rec.Set(TransColumnType, std::to_string(std::max(0, TransTypeOfAction(action))));
  rec.Set(TransColumnQty, FormatNumber(qty, false, 6, true));
  rec.Set(TransColumnUnitPrice, FormatNumber(price, false, 6, true));
  rec.Set(TransColumnDtTrade, when);
  rec.Set(TransColumnTotal, FormatNumber(qty * price, false, 6, true));
  rec.Set(TransColumnAcctId, std::to_string(account));
  rec.Set(TransColumnSymName, symbol);
  return rec;
}

// Writes the record through the store; the id it was given.
inline std::string StoreTrade(TransRecord& rec) {
  HTransDAO store;
  EXPECT_TRUE(store.Insert(rec)) << rec.Get(TransColumnSymName) << " " << rec.Get(TransColumnDtTrade);
  return rec.Get(TransColumnId);
}

// The account, stored with the built-in report choices.
inline bool AddAccountWithDefaults(int acctId, const std::string& name, int brokerId = 1010) {
  return InsertAccount(acctId, name, brokerId) &&
         AcctRptPrefTable::Instance()->AddAccountDefaults(std::to_string(acctId));
}

// The current selection: the account over 2010.
inline void SelectAccountIn2010(int acctId) {
  auto record = std::make_unique<HSelectionRecord>();
  record->m_From = COleDateTime(2010, 1, 1, 0, 0, 0);
  record->m_To = COleDateTime(2010, 12, 31, 0, 0, 0);
  record->m_AcctId = acctId;
  HSelectionManager::Instance()->SetCurrentSelection(std::move(record));
}

// No symbol or account chosen program-wide.
inline void ClearAppSelection() {
  GetQuillmarkApp()->selectedSymbol.clear();
  GetQuillmarkApp()->selectedAccountId.clear();
}

// The screen and default precisions, set for a test and put back after it.
class PrecisionsKept {
 public:
  void Set(int screens, int fallback) {
    m_saved[0] = g_nScreensPrecision;
    m_saved[1] = g_nDefaultPrecision;
    g_nScreensPrecision = screens;
    g_nDefaultPrecision = fallback;
  }
  void Restore() const {
    g_nScreensPrecision = m_saved[0];
    g_nDefaultPrecision = m_saved[1];
  }

 private:
  int m_saved[2] = {0, 0};
};

// A split of the symbol into symbolTo on the day ("MM/DD/YYYY"), multiple
// for divisor, fractions retained.
inline CorpActionRow SplitRow(const std::string& symbol, const std::string& symbolTo, const std::string& day,
                              const std::string& multiple, const std::string& divisor) {
  CorpActionRow split;
  split.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSplit));
  split.Set(CorpActionRow::kSymName, symbol);
  split.Set(CorpActionRow::kSymNameTo, symbolTo);
  split.Set(CorpActionRow::kEventDate, day);
  split.Set(CorpActionRow::kCaRecordDate, day);
  split.Set(CorpActionRow::kCaSeqNum, "1");
  split.Set(CorpActionRow::kEventMultiple, multiple);
  split.Set(CorpActionRow::kEventDivisor, divisor);
  split.Set(CorpActionRow::kFracMgmtType, "0");
  return split;
}

// Puts the chooser on every item whose key text is the key.
template <class Chooser>
void SelectKey(Chooser& chooser, const std::string& key) {
  for (int i = 0; i < chooser.GetCount(); ++i) {
    std::string k;
    chooser.GetItemText(i, k);
    if (k == key) chooser.SetCurSel(i);
  }
}

// The page shown on the host and activated; the page's answer.
template <class Host, class Page>
int AttachActive(Host& host, Page& page) {
  host.SetPage(&page);
  page.attach(&host);
  return page.processMessage(PageMsgActivatePage, 0);
}

// Tells the page behind the host that the control's choice changed; the
// page's answer.
template <class Host>
int SendSelChange(Host& host, IControl* control) {
  return host.SendPageMessage(PageMsgSelChange, reinterpret_cast<std::intptr_t>(control));
}

// Puts the chooser on the item and tells the page behind the host of the
// change; the page's answer.
template <class Host, class Chooser>
int ChooseOnPage(Host& host, Chooser& chooser, int item) {
  chooser.SetCurSel(item);
  return host.SendPageMessage(1, reinterpret_cast<std::intptr_t>(static_cast<IControl*>(&chooser)));
}

// Puts the page's from and to date controls on the days and tells the page.
template <class Host, class DateControl, class Day>
void SetPageDates(Host& host, DateControl& fromControl, DateControl& toControl, const Day& from, const Day& to) {
  fromControl.has = toControl.has = true;
  fromControl.value.SetDate(from.GetYear(), from.GetMonth(), from.GetDay());
  toControl.value.SetDate(to.GetYear(), to.GetMonth(), to.GetDay());
  host.SendPageMessage(1, reinterpret_cast<std::intptr_t>(static_cast<IControl*>(&toControl)));
}

// The Reports screen's mode, view, range-type and tax-period items.
template <class Chooser>
void SetReportsChooserItems(Chooser& mode, Chooser& view, Chooser& rangeType, Chooser& period) {
  mode.SetItems({"All Symbols (show multiple types)", "All Stocks", "All Options (Equity)", "All Options (Index)",
                 "All ETF", "All Mutual Funds", "All Bonds", "All Futures (Stock)", "All Futures (Non-Stock)",
                 "All FOREX", "All Cash", "By Symbol (show one symbol)"});
  view.SetItems({"IRS Schedule D-1", "Simplified Schedule D-1", "Detailed Schedule D-1", "IRS Form 4797",
                 "IRS Form 6781", "Wash Sale Event Summary", "Gain/Loss Group Details"});
  rangeType.SetItems({"From && To Dates", "Year && Tax Period"});
  period.SetItems({"All", "1/1 - 3/31", "4/1 - 5/31", "6/1 - 8/31", "9/1 - 12/31", "1/1 - 3/31", "1/1 - 5/31",
                   "1/1 - 8/31", "1/1 - 12/31"});
}

// An amount text without grouping or currency signs.
inline std::string PlainAmount(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ',' && c != '$') out += c;
  return out;
}

// The list's rows in display order.
inline std::vector<HRow> ListedRows(const HDataControl& list) {
  std::vector<HRow> rows;
  for (int i = 0; i < list.GetCount(); ++i) {
    HRow row;
    list.GetRow(i, row);
    rows.push_back(row);
  }
  return rows;
}

// The cell of every row.
inline std::vector<std::string> Column(const std::vector<HRow>& rows, int cell) {
  std::vector<std::string> out;
  for (const HRow& row : rows) out.push_back(row[cell]);
  return out;
}

// The cells of a quoted CSV line.
inline std::vector<std::string> CsvCells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.push_back(cell);
      cell.clear();
    } else if (c != '\r') {
      cell += c;
    }
  }
  cells.push_back(cell);
  return cells;
}

}  // namespace qmtest
