/*
 * Checks that the registered enumerations convert correctly between number, symbolic name and
 * display text, by comparing them with a hand-written table and then pinning the special cases one
 * by one. The fixture swaps the static registry pointer HEnum::m_EnumTrader for the length of a
 * test, and the tests reach the enumerations by type name through that pointer. One broad test
 * walks the whole table in both directions, while the later ones concentrate on shared texts, gaps
 * in the numbering, bit flags and registration order. Because the registry is static state, tests
 * using this fixture cannot overlap within one process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"

namespace {

// One enumerator as three linked facts: the number, the symbolic name and the text shown for it.
// Value and name are each unique within an enumeration, but the friendly text need not be: in
// PeriodType, values 1 and 5 both carry "1/1 - 3/31".
struct ExpectedRow {
  int value;
  std::string name;
  std::string friendly;
};

// The type name is the key handed to HEnum::GetEnum, so it must match the registered name exactly.
// Rows have to stay in ascending value order, since the main test compares them position by
// position with what iterating the enumeration yields.
struct ExpectedEnum {
  std::string typeName;
  std::vector<ExpectedRow> rows;
};

// Every enumeration as the program defines it, row by row.
const std::vector<ExpectedEnum>& Expected() {
  // Built once, on the first call, and shared read-only by the tests after that. The order of the
  // enumerations here is free and differs from the registration order; only the order of rows
  // inside each one matters. A number that is not in use is left out altogether, as with 27 in
  // ClientPref, and numbering need not begin at 0, as RangeTypeChart with its single value 2
  // shows. Texts are compared character for character, so doubled ampersands, tabs and trailing
  // blanks all count.
  static const std::vector<ExpectedEnum> table = {
      {"SyncType",
       {
           {0, "SyncTypeManual", "Manual"},
           {1, "SyncTypeDaily", "Daily"},
           {2, "SyncTypeWeekly", "Weekly"},
           {3, "SyncTypeMonthly", "Monthly"},
           {4, "SyncTypeYearly", "Yearly"},
           {5, "SyncTypeNone", "None"},
       }},
      {"SyncMethod",
       {
           {0, "SyncMethodAutomatic", "Automatic"},
           {1, "SyncMethodManual", "Manual"},
       }},
      {"GroupMethod",
       {
           {0, "GroupMethodFIFO", "First In First Out"},
           {1, "GroupMethodLIFO", "Last In First Out"},
           {2, "GroupMethodHighCost", "Highest Cost First"},
           {3, "GroupMethodLowCost", "Lowest Cost First"},
       }},
      {"OfxVersion",
       {
           {0, "OfxVersionNone", "No OFX"},
           {1, "OfxVersion1x", "OFX Version 1.x"},
           {2, "OfxVersion20", "OFX Version 2.0"},
       }},
      {"CurrencyType",
       {
           {0, "CurrencyTypeUS", "USD"},
       }},
      {"UserType",
       {
           {0, "UserTypeAdmin", "Admin"},
           {1, "UserTypeLimited", "Limited"},
       }},
      {"SecurityType",
       {
           {0, "SecurityTypeStock", "Stock"},
           {1, "SecurityTypeCall", "Call Option (Equity)"},
           {2, "SecurityTypePut", "Put Option (Equity)"},
           {3, "SecurityTypeCallIndexOption", "Call Option (Index)"},
           {4, "SecurityTypePutIndexOption", "Put Option (Index)"},
           {5, "SecurityTypeETF", "Exchange Traded Fund"},
           {6, "SecurityTypeMutualFund", "Mutual Fund"},
           {7, "SecurityTypeBond", "Bond"},
           {8, "SecurityTypeStockFuture", "Future (Stock)"},
           {9, "SecurityTypeNonStockFuture", "Future (Non-Stock)"},
           {10, "SecurityTypeForCurContract", "FOREX (Foreign Currency Contract)"},
           {11, "SecurityTypeCash", "Cash"},
           {12, "SecurityTypeIndex", "Index"},
           {13, "SecurityTypeCurConv", "Currency Conversion"},
           {14, "SecurityTypeUndefined", "Undefined"},
       }},
      {"SecurityTypeGroup",
       {
           {0, "SecurityTypeGroupStock", "Stocks"},
           {1, "SecurityTypeGroupOptions", "Options (all)"},
           {2, "SecurityTypeGroupETF", "Exchange Traded Funds"},
           {3, "SecurityTypeGroupMutualFund", "Mutual Funds"},
           {4, "SecurityTypeGroupBond", "Bonds"},
           {5, "SecurityTypeGroupFutures", "Futures (all)"},
           {6, "SecurityTypeGroupFOREX", "FOREX"},
           {7, "SecurityTypeGroupCash", "Cash"},
           {8, "SecurityTypeGroupCurConv", "Currency Conversion"},
           {9, "SecurityTypeGroupIndex", "Index"},
           {10, "SecurityTypeGroupGrossPrcd", "Gross Proceeds (several types)"},
           {11, "SecurityTypeGroupTotPurchases", "Total Purchases (several types)"},
       }},
      {"DivPayType",
       {
           {0, "DivPayTypeCash", "Cash"},
           {1, "DivPayTypeShares", "Shares"},
           {2, "DivPayTypeCashReinvested", "Cash Reinvested"},
           {3, "DivPayTypeShareReinvested", "Share Reinvested"},
       }},
      {"PosState",
       {
           {0, "PosStateMonitor", "Monitor"},
           {1, "PosStateOpen", "Open"},
           {2, "PosStateClose", "Close"},
       }},
      {"TransAction",
       {
           {0, "TransActionBuy", "Buy"},
           {1, "TransActionBuyReinvest", "Buy - Reinvest"},
           {2, "TransActionSale", "Sell"},
           {3, "TransActionShortSale", "Short Sell"},
           {4, "TransActionBuyToCover", "Buy to Cover"},
           {5, "TransActionBuyCall", "Buy Call"},
           {6, "TransActionSaleCall", "Sell Call"},
           {7, "TransActionBuyPut", "Buy Put"},
           {8, "TransActionSalePut", "Sell Put"},
           {9, "TransActionSaleCallToOpen", "Sell Call to Open"},
           {10, "TransActionBuyCallToClose", "Buy Call to Close"},
           {11, "TransActionSalePutToOpen", "Sell Put to Open"},
           {12, "TransActionBuyPutToClose", "Buy Put to Close"},
           {13, "TransActionExerciseCall", "Buy Call - Exercised"},
           {14, "TransActionExercisePut", "Buy Put - Exercised"},
           {15, "TransActionAssignCall", "Sell Call to Open - Assigned"},
           {16, "TransActionAssignPut", "Sell Put to Open - Assigned"},
           {17, "TransActionExpireBuyCall", "Buy Call - Expired"},
           {18, "TransActionExpireSaleCallOpen", "Sell Call to Open - Expired"},
           {19, "TransActionExpireBuyPut", "Buy Put - Expired"},
           {20, "TransActionExpireSalePutOpen", "Sell Put to Open - Expired"},
           {21, "TransActionJournalIn", "Journal In"},
           {22, "TransActionJournalOut", "Journal Out"},
           {23, "TransActionCashReturned", "Cash Returned"},
           {24, "TransActionIncomeInterest", "Income Interest"},
           {25, "TransActionIncomeCapGainLT", "Income Long Term Capital Gain"},
           {26, "TransActionIncomeCapGainST", "Income Short Term Capital Gain"},
           {27, "TransActionIncomeDiv", "Income Dividend"},
           {28, "TransActionIncomeMisc", "Income Misc."},
           {29, "TransActionBondInterest", "Interest (Bond)"},
           {30, "TransActionInterestCapGainLT", "Interest Long Term Capital Gain"},
           {31, "TransActionInterestCapGainST", "Interest Short Term Capital Gain"},
           {32, "TransActionInterestDiv", "Interest Dividend"},
           {33, "TransActionInterestMisc", "Interest Misc."},
           {34, "TransActionCash", "Cash"},
           {35, "TransActionCurConv", "Currency Conversion"},
           {36, "TransActionOtherInterest", "Interest (Other)"},
           {37, "TransActionMisc", "Misc."},
           {38, "TransActionInvExpense", "Investment Expense"},
           {39, "TransActionMarginInterest", "Interest (Margin)"},
           {40, "TransActionRetOfCapRemind", "Return of Cap - Reminder"},
           {41, "TransActionPutAssignRemind", "Put Assigned - Reminder"},
           {42, "TransActionCallAssignRemind", "Call Assigned - Reminder"},
           {43, "TransActionPutExerciseRemind", "Put Exercised - Reminder"},
           {44, "TransActionCallExerciseRemind", "Call Exercised - Reminder"},
           {45, "TransActionPutExpireRemind", "Put Expired Worthless - Reminder"},
           {46, "TransActionCallExpireRemind", "Call Expired Worthless - Reminder"},
           {47, "TransActionJournalInRemind", "Journal In - Reminder"},
           {48, "TransActionJournalOutRemind", "Journal Out."},
           {49, "TransActionExerciseRemind", "Exercise"},
           {50, "TransActionAssignRemind", "Assign"},
           {51, "TransActionExpireRemind", "Expire"},
           {52, "TransActionIgnore", "Ignore"},
           {53, "TransActionAutoExerciseCall", "Buy Call - Exercised"},
           {54, "TransActionAutoExercisePut", "Buy Put - Exercised"},
           {55, "TransActionAutoAssignCall", "Sell Call to Open - Assigned"},
           {56, "TransActionAutoAssignPut", "Sell Put to Open - Assigned"},
       }},
      {"TransType",
       {
           {0, "TransTypeNull", "N/A"},
           {1, "TransTypeLong", "Long"},
           {2, "TransTypeShort", "Short"},
           {3, "TransTypeBoth", "Both"},
       }},
      {"TransPos",
       {
           {0, "TransPosNull", "N/A"},
           {1, "TransPosOpen", "Open"},
           {2, "TransPosClose", "Close"},
           {3, "TransPosBoth", "Both"},
       }},
      {"ReconStatus",
       {
           {0, "ReconStatusNotReconciled", "Not Reconciled"},
           {1, "ReconStatusReconciled", "Reconciled"},
       }},
      {"TransLockStatus",
       {
           {0, "TransLockStatusNotLocked", "Trans Not Locked"},
           {1, "TransLockStatusArchive", "Trans Archived"},
           {2, "TransLockStatusCA", "Trans Locked by CA"},
       }},
      {"TransActionRecon1099",
       {
           {0, "Recon1099AllTrans", "All Transactions"},
           {1, "Recon1099BuysAll", "Buys - All"},
           {2, "Recon1099BuystoOpen", "Buys - to Open"},
           {3, "Recon1099BuystoCover", "Buys - to Cover"},
           {4, "Recon1099SalesAll", "Sells - All"},
           {5, "Recon1099SalestoClose", "Sells - to Close"},
           {6, "Recon1099SalesShort", "Sells - Short to Open"},
       }},
      {"CorpEventType",
       {
           {0, "CorpEventTypeSplit", "Split"},
           {1, "CorpEventTypeRevSplit", "Reverse Split"},
           {2, "CorpEventTypeMerge", "Merge"},
           {3, "CorpEventTypeSpinOff", "Spin-Off"},
           {4, "CorpEventTypeEquivalentSymbols", "Equivalent Symbols"},
           {5, "CorpEventTypeReturnCapital", "Return of Capital"},
           {6, "CorpEventTypeLiquidation", "Liquidation"},
       }},
      {"FractMgmtType",
       {
           {0, "FractMgmtRetainFractions", "Retain Fractions"},
           {1, "FractMgmtSellFractions", "Close Fractions"},
           {2, "FractMgmtCloseAtPrice", "Close Fractions @ Price"},
       }},
      {"EventType",
       {
           {0, "EventTypeJournalOut", "Journal Out"},
           {1, "EventTypeCashReturned", "Cash Returned"},
           {2, "EventTypeCoveredCall", "Call (Covered)"},
           {3, "EventTypeCoveredPut", "Put (Covered)"},
           {4, "EventTypeExercise", "Exercise"},
           {5, "EventTypeAssign", "Assign"},
           {6, "EventTypeExpire", "Expire"},
       }},
      {"GroupType",
       {
           {0, "GroupTypeManual", "Manual"},
           {1, "GroupTypeAuto", "Auto"},
           {2, "GroupTypeOpenOnly", "Open Only"},
           {3, "GroupTypeQMManagedOption", "QM Generated Option Group"},
           {4, "GroupTypeQMManagedJournalOut", "QM Generated Journal Out Group"},
           {5, "GroupTypeQMManagedM2M", "QM Generated M2M Group"},
           {6, "GroupTypeQMManagedCover", "QM Generated Cover Group"},
           {7, "GroupTypeQMManagedCA", "QM Generated Corporate Action"},
       }},
      {"GroupLockStatus",
       {
           {0, "GroupLockStatusNotLocked", "Group Not Locked"},
           {1, "GroupLockStatusLocked", "Group Locked"},
       }},
      {"HeldType",
       {
           {0, "HeldTypeNA", "N/A"},
           {1, "HeldTypeShortTerm", "ST"},
           {2, "HeldTypeLongTerm", "LT"},
           {3, "HeldTypeVeryLongTerm", "VLT"},
       }},
      {"PeriodType",
       {
           {0, "PeriodTypeAll", "All"},
           {1, "PeriodType1to3", "1/1 - 3/31"},
           {2, "PeriodType4to5", "4/1 - 5/31"},
           {3, "PeriodType6to8", "6/1 - 8/31"},
           {4, "PeriodType9to12", "9/1 - 12/31"},
           {5, "PeriodTypeFirst", "1/1 - 3/31"},
           {6, "PeriodTypeSecond", "1/1 - 5/31"},
           {7, "PeriodTypeThird", "1/1 - 8/31"},
           {8, "PeriodTypeForth", "1/1 - 12/31"},
       }},
      {"ReportMethod",
       {
           {0, "ReportMethodScheduleD", "Schedule D"},
           {1, "ReportMethodMtoM", "Form 4797"},
           {2, "ReportMethodContracts", "Form 6781 (sec. 1256)"},
       }},
      {"InvestorTypes",
       {
           {0, "InvestorTypesInvestor", "Investor"},
           {1, "InvestorTypesTrader", "Trader"},
           {2, "InvestorTypesDealer", "Custom"},
       }},
      {"RangeType",
       {
           {0, "RangeTypeCalendar", "From && To Dates"},
           {1, "RangeTypeTaxPeriod", "Year && Tax Period"},
       }},
      {"RangeTypeChart",
       {
           {2, "RangeTypeCalendarPeriod", "From Date && Period"},
       }},
      {"PeriodValue",
       {
           {0, "PeriodValueDay", "1 Day"},
           {1, "PeriodValueWeek", "1 Week"},
           {2, "PeriodValueMonth", "1 Month"},
           {3, "PeriodValueQuarter", "1 Quarter"},
           {4, "PeriodValueYear", "1 Year"},
       }},
      {"Year",
       {
           {0, "YearAll", "All"},
           {1, "Year1995", "1995"},
           {2, "Year1996", "1996"},
           {3, "Year1997", "1997"},
           {4, "Year1998", "1998"},
           {5, "Year1999", "1999"},
           {6, "Year2000", "2000"},
           {7, "Year2001", "2001"},
           {8, "Year2002", "2002"},
           {9, "Year2003", "2003"},
           {10, "Year2004", "2004"},
           {11, "Year2005", "2005"},
           {12, "Year2006", "2006"},
       }},
      {"ModeType",
       {
           {0, "ModeTypeAllSymbol", "All Symbols (show multiple types)"},
           {1, "ModeTypeAllStocks", "All Stocks"},
           {2, "ModeTypeAllOptions", "All Options (Equity)"},
           {3, "ModeTypeAllIndex", "All Options (Index)"},
           {4, "ModeTypeAllETF", "All ETF"},
           {5, "ModeTypeAllMutualFund", "All Mutual Funds"},
           {6, "ModeTypeAllBond", "All Bonds"},
           {7, "ModeTypeAllStocksFutures", "All Futures (Stock)"},
           {8, "ModeTypeAllNonStockFuture", "All Futures (Non-Stock)"},
           {9, "ModeTypeAllFOREX", "All FOREX"},
           {10, "ModeTypeAllCash", "All Cash"},
           {11, "ModeTypeBySymbol", "By Symbol (show one symbol)"},
       }},
      {"TransViewType",
       {
           {0, "TransViewTypeAll", "Transactions - All"},
           {1, "TransViewTypePositions", "Positions - All (CAs by date)"},
           {2, "TransViewTypePositionsOpen", "Positions - Open"},
           {3, "TransViewTypePositionsRecon", "Positions - Reconciliation"},
           {4, "TransViewTypeFindTransaction", "Find Transaction(s)"},
           {5, "TransViewTypeAllOpening", "Buys - All"},
           {6, "TransViewTypeAllOpeningLong", "Buys - to Open"},
           {7, "TransViewTypeAllClosingShort", "Buys - to Close"},
           {8, "TransViewTypeAllClosing", "Sells - All"},
           {9, "TransViewTypeAllClosingLong", "Sells - to Close"},
           {10, "TransViewTypeAllOpeningShort", "Sells - to Open"},
           {11, "TransViewTypeExercised", "Exercised"},
           {12, "TransViewTypeAssigned", "Assigned"},
           {13, "TransViewTypeExpired", "Expired"},
           {14, "TransViewTypeUnexpiredOldOptionsContract", "Unexpired Old Options Contracts"},
           {15, "TransViewTypeCash", "Cash"},
           {16, "TransViewTypeReinvestedDividend", "Reinvested Dividends"},
           {17, "TransViewTypeIncomeMutualMisc", "Income (Mutual Funds + Misc.)"},
           {18, "TransViewTypeIncomeMisc", "Income (Misc.) && Investment Exp."},
           {19, "TransViewTypeInterestBond", "Interest (Bonds)"},
           {20, "TransViewTypeJournalIn", "Journal In"},
           {21, "TransViewTypeJournalOut", "Journal Out"},
           {22, "TransViewTypeUnConfirmed", "Unconfirmed Transactions (please review)"},
           {23, "TransViewTypeReminder", "Reminders"},
       }},
      {"GroupsViewType",
       {
           {0, "GroupsViewTypeAllNotGrouped", "Not Grouped - All (excluded from Tax Reports)"},
           {1, "GroupsViewTypeAllClosingNotGrouped", "Not Grouped - Sells && Buys to Cover"},
           {2, "GroupsViewTypeAllSalesNotGrouped", "Not Grouped - Sells && Short Sells"},
           {3, "GroupsViewTypeAllOpeningNotGrouped", "Not Grouped - Buys && Short Sells"},
           {4, "GroupsViewTypeAllBuysNotGrouped", "Not Grouped - Buys && Buys to Covers"},
           {5, "GroupsViewTypeAllGrouped", "Grouped - All (included in Tax Reports)"},
           {6, "GroupsViewTypeAllClosingGrouped", "Grouped - Sells && Buys to Cover"},
           {7, "GroupsViewTypeAllSalesGrouped", "Grouped - Sells && Short Sells"},
           {8, "GroupsViewTypeAllOpeningGrouped", "Grouped - Buys && Short Sells"},
           {9, "GroupsViewTypeAllBuysGrouped", "Grouped - Buys && Buys to Covers"},
           {10, "GroupsViewTypeAllExpired", "Grouped - Options"},
           {11, "GroupsViewTypeAllExercised", "Exercised - Amounts became a Basis Adj."},
           {12, "GroupsViewTypeAllAssigned", "Assigned - Amounts became a Basis Adj."},
           {13, "GroupsViewTypeAllJournalOut", "Journaled Out - Amounts removed from QM"},
           {14, "GroupsViewTypeGroupsGrouped", "Change Groups - Manual Groups"},
       }},
      {"UngroupedView",
       {
           {0, "UngroupedViewManual", "Manually Groupable"},
           {1, "UngroupedViewNotGrouped", "Not Grouped"},
       }},
      {"GroupedView",
       {
           {0, "GroupedViewAll", "All Groups"},
           {1, "GroupedViewManualOnly", "Manual Groups"},
           {2, "GroupedViewAutoOnly", "Auto Groups"},
       }},
      {"PerfViewType",
       {
           {0, "PerfViewTypeOpenRisk", "Risk Monitor (Open Positions)"},
           {1, "PerfViewTypeWatchRisk", "Risk Monitor (Watch List)"},
           {2, "PerfViewTypeOptionsROI", "Options Return on Investment (ROI)"},
           {3, "PerfViewTypeUnreal", "Unrealized Gain/Loss"},
           {4, "PerfViewTypeOptionRisk", "Unrealized Gain/Loss, Options View"},
           {5, "PerfViewTypeGLSummary", "Realized Gain/Loss Summary"},
           {6, "PerfViewTypeGLDetails", "Realized Gain/Loss Details"},
           {7, "PerfViewTypeOptionGLSummary", "Realized Gain/Loss Summary, Options View"},
           {8, "PerfViewTypeOptionGLDetails", "Realized Gain/Loss Details, Options View"},
           {9, "PerfViewTypeGLChartGrp", "Bar Chart (Realized Gain/Loss)"},
           {10, "PerfViewTypeGLChartBS", "Bar Chart (Sells - Buys)"},
           {11, "PerfViewTypeGLPieGrp", "Pie Chart (Realized Gain/Loss)"},
           {12, "PerfViewTypeGLPieBS", "Pie Chart (Sells - Buys)"},
           {13, "PerfViewTypeInvestedPieGrp", "Pie Chart ($ Invested Gain/Loss/Flat Returns)"},
           {14, "PerfViewTypeTradePieGrp", "Pie Chart (# Trades Gain/Loss/Flat Trades)"},
           {15, "PerfViewTypeMarketTiming", "Market Timing - Chart"},
       }},
      {"ReportsViewType",
       {
           {0, "ReportsViewTypeIRSSchD", "IRS Schedule D-1"},
           {1, "ReportsViewTypeSchD", "Simplified Schedule D-1"},
           {2, "ReportsViewTypeTaxSchD", "Detailed Schedule D-1"},
           {3, "ReportsViewTypeMtoM", "IRS Form 4797"},
           {4, "ReportsViewType1256", "IRS Form 6781"},
           {5, "ReportsViewTypeWashSales", "Wash Sale Event Summary"},
           {6, "ReportsViewTypeGroups", "Gain/Loss Group Details"},
       }},
      {"TransSearchFields",
       {
           {0, "TransSearchNote", "Note"},
           {1, "TransSearchDesc", "Description"},
           {2, "TransSearchBrokTransID", "Broker's Trans ID"},
           {3, "TransSearchCusip", "CUSIP"},
       }},
      {"DialogType",
       {
           {0, "DialogTypeAccounts", "Accounts Dialog"},
           {1, "DialogTypeTransaction", "Transactions Dialog"},
           {2, "DialogTypeSecurity", "Security Symbols Dialog"},
           {3, "DialogTypeJournalOut", "Journal Out Event Dialog"},
           {4, "DialogTypeOptions", "Exercise/Assign/Expire Dialog"},
           {5, "DialogTypeCorpEvents", "Corporate Actions Dialog"},
       }},
      {"ClientPref",
       {
           {0, "ClientPrefNone", "none"},
           {1, "ClientPrefGroupMethod", "group_method"},
           {2, "ClientPrefDateAcquire", "date_acq"},
           {3, "ClientPrefWashSale", "wash_sale"},
           {4, "ClientPrefURLTransChart", "url_trans_chart"},
           {5, "ClientPrefURLTransResearch", "url_trans_research"},
           {6, "ClientPrefURLResearchPage", "url_research_page"},
           {7, "ClientPrefAutoFifo", "auto_fifo"},
           {8, "ClientPrefScreensPrecision", "screens_precision"},
           {9, "ClientPrefExportsPrecision", "exports_precsion"},
           {10, "ClientPrefDefaultPrecision", "default_precsion"},
           {11, "ClientPrefPrecisionType", "precsion_type"},
           {12, "ClientPrefCorpEvents", "allow_corp_events"},
           {13, "ClientPrefRangeType", "range_type"},
           {14, "ClientPrefPerf1stCol", "perf_1st_col"},
           {15, "ClientPrefPerf2ndCol", "perf_2nd_col"},
           {16, "ClientPrefPerf1stSort", "perf_1st_sort"},
           {17, "ClientPrefPerf2ndSort", "perf_2nd_sort"},
           {18, "ClientPrefTrans1stCol", "trans_1st_col"},
           {19, "ClientPrefTrans2ndCol", "trans_2nd_col"},
           {20, "ClientPrefTrans1stSort", "trans_1st_sort"},
           {21, "ClientPrefTrans2ndSort", "trans_2nd_sort"},
           {22, "ClientPrefGroup1stCol", "group_1st_col"},
           {23, "ClientPrefGroup2ndCol", "group_2nd_col"},
           {24, "ClientPrefGroup1stSort", "group_1st_sort"},
           {25, "ClientPrefGroup2ndSort", "group_2nd_sort"},
           {26, "ClientPrefShowDupTrans", "show_dup_trans"},
           {28, "ClientPrefLastScreen", "last_screen"},
           {29, "ClientPrefLastView", "last_view"},
           {30, "ClientPrefLastMode", "last_mode"},
           {31, "ClientPrefLastAccount", "last_account"},
           {32, "ClientPrefLastYear", "last_year"},
           {33, "ClientPrefLastPeriod", "last_period"},
           {34, "ClientPrefLastDateFrom", "last_date_from"},
           {35, "ClientPrefLastDateTo", "last_date_to"},
           {36, "ClientPrefWashLotInterval", "wash_lot_interval"},
           {37, "ClientPrefPerfTotalMode", "performance_total_mode"},
           {38, "ClientPrefAcquiredDatePref", "acquired_date_preference"},
           {42, "ClientPrefWashOptions", "wash_options_stock"},
       }},
      {"SortType",
       {
           {0, "SortTypeAscend", "Ascending"},
           {1, "SortTypeDescend", "Descending"},
       }},
      {"TransListCol",
       {
           {0, "TransListColNo", "No."},
           {1, "TransListColSymbol", "Symbol"},
           {2, "TransListColDate", "Date"},
           {3, "TransListColJrnlDate", "Journal Date"},
           {4, "TransListColAction", "Action"},
           {5, "TransListColOpenClose", "Open/Close"},
           {6, "TransListColQty", "Quantity"},
           {7, "TransListColPos", "Position"},
           {8, "TransListColAlert", "Alert"},
           {9, "TransListColPrice", "Price"},
           {10, "TransListColCurrency", "Currency"},
           {12, "TransListColComm", "Commission"},
           {13, "TransListColFees", "Fees"},
           {14, "TransListColBAdj", "BAdj."},
           {15, "TransListColAmount", "Amount"},
           {16, "TransListColAccount", "Account"},
           {17, "TransListColBrokerID", "BrokerID"},
           {18, "TransListColTransType", "TransType"},
           {19, "TransListColTransID", "TransID"},
       }},
      {"PerfListCol",
       {
           {0, "PerfListColDate", "Date"},
           {1, "PerfListColSymbol", "Symbol"},
           {2, "PerfListColQty", "Quantity"},
           {3, "PerfListColPrice", "Price"},
           {4, "PerfListColCost", "Cost"},
           {5, "PerfListColMktPrice", "Mkt. Price"},
           {6, "PerfListColFees", "Fees"},
           {7, "PerfListColSale", "Est. Sales"},
           {8, "PerfListColGL", "Gain/(Loss)"},
           {9, "PerfListColChange", "Change"},
       }},
      {"GroupListCol",
       {
           {0, "GroupListColNo", "No."},
           {1, "GroupListColDate", "Date"},
           {2, "GroupListColSymbol", "Symbol"},
           {3, "GroupListColAction", "Action"},
           {4, "GroupListColOpenClose", "Open/Close"},
           {5, "GroupListColQty", "Quantity"},
           {6, "GroupListColPrice", "Price"},
           {7, "GroupListColComm", "Commission"},
           {8, "GroupListColFees", "Fees"},
           {9, "GroupListColAmount", "Amount"},
           {10, "GroupListColAccount", "Account"},
           {11, "GroupListColTransID", "TransID"},
       }},
      {"DateAcquiredPref",
       {
           {0, "DateAcquiredPrefBuy", "Buy/Sell"},
           {1, "DateAcquiredPrefOpen", "Open/Close"},
       }},
      {"DFProviderTypes",
       {
           {0, "ProviderBarChart", "www.barchart.com"},
           {1, "ProviderDbc", "DBC(www.esignal.com)"},
           {2, "ProviderDtn", "DTN.IQ(www.iqfeed.net)"},
           {3, "ProviderMoney", "money.msn.com"},
           {4, "ProviderMyTrack", "www.mytrack.com"},
           {5, "ProviderInternet", "Internet"},
           {6, "ProviderManual", "Manual Only"},
           {7, "ProviderNone", "None"},
       }},
      {"FieldSeparator",
       {
           {0, "FieldSeparatorComma", "Comma - '"},
           {1, "FieldSeparatorSpace", "Space -  "},
           {2, "FieldSeparatorTab", "Tab -\t"},
           {3, "FieldSeparatorSingleQoute", "Single Quote - ' "},
           {4, "FieldSeparatorDoubleQoute", "Double Quote - \" "},
       }},
      {"QM_FILE_EXT",
       {
           {1048576, "EXT_QMQIF", ".qmqif"},
           {2097152, "EXT_QMQFX", ".qmqfx"},
           {4194304, "EXT_QMOFX", ".qmofx"},
           {8388608, "EXT_QIF", ".qif"},
           {16777216, "EXT_QFX", ".qfx"},
           {33554432, "EXT_OFX", ".ofx"},
       }},
      {"SymExpCol",
       {
           {0, "SymExpColSource", "Source"},
           {1, "SymExpColType", "Type"},
           {2, "SymExpColQMSymbol", "QM Symbol"},
           {3, "SymExpColSymbol", "Symbol"},
           {4, "SymExpColSymDesc", "Symbol Description"},
           {5, "SymExpColResearch", "Research Symbol"},
           {6, "SymExpColCUSIP", "CUSIP"},
           {7, "SymExpColQCCurr", "QC Quotation Currency"},
           {8, "SymExpColUnderlying", "Underlying Symbol"},
           {9, "SymExportColUnderDesc", "Underlying Description"},
           {10, "SymExpColExpDate", "Expiration Date"},
           {11, "SymExpColStrikePrice", "Strike Price"},
           {12, "SymExpColConSize", "Contract Size"},
           {13, "SymExpColLeap", "Leap Y or N"},
           {14, "SymExpColLotSize", "Lot Size"},
           {15, "SymExpColMultiplier", "Multiplier"},
           {16, "SymExpColQCDesc", "QC Description"},
           {17, "SymExpColConvRate", "QC to AC Conversion Rate"},
           {18, "SymExpColACCurr", "AC Account Currency"},
           {19, "SymExpColVerified", "Verified"},
       }},
  };
  // The static table outlives every caller, so handing out a reference avoids copying it and
  // leaves loops over Expected() with nothing that could dangle.
  return table;
}

// Each test sees the 48 enumerations registered into a registry of its own;
// whatever was registered before is put back afterwards.
class EnumerationsTest : public ::testing::Test {
 protected:
  // Runs before each test body. The order of the three steps matters: the old pointer has to be
  // kept before it is overwritten, and it has to be cleared before registering.
  void SetUp() override {
    m_saved = HEnum::m_EnumTrader;
    // Registration keeps instances that are already present, as
    // RegisteringAgainKeepsTheFirstInstances shows. Without clearing the pointer, a test could
    // therefore be looking at enumerations left over from earlier code instead of freshly
    // registered ones.
    HEnum::m_EnumTrader = nullptr;
    // Starts from a null pointer, so this call also has to bring the map itself into being;
    // RegisteredInFixedOrder asserts that the pointer is no longer null afterwards.
    RegisterEnumerations();
  }
  void TearDown() override {
    // Must come before the pointer is restored. Destruct takes no argument and works on the static
    // registry, so with these two lines swapped it would be aimed at the saved registry and the
    // one made for this test would be left behind.
    HEnum::Destruct();
    HEnum::m_EnumTrader = m_saved;
  }

  // Looks up an enumeration for a test and turns a missing one into a recorded failure instead of
  // a null dereference. The caller always gets a usable reference and can go on to its own checks.
  static const HEnum& Get(const std::string& typeName) {
    const HEnum* e = HEnum::GetEnum(typeName);
    // This has to be EXPECT and not ASSERT: the fatal form leaves the function with a plain
    // return, which does not compile in a function that returns a value.
    EXPECT_NE(e, nullptr) << typeName;
    // Static, so that the reference returned for an unknown type name stays valid after the
    // function ends. It is const and shared by all failing lookups.
    static const HEnum empty;
    return e ? *e : empty;
  }

  // Copies an enumeration, in its own iteration order, into a vector of value and display text. A
  // vector lets tests compare the whole listing at once, index into it by position and look at its
  // first and last entries, and the comparison is sensitive to both order and count.
  static std::vector<std::pair<int, std::string>> Walk(const std::string& typeName) {
    const HEnum& e = Get(typeName);
    // The braces select the vector's iterator-range constructor, because the iterators themselves
    // cannot be turned into pairs of int and string. An unknown type name has already been
    // reported by Get at this point.
    return {e.begin(), e.end()};
  }

 private:
  // Holds the earlier registry between SetUp and TearDown. It is only borrowed, so the fixture
  // never deletes it, and it may be null when nothing had been registered before, in which case
  // null is what gets put back.
  std::map<std::string, HEnum*>* m_saved = nullptr;
};

}  // namespace

// Takes each enumeration of the table through two passes. The first works out which value each
// display text should convert back to, and the second checks the four conversions for each row
// while collecting the listing that iteration should produce.
TEST_F(EnumerationsTest, EveryRowAnswersValueNameAndDisplayText) {
  // Guards the table itself: if an enumeration were dropped from it, the loop below would skip
  // that one without any failure. The check is fatal because results from an incomplete table
  // would mislead.
  ASSERT_EQ(Expected().size(), 48u);
  for (const ExpectedEnum& def : Expected()) {
    // The checks below sit on the same source lines for all enumerations, so a failure message
    // needs the type name attached to show which one it came from. The inner trace adds the row
    // name in the same way.
    SCOPED_TRACE(def.typeName);
    const HEnum& e = Get(def.typeName);
    // Where rows share a display text, the text converts back to the
    // higher value.
    std::map<std::string, int> back;
    // This pass has to finish before any row is checked. For PeriodType, row 1 must already expect
    // 5 for "1/1 - 3/31", and that is known only once row 5 has been seen.
    for (const ExpectedRow& row : def.rows) {
      // emplace leaves an existing entry alone and reports inserted as false, which is how a
      // repeated text is noticed. For "Buy Call - Exercised" in TransAction, row 13 inserts 13,
      // and row 53 then finds that entry in place.
      auto [it, inserted] = back.emplace(row.friendly, row.value);
      // Taking the maximum, and not simply the latest value, states the rule directly and does not
      // depend on row order: max(13, 53) gives 53.
      if (!inserted) it->second = std::max(it->second, row.value);
    }
    // Collects the expected listing as the rows are checked. It keeps both rows of a shared text,
    // unlike the map above, because iteration is expected to show each value separately.
    std::vector<std::pair<int, std::string>> walk;
    for (const ExpectedRow& row : def.rows) {
      SCOPED_TRACE(row.name);
      // Name to value, followed by value to name, is a full round trip, since names are not shared
      // within an enumeration. The display text round trip below is different and may end at
      // another row.
      EXPECT_EQ(e.GetValue(row.name), row.value);
      EXPECT_EQ(e.GetEnumString(row.value), row.name);
      EXPECT_EQ(e.GetFriendlyString(row.value), row.friendly);
      // The expected value comes from the map and not from the row, so that shared texts are
      // handled. The first pass entered each text of this enumeration, which means operator[]
      // finds an entry here and never creates one with the value 0.
      EXPECT_EQ(e.GetByFriendlyString(row.friendly), back[row.friendly]);
      walk.emplace_back(row.value, row.friendly);
    }
    // Nothing beyond the listed rows, in ascending value order.
    EXPECT_EQ(Walk(def.typeName), walk);
  }
}

// Pins the sequence of type names reported by EnumerationTypeNames and then confirms that the
// list, the registry and the table all cover the same set of enumerations. Adding an enumeration
// means updating the list, the table and each expected count of 48.
TEST_F(EnumerationsTest, RegisteredInFixedOrder) {
  // Written out separately from the table, whose enumerations are arranged differently: SyncType
  // comes first in both, but is followed by HeldType here and by SyncMethod there.
  const std::vector<std::string> order = {"SyncType",
                                          "HeldType",
                                          "PeriodType",
                                          "CurrencyType",
                                          "ReportMethod",
                                          "CorpEventType",
                                          "TransType",
                                          "TransAction",
                                          "TransPos",
                                          "SecurityTypeGroup",
                                          "SecurityType",
                                          "ReconStatus",
                                          "TransActionRecon1099",
                                          "SyncMethod",
                                          "ModeType",
                                          "RangeType",
                                          "RangeTypeChart",
                                          "PeriodValue",
                                          "Year",
                                          "TransViewType",
                                          "GroupsViewType",
                                          "PerfViewType",
                                          "ReportsViewType",
                                          "DivPayType",
                                          "EventType",
                                          "UngroupedView",
                                          "GroupedView",
                                          "OfxVersion",
                                          "ClientPref",
                                          "GroupType",
                                          "UserType",
                                          "GroupLockStatus",
                                          "SortType",
                                          "TransListCol",
                                          "PerfListCol",
                                          "GroupListCol",
                                          "FieldSeparator",
                                          "InvestorTypes",
                                          "PosState",
                                          "DialogType",
                                          "DateAcquiredPref",
                                          "TransSearchFields",
                                          "DFProviderTypes",
                                          "QM_FILE_EXT",
                                          "FractMgmtType",
                                          "GroupMethod",
                                          "TransLockStatus",
                                          "SymExpCol"};
  // The order can be checked only through this list. The registry is a std::map, which sorts its
  // keys by name and so keeps no trace of the sequence in which they were added.
  EXPECT_EQ(EnumerationTypeNames(), order);
  // Fatal, because the next line dereferences the pointer and would crash the test program if
  // registration had not set up a map.
  ASSERT_NE(HEnum::m_EnumTrader, nullptr);
  // Together with the IsEnum loop at the end this pins the registry's contents: 48 entries, and 48
  // different names that are all found, leave no room for an unexpected extra.
  EXPECT_EQ(HEnum::m_EnumTrader->size(), 48u);
  // Sets remove the difference in arrangement between the table and the list, so only membership
  // is compared. They also expose a name entered twice in the table: with 48 entries and one
  // repeat, the set would hold 47 names and no longer match.
  std::set<std::string> tabled;
  for (const ExpectedEnum& def : Expected()) tabled.insert(def.typeName);
  EXPECT_EQ(tabled, std::set<std::string>(order.begin(), order.end()));
  for (const std::string& name : order) EXPECT_TRUE(HEnum::IsEnum(name)) << name;
}

// Registration has to be repeatable: a second call must neither replace the HEnum objects nor
// disturb their contents, because code may already hold pointers obtained from GetEnum.
TEST_F(EnumerationsTest, RegisteringAgainKeepsTheFirstInstances) {
  // A copy of the map, not a reference; a reference would be compared with itself below and could
  // never differ. Only the pointers are copied, so the HEnum objects stay the registry's.
  std::map<std::string, HEnum*> before = *HEnum::m_EnumTrader;
  RegisterEnumerations();
  // Map equality compares keys and pointer values, so this checks that each name still leads to
  // the very same object, not merely to an equal one.
  EXPECT_EQ(*HEnum::m_EnumTrader, before);
  // Looks inside an instance after the second call. The shared text is a sensitive choice, since
  // its result depends on which row won: it must still be 5 and not 1.
  EXPECT_EQ(HEnum::GetEnum("PeriodType")->GetByFriendlyString("1/1 - 3/31"), 5);
  EXPECT_EQ(HEnum::GetEnum("SyncType")->GetFriendlyString(SyncTypeWeekly), "Weekly");
}

// Display texts are looked up without regard to case, as the "weekly" and "buy call - exercised"
// lookups in other tests show. Two texts that differed only in case would compete for one lookup
// key and one of them could no longer be converted back to its own value. The main test relies on
// this too, because its map of expected results is case-sensitive.
TEST_F(EnumerationsTest, NoTwoDisplayTextsDifferOnlyInLetterCase) {
  // Goes through the names the program reports instead of the table, so a newly registered
  // enumeration is covered as soon as it appears in that list.
  for (const std::string& name : EnumerationTypeNames()) {
    // Maps each lowercased text to the spelling first seen for it. It is created afresh for each
    // enumeration because texts may repeat freely between enumerations; "Cash", for instance,
    // occurs in several.
    std::map<std::string, std::string> lowered;
    for (const auto& [value, text] : Get(name)) {
      auto [it, inserted] = lowered.emplace(ToLower(text), text);
      // A repeat is accepted when the spelling is identical, which lets the deliberate duplicates
      // in PeriodType and TransAction through. "Manual" followed by "MANUAL" would fail: both give
      // the key "manual", but the stored spelling differs.
      EXPECT_TRUE(inserted || it->second == text) << name << ": " << text;
    }
  }
}

// Going from value to text and back does not always return the starting value. PeriodType1to3 is 1
// and gives "1/1 - 3/31", which converts back to PeriodTypeFirst, 5. Code that needs the exact
// value must therefore keep the number and not recover it from the text.
TEST_F(EnumerationsTest, PeriodTypeSharedTextConvertsToLaterValue) {
  const HEnum& e = Get("PeriodType");
  EXPECT_EQ(e.GetFriendlyString(PeriodType1to3), "1/1 - 3/31");
  EXPECT_EQ(e.GetFriendlyString(PeriodTypeFirst), "1/1 - 3/31");
  EXPECT_EQ(e.GetByFriendlyString("1/1 - 3/31"), PeriodTypeFirst);
  // Only the display text is shared. The symbolic name still tells the two rows apart, so
  // converting by name loses nothing.
  EXPECT_EQ(e.GetEnumString(1), "PeriodType1to3");
}

// Four outcomes exist in a manual and an automatic form with the same display text. Both forms
// must show that text, the text must convert to the automatic one, and iteration must still list
// both.
TEST_F(EnumerationsTest, TransActionAutomaticOutcomesShareDisplayTexts) {
  const HEnum& e = Get("TransAction");
  // Each pair holds the lower value first: 13 with 53, 14 with 54, 15 with 55 and 16 with 56. The
  // comparison of carriers below depends on that order.
  const std::vector<std::pair<int, int>> pairs = {
      {TransActionExerciseCall, TransActionAutoExerciseCall},
      {TransActionExercisePut, TransActionAutoExercisePut},
      {TransActionAssignCall, TransActionAutoAssignCall},
      {TransActionAssignPut, TransActionAutoAssignPut}};
  // Taken once before the loop and searched again for each pair, since the listing does not change
  // during the test.
  auto walk = Walk("TransAction");
  // Values run from 0 to 56 without a gap, which makes 57 entries. Merging rows by display text
  // would lose the four duplicates and leave 53.
  EXPECT_EQ(walk.size(), 57u);
  for (const auto& [manual, automatic] : pairs) {
    // The text is read from the enumeration and not written out here, so this test checks only
    // that the two forms agree; the exact wording is covered by the table.
    const std::string text = e.GetFriendlyString(manual);
    EXPECT_EQ(e.GetFriendlyString(automatic), text);
    EXPECT_EQ(e.GetByFriendlyString(text), automatic);
    // A filled choice list shows the text twice, each with its own value.
    std::vector<int> carriers;
    for (const auto& [value, shown] : walk) {
      if (shown == text) carriers.push_back(value);
    }
    // Comparing the whole vector checks three things at once: both values carry the text, no third
    // one does, and the manual value is listed first. For the first pair the expected result is
    // {13, 53}.
    EXPECT_EQ(carriers, (std::vector<int>{manual, automatic})) << text;
  }
  // The same lookup in lower case, to show that ignoring case and preferring the higher value work
  // together: the answer is 53, just as for the original spelling.
  EXPECT_EQ(e.GetByFriendlyString("buy call - exercised"), TransActionAutoExerciseCall);
}

// Checks complete listings and single positions in them, then the text lookup for both a match and
// a miss.
TEST_F(EnumerationsTest, ListingsInValueOrder) {
  using P = std::pair<int, std::string>;
  auto security = Walk("SecurityType");
  // Fatal, because the lines below index up to position 14 and a shorter vector would be read past
  // its end.
  ASSERT_EQ(security.size(), 15u);
  // SecurityType has no gaps, so position and value coincide. That does not hold for enumerations
  // in general; TransListCol in the next test is a counterexample.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(security[i].first, i);
  EXPECT_EQ(security[12], (P{12, "Index"}));
  EXPECT_EQ(security[13], (P{13, "Currency Conversion"}));

  // The smallest case, an enumeration with a single row, compared as a whole so that an extra
  // entry would be noticed.
  EXPECT_EQ(Walk("CurrencyType"), (std::vector<P>{{0, "USD"}}));
  EXPECT_EQ(
      Walk("SyncType"),
      (std::vector<P>{
          {0, "Manual"}, {1, "Daily"}, {2, "Weekly"}, {3, "Monthly"}, {4, "Yearly"}, {5, "None"}}));
  // The stored text is "Weekly", so a match here depends on the lookup ignoring case.
  EXPECT_EQ(Get("SyncType").GetByFriendlyString("weekly"), SyncTypeWeekly);
  // A text that is not found gives -1, which no listed enumerator uses, so it cannot be mistaken
  // for a real value. The example also shows that the entire text has to match: "biweekly" ends in
  // "weekly" but is still unknown.
  EXPECT_EQ(Get("SyncType").GetByFriendlyString("biweekly"), -1);
}

// Some enumerations skip numbers. Iteration must pass over the holes without inventing entries,
// and asking for a missing number must give an empty string.
TEST_F(EnumerationsTest, GapsInScreenEnumerations) {
  auto prefs = Walk("ClientPref");
  // Values range from 0 to 42, which would be 43 entries; the four unused numbers 27, 39, 40 and
  // 41 leave 39.
  ASSERT_EQ(prefs.size(), 39u);
  EXPECT_EQ(prefs.front().second, "none");
  EXPECT_EQ(prefs.back(), (std::pair<int, std::string>{42, "wash_options_stock"}));
  // The unused numbers lie inside the range, so a check against the lowest and highest value would
  // not detect them. Callers can recognise such a number by the empty text.
  for (int missing : {27, 39, 40, 41}) EXPECT_EQ(Get("ClientPref").GetFriendlyString(missing), "");

  auto cols = Walk("TransListCol");
  // The range 0 to 19 would give 20 entries, and the unused 11 leaves 19.
  ASSERT_EQ(cols.size(), 19u);
  EXPECT_EQ(cols[10], (std::pair<int, std::string>{10, "Currency"}));
  // From the gap onwards, position and value drift apart: position 10 still holds value 10, but
  // position 11 holds 12. A position in a filled list must therefore not be used as the
  // enumerator's value.
  EXPECT_EQ(cols[11], (std::pair<int, std::string>{12, "Commission"}));
  // The name lookup treats an unused number in the same way as the text lookup does above, with an
  // empty string.
  EXPECT_EQ(Get("TransListCol").GetEnumString(11), "");
}

// The values are single bits and not a running count, so several extensions can be combined in one
// integer. Any change has to keep each value a separate power of two.
TEST_F(EnumerationsTest, FileExtensionsAreBitFlags) {
  auto exts = Walk("QM_FILE_EXT");
  ASSERT_EQ(exts.size(), 6u);
  // The six flags occupy bits 20 to 25 with none skipped: i = 0 gives 1 << 20 = 1048576, and i = 5
  // gives 1 << 25 = 33554432. As the bit rises with i, this also confirms ascending order.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(exts[i].first, 1 << (20 + i));
  EXPECT_EQ(exts.front().second, ".qmqif");
  EXPECT_EQ(exts.back().second, ".ofx");
  // The leading dot is part of the stored text and has to be included in the lookup.
  EXPECT_EQ(Get("QM_FILE_EXT").GetByFriendlyString(".qif"), EXT_QIF);
  // Ties the compiled constant to its literal number. The line before compares the registry with
  // the constant, so it would not notice if both changed together; 8388608 is 1 << 23, the fourth
  // flag.
  EXPECT_EQ(EXT_QIF, 8388608);
}

// Covers the ends of the symbol export listing, then texts whose unusual characters must survive
// storage unchanged: doubled ampersands, a tab and trailing blanks.
TEST_F(EnumerationsTest, SymbolExportHeadingAndStoredTexts) {
  auto heading = Walk("SymExpCol");
  ASSERT_EQ(heading.size(), 20u);
  // First and last entries are checked here as fixed points; the eighteen between them are
  // compared row by row in the table test.
  EXPECT_EQ(heading.front().second, "Source");
  EXPECT_EQ(heading.back().second, "Verified");

  // Ampersands are stored doubled; showing them is the screens' business.
  EXPECT_EQ(Get("GroupsViewType").GetFriendlyString(1), "Not Grouped - Sells && Buys to Cover");
  // The text ends in a real tab character, not in a backslash followed by a letter, so trimming
  // whitespace when storing or reading it would break this check.
  EXPECT_EQ(Get("FieldSeparator").GetFriendlyString(FieldSeparatorTab), "Tab -\t");
  // Comparing the length makes invisible blanks count: "Space" has 5 characters, then come one
  // blank, the hyphen and two more blanks, 9 in total. With trailing blanks trimmed, the length
  // would be 7.
  EXPECT_EQ(Get("FieldSeparator").GetFriendlyString(FieldSeparatorSpace).size(), 9u);
}
