#pragma once
// The Reports screen driven without a window, for its benchmarks: every
// chooser and list of the view as a stand-in, the page active over all years
// (range type "Year && Tax Period", year "All", first period).
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchControls.h"
#include "bench/RegroupHistory.h"
#include "model/accounts/CClientPreferences.h"
#include "screens/PageRegistry.h"
#include "screens/framework/ControlIds.h"
#include "screens/reports/HReportsScreen.h"

namespace qmbench {

struct ReportsScreenRig {
  BenchHost host;
  BenchList accounts, mode, view, rangeType, year, period;
  BenchList partI, partII, partIII, form4797, form6781, groups, details, wash;
  std::unique_ptr<HReportsScreen> page;
  std::size_t pairs = 0;
};

// Chooses the item and tells the page, as a click would; the page's answer.
inline int Select(ReportsScreenRig& s, BenchList& chooser, int item) {
  chooser.SetCurSel(item);
  return s.page->processMessage(PageMsgSelChange, Arg(chooser));
}

// The page with the view chosen, attached and active over all years.
inline ReportsScreenRig* OpenReportsScreen(int view) {
  g_nScreensPrecision = 2;
  auto* s = new ReportsScreenRig;
  const std::pair<int, BenchList*> controls[] = {
      {ctl::kAccountChooser, &s->accounts}, {ctl::kModeChooser, &s->mode},         {ctl::kViewChooser, &s->view},
      {ctl::kRangeTypeChooser, &s->rangeType}, {ctl::kYearChooser, &s->year},      {ctl::kPeriodChooser, &s->period},
      {ctl::kPartIList, &s->partI},         {ctl::kPartIIList, &s->partII},       {ctl::kPartIIIList, &s->partIII},
      {ctl::kForm4797List, &s->form4797},   {ctl::kForm6781List, &s->form6781},   {ctl::kGroupsList, &s->groups},
      {ctl::kGroupDetailsList, &s->details}, {ctl::kWashSaleList, &s->wash}};
  for (const auto& [id, control] : controls) s->host.AddDataControl(id, control);
  s->mode.SetTexts(std::vector<std::string>(12, "mode"));
  s->view.SetTexts(std::vector<std::string>(7, "view"));
  s->rangeType.SetTexts({"From && To Dates", "Year && Tax Period"});
  s->year.SetTexts({"All"});
  s->period.SetTexts(std::vector<std::string>(9, "period"));
  s->mode.SetCurSel(0);
  s->view.SetCurSel(view);
  s->page = std::make_unique<HReportsScreen>();
  s->host.SetPage(s->page.get());
  s->page->attach(&s->host);
  s->page->processMessage(PageMsgActivatePage, 0);
  Select(*s, s->rangeType, 1);
  Select(*s, s->year, 0);  // every year
  Select(*s, s->period, 0);
  return s;
}

// The bare read behind the reports: the fastest of three plain selects of
// the client's trades, the columns the pairs are made of, without formatting.
inline double ReportsBareRead(int client, long long& rows) {
  return FastestSelect(
      "select t.trans_id, t.trans_dttrade, t.sym_name, t.trans_qty, t.trans_unitprice, t.trans_commission, "
      "t.trans_total, t.trans_action, t.acct_id, a.acct_name from trans_table t join accts_table a on a.acct_id = "
      "t.acct_id where a.client_id = " +
          std::to_string(client),
      rows);
}

}  // namespace qmbench
