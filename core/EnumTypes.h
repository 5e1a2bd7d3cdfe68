/*
 * Gives the program's coded choices fixed integer values, so that trades, screens, preferences and
 * file types can be handled as plain numbers. These are unscoped enumerations in the global
 * namespace: their constants convert to int without a cast, and each constant needs a name that is
 * unique across the whole header, hence the long prefixes. Every type here has a builder class in
 * core/Enumerations.h and an entry in the start-up table of core/Enumerations.cpp, so a new or
 * renamed enumeration has to be carried through all three. Values are written out and some have
 * gaps, so inserting a constant must not renumber its neighbours.
 */
#pragma once

// The coded values of the program: one C++ enumeration per named
// enumeration. The enumeration type and the registry key share a name
// (for example `TransAction` and "TransAction"); the value names are the
// names the registry answers from GetEnumString. The display texts live in
// the registered tables (core/Enumerations.h).

// Trades, securities, accounts, groups and tax.

enum SyncType {
  // Zero means manual here, while the "none" choice is 5, so a zeroed variable does not read as
  // SyncTypeNone.
  SyncTypeManual = 0,
  SyncTypeDaily = 1,
  SyncTypeWeekly = 2,
  SyncTypeMonthly = 3,
  SyncTypeYearly = 4,
  SyncTypeNone = 5,
};

// The zero value is the opposite of SyncType's: 0 is automatic here and manual there, so the two
// must not be exchanged as integers.
enum SyncMethod {
  SyncMethodAutomatic = 0,
  SyncMethodManual = 1,
};

enum GroupMethod {
  GroupMethodFIFO = 0,
  GroupMethodLIFO = 1,
  GroupMethodHighCost = 2,
  GroupMethodLowCost = 3,
};

enum OfxVersion {
  OfxVersionNone = 0,
  OfxVersion1x = 1,
  OfxVersion20 = 2,
};

enum CurrencyType {
  CurrencyTypeUS = 0,
};

enum UserType {
  UserTypeAdmin = 0,
  UserTypeLimited = 1,
};

// Runs finer than SecurityTypeGroup and is numbered independently of it. An ETF is 5 here but 2
// there, and cash is 11 here but 7 there, so going from type to group takes a mapping, never a
// cast.
enum SecurityType {
  SecurityTypeStock = 0,
  SecurityTypeCall = 1,
  SecurityTypePut = 2,
  SecurityTypeCallIndexOption = 3,
  SecurityTypePutIndexOption = 4,
  SecurityTypeETF = 5,
  SecurityTypeMutualFund = 6,
  SecurityTypeBond = 7,
  SecurityTypeStockFuture = 8,
  SecurityTypeNonStockFuture = 9,
  SecurityTypeForCurContract = 10,
  SecurityTypeCash = 11,
  SecurityTypeIndex = 12,
  SecurityTypeCurConv = 13,
  // The undefined type is the last value, not zero; a zero-initialised SecurityType reads as a
  // stock.
  SecurityTypeUndefined = 14,
};

enum SecurityTypeGroup {
  SecurityTypeGroupStock = 0,
  SecurityTypeGroupOptions = 1,
  SecurityTypeGroupETF = 2,
  SecurityTypeGroupMutualFund = 3,
  SecurityTypeGroupBond = 4,
  SecurityTypeGroupFutures = 5,
  SecurityTypeGroupFOREX = 6,
  SecurityTypeGroupCash = 7,
  // Currency conversion comes before index here, the reverse of SecurityType, where index is 12
  // and currency conversion 13.
  SecurityTypeGroupCurConv = 8,
  SecurityTypeGroupIndex = 9,
  // This value and the next have no counterpart in SecurityType, so code that walks the groups
  // cannot expect a security type behind each one.
  SecurityTypeGroupGrossPrcd = 10,
  SecurityTypeGroupTotPurchases = 11,
};

enum DivPayType {
  DivPayTypeCash = 0,
  DivPayTypeShares = 1,
  DivPayTypeCashReinvested = 2,
  DivPayTypeShareReinvested = 3,
};

// Open and close share the numbers 1 and 2 with TransPos, but 0 means monitor here and null there.
enum PosState {
  PosStateMonitor = 0,
  PosStateOpen = 1,
  PosStateClose = 2,
};

// Codes are laid out in runs, and several runs mirror one another at a fixed distance. Within the
// option actions, opening and closing are separate codes: a call sold to open is 9 and is bought
// back with 10, while a call bought with 5 is sold with 6.
enum TransAction {
  TransActionBuy = 0,
  TransActionBuyReinvest = 1,
  TransActionSale = 2,
  TransActionShortSale = 3,
  TransActionBuyToCover = 4,
  TransActionBuyCall = 5,
  TransActionSaleCall = 6,
  TransActionBuyPut = 7,
  TransActionSalePut = 8,
  TransActionSaleCallToOpen = 9,
  TransActionBuyCallToClose = 10,
  TransActionSalePutToOpen = 11,
  TransActionBuyPutToClose = 12,
  TransActionExerciseCall = 13,
  TransActionExercisePut = 14,
  TransActionAssignCall = 15,
  TransActionAssignPut = 16,
  TransActionExpireBuyCall = 17,
  TransActionExpireSaleCallOpen = 18,
  TransActionExpireBuyPut = 19,
  TransActionExpireSalePutOpen = 20,
  TransActionJournalIn = 21,
  TransActionJournalOut = 22,
  TransActionCashReturned = 23,
  // The five income codes 24 to 28 are matched by the five interest codes 29 to 33 in the same
  // order, five apart: the long-term capital gain is 25 here and 30 there.
  TransActionIncomeInterest = 24,
  TransActionIncomeCapGainLT = 25,
  TransActionIncomeCapGainST = 26,
  TransActionIncomeDiv = 27,
  TransActionIncomeMisc = 28,
  TransActionBondInterest = 29,
  TransActionInterestCapGainLT = 30,
  TransActionInterestCapGainST = 31,
  TransActionInterestDiv = 32,
  TransActionInterestMisc = 33,
  TransActionCash = 34,
  TransActionCurConv = 35,
  TransActionOtherInterest = 36,
  TransActionMisc = 37,
  TransActionInvExpense = 38,
  TransActionMarginInterest = 39,
  // Starts the run of reminder codes, 40 to 51 without a gap. Put comes before call in this run,
  // whereas the exercise and assign codes 13 to 16 put call first, so the two runs cannot be lined
  // up by an offset.
  TransActionRetOfCapRemind = 40,
  TransActionPutAssignRemind = 41,
  TransActionCallAssignRemind = 42,
  TransActionPutExerciseRemind = 43,
  TransActionCallExerciseRemind = 44,
  TransActionPutExpireRemind = 45,
  TransActionCallExpireRemind = 46,
  TransActionJournalInRemind = 47,
  TransActionJournalOutRemind = 48,
  TransActionExerciseRemind = 49,
  TransActionAssignRemind = 50,
  TransActionExpireRemind = 51,
  TransActionIgnore = 52,
  // The four automatic codes lie 40 above their ordinary counterparts in the same order: exercise
  // call is 13 and 53, assign put is 16 and 56.
  TransActionAutoExerciseCall = 53,
  TransActionAutoExercisePut = 54,
  TransActionAutoAssignCall = 55,
  TransActionAutoAssignPut = 56,
};

enum TransType {
  TransTypeNull = 0,
  TransTypeLong = 1,
  TransTypeShort = 2,
  // Numerically the union of long and short, 1 | 2 = 3, with null as 0; a new value would have to
  // respect that if code tests the bits.
  TransTypeBoth = 3,
};

// Follows the numbering of TransType: null is 0, and both (3) equals open (1) combined with close
// (2).
enum TransPos {
  TransPosNull = 0,
  TransPosOpen = 1,
  TransPosClose = 2,
  TransPosBoth = 3,
};

enum ReconStatus {
  ReconStatusNotReconciled = 0,
  ReconStatusReconciled = 1,
};

enum TransLockStatus {
  TransLockStatusNotLocked = 0,
  TransLockStatusArchive = 1,
  TransLockStatusCA = 2,
};

// The constants start with Recon1099 rather than the type's name. Each "all" code stands directly
// before its narrower ones: buys are 1, then 2 and 3; sales are 4, then 5 and 6.
enum TransActionRecon1099 {
  Recon1099AllTrans = 0,
  Recon1099BuysAll = 1,
  Recon1099BuystoOpen = 2,
  Recon1099BuystoCover = 3,
  Recon1099SalesAll = 4,
  Recon1099SalestoClose = 5,
  Recon1099SalesShort = 6,
};

enum CorpEventType {
  CorpEventTypeSplit = 0,
  CorpEventTypeRevSplit = 1,
  CorpEventTypeMerge = 2,
  CorpEventTypeSpinOff = 3,
  CorpEventTypeEquivalentSymbols = 4,
  CorpEventTypeReturnCapital = 5,
  CorpEventTypeLiquidation = 6,
};

enum FractMgmtType {
  FractMgmtRetainFractions = 0,
  FractMgmtSellFractions = 1,
  FractMgmtCloseAtPrice = 2,
};

// Numbered separately from TransAction even where the names agree: a journal-out is 0 here and 22
// there.
enum EventType {
  EventTypeJournalOut = 0,
  EventTypeCashReturned = 1,
  EventTypeCoveredCall = 2,
  EventTypeCoveredPut = 3,
  EventTypeExercise = 4,
  EventTypeAssign = 5,
  EventTypeExpire = 6,
};

enum GroupType {
  GroupTypeManual = 0,
  GroupTypeAuto = 1,
  GroupTypeOpenOnly = 2,
  // From here to 7 the QMManaged kinds form one unbroken run, after the three general kinds 0 to
  // 2.
  GroupTypeQMManagedOption = 3,
  GroupTypeQMManagedJournalOut = 4,
  GroupTypeQMManagedM2M = 5,
  GroupTypeQMManagedCover = 6,
  GroupTypeQMManagedCA = 7,
};

enum GroupLockStatus {
  GroupLockStatusNotLocked = 0,
  GroupLockStatusLocked = 1,
};

enum HeldType {
  HeldTypeNA = 0,
  HeldTypeShortTerm = 1,
  HeldTypeLongTerm = 2,
  HeldTypeVeryLongTerm = 3,
};

// Holds two different divisions of a period: 1 to 4 are uneven spans (1-3, 4-5, 6-8, 9-12) and 5
// to 8 are the first to fourth parts. The numbers are codes, so 4 selects 9 to 12, not a fourth
// part.
enum PeriodType {
  PeriodTypeAll = 0,
  PeriodType1to3 = 1,
  PeriodType4to5 = 2,
  PeriodType6to8 = 3,
  PeriodType9to12 = 4,
  PeriodTypeFirst = 5,
  PeriodTypeSecond = 6,
  PeriodTypeThird = 7,
  PeriodTypeForth = 8,
};

enum ReportMethod {
  ReportMethodScheduleD = 0,
  ReportMethodMtoM = 1,
  ReportMethodContracts = 2,
};

enum InvestorTypes {
  InvestorTypesInvestor = 0,
  InvestorTypesTrader = 1,
  InvestorTypesDealer = 2,
};

// Screens, preferences and options.

enum RangeType {
  RangeTypeCalendar = 0,
  RangeTypeTaxPeriod = 1,
};

// Continues at 2, after the 0 and 1 of RangeType, so values of both types can share one integer
// without colliding.
enum RangeTypeChart {
  RangeTypeCalendarPeriod = 2,
};

enum PeriodValue {
  PeriodValueDay = 0,
  PeriodValueWeek = 1,
  PeriodValueMonth = 2,
  PeriodValueQuarter = 3,
  PeriodValueYear = 4,
};

// The value is a position, not the calendar year: from 1995 on it equals the year minus 1994, so
// 1995 is 1 and 2006 is 12. Zero selects all years.
enum Year {
  YearAll = 0,
  Year1995 = 1,
  Year1996 = 2,
  Year1997 = 3,
  Year1998 = 4,
  Year1999 = 5,
  Year2000 = 6,
  Year2001 = 7,
  Year2002 = 8,
  Year2003 = 9,
  Year2004 = 10,
  Year2005 = 11,
  Year2006 = 12,
};

enum ModeType {
  ModeTypeAllSymbol = 0,
  ModeTypeAllStocks = 1,
  ModeTypeAllOptions = 2,
  ModeTypeAllIndex = 3,
  ModeTypeAllETF = 4,
  ModeTypeAllMutualFund = 5,
  ModeTypeAllBond = 6,
  ModeTypeAllStocksFutures = 7,
  ModeTypeAllNonStockFuture = 8,
  ModeTypeAllFOREX = 9,
  ModeTypeAllCash = 10,
  ModeTypeBySymbol = 11,
};

enum TransViewType {
  TransViewTypeAll = 0,
  TransViewTypePositions = 1,
  TransViewTypePositionsOpen = 2,
  TransViewTypePositionsRecon = 3,
  TransViewTypeFindTransaction = 4,
  // Opening and closing views are interleaved from here to 10: opening is 5, 6 and 10, closing is
  // 7, 8 and 9. A range test cannot separate them.
  TransViewTypeAllOpening = 5,
  TransViewTypeAllOpeningLong = 6,
  TransViewTypeAllClosingShort = 7,
  TransViewTypeAllClosing = 8,
  TransViewTypeAllClosingLong = 9,
  TransViewTypeAllOpeningShort = 10,
  TransViewTypeExercised = 11,
  TransViewTypeAssigned = 12,
  TransViewTypeExpired = 13,
  TransViewTypeUnexpiredOldOptionsContract = 14,
  TransViewTypeCash = 15,
  TransViewTypeReinvestedDividend = 16,
  TransViewTypeIncomeMutualMisc = 17,
  TransViewTypeIncomeMisc = 18,
  TransViewTypeInterestBond = 19,
  TransViewTypeJournalIn = 20,
  TransViewTypeJournalOut = 21,
  TransViewTypeUnConfirmed = 22,
  TransViewTypeReminder = 23,
};

// The first ten values form two parallel blocks: adding 5 to a not-grouped view gives its grouped
// counterpart, for example sales 2 and 7. From 10 on the pattern no longer holds.
enum GroupsViewType {
  GroupsViewTypeAllNotGrouped = 0,
  GroupsViewTypeAllClosingNotGrouped = 1,
  GroupsViewTypeAllSalesNotGrouped = 2,
  GroupsViewTypeAllOpeningNotGrouped = 3,
  GroupsViewTypeAllBuysNotGrouped = 4,
  GroupsViewTypeAllGrouped = 5,
  GroupsViewTypeAllClosingGrouped = 6,
  GroupsViewTypeAllSalesGrouped = 7,
  GroupsViewTypeAllOpeningGrouped = 8,
  GroupsViewTypeAllBuysGrouped = 9,
  GroupsViewTypeAllExpired = 10,
  GroupsViewTypeAllExercised = 11,
  GroupsViewTypeAllAssigned = 12,
  GroupsViewTypeAllJournalOut = 13,
  GroupsViewTypeGroupsGrouped = 14,
};

enum UngroupedView {
  UngroupedViewManual = 0,
  UngroupedViewNotGrouped = 1,
};

enum GroupedView {
  GroupedViewAll = 0,
  GroupedViewManualOnly = 1,
  GroupedViewAutoOnly = 2,
};

enum PerfViewType {
  PerfViewTypeOpenRisk = 0,
  PerfViewTypeWatchRisk = 1,
  PerfViewTypeOptionsROI = 2,
  PerfViewTypeUnreal = 3,
  PerfViewTypeOptionRisk = 4,
  PerfViewTypeGLSummary = 5,
  PerfViewTypeGLDetails = 6,
  PerfViewTypeOptionGLSummary = 7,
  PerfViewTypeOptionGLDetails = 8,
  PerfViewTypeGLChartGrp = 9,
  PerfViewTypeGLChartBS = 10,
  PerfViewTypeGLPieGrp = 11,
  PerfViewTypeGLPieBS = 12,
  PerfViewTypeInvestedPieGrp = 13,
  PerfViewTypeTradePieGrp = 14,
  PerfViewTypeMarketTiming = 15,
};

enum ReportsViewType {
  ReportsViewTypeIRSSchD = 0,
  ReportsViewTypeSchD = 1,
  ReportsViewTypeTaxSchD = 2,
  ReportsViewTypeMtoM = 3,
  ReportsViewType1256 = 4,
  ReportsViewTypeWashSales = 5,
  ReportsViewTypeGroups = 6,
};

enum TransSearchFields {
  TransSearchNote = 0,
  TransSearchDesc = 1,
  TransSearchBrokTransID = 2,
  TransSearchCusip = 3,
};

enum DialogType {
  DialogTypeAccounts = 0,
  DialogTypeTransaction = 1,
  DialogTypeSecurity = 2,
  DialogTypeJournalOut = 3,
  DialogTypeOptions = 4,
  DialogTypeCorpEvents = 5,
};

// Numbers identify individual preferences and are not contiguous: 27 and 39 to 41 are unassigned,
// so a loop from 0 to 42 meets values without a name.
enum ClientPref {
  ClientPrefNone = 0,
  ClientPrefGroupMethod = 1,
  ClientPrefDateAcquire = 2,
  ClientPrefWashSale = 3,
  ClientPrefURLTransChart = 4,
  ClientPrefURLTransResearch = 5,
  ClientPrefURLResearchPage = 6,
  ClientPrefAutoFifo = 7,
  ClientPrefScreensPrecision = 8,
  ClientPrefExportsPrecision = 9,
  ClientPrefDefaultPrecision = 10,
  ClientPrefPrecisionType = 11,
  ClientPrefCorpEvents = 12,
  ClientPrefRangeType = 13,
  // Three blocks of four start here, for Perf (14), Trans (18) and Group (22). Each keeps the
  // order first column, second column, first sort, second sort.
  ClientPrefPerf1stCol = 14,
  ClientPrefPerf2ndCol = 15,
  ClientPrefPerf1stSort = 16,
  ClientPrefPerf2ndSort = 17,
  ClientPrefTrans1stCol = 18,
  ClientPrefTrans2ndCol = 19,
  ClientPrefTrans1stSort = 20,
  ClientPrefTrans2ndSort = 21,
  ClientPrefGroup1stCol = 22,
  ClientPrefGroup2ndCol = 23,
  ClientPrefGroup1stSort = 24,
  ClientPrefGroup2ndSort = 25,
  ClientPrefShowDupTrans = 26,
  ClientPrefLastScreen = 28,
  ClientPrefLastView = 29,
  ClientPrefLastMode = 30,
  ClientPrefLastAccount = 31,
  ClientPrefLastYear = 32,
  ClientPrefLastPeriod = 33,
  ClientPrefLastDateFrom = 34,
  ClientPrefLastDateTo = 35,
  ClientPrefWashLotInterval = 36,
  ClientPrefPerfTotalMode = 37,
  ClientPrefAcquiredDatePref = 38,
  ClientPrefWashOptions = 42,
};

enum SortType {
  SortTypeAscend = 0,
  SortTypeDescend = 1,
};

// Column numbers belong to this list alone: the date is 2 here, 0 in PerfListCol and 1 in
// GroupListCol.
enum TransListCol {
  TransListColNo = 0,
  TransListColSymbol = 1,
  TransListColDate = 2,
  TransListColJrnlDate = 3,
  TransListColAction = 4,
  TransListColOpenClose = 5,
  TransListColQty = 6,
  TransListColPos = 7,
  TransListColAlert = 8,
  TransListColPrice = 9,
  TransListColCurrency = 10,
  // Number 11 is skipped, so the highest column is 19 although only 19 columns are named.
  TransListColComm = 12,
  TransListColFees = 13,
  TransListColBAdj = 14,
  TransListColAmount = 15,
  TransListColAccount = 16,
  TransListColBrokerID = 17,
  TransListColTransType = 18,
  TransListColTransID = 19,
};

enum PerfListCol {
  PerfListColDate = 0,
  PerfListColSymbol = 1,
  PerfListColQty = 2,
  PerfListColPrice = 3,
  PerfListColCost = 4,
  PerfListColMktPrice = 5,
  PerfListColFees = 6,
  PerfListColSale = 7,
  PerfListColGL = 8,
  PerfListColChange = 9,
};

enum GroupListCol {
  GroupListColNo = 0,
  GroupListColDate = 1,
  GroupListColSymbol = 2,
  GroupListColAction = 3,
  GroupListColOpenClose = 4,
  GroupListColQty = 5,
  GroupListColPrice = 6,
  GroupListColComm = 7,
  GroupListColFees = 8,
  GroupListColAmount = 9,
  GroupListColAccount = 10,
  GroupListColTransID = 11,
};

enum DateAcquiredPref {
  DateAcquiredPrefBuy = 0,
  DateAcquiredPrefOpen = 1,
};

enum DFProviderTypes {
  ProviderBarChart = 0,
  ProviderDbc = 1,
  ProviderDtn = 2,
  ProviderMoney = 3,
  ProviderMyTrack = 4,
  ProviderInternet = 5,
  ProviderManual = 6,
  ProviderNone = 7,
};

// These are codes, not characters: a comma is 0, not ',', and must be translated before it is
// written or compared with text.
enum FieldSeparator {
  FieldSeparatorComma = 0,
  FieldSeparatorSpace = 1,
  FieldSeparatorTab = 2,
  FieldSeparatorSingleQoute = 3,
  FieldSeparatorDoubleQoute = 4,
};

// Each value is a single bit, from 2^20 to 2^25, so several types fit in one integer. A plain type
// is its QM counterpart shifted left by three: 1048576 * 8 = 8388608. A further type needs an
// unused bit, not the next number.
enum QM_FILE_EXT {
  EXT_QMQIF = 1048576,
  EXT_QMQFX = 2097152,
  EXT_QMOFX = 4194304,
  EXT_QIF = 8388608,
  EXT_QFX = 16777216,
  EXT_OFX = 33554432,
};

enum SymExpCol {
  SymExpColSource = 0,
  SymExpColType = 1,
  SymExpColQMSymbol = 2,
  SymExpColSymbol = 3,
  SymExpColSymDesc = 4,
  SymExpColResearch = 5,
  SymExpColCUSIP = 6,
  SymExpColQCCurr = 7,
  SymExpColUnderlying = 8,
  SymExportColUnderDesc = 9,
  SymExpColExpDate = 10,
  SymExpColStrikePrice = 11,
  SymExpColConSize = 12,
  SymExpColLeap = 13,
  SymExpColLotSize = 14,
  SymExpColMultiplier = 15,
  SymExpColQCDesc = 16,
  SymExpColConvRate = 17,
  SymExpColACCurr = 18,
  SymExpColVerified = 19,
};
