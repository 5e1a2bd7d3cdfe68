// The Journal Out dialog lists the lots that can be journaled out by symbol
// and, within a symbol, by the day they were bought: a lot that a sale has
// partly used and lots no sale has touched come from the store in two runs,
// and are listed together in date order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "screens/edit/CJournalOutDlg.h"
#include "tests/screens/EventDialogFixture.h"

namespace {

using Dlg = CJournalOutDlg;

class JournalOutLotOrder : public eventdialogtest::EventDialogTest {};

TEST_F(JournalOutLotOrder, TheLotsAreListedBySymbolThenByTheDayTheyWereBought) {
  // The earliest XYZ lot is partly sold; the two later ones are stored with
  // the later day first.
  const std::string partlySold = Trade("XYZ", TransActionBuy, 100, 10, "2009-01-05 10:00:00");
  Trade("XYZ", TransActionSale, 10, 12, "2009-01-10 10:00:00");
  const std::string march = Trade("XYZ", TransActionBuy, 50, 11, "2009-03-02 10:00:00");
  const std::string february = Trade("XYZ", TransActionBuy, 40, 9, "2009-02-02 10:00:00");
  const std::string abc = Trade("ABC", TransActionBuy, 30, 20, "2009-04-01 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  std::vector<std::string> listed, dates;
  for (const HRow& lot : dialog.Lots()) {
    listed.push_back(lot[Dlg::kLotTransId]);
    dates.push_back(lot[Dlg::kLotDate]);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{abc, partlySold, february, march}))
      << ::testing::PrintToString(dates);
}

}  // namespace
