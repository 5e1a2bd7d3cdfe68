#pragma once

// The ids of the controls that the views add to their hosts and the screen
// models look up: one list shared by both sides.
namespace ctl {

// Shared by the screens that select accounts and periods.
constexpr int kAccountChooser = 1942;
constexpr int kRangeTypeChooser = 1262;
constexpr int kYearChooser = 1080;
constexpr int kPeriodChooser = 1095;
constexpr int kFromDate = 1265;
constexpr int kToDate = 1266;
constexpr int kModeChooser = 1268;
constexpr int kViewChooser = 1115;

// Reports screen.
constexpr int kGroupDetailsList = 1079;
constexpr int kWashSaleList = 1347;
constexpr int kForm6781List = 1367;
constexpr int kPartIList = 1075;
constexpr int kPartIIList = 1076;
constexpr int kPartIIIList = 1077;
constexpr int kGroupsList = 1187;
constexpr int kForm4797List = 1082;
// Reports screen: the Schedule D totals (short, long, very long term).
constexpr int kShortTermGainTotal = 1086;
constexpr int kLongTermGainTotal = 1087;
constexpr int kVeryLongTermGainTotal = 1088;
constexpr int kShortTermCostTotal = 1091;
constexpr int kLongTermCostTotal = 1092;
constexpr int kVeryLongTermCostTotal = 1093;
constexpr int kShortTermSalesTotal = 1096;
constexpr int kLongTermSalesTotal = 1097;
constexpr int kVeryLongTermSalesTotal = 1098;
constexpr int kShortTermPostMay5Total = 1101;
constexpr int kLongTermPostMay5Total = 1102;
constexpr int kVeryLongTermPostMay5Total = 1105;
// Reports screen: the Form 4797 totals.
constexpr int kMtoMCostTotal = 1094;
constexpr int kMtoMSalesTotal = 1099;
constexpr int kMtoMGainTotal = 1089;
constexpr int kMtoMPostMay5Total = 1050;
// Reports screen: the Form 6781 totals.
constexpr int kContractsGainTotal = 1368;
constexpr int kContractsShortTotal = 1369;
constexpr int kContractsLongTotal = 1370;
constexpr int kContractsGainPostMay5 = 1412;
constexpr int kContractsShortPostMay5 = 1410;
constexpr int kContractsLongPostMay5 = 1411;
// Reports screen: the Wash Sale Event Summary totals, named by what the
// report writes into them (the view puts the matching label beside each).
constexpr int kWashBasisAdjInPeriod = 1354;    // basis adjustments of the lines in the period
constexpr int kWashWashedInPeriod = 1357;      // washed amounts of the lines in the period
constexpr int kWashDeferredInPeriod = 1356;    // losses still deferred, of the lines in the period
constexpr int kWashCarriedIn = 1353;           // "Beginning Carried Loss"
constexpr int kWashCarriedOut = 1350;          // "Ending Carried Loss"
constexpr int kWashBasisCarriedIn = 1348;      // "Basis Adj. Carried In"

// Groups (manual lots) screen.
constexpr int kLotList = 1395;
constexpr int kLotFromDate = 1387;
constexpr int kLotToDate = 1388;
constexpr int kTotalQuantity = 1250;
constexpr int kTotalCommission = 1251;
constexpr int kTotalFees = 1252;
constexpr int kTotalAmount = 1253;
constexpr int kTotalBasisAdj = 1254;
constexpr int kTotalPosition = 1263;
constexpr int kLotSecurityTypeChooser = 1119;
constexpr int kLotSecurityList = 1013;
constexpr int kLotModeChooser = 1376;
constexpr int kLotViewChooser = 1378;
constexpr int kLotRangeTypeChooser = 1385;
constexpr int kLotYearChooser = 1391;
constexpr int kLotPeriodChooser = 1393;
// Groups screen, the change-grouping view.
constexpr int kCloseLotsList = 1029;
constexpr int kOpenLotsList = 1031;
constexpr int kGroupedPairsList = 1032;
constexpr int kPairDetailsList = 1033;
constexpr int kCloseSideChooser = 1245;
constexpr int kOpenSideChooser = 1246;
constexpr int kGroupedTypeChooser = 1073;
constexpr int kGroupButton = 1014;
constexpr int kUngroupButton = 1015;
constexpr int kClearPairButton = 1016;
constexpr int kLockButton = 1017;
constexpr int kUnlockButton = 1479;
constexpr int kCloseSelectedQuantity = 1068;
constexpr int kOpenSelectedQuantity = 1069;
constexpr int kPairTermTotals = 1070;

// Transactions screen (the account chooser is kAccountChooser; the totals
// are those of the Groups screen's ids).
constexpr int kTransSecurityTypeChooser = 1944;
constexpr int kTransSymbolList = 1285;
constexpr int kTransList = 1000;
constexpr int kTransModeChooser = 1230;
constexpr int kTransViewChooser = 1212;
constexpr int kTransRangeTypeChooser = 1206;
constexpr int kTransYearChooser = 1211;
constexpr int kTransPeriodChooser = 1214;
constexpr int kTransFromDate = 1207;
constexpr int kTransToDate = 1208;
constexpr int kTransSearchField = 1947;
constexpr int kTransSearchText = 1812;

// Accounts screen (the account list is kAccountChooser): the texts of the
// account information panel.
constexpr int kAcctBroker = 1048;
constexpr int kAcctLastSync = 1049;
constexpr int kAcctSyncRange = 1141;
constexpr int kAcctLastReconciliation = 1142;
constexpr int kAcctTransactionCount = 1144;
constexpr int kAcctCashAvailable = 1611;
constexpr int kAcctMarginBalance = 1612;
constexpr int kAcctShortBalance = 1613;
constexpr int kAcctCashAtRisk = 1534;
constexpr int kAcctPercentAtRisk = 1535;
constexpr int kAcctCashInUse = 1536;
constexpr int kAcctMarginInUse = 1537;

}  // namespace ctl
