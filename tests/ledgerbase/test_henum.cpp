#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ledgerbase/HEnum.h"

namespace {

struct Row {
  int value;
  const char* name;
  const char* friendly;  // null: the value has no display text
};

// A small enumeration filled the way the program's builders fill theirs.
class SampleEnum : public HEnum {
 public:
  SampleEnum(std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
      m_mapNames[r.name] = r.value;
      if (r.friendly == nullptr) continue;
      m_mapFriendly[r.value] = r.friendly;
      m_mapFriendlyRev[r.friendly] = r.value;
    }
  }
};

SampleEnum* MakeSync() {
  return new SampleEnum({{0, "SyncTypeManual", "Manual"},
                         {1, "SyncTypeDaily", "Daily"},
                         {2, "SyncTypeWeekly", "Weekly"},
                         {3, "SyncTypeMonthly", "Monthly"}});
}

std::vector<std::pair<int, std::string>> Walk(const HEnum& e) { return {e.begin(), e.end()}; }

// Each test runs against an empty registry of its own; whatever was
// registered before is put back afterwards.
class HEnumRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = HEnum::m_EnumTrader;
    HEnum::m_EnumTrader = nullptr;
  }
  void TearDown() override {
    HEnum::Destruct();
    HEnum::m_EnumTrader = m_saved;
  }

  // Death counts of counted enumerations. They belong to the fixture, not to
  // the test body, because TearDown frees what a test left registered.
  int m_deaths = 0;
  int m_otherDeaths = 0;

 private:
  std::map<std::string, HEnum*>* m_saved = nullptr;
};

// Counts the destruction of its objects.
class CountedEnum : public HEnum {
 public:
  explicit CountedEnum(int* deaths) : m_deaths(deaths) {
    m_mapNames["Only"] = 0;
    m_mapFriendly[0] = "Only";
    m_mapFriendlyRev["Only"] = 0;
  }
  ~CountedEnum() override { ++*m_deaths; }

 private:
  int* m_deaths;
};

}  // namespace

TEST(HEnumTest, DisplayTextLookupIsExactThenCaseFolded) {
  SampleEnum e({{0, "Lower", "weekly"}, {1, "Upper", "Weekly"}, {2, "Other", "Monthly"}});
  // An exact match wins over an earlier case-folded one.
  EXPECT_EQ(e.GetByFriendlyString("Weekly"), 1);
  EXPECT_EQ(e.GetByFriendlyString("weekly"), 0);
  // Without an exact match the first display text, in text order, that is
  // equal after lowering gives the value ("Weekly" sorts before "weekly").
  EXPECT_EQ(e.GetByFriendlyString("WEEKLY"), 1);
  EXPECT_EQ(e.GetByFriendlyString("mONTHLY"), 2);
}

TEST(HEnumTest, DisplayTextLookupWithoutMatchGivesMinusOne) {
  std::unique_ptr<SampleEnum> e(MakeSync());
  EXPECT_EQ(e->GetByFriendlyString("weekly"), 2);
  EXPECT_EQ(e->GetByFriendlyString("Fortnightly"), -1);
  EXPECT_EQ(e->GetByFriendlyString(""), -1);
  EXPECT_EQ(e->GetByFriendlyString("Weekly "), -1);
  // Only A-Z are folded.
  SampleEnum accented({{4, "Accent", "\xC3\x89t\xC3\xA9"}});
  EXPECT_EQ(accented.GetByFriendlyString("\xC3\xA9t\xC3\xA9"), -1);
}

TEST(HEnumTest, NamesAndValues) {
  SampleEnum e({{5, "Zeta", "Five"}, {5, "Alpha", "Five"}, {6, "Mid", "Six"}});
  // A value that two names share gives the name first in name order.
  EXPECT_EQ(e.GetEnumString(5), "Alpha");
  EXPECT_EQ(e.GetEnumString(6), "Mid");
  EXPECT_EQ(e.GetEnumString(7), "");
  EXPECT_EQ(e.GetValue("Zeta"), 5);
  EXPECT_EQ(e.GetValue("Mid"), 6);
  // An unknown name gives 0, without adding it.
  EXPECT_EQ(e.GetValue("Missing"), 0);
  EXPECT_EQ(e.GetEnumString(0), "");
}

TEST(HEnumTest, ValueWithoutDisplayTextIsNotListed) {
  SampleEnum e({{1, "One", "One"}, {7, "Hidden", nullptr}, {3, "Three", "Three"}});
  EXPECT_EQ(e.GetFriendlyString(7), "");
  EXPECT_EQ(e.GetFriendlyString(99), "");
  EXPECT_EQ(e.GetValue("Hidden"), 7);
  using P = std::pair<int, std::string>;
  EXPECT_EQ(Walk(e), (std::vector<P>{{1, "One"}, {3, "Three"}}));
}

TEST(HEnumTest, WalkIsInValueOrder) {
  SampleEnum e({{10, "Ten", "Ten"}, {-1, "Neg", "Minus"}, {2, "Two", "Two"}});
  using P = std::pair<int, std::string>;
  EXPECT_EQ(Walk(e), (std::vector<P>{{-1, "Minus"}, {2, "Two"}, {10, "Ten"}}));
  SampleEnum empty({});
  EXPECT_TRUE(empty.begin() == empty.end());
}

TEST(HEnumTest, CopyAndAssignmentCopyAllMaps) {
  std::unique_ptr<SampleEnum> original(MakeSync());
  HEnum copy(*original);
  HEnum assigned;
  assigned = *original;
  original.reset();
  for (const HEnum* e : {&copy, &assigned}) {
    EXPECT_EQ(e->GetValue("SyncTypeWeekly"), 2);
    EXPECT_EQ(e->GetEnumString(3), "SyncTypeMonthly");
    EXPECT_EQ(e->GetFriendlyString(1), "Daily");
    EXPECT_EQ(e->GetByFriendlyString("manual"), 0);
    EXPECT_EQ(Walk(*e).size(), 4u);
  }
}

TEST_F(HEnumRegistryTest, LookupsBeforeFirstRegistration) {
  EXPECT_EQ(HEnum::m_EnumTrader, nullptr);
  EXPECT_EQ(HEnum::GetEnum("SyncType"), nullptr);
  EXPECT_FALSE(HEnum::IsEnum("SyncType"));
  // Looking does not create the registry.
  EXPECT_EQ(HEnum::m_EnumTrader, nullptr);
}

TEST_F(HEnumRegistryTest, RegisterAndFind) {
  SampleEnum* sync = MakeSync();
  HEnum::AddEnum("SyncType", sync);
  ASSERT_NE(HEnum::m_EnumTrader, nullptr);
  EXPECT_EQ(HEnum::GetEnum("SyncType"), sync);
  EXPECT_TRUE(HEnum::IsEnum("SyncType"));
  EXPECT_FALSE(HEnum::IsEnum("synctype"));
  EXPECT_EQ(HEnum::GetEnum("Unknown"), nullptr);
  EXPECT_EQ(HEnum::GetEnum("SyncType")->GetFriendlyString(2), "Weekly");
}

TEST_F(HEnumRegistryTest, FirstRegistrationWinsAndLaterOneIsDeleted) {
  int& firstDeaths = m_deaths;
  int& secondDeaths = m_otherDeaths;
  auto* first = new CountedEnum(&firstDeaths);
  HEnum::AddEnum("Counted", first);
  HEnum::AddEnum("Counted", new CountedEnum(&secondDeaths));
  EXPECT_EQ(secondDeaths, 1);
  EXPECT_EQ(firstDeaths, 0);
  EXPECT_EQ(HEnum::GetEnum("Counted"), first);
  EXPECT_EQ(HEnum::m_EnumTrader->size(), 1u);

  // Registering the registered object again must not free it.
  HEnum::AddEnum("Counted", first);
  EXPECT_EQ(firstDeaths, 0);
  EXPECT_EQ(HEnum::GetEnum("Counted"), first);

  // A null enumeration is not registered.
  HEnum::AddEnum("Nothing", nullptr);
  EXPECT_FALSE(HEnum::IsEnum("Nothing"));

  HEnum::Destruct();
  EXPECT_EQ(firstDeaths, 1);
}

TEST_F(HEnumRegistryTest, DestructFreesEverythingOnce) {
  int& deaths = m_deaths;
  HEnum::AddEnum("A", new CountedEnum(&deaths));
  HEnum::AddEnum("B", new CountedEnum(&deaths));
  HEnum::Destruct();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(HEnum::m_EnumTrader, nullptr);
  EXPECT_EQ(HEnum::GetEnum("A"), nullptr);
  EXPECT_FALSE(HEnum::IsEnum("B"));
  HEnum::Destruct();  // nothing left to free
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(HEnum::m_EnumTrader, nullptr);

  // The registry can be built again afterwards.
  HEnum::AddEnum("A", new CountedEnum(&deaths));
  EXPECT_TRUE(HEnum::IsEnum("A"));
}
