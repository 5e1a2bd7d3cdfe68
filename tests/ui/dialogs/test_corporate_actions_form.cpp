// "Corporate Actions" through its form: a split entered with clicks and
// keys (a refused quantity emptied on the spot), the stored action listed
// and loaded again, Tab following the layout, and an applied split deleted
// behind the progress dialog, as an added split is applied (the screens'
// refresh that follows on the user-interface thread once the job ended).
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <QComboBox>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "platform/ProgressJob.h"
#include "screens/EngineStartup.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "tests/ui/dialogs/ColumnWidthCheck.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/dialogs/edit/CCorporateActionsForm.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using Dlg = CCorporateActionsDlg;

// The job's progress window, up with its status text and modal over the
// form, which takes no input while the job runs.
void ExpectProgressOver(QWidget* progress, QWidget* form, const std::string& text) {
  EXPECT_EQ(progress->windowTitle(), "Please Wait");
  auto* status = Control<QLabel>(progress, CProgressDialog::kIdStatus);
  EXPECT_TRUE(qmtest::WaitUntil([&] { return status && status->text().toStdString() == text; }));
  EXPECT_EQ(QApplication::activeModalWidget(), progress);
  EXPECT_NE(QApplication::activeModalWidget(), form);
}

class CorporateActionsFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmui::RegisterCorporateActionsForm();
    qmtest::Messages().Clear();
    HSymbolCache::Destroy();
    CorpEventTable::DestroyInstance();
    for (const char* symbol : {"AAA", "XYZ"})
      ASSERT_TRUE(HSymbolCache::Instance(false)->AddNewSymbol(symbol, SecurityTypeStock));
  }
  void TearDown() override {
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
    qmtest::Messages().Clear();
    importui::FormTest::TearDown();
  }

  // Clicks the list's row showing the symbol (or action) in the column.
  static void ClickRow(GCheckListCtrl* list, int column, const std::string& text) {
    for (int item = 0; item < list->GetRowCount(); ++item)
      if (list->GetCellText(item, column) == text) {
        const QRect cell = list->visualRect(list->model()->index(item, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        return;
      }
    ADD_FAILURE() << "no row " << text;
  }
  static std::string CellOf(GCheckListCtrl* list, int keyColumn, const std::string& key, int column) {
    for (int item = 0; item < list->GetRowCount(); ++item)
      if (list->GetCellText(item, keyColumn) == key) return list->GetCellText(item, column);
    return "<none>";
  }
  static void Choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // XYZ picked in the summary and a split of oldQty into newQty typed into
  // the form's fields.
  static void TypeSplitOfXyz(QWidget* form, GCheckListCtrl* summary, const char* oldQty, const char* newQty) {
    ClickRow(summary, Dlg::kSumSymbol, "XYZ");
    Choose(Control<QComboBox>(form, Dlg::kActionCombo), "Split");
    for (auto [field, text] : {std::pair{Dlg::kOldQtyEdit, oldQty}, std::pair{Dlg::kNewQtyEdit, newQty}}) {
      auto* edit = Control<QLineEdit>(form, field);
      edit->setFocus();
      QTest::keyClicks(edit, text);
    }
  }
};

// Holds the database lock on a thread of its own from its making until
// Release (or its end), so that a job which needs the database waits
// meanwhile and its progress dialog stays up. Should nobody release it (a
// delete that waits for the database on the user-interface thread, where no
// progress dialog can come up), it lets go after a generous while and says
// so, so that the test fails instead of hanging.
class DatabaseHold {
 public:
  DatabaseHold() {
    std::promise<void> held;
    std::future<void> isHeld = held.get_future();
    std::future<void> release = m_release.get_future();
    m_thread = std::thread([this, &held, release = std::move(release)] {
      HCriticalSection& lock = Database::Instance()->GetLock();
      lock.Lock();
      held.set_value();
      m_gaveUp = release.wait_for(std::chrono::minutes(2)) != std::future_status::ready;
      lock.Unlock();
    });
    isHeld.wait();
  }
  ~DatabaseHold() {
    Release();
    EXPECT_FALSE(m_gaveUp) << "the delete held the user-interface thread: the lock was never released";
  }
  void Release() {
    if (!m_thread.joinable()) return;
    if (!m_released) m_release.set_value();
    m_released = true;
    m_thread.join();
  }

 private:
  std::promise<void> m_release;
  bool m_released = false;
  bool m_gaveUp = false;
  std::thread m_thread;
};

// Stops the matching of every symbol on a worker thread from its making
// until Open, so that a job whose regroup matches a symbol is still running
// when its progress dialog comes up. A matching on the user-interface thread
// is not stopped but noted (the dialog did the work there, where no progress
// dialog can come up). Should nobody open the gate, it lets go after a
// generous while and says so, so that the test fails instead of hanging.
class MatchingGate {
 public:
  MatchingGate() {
    s_open = m_open.get_future().share();
    s_gaveUp = false;
    s_onUiThread = false;
    HGroupManager::SetMatchHook(&Wait);
  }
  ~MatchingGate() {
    Open();
    HGroupManager::SetMatchHook(nullptr);
    EXPECT_FALSE(s_onUiThread) << "a symbol was matched on the user-interface thread";
    EXPECT_FALSE(s_gaveUp) << "the gate was never opened";
  }
  void Open() {
    if (m_opened) return;
    m_opened = true;
    m_open.set_value();
  }

 private:
  static void Wait(const std::string&) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      s_onUiThread = true;
      return;
    }
    if (s_open.wait_for(std::chrono::minutes(2)) != std::future_status::ready) s_gaveUp = true;
  }
  std::promise<void> m_open;
  bool m_opened = false;
  static inline std::shared_future<void> s_open;
  static inline std::atomic<bool> s_gaveUp{false};
  static inline std::atomic<bool> s_onUiThread{false};
};

// An applied 2-for-1 split of XYZ on 06/01/2009 as the engine leaves it for
// a lot of 100 bought at 50: the buy under the CA lock, the generated Journal
// Out of 100 and the reopened 200 at 25, their type-7 pair and the link row.
int StoreAppliedSplit() {
  EXPECT_TRUE(qmtest::InsertAccount(1, "Main"));
  EXPECT_TRUE(qmtest::Exec(
      "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
      "trans_commission, trans_dttrade, trans_dtsettle, trans_dtjrnl, trans_total, acct_id, sym_name, lock_id, "
      "trans_jrnl_in) values "
      "(901, 0, 1, 1, 100000000, 50000000, 0, '2009-01-05 10:00:00', '2009-01-05 10:00:00', '2009-01-05 10:00:00', "
      "5000000000, 1, 'XYZ', 2, 1), "
      "(902, 22, 2, 1, 100000000, 50000000, 0, '2009-06-01', '2009-06-01', '2009-06-01', 5000000000, 1, 'XYZ', 2, 0), "
      "(903, 0, 1, 1, 200000000, 25000000, 0, '2009-01-05 10:00:00', '2009-01-05 10:00:00', '2009-06-01', "
      "5000000000, 1, 'XYZ', NULL, 1)"));
  EXPECT_TRUE(qmtest::Exec("insert into grp_table (grp_id, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, "
                           "trans_id_open, trans_id_close, grp_type, grp_locked) values (NULL, 0, 0, 0, 100000000, "
                           "100000000, 901, 902, 7, 0)"));
  CorpActionRow split;
  split.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSplit));
  split.Set(CorpActionRow::kSymName, "XYZ");
  split.Set(CorpActionRow::kSymNameTo, "XYZ");
  split.Set(CorpActionRow::kEventDate, "06/01/2009");
  split.Set(CorpActionRow::kCaRecordDate, "06/01/2009");
  split.Set(CorpActionRow::kCaSeqNum, "1");
  split.Set(CorpActionRow::kCaNum, "1");
  split.Set(CorpActionRow::kEventMultiple, "2");
  split.Set(CorpActionRow::kEventDivisor, "1");
  split.Set(CorpActionRow::kFracMgmtType, "0");
  EXPECT_TRUE(CorpEventTable::Instance()->insert(split));
  CaTransRow link;
  link.Set(CaTransRow::kEventId, split.Get(CorpActionRow::kEventId));
  link.Set(CaTransRow::kOpenTransId, "903");
  link.Set(CaTransRow::kCloseTransId, "902");
  link.Set(CaTransRow::kOrigTransId, "901");
  EXPECT_TRUE(CorpEventTable::Instance()->InsertCaTrans(link));
  EXPECT_TRUE(CorpEventTable::Instance()->SetApplied(split.Get(CorpActionRow::kEventId), true));
  return std::stoi(split.Get(CorpActionRow::kEventId));
}

TEST_F(CorporateActionsFormTest, DeletingAnAppliedSplitShowsTheProgressDialogUntilTheDeleteEnds) {
  const int event = StoreAppliedSplit();
  ASSERT_GT(event, 0);
  // The program's progress dialog under the jobs, as the shell installs it.
  CProgressDialog progressDialog;
  platform::WorkerProgressRunner runner(&progressDialog);
  platform::SetProgressRunner(&runner);
  std::unique_ptr<DatabaseHold> hold;
  bool progressShown = false;

  FormScript script;
  script.Then([&](QDialog* form) {
    auto* summary = Control<GCheckListCtrl>(form, Dlg::kSummaryList);
    auto* details = Control<GCheckListCtrl>(form, Dlg::kDetailsList);
    ClickRow(summary, Dlg::kSumSymbol, "XYZ");
    ASSERT_EQ(details->GetRowCount(), 1);
    EXPECT_EQ(details->GetCellText(0, Dlg::kDetApplied), "Yes");
    ClickRow(details, Dlg::kDetAction, "Split");
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(platform::kIdYes);
    // The delete waits for the database until the progress dialog was seen.
    hold = std::make_unique<DatabaseHold>();
    qmtest::WhenModal(
        [&](QWidget* progress) {
          progressShown = true;
          ExpectProgressOver(progress, form, "Deleting the corporate action...");
          hold->Release();
        },
        [&](QWidget* modal) { return modal == &progressDialog; });
    Click(form, Dlg::kDeleteButton);
    hold.reset();
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(importui::Shown(),
              std::vector<std::string>{"Delete the Split of XYZ on 06/01/2009?\n"
                "The trades it changed are restored. The lots it made are deleted, with their moves to "
                "other accounts and their notes."});
    // The split and what it generated are gone; the lot is free again.
    EXPECT_EQ(details->GetRowCount(), 0);
    EXPECT_EQ(CellOf(summary, Dlg::kSumSymbol, "XYZ", Dlg::kSumCount), "0");
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  dialog.DoModal();
  platform::SetProgressRunner(nullptr);
  EXPECT_TRUE(dialog.IsModified());
  EXPECT_EQ(importui::Rows("select trans_id, IFNULL(lock_id, 'free') from trans_table"),
            std::vector<std::string>{"901|free"});
  EXPECT_EQ(importui::Rows("select count(*) from grp_table"), std::vector<std::string>{"0"});
  EXPECT_EQ(importui::Rows("select count(*) from corp_event_table where event_type is not null"),
            std::vector<std::string>{"0"});
}

TEST_F(CorporateActionsFormTest, AddingASplitAppliesItBehindTheProgressDialog) {
  // A lot of 100 XYZ bought at 50, and the engine running, so the added
  // split is applied at once.
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  ASSERT_TRUE(qmtest::Exec(
      "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
      "trans_commission, trans_dttrade, trans_dtsettle, trans_dtjrnl, trans_total, acct_id, sym_name) values "
      "(901, 0, 1, 1, 100000000, 50000000, 0, '2009-01-05 10:00:00', '2009-01-05 10:00:00', "
      "'2009-01-05 10:00:00', 5000000000, 1, 'XYZ')"));
  ASSERT_TRUE(StartEngine());
  CProgressDialog progressDialog;
  platform::WorkerProgressRunner runner(&progressDialog);
  platform::SetProgressRunner(&runner);
  // The screens' refresh that follows the change, noted by the thread it
  // runs on: it touches windows, so never the job's worker.
  std::atomic<int> refreshedOnUiThread{0}, refreshedElsewhere{0};
  SetRefreshHooks({}, [&] {
    (QThread::currentThread() == QCoreApplication::instance()->thread() ? refreshedOnUiThread : refreshedElsewhere)++;
  });
  struct Cleanup {
    ~Cleanup() {
      SetRefreshHooks({}, {});
      platform::SetProgressRunner(nullptr);
      qmtest::ForgetProgramWide();
    }
  } cleanup;
  std::unique_ptr<MatchingGate> gate;
  bool progressShown = false;

  FormScript script;
  script.Then([&](QDialog* form) {
    auto* summary = Control<GCheckListCtrl>(form, Dlg::kSummaryList);
    auto* details = Control<GCheckListCtrl>(form, Dlg::kDetailsList);
    TypeSplitOfXyz(form, summary, "1", "2");
    qmtest::Messages().Clear();
    qmtest::WhenModal(
        [&](QWidget* progress) {
          progressShown = true;
          ExpectProgressOver(progress, form, "Applying the corporate action...");
          gate->Open();
        },
        [&](QWidget* modal) { return modal == &progressDialog; });
    // The store's apply and regroup of XYZ wait until the progress dialog
    // was seen.
    gate = std::make_unique<MatchingGate>();
    Click(form, Dlg::kAddButton);
    gate.reset();
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(importui::Shown().empty());
    // Stored and applied: listed as applied, the lot split.
    ASSERT_EQ(details->GetRowCount(), 1);
    EXPECT_EQ(details->GetCellText(0, Dlg::kDetApplied), "Yes");
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  dialog.DoModal();
  EXPECT_TRUE(dialog.IsModified());
  EXPECT_EQ(importui::Rows("select ca_applied from corp_event_table where event_type is not null"),
            std::vector<std::string>{"1"});
  EXPECT_EQ(importui::Rows("select sum(trans_qty) from trans_table where trans_pos = 1 and lock_id is null"),
            std::vector<std::string>{"200000000"});
  // The generated pair and link row of the lot, and its grouping's pair.
  EXPECT_EQ(importui::Rows("select count(*) from grp_table where grp_type = 7"), std::vector<std::string>{"1"});
  EXPECT_EQ(importui::Rows("select orig_trans_id from ca_trans_table"), std::vector<std::string>{"901"});
  EXPECT_GE(refreshedOnUiThread.load(), 1);
  EXPECT_EQ(refreshedElsewhere.load(), 0) << "the screens were refreshed from the job's worker";
}

TEST_F(CorporateActionsFormTest, AnAddedSplitTheDatabaseRefusesIsToldOnceAndNotAppliedAgainAtOnce) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  ASSERT_TRUE(qmtest::Exec(
      "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
      "trans_commission, trans_dttrade, trans_dtsettle, trans_dtjrnl, trans_total, acct_id, sym_name) values "
      "(901, 0, 1, 1, 100000000, 50000000, 0, '2009-01-05 10:00:00', '2009-01-05 10:00:00', "
      "'2009-01-05 10:00:00', 5000000000, 1, 'XYZ')"));
  ASSERT_TRUE(StartEngine());
  // The Journal Out that closes the lot is refused; each try is counted in a
  // session variable, which no rollback takes back.
  ASSERT_TRUE(qmtest::Exec("set @tries = 0"));
  ASSERT_TRUE(qmtest::Exec("create trigger refuse_journal_out before insert on trans_table for each row begin if "
                           "new.trans_action = 22 then set @tries = @tries + 1; signal sqlstate '45000' set "
                           "message_text = 'refused by test'; end if; end"));
  std::atomic<int> refreshedOnUiThread{0};
  SetRefreshHooks({}, [&] {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) refreshedOnUiThread++;
  });
  struct Cleanup {
    ~Cleanup() {
      qmtest::Exec("drop trigger if exists refuse_journal_out");
      SetRefreshHooks({}, {});
      qmtest::ForgetProgramWide();
    }
  } cleanup;

  FormScript script;
  script.Then([&](QDialog* form) {
    auto* summary = Control<GCheckListCtrl>(form, Dlg::kSummaryList);
    auto* details = Control<GCheckListCtrl>(form, Dlg::kDetailsList);
    TypeSplitOfXyz(form, summary, "1", "2");
    qmtest::Messages().Clear();
    Click(form, Dlg::kAddButton);
    // Stored, not applied, and said so in the one closing message.
    ASSERT_EQ(details->GetRowCount(), 1);
    EXPECT_EQ(details->GetCellText(0, Dlg::kDetApplied), "No");
    const std::vector<std::string> shown = importui::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("split of XYZ"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("Trans. ID 901"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].find("applied again to trades entered after them"), std::string::npos) << shown[0];
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  dialog.DoModal();
  // The application ran once, in the job: not again on the user-interface
  // thread when the screens followed.
  EXPECT_EQ(importui::Rows("select @tries"), std::vector<std::string>{"1"});
  EXPECT_GE(refreshedOnUiThread.load(), 1);
  EXPECT_EQ(importui::Rows("select ca_applied from corp_event_table where event_type is not null"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(importui::Rows("select count(*) from trans_table"), std::vector<std::string>{"1"});
}

TEST_F(CorporateActionsFormTest, ASplitTypedAndAddedIsStoredListedAndLoadedAgain) {
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Corporate Actions");
    auto* summary = Control<GCheckListCtrl>(form, Dlg::kSummaryList);
    auto* details = Control<GCheckListCtrl>(form, Dlg::kDetailsList);
    ASSERT_EQ(summary->GetRowCount(), 2);
    EXPECT_EQ(summary->GetCellText(0, Dlg::kSumCount), "0");
    EXPECT_EQ(summary->GetCellText(0, Dlg::kSumApplied), "Yes");
    EXPECT_FALSE(Control(form, Dlg::kAddButton)->isEnabled());
    EXPECT_FALSE(Control(form, Dlg::kApplyButton)->isEnabled());
    EXPECT_FALSE(Control(form, Dlg::kOldQtyEdit)->isEnabled());

    ClickRow(summary, Dlg::kSumSymbol, "XYZ");
    EXPECT_EQ(Control<QComboBox>(form, Dlg::kOldSymbolCombo)->currentText(), "XYZ");
    Choose(Control<QComboBox>(form, Dlg::kActionCombo), "Split");
    auto* oldQty = Control<QLineEdit>(form, Dlg::kOldQtyEdit);
    auto* newQty = Control<QLineEdit>(form, Dlg::kNewQtyEdit);
    ASSERT_TRUE(oldQty->isEnabled());
    ASSERT_TRUE(Control(form, Dlg::kFractionCombo)->isEnabled());
    EXPECT_FALSE(Control(form, Dlg::kPriceEdit)->isEnabled());
    // The fourth digit is refused at once: the field emptied and focused.
    oldQty->setFocus();
    QTest::keyClicks(oldQty, "1234");
    EXPECT_EQ(importui::Shown(), std::vector<std::string>{"Quantity cannot be greater than 999.999999"});
    EXPECT_EQ(oldQty->text(), "");
    EXPECT_TRUE(oldQty->hasFocus());
    oldQty->clear();
    QTest::keyClicks(oldQty, "1");
    EXPECT_EQ(oldQty->text(), "1");
    EXPECT_FALSE(Control(form, Dlg::kAddButton)->isEnabled());
    newQty->setFocus();
    QTest::keyClicks(newQty, "3");
    auto* note = Control<QLineEdit>(form, Dlg::kNoteEdit);
    note->setFocus();
    QTest::keyClicks(note, "three for one");
    Click(form, Dlg::kAddButton);
    EXPECT_EQ(importui::Shown().size(), 1u);

    // Stored, listed first under XYZ, and the fields cleared.
    EXPECT_EQ(CellOf(summary, Dlg::kSumSymbol, "XYZ", Dlg::kSumCount), "1");
    ASSERT_EQ(details->GetRowCount(), 1);
    EXPECT_EQ(details->GetCellText(0, Dlg::kDetAction), "Split");
    EXPECT_EQ(details->GetCellText(0, Dlg::kDetNewQty), "3");
    EXPECT_EQ(details->GetCellText(0, Dlg::kDetApplied), "No");
    EXPECT_EQ(oldQty->text(), "");
    EXPECT_TRUE(Control(form, Dlg::kApplyButton)->isEnabled());

    // Selected again: loaded, and it may be changed or deleted.
    ClickRow(details, Dlg::kDetAction, "Split");
    EXPECT_EQ(oldQty->text(), "1");
    EXPECT_EQ(newQty->text(), "3");
    EXPECT_EQ(note->text(), "three for one");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kCaNumEdit)->text(), "1");
    EXPECT_TRUE(Control(form, Dlg::kModifyButton)->isEnabled());
    EXPECT_TRUE(Control(form, Dlg::kDeleteButton)->isEnabled());
    EXPECT_FALSE(Control(form, Dlg::kAddButton)->isEnabled());

    // Tab follows the layout: note, quantity, symbol, quantity.
    note->setFocus();
    QTest::keyClick(note, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), oldQty);
    QTest::keyClick(oldQty, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Control(form, Dlg::kOldSymbolCombo));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), newQty);
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), kAnswerCancel);
  EXPECT_TRUE(dialog.IsModified());
  EXPECT_EQ(importui::Rows("select sym_name, event_type, event_divisor, event_multiple, event_desc, ca_applied "
                           "from corp_event_table where event_type is not null"),
            std::vector<std::string>{"XYZ|0|1.000000|3.000000|three for one|0"});
}

// Text that is no date typed into either date is refused with a message
// naming the field, however the field is left: by Tab, or by a button's
// Alt+letter, whose command then does not run (Add stores nothing, Clear
// keeps the split typed); the field shows its date again.
TEST_F(CorporateActionsFormTest, TextThatIsNoDateInADateIsRefusedNamingTheField) {
  FormScript script;
  script.Then([](QDialog* form) {
    auto* summary = Control<GCheckListCtrl>(form, Dlg::kSummaryList);
    TypeSplitOfXyz(form, summary, "1", "2");
    ASSERT_TRUE(Control(form, Dlg::kAddButton)->isEnabled());
    const struct {
      const char* name;
      int field;
      Qt::Key leave;  // Tab, or the letter pressed with Alt
      const char* refused;
    } cases[] = {
        {"CA Date, Tab", Dlg::kCaDate, Qt::Key_Tab, "\"abc\" in CA Date is not a date."},
        {"Record Date, Tab", Dlg::kRecordDate, Qt::Key_Tab, "\"abc\" in Record Date is not a date."},
        {"CA Date, Alt+A", Dlg::kCaDate, Qt::Key_A, "\"abc\" in CA Date is not a date."},
        {"CA Date, Alt+E", Dlg::kCaDate, Qt::Key_E, "\"abc\" in CA Date is not a date."},
        {"Record Date, Alt+A", Dlg::kRecordDate, Qt::Key_A, "\"abc\" in Record Date is not a date."},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      qmtest::Messages().Clear();
      auto* date = Control<QWidget>(form, c.field);
      auto* text = date->findChild<QLineEdit*>();
      const QString shown = text->text();
      date->setFocus(Qt::TabFocusReason);
      QTest::keyClicks(date, "abc");
      ASSERT_EQ(text->text(), "abc");
      if (c.leave == Qt::Key_Tab)
        QTest::keyClick(date, Qt::Key_Tab);
      else
        qmtest::PressMnemonic(date, c.leave);
      const std::vector<std::string> messages = importui::Shown();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].rfind(c.refused, 0), 0u) << messages[0];
      EXPECT_EQ(text->text(), shown);
      EXPECT_EQ(Control<QLineEdit>(form, Dlg::kOldQtyEdit)->text(), "1");
    }
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  dialog.DoModal();
  EXPECT_TRUE(importui::Rows("select event_id from corp_event_table where event_type is not null").empty());
}

TEST_F(CorporateActionsFormTest, TheDetailsShowTheDateAndSymbolsWhole) {
  FormScript script;
  script.Then([](QDialog* form) {
    auto* summary = Control<GCheckListCtrl>(form, Dlg::kSummaryList);
    auto* details = Control<GCheckListCtrl>(form, Dlg::kDetailsList);
    TypeSplitOfXyz(form, summary, "2", "3");
    Click(form, Dlg::kAddButton);
    ASSERT_EQ(details->GetRowCount(), 1);
    importui::ExpectColumnsWhole(*details, {Dlg::kDetDate, Dlg::kDetAction, Dlg::kDetOldSymbol, Dlg::kDetNewQty});
    importui::ExpectColumnsWhole(*summary, {Dlg::kSumSymbol, Dlg::kSumType});
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  dialog.DoModal();
}

// A quantity refused as typed brings one message: the field is emptied and
// Add, which an empty quantity cannot use, is no longer offered.
TEST_F(CorporateActionsFormTest, ARefusedQuantityIsToldOnce) {
  FormScript script;
  script.Then([](QDialog* form) {
    auto* summary = Control<GCheckListCtrl>(form, Dlg::kSummaryList);
    TypeSplitOfXyz(form, summary, "1", "100");
    ASSERT_TRUE(Control(form, Dlg::kAddButton)->isEnabled());
    auto* newQty = Control<QLineEdit>(form, Dlg::kNewQtyEdit);
    QTest::keyClicks(newQty, "0");
    EXPECT_EQ(newQty->text(), "");
    EXPECT_FALSE(Control(form, Dlg::kAddButton)->isEnabled());
    QTest::mouseClick(Control(form, Dlg::kAddButton), Qt::LeftButton);
    QTest::keyClick(newQty, Qt::Key_Tab);
    EXPECT_EQ(importui::Shown(), std::vector<std::string>{"Quantity cannot be greater than 999.999999"});
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), kAnswerCancel);
  EXPECT_EQ(importui::Rows("select count(*) from corp_event_table where event_type is not null"),
            std::vector<std::string>{"0"});
}

}  // namespace
