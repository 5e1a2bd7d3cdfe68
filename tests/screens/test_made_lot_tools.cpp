// The lots an applied split made, with the engine running, before the tools
// that change or delete many trades at once: Original Lot(s) from Fills
// leaves them (and says how many and why), so a buy entered later before the
// split still gives the whole position; Find Duplicates neither lists nor
// deletes one, so deleting the split afterwards gives every origin back
// open; Rename moves the free trades and leaves the split's lots and the
// trades it closed, told by its skipped message, and every figure is the same
// after a new start; the refusals of the Transactions screen name the split
// and the way; a split whose lot a Journal Out uses is refused in one box
// that names that event.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HDuplicateFinder.h"
#include "model/transactions/HLotDiscovery.h"
#include "model/transactions/TransEditRestriction.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "screens/edit/CDuplicateTransDlg.h"
#include "screens/maintenance/CRenameSymbolDlg.h"
#include "screens/transactions/TransactionRemoval.h"
#include "tests/screens/MoveTradesFixture.h"
#include "tests/support/RecordingProgress.h"

namespace {

using movetest::ScalarOf;
using Strings = std::vector<std::string>;

class MadeLotToolsTest : public movetest::MoveTradesTest {
 protected:
  // Two buys of AAA at 40, split 2 for 1 on 03/01/2010: the split makes a
  // lot of 100 and one of 200 at 20, at one time.
  void TwoBuysAndASplit() {
    m_small = Trade("AAA", TransActionBuy, 50, 40, "2010-01-05 10:00:00");
    m_large = Trade("AAA", TransActionBuy, 100, 40, "2010-01-05 10:00:30");
    Start();
    ApplySplit("AAA");
  }
  void ApplySplit(const std::string& symbol) {
    CorpActionRow split = qmtest::SplitRow(symbol, symbol, "03/01/2010", "2", "1");
    ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
    NotifyStoredChange({symbol});
    m_event = std::stoi(ScalarOf("select max(event_id) from corp_event_table where event_type is not null"));
    ASSERT_EQ(ScalarOf("select ca_applied from corp_event_table where event_id = " + std::to_string(m_event)), "1");
  }
  // The lots the split made, in the order of their origins.
  Strings Made() const {
    Strings ids;
    const std::string list = ScalarOf("select group_concat(open_trans_id order by orig_trans_id) from ca_trans_table "
                                      "where event_id = " + std::to_string(m_event));
    for (size_t at = 0; at < list.size();) {
      size_t end = list.find(',', at);
      if (end == std::string::npos) end = list.size();
      ids.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    return ids;
  }
  // The quantity the current grouping leaves open in the symbol.
  static double OpenQuantity(const std::string& symbol) {
    HGroupManager* manager = GetGroupManager();
    double open = 0;
    if (!manager || !manager->GetGroups()) return -1;
    for (const auto& entry : *manager->GetGroups())
      if (entry.second && entry.second->m_Equity == symbol && !entry.second->m_Close)
        open += entry.second->m_Quantity;
    return open;
  }
  static std::string Quantity(const std::string& id) {
    return ScalarOf("select trans_qty from trans_table where trans_id = " + id);
  }
  static std::string SymbolOf(const std::string& id) {
    return ScalarOf("select sym_name from trans_table where trans_id = " + id);
  }
  // The trade the split closed the origin with.
  std::string ClosingOf(const std::string& origin) const {
    return ScalarOf("select close_trans_id from ca_trans_table where event_id = " + std::to_string(m_event) +
                    " and orig_trans_id = " + origin);
  }

  qmtest::RecordingProgress m_progress;
  std::string m_small, m_large;
  int m_event = 0;
};

// The split's two lots are not proposed as fills of one lot, although they
// keep their origins' times, 30 seconds apart, at one price. Update All over
// them all the same (a list found before the split was applied) leaves both
// as they are and says how many and why; a buy entered afterwards before the
// split is split with the others: 320 shares.
TEST_F(MadeLotToolsTest, LotsFromFillsLeavesTheLotsASplitMade) {
  TwoBuysAndASplit();
  const Strings made = Made();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(GetTransEditRestriction(made[0]), kTransEditMadeByAction);
  HLotDiscovery lots;
  lots.SetTimeSpan(60);
  ASSERT_TRUE(lots.RunDiscovery({"1"}));
  for (const HTable& group : lots.GetGroups())
    for (const HRow& row : group.m_Rows)
      EXPECT_TRUE(row[HLotDiscovery::FillId] != made[0] && row[HLotDiscovery::FillId] != made[1])
          << row[HLotDiscovery::FillId];
  HTable stale;
  for (const std::string& id : made) {
    HRow row(HLotDiscovery::FillCellCount);
    row[HLotDiscovery::FillId] = id;
    row[HLotDiscovery::FillSelected] = "1";
    stale.push_back(row);
  }
  lots.GetGroups().push_back(stale);
  qmtest::Messages().Clear();
  bool converted = false;
  EXPECT_TRUE(lots.RunConversion(converted));
  EXPECT_FALSE(converted);
  ASSERT_EQ(MessageTexts(), Strings{MadeLotsLeftText(2)});
  EXPECT_NE(MessageTexts()[0].find("2 transactions were left as they are"), std::string::npos);
  EXPECT_NE(MessageTexts()[0].find("Please use the Corporate Action dialog for this purpose."), std::string::npos);
  EXPECT_EQ(Quantity(made[0]), "100.000000");
  EXPECT_EQ(Quantity(made[1]), "200.000000");

  Trade("AAA", TransActionBuy, 10, 40, "2010-02-01 10:00:00");
  NotifyStoredChange({"AAA"});
  EXPECT_DOUBLE_EQ(OpenQuantity("AAA"), 320.0);
  EXPECT_EQ(Made().size(), 3u);
}

// Two buys typed twice, split: Find Duplicates does not offer a lot the
// split made as a duplicate of its twin, and its Delete refuses one; the split deleted afterwards gives both
// origins back open, nothing closed or locked by a trade of no event.
TEST_F(MadeLotToolsTest, FindDuplicatesKeepsALotTheSplitMade) {
  m_small = Trade("AAA", TransActionBuy, 100, 40, "2010-01-05 10:00:00");
  m_large = Trade("AAA", TransActionBuy, 100, 40, "2010-01-05 10:00:00");
  Start();
  ApplySplit("AAA");
  const Strings made = Made();
  ASSERT_EQ(made.size(), 2u);
  ASSERT_EQ(ScalarOf("select count(distinct trans_dttrade, trans_qty, trans_unitprice) from trans_table where trans_id "
                     "in (" + made[0] + ", " + made[1] + ")"),
            "1")
      << "twins";
  CDuplicateTransDlg dialog;
  dialog.SetChosenAccounts({"1"}, false);
  dialog.OnShowWindow();
  for (const auto& row : dialog.Rows())
    EXPECT_TRUE(row.cells[CDuplicateTransDlg::kColId] != made[0] && row.cells[CDuplicateTransDlg::kColId] != made[1])
        << row.cells[CDuplicateTransDlg::kColId];
  HDuplicateFinder finder;
  EXPECT_EQ(finder.ApplyChoice(HDuplicateFinder::ChoiceDelete, made[1], "AAA"), HDuplicateFinder::Outcome::kProtected);
  EXPECT_EQ(Count("trans_table where trans_id = " + made[1]), "1");

  ASSERT_TRUE(CorpEventTable::Instance()->erase(m_event));
  NotifyStoredChange({"AAA"});
  EXPECT_EQ(Count("trans_table where sym_name = 'AAA'"), "2");
  EXPECT_EQ(Count("trans_table where sym_name = 'AAA' and lock_id is not null"), "0");
  EXPECT_EQ(Count("grp_table where grp_type = " + std::to_string(GroupTypeQMManagedCA)), "0");
  EXPECT_DOUBLE_EQ(OpenQuantity("AAA"), 200.0);
}

// A statement's buy stored twice, a second apart, before a split: the split
// closes both and makes a lot of each, so the position is doubled. Find
// Duplicates lists the repeat below its original, without choices, says
// that the split holds it and must be undone first, and leaves it unmarked
// (hiding it would hide a lot the split still splits). With the split
// deleted, a new Find offers the repeat for deletion, and the position is
// whole again.
TEST_F(MadeLotToolsTest, FindDuplicatesListsARepeatASplitHoldsAndSaysTheSplitGoesFirst) {
  m_small = Trade("AAA", TransActionBuy, 100, 40, "2010-01-05 10:00:00");
  m_large = Trade("AAA", TransActionBuy, 100, 40, "2010-01-05 10:00:01");
  Start();
  ApplySplit("AAA");
  ASSERT_EQ(Made().size(), 2u);
  EXPECT_DOUBLE_EQ(OpenQuantity("AAA"), 400.0);

  qmtest::Messages().Clear();
  CDuplicateTransDlg dialog;
  dialog.SetChosenAccounts({"1"}, false);
  dialog.OnShowWindow();
  std::vector<std::string> listed;
  for (const auto& row : dialog.Rows())
    listed.push_back(row.cells[CDuplicateTransDlg::kColId] + " " + row.cells[CDuplicateTransDlg::kColDescription]);
  EXPECT_EQ(listed, (Strings{m_small + " Reference", m_large + " Duplicate"}));
  ASSERT_EQ(dialog.Rows().size(), 2u);
  const auto& held = dialog.Rows()[1];
  EXPECT_TRUE(held.IsHeld());
  EXPECT_FALSE(held.IsReference());
  EXPECT_EQ(held.heldBy, "the Split of AAA on 03/01/2010");
  for (int column : {CDuplicateTransDlg::kColIgnore, CDuplicateTransDlg::kColDelete, CDuplicateTransDlg::kColClear})
    EXPECT_EQ(dialog.GetCheck(1, column), CDuplicateTransDlg::kNoBox) << column;
  EXPECT_TRUE(dialog.DuplicatesFound());
  const Strings said = MessageTexts();
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
  EXPECT_EQ(said[0].find(CDuplicateTransDlg::kNoneFoundMessage), std::string::npos);
  EXPECT_NE(said[0].find(CDuplicateTransDlg::kHeldRepeatsMessage), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("Trans. ID " + m_large + ": Buy 100.000000 AAA on 01/05/2010, held by the Split of AAA on "
                         "03/01/2010"),
            std::string::npos)
      << said[0];
  // Not hidden, and an Update leaves it as it is.
  EXPECT_EQ(Stored(m_large, "trans_dup"), "0");
  qmtest::Messages().Clear();
  dialog.OnUpdate();
  EXPECT_EQ(Stored(m_large, "trans_dup"), "0");
  EXPECT_EQ(dialog.Rows().size(), 2u);

  // The split deleted: the repeat is an ordinary duplicate, deleted.
  ASSERT_TRUE(CorpEventTable::Instance()->erase(m_event));
  NotifyStoredChange({"AAA"});
  qmtest::Messages().Clear();
  CDuplicateTransDlg again;
  again.SetChosenAccounts({"1"}, false);
  again.OnShowWindow();
  ASSERT_EQ(again.Rows().size(), 2u);
  EXPECT_FALSE(again.Rows()[1].IsHeld());
  ASSERT_TRUE(again.SetCheck(1, CDuplicateTransDlg::kColDelete, true));
  EXPECT_TRUE(again.OnUpdate());
  EXPECT_EQ(Count("trans_table where trans_id = " + m_large), "0");
  NotifyStoredChange({"AAA"});
  EXPECT_DOUBLE_EQ(OpenQuantity("AAA"), 100.0);
}

// Rename moves the trades it may change; the split's lot, its origin and
// the trade that closed it stay, told by the skipped message with the count
// of the split's lots; the figures are the same after a new start.
TEST_F(MadeLotToolsTest, RenameMovesTheFreeTradesAndLeavesTheSplitsOwn) {
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                           "('CS', 'CS', 0, 'Old name'), ('CT', 'CT', 0, 'New name')"));
  const std::string origin = Trade("CS", TransActionBuy, 100, 40, "2010-01-05 10:00:00");
  const std::string later = Trade("CS", TransActionBuy, 50, 25, "2010-04-01 10:00:00");
  const std::string second = Trade("CS", TransActionBuy, 30, 26, "2010-04-02 10:00:00", 2);
  Start();
  ApplySplit("CS");
  const Strings made = Made();
  ASSERT_EQ(made.size(), 1u);
  const std::string closing = ClosingOf(origin);
  ASSERT_FALSE(closing.empty());

  CRenameSymbolDlg dialog;
  dialog.OnInitDialog();
  const auto& sources = dialog.Sources();
  const auto s = std::find(sources.begin(), sources.end(), "CS");
  ASSERT_NE(s, sources.end());
  dialog.OnSourceChange(static_cast<int>(s - sources.begin()));
  dialog.OnDestinationChange("CT");
  qmtest::Messages().Clear();
  dialog.OnUpdate();
  EXPECT_EQ(MessageTexts(),
            (Strings{std::string(CRenameSymbolDlg::kSkippedMessage) + "\n\n" + MadeLotsLeftText(1) +
                         "\n\n3 transactions of \"CS\" stayed.\n\nA ticker change of a symbol with corporate actions is entered as a corporate action: "
                         "a Merge of 1 for 1 of \"CS\" into the new symbol on the day of the change (File > Import > "
                         "Corporate Actions from a File), which moves its lots with their history.",
                     "2 Transactions transferred from symbol \"CS\" to symbol \"CT\" successfully"}));

  auto figures = [&] {
    EXPECT_EQ(SymbolOf(later), "CT");
    EXPECT_EQ(SymbolOf(second), "CT");
    EXPECT_EQ(SymbolOf(made[0]), "CS");
    EXPECT_EQ(SymbolOf(origin), "CS");
    EXPECT_EQ(SymbolOf(closing), "CS");
    EXPECT_EQ(Quantity(made[0]), "200.000000");
    EXPECT_EQ(ScalarOf("select trans_unitprice from trans_table where trans_id = " + made[0]), "20");
    EXPECT_EQ(Made(), made);
    EXPECT_EQ(ScalarOf("select ca_applied from corp_event_table where event_id = " + std::to_string(m_event)), "1");
    EXPECT_TRUE(Paired(origin, closing));
    EXPECT_DOUBLE_EQ(OpenQuantity("CS"), 200.0);
    EXPECT_DOUBLE_EQ(OpenQuantity("CT"), 80.0);
  };
  figures();
  StopEngine();
  Start();
  figures();
}

// Each refusal of a trade the split holds names the split and the way.
TEST_F(MadeLotToolsTest, RefusalsNameTheActionAndTheWay) {
  TwoBuysAndASplit();
  const std::string lot = Made()[0];
  const std::string closing = ClosingOf(m_small);
  const std::string prefix =
      "Cannot modify or delete this Transaction.\nPlease use the Corporate Action dialog for this purpose.\n";
  const std::string way =
      " To change or delete it, delete that action in Edit/Symbol(s) - Corporate Actions: the lots it made go with "
      "it, with what was done to them (their moves to other accounts, their notes, the sales matched against them).";
  struct Case {
    std::string id;
    std::string text;
  } cases[] = {
      {lot, prefix + "The Split of AAA on 03/01/2010 made this lot." + way +
                " Its account, note and fees can be changed."},
      {m_small, prefix + "The Split of AAA on 03/01/2010 closed this lot." + way},
      {closing, prefix + "The Split of AAA on 03/01/2010 generated this trade to close a lot." + way},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    qmtest::Messages().Clear();
    // The Transactions screen's delete.
    TransactionSelection selection;
    selection[c.id] = {"AAA", "Buy"};
    EXPECT_EQ(ProcessDeleteSelection(&selection), -1);
    // A change asked with its message shown.
    unsigned message = 0;
    EXPECT_FALSE(CanModifyTransaction(c.id, message, true));
    EXPECT_EQ(MessageTexts(), (Strings{c.text, c.text}));
    EXPECT_EQ(Count("trans_table where trans_id = " + c.id), "1");
  }
}

// A split whose lot a Journal Out uses: Delete says which event, once, in one
// box, and asks nothing; the split stays.
TEST_F(MadeLotToolsTest, ARefusedActionDeleteNamesTheEventInOneBox) {
  TwoBuysAndASplit();
  const std::string lot = Made()[0];
  const std::string out = Trade("AAA", TransActionJournalOut, 100, 20, "2010-05-03 10:00:00");
  Group(lot, out, GroupTypeQMManagedJournalOut);
  CCorporateActionsDlg dialog;
  dialog.OnInitDialog();
  for (size_t i = 0; i < dialog.SummaryRows().size(); ++i)
    if (dialog.SummaryRows()[i][CCorporateActionsDlg::kSumSymbol] == "AAA")
      dialog.OnSummarySelected(static_cast<int>(i));
  ASSERT_EQ(dialog.DetailRows().size(), 1u);
  dialog.OnDetailSelected(0);
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnDelete();
  EXPECT_EQ(MessageTexts(), Strings{"Cannot delete event.\nThe Split of AAA on 03/01/2010 made a lot that a Journal "
                                    "Out event of 05/03/2010 uses.\nDelete that event first, then this action."});
  EXPECT_EQ(Count("corp_event_table where event_id = " + std::to_string(m_event)), "1");
  EXPECT_EQ(Count("trans_table where trans_id = " + lot), "1");
}

}  // namespace
