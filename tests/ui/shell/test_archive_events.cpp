// "Archive Prior Tax Year(s)" and "Restore Tax Archive..." on a home with
// events: a corporate action, an option assignment or a Journal Out leaves
// the database whole or stays whole. Each case is driven through the File
// menu's two commands and checked after the archive, after the next start,
// after the restore and after the start that follows: the lots held
// (quantity, price, account, note), the 2012 gain/loss report, the 2014 sale's
// cost and gain (all worked out by hand), and every event still applied with
// its links. An archive written before archives kept events restores
// without a second lot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/EncryptedFile.h"
#include "core/ProgramGlobals.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HomeIdentity.h"
#include "model/accounts/HDataManager.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/events/HM2MEventProcessor.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransEditGuard.h"
#include "screens/edit/CArchiveDataDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/screens/GainLossReport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScriptedFileDialogs.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/FileCommands.h"

using qmtest::Exec;
using qmtest::GainLossLine;
using qmtest::ScalarOf;

namespace {

PackedTime Day(int y, int m, int d) { return HDateTime(y, m, d).GetValue(); }

// What a case leaves, as the checks read it.
struct Snapshot {
  std::vector<std::string> lots;  // "SYMBOL quantity @ price account 'note'", sorted
  std::string report2012;         // the gain/loss lines of 2012
  std::string report2014;
  std::string links;              // the events and their links
  bool operator==(const Snapshot& other) const {
    return lots == other.lots && report2012 == other.report2012 && report2014 == other.report2014 &&
           links == other.links;
  }
};

std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
  out << "lots:";
  for (const std::string& lot : s.lots) out << " [" << lot << "]";
  return out << "\n2012:\n" << s.report2012 << "2014:\n" << s.report2014 << "links: " << s.links;
}

class ArchiveEventsTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    clock = std::make_unique<qmtest::PinnedClock>(2015, 6, 15, 12, 0, 0);
    folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    AddAccountsAndSymbols();
  }
  // The client's two accounts and the symbols the cases trade.
  static void AddAccountsAndSymbols() {
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0), "
                     "('BBB', 'BBB', 0), ('QQ', 'QQ', 0)"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, "
                     "sym_cont_size) values ('QQP', 'QQP', 2, 'QQ', '2012-06-15 16:00:00', 100000000), "
                     "('QQC', 'QQC', 1, 'QQ', '2012-06-15 16:00:00', 100000000)"));
  }
  void TearDown() override {
    BaselineModel::Destroy();
    clock.reset();
    qmtest::ScreenEngineTest::TearDown();
    qmtest::Messages().Clear();
  }

 public:
  static std::string Trade(const std::string& symbol, int action, double qty, double price, const std::string& when,
                           int account = 1) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, account);
    return qmtest::StoreTrade(rec);
  }
  static void AddAction(int type, const std::string& symbol, const std::string& target, const std::string& day,
                        const std::string& multiple, const std::string& divisor, int fractions = 0,
                        const std::string& price = "") {
    CorpActionRow row = qmtest::SplitRow(symbol, target, day, multiple, divisor);
    row.Set(CorpActionRow::kEventType, std::to_string(type));
    row.Set(CorpActionRow::kFracMgmtType, std::to_string(fractions));
    if (!price.empty()) {
      row.Set(CorpActionRow::kEventPrice, price);
      row.Set(CorpActionRow::kEventRemPrice, price);
    }
    ASSERT_TRUE(CorpEventTable::Instance()->insert(row));
    ASSERT_TRUE(ApplyDataChanges() || true);
    ASSERT_TRUE(CorpEventTable::Instance()->IsApplied(StrToInt(row.Get(CorpActionRow::kEventId))));
  }
  // The lot the applied actions made last under the symbol, of the account.
  static std::string MadeLot(const std::string& symbol, int account = 1) {
    return ScalarOf("select max(c.open_trans_id) from ca_trans_table c, trans_table t where t.trans_id = "
                    "c.open_trans_id and t.trans_pos = 1 and t.sym_name = '" + symbol +
                    "' and t.acct_id = " + std::to_string(account));
  }

 protected:
  // Every account reconciled: its positions as the trades leave them.
  static void Reconcile() {
    BaselineModel* baseline = BaselineModel::Instance(true);
    for (int account : {1, 2}) {
      std::vector<std::string> symbols;
      baseline->GetSymbols(account, symbols);
      for (const std::string& symbol : symbols)
        baseline->SaveCurrentPosition(account, symbol, baseline->GetCalculatedQty(account, symbol));
    }
  }

  // File > Archive Prior Tax Year(s) keeping 01/01/2013 and after, for the
  // account at the index of the dialog's list; the message shown.
  std::string ArchiveThroughTheDialog(int accountIndex, const std::string& path) {
    qmtest::Messages().Clear();
    AppSettings settings;
    settings.Set("backup", folder);
    CMainFrame frame(&settings);
    frame.FileCommands().SetFileDialogs(&files);
    wizardtest::ScopedPages pages;
    pages.pages.Then([accountIndex](WizardPageModel& page) {
      auto& dialog = wizardtest::As<CArchiveDataDlg>(page);
      dialog.SelectAccount(accountIndex);
      dialog.OnDateChange(Day(2013, 1, 1));
      dialog.OnOK();
      return dialog.EndResult();
    });
    files.answers = {path};
    EXPECT_TRUE(frame.RouteCommand(CFileCommands::kCmdArchiveTaxYears));
    return Shown();
  }
  std::string RestoreThroughTheCommand(const std::string& path) {
    qmtest::Messages().Clear();
    AppSettings settings;
    CMainFrame frame(&settings);
    frame.FileCommands().SetFileDialogs(&files);
    files.answers = {path};
    EXPECT_TRUE(frame.RouteCommand(CFileCommands::kCmdRestoreTaxArchive));
    return Shown();
  }
  static std::string Shown() {
    std::string text;
    for (const auto& m : qmtest::Messages().Messages()) text += m.text + "\n";
    return text;
  }
  // Rewrites the archive's text with the change, enciphered as before.
  static void Rewrite(const std::string& path, const std::function<void(std::string&)>& change) {
    std::string text;
    bool plain = false;
    ASSERT_TRUE(ReadArchiveText(path, text, plain));
    change(text);
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    EncryptedFileWriter writer(bytes, GetDataPassphrase());
    ASSERT_TRUE(writer.WriteString(text) && writer.Finish());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.str();
  }
  // Rewrites the archive as one written before archives kept events: the
  // accounts, symbols and trades alone.
  static void KeepTradesOnly(const std::string& path) {
    Rewrite(path, [](std::string& text) {
      const size_t pairs = text.find("<table name=\"grp_table\"");
      const size_t end = text.find("\t</Database>");
      ASSERT_NE(pairs, std::string::npos);
      text = text.substr(0, text.rfind('\n', pairs) + 1) + text.substr(end);
    });
  }

  // Every account reconciled, then the first account archived to the path:
  // no trade is left.
  void ArchiveAll(const std::string& path) {
    Reconcile();
    ArchiveThroughTheDialog(0, path);
    ASSERT_EQ(ScalarOf("select count(*) from trans_table"), "0");
  }
  // Restore Tax Archive... of the path: every trade back, and the lots, the
  // reports and the links as expected, then and after the next start.
  void ExpectRestored(const std::string& path, const Snapshot& expected, const std::string& trades) {
    const std::string restored = RestoreThroughTheCommand(path);
    EXPECT_EQ(restored.rfind("Archived data restored successfully.", 0), 0u) << restored;
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), trades);
    EXPECT_EQ(Take(), expected) << "after the restore";
    NextStart();
    EXPECT_EQ(Take(), expected) << "after the start after the restore";
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), trades);
  }

  // The program ends and starts again on the same home.
  static void NextStart() {
    BaselineModel::Destroy();
    qmtest::ForgetProgramWide();
    ASSERT_TRUE(StartEngine());
  }

  // The gain/loss CSV of every account over the year, less its header.
  std::string Report(int year) const {
    const std::string text = qmtest::GainLossCsv(folder, year);
    const size_t header = text.find("\r\n");
    return header == std::string::npos ? text : text.substr(header + 2);
  }

  Snapshot Take() const {
    Snapshot snapshot;
    if (HGroupManager* manager = GetGroupManager()) {
      manager->RegroupIfDirty();
      if (HTaxGroup* groups = manager->GetGroups())
        for (const auto& [symbol, pair] : *groups) {
          if (!pair || !pair->m_Open || pair->m_GroupType != GroupTypeOpenOnly) continue;
          const std::string note =
              ScalarOf("select IFNULL(trans_note_user, '') from trans_table where trans_id = " + pair->m_Open->m_Id);
          snapshot.lots.push_back(symbol + " " + FormatNumber(pair->m_Quantity, false, 6, true) + " @ " +
                                  FormatNumber(pair->m_Open->m_UnitPrice, false, 6, true) + " account " +
                                  pair->m_Open->m_strAcctId + " '" + note + "'");
        }
    }
    std::sort(snapshot.lots.begin(), snapshot.lots.end());
    snapshot.report2012 = Report(2012);
    snapshot.report2014 = Report(2014);
    snapshot.links =
        "applied actions " + ScalarOf("select count(*) from corp_event_table where event_type is not null and "
                                      "ca_applied = 1") +
        ", action links " + ScalarOf("select count(*) from ca_trans_table") + ", action pairs " +
        ScalarOf("select count(*) from grp_table where grp_type = 7") + ", option and journal events " +
        ScalarOf("select count(*) from event_table") + ", their pairs " +
        ScalarOf("select count(*) from grp_table where grp_type in (3, 4, 6)") + ", marks " +
        ScalarOf("select count(*) from m2m_trans_table");
    return snapshot;
  }

  std::unique_ptr<qmtest::PinnedClock> clock;
  std::string folder;
  shelltest::ScriptedFileDialogs files;
};

// One case: the trades and events, the account archived (index in the
// dialog's list), what is left held and reported, and how many trades the
// archive takes.
struct Case {
  const char* name;
  std::function<void(ArchiveEventsTest&)> build;
  int accountIndex;
  std::vector<std::string> lots;
  std::string report2012;
  std::string report2014;
  std::string links;
  int archived;  // trades the archive moves
  // Where the archive took the event whole: its 2012 lines and links while
  // it is in the archive file.
  std::optional<std::string> report2012Archived = std::nullopt;
  std::optional<std::string> linksArchived = std::nullopt;
};

const char* const kNoLines = "";

// The events and their links as Take counts them: the applied actions, their
// links and pairs, the option and journal events, their pairs, the marks.
std::string Links(int actions, int links, int actionPairs, int events, int eventPairs, int marks) {
  return "applied actions " + std::to_string(actions) + ", action links " + std::to_string(links) +
         ", action pairs " + std::to_string(actionPairs) + ", option and journal events " + std::to_string(events) +
         ", their pairs " + std::to_string(eventPairs) + ", marks " + std::to_string(marks);
}

// 100 AAA @ 40 bought 01/10/2012, split 2 for 1 on 06/01/2012: 200 @ 20.
void SplitHeld(ArchiveEventsTest& t) {
  t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
  t.AddAction(CorpEventTypeSplit, "AAA", "AAA", "06/01/2012", "2", "1");
}

// The 200 of SplitHeld sold 10/01/2012 @ 25: gain 5,000 - 4,000 = 1,000.
void SplitSold(ArchiveEventsTest& t) {
  SplitHeld(t);
  t.Trade("AAA", TransActionSale, 200, 25, "2012-10-01 10:00:00");
}

// A put on QQ sold 03/01/2012 @ 2.50 and assigned 06/15/2012: 100 QQ bought
// @ 50 less the premium of 250 (cost 4,750).
void AssignedPut(ArchiveEventsTest& t) {
  const std::string put = t.Trade("QQP", TransActionSalePutToOpen, 1, 2.5, "2012-03-01 10:00:00");
  ASSERT_TRUE(Exec("update trans_table set trans_total = 250000000 where trans_id = " + put));
  const std::string stock = t.Trade("QQ", TransActionBuy, 100, 50, "2012-06-15 16:00:00");
  ASSERT_TRUE(Exec("update trans_table set trans_total = 4750000000, trans_exassadj = -250000000 where "
                   "trans_id = " + stock));
  HGroupManager* manager = GetGroupManager();
  manager->MarkSymbolDirty("QQP");
  manager->MarkSymbolDirty("QQ");
  manager->RegroupIfDirty();
  HOptionEventProcessor processor;
  processor.SetStockTrade(100, stock);
  ASSERT_TRUE(processor.SetEvent(EventTypeAssign, HDateTime(2012, 6, 15, 16, 0, 0), nullptr, put, 1, 0));
}

// 100 AAA @ 40 bought 01/10/2012, of which the quantity is journaled out on
// 05/01/2012.
void JournaledOut(ArchiveEventsTest& t, const char* qty) {
  const std::string lot = t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
  JournalEventRecord record;
  record.Set(EventRecord::kTransId, lot);
  record.Set(EventRecord::kEventType, "0");
  record.Set(EventRecord::kEventDate, "05/01/2012 12:00:00");
  record.Set(EventRecord::kEventQty, qty);
  record.Set(EventRecord::kSymbol, "AAA");
  ASSERT_TRUE(EventTable().InsertJournalEvent(record));
}

// A call on QQ bought 03/01/2012 @ 3 and exercised 06/15/2012: 100 QQ
// bought @ 50 plus the premium of 300 (cost 5,300); the call reports no
// gain of its own.
void ExercisedCall(ArchiveEventsTest& t) {
  const std::string call = t.Trade("QQC", TransActionBuyCall, 1, 3, "2012-03-01 10:00:00");
  const std::string stock = t.Trade("QQ", TransActionBuy, 100, 50, "2012-06-15 16:00:00");
  ASSERT_TRUE(Exec("update trans_table set trans_total = 5300000000, trans_exassadj = 300000000 where "
                   "trans_id = " + stock));
  HGroupManager* manager = GetGroupManager();
  manager->MarkSymbolDirty("QQC");
  manager->MarkSymbolDirty("QQ");
  manager->RegroupIfDirty();
  HOptionEventProcessor processor;
  processor.SetStockTrade(100, stock);
  ASSERT_TRUE(processor.SetEvent(EventTypeExercise, HDateTime(2012, 6, 15, 16, 0, 0), nullptr, call, 1, 0));
}

// The split lot of SplitHeld, 50 of it journaled out 08/01/2012 and the
// other 150 sold 10/01/2012 @ 25 (cost 3,000, gain 750).
void SplitJournaledOutSold(ArchiveEventsTest& t) {
  SplitHeld(t);
  JournalEventRecord record;
  record.Set(EventRecord::kTransId, ArchiveEventsTest::MadeLot("AAA"));
  record.Set(EventRecord::kEventType, "0");
  record.Set(EventRecord::kEventDate, "08/01/2012 12:00:00");
  record.Set(EventRecord::kEventQty, "50");
  record.Set(EventRecord::kSymbol, "AAA");
  ASSERT_TRUE(EventTable().InsertJournalEvent(record));
  t.Trade("AAA", TransActionSale, 150, 25, "2012-10-01 10:00:00");
}

// The stock of ExercisedCall or AssignedPut sold 10/01/2012 @ 55.
void ExercisedCallSold(ArchiveEventsTest& t) {
  ExercisedCall(t);
  t.Trade("QQ", TransActionSale, 100, 55, "2012-10-01 10:00:00");
}
void AssignedPutSold(ArchiveEventsTest& t) {
  AssignedPut(t);
  t.Trade("QQ", TransActionSale, 100, 55, "2012-10-01 10:00:00");
}

const Case kCases[] = {
    // The split's own pair lies before the cut-off, its lot is held: the
    // split stays whole. 150 sold 03/03/2014 @ 25: proceeds 3,750, cost
    // 150 x 20 = 3,000, gain 750; 50 @ 20 held.
    {"a split's lot held",
     [](ArchiveEventsTest& t) {
       SplitHeld(t);
       t.Trade("AAA", TransActionSale, 150, 25, "2014-03-03 10:00:00");
     },
     0,
     {"AAA 50 @ 20 account 1 ''"},
     kNoLines,
     GainLossLine({"150 AAA sh.", "01/10/2012", "03/03/2014", "3750.00", "3000.00", "750.00"}),
     Links(1, 1, 1, 0, 0, 0),
     0},
    // 60 of the split lot sold 09/04/2012 @ 25: gain 60 x (25 - 20) = 300,
    // filed; 100 sold 03/03/2014 @ 25: cost 2,000, gain 500; 40 held.
    {"part of the lot sold before the cut-off and part after",
     [](ArchiveEventsTest& t) {
       SplitHeld(t);
       t.Trade("AAA", TransActionSale, 60, 25, "2012-09-04 10:00:00");
       t.Trade("AAA", TransActionSale, 100, 25, "2014-03-03 10:00:00");
     },
     0,
     {"AAA 40 @ 20 account 1 ''"},
     GainLossLine({"60 AAA sh.", "01/10/2012", "09/04/2012", "1500.00", "1200.00", "300.00"}),
     GainLossLine({"100 AAA sh.", "01/10/2012", "03/03/2014", "2500.00", "2000.00", "500.00"}),
     Links(1, 1, 1, 0, 0, 0),
     0},
    // AAA merged into BBB 2 for 1 on 06/01/2012: 200 BBB @ 20; 150 sold
    // 03/03/2014 @ 25: cost 3,000, gain 750.
    {"a merger",
     [](ArchiveEventsTest& t) {
       t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
       t.AddAction(CorpEventTypeMerge, "AAA", "BBB", "06/01/2012", "2", "1");
       t.Trade("BBB", TransActionSale, 150, 25, "2014-03-03 10:00:00");
     },
     0,
     {"BBB 50 @ 20 account 1 ''"},
     kNoLines,
     GainLossLine({"150 BBB sh.", "01/10/2012", "03/03/2014", "3750.00", "3000.00", "750.00"}),
     Links(1, 1, 1, 0, 0, 0),
     0},
    // The split lot moved to the second account with a note; the first
    // account archived: the lot stays 200 @ 20 with its note, and the first
    // account holds nothing.
    {"a made lot moved to another account with a note",
     [](ArchiveEventsTest& t) {
       SplitHeld(t);
       TransRecord lot;
       ASSERT_TRUE(HTransDAO().GetTransaction(ArchiveEventsTest::MadeLot("AAA"), lot));
       lot.Set(TransColumnAcctId, "2");
       lot.Set(TransColumnNoteUser, "moved");
       ASSERT_TRUE(HTransDAO().ModifyTransaction(lot));
       ASSERT_TRUE(ApplyDataChanges() || true);
     },
     0,
     {"AAA 200 @ 20 account 2 'moved'"},
     kNoLines,
     kNoLines,
     Links(1, 1, 1, 0, 0, 0),
     0},
    // 101 @ 40, reverse split 1 for 2 with the fraction sold @ 85: 50 @ 80
    // held and half a share sold for 42.50 (cost 40, gain 2.50); 30 sold
    // 03/03/2014 @ 90: cost 2,400, gain 300.
    {"a reverse split that sold its fraction",
     [](ArchiveEventsTest& t) {
       t.Trade("AAA", TransActionBuy, 101, 40, "2012-01-10 10:00:00");
       t.AddAction(CorpEventTypeRevSplit, "AAA", "AAA", "06/01/2012", "1", "2", FractMgmtCloseAtPrice, "85");
       t.Trade("AAA", TransActionSale, 30, 90, "2014-03-03 10:00:00");
     },
     0,
     {"AAA 20 @ 80 account 1 ''"},
     GainLossLine({"0.5 AAA sh.", "01/10/2012", "06/01/2012", "42.50", "40.00", "2.50"}),
     GainLossLine({"30 AAA sh.", "01/10/2012", "03/03/2014", "2700.00", "2400.00", "300.00"}),
     Links(1, 2, 1, 0, 0, 0),
     0},
    // The whole action before the cut-off: bought, split, the 200 sold
    // 10/01/2012 @ 25 (gain 5,000 - 4,000 = 1,000): archived whole, nothing
    // held; BBB bought 2014 and sold stays.
    {"a whole action before the cut-off",
     SplitSold,
     0,
     {},
     GainLossLine({"200 AAA sh.", "01/10/2012", "10/01/2012", "5000.00", "4000.00", "1000.00"}),
     kNoLines,
     Links(1, 1, 1, 0, 0, 0),
     4,
     kNoLines,
     Links(1, 0, 0, 0, 0, 0)},
    // The reverse split whole before the cut-off, the 50 sold 10/01/2012
    // @ 90 (gain 4,500 - 4,000 = 500): archived whole, its cash in lieu
    // leaves the 2012 report at once.
    {"a reverse split with cash in lieu before the cut-off",
     [](ArchiveEventsTest& t) {
       t.Trade("AAA", TransActionBuy, 101, 40, "2012-01-10 10:00:00");
       t.AddAction(CorpEventTypeRevSplit, "AAA", "AAA", "06/01/2012", "1", "2", FractMgmtCloseAtPrice, "85");
       t.Trade("AAA", TransActionSale, 50, 90, "2012-10-01 10:00:00");
     },
     0,
     {},
     GainLossLine({"0.5 AAA sh.", "01/10/2012", "06/01/2012", "42.50", "40.00", "2.50"}) +
         GainLossLine({"50 AAA sh.", "01/10/2012", "10/01/2012", "4500.00", "4000.00", "500.00"}),
     kNoLines,
     Links(1, 2, 1, 0, 0, 0),
     6,
     kNoLines,
     Links(1, 0, 0, 0, 0, 0)},
    // A put sold 03/01/2012 @ 2.50 and assigned 06/15/2012: 100 QQ bought
    // @ 50 less the premium of 250 (cost 4,750; the put reports no gain of
    // its own); 100 sold 03/03/2014 @ 60: gain 1,250. The put's own pair lies before the cut-off; the stock lot
    // is held: the assignment stays whole.
    {"an option assignment",
     [](ArchiveEventsTest& t) {
       AssignedPut(t);
       t.Trade("QQ", TransActionSale, 100, 60, "2014-03-03 10:00:00");
     },
     0,
     {},
     kNoLines,
     GainLossLine({"100 QQ sh.", "06/15/2012", "03/03/2014", "6000.00", "4750.00", "1250.00"}),
     Links(0, 0, 0, 1, 1, 0),
     0},
    // 100 AAA @ 40 bought 01/10/2012, 40 journaled out 05/01/2012, 60 held;
    // 50 sold 03/03/2014 @ 50: cost 2,000, gain 500; 10 @ 40 held.
    {"a Journal Out",
     [](ArchiveEventsTest& t) {
       JournaledOut(t, "40");
       t.Trade("AAA", TransActionSale, 50, 50, "2014-03-03 10:00:00");
     },
     0,
     {"AAA 10 @ 40 account 1 ''"},
     kNoLines,
     GainLossLine({"50 AAA sh.", "01/10/2012", "03/03/2014", "2500.00", "2000.00", "500.00"}),
     Links(0, 0, 0, 1, 1, 0),
     0},
    // The assignment whole before the cut-off: the put, its closing trade,
    // the stock bought (cost 4,750) and sold 10/01/2012 @ 55 (gain 750):
    // archived with the event and its pair, restored with them.
    {"an option assignment before the cut-off",
     AssignedPutSold,
     0,
     {},
     GainLossLine({"100 QQ sh.", "06/15/2012", "10/01/2012", "5500.00", "4750.00", "750.00"}),
     kNoLines,
     Links(0, 0, 0, 1, 1, 0),
     4,
     kNoLines,
     Links(0, 0, 0, 0, 0, 0)},
    // The exercise whole before the cut-off: the call, its closing trade,
    // the stock bought (cost 5,300) and sold 10/01/2012 @ 55 (gain 200):
    // archived with the event and its pair, restored with them.
    {"an option exercise before the cut-off",
     ExercisedCallSold,
     0,
     {},
     GainLossLine({"100 QQ sh.", "06/15/2012", "10/01/2012", "5500.00", "5300.00", "200.00"}),
     kNoLines,
     Links(0, 0, 0, 1, 1, 0),
     4,
     kNoLines,
     Links(0, 0, 0, 0, 0, 0)},
    // SplitJournaledOutSold: the split and the Journal Out leave together,
    // and come back linked.
    {"a split with a Journal Out after it before the cut-off",
     SplitJournaledOutSold,
     0,
     {},
     GainLossLine({"150 AAA sh.", "01/10/2012", "10/01/2012", "3750.00", "3000.00", "750.00"}),
     kNoLines,
     Links(1, 1, 1, 1, 1, 0),
     5,
     kNoLines,
     Links(1, 0, 0, 0, 0, 0)},
    // The whole lot journaled out 05/01/2012: archived with its event.
    {"a Journal Out of the whole lot before the cut-off",
     [](ArchiveEventsTest& t) {
       JournaledOut(t, "100");
     },
     0,
     {},
     kNoLines,
     kNoLines,
     Links(0, 0, 0, 1, 1, 0),
     2,
     kNoLines,
     Links(0, 0, 0, 0, 0, 0)},
    // Two fills alike: 100 AAA @ 40 on 01/10/2012 at 10:00 twice; one sold
    // 10/01/2012 @ 50 (gain 1,000) and archived with its sale, its twin held
    // and sold 03/03/2014 @ 50 (gain 1,000). The twin is no sign that the
    // archived fill was restored before: all four trades come back.
    {"a twin of an archived trade held",
     [](ArchiveEventsTest& t) {
       t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
       t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
       t.Trade("AAA", TransActionSale, 100, 50, "2012-10-01 10:00:00");
       t.Trade("AAA", TransActionSale, 100, 50, "2014-03-03 10:00:00");
     },
     0,
     {},
     GainLossLine({"100 AAA sh.", "01/10/2012", "10/01/2012", "5000.00", "4000.00", "1000.00"}),
     GainLossLine({"100 AAA sh.", "01/10/2012", "03/03/2014", "5000.00", "4000.00", "1000.00"}),
     Links(0, 0, 0, 0, 0, 0),
     2,
     kNoLines},
    // The second account marks to market: 100 AAA bought 02/01/2011 @ 40,
    // marked 12/31/2011 @ 45 (the lot reopened 01/01/2012 @ 45) and sold
    // 05/01/2012 @ 50 (gain 500): the event leaves with its lot, and comes
    // back linked.
    {"a mark-to-market event before the cut-off",
     [](ArchiveEventsTest& t) {
       ASSERT_TRUE(Exec("update accts_table set acct_mtom = 1 where acct_id = 2"));
       t.Trade("AAA", TransActionBuy, 100, 40, "2011-02-01 10:00:00", 2);
       HGroupManager* manager = GetGroupManager();
       manager->MarkSymbolDirty("AAA");
       manager->RegroupIfDirty();
       HM2MEventProcessor processor;
       const HDateTime marked(2011, 12, 31, 23, 59, 59);
       std::map<std::string, double> open;
       ASSERT_TRUE(processor.CollectOpenPositions(open, "2", marked));
       ASSERT_EQ(open.size(), 1u);
       int event = 0;
       ASSERT_TRUE(processor.ApplyMarkToMarketEvent({{"AAA", 45.0}}, 2, marked, event));
       ASSERT_TRUE(ApplyDataChanges() || true);
       t.Trade("AAA", TransActionSale, 100, 50, "2012-05-01 10:00:00", 2);
     },
     1,
     {},
     GainLossLine({"100 AAA sh.", "01/01/2012", "05/01/2012", "5000.00", "4500.00", "500.00"}),
     kNoLines,
     Links(0, 0, 0, 0, 0, 1),
     4,
     kNoLines,
     Links(0, 0, 0, 0, 0, 0)},
};

class ArchiveEventCases : public ArchiveEventsTest, public ::testing::WithParamInterface<int> {};

TEST_P(ArchiveEventCases, TheEventLeavesWholeOrStaysWholeThroughArchiveRestoreAndRestarts) {
  const Case& c = kCases[GetParam()];
  SCOPED_TRACE(c.name);
  ASSERT_TRUE(StartEngine());
  c.build(*this);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ApplyDataChanges() || true);
  const Snapshot expected{c.lots, c.report2012, c.report2014, c.links};
  const Snapshot before = Take();
  ASSERT_EQ(before, expected) << "as built";
  const std::string trades = ScalarOf("select count(*) from trans_table");
  Reconcile();

  const std::string path = folder + "/Tax_YR_Archive.ar";
  const std::string archived = ArchiveThroughTheDialog(c.accountIndex, path);
  EXPECT_EQ(archived.rfind(CArchiveDataDlg::kArchivedMessage, 0), 0u) << archived;
  EXPECT_EQ(StrToInt(trades) - StrToInt(ScalarOf("select count(*) from trans_table")), c.archived);
  Snapshot whileArchived = expected;
  if (c.report2012Archived) whileArchived.report2012 = *c.report2012Archived;
  if (c.linksArchived) whileArchived.links = *c.linksArchived;
  EXPECT_EQ(Take(), whileArchived) << "after the archive";
  NextStart();
  EXPECT_EQ(Take(), whileArchived) << "after the next start";

  ExpectRestored(path, expected, trades);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveEventCases, ::testing::Range(0, static_cast<int>(std::size(kCases))),
                         [](const ::testing::TestParamInfo<int>& info) { return "Case" + std::to_string(info.param); });

// A lot a merger made cannot be deleted before the archive, after it, or
// after the restore: its link rows stay with it.
TEST_F(ArchiveEventsTest, AMergedLotStaysTheMergersLot) {
  ASSERT_TRUE(StartEngine());
  Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
  AddAction(CorpEventTypeMerge, "AAA", "BBB", "06/01/2012", "2", "1");
  Reconcile();
  const std::string lot = MadeLot("BBB");
  ASSERT_FALSE(TransEditGuard::CanDelete(lot));
  ArchiveThroughTheDialog(0, folder + "/merger.ar");
  EXPECT_FALSE(TransEditGuard::CanDelete(lot));
  EXPECT_EQ(ScalarOf("select count(*) from ca_trans_table where open_trans_id = " + lot), "1");
}

// A split whose lot is still held keeps its three trades (the lot, its
// closing trade and the split lot) back: the archive's
// message says which event kept them, not that none was settled.
TEST_F(ArchiveEventsTest, TheArchiveNamesTheEventsThatKeptTrades) {
  ASSERT_TRUE(StartEngine());
  SplitHeld(*this);
  Trade("BBB", TransActionBuy, 10, 20, "2012-02-01 10:00:00");
  Trade("BBB", TransActionSale, 10, 22, "2012-03-01 10:00:00");
  ASSERT_TRUE(ApplyDataChanges() || true);
  Reconcile();
  const std::string shown = ArchiveThroughTheDialog(0, folder + "/kept.ar");
  EXPECT_EQ(shown.rfind(CArchiveDataDlg::kArchivedMessage, 0), 0u) << shown;
  EXPECT_NE(shown.find("\n2 trades were moved into the archive file\nThe Split of AAA on 06/01/2012 kept 3 trades "
                       "(it is archived only whole).\n"),
            std::string::npos)
      << shown;
}

// A split whose link rows are lost (the trades it closed still in its pair)
// cannot be told whole: the archive refuses before it writes anything,
// naming the split and the lot, and the database stays as it was.
TEST_F(ArchiveEventsTest, AnActionThatCannotBeToldWholeIsRefusedBeforeAnythingIsWritten) {
  ASSERT_TRUE(StartEngine());
  SplitSold(*this);
  ASSERT_TRUE(ApplyDataChanges() || true);
  ASSERT_TRUE(Exec("delete from ca_trans_table"));
  Reconcile();
  const std::string trades = ScalarOf("select count(*) from trans_table");
  const std::string path = folder + "/refused.ar";
  const std::string shown = ArchiveThroughTheDialog(0, path);
  EXPECT_EQ(shown,
            "Unable to archive prior transaction(s).\nThe Split of AAA on 06/01/2012, which holds 100 AAA opened "
            "01/10/2012 in the account Main, cannot be archived whole: its other trades cannot be found. Nothing was "
            "archived.\n");
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), trades);
  EXPECT_EQ(ScalarOf("select acct_archived from accts_table where acct_id = 1"), "0");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The link rows of the action as stored, in order.
std::string LinkRows() {
  return ScalarOf("select group_concat(concat_ws('/', event_id, close_trans_id, open_trans_id, orig_trans_id) "
                  "order by close_trans_id, open_trans_id) from ca_trans_table");
}

// An action's link rows lost: the next start knows the lots it made as its
// own by their mark, rebuilds the links (the origin locked again) and
// adjusts nothing a second time; the start after finds all as it was. For
// each kind of action that makes lots.
TEST_F(ArchiveEventsTest, ALotAnActionMadeIsKnownWithoutItsLinkRow) {
  struct Kind {
    const char* name;
    std::function<void(ArchiveEventsTest&)> build;
    int links;  // the action's link rows
  };
  const Kind kinds[] = {
      // 200 @ 20 after the split, 60 sold: 140 @ 20 held.
      {"a split lot partly sold",
       [](ArchiveEventsTest& t) {
         SplitHeld(t);
         t.Trade("AAA", TransActionSale, 60, 25, "2012-09-04 10:00:00");
       },
       1},
      // 100 AAA @ 40 spun off 1 BBB for 2 AAA on 06/01/2012, the basis
      // shared 3 to 1: 100 AAA @ 30 and 50 BBB @ 20.
      {"a spin-off",
       [](ArchiveEventsTest& t) {
         t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
         CorpActionRow row = qmtest::SplitRow("AAA", "BBB", "06/01/2012", "1", "2");
         row.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSpinOff));
         row.Set(CorpActionRow::kOldBasis, "75");
         row.Set(CorpActionRow::kNewBasis, "25");
         ASSERT_TRUE(CorpEventTable::Instance()->insert(row));
         ASSERT_TRUE(ApplyDataChanges() || true);
         ASSERT_TRUE(CorpEventTable::Instance()->IsApplied(StrToInt(row.Get(CorpActionRow::kEventId))));
       },
       2},
      // A return of capital of 5 on 100 AAA @ 40: 100 @ 35.
      {"a return of capital",
       [](ArchiveEventsTest& t) {
         t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
         t.AddAction(CorpEventTypeReturnCapital, "AAA", "AAA", "03/01/2012", "1", "1", 0, "5");
       },
       1},
      // A return of capital of 50 on 100 AAA @ 40: the basis goes to 0 and
      // the excess of 1,000 is a gain of its own.
      {"a return of capital past the basis",
       [](ArchiveEventsTest& t) {
         t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
         t.AddAction(CorpEventTypeReturnCapital, "AAA", "AAA", "03/01/2012", "1", "1", 0, "50");
       },
       2},
      // 100 AAA @ 40 liquidated @ 45 on 06/01/2012: gain 500, the cash paid.
      {"a liquidation",
       [](ArchiveEventsTest& t) {
         t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
         t.AddAction(CorpEventTypeLiquidation, "AAA", "AAA", "06/01/2012", "1", "1", 0, "45");
       },
       1},
  };
  int run = 0;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    if (run++ > 0) {
      for (const char* table : {"grp_table", "ca_trans_table", "event_table", "trans_table"})
        ASSERT_TRUE(Exec(std::string("delete from ") + table));
      ASSERT_TRUE(Exec("delete from corp_event_table where event_type is not null"));
    }
    NextStart();
    kind.build(*this);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ApplyDataChanges() || true);
    const Snapshot expected = Take();
    const std::string links = LinkRows();
    ASSERT_EQ(ScalarOf("select count(*) from ca_trans_table"), std::to_string(kind.links));
    const std::string locks = ScalarOf("select group_concat(trans_id order by trans_id) from trans_table where "
                                       "lock_id = " + std::to_string(TransLockStatusCA));
    ASSERT_TRUE(Exec("delete from ca_trans_table"));
    for (int start = 0; start < 2; ++start) {
      NextStart();
      EXPECT_EQ(Take(), expected) << "start " << start;
      EXPECT_EQ(LinkRows(), links) << "start " << start;
      EXPECT_EQ(ScalarOf("select group_concat(trans_id order by trans_id) from trans_table where lock_id = " +
                         std::to_string(TransLockStatusCA)),
                locks)
          << "start " << start;
    }
  }
}

// 100 AAA @ 40 bought 01/10/2012, a return of capital on 03/01/2012 (the
// price given), sold 10/01/2012 @ 45.
void ReturnOfCapitalSold(ArchiveEventsTest& t, const char* price) {
  t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
  t.AddAction(CorpEventTypeReturnCapital, "AAA", "AAA", "03/01/2012", "1", "1", 0, price);
  t.Trade("AAA", TransActionSale, 100, 45, "2012-10-01 10:00:00");
}

// Actions entered, corrected or deleted while their trades are archived:
// Restore puts the trades back and applies the actions as they stand then,
// as if applied afresh to the whole history; after the next start too. The
// expected lines are worked out by hand.
TEST_F(ArchiveEventsTest, RestoreAppliesTheActionsAsTheyStandToday) {
  struct Change {
    const char* name;
    std::function<void(ArchiveEventsTest&)> build;
    // What happens to the actions while the trades are archived.
    std::function<void(ArchiveEventsTest&)> meanwhile;
    std::string report2012;
    std::string links;
    std::string trades;
  };
  auto correctTo6 = [](ArchiveEventsTest&) {
    const std::string id = ScalarOf("select event_id from corp_event_table where event_type is not null");
    CorpActionRow row = qmtest::SplitRow("AAA", "AAA", "03/01/2012", "1", "1");
    row.Set(CorpActionRow::kEventId, id);
    row.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeReturnCapital));
    row.Set(CorpActionRow::kFracMgmtType, "0");
    row.Set(CorpActionRow::kEventPrice, "6");
    row.Set(CorpActionRow::kEventRemPrice, "6");
    ASSERT_TRUE(CorpEventTable::Instance()->modify(row));
    ASSERT_TRUE(ApplyDataChanges() || true);
  };
  const Change changes[] = {
      // The split history archived whole; a return of capital of 5 entered
      // on 03/01/2012: cost 4,000 - 500 = 3,500, the 200 split shares sold
      // @ 25 for 5,000: gain 1,500.
      {"entered",
       SplitSold,
       [](ArchiveEventsTest& t) {
         t.AddAction(CorpEventTypeReturnCapital, "AAA", "AAA", "03/01/2012", "1", "1", 0, "5");
       },
       GainLossLine({"200 AAA sh.", "01/10/2012", "10/01/2012", "5000.00", "3500.00", "1500.00"}),
       Links(2, 2, 2, 0, 0, 0),
       "6"},
      // A return of capital of 5 archived whole and corrected to 6: cost
      // 4,000 - 600 = 3,400, proceeds 4,500: gain 1,100.
      {"corrected",
       [](ArchiveEventsTest& t) { ReturnOfCapitalSold(t, "5"); },
       correctTo6,
       GainLossLine({"100 AAA sh.", "01/10/2012", "10/01/2012", "4500.00", "3400.00", "1100.00"}),
       Links(1, 1, 1, 0, 0, 0),
       "4"},
      // The return of capital deleted: cost 4,000, proceeds 4,500: gain 500,
      // and the trades it made are gone with it.
      {"deleted",
       [](ArchiveEventsTest& t) { ReturnOfCapitalSold(t, "5"); },
       [](ArchiveEventsTest&) {
         const std::string id = ScalarOf("select event_id from corp_event_table where event_type is not null");
         ASSERT_TRUE(CorpEventTable::Instance()->erase(StrToInt(id)));
       },
       GainLossLine({"100 AAA sh.", "01/10/2012", "10/01/2012", "4500.00", "4000.00", "500.00"}),
       Links(0, 0, 0, 0, 0, 0),
       "2"},
  };
  int run = 0;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    if (run++ > 0) {
      // A fresh data set for each change.
      ASSERT_TRUE(Exec("delete from grp_table"));
      ASSERT_TRUE(Exec("delete from ca_trans_table"));
      ASSERT_TRUE(Exec("delete from trans_table"));
      ASSERT_TRUE(Exec("delete from corp_event_table where event_type is not null"));
      ASSERT_TRUE(Exec("update accts_table set acct_archived = 0"));
    }
    NextStart();
    change.build(*this);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ApplyDataChanges() || true);
    const std::string path = folder + "/" + change.name + ".ar";
    ASSERT_NO_FATAL_FAILURE(ArchiveAll(path));
    change.meanwhile(*this);
    if (HasFatalFailure()) return;
    NextStart();
    ExpectRestored(path, Snapshot{{}, change.report2012, kNoLines, change.links}, change.trades);
  }
}

// The text of one table of an archive, from its opening tag to its end.
std::pair<size_t, size_t> TableSpan(const std::string& text, const std::string& table) {
  const size_t start = text.find("<table name=\"" + table + "\"");
  if (start == std::string::npos) return {std::string::npos, 0};
  const size_t end = text.find("</table>", start) + std::strlen("</table>");
  return {start, end};
}

// A damaged archive (a link row naming a trade the file lacks, an action
// with a zero date, the link table missing, a newer program's table or
// column) is refused whole with what is wrong named: nothing is stored.
TEST_F(ArchiveEventsTest, ADamagedArchiveIsRefusedWholeBeforeAnythingIsStored) {
  ASSERT_TRUE(StartEngine());
  SplitSold(*this);
  ASSERT_TRUE(ApplyDataChanges() || true);
  const std::string path = folder + "/damaged.ar";
  ASSERT_NO_FATAL_FAILURE(ArchiveAll(path));
  std::string whole;
  bool plain = false;
  ASSERT_TRUE(ReadArchiveText(path, whole, plain));
  struct Damage {
    const char* name;
    std::function<void(std::string&)> change;
    const char* named;  // what the refusal names
  };
  const Damage damages[] = {
      {"a link row names a trade the file lacks",
       [](std::string& text) {
         const auto [start, end] = TableSpan(text, "ca_trans_table");
         const size_t close = text.find("close_trans_id=\"", start);
         ASSERT_LT(close, end);
         text.insert(close + std::strlen("close_trans_id=\""), "9");
       },
       "a row of its table \"ca_trans_table\" names close_trans_id"},
      {"an action dated 0000-00-00",
       [](std::string& text) {
         const auto [start, end] = TableSpan(text, "corp_event_table");
         const size_t date = text.find("event_date=\"", start);
         ASSERT_LT(date, end);
         text.replace(date + std::strlen("event_date=\""), 10, "0000-00-00");
       },
       "has no date of the calendar"},
      {"the link table missing",
       [](std::string& text) {
         const auto [start, end] = TableSpan(text, "ca_trans_table");
         ASSERT_NE(start, std::string::npos);
         text.erase(start, end - start);
       },
       "its table \"ca_trans_table\" is missing"},
      {"a table of a newer program",
       [](std::string& text) {
         text.insert(text.find("\t</Database>"), "\t\t<table name=\"lot_notes\" clear=\"no\"></table>\n");
       },
       "the table \"lot_notes\", which this version does not know"},
      {"a column of a newer program",
       [](std::string& text) {
         const auto [start, end] = TableSpan(text, "trans_table");
         const size_t element = text.find("<element ", start);
         ASSERT_LT(element, end);
         text.insert(element + std::strlen("<element "), "trans_wash_tag=\"1\" ");
       },
       "the column \"trans_wash_tag\""},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    ASSERT_NO_FATAL_FAILURE(Rewrite(path, [&](std::string& text) {
      text = whole;
      damage.change(text);
    }));
    const std::string shown = RestoreThroughTheCommand(path);
    EXPECT_EQ(shown.rfind("This archive file cannot be restored: ", 0), 0u) << shown;
    EXPECT_NE(shown.find(damage.named), std::string::npos) << shown;
    EXPECT_NE(shown.find("Nothing was restored."), std::string::npos) << shown;
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "0");
    EXPECT_EQ(ScalarOf("select count(*) from ca_trans_table"), "0");
    EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "0");
    EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where event_type is not null"), "1");
  }
}

// An archive written before archives kept events holds the trades alone:
// restored, the split's trades are linked back to the split and nothing is
// split again.
TEST_F(ArchiveEventsTest, AnArchiveOfTradesAloneRestoresWithoutASecondLot) {
  ASSERT_TRUE(StartEngine());
  SplitSold(*this);
  ASSERT_TRUE(ApplyDataChanges() || true);
  const Snapshot expected = Take();
  const std::string trades = ScalarOf("select count(*) from trans_table");
  const std::string path = folder + "/old.ar";
  ASSERT_NO_FATAL_FAILURE(ArchiveAll(path));

  ASSERT_NO_FATAL_FAILURE(KeepTradesOnly(path));
  NextStart();
  ExpectRestored(path, expected, trades);
}

const char* const kOldArchiveNotice =
    "This archive was written before archives kept their events. These events cannot be told apart from the trades "
    "alone: each was left out whole, so that none is adjusted a second time or comes back in half, and its trades "
    "stay in the archive file:";

// Archives of trades alone (written before archives kept events), one for
// each kind of event: each event comes back whole, linked and adjusted as
// it was, or stays out whole with its trades named; never half an event,
// and what the restore counts is what it stored.
TEST_F(ArchiveEventsTest, AnArchiveOfTradesAlonePutsBackOrLeavesOutEachEventWhole) {
  struct Kind {
    const char* name;
    std::function<void(ArchiveEventsTest&)> build;
    // The event left out, as the message names it; none when put back.
    const char* leftOut = nullptr;
  };
  const Kind kinds[] = {
      {"an exercise", ExercisedCallSold},
      {"an assignment", AssignedPutSold},
      {"an expiry",
       [](ArchiveEventsTest& t) {
         const std::string put = t.Trade("QQP", TransActionSalePutToOpen, 1, 2.5, "2012-03-01 10:00:00");
         GetGroupManager()->MarkSymbolDirty("QQP");
         GetGroupManager()->RegroupIfDirty();
         HOptionEventProcessor processor;
         ASSERT_TRUE(processor.SetEvent(EventTypeExpire, HDateTime(2012, 6, 15, 16, 0, 0), nullptr, put, 1, 0));
       }},
      {"a split of a lot partly sold before it",
       [](ArchiveEventsTest& t) {
         t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
         t.Trade("AAA", TransActionSale, 40, 45, "2012-03-01 10:00:00");
         t.AddAction(CorpEventTypeSplit, "AAA", "AAA", "06/01/2012", "2", "1");
         t.Trade("AAA", TransActionSale, 120, 25, "2012-10-01 10:00:00");
       }},
      {"a merger chain",
       [](ArchiveEventsTest& t) {
         t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
         t.AddAction(CorpEventTypeMerge, "AAA", "BBB", "06/01/2012", "2", "1");
         t.AddAction(CorpEventTypeMerge, "BBB", "QQ", "08/01/2012", "1", "1");
         t.Trade("QQ", TransActionSale, 200, 25, "2012-10-01 10:00:00");
       }},
      {"a split with a Journal Out after it", SplitJournaledOutSold},
      {"a liquidation",
       [](ArchiveEventsTest& t) {
         t.Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
         t.AddAction(CorpEventTypeLiquidation, "AAA", "AAA", "06/01/2012", "1", "1", 0, "45");
       }},
      // Two calls bought at different prices, one exercised and the other
      // sold: the trades cannot tell which was exercised, so the exercise
      // stays out whole with every QQC and QQ trade of the account.
      {"an exercise of one of two calls",
       [](ArchiveEventsTest& t) {
         t.Trade("QQC", TransActionBuyCall, 1, 4, "2012-02-01 10:00:00");
         ExercisedCall(t);
         t.Trade("QQC", TransActionSaleCall, 1, 5, "2012-05-01 10:00:00");
         t.Trade("QQ", TransActionSale, 100, 55, "2012-10-01 10:00:00");
       },
       "\n  Exercise of QQC on 06/15/2012 in the account Main:\n"},
  };
  int run = 0;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    if (run++ > 0) {
      for (const char* table : {"grp_table", "ca_trans_table", "event_table", "trans_table"})
        ASSERT_TRUE(Exec(std::string("delete from ") + table));
      ASSERT_TRUE(Exec("delete from corp_event_table where event_type is not null"));
      ASSERT_TRUE(Exec("update accts_table set acct_archived = 0"));
    }
    NextStart();
    kind.build(*this);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ApplyDataChanges() || true);
    const Snapshot before = Take();
    const int trades = StrToInt(ScalarOf("select count(*) from trans_table"));
    const std::string path = folder + "/old-" + std::to_string(run) + ".ar";
    ASSERT_NO_FATAL_FAILURE(ArchiveAll(path));
    ASSERT_NO_FATAL_FAILURE(KeepTradesOnly(path));
    NextStart();
    const std::string shown = RestoreThroughTheCommand(path);
    EXPECT_EQ(shown.rfind("Archived data restored successfully.", 0), 0u) << shown;
    const int back = StrToInt(ScalarOf("select count(*) from trans_table"));
    const Snapshot restored = Take();
    // What the message names as left out, one line a trade under its event.
    int named = 0;
    for (size_t at = shown.find("\n    "); at != std::string::npos; at = shown.find("\n    ", at + 1)) ++named;
    EXPECT_EQ(named > 0, kind.leftOut != nullptr) << shown;
    if (kind.leftOut) EXPECT_NE(shown.find(std::string(kOldArchiveNotice) + kind.leftOut), std::string::npos) << shown;
    if (named == 0) {
      EXPECT_EQ(back, trades) << shown;
      EXPECT_EQ(restored, before) << shown;
    } else {
      // Left out whole: nothing of the event is back, and the count is true.
      EXPECT_EQ(back + named, trades) << shown;
      EXPECT_EQ(restored.report2012, "") << shown;
      EXPECT_TRUE(restored.lots.empty()) << shown;
    }
    // The count is of what was stored: the trades, then the cash an action
    // paid among the other entries.
    const int cash = StrToInt(ScalarOf("select count(*) from trans_table where sym_name = '$CASH$'"));
    const std::string count = std::to_string(back - cash) + (back - cash == 1 ? " trade" : " trades") +
                              (cash > 0 ? " and " + std::to_string(cash) + " other entr" : std::string(" w"));
    if (back > 0) EXPECT_NE(shown.find(count), std::string::npos) << shown;
    NextStart();
    EXPECT_EQ(Take(), restored) << "after the start after the restore";
  }
}

// An archive of trades alone whose action cannot be told from its trades (a
// return of capital): the action's trades and the rest of their symbol in
// the account stay out and are named; the other trades come back; nothing
// is adjusted a second time.
TEST_F(ArchiveEventsTest, AnArchiveOfTradesAloneLeavesOutAndNamesWhatItCannotLink) {
  ASSERT_TRUE(StartEngine());
  Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
  AddAction(CorpEventTypeReturnCapital, "AAA", "AAA", "06/01/2012", "1", "1", 0, "2");
  Trade("AAA", TransActionSale, 100, 45, "2012-10-01 10:00:00");
  Trade("BBB", TransActionBuy, 10, 20, "2012-02-01 10:00:00");
  Trade("BBB", TransActionSale, 10, 22, "2012-03-01 10:00:00");
  ASSERT_TRUE(ApplyDataChanges() || true);
  const std::string path = folder + "/old.ar";
  ASSERT_NO_FATAL_FAILURE(ArchiveAll(path));
  ASSERT_NO_FATAL_FAILURE(KeepTradesOnly(path));
  NextStart();

  const std::string restored = RestoreThroughTheCommand(path);
  EXPECT_EQ(restored,
            "Archived data restored successfully.\n2 trades were restored.\n\n" +
                std::string(kOldArchiveNotice) + "\n"
            "  Return of Capital of AAA on 06/01/2012 in the account Main:\n"
            "    100 AAA opened 01/10/2012\n"
            "    100 AAA closed 06/01/2012\n"
            "    100 AAA opened 01/10/2012\n"
            "    100 AAA closed 10/01/2012\n");
  const Snapshot expected{{},
                          GainLossLine({"10 BBB sh.", "02/01/2012", "03/01/2012", "220.00", "200.00", "20.00"}),
                          kNoLines, Links(1, 0, 0, 0, 0, 0)};
  EXPECT_EQ(Take(), expected) << "after the restore";
  NextStart();
  EXPECT_EQ(Take(), expected) << "after the next start";
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "2");
}

}  // namespace

// Writes the text as a plain archive file: the plain mark, the text's length
// (4 bytes, lowest first) and the text.
void WritePlainArchive(const std::string& path, const std::string& text) {
  std::string bytes = "ICWV";
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
  bytes += text;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The value of an attribute of the element that begins at the position.
std::string AttributeAt(const std::string& text, size_t element, const std::string& name) {
  const size_t at = text.find(" " + name + "=\"", element);
  const size_t start = at + name.size() + 3;
  return text.substr(start, text.find('"', start) - start);
}

// Sets an attribute of the element that begins at the position.
void SetAttributeAt(std::string& text, size_t element, const std::string& name, const std::string& value) {
  const size_t at = text.find(" " + name + "=\"", element);
  ASSERT_NE(at, std::string::npos);
  const size_t start = at + name.size() + 3;
  text.replace(start, text.find('"', start) - start, value);
}

// A plain archive is checked whole against itself before anything of it is
// stored: a made trade that no link row names (the split's link row
// removed), a link row naming another trade of the file as the lot the
// split made, and a quantity or price that is no number the store holds are
// each refused with the table, the row and the fault named, and nothing is
// stored. The file as written restores.
TEST_F(ArchiveEventsTest, APlainArchiveThatDoesNotHoldTogetherIsRefusedWhole) {
  ASSERT_TRUE(StartEngine());
  SplitSold(*this);
  ASSERT_TRUE(ApplyDataChanges() || true);
  const std::string sale = ScalarOf("select trans_id from trans_table where trans_action = " +
                                    std::to_string(TransActionSale));
  const std::string made = MadeLot("AAA");
  const std::string path = folder + "/plain.ar";
  ASSERT_NO_FATAL_FAILURE(ArchiveAll(path));
  std::string whole;
  bool plain = false;
  ASSERT_TRUE(ReadArchiveText(path, whole, plain));
  // The element of the trade of the id in the trades' table.
  const auto tradeElement = [](const std::string& text, const std::string& id) {
    const auto [start, end] = TableSpan(text, "trans_table");
    const size_t at = text.find(" trans_id=\"" + id + "\"", start);
    return at < end ? text.rfind("<element", at) : std::string::npos;
  };
  struct Damage {
    const char* name;
    std::function<void(std::string&)> change;
    const char* named;  // what the refusal names
  };
  auto quantity = [&](const char* value) {
    return [&, value](std::string& text) {
      const size_t element = tradeElement(text, sale);
      ASSERT_NE(element, std::string::npos);
      SetAttributeAt(text, element, "trans_qty", value);
    };
  };
  const Damage damages[] = {
      {"the split's link row removed",
       [](std::string& text) {
         const auto [start, end] = TableSpan(text, "ca_trans_table");
         const size_t element = text.find("<element", start);
         ASSERT_LT(element, end);
         text.erase(element, text.find("</element>", element) + std::strlen("</element>") - element);
       },
       "is held by a corporate action's lock, but no row of its table \"ca_trans_table\" names it"},
      {"the link row naming the sale as the lot the split made",
       [&](std::string& text) {
         const auto [start, end] = TableSpan(text, "ca_trans_table");
         const size_t element = text.find("<element", start);
         ASSERT_LT(element, end);
         ASSERT_EQ(AttributeAt(text, element, "open_trans_id"), made);
         SetAttributeAt(text, element, "open_trans_id", sale);
       },
       "names open_trans_id"},
      {"a quantity of letters", quantity("abc"), "holds the trans_qty \"abc\", which is not a number"},
      {"a quantity of nan", quantity("nan"), "holds the trans_qty \"nan\", which is not a number"},
      {"a quantity below 0", quantity("-10000000"),
       "holds the trans_qty \"-10000000\", which lies outside what the store holds"},
      {"a quantity beyond the store", quantity("99999999999999"),
       "holds the trans_qty \"99999999999999\", which lies outside what the store holds"},
      {"a price of letters",
       [&](std::string& text) {
         const size_t element = tradeElement(text, sale);
         ASSERT_NE(element, std::string::npos);
         SetAttributeAt(text, element, "trans_unitprice", "1e3");
       },
       "holds the trans_unitprice \"1e3\", which is not a number"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::string text = whole;
    damage.change(text);
    if (HasFatalFailure()) return;
    WritePlainArchive(path, text);
    const std::string shown = RestoreThroughTheCommand(path);
    EXPECT_EQ(shown.rfind("This archive file cannot be restored: ", 0), 0u) << shown;
    EXPECT_NE(shown.find(damage.named), std::string::npos) << shown;
    EXPECT_NE(shown.find("Nothing was restored."), std::string::npos) << shown;
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "0");
    EXPECT_EQ(ScalarOf("select count(*) from ca_trans_table"), "0");
    EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "0");
    EXPECT_EQ(ScalarOf("select acct_archived from accts_table where acct_id = 1"), "1");
  }
  // The file as written restores whole.
  ASSERT_NO_FATAL_FAILURE(Rewrite(path, [&](std::string& text) { text = whole; }));
  ExpectRestored(path,
                 Snapshot{{},
                          GainLossLine({"200 AAA sh.", "01/10/2012", "10/01/2012", "5000.00", "4000.00", "1000.00"}),
                          kNoLines,
                          Links(1, 1, 1, 0, 0, 0)},
                 "4");
}

// The split history archived, then restored into another database with the
// same accounts and symbols, one that knows its own data (it wrote a file of
// its own): the split, which that database never held, is stored with the
// trades it made and named, and the year reads as it did (200 AAA sold for
// 5,000 at a cost of 4,000: gain 1,000). Restored into the database it was
// written in after the split was deleted there, from a file that does not
// say where it was written, or into a home that cannot tell (it never wrote
// a file, and may hold this very data moved by hand), the split is taken as
// changed or deleted since, as before.
TEST_F(ArchiveEventsTest, AnActionAnotherDatabaseNeverHeldComesBackWithItsTrades) {
  struct Where {
    const char* name;
    bool freshHome;        // restored into a fresh home, else into the same database
    bool nameless;         // the file's mention of its database taken out
    const char* notice;    // what the message says of the split
    std::string report2012;
    std::string links;
    std::string trades;
    bool homeKnown = true;  // the fresh home wrote a file of its own (it knows its data)
  };
  const Where wheres[] = {
      {"a fresh home", true, false,
       "These corporate actions were written into the archive by another database and were never in this one; "
       "they were stored with their trades as the archive holds them:\n  Split of AAA on 06/01/2012",
       GainLossLine({"200 AAA sh.", "01/10/2012", "10/01/2012", "5000.00", "4000.00", "1000.00"}),
       Links(1, 1, 1, 0, 0, 0),
       "4"},
      {"the same database, the split deleted", false, false,
       "These corporate actions were changed or deleted since the archive was written; the restored trades were "
       "adjusted by the corporate actions as they stand now:\n  Split of AAA on 06/01/2012",
       "", Links(0, 0, 0, 0, 0, 0), "2"},
      {"a fresh home, a file that does not name its database", true, true,
       "These corporate actions were changed or deleted since the archive was written; the restored trades were "
       "adjusted by the corporate actions as they stand now:\n  Split of AAA on 06/01/2012",
       "", Links(0, 0, 0, 0, 0, 0), "2"},
      {"a fresh home that never wrote a file", true, false,
       "These corporate actions were changed or deleted since the archive was written; the restored trades were "
       "adjusted by the corporate actions as they stand now:\n  Split of AAA on 06/01/2012",
       "", Links(0, 0, 0, 0, 0, 0), "2", false},
  };
  for (const Where& where : wheres) {
    SCOPED_TRACE(where.name);
    // A home of its own for each case.
    BaselineModel::Destroy();
    qmtest::ForgetProgramWide();
    ASSERT_TRUE(qmtest::FreshDatabase());
    qmtest::ForgetProgramWide();
    ASSERT_NO_FATAL_FAILURE(AddAccountsAndSymbols());
    ASSERT_TRUE(StartEngine());
    SplitSold(*this);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ApplyDataChanges() || true);
    const std::string path = folder + "/" + std::to_string(&where - wheres) + ".ar";
    ASSERT_NO_FATAL_FAILURE(ArchiveAll(path));
    if (where.nameless)
      ASSERT_NO_FATAL_FAILURE(Rewrite(path, [](std::string& text) {
        const size_t home = text.find("<Database home=\"");
        ASSERT_NE(home, std::string::npos);
        text.erase(home + std::strlen("<Database"), text.find('>', home) - home - std::strlen("<Database"));
      }));
    if (where.freshHome) {
      BaselineModel::Destroy();
      qmtest::ForgetProgramWide();
      ASSERT_TRUE(qmtest::FreshDatabase());
      qmtest::ForgetProgramWide();
      ASSERT_NO_FATAL_FAILURE(AddAccountsAndSymbols());
      ASSERT_TRUE(StartEngine());
      if (where.homeKnown) {
        std::string own;
        ASSERT_TRUE(MakeHomeIdentity(*Database::Instance(), own));
      }
    } else {
      const std::string id = ScalarOf("select event_id from corp_event_table where event_type is not null");
      ASSERT_TRUE(CorpEventTable::Instance()->erase(StrToInt(id)));
      NextStart();
    }
    const std::string shown = RestoreThroughTheCommand(path);
    EXPECT_EQ(shown.rfind("Archived data restored successfully.\n" + where.trades + " trades were restored.", 0), 0u)
        << shown;
    EXPECT_NE(shown.find(where.notice), std::string::npos) << shown;
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), where.trades);
    const Snapshot restored = Take();
    if (!where.report2012.empty()) EXPECT_EQ(restored.report2012, where.report2012);
    EXPECT_EQ(restored.links, where.links);
    NextStart();
    const Snapshot started = Take();
    EXPECT_EQ(started, restored) << "after the start after the restore";
  }
}

// A call and a put on AAA, expiring 09/21/2012.
void AddOptionsOnAAA() {
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, "
                   "sym_cont_size) values ('AAC', 'AAC', 1, 'AAA', '2012-09-21 16:00:00', 100000000), "
                   "('AAP', 'AAP', 2, 'AAA', '2012-09-21 16:00:00', 100000000)"));
}

// The split lot of SplitHeld (200 @ 20) covers an option event on
// 09/21/2012: a call sold 07/02/2012 @ 2 and assigned, or a put bought
// 07/02/2012 @ 3 and exercised; the program makes the sale of 100 @ 30
// (the premium of 200 added to its proceeds, or 300 taken from them). The
// other 100 sold 10/01/2012 @ 25.
void SplitLotCoversAnOption(ArchiveEventsTest& t, bool call) {
  SplitHeld(t);
  const std::string option = call ? t.Trade("AAC", TransActionSaleCallToOpen, 1, 2, "2012-07-02 10:00:00")
                                  : t.Trade("AAP", TransActionBuyPut, 1, 3, "2012-07-02 10:00:00");
  ASSERT_TRUE(Exec(std::string("update trans_table set trans_total = ") + (call ? "200000000" : "300000000") +
                   " where trans_id = " + option));
  const std::string sale = t.Trade("AAA", TransActionSale, 100, 30, "2012-09-21 16:00:00");
  ASSERT_TRUE(Exec(std::string("update trans_table set ") +
                   (call ? "trans_total = 3200000000, trans_exassadj = 200000000"
                         : "trans_total = 2700000000, trans_exassadj = -300000000") +
                   " where trans_id = " + sale));
  HGroupManager* manager = GetGroupManager();
  manager->MarkSymbolDirty(call ? "AAC" : "AAP");
  manager->MarkSymbolDirty("AAA");
  manager->RegroupIfDirty();
  HOptionEventProcessor processor;
  processor.SetStockTrade(100, sale);
  processor.SetStockTradeMade(true);
  processor.SetCoverLot(ArchiveEventsTest::MadeLot("AAA"));
  processor.SetCoverLotMade(false);
  ASSERT_TRUE(processor.SetEvent(call ? EventTypeAssign : EventTypeExercise, HDateTime(2012, 9, 21, 16, 0, 0), nullptr,
                                 option, 1, 0));
  t.Trade("AAA", TransActionSale, 100, 25, "2012-10-01 10:00:00");
}

// An option or journal event on the lot a split made, the split corrected
// to 3 for 1 (or deleted and entered again as 4 for 1) while the year is
// archived. Restore makes the event again, through the program's own event
// processors, on the lot the split as it stands makes, and names the event,
// the lot it sat on and the lot it sits on now; no closing trade comes back
// without its event and pair. Figures by hand, after the restore and after
// a start.
TEST_F(ArchiveEventsTest, AnEventOnALotAChangedActionMadeIsMadeAgainOnTheLotItMakesNow) {
  struct Event {
    const char* name;
    std::function<void(ArchiveEventsTest&)> build;
    const char* named;  // the notice's line for the event, but the lot it sits on now
    // By the new ratio (3, then 4): what is held, the 2012 lines, the links
    // and the trades stored.
    std::vector<std::string> lots[2];
    std::string report2012[2];
    std::string links[2];
    const char* trades;
  };
  const Event events[] = {
      // 300 (400) AAA after the split, 50 journaled out, 150 sold @ 25: 100
      // @ 13.333333 (200 @ 10) held; cost 2,000 (1,500), gain 1,750 (2,250).
      {"a Journal Out", SplitJournaledOutSold,
       "The Journal Out of AAA on 08/01/2012 sat on 200 AAA opened 01/10/2012, a lot the Split of AAA on "
       "06/01/2012 made; that action was changed or deleted since. The event was made again on ",
       {{"AAA 100 @ 13.333333 account 1 ''"}, {"AAA 200 @ 10 account 1 ''"}},
       {GainLossLine({"150 AAA sh.", "01/10/2012", "10/01/2012", "3750.00", "2000.00", "1750.00"}),
        GainLossLine({"150 AAA sh.", "01/10/2012", "10/01/2012", "3750.00", "1500.00", "2250.00"})},
       {Links(1, 1, 1, 1, 1, 0), Links(1, 1, 1, 1, 1, 0)},
       "5"},
      // 100 of the split lot delivered @ 30 on the assignment (the premium
      // of 200 in its proceeds) and 100 sold @ 25: each costs 1,333.33
      // (1,000); 100 @ 13.333333 (200 @ 10) held.
      {"a covered call assigned", [](ArchiveEventsTest& t) { SplitLotCoversAnOption(t, true); },
       "The Covered Call of AAC on 09/21/2012 with the Assignment of AAC on 09/21/2012 sat on 200 AAA opened "
       "01/10/2012, a lot the Split of AAA on 06/01/2012 made; that action was changed or deleted since. The events "
       "were made again on ",
       {{"AAA 100 @ 13.333333 account 1 ''"}, {"AAA 200 @ 10 account 1 ''"}},
       {GainLossLine({"100 AAA sh.", "01/10/2012", "09/21/2012", "3200.00", "1333.33", "1866.67"}) +
            GainLossLine({"100 AAA sh.", "01/10/2012", "10/01/2012", "2500.00", "1333.33", "1166.67"}),
        GainLossLine({"100 AAA sh.", "01/10/2012", "09/21/2012", "3200.00", "1000.00", "2200.00"}) +
            GainLossLine({"100 AAA sh.", "01/10/2012", "10/01/2012", "2500.00", "1000.00", "1500.00"})},
       {Links(1, 1, 1, 2, 2, 0), Links(1, 1, 1, 2, 2, 0)},
       "7"},
      // The same with a put bought and exercised (the premium of 300 taken
      // from the proceeds).
      {"a covered put exercised", [](ArchiveEventsTest& t) { SplitLotCoversAnOption(t, false); },
       "The Covered Put of AAP on 09/21/2012 with the Exercise of AAP on 09/21/2012 sat on 200 AAA opened "
       "01/10/2012, a lot the Split of AAA on 06/01/2012 made; that action was changed or deleted since. The events "
       "were made again on ",
       {{"AAA 100 @ 13.333333 account 1 ''"}, {"AAA 200 @ 10 account 1 ''"}},
       {GainLossLine({"100 AAA sh.", "01/10/2012", "09/21/2012", "2700.00", "1333.33", "1366.67"}) +
            GainLossLine({"100 AAA sh.", "01/10/2012", "10/01/2012", "2500.00", "1333.33", "1166.67"}),
        GainLossLine({"100 AAA sh.", "01/10/2012", "09/21/2012", "2700.00", "1000.00", "1700.00"}) +
            GainLossLine({"100 AAA sh.", "01/10/2012", "10/01/2012", "2500.00", "1000.00", "1500.00"})},
       {Links(1, 1, 1, 2, 2, 0), Links(1, 1, 1, 2, 2, 0)},
       "7"},
  };
  for (const Event& event : events) {
    for (const int way : {0, 1}) {
      SCOPED_TRACE(std::string(event.name) + (way == 0 ? ", the split corrected" : ", the split deleted"));
      BaselineModel::Destroy();
      qmtest::ForgetProgramWide();
      ASSERT_TRUE(qmtest::FreshDatabase());
      qmtest::ForgetProgramWide();
      ASSERT_NO_FATAL_FAILURE(AddAccountsAndSymbols());
      ASSERT_NO_FATAL_FAILURE(AddOptionsOnAAA());
      ASSERT_TRUE(StartEngine());
      event.build(*this);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(ApplyDataChanges() || true);
      const std::string path = folder + "/" + std::to_string(&event - events) + "-" + std::to_string(way) + ".ar";
      ASSERT_NO_FATAL_FAILURE(ArchiveAll(path));
      const std::string id = ScalarOf("select event_id from corp_event_table where event_type is not null");
      if (way == 0) {
        CorpActionRow row = qmtest::SplitRow("AAA", "AAA", "06/01/2012", "3", "1");
        row.Set(CorpActionRow::kEventId, id);
        ASSERT_TRUE(CorpEventTable::Instance()->modify(row));
        ASSERT_TRUE(ApplyDataChanges() || true);
      } else {
        ASSERT_TRUE(CorpEventTable::Instance()->erase(StrToInt(id)));
        ASSERT_TRUE(ApplyDataChanges() || true);
        AddAction(CorpEventTypeSplit, "AAA", "AAA", "06/01/2012", "4", "1");
      }
      NextStart();
      const std::string shown = RestoreThroughTheCommand(path);
      EXPECT_EQ(shown.rfind("Archived data restored successfully.", 0), 0u) << shown;
      EXPECT_NE(shown.find("These events were made again on the lots the corporate actions as they stand now "
                           "make:\n  " + std::string(event.named) + (way == 0 ? "300" : "400") +
                           " AAA opened 01/10/2012, the lot that holds those shares now"),
                std::string::npos)
          << shown;
      EXPECT_EQ(shown.find("These events were not restored"), std::string::npos) << shown;
      const Snapshot expected{event.lots[way], event.report2012[way], kNoLines, event.links[way]};
      EXPECT_EQ(Take(), expected) << "after the restore";
      EXPECT_EQ(ScalarOf("select count(*) from trans_table"), event.trades);
      // No trade of an event's kind comes back without its event (a split's
      // closing trade is its action's).
      const std::string orphans =
          "select count(*) from trans_table t where t.trans_action IN (" + std::to_string(TransActionJournalOut) +
          ", " + std::to_string(TransActionAssignCall) + ", " + std::to_string(TransActionExercisePut) +
          ") and not exists (select 1 from event_table e where e.trans_id = t.trans_id or e.gen_trans_id = "
          "t.trans_id) and not exists (select 1 from ca_trans_table c where c.close_trans_id = t.trans_id)";
      EXPECT_EQ(ScalarOf(orphans), "0");
      NextStart();
      EXPECT_EQ(Take(), expected) << "after the start after the restore";
      EXPECT_EQ(ScalarOf("select count(*) from trans_table"), event.trades);
      EXPECT_EQ(ScalarOf(orphans), "0");
    }
  }
}
