#pragma once
// The database the event dialogs' tests share: an ordinary account 1 "Main"
// and a mark-to-market account 2 "Marked" of the default client, stocks XYZ,
// ABC and OLDCO, a call on XYZ that expired on 06/20/2009, the clock pinned
// to 06/15/2010 and the time zone to UTC. Trades are written through the
// store before the engine starts (Start), which groups them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/TextConv.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "platform/TimeZone.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace eventdialogtest {

using qmtest::Exec;
using qmtest::ScalarOf;

class EventDialogTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    platform::SetStandardBiasOverride(0);
    qmtest::Messages().Clear();
    m_clock = std::make_unique<qmtest::PinnedClock>(2010, 6, 15, 12, 0, 0);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main", 1010));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Marked", 1010));
    ASSERT_TRUE(Exec("update accts_table set acct_mtom = 1 where acct_id = 2"));
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size) values "
        "('XYZ', 'XYZ', 0, NULL, NULL, NULL), ('ABC', 'ABC', 0, NULL, NULL, NULL), "
        "('OLDCO', 'OLDCO', 0, NULL, NULL, NULL), "
        "('XYZC', 'XYZC', 1, 'XYZ', '2009-06-20 12:00:00', 100000000)"));
  }

  void TearDown() override {
    for (const std::string& name : m_triggers) Exec("drop trigger if exists " + name);
    m_triggers.clear();
    qmtest::ScreenEngineTest::TearDown();
    m_clock.reset();
    platform::ClearStandardBiasOverride();
    qmtest::Messages().Clear();
  }

  void Start() { ASSERT_TRUE(StartEngine()); }

  // A trade written through the store ("YYYY-MM-DD HH:MM:SS"); its id.
  static std::string Trade(const std::string& symbol, int action, double qty, double price, const std::string& when,
                           int account = 1) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, account);
    return qmtest::StoreTrade(rec);
  }

  // Follows a change made behind the dialogs (a trade stored by a test).
  static void Changed(const std::string& symbol) { NotifyStoredChange({symbol}); }

  static std::string Count(const std::string& tableAndWhere) {
    return ScalarOf("select count(*) from " + tableAndWhere);
  }

  // The pairs of the current grouping whose closing trade has the id.
  static const HTaxGroupPair* PairClosedBy(const std::string& closeId) {
    HGroupManager* manager = GetGroupManager();
    if (!manager || !manager->GetGroups()) return nullptr;
    for (const auto& entry : *manager->GetGroups())
      if (entry.second && entry.second->m_Close && entry.second->m_Close->m_Id == closeId) return entry.second;
    return nullptr;
  }

  // A trigger that refuses every change of the kind on the table.
  void Refuse(const std::string& name, const std::string& when, const std::string& table) {
    m_triggers.push_back(name);
    ASSERT_TRUE(Exec("create trigger " + name + " " + when + " on " + table +
                     " for each row begin signal sqlstate '45000' set message_text = 'refused by test'; end"));
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }

  std::unique_ptr<qmtest::PinnedClock> m_clock;
  std::vector<std::string> m_triggers;
};

}  // namespace eventdialogtest
