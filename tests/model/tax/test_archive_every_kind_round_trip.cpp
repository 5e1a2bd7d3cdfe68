// The prior-year archive over seeded random histories that hold every kind
// of event the program stores, wash sales on: splits (some followed by a
// reverse split of the lots they made), reverse splits with
// cash in lieu, mergers with cash, spin-offs, returns of capital (also one
// that pays more than the basis), liquidations, lots journaled in on an
// action's day, Journal Outs, Cash Returned, covered calls assigned and
// covered puts exercised, calls exercised, puts assigned, options expired,
// losses washed by a purchase within 30 days, twin trades, and lots of an
// account marked to market at a year's end. Each year is
// archived in turn through the program's own (enciphered) file, then the
// files are restored in an order of the seed's: the
// home equals the home before, to the cent (every year's gain/loss lines,
// the lots held with their accounts and prices, the events and their
// links), also after the next start. A few seeds run by default; the
// environment variable QM_ARCHIVE_ROUND_TRIP_SEEDS gives another count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/events/HM2MEventProcessor.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "tests/screens/GainLossReport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// The calendar date of a count of days after 01/01/2011.
HDateTime DateOf(int day) {
  // Counts forward from 01/01/2011 as day 0, taking whole months off until the rest fits: day 59
  // starts as 60, less 31 leaves 29, less 28 leaves 1, so 03/01/2011. The test relies on 364, 730
  // and 1095 being the last days of 2011, 2012 and 2013.
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 2011, month = 1, dayOfMonth = 1 + day;
  while (true) {
    // Divisibility by four is rule enough for the few years the histories span; 2012 gets its 29th
    // of February here, which is why 2012 ends on day 730 and not 729.
    const int length = kLengths[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
    if (dayOfMonth <= length) break;
    dayOfMonth -= length;
    if (++month > 12) month = 1, ++year;
  }
  return HDateTime(year, month, dayOfMonth);
}

// "YYYY-MM-DD time" and "MM/DD/YYYY".
std::string DayText(int day, const char* time) {
  const HDateTime date = DateOf(day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %s", date.GetYear(), date.GetMonth(), date.GetDay(), time);
  return text;
}
std::string UsDay(int day) {
  const HDateTime date = DateOf(day);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.GetMonth(), date.GetDay(), date.GetYear());
  return text;
}

// The kinds of history a block of one seed builds, each on symbols of its own.
enum Kind {
  // The values double as indexes into the names below and as the two-digit number in each block's
  // symbols, so the order here and there must stay the same, with the count last.
  kSplit,
  kReverseSplitWithCash,
  kMergerWithCash,
  kSpinOff,
  kReturnOfCapital,
  kLiquidation,
  kJournalInOnActionDay,
  kJournalOut,
  kCashReturned,
  kCoveredCall,
  kCoveredPut,
  kCallExercised,
  kPutAssigned,
  kOptionExpired,
  kWashSale,
  kTwins,
  kMarkToMarket,
  kKinds
};
// Indexed by the enum value, in failure traces and in the closing check; a new kind needs its name
// at the same position.
const char* const kKindNames[] = {"split", "reverse split with cash", "merger with cash", "spin-off",
                                  "return of capital", "liquidation", "Journal In on an action's day", "Journal Out",
                                  "Cash Returned", "covered call", "covered put", "call exercised", "put assigned",
                                  "option expired", "wash sale", "twins", "mark-to-market"};

// Seeds run: a few by default, more through the environment.
int SeedCount() {
  // Text that is not a number reads as 0, so it falls back to 3 just as an unset variable, a zero
  // or a negative count does.
  const char* text = std::getenv("QM_ARCHIVE_ROUND_TRIP_SEEDS");
  const int count = text ? std::atoi(text) : 0;
  return count > 0 ? count : 3;
}

class ArchiveEveryKindRoundTrip : public qmtest::ScreenEngineTest {
 protected:
  // Runs once from the test framework and again by hand before every further seed. The fixture
  // object stays the same then, so the rising number in the folder's name gives each home a folder
  // of its own.
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    // A failed assertion in the base set-up returns only from that function, so it has to be asked
    // for here before the engine is used.
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                      std::to_string(++m_homes));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    // The account that marks its lots to market at a year's end.
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(3, "Marked"));
    // The flag is written straight into the table, past the program's own objects, so a new start
    // follows to have it read.
    ASSERT_TRUE(Exec("update accts_table set acct_mtom = 1 where acct_id = 3"));
    NextStart();
    // Wash sales on, as the client's preference.
    CClientPreferences* prefs = HSession::Instance()->GetPreferences();
    ASSERT_NE(prefs, nullptr);
    // Saved and then read back through another start: the assertion below proves the stored
    // preference took effect, without which the wash sale block would test nothing.
    prefs->SetBool(ClientPrefWashSale, true);
    ASSERT_TRUE(prefs->Save());
    NextStart();
    ASSERT_TRUE(GetGroupManager()->GetWashSale());
  }
  void TearDown() override {
    qmtest::ScreenEngineTest::TearDown();
    qmtest::Messages().Clear();
  }

  // Drops the program-wide state and starts the engine again, so what follows is based on what was
  // stored. A failed assertion leaves only this function; the callers go on unless they ask for
  // fatal failures.
  static void NextStart() {
    qmtest::ForgetProgramWide();
    ASSERT_TRUE(StartEngine());
  }

  // Steps of a history, stored as they come (in date order within a block).
  static std::string Trade(const std::string& symbol, int action, double qty, double price, const std::string& when,
                           int account, bool journalIn = false) {
    // Builds the record, stores it and applies the change at once, so the next step of the
    // history, an action or a sale of what is held, already sees this trade. The id returned is
    // what the option, journal and total steps refer to.
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, account);
    if (journalIn) {
      rec.Set(TransColumnJrnlIn, "1");
      // The journal date is the trade's own time, so a lot journaled in on an action's day carries
      // that day in both places.
      rec.Set(TransColumnDtJrnl, when);
    }
    const std::string id = qmtest::StoreTrade(rec);
    ApplyDataChanges();
    return id;
  }
  static void SetTotal(const std::string& id, double total, double adjustment) {
    // Amounts are stored in millionths: a total of 300 becomes 300000000. Rounding instead of
    // cutting keeps a product just below a whole number from losing a unit.
    ASSERT_TRUE(Exec("update trans_table set trans_total = " + std::to_string(std::llround(total * 1e6)) +
                     ", trans_exassadj = " + std::to_string(std::llround(adjustment * 1e6)) +
                     " where trans_id = " + id));
    HGroupManager* manager = GetGroupManager();
    // The SQL update goes unnoticed by the grouping, so the symbol is marked by hand; otherwise
    // its pairs could keep the old total.
    manager->MarkSymbolDirty(ScalarOf("select sym_name from trans_table where trans_id = " + id));
  }
  static void AddStock(const std::string& symbol) {
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('" + symbol + "', '" + symbol +
                     "', 0)"));
    // The insert bypasses the symbol cache, so it is reloaded before any trade on the new symbol
    // is stored.
    HSymbolCache::Invalidate(SymbolReloadAll, {});
  }
  // An option (call or put) on the underlying, expiring on the day at 16:00.
  static void AddOption(const std::string& symbol, bool call, const std::string& underlying, int expiry) {
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, "
                     "sym_cont_size) values ('" + symbol + "', '" + symbol + "', " + (call ? "1" : "2") + ", '" +
                     underlying + "', '" + DayText(expiry, "16:00:00") + "', 100000000)"));
    HSymbolCache::Invalidate(SymbolReloadAll, {});
  }
  // What a block wants to say about its action. The defaults describe a one-for-one split that
  // keeps fractions, and text left empty is not written to the row, so the row keeps whatever it
  // had.
  struct ActionFields {
    int type = CorpEventTypeSplit;
    std::string target, multiple = "1", divisor = "1";
    int fractions = FractMgmtRetainFractions;
    std::string price, remPrice, oldBasis, newBasis;
  };
  static void AddAction(const std::string& symbol, int day, const ActionFields& fields) {
    // Without a target the action works on the symbol itself; only the merger and the spin-off
    // name another.
    CorpActionRow row = qmtest::SplitRow(symbol, fields.target.empty() ? symbol : fields.target, UsDay(day),
                                         fields.multiple, fields.divisor);
    row.Set(CorpActionRow::kEventType, std::to_string(fields.type));
    row.Set(CorpActionRow::kFracMgmtType, std::to_string(fields.fractions));
    if (!fields.price.empty()) row.Set(CorpActionRow::kEventPrice, fields.price);
    if (!fields.remPrice.empty()) row.Set(CorpActionRow::kEventRemPrice, fields.remPrice);
    if (!fields.oldBasis.empty()) row.Set(CorpActionRow::kOldBasis, fields.oldBasis);
    if (!fields.newBasis.empty()) row.Set(CorpActionRow::kNewBasis, fields.newBasis);
    ASSERT_TRUE(CorpEventTable::Instance()->insert(row));
    ApplyDataChanges();
    // A stored action is not yet an applied one. Were it left unapplied, the home could still
    // compare equal after the restores and the kind would go untested, so the block stops here.
    ASSERT_TRUE(CorpEventTable::Instance()->IsApplied(StrToInt(row.Get(CorpActionRow::kEventId))))
        << symbol << " " << UsDay(day);
  }
  // The shares of the symbol the account holds now (its open lots).
  static double HeldOf(const std::string& symbol, int account) {
    // Adds up the open-only pairs of the symbol in one account, after regrouping what the last
    // step made dirty. Splits and mergers change the count, so sales ask here instead of working
    // it out from the purchases.
    double held = 0.0;
    HGroupManager* manager = GetGroupManager();
    manager->RegroupIfDirty();
    if (HTaxGroup* groups = manager->GetGroups())
      for (const auto& [name, pair] : *groups)
        if (name == symbol && pair && pair->m_Open && pair->m_GroupType == GroupTypeOpenOnly &&
            pair->m_Open->m_strAcctId == std::to_string(account))
          held += pair->m_Quantity;
    return held;
  }
  // Sells whole shares of what the account holds: all of them, or a part.
  static void SellHeld(const std::string& symbol, int account, int day, double price, bool all) {
    // The tiny addition keeps a sum such as 49.9999999999 from being cut to 49. Below one whole
    // share nothing is sold, so a block may call this even when an earlier step used up the
    // position.
    const double whole = std::floor(HeldOf(symbol, account) + 1e-9);
    if (whole < 1) return;
    // A part is half, rounded down but at least one: 45 held sells 22, 1 held sells 1. Selling all
    // still leaves a fraction open, so 22.5 held sells 22 and keeps 0.5 among the lots to be
    // compared.
    const double quantity = all ? whole : std::max(1.0, std::floor(whole / 2));
    Trade(symbol, TransActionSale, quantity, price, DayText(day, "15:00:00"), account);
  }
  static void JournalOut(const std::string& lot, const std::string& symbol, int day, double quantity, int type) {
    // Ties the event to one lot by its trade id and dates it at noon. The same path serves Journal
    // Out and Cash Returned, which differ only in the event type.
    JournalEventRecord record;
    record.Set(EventRecord::kTransId, lot);
    record.Set(EventRecord::kEventType, std::to_string(type));
    record.Set(EventRecord::kEventDate, UsDay(day) + " 12:00:00");
    record.Set(EventRecord::kEventQty, FormatNumber(quantity, false, 6, true));
    record.Set(EventRecord::kSymbol, symbol);
    ASSERT_TRUE(EventTable().InsertJournalEvent(record));
    ApplyDataChanges();
  }
  // An option event on the option trade at the option's expiry: the stock
  // trade it delivers or receives, and the lot that covers it, if any.
  static void OptionEvent(int type, const std::string& option, int expiry, const std::string& stock,
                          const std::string& cover) {
    // Brings the groups up to date with the trades just stored before the event is set on them.
    GetGroupManager()->RegroupIfDirty();
    HOptionEventProcessor processor;
    if (!stock.empty()) {
      // An expiry passes neither a stock trade nor a cover, an exercised call or assigned put
      // passes the stock trade alone, and the covered kinds pass both. Only with a cover is the
      // stock trade flagged as made, while the cover lot is flagged as not made.
      processor.SetStockTrade(100, stock);
      if (!cover.empty()) processor.SetStockTradeMade(true);
    }
    if (!cover.empty()) {
      processor.SetCoverLot(cover);
      processor.SetCoverLotMade(false);
    }
    const HDateTime date = DateOf(expiry);
    ASSERT_TRUE(processor.SetEvent(type, HDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 16, 0, 0),
                                   nullptr, option, 1, 0));
    ApplyDataChanges();
  }

  // One block of the history: the kind, on symbols named by its number.
  void Build(Kind kind, int number, std::mt19937& random) {
    // Both ends are included. All draws come from the seed's one generator, so adding, dropping or
    // moving a draw changes every later block of that seed as well.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    char name[8];
    // Block 4 trades S04, T04 and O04. The test rebuilds these names to find the kind of an
    // archived trade, so both places must use the same pattern.
    std::snprintf(name, sizeof name, "S%02d", number);
    const std::string stock = name, target = "T" + stock.substr(1), option = "O" + stock.substr(1);
    AddStock(stock);
    const int account = pick(1, 2);
    // Most blocks end before 2014, some after: their trades stay.
    const int start = pick(5, 3 * 365 - 260);
    const int act = start + pick(20, 120);
    const int sell = act + pick(5, 60);
    // One block in five sells its rest on days 1105 to 1295, in 2014. The others finish by day
    // 1075, before 2013 ends on day 1095. Either way the last sale comes after the first.
    const int last = pick(0, 4) == 0 ? 3 * 365 + pick(10, 200) : sell + pick(1, 60);
    const double price = pick(10, 50);
    const int lots = pick(1, 3);
    std::vector<std::string> bought;
    // Buys one to three lots a day apart, each a unit dearer. The action is at least 20 days after
    // the start, so it finds them all. The multiple keeps ratios whole, and the odd share makes
    // halves: 7 shares in a one-for-two give 3.5.
    auto buyLots = [&](int multipleOf, bool odd) {
      for (int i = 0; i < lots; ++i) {
        const double quantity = multipleOf * pick(1, 10) + (odd ? 1 : 0);
        bought.push_back(Trade(stock, TransActionBuy, quantity, price + i, DayText(start + i, "10:00:00"), account));
      }
    };
    // Half at the first sale day and the rest at the last one, so a position often closes in two
    // steps and, now and then, in two different archive years.
    auto sellBoth = [&](const std::string& symbol) {
      SellHeld(symbol, account, sell, price + pick(-5, 15), false);
      SellHeld(symbol, account, last, price + pick(-5, 15), true);
    };
    switch (kind) {
      case kSplit: {
        // Multiples of 20 stay whole through both steps of the chain: 20 become 30 in a
        // three-for-two, then 15 in the reverse split.
        buyLots(20, false);
        ActionFields split;
        const bool half = pick(0, 1) == 1;
        split.multiple = half ? "3" : "2";
        split.divisor = half ? "2" : "1";
        AddAction(stock, act, split);
        if (pick(0, 1) == 1) {
          // A chain: a reverse split of the lots the split made, the
          // fractions kept.
          ActionFields reverse;
          reverse.type = CorpEventTypeRevSplit;
          reverse.divisor = "2";
          // The second action comes 5 to 30 days after the first, and the sales below start at 31,
          // so they sell what both actions left.
          AddAction(stock, act + pick(5, 30), reverse);
        }
        SellHeld(stock, account, act + pick(31, 60), price + pick(-5, 15), false);
        // The earlier sale may be as late as 60 days after the action, so 61 is the least that
        // keeps the closing sale behind it.
        SellHeld(stock, account, std::max(last, act + 61), price + pick(-5, 15), true);
        break;
      }
      case kReverseSplitWithCash: {
        buyLots(2, true);
        ActionFields reverse;
        reverse.type = CorpEventTypeRevSplit;
        reverse.divisor = "2";
        reverse.fractions = FractMgmtCloseAtPrice;
        // One new share stands for two old ones, so the cash price is near double: at a price of
        // 20 it lies between 41 and 49.
        reverse.price = reverse.remPrice = std::to_string(2 * static_cast<int>(price) + pick(1, 9));
        AddAction(stock, act, reverse);
        sellBoth(stock);
        break;
      }
      case kMergerWithCash: {
        AddStock(target);
        buyLots(2, true);
        ActionFields merger;
        merger.type = CorpEventTypeMerge;
        merger.target = target;
        merger.multiple = "3";
        merger.divisor = "2";
        merger.fractions = FractMgmtCloseAtPrice;
        merger.price = merger.remPrice = std::to_string(pick(5, 40));
        AddAction(stock, act, merger);
        sellBoth(target);
        break;
      }
      case kSpinOff: {
        AddStock(target);
        // One new share for every four held, hence lots in multiples of four; 80 and 20 divide the
        // old basis between the two symbols, and both are then sold.
        buyLots(4, false);
        ActionFields spin;
        spin.type = CorpEventTypeSpinOff;
        spin.target = target;
        spin.divisor = "4";
        spin.oldBasis = "80";
        spin.newBasis = "20";
        AddAction(stock, act, spin);
        sellBoth(stock);
        sellBoth(target);
        break;
      }
      case kReturnOfCapital: {
        buyLots(10, false);
        ActionFields capital;
        // Lots cost between the price and two more. A payment of the price plus 60, drawn one time
        // in three, exceeds that for each lot, while 1 to 3 stays below even the lowest price of
        // 10.
        capital.type = CorpEventTypeReturnCapital;
        // Within the basis, or more than it (the rest a gain).
        capital.price = capital.remPrice = std::to_string(pick(0, 2) == 0 ? static_cast<int>(price) + 60 : pick(1, 3));
        AddAction(stock, act, capital);
        sellBoth(stock);
        break;
      }
      case kLiquidation: {
        buyLots(10, false);
        ActionFields liquidation;
        liquidation.type = CorpEventTypeLiquidation;
        // Only the remaining price is set, from 1 to 60, so lots may close at a gain or a loss. No
        // sale follows, as the action itself is what ends the position.
        liquidation.remPrice = std::to_string(pick(1, 60));
        AddAction(stock, act, liquidation);
        break;
      }
      case kJournalInOnActionDay: {
        buyLots(10, false);
        ActionFields split;
        split.multiple = "2";
        AddAction(stock, act, split);
        // Stored after the split was applied yet dated on its day, at about the price after the
        // split. The lot must come back beside the split's own lots without being taken for one of
        // them.
        Trade(stock, TransActionBuy, 5 * pick(1, 6), price / 2 + 1, DayText(act, "10:00:00"), account, true);
        sellBoth(stock);
        break;
      }
      case kJournalOut:
      case kCashReturned: {
        buyLots(20, false);
        // Takes half the first lot in whole shares, so a lot of 60 gives 30 and the rest remains
        // to be sold. There is always a first lot, since at least one is bought.
        const double quantity =
            std::floor(StrToDouble(ScalarOf("select trans_qty / 1000000 from trans_table where trans_id = " +
                                            bought[0])) / 2);
        JournalOut(bought[0], stock, act, quantity, kind == kJournalOut ? EventTypeJournalOut : EventTypeCashReturned);
        sellBoth(stock);
        break;
      }
      case kCoveredCall:
      case kCoveredPut: {
        const bool call = kind == kCoveredCall;
        // The option is written on the action day and ends 10 to 40 days later. The stock lot is
        // at least 100 shares, enough for the one contract's delivery.
        const int expiry = act + pick(10, 40);
        AddOption(option, call, stock, expiry);
        const std::string lot =
            Trade(stock, TransActionBuy, 100 * pick(1, 3), price, DayText(start, "10:00:00"), account);
        const double premium = pick(1, 4);
        const std::string written = Trade(option, call ? TransActionSaleCallToOpen : TransActionBuyPut, 1, premium,
                                          DayText(act, "10:00:00"), account);
        SetTotal(written, 100 * premium, 0);
        const double strike = price + pick(-5, 10);
        const std::string sale =
            Trade(stock, TransActionSale, 100, strike, DayText(expiry, "16:00:00"), account);
        // The premium goes into the stock sale. At a strike of 30 and a premium of 3, the assigned
        // call gives 3000 + 300 = 3300 with an adjustment of 300, and the exercised put gives 2700
        // with -300.
        SetTotal(sale, 100 * strike + (call ? 100 : -100) * premium, (call ? 100 : -100) * premium);
        // Comes after the stock sale because the event links trades by their ids: the option, the
        // sale and the lot that covers it.
        OptionEvent(call ? EventTypeAssign : EventTypeExercise, written, expiry, sale, lot);
        // Sells the 100 or 200 shares beyond the contract. With a lot of exactly 100 nothing is
        // held any more and no trade is stored.
        SellHeld(stock, account, std::max(last, expiry + 1), price + pick(-5, 15), true);
        break;
      }
      case kCallExercised:
      case kPutAssigned: {
        const bool call = kind == kCallExercised;
        const int expiry = act + pick(10, 40);
        AddOption(option, call, stock, expiry);
        const double premium = pick(1, 4);
        const std::string held = Trade(option, call ? TransActionBuyCall : TransActionSalePutToOpen, 1, premium,
                                       DayText(act, "10:00:00"), account);
        SetTotal(held, 100 * premium, 0);
        const double strike = price + pick(-5, 10);
        const std::string stockTrade =
            Trade(stock, TransActionBuy, 100, strike, DayText(expiry, "16:00:00"), account);
        // Here the stock is bought, so the premium paid for the call raises the cost, 3000 to 3300
        // at a strike of 30 and a premium of 3, and the one received for the put lowers it to
        // 2700.
        SetTotal(stockTrade, 100 * strike + (call ? 100 : -100) * premium, (call ? 100 : -100) * premium);
        OptionEvent(call ? EventTypeExercise : EventTypeAssign, held, expiry, stockTrade, "");
        // The drawn sale day can lie before the expiry, when the shares do not exist yet. The
        // limits of one and two days after it keep both sales behind the delivery and in order.
        SellHeld(stock, account, std::max(sell, expiry + 1), price + pick(-5, 15), false);
        SellHeld(stock, account, std::max(last, expiry + 2), price + pick(-5, 15), true);
        break;
      }
      case kOptionExpired: {
        const bool call = pick(0, 1) == 1;
        const int expiry = act + pick(10, 40);
        AddOption(option, call, stock, expiry);
        const double premium = pick(1, 4);
        const std::string held = Trade(option, call ? TransActionBuyCall : TransActionSalePutToOpen, 1, premium,
                                       DayText(act, "10:00:00"), account);
        SetTotal(held, 100 * premium, 0);
        // No stock changes hands, so the option trade and its event are all this block leaves.
        OptionEvent(EventTypeExpire, held, expiry, "", "");
        break;
      }
      case kWashSale: {
        // Bought 10 above the price it is sold at, so 100 shares lose 1000 for certain, whatever
        // price was drawn.
        Trade(stock, TransActionBuy, 100, price + 10, DayText(start, "10:00:00"), account);
        // The loss sale late in its year, now and then: the purchase that
        // washes it falls into the next.
        const int loss = pick(0, 2) == 0 ? std::min(3 * 365 - 1, ((act + 30) / 365) * 365 + 360) : act;
        Trade(stock, TransActionSale, 100, price, DayText(loss, "15:00:00"), account);
        Trade(stock, TransActionBuy, 100, price + 2, DayText(loss + pick(1, 25), "10:00:00"), account);
        // The purchase that washes the loss is at most 25 days after it, so 30 keeps this sale
        // behind it.
        SellHeld(stock, account, std::max(last, loss + 30), price + pick(-5, 15), true);
        break;
      }
      case kMarkToMarket: {
        // The account's lots marked at the end of their year and reopened
        // the next day at the mark; sold after it.
        const int year = DateOf(start).GetYear();
        // The day numbers of December 31 in 2011, 2012 and 2013. A start never lies beyond day
        // 835, so no other year occurs.
        const int yearEnd = year == 2011 ? 364 : year == 2012 ? 730 : 1095;
        for (int i = 0; i < lots; ++i)
          Trade(stock, TransActionBuy, 10 * pick(1, 10), price + i, DayText(start + i, "10:00:00"), 3);
        GetGroupManager()->MarkSymbolDirty(stock);
        GetGroupManager()->RegroupIfDirty();
        HM2MEventProcessor processor;
        const HDateTime marked(year, 12, 31, 23, 59, 59);
        std::map<std::string, double> open;
        // No other block trades in account 3, so the one symbol bought here must be the only open
        // position; any other count means the mark would work on the wrong lots.
        ASSERT_TRUE(processor.CollectOpenPositions(open, "3", marked));
        ASSERT_EQ(open.size(), 1u);
        int event = 0;
        // The mark is drawn from 5 below the price to 15 above, so the year may end in a gain or a
        // loss.
        ASSERT_TRUE(processor.ApplyMarkToMarketEvent({{stock, price + pick(-5, 15)}}, 3, marked, event));
        ApplyDataChanges();
        SellHeld(stock, 3, yearEnd + pick(1, 60), price + pick(-5, 15), false);
        SellHeld(stock, 3, pick(0, 2) == 0 ? 3 * 365 + pick(10, 200) : yearEnd + pick(61, 200), price, true);
        break;
      }
      case kTwins: {
        // Two equal purchases and two equal sales, down to the minute. Only their ids tell them
        // apart, so a restore that matched trades by content alone could merge them or pair them
        // wrongly.
        const double quantity = 10 * pick(1, 10);
        for (int twin = 0; twin < 2; ++twin)
          Trade(stock, TransActionBuy, quantity, price, DayText(start, "10:00:00"), account);
        for (int twin = 0; twin < 2; ++twin)
          Trade(stock, TransActionSale, quantity, price + 3, DayText(sell, "15:00:00"), account);
        break;
      }
      default:
        break;
    }
  }

  // What the home holds: the lots held, each year's gain/loss lines, and the
  // events with their links.
  struct Home {
    std::vector<std::string> lots;
    std::map<int, std::vector<std::string>> lines;
    std::string events;
    std::string trades;
    // Everything is compared as text or counts, never by id, since restored trades may get new
    // ones.
    bool operator==(const Home& other) const {
      return lots == other.lots && lines == other.lines && events == other.events && trades == other.trades;
    }
  };
  // Lets the test framework print both homes when they differ, one gain/loss line per row, so the
  // differing line can be found.
  friend std::ostream& operator<<(std::ostream& out, const Home& home) {
    out << "trades " << home.trades << "; " << home.events << "\nlots:";
    for (const std::string& lot : home.lots) out << " [" << lot << "]";
    for (const auto& [year, lines] : home.lines) {
      out << "\n" << year << ":";
      for (const std::string& line : lines) out << "\n  " << line;
    }
    return out;
  }
  Home Take() const {
    Home home;
    HGroupManager* manager = GetGroupManager();
    // Reads the pairs only after pending changes are grouped; otherwise the picture could show the
    // state before the last restore.
    manager->RegroupIfDirty();
    if (HTaxGroup* groups = manager->GetGroups())
      for (const auto& [symbol, pair] : *groups)
        if (pair && pair->m_Open && pair->m_GroupType == GroupTypeOpenOnly)
          home.lots.push_back(symbol + " " + FormatNumber(pair->m_Quantity, false, 6, true) + " @ " +
                              FormatNumber(pair->m_Open->m_UnitPrice, false, 6, true) + " account " +
                              pair->m_Open->m_strAcctId);
    // The order of the groups is no part of the comparison, so the lots are sorted as the lines
    // are.
    std::sort(home.lots.begin(), home.lots.end());
    // Lines of one day may come in another order once their trades have
    // other ids: each year's lines are compared as a sorted list.
    for (int year = 2011; year <= 2014; ++year) {
      // Reads the report for 2014 as well, though that year is not archived: sales there close
      // lots bought in the archived years and show whether basis and dates came back.
      std::istringstream csv(qmtest::GainLossCsv(m_folder, year));
      std::vector<std::string>& lines = home.lines[year];
      for (std::string line; std::getline(csv, line);) lines.push_back(line);
      std::sort(lines.begin(), lines.end());
    }
    // Counts of the stored rows catch what the reports cannot, such as an event that returns
    // without its links. The event types are listed in sorted order so that the order of the rows
    // does not matter.
    home.events =
        "applied actions " + ScalarOf("select count(*) from corp_event_table where event_type is not null and "
                                      "ca_applied = 1") +
        ", action links " + ScalarOf("select count(*) from ca_trans_table") + ", action pairs " +
        ScalarOf("select count(*) from grp_table where grp_type = 7") + ", fixed pairs " +
        ScalarOf("select count(*) from grp_table where grp_type = 0") + ", option and journal events " +
        ScalarOf("select group_concat(event_type order by event_type) from event_table") + ", their pairs " +
        ScalarOf("select count(*) from grp_table where grp_type in (3, 4, 6)") + ", marks " +
        ScalarOf("select count(*) from m2m_event_table") + " with links " +
        ScalarOf("select count(*) from m2m_trans_table");
    home.trades = ScalarOf("select count(*) from trans_table");
    return home;
  }

  std::string m_folder;
  int m_homes = 0;
};

TEST_F(ArchiveEveryKindRoundTrip, EveryYearArchivedAndRestoredComesBackToTheCent) {
  // How many trades of each kind's blocks went into an archive, over the
  // seeds.
  std::map<int, int> archivedOfKind;
  const int seeds = SeedCount();
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The framework has set up the first home. Each later seed takes that one down and builds a
    // new one, so no history reaches into the next, and the last is taken down by the framework.
    if (seed > 1) {
      TearDown();
      SetUp();
      if (HasFatalFailure()) return;
    }
    // The same seed gives the same draws on each run, so a failing seed named in the trace can be
    // repeated.
    std::mt19937 random(static_cast<unsigned>(seed) * 7919u);
    std::map<std::string, int> kindOf;
    for (int kind = 0; kind < kKinds; ++kind) {
      SCOPED_TRACE(kKindNames[kind]);
      Build(static_cast<Kind>(kind), kind, random);
      // An assertion inside a block returns only from its own function, so the loop has to stop
      // here by itself.
      if (HasFatalFailure()) return;
      char name[8];
      std::snprintf(name, sizeof name, "%02d", kind);
      for (const char* prefix : {"S", "T", "O"}) kindOf[prefix + std::string(name)] = kind;
    }
    const Home before = Take();
    std::map<std::string, int> bySymbol;
    auto countBySymbol = [&]() {
      std::map<std::string, int> counts;
      DBQueryResult rows;
      // An expectation and not an assertion, because a fatal one cannot return from a function
      // that yields a value.
      EXPECT_TRUE(Database::Instance()->Select("select sym_name, count(*) from trans_table group by sym_name", rows,
                                               false, false, false));
      for (const HRow& row : rows)
        if (row.size() == 2) counts[row[0]] = StrToInt(row[1]);
      return counts;
    };
    const std::map<std::string, int> countsBefore = countBySymbol();

    std::vector<std::string> files;
    // Oldest year first, each archive taking from what the one before left. Trades of 2014 stay in
    // the home throughout.
    for (int year = 2011; year <= 2013; ++year) {
      const std::string file = "seed" + std::to_string(seed) + "_" + std::to_string(year) + ".ar";
      HArchiveSettings archive;
      ASSERT_TRUE(archive.Archive(HDateTime(year, 12, 31, 23, 59, 59), m_folder, file))
          << year << ": " << archive.GetMessage();
      ApplyDataChanges();
      files.push_back(file);
    }
    for (const auto& [symbol, count] : countsBefore) {
      const std::map<std::string, int> left = countBySymbol();
      const auto found = left.find(symbol);
      // A symbol absent from the result has no trades left, so its whole count went: 5 before and
      // 2 after make 3, 5 before and none after make 5.
      const int gone = count - (found == left.end() ? 0 : found->second);
      if (kindOf.count(symbol)) archivedOfKind[kindOf[symbol]] += gone;
    }
    // Without this an archive that removed nothing would pass, as the home would trivially equal
    // itself.
    ASSERT_LT(StrToInt(ScalarOf("select count(*) from trans_table")), StrToInt(before.trades));
    // The restores begin from a freshly started program, so they cannot lean on what the archiving
    // left in memory.
    NextStart();

    // Restored in an order of the seed's.
    std::shuffle(files.begin(), files.end(), random);
    for (const std::string& file : files) {
      qmtest::Messages().Clear();
      HArchiveSettings restore;
      ASSERT_TRUE(restore.Restore(m_folder + "/" + file)) << file << ": " << restore.GetMessage();
      ApplyDataChanges();
      // A restore can succeed and still report items it left out, so the message is checked too.
      // Being no fatal check, it lets the remaining files be restored and the homes be compared.
      EXPECT_EQ(restore.RestoredMessage().find("not restored"), std::string::npos)
          << file << ": " << restore.RestoredMessage();
    }
    // Compared twice: now with the state the restores left in the running program, and below with
    // what a new start reads from storage.
    EXPECT_EQ(Take(), before) << "after the restores";
    NextStart();
    EXPECT_EQ(Take(), before) << "after the restores and a start";
    if (HasFailure()) return;
  }
  // Every kind went into an archive and came back in some seed.
  if (seeds >= 3)
    for (int kind = 0; kind < kKinds; ++kind) EXPECT_GT(archivedOfKind[kind], 0) << kKindNames[kind];
}

}  // namespace
