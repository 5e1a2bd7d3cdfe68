// The enumerations of screens, preferences and options: one row table per
// enumeration, in ascending value order, and its builder.

#include "core/EnumTypes.h"
#include "core/Enumerations.h"

namespace {

// Supplies the display names for the enumerations behind screens, view filters, saved preferences,
// list columns and import or export choices. A row ties an enumerator to its spelling in code and
// to a text, which is a caption in most tables, but a key or a file extension in a few. The tables
// are private to this file, and data leaves them one way: a constructor at the bottom passes its
// own table to Fill, so an object is populated as soon as it is built and needs no separate load
// step. The tables do not refer to one another, so one can change without touching the rest, but
// an enumerator, its quoted name and its text must be edited together.
const HEnumRow kRangeTypeRows[] = {
    {RangeTypeCalendar, "RangeTypeCalendar", "From && To Dates"},
    {RangeTypeTaxPeriod, "RangeTypeTaxPeriod", "Year && Tax Period"},
};

// Kept apart from kRangeTypeRows although the enumerators share the RangeType prefix: a start date
// plus a length is offered through this table, while the other offers two dates or a tax period. A
// table needs at least one row, because C++ does not allow an array of unknown bound to be
// initialized from empty braces.
const HEnumRow kRangeTypeChartRows[] = {
    {RangeTypeCalendarPeriod, "RangeTypeCalendarPeriod", "From Date && Period"},
};

// Lengths of time rather than dates. Combined with a start date they fix a span without an end
// date, which is the pairing that the text in kRangeTypeChartRows describes. There is no "All" row
// here, unlike kYearRows, so code that wants an unbounded span cannot express it with these
// values.
const HEnumRow kPeriodValueRows[] = {
    {PeriodValueDay, "PeriodValueDay", "1 Day"},
    {PeriodValueWeek, "PeriodValueWeek", "1 Week"},
    {PeriodValueMonth, "PeriodValueMonth", "1 Month"},
    {PeriodValueQuarter, "PeriodValueQuarter", "1 Quarter"},
    {PeriodValueYear, "PeriodValueYear", "1 Year"},
};

// YearAll comes first and stands for no restriction to one year; the other twelve rows run from
// 1995 to 2006 without a gap. The list is fixed at build time and does not follow the clock, so a
// further year needs both a new enumerator and a new row. For a year row the text is the digits of
// the name: Year1998 gives "1998".
const HEnumRow kYearRows[] = {
    {YearAll, "YearAll", "All"},    {Year1995, "Year1995", "1995"}, {Year1996, "Year1996", "1996"},
    {Year1997, "Year1997", "1997"}, {Year1998, "Year1998", "1998"}, {Year1999, "Year1999", "1999"},
    {Year2000, "Year2000", "2000"}, {Year2001, "Year2001", "2001"}, {Year2002, "Year2002", "2002"},
    {Year2003, "Year2003", "2003"}, {Year2004, "Year2004", "2004"}, {Year2005, "Year2005", "2005"},
    {Year2006, "Year2006", "2006"},
};

// The first and last rows are the two extremes, many types together or one symbol, and the rows
// between them narrow by kind of security. Options and futures are each split in two, so no single
// row stands for both halves. ModeTypeAllIndex is captioned as options on indexes, not as the
// indexes themselves, so go by the caption when picking a value.
const HEnumRow kModeTypeRows[] = {
    {ModeTypeAllSymbol, "ModeTypeAllSymbol", "All Symbols (show multiple types)"},
    {ModeTypeAllStocks, "ModeTypeAllStocks", "All Stocks"},
    {ModeTypeAllOptions, "ModeTypeAllOptions", "All Options (Equity)"},
    {ModeTypeAllIndex, "ModeTypeAllIndex", "All Options (Index)"},
    {ModeTypeAllETF, "ModeTypeAllETF", "All ETF"},
    {ModeTypeAllMutualFund, "ModeTypeAllMutualFund", "All Mutual Funds"},
    {ModeTypeAllBond, "ModeTypeAllBond", "All Bonds"},
    {ModeTypeAllStocksFutures, "ModeTypeAllStocksFutures", "All Futures (Stock)"},
    {ModeTypeAllNonStockFuture, "ModeTypeAllNonStockFuture", "All Futures (Non-Stock)"},
    {ModeTypeAllFOREX, "ModeTypeAllFOREX", "All FOREX"},
    {ModeTypeAllCash, "ModeTypeAllCash", "All Cash"},
    {ModeTypeBySymbol, "ModeTypeBySymbol", "By Symbol (show one symbol)"},
};

// Buys and sells are crossed with opening and closing. A buy either opens a long position or
// closes a short one, and a sell either closes a long or opens a short, hence OpeningLong and
// ClosingShort under "Buys", ClosingLong and OpeningShort under "Sells". The captions of
// AllOpening and AllClosing speak of buys and sells, whereas in kGroupsViewTypeRows the same two
// words cover "Buys && Short Sells" and "Sells && Buys to Cover". Do not carry a meaning from one
// table to the other on the strength of the name.
const HEnumRow kTransViewTypeRows[] = {
    {TransViewTypeAll, "TransViewTypeAll", "Transactions - All"},
    {TransViewTypePositions, "TransViewTypePositions", "Positions - All (CAs by date)"},
    {TransViewTypePositionsOpen, "TransViewTypePositionsOpen", "Positions - Open"},
    {TransViewTypePositionsRecon, "TransViewTypePositionsRecon", "Positions - Reconciliation"},
    {TransViewTypeFindTransaction, "TransViewTypeFindTransaction", "Find Transaction(s)"},
    {TransViewTypeAllOpening, "TransViewTypeAllOpening", "Buys - All"},
    {TransViewTypeAllOpeningLong, "TransViewTypeAllOpeningLong", "Buys - to Open"},
    {TransViewTypeAllClosingShort, "TransViewTypeAllClosingShort", "Buys - to Close"},
    {TransViewTypeAllClosing, "TransViewTypeAllClosing", "Sells - All"},
    {TransViewTypeAllClosingLong, "TransViewTypeAllClosingLong", "Sells - to Close"},
    {TransViewTypeAllOpeningShort, "TransViewTypeAllOpeningShort", "Sells - to Open"},
    {TransViewTypeExercised, "TransViewTypeExercised", "Exercised"},
    {TransViewTypeAssigned, "TransViewTypeAssigned", "Assigned"},
    {TransViewTypeExpired, "TransViewTypeExpired", "Expired"},
    {TransViewTypeUnexpiredOldOptionsContract, "TransViewTypeUnexpiredOldOptionsContract",
     "Unexpired Old Options Contracts"},
    {TransViewTypeCash, "TransViewTypeCash", "Cash"},
    {TransViewTypeReinvestedDividend, "TransViewTypeReinvestedDividend", "Reinvested Dividends"},
    {TransViewTypeIncomeMutualMisc, "TransViewTypeIncomeMutualMisc",
     "Income (Mutual Funds + Misc.)"},
    {TransViewTypeIncomeMisc, "TransViewTypeIncomeMisc", "Income (Misc.) && Investment Exp."},
    {TransViewTypeInterestBond, "TransViewTypeInterestBond", "Interest (Bonds)"},
    {TransViewTypeJournalIn, "TransViewTypeJournalIn", "Journal In"},
    {TransViewTypeJournalOut, "TransViewTypeJournalOut", "Journal Out"},
    {TransViewTypeUnConfirmed, "TransViewTypeUnConfirmed",
     "Unconfirmed Transactions (please review)"},
    {TransViewTypeReminder, "TransViewTypeReminder", "Reminders"},
};

// Five ungrouped rows are mirrored by five grouped ones: all, closing, sales, opening and buys.
// The last four of these overlap by design, since they cut the same trades along two axes. A short
// sell belongs to both the sales and the opening view, and a buy to cover to both the buys and the
// closing view, so adding up the views would count a trade twice. The captions also tell the user
// that being grouped decides whether a trade reaches the tax reports. The five rows after the
// mirrored ones have no ungrouped twin.
const HEnumRow kGroupsViewTypeRows[] = {
    {GroupsViewTypeAllNotGrouped, "GroupsViewTypeAllNotGrouped",
     "Not Grouped - All (excluded from Tax Reports)"},
    {GroupsViewTypeAllClosingNotGrouped, "GroupsViewTypeAllClosingNotGrouped",
     "Not Grouped - Sells && Buys to Cover"},
    {GroupsViewTypeAllSalesNotGrouped, "GroupsViewTypeAllSalesNotGrouped",
     "Not Grouped - Sells && Short Sells"},
    {GroupsViewTypeAllOpeningNotGrouped, "GroupsViewTypeAllOpeningNotGrouped",
     "Not Grouped - Buys && Short Sells"},
    {GroupsViewTypeAllBuysNotGrouped, "GroupsViewTypeAllBuysNotGrouped",
     "Not Grouped - Buys && Buys to Covers"},
    {GroupsViewTypeAllGrouped, "GroupsViewTypeAllGrouped",
     "Grouped - All (included in Tax Reports)"},
    {GroupsViewTypeAllClosingGrouped, "GroupsViewTypeAllClosingGrouped",
     "Grouped - Sells && Buys to Cover"},
    {GroupsViewTypeAllSalesGrouped, "GroupsViewTypeAllSalesGrouped",
     "Grouped - Sells && Short Sells"},
    {GroupsViewTypeAllOpeningGrouped, "GroupsViewTypeAllOpeningGrouped",
     "Grouped - Buys && Short Sells"},
    {GroupsViewTypeAllBuysGrouped, "GroupsViewTypeAllBuysGrouped",
     "Grouped - Buys && Buys to Covers"},
    {GroupsViewTypeAllExpired, "GroupsViewTypeAllExpired", "Grouped - Options"},
    {GroupsViewTypeAllExercised, "GroupsViewTypeAllExercised",
     "Exercised - Amounts became a Basis Adj."},
    {GroupsViewTypeAllAssigned, "GroupsViewTypeAllAssigned",
     "Assigned - Amounts became a Basis Adj."},
    {GroupsViewTypeAllJournalOut, "GroupsViewTypeAllJournalOut",
     "Journaled Out - Amounts removed from QM"},
    {GroupsViewTypeGroupsGrouped, "GroupsViewTypeGroupsGrouped", "Change Groups - Manual Groups"},
};

// This table and kGroupedViewRows are two separate enumerations, so a value from one must not be
// looked up in the other, even though both have a row for manual work.
const HEnumRow kUngroupedViewRows[] = {
    {UngroupedViewManual, "UngroupedViewManual", "Manually Groupable"},
    {UngroupedViewNotGrouped, "UngroupedViewNotGrouped", "Not Grouped"},
};

// Manual and auto are the two narrower choices beside "All Groups". The types in kGroupTypeRows of
// core/EnumsTrade.cpp are finer than this, with further rows for open-only and generated groups,
// so the two enumerations do not map one to one.
const HEnumRow kGroupedViewRows[] = {
    {GroupedViewAll, "GroupedViewAll", "All Groups"},
    {GroupedViewManualOnly, "GroupedViewManualOnly", "Manual Groups"},
    {GroupedViewAutoOnly, "GroupedViewAutoOnly", "Auto Groups"},
};

// Realized results come as summary and details, each in a plain and an options version, which
// makes four rows. The bar and pie charts repeat a second pattern: the Grp suffix goes with
// realized gain or loss and BS with sells minus buys. The two further pies differ in what they
// measure, dollars invested against number of trades. PerfViewTypeOptionRisk is captioned as an
// unrealized gain/loss view, not as a risk monitor, so choose by caption and not by the word Risk.
const HEnumRow kPerfViewTypeRows[] = {
    {PerfViewTypeOpenRisk, "PerfViewTypeOpenRisk", "Risk Monitor (Open Positions)"},
    {PerfViewTypeWatchRisk, "PerfViewTypeWatchRisk", "Risk Monitor (Watch List)"},
    {PerfViewTypeOptionsROI, "PerfViewTypeOptionsROI", "Options Return on Investment (ROI)"},
    {PerfViewTypeUnreal, "PerfViewTypeUnreal", "Unrealized Gain/Loss"},
    {PerfViewTypeOptionRisk, "PerfViewTypeOptionRisk", "Unrealized Gain/Loss, Options View"},
    {PerfViewTypeGLSummary, "PerfViewTypeGLSummary", "Realized Gain/Loss Summary"},
    {PerfViewTypeGLDetails, "PerfViewTypeGLDetails", "Realized Gain/Loss Details"},
    {PerfViewTypeOptionGLSummary, "PerfViewTypeOptionGLSummary",
     "Realized Gain/Loss Summary, Options View"},
    {PerfViewTypeOptionGLDetails, "PerfViewTypeOptionGLDetails",
     "Realized Gain/Loss Details, Options View"},
    {PerfViewTypeGLChartGrp, "PerfViewTypeGLChartGrp", "Bar Chart (Realized Gain/Loss)"},
    {PerfViewTypeGLChartBS, "PerfViewTypeGLChartBS", "Bar Chart (Sells - Buys)"},
    {PerfViewTypeGLPieGrp, "PerfViewTypeGLPieGrp", "Pie Chart (Realized Gain/Loss)"},
    {PerfViewTypeGLPieBS, "PerfViewTypeGLPieBS", "Pie Chart (Sells - Buys)"},
    {PerfViewTypeInvestedPieGrp, "PerfViewTypeInvestedPieGrp",
     "Pie Chart ($ Invested Gain/Loss/Flat Returns)"},
    {PerfViewTypeTradePieGrp, "PerfViewTypeTradePieGrp",
     "Pie Chart (# Trades Gain/Loss/Flat Trades)"},
    {PerfViewTypeMarketTiming, "PerfViewTypeMarketTiming", "Market Timing - Chart"},
};

// The first three rows are variants of one schedule at different levels of detail, while MtoM and
// 1256 lead to forms of their own. The same three destinations appear as Schedule D, Form 4797 and
// Form 6781 in kReportMethodRows of core/EnumsTrade.cpp, so a change to a form's name has to be
// made in both places.
const HEnumRow kReportsViewTypeRows[] = {
    {ReportsViewTypeIRSSchD, "ReportsViewTypeIRSSchD", "IRS Schedule D-1"},
    {ReportsViewTypeSchD, "ReportsViewTypeSchD", "Simplified Schedule D-1"},
    {ReportsViewTypeTaxSchD, "ReportsViewTypeTaxSchD", "Detailed Schedule D-1"},
    {ReportsViewTypeMtoM, "ReportsViewTypeMtoM", "IRS Form 4797"},
    {ReportsViewType1256, "ReportsViewType1256", "IRS Form 6781"},
    {ReportsViewTypeWashSales, "ReportsViewTypeWashSales", "Wash Sale Event Summary"},
    {ReportsViewTypeGroups, "ReportsViewTypeGroups", "Gain/Loss Group Details"},
};

// The enumerators carry the prefix TransSearch, without the word Fields that the table and its
// class have, so a text search for the class name does not find them.
const HEnumRow kTransSearchFieldsRows[] = {
    {TransSearchNote, "TransSearchNote", "Note"},
    {TransSearchDesc, "TransSearchDesc", "Description"},
    {TransSearchBrokTransID, "TransSearchBrokTransID", "Broker's Trans ID"},
    {TransSearchCusip, "TransSearchCusip", "CUSIP"},
};

// DialogTypeOptions serves three events at once: exercise, assign and expire share one dialog,
// although kEventTypeRows in core/EnumsTrade.cpp lists them as three values. Code going from an
// event to a dialog therefore maps several events to one row.
const HEnumRow kDialogTypeRows[] = {
    {DialogTypeAccounts, "DialogTypeAccounts", "Accounts Dialog"},
    {DialogTypeTransaction, "DialogTypeTransaction", "Transactions Dialog"},
    {DialogTypeSecurity, "DialogTypeSecurity", "Security Symbols Dialog"},
    {DialogTypeJournalOut, "DialogTypeJournalOut", "Journal Out Event Dialog"},
    {DialogTypeOptions, "DialogTypeOptions", "Exercise/Assign/Expire Dialog"},
    {DialogTypeCorpEvents, "DialogTypeCorpEvents", "Corporate Actions Dialog"},
};

// The third column holds lower-case keys here, not captions, so treat the spelling as data:
// editing a string changes the key itself and not just what a user reads. A key cannot be worked
// out from its enumerator either, as ClientPrefDateAcquire gives "date_acq" and
// ClientPrefCorpEvents gives "allow_corp_events". Twelve keys form a regular grid, perf, trans and
// group, by 1st and 2nd, by col and sort, so adding another list to that scheme means four more
// rows. ClientPrefNone has the ordinary text "none" and not an empty one.
const HEnumRow kClientPrefRows[] = {
    {ClientPrefNone, "ClientPrefNone", "none"},
    {ClientPrefGroupMethod, "ClientPrefGroupMethod", "group_method"},
    {ClientPrefDateAcquire, "ClientPrefDateAcquire", "date_acq"},
    {ClientPrefWashSale, "ClientPrefWashSale", "wash_sale"},
    {ClientPrefURLTransChart, "ClientPrefURLTransChart", "url_trans_chart"},
    {ClientPrefURLTransResearch, "ClientPrefURLTransResearch", "url_trans_research"},
    {ClientPrefURLResearchPage, "ClientPrefURLResearchPage", "url_research_page"},
    {ClientPrefAutoFifo, "ClientPrefAutoFifo", "auto_fifo"},
    {ClientPrefScreensPrecision, "ClientPrefScreensPrecision", "screens_precision"},
    {ClientPrefExportsPrecision, "ClientPrefExportsPrecision", "exports_precsion"},
    {ClientPrefDefaultPrecision, "ClientPrefDefaultPrecision", "default_precsion"},
    {ClientPrefPrecisionType, "ClientPrefPrecisionType", "precsion_type"},
    {ClientPrefCorpEvents, "ClientPrefCorpEvents", "allow_corp_events"},
    {ClientPrefRangeType, "ClientPrefRangeType", "range_type"},
    {ClientPrefPerf1stCol, "ClientPrefPerf1stCol", "perf_1st_col"},
    {ClientPrefPerf2ndCol, "ClientPrefPerf2ndCol", "perf_2nd_col"},
    {ClientPrefPerf1stSort, "ClientPrefPerf1stSort", "perf_1st_sort"},
    {ClientPrefPerf2ndSort, "ClientPrefPerf2ndSort", "perf_2nd_sort"},
    {ClientPrefTrans1stCol, "ClientPrefTrans1stCol", "trans_1st_col"},
    {ClientPrefTrans2ndCol, "ClientPrefTrans2ndCol", "trans_2nd_col"},
    {ClientPrefTrans1stSort, "ClientPrefTrans1stSort", "trans_1st_sort"},
    {ClientPrefTrans2ndSort, "ClientPrefTrans2ndSort", "trans_2nd_sort"},
    {ClientPrefGroup1stCol, "ClientPrefGroup1stCol", "group_1st_col"},
    {ClientPrefGroup2ndCol, "ClientPrefGroup2ndCol", "group_2nd_col"},
    {ClientPrefGroup1stSort, "ClientPrefGroup1stSort", "group_1st_sort"},
    {ClientPrefGroup2ndSort, "ClientPrefGroup2ndSort", "group_2nd_sort"},
    {ClientPrefShowDupTrans, "ClientPrefShowDupTrans", "show_dup_trans"},
    {ClientPrefLastScreen, "ClientPrefLastScreen", "last_screen"},
    {ClientPrefLastView, "ClientPrefLastView", "last_view"},
    {ClientPrefLastMode, "ClientPrefLastMode", "last_mode"},
    {ClientPrefLastAccount, "ClientPrefLastAccount", "last_account"},
    {ClientPrefLastYear, "ClientPrefLastYear", "last_year"},
    {ClientPrefLastPeriod, "ClientPrefLastPeriod", "last_period"},
    {ClientPrefLastDateFrom, "ClientPrefLastDateFrom", "last_date_from"},
    {ClientPrefLastDateTo, "ClientPrefLastDateTo", "last_date_to"},
    {ClientPrefWashLotInterval, "ClientPrefWashLotInterval", "wash_lot_interval"},
    {ClientPrefPerfTotalMode, "ClientPrefPerfTotalMode", "performance_total_mode"},
    {ClientPrefAcquiredDatePref, "ClientPrefAcquiredDatePref", "acquired_date_preference"},
    {ClientPrefWashOptions, "ClientPrefWashOptions", "wash_options_stock"},
};

// A direction alone, without a column. A full sort order needs a column as well, which is why the
// preference keys above hold col and sort as separate entries.
const HEnumRow kSortTypeRows[] = {
    {SortTypeAscend, "SortTypeAscend", "Ascending"},
    {SortTypeDescend, "SortTypeDescend", "Descending"},
};

// The widest of the three list layouts, with nineteen columns. The twelve captions of
// kGroupListColRows all occur here too; the seven extra ones are Journal Date, Position, Alert,
// Currency, BAdj., BrokerID and TransType. Rename a shared caption in both tables, or the same
// column will carry two headings.
const HEnumRow kTransListColRows[] = {
    {TransListColNo, "TransListColNo", "No."},
    {TransListColSymbol, "TransListColSymbol", "Symbol"},
    {TransListColDate, "TransListColDate", "Date"},
    {TransListColJrnlDate, "TransListColJrnlDate", "Journal Date"},
    {TransListColAction, "TransListColAction", "Action"},
    {TransListColOpenClose, "TransListColOpenClose", "Open/Close"},
    {TransListColQty, "TransListColQty", "Quantity"},
    {TransListColPos, "TransListColPos", "Position"},
    {TransListColAlert, "TransListColAlert", "Alert"},
    {TransListColPrice, "TransListColPrice", "Price"},
    {TransListColCurrency, "TransListColCurrency", "Currency"},
    {TransListColComm, "TransListColComm", "Commission"},
    {TransListColFees, "TransListColFees", "Fees"},
    {TransListColBAdj, "TransListColBAdj", "BAdj."},
    {TransListColAmount, "TransListColAmount", "Amount"},
    {TransListColAccount, "TransListColAccount", "Account"},
    {TransListColBrokerID, "TransListColBrokerID", "BrokerID"},
    {TransListColTransType, "TransListColTransType", "TransType"},
    {TransListColTransID, "TransListColTransID", "TransID"},
};

// This list has no "No." column and starts with the date. Cost, market price, estimated sales and
// change are columns that the other two lists lack. The parentheses in "Gain/(Loss)" follow the
// accounting habit of writing a loss in brackets.
const HEnumRow kPerfListColRows[] = {
    {PerfListColDate, "PerfListColDate", "Date"},
    {PerfListColSymbol, "PerfListColSymbol", "Symbol"},
    {PerfListColQty, "PerfListColQty", "Quantity"},
    {PerfListColPrice, "PerfListColPrice", "Price"},
    {PerfListColCost, "PerfListColCost", "Cost"},
    {PerfListColMktPrice, "PerfListColMktPrice", "Mkt. Price"},
    {PerfListColFees, "PerfListColFees", "Fees"},
    {PerfListColSale, "PerfListColSale", "Est. Sales"},
    {PerfListColGL, "PerfListColGL", "Gain/(Loss)"},
    {PerfListColChange, "PerfListColChange", "Change"},
};

// The order is not that of kTransListColRows: the date precedes the symbol here and follows it
// there. A column position taken from one list therefore points at a different column in the
// other, so go through the enumerator of the right list.
const HEnumRow kGroupListColRows[] = {
    {GroupListColNo, "GroupListColNo", "No."},
    {GroupListColDate, "GroupListColDate", "Date"},
    {GroupListColSymbol, "GroupListColSymbol", "Symbol"},
    {GroupListColAction, "GroupListColAction", "Action"},
    {GroupListColOpenClose, "GroupListColOpenClose", "Open/Close"},
    {GroupListColQty, "GroupListColQty", "Quantity"},
    {GroupListColPrice, "GroupListColPrice", "Price"},
    {GroupListColComm, "GroupListColComm", "Commission"},
    {GroupListColFees, "GroupListColFees", "Fees"},
    {GroupListColAmount, "GroupListColAmount", "Amount"},
    {GroupListColAccount, "GroupListColAccount", "Account"},
    {GroupListColTransID, "GroupListColTransID", "TransID"},
};

// The two conventions agree for a long position, where the buy is also the opening trade. They
// part for a short one: if shares are sold short in March and bought back in May, the buy is the
// May trade, but the opening trade is the March one.
const HEnumRow kDateAcquiredPrefRows[] = {
    {DateAcquiredPrefBuy, "DateAcquiredPrefBuy", "Buy/Sell"},
    {DateAcquiredPrefOpen, "DateAcquiredPrefOpen", "Open/Close"},
};

// The first five rows name particular data sources, and the last three are general choices.
// "Manual Only" and "None" are distinct values, so a test for one does not cover the other.
const HEnumRow kDFProviderTypesRows[] = {
    {ProviderBarChart, "ProviderBarChart", "www.barchart.com"},
    {ProviderDbc, "ProviderDbc", "DBC(www.esignal.com)"},
    {ProviderDtn, "ProviderDtn", "DTN.IQ(www.iqfeed.net)"},
    {ProviderMoney, "ProviderMoney", "money.msn.com"},
    {ProviderMyTrack, "ProviderMyTrack", "www.mytrack.com"},
    {ProviderInternet, "ProviderInternet", "Internet"},
    {ProviderManual, "ProviderManual", "Manual Only"},
    {ProviderNone, "ProviderNone", "None"},
};

// The text is a caption with a sample character in it, not the bare separator, so it cannot be
// used directly to split a line; branch on the value instead. The escapes are resolved by the
// compiler: the tab row ends in one real tab character, which makes its text six characters long,
// and the double quote row contains one quote followed by a space.
const HEnumRow kFieldSeparatorRows[] = {
    {FieldSeparatorComma, "FieldSeparatorComma", "Comma - '"},
    {FieldSeparatorSpace, "FieldSeparatorSpace", "Space -  "},
    {FieldSeparatorTab, "FieldSeparatorTab", "Tab -\t"},
    {FieldSeparatorSingleQoute, "FieldSeparatorSingleQoute", "Single Quote - ' "},
    {FieldSeparatorDoubleQoute, "FieldSeparatorDoubleQoute", "Double Quote - \" "},
};

// The leading dot is part of the text, so a file name is formed by plain joining, without adding a
// dot. It also keeps the two families apart in a suffix test: "a.qmqif" ends in ".qmqif" but not
// in ".qif", because the letters qm stand between the dot and the rest. Without the dot, "qif"
// would match both.
const HEnumRow kQM_FILE_EXTRows[] = {
    {EXT_QMQIF, "EXT_QMQIF", ".qmqif"}, {EXT_QMQFX, "EXT_QMQFX", ".qmqfx"},
    {EXT_QMOFX, "EXT_QMOFX", ".qmofx"}, {EXT_QIF, "EXT_QIF", ".qif"},
    {EXT_QFX, "EXT_QFX", ".qfx"},       {EXT_OFX, "EXT_OFX", ".ofx"},
};

// The captions define their own short forms: QC is the quotation currency and AC the account
// currency, and the conversion rate is stated from QC to AC. Read that way, a rate of 1.25 turns
// 100 in the quotation currency into 125 in the account currency. One enumerator begins with
// SymExportCol instead of SymExpCol, so a search by the usual prefix misses it.
const HEnumRow kSymExpColRows[] = {
    {SymExpColSource, "SymExpColSource", "Source"},
    {SymExpColType, "SymExpColType", "Type"},
    {SymExpColQMSymbol, "SymExpColQMSymbol", "QM Symbol"},
    {SymExpColSymbol, "SymExpColSymbol", "Symbol"},
    {SymExpColSymDesc, "SymExpColSymDesc", "Symbol Description"},
    {SymExpColResearch, "SymExpColResearch", "Research Symbol"},
    {SymExpColCUSIP, "SymExpColCUSIP", "CUSIP"},
    {SymExpColQCCurr, "SymExpColQCCurr", "QC Quotation Currency"},
    {SymExpColUnderlying, "SymExpColUnderlying", "Underlying Symbol"},
    {SymExportColUnderDesc, "SymExportColUnderDesc", "Underlying Description"},
    {SymExpColExpDate, "SymExpColExpDate", "Expiration Date"},
    {SymExpColStrikePrice, "SymExpColStrikePrice", "Strike Price"},
    {SymExpColConSize, "SymExpColConSize", "Contract Size"},
    {SymExpColLeap, "SymExpColLeap", "Leap Y or N"},
    {SymExpColLotSize, "SymExpColLotSize", "Lot Size"},
    {SymExpColMultiplier, "SymExpColMultiplier", "Multiplier"},
    {SymExpColQCDesc, "SymExpColQCDesc", "QC Description"},
    {SymExpColConvRate, "SymExpColConvRate", "QC to AC Conversion Rate"},
    {SymExpColACCurr, "SymExpColACCurr", "AC Account Currency"},
    {SymExpColVerified, "SymExpColVerified", "Verified"},
};

}  // namespace

// From here on, class and table are matched by name alone. The tables share one element type, so
// passing the wrong one still compiles and simply gives the object another enumeration's names.
// Check the pairing by eye when adding a constructor, and add it together with its table and its
// class declaration.
EnumRangeType::EnumRangeType() { Fill(kRangeTypeRows); }
// Takes the single-row chart table. An EnumRangeType object is not given RangeTypeCalendarPeriod,
// nor this one the two rows of kRangeTypeRows.
EnumRangeTypeChart::EnumRangeTypeChart() { Fill(kRangeTypeChartRows); }
EnumPeriodValue::EnumPeriodValue() { Fill(kPeriodValueRows); }
EnumYear::EnumYear() { Fill(kYearRows); }
EnumModeType::EnumModeType() { Fill(kModeTypeRows); }
EnumTransViewType::EnumTransViewType() { Fill(kTransViewTypeRows); }
EnumGroupsViewType::EnumGroupsViewType() { Fill(kGroupsViewTypeRows); }
EnumUngroupedView::EnumUngroupedView() { Fill(kUngroupedViewRows); }
EnumGroupedView::EnumGroupedView() { Fill(kGroupedViewRows); }
EnumPerfViewType::EnumPerfViewType() { Fill(kPerfViewTypeRows); }
EnumReportsViewType::EnumReportsViewType() { Fill(kReportsViewTypeRows); }
EnumTransSearchFields::EnumTransSearchFields() { Fill(kTransSearchFieldsRows); }
EnumDialogType::EnumDialogType() { Fill(kDialogTypeRows); }
// After this call the object holds preference keys as its texts, unlike its neighbours, which hold
// captions.
EnumClientPref::EnumClientPref() { Fill(kClientPrefRows); }
EnumSortType::EnumSortType() { Fill(kSortTypeRows); }
EnumTransListCol::EnumTransListCol() { Fill(kTransListColRows); }
EnumPerfListCol::EnumPerfListCol() { Fill(kPerfListColRows); }
EnumGroupListCol::EnumGroupListCol() { Fill(kGroupListColRows); }
EnumDateAcquiredPref::EnumDateAcquiredPref() { Fill(kDateAcquiredPrefRows); }
EnumDFProviderTypes::EnumDFProviderTypes() { Fill(kDFProviderTypesRows); }
EnumFieldSeparator::EnumFieldSeparator() { Fill(kFieldSeparatorRows); }
EnumQM_FILE_EXT::EnumQM_FILE_EXT() { Fill(kQM_FILE_EXTRows); }
EnumSymExpCol::EnumSymExpCol() { Fill(kSymExpColRows); }
