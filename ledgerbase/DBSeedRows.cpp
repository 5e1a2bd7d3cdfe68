/*
 * Builds the starting rows of the database and turns them into insert statements. Constant tables
 * hold the preferences, currencies, currency pairs and import action words; SeedRowGroups converts
 * them, along with single rows written in place, into groups of a table name, a column list and
 * rows whose cells are already SQL. SeedInsertStatements then makes one statement from each group.
 * Rows that others name by id or code come first, so the statements have to keep the order of the
 * groups.
 */
#include "ledgerbase/DBSeedRows.h"

#include <string>

#include "core/EnumTypes.h"
#include "ledgerbase/SqlLiteral.h"

namespace {

// SeedInsertStatement copies cells into the statement unchanged, so a text has to become a literal
// here; one put into a row without this call would be read as SQL.
std::string Text(const std::string& text) { return SqlText(text); }
// Takes a long long because the lot size of a currency pair, 500,000,000,000 in millionths, does
// not fit in 32 bits.
std::string Num(long long value) { return std::to_string(value); }
// Used as a bare cell. Passed through Text it would be stored as a four-letter text instead of
// NULL.
const char* const kNull = "NULL";

// Quote pages of an outside quote site; "%s" takes the symbol.

struct PrefSeed {
  // Joins the two rows made from an entry, one in pref_table and one in client_pref_table. Some
  // entries give it as a plain number (27, 39, 40, 41) and the others as an enumeration constant,
  // so a new id must differ from both sorts.
  int id;
  const char* name;
  const char* desc;
  // Stored as text whatever its meaning: "true", "2" and "00:00:00" all go through Text into
  // pref_value.
  const char* value;  // client 1's value
};

// Keys of the client preference store, stored whole (the longest,
// acquired_date_preference, has 24 characters).
const PrefSeed kPrefs[] = {
    {ClientPrefGroupMethod, "group_method", "", "fifo"},
    {ClientPrefDateAcquire, "date_acq", "Show Date Acquired or Date Adjsuted on Report screen", "true"},
    {ClientPrefWashSale, "wash_sale", "Wash sale allowed or not", "false"},
    {ClientPrefURLTransChart, "url_trans_chart", "Url of Charting page", QM_DEFAULT_CHART_URL},
    {ClientPrefURLTransResearch, "url_trans_research", "Url of Page on Research screen",
     QM_DEFAULT_RESEARCH_URL},
    {ClientPrefURLResearchPage, "url_research_page", "Url of Page on Research screen", ""},
    {ClientPrefAutoFifo, "auto_fifo", "To do the fifo automatically or not", "true"},
    {ClientPrefScreensPrecision, "screens_precision", "Precision level for screen", "2"},
    {ClientPrefExportsPrecision, "exports_precision", "Precision level for exports", "2"},
    {ClientPrefDefaultPrecision, "default_precision", "Default Precision level for rounding", "6"},
    {ClientPrefPrecisionType, "precision_type", "Rounding allowed or not", "false"},
    {ClientPrefCorpEvents, "allow_corp_events", "Apply Corporate Events or not", "false"},
    {ClientPrefRangeType, "range_type", "Range Type for screen", "10"},
    {ClientPrefPerf1stCol, "perf_1st_col", "Make 1st Col for Performance screen", "0"},
    {ClientPrefPerf2ndCol, "perf_2nd_col", "Make 2nd Col for Performance screen", "1"},
    {ClientPrefPerf1stSort, "perf_1st_sort", "Sort 1st Col for Performance screen", "0"},
    {ClientPrefPerf2ndSort, "perf_2nd_sort", "Sort 2nd Col for Performance screen", "0"},
    {ClientPrefTrans1stCol, "trans_1st_col", "Make 1st Col for Transaction screen", "1"},
    {ClientPrefTrans2ndCol, "trans_2nd_col", "Make 2nd Col for Transaction screen", "2"},
    {ClientPrefTrans1stSort, "trans_1st_sort", "Sort 1st Col for Transaction screen", "0"},
    {ClientPrefTrans2ndSort, "trans_2nd_sort", "Sort 2nd Col for Transaction screen", "0"},
    {ClientPrefGroup1stCol, "group_1st_col", "Make 1st Col for group screen", "1"},
    {ClientPrefGroup2ndCol, "group_2nd_col", "Make 2nd Col for group screen", "2"},
    {ClientPrefGroup1stSort, "group_1st_sort", "Sort 1st Col for group screen", "0"},
    {ClientPrefGroup2ndSort, "group_2nd_sort", "Sort 2nd Col for group screen", "0"},
    {ClientPrefShowDupTrans, "show_dup_trans", "Show/hide duplicate transactions", "true"},
    {27, "trade_sequence", "Trade Sequence", "time"},
    {ClientPrefLastScreen, "last_screen", "Last screen selected", "0"},
    {ClientPrefLastView, "last_view", "Last view selected", "0"},
    {ClientPrefLastMode, "last_mode", "Last mode selected", "0"},
    {ClientPrefLastAccount, "last_account", "Last account selected", "-1"},
    {ClientPrefLastYear, "last_year", "Last date selected", "10"},
    {ClientPrefLastPeriod, "last_period", "Last period selected", "0"},
    {ClientPrefLastDateFrom, "last_date_from", "Last date from selected", ""},
    {ClientPrefLastDateTo, "last_date_to", "Last date to selected", ""},
    {ClientPrefWashLotInterval, "wash_lot_interval", "Average time between First and Last fill", "00:00:00"},
    {ClientPrefPerfTotalMode, "performance_total_mode", "Total calculation mode for Performance View",
     "grouped"},
    {ClientPrefAcquiredDatePref, "acquired_date_preference", "Acquired Date mode for Reports View", "1"},
    {39, "show_updateprice_screen", "Flag to show or hide update price screen", "1"},
    {40, "update_price_timer", "Automatic Price Update Timer", "60"},
    {41, "auto_expire_options", "Automatic Expire Options", "true"},
    {ClientPrefWashOptions, "wash_options_stock", "Wash Stock Options", "false"},
};

// Holds only what differs between currencies. The sign is worked out from the code, and the rate
// and the plus and minus formats are the same for all, so SeedRowGroups fills them in.
struct CurrencySeed {
  // Written to cur_name, by which the exchange, security and pair rows refer to a currency; a code
  // used there needs an entry in this table.
  const char* code;
  const char* fullName;
};

// Seven full names are longer than their column and are stored cut to it.
const CurrencySeed kCurrencies[] = {
    {"UAE", "UAE Dirham"},
    {"ALL", "Albanian Lek"},
    {"ANG", "Neth Antilles Guilder"},
    {"ARS", "Argentine Peso"},
    {"AUD", "Australian Dollar"},
    {"AWG", "Aruba Florin"},
    {"BBD", "Barbados Dollar"},
    {"BDT", "Bangladesh Taka"},
    {"BGN", "Bulgarian Lev"},
    {"BHD", "Bahraini Dinar"},
    {"BIF", "Burundi Franc"},
    {"BMD", "Bermuda Dollar"},
    {"BND", "Brunei Dollar"},
    {"BOB", "Bolivian Boliviano"},
    {"BRL", "Brazilian Real"},
    {"BSD", "Bahamian Dollar"},
    {"BTN", "Bhutan Ngultrum"},
    {"BWP", "Botswana Pula"},
    {"BYR", "Belarus Ruble"},
    {"BZD", "Belize Dollar"},
    {"CAD", "Canadian Dollar"},
    {"CHF", "Swiss Franc"},
    {"CLP", "Chilean Peso"},
    {"CNY", "Chinese Yuan"},
    {"COP", "Colombian Peso"},
    {"CRC", "Costa Rica Colon"},
    {"CUP", "Cuban Peso"},
    {"CVE", "Cape Verde Escudo"},
    {"CYP", "Cyprus Pound"},
    {"CZK", "Czech Koruna"},
    {"DJF", "Dijibouti Franc"},
    {"DKK", "Danish Krone"},
    {"DOP", "Dominican Peso"},
    {"DZD", "Algerian Dinar"},
    {"ECS", "Ecuador Sucre"},
    {"EEK", "Estonian Kroon"},
    {"EGP", "Egyptian Pound"},
    {"ERN", "Eritrea Nakfa"},
    {"ETB", "Ethiopian Birr"},
    {"EUR", "Euro"},
    {"FJD", "Fiji Dollar"},
    {"FKP", "Falkland Islands Pound"},
    {"GBP", "British Pound"},
    {"GHC", "Ghanian Cedi"},
    {"GIP", "Gibraltar Pound"},
    {"GMD", "Gambian Dalasi"},
    {"GNF", "Guinea Franc"},
    {"GTQ", "Guatemala Quetzal"},
    {"GYD", "Guyana Dollar"},
    {"HKD", "Hong Kong Dollar"},
    {"HNL", "Honduras Lempira"},
    {"HRK", "Croatian Kuna"},
    {"HTG", "Haiti Gourde"},
    {"HUF", "Hungarian Forint"},
    {"IDR", "Indonesian Rupiah"},
    {"ILS", "Israeli Shekel"},
    {"INR", "Indian Rupee"},
    {"IQD", "Iraqi Dinar"},
    {"IRR", "Iran Rial"},
    {"ISK", "Iceland Krona"},
    {"JMD", "Jamaican Dollar"},
    {"JOD", "Jordanian Dinar"},
    {"JPY", "Japanese Yen"},
    {"KES", "Kenyan Shilling"},
    {"KHR", "Cambodia Riel"},
    {"KMF", "Comoros Franc"},
    {"KPW", "North Korean Won"},
    {"KRW", "Korean Won"},
    {"KWD", "Kuwaiti Dinar"},
    {"KYD", "Cayman Islands Dollar"},
    {"KZT", "Kazakhstan Tenge"},
    {"LAK", "Lao Kip"},
    {"LBP", "Lebanese Pound"},
    {"LKR", "Sri Lanka Rupee"},
    {"LRD", "Liberian Dollar"},
    {"LSL", "Lesotho Loti"},
    {"LTL", "Lithuanian Lita"},
    {"LVL", "Latvian Lat"},
    {"LYD", "Libyan Dinar"},
    {"MAD", "Moroccan Dirham"},
    {"MDL", "Moldovan Leu"},
    {"MGF", "Malagasy Franc"},
    {"MKD", "Macedonian Denar"},
    {"MMK", "Myanmar Kyat"},
    {"MNT", "Mongolian Tugrik"},
    {"MOP", "Macau Pataca"},
    {"MRO", "Mauritania Ougulya"},
    {"MTL", "Maltese Lira"},
    {"MUR", "Mauritius Rupee"},
    {"MVR", "Maldives Rufiyaa"},
    {"MWK", "Malawi Kwacha"},
    {"MXN", "Mexican Peso"},
    {"MYR", "Malaysian Ringgit"},
    {"MZM", "Mozambique Metical"},
    {"NAD", "Namibian Dollar"},
    {"NGN", "Nigerian Naira"},
    {"NIO", "Nicaragua Cordoba"},
    {"NOK", "Norwegian Krone"},
    {"NPR", "Nepalese Rupee"},
    {"NZD", "New Zealand Dollar"},
    {"OMR", "Omani Rial"},
    {"PAB", "Panama Balboa"},
    {"PEN", "Peruvian Nuevo Sol"},
    {"PGK", "Papua New Guinea Kina"},
    {"PHP", "Philippine Peso"},
    {"PKR", "Pakistani Rupee"},
    {"PLN", "Polish Zloty"},
    {"PYG", "Paraguayan Guarani"},
    {"QAR", "Qatar Rial"},
    {"ROL", "Romanian Leu"},
    {"RON", "Romanian New Leu"},
    {"RUB", "Russian Rouble"},
    {"RWF", "Rwanda Franc"},
    {"SAR", "Saudi Arabian Riyal"},
    {"SBD", "Solomon Islands Dollar"},
    {"SCR", "Seychelles Rupee"},
    {"SDD", "Sudanese Dinar"},
    {"SEK", "Swedish Krona"},
    {"SGD", "Singapore Dollar"},
    {"SHP", "St Helena Pound"},
    {"SIT", "Slovenian Tolar"},
    {"SKK", "Slovak Koruna"},
    {"SLL", "Sierra Leone Leone"},
    {"SOS", "Somali Shilling"},
    {"SRG", "Surinam Guilder"},
    {"STD", "Sao Tome Dobra"},
    {"SVC", "El Salvador Colon"},
    {"SYP", "Syrian Pound"},
    {"SZL", "Swaziland Lilageni"},
    {"THB", "Thai Baht"},
    {"TND", "Tunisian Dinar"},
    {"TOP", "Tonga Pa'anga"},
    {"TRY", "New Turkish Lira"},
    {"TTD", "Trinidad&Tobago Dollar"},
    {"TWD", "Taiwan Dollar"},
    {"TZS", "Tanzanian Shilling"},
    {"UAH", "Ukraine Hryvnia"},
    {"UGX", "Ugandan Shilling"},
    {"USD", "U.S. Dollar"},
    {"UYU", "Uruguayan New Peso"},
    {"VEB", "Venezuelan Bolivar"},
    {"VND", "Vietnam Dong"},
    {"VUV", "Vanuatu Vatu"},
    {"WST", "Samoa Tala"},
    {"XAF", "CFA Franc"},
    {"XAG", "Silver Ounces"},
    {"XAL", "Aluminium Ounces"},
    {"XAU", "Gold Ounces"},
    {"XCD", "East Caribbean Dollar"},
    {"XCP", "Copper Ounces"},
    {"XOF", "CFA Franc"},
    {"XPD", "Palladium Ounces"},
    {"XPF", "Pacific Franc"},
    {"XPT", "Platinum Ounces"},
    {"YER", "Yemen Riyal"},
    {"ZAR", "South African Rand"},
    {"ZMK", "Zambian Kwacha"},
    {"ZWD", "Zimbabwe Dollar"},
    {"ZWN", "New Zimbabwe Dollar"},
};

// The sign shown for a currency where it is not its code.
std::string CurrencySymbol(const std::string& code) {
  // Only the sign changes; the row's cur_name keeps the code JPY.
  if (code == "JPY") return "YEN";
  if (code == "USD") return "$";
  if (code == "NAD") return "NZD";
  // A code without a case above is its own sign, so EUR is shown as EUR and a currency added to
  // the table needs no change here.
  return code;
}

// One entry becomes one row of sym_table. The description is put together from the two codes, so
// it is not held here, while the name and the research symbol are written out and must be kept in
// line with the codes.
struct PairSeed {
  const char* name;
  const char* research;
  const char* first;   // the currency priced
  const char* second;  // the currency of the price
  long long rate;      // one unit of the first in the second, in millionths
};

// Both directions are listed with their own rates; neither is computed from the other. AUD/USD at
// 764800 means 0.7648 USD for one AUD, and USD/JPY at 118035000 means 118.035 JPY for one USD.
// When a rate is changed, its reverse has to be changed by hand. USD/USD is exactly 1.0.
const PairSeed kPairs[] = {
    {"AUD/USD", "AUDUSD", "AUD", "USD", 764800},  {"CAD/USD", "CADUSD", "CAD", "USD", 877200},
    {"EUR/USD", "EURUSD", "EUR", "USD", 1282800}, {"GBP/USD", "GBPUSD", "GBP", "USD", 1889400},
    {"JPY/USD", "JPYUSD", "JPY", "USD", 8472},    {"USD/AUD", "USDAUD", "USD", "AUD", 1307400},
    {"USD/CAD", "USDCAD", "USD", "CAD", 1140000}, {"USD/EUR", "USDEUR", "USD", "EUR", 779600},
    {"USD/GBP", "USDGBP", "USD", "GBP", 529300},  {"USD/JPY", "USDJPY", "USD", "JPY", 118035000},
    {"USD/USD", "USDUSD", "USD", "USD", 1000000},
};

// A currency pair trades in lots of 500,000 units of its first currency.
const long long kPairLotSize = 500000LL * 1000000LL;
// Prices, rates, lot sizes and multipliers in the rows below are whole numbers of millionths, so a
// plain 1 there would mean 0.000001.
const long long kOne = 1000000;  // 1.0 in millionths

// Pairs a word found in an import file with the action it stands for. The profile is not part of
// the entry, since ActionWords adds it to each row.
struct ActionWordSeed {
  const char* word;
  int action;  // TransAction value
};

// Several words may share one action: "expire", "buy call - expired" and "sale put to open -
// expired" all give TransActionExpireRemind. Within the table each word appears once, so a word
// leads to a single action.
const ActionWordSeed kQm3ActionWords[] = {
    {"buy", TransActionBuy},
    {"buy - reinvest", TransActionBuyReinvest},
    {"sale", TransActionSale},
    {"short sale", TransActionShortSale},
    {"buy to cover", TransActionBuyToCover},
    {"buy call", TransActionBuyCall},
    {"sale call", TransActionSaleCall},
    {"buy put", TransActionBuyPut},
    {"sale put", TransActionSalePut},
    {"sale call to open", TransActionSaleCallToOpen},
    {"buy call to close", TransActionBuyCallToClose},
    {"sale put to open", TransActionSalePutToOpen},
    {"buy put to close", TransActionBuyPutToClose},
    {"sale call to open - expired", TransActionExpireRemind},
    {"sale put to open - expired", TransActionExpireRemind},
    {"sale call to open - assigned", TransActionAssignRemind},
    {"sale put to open - assigned", TransActionAssignRemind},
    {"buy call - expired", TransActionExpireRemind},
    {"buy put - expired", TransActionExpireRemind},
    {"buy call - exercised", TransActionExerciseRemind},
    {"buy put - exercised", TransActionExerciseRemind},
    {"journal in", TransActionJournalIn},
    {"journal out", TransActionJournalOut},
    {"income div", TransActionIncomeDiv},
    {"income mis", TransActionIncomeMisc},
    {"interest (bond)", TransActionBondInterest},
    {"cash", TransActionCash},
    {"interest (other)", TransActionOtherInterest},
    {"misc", TransActionMisc},
    {"investment expense", TransActionInvExpense},
    {"interest (margin)", TransActionMarginInterest},
    {"return of cap", TransActionRetOfCapRemind},
    {"exercise", TransActionExerciseRemind},
    {"assign", TransActionAssignRemind},
    {"expire", TransActionExpireRemind},
};

// Here option words map to the general actions: "buy call to open" gives TransActionBuy, where the
// other table has TransActionBuyCall for "buy call". The same word can also differ by profile:
// "buy call to close" is TransActionBuyToCover here and TransActionBuyCallToClose there. The two
// tables therefore cannot be merged.
const ActionWordSeed kQm2ActionWords[] = {
    {"buy to open", TransActionBuy},
    {"sell to close", TransActionSale},
    {"short sell to open", TransActionShortSale},
    {"buy to cover", TransActionBuyToCover},
    {"buy call to open", TransActionBuy},
    {"buy put to open", TransActionBuy},
    {"sell call to close", TransActionSale},
    {"sell put to close", TransActionSale},
    {"sell call to open", TransActionShortSale},
    {"sell put to open", TransActionShortSale},
    {"buy call to close", TransActionBuyToCover},
    {"buy put to close", TransActionBuyToCover},
    {"call expired", TransActionExpireRemind},
    {"put expired", TransActionExpireRemind},
};

// The name is the link between a profile's row and its action words, so both are built from this
// one constant; a different spelling in either place would separate them.
const char* const kQm3Profile = "QM 3.X file";
const char* const kQm2Profile = "QM 2.X file";
// The pieces join into one string of 17 column names. Each piece but the last must end in a comma,
// or two names would run together.
const char* const kQm3ColumnOrder =
    "trans_dttrade,trans_dtsettle,trans_action,trans_qty,sym_name,sym_desc,trans_unitprice,"
    "trans_commission,trans_sec_fee,trans_misc_fee,trans_fed_tax,trans_exassadj,trans_baseadj,"
    "trans_total,acct_id,trans_note_id,trans_note_user";
// Nine names in an order of their own: this layout starts with sym_name, the other with
// trans_dttrade.
const char* const kQm2ColumnOrder =
    "sym_name,trans_action,trans_qty,trans_unitprice,trans_dttrade,trans_dtsettle,"
    "trans_commission,trans_total,acct_id";
// Used for the broker row and for both profiles, so that the profiles refer to a broker that the
// earlier group has inserted.
const int kNoneBrokerId = 1010;

// The 14 cells stand in the order of the 14 column names, and nothing checks that they match, so a
// column has to be added in both lists at the same place. The separator is given as the character
// code 44, a comma. CURRENT_DATE stays outside Text so that the server evaluates it when the row
// is inserted.
SeedRowGroup Profile(const char* name, const char* columnOrder) {
  // No keywords, headings in row 0, data from row 1, comma-separated, made
  // and last used today, for the broker "None".
  return {"imp_profile_table",
          {"imp_profile_name", "imp_prec_kword", "imp_heading_row", "imp_heading_col", "imp_data_row",
           "imp_data_col", "imp_end_kword", "imp_seperator", "imp_col_order", "imp_ignored_cols",
           "imp_dtcreated", "imp_dtlastused", "imp_brok_id", "imp_org_col_order"},
          {{Text(name), kNull, "0", "0", "1", "0", kNull, "44", Text(columnOrder), kNull, "CURRENT_DATE",
            "CURRENT_DATE", Num(kNoneBrokerId), Text("")}}};
}

// The array is taken by reference so that its length is deduced; words can be added to a table
// without a count to keep up to date.
template <size_t N>
SeedRowGroup ActionWords(const char* profile, const ActionWordSeed (&words)[N]) {
  SeedRowGroup group{"imp_transtype_table", {"imp_profile_name", "imp_file_type", "imp_qm_type"}, {}};
  // Every row repeats the profile name, because the word alone does not say which profile it
  // belongs to.
  for (const ActionWordSeed& w : words) group.rows.push_back({Text(profile), Text(w.word), Num(w.action)});
  return group;
}

}  // namespace

// The order of the groups matters. The user precedes the client that names it, the preferences
// precede their values, the broker precedes the profiles, and the currencies precede the exchange
// and the securities. A new group belongs after the rows it refers to, so that they exist when it
// is inserted.
std::vector<SeedRowGroup> SeedRowGroups() {
  std::vector<SeedRowGroup> groups;

  // The administrator, without a password.
  groups.push_back({"user_table",
                    {"user_id", "user_full_name", "user_name", "user_type", "user_login_status"},
                    {{"1", Text("admin"), Text("admin"), "0", "0"}}});
  // The last cell is the user_id of the administrator's row above; client_id 1 is in turn the
  // client that the preference values are given to.
  groups.push_back({"client_table",
                    {"client_id", "client_name", "client_first", "user_id"},
                    {{"1", Text("default"), Text("default"), "1"}}});

  // The two groups are filled side by side and added one after the other, definitions first, as
  // the values refer to them by pref_id.
  SeedRowGroup prefs{"pref_table", {"pref_id", "pref_name", "pref_desc"}, {}};
  SeedRowGroup values{"client_pref_table", {"client_id", "pref_id", "pref_value"}, {}};
  // One pass over the table makes both rows, so no preference can be left without a value for
  // client 1.
  for (const PrefSeed& p : kPrefs) {
    prefs.rows.push_back({Num(p.id), Text(p.name), Text(p.desc)});
    values.rows.push_back({"1", Num(p.id), Text(p.value)});
  }
  // Moving empties the local group, so rows have to be added before this point.
  groups.push_back(std::move(prefs));
  groups.push_back(std::move(values));

  groups.push_back({"broker_table",
                    {"brok_id", "brok_name", "brok_order", "brok_help", "brok_ofx_url", "brok_org",
                     "brok_fid", "brok_bid", "brok_ofx_ver", "brok_appid", "brok_appver"},
                    {{Num(kNoneBrokerId), Text("None"), "428", Text(""), Text(""), Text(""), Text("0"),
                      Text(""), "1", Text(""), Text("0")}}});

  // The cells go straight into a statement and not through DBSchemaDef, so no column limit is
  // applied to the full names here.
  SeedRowGroup currencies{
      "cur_table",
      {"cur_name", "cur_full_name", "cur_per_dollar", "cur_sym", "cur_pos_format", "cur_neg_format"},
      {}};
  // Every currency starts with 1.0 in cur_per_dollar, whatever it is worth; the differing rates
  // are those of the pairs, which go into sym_table.
  for (const CurrencySeed& c : kCurrencies)
    currencies.rows.push_back(
        {Text(c.code), Text(c.fullName), Num(kOne), Text(CurrencySymbol(c.code)), Text("+"), Text("-")});
  groups.push_back(std::move(currencies));

  // The exchange refers to USD, which the currency group has already supplied.
  groups.push_back({"exch_table",
                    {"exch_name", "exch_loc", "cur_name"},
                    {{Text("NASDAQ"), Text("New York"), Text("USD")}}});

  // The default securities; columns not named keep their defaults.
  groups.push_back({"sym_table",
                    {"sym_name", "sym_research", "sym_type", "sym_desc", "sym_cur_price"},
                    {{Text("!STOCK!"), Text("!STOCK!"), Num(SecurityTypeStock), Text("Default Stock Symbol"),
                      Num(kOne)}}});
  // A separate group although the table is the same: a statement has one column list for all its
  // rows, and this row names more columns than the one before.
  groups.push_back({"sym_table",
                    {"sym_name", "sym_research", "sym_type", "sym_desc", "sym_cur_price", "sym_lot_size",
                     "sym_multiplier", "sym_contract", "cur_name", "sym_cur_conv_rate"},
                    {{Text("$CASH$"), Text("$CASH$"), Num(SecurityTypeCash), Text("Default Cash Symbol"),
                      Num(kOne), Num(kOne), Num(kOne), Num(kOne), Text("USD"), Num(kOne)}}});
  // Again a column list of its own: it gives a currency and a conversion rate but leaves lot size,
  // multiplier and contract to their defaults.
  groups.push_back(
      {"sym_table",
       {"sym_name", "sym_research", "sym_type", "sym_desc", "sym_cur_price", "cur_name", "sym_cur_conv_rate"},
       {{Text("!INDEX!"), Text("!INDEX!"), Num(SecurityTypeIndex), Text("Default Index Symbol"), Num(kOne),
         Text("USD"), Num(kOne)}}});

  // Currency pairs X/Y: priced in Y (cur_name), X in cur_name2.
  SeedRowGroup pairs{"sym_table",
                     {"sym_name", "sym_research", "sym_type", "sym_desc", "sym_lot_size", "sym_multiplier",
                      "cur_name", "sym_cur_conv_rate", "cur_name2"},
                     {}};
  // The second currency goes to cur_name and the first to cur_name2. The AUD/USD entry gives "AUD
  // to USD", cur_name USD, rate 764800 and cur_name2 AUD. The description starts from a
  // std::string because two plain character pointers cannot be joined with a plus.
  for (const PairSeed& p : kPairs)
    pairs.rows.push_back({Text(p.name), Text(p.research), Num(SecurityTypeForCurContract),
                          Text(std::string(p.first) + " to " + p.second), Num(kPairLotSize), Num(kOne),
                          Text(p.second), Num(p.rate), Text(p.first)});
  groups.push_back(std::move(pairs));

  // Each profile is followed by its action words.
  groups.push_back(Profile(kQm3Profile, kQm3ColumnOrder));
  // The profile constant must be the one used in the line before, and the word table the one meant
  // for it; nothing else ties the two together.
  groups.push_back(ActionWords(kQm3Profile, kQm3ActionWords));
  groups.push_back(Profile(kQm2Profile, kQm2ColumnOrder));
  // These words are stored under their own profile name, so "buy to cover", which both tables
  // contain, gives two separate rows.
  groups.push_back(ActionWords(kQm2Profile, kQm2ActionWords));

  // The ids are fixed here instead of being left to the server, so each name keeps a known number.
  groups.push_back({"lock_table",
                    {"lock_id", "lock_name"},
                    {{"0", Text("Not Locked")}, {"1", Text("Archive Lock")}, {"2", Text("CA Lock")}}});
  return groups;
}

// Makes one insert with all rows of the group, so the three rows of lock_table take a single
// statement. Table, column names and cells are copied in as they stand. The group needs at least
// one row, since the text would otherwise end after "values", and each row needs as many cells as
// there are columns, or the server refuses the statement.
std::string SeedInsertStatement(const SeedRowGroup& group) {
  std::string sql = "insert into " + group.table + " (";
  for (size_t i = 0; i < group.columns.size(); ++i) {
    if (i) sql += ", ";
    sql += group.columns[i];
  }
  sql += ") values ";
  for (size_t r = 0; r < group.rows.size(); ++r) {
    // The comma goes before every row but the first, so none is left over at the end; columns and
    // cells are separated the same way.
    if (r) sql += ", ";
    sql += "(";
    for (size_t i = 0; i < group.rows[r].size(); ++i) {
      if (i) sql += ", ";
      sql += group.rows[r][i];
    }
    sql += ")";
  }
  return sql;
}

// Gives the statements in the order of the groups, and they should be run in that order: the one
// for client_pref_table, for example, names ids that the one for pref_table inserts.
std::vector<std::string> SeedInsertStatements() {
  std::vector<std::string> statements;
  // The returned vector lives until the loop ends, so the reference to each group stays valid
  // while its statement is built.
  for (const SeedRowGroup& group : SeedRowGroups()) statements.push_back(SeedInsertStatement(group));
  return statements;
}
