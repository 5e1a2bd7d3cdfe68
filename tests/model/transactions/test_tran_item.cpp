/*
 * Checks HTranItem, the record of one trade, through its text dump, its clone and the amount
 * calculated from it. Each test starts from the same sale built by ItemFromRow and changes what it
 * needs. The dump is compared line by line with a golden text, which makes the order, tag names
 * and number format of the lines part of the contract. The two dates do not appear in the dump, so
 * the tests compare them directly.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "model/transactions/HTranItem.h"

namespace {

// Trade and journal date differ, so a constructor or clone that swapped them would be noticed.
const PackedTime kTradeDate = HDateTime(2023, 3, 14, 9, 30, 5).GetValue();
const PackedTime kJournalDate = HDateTime(2023, 4, 1, 16, 0, 0).GetValue();

// An item as the loader of one trade builds it from a trans_table row: a sale
// of 100 AT&T at 12.50 with every fee and adjustment different, so that each
// argument can be told apart in the dump.
std::unique_ptr<HTranItem> ItemFromRow(int action = TransActionSale) {
  // Mind the argument order: the allocated fees pass secFee before miscFee, the full ones
  // fullMiscFee before fullSecFee. The total fits the other values: 100 x 12.5 = 1250, less 8.00
  // in fees, plus 2.25 in adjustments, gives 1244.25.
  return std::make_unique<HTranItem>("17", SecurityTypeStock, kTradeDate, kJournalDate, action, TransPosClose,
                                     /*held*/ 0, /*unitPrice*/ 12.5, /*ceUnitPrice*/ 12.5,
                                     /*fullCommission*/ 7.5, /*commission*/ 7.5, /*secFee*/ 0.25, /*miscFee*/ 0.2,
                                     /*fedTax*/ 0.05, /*basisAdj*/ 1.5, /*exAdjust*/ 0.75, /*total*/ 1244.25,
                                     /*quantity*/ 100, /*quantityAvail*/ 100, /*quantityUsed*/ 0,
                                     "Main <IRA> & Co", "AT&T", "3", /*fullMiscFee*/ 0.2, /*fullSecFee*/ 0.25,
                                     /*fullFedTax*/ 0.05, /*fullBasisAdj*/ 1.5, /*fullExAdjust*/ 0.75,
                                     /*multiplyFactor*/ 1.0, /*quantityWashed*/ 0.0, /*fx*/ 1.0);
}

// An opening tag, 30 members and a closing tag make 32 lines, so member n stands at index n.
// Strings are written as they are, without XML escapes (see AT&T), and enum values appear as
// numbers under the name of their type. Tests below pick lines by index, so a new or moved member
// shifts them.
const std::vector<std::string> kGoldenDepth0 = {
    "<HTranItem>",
    "\t<m_Id type=\"string\">17</m_Id>",
    "\t<m_Type type=\"int\">1</m_Type>",
    "\t<m_UnitPrice type=\"double\">12.5</m_UnitPrice>",
    "\t<m_CEUnitPrice type=\"double\">12.5</m_CEUnitPrice>",
    "\t<m_Account type=\"string\">Main <IRA> & Co</m_Account>",
    "\t<m_Held type=\"int\">0</m_Held>",
    "\t<m_Quantity type=\"double\">100</m_Quantity>",
    "\t<m_QuantityUsed type=\"double\">0</m_QuantityUsed>",
    "\t<m_QuantityWashed type=\"double\">0</m_QuantityWashed>",
    "\t<m_QuantityAvail type=\"double\">100</m_QuantityAvail>",
    "\t<m_Total type=\"double\">1244.25</m_Total>",
    "\t<m_strEquity type=\"string\">AT&T</m_strEquity>",
    "\t<m_strAcctId type=\"string\">3</m_strAcctId>",
    "\t<m_ActionType type=\"TransAction\">2</m_ActionType>",
    "\t<m_TransPos type=\"TransPos\">2</m_TransPos>",
    "\t<m_SymType type=\"SecurityType\">0</m_SymType>",
    "\t<m_FullCommission type=\"double\">7.5</m_FullCommission>",
    "\t<m_FullMiscFee type=\"double\">0.2</m_FullMiscFee>",
    "\t<m_FullSecFee type=\"double\">0.25</m_FullSecFee>",
    "\t<m_FullFedTax type=\"double\">0.05</m_FullFedTax>",
    "\t<m_FullBasisAdj type=\"double\">1.5</m_FullBasisAdj>",
    "\t<m_FullExAdjust type=\"double\">0.75</m_FullExAdjust>",
    "\t<m_Commission type=\"double\">7.5</m_Commission>",
    "\t<m_MiscFee type=\"double\">0.2</m_MiscFee>",
    "\t<m_SecFee type=\"double\">0.25</m_SecFee>",
    "\t<m_FedTax type=\"double\">0.05</m_FedTax>",
    "\t<m_BasisAdj type=\"double\">1.5</m_BasisAdj>",
    "\t<m_ExAdjust type=\"double\">0.75</m_ExAdjust>",
    "\t<m_dMulitplyFactor type=\"double\">1</m_dMulitplyFactor>",
    "\t<m_dFX type=\"double\">1</m_dFX>",
    "</HTranItem>",
};

// The dump's lines; every line must end with a line feed.
std::vector<std::string> DumpLines(const HTranItem& item, int depth, std::ostringstream out = {}) {
  item.dump(out, depth);
  const std::string text = out.str();
  // Checked on the raw text because getline returns the last line alike with or without its line
  // feed.
  EXPECT_TRUE(!text.empty() && text.back() == '\n');
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& golden) {
  // Stops before a shorter dump is indexed past its end, but leaves only this helper; the calling
  // test goes on.
  ASSERT_EQ(actual.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i) EXPECT_EQ(actual[i], golden[i]) << "line " << i + 1;
}

TEST(HTranItem, DumpsToTheGoldenTextAtDepthZeroAndOne) {
  auto item = ItemFromRow();
  ExpectLines(DumpLines(*item, 0), kGoldenDepth0);

  std::vector<std::string> depth1;
  // One level of depth puts exactly one more tab in front of each line, the outer tags included.
  for (const std::string& line : kGoldenDepth0) depth1.push_back("\t" + line);
  const std::vector<std::string> actual = DumpLines(*item, 1);
  ExpectLines(actual, depth1);
  // Needed in spite of the check in ExpectLines, whose failure would not keep this test from
  // reading actual[2].
  ASSERT_EQ(actual.size(), 32u);
  // The member lines start after the opening tag: m_Id, then m_Type.
  EXPECT_EQ(actual[2], "\t\t<m_Type type=\"int\">1</m_Type>");
}

TEST(HTranItem, DoublesFollowTheCallersStreamSettings) {
  auto item = ItemFromRow();
  std::ostringstream out;
  // dump must neither set nor reset the number format: 12.5 becomes 12.50 here, while the integer
  // m_Held stays 0.
  out << std::fixed << std::setprecision(2);
  const std::vector<std::string> lines = DumpLines(*item, 0, std::move(out));
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[3], "\t<m_UnitPrice type=\"double\">12.50</m_UnitPrice>");
  EXPECT_EQ(lines[6], "\t<m_Held type=\"int\">0</m_Held>");
  EXPECT_EQ(lines[26], "\t<m_FedTax type=\"double\">0.05</m_FedTax>");
}

// m_Type is no constructor argument but is derived from the action. The position passed in stays
// TransPosClose throughout, so it cannot be what decides the type.
TEST(HTranItem, TypeFollowsTheAction) {
  for (auto [action, type] : std::vector<std::pair<int, int>>{
           {TransActionSale, 1}, {TransActionShortSale, 2}, {TransActionCallExpireRemind, 3},
           {TransActionIncomeDiv, 0}, {TransActionCurConv, -1}, {TransActionIgnore, -1}}) {
    auto item = ItemFromRow(action);
    EXPECT_EQ(item->m_Type, type) << "action " << action;
    const std::vector<std::string> lines = DumpLines(*item, 0);
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[2], "\t<m_Type type=\"int\">" + std::to_string(type) + "</m_Type>");
    EXPECT_EQ(lines[14], "\t<m_ActionType type=\"TransAction\">" + std::to_string(action) + "</m_ActionType>");
  }
}

TEST(HTranItem, ItemFromARowKeepsEveryArgumentInItsMember) {
  auto item = ItemFromRow();
  EXPECT_EQ(item->m_TradeDate, kTradeDate);
  EXPECT_EQ(item->m_JournalDate, kJournalDate);
  EXPECT_EQ(item->m_QuantityAvail, item->m_Quantity);
  EXPECT_EQ(item->m_QuantityUsed, 0.0);
  EXPECT_EQ(item->m_QuantityWashed, 0.0);
  EXPECT_EQ(item->m_Held, 0);
  EXPECT_EQ(item->m_CEUnitPrice, item->m_UnitPrice);
  // The security and miscellaneous fees differ, 0.25 against 0.2, so these four checks catch a
  // mix-up caused by the different order of the two fee groups.
  EXPECT_EQ(item->m_SecFee, 0.25);
  EXPECT_EQ(item->m_MiscFee, 0.2);
  EXPECT_EQ(item->m_FullSecFee, 0.25);
  EXPECT_EQ(item->m_FullMiscFee, 0.2);
}

TEST(HTranItem, CloneCopiesEveryMember) {
  auto item = ItemFromRow();
  // What the matching pass and the loading of stored groups change.
  item->m_Held = HeldTypeLongTerm;
  item->m_QuantityUsed = 40;
  item->m_QuantityWashed = 15;
  item->m_QuantityAvail = 60;
  item->m_CEUnitPrice = 12.3456;
  item->m_Commission = 3;
  item->m_dMulitplyFactor = 100;
  item->m_dFX = 1.25;

  // The unique_ptr owns the clone and frees it at the end of the test.
  std::unique_ptr<HTranItem> copy(item->Clone());
  ASSERT_NE(copy.get(), item.get());
  EXPECT_EQ(copy->m_TradeDate, kTradeDate);
  EXPECT_EQ(copy->m_JournalDate, kJournalDate);
  EXPECT_EQ(copy->m_Held, HeldTypeLongTerm);
  EXPECT_EQ(copy->m_QuantityUsed, 40.0);
  EXPECT_EQ(copy->m_QuantityWashed, 15.0);
  EXPECT_EQ(copy->m_CEUnitPrice, 12.3456);
  // Equal dumps cover the members not checked one by one. The 12.3456 above has six significant
  // digits, just what the default stream precision prints in full.
  EXPECT_EQ(DumpLines(*copy, 0), DumpLines(*item, 0));
  EXPECT_EQ(DumpLines(*copy, 2), DumpLines(*item, 2));

  // The copy stands on its own.
  item->m_strEquity = "OTHER";
  EXPECT_EQ(copy->m_strEquity, "AT&T");
}

// With true the amount uses the whole quantity and the full fees, with false the used quantity and
// the allocated fees. A null item counts as 0.
TEST(HTranItem, AmountOfTheWholeTradeAndOfTheUsedPart) {
  EXPECT_EQ(CalcTranItemAmount(nullptr, true), 0.0);
  EXPECT_EQ(CalcTranItemAmount(nullptr, false), 0.0);

  auto item = ItemFromRow();
  // 100 x 12.50 - 8.00 fees + 2.25 adjustments.
  EXPECT_DOUBLE_EQ(CalcTranItemAmount(item.get(), true), 1244.25);
  // Nothing used yet: only the allocated fees and adjustments.
  EXPECT_DOUBLE_EQ(CalcTranItemAmount(item.get(), false), -8.0 + 2.25);

  // 40 of a call with contract size 100, fees and adjustments allocated 40%.
  item->m_ActionType = TransActionBuyCall;
  item->m_UnitPrice = 1.5;
  item->m_QuantityUsed = 40;
  item->m_Commission = 3;
  item->m_MiscFee = 0.08;
  item->m_SecFee = 0.1;
  item->m_FedTax = 0.02;
  item->m_BasisAdj = 0.6;
  item->m_ExAdjust = 0.3;
  item->m_dMulitplyFactor = 100;
  EXPECT_NEAR(CalcTranItemAmount(item.get(), false), 6000 + 3.2 + 0.9, 1e-9);
  // The full fees were not touched above, so 100 x 1.5 x 100 = 15000 grows by 8.00 and 2.25. The
  // item's stored total is still 1244.25, which shows that the amount is calculated and not read
  // from it.
  EXPECT_NEAR(CalcTranItemAmount(item.get(), true), 15000 + 8.0 + 2.25, 1e-9);
}

}  // namespace
