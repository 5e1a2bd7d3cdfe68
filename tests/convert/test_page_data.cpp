/*
 * Builds archives of old page data in memory, writes them to files, plain or enciphered, and
 * checks what LoadPageData makes of them. The loaded objects hang on one shared root that
 * GetPageData returns: each load replaces it and FreePageData drops it, so pointers taken from it
 * hold only until then. Most of the checks concern tax groups, where a pair stored with several
 * open items is split up while loading and ToGrpTable then turns the pairs into rows. The rest
 * cover the gain calculation, the other page objects, and files that are missing or damaged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/ConvertClasses.h"
#include "convert/HAcctNotes.h"
#include "convert/HPageData.h"
#include "convert/HQuestionableDownloads.h"
#include "convert/HTaxGroup.h"
#include "convert/HTaxGroupPair.h"
#include "convert/HTranItem.h"
#include "convert/HTransAlerts.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "tests/convert/OldPageDataWriter.h"
#include "tests/support/TestEnvironment.h"

using qmconvert::GetPageData;
using qmconvert::HPageData;
using qmconvert::HTaxGroup;
using qmconvert::HTaxGroupPair;
using qmconvert::LoadPageData;

namespace {

PackedTime Day(int y, int m, int d) { return HDateTime(y, m, d).GetValue(); }

// The total is price times quantity without the commission. The used quantity is given separately
// because it decides whether a further open item gets a pair of its own.
oldpages::Item MakeItem(const std::string& id, int type, PackedTime date, double price, double qty, double used,
                        double commission) {
  oldpages::Item item;
  item.transId = id;
  item.oldType = type;
  item.date = date;
  item.unitPrice = price;
  item.quantity = qty;
  item.used = used;
  item.commission = commission;
  item.total = price * qty;
  return item;
}

class PageDataTest : public ::testing::Test {
 protected:
  // The counter gives each test a folder of its own within one run, so no test finds files that
  // another one wrote.
  void SetUp() override { m_folder = qmtest::MakeTempFolder("bk2_" + std::to_string(++s_count)); }
  // The page data is shared by the whole program, so it would otherwise stay loaded for the next
  // test.
  void TearDown() override { qmconvert::FreePageData(); }

  std::string Write(const ISerializable& root, const std::string& name, bool encipher = false) {
    // Uses EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and cannot
    // stand in a function that returns a string.
    std::vector<std::uint8_t> bytes = oldpages::WriteArchive(root);
    EXPECT_FALSE(bytes.empty());
    if (encipher) bytes = oldpages::Encipher(bytes, qmconvert::kOldFilePassphrase);
    const std::string path = m_folder + "/" + name;
    oldpages::WriteFile(path, bytes);
    return path;
  }

  // Null means either that nothing is loaded or that the page data has no group. The group belongs
  // to the page data, so the pointer must not be kept across another load.
  static HTaxGroup* LoadedGroup() {
    HPageData* pages = GetPageData();
    return pages != nullptr ? dynamic_cast<HTaxGroup*>(pages->Find("HTaxGroup")) : nullptr;
  }

  std::string m_folder;
  static int s_count;
};
int PageDataTest::s_count = 0;

// A sale (old code 1) of 15 at 12, commission 3, closing a pair whose stored
// open item is a buy of 10 and whose further open items used 5 and -1.
struct SplitFixture {
  // The item's total is 12 x 15 = 180 for the whole sale. The split pair must work out its own
  // share from its quantity and not take this figure over.
  oldpages::Item close = MakeItem("c1", 1, Day(2010, 6, 1), 12, 15, 15, 3);
  oldpages::Item open1 = MakeItem("o1", 0, Day(2009, 1, 5), 10, 10, 10, 2);
  oldpages::Item open2 = MakeItem("o2", 0, Day(2009, 1, 6), 10, 5, 5, 2);
  oldpages::Item open3 = MakeItem("o3", 0, Day(2009, 1, 7), 10, 5, -1, 2);
  oldpages::Pair pair;
  oldpages::Group group;
  oldpages::PageData pages;

  // The pair, the group and the page data point to members of this same object. They must not
  // outlive it, and a copy of the fixture would still point into the original.
  SplitFixture() {
    pair.symbol = "IBM";
    pair.quantity = 10;
    pair.lt = 15;
    pair.id = 7;
    pair.commission = 4;
    pair.close = &close;
    // The order matters: the first item becomes the pair's own open item, and the ones behind it
    // are the further items that may be split off.
    pair.opens = {&open1, &open2, &open3};
    group.pairs = {{"IBM", &pair}};
    group.counter = 7;
    pages.objects = {{3, &group}};
  }
};

}  // namespace

// Loads the same content plain and enciphered, since both kinds of file must give the same
// objects. From one stored pair with three open items come two pairs: the stored one with o1, and
// a new one for the 5 that o2 used.
TEST_F(PageDataTest, StoredPairWithSeveralOpenItemsSplitsIntoTheGroup) {
  SplitFixture f;
  for (bool encipher : {false, true}) {
    SCOPED_TRACE(encipher ? "enciphered" : "plain");
    ASSERT_TRUE(LoadPageData(Write(f.pages, encipher ? "split.enc.bk2" : "split.bk2", encipher)));
    HTaxGroup* group = LoadedGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetPairs().size(), 2u);
    // The counter stands behind the pairs in the archive. It was still 0 when the split pair was
    // numbered, which gave that pair 1, and the stored 7 then replaced it.
    EXPECT_EQ(group->GetPairCounter(), 7);  // the archived counter wins

    const HTaxGroupPair* stored = nullptr;
    const HTaxGroupPair* split = nullptr;
    // The conditional picks which pointer receives the pair. If both pairs had the same type, one
    // pointer would stay null and the checks below would stop the test.
    for (const auto& entry : group->GetPairs()) (entry.second->m_PairType == 0 ? stored : split) = entry.second;
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(stored->GetOpen()->m_TransId, "o1");
    EXPECT_DOUBLE_EQ(stored->m_Gains.m_dLong, 15);  // as stored
    EXPECT_EQ(stored->m_PairId, 7);
    // The item that used -1 stays with the stored pair, unused.
    ASSERT_EQ(stored->GetFurtherOpen().size(), 1u);
    EXPECT_EQ(stored->GetFurtherOpen()[0]->m_TransId, "o3");

    EXPECT_EQ(split->m_PairType, 1);
    EXPECT_EQ(split->m_Symbol, "IBM");
    EXPECT_DOUBLE_EQ(split->m_Quantity, 5);
    EXPECT_EQ(split->GetOpen()->m_TransId, "o2");
    EXPECT_EQ(split->GetClose()->m_TransId, "c1");
    // The split pair's close item counts just this pair's 5 of the 15 sold, so its total is 5 x 12
    // - 3 = 57 and not the stored 180.
    EXPECT_DOUBLE_EQ(split->GetClose()->m_UsedQuantity, 5);
    EXPECT_DOUBLE_EQ(split->GetClose()->m_Total, 5 * 12 - 3);  // a sale: less its commission
    // (12 - 10) x 5 - (3 + 2), held more than a year.
    EXPECT_DOUBLE_EQ(split->m_Gains.m_dLong, 5);
    EXPECT_DOUBLE_EQ(split->m_Gains.m_dShort, 0);
    EXPECT_DOUBLE_EQ(split->m_Commission, 5);
    EXPECT_EQ(split->m_PairId, 1);  // counter + 1 while the group was read
    EXPECT_DOUBLE_EQ(group->GetGroupedQuantity("o2"), 5);
    // The sum for the sale is 5 and not 15, so the 10 of the stored pair are not in it.
    EXPECT_DOUBLE_EQ(group->GetGroupedQuantity("c1"), 5);

    // The table is a new object that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<HTag> table(group->ToGrpTable());
    EXPECT_EQ(table->GetAttribute("name"), "grp_table");
    EXPECT_EQ(table->GetAttribute("schema"), "grp_schema");
    const auto& rows = table->GetChildren("element");
    // Two pairs give one row: the stored pair of type 0 is written, and the split pair of type 1
    // is left out.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->GetAttribute("grp_id"), "7");
    EXPECT_EQ(rows[0]->GetAttribute("trans_id_open"), "o1");
    EXPECT_EQ(rows[0]->GetAttribute("trans_id_close"), "c1");
    EXPECT_EQ(rows[0]->GetAttribute("grp_qty"), "10");
    EXPECT_EQ(rows[0]->GetAttribute("grp_type"), "0");
  }
}

TEST(OldTaxGroupPair, RecomputeBySidesAndTerms) {
  using qmconvert::HTranItem;
  struct Case {
    const char* what;
    int closeType;
    double openPrice, closePrice, openCommission, closeCommission;
    PackedTime openDate, closeDate;
    double st, lt, vlt, commission;
  };
  // With quantity 5, a sale from 10 to 12 gains 2 x 5 = 10, less 2 + 3 commission, which leaves 5.
  // The dates only decide where it is counted: five months is short, seventeen months long, and
  // more than seven years very long. For the expiry it is -(2 x 5) - 1 = -11, and the pair's
  // commission is the open item's 1.
  const Case cases[] = {
      {"sale held over a year", 1, 10, 12, 2, 3, Day(2009, 1, 5), Day(2010, 6, 1), 0, 5, 0, 5},
      {"sale within a year", 1, 10, 12, 2, 3, Day(2010, 1, 5), Day(2010, 6, 1), 5, 0, 0, 5},
      {"sale after six years", 1, 10, 12, 2, 3, Day(2003, 1, 5), Day(2010, 6, 1), 0, 0, 5, 5},
      // A short sale at 12 bought back at 10: the close is the buy side.
      {"closing buy", 3, 12, 10, 2, 3, Day(2010, 1, 5), Day(2010, 6, 1), 5, 0, 0, 5},
      // An expired option: the amount is minus the cost, the close's
      // commission dropped.
      {"expiry", 13, 2, 0, 1, 3, Day(2010, 1, 5), Day(2010, 6, 1), -11, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* close = new HTranItem();
    close->m_OldType = c.closeType;
    close->m_UnitPrice = c.closePrice;
    close->m_Commission = c.closeCommission;
    close->m_TradeDate = c.closeDate;
    // The open item's type is left at its default in all cases, also for the short sale, so
    // Recompute has to tell the sides from the close item's type.
    auto* open = new HTranItem();
    open->m_UnitPrice = c.openPrice;
    open->m_Commission = c.openCommission;
    open->m_TradeDate = c.openDate;
    HTaxGroupPair pair("X", 5, close);
    pair.SetOpen(open);
    pair.Recompute();
    EXPECT_DOUBLE_EQ(pair.m_Gains.m_dShort, c.st);
    EXPECT_DOUBLE_EQ(pair.m_Gains.m_dLong, c.lt);
    EXPECT_DOUBLE_EQ(pair.m_Gains.m_dVeryLong, c.vlt);
    EXPECT_DOUBLE_EQ(pair.m_Commission, c.commission);
  }
  // Without an open item nothing is counted; with no close only the open's
  // commission.
  HTaxGroupPair lone("X", 5, nullptr);
  // Recompute has to cope with both items missing. It then leaves the commission at 0.
  lone.Recompute();
  EXPECT_EQ(lone.m_Commission, 0);
  auto* open = new HTranItem();
  open->m_Commission = 4;
  lone.SetOpen(open);
  lone.Recompute();
  EXPECT_EQ(lone.m_Commission, 4);
  EXPECT_EQ(lone.m_Gains.Total(), 0);
  // A pair of quantity 0 counts its commission as a loss, never NaN.
  auto* close = new HTranItem();
  close->m_Commission = 1;
  // With quantity 0 the price part is 0, and the commission of 1 is taken off whole, which gives
  // -1. Sharing it out per unit would divide by zero.
  HTaxGroupPair empty("X", 0, close);
  empty.SetOpen(new HTranItem());
  empty.Recompute();
  EXPECT_DOUBLE_EQ(empty.m_Gains.Total(), -1);
}

// Loads four pairs of which one may become a row. The others are left out for a close of type 13,
// an open item of type 12, and a missing open item.
TEST_F(PageDataTest, GrpTableRowsAndNumberTexts) {
  oldpages::Item sale = MakeItem("s1", 1, Day(2010, 6, 1), 12, 1, 1, 0);
  oldpages::Item buy = MakeItem("b1", 0, Day(2010, 1, 5), 10, 1, 1, 0);
  oldpages::Item expired = MakeItem("x1", 13, Day(2010, 6, 1), 0, 1, 1, 0);
  oldpages::Item written = MakeItem("w1", 12, Day(2010, 1, 5), 1, 1, 1, 0);
  oldpages::Pair kept;
  kept.symbol = "AAA";
  kept.st = 1234.5;
  kept.lt = 0;
  kept.vlt = 2.25;
  kept.quantity = 100.125;
  kept.id = 3;
  kept.close = &sale;
  kept.opens = {&buy};
  // The copies keep the amounts and the id 3 of the first pair, so the rows could be told apart by
  // their transaction ids alone. Each copy gets its own items, so that no item has two owners in
  // the archive.
  oldpages::Pair expiry = kept;  // close code 13
  expiry.close = &expired;
  oldpages::Item b3 = MakeItem("b3", 0, Day(2010, 1, 5), 1, 1, 1, 0);
  expiry.opens = {&b3};
  oldpages::Item s4 = MakeItem("s4", 1, Day(2010, 6, 1), 1, 1, 1, 0);
  oldpages::Pair writtenOption = kept;  // open code 12
  writtenOption.close = &s4;
  writtenOption.opens = {&written};
  oldpages::Item s5 = MakeItem("s5", 1, Day(2010, 6, 1), 1, 1, 1, 0);
  oldpages::Pair noOpen = kept;
  noOpen.close = &s5;
  noOpen.opens = {};
  oldpages::Group group;
  group.pairs = {{"ZZZ", &noOpen}, {"BBB", &expiry}, {"AAA", &kept}, {"CCC", &writtenOption}};
  oldpages::PageData pages;
  pages.objects = {{1, &group}};
  ASSERT_TRUE(LoadPageData(Write(pages, "rows.bk2")));
  HTaxGroup* loaded = LoadedGroup();
  ASSERT_NE(loaded, nullptr);
  // All four pairs are loaded, so the choice is made in ToGrpTable and not while reading.
  EXPECT_EQ(loaded->GetPairs().size(), 4u);
  std::unique_ptr<HTag> table(loaded->ToGrpTable());
  const auto& rows = table->GetChildren("element");
  ASSERT_EQ(rows.size(), 1u);
  const HTag& row = *rows[0];
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"grp_id", "3"},        {"grp_st_gl", "1234.5"}, {"grp_lt_gl", "0"},           {"grp_vlt_gl", "2.25"},
      {"grp_qty", "100.125"}, {"trans_id_open", "b1"}, {"trans_id_close", "s1"}, {"grp_type", "0"}};
  // Compares the order of the attributes as well as their texts. Numbers are written without
  // trailing zeros, so 0 is "0" and 100.125 keeps its three decimals.
  ASSERT_EQ(row.GetDocumentOrder().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(row.GetDocumentOrder()[i].first, expected[i].first);
    EXPECT_EQ(row.GetAttribute(expected[i].first), expected[i].second);
  }
}

// Splitting needs a group to take the new pair and a close item to match the open ones against.
// Each of the two pairs here lacks one of these, so its second open item stays among the further
// ones although it used 5.
TEST_F(PageDataTest, PairsOutsideAGroupOrWithoutACloseAddNoSplitPairs) {
  oldpages::Item sale = MakeItem("s1", 1, Day(2010, 6, 1), 12, 15, 15, 3);
  oldpages::Item a = MakeItem("a", 0, Day(2009, 1, 5), 10, 10, 10, 2);
  oldpages::Item b = MakeItem("b", 0, Day(2009, 1, 5), 10, 5, 5, 2);
  oldpages::Item c = MakeItem("c", 0, Day(2009, 1, 5), 10, 5, 5, 2);
  oldpages::Item d = MakeItem("d", 0, Day(2009, 1, 5), 10, 5, 5, 2);
  oldpages::Pair loose;  // straight in the page data
  loose.close = &sale;
  loose.opens = {&a, &b};
  oldpages::Pair noClose;  // in a group, but no close item
  noClose.opens = {&c, &d};
  oldpages::Group group;
  group.pairs = {{"IBM", &noClose}};
  oldpages::PageData pages;
  pages.objects = {{1, &loose}, {2, &group}};
  ASSERT_TRUE(LoadPageData(Write(pages, "loose.bk2")));
  auto* pair = dynamic_cast<HTaxGroupPair*>(GetPageData()->Find("HTaxGroupPair"));
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->GetOpen()->m_TransId, "a");
  ASSERT_EQ(pair->GetFurtherOpen().size(), 1u);
  HTaxGroup* loaded = LoadedGroup();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetPairs().size(), 1u);
  EXPECT_EQ(loaded->GetPairs().begin()->second->GetFurtherOpen().size(), 1u);
  std::unique_ptr<HTag> table(loaded->ToGrpTable());
  // A pair without a close item is kept in the group but gives no row.
  EXPECT_TRUE(table->GetChildren("element").empty());
}

TEST_F(PageDataTest, NotesAlertsAndQuestionableDownloadsAreWalked) {
  oldpages::Text notes(true, "call the broker");
  oldpages::Text alerts(false, "two trades look the same");
  oldpages::Item item = MakeItem("q1", 0, Day(2010, 1, 1), 1, 1, 1, 0);
  oldpages::Text inner(true, "inner");
  oldpages::Questionable questionable;
  // An entry may mix objects of different classes, and an entry with an empty list must still be
  // there after loading.
  questionable.entries = {{"acct 1", {&item, &inner}}, {"acct 2", {}}};
  oldpages::PageData pages;
  pages.objects = {{5, &notes}, {1, &alerts}, {9, &questionable}};
  ASSERT_TRUE(LoadPageData(Write(pages, "walk.bk2", true)));
  HPageData* loaded = GetPageData();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetObjects().size(), 3u);
  EXPECT_EQ(loaded->Find("HTaxGroup"), nullptr);  // no grouping information
  auto* n = dynamic_cast<qmconvert::HAcctNotes*>(loaded->Find("HAcctNotes"));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->m_Text, "call the broker");
  // The objects are ordered by their numbers and not as written, so the first one is the alerts
  // text with number 1, though it was second in the file.
  auto* t = dynamic_cast<qmconvert::HTransAlerts*>(loaded->GetObjects().begin()->second);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->m_Text, "two trades look the same");
  auto* q = dynamic_cast<qmconvert::HQuestionableDownloads*>(loaded->Find("HQuestionableDownloads"));
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->GetEntries().size(), 2u);
  EXPECT_EQ(q->GetEntries().at("acct 1").size(), 2u);
  EXPECT_TRUE(q->GetEntries().at("acct 2").empty());

  // A copy made by the factory owns copies of its own.
  std::unique_ptr<ISerializable> copy(HPageData::Create(loaded));
  auto* pagesCopy = dynamic_cast<HPageData*>(copy.get());
  ASSERT_NE(pagesCopy, nullptr);
  ASSERT_EQ(pagesCopy->GetObjects().size(), 3u);
  EXPECT_NE(pagesCopy->Find("HAcctNotes"), n);
  // Frees the original before the copy is read, so a copy that shared its objects would fail here.
  // The pointers n, t and q are no longer valid after this line.
  qmconvert::FreePageData();
  EXPECT_EQ(dynamic_cast<qmconvert::HAcctNotes*>(pagesCopy->Find("HAcctNotes"))->m_Text, "call the broker");
}

// A load starts afresh and does not add to what is there: after the second file the notes of the
// first are gone.
TEST_F(PageDataTest, LoadingAgainReplacesThePageData) {
  oldpages::Text first(true, "first");
  oldpages::PageData a;
  a.objects = {{1, &first}};
  SplitFixture f;
  ASSERT_TRUE(LoadPageData(Write(a, "a.bk2")));
  EXPECT_EQ(LoadedGroup(), nullptr);
  ASSERT_NE(GetPageData()->Find("HAcctNotes"), nullptr);
  ASSERT_TRUE(LoadPageData(Write(f.pages, "b.bk2")));
  EXPECT_EQ(GetPageData()->Find("HAcctNotes"), nullptr);
  EXPECT_NE(LoadedGroup(), nullptr);
  qmconvert::FreePageData();
  EXPECT_EQ(GetPageData(), nullptr);
}

// A missing file counts as empty page data and gives true, while a file that is there but
// unreadable gives false. In both cases GetPageData returns an empty root and not null.
TEST_F(PageDataTest, MissingFileIsEmptyAndTrueBadFilesEmptyAndFalse) {
  // Loads a good file first, so that an empty result afterwards shows that the old objects were
  // dropped.
  ASSERT_TRUE(LoadPageData(Write(SplitFixture().pages, "good.bk2")));
  ASSERT_TRUE(LoadPageData(m_folder + "/no-such-file.bk2"));
  ASSERT_NE(GetPageData(), nullptr);
  EXPECT_TRUE(GetPageData()->GetObjects().empty());

  SplitFixture f;
  const std::vector<std::uint8_t> plain = oldpages::WriteArchive(f.pages);
  const std::vector<std::uint8_t> enciphered = oldpages::Encipher(plain, qmconvert::kOldFilePassphrase);
  std::vector<std::vector<std::uint8_t>> bad;
  bad.emplace_back(plain.begin(), plain.begin() + static_cast<long>(plain.size() / 2));  // cut
  bad.emplace_back(plain.begin(), plain.end() - 1);                                     // last byte gone
  bad.emplace_back(enciphered.begin(), enciphered.end() - 5);                           // cut cipher
  bad.push_back(enciphered);
  // Turns over a single bit in the middle of the enciphered file, which must be enough to have it
  // refused.
  bad.back()[bad.back().size() / 2] ^= 0x40;                                 // changed byte
  bad.push_back(oldpages::Encipher(plain, "Not The Tea"));                   // other passphrase
  bad.push_back({});                                                         // empty file
  {
    // The same pair owned twice: once by the group, once by the page data.
    oldpages::PageData twice = f.pages;
    // The group already owns this pair. Accepting it a second time would give one object two
    // owners that both delete it.
    twice.objects.push_back({4, &f.pair});
    bad.push_back(oldpages::WriteArchive(twice));
  }
  {
    // A key given twice.
    oldpages::Text t1(true, "one");
    oldpages::Text t2(true, "two");
    oldpages::PageData twice;
    twice.objects = {{1, &t1}, {1, &t2}};
    bad.push_back(oldpages::WriteArchive(twice));
    // Also when the first entry of the key names no object.
    twice.objects = {{1, nullptr}, {1, &t2}};
    bad.push_back(oldpages::WriteArchive(twice));
  }
  {
    // A root that is no page data.
    bad.push_back(oldpages::WriteArchive(f.group));
  }
  {
    // A pair count beyond what the file holds.
    oldpages::Group none;
    none.counter = 1;
    oldpages::PageData p;
    p.objects = {{1, &none}};
    std::vector<std::uint8_t> hostile = oldpages::WriteArchive(p);
    // The archive ends with the group's pair count and its counter.
    hostile[hostile.size() - 8] = 0xFF;
    hostile[hostile.size() - 7] = 0xFF;
    hostile[hostile.size() - 6] = 0xFF;
    hostile[hostile.size() - 5] = 0x7F;
    bad.push_back(hostile);
  }
  int n = 0;
  for (const auto& bytes : bad) {
    SCOPED_TRACE(n);
    // Loads a good file before each bad one, so that objects left over from before would be
    // noticed. The message of a failed check carries the position of the bad file in the list.
    ASSERT_TRUE(LoadPageData(Write(SplitFixture().pages, "good.bk2")));
    const std::string path = m_folder + "/bad" + std::to_string(n++) + ".bk2";
    oldpages::WriteFile(path, bytes);
    EXPECT_FALSE(LoadPageData(path));
    ASSERT_NE(GetPageData(), nullptr);
    EXPECT_TRUE(GetPageData()->GetObjects().empty());
  }
}
