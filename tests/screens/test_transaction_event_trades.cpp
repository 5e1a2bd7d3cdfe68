// The Transactions screen over trades that option events manage: a single
// exercised option trade is removed through its event, and an expiry
// reminder ("Both") runs the position on the side of its pair.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/EnumTypes.h"
#include "core/FileUtil.h"
#include "ledgerbase/HEnum.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/TransEditRestriction.h"
#include "screens/transactions/HTransactionScreen.h"
#include "screens/transactions/TransactionRemoval.h"
#include "tests/model/events/EventStoreFixture.h"
#include "tests/support/PinnedClock.h"

namespace {

using eventtest::Exec;
using qmtest::Messages;

// Gives the text the list shows for an action. The selection and the rows built by hand use it
// too, so they carry the same wording as the screen.
std::string ActionText(int action) { return HEnum::GetEnum("TransAction")->GetFriendlyString(action); }

class TransactionEventTrades : public eventtest::EventStoreTest {};

TEST_F(TransactionEventTrades, ASingleExercisedOptionTradeGoesToItsEventsDeletion) {
  // The pinned month sets the name of the removal file, Removed_201007.csv, that the last check
  // looks for.
  qmtest::PinnedClock clock(2010, 7, 14);
  // A file left by an earlier run would make the closing check fail, so the folder is emptied
  // first.
  std::filesystem::remove_all(GetProgramFolder() + "/qm_data_files");
  Add({.id = 7020, .symbol = "XYZC", .action = TransActionBuyCall, .qty = 1, .price = 3, .total = 300});
  Add({.id = 7021, .symbol = "XYZC", .action = TransActionAutoExerciseCall, .when = "2010-06-19 12:00:00", .qty = 1,
       .price = 0, .total = 0});
  Group(7020, 7021, GroupTypeQMManagedOption, false, 1);
  Event(EventTypeExercise, 7021, 7020, 1, 70);
  LoadManager();
  // This must hold before the removal is tried. Under another restriction the calls below would
  // not exercise the event's path.
  ASSERT_EQ(GetTransEditRestriction("7021"), 6);

  TransactionSelection selection;
  selection["7021"] = {"XYZC", ActionText(TransActionAutoExerciseCall)};
  // Declined in the event's own question: nothing removed and no failure
  // reported.
  Messages().Answer(platform::kIdNo);
  // The result is 0 when the user declines and also when the trade is removed, so only Exists
  // tells the two outcomes apart.
  EXPECT_EQ(RemoveSelectedTransactions(selection, false, true), 0u);
  EXPECT_EQ(Messages().Messages().size(), 1u);
  EXPECT_TRUE(Exists(7021));

  // Without this the first question would still be counted and the size check below would see two.
  Messages().Clear();
  Messages().Answer(platform::kIdYes);
  EXPECT_EQ(RemoveSelectedTransactions(selection, false, true), 0u);
  ASSERT_EQ(Messages().Messages().size(), 1u);
  EXPECT_EQ(Messages().Messages()[0].text.find("Removed_"), std::string::npos) << "the event's question, not ours";
  EXPECT_FALSE(Exists(7021));
  // Deleting the event takes the exercise trade 7021 with it but leaves the opening purchase 7020.
  EXPECT_TRUE(Exists(7020));
  EXPECT_FALSE(std::filesystem::exists(GetProgramFolder() + "/qm_data_files/Removed_201007.csv"));
}

TEST_F(TransactionEventTrades, AnExpiryReminderRunsOnTheSideOfItsPair) {
  Add({.id = 7030, .symbol = "XYZP", .action = TransActionSalePutToOpen, .when = "2010-02-01 10:00:00", .qty = 2,
       .price = 1, .total = 200});
  Add({.id = 7031, .symbol = "XYZP", .action = TransActionPutExpireRemind, .when = "2010-06-19 12:00:00", .qty = 2,
       .price = 0, .total = 0});
  Add({.id = 7040, .symbol = "XYZC", .action = TransActionBuyCall, .when = "2010-02-01 10:00:00", .qty = 3,
       .price = 1, .total = 300});
  Add({.id = 7041, .symbol = "XYZC", .action = TransActionCallExpireRemind, .when = "2010-06-19 12:00:00",
       .qty = 3, .price = 0, .total = 0});
  HGroupManager* manager = LoadManager();
  // The two reminders sit on opposite sides of the market. That is the point of the test: one
  // fixed sign for "Both" would give a wrong position for one of the pairs.
  ASSERT_TRUE(manager->IsShortTransaction("7031"));
  ASSERT_FALSE(manager->IsShortTransaction("7041"));
  ASSERT_EQ(TransTypeOfAction(TransActionPutExpireRemind), TransTypeBoth);

  // Builds a list row by hand with the cells the positions pass may read. Dates are in the list's
  // month/day/year form, not the form the store helper takes.
  auto row = [](const std::string& id, const std::string& symbol, int action, const std::string& date,
                const std::string& qty) {
    HRow r(kTransCellCount);
    r[kTransCellId] = r[kTransCellTransId] = id;
    r[kTransCellSymbol] = symbol;
    r[kTransCellDate] = date;
    r[kTransCellAction] = ActionText(action);
    r[kTransCellOpenClose] = HEnum::GetEnum("TransPos")->GetFriendlyString(TransPosOfAction(action));
    r[kTransCellPosition] = qty;
    r[kTransCellTransType] = std::to_string(TransTypeOfAction(action));
    return r;
  };
  HTable rows;
  rows.push_back(row("7030", "XYZP", TransActionSalePutToOpen, "02/01/2010 10:00:00", "2"));
  rows.push_back(row("7031", "XYZP", TransActionPutExpireRemind, "06/19/2010 12:00:00", "2"));
  rows.push_back(row("7040", "XYZC", TransActionBuyCall, "02/01/2010 10:00:00", "3"));
  rows.push_back(row("7041", "XYZC", TransActionCallExpireRemind, "06/19/2010 12:00:00", "3"));
  // Worked through: the put goes from -2 to 0 because its reminder adds 2, and the call goes from
  // 3 to 0 because its reminder takes 3 away. Adding for both would leave the call at 6;
  // subtracting for both would leave the put at -4.
  RunPositionsPass(rows, TransViewTypePositionsRecon, true);
  // The put's reminder closes the short sale; the call's closes the purchase.
  EXPECT_EQ(rows[0][kTransCellPosition], "-2");
  EXPECT_EQ(rows[1][kTransCellPosition], "0");
  EXPECT_EQ(rows[2][kTransCellPosition], "3");
  EXPECT_EQ(rows[3][kTransCellPosition], "0");
  // A closing reminder that brings the position exactly to zero must raise no alert in the
  // reconciliation view.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][kTransCellAlert], "") << i;
}

}  // namespace
