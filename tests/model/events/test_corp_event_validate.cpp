// The check of a corporate-action file's rows before they are inserted.
#include <gtest/gtest.h>

#include <string>

#include "core/HDateTime.h"
#include "tests/model/events/CorpEventFixture.h"

using corpeventtest::CorpEventTest;

namespace {

// The right single quotation mark in UTF-8.
#define RSQUO "\xE2\x80\x99"

// Holds the stored events and the trade that the cases below are judged against. A case's outcome
// depends on how its date and sequence number stand to these rows, so moving a date or adding a
// row here can change the expected text or number of several cases.
class CorpEventValidateTest : public CorpEventTest {
 protected:
  void SetUp() override {
    // The base fixture goes first because Insert, Table and Trade come from it. A failed ASSERT in
    // SetUp makes gtest skip the test body, so no case runs against half of these rows.
    CorpEventTest::SetUp();
    // IBM splits later in the year; HPQ was merged away into NEWCO; NEWCO
    // spun off KIDS; KIDS split earlier and that split was applied; NEWCO
    // has a trade in 2005.
    ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1)), 0);
    // After this merge HPQ is refused as the symbol of a split, yet it is still accepted as the
    // target of a spin-off or of an equivalent-symbols row.
    ASSERT_GT(Insert(Event(CorpEventTypeMerge, "HPQ", "NEWCO", "01/10/2004", 1)), 0);
    CorpActionRow spin = Event(CorpEventTypeSpinOff, "NEWCO", "KIDS", "02/01/2004", 1);
    spin.Set(CorpActionRow::kOldBasis, "80");
    spin.Set(CorpActionRow::kNewBasis, "20");
    ASSERT_GT(Insert(spin), 0);
    // The id is kept because SetApplied needs it, as text. Once applied, this split of 05/01/2004
    // causes a KIDS split dated 04/01/2004 to be refused, while one dated 05/02/2004 still passes.
    const int kidsSplit = Insert(Event(CorpEventTypeSplit, "KIDS", "KIDS", "05/01/2004", 1));
    ASSERT_GT(kidsSplit, 0);
    ASSERT_TRUE(Table()->SetApplied(std::to_string(kidsSplit), true));
    // A NEWCO merge dated 01/01/2005 is refused because this trade comes after it.
    Trade("NEWCO", TransActionBuy, "03/01/2005", 10, 5);
  }
};

// One row to check and what must come of it. The const char* fields own nothing, so a std::string
// whose c_str() is stored here has to outlive the table of cases.
struct Case {
  const char* name;
  CorpActionRow row;
  const char* message;  // empty: the row passes
  const char* target;   // slot 7 afterwards
  const char* seq;      // slot 19 afterwards
};

// Takes the row by value and returns the changed copy, so calls can be nested to set several
// slots, as the fraction and cost-basis cases do.
CorpActionRow With(CorpActionRow row, int slot, const std::string& value) {
  row.Set(slot, value);
  return row;
}

// The rewritten slots show the order of the rules. An unknown symbol with an empty target is
// refused with the target still empty, so that check comes before the target is filled in. A 1 for
// 2 split of IBM on 06/01/2004 with an empty target is refused for its ratio but ends with target
// IBM and number 2, so the rewriting comes before the ratio rule.
TEST_F(CorpEventValidateTest, RulesInOrderWithTheirTexts) {
  using R = CorpActionRow;
  // The defaults make a 2 for 1 row: m is the new quantity and d the old one. A case ending in
  // "1", "10" is therefore 1 new share for 10 old ones.
  auto E = [](int type, const char* symbol, const char* target, const char* date, int seq, const char* m = "2",
              const char* d = "1") { return Event(type, symbol, target, date, seq, m, d); };
  // Builds an IBM spin-off that varies only in its target and cost bases. The bases are limited
  // one by one and not as a sum: 1 with 100 passes, while 0.5 fails on the old basis and 101 on
  // the new one.
  auto Spin = [&](const char* target, const char* oldBasis, const char* newBasis) {
    return With(With(E(CorpEventTypeSpinOff, "IBM", target, "07/01/2004", 1, "1", "1"), R::kOldBasis, oldBasis),
                R::kNewBasis, newBasis);
  };
  // The calendar ends with the current year.
  const int thisYear = HDateTime::Now().GetYear();
  // Dates and texts are built from the clock so that the cases hold in whatever year they run. In
  // 2030, for instance, 01/05/2031 is refused as after 2030 and 01/05/2030 passes.
  const std::string nextYearDate = "01/05/" + std::to_string(thisYear + 1);
  const std::string thisYearDate = "01/05/" + std::to_string(thisYear);
  const std::string afterThisYear = "Invalid Date: \"06/01/9999\" is after " + std::to_string(thisYear) + ".";
  const std::string nextYearRefused =
      "Invalid Date: \"" + nextYearDate + "\" is after " + std::to_string(thisYear) + ".";
  // One text serves two cases, dated 12/01/2003 and 12/01/2005, because the merge of 01/10/2004
  // bars HPQ before its date as well as after it.
  const std::string mergedAway =
      "The Symbol HPQ has already been removed due to a \"Merge\" or \"Return Capital\" action";
  // No case depends on an earlier one, as the loop validates and inserts nothing. That is why many
  // rows can share IBM, 07/01/2004 and number 1 and still keep the 1. The return of capital asks
  // for 3 on 06/01/2004, where only 1 is taken, and keeps its 3.
  const Case cases[] = {
      // Ratios of splits.
      {"split 2 for 1", E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1), "", "IBM", "1"},
      {"split 1 for 2", E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1, "1", "2"),
       "New Quantity should be greater than Old Quantity.", "IBM", "1"},
      {"reverse split 1 for 10", E(CorpEventTypeRevSplit, "IBM", "IBM", "07/01/2004", 1, "1", "10"), "", "IBM",
       "1"},
      {"reverse split 10 for 1", E(CorpEventTypeRevSplit, "IBM", "IBM", "07/01/2004", 1, "10", "1"),
       "New Quantity should be less than Old Quantity.", "IBM", "1"},
      {"split of 1000", E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1, "1000", "1"),
       "Quantity should be less than 1000.", "IBM", "1"},
      {"split of 0", E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1, "2", "0"),
       "Quantity should be greater than 0.", "IBM", "1"},
      {"split of -1", E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1, "2", "-1"),
       "Quantity should be greater than 0.", "IBM", "1"},
      {"split of nan", E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1, "nan", "1"),
       "Quantity should be greater than 0.", "IBM", "1"},
      // Seven places are stored as six: 999.9999999 is 1000.
      {"split of 999.9999999", E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1, "999.9999999", "1"),
       "Quantity should be less than 1000.", "IBM", "1"},
      {"reverse split of 0.0000001", E(CorpEventTypeRevSplit, "IBM", "IBM", "07/01/2004", 1, "0.0000001", "2"),
       "Quantity should be greater than 0.", "IBM", "1"},
      // The target and the sequence number are rewritten.
      {"empty target", E(CorpEventTypeSplit, "IBM", "", "07/01/2004", 1), "", "IBM", "1"},
      {"taken sequence", E(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1), "", "IBM", "2"},
      {"rewrites kept on failure", E(CorpEventTypeSplit, "IBM", "", "06/01/2004", 1, "1", "2"),
       "New Quantity should be greater than Old Quantity.", "IBM", "2"},
      // Fractions.
      {"split, close at price 0", With(With(E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1), R::kFracMgmtType, "2"), R::kEventRemPrice, "0"), "", "IBM", "1"},
      {"merge, close at price 0",
       With(With(E(CorpEventTypeMerge, "IBM", "KIDS", "08/01/2004", 1), R::kFracMgmtType, "2"), R::kEventRemPrice, "0"),
       "Price of the Remaining Shares should be greater than 0.", "KIDS", "1"},
      {"no fraction handling", With(E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1), R::kFracMgmtType, ""),
       "Invalid Fraction Management Type.", "IBM", "1"},
      // Spin-offs.
      {"spin-off 1 and 100", Spin("HPQ", "1", "100"), "", "HPQ", "1"},
      {"spin-off old basis below 1", Spin("HPQ", "0.5", "99.5"),
       "Old Cost Basis should be greater than 1 and less than 100.", "HPQ", "1"},
      {"spin-off new basis above 100", Spin("HPQ", "50", "101"),
       "New Cost Basis should be greater than 1 and less than 100.", "HPQ", "1"},
      {"spin-off into itself", Spin("IBM", "50", "50"), "A symbol cannot Spin off into itself", "IBM", "1"},
      {"spin-off into a fund", Spin("FUNDX", "50", "50"), "Cannot Spin Off into a symbol of different Security Type",
       "FUNDX", "1"},
      {"spin-off defined twice",
       With(With(E(CorpEventTypeSpinOff, "NEWCO", "KIDS", "09/01/2004", 1, "1", "1"), R::kOldBasis, "50"),
            R::kNewBasis, "50"),
       "An action to SpinOff NEWCO into KIDS is already defined.", "KIDS", "1"},
      // Merges and returns of capital.
      {"merge", E(CorpEventTypeMerge, "IBM", "KIDS", "08/01/2004", 1), "", "KIDS", "1"},
      {"merge into itself", E(CorpEventTypeMerge, "IBM", "IBM", "08/01/2004", 1),
       "It is not possible to Merge a Symbol into itself", "IBM", "1"},
      {"merge before trades", E(CorpEventTypeMerge, "NEWCO", "IBM", "01/01/2005", 1),
       "QM can not define corporate action because subsequent transactions exist.", "IBM", "1"},
      {"merge before a later split", E(CorpEventTypeMerge, "IBM", "KIDS", "05/01/2004", 1),
       "Cannot define this action as another symbol is either Merging or Spining into IBM after this date", "KIDS",
       "1"},
      {"merge into a fund", E(CorpEventTypeMerge, "IBM", "FUNDX", "08/01/2004", 1),
       "Cannot Merge Different Type of Symbols", "FUNDX", "1"},
      {"return of capital before a later split", E(CorpEventTypeReturnCapital, "IBM", "IBM", "06/01/2004", 3),
       "Cannot define this action as another symbol is either\n\"Merging\" or \"Spining\" into IBM in a later date.",
       "IBM", "3"},
      {"return of capital on cash", E(CorpEventTypeReturnCapital, "MONEY", "MONEY", "08/01/2004", 1),
       "QM cannot define a Return Capital action on a symbol of type Cash", "MONEY", "1"},
      {"liquidation", E(CorpEventTypeLiquidation, "IBM", "IBM", "08/01/2004", 1), "", "IBM", "1"},
      {"equivalent symbols", E(CorpEventTypeEquivalentSymbols, "IBM", "HPQ", "08/01/2004", 1), "", "HPQ", "1"},
      // The early rules.
      {"no type", With(E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1), R::kEventType, ""),
       "Invalid Corporate Action Type.", "IBM", "1"},
      {"type out of range", With(E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1), R::kEventType, "9"),
       "Invalid Corporate Action Type.", "IBM", "1"},
      {"no date", E(CorpEventTypeSplit, "IBM", "IBM", "someday", 1), "Invalid Date format.", "IBM", "1"},
      // A year written with four digits is the year written.
      {"the year 1", E(CorpEventTypeSplit, "IBM", "IBM", "06/01/0001", 1),
       "Invalid Date: \"06/01/0001\" is before 1900.", "IBM", "1"},
      {"the year 9999", E(CorpEventTypeSplit, "IBM", "IBM", "06/01/9999", 1), afterThisYear.c_str(), "IBM", "1"},
      {"next year", E(CorpEventTypeSplit, "IBM", "IBM", nextYearDate.c_str(), 1), nextYearRefused.c_str(), "IBM", "1"},
      {"this year", E(CorpEventTypeSplit, "IBM", "IBM", thisYearDate.c_str(), 1), "", "IBM", "1"},
      {"unknown symbol", E(CorpEventTypeSplit, "NOSUCH", "", "07/01/2004", 1),
       "Error: One or more symbol missing in QM, can" RSQUO "t apply CAs without symbols.", "", "1"},
      {"unknown target", E(CorpEventTypeMerge, "IBM", "NOSUCH", "07/01/2004", 1),
       "Error: One or more symbol missing in QM, can" RSQUO "t apply CAs without symbols.", "NOSUCH", "1"},
      {"merged symbol, earlier date", E(CorpEventTypeSplit, "HPQ", "HPQ", "12/01/2003", 1), mergedAway.c_str(),
       "HPQ", "1"},
      {"merged symbol, later date", E(CorpEventTypeSplit, "HPQ", "HPQ", "12/01/2005", 1), mergedAway.c_str(), "HPQ",
       "1"},
      {"sequence 0", E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 0), "Sequence number should be less than 1000.",
       "IBM", "0"},
      {"sequence 1000", E(CorpEventTypeSplit, "IBM", "IBM", "07/01/2004", 1000),
       "Sequence number should be less than 1000.", "IBM", "1000"},
      {"before an applied event", E(CorpEventTypeSplit, "KIDS", "KIDS", "04/01/2004", 1),
       "Error: CA" RSQUO "s already applied after this CA for this symbol, can" RSQUO "t insert this Action.", "KIDS",
       "1"},
      {"after an applied event", E(CorpEventTypeSplit, "KIDS", "KIDS", "05/02/2004", 1), "", "KIDS", "1"},
  };
  for (const Case& c : cases) {
    // Validate writes to the row it is given, so it gets a copy and the case stays const.
    CorpActionRow row = c.row;
    // The starting text matches no expected message, so a refusal that forgot to set one would
    // show up as a mismatch.
    std::string message = "unchanged";
    const bool ok = Table()->Validate(row, message);
    EXPECT_EQ(ok, std::string(c.message).empty()) << c.name;
    if (!ok) {
      EXPECT_EQ(message, c.message) << c.name;
    }
    // The two slots are compared for refused rows too, since the rewriting outlives a refusal.
    // EXPECT lets the loop go on, and the case name tells which row differed.
    EXPECT_EQ(row.Get(CorpActionRow::kSymNameTo), c.target) << c.name;
    EXPECT_EQ(row.Get(CorpActionRow::kCaSeqNum), c.seq) << c.name;
  }
}

// Follows the numbers through check and insert. The fixture's split holds 1 on 06/01/2004, so the
// first row is moved to 2 and stored with it; the second also asks for 1 and gets 3.
TEST_F(CorpEventValidateTest, ARowThatPassedInsertsAndTakesItsNumber) {
  CorpActionRow first = Event(CorpEventTypeSplit, "IBM", "", "06/01/2004", 1);
  std::string message;
  ASSERT_TRUE(Table()->Validate(first, message)) << message;
  // The insert has to come before the second check. Validate reserves nothing, so without the
  // stored row the second one would be given 2 again.
  ASSERT_GT(Insert(first), 0);
  CorpActionRow second = Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1);
  ASSERT_TRUE(Table()->Validate(second, message)) << message;
  EXPECT_EQ(second.Get(CorpActionRow::kCaSeqNum), "3");
}

}  // namespace
