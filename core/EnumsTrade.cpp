// The enumerations of trades, securities, accounts, groups and tax: one row table per
// enumeration, in ascending value order, and its builder.

#include "core/EnumTypes.h"
#include "core/Enumerations.h"

namespace {

// Supplies the display names for the enumerations that describe trading data: securities,
// transactions, corporate actions, groups, holding periods and tax treatment. A row joins an
// enumerator, its spelling as a string and the text for the user. The tables stay private to the
// file, and the constructors at the end each pass one of them to Fill, so a newly built object
// already has its names. Several enumerations describe the same facts at different levels of
// detail, such as security types and their groups, but no code here links them, so related tables
// must be kept in step by hand.
const HEnumRow kSyncTypeRows[] = {
    {SyncTypeManual, "SyncTypeManual", "Manual"}, {SyncTypeDaily, "SyncTypeDaily", "Daily"},
    {SyncTypeWeekly, "SyncTypeWeekly", "Weekly"}, {SyncTypeMonthly, "SyncTypeMonthly", "Monthly"},
    {SyncTypeYearly, "SyncTypeYearly", "Yearly"}, {SyncTypeNone, "SyncTypeNone", "None"},
};

// "Manual" is also a row of kSyncTypeRows, where it sits among the frequencies. The two are
// different enumerators with the same text, so the text alone does not tell which setting is
// meant.
const HEnumRow kSyncMethodRows[] = {
    {SyncMethodAutomatic, "SyncMethodAutomatic", "Automatic"},
    {SyncMethodManual, "SyncMethodManual", "Manual"},
};

// The methods differ in which lot a sale uses up first. With lots bought in the order 10, 12, 8
// and 9 dollars a share, first in first out takes the 10 lot, last in first out the 9 lot, highest
// cost the 12 lot and lowest cost the 8 lot.
const HEnumRow kGroupMethodRows[] = {
    {GroupMethodFIFO, "GroupMethodFIFO", "First In First Out"},
    {GroupMethodLIFO, "GroupMethodLIFO", "Last In First Out"},
    {GroupMethodHighCost, "GroupMethodHighCost", "Highest Cost First"},
    {GroupMethodLowCost, "GroupMethodLowCost", "Lowest Cost First"},
};

// OfxVersion1x stands for a whole family of versions and OfxVersion20 for one. The split matters
// to a reader or writer of the format, since OFX 1.x is based on SGML and 2.0 on XML.
// OfxVersionNone is a real row with its own text.
const HEnumRow kOfxVersionRows[] = {
    {OfxVersionNone, "OfxVersionNone", "No OFX"},
    {OfxVersion1x, "OfxVersion1x", "OFX Version 1.x"},
    {OfxVersion20, "OfxVersion20", "OFX Version 2.0"},
};

// The text is the three-letter ISO currency code, while the enumerator ends in the country, so one
// cannot be derived from the other. Another currency needs an enumerator and a row here.
const HEnumRow kCurrencyTypeRows[] = {
    {CurrencyTypeUS, "CurrencyTypeUS", "USD"},
};

const HEnumRow kUserTypeRows[] = {
    {UserTypeAdmin, "UserTypeAdmin", "Admin"},
    {UserTypeLimited, "UserTypeLimited", "Limited"},
};

// Options are split twice, by call or put and by equity or index, giving four rows; futures are
// split into stock and non-stock. Code that means "any option" has to test four values.
// SecurityTypeIndex is the index itself and not an option on it, and SecurityTypeUndefined has a
// row, so an unclassified security still gets a text.
const HEnumRow kSecurityTypeRows[] = {
    {SecurityTypeStock, "SecurityTypeStock", "Stock"},
    {SecurityTypeCall, "SecurityTypeCall", "Call Option (Equity)"},
    {SecurityTypePut, "SecurityTypePut", "Put Option (Equity)"},
    {SecurityTypeCallIndexOption, "SecurityTypeCallIndexOption", "Call Option (Index)"},
    {SecurityTypePutIndexOption, "SecurityTypePutIndexOption", "Put Option (Index)"},
    {SecurityTypeETF, "SecurityTypeETF", "Exchange Traded Fund"},
    {SecurityTypeMutualFund, "SecurityTypeMutualFund", "Mutual Fund"},
    {SecurityTypeBond, "SecurityTypeBond", "Bond"},
    {SecurityTypeStockFuture, "SecurityTypeStockFuture", "Future (Stock)"},
    {SecurityTypeNonStockFuture, "SecurityTypeNonStockFuture", "Future (Non-Stock)"},
    {SecurityTypeForCurContract, "SecurityTypeForCurContract", "FOREX (Foreign Currency Contract)"},
    {SecurityTypeCash, "SecurityTypeCash", "Cash"},
    {SecurityTypeIndex, "SecurityTypeIndex", "Index"},
    {SecurityTypeCurConv, "SecurityTypeCurConv", "Currency Conversion"},
    {SecurityTypeUndefined, "SecurityTypeUndefined", "Undefined"},
};

// A coarser view of kSecurityTypeRows: the four option types fall under "Options (all)" and the
// two futures under "Futures (all)". There is no row for an undefined type, so a mapping from type
// to group must deal with that case itself. Index and currency conversion also stand in the
// opposite order here, so do not map by position. The last two rows are totals across several
// types and overlap the others.
const HEnumRow kSecurityTypeGroupRows[] = {
    {SecurityTypeGroupStock, "SecurityTypeGroupStock", "Stocks"},
    {SecurityTypeGroupOptions, "SecurityTypeGroupOptions", "Options (all)"},
    {SecurityTypeGroupETF, "SecurityTypeGroupETF", "Exchange Traded Funds"},
    {SecurityTypeGroupMutualFund, "SecurityTypeGroupMutualFund", "Mutual Funds"},
    {SecurityTypeGroupBond, "SecurityTypeGroupBond", "Bonds"},
    {SecurityTypeGroupFutures, "SecurityTypeGroupFutures", "Futures (all)"},
    {SecurityTypeGroupFOREX, "SecurityTypeGroupFOREX", "FOREX"},
    {SecurityTypeGroupCash, "SecurityTypeGroupCash", "Cash"},
    {SecurityTypeGroupCurConv, "SecurityTypeGroupCurConv", "Currency Conversion"},
    {SecurityTypeGroupIndex, "SecurityTypeGroupIndex", "Index"},
    {SecurityTypeGroupGrossPrcd, "SecurityTypeGroupGrossPrcd", "Gross Proceeds (several types)"},
    {SecurityTypeGroupTotPurchases, "SecurityTypeGroupTotPurchases",
     "Total Purchases (several types)"},
};

// Two questions are combined, whether the dividend is paid in cash or shares and whether it is
// reinvested, which gives four rows.
const HEnumRow kDivPayTypeRows[] = {
    {DivPayTypeCash, "DivPayTypeCash", "Cash"},
    {DivPayTypeShares, "DivPayTypeShares", "Shares"},
    {DivPayTypeCashReinvested, "DivPayTypeCashReinvested", "Cash Reinvested"},
    {DivPayTypeShareReinvested, "DivPayTypeShareReinvested", "Share Reinvested"},
};

const HEnumRow kPosStateRows[] = {
    {PosStateMonitor, "PosStateMonitor", "Monitor"},
    {PosStateOpen, "PosStateOpen", "Open"},
    {PosStateClose, "PosStateClose", "Close"},
};

// Texts are not unique in this table. The four Auto rows for exercise and assignment repeat the
// texts of their plain counterparts: TransActionExerciseCall and TransActionAutoExerciseCall both
// read "Buy Call - Exercised". Going from text back to value is therefore ambiguous, and code
// should keep the value. The text of an option's end names the trade that opened the position, so
// an assigned call reads "Sell Call to Open - Assigned". The Remind rows are values of their own,
// separate from the actions they refer to, so a test for one does not match the other.
const HEnumRow kTransActionRows[] = {
    {TransActionBuy, "TransActionBuy", "Buy"},
    {TransActionBuyReinvest, "TransActionBuyReinvest", "Buy - Reinvest"},
    {TransActionSale, "TransActionSale", "Sell"},
    {TransActionShortSale, "TransActionShortSale", "Short Sell"},
    {TransActionBuyToCover, "TransActionBuyToCover", "Buy to Cover"},
    {TransActionBuyCall, "TransActionBuyCall", "Buy Call"},
    {TransActionSaleCall, "TransActionSaleCall", "Sell Call"},
    {TransActionBuyPut, "TransActionBuyPut", "Buy Put"},
    {TransActionSalePut, "TransActionSalePut", "Sell Put"},
    {TransActionSaleCallToOpen, "TransActionSaleCallToOpen", "Sell Call to Open"},
    {TransActionBuyCallToClose, "TransActionBuyCallToClose", "Buy Call to Close"},
    {TransActionSalePutToOpen, "TransActionSalePutToOpen", "Sell Put to Open"},
    {TransActionBuyPutToClose, "TransActionBuyPutToClose", "Buy Put to Close"},
    {TransActionExerciseCall, "TransActionExerciseCall", "Buy Call - Exercised"},
    {TransActionExercisePut, "TransActionExercisePut", "Buy Put - Exercised"},
    {TransActionAssignCall, "TransActionAssignCall", "Sell Call to Open - Assigned"},
    {TransActionAssignPut, "TransActionAssignPut", "Sell Put to Open - Assigned"},
    {TransActionExpireBuyCall, "TransActionExpireBuyCall", "Buy Call - Expired"},
    {TransActionExpireSaleCallOpen, "TransActionExpireSaleCallOpen", "Sell Call to Open - Expired"},
    {TransActionExpireBuyPut, "TransActionExpireBuyPut", "Buy Put - Expired"},
    {TransActionExpireSalePutOpen, "TransActionExpireSalePutOpen", "Sell Put to Open - Expired"},
    {TransActionJournalIn, "TransActionJournalIn", "Journal In"},
    {TransActionJournalOut, "TransActionJournalOut", "Journal Out"},
    {TransActionCashReturned, "TransActionCashReturned", "Cash Returned"},
    {TransActionIncomeInterest, "TransActionIncomeInterest", "Income Interest"},
    {TransActionIncomeCapGainLT, "TransActionIncomeCapGainLT", "Income Long Term Capital Gain"},
    {TransActionIncomeCapGainST, "TransActionIncomeCapGainST", "Income Short Term Capital Gain"},
    {TransActionIncomeDiv, "TransActionIncomeDiv", "Income Dividend"},
    {TransActionIncomeMisc, "TransActionIncomeMisc", "Income Misc."},
    {TransActionBondInterest, "TransActionBondInterest", "Interest (Bond)"},
    {TransActionInterestCapGainLT, "TransActionInterestCapGainLT",
     "Interest Long Term Capital Gain"},
    {TransActionInterestCapGainST, "TransActionInterestCapGainST",
     "Interest Short Term Capital Gain"},
    {TransActionInterestDiv, "TransActionInterestDiv", "Interest Dividend"},
    {TransActionInterestMisc, "TransActionInterestMisc", "Interest Misc."},
    {TransActionCash, "TransActionCash", "Cash"},
    {TransActionCurConv, "TransActionCurConv", "Currency Conversion"},
    {TransActionOtherInterest, "TransActionOtherInterest", "Interest (Other)"},
    {TransActionMisc, "TransActionMisc", "Misc."},
    {TransActionInvExpense, "TransActionInvExpense", "Investment Expense"},
    {TransActionMarginInterest, "TransActionMarginInterest", "Interest (Margin)"},
    {TransActionRetOfCapRemind, "TransActionRetOfCapRemind", "Return of Cap - Reminder"},
    {TransActionPutAssignRemind, "TransActionPutAssignRemind", "Put Assigned - Reminder"},
    {TransActionCallAssignRemind, "TransActionCallAssignRemind", "Call Assigned - Reminder"},
    {TransActionPutExerciseRemind, "TransActionPutExerciseRemind", "Put Exercised - Reminder"},
    {TransActionCallExerciseRemind, "TransActionCallExerciseRemind", "Call Exercised - Reminder"},
    {TransActionPutExpireRemind, "TransActionPutExpireRemind", "Put Expired Worthless - Reminder"},
    {TransActionCallExpireRemind, "TransActionCallExpireRemind",
     "Call Expired Worthless - Reminder"},
    {TransActionJournalInRemind, "TransActionJournalInRemind", "Journal In - Reminder"},
    {TransActionJournalOutRemind, "TransActionJournalOutRemind", "Journal Out."},
    {TransActionExerciseRemind, "TransActionExerciseRemind", "Exercise"},
    {TransActionAssignRemind, "TransActionAssignRemind", "Assign"},
    {TransActionExpireRemind, "TransActionExpireRemind", "Expire"},
    {TransActionIgnore, "TransActionIgnore", "Ignore"},
    {TransActionAutoExerciseCall, "TransActionAutoExerciseCall", "Buy Call - Exercised"},
    {TransActionAutoExercisePut, "TransActionAutoExercisePut", "Buy Put - Exercised"},
    {TransActionAutoAssignCall, "TransActionAutoAssignCall", "Sell Call to Open - Assigned"},
    {TransActionAutoAssignPut, "TransActionAutoAssignPut", "Sell Put to Open - Assigned"},
};

// Read together with kTransPosRows, this gives four basic trades: long and open is a buy, long and
// close a sell, short and open a short sell, short and close a buy to cover. "N/A" and "Both" are
// rows in their own right, so a two-way test for long or short leaves two values unhandled.
const HEnumRow kTransTypeRows[] = {
    {TransTypeNull, "TransTypeNull", "N/A"},
    {TransTypeLong, "TransTypeLong", "Long"},
    {TransTypeShort, "TransTypeShort", "Short"},
    {TransTypeBoth, "TransTypeBoth", "Both"},
};

// Uses the same "N/A" and "Both" texts as kTransTypeRows, but through different enumerators;
// compare values only within one enumeration.
const HEnumRow kTransPosRows[] = {
    {TransPosNull, "TransPosNull", "N/A"},
    {TransPosOpen, "TransPosOpen", "Open"},
    {TransPosClose, "TransPosClose", "Close"},
    {TransPosBoth, "TransPosBoth", "Both"},
};

const HEnumRow kReconStatusRows[] = {
    {ReconStatusNotReconciled, "ReconStatusNotReconciled", "Not Reconciled"},
    {ReconStatusReconciled, "ReconStatusReconciled", "Reconciled"},
};

// Two separate reasons for a lock are recorded, archiving and a CA, so a check for whether a
// transaction is locked should compare against the not-locked value and not against one reason.
// Groups have just a yes or no, in kGroupLockStatusRows.
const HEnumRow kTransLockStatusRows[] = {
    {TransLockStatusNotLocked, "TransLockStatusNotLocked", "Trans Not Locked"},
    {TransLockStatusArchive, "TransLockStatusArchive", "Trans Archived"},
    {TransLockStatusCA, "TransLockStatusCA", "Trans Locked by CA"},
};

// Both sides have a total and its two parts: buys are either to open or to cover, sells either to
// close or short to open. A buy to cover thus matches its own row, "Buys - All" and "All
// Transactions", so the rows are filters that overlap and not classes to be added up.
const HEnumRow kTransActionRecon1099Rows[] = {
    {Recon1099AllTrans, "Recon1099AllTrans", "All Transactions"},
    {Recon1099BuysAll, "Recon1099BuysAll", "Buys - All"},
    {Recon1099BuystoOpen, "Recon1099BuystoOpen", "Buys - to Open"},
    {Recon1099BuystoCover, "Recon1099BuystoCover", "Buys - to Cover"},
    {Recon1099SalesAll, "Recon1099SalesAll", "Sells - All"},
    {Recon1099SalestoClose, "Recon1099SalestoClose", "Sells - to Close"},
    {Recon1099SalesShort, "Recon1099SalesShort", "Sells - Short to Open"},
};

// A split changes the share count and the cost per share in opposite directions, leaving the total
// cost alone. In a 2-for-1 split, 100 shares at 50 become 200 at 25; in a 1-for-2 reverse split
// they become 50 at 100. Both come to 5000.
const HEnumRow kCorpEventTypeRows[] = {
    {CorpEventTypeSplit, "CorpEventTypeSplit", "Split"},
    {CorpEventTypeRevSplit, "CorpEventTypeRevSplit", "Reverse Split"},
    {CorpEventTypeMerge, "CorpEventTypeMerge", "Merge"},
    {CorpEventTypeSpinOff, "CorpEventTypeSpinOff", "Spin-Off"},
    {CorpEventTypeEquivalentSymbols, "CorpEventTypeEquivalentSymbols", "Equivalent Symbols"},
    {CorpEventTypeReturnCapital, "CorpEventTypeReturnCapital", "Return of Capital"},
    {CorpEventTypeLiquidation, "CorpEventTypeLiquidation", "Liquidation"},
};

// These choices matter when an event leaves part of a share. A 1-for-2 reverse split of 75 shares
// gives 37.5, and the odd 0.5 is either kept or closed. The third choice needs a price as well,
// which this enumeration does not carry.
const HEnumRow kFractMgmtTypeRows[] = {
    {FractMgmtRetainFractions, "FractMgmtRetainFractions", "Retain Fractions"},
    {FractMgmtSellFractions, "FractMgmtSellFractions", "Close Fractions"},
    {FractMgmtCloseAtPrice, "FractMgmtCloseAtPrice", "Close Fractions @ Price"},
};

// Some of these texts also occur in kTransActionRows, for example "Exercise" and "Journal Out". An
// event and a transaction action remain separate enumerations, and their values must not be
// exchanged.
const HEnumRow kEventTypeRows[] = {
    {EventTypeJournalOut, "EventTypeJournalOut", "Journal Out"},
    {EventTypeCashReturned, "EventTypeCashReturned", "Cash Returned"},
    {EventTypeCoveredCall, "EventTypeCoveredCall", "Call (Covered)"},
    {EventTypeCoveredPut, "EventTypeCoveredPut", "Put (Covered)"},
    {EventTypeExercise, "EventTypeExercise", "Exercise"},
    {EventTypeAssign, "EventTypeAssign", "Assign"},
    {EventTypeExpire, "EventTypeExpire", "Expire"},
};

// The last five types are captioned as generated by QM, in contrast to the manual, auto and
// open-only groups before them. GroupTypeAuto is not one of those five, so a test for program-made
// groups that checks Auto alone would pass them by.
const HEnumRow kGroupTypeRows[] = {
    {GroupTypeManual, "GroupTypeManual", "Manual"},
    {GroupTypeAuto, "GroupTypeAuto", "Auto"},
    {GroupTypeOpenOnly, "GroupTypeOpenOnly", "Open Only"},
    {GroupTypeQMManagedOption, "GroupTypeQMManagedOption", "QM Generated Option Group"},
    {GroupTypeQMManagedJournalOut, "GroupTypeQMManagedJournalOut",
     "QM Generated Journal Out Group"},
    {GroupTypeQMManagedM2M, "GroupTypeQMManagedM2M", "QM Generated M2M Group"},
    {GroupTypeQMManagedCover, "GroupTypeQMManagedCover", "QM Generated Cover Group"},
    {GroupTypeQMManagedCA, "GroupTypeQMManagedCA", "QM Generated Corporate Action"},
};

const HEnumRow kGroupLockStatusRows[] = {
    {GroupLockStatusNotLocked, "GroupLockStatusNotLocked", "Group Not Locked"},
    {GroupLockStatusLocked, "GroupLockStatusLocked", "Group Locked"},
};

// The texts are abbreviations, short enough for a narrow column. For US tax a holding becomes long
// term once it is held for more than one year, so exactly one year still counts as short term.
const HEnumRow kHeldTypeRows[] = {
    {HeldTypeNA, "HeldTypeNA", "N/A"},
    {HeldTypeShortTerm, "HeldTypeShortTerm", "ST"},
    {HeldTypeLongTerm, "HeldTypeLongTerm", "LT"},
    {HeldTypeVeryLongTerm, "HeldTypeVeryLongTerm", "VLT"},
};

// Two families share this table. The first four ranges follow on from each other and cover 3, 2, 3
// and 4 months, the uneven periods used for US estimated tax. The last four run from January 1 to
// the end of those same periods, so PeriodTypeSecond, 1/1 to 5/31, is PeriodType1to3 and
// PeriodType4to5 joined. The first range of both families is identical, so "1/1 - 3/31" belongs to
// two values and cannot be turned back into one.
const HEnumRow kPeriodTypeRows[] = {
    {PeriodTypeAll, "PeriodTypeAll", "All"},
    {PeriodType1to3, "PeriodType1to3", "1/1 - 3/31"},
    {PeriodType4to5, "PeriodType4to5", "4/1 - 5/31"},
    {PeriodType6to8, "PeriodType6to8", "6/1 - 8/31"},
    {PeriodType9to12, "PeriodType9to12", "9/1 - 12/31"},
    {PeriodTypeFirst, "PeriodTypeFirst", "1/1 - 3/31"},
    {PeriodTypeSecond, "PeriodTypeSecond", "1/1 - 5/31"},
    {PeriodTypeThird, "PeriodTypeThird", "1/1 - 8/31"},
    {PeriodTypeForth, "PeriodTypeForth", "1/1 - 12/31"},
};

const HEnumRow kReportMethodRows[] = {
    {ReportMethodScheduleD, "ReportMethodScheduleD", "Schedule D"},
    {ReportMethodMtoM, "ReportMethodMtoM", "Form 4797"},
    {ReportMethodContracts, "ReportMethodContracts", "Form 6781 (sec. 1256)"},
};

// The text of InvestorTypesDealer is "Custom", so what the user picks under that word arrives in
// code as the dealer value.
const HEnumRow kInvestorTypesRows[] = {
    {InvestorTypesInvestor, "InvestorTypesInvestor", "Investor"},
    {InvestorTypesTrader, "InvestorTypesTrader", "Trader"},
    {InvestorTypesDealer, "InvestorTypesDealer", "Custom"},
};

}  // namespace

// A constructor does nothing but hand over its table, so a new row reaches the object without a
// change here. A new enumeration needs its own table, constructor and class.
EnumSyncType::EnumSyncType() { Fill(kSyncTypeRows); }
EnumSyncMethod::EnumSyncMethod() { Fill(kSyncMethodRows); }
EnumGroupMethod::EnumGroupMethod() { Fill(kGroupMethodRows); }
EnumOfxVersion::EnumOfxVersion() { Fill(kOfxVersionRows); }
EnumCurrencyType::EnumCurrencyType() { Fill(kCurrencyTypeRows); }
EnumUserType::EnumUserType() { Fill(kUserTypeRows); }
EnumSecurityType::EnumSecurityType() { Fill(kSecurityTypeRows); }
// Takes the coarser group table; kSecurityTypeRows belongs to EnumSecurityType just above, and the
// similar names make the two easy to swap.
EnumSecurityTypeGroup::EnumSecurityTypeGroup() { Fill(kSecurityTypeGroupRows); }
EnumDivPayType::EnumDivPayType() { Fill(kDivPayTypeRows); }
EnumPosState::EnumPosState() { Fill(kPosStateRows); }
EnumTransAction::EnumTransAction() { Fill(kTransActionRows); }
EnumTransType::EnumTransType() { Fill(kTransTypeRows); }
EnumTransPos::EnumTransPos() { Fill(kTransPosRows); }
EnumReconStatus::EnumReconStatus() { Fill(kReconStatusRows); }
EnumTransLockStatus::EnumTransLockStatus() { Fill(kTransLockStatusRows); }
// The enumerators in this table begin with Recon1099 and not with the class name, which matters
// when searching for their uses.
EnumTransActionRecon1099::EnumTransActionRecon1099() { Fill(kTransActionRecon1099Rows); }
EnumCorpEventType::EnumCorpEventType() { Fill(kCorpEventTypeRows); }
EnumFractMgmtType::EnumFractMgmtType() { Fill(kFractMgmtTypeRows); }
EnumEventType::EnumEventType() { Fill(kEventTypeRows); }
EnumGroupType::EnumGroupType() { Fill(kGroupTypeRows); }
EnumGroupLockStatus::EnumGroupLockStatus() { Fill(kGroupLockStatusRows); }
EnumHeldType::EnumHeldType() { Fill(kHeldTypeRows); }
EnumPeriodType::EnumPeriodType() { Fill(kPeriodTypeRows); }
EnumReportMethod::EnumReportMethod() { Fill(kReportMethodRows); }
EnumInvestorTypes::EnumInvestorTypes() { Fill(kInvestorTypesRows); }
