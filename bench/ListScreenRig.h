#pragma once
// A screen of the history's lists driven without a window, for the
// benchmarks of the Transactions, Groups and Performance screens: the account
// and security-type choosers, the symbol list and the mode, view and range
// choosers as stand-ins. Each benchmark adds the screen's own lists and
// totals before the page opens.
#include <initializer_list>
#include <memory>
#include <utility>

#include "bench/BenchControls.h"
#include "core/EnumTypes.h"
#include "model/accounts/CClientPreferences.h"
#include "performance/HPerformanceScreen.h"
#include "screens/PageRegistry.h"
#include "screens/framework/ControlIds.h"

namespace qmbench {

// A screen's ids of the shared controls, and the items its view and range-type
// choosers offer.
struct ListScreenLayout {
  int types, symbols, mode, view, rangeType, year, period;
  int views, rangeTypes;
};

template <typename Page>
struct ListScreenRig {
  BenchHost host;
  BenchList accounts, types, symbols, mode, view, rangeType, year, period;
  std::unique_ptr<Page> page;

  // One of the screen's own lists or choosers, added before the page opens.
  void AddList(int id, BenchList& list) { host.AddDataControl(id, &list); }
  // Stand-ins for the screen's totals or captions, added before the page opens.
  void AddTexts(std::initializer_list<int> ids) {
    for (int id : ids) host.AddTextControl(id, new BenchText);
  }
  // Chooses the item and tells the page, as a click would; the page's answer.
  int Select(BenchList& chooser, int item) {
    chooser.SetCurSel(item);
    return page->processMessage(PageMsgSelChange, Arg(chooser));
  }
};

// The page made, attached and active with mode 0, the view (none chosen when
// negative), the range type, every year and the first period, then "All"
// accounts chosen. The screens show numbers with two decimals.
template <typename Page>
void OpenListScreen(ListScreenRig<Page>& s, const ListScreenLayout& layout, int view, int rangeType) {
  g_nScreensPrecision = 2;
  const std::pair<int, BenchList*> controls[] = {
      {ctl::kAccountChooser, &s.accounts}, {layout.types, &s.types},         {layout.symbols, &s.symbols},
      {layout.mode, &s.mode},              {layout.view, &s.view},           {layout.rangeType, &s.rangeType},
      {layout.year, &s.year},              {layout.period, &s.period}};
  for (const auto& [id, control] : controls) s.host.AddDataControl(id, control);
  s.mode.SetItems(12);
  s.view.SetItems(layout.views);
  s.rangeType.SetItems(layout.rangeTypes);
  s.year.SetItems(12);
  s.period.SetItems(9);
  s.mode.SetCurSel(0);
  s.view.SetCurSel(view);
  s.rangeType.SetCurSel(rangeType);
  s.year.SetCurSel(0);
  s.period.SetCurSel(0);
  s.page = std::make_unique<Page>();
  s.host.SetPage(s.page.get());
  s.page->attach(&s.host);
  s.page->processMessage(PageMsgActivatePage, 0);
  s.Select(s.accounts, 0);  // "All"
}

using PerformanceScreenRig = ListScreenRig<HPerformanceScreen>;

inline constexpr ListScreenLayout kPerformanceLayout{
    ctl::kPerfSecurityTypeChooser, ctl::kPerfSecurityList,  ctl::kPerfModeChooser, ctl::kPerfViewChooser,
    ctl::kPerfRangeTypeChooser,    ctl::kPerfYearChooser,   ctl::kPerfPeriodChooser,
    16,                            3};

// The Performance screen over every account and security type, in mode 0
// ("All symbols"), with the view and range type.
inline void OpenPerformanceScreen(PerformanceScreenRig& s, int view, int rangeType) {
  OpenListScreen(s, kPerformanceLayout, view, rangeType);
  s.Select(s.types, 0);
}

}  // namespace qmbench
