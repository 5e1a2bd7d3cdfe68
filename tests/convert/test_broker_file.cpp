/*
 * Tests the import of a broker list file into the broker table of an old database. Each check
 * starts from a table with two known brokers, writes a list as XML text into the test's own
 * folder, imports it, and reads the broker names back through a cursor. The messages shown during
 * the import are checked as well, so they are cleared whenever the database is made anew.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "convert/DBSchemaDef.h"
#include "convert/DBTable.h"
#include "convert/Database.h"
#include "core/HTag.h"
#include "tests/convert/OldStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

using qmconvert::Database;
using qmconvert::DBTable;

namespace {

// A broker table of the list file; clear is left out when null.
struct ListTable {
  std::string name;
  const char* clear;
  std::vector<std::pair<int, std::string>> brokers;  // brok_id, brok_name
};

// The list file's text, written as the program writes tag text.
std::string ListText(const std::vector<ListTable>& tables) {
  HTag root("Database");
  for (const ListTable& t : tables) {
    auto* table = new HTag("table");
    table->SetAttribute("name", t.name);
    if (t.clear != nullptr) table->SetAttribute("clear", t.clear);
    for (const auto& [id, name] : t.brokers) {
      auto* element = new HTag("element");
      element->SetAttribute("brok_id", id);
      element->SetAttribute("brok_name", name);
      element->SetAttribute("brok_ofx_url", "https://ofx.example.com/" + std::to_string(id));
      element->SetAttribute("brok_order", "5");
      table->AddChild(element);
    }
    root.AddChild(table);
  }
  std::ostringstream out;
  root.WriteXml(out, 0, 0);
  return out.str();
}

class BrokerFile : public ::testing::Test {
 protected:
  // The folder is named after the running test, so the tests do not share a list file.
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = qmtest::MakeTempFolder(std::string("brk_") + info->name());
    Fresh();
  }

  // A new old database whose broker table holds two brokers; no message
  // shown yet.
  void Fresh() {
    // Tests that loop over cases call this again for each case, so rows and messages of one case
    // cannot leak into the next.
    qmtest::Messages().Clear();
    m_db = std::make_unique<Database>();
    m_db->InitTables();
    // The ids 90 and 91 stay clear of the small ids in the clear-rule cases, and the "Old" names
    // tell kept rows from imported ones.
    for (int id : {90, 91}) {
      HTag element("element");
      element.SetAttribute("brok_id", id);
      element.SetAttribute("brok_name", "Old " + std::to_string(id));
      ASSERT_TRUE(Brokers().Insert(element));
    }
  }

  DBTable& Brokers() { return *m_db->GetTable("broker_table"); }

  // The stream closes when this returns, so the text is fully on disk before the import opens the
  // path. A second call replaces the earlier text.
  std::string WriteList(const std::string& text) {
    const std::string path = m_folder + "/brk.xml";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path;
  }

  // The broker names in key order.
  std::vector<std::string> BrokerNames() {
    std::vector<std::string> names;
    const qmconvert::DBSchemaDef& schema = *Brokers().GetSchema();
    qmconvert::DBCursor cursor = Brokers().First();
    while (!(cursor == Brokers().End())) {
      const std::uint8_t* record = Brokers().GetRecord(cursor);
      if (record == nullptr) break;
      names.push_back(schema.GetValueText(record, *schema.GetColumn("brok_name")));
      if (!Brokers().Next(cursor)) break;
    }
    return names;
  }

  std::string m_folder;
  std::unique_ptr<Database> m_db;
};

}  // namespace

TEST_F(BrokerFile, ClearRulesOfTheBrokerTables) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<ListTable> tables;
    Names expected;
  };
  // In the first case the first table clears 90 and 91 and adds A and B; the second says "no", so
  // C joins them. A table under another name neither clears nor adds, even with "yes".
  const std::vector<Case> cases = {
      {"second table keeps the first's rows",
       {{"broker_table", "yes", {{1, "A"}, {2, "B"}}}, {"broker_table", "no", {{3, "C"}}}},
       {"A", "B", "C"}},
      {"clear yes", {{"broker_table", "yes", {{5, "E"}}}}, {"E"}},
      {"only the exact no keeps", {{"broker_table", "No", {{5, "E"}}}}, {"E"}},
      {"no clear attribute clears", {{"broker_table", nullptr, {{5, "E"}}}}, {"E"}},
      {"no keeps the old rows", {{"broker_table", "no", {{5, "E"}}}}, {"E", "Old 90", "Old 91"}},
      {"other tables are ignored", {{"accts_table", "yes", {{5, "E"}}}, {"brokers", "yes", {}}}, {"Old 90", "Old 91"}},
      {"no tables at all", {}, {"Old 90", "Old 91"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    EXPECT_TRUE(m_db->ImportBrokerFile(WriteList(ListText(c.tables))));
    std::vector<std::string> names = BrokerNames();
    // Sorted, so that the comparison rests on which rows are there and not on the order of the
    // walk.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.expected);
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
  }
}

TEST_F(BrokerFile, AMissingOrUnreadableFileSaysSoAndChangesNothing) {
  struct Case {
    const char* what;
    bool write;
    std::string text;
    const char* message;
  };
  // Forty characters end well before the root element is closed, so the cut text is not
  // well-formed. Its table says "yes" to clearing, yet the old rows must survive.
  const std::vector<Case> cases = {
      {"missing", false, "", "Error Importing! brk.xml not found"},
      {"cut short", true, ListText({{"broker_table", "yes", {{1, "A"}}}}).substr(0, 40),
       "There was an error importing brk.xml file"},
      {"empty", true, "", "There was an error importing brk.xml file"},
      {"no markup", true, "brokers: A, B", "There was an error importing brk.xml file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // The missing file has a name of its own, which WriteList never creates; the expected message
    // still says brk.xml, so its wording does not follow the path.
    const std::string path = c.write ? WriteList(c.text) : m_folder + "/no-such-brk.xml";
    EXPECT_FALSE(m_db->ImportBrokerFile(path));
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text, c.message);
    EXPECT_EQ(BrokerNames(), (std::vector<std::string>{"Old 90", "Old 91"}));
  }
}

TEST_F(BrokerFile, ALongListCrossesManyReadBlocks) {
  ListTable table{"broker_table", "yes", {}};
  for (int i = 1; i <= 300; ++i) table.brokers.emplace_back(i, "Broker " + std::to_string(i));
  const std::string text = ListText({table});
  ASSERT_GT(text.size(), 20000u);
  ASSERT_TRUE(m_db->ImportBrokerFile(WriteList(text)));
  const std::vector<std::string> names = BrokerNames();
  ASSERT_EQ(names.size(), 300u);
  // The walk goes by the number of the id: sorted as text, "Broker 99" would come last instead of
  // "Broker 300".
  EXPECT_EQ(names.front(), "Broker 1");
  EXPECT_EQ(names.back(), "Broker 300");
}
