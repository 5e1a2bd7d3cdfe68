/*
 * Wires a real HReportsScreen to fake choosers, date fields, lists and text fields through a
 * scripted page host, so that a test can drive the screen without a window. The constructor
 * registers the controls, attaches the page and selects a date span and all accounts. After that,
 * each Show sets dates and kind and refreshes the page, which leaves its output in the fakes.
 * Tests then read the public lists directly and the totals by control id through Text or Amount.
 */
#pragma once
// The Reports screen over fake controls, for all accounts: a report kind
// shown over a span of dates, read back as its lists and its totals fields
// hold them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "screens/framework/ControlIds.h"
#include "screens/reports/HReportsScreen.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"

namespace qmtest {

// The amount a list cell or field shows ("(1,234.50)" and "-1,234.50" both
// -1234.5).
inline double ShownAmount(const std::string& text) {
  const std::string plain = PlainAmount(text);
  // The size check keeps front() and back() off an empty string. Parentheses mean a negative
  // amount, so "(12.50)" loses its first and last characters and 12.50 comes back as -12.5.
  if (plain.size() > 1 && plain.front() == '(' && plain.back() == ')') return -StrToDouble(plain.substr(1, plain.size() - 2));
  return StrToDouble(plain);
}

class ReportsOverFakes {
 public:
  ReportsOverFakes() {
    m_host = std::make_unique<ScriptedPageHost>();
    m_host->AddDataControl(ctl::kAccountChooser, &m_accounts);
    m_host->AddDataControl(ctl::kModeChooser, &m_mode);
    m_host->AddDataControl(ctl::kRangeTypeChooser, &m_rangeType);
    m_host->AddDataControl(ctl::kYearChooser, &m_year);
    m_host->AddDataControl(ctl::kPeriodChooser, &m_period);
    m_host->AddDataControl(ctl::kViewChooser, &m_view);
    m_host->AddDataControl(ctl::kGroupsList, &groups);
    m_host->AddDataControl(ctl::kGroupDetailsList, &details);
    m_host->AddDataControl(ctl::kWashSaleList, &wash);
    m_host->AddDataControl(ctl::kPartIList, &partI);
    m_host->AddDataControl(ctl::kPartIIList, &partII);
    m_host->AddDataControl(ctl::kPartIIIList, &partIII);
    m_host->AddDateControl(ctl::kFromDate, &m_from);
    m_host->AddDateControl(ctl::kToDate, &m_to);
    for (int id : {ctl::kShortTermGainTotal, ctl::kLongTermGainTotal, ctl::kVeryLongTermGainTotal,
                   ctl::kShortTermCostTotal, ctl::kLongTermCostTotal, ctl::kVeryLongTermCostTotal,
                   ctl::kShortTermSalesTotal, ctl::kLongTermSalesTotal, ctl::kVeryLongTermSalesTotal,
                   ctl::kWashBasisAdjInPeriod, ctl::kWashWashedInPeriod, ctl::kWashDeferredInPeriod,
                   ctl::kWashCarriedIn, ctl::kWashCarriedOut, ctl::kWashBasisCarriedIn}) {
      auto* text = new FakeTextControl;  // the host owns it
      // Keeps a second, non-owning pointer for Text to look up, valid only while m_host lives.
      m_texts[id] = text;
      m_host->AddTextControl(id, text);
    }
    // The choosers get their entries before any selection below picks one by index.
    SetReportsChooserItems(m_mode, m_view, m_rangeType, m_period);
    m_page = std::make_unique<HReportsScreen>();
    m_host->SetPage(m_page.get());
    m_page->attach(m_host.get());
    m_view.SetCurSel(ReportsViewTypeSchD);
    m_mode.SetCurSel(0);
    ChooseOnPage(*m_host, m_rangeType, 0);  // a span of dates
    m_host->SendPageMessage(20, 0);
    ChooseOnPage(*m_host, m_accounts, 0);  // "All"
  }
  // The host holds the addresses of this object's own members, so a copy would have a host
  // pointing into the original.
  ReportsOverFakes(const ReportsOverFakes&) = delete;
  ReportsOverFakes& operator=(const ReportsOverFakes&) = delete;
  ~ReportsOverFakes() {
    // Members are destroyed in reverse order of declaration, which would end the fake controls
    // before the page and host that point to them. Resetting here ends both while the controls
    // still exist, the page first because it is attached to the host.
    m_page.reset();
    m_host.reset();
  }

  // Shows the report kind over the dates, built afresh.
  void Show(int kind, const HDateTime& from, const HDateTime& to) {
    SetPageDates(*m_host, m_from, m_to, from, to);
    ChooseOnPage(*m_host, m_view, kind);
    m_page->refresh();
  }
  void ShowYear(int kind, int year) { Show(kind, HDateTime(year, 1, 1), HDateTime(year, 12, 31)); }

  std::string Text(int id) const {
    auto it = m_texts.find(id);
    // An id that was never registered reads the same as a blank field, so a wrong id does not fail
    // by itself.
    return it == m_texts.end() ? std::string() : it->second->text;
  }
  double Amount(int id) const { return ShownAmount(Text(id)); }

  HReportsScreen& Page() { return *m_page; }

  FakeListControl groups, details, wash, partI, partII, partIII;

 private:
  std::unique_ptr<ScriptedPageHost> m_host;
  std::unique_ptr<HReportsScreen> m_page;
  FakeChooser m_accounts, m_mode, m_rangeType, m_year, m_period, m_view;
  FakeDateControl m_from, m_to;
  std::map<int, FakeTextControl*> m_texts;
};

}  // namespace qmtest
