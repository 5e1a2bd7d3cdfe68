/*
 * Checks a single tax pair, a closing item matched with an opening one, from its defaults through
 * its gains to copies and dumps. The usual path builds the pair with its closing item, adds wash
 * sub-groups and then calls SetOpen, which computes gains, fees and commission; Recompute does so
 * again after later changes. Gains are booked by holding period, and a basis sub-group with an
 * earlier acquired date moves part of them to another term. Some state is not refreshed by itself:
 * SetClose leaves the gains alone, and Recompute adds to the wash adjustment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/EnumTypes.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTermGroups.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/tax/PairTestSupport.h"
#include "tests/support/TestHelpers.h"

using qmtest::MakeItem;
using qmtest::MakePacked;

namespace {

// 100 units bought 1 June 2003 for $1,000 and sold 1 September 2003 for
// $1,500; the opening item is given last, as a matching pass gives it.
std::unique_ptr<HTaxGroupPair> LongPair(const HTaxSubGroupOpen* basis = nullptr,
                                        const HTaxSubGroupClose* wash = nullptr) {
  auto pair = std::make_unique<HTaxGroupPair>("ACME", 100.0,
                                              MakeItem("2", TransActionSale, 100, 15.0, MakePacked(2003, 9, 1, 15)));
  // The sub-groups have to be in place before SetOpen, because that call computes the gains from
  // them.
  if (basis) pair->m_BasisSubGroups.push_back(*basis);
  if (wash) pair->m_WashSubGroups.push_back(*wash);
  pair->SetOpen(MakeItem("1", TransActionBuy, 100, 10.0, MakePacked(2003, 6, 1, 9)));
  return pair;
}

TEST(TaxGroupPair, NewPairDefaults) {
  HTaxGroupPair pair("ACME");
  EXPECT_EQ(pair.m_Equity, "ACME");
  EXPECT_EQ(pair.m_GroupType, GroupTypeAuto);
  // Both numbers start at -1, for none given yet; a collection numbers such a pair when it is
  // added.
  EXPECT_EQ(pair.m_Id, -1);
  EXPECT_EQ(pair.m_LockedId, -1);
  EXPECT_EQ(pair.m_Locked, GroupLockStatusNotLocked);
  EXPECT_TRUE(pair.m_Included);
  EXPECT_FALSE(pair.IsMarkToMarket());
  // With neither item set these queries still have to answer: no buy or sell item, not short, a
  // date value of 0 and no gain.
  EXPECT_EQ(pair.GetBuyItem(), nullptr);
  EXPECT_EQ(pair.GetSellItem(), nullptr);
  EXPECT_FALSE(pair.IsShort());
  EXPECT_EQ(pair.GetDate().GetValue(), 0);
  EXPECT_EQ(pair.GetAdjustedPriceGain(), 0.0);
}

TEST(TaxGroupPair, RecomputeSplitsTheGainOfABasisSubGroup) {
  HTaxSubGroupOpen basis;
  basis.m_fBasisAdjShares = 40;
  basis.m_fBasisAdjDollars = 100;
  basis.m_AcquiredDate = HDateTime(2002, 1, 1);
  // The closing side is kept apart from the basis side: these 30 shares and $50 go to the closing
  // item's washed quantity and to m_WashAdj, and the gains do not change by them.
  HTaxSubGroupClose wash;
  wash.m_fWashShares = 30;
  wash.m_fWashDollars = 50;
  wash.m_AcquiredDate = HDateTime(2002, 1, 1);
  std::unique_ptr<HTaxGroupPair> pair = LongPair(&basis, &wash);

  // 40 % of the $500 gain less the $100 adjustment, long from 1 January
  // 2002; the other 60 % short from 1 June 2003.
  EXPECT_DOUBLE_EQ(pair->m_Gains.m_dLong, 100.0);
  EXPECT_DOUBLE_EQ(pair->m_Gains.m_dShort, 300.0);
  EXPECT_DOUBLE_EQ(pair->m_Gains.m_dVeryLong, 0.0);
  EXPECT_DOUBLE_EQ(pair->GetTotalGain(), 400.0);
  EXPECT_DOUBLE_EQ(pair->m_Open->m_QuantityWashed, 40.0);
  EXPECT_DOUBLE_EQ(pair->m_Close->m_QuantityWashed, 30.0);
  // The $50 are long because the sub-group's own acquired date, 1 January 2002, is more than a
  // year before the sale; by the pair's purchase in June 2003 they would be short.
  EXPECT_DOUBLE_EQ(pair->m_WashAdj.m_dLong, 50.0);
  EXPECT_DOUBLE_EQ(pair->GetBasisAdjShares(), 40.0);

  // Recomputing gives the same gains and washed quantities; the wash
  // adjustment is only cleared by ResetWash.
  pair->Recompute();
  EXPECT_DOUBLE_EQ(pair->m_Gains.m_dLong, 100.0);
  EXPECT_DOUBLE_EQ(pair->m_Open->m_QuantityWashed, 40.0);
  // The $50 are added a second time, 50 + 50 = 100, whereas gains and washed quantities are set
  // afresh. Code that recomputes a pair has to call ResetWash first if it wants the adjustment to
  // start from zero.
  EXPECT_DOUBLE_EQ(pair->m_WashAdj.m_dLong, 100.0);
  pair->ResetWash();
  EXPECT_TRUE(pair->m_BasisSubGroups.empty());
  EXPECT_TRUE(pair->m_WashSubGroups.empty());
  EXPECT_DOUBLE_EQ(pair->m_WashAdj.Total(), 0.0);
  pair->Recompute();
  // With the basis sub-group gone the whole $500 goes by the pair's own dates, June to September
  // 2003, and is short. It takes both calls: ResetWash drops the sub-groups, Recompute brings the
  // gains and washed quantities into line.
  EXPECT_DOUBLE_EQ(pair->m_Gains.m_dShort, 500.0);
  EXPECT_DOUBLE_EQ(pair->m_Open->m_QuantityWashed, 0.0);
}

TEST(TaxGroupPair, RecomputeBooksALossCarriedOnSharesTooFewToKeep) {
  // A cent of disallowed loss carried on a share part that rounds to no
  // stored share: the cent still adds to the lot's cost, in its term.
  HTaxSubGroupOpen basis;
  basis.m_fBasisAdjShares = 0.0;
  basis.m_fBasisAdjDollars = 0.01;
  basis.m_AcquiredDate = HDateTime(2002, 1, 1);
  std::unique_ptr<HTaxGroupPair> pair = LongPair(&basis);
  // The part holds 0 of the 100 shares, so it gets none of the $500 and bears the cent alone.
  // Skipping sub-groups without shares would lose the cent and make the total 500.
  EXPECT_DOUBLE_EQ(pair->m_Gains.m_dLong, -0.01);
  EXPECT_DOUBLE_EQ(pair->m_Gains.m_dShort, 500.0);
  EXPECT_DOUBLE_EQ(pair->GetTotalGain(), 499.99);
  EXPECT_DOUBLE_EQ(pair->m_Open->m_QuantityWashed, 0.0);
}

TEST(TaxGroupPair, RecomputeCountsFeesAndCommissions) {
  auto pair = std::make_unique<HTaxGroupPair>(
      "ACME", 100.0, MakeItem("2", TransActionSale, 100, 15.0, MakePacked(2003, 9, 1), "ACME", 7.0));
  HTranItem* open = MakeItem("1", TransActionBuy, 100, 10.0, MakePacked(2003, 6, 1), "ACME", 5.0);
  // The amounts are put on the items before SetOpen, since they are read when the pair is
  // computed.
  open->m_SecFee = 1.0;
  open->m_BasisAdj = 2.0;
  pair->m_Close->m_MiscFee = 0.5;
  pair->SetOpen(open);
  EXPECT_DOUBLE_EQ(pair->m_Commission, 12.0);
  // m_BasisAdj counts among the fees: 1 + 2 on the opening item and 0.5 on the closing one make
  // 3.5.
  EXPECT_DOUBLE_EQ(pair->m_Fees, 3.5);
  // Sale 1,500 - 7 - 0.5; purchase 1,000 + 5 + 1 + 2.
  EXPECT_DOUBLE_EQ(pair->m_Gains.m_dShort, 1492.5 - 1008.0);
}

TEST(TaxGroupPair, OpenOnlyPairHasNoGainAndItsOpeningCommission) {
  HTaxGroupPair pair("ACME");
  pair.m_GroupType = GroupTypeOpenOnly;
  // There is no closing item to build the pair with, so the quantity is set by hand, and before
  // SetOpen so that the computation sees it.
  pair.m_Quantity = 100;
  pair.SetOpen(MakeItem("1", TransActionBuy, 100, 10.0, MakePacked(2003, 6, 1), "ACME", 5.0));
  // Nothing was sold, so the $5 paid appear in m_Commission and not as a loss.
  EXPECT_DOUBLE_EQ(pair.GetTotalGain(), 0.0);
  EXPECT_DOUBLE_EQ(pair.m_Commission, 5.0);
  // Without a closing item the date falls back to that of the opening item.
  EXPECT_EQ(pair.GetDate().GetValue(), MakePacked(2003, 6, 1));
  EXPECT_EQ(pair.GetSellItem(), nullptr);
  EXPECT_EQ(pair.GetBuyItem(), pair.m_Open);
}

TEST(TaxGroupPair, DirectionComesFromTheClosingItemUnlessItIsBoth) {
  struct Case {
    const char* name;
    int openType;   // -1: no opening item
    int closeType;  // -1: no closing item
    bool isShort;
  };
  // A closing item of type both does not settle the direction, so the opening item decides; with
  // no opening item either, the pair counts as long.
  const Case cases[] = {
      {"long close", TransTypeLong, TransTypeLong, false},
      {"short close", TransTypeLong, TransTypeShort, true},
      {"both close, short open", TransTypeShort, TransTypeBoth, true},
      {"both close, long open", TransTypeLong, TransTypeBoth, false},
      {"no close, short open", TransTypeShort, -1, true},
      {"no close, long open", TransTypeLong, -1, false},
      {"short close, no open", -1, TransTypeShort, true},
      {"both close, no open", -1, TransTypeBoth, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HTaxGroupPair pair("ACME");
    if (c.closeType >= 0) {
      pair.SetClose(MakeItem("2", TransActionSale, 10, 1.0, MakePacked(2004, 1, 1)));
      // Overwritten after SetClose, as the action passed to MakeItem is the same in each case.
      // IsShort therefore has to read the items when asked, not a direction remembered from
      // SetClose or SetOpen.
      pair.m_Close->m_Type = c.closeType;
    }
    if (c.openType >= 0) {
      pair.SetOpen(MakeItem("1", TransActionBuy, 10, 1.0, MakePacked(2003, 1, 1)));
      pair.m_Open->m_Type = c.openType;
    }
    EXPECT_EQ(pair.IsShort(), c.isShort);
    // In a short pair the closing item is the purchase and the opening item the sale. A missing
    // item is expected as null: "no close, short open" has a sell item but no buy item.
    EXPECT_EQ(pair.GetBuyItem(), c.isShort ? pair.m_Close : pair.m_Open);
    EXPECT_EQ(pair.GetSellItem(), c.isShort ? pair.m_Open : pair.m_Close);
    // The closing item's date is used whenever there is one, whichever way the pair runs.
    EXPECT_EQ(pair.GetDate().GetValue(), c.closeType >= 0 ? MakePacked(2004, 1, 1) : MakePacked(2003, 1, 1));
  }
}

TEST(TaxGroupPair, ShortSaleIsShortTermHoweverLongItWasOpen) {
  // Sold short 1 January 2003 at 15, covered 1 June 2004 at 10: the shares
  // delivered were bought on the day of the cover.
  HTaxGroupPair pair("ACME", 100.0, MakeItem("2", TransActionBuyToCover, 100, 10.0, MakePacked(2004, 6, 1)));
  pair.SetOpen(MakeItem("1", TransActionShortSale, 100, 15.0, MakePacked(2003, 1, 1)));
  ASSERT_TRUE(pair.IsShort());
  // The gain is sale less purchase even though the sale came first: 1,500 - 1,000 = 500.
  EXPECT_DOUBLE_EQ(pair.m_Gains.m_dShort, 500.0);
  EXPECT_DOUBLE_EQ(pair.m_Gains.m_dLong, 0.0);
  // The dates are 17 months apart and would make an ordinary lot long-term; the flag from
  // IsShortSaleLot is what turns the class to short-term.
  EXPECT_EQ(LotHoldingClass(HDateTime(MakePacked(2003, 1, 1)), HDateTime(MakePacked(2004, 6, 1)),
                            IsShortSaleLot(TransActionShortSale, TransActionBuyToCover)),
            HeldTypeShortTerm);
  EXPECT_FALSE(IsShortSaleLot(TransActionBuy, TransActionSale));
  EXPECT_DOUBLE_EQ(pair.GetAdjustedPriceGain(), 500.0);
}

TEST(TaxGroupPair, AdjustedPriceGainUsesTheEffectivePrices) {
  std::unique_ptr<HTaxGroupPair> pair = LongPair();
  // The items are changed after SetOpen and nothing recomputes the pair, so GetAdjustedPriceGain
  // has to work from the items at the call. It takes m_CEUnitPrice, 9, and not the unit price of
  // 10: 1,500 - 906 = 594.
  pair->m_Open->m_CEUnitPrice = 9.0;
  pair->m_Open->m_Commission = 5.0;
  pair->m_Open->m_BasisAdj = 1.0;
  EXPECT_DOUBLE_EQ(pair->GetAdjustedPriceGain(), 1500.0 - (900.0 + 5.0 + 1.0));
}

TEST(TaxGroupPair, LossPerShareIsSetOnce) {
  auto pair = std::make_unique<HTaxGroupPair>("ACME", 100.0,
                                              MakeItem("2", TransActionSale, 100, 7.0, MakePacked(2003, 9, 1)));
  pair->SetOpen(MakeItem("1", TransActionBuy, 100, 10.0, MakePacked(2003, 6, 1)));
  pair->UpdateLossPerShare();
  // The loss of (10 - 7) * 100 = $300 over 100 shares is 3 a share, kept as a positive amount.
  EXPECT_DOUBLE_EQ(pair->m_LossPerShare, 3.0);
  // A loss of $500 would be 5 a share, but a value already set stays as it is.
  pair->m_Gains.m_dShort = -500;
  pair->UpdateLossPerShare();
  EXPECT_DOUBLE_EQ(pair->m_LossPerShare, 3.0);
  // Zero shares cannot be divided by, and here the rule of setting once gives way: the value goes
  // back to 0.
  pair->m_Quantity = 0;
  pair->UpdateLossPerShare();
  EXPECT_DOUBLE_EQ(pair->m_LossPerShare, 0.0);
}

TEST(TaxGroupPair, ClearAndReplaceTheOpeningItem) {
  std::unique_ptr<HTaxGroupPair> pair = LongPair();
  // Switched off first to show that ClearOpen puts the pair back among the included ones, besides
  // clearing the gain and commission.
  pair->m_Included = false;
  pair->ClearOpen();
  EXPECT_EQ(pair->m_Open, nullptr);
  EXPECT_DOUBLE_EQ(pair->GetTotalGain(), 0.0);
  EXPECT_DOUBLE_EQ(pair->m_Commission, 0.0);
  EXPECT_TRUE(pair->m_Included);

  pair->SetOpen(MakeItem("3", TransActionBuy, 100, 12.0, MakePacked(2001, 6, 1)));
  // SetOpen computes at once: 1,500 - 1,200 = 300, long because the new purchase is over two years
  // before the sale.
  EXPECT_DOUBLE_EQ(pair->m_Gains.m_dLong, 300.0);
  // At 20 a share the gain would be 2,000 - 1,200 = 800. The pair goes on showing 300, so a caller
  // that replaces the closing item has to call Recompute to get the new gain.
  pair->SetClose(MakeItem("4", TransActionSale, 100, 20.0, MakePacked(2003, 9, 1)));
  EXPECT_DOUBLE_EQ(pair->m_Gains.m_dLong, 300.0);  // no recomputation
  EXPECT_EQ(pair->m_Close->m_Id, "4");
}

TEST(TaxGroupPair, CloneCopiesThePairButNotItsWashData) {
  HTaxSubGroupOpen basis;
  basis.m_fBasisAdjShares = 40;
  basis.m_fBasisAdjDollars = 100;
  basis.m_AcquiredDate = HDateTime(2002, 1, 1);
  // The basis sub-group splits this pair's gain into 100 long and 300 short, which tells it apart
  // from the copy's gain below.
  std::unique_ptr<HTaxGroupPair> pair = LongPair(&basis);
  pair->m_Id = 17;
  pair->m_GroupType = GroupTypeManual;
  pair->m_Locked = GroupLockStatusLocked;
  pair->m_LockedId = 17;
  pair->m_Included = false;
  // This value and the next two flags do not go over to the copy, unlike the number, the lock, the
  // inclusion and the mark-to-market setting.
  pair->m_LossPerShare = 2.5;
  pair->m_FullyWashed = true;
  pair->m_UsedAsReplacement = true;
  pair->m_WashAdj.m_dShort = 8;
  pair->SetMarkToMarket(true);

  // Clone returns a plain pointer that the caller has to delete, hence the unique_ptr.
  std::unique_ptr<HTaxGroupPair> copy(pair->Clone());
  EXPECT_EQ(copy->m_Equity, "ACME");
  EXPECT_EQ(copy->m_Id, 17);
  EXPECT_EQ(copy->m_GroupType, GroupTypeManual);
  EXPECT_EQ(copy->m_Locked, GroupLockStatusLocked);
  EXPECT_EQ(copy->m_LockedId, 17);
  EXPECT_FALSE(copy->m_Included);
  EXPECT_TRUE(copy->IsMarkToMarket());
  // The adjustment is copied although the sub-groups are not; with no sub-groups in the copy,
  // computing it adds nothing to the 8.
  EXPECT_DOUBLE_EQ(copy->m_WashAdj.m_dShort, 8.0);
  EXPECT_DOUBLE_EQ(copy->m_LossPerShare, 0.0);
  EXPECT_FALSE(copy->m_FullyWashed);
  EXPECT_FALSE(copy->m_UsedAsReplacement);
  EXPECT_TRUE(copy->m_BasisSubGroups.empty());
  ASSERT_NE(copy->m_Open, nullptr);
  ASSERT_NE(copy->m_Close, nullptr);
  // The copy needs items of its own: computing it sets the washed quantity to 0, which on a shared
  // item would wipe the 40 of the source.
  EXPECT_NE(copy->m_Open, pair->m_Open);
  EXPECT_NE(copy->m_Close, pair->m_Close);
  EXPECT_EQ(copy->m_Open->m_TradeDate, pair->m_Open->m_TradeDate);
  // Recomputed without the basis sub-group: the whole gain is short.
  EXPECT_DOUBLE_EQ(copy->m_Gains.m_dShort, 500.0);
  EXPECT_DOUBLE_EQ(copy->m_Gains.m_dLong, 0.0);
  EXPECT_DOUBLE_EQ(copy->m_Open->m_QuantityWashed, 0.0);
  EXPECT_DOUBLE_EQ(pair->m_Gains.m_dLong, 100.0);  // the source is untouched
}

TEST(TaxGroupPair, DeepDump) {
  HTaxGroupPair pair("A<B");
  pair.m_GroupType = GroupTypeOpenOnly;
  pair.m_Quantity = 100;
  pair.m_Id = 17;
  pair.SetOpen(MakeItem("7", TransActionBuy, 100, 10.0, MakePacked(2003, 6, 1), "A<B", 5.0));
  // Set directly after SetOpen, and the sub-groups below are added without a Recompute. The dump
  // shows what is stored, so the gains and the washed quantity stay 0 although a basis sub-group
  // is listed.
  pair.m_WashAdj.m_dLong = 2.5;
  HTaxSubGroupOpen basis;
  basis.m_nSubGroupId = 9;  // the derived dumps leave the base's member out
  basis.m_nBasisEventNum = 3;
  basis.m_fBasisAdjShares = 40;
  basis.m_fBasisAdjDollars = 12.5;
  pair.m_BasisSubGroups.push_back(basis);
  HTaxSubGroupClose wash;
  wash.m_nWashEventNum = 4;
  wash.m_fWashShares = 0.25;
  wash.m_fWashDollars = -3;
  pair.m_WashSubGroups.push_back(wash);

  std::ostringstream out;
  pair.dump(out, 1, true);
  // The whole text is compared, so the order of the fields, their type names and the tabs all
  // count. The one HTranItem is the opening item, as a missing closing item leaves no element. The
  // two HTermGroups elements carry no member name: the first holds the gains, the second the wash
  // adjustment with its 2.5.
  EXPECT_EQ(out.str(),
            "\t<HTaxGroupPair>\n"
            "\t\t<m_Equity type=\"string\">A<B</m_Equity>\n"
            "\t\t<m_Quantity type=\"double\">100</m_Quantity>\n"
            "\t\t<m_Commission type=\"double\">5</m_Commission>\n"
            "\t\t<m_Id type=\"int\">17</m_Id>\n"
            "\t\t<m_Included type=\"bool\">1</m_Included>\n"
            "\t\t<HTranItem>\n"
            "\t\t\t<m_Id type=\"string\">7</m_Id>\n"
            "\t\t\t<m_Type type=\"int\">1</m_Type>\n"
            "\t\t\t<m_UnitPrice type=\"double\">10</m_UnitPrice>\n"
            "\t\t\t<m_CEUnitPrice type=\"double\">10</m_CEUnitPrice>\n"
            "\t\t\t<m_Account type=\"string\">Main</m_Account>\n"
            "\t\t\t<m_Held type=\"int\">0</m_Held>\n"
            "\t\t\t<m_Quantity type=\"double\">100</m_Quantity>\n"
            "\t\t\t<m_QuantityUsed type=\"double\">100</m_QuantityUsed>\n"
            "\t\t\t<m_QuantityWashed type=\"double\">0</m_QuantityWashed>\n"
            "\t\t\t<m_QuantityAvail type=\"double\">0</m_QuantityAvail>\n"
            "\t\t\t<m_Total type=\"double\">1000</m_Total>\n"
            "\t\t\t<m_strEquity type=\"string\">A<B</m_strEquity>\n"
            "\t\t\t<m_strAcctId type=\"string\">1</m_strAcctId>\n"
            "\t\t\t<m_ActionType type=\"TransAction\">0</m_ActionType>\n"
            "\t\t\t<m_TransPos type=\"TransPos\">1</m_TransPos>\n"
            "\t\t\t<m_SymType type=\"SecurityType\">0</m_SymType>\n"
            "\t\t\t<m_FullCommission type=\"double\">5</m_FullCommission>\n"
            "\t\t\t<m_FullMiscFee type=\"double\">0</m_FullMiscFee>\n"
            "\t\t\t<m_FullSecFee type=\"double\">0</m_FullSecFee>\n"
            "\t\t\t<m_FullFedTax type=\"double\">0</m_FullFedTax>\n"
            "\t\t\t<m_FullBasisAdj type=\"double\">0</m_FullBasisAdj>\n"
            "\t\t\t<m_FullExAdjust type=\"double\">0</m_FullExAdjust>\n"
            "\t\t\t<m_Commission type=\"double\">5</m_Commission>\n"
            "\t\t\t<m_MiscFee type=\"double\">0</m_MiscFee>\n"
            "\t\t\t<m_SecFee type=\"double\">0</m_SecFee>\n"
            "\t\t\t<m_FedTax type=\"double\">0</m_FedTax>\n"
            "\t\t\t<m_BasisAdj type=\"double\">0</m_BasisAdj>\n"
            "\t\t\t<m_ExAdjust type=\"double\">0</m_ExAdjust>\n"
            "\t\t\t<m_dMulitplyFactor type=\"double\">1</m_dMulitplyFactor>\n"
            "\t\t\t<m_dFX type=\"double\">1</m_dFX>\n"
            "\t\t</HTranItem>\n"
            "\t\t<HTermGroups>\n"
            "\t\t\t<m_dShort type=\"double\">0</m_dShort>\n"
            "\t\t\t<m_dLong type=\"double\">0</m_dLong>\n"
            "\t\t\t<m_dVeryLong type=\"double\">0</m_dVeryLong>\n"
            "\t\t</HTermGroups>\n"
            "\t\t<HTermGroups>\n"
            "\t\t\t<m_dShort type=\"double\">0</m_dShort>\n"
            "\t\t\t<m_dLong type=\"double\">2.5</m_dLong>\n"
            "\t\t\t<m_dVeryLong type=\"double\">0</m_dVeryLong>\n"
            "\t\t</HTermGroups>\n"
            "\t\t<HTaxSubGroupOpen>\n"
            "\t\t\t<m_nBasisEventNum type=\"int\">3</m_nBasisEventNum>\n"
            "\t\t\t<m_fBasisAdjShares type=\"double\">40</m_fBasisAdjShares>\n"
            "\t\t\t<m_fBasisAdjDollars type=\"double\">12.5</m_fBasisAdjDollars>\n"
            "\t\t\t<m_fBasisAdjCost type=\"double\">0</m_fBasisAdjCost>\n"
            "\t\t</HTaxSubGroupOpen>\n"
            "\t\t<HTaxSubGroupClose>\n"
            "\t\t\t<m_nWashEventNum type=\"int\">4</m_nWashEventNum>\n"
            "\t\t\t<m_fWashShares type=\"double\">0.25</m_fWashShares>\n"
            "\t\t\t<m_fWashDollars type=\"double\">-3</m_fWashDollars>\n"
            "\t\t</HTaxSubGroupClose>\n"
            "\t</HTaxGroupPair>\n");
}

// The text a pointer is written as.
std::string Address(const void* pointer) {
  // How a stream writes a pointer depends on the library, so the expected text is made with the
  // same operator.
  std::ostringstream out;
  out << pointer;
  return out.str();
}

TEST(TaxGroupPair, ShallowDumpWritesAddresses) {
  std::unique_ptr<HTaxGroupPair> pair = LongPair();
  pair->m_Id = 3;
  pair->m_Included = false;
  // Sub-groups are written out in full even in a shallow dump; a new one shows zeros throughout.
  pair->m_WashSubGroups.push_back(HTaxSubGroupClose());
  std::ostringstream out;
  pair->dump(out, 0, false);
  // Addresses change from run to run, so the expected text is put together from the live pair. The
  // items are pointers already, while the term groups are members whose address is taken. The
  // closing item comes before the opening one.
  EXPECT_EQ(out.str(), "<HTaxGroupPair>\n"
                       "\t<m_Equity type=\"string\">ACME</m_Equity>\n"
                       "\t<m_Quantity type=\"double\">100</m_Quantity>\n"
                       "\t<m_Commission type=\"double\">0</m_Commission>\n"
                       "\t<m_Id type=\"int\">3</m_Id>\n"
                       "\t<m_Included type=\"bool\">0</m_Included>\n"
                       "\t<m_Close type=\"HTranItem*\">" + Address(pair->m_Close) + "</m_Close>\n"
                       "\t<m_Open type=\"HTranItem*\">" + Address(pair->m_Open) + "</m_Open>\n"
                       "\t<m_Gains type=\"HTermGroups\">" + Address(&pair->m_Gains) + "</m_Gains>\n"
                       "\t<m_WashAdj type=\"HTermGroups\">" + Address(&pair->m_WashAdj) + "</m_WashAdj>\n"
                       "\t<HTaxSubGroupClose>\n"
                       "\t\t<m_nWashEventNum type=\"int\">0</m_nWashEventNum>\n"
                       "\t\t<m_fWashShares type=\"double\">0</m_fWashShares>\n"
                       "\t\t<m_fWashDollars type=\"double\">0</m_fWashDollars>\n"
                       "\t</HTaxSubGroupClose>\n"
                       "</HTaxGroupPair>\n");
}

TEST(TaxGroupPair, BaseSubGroupDump) {
  HTaxSubGroup sub;
  sub.m_nSubGroupId = 5;
  std::ostringstream out;
  // The base class does write its own number, which the derived dumps omit. The second argument is
  // the depth: 2 gives two tabs for the element and three for its field.
  sub.dump(out, 2, true);
  EXPECT_EQ(out.str(), "\t\t<HTaxSubGroup>\n\t\t\t<m_nSubGroupId type=\"int\">5</m_nSubGroupId>\n\t\t</HTaxSubGroup>\n");
}

}  // namespace
